// Tests of the sub-heading and sub-footing text lines: whole requests run through the library's
// REQCTL, the entries of BRKBLK and the stored lines of HDTEXT read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/whntab.h"
#include "platform/engine/root_fields.h"
#include "request_fixture.h"

// Checks how quoted lines behind SUBHEAD and SUBFOOT become entries and text records: where a text
// starts and ends, how an open quote joins lines, and what happens when text is missing or too
// long. A test passes its phrases to parse(), which completes and runs the request, and then reads
// the result from the engine's blocks. These blocks are shared state, so a test that runs another
// request calls again() first. An entry holds a signed level, the position of its first record and
// a record count; the records lead from one to the next.
extern "C" void REQCTL();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;
using testing::textRecordAt;
using Record = testing::TextRecord;

// The stored lines of a sub-heading entry.
std::vector<std::string> linesOf(const BRKBLK::LevelEntry& entry)
{
    std::vector<std::string> lines;
    // Records vary in length, so the next position comes from the record just read. The entry's
    // count ends the walk, and an entry with count 0 gives an empty list.
    int32_t at = entry.first();
    for (int32_t i = 0; i < entry.count(); ++i) {
        const Record r = textRecordAt(at);
        lines.push_back(r.text);
        at = r.next;
    }
    return lines;
}

class SubheadingTextTest : public RequestFixture {
protected:
    // Puts the TABLE FILE line in front of the phrases and END behind them, then runs REQCTL. The
    // error state is left unchecked because some tests expect a refusal; callers must look at
    // error() themselves.
    void parse(std::vector<std::string> lines)
    {
        lines.insert(lines.begin(), "TABLE FILE SALES");
        lines.emplace_back("END");
        prepare(std::move(lines));
        REQCTL();
    }
    static BRKBLK brk() { return engineBlock<BRKBLK>(); }
};

TEST_F(SubheadingTextTest, LinesUpToTheNextPhrase)
{
    parse({"PRINT UNITS", "BY REGION SUBHEAD", "\"A\"", "  \"B\"", "BY PRODUCT"});
    ASSERT_EQ(error(), 0) << terminalText();
    const auto b = brk();
    ASSERT_EQ(b.subheadCount(), 1);
    const auto entry = b.subheadEntry(1);
    EXPECT_EQ(entry.level(), 1);
    EXPECT_EQ(entry.first(), 1);
    EXPECT_EQ(linesOf(entry), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(b.deepestSubhead(), 1);
    // The BY behind the text was read as the next phrase.
    EXPECT_EQ(b.keyField(2), rtFieldLookup("PRODUCT", 1, 0));
    // The styled arrays know the entry.
    const auto whntab = engineBlock<WHNTAB>();
    // These two values must agree with the entry's own first() and count(), here 1 and 2.
    EXPECT_EQ(whntab.firstLine(1, 1), 1);
    EXPECT_EQ(whntab.lineCount(1, 1), 2);
    EXPECT_EQ(whntab.sortField(1, 1), rtFieldLookup("REGION", 1, 0));
}

TEST_F(SubheadingTextTest, TextForms)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // from the BY line on
        std::vector<std::string> stored;
    };
    // The opening quote takes one column of an 80-column line, leaving 79: the 4 letters of OPEN
    // and 75 blanks. The continuation's text follows directly after them.
    const std::string open = "OPEN" + std::string(75, ' ');
    const std::vector<Case> cases{
        {"on the option's line", {"BY REGION SUBHEAD   \"TEXT\""}, {"TEXT"}},
        {"on the option's line and below", {"BY REGION SUBHEAD \"ONE\"", "\"TWO\""}, {"ONE", "TWO"}},
        {"a quote left open is continued by the next line", {"BY REGION SUBHEAD", "\"OPEN", "REST\""}, {open + "REST"}},
        {"still open after the continuation: the next line needs no quote",
         {"BY REGION SUBHEAD", "\"OPEN", "MORE", "LAST\""},
         {open + "MORE", "LAST"}},
        {"a blank line inside a text that runs on is an empty part",
         {"BY REGION SUBHEAD", "\"OPEN", "MORE", "", "X\""},
         {open + "MORE", std::string(80, ' ') + "X"}},
        {"a blank line ends the text", {"BY REGION SUBHEAD", "\"A\"", "", "\"B\""}, {"A"}},
        {"an empty quoted text is one blank", {"BY REGION SUBHEAD", "\"\""}, {" "}},
        {"blanks inside are kept", {"BY REGION SUBHEAD", "   \"  A  B  \""}, {"  A  B  "}},
        {"another word behind the option: the text starts below", {"BY REGION SUBHEAD XYZ", "\"A\""}, {"A"}},
    };
    // A record joins at most two lines in these cases. With OPEN, MORE and LAST, the first two
    // fill one record and LAST starts another. A blank line in LAST's place supplies 80 blanks,
    // not 79, since no quote takes a column, and X is joined behind them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        engineBlock<SETPAR>().setHeadingTextWidth(132);
        engineBlock<SETPAR>().setTextWidth80(1);
        std::vector<std::string> lines{"PRINT UNITS"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        parse(lines);
        const auto b = brk();
        // An assertion rather than an expectation, because entry 1 is read next; a failure here
        // also ends the remaining cases.
        ASSERT_EQ(b.subheadCount(), 1) << terminalText();
        EXPECT_EQ(linesOf(b.subheadEntry(1)), c.stored);
    }
}

