// Tests of the heading and footing text collector and of SUBTP1: whole requests run through the
// library's REQCTL, the stored lines read back from the text store of HDTEXT.
#include <gtest/gtest.h>

#include <array>

#include <string>
#include <vector>

#include "engine/blocks/hdtext.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "platform/engine/common_subtp1.h"
#include "platform/engine/root_fields.h"
#include "request_fixture.h"

extern "C" void REQCTL();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;
using testing::storedFieldToken;
using testing::textRecordAt;
using Record = testing::TextRecord;

class HeadingTextTest : public RequestFixture {
protected:
    void parse(std::vector<std::string> lines)
    {
        prepare(std::move(lines));
        REQCTL();
    }
    // The request went on through the verb phrase after the text lines to its end.
    static bool reachedVerb() { return error() == 0 && !printed({"(ZOL"}); }
};

TEST_F(HeadingTextTest, HeadingLineIsStoredAsOneRecord)
{
    parse({"TABLE FILE SALES", "HEADING", "\"SALES BY REGION\"", "PRINT UNITS", "END"});
    const auto hdtext = engineBlock<HDTEXT>();
    EXPECT_EQ(hdtext.headingLines(), 1);
    EXPECT_EQ(hdtext.footingLines(), 0);
    // Taken before the empty store's free position became 1.
    EXPECT_EQ(hdtext.firstHeading(), 0);
    const Record r = textRecordAt(1);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "SALES BY REGION");
    EXPECT_EQ(hdtext.nextFree(), r.next);
    EXPECT_TRUE(reachedVerb()) << terminalText();
}

TEST_F(HeadingTextTest, PlacementsAndStartPositions)
{
    parse({"TABLE FILE SALES", "HEADING CENTER", "\"FIRST\"", "\"SECOND\"", "FOOTING BOTTOM", "\"THE END\"",
           "PRINT UNITS", "END"});
    const auto hdtext = engineBlock<HDTEXT>();
    EXPECT_EQ(hdtext.headingPlacement(), 5);
    EXPECT_EQ(hdtext.footingPlacement(), 7);
    EXPECT_EQ(hdtext.headingLines(), 2);
    EXPECT_EQ(hdtext.footingLines(), 1);
    const Record first = textRecordAt(1);
    const Record second = textRecordAt(first.next);
    EXPECT_EQ(first.text, "FIRST");
    EXPECT_EQ(second.text, "SECOND");
    EXPECT_EQ(hdtext.firstFooting(), second.next);
    EXPECT_EQ(textRecordAt(second.next).text, "THE END");
    EXPECT_TRUE(reachedVerb()) << terminalText();
}

// The page emitter reads the lines from the start words and the line counts through HDTEXT's
// line accessors; the heading's start of 0 (an empty store) reads as the first record.
TEST_F(HeadingTextTest, LinesAreReadFromTheStartWords)
{
    parse({"TABLE FILE SALES", "HEADING", "\"FIRST\"", "\"SECOND\"", "FOOTING", "\"THE END\"", "PRINT UNITS", "END"});
    const auto hdtext = engineBlock<HDTEXT>();
    ASSERT_EQ(hdtext.firstHeading(), 0);
    struct Case {
        int32_t start;
        int32_t lines;
        std::vector<std::string> texts;
    };
    const Case cases[] = {{hdtext.firstHeading(), hdtext.headingLines(), {"FIRST", "SECOND"}},
                          {hdtext.firstFooting(), hdtext.footingLines(), {"THE END"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.front());
        ASSERT_EQ(c.lines, static_cast<int32_t>(c.texts.size()));
        int32_t p = c.start;
        for (const std::string& want : c.texts) {
            const auto text = hdtext.lineText(p);
            const std::string got(reinterpret_cast<const char*>(text.data()), text.size());
            EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), want);
            EXPECT_EQ(hdtext.lineCode(p), 0);
            EXPECT_EQ(textRecordAt(HDTEXT::recordPosition(p)).text, want);
            p = hdtext.nextLine(p);
        }
    }
    EXPECT_TRUE(reachedVerb()) << terminalText();
}

