// Sums and DEFINE results too large for their format show the overflow mark instead of a
// wrapped or clamped number (tests/fixtures/engine/numbers: integers near the 4-byte limit and
// packed amounts near the 15-digit limit).
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <sstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

TEST(NumberOverflowTest, SumsAndResultsBeyondTheirFormatShowTheOverflowMark)
{
    EngineRun engine;
    if (!engine.available()) GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
    const fs::path fixtures = fs::path(ZOLVA_FIXTURES) / "engine" / "numbers";
    for (const char* name : {"BIGINT.MAS", "BIGINT.FTM"})
        fs::copy_file(fixtures / name, engine.directory() / name);
    const Outcome outcome = engine.run({"DEFINE FILE BIGINT", "D/I11 = N * 2;", "Q/P33.2 = 1E40;", "END",
                                        "TABLE FILE BIGINT", "SUM N P D Q BY K", "END"});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : linesOf(outcome.output))
        if (const auto words = wordsOf(line); words.size() == 5 && (words[0] == "A" || words[0] == "B")) rows.push_back(words);
    const std::string stars11(11, '*'), stars15(15, '*'), stars33(33, '*');
    // A: 1,500,000,000 twice leaves the int32 (it wrapped to -1294967296); 9999999999999.99 + 0.01
    // needs a 16th digit. B: small values sum as they are. Q: 1E40 has no room in P33.2 (it
    // showed the largest value of its digits).
    const std::vector<std::vector<std::string>> want = {
        {"A", stars11, stars15, stars11, stars33},
        {"B", "7", "-1.25", "14", stars33},
    };
    EXPECT_EQ(rows, want) << outcome.output;
}

}  // namespace