TEST_F(SubheadingTextTest, BlankLineEndsTheTextAndTheNextWordIsAPhrase)
{
    parse({"PRINT UNITS", "BY REGION SUBFOOT", "\"A\"", "", "BY CITY"});
    EXPECT_EQ(error(), 0) << terminalText();
    // A sub-footing carries its sort level negated, while deepestSubfoot() gives the level as a
    // positive number.
    EXPECT_EQ(brk().subheadEntry(1).level(), -1);
    EXPECT_EQ(brk().deepestSubfoot(), 1);
    EXPECT_EQ(brk().keyField(2), rtFieldLookup("CITY", 1, 0));
}

TEST_F(SubheadingTextTest, MultiLinesMarksTheLevel)
{
    parse({"PRINT UNITS", "BY REGION BY PRODUCT SUBFOOT MULTILINES", "\"TOTAL\""});
    EXPECT_EQ(error(), 0) << terminalText();
    // PRODUCT is the second BY field, so the option marks level 2 and must leave level 1 unmarked.
    const auto b = brk();
    EXPECT_TRUE(b.multiLine(2));
    EXPECT_FALSE(b.multiLine(1));
    EXPECT_EQ(b.computeLevel(), 2);
    EXPECT_EQ(linesOf(b.subheadEntry(1)), (std::vector<std::string>{"TOTAL"}));

    // MULTI on the line after the option.
    again();
    parse({"PRINT UNITS", "BY REGION SUBHEAD", "MULTI", "\"HEAD\""});
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_TRUE(brk().multiLine(1));
    EXPECT_EQ(linesOf(brk().subheadEntry(1)), (std::vector<std::string>{"HEAD"}));
}

// Heading, sub-heading and sub-footing texts share one store without gaps. The heading's record
// starts at 1, the texts after it each start where the previous record ends, and nextFree() lies
// directly behind the last.
TEST_F(SubheadingTextTest, EntriesFollowEachOtherInTheStore)
{
    parse({"HEADING", "\"PAGE\"", "PRINT UNITS", "BY REGION SUBHEAD", "\"R <REGION\"", "BY PRODUCT SUBFOOT", "\"P\""});
    EXPECT_EQ(error(), 0) << terminalText();
    const auto b = brk();
    ASSERT_EQ(b.subheadCount(), 2);
    const Record heading = textRecordAt(1);
    EXPECT_EQ(heading.text, "PAGE");
    const auto first = b.subheadEntry(1);
    EXPECT_EQ(first.first(), heading.next);
    const Record r = textRecordAt(first.first());
    // Embedded fields are stored as in a heading.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "R " + testing::storedFieldToken("REGION"));
    const auto second = b.subheadEntry(2);
    EXPECT_EQ(second.level(), -2);
    EXPECT_EQ(second.first(), r.next);
    EXPECT_EQ(engineBlock<HDTEXT>().nextFree(), textRecordAt(second.first()).next);
}

