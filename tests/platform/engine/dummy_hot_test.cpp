// The viewer's styled reports: ADDTOHOT and HSEOR write the styled report file that
// zolshell is told of, after the page's header; bad lines and no session leave no file.
#include "platform/engine/dummy_hot.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/sspageblock.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/wlib.h"
#include "platform/styletab/font_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

// Drives the viewer's styled reports from the engine's calls to the finished file. A test adds
// encoded display lines, usually ends the report with HSEOR, and takes the result from
// finishViewer; it then reads the file back to compare header and lines. The session stands in for
// both the terminal and the shell channel, so one list shows what was sent and in which order. The
// viewer, the two channels and the page block are shared by the tests, so the fixture puts them
// back after each one.
struct RecordingSession : EngineTerminal, ShellChannel {
    void putLine(std::string_view text) override { got.push_back("LINE " + std::string(text)); }
    void message(std::string_view text) override { got.push_back("MESSAGE " + std::string(text)); }
    void sendShellCommand(std::string_view line) override { got.push_back("SHELL " + std::string(line)); }
    std::vector<std::string> got;
};

// Binary mode keeps the encoded records byte for byte. A file that cannot be opened gives an empty
// string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The third value is two less than the height, so a height of 14 gives 14 and 12; the other values
// keep their defaults.
DisplayRecord lineRecord(int16_t height)
{
    DisplayRecord record;
    record.kind = kControlRecord;
    record.subtype = kLineRecord;
    record.values[0] = height;
    record.values[2] = static_cast<int16_t>(height - 2);
    return record;
}

// The line record goes before the text record, and the two are joined into the bytes of one
// display line. There is no carriage control in front; tests that want it add it.
std::string displayLine(const std::string& value, int16_t x, int16_t font = 1)
{
    DisplayRecord text;
    text.kind = kTextRecord;
    text.font = font;
    text.size = 10;
    text.x = x;
    text.text = value;
    return encodeDisplayRecord(lineRecord(14)) + encodeDisplayRecord(text);
}

// The length is passed along with the pointer, so a zero byte inside the records does not end the
// line. The second word is read back later as secondWord.
void add(const std::string& line, int16_t first = 1, int16_t second = 0)
{
    ADDTOHOT(static_cast<int32_t>(line.size()), line.data(), first, second);
}

class DummyHotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setShellChannel(&session);
        setTerminalForwarding(&session);
    }
    void TearDown() override
    {
        // A report that a failed test left open is ended first, while the session can still
        // receive what that sends. The channels hold plain pointers to the session, so both are
        // cleared before the fixture is destroyed.
        finishViewer();
        setTerminalForwarding(nullptr);
        setShellChannel(nullptr);
        closeTerminalDestination();
        // The page block outlives the test, and a report without a header of its own takes its
        // sheet from it, so values left here would reach the next test.
        SSPAGEBLOCK page = engineBlock<SSPAGEBLOCK>();
        page.setPageWidth(0);
        page.setPageHeight(0);
        page.setLeftMargin(0);
        page.setRightMargin(0);
        page.setTopMargin(0);
        page.setBottomMargin(0);
        page.setOrientation(0);
        page.setPageSize(0);
    }
    RecordingSession session;
};

}  // namespace

TEST_F(DummyHotTest, DisplayLinesGoIntoAStyledReportFileAfterItsHeader)
{
    int16_t mode = 0;
    LAUNCHHOT(mode);
    ASSERT_EQ(terminalDestination(), TerminalKind::viewer);
    // The leading blank is carriage control and is not passed on: the session receives the text
    // from "NUMBER" onwards.
    rtPutText(" NUMBER OF RECORDS IN TABLE=       4");
    // The header starts from the page block's values; the fonts and procedures are then added, and
    // it is handed over before the first display line.
    StyledReportHeader header = viewerPageHeader();
    header.fonts = {{1, "Nimbus Roman", "/fonts/NimbusRoman-Regular.otf"}};
    header.procedures = {{0, "CTYDRILL", {{"COUNTRY", 1}}}};
    setViewerReportHeader(header);
    // "1" starts a new page and a blank stays on the same one. The control character is taken off,
    // so the stored bytes equal those of displayLine alone.
    add("1" + displayLine("ENGLAND", 0));
    add(" " + displayLine("1,234", -200), 1, 5);
    add("1" + displayLine("FRANCE", 0));
    add(displayLine("TOTAL", 0));  // no carriage control: the same page
    // Terminal lines during the styled report go to the session.
    rtPutText(" AFTER");
    HSEOR();
    const ViewerReport report = finishViewer();
    ASSERT_TRUE(report.error.empty()) << report.error;
    EXPECT_TRUE(report.opened);
    EXPECT_TRUE(report.styled);
    EXPECT_EQ(fs::path(report.path).filename().string().substr(0, 7), "report-");
    // The shell is told of the file last, after both terminal lines, and with the same path the
    // report carries.
    EXPECT_EQ(session.got, (std::vector<std::string>{"LINE NUMBER OF RECORDS IN TABLE=       4", "LINE AFTER",
                                                     "SHELL OUTPUT WRITE REPORT FILE " + report.path}));

    const StyledReportRead read = readStyledReport(readAll(report.path));
    ASSERT_TRUE(read.error.empty()) << read.error;
    // The sizes are asserted and not just expected, since the lines after them index into the
    // vectors.
    ASSERT_EQ(read.report.header.fonts.size(), 1u);
    EXPECT_EQ(read.report.header.fonts[0].family, "Nimbus Roman");
    ASSERT_EQ(read.report.header.procedures.size(), 1u);
    EXPECT_EQ(read.report.header.procedures[0].parameters[0].text, "COUNTRY");
    ASSERT_EQ(read.report.lines.size(), 4u);
    // The four lines began with "1", blank, "1" and nothing, so only the first and third open a
    // page.
    const std::vector<bool> pages = {true, false, true, false};
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(read.report.lines[i].newPage, pages[i]) << "line " << i + 1;
    EXPECT_EQ(read.report.lines[1].bytes, displayLine("1,234", -200));
    EXPECT_EQ(read.report.lines[1].secondWord, 5);
    // The file stays on disk after finishViewer, so the test removes it.
    fs::remove(report.path);
}

