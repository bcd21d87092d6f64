// FOR reports through the engine program: BALANCE.ZEX's and PICKUP.ZEX's figures worked out
// again from LEDGER.FTM, the POST file they share, and the refusals a user meets (a clear
// message, a failing status, no file left behind).
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"
#include "tests/support/sample_data.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

using zolva::engine::testing::centsText;
using zolva::engine::testing::ledgerEntries;
using zolva::engine::testing::LedgerEntry;

std::string quarterOf(const LedgerEntry& e)
{
    return e.date < "19950401" ? "Q1" : "Q2";
}

// The lines of a report that start with the given row text (after the BY value, if any).
std::vector<std::vector<std::string>> rowsNamed(const std::string& output, const std::string& text,
                                                bool withValues = false)
{
    std::vector<std::vector<std::string>> rows;
    for (std::string line : linesOf(output)) {
        line += " ";
        const size_t at = line.find(" " + text + " ");
        if (at == std::string::npos)
            continue;
        std::vector<std::string> words = wordsOf(line.substr(at + text.size() + 1));
        if (!withValues || !words.empty())
            rows.push_back(std::move(words));
    }
    return rows;
}

// Runs with the private directory under the scratch directory, so that a row work file left
// behind would be seen.
Outcome runIn(EngineRun& engine, const std::vector<std::string>& lines)
{
    const fs::path temp = engine.directory() / "tmp";
    fs::create_directories(temp);
    const char* old = std::getenv("TEMP");
    const std::string kept = old != nullptr ? old : "";
    setenv("TEMP", temp.c_str(), 1);
    Outcome outcome = engine.run(lines);
    if (old != nullptr)
        setenv("TEMP", kept.c_str(), 1);
    else
        unsetenv("TEMP");
    return outcome;
}

bool rowFileLeft(const EngineRun& engine)
{
    for (const auto& e : fs::recursive_directory_iterator(engine.directory() / "tmp"))
        if (e.path().filename().string().rfind("ZOLSML", 0) == 0)
            return true;
    return false;
}

TEST(ForReportsTest, BalanceFiguresAreTheLedgersSums)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    const Outcome outcome = runIn(engine, linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "BALANCE.ZEX")));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_FALSE(rowFileLeft(engine));
    // sums[branch][quarter][row]
    std::map<std::string, std::map<std::string, std::map<std::string, long>>> sums;
    std::map<std::string, long> totals, quantities;
    std::map<std::string, std::map<std::string, bool>> has;
    for (const LedgerEntry& e : ledgerEntries()) {
        auto& q = sums[e.branch][quarterOf(e)];
        const std::string row = e.account == "4010"                                                 ? "Sales"
                                : e.account == "4020"                                               ? "Service"
                                : e.account[0] == '5' && e.account[1] == '0' && e.account[3] == '0' ? "Purchases"
                                : e.account >= "6000" && e.account <= "6999"                        ? "Overheads"
                                                                                                    : "";
        q[row] += e.cents;
        has[e.branch][row] = true;
        const std::string all =
            e.account == "4010"                                                                          ? "Sales"
            : e.account == "4020"                                                                        ? "Service"
            : e.account == "6010" || (e.account[0] == '5' && e.account[1] == '0' && e.account[3] == '0') ? "Costs"
                                                                                                         : "";
        totals[all] += e.cents;
        quantities[all] += e.quantity;
    }
    const std::vector<std::string> branches = {"HARBOUR", "MARKET", "STATION"};
    for (const char* row : {"Sales", "Service", "Purchases", "Overheads", "Income", "Margin"}) {
        SCOPED_TRACE(row);
        const std::string r = row;
        const bool tagged = r != "Income" && r != "Margin";
        const auto lines = rowsNamed(outcome.output, row, !tagged);
        // The first report's rows, one per branch, each with the two quarters.
        ASSERT_GE(lines.size(), branches.size());
        for (size_t b = 0; b < branches.size(); ++b) {
            // A row whose tags have no data in the branch prints blank; with data, a quarter
            // without any shows 0.00.
            std::vector<std::string> want;
            const bool any = has[branches[b]][r];
            for (const char* q : {"Q1", "Q2"}) {
                auto& m = sums[branches[b]][q];
                const long income = m["Sales"] + m["Service"];
                const long costs = m["Purchases"] + m["Overheads"];
                if (!tagged || any)
                    want.push_back(centsText(r == "Income" ? income : r == "Margin" ? income - costs : m[r]));
            }
            EXPECT_EQ(lines[b], want) << branches[b];
        }
    }
    // The second report posts its rows; the file is the one checked in for PICKUP.ZEX.
    const std::string posted = slurp(engine.directory() / "BALPOST.FTM");
    EXPECT_EQ(posted, slurp(fs::path(ZOLVA_EXAMPLES) / "BALPOST.FTM"));
    const auto records = linesOf(posted);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0],
              "SALES       ,      " + centsText(totals["Sales"]) + ",  " + std::to_string(quantities["Sales"]) + ",$");
    const long net = totals["Sales"] + totals["Service"] - totals["Costs"];
    EXPECT_NE(records[3].find("NET         ,      " + centsText(net) + ","), std::string::npos) << records[3];
    // POST numbers carry no edit characters that the pick-up would split.
    for (const std::string& r : records)
        EXPECT_EQ(std::count(r.begin(), r.end(), ','), 3) << r;
}

