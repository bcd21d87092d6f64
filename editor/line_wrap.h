// Line wrapping of the text pane: folds a range of lines as one paragraph to a width, continuing
// lines with a fixed indentation and keeping quoted strings together where it can.
#pragma once

#include <QString>

#include <span>
#include <vector>

namespace zolva::editor {

// White-space here is the C library's space class: blank, tab, CR, LF, VT, FF.
bool isWrapSpace(QChar c);

// When p is inside s and s[p] is white-space, removes the whole white-space run around p.
void DeleteBlankRun(QString& s, int p);

// a without its trailing white-space, one blank, b without its leading white-space.
QString JoinForWrap(const QString& a, const QString& b);

// True when position p of text lies inside a quoted string: an apostrophe opens a single-quoted
// string that only an apostrophe closes, a double quote one that only a double quote closes.
bool IsInsideQuotes(const QString& text, int p);

// Emits the next line(s) of text folded to width (continuation lines get indent blanks) into out
// and answers the rest that still has to be wrapped. width must be larger than indent.
QString WrapOneLine(QString text, int width, int indent, std::vector<QString>& out);

// The lines of a paragraph (tabs already expanded) wrapped to width: the first line without
// indentation, the further ones with indent blanks. Empty when width is not larger than indent.
std::vector<QString> WrapParagraph(std::span<const QString> lines, int width, int indent);

}  // namespace zolva::editor
