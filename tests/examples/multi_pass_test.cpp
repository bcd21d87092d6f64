// Multi-pass requests through the engine program: each pass is retrieved and sorted on its own,
// the passes' rows are joined as the ON MATCH word says, and the report is printed from the
// joined matrix. Every row and figure is worked out here from the data file.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"
#include "tests/support/sample_data.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace zolva::examples;

namespace {

using Sale = zolva::engine::testing::SaleLine;
const std::vector<Sale>& sales()
{
    return zolva::engine::testing::salesLines();
}

using Row = std::vector<std::string>;

// The report's data rows, cell by cell: the lines under each page's underline up to the first
// blank line, cut into columns at the positions that are blank in every one of them and in the
// title line above the underline (a column may have no value in any row).
std::vector<Row> reportRows(const std::string& output)
{
    std::vector<std::string> body, titles;
    bool inBody = false;
    std::string previous;
    for (const std::string& line : linesOf(output)) {
        if (line.find_first_not_of(' ') == std::string::npos) {
            inBody = false;
        } else if (line.find("-----") != std::string::npos && line.find_first_not_of(" -") == std::string::npos) {
            inBody = true;
            titles.push_back(previous);
        } else if (inBody) {
            body.push_back(line);
        }
        previous = line;
    }
    size_t width = 0;
    for (const std::string& line : body)
        width = std::max(width, line.size());
    for (const std::string& line : titles)
        width = std::max(width, line.size());
    std::vector<bool> used(width, false);
    for (const auto* lines : {&body, &titles})
        for (const std::string& line : *lines)
            for (size_t i = 0; i < line.size(); ++i)
                used[i] = used[i] || line[i] != ' ';
    std::vector<std::pair<size_t, size_t>> columns;
    for (size_t i = 0; i < width; ++i)
        if (used[i] && (i == 0 || !used[i - 1]))
            columns.push_back({i, i});
        else if (used[i])
            columns.back().second = i;
    std::vector<Row> rows;
    for (const std::string& line : body) {
        Row row;
        for (const auto& [from, to] : columns) {
            std::string cell = from < line.size() ? line.substr(from, to - from + 1) : std::string();
            const size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
            row.push_back(b == std::string::npos ? std::string() : cell.substr(b, e - b + 1));
        }
        rows.push_back(row);
    }
    return rows;
}

std::string cents(long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", value / 100, value % 100);
    return text;
}

// A row's cells shown the way the report shows them: a key and the columns of its verb only on
// the first row of the key's group, the page's first row repeating them.
void dropRepeats(std::vector<Row>& rows, size_t groupCells)
{
    for (size_t r = rows.size(); r-- > 1;)
        if (rows[r][0] == rows[r - 1][0])
            for (size_t c = 0; c < groupCells; ++c)
                rows[r][c].clear();
}

TEST(MultiPass, TheSampleReportsEachRegionWithItsCategories)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize not built";
    const Outcome outcome = run.run(linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "PASSES.ZEX")));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    std::map<std::string, long> units;
    std::map<std::pair<std::string, std::string>, std::pair<long, long>> byCategory;
    for (const Sale& s : sales()) {
        units[s.region] += s.units;
        auto& cell = byCategory[{s.region, s.category}];
        cell.first += s.units;
        cell.second += s.units * s.priceCents;
    }
    std::vector<Row> expected;
    for (const auto& [key, cell] : byCategory)
        expected.push_back({key.first, std::to_string(units.at(key.first)), key.second, std::to_string(cell.first),
                            cents(cell.second)});
    dropRepeats(expected, 2);
    EXPECT_EQ(reportRows(outcome.output), expected);
    EXPECT_NE(outcome.output.find("\nKestrel Office Supply: each region and its categories\n"), std::string::npos);
    EXPECT_NE(outcome.output.find(" MATRIX LINES=        20\n"), std::string::npos);
}