TEST(ForReportsTest, PickupTakesThePostedRowsAndSumsThem)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    const Outcome outcome = runIn(engine, linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "PICKUP.ZEX")));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    long sales = 0, service = 0, salesQty = 0, serviceQty = 0;
    for (const LedgerEntry& e : ledgerEntries()) {
        if (e.account == "4010")
            sales += e.cents, salesQty += e.quantity;
        if (e.account == "4020")
            service += e.cents, serviceQty += e.quantity;
    }
    const auto row = [&](const std::string& text) {
        const auto r = rowsNamed(outcome.output, text);
        return r.empty() ? std::vector<std::string>{} : r.front();
    };
    EXPECT_EQ(row("Sales now"), (std::vector<std::string>{centsText(sales), std::to_string(salesQty)}));
    EXPECT_EQ(row("Sales posted"), (std::vector<std::string>{centsText(sales), std::to_string(salesQty)}));
    EXPECT_EQ(row("Income posted"),
              (std::vector<std::string>{centsText(sales + service), std::to_string(salesQty + serviceQty)}));
    EXPECT_EQ(row("Sales budget"), (std::vector<std::string>{"750000.00", "15000"}));
    EXPECT_EQ(row("Over budget"),
              (std::vector<std::string>{centsText(sales - 75000000), std::to_string(salesQty - 15000)}));
}

TEST(ForReportsTest, RefusedRequestsSayWhyAndLeaveNoFile)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    {
        std::ofstream(engine.directory() / "NODOLLAR.FTM") << "SALES       ,   1.00,  2,\n";
    }
    std::vector<std::string> manyRows = {"TABLE FILE LEDGER", "SUM AMOUNT", "FOR ACCOUNT"};
    for (int i = 0; i < 250; ++i)
        manyRows.push_back("A" + std::to_string(1000 + i).substr(1) + (i < 249 ? " OVER" : ""));
    manyRows.push_back("END");
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unknown FOR field", {"TABLE FILE LEDGER", "SUM AMOUNT", "FOR NOSUCH", "4010", "END"}, "(ZOL003)"},
        {"the 250th label", manyRows, "(ZOL135)"},
        {"a pick-up record without $",
         {"TABLE FILE LEDGER", "SUM AMOUNT QUANTITY", "FOR ACCOUNT", "DATA PICKUP FROM NODOLLAR SALES", "END"},
         "(ZOL147)"},
        {"POST TO a path",
         {"TABLE FILE LEDGER", "SUM AMOUNT", "FOR ACCOUNT", "4010 POST TO /tmp/X", "END"},
         "(ZOL403)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runIn(engine, c.lines);
        EXPECT_NE(outcome.status, 0) << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
        EXPECT_FALSE(rowFileLeft(engine));
        EXPECT_FALSE(fs::exists(engine.directory() / "ZOLPOST.FTM"));
        EXPECT_EQ(outcome.output.find("PAGE"), std::string::npos) << outcome.output;
    }
}

// The report line of a row, from the first line that holds its text.
std::string lineOf(const std::string& output, const std::string& text)
{
    for (const std::string& line : linesOf(output))
        if ((line + " ").find(" " + text + " ") != std::string::npos)
            return line;
    return {};
}

// The runs of a character in a line, as [first, last] positions from 0.
std::vector<std::pair<size_t, size_t>> runsOf(const std::string& line, char c)
{
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != c)
            continue;
        size_t j = i;
        while (j + 1 < line.size() && line[j + 1] == c)
            ++j;
        runs.emplace_back(i, j);
        i = j;
    }
    return runs;
}

