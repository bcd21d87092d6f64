// The style sheet writer: the golden text of a painted report with one BY column carrying a
// sub-heading line and one SUM column, read back by the engine; and the rules of its blocks
// (white backgrounds, bold only at weight 700, images without size, marks, ACROSS columns, point
// margins, hidden columns).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "request/style_writer.h"
#include "request_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"

namespace {

using namespace zolva::request;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kBlue = 0xFF0000;  // 0x00BBGGRR

LogFont arial(int points, int weight = 400, bool italic = false)
{
    LogFont font;
    font.faceName = QStringLiteral("ARIAL");
    // Multiplying before dividing keeps the precision in whole numbers: 10 points give -3000 / 72
    // = -41, and 14 points give -58. Since 41 pixels are 9.84 points, the writer must round to get
    // back to SIZE=10.
    font.height = -points * 300 / 72;  // printer pixels at 300 per inch
    font.weight = weight;
    font.italic = italic ? 1 : 0;
    return font;
}

PaintedItemStyle item(int points, int weight = 400)
{
    // Background and grids stay at the type's defaults, which the golden text shows as
    // BACKCOLOR=NONE without a grid phrase.
    PaintedItemStyle style;
    style.font = CFontColor{arial(points, weight), kBlack};
    return style;
}

// A report of one BY column (REGION) with one sub-heading line and one SUM column (UNITS).
struct Painted {
    // Builds the report the golden text describes. Other tests change one field of a fresh copy,
    // so a new default here shows up in kGolden and in the pieces that BlockRules looks for.
    Painted()
    {
        report.paperIndex = 0;
        report.defaultFont = CFontColor{arial(10), kBlack};
        for (auto& kind : report.kindStyles)
            kind = PainterKindStyle{CFontColor{arial(10, 700), kBlack}, CFontColor{arial(10), kBlack}, kWhite, kWhite};
        heading = std::make_unique<CHeadingElement>(arial(14, 700), kBlue, 14, 0, 0, kWhite, 1, 1, QString(),
                                                    QStringLiteral("Sales"), false);
        // A mark stands in the heading beside the text element but must get no declaration of its
        // own.
        mark = std::make_unique<CHeadingElement>(1, 1, QStringLiteral("<+0>"), QString(), false);
        sub = std::make_unique<CHeadingElement>(arial(10, 400, true), kBlack, 10, 0, 0, kWhite, 1, 1, QString(),
                                                QStringLiteral("Region "), false);
        report.pageHeading.style = item(10);
        // The report takes raw pointers; the unique_ptr members go on owning the elements.
        report.pageHeading.elements = {heading.get(), mark.get()};
        report.pageFooting.style = item(10);
        report.countsVerbColumns = true;
        report.byColumnCount = 1;
        report.rowTotalTitle = item(10, 700);
        report.rowTotal = item(10);
        report.columnTotalFont = CFontColor{arial(10, 700), kBlack};
        PaintedColumn by;
        by.kind = PaintedColumn::kBy;
        by.title = item(10, 700);
        by.data = item(10);
        PaintedHeading subhead;
        subhead.style = item(10);
        // The sub-heading is copied into the column and the column into the report, but the copies
        // still point to the one element owned by sub.
        subhead.elements = {sub.get()};
        by.subheads.push_back(subhead);
        PaintedColumn sum;
        sum.kind = PaintedColumn::kSum;
        sum.title = item(10, 700);
        sum.data = item(10);
        // The column stops following the report's grid and sets its own, which gives HGRID=ON in
        // the data line of P2 and in no other line of the golden text.
        sum.data.hGridFollowsReport = false;
        sum.data.hGrid = 1;
        report.columns = {by, sum};
        // One entry for the BY and one for the verb column, in report order. They become the
        // closing SEQUENCE lines for B1 and C1.
        report.order = {PaintedOrder{PaintedOrder::kBy, false, false, false, 1, 1},
                        PaintedOrder{PaintedOrder::kVerb, false, false, false, 1, 2}};
    }
    PaintedReport report;
    // These own what the report only points to, so a Painted has to outlive any use of its report.
    std::unique_ptr<CHeadingElement> heading, mark, sub;
};

// The order of the declarations is part of the result: page settings, report defaults, headings,
// totals, the C* and B* lines for whole kinds of column, the single columns, the sequence. P1 and
// P2 count the columns by position, while B1 and C1 count within their kind. The blank in "ITEM=1
// ," and the missing one in "SEQUENCE=1,$" are compared too.
const char* kGolden =
    "UNITS=INCHES, LEFTMARGIN=0.50, RIGHTMARGIN=0.50, TOPMARGIN=0.50, BOTTOMMARGIN=0.50, $\r\n"
    "SQUEEZE=OFF, ORIENTATION=PORTRAIT, $\r\n"
    "PAGESIZE=LETTER, $\r\n"
    "TYPE=REPORT, FONT=ARIAL, SIZE=10, STYLE=NORMAL, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=HEADING, BACKCOLOR=NONE, $\r\n"
    "TYPE=HEADING, LINE=1, OBJECT=TEXT, ITEM=1 , FONT=ARIAL, SIZE=14, STYLE=BOLD, COLOR=BLUE, $\r\n"
    "TYPE=FOOTING, BACKCOLOR=NONE, $\r\n"
    "TYPE=TITLE, COLUMN=ROWTOTAL, FONT=ARIAL, SIZE=10, STYLE=BOLD, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=DATA, COLUMN=ROWTOTAL, FONT=ARIAL, SIZE=10, STYLE=NORMAL, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=GRANDTOTAL, FONT=ARIAL, SIZE=10, STYLE=BOLD, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=TITLE, COLUMN=C*, FONT=ARIAL, SIZE=10, STYLE=BOLD, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=DATA, COLUMN=C*, FONT=ARIAL, SIZE=10, STYLE=NORMAL, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=TITLE, COLUMN=B*, FONT=ARIAL, SIZE=10, STYLE=BOLD, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=DATA, COLUMN=B*, FONT=ARIAL, SIZE=10, STYLE=NORMAL, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=TITLE, COLUMN=P1, FONT=ARIAL, SIZE=10, STYLE=BOLD, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=DATA, COLUMN=P1, FONT=ARIAL, SIZE=10, STYLE=NORMAL, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=SUBHEAD, BACKCOLOR=NONE, $\r\n"
    "TYPE=SUBHEAD, BY=1, LINE=1, OBJECT=TEXT, ITEM=1 , FONT=ARIAL, SIZE=10, STYLE=ITALIC, COLOR=BLACK, $\r\n"
    "TYPE=TITLE, COLUMN=P2, FONT=ARIAL, SIZE=10, STYLE=BOLD, COLOR=BLACK, BACKCOLOR=NONE, $\r\n"
    "TYPE=DATA, COLUMN=P2, FONT=ARIAL, SIZE=10, STYLE=NORMAL, COLOR=BLACK, HGRID=ON, BACKCOLOR=NONE, $\r\n"
    "TYPE=REPORT, COLUMN=B1, SEQUENCE=1,$\r\n"
    "TYPE=REPORT, COLUMN=C1, SEQUENCE=2,$\r\n";

TEST(StyleWriterTest, APaintedReportGivesTheGoldenText)
{
    Painted painted;
    // The paper name comes from a callback. This one knows index 0 alone, so a wrong index would
    // lose PAGESIZE=LETTER.
    const QString text = WriteStyleSheetBody(
        painted.report, [](int index) { return index == 0 ? QStringLiteral("LETTER") : QString(); });
    EXPECT_EQ(text, QLatin1String(kGolden));
}

// Closes the circle: what the writer produces must be accepted by the engine and arrive in the
// model with the same values.
TEST(StyleWriterTest, TheEngineReadsTheTextBack)
{
    if (!std::filesystem::exists(std::filesystem::path(ZOLVA_BINDIR) / "libzvtable.so"))
        ZOLVA_SKIP_MISSING() << "libzvtable.so is not built in " << ZOLVA_BINDIR;
    // Ties the stand-alone callback of the golden test to the engine's own list, where index 0 is
    // LETTER as well. An index outside the list gives an empty name.
    EXPECT_EQ(EnginePaperName(0), QStringLiteral("LETTER"));
    EXPECT_EQ(EnginePaperName(38), QStringLiteral("ENVELOPE-PERSONAL"));
    EXPECT_EQ(EnginePaperName(500), QString());
    zolva::test::ScratchDir dir("painted");
    {
        // The block closes the stream, so the whole text is in the file before the engine opens
        // it.
        std::ofstream out(dir / "PAINTED.sty", std::ios::binary);
        out << kGolden;
    }
    zolva::request::test::RequestPlace place;
    const std::string path = dir.str() + ";" + ZOLVA_EXAMPLES;
    setenv("ZOLPATH", path.c_str(), 1);
    // The request has the shape of Painted, with one heading line, one BY with a sub-heading and
    // one SUM, so the sheet's declarations find the objects they name.
    zolva::request::test::ParsedRequest parsed(
        QStringLiteral("TABLE FILE SALES\nHEADING\n\"Sales\"\nSUM UNITS\nBY REGION\nON REGION SUBHEAD\n\"Region \"\n"
                       "ON TABLE SET STYLE PAINTED\nEND"));
    ASSERT_EQ(parsed.result, 1) << place.texts().toStdString();
    CTableRequest& r = *parsed.request;
    ASSERT_EQ(r.LoadStyleSheet(), 1) << r.GetParseError().toStdString();
    const CHeadingElement* heading = r.pageBlocks[CTableRequest::kPageHeading].texts.Item(0)->elements.Item(0);
    EXPECT_EQ(heading->size, 14);
    EXPECT_EQ(heading->font.weight, 700);
    const CSortField* by = r.verbGroups.Item(0)->sortFields.Item(0);
    const CVerbField* sum = r.verbGroups.Item(0)->verbFields.Item(0);
    EXPECT_EQ(by->sequence, 1);
    EXPECT_EQ(sum->sequence, 2);
    EXPECT_EQ(by->dataFont.font.faceName.isEmpty(), false);
    // The italic comes from the SUBHEAD line for BY=1, LINE=1, so the sub-heading was matched to
    // its BY field.
    EXPECT_EQ(by->subheads.texts.Item(0)->elements.Item(0)->font.italic, 1);
}

// Each case changes one thing in a fresh Painted and looks for a piece of the text, so a failure
// points to one rule and no case depends on another.
TEST(StyleWriterTest, BlockRules)
{
    struct Case {
        const char* name;
        std::function<void(Painted&)> change;
        const char* present;  // a piece the text must hold ("" none)
        const char* absent;   // a piece it must not hold ("" none)
    };
    // The margin cases convert the half inch of the golden text: 0.50 * 72 = 36 in points, written
    // without decimals, and 0.50 * 2.54 = 1.27 in centimetres.
    const Case cases[] = {
        {"weight 600 is not bold", [](Painted& p) { p.report.defaultFont.font.weight = 600; },
         "TYPE=REPORT, FONT=ARIAL, SIZE=10, STYLE=NORMAL", ""},
        {"italic and underline",
         [](Painted& p) {
             // Two attributes are joined by a plus sign and take the place of NORMAL.
             p.report.defaultFont.font.italic = 1;
             p.report.defaultFont.font.underline = 1;
         },
         "TYPE=REPORT, FONT=ARIAL, SIZE=10, STYLE=ITALIC+UNDERLINE", ""},
        {"a coloured background", [](Painted& p) { p.report.back = kBlue; }, ", BACKCOLOR=BLUE, $\r\nTYPE=HEADING", ""},
        {"points write integer margins", [](Painted& p) { p.report.units = 2; },
         "UNITS=PTS, LEFTMARGIN=36, RIGHTMARGIN=36, TOPMARGIN=0.50", ""},
        {"centimetres", [](Painted& p) { p.report.units = 1; }, "UNITS=CM, LEFTMARGIN=1.27, RIGHTMARGIN=1.27", ""},
        {"a mark element gets no declaration", [](Painted&) {}, "",
         "LINE=1, OBJECT=TEXT, ITEM=1 , FONT=ARIAL, SIZE=10, STYLE=NORMAL, COLOR=BLACK, $\r\nTYPE=FOOTING"},
        {"an across report has no row total and numbers its verbs by ACROSSCOLUMN",
         [](Painted& p) {
             p.report.hasAcross = true;
             PaintedColumn across;
             across.kind = PaintedColumn::kAcross;
             across.title = item(10, 700);
             across.data = item(10);
             // Inserted at index 1, between the BY and the SUM column. With an across column the
             // ROWTOTAL lines must be gone from the whole text.
             p.report.columns.insert(p.report.columns.begin() + 1, across);
         },
         "TYPE=ACROSSTITLE, ACROSS=1, FONT=ARIAL", "ROWTOTAL"},
        {"hidden columns",
         [](Painted& p) {
             // Two flags act on two parts of the text. The column's flag takes REGION out of the P
             // numbering, so UNITS moves up to P1, recognisable by its HGRID=ON; the flag in the
             // order drops the sequence line of B1.
             p.report.columns[0].visible = false;
             p.report.order[0].hidden = true;
         },
         "TYPE=TITLE, COLUMN=P1, FONT=ARIAL, SIZE=10, STYLE=BOLD, COLOR=BLACK, BACKCOLOR=NONE, $\r\nTYPE=DATA, "
         "COLUMN=P1, FONT=ARIAL, SIZE=10, STYLE=NORMAL, COLOR=BLACK, HGRID=ON",
         "COLUMN=B1, SEQUENCE"},
        {"a grid equal on both sides",
         [](Painted& p) {
             // Equal values for the horizontal and the vertical grid are written as one GRID
             // phrase instead of two.
             p.report.columns[1].title.hGridFollowsReport = false;
             p.report.columns[1].title.hGrid = 2;
             p.report.columns[1].title.vGrid = 2;
         },
         "COLUMN=P2, FONT=ARIAL, SIZE=10, STYLE=BOLD, COLOR=BLACK, GRID=HEAVY, BACKCOLOR=NONE", ""},
    };
    for (const auto& c : cases) {
        Painted painted;
        c.change(painted);
        const QString text = WriteStyleSheetBody(painted.report, [](int) { return QStringLiteral("LETTER"); });
        if (*c.present != '\0') {
            EXPECT_TRUE(text.contains(QLatin1String(c.present))) << c.name << "\n" << text.toStdString();
        }
        // The guard is needed because every text contains the empty string, so a case without a
        // forbidden piece would fail.
        if (*c.absent != '\0') {
            EXPECT_FALSE(text.contains(QLatin1String(c.absent))) << c.name << "\n" << text.toStdString();
        }
    }
    // The hidden BY column lowers the next sequence number.
    Painted hidden;
    // The numbers are counted over the entries written, not fixed per column: with B1 hidden, C1
    // gets SEQUENCE=1 where the golden text has 2.
    hidden.report.order[0].hidden = true;
    EXPECT_TRUE(
        WriteStyleSheetBody(hidden.report, {}).endsWith(QLatin1String("TYPE=REPORT, COLUMN=C1, SEQUENCE=1,$\r\n")));

    // An image without a size gets no SIZE phrase.
    CPainterObList images;
    CReportImage sized(QStringLiteral("LOGO.BMP"), 1.0f, 2.0f, 0.5f, 0.25f);
    // The width is 0 and the height 1. One missing dimension is enough to leave out the SIZE
    // phrase, while a position of 0 is still written.
    CReportImage unsized(QStringLiteral("MARK.BMP"), 0.0f, 0.5f, 0.0f, 1.0f);
    images.AddTail(&sized);
    images.AddTail(&unsized);
    Painted withImages;
    withImages.report.images = &images;
    const QString text = WriteStyleSheetBody(withImages.report, {});
    // The images stand in list order after the report's defaults and before the heading.
    EXPECT_TRUE(text.contains(QLatin1String(
        "TYPE=REPORT, IMAGE=LOGO.BMP, POSITION=(1.00 2.00), SIZE=(0.50 0.25), $\r\nTYPE=REPORT, IMAGE=MARK.BMP, "
        "POSITION=(0.00 0.50), $\r\nTYPE=HEADING")))
        << text.toStdString();
    // The images are local objects destroyed before the list, so the list gives up its pointers
    // first.
    images.RemoveAll();
}

}  // namespace
