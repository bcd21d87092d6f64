// Tests of the plain report output: panel lines to the terminal, panels kept
// to the page end, and the OFFLINE printer file.
#include <optional>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/blocks/pagcnt.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/report_output.h"
#include "platform/engine/root_terminal.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine {
namespace {

namespace fs = std::filesystem;

class ReportOutputTest : public testing::RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        scratch_.emplace("zolva-offline");
        dir_ = scratch_->path();
    }
    void TearDown() override
    {
        rtCloseOffline();
        releaseFile("OFFLINE");
        engineBlock<SETPAR>().setOfflineState(0);
        std::error_code ignored;
        RequestFixture::TearDown();
    }

    static const std::vector<std::string>& lines() { return capturedTerminalLines(); }
    static std::string read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void defineOffline(const fs::path& path)
    {
        FileDefinition d;
        d.ddname = "OFFLINE";
        d.device = FileDevice::disk;
        d.path = path.string();
        defineFile(d);
    }

    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path dir_;
};

TEST_F(ReportOutputTest, LinesGoToTheTerminalWithTheirCarriageControl)
{
    struct Case {
        int32_t length;
        std::string line;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases = {
        {7, " REGION", {" REGION"}},
        {4, " REGION", {" REG"}},        // the length cuts the line
        {40, "1 PAGE 1", {"1 PAGE 1"}},  // never beyond its text
        {0, "  ", {""}},                 // an empty line
        {-1, " X", {}},                  // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " " + std::to_string(c.length));
        again();
        TABPAN(c.length, c.line, 0);
        EXPECT_EQ(lines(), c.written);
    }
}

TEST_F(ReportOutputTest, LaterPanelsFollowAtThePageEnd)
{
    // A report 30 wide in panels of 12 after its fixed part, the first 5 characters.
    PAGCNT pag = engineBlock<PAGCNT>();
    pag.setPanelCount(3);
    pag.setPanelRecordWidth(1, 12);
    pag.setFixedWidth(5);
    HEDPAN(9, " SALES BY", 0);
    TABPAN(30, "1 KEYabcdefgh ABCDEFGHIJ 12345", 0);
    TABPAN(30, "  K2 ijklmnop KLMNOPQRST 67890", 0);
    TABPAN(6, "  K3 z", 0);
    const std::vector<std::string> first{" SALES BY", "1 KEYabcdefgh ABC", "  K2 ijklmnop KLM", "  K3 z"};
    EXPECT_EQ(lines(), first);
    TABPAG();
    std::vector<std::string> all = first;
    // Panel 2: a page of its own, the heading repeated whole, the fixed part before each
    // panel's own part; then panel 3.
    for (const char* line : {"1SALES BY", "  KEYDEFGHIJ 1234", "  K2 NOPQRST 6789", "  K3",  //
                             "1SALES BY", "  KEY5", "  K2 0", "  K3"})
        all.emplace_back(line);
    EXPECT_EQ(lines(), all);
    // The page's lines are written once.
    TABPAG();
    EXPECT_EQ(lines().size(), 12u);
}

TEST_F(ReportOutputTest, OfflineLinesGoToTheFileWhenPrinterOutputEnds)
{
    const fs::path file = dir_ / "report.prn";
    defineOffline(file);
    EXPECT_EQ(offlinePath(), file.string());
    engineBlock<SETPAR>().setOfflineState(2);
    TABPAN(10, "1 PAGE   1", 0);
    TABPAN(2, "  ", 0);
    TABPAN(13, "0 EAST    120", 0);
    EXPECT_TRUE(offlineActive());
    // Nothing is on disk until the file is finished, nothing on the terminal.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(rtCloseOffline(), 0);
    EXPECT_FALSE(offlineActive());
    EXPECT_EQ(read(file), "\f PAGE   1\n\n\n EAST    120\n");
    // Printer output stays asked for, but is no longer active.
    EXPECT_EQ(engineBlock<SETPAR>().offlineState(), 1);
    // The terminal has its lines again.
    TABPAN(6, " AFTER", 0);
    EXPECT_EQ(lines(), std::vector<std::string>{" AFTER"});
    EXPECT_EQ(error(), 0);
}

TEST_F(ReportOutputTest, OfflineFileNames)
{
    EXPECT_EQ(offlinePath(), offlineDefaultPath());
    FileDefinition terminal;
    terminal.ddname = "OFFLINE";
    terminal.device = FileDevice::terminal;
    defineFile(terminal);
    EXPECT_EQ(offlinePath(), "");
    // OFFLINE on the terminal: printer output starts, the lines stay where they are.
    EXPECT_EQ(rtOpenOffline(), 0);
    TABPAN(3, " OK", 0);
    EXPECT_EQ(lines(), std::vector<std::string>{" OK"});
    EXPECT_EQ(rtCloseOffline(), 0);
}

TEST_F(ReportOutputTest, AnUnwritablePrinterFileIsAnErrorAndLosesNoLines)
{
    const fs::path file = dir_ / "no-such-directory" / "report.prn";
    defineOffline(file);
    engineBlock<SETPAR>().setOfflineState(2);
    TABPAN(6, " FIRST", 0);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL10610)"})) << terminalText();
    // The line is on the terminal instead, and no file was made.
    EXPECT_TRUE(printed({" FIRST"})) << terminalText();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(rtCloseOffline(), 0);
}

TEST_F(ReportOutputTest, APrinterFileReplacesTheEarlierOneOnlyWhenFinished)
{
    const fs::path file = dir_ / "report.prn";
    {
        std::ofstream(file) << "the earlier report\n";
    }
    defineOffline(file);
    EXPECT_EQ(rtOpenOffline(), 0);
    TABPAN(5, " HALF", 0);
    EXPECT_EQ(read(file), "the earlier report\n");
    EXPECT_EQ(rtCloseOffline(), 0);
    EXPECT_EQ(read(file), "HALF\n");
    EXPECT_EQ(engineBlock<SETPAR>().offlineState(), 0);
}

TEST_F(ReportOutputTest, TableScreenLinesAndEnd)
{
    TABSCR(6, " SCRN1", 1);
    TABSCR(0, "", 0);
    EXPECT_EQ(lines(), std::vector<std::string>{" SCRN1"});
}

}  // namespace
}  // namespace zolva::engine
