// The styled print pass over real requests on the sample masters: the request runs through the
// whole engine with a style sheet and a recording driver of fixed metrics, whose writeLine
// gives the texts of each panel's cells and whose rawOutput keeps what the page writer hands on.
#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../table/request_fixture.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "engine/output/print_pass.h"
#include "engine/style/checked_heap.h"
#include "engine/style/driver_table.h"
#include "engine/style/print_pass.h"
#include "engine/style/styled_records.h"
#include "engine/entry_points.h"
#include "engine/table/phases.h"
#include "engine/table/request_driver.h"
#include "platform/engine/define_files.h"
#include "platform/engine/record_reader.h"
#include "platform/engine/report_headings.h"
#include "platform/engine/work_file.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

// What the recording driver saw.
struct Recording {
    int16_t pageWidth = 612;
    int16_t pageHeight = 792;
    std::set<int32_t> measuredInPass;
    std::set<int32_t> writtenInPass;
    std::vector<std::string> output;                      // the texts handed on, in order: "P<panel>[*]|cell|cell..."
    std::vector<std::pair<std::string, int32_t>> placed;  // final-pass lines and the page position after each
    std::vector<std::string> ends;  // final-pass lines as "text>end" per item, end = its right edge in its column
    int32_t viewerLines = 0;        // lines handed to the viewer (sendLine)
};
Recording rec;

int32_t recMeasure(const char* text, int16_t length, SSTEXTATTR& a, SSMEASURE* m, int16_t what)
{
    rec.measuredInPass.insert(blockOf<SSPAGEBLOCK>(ENGSLOTS).pass());
    return testMeasure(text, length, a, m, what);
}
int32_t recPageSize(int16_t* r)
{
    r[0] = rec.pageHeight;
    r[1] = rec.pageWidth;
    for (int i = 2; i < 6; ++i)
        r[i] = 0;
    return 0;
}
// "P<panel>", "*" when the text starts a page, then each printed column's item texts.
int32_t recWriteLine(char* buffer, int16_t room, int16_t panelIndex, int16_t, const SSNODE*)
{
    auto pb = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    rec.writtenInPass.insert(pb.pass());
    const SSPANEL* panel = ssPanel(panelIndex);
    std::string out = "P" + std::to_string(panelIndex) + (pb.newPage() != 0 ? "*" : "");
    for (int32_t n = 1; n <= pb.columns(); ++n) {
        const int32_t bit = n - 1;
        if (panel != nullptr && (panel->columns[bit / 8] & (0x80 >> (bit % 8))) == 0)
            continue;
        for (const SSITEM* i = styleRecord<SSITEM>(ssColumn(n)->items); i != nullptr;
             i = styleRecord<SSITEM>(i->next)) {
            std::string text(ssItemText(*i));
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            out += "|" + text;
        }
    }
    if (pb.pass() == 2) {
        rec.placed.emplace_back(out, pb.vpos());
        std::string ends;
        for (int32_t n = 1; n <= pb.columns(); ++n) {
            int32_t x = 0;
            for (const SSITEM* i = styleRecord<SSITEM>(ssColumn(n)->items); i != nullptr;
                 i = styleRecord<SSITEM>(i->next)) {
                x += i->xOffset + i->width;
                std::string text(ssItemText(*i));
                text.erase(0, text.find_first_not_of(' '));
                text.erase(text.find_last_not_of(' ') + 1);
                if (!text.empty())
                    ends += "|" + text + ">" + std::to_string(x);
                x += i->rightOffset;
            }
        }
        rec.ends.push_back(ends);
    }
    const auto n = std::min<size_t>(out.size(), static_cast<size_t>(room));
    std::memcpy(buffer, out.data(), n);
    return static_cast<int32_t>(n);
}
void recRawOutput(int32_t length, const char* text, int32_t code)
{
    if (code == 5)
        rec.output.emplace_back(text, static_cast<size_t>(length));
}

void recSendLine(int32_t, const char*, int16_t, int16_t)
{
    ++rec.viewerLines;
}

const SSDRIVER& recordingDriver()
{
    static const SSDRIVER d = [] {
        SSDRIVER t = testDriver();
        t.measure = recMeasure;
        t.pageSize = recPageSize;
        t.writeLine = recWriteLine;
        t.rawOutput = recRawOutput;
        t.sendLine = recSendLine;
        return t;
    }();
    return d;
}

void endFiles()
{
    endRequestFiles();
    endRequestWorkFile();
    releaseFileDefinitions();
}

