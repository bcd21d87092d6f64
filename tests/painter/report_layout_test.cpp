// The canvas's layout pass: the lines a report's shape gives (titles, repeated body lines,
// totals), the ACROSS heading cells and their copies, the page panels and the window's size.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "tests/painter/canvas_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <set>

namespace zolva::painter {
namespace {

using request::test::RequestPlace;
using test::CanvasOf;
using test::countKind;
using test::drawnBy;
using test::heldBy;

// The set drops repeated indexes, so it tells which repetitions occur but not how often. Tests
// that care about the number compare the size of the vector as well.
std::set<int> kindsOf(const std::vector<const CItemPart*>& parts)
{
    std::set<int> out;
    for (const CItemPart* part : parts)
        out.insert(part->captionIndex);
    return out;
}

TEST(ReportLayout, BodyLinesFollowTheSortLevelsAndRepetitions)
{
    // The place is declared before the canvas and so outlives it. Its texts() are printed when a
    // request fails to build, to show why.
    RequestPlace place;
    // The request is the part between the TABLE FILE SALES line and END. The index set and the
    // part count are separate expectations because they can differ: SUM UNITS BY REGION with two
    // repetitions draws two UNITS parts, both with index 0.
    struct Case {
        const char* name;
        const char* request;
        int repetitions;
        const char* field;
        std::set<int> kinds;  // of the field's data parts
        // Two sort values with two detail lines each give SALE_DATE 4 parts, though its indexes
        // are just 0 and 1.
        int dataParts;
        int totalParts;  // -3 parts in the report
    } const cases[] = {
        {"PRINT, Repetitions 1, no totals: two detail lines",
         "PRINT UNITS AND CITY\nON TABLE NOTOTAL",
         1,
         "UNITS",
         {0, 1},
         2,
         0},
        {"PRINT, Repetitions 3", "PRINT UNITS AND CITY\nON TABLE NOTOTAL", 3, "CITY", {0, 1, 2}, 3, 0},
        {"SUM under a BY: the sum never repeats in one sort value", "SUM UNITS BY REGION", 2, "UNITS", {0}, 2, 0},
        {"the BY column repeats", "SUM UNITS BY REGION", 2, "REGION", {0, 1}, 2, 0},
        {"a page break on the outer BY stops after the first repetition",
         "SUM UNITS BY REGION PAGE-BREAK BY CITY",
         2,
         "REGION",
         {0},
         1,
         0},
        {"the inner BY still repeats", "SUM UNITS BY REGION PAGE-BREAK BY CITY", 2, "CITY", {0, 1}, 2, 0},
        {"column totals: a -3 part under the totalled column",
         "SUM UNITS BY REGION\nON TABLE COLUMN-TOTAL",
         1,
         "UNITS",
         {0},
         1,
         1},
        {"a date column under a BY", "PRINT SALE_DATE BY PRODUCT\nON TABLE NOTOTAL", 2, "SALE_DATE", {0, 1}, 4, 0},
        {"a packed price", "SUM UNIT_PRICE BY CATEGORY", 1, "UNIT_PRICE", {0}, 1, 0},
        {"a field with missing values", "PRINT RETURNS\nON TABLE NOTOTAL", 2, "RETURNS", {0, 1}, 2, 0},
    };
    for (const auto& c : cases) {
        CanvasOf painted(QStringLiteral("TABLE FILE SALES\n%1\nEND").arg(QLatin1String(c.request)), c.repetitions);
        ASSERT_TRUE(painted.ok()) << c.name << ": " << place.texts().toStdString();
        CColumnItem* column = painted.column(c.field);
        ASSERT_NE(column, nullptr) << c.name;
        // This holds all that the column draws, including parts with a negative index such as
        // totals. The loop below keeps the data lines, whose index is 0 or more.
        const auto data = drawnBy(*painted.canvas, column);
        std::vector<const CItemPart*> rows;
        for (const CItemPart* part : data)
            if (part->captionIndex >= 0)
                rows.push_back(part);
        EXPECT_EQ(kindsOf(rows), c.kinds) << c.name;
        EXPECT_EQ(static_cast<int>(rows.size()), c.dataParts) << c.name;
        // Totals are counted over the whole canvas and not just for the column, so a stray total
        // under another column fails the case too.
        EXPECT_EQ(countKind(*painted.canvas, caption::kTotalRow), c.totalParts) << c.name;
        EXPECT_EQ(painted.canvas->PanelCount(), 1) << c.name;
    }
}

TEST(ReportLayout, ASubtotalFollowsEachRowWithItsValuesUnderTheColumns)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS AND REVENUE BY REGION SUB-TOTAL\nEND"), 2);
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    // The subtotal list belongs to the BY item, so the cast also proves that REGION was built as a
    // sort column and not as a plain one.
    auto* region = dynamic_cast<CByItem*>(painted.column("REGION"));
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(region->GetSubtotalList().size(), 1u);
    CSubtotalItem* subtotal = region->GetSubtotalList().front();
    const CReportWnd& canvas = *painted.canvas;
    EXPECT_EQ(kindsOf(drawnBy(canvas, subtotal)), (std::set<int>{0, 1})) << "one subtotal line per repetition";
    // The values under UNITS belong to the subtotal: a click on them selects it.
    const auto values = heldBy(canvas, subtotal, caption::kSubtotalRow);
    EXPECT_EQ(values.size(), 2u * 2u) << "two columns, two repetitions";
    // These parts have two ties: the column whose value they show is their owner, while the
    // subtotal holds them. Both are checked, since the owner alone would not tell them from plain
    // data.
    for (const CItemPart* part : values)
        EXPECT_TRUE(part->owner == painted.column("UNITS") || part->owner == painted.column("REVENUE"));
    // Each BY row and its sum stand side by side on one line, above its subtotal.
    const auto regionRows = drawnBy(canvas, region, 0);
    const auto unitRows = drawnBy(canvas, painted.column("UNITS"), 0);
    // Index 0 picks one REGION part, because the BY column numbers its repetitions 0 and 1. The
    // sum keeps index 0 in both rows, which gives two parts, and front() is the upper one.
    ASSERT_EQ(regionRows.size(), 1u);
    ASSERT_EQ(unitRows.size(), 2u);
    EXPECT_EQ(regionRows.front()->rect.top(), unitRows.front()->rect.top());
    // QRect::right() is the last pixel inside the rectangle, so a strict comparison means that the
    // two parts share no pixel column.
    EXPECT_LT(regionRows.front()->rect.right(), unitRows.front()->rect.left());
    EXPECT_LT(unitRows.front()->rect.top(), drawnBy(canvas, subtotal, 0).front()->rect.top());
}

TEST(ReportLayout, TitlesStandOnTheLastLinesOfTheTitleBlock)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nPRINT UNITS AS 'One,Two,Three' AND CITY\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    const CReportWnd& canvas = *painted.canvas;
    const auto three = drawnBy(canvas, painted.column("UNITS")->title());
    const auto one = drawnBy(canvas, painted.column("CITY")->title());
    // The title items also draw parts with a negative index, such as the underline. They are left
    // out here so that the sizes count text lines: three for 'One,Two,Three' and one for CITY.
    std::vector<const CItemPart*> threeLines, oneLine;
    for (const CItemPart* part : three)
        if (part->captionIndex >= 0)
            threeLines.push_back(part);
    for (const CItemPart* part : one)
        if (part->captionIndex >= 0)
            oneLine.push_back(part);
    ASSERT_EQ(threeLines.size(), 3u);
    ASSERT_EQ(oneLine.size(), 1u) << "the two lines above it are fillers";
    // Titles are aligned at the bottom of the block, so CITY stands level with "Three" and not
    // with "One".
    EXPECT_EQ(oneLine.front()->rect.top(), threeLines.back()->rect.top());
    // One underline line under the block, one pixel high, under both titles.
    std::set<int> ruleTops;
    for (const auto& part : canvas.Parts()) {
        if (part->captionIndex != caption::kRule)
            continue;
        // The set folds equal positions together. One distinct top with two rule parts means that
        // each title has its own piece of the same line.
        ruleTops.insert(part->rect.top());
        EXPECT_EQ(part->rect.height(), 1);
    }
    EXPECT_EQ(ruleTops.size(), 1u);
    EXPECT_EQ(countKind(canvas, caption::kRule), 2);
}

