// The styled column layout of real requests over the sample masters: the request runs through
// parse, format set-up, sort and retrieval with a style sheet and the test driver; in place of
// the print pass the column set-up and the style application run, and the layout is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../table/request_fixture.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/column_setup.h"
#include "engine/style/driver_table.h"
#include "engine/style/style_tree.h"
#include "engine/style/styled_records.h"
#include "engine/entry_points.h"
#include "engine/table/phases.h"
#include "engine/table/request_driver.h"
#include "platform/engine/define_files.h"
#include "platform/engine/record_reader.h"
#include "platform/engine/work_file.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

// What the layout step is given and what it keeps.
struct LayoutRun {
    int32_t pageWidth = 1000;
    int16_t repeatCols = 0;
    std::map<int16_t, int16_t> measured;  // widths of squeezed columns from a measuring pass
    bool active = false;
    int16_t setUp = -1;
    int16_t applied = -1;
    std::vector<SSCOLUMN> columns;
    std::vector<ColDesc> descs;
    std::vector<int16_t> order;  // records in display order
    std::vector<std::vector<int16_t>> panels;
    std::vector<SSNODE> nodes;          // the tree after the set-up, in pre-order
    std::vector<SSOPERAND> operands;    // the first operand of each node's condition (item -1: none)
    std::vector<int16_t> levelHeights;  // sub-heading and sub-footing heights of levels 0 ... 32
    int16_t tabFootHeight = 0;
    std::vector<std::string> firstTitles;  // the text of each column's first title piece
    std::optional<int16_t> fixedCol;       // the fixed field column (from 0), when given
    std::vector<SSPANEL> panelRecords;
    int16_t groupStart = 0;
    std::function<void()> beforeSetUp;  // runs on the parsed sheet before the set-up
    std::vector<int32_t> imageCounts;   // images of each node after the set-up, in pre-order
};
LayoutRun run;

void keepNodes(const SSNODE& node)
{
    run.nodes.push_back(node);
    int32_t images = 0;
    for (StyleLink l = node.image; l != 0; l = styleRecord<SSIMAGE>(l)->next)
        ++images;
    run.imageCounts.push_back(images);
    const SSCONDITION* condition = styleRecord<SSCONDITION>(node.condition);
    run.operands.push_back(condition != nullptr ? condition->operand[0] : SSOPERAND{{}, -1, 0, 0, 0});
    for (StyleLink c = node.firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling)
        keepNodes(*styleRecord<SSNODE>(c));
}

void layOut()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    run.active = page.active() != 0;
    if (!run.active)
        return;
    page.setPageWidth(run.pageWidth);
    page.setRepeatCols(run.repeatCols);
    if (run.beforeSetUp)
        run.beforeSetUp();
    run.setUp = ssSetUpColumns();
    if (run.setUp == 0) {
        for (const auto& [n, width] : run.measured)
            ssColumn(n)->width = width;
        if (run.fixedCol) {
            page.setHasFixedCol(1);
            page.setFixedCol(*run.fixedCol);
            page.setFixedIsField(1);
        }
        run.applied = ssApplyStyles();
    }
    for (int16_t n = 1; n <= page.columns(); ++n)
        run.columns.push_back(*ssColumn(n));
    for (int16_t i = 0; i < page.descCount(); ++i)
        run.descs.push_back(*ssColDesc(i));
    run.order.assign(static_cast<size_t>(page.columns()), 0);
    for (int16_t n = 1; n <= page.columns(); ++n)
        run.order[static_cast<size_t>(ssColumn(n)->displayIndex)] = n;
    for (int32_t p = 0; run.applied == 0 && p < page.panelCount(); ++p) {
        std::vector<int16_t> in;
        for (int16_t n = 1; n <= page.columns(); ++n)
            if (testBit(std::as_bytes(std::span(ssPanel(p)->columns)), n))
                in.push_back(n);
        run.panels.push_back(in);
        run.panelRecords.push_back(*ssPanel(p));
    }
    run.groupStart = page.groupStart();
    page.setHasFixedCol(0);
    if (const SSNODE* root = styleRecord<SSNODE>(page.root()); root != nullptr)
        keepNodes(*root);
    if (const auto* h = reinterpret_cast<const int16_t*>(ssBytes(page.levelHeights(), 2 * 2 * kLevelHeightLevels));
        h != nullptr)
        run.levelHeights.assign(h, h + 2 * kLevelHeightLevels);
    run.tabFootHeight = page.tabFootHeight();
    for (const SSCOLUMN& c : run.columns) {
        const int16_t length = c.titleCount == 0 ? 0 : c.titleLens[0];
        const char* text = length <= 0 ? nullptr : reinterpret_cast<const char*>(ssBytes(c.titleTexts[0], length));
        run.firstTitles.emplace_back(text == nullptr ? "" : std::string(text, static_cast<size_t>(length)));
    }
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
    .TABPRT = layOut,
    .TABACT = TABACT,
    .ssSavePageSetup = table::ssSavePageSetup,
    .ssSelectStyledMode = table::ssSelectStyledMode,
    .ssRestorePageSetup = table::ssRestorePageSetup,
    .releasePartSymbols = table::releasePartSymbols,
    .messageBox = table::showMessageBox,
    .endRequestFiles = endFiles,
};