TEST(ForReportsTest, BarsAndOwnFormatsFollowTheColumnSpans)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    // A FORMAT wide enough for any probe value, and a column right after another: each
    // column keeps its own span (the bar under it ends where its values end).
    const Outcome outcome =
        runIn(engine, {"TABLE FILE LEDGER", "SUM AMOUNT/P20.2 QUANTITY/P5 AMOUNT/P9.2", "FOR ACCOUNT",
                       "4020 AS 'Service' LABEL SERV OVER BAR OVER", "RECAP BIG(2)/D12.2 = 1000000; AS 'Big' OVER",
                       "RECAP SOME(2,99) = 1; AS 'Some'", "END"});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const std::string values = lineOf(outcome.output, "Service");
    const std::string bar = [&] {
        const auto lines = linesOf(outcome.output);
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == values)
                return lines[i + 1];
        return std::string();
    }();
    const auto dashes = runsOf(bar, '-');
    ASSERT_EQ(dashes.size(), 3u) << bar;
    // Each run ends under the last digit of its column's value.
    for (const auto& [first, last] : dashes) {
        ASSERT_LT(last, values.size());
        EXPECT_NE(values[last], ' ') << values << "\n" << bar;
        EXPECT_TRUE(last + 1 == values.size() || values[last + 1] == ' ') << values << "\n" << bar;
    }
    // A value of its own FORMAT wider than its column's span fills the span with "*".
    const std::string big = lineOf(outcome.output, "Big");
    ASSERT_FALSE(big.empty()) << outcome.output;
    EXPECT_EQ(big.substr(dashes[1].first, dashes[1].second - dashes[1].first + 1),
              std::string(dashes[1].second - dashes[1].first + 1, '*'))
        << big;
    // A column list past the last column computes up to the last: columns 2 and 3 only.
    const auto some = wordsOf(lineOf(outcome.output, "Some"));
    EXPECT_EQ(some, (std::vector<std::string>{"Some", "1", "1.00"})) << lineOf(outcome.output, "Some");
}

TEST(ForReportsTest, EachPageShowsTheSortFieldAboveTheForField)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    const Outcome outcome = runIn(engine, {"SET LINES = 12", "TABLE FILE LEDGER", "SUM AMOUNT", "BY BRANCH",
                                           "FOR ACCOUNT", "4010 AS 'Sales' OVER 4020 AS 'Service' OVER BAR OVER",
                                           "5010 AS 'Purchases' OVER 6010 AS 'Overheads'", "END"});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    // The first values line under each page's heading starts with a branch, and the report
    // ends without an empty page.
    const auto lines = linesOf(outcome.output);
    int pages = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].find("-----") == std::string::npos || lines[i].find_first_not_of(" -") != std::string::npos)
            continue;
        if (i > 0 && lines[i - 1].find("BRANCH") == std::string::npos)
            continue;
        ++pages;
        // The first line with values (a bar line may come before it).
        size_t j = i + 1;
        while (j < lines.size() && lines[j].find_first_not_of(" -") == std::string::npos)
            ++j;
        ASSERT_LT(j, lines.size());
        const auto words = wordsOf(lines[j]);
        EXPECT_TRUE(words[0] == "HARBOUR" || words[0] == "MARKET" || words[0] == "STATION") << lines[j];
    }
    EXPECT_GE(pages, 3) << outcome.output;
    const size_t lastPage = outcome.output.rfind("PAGE");
    EXPECT_NE(outcome.output.find("STATION", lastPage), std::string::npos) << outcome.output;
}

TEST(ForReportsTest, DataValuesGoToThePrintedColumnsInTurn)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    // A reformatted column carries a value that is not printed: the DATA values skip it.
    const Outcome outcome = runIn(engine, {"TABLE FILE LEDGER", "SUM AMOUNT/P20.2 QUANTITY", "FOR ACCOUNT",
                                           "4010 OVER DATA 1.5, 2, $ AS 'Given' OVER DATA 7, $ AS 'Wrap' OVER",
                                           "DATA 1, 2, 3, 4, $ AS 'Twice'", "END"});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    // 1.5 takes a FORMAT of its own width and decimals; values past the last column wrap.
    EXPECT_EQ(wordsOf(lineOf(outcome.output, "Given")), (std::vector<std::string>{"Given", "1.5", "2"}));
    EXPECT_EQ(wordsOf(lineOf(outcome.output, "Wrap")), (std::vector<std::string>{"Wrap", "7.00", "0"}));
    EXPECT_EQ(wordsOf(lineOf(outcome.output, "Twice")), (std::vector<std::string>{"Twice", "3.00", "4"}));
}

TEST(ForReportsTest, TheColumnTotalTakesEveryDataRow)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    const Outcome outcome = runIn(engine, {"TABLE FILE LEDGER", "SUM AMOUNT", "FOR ACCOUNT", "4010 AS 'Sales' OVER",
                                           "4020 AS 'Service'", "ON TABLE COLUMN-TOTAL", "END"});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    long total = 0;
    for (const LedgerEntry& e : ledgerEntries())
        if (e.account == "4010" || e.account == "4020")
            total += e.cents;
    const std::string tail = outcome.output.substr(outcome.output.find("TOTAL"));
    EXPECT_NE(tail.find(centsText(total)), std::string::npos) << outcome.output;
}

}  // namespace