TEST(ReportLayout, AcrossHeadingsHaveACellPerRepetitionAndTheRowTotalCell)
{
    RequestPlace place;
    // REGION gives two rows and CATEGORY two value cells, and ROW-TOTAL adds a third cell. The
    // counts below follow from this grid of two rows by three cells.
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS\nBY REGION\nACROSS CATEGORY\n"
                                    "ON TABLE ROW-TOTAL\nEND"),
                     2);
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    const CReportWnd& canvas = *painted.canvas;
    CColumnItem* category = painted.column("CATEGORY");
    CColumnItem* units = painted.column("UNITS");
    ASSERT_NE(category, nullptr);
    ASSERT_NE(units, nullptr);
    ASSERT_TRUE(category->IsAcross());
    // The row-total cell is not among the parts of CATEGORY. It belongs to the row total item,
    // which the next check asks for.
    EXPECT_EQ(kindsOf(drawnBy(canvas, category)), (std::set<int>{0, 1})) << "two value cells";
    EXPECT_EQ(drawnBy(canvas, painted.canvas->RowTotalItem(), caption::kTotalLabel).size(), 1u)
        << "the third cell is the row-total caption";
    EXPECT_EQ(drawnBy(canvas, category->title(), 0).size(), 1u) << "the ACROSS title's caption";
    // The sums appear in all three cells: the laid-out one, a copy, and totals of the row total.
    int laidOut = 0, copies = 0;
    // The conditional yields the counter itself, so the sum goes to laidOut for an original part
    // and to copies for a repeated one. Parts with a negative index add 0.
    for (const CItemPart* part : drawnBy(canvas, units))
        (part->copyCount == 0 ? laidOut : copies) += part->captionIndex >= 0 ? 1 : 0;
    EXPECT_EQ(laidOut, 2) << "one per row of REGION";
    // One copy for each of the two REGION rows fills the second CATEGORY cell. The third cell is
    // not a copy of UNITS but is drawn by the row total item.
    EXPECT_EQ(copies, 2);
    std::vector<const CItemPart*> totals;
    // The totals of the third cell carry a copy count of 1, which sets them apart from other total
    // parts that the row total item may draw.
    for (const CItemPart* part : drawnBy(canvas, painted.canvas->RowTotalItem(), caption::kTotalRow))
        if (part->copyCount == 1)
            totals.push_back(part);
    EXPECT_EQ(totals.size(), 2u);
    EXPECT_TRUE(drawnBy(canvas, units->title()).empty())
        << "one verb column, the only entry after the ACROSS one: no verb title";
    // One underline across the whole report, drawn by the ACROSS title item.
    const auto rules = drawnBy(canvas, painted.canvas->AcrossTitleItem(), caption::kRule);
    ASSERT_EQ(rules.size(), 1u);
    // With the ACROSS title drawing the line, the column titles must add no pieces of their own.
    // The canvas therefore has one rule where a report without ACROSS has one per title.
    EXPECT_EQ(countKind(canvas, caption::kRule), 1);
    EXPECT_EQ(rules.front()->rect.left(), 0);
    EXPECT_EQ(rules.front()->rect.width(), canvas.ReportWidth());
    // The cells stand one cell width apart, left to right.
    const auto cells = drawnBy(canvas, category);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_LT(cells[0]->rect.left(), cells[1]->rect.left());
    // The row-total caption comes last, to the right of both value cells, so the three left edges
    // rise strictly.
    EXPECT_LT(cells[1]->rect.left(),
              drawnBy(canvas, painted.canvas->RowTotalItem(), caption::kTotalLabel).front()->rect.left());
}

