// Ranges through the engine program: a FOR row "low TO high" and a test "IF field FROM low TO
// high" select the records whose value lies between the bounds by value, for every kind of
// field; a missing value lies in no range, and bounds out of order are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/examples/kinds_file.h"

namespace zolva::examples {
namespace {

class ValueRangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
        copyKinds(engine_);
    }

    // The count of the FOR row 'IN' and the count under the IF test, as the two reports print
    // them; -1 where a report has no such line.
    std::pair<long, long> counts(const std::string& file, const std::string& field, const std::string& low,
                                 const std::string& high, Outcome& outcome)
    {
        // A line that starts with "-" is a command of the procedure: the range follows a row.
        outcome = engine_.run({"TABLE FILE " + file, "COUNT " + countedField(file), "FOR " + field,
                               "99 AS 'NONE' OVER " + low + " TO " + high + " AS 'IN'", "END", "TABLE FILE " + file,
                               "COUNT " + countedField(file), "IF " + field + " FROM " + low + " TO " + high, "END"});
        const auto reports = reportBodies(outcome.output);
        long inFor = -1, inIf = -1;
        if (!reports.empty())
            for (const std::string& line : reports[0]) {
                const auto words = wordsOf(line);
                if (words.size() == 2 && words[0] == "IN")
                    inFor = std::stol(words[1]);
            }
        if (reports.size() > 1 && reports[1].size() == 1 && wordsOf(reports[1][0]).size() == 1)
            inIf = std::stol(wordsOf(reports[1][0])[0]);
        return {inFor, inIf};
    }

    static std::string countedField(const std::string& file) { return file == "KINDS" ? "CODE" : "BRANCH"; }

    EngineRun engine_;
};

// The sample ledger's records whose quantity, or amount in cents, lies between the bounds.
long ledgerCount(bool amount, long low, long high)
{
    long n = 0;
    for (const std::string& line : linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "LEDGER.FTM"))) {
        if (line.size() < 38)
            continue;
        long value = std::stol(line.substr(20, 5));
        if (amount) {
            const std::string text = wordsOf(line.substr(25, 13)).front();
            const size_t point = text.find('.');
            const long whole = std::labs(std::stol(text.substr(0, point)));
            value = (whole * 100 + std::stol(text.substr(point + 1))) * (text.front() == '-' ? -1 : 1);
        }
        n += value >= low && value <= high ? 1 : 0;
    }
    return n;
}

TEST_F(ValueRangesTest, RangesSelectByValueForEveryKindOfField)
{
    struct Case {
        const char* what;
        std::string file, field, low, high;
        long expected;
    };
    const std::vector<Case> cases = {
        {"text", "KINDS", "CODE", "A002", "B004", 3},
        {"text date", "KINDS", "ADATE", "19950101", "19950301", 4},
        {"integer", "KINDS", "QTY", "1", "9", 4},
        {"integer, negative lower bound", "KINDS", "QTY", "-5", "5", 4},
        {"packed", "KINDS", "PRICE", "0", "1000", 5},
        {"packed, both bounds negative", "KINDS", "PRICE", "-10", "-0.01", 2},
        {"packed, bounds of either sign", "KINDS", "PRICE", "-999.99", "12.50", 4},
        {"I11 held packed, beyond the int32", "KINDS", "BIG", "2147483648", "9999999999", 3},
        {"I11 held packed, negative", "KINDS", "BIG", "-3000000000", "-1", 3},
        {"floating", "KINDS", "RATE", "1", "10", 4},
        {"floating, negative lower bound", "KINDS", "RATE", "-5", "0.5", 3},
        {"integer date", "KINDS", "SOLD", "19950101", "19950301", 4},
        {"integer date in month order, by its value", "KINDS", "MDY", "010195", "031595", 5},
        {"may be missing: the missing values lie in no range", "KINDS", "OPT", "0", "10", 3},
        {"may be missing, a range round zero", "KINDS", "OPT", "-100", "100", 6},
        {"the ledger's packed quantities", "LEDGER", "QUANTITY", "1", "9", ledgerCount(false, 1, 9)},
        {"the ledger's packed amounts", "LEDGER", "AMOUNT", "0", "1000", ledgerCount(true, 0, 100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome;
        const auto [inFor, inIf] = counts(c.file, c.field, c.low, c.high, outcome);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_TRUE(outcome.messages.empty()) << outcome.output;
        EXPECT_EQ(inFor, c.expected) << outcome.output;
        EXPECT_EQ(inIf, c.expected) << outcome.output;
    }
}

// Bounds are ordered by value too: a range whose lower bound is above its upper one is refused,
// also where the bytes of the two values are in the other order (a negative packed number).
TEST_F(ValueRangesTest, BoundsOutOfOrderAreRefused)
{
    struct Case {
        const char* what;
        std::string field, low, high;
    };
    const std::vector<Case> cases = {
        {"text", "CODE", "B004", "A002"},
        {"integer", "QTY", "9", "1"},
        {"packed, negative upper bound", "PRICE", "5", "-5"},
        {"packed, both negative", "PRICE", "-1", "-10"},
        {"I11 held packed", "BIG", "10", "-10"},
        {"floating", "RATE", "10", "-1"},
        {"integer date", "SOLD", "19950301", "19950101"},
        {"may be missing", "OPT", "10", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = engine_.run({"TABLE FILE KINDS", "COUNT CODE", "FOR " + c.field,
                                             "99 AS 'NONE' OVER " + c.low + " TO " + c.high + " AS 'IN'", "END"});
        EXPECT_TRUE(outcome.exited);
        EXPECT_NE(outcome.status, 0) << outcome.output;
        EXPECT_TRUE(hasMessageNumber(outcome, "084")) << outcome.output;
        EXPECT_TRUE(reportBodies(outcome.output).empty()) << outcome.output;
    }
}

}  // namespace
}  // namespace zolva::examples
