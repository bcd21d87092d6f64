// Line wrapping: the paragraph fold to a width with indented continuation lines, quoted strings
// kept together, and the small helpers it is made of.
#include "editor/line_wrap.h"

#include "pane_test_app.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace zolva::editor;

namespace {

// Checks line wrapping from its small parts upwards: deleting a run of blanks, joining two texts
// and testing for quotes, then one line cut by WrapOneLine, then whole paragraphs through
// WrapParagraph. This function and asList convert between the string lists the cases are written
// in and the vectors the wrapping code takes and fills. The tests share no state, and the width
// they pass counts characters with the indentation included.
std::vector<QString> wrap(const QStringList& lines, int width, int indent)
{
    const std::vector<QString> input(lines.begin(), lines.end());
    return WrapParagraph(input, width, indent);
}

QStringList asList(const std::vector<QString>& lines)
{
    return QStringList(lines.begin(), lines.end());
}

TEST(LineWrap, HelpersFollowTheirRules)
{
    struct BlankRunCase {
        const char* name;
        QString text;
        int position;
        QString expected;
    };
    // In the first case the blanks at indexes 2 to 5 surround position 3 and all go, leaving abcd.
    // A position equal to the length, as 4 in a text of four characters, is already outside and
    // changes nothing.
    const BlankRunCase blankRuns[] = {
        {"run around the position", "ab \t  cd", 3, "abcd"},
        {"position on a letter", "ab  cd", 1, "ab  cd"},
        {"position beyond the end", "ab  ", 4, "ab  "},
        {"negative position", " ab", -1, " ab"},
        {"whole text is blank", " \r\n ", 2, ""},
    };
    for (const auto& c : blankRuns) {
        // DeleteBlankRun edits its argument in place, so it gets a copy of the constant case.
        QString text = c.text;
        DeleteBlankRun(text, c.position);
        EXPECT_EQ(text, c.expected) << c.name;
    }

    struct JoinCase {
        QString a, b, expected;
    };
    // Blanks at the seam collapse to exactly one, and that one is put in even when either side is
    // empty.
    const JoinCase joins[] = {
        {"abc  ", "\t def", "abc def"},
        {"", "def", " def"},
        {"abc", "", "abc "},
    };
    for (const auto& c : joins)
        EXPECT_EQ(JoinForWrap(c.a, c.b), c.expected) << c.a.toStdString() << "|" << c.b.toStdString();

    struct QuoteCase {
        QString text;
        int position;
        bool inside;
    };
    // In the first text the quotes stand at 2 and 6, so 4 is inside and 7 outside. An unclosed
    // quote stays open up to the end: position 5 of 'open is one past its last character and still
    // counts as inside.
    const QuoteCase quotes[] = {
        {"a 'b c' d", 4, true},       {"a 'b c' d", 7, false},
        {"a \"it's\" b", 6, true},     // an apostrophe inside double quotes closes nothing
        {"a 'say \"x' b", 11, false},  // a double quote inside apostrophes opens nothing
        {"'open", 5, true},           {"plain", 3, false},
    };
    for (const auto& c : quotes)
        EXPECT_EQ(IsInsideQuotes(c.text, c.position), c.inside) << c.text.toStdString() << " at " << c.position;
}

TEST(LineWrap, ShortLineStaysAndLongTextFoldsAtBlanks)
{
    const QString line79(79, QLatin1Char('x'));
    // The input has 82 characters, over the width, and stays one line only because its blanks are
    // dropped.
    EXPECT_EQ(asList(wrap({line79 + "   "}, 80, 2)), QStringList{line79}) << "79 characters fit; trailing blanks go";

    QStringList words;
    // Each word has five characters, so the first line takes 13 words, 13 * 6 - 1 = 77 characters;
    // a 14th would make 83.
    for (int i = 0; i < 100; ++i)
        words << QStringLiteral("w%1").arg(i % 10) + QStringLiteral("abc");
    const QString text = words.join(QLatin1Char(' '));
    const auto lines = wrap({text}, 80, 2);
    ASSERT_GT(lines.size(), 1u);
    QStringList rejoined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i << ": " << lines[i].toStdString());
        EXPECT_LE(lines[i].size(), 80);
        EXPECT_FALSE(lines[i].endsWith(QLatin1Char(' ')));
        if (i == 0) {
            EXPECT_FALSE(lines[i].startsWith(QLatin1Char(' ')));
        } else {
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral("  ")));
            // Together with the check above this proves exactly two blanks of indentation.
            EXPECT_NE(lines[i][2], QLatin1Char(' '));
        }
        // Each line is full: the next word would not have fitted.
        if (i + 1 < lines.size()) {
            // The first word of the following line is the one that had to move down; with its
            // separating blank it must overflow this line, as in 77 + 1 + 5 = 83.
            const QString next = lines[i + 1].trimmed().section(QLatin1Char(' '), 0, 0);
            EXPECT_GT(lines[i].size() + 1 + next.size(), 80);
        }
        rejoined << lines[i].trimmed();
    }
    EXPECT_EQ(rejoined.join(QLatin1Char(' ')), text) << "no word lost or split";
}