TEST_F(HeadingTextTest, FootingInAnEmptyStoreStartsAtOne)
{
    parse({"TABLE FILE SALES", "FOOTING", "\"PAGE FOOT\"", "PRINT UNITS", "END"});
    const auto hdtext = engineBlock<HDTEXT>();
    EXPECT_EQ(hdtext.firstFooting(), 1);
    EXPECT_EQ(hdtext.footingLines(), 1);
    EXPECT_EQ(textRecordAt(1).text, "PAGE FOOT");
    EXPECT_TRUE(reachedVerb()) << terminalText();
}

TEST_F(HeadingTextTest, TextLineForms)
{
    struct Case {
        const char* name;
        std::vector<std::string> text;  // the lines between HEADING and PRINT
        int32_t textWidth80;
        std::vector<std::string> stored;
    };
    // The open text runs from behind its quote in column 1 to column 80.
    const std::string padded = "OPEN" + std::string(75, ' ');
    const std::vector<Case> cases{
        {"quote left open joins the next line, padded to column 80", {"\"OPEN", "REST\""}, 1, {padded + "REST"}},
        {"behind HEADING on its line", {}, 0, {}},
        {"empty quoted text is one blank", {"\"\""}, 0, {" "}},
        {"blanks inside are kept", {"   \"  A  B  \""}, 0, {"  A  B  "}},
        {"second part open too: next line is a new logical line",
         {"\"ONE", "TWO", "THREE\""},
         1,
         {"ONE" + std::string(76, ' ') + "TWO", "THREE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases.front()) {
            TearDown();
            SetUp();
        }
        // The 80-column switch wins over the text width.
        engineBlock<SETPAR>().setHeadingTextWidth(132);
        engineBlock<SETPAR>().setTextWidth80(c.textWidth80);
        std::vector<std::string> lines{"TABLE FILE SALES", "HEADING"};
        std::vector<std::string> stored = c.stored;
        if (c.text.empty()) {
            lines.back() = "HEADING \"ON THE LINE\"";
            stored = {"ON THE LINE"};
        }
        lines.insert(lines.end(), c.text.begin(), c.text.end());
        lines.insert(lines.end(), {"PRINT UNITS", "END"});
        parse(lines);
        const auto hdtext = engineBlock<HDTEXT>();
        EXPECT_EQ(hdtext.headingLines(), static_cast<int32_t>(stored.size()));
        int32_t at = 1;
        for (const std::string& expected : stored) {
            const Record r = textRecordAt(at);
            EXPECT_EQ(r.text, expected);
            at = r.next;
        }
        EXPECT_EQ(hdtext.nextFree(), at);
        EXPECT_TRUE(reachedVerb()) << terminalText();
    }
}

TEST_F(HeadingTextTest, EmbeddedFieldsBecomeFieldTokens)
{
    parse({"TABLE FILE SALES", "HEADING", "\"REGION <REGION> PAGE <TABPAGENO\"", "PRINT UNITS", "END"});
    const Record r = textRecordAt(1);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.text, "REGION " + storedFieldToken("REGION") + " PAGE " + storedFieldToken("TABPAGENO"));
    EXPECT_TRUE(reachedVerb()) << terminalText();
}

TEST_F(HeadingTextTest, LessThanBeforeANonLetterIsText)
{
    parse({"TABLE FILE SALES", "HEADING", "\"UNITS < 5\"", "PRINT UNITS", "END"});
    const Record r = textRecordAt(1);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "UNITS < 5");
}

TEST_F(HeadingTextTest, UnknownEmbeddedFieldIsRefused)
{
    parse({"TABLE FILE SALES", "HEADING", "\"SALES OF <NOSUCH\"", "PRINT UNITS", "END"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL003)", "NOSUCH"})) << terminalText();
    EXPECT_FALSE(reachedVerb());
    // Nothing of the refused line was stored.
    EXPECT_EQ(engineBlock<HDTEXT>().nextFree(), 1);
}

TEST_F(HeadingTextTest, TooMuchTextIsRefused)
{
    // 60 records of 104 bytes pass the 6120 bytes of the store.
    std::vector<std::string> lines{"TABLE FILE SALES", "HEADING"};
    for (int i = 0; i < 60; ++i)
        lines.push_back("\"" + std::string(100, 'X') + "\"");
    lines.insert(lines.end(), {"PRINT UNITS", "END"});
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL021)"})) << terminalText();
    EXPECT_FALSE(reachedVerb());
    EXPECT_LE(engineBlock<HDTEXT>().nextFree(), HDTEXT::kStoreBytes + 104);
}