constexpr table::DriverPhases kPhases{
    .REQCTL = REQCTL,
    .FORSET = FORSET,
    .SETSRT = SETSRT,
    .GOSORT = GOSORT,
    .DMINIT = DMINIT,
    .TABPRT = TABPRT,
    .TABACT = TABACT,
    .ssSavePageSetup = table::ssSavePageSetup,
    .ssSelectStyledMode = table::ssSelectStyledMode,
    .ssRestorePageSetup = table::ssRestorePageSetup,
    .releasePartSymbols = table::releasePartSymbols,
    .messageBox = table::showMessageBox,
    .endRequestFiles = endFiles,
};

class PrintPassTest : public engine::testing::RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        saved_ = std::filesystem::current_path();
        scratch_.emplace("zolva-print");
        dir_ = scratch_->path();
        std::filesystem::current_path(dir_);
        ssRegisterDriver(kDriverPostScript, &recordingDriver());
        page().setDefaultKindNoLen(kDriverPostScript);
        page().setDefaultKindLen(kDriverPostScript);
        // The heading exports as the request runner finds them in the loaded library.
        StyledHeadingEntries entries;
        entries.init = [] { return static_cast<void*>(SSHDINIT()); };
        entries.text = [](void* l, const int32_t* n, const char* t, const int16_t* u, const int16_t* k) {
            return SSHDTEXT(static_cast<SSHDCONTEXT*>(l), n, t, u, k);
        };
        entries.data = [](void* l) { return SSHDDATA(static_cast<SSHDCONTEXT*>(l)); };
        entries.end = [](void* l, const int16_t* f, const int16_t* k) {
            return SSHDEND(static_cast<SSHDCONTEXT*>(l), f, k);
        };
        entries.panelLine = SSHDPN;
        entries.zvvb = ZVVB;
        setStyledHeadingEntries(entries);
        setStyleTraceSink([this](std::string_view t) { traces_.emplace_back(t); });
        live_ = ssLiveBlocks();
    }
    void TearDown() override
    {
        EXPECT_EQ(ssLiveBlocks(), live_) << "blocks of the checked heap left live";
        setStyledHeadingEntries({});
        page().setDefaultKindNoLen(0);
        page().setDefaultKindLen(0);
        ssRegisterDriver(kDriverPostScript, nullptr);
        setStyleTraceSink(nullptr);
        std::filesystem::current_path(saved_);
        RequestFixture::TearDown();
    }
    static SSPAGEBLOCK page() { return blockOf<SSPAGEBLOCK>(ENGSLOTS); }

    // Runs the request (TABLE FILE ... without END) under the sheet with the recording driver.
    const Recording& print(std::vector<std::string> lines, const std::string& sheet, Recording given = {})
    {
        std::ofstream("PRINT.STY", std::ios::binary) << sheet;
        lines.push_back("ON TABLE SET STYLESHEET PRINT");
        lines.push_back("END");
        rec = std::move(given);
        prepare(std::move(lines));
        table::DriverState state;
        table::runTableRequest(ENGSLOTS, kPhases, state);
        EXPECT_EQ(error(), 0) << terminalText();
        return rec;
    }

    std::optional<zolva::test::ScratchDir> scratch_;

    std::filesystem::path saved_, dir_;
    std::vector<std::string> traces_;
    int32_t live_ = 0;
};

// The texts whose cells hold the piece.
std::vector<std::string> withCell(const Recording& r, const std::string& piece)
{
    std::vector<std::string> found;
    for (const std::string& t : r.output)
        if (t.find("|" + piece) != std::string::npos)
            found.push_back(t);
    return found;
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const auto& t : texts)
        all += t + "\n";
    return all;
}

const std::vector<std::string> kRegions = {"TABLE FILE SALES", "SUM UNITS BY REGION"};

