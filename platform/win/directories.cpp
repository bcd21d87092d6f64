// The Windows, TEMP and private per-user directories, and the safe ways of
// writing files: replace-by-rename, and new files in the private directory.
#include "platform/win/directories.h"

#include "platform/win/dos_find.h"
#include "platform/win/environment.h"
#include "platform/win/run_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace zolva::win {

std::string replaceAt(int directoryFd, const std::string& directory, const std::string& name, std::string_view contents,
                      unsigned mode, bool keepMode);

namespace {

// The longest part of a file name that goes into a temporary name, so that
// the dot, the name and the random suffix stay within the system's limit.
constexpr std::size_t temporaryBaseLimit = 200;
constexpr int temporaryNameTries = 100;

std::string systemReason(int error)
{
    return std::generic_category().message(error);
}

// Closes a descriptor when it goes out of scope.
class ScopedFd {
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    ~ScopedFd()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::optional<std::string> nonEmptyVariable(std::string_view name)
{
    auto value = environmentVariable(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> homeDirectory()
{
    if (auto home = nonEmptyVariable("HOME")) {
        return home;
    }
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

// Creates path and its missing parents with the given mode; an error text, or
// empty when path is (now) a directory.
std::string makeDirectories(const std::string& path, mode_t mode)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            return "cannot create the directory " + prefix + ": " + systemReason(errno);
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "cannot reach the directory " + path + ": " + systemReason(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return path + " is not a directory";
    }
    return {};
}

std::string randomSuffix()
{
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string suffix(6, ' ');
    for (auto& letter : suffix) {
        letter = letters[pick(generator)];
    }
    return suffix;
}

// Opens a new file named base + six random characters in the directory, never
// over anything that exists (a file or a link). Sets name; -1 and errno on
// failure.
int openNewFileAt(int directoryFd, const std::string& base, mode_t mode, std::string& name)
{
    for (int attempt = 0; attempt < temporaryNameTries; ++attempt) {
        name = base + randomSuffix();
        const int fd = ::openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Writes the whole of data to fd; an errno value, or 0.
int writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Writes contents as name in the directory through a temporary file there and
// a rename; an error text, or empty. With keepMode an existing file's
// permission bits pass to the new one.
// The path that path names once its symbolic links are followed, the last one's target kept
// even when nothing has that name yet; an error text, or empty.
std::string followLinks(const std::string& path, std::string& target)
{
    constexpr int linkLimit = 40;
    target = path;
    for (int followed = 0;; ++followed) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return {};
        }
        if (followed == linkLimit) {
            return systemReason(ELOOP);
        }
        std::vector<char> buffer(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
        const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return systemReason(errno);
        }
        std::string link(buffer.data(), static_cast<std::size_t>(length));
        if (link.empty()) {
            return systemReason(ENOENT);
        }
        if (link.front() != '/') {
            const auto slash = target.rfind('/');
            if (slash != std::string::npos) {
                link = target.substr(0, slash + 1) + link;
            }
        }
        target = std::move(link);
    }
}

// Writes contents into what stands at path (a pipe, a device), opened without creating or
// truncating anything; an error text, or empty.
bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string notPlainName(std::string_view name)
{
    return "\"" + std::string(name) + "\" is not a plain file name";
}

// Why a directory found at the private directory's place is not used, or
// empty when it is fit: a real directory of this user, closed to all others.
std::string refusalOf(const struct stat& status, const std::string& directory)
{
    if (S_ISLNK(status.st_mode)) {
        return directory + " is a symbolic link; it is not used as the private directory";
    }
    if (!S_ISDIR(status.st_mode)) {
        return directory + " is not a directory; it is not used as the private directory";
    }
    if (status.st_uid != ::geteuid()) {
        return directory + " belongs to another user; it is not used as the private directory";
    }
    if ((status.st_mode & 077) != 0) {
        return directory + " is open to other users; it is not used as the private directory";
    }
    return {};
}

// Makes or finds the private directory and opens it; the descriptor, or -1
// with the reason in result.error.
int openPrivateDirectory(PathResult& result)
{
    result.path = joinPath(tempDirectory(), "zolva-" + std::to_string(::geteuid()));
    const std::string& directory = result.path;
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        result.error = "cannot create the private directory " + directory + ": " + systemReason(errno);
        return -1;
    }
    struct stat status {};
    if (::lstat(directory.c_str(), &status) != 0) {
        result.error = "cannot reach the private directory " + directory + ": " + systemReason(errno);
        return -1;
    }
    result.error = refusalOf(status, directory);
    if (!result.error.empty()) {
        return -1;
    }
    // Checked again on the open descriptor, so that a swap after the lstat
    // cannot slip another directory in.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        result.error = "cannot open the private directory " + directory + ": " + systemReason(errno);
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        result.error = "cannot reach the private directory " + directory + ": " + systemReason(errno);
    } else if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) {
        result.error = directory + " changed while it was checked; it is not used as the private directory";
    } else {
        result.error = refusalOf(opened, directory);
    }
    if (!result.error.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

PathResult windowsDirectory()
{
    PathResult result;
    if (auto configured = nonEmptyVariable("ZOLVA_WINDIR")) {
        result.path = *configured;
    } else if (auto config = nonEmptyVariable("XDG_CONFIG_HOME"); config && config->front() == '/') {
        result.path = joinPath(*config, "zolva");
    } else if (auto home = homeDirectory()) {
        result.path = joinPath(joinPath(*home, ".config"), "zolva");
    } else {
        result.error = "there is no home directory for the Windows directory";
        return result;
    }
    result.path = withoutTrailingSlashes(std::move(result.path));
    result.error = makeDirectories(result.path, 0700);
    return result;
}

std::string tempDirectory()
{
    for (std::string_view name : {env::TEMP, std::string_view("TMPDIR")}) {
        if (auto value = nonEmptyVariable(name)) {
            return withoutTrailingSlashes(std::move(*value));
        }
    }
    return "/tmp";
}

PathResult privateDirectory()
{
    PathResult result;
    const int fd = openPrivateDirectory(result);
    if (fd >= 0) {
        ::close(fd);
    }
    return result;
}

PathResult privatePath(std::string_view fileName)
{
    if (!isPlainFileName(fileName)) {
        return {{}, notPlainName(fileName)};
    }
    PathResult result = privateDirectory();
    if (result) {
        result.path = joinPath(result.path, fileName);
    }
    return result;
}

PrivateFile::PrivateFile(int fd, std::string path, std::string error)
    : fd_(fd),
      path_(std::move(path)),
      error_(std::move(error))
{
}

PrivateFile::PrivateFile(PrivateFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_))
{
}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

PrivateFile::~PrivateFile()
{
    close();
}

bool PrivateFile::write(std::string_view data)
{
    if (fd_ < 0) {
        error_ = "the file " + path_ + " is not open";
        return false;
    }
    if (const int failure = writeAll(fd_, data); failure != 0) {
        error_ = "cannot write " + path_ + ": " + systemReason(failure);
        return false;
    }
    return true;
}

bool PrivateFile::close()
{
    if (fd_ < 0) {
        return true;
    }
    const int result = ::close(std::exchange(fd_, -1));
    if (result != 0) {
        error_ = "cannot write " + path_ + ": " + systemReason(errno);
        return false;
    }
    return true;
}

PrivateFile createPrivateFile(std::string_view fileName)
{
    if (!isPlainFileName(fileName)) {
        return {-1, {}, notPlainName(fileName)};
    }
    PathResult directory;
    ScopedFd directoryFd(openPrivateDirectory(directory));
    if (directoryFd.get() < 0) {
        return {-1, {}, directory.error};
    }
    const std::string name(fileName);
    std::string path = joinPath(directory.path, name);
    const int fd =
        ::openat(directoryFd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string error = "cannot create " + path + ": " + systemReason(errno);
        return {-1, std::move(path), std::move(error)};
    }
    return {fd, std::move(path), {}};
}

PrivateFile createUniquePrivateFile(std::string_view prefix)
{
    if (prefix.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        return {-1, {}, notPlainName(prefix)};
    }
    PathResult directory;
    ScopedFd directoryFd(openPrivateDirectory(directory));
    if (directoryFd.get() < 0) {
        return {-1, {}, directory.error};
    }
    std::string name;
    const int fd = openNewFileAt(directoryFd.get(), std::string(prefix), 0600, name);
    if (fd < 0) {
        return {-1, {}, "cannot create a file in " + directory.path + ": " + systemReason(errno)};
    }
    return {fd, joinPath(directory.path, name), {}};
}

void removeAbandonedPrivateFiles(std::string_view prefix)
{
    PathResult directory;
    ScopedFd directoryFd(openPrivateDirectory(directory));
    if (directoryFd.get() >= 0) {
        removeAbandonedRunFiles(directoryFd.get(), prefix);
    }
}

PathResult writePrivateFile(std::string_view fileName, std::string_view contents)
{
    if (!isPlainFileName(fileName)) {
        return {{}, notPlainName(fileName)};
    }
    PathResult result;
    ScopedFd directoryFd(openPrivateDirectory(result));
    if (directoryFd.get() < 0) {
        return result;
    }
    const std::string name(fileName);
    result.error = replaceAt(directoryFd.get(), result.path, name, contents, 0600, false);
    result.path = joinPath(result.path, name);
    return result;
}

PathResult writeFileReplacing(const std::string& path, std::string_view contents)
{
    FileReplacement file = FileReplacement::begin(path);
    file.write(contents);
    return file.commit();
}

FileReplacement FileReplacement::begin(const std::string& path)
{
    FileReplacement file;
    file.path_ = path;
    file.shownPath_ = path;
    if (const auto slash = path.rfind('/'); slash != std::string::npos) {
        const std::string name = path.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            file.error_ = "\"" + path + "\" does not name a file";
            return file;
        }
    } else if (path.empty() || path == "." || path == "..") {
        file.error_ = "\"" + path + "\" does not name a file";
        return file;
    }
    std::string target;
    if (std::string error = followLinks(path, target); !error.empty()) {
        file.error_ = "cannot write " + path + ": " + error;
        return file;
    }
    struct stat status {};
    if (::lstat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        // A pipe, a device or a socket is written into: replacing it by a plain file would take
        // it from its readers (and, for a device node, from every other program).
        file.fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (file.fd_ < 0) {
            file.error_ = "cannot write " + path + ": " + systemReason(errno);
        }
        return file;
    }
    const auto slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0) {
        file.error_ = "cannot write " + path + ": " + systemReason(errno);
        return file;
    }
    if (target != path) {
        file.linkNote_ = " (the file " + path + " links to)";
    }
    file.openAt(directoryFd, directory, name, 0666, true);
    return file;
}