TEST(MultiPass, EachJoinWordPrintsTheRowsOfAnIndependentJoin)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize not built";
    // The first pass leaves SOUTH out, the second EAST.
    std::map<std::string, long> first;
    std::map<std::string, std::map<std::string, long>> second;
    for (const Sale& s : sales()) {
        if (s.region != "SOUTH")
            first[s.region] += s.units;
        if (s.region != "EAST")
            second[s.region][s.category] += s.returns.value_or(0);
    }
    std::set<std::string> regions;
    for (const auto& [r, u] : first)
        regions.insert(r);
    for (const auto& [r, c] : second)
        regions.insert(r);
    struct Case {
        std::string word;
        bool keepOld, keepNew, keepBoth;
    };
    const std::vector<Case> cases{
        {"", true, true, true},
        {"OLD-OR-NEW", true, true, true},
        {"OLD-AND-NEW", false, false, true},
        {"OLD-NOR-NEW", true, true, false},
        {"OLD-NOT-NEW", true, false, false},
        {"NEW-NOT-OLD", false, true, false},
        {"NEW", false, true, true},
        {"OLD", true, false, true},
    };
    size_t secondLines = 0;
    for (const auto& [r, c] : second)
        secondLines += c.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.empty() ? "no ON MATCH" : c.word);
        std::vector<Row> expected;
        for (const std::string& region : regions) {
            const bool inOld = first.count(region) != 0, inNew = second.count(region) != 0;
            if (!(inOld && inNew ? c.keepBoth : inOld ? c.keepOld : c.keepNew))
                continue;
            const std::string units = inOld ? std::to_string(first.at(region)) : "";
            if (!inNew)
                expected.push_back({region, units, "", ""});
            else
                for (const auto& [category, returns] : second.at(region))
                    expected.push_back({region, units, category, std::to_string(returns)});
        }
        dropRepeats(expected, 2);
        std::vector<std::string> lines{"SET LINES = 66",     "TABLE FILE SALES", "MULTI-PASS UNITS BY REGION",
                                       "IF REGION NE SOUTH", "MORE PASS",        "SUM RETURNS BY REGION BY CATEGORY",
                                       "IF REGION NE EAST"};
        if (!c.word.empty())
            lines.push_back("ON MATCH " + c.word);
        lines.push_back("END");
        const Outcome outcome = run.run(lines);
        std::vector<std::string> passLines;
        for (const std::string& line : linesOf(outcome.output))
            if (line.find("PASS RECORDS=") != std::string::npos)
                passLines.push_back(wordsOf(line).back());
        EXPECT_EQ(passLines, (std::vector<std::string>{std::to_string(first.size()), std::to_string(secondLines)}));
        char matrix[64];
        std::snprintf(matrix, sizeof matrix, " MATRIX LINES=%10zu\n", expected.size());
        EXPECT_NE(outcome.output.find(matrix), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        if (expected.empty())
            continue;
        // Shorter rows (no column of the second pass) have their cells cut off at the line's end.
        std::vector<Row> printed = reportRows(outcome.output);
        for (Row& row : printed)
            row.resize(4);
        EXPECT_EQ(printed, expected);
    }
}

