// REBUILD's answer lines as the Rebuild dialog writes them: selection criteria are refused
// plainly, and their line is taken as an answer, never run as a command.
#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"
#include "zavize_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(RebuildAnswersTest, CriteriaAreRefusedAndTheirLineIsAnAnswer)
{
    if (!fs::exists(zolva::test::zavizeProgram()))
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    zolva::test::ScratchDir scratch("zolva-rebuild");
    struct Case {
        const char* lines;
        const char* insert;
    };
    const Case cases[] = {
        {"REBUILD\nREBUILD\nCAR\nYES\nCOUNTRY EQ ENGLAND,$\n", "REBUILD YES"},
        {"REBUILD\nREORG\nLOAD\nCAR\nYES\nCOUNTRY EQ ENGLAND,$\n", "REORG YES"},
    };
    for (const Case& c : cases) {
        const auto result = zolva::test::runZavize(scratch.path(), c.lines);
        EXPECT_EQ(result.status, 1) << c.lines;
        EXPECT_NE(result.output.find(std::string("(ZOL10710) REBUILD SUBCOMMAND NOT KNOWN: ") + c.insert),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("(ZOL10405)"), std::string::npos) << "the criteria ran as a command\n"
                                                                       << result.output;
    }
}

}  // namespace
