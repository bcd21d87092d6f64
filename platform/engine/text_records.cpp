// Text record files by ddname: the file is found as its FILEDEF or its default
// name says, read whole once, and handed out a line at a time.
#include "platform/engine/text_records.h"

#include "platform/engine/data_files.h"
#include "platform/engine/engine_commands.h"
#include "platform/win/names.h"
#include "platform/win/text_lines.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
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
        return definition->device == FileDevice::disk ? std::optional<std::string>(definition->path)
                                                      : std::nullopt;
    return stateFile(name, type, "*");
}

std::optional<std::vector<std::string>> readLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    const std::string_view content = std::string_view(text).substr(0, text.find('\x1A'));
    return win::splitTextLines(content);
}

}  // namespace

int32_t rtReadRec(int32_t recordNumber, std::string_view ddname, std::string_view type,
                  std::span<char> buffer)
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
