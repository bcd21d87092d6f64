// Tests of the heading services over parsed and sorted requests of the
// sample data: text lines with embedded field values, and the ACROSS value
// texts of each level checked against the data file.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/pagcnt.h"
#include "engine/output/output_passes.h"
#include "platform/engine/report_headings.h"
#include "platform/engine/work_file.h"
#include "tests/engine/table/request_fixture.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine {
namespace {

class ReportHeadingsTest : public testing::RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        output::resetOutputPasses();
    }

    void run(std::vector<std::string> lines)
    {
        lines.insert(lines.begin(), "TABLE FILE SALES");
        lines.emplace_back("END");
        endRequestWorkFile();
        prepare(std::move(lines));
        REQCTL();
        ASSERT_EQ(error(), 0) << terminalText();
        SETSRT();
        GOSORT();
        ASSERT_EQ(error(), 0) << terminalText();
    }

    // The line PSUBTP makes of the stored text line at p, without writing it.
    static std::string textLine(int32_t p)
    {
        std::vector<char> line(400, '#');
        int32_t lines = 0;
        const int32_t n = PSUBTP(p, line, 3, lines, 0);
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(line[0], '#');  // nothing before the line offset
        return n <= 0 ? std::string() : std::string(line.data() + 2, static_cast<size_t>(n));
    }

    // The sample data's records: (region, category) of each.
    static std::vector<std::pair<std::string, std::string>> salesRecords()
    {
        std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
        std::vector<std::pair<std::string, std::string>> records;
        for (std::string line; std::getline(in, line);)
            if (line.size() >= 32)
                records.emplace_back(line.substr(0, 5), line.substr(24, 8));
        return records;
    }
};

TEST_F(ReportHeadingsTest, TextLinesCarryTheValuesOfTheirFields)
{
    run({"HEADING", "\"Page <TABPAGENO of the <REGION> region\"", "SUM UNITS", "BY REGION", "ON REGION SUBHEAD",
         "\"Region <REGION\"", "ON REGION SUBFOOT", "\"Units sold\""});
    output::SORTT();
    engineBlock<PAGCNT>().setPageNumber(3);
    // Regions sort EAST, NORTH, SOUTH, WEST: the first row is EAST's. REGION is
    // A5 and TABPAGENO I5: each value takes its display width.
    EXPECT_EQ(textLine(engineBlock<HDTEXT>().firstHeading()), " Page     3 of the EAST  region");
    const BRKBLK brk = engineBlock<BRKBLK>();
    EXPECT_EQ(textLine(brk.subheadEntry(1).first()), " Region EAST");
    EXPECT_EQ(textLine(brk.subheadEntry(2).first()), " Units sold");
    output::SORTT();
    EXPECT_EQ(textLine(brk.subheadEntry(1).first()), " Region NORTH");
}

TEST_F(ReportHeadingsTest, WrittenTextLinesAreCounted)
{
    run({"HEADING", "\"Sales of <REGION\"", "SUM UNITS", "BY REGION"});
    output::SORTT();
    // Only the lines written from here count (the first request of a run also has the default
    // FILEDEF line).
    setTerminalDestination(TerminalKind::memory);
    std::vector<char> line(400, ' ');
    int32_t lines = 5;
    const int32_t n = PSUBTP(engineBlock<HDTEXT>().firstHeading(), line, 1, lines);
    EXPECT_EQ(n, 14);
    EXPECT_EQ(lines, 6);
    EXPECT_EQ(capturedTerminalLines(), std::vector<std::string>{" Sales of EAST"});
}

TEST_F(ReportHeadingsTest, ALineThatDoesNotFitIsCut)
{
    run({"HEADING", "\"Sales of <REGION\"", "SUM UNITS", "BY REGION"});
    output::SORTT();
    std::vector<char> line(8, ' ');
    int32_t lines = 0;
    EXPECT_EQ(PSUBTP(engineBlock<HDTEXT>().firstHeading(), line, 2, lines, 0), 6);  // " Sales"
    EXPECT_EQ(std::string(line.data(), 8), "  Sales ");
    EXPECT_EQ(PSUBTP(engineBlock<HDTEXT>().firstHeading(), line, 9, lines, 0), 0);
}

TEST_F(ReportHeadingsTest, AcrossValueTextsOfEachLevel)
{
    run({"SUM UNITS", "ACROSS REGION", "ACROSS CATEGORY"});
    const auto records = salesRecords();
    ASSERT_FALSE(records.empty());
    std::set<std::string> regions;
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& [region, category] : records) {
        regions.insert(region);
        pairs.insert({region, category});
    }
    std::string level1, level2;
    for (const auto& r : regions)
        level1 += r;
    for (const auto& [r, c] : pairs)
        level2 += c;

    std::vector<char> place(1024, '.');
    int32_t count = -1;
    EXPECT_EQ(ACRHD(1, count, place), static_cast<int32_t>(level1.size()));
    EXPECT_EQ(count, static_cast<int32_t>(regions.size()));
    EXPECT_EQ(std::string(place.data(), level1.size()), level1);
    EXPECT_EQ(place[level1.size()], '.');

    EXPECT_EQ(ACRHD(2, count, place), static_cast<int32_t>(level2.size()));
    EXPECT_EQ(count, static_cast<int32_t>(pairs.size()));
    EXPECT_EQ(std::string(place.data(), level2.size()), level2);

    // Only whole texts go into a short place; no level 3.
    std::vector<char> small(12, '.');
    EXPECT_EQ(ACRHD(1, count, small), 10);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ACRHD(3, count, place), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(ReportHeadingsTest, CountTitles)
{
    struct Case {
        const char* name;
        int32_t answer;
    };
    const Case cases[] = {{"UNITS", 1}, {"COUNT", 0}, {"  COUNT  ", 0}, {"", 0}, {"COUNTS", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(isCountTitle(c.name), c.answer) << c.name;
}

}  // namespace
}  // namespace zolva::engine
