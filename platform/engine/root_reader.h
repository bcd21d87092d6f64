// The engine's word reader: hands the words of a TABLE request to the phrase
// parsers one at a time, through the current word and line of REQSTS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "platform/engine/message_numbers.h"

namespace zolva::engine {

// The reader's state lives in REQSTS, where the parsers also reach it by hand:
//   +0   length of the current word, 0 = no further word;
//   +8   the current word, blank-padded over the 80-character word area;
//   +148 end state: 0 more text, 1 the request ended, 2 another FILE part
//        follows, 4 another pass follows (3, parse only, is the parsers' to
//        set);
//   +156 characters of the line not yet read, +160 characters already read:
//        the next character read is the one at +164 + (+160), and the line
//        ends at (+160) + (+156);
//   +164 the current line. A request line is a 130-character card image.
//
// Words. A word runs from a non-blank character to the next blank; commas,
// parentheses, "=", "/" and ";" are characters of the word (DATA values
// "1,2,$" and value files "(NAME)" are taken apart by their parsers; a COMPUTE
// text is read by the expression lexer from the position the reader leaves,
// just after the blank behind COMPUTE). Tabs count as blanks: a line enters
// the line area with its tabs made blanks. A word never spans lines. Words
// outside quotes reach the parsers in upper case (the language's words and
// names compare that way); quoted texts keep their case.
//   - A word that begins with a double quote runs to the next double quote,
//     both quotes kept, blanks included (a heading line); without a closing
//     quote it runs to the line's last non-blank character.
//   - A word that begins with a single quote is a literal: the word is the
//     text between the quotes, '' inside standing for one quote, and the
//     length counts that text only; the read position still moves past both
//     quotes. A literal without its closing quote runs to the line's last
//     non-blank character. An empty literal '' is one blank of length 1, since
//     length 0 means "no further word".
//   - A word longer than the 80-character word area is cut to its first 80
//     characters and +0 is 80; the read position moves past the whole word
//     (a heading line is read from the line area, not from the word).
// After a word the blank behind it is read too, so that a word is given back
// by hand by adding its length + 1 to +156 and subtracting it from +160
// (+ 2 more for the quotes of a literal).
//
// Text planted by hand: a parser writes a text at +164 and sets +156 to its
// length and +160 to 0, or to 1: both start at the first character (a
// position of 1 skips nothing when the first character is not blank; the
// reader itself never leaves +160 at 1 with an unread word behind a non-blank
// first character). +156 = +160 = 0 means the line is used up. When planted
// text is used up the reader goes on with the next line of the request.
//
// The end of the request: the words END and RUN (any case, not quoted, not
// part of a longer word such as ENDING) give length 0 and end state 1, and so
// does running out of request lines; after that every read gives length 0 and
// end state 1 again (text planted later is still read).
//
// FILE parts: the words MORE FILE name (not quoted, on one line or several)
// end a FILE part: length 0 and end state 2, and the reader stays there (every
// read answers the same) until the driver starts the next part, which it does
// by planting "FILE name" at +164 and clearing +156 and +160. The reader takes
// that as the planted line being used up: the next read clears the end state
// and goes on with the words after the new part's FILE name. The new part's
// file name is pendingFilePart() until then; the field-table set-up puts it in
// FLDTAB +44 before SETPL1, since the finished part's later phases still need
// the old name there. MORE not followed by FILE and a name is an ordinary word.
//
// Passes: in a multi-pass request the words MORE PASS (not quoted, on one
// line or two) end a pass: length 0 and end state 4 (kPassFollows), and the
// reader stays there as at a FILE part boundary until the driver clears +156
// and +160 for the engine's retrieval step; the next read clears the end
// state and goes on with the words after PASS, the next pass's phrases. MORE
// not followed by PASS or FILE and a name is an ordinary word.

// The request text the reader takes its lines from: the lines of one TABLE
// request as the procedure has them (from the "TABLE FILE name" line to
// END/RUN), the reader put after the file phrase (line index, 0-based column).
// Resets REQSTS +0/+148/+156/+160/+164 and everything the reader kept (saved
// states, a pending FILE part). A line longer than 130 characters (trailing
// blanks and a carriage return aside) is refused when the reader comes to it:
// message msg::kLineTooLongMessage with the line's first words, the error byte set,
// length 0 and end state 1.
void setRequestText(std::vector<std::string> lines, std::size_t line, std::size_t column);

// The message that refuses a request line longer than the card image.
// The longest request line the reader takes.
inline constexpr std::size_t kRequestLineLength = 130;

// Reads the next word into REQSTS (+0 length, +8 word), going on to the next
// request line when the current one is used up; length 0 with the end state
// set at the end of the request or of a FILE part.
void rtNextWord();

// Reads the next word of the current line only: as rtNextWord, the word is
// taken (the position moves past it), but at the line's end the answer is
// length 0 and no line is fetched. ("HEADING CENTER": the peek takes CENTER,
// and the next rtNextWord gives the first heading line.)
void rtPeekWord();

// The word rtNextWord would give next, into buffer (blank-padded, cut to its
// size), without reading it: neither REQSTS nor the reader change. Answers its
// length, 0 when rtNextWord would answer 0.
int32_t rtLookAhead(std::span<char> buffer);

// Goes to the next request line for a parser that reads text line by line (the
// sub-heading text collector), blank lines included: the line area holds the
// line as written, nothing of it read yet (+160 = 0, +156 = the card length),
// and the current word stays as it was. Answers false, with length 0 and the
// end state set as rtNextWord sets them, when no line is left, past the end of
// the request, at a FILE part boundary, or when the line's first word ends the
// request (END, RUN, MORE FILE name: that word is read as rtNextWord reads
// it). A line longer than the card is refused as rtNextWord refuses it.
bool rtNextLine();

// Gives the current word back: the next rtNextWord reads it again. It acts
// when the read position is still where reading the word left it; otherwise
// (nothing read yet, the word already given back, the position moved by hand)
// nothing changes. The current word itself stays in +0/+8.
void rtUnreadWord();

// Tests the current word (+0/+8) for the end of the request and sets the end
// state: END or RUN (not a literal the reader gave) gives end state 1 and
// length 0; MORE followed by FILE and a name gives end state 2 and length 0 as
// rtNextWord does. Any other word leaves everything as it is.
void rtEndWord();

// Keeps the whole reader state (REQSTS +0, the word area, +148, +156, +160,
// the 416-character line area, and the reader's own place in the request) so
// that generated text can be planted and read; rtReaderRestore puts the last
// kept state back (states nest). Restore with nothing kept does nothing. The
// error byte and +152 are not part of the state: an error found in the
// generated text stays.
void rtReaderSave();
void rtReaderRestore();

// A syntax error in a batch run, which never asks the user for a correction:
// writes messageLine(number, current word) to the terminal, as rtMessage does,
// and sets the error byte (REQSTS +144 = 1).
void rtSyntaxMsg(int32_t number);

// The file name of the next FILE part while the reader stands at a part
// boundary (end state 2 given, next part not yet started); empty otherwise.
std::string_view pendingFilePart();

// True while the reader stands at a pass boundary (end state 4 given, the
// next pass not yet begun).
bool passPending();

}  // namespace zolva::engine
