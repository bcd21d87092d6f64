// The text extracts of the HOLD pass: DIF and comma-delimited files (XTRWRT), written under the
// writer protocol of extract_writers.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win/directories.h"

namespace zolva::engine::output {

// XTRWRT: the DIF (HOLD code 7 and PCHOLD 107) and comma (9, 109) writer.
void XTRWRT(int32_t& context, int32_t& status, int32_t& phase);

// The file of a held name as the writers write it: a new file beside its name, put in place
// when it is finished and dropped when it is not; or the terminal for the name TERM.
class HeldOutput {
public:
    HeldOutput() = default;
    ~HeldOutput();
    HeldOutput(HeldOutput&&) noexcept;
    HeldOutput& operator=(HeldOutput&&) noexcept;
    // Starts the file at path; the terminal when toTerminal. False when it cannot be made.
    bool open(const std::string& path, bool toTerminal);
    // One line: a record and a line end, or a terminal line.
    bool line(std::string_view text);
    // Bytes as they stand (binary records).
    bool bytes(std::string_view data);
    // Puts the file in place; false when a write or the rename failed (nothing is left then).
    bool commit();
    // Drops what was written; an old file of the name stays as it was.
    void discard();
    bool isOpen() const { return terminal_ || file_ != nullptr; }

private:
    bool flush();
    std::unique_ptr<win::FileReplacement> file_;
    std::string pending_;  // bytes not yet handed to the file
    bool terminal_ = false;
    bool failed_ = false;
};

// Lines of the HOLD pass to the terminal.
inline constexpr std::string_view kLineTruncated = "   LINE LENGTH EXCEEDED,LINE WAS TRUNCATED  ";

}  // namespace zolva::engine::output
