// The totals of the sample reports worked out again from the data file, without the engine:
// the sub-total lines of REGIONS.ZEX and the cells, row totals and column totals of the ACROSS
// report of CATEGORY.ZEX must be the sums of the sale lines in SALES.FTM, and the packed decimal
// sums, averages and extremes of LEDGER.ZEX those of the entries in LEDGER.FTM, to the cent.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"
#include "tests/support/sample_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

using zolva::engine::testing::centsText;
using zolva::engine::testing::ledgerEntries;
using zolva::engine::testing::salesLines;
using Entry = zolva::engine::testing::LedgerEntry;
using Sale = zolva::engine::testing::SaleLine;

// The sums of a group of entries and their average to the cent (halves away from zero).
struct LedgerSums {
    long cents = 0, quantity = 0, count = 0;
    long lowest = 0, highest = 0;
    void add(const Entry& e)
    {
        lowest = count == 0 ? e.cents : std::min(lowest, e.cents);
        highest = count == 0 ? e.cents : std::max(highest, e.cents);
        cents += e.cents;
        quantity += e.quantity;
        ++count;
    }
    long average() const { return (cents < 0 ? -1 : 1) * ((std::labs(cents) * 2 + count) / (2 * count)); }
    std::vector<std::string> words() const
    {
        return {centsText(cents), std::to_string(quantity), centsText(average())};
    }
};

// The report lines of the first request of a procedure (up to the second statistics line).
std::vector<std::string> reportOf(const std::string& procedure, int request = 1)
{
    EngineRun engine;
    if (!engine.available())
        return {};
    const Outcome outcome = engine.run(linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / procedure)));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    std::vector<std::string> lines;
    int seen = 0;
    for (const std::string& line : linesOf(outcome.output)) {
        if (line.find("RECORDS=") != std::string::npos)
            ++seen;
        if (seen == request)
            lines.push_back(line);
    }
    return lines;
}

TEST(SampleReportTotalsTest, RegionSubTotalsAreTheSumsOfTheirSaleLines)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    std::map<std::string, std::pair<long, long>> byRegion;  // units, revenue in cents
    long units = 0, revenue = 0;
    for (const Sale& s : salesLines()) {
        byRegion[s.region].first += s.units;
        byRegion[s.region].second += s.units * s.priceCents;
        units += s.units;
        revenue += s.units * s.priceCents;
    }
    std::map<std::string, std::vector<std::string>> printed;
    std::vector<std::string> grand;
    for (const std::string& line : reportOf("REGIONS.ZEX")) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 4 && words[0] == "*TOTAL")
            printed[words[1]] = {words[2], words[3]};
        if (words.size() == 3 && words[0] == "TOTAL")
            grand = {words[1], words[2]};
    }
    ASSERT_EQ(printed.size(), byRegion.size());
    for (const auto& [region, sums] : byRegion) {
        SCOPED_TRACE(region);
        EXPECT_EQ(printed[region], (std::vector<std::string>{std::to_string(sums.first), centsText(sums.second)}));
    }
    EXPECT_EQ(grand, (std::vector<std::string>{std::to_string(units), centsText(revenue)}));
}

TEST(SampleReportTotalsTest, AcrossCellsRowTotalsAndColumnTotalsAreTheSumsOfTheirSaleLines)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    std::map<std::string, std::map<std::string, long>> cells;  // region -> category -> units
    std::map<std::string, long> columns;
    for (const Sale& s : salesLines()) {
        cells[s.region][s.category] += s.units;
        columns[s.category] += s.units;
    }
    // Each data line: the region, one sum per category in category order, the row total.
    auto expectedLine = [&](const std::string& label, const std::map<std::string, long>& byCategory) {
        std::vector<std::string> words{label};
        long total = 0;
        for (const auto& [category, sum] : columns) {
            const auto found = byCategory.find(category);
            const long value = found == byCategory.end() ? 0 : found->second;
            words.push_back(std::to_string(value));
            total += value;
        }
        words.push_back(std::to_string(total));
        return words;
    };
    std::map<std::string, std::vector<std::string>> printed;
    for (const std::string& line : reportOf("CATEGORY.ZEX")) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == columns.size() + 2 && (cells.count(words[0]) || words[0] == "TOTAL"))
            printed[words[0]] = words;
    }
    for (const auto& [region, byCategory] : cells) {
        SCOPED_TRACE(region);
        EXPECT_EQ(printed[region], expectedLine(region, byCategory));
    }
    EXPECT_EQ(printed["TOTAL"], expectedLine("TOTAL", columns));
}