TEST_F(PrintPassTest, ASqueezedSheetMeasuresInAFirstPassAndWritesOnce)
{
    const struct {
        const char* sheet;
        bool measuringPass;
    } cases[] = {
        {"SQUEEZE=ON, $\nTYPE=REPORT, SIZE=10, $\n", true},
        {"SQUEEZE=OFF, $\nTYPE=REPORT, SIZE=10, $\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        again();
        const Recording& r = print(kRegions, c.sheet);
        EXPECT_EQ(r.measuredInPass.count(1) == 1, c.measuringPass);
        EXPECT_EQ(r.writtenInPass, std::set<int32_t>{2});
        for (const char* region : {"EAST", "NORTH", "SOUTH", "WEST"}) {
            const auto lines = withCell(r, region);
            ASSERT_EQ(lines.size(), 1u) << region << "\n" << joined(r.output);
            EXPECT_NE(lines[0].find("|" + std::string(region) + "|"), std::string::npos) << lines[0];
        }
        EXPECT_EQ(withCell(r, "PAGE").size(), 1u) << joined(r.output);
    }
}

TEST_F(PrintPassTest, EachPageHandsOnItsPanelsInTurnNumberedPagePointPanel)
{
    // Columns of 12-point characters (7.2 points each) on a page 200 points wide: three panels.
    Recording narrow;
    narrow.pageWidth = 200 + 72;
    const Recording& r = print({"TABLE FILE SALES", "SUM UNITS RETURNS UNIT_PRICE REVENUE NET_REVENUE BY REGION"},
                               "SQUEEZE=OFF, LEFTMARGIN=.5, RIGHTMARGIN=.5, $\n", narrow);
    std::vector<int> panels;
    for (const auto& t : r.output)
        panels.push_back(t[1] - '0');
    ASSERT_FALSE(panels.empty());
    EXPECT_TRUE(std::is_sorted(panels.begin(), panels.end())) << joined(r.output);
    EXPECT_EQ(panels.back(), 2) << joined(r.output);
    // Each panel's first text starts a page of its own; its page number carries the panel.
    for (int p = 0; p <= 2; ++p) {
        const auto first = std::find(panels.begin(), panels.end(), p);
        ASSERT_NE(first, panels.end());
        const std::string& text = r.output[static_cast<size_t>(first - panels.begin())];
        EXPECT_EQ(text.rfind("P" + std::to_string(p) + "*", 0), 0u) << text;
        EXPECT_NE(text.find("|1." + std::to_string(p + 1)), std::string::npos) << text;
    }
    // The rows' values, each on its own panel: the regions and units on the first, the revenues
    // on the later ones, in the same order.
    EXPECT_EQ(withCell(r, "EAST|3701").size(), 1u) << joined(r.output);
    EXPECT_EQ(withCell(r, "1043.65|18294.45").size(), 1u) << joined(r.output);
    EXPECT_EQ(withCell(r, "17125.00").size(), 1u) << joined(r.output);
}

TEST_F(PrintPassTest, ATotalLabelWiderThanTheSortColumnsGetsALineOfItsOwn)
{
    // The sub-total's letters are twice as wide as those of the squeezed sort columns.
    const Recording& r = print({"TABLE FILE SALES", "SUM UNITS BY REGION BY CATEGORY", "ON REGION SUBTOTAL"},
                               "SQUEEZE=ON, $\nTYPE=SUBTOTAL, SIZE=24, $\n");
    const std::vector<std::string> labels = withCell(r, "*TOTAL EAST");
    ASSERT_EQ(labels.size(), 1u) << joined(r.output);
    const auto at = std::find(r.output.begin(), r.output.end(), labels[0]);
    ASSERT_NE(at + 1, r.output.end());
    // The label alone, then the line of the totals.
    EXPECT_EQ(std::count(labels[0].begin(), labels[0].end(), '|'), 1) << labels[0];
    EXPECT_EQ((at + 1)->find("TOTAL"), std::string::npos) << *(at + 1);
    EXPECT_NE((at + 1)->find_first_of("0123456789"), std::string::npos) << *(at + 1);
}

TEST_F(PrintPassTest, AHeadingWiderThanThePageEndsInACutMark)
{
    const std::string wide(120, 'W');
    const Recording& r = print({"TABLE FILE SALES", "HEADING", "\"" + wide + "\"", "SUM UNITS BY REGION"},
                               "SQUEEZE=OFF, $\nTYPE=HEADING, SIZE=12, $\n");
    const std::vector<std::string> heading = withCell(r, "WWWW");
    ASSERT_EQ(heading.size(), 1u) << joined(r.output);
    const std::string& text = heading[0];
    EXPECT_EQ(text.substr(text.size() - 2), "|!") << text;
    // What fits of the text and the mark stay within the page's 540 points.
    const size_t kept = std::count(text.begin(), text.end(), 'W');
    EXPECT_LT(kept, wide.size());
    EXPECT_LE((kept + 1) * 12 * 600 / 1000, 540u) << text;
    EXPECT_GT((kept + 2) * 12 * 600 / 1000, 540u) << text;
}

TEST_F(PrintPassTest, ASubHeadingBlockIsNeverSplitOverTwoPages)
{
    // Pages of many heights: wherever a page ends, the three sub-heading lines of a region stay
    // together.
    for (int16_t height = 160; height <= 400; height += 13) {
        SCOPED_TRACE(height);
        again();
        Recording small;
        small.pageHeight = height;
        const Recording& r = print({"TABLE FILE SALES", "SUM UNITS BY REGION BY CATEGORY", "ON REGION SUBHEAD",
                                    "\"Region <REGION\"", "\"second line\"", "\"third line\""},
                                   "SQUEEZE=OFF, $\n", small);
        bool sawBlock = false;
        for (size_t i = 0; i < r.output.size(); ++i) {
            if (r.output[i].find("|Region") == std::string::npos)
                continue;
            sawBlock = true;
            ASSERT_LT(i + 2, r.output.size());
            EXPECT_NE(r.output[i + 1].find("second line"), std::string::npos) << joined(r.output);
            EXPECT_NE(r.output[i + 2].find("third line"), std::string::npos) << joined(r.output);
            EXPECT_EQ(r.output[i + 1].find('*'), std::string::npos) << r.output[i + 1];
            EXPECT_EQ(r.output[i + 2].find('*'), std::string::npos) << r.output[i + 2];
        }
        EXPECT_TRUE(sawBlock) << joined(r.output);
    }
}

// A row of OVER lines that would not fit the rest of the page body starts the next page, whole,
// and shows its sort values again there, though the row above on the last page was of its group.
TEST_F(PrintPassTest, AnOverRowThatWouldNotFitStartsTheNextPageWithItsSortValues)
{
    int32_t breaksInGroups = 0;
    for (int16_t height = 240; height <= 640; height += 23) {
        SCOPED_TRACE(height);
        again();
        Recording small;
        small.pageHeight = height;
        const Recording& r =
            print({"TABLE FILE SALES", "SUM UNITS OVER RETURNS BY REGION BY CATEGORY"}, "SQUEEZE=OFF, $\n", small);
        const int32_t body = page().bodyHeight();
        std::string all;
        for (const auto& [text, top] : r.placed)
            all += text + " @" + std::to_string(top) + "\n";
        std::string region;  // the region of the last row
        int32_t rows = 0;
        for (size_t i = 3; i < r.placed.size(); ++i) {
            // The second OVER line: on the page of the first, and inside the body.
            if (r.placed[i].first.find("|RETU") == std::string::npos)
                continue;
            ++rows;
            const auto& [first, firstTop] = r.placed[i - 1];
            const int32_t bottom = r.placed[i].second + (r.placed[i].second - firstTop);
            EXPECT_GT(r.placed[i].second, firstTop) << all;
            EXPECT_LE(bottom, body) << all;
            const bool pageTop = r.placed[i - 3].first.find("|REGION|CATEGORY") != std::string::npos;
            const size_t bar = first.find('|');
            ASSERT_NE(bar, std::string::npos) << first;
            const std::string key = first.substr(bar + 1, first.find('|', bar + 1) - bar - 1);
            if (pageTop) {
                EXPECT_FALSE(key.empty()) << "a page begins without its sort values:\n" << all;
                if (key == region)
                    ++breaksInGroups;
            }
            if (!key.empty())
                region = key;
        }
        EXPECT_EQ(rows, 20) << all;
    }
    EXPECT_GT(breaksInGroups, 0);
}

// A floating "$" stands at the left of its column, an item of its own; the digits stay right-
// aligned with those of the other rows, a credit sign after them.
TEST_F(PrintPassTest, AFloatingDollarIsAnItemAtTheColumnsLeft)
{
    const Recording& r =
        print({"TABLE FILE LEDGER", "PRINT AMOUNT/P15.2M AMOUNT/P15.2MCR", "BY BRANCH", "IF RECORDLIMIT EQ 3"},
              "SQUEEZE=OFF, $\n");
    std::string all;
    for (const std::string& e : r.ends)
        all += e + "\n";
    std::vector<std::string> prices, losses;
    for (const std::string& e : r.ends) {
        // A minus sign before the "$" leaves it in the text (MARKET's plain column).
        const size_t dollar = e.find("|$>");
        if (dollar == std::string::npos || e.find("MARKET") != std::string::npos)
            continue;
        // |$>end|digits>end|$>end|digits>end|CR>end (the branch cell before, when shown)
        const size_t digits = e.find('|', dollar + 1);
        ASSERT_NE(digits, std::string::npos) << all;
        const std::string price = e.substr(digits + 1, e.find('|', digits + 1) - digits - 1);
        EXPECT_EQ(price.find('$'), std::string::npos) << all;
        prices.push_back(price.substr(price.find('>')));
        const size_t second = e.find("|$>", digits);
        ASSERT_NE(second, std::string::npos) << all;
        const size_t lossDigits = e.find('|', second + 1);
        const std::string loss = e.substr(lossDigits + 1, e.find('|', lossDigits + 1) - lossDigits - 1);
        losses.push_back(loss.substr(loss.find('>')));
    }
    ASSERT_EQ(prices.size(), 2u) << all;
    // The credit row: its "$" stands on its own, the digits end where the others' do, " CR" after.
    const auto credit = std::find_if(r.ends.begin(), r.ends.end(),
                                     [](const std::string& e) { return e.find("|21,703.95>") != std::string::npos; });
    ASSERT_NE(credit, r.ends.end()) << all;
    EXPECT_NE(credit->find("|$>7|21,703.95" + losses[0] + "|CR>"), std::string::npos) << all;
    EXPECT_NE(credit->find("|-$21703.95>"), std::string::npos) << all;
    for (size_t i = 1; i < prices.size(); ++i) {
        EXPECT_EQ(prices[i], prices[0]) << all;
        EXPECT_EQ(losses[i], losses[0]) << all;
    }
}

// A column of a given squeeze width keeps what the driver's fitting measure lets in: a text the
// characters that fit with "!" in the last place.
TEST_F(PrintPassTest, ASqueezeWidthCutsByTheFittingMeasure)
{
    // 10-point characters 6 points wide: 0.5 inches (36 points) hold 6.
    const Recording& r = print({"TABLE FILE SALES", "PRINT CITY UNIT_PRICE BY REGION", "IF RECORDLIMIT EQ 3"},
                               "TYPE=REPORT, SIZE=10, $\nTYPE=REPORT, COLUMN=CITY, SQUEEZE=0.5, $\n");
    const std::string all = joined(r.output);
    EXPECT_EQ(withCell(r, "CALDE!").size(), 1u) << all;
    EXPECT_EQ(withCell(r, "PORT !").size(), 2u) << all;
    EXPECT_EQ(withCell(r, "9.90").size(), 1u) << all;
}

TEST_F(PrintPassTest, AcrossValuesStandOverTheirColumns)
{
    const Recording& r = print({"TABLE FILE SALES", "SUM UNITS ACROSS REGION BY CATEGORY"}, "SQUEEZE=ON, $\n");
    // The value line: a blank cell over the sort column, then one value per ACROSS column.
    EXPECT_EQ(withCell(r, "EAST|NORTH|SOUTH|WEST").size(), 1u) << joined(r.output);
    EXPECT_EQ(withCell(r, "COMPUTER|137|219|196|281").size(), 1u) << joined(r.output);
}

TEST_F(PrintPassTest, EachOverLineOfARowIsALineOfItsOwn)
{
    const Recording& r =
        print({"TABLE FILE SALES", "SUM UNITS OVER RETURNS OVER UNIT_PRICE BY REGION"}, "SQUEEZE=OFF, $\n");
    const auto first = withCell(r, "EAST");
    ASSERT_EQ(first.size(), 1u) << joined(r.output);
    const auto at = std::find(r.output.begin(), r.output.end(), first[0]);
    ASSERT_LT(at + 2, r.output.end());
    EXPECT_NE(at->find("3701"), std::string::npos) << *at;
    EXPECT_NE((at + 1)->find("RETURNS"), std::string::npos) << *(at + 1);
    EXPECT_NE((at + 1)->find("34"), std::string::npos) << *(at + 1);
    EXPECT_NE((at + 2)->find("1043.65"), std::string::npos) << *(at + 2);
}

TEST_F(PrintPassTest, WithoutTheViewerTheWindowsKindWritesPlainTextLines)
{
    // A page length is set: the lines go to the text line writer, as plain text, never as the
    // driver's display records.
    ssRegisterDriver(kDriverWindows, &recordingDriver());
    page().setDefaultKindNoLen(kDriverWindows);
    page().setDefaultKindLen(kDriverWindows);
    blockOf<SETPAR>(ENGSLOTS).setViewerOutput(1);
    blockOf<SETPAR>(ENGSLOTS).setPageLength(66);
    const Recording& r = print(kRegions, "SQUEEZE=OFF, $\n");
    blockOf<SETPAR>(ENGSLOTS).setViewerOutput(0);
    ssRegisterDriver(kDriverWindows, nullptr);
    EXPECT_TRUE(r.writtenInPass.empty());
    EXPECT_EQ(r.viewerLines, 0);
    EXPECT_TRUE(printed({"EAST", "3701"})) << terminalText();
    EXPECT_TRUE(printed({"REGION", "Sold"})) << terminalText();
    EXPECT_FALSE(printed({"P0"})) << terminalText();
}

// Under hold code 13 the plain text lines are appended, each after seven blanks, to the HOLD
// name's .WP file, behind what it held; none reaches the terminal.
TEST_F(PrintPassTest, HoldCodeThirteenAppendsThePlainLinesToTheWpFile)
{
    std::ofstream("WPOUT.WP", std::ios::binary) << "EARLIER\n";
    // The code is set once the request is parsed, when the driver is asked for its page.
    static const SSDRIVER appending = [] {
        SSDRIVER d = recordingDriver();
        d.pageSize = [](int16_t* r) {
            blockOf<HOLDBLK>(ENGSLOTS).setHoldFormatCode(13);
            blockOf<HLDNAM>(ENGSLOTS).setHoldName("WPOUT");
            return recPageSize(r);
        };
        return d;
    }();
    ssRegisterDriver(kDriverWindows, &appending);
    page().setDefaultKindNoLen(kDriverWindows);
    page().setDefaultKindLen(kDriverWindows);
    blockOf<SETPAR>(ENGSLOTS).setViewerOutput(1);
    blockOf<SETPAR>(ENGSLOTS).setPageLength(66);
    print(kRegions, "SQUEEZE=OFF, $\n");
    blockOf<SETPAR>(ENGSLOTS).setViewerOutput(0);
    ssRegisterDriver(kDriverWindows, nullptr);
    std::ifstream in("WPOUT.WP", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], "EARLIER");
    bool east = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with("       ")) << lines[i];
        east = east || (lines[i].find("EAST") != std::string::npos && lines[i].find("3701") != std::string::npos);
    }
    EXPECT_TRUE(east);
    EXPECT_FALSE(printed({"EAST", "3701"})) << terminalText();
}

