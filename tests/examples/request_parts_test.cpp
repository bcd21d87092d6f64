// Requests run one after another, and requests in several FILE parts, through zavize on the
// sample files: what one request or part compiled must not change what the next one selects.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

struct Report {
    long records = -1;
    std::map<std::string, long> units;  // the units of each region row
};

// The reports of an output in order: each one's record count, from the count line that opens
// it, and its REGION rows (a region name and one number).
std::vector<Report> reportsOf(const std::string& output)
{
    static const std::vector<std::string> kRegions = {"EAST", "NORTH", "SOUTH", "WEST"};
    std::vector<Report> reports;
    for (const std::string& line : linesOf(output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() >= 2 && words[0] == "RECORDS=") {
            reports.emplace_back().records = std::stol(words[1]);
        } else if (!reports.empty() && words.size() == 2 &&
                   std::find(kRegions.begin(), kRegions.end(), words[0]) != kRegions.end()) {
            reports.back().units[words[0]] = std::stol(words[1]);
        }
    }
    return reports;
}

// The sale lines of SALES.FTM whose UNITS (columns 41-45) keep says yes to, as a report.
template <class Keep>
Report salesWhere(Keep keep)
{
    Report report;
    report.records = 0;
    for (const std::string& line : linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM"))) {
        if (line.size() < 45)
            continue;
        const long units = std::stol(line.substr(40, 5));
        if (!keep(units))
            continue;
        ++report.records;
        report.units[wordsOf(line.substr(0, 5)).at(0)] += units;
    }
    return report;
}

const std::vector<std::string> kBigDefined = {"DEFINE FILE SALES", "BIG/I5 = UNITS * 2;", "END"};

std::vector<std::string> concat(std::vector<std::string> lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

TEST(RequestPartsTest, AWhereOfAnEarlierRequestOrPartLeavesTheNextOnesWhereAlone)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const Report over30 = salesWhere([](long u) { return u > 30; });
    const Report over50 = salesWhere([](long u) { return u > 50; });
    const Report all = salesWhere([](long) { return true; });
    // The first request's WHERE: one made into a test of its own, one kept as a WHERE field,
    // one on the totals.
    const std::vector<std::pair<std::string, Report>> firsts = {
        {"WHERE UNITS GT 30;", over30},
        {"WHERE UNITS * 2 GT 60;", over30},
        {"WHERE TOTAL UNITS GT 0;", all},
    };
    // The second's WHERE: on a DEFINE FILE field, and on an expression of a data field.
    const std::vector<std::string> seconds = {"WHERE BIG GT 100;", "WHERE UNITS * 3 GT 150;"};
    for (const auto& [first, firstReport] : firsts) {
        for (const std::string& second : seconds) {
            for (const bool parts : {false, true}) {
                SCOPED_TRACE(first + " then " + second + (parts ? " in FILE parts" : " in requests"));
                const std::vector<std::string> between = parts ? std::vector<std::string>{"MORE", "FILE SALES"}
                                                               : std::vector<std::string>{"END", "TABLE FILE SALES"};
                const std::vector<std::string> request =
                    concat(kBigDefined, {"TABLE FILE SALES", "SUM UNITS BY REGION", first, between[0], between[1],
                                         "SUM UNITS BY REGION", second, "END"});
                EngineRun engine;
                const Outcome outcome = engine.run(request);
                EXPECT_EQ(outcome.status, 0) << outcome.output;
                const std::vector<Report> reports = reportsOf(outcome.output);
                ASSERT_EQ(reports.size(), 2u) << outcome.output;
                EXPECT_EQ(reports[0].records, firstReport.records) << outcome.output;
                EXPECT_EQ(reports[0].units, firstReport.units) << outcome.output;
                EXPECT_EQ(reports[1].records, over50.records) << outcome.output;
                EXPECT_EQ(reports[1].units, over50.units) << outcome.output;
            }
        }
    }
}

}  // namespace