TEST(LineWrap, CutsWhereNoBlankHelps)
{
    struct Case {
        const char* name;
        QString text;
        int width;
        int indent;
        QStringList emitted;
        QString rest;
    };
    const QString long100(100, QLatin1Char('k'));
    const QString quoted = QLatin1Char('"') + QString(168, QLatin1Char('q')) + QLatin1Char('"');
    // The quoted text has 170 characters and is cut at 80 - 2 = 78 into pieces of 78, 78 and 14.
    // In the AA case the blanks at 6 and 9 lie within the width but inside quotes, so the cut
    // falls at 2, and the rest keeps its leading blank.
    const Case cases[] = {
        {"a word longer than the width is cut inside at width - indent",
         long100,
         80,
         2,
         {QStringLiteral("  ") + long100.left(78)},
         long100.mid(78)},
        {"a blank outside quotes wins over one inside", "AA 'BB CC DD'", 11, 0, {"AA"}, " 'BB CC DD'"},
        {"a blank inside quotes serves when there is no other", "'BB CC DDDD'", 8, 0, {"'BB CC"}, " DDDD'"},
        {"a double-quoted text without a usable blank is cut in unindented pieces",
         quoted,
         80,
         2,
         {quoted.left(78), quoted.mid(78, 78), quoted.mid(156)},
         ""},
        {"a text in double quotes is cut in pieces even where it holds a blank",
         "\"ab cd\"",
         4,
         0,
         {"\"ab", "cd\""},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> out;
        // Finished lines are appended to out; what is returned is the tail still to be placed,
        // without indentation.
        const QString rest = WrapOneLine(c.text, c.width, c.indent, out);
        EXPECT_EQ(asList(out), c.emitted);
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(LineWrap, ParagraphsJoinAndRefold)
{
    struct Case {
        const char* name;
        QStringList lines;
        int width;
        int indent;
        QStringList expected;
    };
    const QString quoted = QLatin1Char('"') + QString(168, QLatin1Char('q')) + QLatin1Char('"');
    // In the second case cccc is left over and joins dddd ee, but two blanks plus cccc dddd would
    // take 11 characters against a width of 10, so cccc stands alone. The quoted text gives pieces
    // of 80, 80 and 10 here, not the 78 of a direct WrapOneLine call with the same indentation.
    const Case cases[] = {
        {"lines that fit stay lines of their own, trimmed and indented",
         {"TABLE FILE  ", "\t SALES", "PRINT  X  "},
         80,
         2,
         {"TABLE FILE", "  SALES", "  PRINT  X"}},
        {"the rest of a cut line joins the next line with one blank before the next cut",
         {"aaaa bbbb cccc", "  dddd ee", "ff"},
         10,
         2,
         {"aaaa bbbb", "  cccc", "  dddd ee", "  ff"}},
        {"an empty line becomes an indented empty line", {"ab", "", "cd"}, 80, 2, {"ab", "  ", "  cd"}},
        {"the first line of a quoted text is cut at the full width",
         {quoted},
         80,
         2,
         {quoted.left(80), quoted.mid(80, 80), quoted.mid(160)}},
        {"a width not above the indentation wraps nothing", {"ab cd"}, 2, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asList(wrap(c.lines, c.width, c.indent)), c.expected);
    }
}

}  // namespace
