// Multi-pass requests through the engine program: each pass is retrieved and sorted on its own,
// and the matrix joined from the passes has the rows the ON MATCH word keeps, worked out here
// from the data file.
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

// The regions of SALES.FTM with the categories sold in each, leaving one region out.
std::map<std::string, std::set<std::string>> categoriesBy(const std::string& without)
{
    std::map<std::string, std::set<std::string>> regions;
    for (const std::string& line : linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM"))) {
        if (line.size() < 32) continue;
        const std::string region = wordsOf(line.substr(0, 5)).at(0);
        if (region != without) regions[region].insert(wordsOf(line.substr(24, 8)).at(0));
    }
    return regions;
}

TEST(MultiPass, TwoPassesSharingRegionJoinAsTheWordSays)
{
    EngineRun run;
    if (!run.available()) GTEST_SKIP() << "zavize not built";
    // The first pass has one row a region, the second one a region and category.
    const auto first = categoriesBy("SOUTH");
    const auto second = categoriesBy("EAST");
    std::set<std::string> regions;
    for (const auto& [r, c] : first) regions.insert(r);
    for (const auto& [r, c] : second) regions.insert(r);
    struct Case {
        std::string word;
        bool keepOld, keepNew, keepBoth;
    };
    const std::vector<Case> cases{
        {"", true, true, true},          {"OLD-OR-NEW", true, true, true}, {"OLD-AND-NEW", false, false, true},
        {"OLD-NOR-NEW", true, true, false}, {"OLD-NOT-NEW", true, false, false}, {"NEW-NOT-OLD", false, true, false},
        {"NEW", false, true, true},      {"OLD", true, false, true},
    };
    size_t secondLines = 0;
    for (const auto& [r, c] : second) secondLines += c.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.empty() ? "no ON MATCH" : c.word);
        long rows = 0;
        for (const std::string& region : regions) {
            const bool inOld = first.count(region) != 0, inNew = second.count(region) != 0;
            const bool kept = inOld && inNew ? c.keepBoth : inOld ? c.keepOld : c.keepNew;
            if (kept) rows += inNew ? static_cast<long>(second.at(region).size()) : 1;
        }
        std::vector<std::string> lines{"TABLE FILE SALES", "MULTI-PASS UNITS BY REGION", "IF REGION NE SOUTH",
                                       "MORE PASS",        "SUM RETURNS BY REGION BY CATEGORY",
                                       "IF REGION NE EAST"};
        if (!c.word.empty()) lines.push_back("ON MATCH " + c.word);
        lines.push_back("END");
        const Outcome outcome = run.run(lines);
        std::vector<std::string> passLines;
        for (const std::string& line : linesOf(outcome.output))
            if (line.find("PASS RECORDS=") != std::string::npos) passLines.push_back(wordsOf(line).back());
        EXPECT_EQ(passLines, (std::vector<std::string>{std::to_string(first.size()), std::to_string(secondLines)}));
        EXPECT_EQ(outcome.messages.back(),
                  "(ZOL10308) THE REPORT OF A MULTI-PASS REQUEST CANNOT BE WRITTEN YET: " + std::to_string(rows) +
                      " MATRIX LINES");
        EXPECT_EQ(outcome.status, 1);
    }
}

// The cities of each region.
std::map<std::string, std::set<std::string>> citiesBy()
{
    std::map<std::string, std::set<std::string>> regions;
    for (const std::string& line : linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM")))
        if (line.size() >= 21) regions[wordsOf(line.substr(0, 5)).at(0)].insert(line.substr(9, 12));
    return regions;
}

TEST(MultiPass, AThirdPassJoinsTheMatrixOfTheFirstTwo)
{
    EngineRun run;
    if (!run.available()) GTEST_SKIP() << "zavize not built";
    // Passes 1 and 2 joined with every row kept: per region as many rows as its categories.
    // Pass 3 OLD-AND-NEW: the regions of both, each with as many rows as the longer side.
    const auto categories = categoriesBy("");
    const auto cities = citiesBy();
    long rows = 0;
    for (const auto& [region, names] : categories)
        if (cities.count(region) != 0) rows += static_cast<long>(std::max(names.size(), cities.at(region).size()));
    const Outcome outcome =
        run.run({"TABLE FILE SALES", "MULTI-PASS UNITS BY REGION", "MORE PASS", "SUM RETURNS BY REGION BY CATEGORY",
                 "MORE PASS", "SUM UNITS BY REGION BY CITY", "ON MATCH OLD-AND-NEW", "END"});
    EXPECT_EQ(outcome.messages.back(),
              "(ZOL10308) THE REPORT OF A MULTI-PASS REQUEST CANNOT BE WRITTEN YET: " + std::to_string(rows) +
                  " MATRIX LINES");
    EXPECT_NE(outcome.output.find("MATRIX LINES="), std::string::npos);
}

TEST(MultiPass, PassBoundariesOutOfPlaceAreRefused)
{
    EngineRun run;
    if (!run.available()) GTEST_SKIP() << "zavize not built";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string message;
    };
    const std::vector<Case> cases{
        {"MORE PASS without MULTI-PASS",
         {"TABLE FILE SALES", "SUM UNITS BY REGION", "MORE PASS", "SUM RETURNS BY REGION", "END"},
         "(ZOL10307) MORE PASS IN A REQUEST WITHOUT MULTI-PASS"},
        {"a pass ended by MORE FILE",
         {"TABLE FILE SALES", "MULTI-PASS UNITS BY REGION", "MORE FILE SALES", "SUM RETURNS BY REGION", "END"},
         "(ZOL10305) A PASS OF A MULTI-PASS REQUEST MUST END WITH MORE PASS OR END"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run.run(c.lines);
        ASSERT_FALSE(outcome.messages.empty()) << c.name;
        EXPECT_EQ(outcome.messages.back(), c.message) << c.name;
        EXPECT_EQ(outcome.status, 1) << c.name;
    }
    // MULTI-PASS alone, ended by END, is a report of one pass.
    const Outcome single = run.run({"TABLE FILE SALES", "MULTI-PASS UNITS BY REGION", "END"});
    EXPECT_EQ(single.status, 0);
    EXPECT_NE(single.output.find("WEST"), std::string::npos);
}

}  // namespace
