// DZIP and DUNZIP over minizip: the archive is written to a temporary file beside the target and
// renamed over it when whole, so a failed or cancelled run never leaves a partial archive.
#include "platform/zip/zip_archive.h"

#include <unzip.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolva::zip {
namespace {

// Packs a list of files into one deflated zip archive and lists the members of an existing one.
// DZIP checks the request before it touches the disk, streams the files one after another through
// a single shared block into the temporary file, then closes, syncs and renames it. Two small
// owners, one for the zip handle and one for the temporary path, undo the work on an early return,
// so the order of their declarations matters. DUNZIP walks the archive's directory without
// unpacking any data.
constexpr std::size_t kBlockSize = 256 * 1024;
// "Made by" host 3 (Unix), zip specification 2.0.
constexpr uLong kMadeByUnix = (3u << 8) | 20u;

// Members carry just this last path component, so a/x.txt and b/x.txt would both become x.txt;
// DZIP refuses such a pair as SameName.
std::string fileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Hands code back unchanged, so a caller can set the text and leave in one statement; why may be
// null.
int fail(std::string* why, int code, const std::string& text)
{
    if (why != nullptr)
        *why = text;
    return code;
}

// Runs when DZIP leaves before its own zipClose. The result is dropped because the archive is
// being abandoned anyway.
struct ZipCloser {
    void operator()(void* file) const
    {
        if (file != nullptr)
            zipClose(static_cast<zipFile>(file), nullptr);
    }
};

// Removes the temporary file unless the run kept it.
struct TemporaryFile {
    // Stays empty until mkstemp has succeeded, so a failure before that unlinks nothing.
    std::string path;
    bool kept = false;
    ~TemporaryFile()
    {
        if (!kept && !path.empty())
            ::unlink(path.c_str());
    }
};

}  // namespace

