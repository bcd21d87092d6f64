// Text record files read by ddname, one record a line: the help texts of the
// HELP command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zolva::engine {

// The record length of a text file: the help display's line buffer less its
// control position.
inline constexpr std::size_t kTextRecordLength = 4095;

// rtReadRec for a text file: record recordNumber (from 1) of the file of the
// ddname (8 characters, blank-padded) into buffer. The file is the ddname's
// FILEDEF when it has a disk one, else NAME.type (type "HLP" for help texts)
// in the working directory or along ZOLPATH. Lines end with LF, CR LF or a
// lone CR; a Ctrl-Z ends the text. Answers the record's length (0 for an empty
// line; a record longer than the buffer is cut to it), or -1 past the last
// record and when there is no such file. The file is read once and kept until
// rtReleaseFile. A line longer than kTextRecordLength is cut there and is the
// last record read; the reading stops too past kRecordFileByteLimit bytes.
// Each says so with its message.
int32_t rtReadRec(int32_t recordNumber, std::string_view ddname, std::string_view type, std::span<char> buffer);

// Lets go of what rtReadRec keeps of the ddname's file; the next read opens
// it again.
void rtReleaseFile(std::string_view ddname);

}  // namespace zolva::engine