TEST_F(SubheadingTextTest, TableSubheadingWithMultiLines)
{
    // The table's level 33 has its MULTI flag outside the bit string of the sort levels.
    parse({"PRINT UNITS", "BY REGION", "ON TABLE SUBFOOT MULTILINES", "\"GRAND\""});
    EXPECT_EQ(error(), 0) << terminalText();
    const auto b = brk();
    ASSERT_EQ(b.subheadCount(), 1);
    // Level 33 follows the same sign rule as the sort levels, so the table's sub-footing is -33.
    EXPECT_EQ(b.subheadEntry(1).level(), -33);
    EXPECT_EQ(linesOf(b.subheadEntry(1)), (std::vector<std::string>{"GRAND"}));
    EXPECT_EQ(b.level33Multi(), 1);
    EXPECT_EQ(b.skipLineLevel(), 0);
}

TEST_F(SubheadingTextTest, WithoutTextTheEntryIsDropped)
{
    parse({"PRINT UNITS", "BY REGION", "ON REGION SUBHEAD", "BY PRODUCT"});
    // Missing text is reported by a message but is no error: the entry is taken back and the BY
    // behind it is still read as the second sort key.
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_TRUE(printed({"(ZOL096)"})) << terminalText();
    EXPECT_EQ(brk().subheadCount(), 0);
    EXPECT_EQ(brk().keyField(2), rtFieldLookup("PRODUCT", 1, 0));

    // At the end of the request as well.
    again();
    parse({"PRINT UNITS", "BY REGION SUBHEAD"});
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_TRUE(printed({"(ZOL096)"})) << terminalText();
    EXPECT_EQ(brk().subheadCount(), 0);
}

TEST_F(SubheadingTextTest, TheEndOfTheRequestInsideAnOpenTextEndsIt)
{
    parse({"PRINT UNITS", "BY REGION SUBHEAD", "\"ONE\"", "\"OPEN"});
    EXPECT_EQ(error(), 0) << terminalText();
    // The open line is followed directly by the END that parse() adds. END is not taken as its
    // continuation, the unfinished text leaves no record, and the finished line before it is kept.
    EXPECT_EQ(linesOf(brk().subheadEntry(1)), (std::vector<std::string>{"ONE"}));
}

TEST_F(SubheadingTextTest, TenEntriesAreTooMany)
{
    std::vector<std::string> lines{"PRINT UNITS", "BY REGION"};
    for (int i = 0; i < 10; ++i) {
        lines.emplace_back("ON REGION SUBHEAD");
        lines.emplace_back("\"LINE\"");
    }
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL580)"})) << terminalText();
    // Nine entries are the limit: the tenth raises the error and is not counted, and the nine
    // before it stay.
    EXPECT_EQ(brk().subheadCount(), 9);
}

TEST_F(SubheadingTextTest, TooMuchTextIsRefused)
{
    // 60 records of 104 bytes pass the 6120 bytes of the store.
    std::vector<std::string> lines{"PRINT UNITS", "BY REGION SUBHEAD"};
    for (int i = 0; i < 60; ++i)
        lines.push_back("\"" + std::string(100, 'X') + "\"");
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL021)"})) << terminalText();
    // Checking the upper bound shows that storing stops soon after the limit: 58 records take 6032
    // bytes and the 59th would reach 6136, so the position may pass the store's size by one record
    // at most, not run on through all 60.
    EXPECT_LE(engineBlock<HDTEXT>().nextFree(), HDTEXT::kStoreBytes + 104);
}

TEST_F(SubheadingTextTest, WhenAfterTheTextCompilesForTheSubheading)
{
    parse({"PRINT UNITS", "BY REGION SUBHEAD", "\"EAST ONLY\"", "WHEN REGION EQ 'EAST';"});
    EXPECT_EQ(error(), 0) << terminalText();
    const auto whntab = engineBlock<WHNTAB>();
    const int32_t region = rtFieldLookup("REGION", 1, 0);
    EXPECT_EQ(whntab.whenField(3, 1), region);
    EXPECT_NE(whntab.computedField(3, 1), 0);
    // The condition becomes a computed field, whose number is nonzero, and both lookups must lead
    // to that same field.
    EXPECT_EQ(whntab.kindWhenField(1, 1), whntab.computedField(3, 1));
    EXPECT_EQ(whntab.conditionCount(), 1);
    EXPECT_EQ(brk().computeLevel(), 1);
}

}  // namespace
}  // namespace zolva::engine::table