TEST(ReportLayout, PanelsAndTheWindowSize)
{
    RequestPlace place;
    // Narrow: one panel; the window is one panel and its margins wide.
    CanvasOf narrow(QStringLiteral("TABLE FILE SALES\nPRINT UNITS\nEND"));
    ASSERT_TRUE(narrow.ok()) << place.texts().toStdString();
    const CReportWnd& one = *narrow.canvas;
    EXPECT_EQ(one.PanelCount(), 1);
    const int mx = one.PanelMarginX();
    // A panel is the printable width with a gap on both sides, and one margin stands on either
    // side of it. The formula for several panels further down gives the same result for a count of
    // 1.
    EXPECT_EQ(one.width(), one.PrintableWidth() + 2 * kPanelGap + 2 * mx);
    EXPECT_EQ(one.height(), one.ReportHeight());
    EXPECT_GE(one.height(), 10 * one.PanelMarginY()) << "at least ten eighths of an inch";

    // Wide: columns that would straddle a panel edge start the next panel.
    CanvasOf wide(
        QStringLiteral("TABLE FILE SALES\nPRINT CITY AND REGION AND STORE_CODE AND PRODUCT AND CATEGORY "
                       "AND SALE_DATE AND UNITS AND UNIT_PRICE AND RETURNS AND REVENUE\nEND"));
    ASSERT_TRUE(wide.ok());
    CReportWnd& many = *wide.canvas;
    many.marginLeft = 600;  // a narrow printable width
    // A change to marginLeft does not lay anything out by itself. The request marks the layout as
    // due and the flush runs it now, so the sizes read below belong to the new margin.
    many.RequestRecalc();
    many.FlushRecalc();
    const int w = many.PrintableWidth();
    ASSERT_GT(many.PanelCount(), 1);
    // Neighbouring panels share the margin between them: each panel brings one margin, and one
    // more closes the row. Three panels thus have four margins, not six.
    EXPECT_EQ(many.width(), (w + 2 * kPanelGap + mx) * many.PanelCount() + mx);
    for (const auto& part : many.Parts()) {
        // Titles, rules and parts without an owner are skipped, because the rule about panel edges
        // is checked for columns here.
        if (part->owner == nullptr || !part->owner->IsColumn())
            continue;
        // right is the first pixel after the column with its 4 pixels of space. With w at 200, a
        // column at 150 and 40 wide ends at 194 and lies in panel 0; one at 170 would end at 214
        // and reach into panel 1.
        const int left = part->rect.left(), right = part->rect.left() + part->rect.width() + 4;
        if (right - left <= w)
            EXPECT_EQ(left / w, (right - 1) / w) << part->owner->GetFieldName().toStdString() << " straddles";
        else
            EXPECT_EQ(left % w, 0) << "a column wider than a panel starts a panel and is not moved on";
    }
}

