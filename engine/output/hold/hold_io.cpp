// HOLDIO: the binary file access of the extract writers, over numbered handles.
#include "engine/output/hold/extract_writers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "platform/win/directories.h"

namespace {

// Gives the writers numbered handles onto open output files, one map entry for each handle,
// through a single entry point that picks the operation by number. Create and open take a free
// handle and add an entry; writes and closes look the entry up and answer EBADF when there is
// none. An entry holds either a replacement or a descriptor, and keeps its first write error so
// that a later close does not commit the file.
struct HeldFile {
    std::unique_ptr<zolva::win::FileReplacement> replacement;  // set for a created file
    int fd = -1;                                               // set for a file opened in place
    int error = 0;                                             // the first failure's error number
};

std::map<int16_t, HeldFile>& openFiles()
{
    static std::map<int16_t, HeldFile> files;
    return files;
}

// Answers the lowest number not in use, or 0 when 1 to 32767 are all taken; with 1 and 3 open it
// is 2.
int16_t freeHandle()
{
    int16_t handle = 1;
    while (openFiles().count(handle) && handle < INT16_MAX)
        ++handle;
    return openFiles().count(handle) ? 0 : handle;
}

// Keeps a failure from reading as success: 0, a negative number or one above 32767 becomes EIO.
int16_t errorCode(int error)
{
    return static_cast<int16_t>(error > 0 && error <= INT16_MAX ? error : EIO);
}

}  // namespace

extern "C" void HOLDIO(const char* path, const int16_t* operation, const void* buffer, int16_t* handle, int16_t* result)
{
    *result = 0;
    const int16_t op = *operation;
    if (op == kHoldioCreate || op == kHoldioOpen) {
        const int16_t number = freeHandle();
        if (number == 0 || path == nullptr || *path == '\0') {
            *result = errorCode(number == 0 ? EMFILE : ENOENT);
            return;
        }
        HeldFile file;
        if (op == kHoldioCreate) {
            auto replacement = std::make_unique<zolva::win::FileReplacement>(zolva::win::FileReplacement::begin(path));
            if (!*replacement) {
                *result = errorCode(errno ? errno : EACCES);
                return;
            }
            file.replacement = std::move(replacement);
        } else {
            // Without O_TRUNC, bytes of an existing file past those written stay.
            file.fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (file.fd < 0) {
                *result = errorCode(errno);
                return;
            }
        }
        openFiles().emplace(number, std::move(file));
        *handle = number;
        return;
    }
    const auto found = openFiles().find(*handle);
    if (found == openFiles().end()) {
        *result = errorCode(EBADF);
        return;
    }
    HeldFile& file = found->second;
    if (op == kHoldioClose || op == kHoldioDiscard) {
        // Copied out because the entry is erased before the result is set.
        int error = file.error;
        if (file.replacement) {
            if (op == kHoldioClose && error == 0 && !file.replacement->commit())
                error = EIO;
        } else if (::close(file.fd) != 0 && error == 0) {
            error = errno;
        }
        openFiles().erase(found);
        *handle = 0;
        if (op == kHoldioClose)
            *result = error ? errorCode(error) : 0;
        return;
    }
    if (op <= 0) {
        *result = errorCode(EINVAL);
        return;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    const auto size = static_cast<size_t>(op);
    if (file.replacement) {
        if (!file.replacement->write(std::string_view(bytes, size))) {
            file.error = file.error ? file.error : EIO;
            *result = errorCode(file.error);
        }
        return;
    }
    size_t written = 0;
    // A partial write goes on from where it stopped. If 512 bytes are asked and a failure comes
    // after 300, the result is 300; with nothing written it is the error number.
    while (written < size) {
        const ssize_t n = ::write(file.fd, bytes + written, size - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            file.error = file.error ? file.error : errno;
            *result = written ? static_cast<int16_t>(written) : errorCode(file.error);
            return;
        }
        written += static_cast<size_t>(n);
    }
}
