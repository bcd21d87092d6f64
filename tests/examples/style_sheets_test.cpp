// Style sheets through the engine program: CHECK STYLE on good, bad and missing sheets, and a
// request under a style sheet printing the plain report while no output driver is built.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <fstream>

#include "tests/examples/engine_run.h"

namespace zolva::examples {
namespace {

// Runs the engine program on short command lists and judges it by exit status and printed lines.
// The first test writes a faulty sheet, then gives CHECK STYLE one command per case and expects
// exactly one line each time. The second derives an unstyled copy of the sample procedure and
// expects both runs to print the same bytes. Each test makes its own EngineRun, so the bad sheet
// is not written by the second test.
TEST(StyleSheetsTest, CheckStyleConfirmsOrReportsTheFirstError)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    std::ofstream(engine.directory() / "bad.sty") << "TYPE=DATA, COLOR=RED, $\nTYPE=TITLE,\n  SIZE=big, $\n";
    const struct {
        const char* line;
        const char* output;
        int status;
    } cases[] = {
        {"CHECK STYLE SALES", "NO ERRORS IN STYLESHEET", 0},
        {"check style Bad", "(ZOL3202) STYLESHEET: INVALID VALUE AT RECORD 3  SIZE=BIG", 1},
        {"CHECK STYLE NOSUCH", "(ZOL3204) STYLESHEET NOT FOUND: NOSUCH.STY", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome run = engine.run({c.line});
        ASSERT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_EQ(linesOf(run.output), std::vector<std::string>{c.output});
    }
}

TEST(StyleSheetsTest, StyledProcedurePrintsThePlainReportUnchanged)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    std::vector<std::string> styled = linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "STYLED.ZEX"));
    std::vector<std::string> plain;
    for (const auto& line : styled)
        if (line.find("STYLESHEET") == std::string::npos)
            plain.push_back(line);
    // Proves that the procedure had a STYLESHEET line to drop. Without one both runs would get the
    // same request and their equal output would show nothing.
    ASSERT_NE(plain.size(), styled.size());
    const Outcome a = engine.run(styled);
    const Outcome b = engine.run(plain);
    EXPECT_EQ(a.status, 0) << a.output;
    EXPECT_TRUE(a.messages.empty()) << a.output;
    EXPECT_EQ(a.output, b.output);
    EXPECT_NE(a.output.find("Kestrel Office Supply: units by region"), std::string::npos) << a.output;
}

}  // namespace
}  // namespace zolva::examples
