// Position and skip marks in heading texts, and sub-totals in sub-footings, through the engine
// program: each report byte for byte against the one checked in (tests/fixtures/reports/marks),
// plain and under a style sheet (held as PostScript, read back by ps2pdf and pdftotext -layout).
//
// To look at a changed report: ZOLVA_REPORTS_OUT=<dir> writes every report made into <dir>.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

const fs::path kGoldens = fs::path(ZOLVA_FIXTURES) / "reports" / "marks";

// Runs a program by its argument vector, both streams into log; true when it exits with 0.
bool runTool(const std::vector<std::string>& arguments, const fs::path& log)
{
    std::string command;
    for (const auto& a : arguments)
        command += "'" + a + "' ";
    command += "> '" + log.string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

bool toolsAvailable()
{
    return std::system("command -v ps2pdf > /dev/null 2>&1 && command -v pdftotext > /dev/null 2>&1") == 0;
}

struct Case {
    std::string name;
    std::vector<std::string> request;  // TABLE to END, without the HOLD phrase
};

// Each mark kind beside values of every data type: alpha, integer, packed, date and missing.
const std::vector<Case> kCases = {
    {"position",
     {"TABLE FILE SALES", "HEADING", "\"Stores<30page <TABPAGENO\"", "PRINT UNITS RETURNS SALE_DATE BY REGION",
      "ON REGION SUBFOOT", "\"<REGION><12<SALE_DATE><30<RETURNS><40<UNITS\"",
      "WHERE CITY EQ 'DUNMORE BAY' AND CATEGORY EQ 'DESK'", "END"}},
    {"right",
     {"TABLE FILE SALES", "SUM UNITS RETURNS BY REGION BY CATEGORY", "ON REGION SUBFOOT",
      "\"<REGION><+4<UNITS><+0>:<+3<RETURNS> and<+0>\"", "WHERE CITY EQ 'DUNMORE BAY'", "END"}},
    {"left",
     {"TABLE FILE LEDGER", "PRINT QUANTITY AMOUNT ENTRY_DATE BY BRANCH", "ON BRANCH SUBFOOT",
      "\"<-99><BRANCH><+12<-6<AMOUNT><+2<ENTRY_DATE>\"", "WHERE ACCOUNT EQ '6010'", "END"}},
    {"skip",
     {"TABLE FILE SALES", "HEADING", "\"Stores</1by region</2\"", "\"Units</0sold\"",
      "PRINT UNITS RETURNS SALE_DATE BY REGION", "ON REGION SUBFOOT", "\"<REGION></1<SALE_DATE></2<RETURNS>\"",
      "WHERE CITY EQ 'DUNMORE BAY' AND CATEGORY EQ 'DESK'", "END"}},
    {"subtotal",
     {"TABLE FILE SALES", "SUM UNITS RETURNS REVENUE BY REGION BY CATEGORY", "ON REGION SUBFOOT",
      "\"Total <REGION><20<ST.UNITS <ST.RETURNS <ST.REVENUE\"", "WHERE CITY EQ 'DUNMORE BAY' OR CITY EQ 'PORT ALDER'",
      "END"}},
    {"subtotal-packed",
     {"TABLE FILE LEDGER", "SUM QUANTITY AMOUNT BY BRANCH BY ACCOUNT", "ON BRANCH SUBHEAD", "\"<BRANCH>\"",
      "ON BRANCH SUBFOOT", "\"<BRANCH> quantity <ST.QUANTITY> amount <ST.AMOUNT>\"", "END"}},
};

class HeadingMarksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    }
    // Writes a made report where ZOLVA_REPORTS_OUT asks for it.
    static void keep(const std::string& name, const std::string& text)
    {
        if (const char* out = std::getenv("ZOLVA_REPORTS_OUT"); out != nullptr && *out != '\0')
            std::ofstream(fs::path(out) / name, std::ios::binary) << text;
    }
    EngineRun engine_;
};

TEST_F(HeadingMarksTest, PlainReportsPlaceTheMarks)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome run = engine_.run(c.request);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.messages.empty()) << run.output;
        keep(c.name + ".txt", run.output);
        EXPECT_EQ(run.output, slurp(kGoldens / (c.name + ".txt"))) << run.output;
    }
}

TEST_F(HeadingMarksTest, StyledReportsPlaceTheMarks)
{
    if (!toolsAvailable())
        ZOLVA_SKIP_MISSING() << "ps2pdf or pdftotext is not installed";
    std::ofstream(engine_.directory() / "MARKS.STY") << "ORIENTATION=PORTRAIT, SQUEEZE=ON, $\n"
                                                        "TYPE=REPORT, FONT=COURIER, SIZE=10, $\n";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> request = c.request;
        request.insert(request.begin(), "SET STYLESHEET = MARKS");
        // The HOLD phrase goes before the first ON phrase, where no heading text can take it.
        const auto on =
            std::find_if(request.begin(), request.end(), [](const std::string& l) { return l.starts_with("ON "); });
        request.insert(on, "ON TABLE HOLD AS MARKSPS FORMAT PS");
        const Outcome run = engine_.run(request);
        ASSERT_EQ(run.status, 0) << run.output;
        const fs::path ps = engine_.directory() / "MARKSPS.PS";
        const fs::path pdf = engine_.directory() / "MARKSPS.PDF";
        const fs::path text = engine_.directory() / "MARKSPS.TXT";
        const fs::path log = engine_.directory() / "tools.log";
        ASSERT_TRUE(runTool({"ps2pdf", ps.string(), pdf.string()}, log)) << slurp(log);
        ASSERT_TRUE(runTool({"pdftotext", "-layout", pdf.string(), text.string()}, log)) << slurp(log);
        keep(c.name + ".styled.txt", slurp(text));
        EXPECT_EQ(slurp(text), slurp(kGoldens / (c.name + ".styled.txt"))) << slurp(text);
    }
}

}  // namespace
