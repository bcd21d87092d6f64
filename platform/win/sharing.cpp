// The file-sharing test over fcntl record locks.
//
// DOS needed SHARE loaded before files could be locked and shared, so the
// program made sure of it at start-up. Linux always has record locking and
// thus sharing; the test stays so that a file system that refuses locks (some
// network mounts do) is reported instead of failing later.
#include "platform/win/sharing.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/win/directories.h"

namespace zolva::win {
namespace {

constexpr off_t kLockOffset = 65535;
constexpr off_t kLockLength = 4;

bool setLock(int fd, short type)
{
    struct flock region {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = kLockOffset;
    region.l_len = kLockLength;
    return fcntl(fd, F_SETLK, &region) == 0;
}

std::string failure(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

SharingTest testFileSharing(const std::string& directory)
{
    std::string pattern = directory.empty() ? tempDirectory() : directory;
    if (pattern.empty() || pattern.back() != '/') {
        pattern += '/';
    }
    pattern += "zolshareXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return {false, failure("cannot create a scratch file in " + pattern.substr(0, pattern.rfind('/')))};
    }
    unlink(name.data());

    SharingTest result{true, {}};
    if (!setLock(fd, F_WRLCK)) {
        result = {false, failure("record locking is not available")};
    } else if (!setLock(fd, F_UNLCK)) {
        result = {false, failure("a record lock cannot be released")};
    }
    close(fd);
    return result;
}

}  // namespace zolva::win
