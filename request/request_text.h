// The text tools of the request parser: a word search over the request lines that honours word
// boundaries and quotes, the text of a clause up to the next keyword, and the reading of
// heading statements into their text and styled elements.
#pragma once

#include <QString>
#include <QStringList>

#include "request/request_model.h"

namespace zolva::qnparse {
class RequestTree;
}

namespace zolva::request {

// A place in the request lines.
struct TextCursor {
    int line = 0;
    int column = 0;
    bool operator==(const TextCursor&) const = default;
};

// The stop words of a clause text: all of them, all but ";" (IF clauses), or ";" alone
// (COMPUTE and RECAP expressions).
enum class ClauseStops { all, withoutSemicolon, semicolonOnly };

// Finds the word from the cursor on: case-sensitive; a word that begins with a letter or digit
// needs a blank or the line's edge on both sides; hits inside quotes do not count. On a hit
// the cursor moves to the word, or past it with advance (to the next line's start when the
// word ends its line). No hit leaves the cursor.
bool FindRequestWord(const QStringList& lines, TextCursor& cursor, const QString& word, bool advance);

// Whether the place lies inside quotes (' or "), counted from the first line's start.
bool IsInsideQuotes(const QStringList& lines, int line, int column);

// The text from the cursor (blanks skipped) up to the earliest stop word, lines joined by
// "\r\n", trailing blanks removed; the cursor moves to the stop word (or the end).
QString GetClauseText(const QStringList& lines, TextCursor& cursor, ClauseStops stops);

// Reads the quoted lines that are the children of the content node into the statement's text
// ("\r\n" between lines) and its elements (text, field and mark elements, skip marks as empty
// elements on the lines they skip).
void ReadHeadingStatement(const qnparse::RequestTree& tree, int contentNode, QString& text,
                          CHeadingElementList& elements);

// Splits one heading line into elements, its first line numbered line; answers the number of
// the statement's next line.
int SplitHeadingLine(const QString& text, int line, CHeadingElementList& elements);

}  // namespace zolva::request