class RequestLayoutTest : public engine::testing::RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        saved_ = std::filesystem::current_path();
        scratch_.emplace("zolva-layout");
        dir_ = scratch_->path();
        std::filesystem::current_path(dir_);
        ssRegisterDriver(kDriverPostScript, &testDriver());
        page().setDefaultKindNoLen(kDriverPostScript);
        page().setDefaultKindLen(kDriverPostScript);
        setStyleTraceSink([this](std::string_view t) { traces_.emplace_back(t); });
        live_ = ssLiveBlocks();
    }
    void TearDown() override
    {
        EXPECT_EQ(ssLiveBlocks(), live_) << "blocks of the checked heap left live";
        page().setDefaultKindNoLen(0);
        page().setDefaultKindLen(0);
        ssRegisterDriver(kDriverPostScript, nullptr);
        setStyleTraceSink(nullptr);
        std::filesystem::current_path(saved_);
        RequestFixture::TearDown();
    }
    static SSPAGEBLOCK page() { return blockOf<SSPAGEBLOCK>(ENGSLOTS); }

    // Runs the request lines (TABLE FILE ... without END) with the sheet, laid out as given.
    const LayoutRun& layOutRequest(std::vector<std::string> lines, const std::string& sheet, LayoutRun given = {})
    {
        if (sheet.find('$') != std::string::npos)
            std::ofstream("LAYOUT.STY", std::ios::binary) << sheet;
        lines.push_back("ON TABLE SET STYLESHEET " +
                        std::string(sheet.find('$') != std::string::npos ? "LAYOUT" : sheet));
        lines.push_back("END");
        run = std::move(given);
        prepare(std::move(lines));
        table::DriverState state;
        table::runTableRequest(ENGSLOTS, kPhases, state);
        EXPECT_TRUE(run.active) << terminalText();
        return run;
    }

    std::optional<zolva::test::ScratchDir> scratch_;

    std::filesystem::path saved_, dir_;
    std::vector<std::string> traces_;
    int32_t live_ = 0;
};

// The node of the sheet that declares the size, after the set-up; nullptr when dropped.
const SSNODE* nodeOfSize(const LayoutRun& r, int16_t size)
{
    for (const SSNODE& n : r.nodes)
        if (n.text.size == size)
            return &n;
    return nullptr;
}

// Columns: 1 CATEGORY, 2 RETURNS, 3 UNIT_PRICE (REGION and UNITS are not printed).
const std::vector<std::string> kNoPrintRequest = {"TABLE FILE SALES",
                                                  "SUM UNITS NOPRINT RETURNS UNIT_PRICE BY REGION NOPRINT BY CATEGORY"};

