// Record access by file key: the records of a text file held in memory from the first read to
// the close, written back through a temporary file; a new file's records go to its temporary
// file in batches as they are written.
#include "platform/engine/record_files.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "platform/engine/bounded_lines.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/win/directories.h"
#include "platform/win/dos_find.h"
#include "platform/win/environment.h"
#include "platform/win/names.h"

namespace zolva::engine {
namespace {

// An object of this library, whose address tells dladdr which file holds it.
const int dataDirectoryAnchor = 0;

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

struct RecordFile {
    std::string path;  // where it was found, or where it is created
    std::vector<std::string> records;
    std::string lineEnd = "\n";
    bool endOfFileByte = false;
    bool missing = false;  // not found: reads answer kRecordNoFile until a write
    bool written = false;
    bool readInPart = false;  // the reading stopped before the file's end: never written back
    // A new file (rtNewRec) whose records go out as they come once there are many of them:
    // the first `streamed` records are in the temporary file, the rest in records.
    bool fresh = false;
    std::size_t streamed = 0;
    std::unique_ptr<win::FileReplacement> stream;
};

// Open files by their key, name and type upper-cased (the mode does not tell files apart).
std::map<std::string, RecordFile>& openFiles()
{
    static std::map<std::string, RecordFile> files;
    return files;
}

// The file the last look-up found, by its key as given: a writer's records come one by one to
// the same key. Forgotten whenever a file leaves the table or is replaced in it.
struct LastOpened {
    std::array<char, 16> key{};
    RecordFile* file = nullptr;
};
LastOpened& lastOpened()
{
    static LastOpened last;
    return last;
}
void forgetLastOpened()
{
    lastOpened().file = nullptr;
}

std::string& lastCloseError()
{
    static std::string error;
    return error;
}

// Records a new file holds before they go to its temporary file.
constexpr std::size_t kStreamBatch = 4096;

// Sends the records held to the new file's temporary file; false when it cannot be written
// (the close then reports why).
bool streamOut(RecordFile& file)
{
    if (!file.stream)
        file.stream = std::make_unique<win::FileReplacement>(win::FileReplacement::begin(file.path));
    std::string text;
    for (const auto& record : file.records)
        text.append(record).append(file.lineEnd);
    file.streamed += file.records.size();
    file.records.clear();
    return file.stream->write(text);
}

std::string keyName(FileKey key)
{
    return win::upperCopy(std::string_view(key.data(), 16));
}

std::string engineDataDirectory()
{
    Dl_info info{};
    if (::dladdr(&dataDirectoryAnchor, &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string library(info.dli_fname);
    const auto slash = library.rfind('/');
    return slash == std::string::npos ? std::string(".") : library.substr(0, slash);
}

RecordFile& openFile(FileKey key)
{
    LastOpened& last = lastOpened();
    if (last.file != nullptr && std::memcmp(last.key.data(), key.data(), last.key.size()) == 0)
        return *last.file;
    const auto remember = [&](RecordFile& file) -> RecordFile& {
        std::memcpy(last.key.data(), key.data(), last.key.size());
        last.file = &file;
        return file;
    };
    auto& files = openFiles();
    const std::string id = keyName(key);
    if (auto it = files.find(id); it != files.end())
        return remember(it->second);
    RecordFile file;
    const std::string name = recordFileName(key);
    if (const auto found = rtFindOnPath(name)) {
        file.path = *found;
        // Read no further than a record can be used: a longer record is the last one read.
        std::optional<BoundedLines> lines = readBoundedLines(file.path, kRecordLimit);
        if (!lines) {
            file.missing = true;
        } else {
            file.records = std::move(lines->lines);
            if (!lines->firstLineEnd.empty())
                file.lineEnd = lines->firstLineEnd;
            file.endOfFileByte = lines->endOfFileByte;
            file.readInPart = lines->stop != BoundedLines::Stop::end;
            if (lines->stop == BoundedLines::Stop::longRecord)
                rtMessage(msg::kRecordEndsFile, file.path + ", RECORD NUMBER " + std::to_string(file.records.size()));
            else if (lines->stop == BoundedLines::Stop::byteLimit)
                rtMessage(msg::kFileCutAtLimit, file.path);
        }
    } else {
        file.path = name;
        file.missing = true;
    }
    return remember(files.emplace(id, std::move(file)).first->second);
}

}  // namespace

std::string recordFileName(FileKey key)
{
    return trimmed(std::string_view(key.data(), 8)) + "." + trimmed(std::string_view(key.data() + 8, 8));
}

std::string makeFileKey(std::string_view name, std::string_view type)
{
    std::string key(kFileKeyLength, ' ');
    key.replace(0, std::min<std::size_t>(name.size(), 8), name.substr(0, 8));
    key.replace(8, std::min<std::size_t>(type.size(), 8), type.substr(0, 8));
    key[16] = '*';
    return key;
}

std::vector<std::string> recordSearchPath()
{
    std::vector<std::string> directories{"."};
    if (const auto path = win::environmentVariable(win::env::ZOLPATH)) {
        for (auto& directory : win::splitSearchPath(*path))
            directories.push_back(std::move(directory));
    }
    if (std::string data = engineDataDirectory(); !data.empty())
        directories.push_back(std::move(data));
    return directories;
}

std::optional<std::string> rtFindOnPath(std::string_view name)
{
    // Names come from style sheets and font maps: only plain names of one directory entry.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return std::nullopt;
    for (const auto& directory : recordSearchPath()) {
        if (const auto found = win::findNameNoCase(directory, name))
            return directory == "." ? *found : win::joinPath(directory, *found);
    }
    return std::nullopt;
}

int32_t rtReadRec(int32_t recordNumber, FileKey key, std::span<char> buffer)
{
    if (recordNumber < 1)
        return kRecordBadNumber;
    RecordFile& file = openFile(key);
    if (file.missing)
        return kRecordNoFile;
    if (static_cast<std::size_t>(recordNumber) > file.streamed + file.records.size())
        return kRecordEnd;
    if (static_cast<std::size_t>(recordNumber) <= file.streamed)
        return kRecordBadNumber;
    const std::string& record = file.records[static_cast<std::size_t>(recordNumber) - file.streamed - 1];
    if (record.size() > static_cast<std::size_t>(kRecordLimit) || record.size() > buffer.size())
        return kRecordTooLong;
    if (record.empty()) {
        if (buffer.empty())
            return kRecordTooLong;
        buffer[0] = ' ';
        return 1;
    }
    std::copy(record.begin(), record.end(), buffer.begin());
    return static_cast<int32_t>(record.size());
}

int32_t rtWriteRec(int32_t recordNumber, FileKey key, std::string_view record)
{
    if (record.size() > static_cast<std::size_t>(kRecordLimit))
        return kRecordTooLong;
    RecordFile& file = openFile(key);
    if (file.missing) {
        file.missing = false;
        file.records.clear();
    }
    const std::size_t held = file.streamed + file.records.size();
    if (recordNumber < 1 || static_cast<std::size_t>(recordNumber) > held + 1 ||
        static_cast<std::size_t>(recordNumber) <= file.streamed)
        return kRecordBadNumber;
    if (static_cast<std::size_t>(recordNumber) == held + 1)
        file.records.emplace_back(record);
    else
        file.records[static_cast<std::size_t>(recordNumber) - file.streamed - 1] = std::string(record);
    file.written = true;
    if (file.fresh && file.records.size() >= 2 * kStreamBatch) {
        // All but the last batch go out, so that the latest records can still be rewritten.
        std::vector<std::string> kept(std::make_move_iterator(file.records.end() - kStreamBatch),
                                      std::make_move_iterator(file.records.end()));
        file.records.resize(file.records.size() - kStreamBatch);
        streamOut(file);
        file.records = std::move(kept);
    }
    return static_cast<int32_t>(record.size());
}

void rtCloseRec(int32_t& status, FileKey key)
{
    status = 0;
    auto& files = openFiles();
    const auto it = files.find(keyName(key));
    if (it == files.end())
        return;
    RecordFile& file = it->second;
    if (file.stream) {
        // A new file partly written out: the rest follows, then the file takes its place.
        streamOut(file);
        const win::PathResult written = file.stream->commit();
        if (!written) {
            lastCloseError() = written.error;
            status = kRecordNotWritten;
        }
    } else if (file.written && file.readInPart) {
        lastCloseError() = file.path + " was read only in part and is not written back";
        status = kRecordNotWritten;
    } else if (file.written) {
        std::string text;
        for (const auto& record : file.records)
            text += record + file.lineEnd;
        if (file.endOfFileByte)
            text += '\x1a';
        // Written as every file the engine writes: through a temporary file beside it that then
        // takes its place, a link followed to its file, a pipe or a device written into.
        const win::PathResult written = win::writeFileReplacing(file.path, text);
        if (!written) {
            lastCloseError() = written.error;
            status = kRecordNotWritten;
        }
    }
    forgetLastOpened();
    files.erase(it);
}

const std::string& rtRecordCloseError()
{
    return lastCloseError();
}

void rtNewRec(FileKey key)
{
    RecordFile file;
    const std::string name = recordFileName(key);
    const auto existing = win::findNameNoCase(".", name);
    file.path = existing ? *existing : name;
    file.written = true;
    file.fresh = true;
    forgetLastOpened();
    openFiles()[keyName(key)] = std::move(file);
}

void rtDropRec(FileKey key)
{
    forgetLastOpened();
    openFiles().erase(keyName(key));
}

void rtDropRecordFiles()
{
    forgetLastOpened();
    openFiles().clear();
}

int32_t rtOpenRecordFiles()
{
    return static_cast<int32_t>(openFiles().size());
}

}  // namespace zolva::engine
