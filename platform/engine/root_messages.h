// Engine messages by number: texts from the message file engine.msg, the
// lines the engine writes for them, and message texts used as templates.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// The message file: one message a line, its number, one blank and its text;
// lines that begin with "#" and empty lines are passed over. The text keeps
// its leading blanks (the count messages hold FORMAT texts at fixed character
// positions); trailing blanks and a carriage return are dropped. In a text,
// "%1" marks where the inserted word goes.
//
// It is engine.msg in the directory of libzvroot.so, or the file that
// $ZOLVA_MESSAGES names when that is set. It is read once, when a message is
// first needed. A file that cannot be read, or a number it does not hold,
// gives the text "MESSAGE nnnnn".

// What reading a message file found.
struct MessageFileReport {
    std::string path;
    std::string error;                  // why the file could not be read; empty when it was
    int32_t messages = 0;               // numbers taken in
    std::vector<std::string> problems;  // "line n: ..." for lines that were passed over
};

// Where the message file is looked for now.
std::string messageFilePath();

// Forgets the messages read, so that the next use reads the file again (after
// $ZOLVA_MESSAGES changed, in tests).
void reloadMessages();

// What the last reading of the message file found (reads it when that has
// not happened yet).
const MessageFileReport& messageFileReport();

// True when the message file holds the number.
bool hasMessage(int32_t number);

// The text of the message, or "MESSAGE nnnnn" (the number in five digits)
// when there is none.
std::string messageText(int32_t number);

// The line the engine writes for a message, line control included:
// " (ZOLnnn) " and the text, the number in at least three digits. The insert
// (a word of the request, a file name, a number image), trimmed of blanks,
// takes the place of "%1"; a text without "%1" gets it after ": ". An empty
// insert leaves the text as it is and a "%1" in it is dropped. The word
// reader's syntax message composes its line with this.
std::string messageLine(int32_t number, std::string_view insert = {});

// Issues the message (rtMessage): writes its line through the terminal
// output. The request's error byte is the caller's to set or leave.
void rtMessage(int32_t number, std::string_view insert = {});

// Issues the message of a failure that lets the request go on to its end (a
// POST file that cannot be written: the report is still printed whole); the
// engine program reports the request as failed when it ends.
void rtMessageFailingAtEnd(int32_t number, std::string_view insert = {});

// Whether a failure of rtMessageFailingAtEnd came since the last call; the
// mark is cleared.
bool rtTakeFailureAtEnd();

// Issues a warning (rtWarning); processing goes on.
void rtWarning(int32_t number, std::string_view insert = {});

// Issues a notice (rtInform); processing goes on.
void rtInform(int32_t number, std::string_view insert = {});

// Loads the message text into buffer, blank-padded to the buffer's length,
// and makes it the current template (rtMessageText). The text's character n
// is buffer[n - 1]. Answers the text's length, at most the buffer's. mode is
// 1 in every call the engine makes; the buffer is filled the same way for any
// other value.
int32_t rtMessageText(int32_t number, std::span<char> buffer, int32_t mode = 1);

// The text that rtMessageText loaded last (empty before the first load).
const std::string& currentMessageTemplate();

}  // namespace zolva::engine