TEST_F(RequestLayoutTest, ColumnReferencesReachTheirColumnsPastNoPrintFields)
{
    struct Case {
        const char* reference;
        int16_t column;
    };
    const Case cases[] = {
        {"B2", 1},           {"B1", kNoColumn}, {"C3", 3},
        {"C2", 2},           {"C1", kNoColumn}, {"P2", 2},
        {"RETURNS", 2},      {"UNIT_PRICE", 3}, {"REGION", kNoColumn},
        {"CITY", kNoColumn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        again();
        const LayoutRun& r =
            layOutRequest(kNoPrintRequest, std::string("TYPE=DATA, COLUMN=") + c.reference + ", SIZE=20, $\n");
        ASSERT_EQ(r.setUp, 0);
        ASSERT_NE(nodeOfSize(r, 20), nullptr);
        EXPECT_EQ(nodeOfSize(r, 20)->selector[kSelColumn], c.column);
    }
    // The print number of CATEGORY is 2: the NOPRINT sort field before it counts.
    ASSERT_EQ(run.descs.size(), 5u);
    EXPECT_EQ(run.descs[1].number, 2);
    EXPECT_EQ(run.descs[1].column, 0);
    EXPECT_EQ(run.descs[2].column, -1);
    // B2's size reaches CATEGORY's width in the layout: eight "W" of 20 points.
    again();
    const LayoutRun& r = layOutRequest(kNoPrintRequest, "TYPE=DATA, COLUMN=B2, SIZE=20, $\n");
    EXPECT_EQ(r.columns[0].width, 96);
    // RETURNS: its title of seven characters is wider than its I3.
    EXPECT_EQ(r.columns[1].width, 50);
}

// A reformatted field is printed from a copy of its own in the new format: a reference by the
// field's name reaches that printed column, in a summary and a detail report, for every type.
TEST_F(RequestLayoutTest, AFieldsNameReachesItsReformattedColumn)
{
    struct Case {
        const char* request;
        const char* reference;
        int16_t column;
    };
    const Case cases[] = {
        {"PRINT UNIT_PRICE/P7.2 BY REGION", "UNIT_PRICE", 2},
        {"PRINT CATEGORY UNIT_PRICE/P7.2 UNITS BY REGION", "UNIT_PRICE", 3},
        {"SUM UNITS/P9 UNIT_PRICE BY REGION", "UNITS", 2},
        {"PRINT CITY/A4 BY REGION", "CITY", 2},
        {"PRINT SALE_DATE/I8DMYY BY REGION", "SALE_DATE", 2},
        {"PRINT RETURNS/I5 BY REGION", "RETURNS", 2},
        {"SUM AVE.UNIT_PRICE/D9.3 UNIT_PRICE BY REGION", "AVE.UNIT_PRICE", 2},
        // The second use of a name, the first reformatted: the occurrence counts both.
        {"PRINT UNIT_PRICE/P7.2 UNIT_PRICE BY REGION", "UNIT_PRICE(2)", 3},
        // Typed by its alias or the start of its name: the copy is named so.
        {"PRINT PRICE/P7.2 BY REGION", "UNIT_PRICE", 2},
        {"PRINT UNIT_P/P7.2 BY REGION", "UNIT_PRICE", 2},
        {"PRINT UNIT_PRICE/P7.2 BY REGION", "UNITS", kNoColumn},
        // A field left out with NOPRINT stays without a column, whatever follows it.
        {"PRINT UNITS NOPRINT AND COMPUTE DOUBLE/I6 = UNITS * 2; BY REGION", "UNITS", kNoColumn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " / " + c.reference);
        again();
        const LayoutRun& r = layOutRequest({"TABLE FILE SALES", c.request},
                                           std::string("TYPE=DATA, COLUMN=") + c.reference + ", SIZE=20, $\n");
        ASSERT_EQ(r.setUp, 0);
        ASSERT_NE(nodeOfSize(r, 20), nullptr);
        EXPECT_EQ(nodeOfSize(r, 20)->selector[kSelColumn], c.column);
    }
}

TEST_F(RequestLayoutTest, WhenOperandsCompareTheFieldsFirstReportColumn)
{
    struct Case {
        const char* operand;
        int16_t item;  // -1: the declaration is dropped
    };
    const Case cases[] = {
        {"RETURNS GT 0", 3},
        {"UNITS GT 0", 2},
        {"C3 GT 0", 4},
        {"B2 EQ 'FOOD'", 1},
        {"CITY EQ 'X'", -1},
        {"B1 EQ 'X'", -1},
        {"C9 GT 0", -1},
        // An alphanumeric column compares only with a quoted text or another column.
        {"B2 EQ 0", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand);
        again();
        const LayoutRun& r = layOutRequest(
            kNoPrintRequest, std::string("TYPE=DATA, COLUMN=UNIT_PRICE, WHEN=") + c.operand + ", SIZE=20, $\n");
        ASSERT_EQ(r.setUp, 0);
        const SSNODE* node = nodeOfSize(r, 20);
        if (c.item < 0) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->selector[kSelType], 1);
        EXPECT_EQ(node->selector[kSelColumn], 3);
        const SSOPERAND& operand = r.operands[static_cast<size_t>(node - r.nodes.data())];
        EXPECT_EQ(operand.item, c.item);
        if (std::string_view(c.operand).starts_with("RETURNS")) {
            // I3: a 32-bit integer.
            EXPECT_EQ(operand.type, 1);
            EXPECT_EQ(operand.length, 4);
        }
    }
}