// A number that does not fit its column's squeeze width prints as the "*" that fit, for every
// kind of number: an integer, a double, a packed and a date field, and a DEFINE field.
TEST_F(PrintPassTest, ANumberWiderThanItsSqueezeWidthPrintsAsAsterisks)
{
    struct Case {
        const char* file;
        const char* field;
        const char* squeeze;  // inches
        const char* whole;    // a value that fits a wide column
        const char* cut;
    };
    // 10-point characters 6 points wide: 0.25 inches (18 points) hold 3.
    const Case cases[] = {
        {"SALES", "UNIT_PRICE", "0.25", "9.90", "***"},      {"SALES", "UNITS", "0.125", "19", "*"},
        {"LEDGER", "AMOUNT", "0.5", "3000.00", "******"},    {"SALES", "REVENUE", "0.25", "188.10", "***"},
        {"SALES", "SALE_DATE", "0.25", "1995/01/01", "***"},
    };
    for (const Case& c : cases) {
        if (&c != &cases[0])
            again();
        const std::string file = std::string("TABLE FILE ") + c.file;
        const std::string line =
            std::string("PRINT ") + c.field + (file.ends_with("SALES") ? " BY CITY" : " BY ACCOUNT");
        const Recording& wide = print({file, line, "IF RECORDLIMIT EQ 1"}, "TYPE=REPORT, SIZE=10, $\n");
        ASSERT_EQ(withCell(wide, c.whole).size(), 1u) << c.field << ": " << joined(wide.output);
        again();
        const Recording& r =
            print({file, line, "IF RECORDLIMIT EQ 1"}, std::string("TYPE=REPORT, SIZE=10, $\nTYPE=REPORT, COLUMN=") +
                                                           c.field + ", SQUEEZE=" + c.squeeze + ", $\n");
        const std::string all = joined(r.output);
        EXPECT_EQ(withCell(r, c.whole).size(), 0u) << c.field << ": " << all;
        EXPECT_EQ(withCell(r, c.cut).size(), 1u) << c.field << ": " << all;
    }
}

}  // namespace
}  // namespace zolva::engine::style::testing
