// Whole-file record locks that two openers of a file see, also inside one process: a shared lock
// for a reader that keeps the file open, an exclusive one taken without waiting for a save.
#pragma once

namespace zolva::win {

enum class FileLock { shared, exclusive };

// Locks the whole file open on fd; answers false at once, with errno set, when another open of
// the file holds a lock that conflicts. Taking the other kind on the same fd converts the lock.
bool lockFile(int fd, FileLock kind);
// Gives the lock of fd back.
void unlockFile(int fd);

}  // namespace zolva::win