TEST(MultiPass, AThirdPassJoinsTheMatrixOfTheFirstTwo)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize not built";
    // Passes 1 and 2 joined with every row kept: per region its categories. Pass 3 OLD-AND-NEW
    // on the region: its cities beside them, row by row, as many rows as the longer side.
    std::map<std::string, long> units;
    std::map<std::string, std::map<std::string, long>> returns, cities;
    for (const Sale& s : sales()) {
        units[s.region] += s.units;
        returns[s.region][s.category] += s.returns.value_or(0);
        cities[s.region][s.city] += s.units;
    }
    std::vector<Row> expected;
    for (const auto& [region, total] : units) {
        auto category = returns.at(region).begin();
        auto city = cities.at(region).begin();
        while (category != returns.at(region).end() || city != cities.at(region).end()) {
            Row row{region, std::to_string(total), "", "", "", ""};
            if (category != returns.at(region).end()) {
                row[2] = category->first;
                row[3] = std::to_string(category->second);
                ++category;
            }
            if (city != cities.at(region).end()) {
                row[4] = city->first;
                row[5] = std::to_string(city->second);
                ++city;
            }
            expected.push_back(row);
        }
    }
    dropRepeats(expected, 2);
    const Outcome outcome = run.run({"SET LINES = 66", "TABLE FILE SALES", "MULTI-PASS UNITS BY REGION", "MORE PASS",
                                     "SUM RETURNS BY REGION BY CATEGORY", "MORE PASS", "SUM UNITS BY REGION BY CITY",
                                     "ON MATCH OLD-AND-NEW", "END"});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    char matrix[64];
    std::snprintf(matrix, sizeof matrix, " MATRIX LINES=%10zu\n", expected.size());
    EXPECT_NE(outcome.output.find(matrix), std::string::npos);
    std::vector<Row> printed = reportRows(outcome.output);
    for (Row& row : printed)
        row.resize(6);
    EXPECT_EQ(printed, expected);
}

// The report from the first page on.
std::string reportPart(const std::string& output)
{
    const size_t page = output.find(" PAGE ");
    return page == std::string::npos ? std::string() : output.substr(page);
}

TEST(MultiPass, WhenEveryRegionIsInBothPassesTheReportIsTheTwoVerbRequests)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize not built";
    // The second pass's BY options on its own keys and on the shared one, titles of both, the
    // verbs' prefixes, two shared keys; the first pass's heading, footing, PAGE-BREAK and
    // COLUMN-TOTAL when the second has none.
    struct Case {
        std::string before, first, second;
    };
    const std::vector<Case> cases{
        {"", "UNITS AS 'Region,Units' BY REGION", "SUM RETURNS AS 'Back' BY REGION BY CATEGORY AS 'Kind' SUB-TOTAL"},
        {"", "UNITS BY REGION", "SUM RETURNS BY REGION PAGE-BREAK BY CATEGORY"},
        {"", "UNITS BY REGION", "SUM RETURNS BY REGION SKIP-LINE BY CATEGORY\nON TABLE COLUMN-TOTAL"},
        {"", "UNITS BY REGION", "SUM RETURNS BY REGION NOPRINT BY CATEGORY"},
        {"", "UNITS NOPRINT AND RETURNS BY REGION", "SUM AVE.UNITS PCT.RETURNS BY REGION BY CATEGORY"},
        {"", "UNITS BY REGION", "SUM RETURNS BY REGION BY CATEGORY\nON CATEGORY SUBHEAD\n\"Kind <CATEGORY>\""},
        {"", "MAX.UNITS BY REGION BY CITY", "SUM CNT.RETURNS BY REGION BY CITY BY PRODUCT"},
        {"HEADING CENTER\n\"Units of <REGION>, page <TABPAGENO\"\nFOOTING\n\"End for <REGION>\"",
         "UNITS BY REGION PAGE-BREAK", "SUM RETURNS BY REGION BY CATEGORY"},
        {"ON TABLE COLUMN-TOTAL", "UNITS BY REGION", "SUM RETURNS BY REGION BY CATEGORY"},
        // Column lists name the second pass's columns, which follow the first pass's.
        {"", "UNITS BY REGION", "SUM RETURNS UNITS BY REGION BY CATEGORY\nON TABLE COLUMN-TOTAL RETURNS"},
        {"", "UNITS BY REGION", "SUM RETURNS BY REGION BY CATEGORY\nON REGION SUBTOTAL RETURNS"},
        // The first pass's sub-heading and sub-footing, beside the last pass's own.
        {"", "UNITS BY REGION\nON REGION SUBFOOT\n\"Region <REGION> ends\"\nON REGION SUBHEAD\n\"Region <REGION>\"",
         "SUM RETURNS BY REGION BY CATEGORY\nON CATEGORY SUBFOOT\n\"  end of <CATEGORY>\""},
        {"HEADING\n\"Units and returns\"", "UNITS BY REGION\nON REGION SUBFOOT\n\"Region <REGION> ends\"",
         "SUM RETURNS BY REGION BY CATEGORY"},
    };
    const auto split = [](const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
            lines.push_back(text.substr(start, at - start));
        lines.push_back(text.substr(start));
        return lines;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        std::vector<std::string> passes{"SET LINES = 66", "TABLE FILE SALES"};
        std::vector<std::string> verbs = passes;
        if (!c.before.empty())
            for (const std::string& line : split(c.before)) {
                passes.push_back(line);
                verbs.push_back(line);
            }
        passes.insert(passes.end(), {"MULTI-PASS " + c.first, "MORE PASS"});
        verbs.push_back("SUM " + c.first);
        for (const std::string& line : split(c.second)) {
            passes.push_back(line);
            verbs.push_back(line);
        }
        passes.push_back("END");
        verbs.push_back("END");
        const Outcome joined = run.run(passes);
        const Outcome single = run.run(verbs);
        EXPECT_EQ(joined.status, 0) << joined.output;
        ASSERT_FALSE(reportPart(single.output).empty()) << single.output;
        EXPECT_EQ(reportPart(joined.output), reportPart(single.output));
        if (c.first.find("SUBFOOT") != std::string::npos) {
            const std::vector<std::string> lines = linesOf(joined.output);
            for (const char* region : {"EAST", "NORTH", "SOUTH", "WEST"}) {
                const std::vector<std::string> footing{"Region", region, "ends"};
                EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return wordsOf(l) == footing; }),
                          1)
                    << region;
            }
        }
    }
}

