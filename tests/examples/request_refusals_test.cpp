// Requests and commands the engine program refuses or takes as written: a styled report its
// sheet cannot lay out, a FOR RECAP without a calculation, and a USE command that names its
// file on the action's line. A refusal is one message, a failing status and no file; the
// engine program never ends on a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/examples/kinds_file.h"

namespace zolva::examples {
namespace {

class RequestRefusalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
        copyKinds(engine_);
    }

    // The names in the run's directory that neither the fixture nor the run's procedure and
    // output are.
    std::vector<std::string> written() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(engine_.directory())) {
            const std::string name = entry.path().filename().string();
            if (name != "P.ZEX" && name != "out" && !fs::exists(kKindsFixtures / name))
                names.push_back(name);
        }
        return names;
    }

    static long countOf(const Outcome& outcome, const std::string& number)
    {
        return std::count_if(outcome.messages.begin(), outcome.messages.end(),
                             [&](const std::string& m) { return m.rfind("(ZOL" + number + ")", 0) == 0; });
    }

    EngineRun engine_;
};

// A sheet that puts the first data column first cannot lay out an ACROSS report, whatever the
// ACROSS field holds: the report printed offline says so once, fails, and writes no file.
TEST_F(RequestRefusalsTest, AStyledReportItsSheetCannotLayOutSaysSoOnceAndFails)
{
    struct Case {
        const char* what;
        std::vector<std::string> request;
    };
    const auto across = [](const std::string& file, const std::string& sum, const std::string& by,
                           const std::string& field) {
        return std::vector<std::string>{"TABLE FILE " + file, "SUM " + sum, "BY " + by, "ACROSS " + field, "END"};
    };
    const std::vector<Case> cases = {
        {"text", across("KINDS", "QTY", "CODE", "CODE")},
        {"integer", across("KINDS", "PRICE", "CODE", "QTY")},
        {"packed", across("KINDS", "QTY", "CODE", "PRICE")},
        {"I11 held packed", across("KINDS", "QTY", "CODE", "BIG")},
        {"floating", across("KINDS", "QTY", "CODE", "RATE")},
        {"integer date", across("KINDS", "QTY", "CODE", "SOLD")},
        {"text date", across("KINDS", "QTY", "CODE", "ADATE")},
        {"may be missing", across("KINDS", "QTY", "CODE", "OPT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {"SET PRINT = OFFLINE", "SET STYLESHEET = ORDER"};
        lines.insert(lines.end(), c.request.begin(), c.request.end());
        const Outcome outcome = engine_.run(lines);
        EXPECT_TRUE(outcome.exited);
        EXPECT_NE(outcome.status, 0) << outcome.output;
        EXPECT_EQ(countOf(outcome, "3220"), 1) << outcome.output;
        EXPECT_EQ(written(), std::vector<std::string>{}) << outcome.output;
    }
    // The sample's own sheet with the sample's ACROSS request.
    const Outcome sample = engine_.run({"SET PRINT = OFFLINE", "SET STYLESHEET = SALES", "TABLE FILE SALES",
                                        "SUM UNITS", "BY CATEGORY", "ACROSS REGION", "END"});
    EXPECT_NE(sample.status, 0) << sample.output;
    EXPECT_EQ(countOf(sample, "3220"), 1) << sample.output;
    EXPECT_EQ(written(), std::vector<std::string>{}) << sample.output;
}

// A RECAP row of a FOR statement whose calculation is empty or names no result is refused as a
// RECAP outside FOR refuses the stray ";", whatever the FOR field's kind; the engine program
// goes on with the next request.
TEST_F(RequestRefusalsTest, AForRecapWithoutACalculationIsRefused)
{
    struct Field {
        const char* kind;
        std::string name, tag;
    };
    const std::vector<Field> fields = {
        {"text", "CODE", "A001"},           {"integer", "QTY", "5"},        {"packed", "PRICE", "12.50"},
        {"I11 held packed", "BIG", "0"},    {"floating", "RATE", "1.25"},   {"integer date", "SOLD", "19950101"},
        {"text date", "ADATE", "19950101"}, {"may be missing", "OPT", "7"},
    };
    struct Case {
        const char* what;
        std::string recap;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a second, empty calculation", "RECAP X = 1;;", "002"},
        {"only the end of a calculation", "RECAP ;", "002"},
        {"blanks around the ends", "RECAP   ;  ;", "002"},
        {"a calculation without a name", "RECAP = 1;", "258"},
    };
    for (const Field& f : fields)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.kind) + ", " + c.what);
            const Outcome outcome =
                engine_.run({"TABLE FILE KINDS", "SUM QTY", "FOR " + f.name, f.tag + " AS 'ONE' LABEL ONE OVER",
                             c.recap, "END", "TABLE FILE KINDS", "COUNT CODE", "END"});
            EXPECT_TRUE(outcome.exited) << outcome.output;
            EXPECT_NE(outcome.status, 0) << outcome.output;
            EXPECT_EQ(countOf(outcome, c.message), 1) << outcome.output;
            // The next request runs.
            const auto reports = reportBodies(outcome.output);
            ASSERT_EQ(reports.size(), 1u) << outcome.output;
            EXPECT_EQ(reports[0], std::vector<std::string>{"     8"}) << outcome.output;
        }
    // Outside FOR the same stray ";" gives the same message.
    const Outcome outside = engine_.run({"TABLE FILE KINDS", "SUM QTY", "BY CODE", "ON CODE RECAP X = 1;;", "END"});
    EXPECT_EQ(countOf(outside, "002"), 1) << outside.output;
}