int DZIP(const DzipRequest& request, std::string* why)
{
    if (request.spanning)
        return fail(why, dziperror::SpanningRefused, "archives spread over several disks are not made");
    if (request.files.empty())
        return fail(why, dziperror::NothingToCompress, "no files to compress");
    std::set<std::string> names;
    for (const std::string& file : request.files) {
        if (!names.insert(fileNameOf(file)).second)
            return fail(why, dziperror::SameName, "two files are named " + fileNameOf(file));
    }

    // The temporary file is made with mkstemp beside the archive: the rename then stays on one
    // file system, and nobody else can have prepared the name.
    const std::filesystem::path target(request.archive);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // Declared before archive and therefore destroyed after it: on an early return the zip handle
    // is closed first and the file is unlinked afterwards.
    TemporaryFile temporary;
    {
        // For the target out/app.zip the pattern is out/.app.zip.XXXXXX. mkstemp overwrites the
        // six X in place, so pattern holds the real name afterwards.
        std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            return fail(why, dziperror::CannotCreate, request.archive + ": " + std::strerror(errno));
        ::close(fd);
        temporary.path = pattern;
    }
    // minizip opens the file by name, which is why the descriptor from mkstemp was closed again
    // and just the name kept.
    std::unique_ptr<void, ZipCloser> archive(zipOpen64(temporary.path.c_str(), APPEND_STATUS_CREATE));
    if (!archive)
        return fail(why, dziperror::CannotCreate, request.archive + ": cannot be created");

    std::vector<char> block(kBlockSize);
    for (const std::string& file : request.files) {
        if (request.cancelQuery && request.cancelQuery())
            return fail(why, dziperror::Cancelled, "cancelled");
        if (request.progress)
            request.progress(file);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            const std::string reason = std::strerror(errno != 0 ? errno : EINVAL);
            if (fd >= 0)
                ::close(fd);
            return fail(why, dziperror::CannotReadFile, file + ": " + reason);
        }
        zip_fileinfo info{};
        std::tm local{};
        const std::time_t modified = status.st_mtime;
        ::localtime_r(&modified, &local);
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        // std::tm counts years from 1900 while the full year is passed on here: 126 becomes 2026.
        // The month counts from 0 on both sides and needs no shift.
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
        // The Unix mode with its file type sits in the high half of the external attributes.
        info.external_fa = static_cast<uLong>(status.st_mode & 0177777) << 16;
        // The size fields are chosen before any data is written: from 4294967295 bytes on, a
        // member needs the 64-bit ones.
        const int zip64 = status.st_size >= 0xFFFFFFFFLL ? 1 : 0;
        const std::string name = fileNameOf(file);
        if (zipOpenNewFileInZip4_64(archive.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    request.level, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, 0,
                                    zip64) != ZIP_OK) {
            ::close(fd);
            return fail(why, dziperror::CannotWrite, request.archive + ": cannot be written");
        }
        for (;;) {
            // A read gives at most kBlockSize bytes, so the cast to unsigned below loses nothing.
            const ssize_t got = ::read(fd, block.data(), block.size());
            if (got < 0) {
                const std::string reason = std::strerror(errno);
                ::close(fd);
                return fail(why, dziperror::CannotReadFile, file + ": " + reason);
            }
            if (got == 0)
                break;
            if (zipWriteInFileInZip(archive.get(), block.data(), static_cast<unsigned>(got)) != ZIP_OK) {
                ::close(fd);
                return fail(why, dziperror::CannotWrite, request.archive + ": cannot be written");
            }
            if (request.cancelQuery && request.cancelQuery()) {
                ::close(fd);
                return fail(why, dziperror::Cancelled, "cancelled");
            }
        }
        ::close(fd);
        if (zipCloseFileInZip(archive.get()) != ZIP_OK)
            return fail(why, dziperror::CannotWrite, request.archive + ": cannot be written");
    }
    // release() gives the handle up, so ZipCloser cannot close it a second time. This call writes
    // the archive's directory, so its result decides whether the file is whole.
    if (zipClose(archive.release(), nullptr) != ZIP_OK)
        return fail(why, dziperror::CannotWrite, request.archive + ": cannot be written");
    // The data reaches the disk before the name does, so a crash leaves the old archive or the new.
    if (const int fd = ::open(temporary.path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced)
            return fail(why, dziperror::CannotWrite, request.archive + ": " + std::strerror(errno));
    }
    ::chmod(temporary.path.c_str(), 0644);
    if (::rename(temporary.path.c_str(), request.archive.c_str()) != 0)
        return fail(why, dziperror::CannotWrite, request.archive + ": " + std::strerror(errno));
    // The temporary name has become the archive, so the destructor must not unlink it.
    temporary.kept = true;
    return dziperror::None;
}

bool DUNZIP(const std::string& archive, std::vector<ZipMember>& members, std::string* why)
{
    members.clear();
    unzFile file = unzOpen64(archive.c_str());
    if (file == nullptr) {
        if (why != nullptr)
            *why = archive + ": not a zip archive";
        return false;
    }
    // After a failure members still holds the entries read before it; the result tells whether the
    // list is complete.
    bool ok = true;
    for (int at = unzGoToFirstFile(file); at == UNZ_OK; at = unzGoToNextFile(file)) {
        unz_file_info64 info{};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(file, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        ZipMember member;
        member.name = name;
        member.compressedSize = static_cast<std::int64_t>(info.compressed_size);
        member.size = static_cast<std::int64_t>(info.uncompressed_size);
        // The high byte names the host that made the entry. DZIP writes 0x0314, and 0x0314 >> 8 is
        // 3, Unix; for another host the attributes hold no Unix mode and unixMode stays 0.
        if ((info.version >> 8) == 3)
            member.unixMode = static_cast<std::uint32_t>(info.external_fa >> 16);
        members.push_back(member);
    }
    unzClose(file);
    if (!ok && why != nullptr)
        *why = archive + ": the member list cannot be read";
    return ok;
}

}  // namespace zolva::zip
