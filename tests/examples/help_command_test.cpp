// The HELP command through the engine program: the sample's help text, a message by number, a
// help file of its own FILEDEF, and a missing file failing the run.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

TEST(HelpCommand, ShowsTextsAndMessages)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize not built";
    const std::string help = slurp(fs::path(ZOLVA_EXAMPLES) / "HELP.HLP");
    const std::string blanks = slurp(fs::path(ZOLVA_FIXTURES) / "help" / "BLANKS.HLP");
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string output;
        int status;
    };
    const std::vector<Case> cases{
        {"HELP alone: HELP.HLP along ZOLPATH, its blank lines kept", {"HELP"}, help, 0},
        {"a help file of a FILEDEF",
         {"FILEDEF TEXT DISK " + (fs::path(ZOLVA_FIXTURES) / "help" / "BLANKS.HLP").string(), "help text"},
         blanks,
         0},
        {"a message by number", {"HELP 158"}, "(ZOL158) HELP FILE NOT FOUND OR EMPTY\n", 0},
        {"a missing file",
         {"HELP NOSUCH", "-TYPE GOES ON"},
         "(ZOL158) HELP FILE NOT FOUND OR EMPTY: NOSUCH\nGOES ON\n",
         1},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run.run(c.lines);
        EXPECT_TRUE(outcome.exited) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.output, c.output) << c.name;
    }
}

}  // namespace
