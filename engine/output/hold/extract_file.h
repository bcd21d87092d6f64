// The file side the binary extract writers share: the held file named by the HOLD name and its
// type, written through HOLDIO, and the way a writer reports a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolva::engine::output {

// The HOLD name of HLDNAM, trimmed.
std::string holdName();

// Issues the message with the insert as the current word (length 8 for a file name), puts its
// number in REQSTS and sets the request's error byte.
void failExtract(int32_t message, std::string_view insert);

// One extract file: created beside its name and put in place at close, dropped on failure.
class ExtractFile {
public:
    // Creates NAME.TYPE for the HOLD name; false when the name is no file name or the file
    // cannot be created.
    bool create(std::string_view type);
    bool write(const void* bytes, size_t length);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Closes the file: it takes its place (true), or the failure drops it.
    bool close();
    // Drops a created file; the old file of the name stays as it was.
    void discard();
    // Rewrites the first bytes of the closed file in place; on failure the file is removed,
    // so that no file with a wrong header is left.
    bool rewriteStart(std::string_view bytes);
    bool open() const { return handle_ != 0; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int16_t handle_ = 0;
};

}  // namespace zolva::engine::output
