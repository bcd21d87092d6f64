// Text record files by ddname: the file is found as its FILEDEF or its default
// name says, read whole once, and handed out a line at a time.
#include "platform/engine/text_records.h"

#include "platform/engine/bounded_lines.h"
#include "platform/engine/data_files.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/win/names.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zolva::engine {
namespace {

// The files open now, by ddname in upper case.
std::map<std::string, std::vector<std::string>>& openFiles()
{
    static std::map<std::string, std::vector<std::string>> files;
    return files;
}

std::optional<std::string> recordFilePath(std::string_view name, std::string_view type)
{
    if (const auto definition = fileDefinition(name))
        return definition->device == FileDevice::disk ? std::optional<std::string>(definition->path) : std::nullopt;
    return stateFile(name, type, "*");
}

// The lines of the file, read no further than a record can be shown: a longer line is cut at
// the record length and ends the reading, with a message, as does a file past the byte limit.
std::optional<std::vector<std::string>> readLines(const std::string& path)
{
    std::optional<BoundedLines> read = readBoundedLines(path, kTextRecordLength);
    if (!read)
        return std::nullopt;
    if (read->stop == BoundedLines::Stop::longRecord) {
        read->lines.back().resize(kTextRecordLength);
        rtMessage(msg::kRecordEndsFile, path + ", RECORD NUMBER " + std::to_string(read->lines.size()));
    } else if (read->stop == BoundedLines::Stop::byteLimit) {
        rtMessage(msg::kFileCutAtLimit, path);
    }
    return std::move(read->lines);
}

}  // namespace

int32_t rtReadRec(int32_t recordNumber, std::string_view ddname, std::string_view type, std::span<char> buffer)
{
    const std::string name = win::upperCopy(win::trimBlanks(ddname));
    if (name.empty() || recordNumber < 1)
        return -1;
    auto& files = openFiles();
    auto open = files.find(name);
    if (open == files.end()) {
        const std::optional<std::string> path = recordFilePath(name, win::trimBlanks(type));
        if (!path)
            return -1;
        std::optional<std::vector<std::string>> lines = readLines(*path);
        if (!lines)
            return -1;
        open = files.emplace(name, std::move(*lines)).first;
    }
    const std::vector<std::string>& lines = open->second;
    if (static_cast<size_t>(recordNumber) > lines.size())
        return -1;
    const std::string& record = lines[static_cast<size_t>(recordNumber) - 1];
    const size_t length = std::min(record.size(), buffer.size());
    std::memcpy(buffer.data(), record.data(), length);
    return static_cast<int32_t>(length);
}

void rtReleaseFile(std::string_view ddname)
{
    openFiles().erase(win::upperCopy(win::trimBlanks(ddname)));
}

}  // namespace zolva::engine
