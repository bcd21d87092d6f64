// Sums added as the records load (every entry of the verb a sum) against the same sums through
// the general record test (a count shares the verb): alpha, I9, I10, I11, packed of 5, 8 and 16
// bytes, dates and missing values, each format's largest value, negatives, numbers written with
// signs, leading zeros and bare points, and sums past their slot's digits (the overflow mark).
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

// The report's lines below its column titles, trailing blanks cut, up to the next blank line.
std::vector<std::string> bodyLines(const std::string& output)
{
    std::vector<std::string> body;
    bool in = false;
    for (std::string line : linesOf(output)) {
        line.erase(line.find_last_not_of(' ') + 1);
        if (!in) {
            in = line.starts_with(" ---");
            continue;
        }
        if (line.empty())
            break;
        body.push_back(line);
    }
    return body;
}

std::vector<std::string> run(const std::string& verb)
{
    EngineRun engine;
    const fs::path fixtures = fs::path(ZOLVA_FIXTURES) / "engine" / "sums";
    for (const char* name : {"LOADSUMS.MAS", "LOADSUMS.FTM"})
        fs::copy_file(fixtures / name, engine.directory() / name);
    const Outcome outcome = engine.run({"TABLE FILE LOADSUMS", verb, "END"});
    EXPECT_TRUE(outcome.exited) << verb;
    EXPECT_EQ(outcome.status, 0) << verb << "\n" << outcome.output;
    EXPECT_TRUE(outcome.messages.empty()) << verb << "\n" << outcome.output;
    return bodyLines(outcome.output);
}

TEST(LoadSumsTest, SumsOnTheLoadMatchTheGeneralRecordTestForEveryFormat)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    // J I9, M I10, N I11 (missing allowed), P P15.2 (8 bytes, missing allowed), R P9.1 (5
    // bytes), Q P31 (16 bytes); S alpha and D I8YYMD (missing allowed) take the last value.
    // A: each format's largest value reached. B: the lowest values; I9, I10, I11 and R wider
    // than they show, Q past its digits. C: blanks left out or read as zero, "+5", "007", "-0",
    // ".5", "5." and "-0.00". D: past the digits, then a negative (Q stays past). E: P past its
    // slot at its third value (it shows no value).
    struct Case {
        const char* name;
        std::string columns;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"integers and packed numbers",
         "J M N P/P20.2 R Q",
         {" A  999999999  9999999999  99999999999      9999999999999.99  9999999.9  9999999999999999999999999999999",
          " B  *********  **********  ***********     -9999999999998.49  *********  *******************************",
          " C          5          19           12                  2.00        5.5                               12",
          " D  999999995  9999999995  99999999995                        9999995.0  *******************************",
          " E          4           4            4                        9999999.0                                4"}},
        {"alpha and dates",
         "S D",
         {" A  ANT  1999/12/31", " B  BOA  2000/03/01", " C  COW  2026/12/31", " D  DEN  2026/12/27",
          " E  EWE  2020/01/04"}},
    };
    const std::vector<std::string> counts = {"2", "3", "3", "3", "4"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("SUM " + c.columns + " BY K"), c.rows) << "added as the records load";
        std::vector<std::string> general = run("SUM " + c.columns + " CNT.K BY K");
        ASSERT_EQ(general.size(), c.rows.size());
        for (size_t i = 0; i < general.size(); ++i) {
            const std::string& line = general[i];
            const size_t cut = line.find_last_of(' ');
            EXPECT_EQ(line.substr(cut + 1), counts[i]) << line;
            general[i] = line.substr(0, line.find_last_not_of(' ', cut) + 1);
        }
        EXPECT_EQ(general, c.rows) << "through the general record test";
    }
}

TEST(LoadSumsTest, NumbersAreReadTheSameWhateverTheirForm)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    // Every record as read: signs, leading zeros, bare points and negative zeros, blanks as
    // missing (N, P, D) or zero, and values wider than their column shows.
    const std::vector<std::string> lines = {
        " A  AXE  999999998  9999999998  99999999998      9999999999999.98  9999999.8  "
        "9999999999999999999999999999998  2026/12/27",
        "    ANT          1           1            1                  0.01        0.1  "
        "                              1  1999/12/31",
        " B  BEE  *********  **********  ***********     -9999999999999.99  *********  "
        "*******************************  1900/01/01",
        "    BAT          5           3            5                  2.50        2.5  "
        "                              7  2000/02/29",
        "    BOA         -3  **********  ***********                 -1.00       -1.0  "
        "*******************************  2000/03/01",
        " C  CAT          5           7                               0.50        5.0  "
        "                              0  2026/01/01",
        "    COD          0          12            0                  0.00        0.0  "
        "                             12  2026/12/31",
        "    COW          0           0           12                  1.50        0.5  "
        "                              0",
    };
    const std::vector<std::string> read = run("PRINT S J M N P/P20.2 R Q D BY K");
    ASSERT_GE(read.size(), lines.size());
    EXPECT_EQ(std::vector<std::string>(read.begin(), read.begin() + static_cast<long>(lines.size())), lines);
}

}  // namespace