TEST_F(RequestLayoutTest, SequenceOrdersTheColumns)
{
    struct Case {
        const char* request;
        const char* sheet;
        std::vector<int16_t> order;
    };
    const Case cases[] = {
        {"SUM UNITS BY REGION BY CATEGORY", "TYPE=REPORT, COLUMN=P3, SEQUENCE=1, $\n", {3, 1, 2}},
        // The sample sheet: B1 first, C1 second, the others after them in column order.
        {"SUM UNITS RETURNS BY REGION BY CATEGORY", "SALES", {1, 3, 2, 4}},
        // Neither B1 nor C1 is printed: nothing is reordered.
        {"SUM UNITS NOPRINT RETURNS UNIT_PRICE BY REGION NOPRINT BY CATEGORY", "SALES", {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        again();
        const LayoutRun& r = layOutRequest({"TABLE FILE SALES", c.request}, c.sheet);
        ASSERT_EQ(r.applied, 0);
        EXPECT_EQ(r.order, c.order);
    }
}

TEST_F(RequestLayoutTest, TheListCounterAloneShiftsTheSortLevels)
{
    struct Case {
        const char* verb;
        int16_t by;
    };
    // PRINT's not printed counter alone in the first level; behind a BY field; LIST's printed one.
    const Case cases[] = {{"PRINT UNITS", 2}, {"PRINT UNITS BY REGION", 1}, {"LIST UNITS", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        again();
        const LayoutRun& r = layOutRequest({"TABLE FILE SALES", c.verb}, "TYPE=SUBTOTAL, BY=1, SIZE=20, $\n");
        ASSERT_NE(nodeOfSize(r, 20), nullptr);
        EXPECT_EQ(nodeOfSize(r, 20)->selector[kSelBy], c.by);
    }
}

TEST_F(RequestLayoutTest, WidthsAndPositionsOfTheRequestsColumns)
{
    // The test driver's 12-point font: a character is 7.2 points.
    const LayoutRun& r = layOutRequest(
        {"TABLE FILE SALES", "SUM UNIT_PRICE/D12.2R UNIT_PRICE/D12.2B UNIT_PRICE/D12.2 BY REGION"}, "TYPE=REPORT, $\n");
    ASSERT_EQ(r.applied, 0);
    ASSERT_EQ(r.columns.size(), 4u);
    // Credit: the sign part is three characters; brackets: one.
    EXPECT_EQ(r.columns[1].signWidth, 21);
    EXPECT_EQ(r.columns[1].width, 64 + 21);
    EXPECT_EQ(r.columns[2].signWidth, 7);
    EXPECT_EQ(r.columns[2].width, 79 + 7);
    EXPECT_EQ(r.columns[3].width, 86);
    EXPECT_EQ(r.columns[1].rightGap, 14);

    struct Case {
        const char* request;
        int16_t column;
        int16_t x;
    };
    // IN n puts the column n - 1 characters from the left edge of the panel.
    const Case cases[] = {
        {"SUM UNITS BY REGION IN 1", 1, 0},
        {"SUM UNITS BY REGION IN 3", 1, 14},
        {"SUM UNITS BY REGION IN 20", 1, 136},
        {"SUM UNITS IN 40 BY REGION", 2, 280},
        // A position behind the columns before it: the column follows them (REGION's title is
        // 43 points wide).
        {"SUM UNITS IN 2 BY REGION", 2, 57},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        again();
        const LayoutRun& p = layOutRequest({"TABLE FILE SALES", c.request}, "TYPE=REPORT, $\n");
        ASSERT_EQ(p.applied, 0);
        EXPECT_EQ(p.columns[static_cast<size_t>(c.column - 1)].x, c.x);
    }
}

TEST_F(RequestLayoutTest, SqueezedColumnsKeepTheirMeasuredWidth)
{
    struct Case {
        const char* sheet;
        int16_t width;
    };
    const Case cases[] = {
        // UNITS is I5, 36 points by its FORMAT; the measuring pass found 20.
        {"TYPE=REPORT, COLUMN=P2, SQUEEZE=ON, $\n", 20},
        {"TYPE=REPORT, COLUMN=P2, SQUEEZE=.75, $\n", 54},
        {"TYPE=REPORT, COLUMN=P2, SQUEEZE=OFF, $\n", 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        again();
        LayoutRun given;
        given.measured = {{2, 20}};
        const LayoutRun& r = layOutRequest({"TABLE FILE SALES", "SUM UNITS AS 'U' BY REGION"}, c.sheet, given);
        ASSERT_EQ(r.applied, 0);
        EXPECT_EQ(r.columns[1].width, c.width);
    }
}

TEST_F(RequestLayoutTest, PanelsOfTheReport)
{
    // REGION 43, CATEGORY 57, UNITS 36, RETURNS 50 points (their titles), gaps of 14: 228
    // points without the last gap.
    struct Case {
        const char* name;
        int32_t pageWidth;
        int16_t repeatCols;
        std::vector<std::vector<int16_t>> panels;
        const char* message;
    };
    const Case cases[] = {
        {"exactly page-wide: one panel", 228, 0, {{1, 2, 3, 4}}, nullptr},
        {"a point less: two",
         227,
         0,
         {{1, 2, 3}, {4}},
         "(ZOL3218) THE REPORT NEEDS SEVERAL PANELS, TOTAL WIDTH 2.97 INCHES"},
        {"repeatCols -1 repeats both sort columns", 200, -1, {{1, 2, 3}, {1, 2, 4}}, "(ZOL3218)"},
        {"the sort columns alone too wide: none repeated", 110, -1, {{1}, {2, 3}, {4}}, "(ZOL3218)"},
        {"a column wider than the page is cut",
         50,
         0,
         {{1}, {2}, {3}, {4}},
         "(ZOL3210) COLUMN 2 IS WIDER THAN THE PAGE AND IS CUT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        LayoutRun given;
        given.pageWidth = c.pageWidth;
        given.repeatCols = c.repeatCols;
        const LayoutRun& r =
            layOutRequest({"TABLE FILE SALES", "SUM UNITS RETURNS BY REGION BY CATEGORY"}, "TYPE=REPORT, $\n", given);
        ASSERT_EQ(r.applied, 0);
        EXPECT_EQ(r.panels, c.panels);
        if (c.message == nullptr)
            EXPECT_FALSE(printed({"(ZOL32"})) << terminalText();
        else
            EXPECT_TRUE(printed({c.message})) << terminalText();
        EXPECT_FALSE(printed({"(ZOL3212)"})) << terminalText();
    }
}

TEST_F(RequestLayoutTest, AcrossColumnsAreLaidOutOncePerValue)
{
    // Four regions, two columns under each: records 2-9 after CATEGORY.
    const LayoutRun& r =
        layOutRequest({"TABLE FILE SALES", "SUM UNITS RETURNS BY CATEGORY ACROSS REGION"},
                      "SQUEEZE=OFF, $\nTYPE=ACROSSVALUE, SIZE=40, $\nTYPE=DATA, COLUMN=C3, SIZE=10, $\n");
    ASSERT_EQ(r.applied, 0);
    ASSERT_EQ(r.columns.size(), 9u);
    ASSERT_EQ(r.descs.size(), 9u);
    for (int16_t n = 2; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const SSCOLUMN& c = r.columns[static_cast<size_t>(n - 1)];
        EXPECT_EQ(c.acrossCount, n - 1);
        EXPECT_EQ(c.acrossOffset, n % 2 == 0 ? 1 : 2);
        EXPECT_EQ(c.fieldKey, rtFieldLookup(n % 2 == 0 ? "UNITS" : "RETURNS", 1, 0));
        EXPECT_EQ((c.flags & kColAcrossFirst) != 0, n % 2 == 0);
        EXPECT_EQ((c.flags & kColAcrossLast) != 0, n % 2 == 1);
        EXPECT_EQ((c.flags & kColReplicated) != 0, n > 3);
    }
    // C3 is the second region's UNITS.
    ASSERT_NE(nodeOfSize(r, 10), nullptr);
    EXPECT_EQ(nodeOfSize(r, 10)->selector[kSelColumn], 4);
    // A region is five "W" of 40 points, 120: each group of 36 + 14 + 50 points widens by 20
    // in the gap after its last column.
    EXPECT_EQ(r.columns[2].rightGap, 14 + 20);
    EXPECT_EQ(r.columns[3].x, 71 + 36 + 14 + 50 + 34);

    // The order of the ACROSS columns is the ACROSS values': SEQUENCE on one stops the layout.
    again();
    const LayoutRun& q = layOutRequest({"TABLE FILE SALES", "SUM UNITS BY CATEGORY ACROSS REGION"},
                                       "TYPE=REPORT, COLUMN=C1, SEQUENCE=1, $\n");
    EXPECT_EQ(q.setUp, 3220);
    // The set-up gives the message back; the print pass issues it, once.
    EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).messageNumber(), 3220);
    EXPECT_FALSE(printed({"(ZOL3220)"})) << terminalText();
    // So does SEQUENCE on a column that repeats line by line (OVER); a sort column may have one.
    for (const auto& [sheet, result] : std::vector<std::pair<std::string, int16_t>>{
             {"TYPE=REPORT, COLUMN=C1, SEQUENCE=1, $\n", 3220}, {"TYPE=REPORT, COLUMN=B1, SEQUENCE=2, $\n", 0}}) {
        SCOPED_TRACE(sheet);
        again();
        EXPECT_EQ(layOutRequest({"TABLE FILE SALES", "SUM UNITS OVER RETURNS BY CATEGORY"}, sheet).setUp, result);
    }

    // ROW-TOTAL adds a fifth group of row-total columns, outside the A count.
    again();
    const LayoutRun& t = layOutRequest({"TABLE FILE SALES", "SUM UNITS BY CATEGORY ACROSS REGION ROW-TOTAL"},
                                       "TYPE=DATA, COLUMN=ROWTOTAL, SIZE=10, $\n");
    ASSERT_EQ(t.columns.size(), 6u);
    ASSERT_NE(nodeOfSize(t, 10), nullptr);
    EXPECT_EQ(nodeOfSize(t, 10)->selector[kSelColumn], 6);
    EXPECT_NE(t.columns[5].flags & kColRowTotal, 0);
    EXPECT_EQ(t.columns[5].acrossCount, 0);
    EXPECT_EQ(t.columns[4].flags & kColRowTotal, 0);
}

TEST_F(RequestLayoutTest, AnAcrossValueGroupStaysOnOnePanel)
{
    // CATEGORY 57 + 14, then groups of UNITS 36 + 14 + RETURNS 50 (+ 14): the second region's
    // UNITS alone would fit beside the first group on a page of 250 points; its group does not.
    LayoutRun given;
    given.pageWidth = 250;
    const LayoutRun& r =
        layOutRequest({"TABLE FILE SALES", "SUM UNITS RETURNS BY CATEGORY ACROSS REGION"}, "TYPE=REPORT, $\n", given);
    ASSERT_EQ(r.applied, 0);
    const std::vector<std::vector<int16_t>> panels = {{1, 2, 3}, {4, 5, 6, 7}, {8, 9}};
    EXPECT_EQ(r.panels, panels);
}

TEST_F(RequestLayoutTest, TitlesWidenTheirColumns)
{
    const LayoutRun& r = layOutRequest({"TABLE FILE SALES", "SUM UNITS AS 'ALL THE UNITS SOLD' RETURNS BY REGION"},
                                       "TYPE=TITLE, COLUMN=P3, SIZE=20, $\n");
    ASSERT_EQ(r.applied, 0);
    // The title of 18 characters of 7.2 points; RETURNS's title in its TITLE node of 20 points:
    // 7 characters of 12.
    EXPECT_EQ(r.columns[1].width, 129);
    EXPECT_EQ(r.columns[1].minWidth, 129);
    EXPECT_EQ(r.columns[2].minWidth, 84);
    EXPECT_EQ(r.columns[2].width, 84);
}

TEST_F(RequestLayoutTest, AHeadingPlacedAtAColumnTakesItsPosition)
{
    const LayoutRun& r = layOutRequest({"TABLE FILE SALES", "HEADING", "\"Units by region\"", "SUM UNITS BY REGION"},
                                       "TYPE=HEADING, LINE=1, POSITION=UNITS, SIZE=20, $\n");
    ASSERT_EQ(r.applied, 0);
    const SSNODE* heading = nodeOfSize(r, 20);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->selector[kSelColumn], kAny);
    EXPECT_EQ(heading->position, r.columns[1].x);
    EXPECT_EQ(r.columns[1].x, 57);
}

TEST_F(RequestLayoutTest, HeightsOfTheSubHeadingsAndTheTableFooting)
{
    const LayoutRun& r =
        layOutRequest({"TABLE FILE SALES", "SUM UNITS BY REGION BY CATEGORY", "ON REGION SUBHEAD", "\"Region <REGION\"",
                       "ON CATEGORY SUBFOOT", "\"Category <CATEGORY\"", "\"(end)\"", "ON TABLE SUBFOOT", "\"The end\""},
                      "UNITS=PTS, $\nTYPE=SUBHEAD, BY=1, SIZE=20, TOPGAP=2, $\nTYPE=SUBFOOT, BY=2, LINE=2, SIZE=30, $\n"
                      "TYPE=TABFOOTING, SIZE=16, $\n");
    ASSERT_EQ(r.applied, 0);
    ASSERT_EQ(r.levelHeights.size(), 66u);
    EXPECT_EQ(r.levelHeights[2], 22);       // REGION's sub-heading: one line of 20 with a gap of 2
    EXPECT_EQ(r.levelHeights[3], 0);        // no sub-footing
    EXPECT_EQ(r.levelHeights[5], 12 + 30);  // CATEGORY's two sub-footing lines
    EXPECT_EQ(r.tabFootHeight, 16);
}

TEST_F(RequestLayoutTest, TheRowTotalWithoutAcrossIsTheLastColumn)
{
    // Records: 1 CATEGORY, 2 UNITS, 3 RETURNS, 4 the row total.
    const LayoutRun& r =
        layOutRequest({"TABLE FILE SALES", "SUM UNITS RETURNS ROW-TOTAL BY CATEGORY"},
                      "TYPE=DATA, COLUMN=ROWTOTAL, SIZE=10, $\nTYPE=TITLE, COLUMN=ROWTOTAL(*), SIZE=20, $\n");
    ASSERT_EQ(r.applied, 0);
    ASSERT_EQ(r.columns.size(), 4u);
    ASSERT_NE(nodeOfSize(r, 10), nullptr);
    EXPECT_EQ(nodeOfSize(r, 10)->selector[kSelColumn], 4);
    EXPECT_NE(r.columns[3].flags & kColRowTotal, 0);
    EXPECT_EQ(r.columns[2].flags & kColRowTotal, 0);
    // Its title is "TOTAL", measured in the TITLE node of all row totals: 5 characters of 12.
    EXPECT_EQ(r.firstTitles[3], "TOTAL");
    EXPECT_EQ(r.columns[3].titleLen, 9);
    EXPECT_EQ(r.columns[3].minWidth, 60);
}

// The layouts of rows that take several lines (OVER): the line groups of every ACROSS value
// side by side, each later line below the first, after the leading columns.
TEST_F(RequestLayoutTest, RowsOfSeveralLinesAreLaidOutLineByLine)
{
    struct Case {
        const char* verbs;
        std::vector<int16_t> fields;  // HOLDBLK column of each record from 2 on
        std::vector<int16_t> flags;   // group flags of each record from 2 on
        std::vector<int16_t> widths;  // widths of each record from 2 on
        std::vector<int16_t> xs;      // x of each record from 2 on
        int16_t rightGapOfLast;
    };
    constexpr int16_t kFirst = kColAcrossFirst, kLast = kColAcrossLast, kStart = kColRepeatStart,
                      kLine = kColGroupStart | kColRepeatStart;
    const std::vector<Case> cases = {
        // Without ACROSS both lines as wide as the widest column.
        {"SUM UNITS OVER RETURNS BY CATEGORY", {1, 2}, {kStart, kLine}, {36, 36}, {71, 71}, 14},
        // One column per ACROSS value: the line's first copy takes the title area of 18.
        {"SUM UNITS OVER RETURNS BY CATEGORY ACROSS REGION",
         {1, 1, 1, 1, 2, 2, 2, 2},
         {kStart | kFirst | kLast, kFirst | kLast, kFirst | kLast, kFirst | kLast, kLine | kFirst | kLast,
          kFirst | kLast, kFirst | kLast, kFirst | kLast},
         {54, 36, 36, 36, 54, 36, 36, 36},
         {71, 139, 189, 239, 71, 139, 189, 239},
         14},
        // Several columns per value: 12 more each; the second line's copies widen in the gap
        // after them to the first line's 48 + 14 + 33.
        {"SUM UNITS RETURNS OVER UNIT_PRICE BY CATEGORY ACROSS REGION",
         {1, 2, 1, 2, 1, 2, 1, 2, 3, 3, 3, 3},
         {kStart | kFirst, kLast, kFirst, kLast, kFirst, kLast, kFirst, kLast, kLine | kFirst | kLast, kFirst | kLast,
          kFirst | kLast, kFirst | kLast},
         {48, 33, 48, 33, 48, 33, 48, 33, 62, 62, 62, 62},
         {71, 133, 180, 242, 289, 351, 398, 460, 71, 180, 289, 398},
         14 + 33},
    };
    constexpr int16_t kGroupFlags = kColGroupStart | kColAcrossFirst | kColAcrossLast | kColRepeatStart;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verbs);
        again();
        const LayoutRun& r = layOutRequest({"TABLE FILE SALES", c.verbs}, "TYPE=REPORT, $\n");
        ASSERT_EQ(r.applied, 0);
        ASSERT_EQ(r.columns.size(), c.fields.size() + 1);
        for (size_t n = 1; n < r.columns.size(); ++n) {
            SCOPED_TRACE(n + 1);
            EXPECT_EQ(r.columns[n].field, c.fields[n - 1]);
            EXPECT_EQ(r.columns[n].flags & kGroupFlags, c.flags[n - 1]);
            EXPECT_EQ(r.columns[n].width, c.widths[n - 1]);
            EXPECT_EQ(r.columns[n].x, c.xs[n - 1]);
        }
        EXPECT_EQ(r.columns.back().rightGap, c.rightGapOfLast);
        EXPECT_EQ(r.groupStart, 2);
        // The leading part of the panel: CATEGORY, up to x 71.
        ASSERT_EQ(r.panelRecords.size(), 1u);
        EXPECT_EQ(r.panelRecords[0].leadFirst, 0);
        EXPECT_EQ(r.panelRecords[0].leadLast, 0);
        EXPECT_EQ(r.panelRecords[0].startX, 71);
    }
    // C3, the first ACROSS value's UNIT_PRICE, is record 10 once the first line's copies of
    // every value precede it.
    again();
    const LayoutRun& r = layOutRequest({"TABLE FILE SALES", cases[2].verbs}, "TYPE=DATA, COLUMN=C3, SIZE=10, $\n");
    ASSERT_NE(nodeOfSize(r, 10), nullptr);
    EXPECT_EQ(nodeOfSize(r, 10)->selector[kSelColumn], 10);
    EXPECT_EQ(r.columns[9].field, 3);
}

