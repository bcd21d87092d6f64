// The lines of a text file that the record services hand out a record at a time (style sheets,
// font maps, prologs, help texts), read with a bound: a file that never ends a line (a device
// such as /dev/zero) or never ends at all is read only as far as a record can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zolva::engine {

// The most of a record file that is read: beyond it the file is taken as ended.
inline constexpr std::size_t kRecordFileByteLimit = std::size_t{16} << 20;

// "RECORD LONGER THAN ITS LENGTH: THE FILE IS READ UP TO IT: %1" and "FILE IS READ ONLY UP TO
// ITS FIRST 16 MB: %1", the inserts naming the file (and the record).
inline constexpr int32_t kMsgRecordEndsFile = 10560;
inline constexpr int32_t kMsgFileCutAtLimit = 10561;

struct BoundedLines {
    // Why the reading stopped.
    enum class Stop { end, longRecord, byteLimit };

    std::vector<std::string> lines;  // without their line ends
    std::string firstLineEnd;        // "\n", "\r\n" or "\r"; empty when no line ended
    bool endOfFileByte = false;      // a 0x1A ended the text
    Stop stop = Stop::end;
};

// Reads the file at path: lines end with LF, CR LF or a lone CR, and a 0x1A ends the text. A
// line longer than recordLength ends the reading: it is the last line, kept with
// recordLength + 1 bytes so that the caller sees it was longer (stop is longRecord). Past
// byteLimit bytes the reading stops too (stop is byteLimit), the line begun there dropped.
// Nothing when the file cannot be opened or read.
std::optional<BoundedLines> readBoundedLines(const std::string& path, std::size_t recordLength,
                                             std::size_t byteLimit = kRecordFileByteLimit);

}  // namespace zolva::engine
