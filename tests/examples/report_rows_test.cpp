// Reports run through zavize on the sample files, checked against values worked out again from
// the data files: reports of a single row, and the pages of paged reports with totals.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

// The sum of UNITS (columns 41-45) over the sale lines of SALES.FTM for which keep says so.
template <class Keep>
long unitsOfSales(Keep keep)
{
    long units = 0;
    for (const std::string& line : linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM")))
        if (line.size() >= 45 && keep(line))
            units += std::stol(line.substr(40, 5));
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
        if (body && !words.empty())
            rows.push_back(line);
    }
    return rows;
}

TEST(ReportRowsTest, AReportOfOneRowPrintsThatRowsValues)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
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
             for (const std::string& w : wordsOf(firstCity))
                 words.push_back(w);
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

// The pages of a report: the lines after each page number line.
std::vector<std::vector<std::string>> pagesOf(const std::string& output)
{
    std::vector<std::vector<std::string>> pages;
    for (const std::string& line : linesOf(output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 2 && words[0] == "PAGE")
            pages.emplace_back();
        else if (!pages.empty())
            pages.back().push_back(line);
    }
    return pages;
}

TEST(ReportRowsTest, EveryPageOfAReportWithTotalsHoldsMoreThanItsHeadings)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const std::vector<std::vector<std::string>> requests = {
        {"SUM UNITS", "BY REGION SUB-TOTAL", "BY CITY"},
        {"SUM UNITS AND REVENUE", "BY REGION SUB-TOTAL", "BY CITY SUB-TOTAL", "BY PRODUCT"},
        {"SUM UNITS", "BY REGION SUMMARIZE", "BY CITY SUB-TOTAL", "BY PRODUCT", "ON TABLE NOTOTAL"},
        {"SUM UNITS", "BY REGION", "BY CITY", "ON REGION RECAP HALF/I5 = UNITS / 2;", "ON REGION SUB-TOTAL"},
        {"FOOTING", "\"Sales of <REGION>\"", "SUM UNITS AND REVENUE", "BY REGION SUB-TOTAL PAGE-BREAK",
         "BY CITY SUB-TOTAL", "BY PRODUCT"},
    };
    for (const std::vector<std::string>& request : requests) {
        size_t totalLines = 0;
        for (int length = 40; length >= 12; --length) {
            SCOPED_TRACE(request[request.size() - 2] + " with " + std::to_string(length) + " lines a page");
            std::vector<std::string> lines = {"SET LINES = " + std::to_string(length), "TABLE FILE SALES"};
            lines.insert(lines.end(), request.begin(), request.end());
            lines.push_back("END");
            EngineRun engine;
            const Outcome outcome = engine.run(lines);
            ASSERT_EQ(outcome.status, 0) << outcome.output;
            const auto pages = pagesOf(outcome.output);
            ASSERT_FALSE(pages.empty()) << outcome.output;
            size_t totals = 0;
            for (size_t p = 0; p < pages.size(); ++p) {
                const auto& page = pages[p];
                const auto underline = std::find_if(page.begin(), page.end(), [](const std::string& l) {
                    const std::vector<std::string> w = wordsOf(l);
                    return w.size() == 1 && w[0].find_first_not_of('-') == std::string::npos;
                });
                EXPECT_TRUE(std::any_of(underline == page.end() ? page.end() : underline + 1, page.end(),
                                        [](const std::string& l) { return !wordsOf(l).empty(); }))
                    << "page " << p + 1 << " of " << pages.size() << " holds its headings only\n"
                    << outcome.output;
                for (const std::string& l : page) {
                    const std::vector<std::string> w = wordsOf(l);
                    totals += !w.empty() && (w[0] == "*TOTAL" || w[0] == "TOTAL" || w[0] == "**") ? 1 : 0;
                }
            }
            // However the pages fall, the same total lines are written.
            if (totalLines == 0)
                totalLines = totals;
            EXPECT_EQ(totals, totalLines);
        }
    }
}

// A sub-footing shows its own group's last line, whatever the type of the field it embeds: in
// detail reports (the rows are sorted after every record is read, so the record read last belongs
// to no group in particular) and with WHERE TOTAL, where the next row is read before a group's
// sub-footing is written and rows that fail the test are passed over (alpha and date keys,
// integer and packed sums).
TEST(ReportRowsTest, ASubFootingShowsItsOwnGroupsLastRow)
{
    struct Case {
        const char* name;
        std::vector<std::string> request;
    };
    const std::vector<Case> cases = {
        {"alpha, date and integer",
         {"TABLE FILE SALES", "SUM UNITS", "BY REGION BY SALE_DATE", "IF SALE_DATE LT 19950106",
          "WHERE TOTAL UNITS GT 20", "ON REGION SUBFOOT", "\"LAST <REGION <SALE_DATE <UNITS\"", "END"}},
        {"alpha and packed",
         {"TABLE FILE LEDGER", "SUM AMOUNT QUANTITY", "BY BRANCH BY ACCOUNT", "WHERE TOTAL AMOUNT GT 0",
          "ON BRANCH SUBFOOT", "\"LAST <BRANCH <ACCOUNT <AMOUNT <QUANTITY\"", "END"}},
        {"detail rows: alpha, integer and date columns",
         {"TABLE FILE SALES", "PRINT CITY UNITS SALE_DATE", "BY REGION", "IF RECORDLIMIT EQ 40", "ON REGION SUBFOOT",
          "\"LAST <REGION <CITY <UNITS <SALE_DATE\"", "END"}},
        {"detail rows: alpha and packed columns",
         {"TABLE FILE LEDGER", "PRINT ACCOUNT AMOUNT", "BY BRANCH", "ON BRANCH SUBFOOT",
          "\"LAST <BRANCH <ACCOUNT <AMOUNT\"", "END"}},
        {"alpha and integer, groups dropped between",
         {"TABLE FILE SALES", "SUM UNITS", "BY REGION BY CATEGORY", "WHERE TOTAL UNITS GT 700", "ON REGION SUBFOOT",
          "\"LAST <REGION <CATEGORY <UNITS\"", "END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun engine;
        if (!engine.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        const Outcome outcome = engine.run(c.request);
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        std::vector<std::string> last;  // the words of the last line, its outer key carried down
        int footings = 0;
        for (const std::string& row : rowsOf(outcome.output)) {
            std::vector<std::string> words = wordsOf(row);
            if (words.front() == "LAST") {
                words.erase(words.begin());
                EXPECT_EQ(words, last) << outcome.output;
                ++footings;
                continue;
            }
            if (row.starts_with("  "))
                words.insert(words.begin(), last.empty() ? std::string() : last.front());
            last = words;
        }
        EXPECT_GE(footings, 3) << outcome.output;
    }
}

}  // namespace
