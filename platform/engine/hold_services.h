// The engine services the binary HOLD extracts lean on: the held file's path from its HOLD name
// and type, STRIPB, IBM2LT, the worksheet day number, and the HOLD record routines that write
// the description of a database (SETHMODE, HOLDR ..., CLRHMODE).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zolva::engine {

// The line that marks a master file as written by HOLD, so that the next HOLD may replace it (and
// the database a HOLD's load makes from it).
inline constexpr std::string_view kHeldMasterMark = "$ HELD FILE: written by HOLD";

// Whether the master file at path begins with kHeldMasterMark.
bool writtenByHold(const std::string& masterPath);

// The path of the held file NAME.TYPE in the working directory, the name's trailing blanks
// dropped and its case kept. Nothing for an empty name or one that would leave the directory
// ("/", "\", ".."): a HOLD name is a file name, never a path.
std::optional<std::string> heldFilePath(std::string_view holdName, std::string_view type);

// HOLDPC: appends one line (length characters of text and a line end) to the PC file of the
// name, a file name with its type, in the held files' directory; a length of 0 ends the file and writes nothing. status 0, or
// 100 when the name is no file name of the working directory or the line cannot be written.
void HOLDPC(int32_t length, std::string_view fileName, std::string_view text, int32_t& status);

// The directory the HOLD writers put held files in: "." (the working directory), unless a run
// of the engine program holds rows for itself elsewhere for the time of one request (the
// graph pass holds its points in the private directory).
std::string heldFilesDirectory();
void setHeldFilesDirectory(std::string directory);

// STRIPB: drops the text's trailing blanks and puts `inner` for each blank left inside it;
// answers the length that remains (the characters after it are blanks).
int32_t STRIPB(std::span<char> text, char inner);

// IBM2LT: converts a label text in place from the engine's character set (code page 437) to the
// worksheet character set (code page 1252, which the worksheet readers take for labels); a
// character without a form there becomes a similar one.
void IBM2LT(std::span<char> text);

// The date service of the worksheets: the day number of a date, such that the number + 366 is
// the worksheet's date serial (1 March 1900 is 61). 0 for a date that is not a calendar day.
int32_t worksheetDayNumber(int32_t year, int32_t month, int32_t day);

// The command a request leaves for the engine program to run as its next one (the EX of the
// database load): the HOLD pass plants it, the program takes it once when the request is over.
void plantNextCommand(std::string_view command);
std::string takePlantedCommand();

// The HOLD record routines: they gather the description of a database in the own format and
// write it as the master file NAME.MAS in the working directory when it ends.
//   SETHMODE(name, suffix) starts: answers 0 when NAME.MAS does not exist yet or an earlier HOLD
//     wrote it (the database is new and must be created), 1 when another master is there.
//   HOLDR() begins the description; HOLDR4() writes the file record.
//   HOLDR5(segment, parent, segtype) writes a segment record with its SEGTYPE, HOLDR6() marks
//     it as one of an existing database (its description is kept as it is).
//   HOLDR1(field, alias, format, indexed, title, missing) writes a field record of the current
//     segment; missing marks a field whose values may be missing (MISSING=ON).
//   HOLDR2() ends the description: a new database's master is written by temporary file and
//     rename, marked as written by HOLD. Answers 0, or 350 when the file could not be written.
//   CLRHMODE() ends the mode and forgets what was gathered.
int32_t SETHMODE(std::string_view holdName, std::string_view suffix);
void HOLDR();
void HOLDR4();
void HOLDR5(std::string_view segment, int32_t parent, std::string_view segtype = "S1");
void HOLDR6();
void HOLDR1(std::string_view field, std::string_view alias, std::string_view format, bool indexed,
            std::string_view title = {}, bool missing = false);
int32_t HOLDR2();
void CLRHMODE();

}  // namespace zolva::engine
