// Integers of the wide I formats (I10, I11) are exact to their format in reading, selection,
// sums and DEFINE results; sums and results too large for their format show the overflow mark
// instead of a wrapped or clamped number (tests/fixtures/engine/numbers: integers past the
// 4-byte limit and near 11 digits, packed amounts near the 15-digit limit).
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <sstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The words of the report's lines below its column titles, page headings left out.
Rows reportRows(const std::string& output)
{
    Rows rows;
    bool body = false;
    for (const std::string& line : linesOf(output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.empty())
            continue;
        if (words[0].starts_with("---")) {
            body = true;
        } else if (words[0] == "PAGE" || words[0] == "RECORDS=") {
            body = false;
        } else if (body) {
            rows.push_back(words);
        }
    }
    return rows;
}

Outcome runOnBigint(const std::vector<std::string>& request)
{
    EngineRun engine;
    const fs::path fixtures = fs::path(ZOLVA_FIXTURES) / "engine" / "numbers";
    for (const char* name : {"BIGINT.MAS", "BIGINT.FTM"})
        fs::copy_file(fixtures / name, engine.directory() / name);
    std::vector<std::string> lines = {"DEFINE FILE BIGINT", "D/I11 = N * 2;", "Q/P33.2 = 1E40;", "END",
                                      "TABLE FILE BIGINT"};
    lines.insert(lines.end(), request.begin(), request.end());
    lines.push_back("END");
    return engine.run(lines);
}

TEST(NumberOverflowTest, WideIntegersAreExactAndOverflowShowsTheMark)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const std::string stars11(11, '*'), stars15(15, '*'), stars33(33, '*');
    struct Case {
        const char* name;
        std::vector<std::string> request;
        Rows rows;
    };
    const Case cases[] = {
        // A: 1,500,000,000 twice leaves the int32 (it wrapped to -1294967296) and fits I11;
        // 9999999999999.99 + 0.01 needs a 16th digit. C: 99999999999 + 1 needs a 12th digit,
        // and so does its DEFINE result. Q: 1E40 has no room in P33.2 (it showed the largest
        // value of its digits).
        {"sums and DEFINE results",
         {"SUM N P D Q BY K"},
         {{"A", "3000000000", stars15, "6000000000", stars33},
          {"B", "7", "-1.25", "14", stars33},
          {"C", stars11, "3.00", stars11, stars33},
          {"D", "2999999999", "7.00", "5999999998", stars33}}},
        {"values read beyond the int32, selected by WHERE",
         {"PRINT N D", "WHERE N GT 2147483647"},
         {{"99999999999", stars11}, {"3000000000", "6000000000"}}},
        {"a DEFINE result in WHERE", {"PRINT N", "WHERE D EQ 6000000000 OR D LT -5"}, {{"-5"}, {"3000000000"}}},
        {"IF and sort order",
         {"PRINT K BY N", "IF N GE 1500000000"},
         {{"1500000000", "A"}, {"A"}, {"3000000000", "D"}, {"99999999999", "C"}}},
        {"ACROSS values in the order of their values",
         {"SUM P ACROSS N", "IF N LT 100"},
         {{"-2.50", "4.00", "2.00", "1.25"}}},
        {"IN-GROUPS-OF",
         {"SUM P BY N IN-GROUPS-OF 1000000000", "IF N GT 0"},
         {{"0", "3.25"}, {"1000000000", stars15}, {"3000000000", "3.00"}, {"99000000000", "1.00"}}},
        {"sort aggregates",
         {"SUM TOT.N MIN.N MAX.N ASQ.N BY K", "IF K NE C"},
         {{"A", "3000000000", "1500000000", "1500000000", stars11},
          {"B", "7", "-5", "12", "85"},
          {"D", "2999999999", "-1", "3000000000", stars11}}},
        {"counts keep their int32 under wide and packed formats",
         {"SUM CNT.N/I11 CNT.N/P9 BY K", "IF K EQ A OR B"},
         {{"A", "2", "2"}, {"B", "2", "2"}}},
        {"sub-totals and the grand total",
         {"SUM N D BY K", "ON K SUB-TOTAL", "IF K NE C"},
         {{"A", "3000000000", "6000000000"},
          {"*TOTAL", "A"},
          {"3000000000", "6000000000"},
          {"B", "7", "14"},
          {"*TOTAL", "B"},
          {"7", "14"},
          {"D", "2999999999", "5999999998"},
          {"*TOTAL", "D"},
          {"2999999999", "5999999998"},
          {"TOTAL"},
          {"6000000006", "12000000012"}}},
        {"a grand total past the format's digits",
         {"SUM N BY K", "ON K SUB-TOTAL", "IF K EQ C OR D"},
         {{"C", stars11},
          {"*TOTAL", "C"},
          {stars11},
          {"D", "2999999999"},
          {"*TOTAL", "D"},
          {"2999999999"},
          {"TOTAL"},
          {stars11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runOnBigint(c.request);
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(reportRows(outcome.output), c.rows) << outcome.output;
    }
}

// Sums of the wide integer and packed formats come out the same whether the verb's entries are
// all sums (added as the records load) or share the verb with a count (the general record test):
// each format's largest value, negatives, blanks left out, and sums past a slot's digits.
TEST(NumberOverflowTest, SumsAtEachFormatsLimitsAgreeAcrossBothWays)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const auto run = [](const std::string& verb) {
        EngineRun engine;
        const fs::path fixtures = fs::path(ZOLVA_FIXTURES) / "engine" / "numbers";
        for (const char* name : {"SUMEDGE.MAS", "SUMEDGE.FTM"})
            fs::copy_file(fixtures / name, engine.directory() / name);
        const Outcome outcome = engine.run({"TABLE FILE SUMEDGE", verb, "END"});
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        return reportRows(outcome.output);
    };
    // A: each format's largest value reached by a sum. B: the lowest values and a small one
    // (wider than I11, I10 and I9 show). C: blank N and P left out of the sums. D: 31 nines and
    // 9999999999999.99 step past their slots (16 and 8 bytes) and stay past after a negative;
    // 99999999999 + 1 - 5 stays within I11's 15-digit slot. E: P steps past its slot at its
    // third value and stays past. P past its slot shows no value.
    const std::string stars9(9, '*'), stars10(10, '*'), stars11(11, '*'), stars31(31, '*');
    const Rows sums = {
        {"A", "99999999999", "9999999999", "9999999999999.99", std::string(31, '9'), "999999999"},
        {"B", stars11, stars10, "-9999999999997.49", stars31, stars9},
        {"C", "-4", "15", "1.25", "6", "4"},
        {"D", "99999999995", "9999999995", stars31, "999999995"},
        {"E", "4", "4", "4", "4"},
    };
    const Rows fast = run("SUM N M P/P20.2 Q J BY K");
    EXPECT_EQ(fast, sums);
    Rows general = run("SUM N M P/P20.2 Q J CNT.K BY K");
    for (auto& row : general)
        if (!row.empty())
            row.pop_back();
    EXPECT_EQ(general, sums) << "the general record test's sums";
}

}  // namespace