TEST_F(HeadingTextTest, LineLongerThanTheLineBufferIsRefused)
{
    // An open line padded to a text width of 400 does not fit the 300-character line buffer.
    engineBlock<SETPAR>().setTextWidth80(0);
    engineBlock<SETPAR>().setHeadingTextWidth(400);
    parse({"TABLE FILE SALES", "HEADING", "\"OPEN", "REST\"", "PRINT UNITS", "END"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL021)"})) << terminalText();
    EXPECT_EQ(engineBlock<HDTEXT>().nextFree(), 1);
}

TEST_F(HeadingTextTest, EndOfRequestInsideTheTextEndsTheCollection)
{
    parse({"TABLE FILE SALES", "HEADING", "\"ONLY LINE\"", "END"});
    EXPECT_EQ(engineBlock<HDTEXT>().headingLines(), 1);
    EXPECT_EQ(textRecordAt(1).text, "ONLY LINE");
    EXPECT_FALSE(reachedVerb());
}

TEST_F(HeadingTextTest, BlankLineEndsTheText)
{
    parse({"TABLE FILE SALES", "HEADING", "\"FIRST\"", "", "PRINT UNITS", "END"});
    EXPECT_EQ(engineBlock<HDTEXT>().headingLines(), 1);
    EXPECT_TRUE(reachedVerb()) << terminalText();

    // A quoted line after the blank one is no longer part of the heading.
    SetUp();
    parse({"TABLE FILE SALES", "HEADING", "\"FIRST\"", "", "\"SECOND\"", "PRINT UNITS", "END"});
    EXPECT_EQ(engineBlock<HDTEXT>().headingLines(), 1);
    EXPECT_EQ(error(), 1) << terminalText();
}

TEST_F(HeadingTextTest, QuotedFirstLinesStartTheHeadingAndALaterWordIsAPhrase)
{
    // The first quoted lines are the heading; the collector leaves the first word of the next
    // line current, and a word there that is no phrase is a syntax error since the heading is set.
    parse({"TABLE FILE SALES", "\"SALES\"", "\"BY REGION\"", "LATER", "PRINT UNITS", "END"});
    EXPECT_EQ(engineBlock<HDTEXT>().headingLines(), 2);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL002)", "LATER"})) << terminalText();
}

TEST(Subtp1Test, ForTextRowsAreStoredAsHeadingLines)
{
    // A FOR text row takes the stored form of a heading line.
    std::array<std::string, 2> stored;
    for (size_t i = 0; i < 2; ++i) {
        const int32_t kind = i == 0 ? kSubtp1ForText : kSubtp1HeadingLine;
        std::vector<std::byte> store(32, std::byte{' '});
        engineBlock<REQSTS>().setErrorByte(0);
        int32_t position = 1;
        int16_t code = 0;
        int32_t width = 0;
        SUBTP1("COSTS < 5 ", 10, store, position, code, width, kind);
        EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0) << kind;
        stored[i].assign(reinterpret_cast<const char*>(store.data()), static_cast<size_t>(position));
    }
    EXPECT_EQ(stored[0], stored[1]);
    engineBlock<REQSTS>().setErrorByte(0);
}

TEST(Subtp1Test, TextThatDoesNotFitIsRefusedAndNothingIsWritten)
{
    std::vector<std::byte> store(8, std::byte{' '});
    engineBlock<REQSTS>().setErrorByte(0);
    int32_t position = 5;
    int16_t code = 0;
    int32_t width = 0;
    SUBTP1("ABCDE", 5, store, position, code, width, kSubtp1HeadingLine);
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 21);
    for (std::byte b : store)
        EXPECT_EQ(b, std::byte{' '});
    engineBlock<REQSTS>().setErrorByte(0);
    position = 5;
    SUBTP1("ABCD  ", 4, store, position, code, width, kSubtp1FootingLine);
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(width, 4);
}

}  // namespace
}  // namespace zolva::engine::table