// Opens the temporary file for name in the directory (taking the descriptor); keepMode gives the
// new file the old one's permission bits.
void FileReplacement::openAt(int directoryFd, const std::string& directory, const std::string& name, unsigned mode,
                             bool keepMode)
{
    directoryFd_ = directoryFd;
    shownPath_ = joinPath(directory, name);
    struct stat existing {};
    if (keepMode && ::fstatat(directoryFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
        copyMode_ = true;
    }
    mode_ = mode;
    temporary_.clear();
    // The temporary name tells the run that made it: one left by a run that was killed is
    // removed by the next replacement of the file.
    const std::string base = "." + name.substr(0, temporaryBaseLimit) + ".";
    removeAbandonedRunFiles(directoryFd, base);
    std::string temporary;
    const HeldRunSignals held;  // made and registered as one step
    fd_ = openNewFileAt(directoryFd, base + runTag(), static_cast<mode_t>(mode), temporary);
    if (fd_ < 0) {
        error_ = "cannot write " + shownPath_ + ": " + systemReason(errno) + linkNote_;
        return;
    }
    temporary_ = std::move(temporary);
    registration_ = registerRunFile(directoryFd, temporary_);
    target_ = name;
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : path_(std::move(other.path_)),
      shownPath_(std::move(other.shownPath_)),
      linkNote_(std::move(other.linkNote_)),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      directoryFd_(other.directoryFd_),
      fd_(other.fd_),
      mode_(other.mode_),
      copyMode_(other.copyMode_),
      registration_(other.registration_),
      error_(std::move(other.error_))
{
    other.directoryFd_ = -1;
    other.fd_ = -1;
    other.registration_ = -1;
    other.temporary_.clear();
}

FileReplacement::~FileReplacement()
{
    abandon();
}

void FileReplacement::abandon()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty() && directoryFd_ >= 0) {
        ::unlinkat(directoryFd_, temporary_.c_str(), 0);
    }
    temporary_.clear();
    unregisterRunFile(std::exchange(registration_, -1));
    if (directoryFd_ >= 0) {
        ::close(directoryFd_);
        directoryFd_ = -1;
    }
}

