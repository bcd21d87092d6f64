// ENCRYPT and DECRYPT of a procedure or data description: the file's bytes encoded or decoded and
// the file replaced by a rename, so that a failure leaves the old file as it was.
#include "platform/engine/file_encryption.h"

#include "platform/engine/message_numbers.h"
#include "platform/win/names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zolva::engine {
namespace {

// Encodes or decodes a file where it stands. encryptFile loads all the bytes into memory, checks
// their present state against the request and builds the new text before the disk is touched. Only
// then does replaceFile write a temporary file and rename it over the old one. Each failure
// returns early with a message and the path.
bool readAll(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes the bytes into a new file beside path and renames it over path; why on failure.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& why)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // The temporary lies in the same directory, so the rename does not have to cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // mkstemp opens the file to its owner alone, so the old file's permission bits are copied
    // over.
    bool written = ::fchmod(fd, status.st_mode & 07777) == 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = written && ::fsync(fd) == 0;
    // Taken before close, which may change errno.
    if (!written)
        why = std::strerror(errno);
    // close stands first so that the descriptor is released even after a failed write.
    written = ::close(fd) == 0 && written;
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        written = false;
    }
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

bool isDescription(const std::string& path)
{
    // A dot counts only in the last path part: "lib.mas/report" has its dot at 3 and its slash at
    // 7, so it is no description.
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
           win::equalsNoCase(std::string_view(path).substr(dot), ".MAS");
}

}  // namespace

EncryptionOutcome encryptFile(const std::string& path, bool encrypt)
{
    std::string bytes;
    if (!readAll(path, bytes))
        return {msg::kEncryptNoSuchFile, path};
    // Tested first so that a second ENCRYPT does not encode the text twice.
    const bool encrypted = isEncryptedText(bytes);
    if (encrypt && encrypted)
        return {msg::kEncryptedAlready, path};
    if (!encrypt && !encrypted)
        return {msg::kNotEncrypted, path};
    std::string result;
    if (encrypt) {
        result = encryptText(bytes, isDescription(path));
    } else {
        auto plain = decryptText(bytes);
        if (!plain)
            return {msg::kEncryptedDamaged, path};
        result = std::move(*plain);
    }
    std::string why;
    if (!replaceFile(path, result, why))
        return {msg::kEncryptNotReplaced, path + ": " + why};
    return {encrypt ? msg::kFileEncrypted : msg::kFileDecrypted, path};
}

}  // namespace zolva::engine