TEST(MultiPass, TheLastPassOptionsStayOnItsKeysBehindTheEarlierPassKeys)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize not built";
    // CITY of the first pass lies between REGION and CATEGORY in the matrix: SKIP-LINE on
    // CATEGORY, the deepest key, leaves a blank line before every row, not only every city's.
    const Outcome outcome = run.run({"SET LINES = 66", "TABLE FILE SALES", "MULTI-PASS UNITS BY REGION BY CITY",
                                     "MORE PASS", "SUM RETURNS BY REGION BY CATEGORY SKIP-LINE", "END"});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    std::vector<std::string> lines = linesOf(reportPart(outcome.output));
    const auto under =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(" -----", 0) == 0; });
    ASSERT_NE(under, lines.end());
    std::vector<std::string> body(under + 1, lines.end());
    while (!body.empty() && body.back().find_first_not_of(' ') == std::string::npos)
        body.pop_back();
    std::map<std::string, std::set<std::string>> categories, cities;
    for (const Sale& s : sales()) {
        categories[s.region].insert(s.category);
        cities[s.region].insert(s.city);
    }
    size_t rows = 0;
    for (const auto& [region, names] : categories)
        rows += std::max(names.size(), cities.at(region).size());
    ASSERT_EQ(body.size(), 2 * rows);
    for (size_t i = 0; i < body.size(); ++i)
        EXPECT_EQ(body[i].find_first_not_of(' ') == std::string::npos, i % 2 == 0) << i << ": " << body[i];
}

