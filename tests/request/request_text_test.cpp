// The request parser's text tools: word search with word boundaries and quotes, the text of a
// clause up to its stop word, and heading lines split into text, field, mark and skip elements.
#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

#include "request/request_text.h"

// Checks the text tools by tables of cases, each row naming itself in the failure message.
// FindRequestWord and GetClauseText work on a list of lines and move a TextCursor, so those tests
// compare the cursor after the call as well as the result. SplitHeadingLine fills an element list
// instead, which elementsOf flattens into one string for comparison. PrintTo has gtest print a
// QString as quoted text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace zolva::request;

// Empty lines survive the split, and an empty text gives one empty line, so line numbers in the
// cases can be counted straight from the newlines.
QStringList linesOf(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char('\n'));
}

TEST(RequestTextTest, FindRequestWordHonoursBoundariesAndQuotes)
{
    struct Case {
        const char* name;
        const char* text;
        const char* word;
        bool advance;
        bool found;
        // Where the cursor must stand afterwards. It is compared on a miss too, where {0, 0} means
        // that the cursor did not move.
        TextCursor at;
    };
    const Case cases[] = {
        {"plain", "TABLE FILE S\nWHERE A EQ 1", "WHERE", false, true, {1, 0}},
        {"advance inside the line", "WHERE A EQ 1", "WHERE", true, true, {0, 5}},
        {"advance at the line end", "SUM U\nEND\nX", "END", true, true, {2, 0}},
        {"inside a quoted heading", "\"see WHERE\"\nWHERE A", "WHERE", false, true, {1, 0}},
        {"quote over two lines", "'a\nWHERE b'\nEND", "WHERE", false, false, {0, 0}},
        {"other quote inside quotes", "\"it's WHERE\" WHERE", "WHERE", false, true, {0, 13}},
        {"longer word ending in IF", "MODIF X\nIFFY\nIF Y", "IF", false, true, {2, 0}},
        {"equal sign needs no boundary", "X='A=B' Y=2", "=", false, true, {0, 1}},
        {"equal sign outside quotes", "'A=B' Y=2", "=", false, true, {0, 7}},
        {"case matters", "where x", "WHERE", false, false, {0, 0}},
        {"no hit leaves the cursor", "SUM U", "BY", false, false, {0, 0}},
    };
    for (const auto& c : cases) {
        const QStringList lines = linesOf(c.text);
        TextCursor cursor;
        EXPECT_EQ(FindRequestWord(lines, cursor, QString::fromLatin1(c.word), c.advance), c.found) << c.name;
        EXPECT_EQ(cursor.line, c.at.line) << c.name;
        EXPECT_EQ(cursor.column, c.at.column) << c.name;
    }
}

TEST(RequestTextTest, ClauseTextsStopAtTheirStopWords)
{
    struct Case {
        const char* name;
        const char* text;
        // Just behind the keyword, as the caller would stand after finding it: column 5 for WHERE,
        // 2 for IF.
        TextCursor from;
        ClauseStops stops;
        const char* clause;
        TextCursor end;
    };
    // The cursor ends on the stop, not behind it: in "WHERE A EQ 1; B" that is column 12, the
    // semicolon. Blanks are trimmed at the two ends of the clause, but those around inner line
    // ends stay, and the lines are joined by \r\n. With no stop word the clause runs to the end of
    // the text.
    const Case cases[] = {
        {"where before heading", "WHERE A EQ 1   \nHEADING", {0, 5}, ClauseStops::all, "A EQ 1", {1, 0}},
        {"where stops at ;", "WHERE A EQ 1; B", {0, 5}, ClauseStops::all, "A EQ 1", {0, 12}},
        {"if keeps ;", "IF A EQ 'X;Y' OR B;C\nEND", {0, 2}, ClauseStops::withoutSemicolon, "A EQ 'X;Y' OR B;C", {1, 0}},
        {"three lines",
         "COMPUTE X = A  \n  + B  \n  + C; AS",
         {0, 11},
         ClauseStops::semicolonOnly,
         "A  \r\n  + B  \r\n  + C",
         {2, 5}},
        {"blank line skipped", "WHERE   \n  A GT 2\nEND", {0, 5}, ClauseStops::all, "A GT 2", {2, 0}},
        {"stop word in quotes", "WHERE R EQ 'BY END'\nBY R", {0, 5}, ClauseStops::all, "R EQ 'BY END'", {1, 0}},
        {"no stop word", "WHEN A GT 1", {0, 4}, ClauseStops::all, "A GT 1", {0, 11}},
    };
    for (const auto& c : cases) {
        const QStringList lines = linesOf(c.text);
        // A copy, because the call moves the cursor and the case is const.
        TextCursor cursor = c.from;
        EXPECT_EQ(GetClauseText(lines, cursor, c.stops), QString::fromLatin1(c.clause)) << c.name;
        EXPECT_EQ(cursor.line, c.end.line) << c.name;
        EXPECT_EQ(cursor.column, c.end.column) << c.name;
    }
}

// Each element as line.item:kind:text, kind T text, F field, M mark.
QString elementsOf(const QString& line)
{
    CHeadingElementList elements;
    // Line numbers start from the 1 passed here and grow with the skips inside the text.
    SplitHeadingLine(line, 1, elements);
    QStringList out;
    for (int i = 0; i < elements.GetCount(); ++i) {
        const CHeadingElement* e = elements.Item(i);
        const QString kind = e->IsField()             ? QStringLiteral("F")
                             : e->GetMark().isEmpty() ? QStringLiteral("T")
                                                      : QStringLiteral("M");
        // Kind and text go into one arg call, so a percent sign in the heading text is not taken
        // for a place to fill.
        out << QStringLiteral("%1.%2:%3:%4")
                   .arg(e->GetLine())
                   .arg(e->GetItem())
                   .arg(kind, e->IsField() || kind == QLatin1String("T") ? e->GetText() : e->GetMark());
    }
    return out.join(QLatin1Char('|'));
}

TEST(RequestTextTest, HeadingLinesSplitIntoElements)
{
    struct Case {
        const char* name;
        const char* line;
        const char* elements;
    };
    const Case cases[] = {
        {"empty line", "", "1.1:T:"},
        {"text only", "Sales by region", "1.1:T:Sales by region"},
        {"field with closing sign and text after", "Pay of <DEPT_NAME>, <LOCATION",
         "1.1:T:Pay of |1.1:F:<DEPT_NAME>|1.2:T:, |1.2:F:<LOCATION"},
        {"field then text without space", "<SALES>units", "1.1:F:<SALES>|1.1:T:units"},
        {"text, field, text, skip 2, text", "A <F> b </2 last",
         "1.1:T:A |1.1:F:<F>|1.2:T: b |2.1:T:|3.1:T:|4.1:T: last"},
        {"skip 1 in the middle", "a</1 b", "1.1:T:a|2.1:T:|3.1:T: b"},
        {"skip at the end", "a </1>", "1.1:T:a |2.1:T:"},
        {"position marks", "<+5 x <10 <0 <-3 <+0>",
         "1.1:M:<+5|1.1:T: x |1.2:M:<10|1.2:T: |1.3:M:<0|1.3:T: |1.4:M:<-3|1.4:T: |1.5:M:<+0>"},
        {"page number field", "Page <TABPAGENO", "1.1:T:Page |1.1:F:<TABPAGENO"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elementsOf(QString::fromLatin1(c.line)), QString::fromLatin1(c.elements)) << c.name;
}

}  // namespace