TEST(ReportLayout, AcrossCellsGoToTheNextPanelWithTheColumnsTheyHead)
{
    RequestPlace place;
    // Columns wider than the cells over them: a column can reach a panel edge its cells do not.
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS AS 'Units sold in the period' AND UNIT_PRICE AND "
                                    "RETURNS AS 'Goods returned by customers'\nBY REGION\n"
                                    "ACROSS CATEGORY AS 'C'\nACROSS PRODUCT AS 'P'\nEND"),
                     2);
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *painted.canvas;
    CColumnItem* outer = painted.column("CATEGORY");
    CColumnItem* inner = painted.column("PRODUCT");
    ASSERT_TRUE(outer != nullptr && inner != nullptr && outer->IsAcross() && inner->IsAcross());
    // A heading cell is right when something it heads starts at the same left edge. The verb
    // columns and their titles are both taken in, so either can give that edge.
    std::set<const CReportItem*> members;
    for (const char* name : {"UNITS", "UNIT_PRICE", "RETURNS"}) {
        members.insert(painted.column(name));
        members.insert(painted.column(name)->title());
    }
    // Printable width and left margin add up to a constant as long as the page and the right
    // margin stay. Setting the margin to full - width in the loop therefore gives the wanted
    // printable width.
    const int full = canvas.PrintableWidth() + canvas.marginLeft;
    // Printable widths that put a panel edge in every part of the headings in turn.
    int moved = 0;
    // The sweep tries 21 widths, from 260 to 420 in steps of 8, so that the panel edge falls at
    // many different places in the same headings.
    for (int width = 260; width <= 420; width += 8) {
        canvas.marginLeft = full - width;
        canvas.RequestRecalc();
        canvas.FlushRecalc();
        ASSERT_GT(canvas.PanelCount(), 1) << width;
        // The sets are built afresh for each width, since a new layout moves the edges and
        // left-over positions could hide a misplaced cell.
        std::set<int> memberLefts, innerLefts;
        for (const auto& part : canvas.Parts()) {
            if (members.count(part->owner) != 0)
                memberLefts.insert(part->rect.left());
            if (part->owner == inner)
                innerLefts.insert(part->rect.left());
        }
        for (const CItemPart* cell : drawnBy(canvas, inner))
            EXPECT_EQ(memberLefts.count(cell->rect.left()), 1u)
                << "width " << width << ": the cell at " << cell->rect.left() << " heads its columns";
        // The outer cells are compared with the inner ones and those with the columns, so together
        // the two checks tie CATEGORY to the columns through PRODUCT.
        for (const CItemPart* cell : drawnBy(canvas, outer))
            EXPECT_EQ(innerLefts.count(cell->rect.left()), 1u)
                << "width " << width << ": the outer cell at " << cell->rect.left() << " starts an inner one";
        // A left edge that is a multiple of the printable width is the start of a panel. Position
        // 0 is excluded, because a cell there was not pushed anywhere.
        for (const CItemPart* cell : drawnBy(canvas, inner))
            moved += cell->rect.left() % canvas.PrintableWidth() == 0 && cell->rect.left() > 0 ? 1 : 0;
    }
    // Without this the test could pass on widths where no cell ever met a panel edge.
    EXPECT_GT(moved, 0) << "some cells started a panel";
}

