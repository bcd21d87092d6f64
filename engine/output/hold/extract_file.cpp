// The held files of the binary extract writers, over HOLDIO.
#include "engine/output/hold/extract_file.h"

#include <unistd.h>

#include "engine/blocks/engslots.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/reqsts.h"
#include "engine/output/hold/extract_writers.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::output {

// Carries an extract's bytes to its held file through HOLDIO, whose second argument is either an
// operation code or, for a write, the byte count. A writer calls create, then write as often as
// needed, then close, or discard after a failure; rewriteStart comes after close and uses the path
// that create kept. A nonzero handle_ marks the file as open.
std::string holdName()
{
    std::string name(engineBlock<HLDNAM>().holdName());
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// Does not stop the writer, which must return by itself after the call.
void failExtract(int32_t message, std::string_view insert)
{
    auto req = engineBlock<REQSTS>();
    req.setCurrentWord(insert);
    req.setWordLength(8);
    req.setMessageNumber(message);
    rtMessage(message, insert);
    req.setErrorByte(1);
}

bool ExtractFile::create(std::string_view type)
{
    const auto path = heldFilePath(holdName(), type);
    if (!path)
        return false;
    path_ = *path;
    const int16_t operation = kHoldioCreate;
    int16_t result = 0;
    handle_ = 0;
    HOLDIO(path_.c_str(), &operation, nullptr, &handle_, &result);
    return result == 0 && handle_ != 0;
}

bool ExtractFile::write(const void* bytes, size_t length)
{
    if (handle_ == 0)
        return false;
    while (length > 0) {
        // The count travels as an int16_t, so long data goes in pieces: 40000 bytes become 16384,
        // 16384 and 7232.
        const auto piece = static_cast<int16_t>(std::min<size_t>(length, 16384));
        int16_t result = 0;
        HOLDIO(path_.c_str(), &piece, bytes, &handle_, &result);
        if (result != 0)
            return false;
        bytes = static_cast<const char*>(bytes) + piece;
        length -= static_cast<size_t>(piece);
    }
    return true;
}

bool ExtractFile::close()
{
    if (handle_ == 0)
        return false;
    const int16_t operation = kHoldioClose;
    int16_t result = 0;
    HOLDIO(path_.c_str(), &operation, nullptr, &handle_, &result);
    // Cleared even when the close failed, so a later discard does nothing.
    handle_ = 0;
    return result == 0;
}

void ExtractFile::discard()
{
    if (handle_ == 0)
        return;
    const int16_t operation = kHoldioDiscard;
    int16_t result = 0;
    HOLDIO(path_.c_str(), &operation, nullptr, &handle_, &result);
    handle_ = 0;
}

bool ExtractFile::rewriteStart(std::string_view bytes)
{
    const int16_t open = kHoldioOpen;
    int16_t result = 0;
    int16_t handle = 0;
    HOLDIO(path_.c_str(), &open, nullptr, &handle, &result);
    bool done = result == 0 && handle != 0;
    if (done) {
        // Sent in one piece, so the bytes must number at most 32767.
        const auto length = static_cast<int16_t>(bytes.size());
        HOLDIO(path_.c_str(), &length, bytes.data(), &handle, &result);
        done = result == 0;
        const int16_t close = kHoldioClose;
        // Closes even after a failed write, so that the handle is given back before the file is
        // removed.
        HOLDIO(path_.c_str(), &close, nullptr, &handle, &result);
        done = done && result == 0;
    }
    if (!done)
        ::unlink(path_.c_str());
    return done;
}

}  // namespace zolva::engine::output
