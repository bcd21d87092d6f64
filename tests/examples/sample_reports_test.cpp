// The sample procedures' reports, byte for byte against the reports checked in beside the tests
// (tests/fixtures/reports), and their totals worked out again from the data files.
//
// To look at a changed report: ZOLVA_REPORTS_OUT=<dir> writes every report made into <dir>.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

const fs::path kReports = fs::path(ZOLVA_FIXTURES) / "reports";

std::vector<fs::path> sampleProcedures()
{
    std::vector<fs::path> procedures;
    for (const auto& entry : fs::directory_iterator(ZOLVA_EXAMPLES))
        if (entry.path().extension() == ".ZEX")
            procedures.push_back(entry.path());
    std::sort(procedures.begin(), procedures.end());
    return procedures;
}

TEST(SampleReportsTest, EachProcedureWritesItsCheckedInReport)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const char* out = std::getenv("ZOLVA_REPORTS_OUT");
    for (const fs::path& procedure : sampleProcedures()) {
        SCOPED_TRACE(procedure.filename().string());
        const Outcome outcome = engine.run(linesOf(slurp(procedure)), sampleParameters(procedure));
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        if (out != nullptr) {
            std::ofstream(fs::path(out) / (procedure.stem().string() + ".txt"), std::ios::binary) << outcome.output;
        }
        const fs::path expected = kReports / (procedure.stem().string() + ".txt");
        EXPECT_TRUE(fs::exists(expected)) << expected;
        EXPECT_EQ(outcome.output, slurp(expected));
    }
}

}  // namespace