TEST(ReportLayout, AColumnWiderThanAPanelIsNotMoved)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nPRINT UNITS AND CITY AS 'A very long title for a city'\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *painted.canvas;
    // right() is the last pixel of the part, so 1 gives the edge after it and 4 more the space
    // between columns. That is where the next column starts when nothing moves it.
    const int unitsRight = drawnBy(canvas, painted.column("UNITS"), 0).front()->rect.right() + 1 + 4;
    // The printable width becomes half of CITY's width: if CITY were 200 wide, the margin would be
    // set to leave 100. CITY then cannot fit in a panel wherever it starts.
    canvas.marginLeft = canvas.PrintableWidth() + canvas.marginLeft - painted.column("CITY")->GetWidth() / 2;
    canvas.RequestRecalc();
    canvas.FlushRecalc();
    // This confirms the premise after the new layout, as CITY's width is measured again there.
    ASSERT_LT(canvas.PrintableWidth(), painted.column("CITY")->GetWidth());
    EXPECT_EQ(drawnBy(canvas, painted.column("CITY"), 0).front()->rect.left(), unitsRight)
        << "it stays right after UNITS";
}

TEST(ReportLayout, TwoRequestsInOneTurnGiveOneLayout)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS BY REGION\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *painted.canvas;
    const int before = canvas.LayoutCount();
    // Both calls ask for a new layout and neither runs it. The second request must join the first
    // one that is still waiting.
    canvas.SetRowTotals(true);
    canvas.SetColumnTotalMode(0);
    EXPECT_TRUE(canvas.IsRecalcPending());
    // Delivering the canvas's posted events, rather than calling FlushRecalc(), takes the path of
    // normal use, where the event loop starts the layout.
    QCoreApplication::sendPostedEvents(&canvas);
    // Two layouts would show as before + 2. The two checks that follow make sure that the single
    // pass saw both changes.
    EXPECT_EQ(canvas.LayoutCount(), before + 1);
    EXPECT_FALSE(drawnBy(canvas, canvas.RowTotalItem()).empty()) << "the row total is laid out";
    EXPECT_GT(countKind(canvas, caption::kTotalRow), 0) << "and the column totals";
}

TEST(ReportLayout, TheZoomScalesTheLayout)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nPRINT UNITS AND CITY\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *painted.canvas;
    const int full = canvas.PrintableWidth();
    const int cityFull = painted.column("CITY")->GetWidth();
    // The zoom is a fraction, so 1 and 2 mean half size. The layout has to be flushed before the
    // widths are read.
    canvas.SetZoom(1, 2);
    canvas.FlushRecalc();
    // Page and margins are rounded to whole pixels, and a text's width does not shrink exactly
    // with its font, so both checks allow a few pixels.
    EXPECT_NEAR(canvas.PrintableWidth(), full / 2, 2);
    EXPECT_NEAR(painted.column("CITY")->GetWidth(), cityFull / 2, 3);
}

}  // namespace
}  // namespace zolva::painter

namespace zolva::painter {
namespace {

using request::test::RequestPlace;
using test::CanvasOf;
using test::drawnBy;

TEST(ReportCanvasPlacement, CustomPlacementMovesColumnsAndResetPutsTheEntryOrderBack)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nPRINT UNITS AND CITY\nON TABLE NOTOTAL\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *painted.canvas;
    // The layout count is kept as well as the pending flag, because a layout that ran at once
    // would leave nothing pending and go unnoticed.
    const int layouts = canvas.LayoutCount();
    canvas.SetCustomPlacement(1);
    canvas.SetCustomPlacement(0);
    EXPECT_FALSE(canvas.IsRecalcPending()) << "custom placement and back without a move lays nothing out";
    EXPECT_EQ(canvas.LayoutCount(), layouts);

