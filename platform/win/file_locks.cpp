// Open-file-description locks (fcntl F_OFD_SETLK): held by the open file, not by the process, so
// two browsers of one program conflict as two programs do.
#include "platform/win/file_locks.h"

#include <fcntl.h>
#include <unistd.h>

namespace zolva::win {
namespace {

bool setLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however long the file grows
    lock.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

bool lockFile(int fd, FileLock kind)
{
    return setLock(fd, kind == FileLock::shared ? F_RDLCK : F_WRLCK);
}

void unlockFile(int fd)
{
    setLock(fd, F_UNLCK);
}

}  // namespace zolva::win
