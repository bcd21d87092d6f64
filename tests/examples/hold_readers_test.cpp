// The DIF and comma HOLD files opened by real spreadsheet programs (LibreOffice headless and
// gnumeric's ssconvert), their figures compared with the report's.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/examples/hold_readers.h"

namespace zolva::examples {
namespace {

class HoldReadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        if (!onPath("soffice") || !onPath("ssconvert"))
            ZOLVA_SKIP_MISSING() << "LibreOffice or gnumeric is not installed (scripts/setup.sh installs them)";
    }
    EngineRun engine_;
};

TEST_F(HoldReadersTest, SpreadsheetsReadTheReportsFigures)
{
    const std::vector<std::string> across = {"SUM UNITS AND REVENUE", "BY REGION ACROSS CATEGORY ROW-TOTAL",
                                             "IF CATEGORY EQ DESK OR PAPER"};
    const std::vector<std::string> detail = {"PRINT UNITS RETURNS UNIT_PRICE", "BY REGION BY SALE_DATE",
                                             "IF STORE_CODE EQ E102 OR N302", "IF SALE_DATE LT 19950120"};
    std::vector<std::string> lines;
    const auto request = [&](const std::vector<std::string>& body, const std::string& hold) {
        lines.push_back("TABLE FILE SALES");
        lines.insert(lines.end(), body.begin(), body.end());
        if (!hold.empty())
            lines.push_back("ON TABLE " + hold);
        lines.push_back("END");
    };
    request(across, "");
    request(across, "HOLD AS HB FORMAT DIF");
    request(across, "HOLD AS HB FORMAT COMMA");
    request(detail, "HOLD AS HA FORMAT DIF");
    request(detail, "HOLD AS HA FORMAT COMMA");
    request(detail, "HOLD AS HA");
    const Outcome outcome = engine_.run(lines);
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;

    // The report's rows of the ACROSS request: region, two cells of two columns, the row total.
    std::vector<std::vector<std::string>> report;
    for (const std::string& line : linesOf(outcome.output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 6 &&
            (words[0] == "EAST" || words[0] == "NORTH" || words[0] == "SOUTH" || words[0] == "WEST"))
            report.push_back(figures(words));
    }
    ASSERT_EQ(report.size(), 4u) << outcome.output;
    // The detail request's figures as the fixed HOLD file has them: UNITS, RETURNS, UNIT_PRICE,
    // and the date, held as its digits, as the report shows it.
    std::vector<std::vector<std::string>> detailFigures;
    for (const std::string& record : linesOf(slurp(engine_.directory() / "HA.FTM"))) {
        const std::string digits = record.substr(5, 8);
        const std::string date = digits.substr(0, 4) + "/" + digits.substr(4, 2) + "/" + digits.substr(6, 2);
        detailFigures.push_back(
            figures({record.substr(0, 5), date, record.substr(13, 5), record.substr(18, 3), record.substr(21, 7)}));
    }
    ASSERT_EQ(detailFigures.size(), 8u);

    const fs::path dir = engine_.directory();
    fs::create_directory(dir / "in");
    // The readers know the formats by their file names' endings.
    fs::copy_file(dir / "HB.DIF", dir / "in" / "hb-dif.dif");
    fs::copy_file(dir / "HB.PRN", dir / "in" / "hb-prn.csv");
    fs::copy_file(dir / "HA.DIF", dir / "in" / "ha-dif.dif");
    fs::copy_file(dir / "HA.PRN", dir / "in" / "ha-prn.csv");
    // One LibreOffice run for the four files, with a profile of its own.
    ASSERT_EQ(runReader({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless",
                         "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", "lo", "in/hb-dif.dif",
                         "in/hb-prn.csv", "in/ha-dif.dif", "in/ha-prn.csv"},
                        dir),
              0)
        << slurp(dir / "reader.log");
    // One ssconvert run per format.
    ASSERT_EQ(runReader({"ssconvert", "in/hb-dif.dif", "gn-hb-dif.csv"}, dir), 0) << slurp(dir / "reader.log");
    ASSERT_EQ(runReader({"ssconvert", "in/ha-prn.csv", "gn-ha-prn.csv"}, dir), 0) << slurp(dir / "reader.log");

    for (const char* converted : {"lo/hb-dif.csv", "lo/hb-prn.csv", "gn-hb-dif.csv"}) {
        SCOPED_TRACE(converted);
        EXPECT_EQ(csvFigures(dir / converted), report);
    }
    for (const char* converted : {"lo/ha-dif.csv", "lo/ha-prn.csv", "gn-ha-prn.csv"}) {
        SCOPED_TRACE(converted);
        const auto rows = csvFigures(dir / converted);
        ASSERT_EQ(rows.size(), detailFigures.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 5u);
            EXPECT_EQ(rows[r][0], detailFigures[r][0]);
            EXPECT_EQ(rows[r][1], detailFigures[r][1]);  // the date as the report shows it
            EXPECT_EQ(rows[r][2], detailFigures[r][2]);
            // The missing RETURNS of the first row: the DIF file's NA, the comma file's empty item.
            if (r == 0) {
                EXPECT_TRUE(rows[r][3] == "" || rows[r][3] == "NA" || rows[r][3] == "#N/A") << rows[r][3];
            } else {
                EXPECT_EQ(rows[r][3], detailFigures[r][3]);
            }
            EXPECT_EQ(rows[r][4], detailFigures[r][4]);
        }
    }
}

}  // namespace
}  // namespace zolva::examples