    canvas.SetCustomPlacement(1);
    ASSERT_EQ(canvas.CustomColumns().size(), 2u);
    // The user's order: CITY first.
    auto& custom = const_cast<std::vector<CColumnItem*>&>(canvas.CustomColumns());
    // The swap goes straight into the canvas's own vector, which cannot notice it, so the new
    // layout has to be requested by hand.
    std::swap(custom[0], custom[1]);
    canvas.RequestRecalc();
    canvas.FlushRecalc();
    // The parts are looked up anew at each call, since every layout can replace them. Index 0
    // stands for the first data line, and front() needs the column to have one.
    const auto x = [&](const char* name) { return drawnBy(canvas, painted.column(name), 0).front()->rect.left(); };
    EXPECT_LT(x("CITY"), x("UNITS"));
    // The flush alone follows here, with no separate request, as the reset asks for the layout
    // itself.
    canvas.ResetCustomPlacement();
    canvas.FlushRecalc();
    EXPECT_LT(x("UNITS"), x("CITY"));
    EXPECT_EQ(canvas.CustomColumns(), canvas.DefaultColumns());
}

TEST(ReportCanvasStyles, TheDefaultStylesAndMargins)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nPRINT UNITS\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *painted.canvas;
    canvas.SetDefaultStyles();
    EXPECT_EQ(canvas.DefaultFont().face(), QLatin1String("Times New Roman"));
    // 10 points are 10 * 300 / 72 = 41.67 pixels at 300 dpi, rounded to 42. The minus sign follows
    // the Windows font convention, where a negative height means the character height without the
    // leading.
    EXPECT_EQ(canvas.DefaultFont().height, -42) << "10 points at 300 dpi";
    EXPECT_EQ(canvas.DefaultFont().pitchAndFamily, 16);
    for (const CItemStyle& style : canvas.itemStyles) {
        EXPECT_EQ(style.titleFont, canvas.DefaultFont());
        EXPECT_EQ(style.dataFont, canvas.DefaultFont());
        EXPECT_EQ(style.backColor, kWhiteColor);
    }
    // The fonts for breaks are kept in the request and not on the canvas, so the default must
    // reach them there as well.
    for (const request::CFontColor& record : painted.parsed.request->breakFonts)
        EXPECT_EQ(record.font.faceName, QLatin1String("Times New Roman"));
    // 0.13 * 96 is 12.48, and the tolerance of 0.5 also lets a margin rounded to 12 pass.
    EXPECT_NEAR(canvas.marginLeft, 0.13 * 96, 0.5) << "0.13 inch";
    // The request gives margins in points, 72 to the inch, and the canvas keeps pixels, 96 to the
    // inch: 36 points become 36 / 72 * 96 = 48.
    canvas.ApplyMarginsFromRequest(36, 72);
    EXPECT_DOUBLE_EQ(canvas.marginLeft, 48.0) << "half an inch";
    EXPECT_DOUBLE_EQ(canvas.marginRight, 96.0);
    canvas.FlushRecalc();
    // 816 pixels are a page of 8.5 inches at 96 dpi. Less both margins, that leaves 672.
    EXPECT_EQ(canvas.PrintableWidth(), 816 - 48 - 96);
}

TEST(ReportCanvasStyles, ThePageSetupReachesTheLayout)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nPRINT UNITS\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *painted.canvas;
    const int portrait = canvas.PrintableWidth();
    const int layouts = canvas.LayoutCount();
    canvas.pageSettings.landscape = true;
    ASSERT_TRUE(canvas.ApplyPageSetup());
    // No flush comes before this check, so the count proves that the page setup does not wait for
    // a posted layout as other changes do.
    EXPECT_EQ(canvas.LayoutCount(), layouts + 1) << "the printer change lays out at once";
    // Turned on its side the page is 11 inches or 1056 pixels wide, and the margins stay, so the
    // printable width grows by the full 240.
    EXPECT_EQ(canvas.PrintableWidth(), portrait + (1056 - 816));
}

}  // namespace
}  // namespace zolva::painter
