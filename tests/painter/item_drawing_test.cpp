// What the items draw on a part: the background, the grid lines, the rule line, the skip-line
// hatch and the page-break pattern, the right-aligned numbers, and the selection outline.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/text_items.h"
#include "tests/painter/stand_in_canvas.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QPainter>

#include <gtest/gtest.h>

namespace zolva::painter {
namespace {

using test::StandInCanvas;
using test::TestFont;

// Covers x 10 to 129 and y 10 to 39 of the 160 by 60 image, which leaves a border on all sides
// where stray drawing would show.
const QRect kPart(10, 10, 120, 30);

// Draws one caption of the item into kPart on a grey image and saves a shot of it. The item's
// region is set to the same rectangle first, so item and part agree on the place.
QImage Drawn(CReportItem& item, int captionIndex, const QString& shot)
{
    QImage image(160, 60, QImage::Format_RGB32);
    image.fill(Qt::gray);
    CItemPart part{&item, captionIndex, kPart, nullptr, nullptr};
    item.region() = QRegion(kPart);
    {
        // The inner scope ends the painter before the image is saved and returned.
        QPainter painter(&image);
        item.DrawCaption(painter, part, kPart.topLeft());
    }
    ::zolva::test::saveShot(image, shot);
    return image;
}

// Only exact matches count, so this suits flat fills and lines, not antialiased text. The loops
// run up to and including bottom and right, because QRect counts those as its last pixels.
int Count(const QImage& image, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

// Pixels of drawn text: antialiased glyphs are dark rather than black.
int Dark(const QImage& image, const QRect& area)
{
    // A pixel is dark below 128. The grey the image is filled with lies near 160 and counts as
    // light, so only drawing adds to the sum.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

TEST(ItemDrawing, BackgroundAndGridOfAColumn)
{
    ::zolva::test::qtApp();
    StandInCanvas canvas;
    shell::CZolField* units = canvas.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    // The two flags tell whether a black line is expected along the top and the left edge.
    struct Case {
        const char* name;
        int hGrid, vGrid;
        bool topLine, leftLine;
    } const cases[] = {
        {"no grid", 0, 0, false, false},
        {"horizontal", 1, 0, true, false},
        {"vertical", 0, 1, false, true},
        {"heavy both", 2, 2, true, true},
    };
    for (const auto& c : cases) {
        CPrintItem item(&canvas, units, TestFont(), 0, RGB(255, 255, 0), 0, c.hGrid, c.vGrid);
        item.SetFlags(0);  // its own grids
        // The shot's number is hGrid * 3 + vGrid, giving 0, 3, 1 and 8, so no case overwrites
        // another's picture.
        const QImage image = Drawn(item, 0, QStringLiteral("painter-item-%1.png").arg(c.hGrid * 3 + c.vGrid));
        // The probes are placed so that the lines can't disturb each other: (69, 37) for the
        // background, (69, 10) for the top line and (10, 37) for the left one.
        EXPECT_EQ(image.pixel(kPart.center().x(), kPart.bottom() - 2), qRgb(255, 255, 0)) << c.name;
        EXPECT_EQ(image.pixel(kPart.center().x(), kPart.top()) == qRgb(0, 0, 0), c.topLine) << c.name;
        EXPECT_EQ(image.pixel(kPart.left(), kPart.bottom() - 2) == qRgb(0, 0, 0), c.leftLine) << c.name;
        EXPECT_EQ(image.pixel(2, 2), QColor(Qt::gray).rgb()) << c.name << ": nothing outside the part";
    }
}

TEST(ItemDrawing, NumbersEndAtTheRightEdgeAndTextsStartAtTheLeft)
{
    ::zolva::test::qtApp();
    StandInCanvas canvas;
    canvas.testData = true;
    shell::CZolField* units = canvas.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    shell::CZolField* region = canvas.AddField(QStringLiteral("REGION"), QStringLiteral("A5"));
    CPrintItem number(&canvas, units, TestFont(), RGB(0, 0, 0), kWhiteColor);
    CPrintItem text(&canvas, region, TestFont(), RGB(0, 0, 0), kWhiteColor);
    canvas.printerColors = true;
    // Both items show test values, digits for UNITS and letters for REGION. Their grids are
    // switched off because a black line would count as dark text in the halves below.
    for (CPrintItem* item : {&number, &text}) {
        item->SelectCaption(true);
        item->SetFlags(0);
        item->SetOwnHGrid(0);
        item->SetOwnVGrid(0);
    }
    const QImage right = Drawn(number, 0, QStringLiteral("painter-number.png"));
    const QImage left = Drawn(text, 0, QStringLiteral("painter-text.png"));
    // Splits the part into x 10 to 69 and 70 to 129. A five-character value has to fit in one half
    // for the empty-half checks to hold.
    const int half = kPart.width() / 2;
    const QRect leftHalf(kPart.left(), kPart.top(), half, kPart.height());
    const QRect rightHalf(kPart.left() + half, kPart.top(), half, kPart.height());
    EXPECT_GT(Dark(right, rightHalf), 0);
    EXPECT_EQ(Dark(right, leftHalf), 0) << "a number ends at the right";
    EXPECT_GT(Dark(left, leftHalf), 0);
    EXPECT_EQ(Dark(left, rightHalf), 0) << "a text starts at the left";
}

TEST(ItemDrawing, PageHeadingAndFootingLinesAreCentredWhenAsked)
{
    ::zolva::test::qtApp();
    StandInCanvas canvas;
    CPageHeadItem heading(&canvas, TestFont(), RGB(0, 0, 0), kWhiteColor);
    CPageFootItem footing(&canvas, TestFont(), RGB(0, 0, 0), kWhiteColor);
    // Each third is 40 pixels wide: the left runs from 10 to 49 and the middle from 50 to 89. The
    // text is just two letters so that it fits inside one of them.
    const int third = kPart.width() / 3;
    const QRect left(kPart.left(), kPart.top(), third, kPart.height());
    const QRect middle(kPart.left() + third, kPart.top(), third, kPart.height());
    struct Case {
        const char* name;
        CTextLinesItem* item;
        // Points at the canvas flag that belongs to the item, so one loop can drive heading and
        // footing.
        bool* centre;
    } const cases[] = {
        {"heading", &heading, &canvas.headingCenter},
        {"footing", &footing, &canvas.footingCenter},
    };
    for (const Case& c : cases) {
        c.item->SetText(QStringLiteral("Ab"));
        c.item->SetFlags(0);
        c.item->SetOwnHGrid(0);
        c.item->SetOwnVGrid(0);
        // Comes after the text is set, so the measures belong to the text that is drawn.
        c.item->UpdateMetrics();
        for (const bool centred : {false, true}) {
            *c.centre = centred;
            const QImage image =
                Drawn(*c.item, 0, QStringLiteral("painter-%1-%2.png").arg(QLatin1String(c.name)).arg(centred ? 1 : 0));
            if (centred) {
                EXPECT_EQ(Dark(image, left), 0) << c.name << ": the line stands in the middle";
                EXPECT_GT(Dark(image, middle), 0) << c.name;
            } else {
                EXPECT_GT(Dark(image, left), 0) << c.name << ": the line starts at the left";
                EXPECT_EQ(Dark(image, middle), 0) << c.name;
            }
        }
    }
}

TEST(ItemDrawing, BreakOptionBands)
{
    ::zolva::test::qtApp();
    StandInCanvas canvas;
    shell::CZolField* region = canvas.AddField(QStringLiteral("REGION"), QStringLiteral("A10"));
    CByItem by(&canvas, region, TestFont(), 0, kWhiteColor);
    CSkiplineItem* skip = by.CreateSkipline();
    CPagebreakItem* page = by.CreatePagebreak();
    CUnderlineItem* under = by.CreateUnderline();
    const QImage hatch = Drawn(*skip, 0, QStringLiteral("painter-skipline.png"));
    const QImage pattern = Drawn(*page, 0, QStringLiteral("painter-pagebreak.png"));
    const QImage rule = Drawn(*under, 0, QStringLiteral("painter-underline.png"));
    // 3600 pixels. The hatch must then cover between 180 and 1800 of them, and the dotted pattern
    // between 1200 and 2400, around its expected half.
    const int area = kPart.width() * kPart.height();
    const int hatched = Count(hatch, kPart, qRgb(0, 0, 0));
    EXPECT_GT(hatched, area / 20) << "the hatch has lines";
    EXPECT_LT(hatched, area / 2) << "and gaps between them";
    const int dotted = Count(pattern, kPart, qRgb(0, 0, 0));
    EXPECT_GT(dotted, area / 3) << "the page-break pattern covers half of its pixels";
    EXPECT_LT(dotted, area * 2 / 3);
    // Looks at the top row of the part alone, so black elsewhere in the band would not satisfy it.
    EXPECT_GT(Count(rule, QRect(kPart.left(), kPart.top(), kPart.width(), 1), qRgb(0, 0, 0)), 0)
        << "the under-line is a rule along the part";
}

TEST(ItemDrawing, ACancelledGridDialogChangesNothing)
{
    ::zolva::test::qtApp();
    StandInCanvas canvas;
    // The two grid values differ from each other and from zero, so a swap or a reset would show in
    // the checks below.
    CReportItem item(&canvas, nullptr, TestFont(), 0, kWhiteColor, 1, 2);
    item.SetFlags(12);
    // Queued before EditGrid is called, because that call blocks in the dialog's own event loop.
    // The timer fires inside that loop, when the dialog is the active modal widget, and Escape
    // closes it.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(item.EditGrid());
    EXPECT_EQ(item.GetOwnHGrid(), 1);
    EXPECT_EQ(item.GetOwnVGrid(), 2);
    EXPECT_EQ(item.flags(), 12);
    // A cancelled dialog must not cost a recalculation either.
    EXPECT_EQ(canvas.recalcs, 0);
}

TEST(ItemDrawing, TheSelectionOutlineIsABandOutsideTheRegion)
{
    StandInCanvas canvas;
    CReportItem item(&canvas, nullptr, TestFont(), 0, kWhiteColor);
    // Covers x 10 to 29 and y 10 to 19. The probes at 8, 21 and 31 lie two pixels outside an edge,
    // and y 24 is already beyond the band.
    item.region() = QRegion(QRect(10, 10, 20, 10));
    const QRegion outline = item.MakeOutlineRgn();
    EXPECT_FALSE(outline.intersects(QRect(10, 10, 20, 10)));
    EXPECT_TRUE(outline.contains(QPoint(15, 8)));   // above
    EXPECT_TRUE(outline.contains(QPoint(8, 15)));   // left
    EXPECT_TRUE(outline.contains(QPoint(15, 21)));  // below, one pixel down
    EXPECT_TRUE(outline.contains(QPoint(31, 15)));  // right
    EXPECT_FALSE(outline.contains(QPoint(15, 24)));
}

}  // namespace
}  // namespace zolva::painter
