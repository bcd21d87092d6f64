// Tests of the HELP command's display: the help file of a ddname line by line, engine messages
// by number, names that are refused, blank lines, and a break with the line width put back.
#include <optional>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/blocks/brksts.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "engine/entry_points.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine {
namespace {

namespace fs = std::filesystem;

// Runs the HELP command through HELPCT and checks what reaches the terminal, the message number
// and the error state. help() builds the command, define() ties a ddname to a file, and shown()
// and fileLines() bring the output and the source file to the same form for comparison. Tests that
// run HELP more than once call again() in between. Engine blocks, file definitions and the working
// directory are shared state, so whatever a test changes there is put back by the test itself or
// by TearDown.
const fs::path kFixtures = fs::path(ZOLVA_FIXTURES) / "help";

class HelpDisplayTest : public testing::RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        previous_ = fs::current_path();
        scratch_.emplace("zolva-help");
        dir_ = scratch_->path();
    }
    void TearDown() override
    {
        // These ddnames are released after each test, whichever of them it defined. WIDE is not in
        // the list because its own test releases it.
        for (const char* name : {"HELP", "BLANKS", "HELPFILE", "LEADING"})
            releaseFile(name);
        // The error_code overload keeps a failed change of directory from throwing, so the base
        // TearDown still runs.
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        RequestFixture::TearDown();
    }

    // Runs HELP with the words of the command after it.
    static void help(const std::string& words)
    {
        // Cleared first, so that a value left by an earlier command is not taken for this one's.
        engineBlock<REQSTS>().setErrorByte(0);
        const std::string line = "HELP " + words;
        setRequestText({line}, 0, 4);
        HELPCT();
    }
    static void define(const std::string& ddname, const fs::path& path)
    {
        FileDefinition d;
        d.ddname = ddname;
        d.path = path.string();
        defineFile(d);
    }
    // The terminal lines, each without its line-control character.
    static std::vector<std::string> shown()
    {
        std::vector<std::string> lines;
        // An empty line has no control character to drop, and substr(1) on it would throw.
        for (const std::string& line : capturedTerminalLines())
            lines.push_back(line.empty() ? line : line.substr(1));
        return lines;
    }
    // Reads in binary and drops one trailing carriage return, so files with either line ending
    // compare alike. Blank lines stay as empty strings, and the newline that ends the file adds no
    // extra line.
    static std::vector<std::string> fileLines(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // Optional, so that the directory is made in SetUp and not when the fixture is constructed.
    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path dir_;
    fs::path previous_;
};

TEST_F(HelpDisplayTest, ShowsTheWholeFileBlankLinesIncluded)
{
    struct Case {
        const char* name;
        std::string words;
        fs::path file;
        const char* ddname;  // defined by FILEDEF; none: found by its default name
    };
    // In the last case only HELPFILE is defined, so the text can appear only if HELPFILENAME is
    // cut to its first eight letters.
    const std::vector<Case> cases{
        {"HELP alone shows HELP.HLP along ZOLPATH", "", fs::path(ZOLVA_EXAMPLES) / "HELP.HLP", nullptr},
        {"empty lines inside the text", "BLANKS", kFixtures / "BLANKS.HLP", "BLANKS"},
        {"an empty first line is no empty file", "LEADING", kFixtures / "LEADING.HLP", "LEADING"},
        {"a name longer than 8 is cut", "HELPFILENAME", kFixtures / "BLANKS.HLP", "HELPFILE"},
    };
    for (const Case& c : cases) {
        again();
        if (c.ddname)
            define(c.ddname, c.file);
        help(c.words);
        EXPECT_EQ(shown(), fileLines(c.file)) << c.name;
        EXPECT_EQ(error(), 0) << c.name;
    }
    // The example's text has blank lines, and they do not end it.
    EXPECT_GT(fileLines(fs::path(ZOLVA_EXAMPLES) / "HELP.HLP").size(), 10u);
}