TEST_F(DummyHotTest, WithoutADriverHeaderThePageBlockGivesTheSheet)
{
    // The setters on this local object reach the shared block, which is where the report's header
    // takes its values from.
    SSPAGEBLOCK page = engineBlock<SSPAGEBLOCK>();
    page.setPageSize(12);
    page.setOrientation(1);
    // The page is the sheet less the margins.
    page.setPageWidth(842 - 36 - 18);
    // The height is 595 - 24 - 12 = 559, and the width above is 842 - 36 - 18 = 788. The header
    // has to add the margins back to reach the sheet of 842 by 595.
    page.setPageHeight(595 - 24 - 12);
    page.setLeftMargin(36);
    page.setRightMargin(18);
    page.setTopMargin(24);
    page.setBottomMargin(12);
    // Neither LAUNCHHOT nor a header came before this, so the first display line starts the report
    // by itself.
    add(displayLine("ONE", 0));
    HSEOR();
    // A line after the end is not taken into the written file.
    add(displayLine("LATE", 0));
    const ViewerReport report = finishViewer();
    ASSERT_TRUE(report.error.empty()) << report.error;
    const StyledReportRead read = readStyledReport(readAll(report.path));
    ASSERT_TRUE(read.error.empty()) << read.error;
    EXPECT_EQ(read.report.header.pageSize, 12);
    EXPECT_EQ(read.report.header.orientation, 1);
    EXPECT_EQ(read.report.header.sheetWidth, 842);
    EXPECT_EQ(read.report.header.sheetHeight, 595);
    EXPECT_EQ(read.report.header.leftMargin, 36);
    EXPECT_EQ(read.report.header.topMargin, 24);
    EXPECT_EQ(read.report.lines.size(), 1u);
    fs::remove(report.path);
}

TEST_F(DummyHotTest, ABadDisplayLineOrNoSessionLeavesNoFile)
{
    add(displayLine("GOOD", 0));
    // The explicit length makes exactly three bytes, too few for the record they begin.
    add(std::string("\x06\x03\x01", 3));  // a line record cut short
    HSEOR();
    const ViewerReport bad = finishViewer();
    EXPECT_TRUE(bad.path.empty());
    // Lines count from one and bytes from zero. One bad line spoils the whole report: the good
    // line before it is not written either, and the shell is told nothing.
    EXPECT_EQ(bad.error, "display line 2 holds a control record is cut short at byte 0");
    EXPECT_TRUE(session.got.empty());

    // Outside a shell session there is no viewer: nothing is kept or told.
    setTerminalForwarding(nullptr);
    // The shell channel is still set, so it is the missing terminal forwarding alone that keeps
    // the viewer from opening.
    add(displayLine("GOOD", 0));
    HSEOR();
    const ViewerReport none = finishViewer();
    EXPECT_FALSE(none.opened);
    EXPECT_TRUE(none.path.empty());
    EXPECT_TRUE(session.got.empty());
}

TEST_F(DummyHotTest, AReportNotEndedByItsDriverIsEndedWithTheRequest)
{
    add(displayLine("PART", 0));
    // No HSEOR was called, so finishViewer has to end the report itself; a clean read below shows
    // that the file is complete.
    const ViewerReport report = finishViewer();
    ASSERT_TRUE(report.error.empty()) << report.error;
    const StyledReportRead read = readStyledReport(readAll(report.path));
    EXPECT_TRUE(read.error.empty()) << read.error;
    EXPECT_EQ(read.report.lines.size(), 1u);
    fs::remove(report.path);
}

TEST_F(DummyHotTest, FontsTheHeaderDoesNotNameComeFromTheStyleLibrary)
{
    // A negative number means that the font was not found, and the test stops there because the
    // lookups below need a real one.
    const int16_t courier = zolva::styletab::DGETFONTNUM("COURIER", 0);
    ASSERT_GE(courier, 0) << "fontconfig knows no Courier";
    // Any number other than Courier's would do; the next one is sure to differ, so the two lines
    // use two fonts.
    const int16_t named = static_cast<int16_t>(courier + 1);
    StyledReportHeader header = viewerPageHeader();
    // Only one of the two fonts is named. Its file need not exist, as the entry is kept as given.
    header.fonts = {{named, "GIVEN", "/given.otf"}};
    setViewerReportHeader(header);
    add(displayLine("A", 0, courier));
    add(displayLine("B", 0, named));
    const ViewerReport report = finishViewer();
    ASSERT_TRUE(report.error.empty()) << report.error;
    const StyledReportRead read = readStyledReport(readAll(report.path));
    ASSERT_TRUE(read.error.empty()) << read.error;
    ASSERT_EQ(read.report.header.fonts.size(), 2u);
    EXPECT_EQ(read.report.header.fonts[0].family, "GIVEN") << "the driver's own entry is kept";
    const StyledReportFont& found = read.report.header.fonts[1];
    EXPECT_EQ(found.number, courier);
    // The family is compared with the style library's own answer and not with "COURIER", because
    // fontconfig may supply another face for that name.
    EXPECT_EQ(found.family, zolva::styletab::SGETFONTFROMNUM(courier)->family);
    EXPECT_TRUE(fs::is_regular_file(found.file)) << found.file;
    fs::remove(report.path);
}