namespace {

TEST(ForReportsTest, ARecapNamesTheGroupValueOfASortFieldAboveTheForField)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    // Each group's Key row shows its BY value, by the field's name or its alias; a text field
    // has no number and counts as 0.
    struct Case {
        std::string by, name, where;
        std::string (*key)(const LedgerEntry&);
    };
    const std::vector<Case> cases{
        {"QUANTITY", "QUANTITY", "IF QUANTITY LT 6",
         [](const LedgerEntry& e) { return std::to_string(e.quantity) + ".00"; }},
        {"QUANTITY", "QTY", "IF QUANTITY LT 6",
         [](const LedgerEntry& e) { return std::to_string(e.quantity) + ".00"; }},
        {"ENTRY_DATE", "EDATE", "IF ENTRY_DATE LT 19950110", [](const LedgerEntry& e) { return e.date + ".00"; }},
        {"BRANCH", "BRANCH", "", [](const LedgerEntry&) { return std::string("0.00"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by + " as " + c.name);
        std::vector<std::string> lines{"TABLE FILE LEDGER",
                                       "SUM AMOUNT",
                                       "BY " + c.by,
                                       "FOR ACCOUNT",
                                       "4010 AS 'Sales' LABEL SALES OVER",
                                       "RECAP KEY = " + c.name + "; AS 'Key'"};
        if (!c.where.empty())
            lines.push_back(c.where);
        lines.push_back("END");
        const Outcome outcome = runIn(engine, lines);
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        std::set<std::string> keys;
        // Only the records of the rows' accounts make groups.
        size_t branches = 0;
        std::set<std::string> seen;
        for (const LedgerEntry& e : ledgerEntries()) {
            const bool kept = c.where.empty() || (c.by == "QUANTITY" ? e.quantity < 6 : e.date < "19950110");
            if (kept && e.account == "4010") {
                keys.insert(c.key(e));
                branches += seen.insert(e.branch).second ? 1 : 0;
            }
        }
        std::vector<std::string> expected(keys.begin(), keys.end());
        std::vector<std::string> printed;
        for (const auto& row : rowsNamed(outcome.output, "Key"))
            printed.push_back(row.empty() ? std::string() : row.back());
        // The groups come in the order of their values, which for these is the order of their texts.
        if (c.by == "BRANCH")
            expected.assign(branches, "0.00");
        EXPECT_EQ(printed, expected) << outcome.output;
    }
}

TEST(ForReportsTest, DataRowsPrintWhenNoRecordMatches)
{
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    // No record has account 9999 (nor any record at all in the second case): the DATA rows and
    // the RECAP on them print; the tag row prints without values.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"a tag without records",
         {"TABLE FILE LEDGER", "SUM AMOUNT QUANTITY", "BY BRANCH", "FOR ACCOUNT", "9999 AS 'None' LABEL NONE OVER",
          "\"A text row\" OVER", "DATA 1.5, 2, $ AS 'Given' LABEL GIVEN OVER", "RECAP TWICE = GIVEN * 2; AS 'Twice'",
          "END"}},
        {"DATA rows only",
         {"TABLE FILE LEDGER", "SUM AMOUNT QUANTITY", "BY BRANCH", "FOR ACCOUNT",
          "DATA 1.5, 2, $ AS 'Given' LABEL GIVEN OVER", "\"A text row\" OVER", "RECAP TWICE = GIVEN * 2; AS 'Twice'",
          "END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runIn(engine, c.lines);
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_NE(outcome.output.find(" RECORDS=         0"), std::string::npos) << outcome.output;
        EXPECT_EQ(wordsOf(lineOf(outcome.output, "Given")), (std::vector<std::string>{"Given", "1.5", "2"}));
        EXPECT_EQ(wordsOf(lineOf(outcome.output, "Twice")), (std::vector<std::string>{"Twice", "3.00", "4"}));
        EXPECT_NE(lineOf(outcome.output, "A text row"), "");
        EXPECT_FALSE(rowFileLeft(engine));
    }
    // Without DATA rows a request that matches nothing still prints no report.
    const Outcome none = runIn(engine, {"TABLE FILE LEDGER", "SUM AMOUNT", "FOR ACCOUNT", "9999 AS 'None'", "END"});
    EXPECT_EQ(none.output.find(" PAGE "), std::string::npos) << none.output;
}

}  // namespace