// USE ADD, REPLACE and CLEAR take a file named on their own line as on the line after it: the
// report reads the same records either way, and a file that is not there is refused either way.
TEST_F(RequestRefusalsTest, UseTakesAFileNamedOnItsActionLine)
{
    const std::vector<std::string> report = {"TABLE FILE KINDS", "SUM QTY PRICE BIG", "COUNT SOLD", "END"};
    const auto withUse = [&](std::vector<std::string> use) {
        use.insert(use.end(), report.begin(), report.end());
        return use;
    };
    const Outcome plain = engine_.run(report);
    ASSERT_EQ(plain.status, 0) << plain.output;
    struct Case {
        const char* what;
        std::vector<std::string> oneLine, ownLine;
    };
    const std::vector<Case> cases = {
        {"ADD", {"USE ADD KINDS3.FTM AS KINDS", "END"}, {"USE ADD", "KINDS3.FTM AS KINDS", "END"}},
        {"REPLACE", {"USE REPLACE KINDS3.FTM AS KINDS", "END"}, {"USE REPLACE", "KINDS3.FTM AS KINDS", "END"}},
        {"CLEAR", {"USE CLEAR KINDS3.FTM AS KINDS", "END"}, {"USE CLEAR", "KINDS3.FTM AS KINDS", "END"}},
        {"bare USE", {"USE KINDS3.FTM AS KINDS", "END"}, {"USE", "KINDS3.FTM AS KINDS", "END"}},
        {"ADD with a second file for another master",
         {"USE ADD KINDS3.FTM AS KINDS", "KINDS.FTM AS OTHER", "END"},
         {"USE ADD", "KINDS3.FTM AS KINDS", "KINDS.FTM AS OTHER", "END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome oneLine = engine_.run(withUse(c.oneLine));
        const Outcome ownLine = engine_.run(withUse(c.ownLine));
        EXPECT_EQ(oneLine.status, 0) << oneLine.output;
        EXPECT_TRUE(oneLine.messages.empty()) << oneLine.output;
        const auto expected = reportBodies(ownLine.output);
        ASSERT_EQ(expected.size(), 1u) << ownLine.output;
        EXPECT_NE(expected, reportBodies(plain.output)) << "the USE list changes what the report reads";
        EXPECT_EQ(reportBodies(oneLine.output), expected) << oneLine.output;
    }
    for (const std::string action : {"ADD", "REPLACE", "CLEAR"}) {
        SCOPED_TRACE(action);
        for (const auto& use : {std::vector<std::string>{"USE " + action + " NOSUCH.FTM AS KINDS", "END"},
                                std::vector<std::string>{"USE " + action, "NOSUCH.FTM AS KINDS", "END"}}) {
            const Outcome outcome = engine_.run(use);
            EXPECT_TRUE(outcome.exited);
            EXPECT_NE(outcome.status, 0) << outcome.output;
            EXPECT_NE(outcome.output.find("USE FILE NOT FOUND: NOSUCH.FTM"), std::string::npos) << outcome.output;
        }
    }
}

}  // namespace
}  // namespace zolva::examples
