// The engine's block work file: one scratch file in the private directory per
// request, read and written a whole block at a time with pread and pwrite.
#include "platform/engine/work_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/directories.h"

namespace zolva::engine {
namespace {

// The open work file. Its name is removed as soon as it is open, so that a run
// ended by a signal leaves nothing behind; the file itself goes with its
// descriptor, when the request ends or the process exits.
struct WorkFile {
    int descriptor = -1;
    std::string path;
    int32_t blockBytes = 0;

    ~WorkFile() { close(); }

    bool isOpen() const { return descriptor >= 0; }
    int fd() const { return descriptor; }

    // Makes a new file in the private directory, opened for reading and writing.
    bool open()
    {
        refuseQuietlyOverTheSizeLimit();
        win::PrivateFile made = win::createUniquePrivateFile("zolwork");
        if (!made)
            return false;
        path = made.path();
        descriptor = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        made.close();
        ::unlink(path.c_str());
        if (descriptor < 0) {
            path.clear();
            return false;
        }
        return true;
    }

    // A write past the process's file-size limit (ulimit -f) raises SIGXFSZ,
    // which ends the process unless it is ignored; ignored, the write fails with
    // EFBIG and the request stops with its message like on a full disk. A
    // handler the program has set is left alone.
    static void refuseQuietlyOverTheSizeLimit()
    {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGXFSZ, &ignore, nullptr);
        }
    }

    void close()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
        path.clear();
        blockBytes = 0;
    }
};

WorkFile& workFile()
{
    static WorkFile theFile;
    return theFile;
}

// Opens the file on first use and fixes the block size; false when the
// arguments do not fit the file or the file cannot be made.
int32_t prepare(int32_t count, int32_t block, size_t bufferBytes, int32_t& blockBytes)
{
    if (count < 1 || block < 1 || bufferBytes == 0 || bufferBytes % static_cast<size_t>(count) != 0) {
        return kWorkFileBadArgument;
    }
    const auto size = static_cast<int64_t>(bufferBytes / static_cast<size_t>(count));
    WorkFile& wf = workFile();
    if (wf.blockBytes != 0 && wf.blockBytes != size)
        return kWorkFileBadArgument;
    if (size > INT32_MAX)
        return kWorkFileBadArgument;
    if (!wf.isOpen() && !wf.open())
        return kWorkFileNoFile;
    wf.blockBytes = static_cast<int32_t>(size);
    blockBytes = wf.blockBytes;
    return kWorkFileOk;
}

off_t blockStart(int32_t block, int32_t blockBytes)
{
    return static_cast<off_t>(block - 1) * blockBytes;
}

}  // namespace

int32_t rtBlockRead(int32_t count, int32_t block, std::span<std::byte> buffer)
{
    int32_t blockBytes = 0;
    if (const int32_t status = prepare(count, block, buffer.size(), blockBytes); status != kWorkFileOk) {
        return status;
    }
    const int fd = workFile().fd();
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(fd, buffer.data() + done, buffer.size() - done,
                                  blockStart(block, blockBytes) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return kWorkFileIoError;
        if (n == 0)
            return kWorkFileNotWritten;
        done += static_cast<size_t>(n);
    }
    return kWorkFileOk;
}

int32_t rtBlockWrite(int32_t count, int32_t block, std::span<const std::byte> buffer)
{
    int32_t blockBytes = 0;
    if (const int32_t status = prepare(count, block, buffer.size(), blockBytes); status != kWorkFileOk) {
        return status;
    }
    const int fd = workFile().fd();
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pwrite(fd, buffer.data() + done, buffer.size() - done,
                                   blockStart(block, blockBytes) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return kWorkFileIoError;
        done += static_cast<size_t>(n);
    }
    return kWorkFileOk;
}

int32_t rtBlockExtend(int32_t blocks, int32_t blockBytes)
{
    int32_t fixed = 0;
    if (blockBytes < 1)
        return kWorkFileBadArgument;
    if (const int32_t status = prepare(1, 1, static_cast<size_t>(blockBytes), fixed); status != kWorkFileOk) {
        return status;
    }
    if (blocks < 1)
        return kWorkFileOk;
    const int fd = workFile().fd();
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return kWorkFileIoError;
    const off_t wanted = static_cast<off_t>(blocks) * fixed;
    if (info.st_size >= wanted)
        return kWorkFileOk;
    // Extending leaves a hole, which reads back as zeros and costs no disk.
    return ::ftruncate(fd, wanted) == 0 ? kWorkFileOk : kWorkFileIoError;
}

void endRequestWorkFile()
{
    workFile().close();
}

WorkFileState workFileState()
{
    WorkFile& wf = workFile();
    WorkFileState state;
    state.open = wf.isOpen();
    state.blockBytes = wf.blockBytes;
    if (state.open) {
        state.path = wf.path;
        struct stat info {};
        if (::fstat(wf.fd(), &info) == 0)
            state.fileBytes = info.st_size;
    }
    return state;
}

}  // namespace zolva::engine
