// Record access by file key: the records of a text file held in memory from the first read to
// the close, written back through a temporary file.
#include "platform/engine/record_files.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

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
};

// Open files by their key, name and type upper-cased (the mode does not tell files apart).
std::map<std::string, RecordFile>& openFiles()
{
    static std::map<std::string, RecordFile> files;
    return files;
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

void splitRecords(const std::string& bytes, RecordFile& file)
{
    std::string current;
    bool sawLineEnd = false;
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1a') {
            file.endOfFileByte = true;
            break;
        }
        if (c == '\n' || c == '\r') {
            const bool crlf = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
            if (!sawLineEnd)
                file.lineEnd = crlf ? "\r\n" : std::string(1, c);
            sawLineEnd = true;
            if (crlf)
                ++i;
            file.records.push_back(std::move(current));
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    if (!current.empty())
        file.records.push_back(std::move(current));
}

RecordFile& openFile(FileKey key)
{
    auto& files = openFiles();
    const std::string id = keyName(key);
    if (auto it = files.find(id); it != files.end())
        return it->second;
    RecordFile file;
    const std::string name = recordFileName(key);
    if (const auto found = rtFindOnPath(name)) {
        file.path = *found;
        std::ifstream in(file.path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (in.bad() || !in.is_open())
            file.missing = true;
        else
            splitRecords(bytes.str(), file);
    } else {
        file.path = name;
        file.missing = true;
    }
    return files.emplace(id, std::move(file)).first->second;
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
    if (static_cast<std::size_t>(recordNumber) > file.records.size())
        return kRecordEnd;
    const std::string& record = file.records[static_cast<std::size_t>(recordNumber - 1)];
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
    if (recordNumber < 1 || static_cast<std::size_t>(recordNumber) > file.records.size() + 1)
        return kRecordBadNumber;
    if (static_cast<std::size_t>(recordNumber) == file.records.size() + 1)
        file.records.emplace_back(record);
    else
        file.records[static_cast<std::size_t>(recordNumber - 1)] = std::string(record);
    file.written = true;
    return static_cast<int32_t>(record.size());
}

void rtCloseRec(int32_t& status, FileKey key)
{
    status = 0;
    auto& files = openFiles();
    const auto it = files.find(keyName(key));
    if (it == files.end())
        return;
    const RecordFile& file = it->second;
    if (file.written) {
        std::string text;
        for (const auto& record : file.records)
            text += record + file.lineEnd;
        if (file.endOfFileByte)
            text += '\x1a';
        // A temporary file of its own beside the file, which then takes the file's place.
        std::string temporary = file.path + ".XXXXXX";
        const int fd = ::mkstemp(temporary.data());
        bool written = fd >= 0;
        if (written) {
            // The file keeps its permissions; a new one gets those the umask leaves.
            struct stat old {};
            mode_t mode = 0;
            if (::stat(file.path.c_str(), &old) == 0) {
                mode = old.st_mode & 07777;
            } else {
                const mode_t mask = ::umask(0);
                ::umask(mask);
                mode = 0666 & ~mask;
            }
            ::fchmod(fd, mode);
        }
        for (std::size_t done = 0; written && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                written = false;
            else
                done += static_cast<std::size_t>(n);
        }
        if (fd >= 0 && ::close(fd) != 0)
            written = false;
        if (!written || std::rename(temporary.c_str(), file.path.c_str()) != 0) {
            if (fd >= 0)
                ::unlink(temporary.c_str());
            status = kRecordNotWritten;
        }
    }
    files.erase(it);
}

void rtNewRec(FileKey key)
{
    RecordFile file;
    const std::string name = recordFileName(key);
    const auto existing = win::findNameNoCase(".", name);
    file.path = existing ? *existing : name;
    file.written = true;
    openFiles()[keyName(key)] = std::move(file);
}

void rtDropRec(FileKey key) { openFiles().erase(keyName(key)); }

void rtDropRecordFiles() { openFiles().clear(); }

int32_t rtOpenRecordFiles() { return static_cast<int32_t>(openFiles().size()); }

}  // namespace zolva::engine
