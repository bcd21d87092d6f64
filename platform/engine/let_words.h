// The LET words in force: a word of a later line is replaced by its phrase before the line is
// read, and a phrase is never looked at again for words.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

struct LetWord {
    std::string word;  // upper case
    std::string phrase;
};

// What one LET statement does: the words it sets (in order) and those it clears; an error
// text when it is not understood (nothing of it is then taken).
struct LetStatement {
    std::vector<LetWord> set;
    std::vector<std::string> cleared;
    bool clearAll = false;  // LET CLEAR without words
    std::string error;
};

// The text after LET of a one-line statement: "word = phrase" definitions separated by ";",
// or "CLEAR word ...".
LetStatement parseLetLine(std::string_view text);

// The lines between LET and END: a line with "=" starts a definition, the lines after it
// without one continue its phrase (joined by a blank), a ";" ends it.
LetStatement parseLetBlock(std::span<const std::string> lines);

// Takes a statement that was understood.
void applyLetStatement(const LetStatement& statement);

// The words in force, in the order they were set.
std::span<const LetWord> letWords();

// The line with each whole word outside quotes that is a LET word replaced by its phrase
// (words compared without regard to case).
std::string substituteLetWords(std::string_view line);

}  // namespace zolva::engine