// awk's output of a program over the sales file, line by line.
std::vector<std::string> awkLines(const fs::path& directory, const std::string& program)
{
    const fs::path out = directory / "awk.out";
    const pid_t child = ::fork();
    if (child == 0) {
        if (std::FILE* f = std::fopen(out.c_str(), "w"); f != nullptr)
            ::dup2(::fileno(f), 1);
        const std::string data = std::string(ZOLVA_EXAMPLES) + "/SALES.FTM";
        ::execlp("awk", "awk", program.c_str(), data.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program;
    std::vector<std::string> lines = linesOf(slurp(out));
    fs::remove(out);
    return lines;
}

// The words of the report's lines below the title underline, blank lines left out.
std::vector<std::vector<std::string>> bodyWords(const std::string& output)
{
    std::vector<std::vector<std::string>> rows;
    bool inBody = false;
    for (const std::string& line : linesOf(output)) {
        if (line.find("-----") != std::string::npos && line.find_first_not_of(" -") == std::string::npos)
            inBody = true;
        else if (inBody && line.find_first_not_of(' ') != std::string::npos)
            rows.push_back(wordsOf(line));
    }
    return rows;
}

TEST(MultiPass, TheLastPassComputesAndLaysOutItsOwnColumnsFromTheMatrix)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize not built";
    // The first pass gives each region its units; the last pass's phrase works on its own
    // columns of the joined rows. awk works the figures out from SALES.FTM: per region (r) and
    // category (c) the region's units U, the returns T, the units V; a region's returns RT.
    const std::string prelude =
        "function trim(s) { sub(/ +$/, \"\", s); return s }\n"
        "function keys(a, out,   k, n, i, j, t) { n = 0; for (k in a) out[++n] = k;\n"
        "  for (i = 2; i <= n; i++) { t = out[i]; for (j = i - 1; j > 0 && out[j] > t; j--) out[j + 1] = out[j];\n"
        "    out[j + 1] = t }\n"
        "  return n }\n"
        "{ r = trim(substr($0, 1, 5)); c = trim(substr($0, 25, 8)); u = substr($0, 41, 5) + 0;\n"
        "  t = substr($0, 53, 3) + 0; R[r] = 1; C[c] = 1; U[r] += u; T[r, c] += t; V[r, c] += u; H[r, c] = 1;\n"
        "  RTOT[r] += t }\n"
        "END { nr = keys(R, rs); nc = keys(C, cs);\n"
        "  for (i = 1; i <= nr; i++) { r = rs[i]; first = 1; line = \"\";\n"
        "    for (j = 1; j <= nc; j++) { c = cs[j]; if (!((r, c) in H)) continue;\n"
        "      lead = first ? r \" \" U[r] \" \" : \"\"; ";
    struct Case {
        const char* what;
        std::vector<std::string> lastPass;
        std::string row, afterRegion;
    };
    const std::vector<Case> cases{
        {"COMPUTE",
         {"SUM RETURNS AND COMPUTE R2/I5 = RETURNS * 2; BY REGION BY CATEGORY"},
         "print lead c \" \" T[r, c] \" \" 2 * T[r, c]; first = 0",
         ""},
        {"RECAP",
         {"SUM RETURNS BY REGION BY CATEGORY", "ON REGION RECAP R3/I7 = RETURNS * 3;"},
         "print lead c \" \" T[r, c]; first = 0",
         "print \"** R3 \" 3 * RTOT[r]"},
        {"WHERE TOTAL",
         {"SUM RETURNS BY REGION BY CATEGORY", "WHERE TOTAL RETURNS GT 5"},
         "if (T[r, c] > 5) { print lead c \" \" T[r, c]; first = 0 }",
         ""},
        {"ROW-TOTAL",
         {"SUM RETURNS UNITS BY REGION BY CATEGORY", "ON TABLE ROW-TOTAL"},
         "printf \"%s%s %d %d %.2f\\n\", lead, c, T[r, c], V[r, c], U[r] + T[r, c] + V[r, c]; first = 0",
         ""},
        {"OVER",
         {"SUM RETURNS OVER UNITS BY REGION BY CATEGORY"},
         "print lead c \" RETURNS \" T[r, c]; print \"Units Sold \" V[r, c]; first = 0",
         ""},
        {"ACROSS", {"SUM RETURNS BY REGION ACROSS CATEGORY"}, "line = line \" \" T[r, c]", "print r \" \" U[r] line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<std::string>> expected;
        for (const std::string& line :
             awkLines(run.directory(), prelude + c.row + " }\n    " + c.afterRegion + " } }\n"))
            expected.push_back(wordsOf(line));
        ASSERT_GE(expected.size(), 4u);
        std::vector<std::string> lines{"SET LINES = 66", "TABLE FILE SALES", "MULTI-PASS UNITS BY REGION", "MORE PASS"};
        lines.insert(lines.end(), c.lastPass.begin(), c.lastPass.end());
        lines.push_back("END");
        const Outcome outcome = run.run(lines);
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        std::vector<std::vector<std::string>> printed = bodyWords(outcome.output);
        // ACROSS: the value titles' underline starts the body.
        EXPECT_EQ(printed, expected) << outcome.output;
    }
}

TEST(MultiPass, WhatCannotStandBesideAnotherPassIsRefusedByName)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize not built";
    struct Case {
        std::string first, second, what;
    };
    // What an earlier pass lays out or computes stands on its own rows only; the last pass's
    // are printed from the matrix.
    const std::vector<Case> cases{
        {"RETURNS BY REGION ACROSS CATEGORY", "SUM UNITS BY REGION BY CATEGORY", "ACROSS"},
        {"RETURNS OVER UNITS BY REGION", "SUM UNITS BY REGION BY CATEGORY", "OVER"},
        {"RETURNS UNITS BY REGION\nON TABLE ROW-TOTAL", "SUM UNITS BY REGION BY CATEGORY", "ROW-TOTAL"},
        {"UNITS BY REGION\nON REGION RECAP R3/I5 = UNITS * 3;", "SUM RETURNS BY REGION BY CATEGORY", "RECAP"},
        {"UNITS BY REGION\nWHERE TOTAL UNITS GT 5", "SUM RETURNS BY REGION BY CATEGORY", "WHERE TOTAL"},
        // A field computed in the first pass is gone when the last one is printed.
        {"UNITS AND COMPUTE U2/I7 = UNITS * 2; BY REGION", "SUM RETURNS BY REGION BY CATEGORY", "COMPUTE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        std::vector<std::string> lines{"TABLE FILE SALES"};
        std::string first = "MULTI-PASS " + c.first;
        for (size_t at; (at = first.find('\n')) != std::string::npos; first = first.substr(at + 1))
            lines.push_back(first.substr(0, at));
        lines.push_back(first);
        lines.push_back("MORE PASS");
        std::string rest = c.second;
        for (size_t at; (at = rest.find('\n')) != std::string::npos; rest = rest.substr(at + 1))
            lines.push_back(rest.substr(0, at));
        lines.push_back(rest);
        lines.push_back("END");
        const Outcome outcome = run.run(lines);
        ASSERT_FALSE(outcome.messages.empty());
        EXPECT_EQ(outcome.messages.back(), "(ZOL10308) A MULTI-PASS REPORT CANNOT SHOW " + c.what);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output.find(" PAGE "), std::string::npos);
    }
    // An ACROSS in the second of three passes is found there: the third is not run, and the procedure goes on
    // after the request's END.
    const Outcome early =
        run.run({"TABLE FILE SALES", "MULTI-PASS UNITS BY REGION", "MORE PASS", "SUM RETURNS BY REGION ACROSS CATEGORY",
                 "MORE PASS", "SUM UNITS BY REGION BY CITY", "END", "TABLE FILE SALES", "SUM UNITS BY CITY", "END"});
    EXPECT_EQ(early.messages.back(), "(ZOL10308) A MULTI-PASS REPORT CANNOT SHOW ACROSS");
    size_t passes = 0;
    for (const std::string& line : linesOf(early.output))
        passes += line.find("PASS RECORDS=") != std::string::npos;
    EXPECT_EQ(passes, 2u);
    EXPECT_NE(early.output.find("HARWICK"), std::string::npos);
    EXPECT_EQ(early.status, 1);
}

TEST(MultiPass, PassBoundariesOutOfPlaceAreRefused)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize not built";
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
