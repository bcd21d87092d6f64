// Computed display columns through the engine program: a COMPUTE among the columns reads every
// field it names, shown or not, with the value the verb gives it, for each kind of field and a
// missing value.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/examples/engine_run.h"
#include "tests/examples/kinds_file.h"
#include "tests/support/test_place.h"

namespace zolva::examples {
namespace {

namespace fs = std::filesystem;

class ComputedColumnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!run_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        for (const char* name : {"MISS.MAS", "MISS.FTM"})
            fs::copy_file(fs::path(ZOLVA_FIXTURES) / "missing" / name, run_.directory() / name);
    }
    EngineRun run_;
};

// Whether the line ends with the value as a column of its own: blanks before it.
bool endsWithValue(std::string line, const std::string& value)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line.size() > value.size() && line.ends_with(value) && line[line.size() - value.size() - 1] == ' ';
}

// The computed column is the last one: each report line ends with its value. Run with the
// fields it names left out of the columns and, where a case gives them, shown before it: the
// values are the same. MISS's second record has every field but ITEM missing, its fourth QTY
// and RATE; SALES's RETURNS is missing on a few records.
TEST_F(ComputedColumnsTest, AComputedColumnReadsTheFieldsNoColumnShows)
{
    struct Case {
        const char* name;
        std::string file;
        std::string verb;                  // the verb and its columns before the COMPUTE
        std::string shown;                 // the named fields as columns, for the second run
        std::string compute;               // the COMPUTE text
        std::vector<std::string> phrases;  // after the columns
        std::vector<std::string> values;   // the computed value of each line
    };
    const std::vector<Case> cases = {
        {"text by concatenation",
         "MISS",
         "PRINT ITEM",
         "NOTE",
         "N/A10 = ITEM || NOTE;",
         {},
         {"A001RED", "A002", "B003BLUE", "B004GREEN"}},
        {"text by EDIT", "MISS", "PRINT ITEM", "QTY", "E/A5 = EDIT(QTY);", {}, {"3", "0", "-2", "0"}},
        {"integer", "MISS", "PRINT ITEM", "QTY", "Q/I6 = QTY * 2;", {}, {"6", "0", "-4", "0"}},
        {"packed", "MISS", "PRINT ITEM", "COST", "C/P10.2 = COST + 1;", {}, {"13.50", "1.00", "1.25", "8.00"}},
        {"floating", "MISS", "PRINT ITEM", "RATE", "R/D8.2 = RATE * 2;", {}, {"3.00", "0.00", "-1.00", "0.00"}},
        {"date", "MISS", "PRINT ITEM", "DUE", "Y/I4 = DUE / 10000;", {}, {"1995", "0", "1995", "1995"}},
        {"two fields, one shown",
         "SALES",
         "PRINT UNITS",
         "UNIT_PRICE",
         "NETP/P9.2 = UNITS * UNIT_PRICE;",
         {"BY PRODUCT", "IF PRODUCT EQ A10", "IF UNITS LT 100"},
         {"298.15", "153.45", "133.65", "415.80"}},
        {"SUM: a sum of a floating field",
         "SALES",
         "SUM UNITS",
         "UNIT_PRICE",
         "NETP/P12.2 = UNITS * UNIT_PRICE;",
         {"BY PRODUCT", "IF PRODUCT EQ A10"},
         {"195231.75"}},
        {"SUM: a sum of an integer that may be missing",
         "SALES",
         "SUM UNITS",
         "RETURNS",
         "KEPT/I7 = UNITS - RETURNS;",
         {"BY REGION"},
         {"3667", "4196", "4170", "4780"}},
        {"SUM: a sum of a packed field",
         "LEDGER",
         "SUM QUANTITY",
         "AMOUNT",
         "A/P17.2 = AMOUNT * 1;",
         {"BY BRANCH"},
         {"693412.70", "438079.16", "598435.62"}},
        {"SUM: a text",
         "SALES",
         "SUM UNITS",
         "CITY",
         "C/A14 = '*' || CITY;",
         {"BY STORE_CODE", "IF STORE_CODE EQ E101 OR E102"},
         {"*HARWICK", "*DUNMORE BAY"}},
        {"SUM: a date",
         "SALES",
         "SUM UNITS",
         "SALE_DATE",
         "D/I8 = SALE_DATE;",
         {"BY PRODUCT", "IF PRODUCT EQ A10"},
         {"19950531"}},
        // A sort key named after the columns gives its own value, not a sum of it.
        {"SUM: a sort key",
         "SALES",
         "SUM RETURNS",
         "",
         "X/I8 = UNITS * 10;",
         {"BY UNITS", "IF UNITS LT 4"},
         {"10", "20", "30"}},
        {"SUM: a sort key before the verb",
         "SALES",
         "BY UNITS SUM RETURNS",
         "",
         "X/I8 = UNITS * 10;",
         {"IF UNITS LT 4"},
         {"10", "20", "30"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> runs = {""};
        if (!c.shown.empty())
            runs.push_back(c.shown);
        for (const std::string& shown : runs) {
            SCOPED_TRACE(std::string(c.name) + (shown.empty() ? ", not shown" : ", shown"));
            std::vector<std::string> lines = {
                "TABLE FILE " + c.file, c.verb + (shown.empty() ? "" : " " + shown) + " AND COMPUTE " + c.compute};
            lines.insert(lines.end(), c.phrases.begin(), c.phrases.end());
            lines.emplace_back("END");
            const Outcome outcome = run_.run(lines);
            ASSERT_TRUE(outcome.messages.empty()) << outcome.output;
            const auto bodies = reportBodies(outcome.output);
            ASSERT_EQ(bodies.size(), 1u) << outcome.output;
            ASSERT_EQ(bodies[0].size(), c.values.size()) << outcome.output;
            for (size_t i = 0; i < c.values.size(); ++i)
                EXPECT_TRUE(endsWithValue(bodies[0][i], c.values[i])) << c.values[i] << "\n" << outcome.output;
        }
    }
}

}  // namespace
}  // namespace zolva::examples
