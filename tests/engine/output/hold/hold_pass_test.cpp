// Tests of the HOLD output pass: the progress it shows on the viewer and the SAVE listing's two
// widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/blocks/rowtxt.h"
#include "engine/blocks/setopt.h"
#include "engine/entry_points.h"
#include "platform/engine/engine_commands.h"
#include "tests/engine/output/hold/held_extract.h"

namespace zolva::engine::output {
namespace {

class HoldPassRun : public testing::HeldExtractTest {
protected:
    void run(const std::string& hold)
    {
        prepare({"TABLE FILE SALES", "SUM UNITS REVENUE", "BY REGION", "ON TABLE " + hold, "END"});
        TABCTL();
    }
    std::vector<std::string> progress() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : shell_.lines)
            if (line.find("LINES WRITTEN") != std::string::npos)
                texts.push_back(line);
        return texts;
    }
};

// With the report on the on-screen viewer the pass shows its progress on the status bar and no
// HOLDING line; on the terminal it shows no progress.
TEST_F(HoldPassRun, TheViewerShowsTheLinesWritten)
{
    engineBlock<SETOPT>().setViewerMode(1);
    run("HOLD AS HV");
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(progress(),
              (std::vector<std::string>{"SHELL STATBAR     1 LINES WRITTEN", "SHELL STATBAR     2 LINES WRITTEN",
                                        "SHELL STATBAR     3 LINES WRITTEN", "SHELL STATBAR     4 LINES WRITTEN"}));
    EXPECT_FALSE(printed({"HOLDING"})) << terminalText();
    EXPECT_TRUE(std::filesystem::exists(directory() / "HV.FTM"));
    again();
    run("HOLD AS HT");
    EXPECT_TRUE(progress().empty());
    EXPECT_TRUE(printed({"HOLDING"})) << terminalText();
}

// The held-file name width of 66 gives the long SAVE listing: names of 32 characters.
TEST_F(HoldPassRun, TheLongListingHasRoomForLongNames)
{
    struct Case {
        int32_t width;
        const char* header;
        const char* line;
    };
    const std::vector<Case> cases = {
        {12, "FIELDNAME     ALIAS         FORMAT        LENGTH", "  REGION        RGN           A5              5"},
        {66, "FIELDNAME                         ALIAS         FORMAT        LENGTH",
         "  REGION                            RGN           A5              5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        again();
        // The FILEDEF the last case's SAVE issued points into that case's directory.
        releaseFile("SV");
        engineBlock<ROWTXT>().setLabelWidth(c.width);
        run("SAVE AS SV");
        EXPECT_TRUE(printed({c.header})) << terminalText();
        EXPECT_TRUE(printed({c.line})) << terminalText();
        EXPECT_TRUE(printed({"  TOTAL                                      22"})) << terminalText();
    }
}

}  // namespace
}  // namespace zolva::engine::output