TEST_F(HelpDisplayTest, ANumberShowsThatMessageAndOpensNoFile)
{
    help("158");
    EXPECT_EQ(capturedTerminalLines(), std::vector<std::string>{messageLine(158)});
    // The message is shown here as help text and not raised, so the number stays 0; a refused name
    // sets it to 158.
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 0);
    EXPECT_EQ(error(), 0);
    again();
    help("10225");
    EXPECT_EQ(capturedTerminalLines(), std::vector<std::string>{messageLine(10225)});
}

TEST_F(HelpDisplayTest, FilesThatCannotBeShownGiveMessage158)
{
    // A file that exists at the path a refused name spells: only the refusal keeps it unseen.
    fs::create_directories(dir_ / "SUB");
    std::ofstream(dir_ / "SUB" / "X.HLP") << "SECRET\n";
    std::ofstream(dir_ / "EMPTY.HLP").flush();
    // Relative names now resolve inside the scratch directory, where SUB/X would lead to the file
    // just written.
    fs::current_path(dir_);
    struct Case {
        std::string words;
        std::string insert;
    };
    const std::vector<Case> cases{
        {"NOSUCH", "NOSUCH"}, {"EMPTY", "EMPTY"}, {"SUB/X", "SUB/X"},
        {"SUB\\X", "SUB\\X"}, {"..", ".."},       {"A..B", "A..B"},
    };
    for (const Case& c : cases) {
        again();
        help(c.words);
        // The whole output is compared, so a single line of a file's text beside the message would
        // fail the case.
        EXPECT_EQ(capturedTerminalLines(), std::vector<std::string>{messageLine(158, c.insert)}) << c.words;
        EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 158) << c.words;
        EXPECT_EQ(error(), 1) << c.words;
    }
}

TEST_F(HelpDisplayTest, ABreakStopsTheDisplayAndTheLineWidthComesBack)
{
    define("BLANKS", kFixtures / "BLANKS.HLP");
    auto pagset = engineBlock<SETPAR>();
    // Differs from the 80 expected during the display, so a width that is not put back shows up at
    // the end.
    pagset.setHeadingTextWidth(132);
    std::vector<std::string> lines;
    std::vector<int32_t> widths;
    // Records each line with the width in force, and raises the break while the second line is
    // delivered; a third line would mean the break was not seen.
    setTerminalSink([&](std::string_view line) {
        lines.emplace_back(line);
        widths.push_back(engineBlock<SETPAR>().headingTextWidth());
        if (lines.size() == 2)
            engineBlock<BRKSTS>().setInterrupted(1);
    });
    setTerminalDestination(TerminalKind::sink);
    help("BLANKS");
    // The sink holds references to this test's local variables, so it must be gone before they
    // are.
    setTerminalSink({});
    engineBlock<BRKSTS>().setInterrupted(0);
    EXPECT_EQ(lines, (std::vector<std::string>{"FIRST LINE", ""}));
    EXPECT_EQ(widths, (std::vector<int32_t>{80, 80}));
    EXPECT_EQ(pagset.headingTextWidth(), 132);
}

TEST_F(HelpDisplayTest, OnTheTableScreenLongRecordsGoWhole)
{
    // Longer than the 80 columns the break test sees, so a cut or folded record would differ from
    // the original.
    const std::string longLine(120, 'X');
    std::ofstream(dir_ / "WIDE.HLP") << longLine << "\n\nEND OF TEXT\n";
    define("WIDE", dir_ / "WIDE.HLP");
    engineBlock<SETPAR>().setScreenOutput(1);
    help("WIDE");
    engineBlock<SETPAR>().setScreenOutput(0);
    releaseFile("WIDE");
    EXPECT_EQ(shown(), (std::vector<std::string>{longLine, "", "END OF TEXT"}));
}

}  // namespace
}  // namespace zolva::engine