// A fixed column leads the first panel; the distribution starts after it, 18 points on for a
// field column.
TEST_F(RequestLayoutTest, AFixedColumnLeadsTheFirstPanel)
{
    LayoutRun given;
    given.pageWidth = 200;
    given.fixedCol = 0;
    // Records: 1 CATEGORY 57 + 14, 2 UNITS 36 + 14, 3 RETURNS 21 + 14, 4 UNIT_PRICE 50 + 14.
    const LayoutRun& r =
        layOutRequest({"TABLE FILE SALES", "SUM UNITS RETURNS UNIT_PRICE BY CATEGORY"}, "TYPE=REPORT, $\n", given);
    ASSERT_EQ(r.applied, 0);
    EXPECT_NE(r.columns[1].flags & kColPanelFirst, 0);
    EXPECT_EQ(r.columns[1].x, 71 + 18);
    EXPECT_EQ(r.columns[2].x, 71 + 18 + 50);
    const std::vector<std::vector<int16_t>> panels = {{1, 2, 3}, {4}};
    EXPECT_EQ(r.panels, panels);
}

// An image whose condition no longer names a column of the report is dropped and freed; the
// image beside it under a condition that holds a column stays.
TEST_F(RequestLayoutTest, AnImageOnAColumnTheReportLacksIsDropped)
{
    std::ofstream("LOGO.PIC") << "";
    std::ofstream("SEAL.PIC") << "";
    LayoutRun given;
    // Both conditions name columns of the report when the sheet is read; the first then loses
    // its field, as a column can that the layout does not have.
    given.beforeSetUp = [] {
        const SSNODE* root = styleRecord<SSNODE>(blockOf<SSPAGEBLOCK>(ENGSLOTS).root());
        std::vector<SSIMAGE*> images;
        auto walk = [&](auto& self, const SSNODE& n) -> void {
            for (StyleLink l = n.image; l != 0; l = styleRecord<SSIMAGE>(l)->next)
                images.push_back(styleRecord<SSIMAGE>(l));
            for (StyleLink c = n.firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling)
                self(self, *styleRecord<SSNODE>(c));
        };
        if (root != nullptr)
            walk(walk, *root);
        for (SSIMAGE* image : images)
            if (std::string_view(image->name, 4) == "LOGO")
                styleRecord<SSCONDITION>(image->condition)->operand[0].column.number = 0;
    };
    const LayoutRun& r = layOutRequest(
        {"TABLE FILE SALES", "SUM UNITS RETURNS BY CATEGORY"},
        "TYPE=REPORT, IMAGE=LOGO.PIC, WHEN=UNITS GT 5, $\nTYPE=REPORT, IMAGE=SEAL.PIC, WHEN=RETURNS GT 5, $\n", given);
    ASSERT_EQ(r.applied, 0);
    int32_t images = 0;
    for (const int32_t n : r.imageCounts)
        images += n;
    EXPECT_EQ(images, 1) << terminalText();
}

}  // namespace
}  // namespace zolva::engine::style::testing