TEST(SampleReportTotalsTest, PackedLedgerSumsAveragesAndExtremesAreThoseOfItsEntries)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    std::map<std::string, std::map<std::string, LedgerSums>> cells;  // branch -> account
    std::map<std::string, LedgerSums> byBranch, byAccount;
    LedgerSums all;
    for (const Entry& e : ledgerEntries()) {
        cells[e.branch][e.account].add(e);
        byBranch[e.branch].add(e);
        byAccount[e.account].add(e);
        all.add(e);
    }
    ASSERT_EQ(all.count, 180);
    const auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };

    // The sums with sub-totals: every detail line, every *TOTAL line and the grand total.
    std::vector<std::vector<std::string>> want, printed;
    for (const auto& [branch, accounts] : cells) {
        for (const auto& [account, sums] : accounts)
            want.push_back(with({branch, account}, sums.words()));
        want.push_back(with({"*TOTAL", branch}, byBranch[branch].words()));
    }
    want.push_back(with({"TOTAL"}, all.words()));
    std::string branch;
    for (const std::string& line : reportOf("LEDGER.ZEX", 1)) {
        std::vector<std::string> words = wordsOf(line);
        if (words.size() == 5 && cells.count(words[0]))
            branch = words[0];
        if (words.size() == 4 && byAccount.count(words[0]))
            words.insert(words.begin(), branch);
        if ((words.size() == 5 && (cells.count(words[0]) || words[0] == "*TOTAL")) ||
            (words.size() == 4 && words[0] == "TOTAL"))
            printed.push_back(words);
    }
    EXPECT_EQ(printed, want);

    // MIN. and MAX. by value (credit notes are the lowest), and the count.
    want.clear();
    printed.clear();
    for (const auto& [account, sums] : byAccount)
        want.push_back({account, centsText(sums.lowest), centsText(sums.highest), std::to_string(sums.count)});
    for (const std::string& line : reportOf("LEDGER.ZEX", 2))
        if (const auto words = wordsOf(line); words.size() == 4 && byAccount.count(words[0]))
            printed.push_back(words);
    EXPECT_EQ(printed, want);

    // ACROSS: each cell (blank where a branch has no entry of the account), the row totals and
    // the column totals.
    want.clear();
    printed.clear();
    for (const auto& [name, accounts] : cells) {
        std::vector<std::string> words{name};
        for (const auto& [account, sums] : byAccount)
            if (accounts.count(account))
                words.push_back(centsText(accounts.at(account).cents));
        words.push_back(centsText(byBranch[name].cents));
        want.push_back(words);
    }
    std::vector<std::string> totals{"TOTAL"};
    for (const auto& [account, sums] : byAccount)
        totals.push_back(centsText(sums.cents));
    totals.push_back(centsText(all.cents));
    want.push_back(totals);
    for (const std::string& line : reportOf("LEDGER.ZEX", 3))
        if (const auto words = wordsOf(line);
            !words.empty() && (cells.count(words[0]) || (words[0] == "TOTAL" && words.size() > 2)))
            printed.push_back(words);
    EXPECT_EQ(printed, want);
}

// The total lines of a report's output by their label ("*TOTAL EAST", "TOTAL"): the values that
// follow the label on its line, or on the next line when the label stands alone.
std::map<std::string, std::vector<std::string>> totalLinesOf(const std::string& output, size_t labelWords)
{
    std::map<std::string, std::vector<std::string>> totals;
    std::string pending;
    for (const std::string& line : linesOf(output)) {
        std::vector<std::string> words = wordsOf(line);
        if (words.empty())
            continue;
        if (!pending.empty()) {
            totals[pending] = words;
            pending.clear();
            continue;
        }
        const size_t label = words[0] == "*TOTAL" ? labelWords : words[0] == "TOTAL" ? 1 : 0;
        if (label == 0 || words.size() < label)
            continue;
        std::string name = words[0];
        for (size_t i = 1; i < label; ++i)
            name += " " + words[i];
        if (words.size() == label)
            pending = name;
        else
            totals[name] = std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(label), words.end());
    }
    return totals;
}

// MIN. and MAX. columns of sub-total and grand-total lines show the smallest and the largest
// value of their group, for integer, double, single and packed fields (they showed the sum of
// the rows' extremes).
TEST(SampleReportTotalsTest, TotalLinesShowTheExtremesOfTheirGroups)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    struct Extremes {
        long low = 0, high = 0;
        bool any = false;
        void add(long v)
        {
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    };
    std::map<std::string, std::pair<Extremes, Extremes>> byRegion;  // units, price in cents
    std::pair<Extremes, Extremes> all;
    for (const Sale& s : salesLines()) {
        for (auto* group : {&byRegion[s.region], &all}) {
            group->first.add(s.units);
            group->second.add(s.priceCents);
        }
    }
    const auto words = [](const std::pair<Extremes, Extremes>& e) {
        return std::vector<std::string>{std::to_string(e.first.low), std::to_string(e.first.high),
                                        centsText(e.second.low),     centsText(e.second.high),
                                        centsText(e.second.low),     centsText(e.second.high)};
    };
    std::map<std::string, std::vector<std::string>> want;
    for (const auto& [region, e] : byRegion)
        want["*TOTAL " + region] = words(e);
    want["TOTAL"] = words(all);
    const Outcome sales = engine.run({"DEFINE FILE SALES", "SINGLE/F8.2 = UNIT_PRICE;", "END", "TABLE FILE SALES",
                                      "SUM MIN.UNITS MAX.UNITS MIN.UNIT_PRICE MAX.UNIT_PRICE MIN.SINGLE MAX.SINGLE",
                                      "BY REGION SUB-TOTAL", "BY CATEGORY", "END"});
    EXPECT_EQ(sales.status, 0) << sales.output;
    EXPECT_EQ(totalLinesOf(sales.output, 2), want) << sales.output;

    std::map<std::string, Extremes> byBranch;
    Extremes ledger;
    for (const Entry& e : ledgerEntries()) {
        byBranch[e.branch].add(e.cents);
        ledger.add(e.cents);
    }
    want.clear();
    for (const auto& [branch, e] : byBranch)
        want["*TOTAL " + branch] = {centsText(e.low), centsText(e.high)};
    want["TOTAL"] = {centsText(ledger.low), centsText(ledger.high)};
    const Outcome packed =
        engine.run({"TABLE FILE LEDGER", "SUM MIN.AMOUNT MAX.AMOUNT", "BY BRANCH SUB-TOTAL", "BY ACCOUNT", "END"});
    EXPECT_EQ(packed.status, 0) << packed.output;
    EXPECT_EQ(totalLinesOf(packed.output, 2), want) << packed.output;
}

}  // namespace
