// The bounded line reader of the record services.
#include "platform/engine/bounded_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace zolva::engine {
namespace {

// Reads a file in blocks of 65536 bytes and splits it into lines byte by byte, so that a line or a
// CR LF pair may span two blocks. The line being built, the byte total and the note of a CR just
// seen carry over from block to block. The descriptor class is not copyable and closes the file on
// whichever path readBoundedLines returns.
class ScopedDescriptor {
public:
    explicit ScopedDescriptor(int fd) : fd_(fd) {}
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
    ~ScopedDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<BoundedLines> readBoundedLines(const std::string& path, std::size_t recordLength, std::size_t byteLimit)
{
    ScopedDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return std::nullopt;
    BoundedLines result;
    std::string current;
    bool afterCr = false;  // the last byte ended a line with CR: an LF next belongs to it
    std::size_t total = 0;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            // A signal came before any data was read, so the same read is tried again.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[static_cast<std::size_t>(i)];
            if (afterCr) {
                afterCr = false;
                if (c == '\n') {
                    // One finished line means that this LF completes the end of the first line;
                    // later line ends are not recorded.
                    if (result.lines.size() == 1)
                        result.firstLineEnd = "\r\n";
                    continue;
                }
            }
            if (c == '\x1a') {
                result.endOfFileByte = true;
                if (!current.empty())
                    result.lines.push_back(std::move(current));
                return result;
            }
            if (c == '\n' || c == '\r') {
                if (result.firstLineEnd.empty())
                    result.firstLineEnd = std::string(1, c);
                result.lines.push_back(std::move(current));
                // A moved-from string has no specified content, so it is emptied before the next
                // line is built in it.
                current.clear();
                afterCr = c == '\r';
                continue;
            }
            current.push_back(c);
            if (current.size() > recordLength) {
                result.lines.push_back(std::move(current));
                result.stop = BoundedLines::Stop::longRecord;
                return result;
            }
        }
        total += static_cast<std::size_t>(got);
        // Tested once a block, so the bytes taken may exceed the limit by up to 65535.
        if (total >= byteLimit) {
            result.stop = BoundedLines::Stop::byteLimit;
            return result;
        }
    }
    if (!current.empty())
        result.lines.push_back(std::move(current));
    return result;
}

}  // namespace zolva::engine
