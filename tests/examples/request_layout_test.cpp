// Requests on the sample sales file whose phrases are refused, and OVER and ACROSS layouts,
// run through the engine program zavize.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <regex>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

class RequestLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    }

    Outcome table(const std::vector<std::string>& phrases) const
    {
        std::vector<std::string> lines{"TABLE FILE SALES"};
        lines.insert(lines.end(), phrases.begin(), phrases.end());
        lines.push_back("END");
        return engine_.run(lines);
    }

    // The report lines that hold the text.
    static std::vector<std::string> linesWith(const Outcome& run, const std::string& text)
    {
        std::vector<std::string> found;
        for (const std::string& line : linesOf(run.output))
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    EngineRun engine_;
};

// A phrase refused with its message refuses the request: no report, a failing status.
TEST_F(RequestLayoutTest, EmptyAndMisplacedPhrasesRefuseTheRequest)
{
    struct Case {
        const char* name;
        std::vector<std::string> phrases;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"WHERE without a test", {"SUM UNITS BY REGION", "WHERE ;"}, "(ZOL10463)"},
        {"COMPUTE of nothing among the columns", {"SUM UNITS COMPUTE X/I5 = ; AND REVENUE", "BY REGION"}, "(ZOL125)"},
        {"COMPUTE of nothing after a sort phrase", {"SUM UNITS BY REGION", "COMPUTE X/I5 = ;"}, "(ZOL125)"},
        {"SUMMARIZE on a field that is not sorted", {"SUM UNITS BY REGION", "ON CITY SUMMARIZE"}, "(ZOL013)"},
        {"RECOMPUTE on a field that is not sorted", {"SUM UNITS BY REGION", "ON CITY RECOMPUTE"}, "(ZOL013)"},
        {"SUB-TOTAL on a field that is not sorted", {"SUM UNITS BY REGION", "ON CITY SUB-TOTAL"}, "(ZOL013)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = table(c.phrases);
        ASSERT_TRUE(run.exited) << run.output;
        EXPECT_NE(run.status, 0) << run.output;
        ASSERT_FALSE(run.messages.empty()) << run.output;
        EXPECT_EQ(run.messages.front().rfind(c.message, 0), 0u) << run.output;
        EXPECT_TRUE(linesWith(run, "RECORDS=").empty()) << run.output;
    }
    // The same phrases with something in them run.
    const Outcome good = table({"SUM UNITS BY REGION", "WHERE UNITS GT 10;", "ON REGION SUMMARIZE"});
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(good.messages.empty()) << good.output;
}

// An OVER line prints the title's lines as one ("Units,Sold" as "Units Sold") and keeps at
// least two blanks between the widest title and its value.
TEST_F(RequestLayoutTest, OverTitlesStandApartFromTheirValues)
{
    const Outcome run = table({"SUM UNITS OVER UNIT_PRICE BY REGION"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> expected = {
        " EAST    Units Sold     3701",
        "         Unit Price  1043.65",
    };
    for (const std::string& line : expected)
        EXPECT_EQ(linesWith(run, line).size(), 1u) << line << "\n" << run.output;
    EXPECT_TRUE(linesWith(run, "Units,Sold").empty()) << run.output;
}

// Each ACROSS value stands over its own column group, with the titles of the columns under it
// repeated over every group.
TEST_F(RequestLayoutTest, AcrossValuesAndTitlesStandOverEachGroup)
{
    struct Case {
        const char* name;
        std::vector<std::string> phrases;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"dates, one column",
         {"SUM UNITS BY REGION ACROSS SALE_DATE", "IF SALE_DATE LT 19950104"},
         {"         1995/01/01  1995/01/02  1995/01/03", " NORTH                              29", " SOUTH      19",
          " WEST                   31"}},
        {"dates, two columns",
         {"SUM UNITS REVENUE BY CATEGORY ACROSS SALE_DATE", "IF SALE_DATE LT 19950104"},
         {"           1995/01/01          1995/01/02          1995/01/03",
          "           Units               Units               Units",
          " CATEGORY  Sold       REVENUE  Sold       REVENUE  Sold       REVENUE"}},
        {"regions, two columns and a row total",
         {"SUM UNITS REVENUE BY CATEGORY ACROSS REGION", "ROW-TOTAL"},
         {"           EAST                NORTH               SOUTH               WEST",
          "           Units               Units               Units               Units",
          " CATEGORY  Sold       REVENUE  Sold       REVENUE  Sold       REVENUE  Sold       REVENUE          TOTAL",
          " COMPUTER    137      2084.20    219      3556.15    196      1903.90    281      5425.10       13802.35"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = table(c.phrases);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<std::string> report = linesOf(run.output);
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line << "\n" << run.output;
    }
}

}  // namespace
