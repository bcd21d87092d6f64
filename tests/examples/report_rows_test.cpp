// Reports run through zavize on the sample files, checked against values worked out again from
// the data files: reports of a single row, and the pages of paged reports with totals.
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <sstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The sum of UNITS (columns 41-45) over the sale lines of SALES.FTM for which keep says so.
template <class Keep>
long unitsOfSales(Keep keep)
{
    long units = 0;
    for (const std::string& line : linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM")))
        if (line.size() >= 45 && keep(line)) units += std::stol(line.substr(40, 5));
    return units;
}

// The lines after the column titles' underline of a report.
std::vector<std::string> rowsOf(const std::string& output)
{
    std::vector<std::string> rows;
    bool body = false;
    for (const std::string& line : linesOf(output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 1 && words[0].find_first_not_of('-') == std::string::npos) {
            body = true;
            continue;
        }
        if (body && !words.empty()) rows.push_back(line);
    }
    return rows;
}

TEST(ReportRowsTest, AReportOfOneRowPrintsThatRowsValues)
{
    if (!EngineRun().available()) GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
    const std::string firstSale = linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM")).front();
    const std::string firstUnits = std::to_string(std::stol(firstSale.substr(40, 5)));
    const std::string firstCity = firstSale.substr(9, 12);
    struct Case {
        std::vector<std::string> request;
        std::vector<std::string> row;  // the words of the one row
    };
    const std::vector<Case> cases = {
        {{"TABLE FILE PRODUCTS", "PRINT PROD_NAME LIST_PRICE", "IF PROD_CODE EQ A10", "END"},
         {"Copy", "paper", "A4", "ream", "4.95"}},
        {{"TABLE FILE SALES", "SUM UNITS", "END"}, {std::to_string(unitsOfSales([](auto&) { return true; }))}},
        {{"TABLE FILE SALES", "SUM UNITS BY REGION", "IF REGION EQ EAST", "END"},
         {"EAST", std::to_string(unitsOfSales([](const std::string& l) { return l.compare(0, 5, "EAST ") == 0; }))}},
        {{"TABLE FILE SALES", "PRINT UNITS CITY", "IF RECORDLIMIT EQ 1", "END"},
         [&] {
             std::vector<std::string> words{firstUnits};
             for (const std::string& w : wordsOf(firstCity)) words.push_back(w);
             return words;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request[1]);
        EngineRun engine;
        const Outcome outcome = engine.run(c.request);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        const std::vector<std::string> rows = rowsOf(outcome.output);
        ASSERT_EQ(rows.size(), 1u) << outcome.output;
        EXPECT_EQ(wordsOf(rows[0]), c.row) << outcome.output;
    }
}

}  // namespace
