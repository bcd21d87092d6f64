// Computed (COMPUTE) columns of parsed sample requests: worked out from each row's own values in
// detail rows and ACROSS cells, and again from the sums in RECOMPUTE and SUMMARIZE lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/blocks/setpar.h"
#include "engine/entry_points.h"
#include "tests/support/sample_data.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::testing {
namespace {

// The words of a line after its first `skip` words.
std::vector<std::string> wordsAfter(const std::string& line, size_t skip)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words.size() > skip ? std::vector<std::string>(words.begin() + static_cast<long>(skip), words.end())
                               : std::vector<std::string>{};
}

std::string fixed(double v, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

using Sale = SaleLine;
using LedgerEntry = zolva::engine::testing::LedgerEntry;

const std::vector<Sale>& sales()
{
    return salesLines();
}

class ComputedColumns : public RequestFixture {
protected:
    void run(std::vector<std::string> lines, int32_t pageLength = 999)
    {
        prepare(std::move(lines));
        engineBlock<SETPAR>().setPageLength(pageLength);
        TABCTL();
    }

    // The first terminal line that starts with prefix, empty when none.
    static std::string lineStartingWith(std::string_view prefix)
    {
        for (const std::string& line : capturedTerminalLines())
            if (line.rfind(prefix, 0) == 0)
                return line;
        return {};
    }
};

// Each product's margin and margin percentage are worked out from its own list price and cost
// (the values of the data file), not left at a constant.
TEST_F(ComputedColumns, DetailRowsWorkThemOutFromTheRowsValues)
{
    run({"TABLE FILE PRODUCTS", "PRINT LIST_PRICE UNIT_COST", "AND COMPUTE MARGIN/D7.2 = LIST_PRICE - UNIT_COST;",
         "AND COMPUTE MARGIN_PCT/D5.1% = 100 * MARGIN / LIST_PRICE;", "BY PROD_CODE", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/PRODUCTS.FTM");
    int32_t checked = 0;
    for (std::string record; std::getline(in, record);) {
        // code,"name",category,list,cost,"supplier",... (the name may hold commas)
        const std::string code = record.substr(0, 3);
        const size_t nameEnd = record.find('"', record.find('"') + 1);
        std::istringstream rest(record.substr(record.find(',', nameEnd) + 1));
        std::string category, list, cost;
        std::getline(rest, category, ',');
        std::getline(rest, list, ',');
        std::getline(rest, cost, ',');
        SCOPED_TRACE(code);
        const std::string line = lineStartingWith("  " + code + " ");
        ASSERT_FALSE(line.empty()) << terminalText();
        const std::vector<std::string> values = wordsAfter(line, 1);
        ASSERT_EQ(values.size(), 4u) << line;
        const double margin = std::stod(list) - std::stod(cost);
        EXPECT_EQ(values[2], fixed(margin, 2)) << line;
        EXPECT_EQ(values[3], fixed(std::round(1000 * margin / std::stod(list)) / 10, 1) + "%") << line;
        ++checked;
    }
    EXPECT_EQ(checked, 27);
}

// RECOMPUTE and SUMMARIZE work the computed column out again from the level's sums (the missing
// returns left out of them); a SUB-TOTAL line leaves it blank; the detail rows show each city's.
TEST_F(ComputedColumns, TotalLinesWorkThemOutFromTheSums)
{
    struct Case {
        const char* phrase;
        bool computedInTotals;
    };
    const Case cases[] = {{"RECOMPUTE", true}, {"SUMMARIZE", true}, {"SUB-TOTAL", false}};
    std::map<std::string, std::pair<int64_t, int64_t>> byRegion, byCity;
    for (const Sale& s : sales()) {
        byRegion[s.region].first += s.units;
        byRegion[s.region].second += s.returns.value_or(0);
        byCity[s.city].first += s.units;
        byCity[s.city].second += s.returns.value_or(0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase);
        again();
        run({"TABLE FILE SALES", "SUM UNITS RETURNS", "AND COMPUTE NET/I6 = UNITS - RETURNS;",
             std::string("BY REGION ") + c.phrase, "BY CITY", "END"});
        ASSERT_EQ(error(), 0) << terminalText();
        for (const auto& [region, sums] : byRegion) {
            SCOPED_TRACE(region);
            const std::vector<std::string> values = wordsAfter(lineStartingWith("  *TOTAL " + region), 2);
            ASSERT_EQ(values.size(), c.computedInTotals ? 3u : 2u) << terminalText();
            EXPECT_EQ(values[0], std::to_string(sums.first));
            EXPECT_EQ(values[1], std::to_string(sums.second));
            if (c.computedInTotals) {
                EXPECT_EQ(values[2], std::to_string(sums.first - sums.second));
            }
        }
        for (const auto& [city, sums] : byCity) {
            SCOPED_TRACE(city);
            bool found = false;
            for (const std::string& line : capturedTerminalLines()) {
                const size_t at = line.find(" " + city + " ");
                if (at == std::string::npos || line.rfind("  *TOTAL", 0) == 0)
                    continue;
                const std::vector<std::string> values = wordsAfter(line.substr(at + city.size() + 1), 0);
                ASSERT_EQ(values.size(), 3u) << line;
                EXPECT_EQ(values[2], std::to_string(sums.first - sums.second)) << line;
                found = true;
            }
            EXPECT_TRUE(found) << terminalText();
        }
    }
}

// Under ACROSS each cell's computed column is worked out from that cell's values, in the rows
// and in the RECOMPUTE lines.
TEST_F(ComputedColumns, AcrossCellsWorkThemOutFromTheirOwnValues)
{
    run({"TABLE FILE SALES", "SUM UNITS RETURNS", "AND COMPUTE NET/I6 = UNITS - RETURNS;", "BY REGION RECOMPUTE",
         "BY CITY", "ACROSS CATEGORY", "IF CATEGORY EQ DESK OR PAPER", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    const char* categories[] = {"DESK", "PAPER"};
    std::map<std::string, std::map<std::string, std::pair<int64_t, int64_t>>> sums;
    for (const Sale& s : sales()) {
        auto& cell = sums[s.region][s.category];
        cell.first += s.units;
        cell.second += s.returns.value_or(0);
    }
    for (const auto& [region, cells] : sums) {
        SCOPED_TRACE(region);
        const std::vector<std::string> values = wordsAfter(lineStartingWith("  *TOTAL " + region), 2);
        ASSERT_EQ(values.size(), 6u) << terminalText();
        for (size_t a = 0; a < 2; ++a) {
            const auto& cell = cells.at(categories[a]);
            EXPECT_EQ(values[3 * a], std::to_string(cell.first)) << categories[a];
            EXPECT_EQ(values[3 * a + 2], std::to_string(cell.first - cell.second)) << categories[a];
        }
    }
    // Every detail row: NET = UNITS - RETURNS in each cell.
    int32_t rows = 0;
    for (const std::string& line : capturedTerminalLines()) {
        std::vector<std::string> values = wordsAfter(line, 0);
        if (line.rfind("  *TOTAL", 0) == 0 || line.rfind("  TOTAL", 0) == 0 || values.size() < 6)
            continue;
        values.erase(values.begin(), values.end() - 6);
        if (std::any_of(values.begin(), values.end(),
                        [](const std::string& w) { return w.find_first_not_of("-0123456789") != std::string::npos; }))
            continue;
        for (size_t a = 0; a < 2; ++a)
            EXPECT_EQ(std::stoll(values[3 * a + 2]), std::stoll(values[3 * a]) - std::stoll(values[3 * a + 1])) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 12) << terminalText();
}

// A COMPUTE of the ACROSS phrase is a column of the whole row, after the ACROSS cells (with the
// row total after it): each cell keeps its own values under its heading, and the computed value
// is worked out from the row's sums over all its cells, in the rows and in the SUMMARIZE line.
// Integer, real and packed operands; the ROW-TOTAL adds the cells' values only.
TEST_F(ComputedColumns, AcrossComputationsFollowTheCellsAndUseTheRowsSums)
{
    // The cells' two sums of one row, in the units the report prints them in (packed and real
    // money in cents); a cell without records is absent.
    using Cells = std::map<std::string, std::pair<int64_t, int64_t>>;
    std::map<std::string, Cells> salesRows, ledgerRows;
    for (const Sale& s : sales()) {
        auto& cell = salesRows[s.product][s.region];
        cell.first += s.units;
        cell.second += s.priceCents;
    }
    for (const LedgerEntry& e : ledgerEntries()) {
        auto& cell = ledgerRows[e.account][e.branch];
        cell.first += e.quantity;
        cell.second += e.cents;
    }
    const std::vector<std::string> regions = {"EAST", "NORTH", "SOUTH", "WEST"};
    const std::vector<std::string> branches = {"HARBOUR", "MARKET", "STATION"};
    struct Case {
        const char* what;
        bool ledger;
        std::string compute;
        std::string (*value)(int64_t a, int64_t b);  // from the row's two sums
        bool rowTotal;
    };
    const Case cases[] = {
        {"integer times real", false, "COMPUTE NETP/D12.2 = UNITS * UNIT_PRICE;",
         [](int64_t u, int64_t p) { return centsText(u * p); }, false},
        {"integer", false, "COMPUTE TWICE/I8 = UNITS * 2;", [](int64_t u, int64_t) { return std::to_string(2 * u); },
         true},
        {"real", false, "COMPUTE TWICE/D12.2 = UNIT_PRICE * 2;", [](int64_t, int64_t p) { return centsText(2 * p); },
         false},
        {"packed", true, "COMPUTE NET/P17.2 = AMOUNT - QUANTITY;",
         [](int64_t q, int64_t a) { return centsText(a - 100 * q); }, true},
        {"packed and a later column", true, "COMPUTE NET/P17.2 = AMOUNT - QUANTITY; DOUBLE/P17.2 = NET * 2;",
         [](int64_t q, int64_t a) { return centsText(a - 100 * q) + " " + centsText(2 * (a - 100 * q)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        again();
        std::vector<std::string> request = {c.ledger ? "TABLE FILE LEDGER" : "TABLE FILE SALES",
                                            c.ledger ? "SUM QUANTITY AMOUNT" : "SUM UNITS UNIT_PRICE",
                                            c.ledger ? "BY ACCOUNT" : "BY PRODUCT",
                                            c.ledger ? "ACROSS BRANCH" : "ACROSS REGION", c.compute};
        if (c.rowTotal)
            request.push_back("ON TABLE ROW-TOTAL");
        request.push_back("ON TABLE SUMMARIZE");
        request.push_back("END");
        run(request);
        ASSERT_EQ(error(), 0) << terminalText();
        const auto& rows = c.ledger ? ledgerRows : salesRows;
        const auto& heads = c.ledger ? branches : regions;
        // The words a row prints after its key: each present cell's two values, the computed
        // values, then the row total (both sums over the cells, in cents).
        const auto expected = [&](const Cells& cells) {
            std::vector<std::string> words;
            int64_t a = 0, b = 0;
            for (const std::string& head : heads) {
                const auto it = cells.find(head);
                if (it == cells.end())
                    continue;
                words.push_back(std::to_string(it->second.first));
                words.push_back(centsText(it->second.second));
                a += it->second.first;
                b += it->second.second;
            }
            for (const std::string& w : wordsAfter(c.value(a, b), 0))
                words.push_back(w);
            if (c.rowTotal)
                words.push_back(centsText(100 * a + b));
            return words;
        };
        Cells table;
        for (const auto& [key, cells] : rows) {
            SCOPED_TRACE(key);
            std::vector<std::string> found;
            for (const std::string& line : capturedTerminalLines())
                if (const auto words = wordsAfter(line, 0); !words.empty() && words[0] == key)
                    found = wordsAfter(line, 1);
            EXPECT_EQ(found, expected(cells)) << terminalText();
            for (const auto& [head, sums] : cells) {
                table[head].first += sums.first;
                table[head].second += sums.second;
            }
        }
        std::vector<std::string> total;
        for (const std::string& line : capturedTerminalLines())
            if (const auto words = wordsAfter(line, 0); !words.empty() && words[0] == "TOTAL")
                total = wordsAfter(line, 1);
        EXPECT_EQ(total, expected(table)) << terminalText();
    }
}

// Under a prefix operator an ACROSS computation reads the row's value over all its cells as the
// operator gives it: the largest of the cells' MAX., the smallest MIN., the average of all the
// row's records for AVE. (each cell weighted by its records).
TEST_F(ComputedColumns, AcrossComputationsReadPrefixedValuesOverTheRow)
{
    struct Case {
        const char* prefix;
        int64_t (*combine)(const std::vector<const Sale*>& records);  // units, or price in cents
        bool price;
    };
    const Case cases[] = {
        {"MAX.",
         [](const std::vector<const Sale*>& r) {
             int64_t v = r.front()->units;
             for (const Sale* s : r)
                 v = std::max(v, s->units);
             return v;
         },
         false},
        {"MIN.",
         [](const std::vector<const Sale*>& r) {
             int64_t v = r.front()->units;
             for (const Sale* s : r)
                 v = std::min(v, s->units);
             return v;
         },
         false},
        {"AVE.",
         [](const std::vector<const Sale*>& r) {
             int64_t sum = 0;
             for (const Sale* s : r)
                 sum += s->priceCents;
             return static_cast<int64_t>(std::llround(static_cast<double>(sum) / static_cast<double>(r.size())));
         },
         true},
    };
    std::map<std::string, std::vector<const Sale*>> byCategory;
    for (const Sale& s : sales())
        byCategory[s.category].push_back(&s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        again();
        const std::string field = c.price ? "UNIT_PRICE" : "UNITS";
        run({"TABLE FILE SALES", "SUM " + std::string(c.prefix) + field, "BY CATEGORY", "ACROSS REGION",
             c.price ? "COMPUTE ROWV/D12.2 = UNIT_PRICE;" : "COMPUTE ROWV/I8 = UNITS;", "END"});
        ASSERT_EQ(error(), 0) << terminalText();
        for (const auto& [category, records] : byCategory) {
            SCOPED_TRACE(category);
            std::vector<std::string> found;
            for (const std::string& line : capturedTerminalLines())
                if (const auto words = wordsAfter(line, 0); !words.empty() && words[0] == category)
                    found = wordsAfter(line, 1);
            ASSERT_EQ(found.size(), 5u) << terminalText();
            const int64_t v = c.combine(records);
            EXPECT_EQ(found.back(), c.price ? centsText(v) : std::to_string(v)) << terminalText();
        }
    }
}

// TABPAGENO gives the page each line lands on, also the first line of a new page (worked out
// before the page broke), in sorted and unsorted rows, ACROSS cells and total lines, whatever
// the computed column's type.
TEST_F(ComputedColumns, PageNumberIsThePageTheLineLandsOn)
{
    struct Case {
        const char* what;
        std::vector<std::string> request;
        size_t everyOther;   // the page numbers are every other word from the second (ACROSS), else the last word
        const char* suffix;  // how the page number prints: I5 "", D7.1 ".0"
    };
    const Case cases[] = {
        {"sorted, integer",
         {"TABLE FILE SALES", "PRINT UNITS", "COMPUTE P/I5 = TABPAGENO;", "BY PRODUCT", "END"},
         0,
         ""},
        {"unsorted, packed", {"TABLE FILE LEDGER", "PRINT QUANTITY", "COMPUTE P/P7 = TABPAGENO;", "END"}, 0, ""},
        {"ACROSS cells, real",
         {"TABLE FILE SALES", "SUM UNITS", "COMPUTE P/D7.1 = TABPAGENO;", "BY PRODUCT", "ACROSS REGION", "END"},
         2,
         ".0"},
        {"total lines",
         {"TABLE FILE SALES", "SUM UNITS", "COMPUTE P/I5 = TABPAGENO;", "BY CATEGORY RECOMPUTE", "BY PRODUCT", "END"},
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        again();
        run(c.request, 12);
        ASSERT_EQ(error(), 0) << terminalText();
        int32_t page = 0, lines = 0, pages = 0, firstLines = 0;
        bool first = false;
        for (const std::string& line : capturedTerminalLines()) {
            // After the carriage-control character.
            const std::vector<std::string> words = wordsAfter(line.substr(std::min<size_t>(line.size(), 1)), 0);
            if (words.size() == 2 && words[0] == "PAGE") {
                page = std::stoi(words[1]);
                ++pages;
                first = true;
                continue;
            }
            // A value line: its last word a number (titles and rules end otherwise).
            if (page == 0 || words.size() < 2 || words.back().find_first_not_of("0123456789.") != std::string::npos ||
                words.back().find_first_of("0123456789") == std::string::npos)
                continue;
            const std::string expected = std::to_string(page) + c.suffix;
            if (c.everyOther != 0) {
                ASSERT_EQ(words.size(), 9u) << line;
                for (size_t i = 2; i < words.size(); i += c.everyOther)
                    EXPECT_EQ(words[i], expected) << line;
            } else {
                EXPECT_EQ(words.back(), expected) << line;
            }
            ++lines;
            firstLines += first ? 1 : 0;
            first = false;
        }
        EXPECT_GE(pages, 3) << terminalText();
        EXPECT_EQ(firstLines, pages) << terminalText();
        EXPECT_GT(lines, pages) << terminalText();
    }
}

}  // namespace
}  // namespace zolva::engine::testing