bool FileReplacement::write(std::string_view bytes)
{
    if (!error_.empty() || fd_ < 0) {
        return false;
    }
    if (const int failure = writeAll(fd_, bytes); failure != 0) {
        error_ = "cannot write " + (temporary_.empty() ? path_ : shownPath_) + ": " + systemReason(failure) +
                 (temporary_.empty() ? std::string() : linkNote_);
        abandon();
        return false;
    }
    return true;
}

PathResult FileReplacement::commit()
{
    if (!error_.empty() || fd_ < 0) {
        abandon();
        return {path_, error_.empty() ? "cannot write " + path_ : error_};
    }
    int failure = 0;
    if (temporary_.empty()) {
        // Written into a pipe or a device where it stands.
        if (::close(fd_) != 0) {
            failure = errno;
        }
        fd_ = -1;
        if (failure != 0) {
            error_ = "cannot write " + path_ + ": " + systemReason(failure);
        }
        return {path_, error_};
    }
    if (copyMode_) {
        // The umask may have taken bits that the old file had.
        ::fchmod(fd_, static_cast<mode_t>(mode_));
    }
    if (::fsync(fd_) != 0) {
        failure = errno;
    }
    if (::close(fd_) != 0 && failure == 0) {
        failure = errno;
    }
    fd_ = -1;
    if (failure == 0 && ::renameat(directoryFd_, temporary_.c_str(), directoryFd_, target_.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        error_ = "cannot write " + shownPath_ + ": " + systemReason(failure) + linkNote_;
        abandon();
        return {path_, error_};
    }
    temporary_.clear();
    unregisterRunFile(std::exchange(registration_, -1));
    ::fsync(directoryFd_);
    abandon();
    return {path_, {}};
}

// Writes contents as the file name in the directory through a temporary file and a rename.
std::string replaceAt(int directoryFd, const std::string& directory, const std::string& name, std::string_view contents,
                      unsigned mode, bool keepMode)
{
    FileReplacement file;
    file.path_ = joinPath(directory, name);
    file.openAt(::dup(directoryFd), directory, name, mode, keepMode);
    file.write(contents);
    return file.commit().error;
}

}  // namespace zolva::win
