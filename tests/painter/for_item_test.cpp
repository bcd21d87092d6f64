// The FOR column on the canvas: a request with FOR rows opens with its FOR column, writes its
// rows back and gives the engine's own report; a column changes to FOR and back; FOR as the
// insertion kind; a FOR column without rows is refused before Run and Save.
#include "painter/column_items.h"
#include "painter/report_wnd.h"
#include "request/for_rows.h"
#include "tests/examples/engine_run.h"
#include "tests/painter/canvas_fixture.h"
#include "tests/request/request_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolva::painter {
namespace {

using request::test::RequestPlace;
using test::CanvasOf;

// The caller names the line end: \n for the typed requests, \r\n for the written ones. Splitting
// written text at \n alone would leave a \r on the lines.
std::vector<std::string> toLines(const QString& text, const QString& separator)
{
    std::vector<std::string> out;
    for (const QString& line : text.split(separator))
        out.push_back(line.toStdString());
    return out;
}

// Finds the first column whose kind is kFor, or null when there is none. The kind is what makes
// the static_cast valid, and painted must have a canvas, so check ok() first.
CForItem* forColumn(const CanvasOf& painted)
{
    for (CColumnItem* column : painted.canvas->DefaultColumns())
        if (column->GetItemType() == kind::kFor)
            return static_cast<CForItem*>(column);
    return nullptr;
}

// Follows a FOR request from text to columns and back. The written form is not the typed one: SUM
// and FOR share a line, 'SOUTH' loses its quotes, RECAP T = E becomes T=E, and ACROSS QUARTER
// moves behind the rows. What must hold is that this form is written again unchanged and that the
// engine prints the same report for both.
TEST(ForColumn, ARequestWithForRowsOpensOnTheCanvasAndWritesTheSameRequest)
{
    struct Case {
        const char* name;
        const char* request;
        const char* written;
        bool shown;
        const char* tags;  // the labels the Sort/Group entry holds
    } const cases[] = {
        {"alpha tags: single, quoted, range and OR list, text, bar and recap rows",
         "TABLE FILE SALES\nSUM UNITS\nFOR REGION\n\"Regions\" OVER\nEAST AS 'East' LABEL E OVER\n"
         "NORTH TO SOUTH LABEL NS OVER\nWEST OR 'SOUTH' AS 'West or South' OVER\nBAR OVER\nRECAP T = E + NS; AS "
         "'Total'\nEND",
         "TABLE FILE SALES\r\nSUM UNITS FOR REGION\r\n\"Regions\" OVER \r\nEAST AS 'East' LABEL E OVER \r\n"
         "NORTH TO SOUTH LABEL NS OVER \r\nWEST OR SOUTH AS 'West or South' OVER \r\nBAR OVER \r\n"
         "RECAP T=E + NS; AS 'Total'\r\nEND",
         true, ",E,NS,,,T"},
        {"integer tags under NOPRINT, with a BY column before them",
         "TABLE FILE SALES\nSUM UNIT_PRICE\nBY REGION\nFOR UNITS NOPRINT\n12 LABEL A OVER\n19 TO 30 LABEL B OVER\n"
         "RECAP C = A + B; AS 'Both'\nEND",
         "TABLE FILE SALES\r\nSUM UNIT_PRICE BY REGION FOR UNITS NOPRINT\r\n12 LABEL A OVER \r\n19 TO 30 LABEL B OVER "
         "\r\n"
         "RECAP C=A + B; AS 'Both'\r\nEND",
         false, "A,B,C"},
        {"date tags with WHEN EXISTS, a data row and a page break",
         "TABLE FILE SALES\nSUM UNITS AND RETURNS\nFOR SALE_DATE\n19950101 LABEL D1 OVER\n"
         "19950102 OR 19950103 AS 'Next' LABEL D2 WHEN EXISTS OVER\n19991231 LABEL NONE WHEN EXISTS OVER\n"
         "DATA 50, 2, $ AS 'Plan' LABEL P OVER\nPAGE-BREAK\nEND",
         "TABLE FILE SALES\r\nSUM UNITS AND RETURNS FOR SALE_DATE\r\n19950101 LABEL D1 OVER \r\n"
         "19950102 OR 19950103 AS 'Next' LABEL D2 WHEN EXISTS OVER \r\n19991231 LABEL NONE WHEN EXISTS OVER \r\n"
         "DATA 50,2,$ AS 'Plan' LABEL P OVER \r\nPAGE-BREAK\r\nEND",
         true, "D1,D2,NONE,P,"},
        {"packed amounts by an alpha account across the quarters, then a selection",
         "TABLE FILE LEDGER\nSUM AMOUNT\nACROSS QUARTER\nFOR ACCOUNT\n4010 AS 'Sales' LABEL S OVER\n"
         "50$0 OR 6010 AS 'Costs' LABEL C OVER\nRECAP NET = S - C; AS 'Net'\nIF BRANCH NE 'MARKET'\nEND",
         "TABLE FILE LEDGER\r\nSUM AMOUNT FOR ACCOUNT\r\n4010 AS 'Sales' LABEL S OVER \r\n50$0 OR 6010 AS 'Costs' "
         "LABEL C OVER \r\n"
         "RECAP NET=S - C; AS 'Net'\r\n ACROSS QUARTER\r\nIF BRANCH NE 'MARKET'\r\nEND",
         true, "S,C,NET"},
    };
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    for (const Case& c : cases) {
        RequestPlace place;
        CanvasOf painted(QString::fromLatin1(c.request));
        ASSERT_TRUE(painted.ok()) << c.name << ": " << place.texts().toStdString();
        CForItem* column = forColumn(painted);
        ASSERT_NE(column, nullptr) << c.name;
        EXPECT_FALSE(column->IsBy()) << c.name;
        // NOPRINT hides the column, but its rows are still kept and written.
        EXPECT_EQ(column->IsVisible(), c.shown) << c.name;
        ASSERT_NE(column->GetSortGroupEntry(), nullptr) << c.name;
        EXPECT_EQ(column->GetSortGroupEntry()->GetVerbCode(), request::verb::kFor) << c.name;
        ASSERT_NE(column->GetSortGroupEntry()->GetForRows(), nullptr) << c.name;
        // A row without a label still takes a place: in the first case the text row, EAST, the
        // range, the OR list, the bar and the recap give ",E,NS,,,T", six entries for six rows.
        EXPECT_EQ(column->GetSortGroupEntry()->GetForRows()->tags.join(QLatin1Char(',')), QLatin1String(c.tags))
            << c.name;
        // The rows have one owner. Once the canvas is built they belong to the FOR column, so code
        // that needs them must ask the column and not the request.
        EXPECT_EQ(painted.parsed.request->verbGroups.Item(0)->forField->rows, nullptr)
            << c.name << ": the column took the rows over";
        const QString written = painted.written();
        EXPECT_EQ(written.toStdString(), c.written) << c.name;
        QString why;
        EXPECT_TRUE(painted.canvas->ValidateRequest(&why)) << c.name << ": " << why.toStdString();

        // Opened again, the written request is written the same way.
        CanvasOf again(written);
        ASSERT_TRUE(again.ok()) << c.name << ": " << place.texts().toStdString();
        EXPECT_EQ(again.written(), written) << c.name;
        EXPECT_TRUE(place.boxes.empty()) << c.name << ": " << place.texts().toStdString();

        const examples::Outcome original = engine.run(toLines(QString::fromLatin1(c.request), QStringLiteral("\n")));
        const examples::Outcome run = engine.run(toLines(written, QStringLiteral("\r\n")));
        // The written request's run is compared with the original's, whose status must itself be
        // 0, so two requests that fail alike do not pass.
        EXPECT_EQ(original.status, 0) << c.name << ": " << original.output;
        EXPECT_TRUE(run.exited) << c.name;
        EXPECT_EQ(run.status, original.status) << c.name;
        EXPECT_EQ(run.output, original.output) << c.name << "\nwritten:\n" << written.toStdString();
    }
}

// Changes BY REGION to FOR and back. The text after the second change equals the starting phrase,
// so the row made for FOR leaves no trace and CITY stays where it was.
TEST(ForColumn, AColumnChangesToForAndBackAtItsPlace)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS BY REGION BY CITY\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    painted.canvas->SelectItem(painted.column("REGION"));
    // 4 goes with kFor here and 2 with kBy below; the change works on the selected item, so
    // SelectItem has to come first.
    painted.canvas->ChangeSelectedVerb(4, request::verb::kFor);
    // Looked up again rather than reusing the REGION pointer, since a FOR column is a CForItem.
    CForItem* made = forColumn(painted);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetRowData(), nullptr);
    // The row's tag member holds the label R1, not the value to match; with no value given, the
    // writer puts TAG_MISSING in its place.
    ASSERT_EQ(made->GetRowData()->GetCount(), 1) << "a new FOR column holds one tag row";
    EXPECT_EQ(made->GetRowData()->GetAt(0)->tag, QStringLiteral("R1"));
    EXPECT_EQ(made->GetSortGroupEntry()->GetVerbCode(), request::verb::kFor);
    EXPECT_EQ(painted.written().toStdString(),
              "TABLE FILE SALES\r\nSUM UNITS FOR REGION\r\nTAG_MISSING LABEL R1\r\n BY CITY\r\nEND");
    EXPECT_EQ(painted.canvas->DefaultColumns().front(), made) << "at the old column's place";

    painted.canvas->SelectItem(made);
    painted.canvas->ChangeSelectedVerb(2, request::verb::kBy);
    EXPECT_EQ(forColumn(painted), nullptr);
    EXPECT_EQ(painted.written().toStdString(), "TABLE FILE SALES\r\nSUM UNITS BY REGION BY CITY\r\nEND");
    EXPECT_TRUE(place.boxes.empty()) << place.texts().toStdString();
}

TEST(ForColumn, BreakCommandsAreGreyOnAForColumnAndOuterSubtotalsPassItBy)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS BY REGION BY CITY\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    painted.canvas->SelectItem(painted.column("REGION"));
    painted.canvas->ChangeSelectedVerb(4, request::verb::kFor);
    CForItem* column = forColumn(painted);
    ASSERT_NE(column, nullptr);
    const QString before = painted.written();
    // Subhead, subfoot, subtotal, recompute, both outer forms, recap, under-line, skip-line, page-break.
    for (int command = 301; command <= 310; ++command) {
        EXPECT_EQ(column->GetCommandState(command), 1) << command;
        painted.canvas->SelectItem(column);
        // Sends the command in spite of its grey state, so the command itself has to leave the
        // request alone; a disabled button is not what protects the FOR column here.
        painted.canvas->SendCommand(command);
        EXPECT_EQ(painted.written(), before) << command;
    }
    EXPECT_TRUE(column->GetBreakList().items.empty());
    painted.canvas->SelectItem(painted.column("CITY"));
    // 305 is the first of the two outer forms: from CITY it would also reach REGION, the sort
    // column outside it. As REGION is now a FOR column, it gets no subtotal and the request has no
    // ON REGION phrase.
    painted.canvas->SendCommand(305);
    const QString written = painted.written();
    EXPECT_TRUE(written.contains(QLatin1String("ON CITY SUBTOTAL"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QLatin1String("ON REGION"))) << written.toStdString();
    EXPECT_TRUE(column->GetSubtotalList().empty());
}

TEST(ForColumn, ForAsTheInsertionKindMakesAForColumn)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    // Kind 4 is FOR, the same number as in ChangeSelectedVerb; the inserted column gets the
    // starting row R1 too, as the written text shows.
    painted.canvas->insertionKind = 4;
    CColumnItem* made =
        painted.canvas->InsertFieldAfterCaret(painted.parsed.fields.FindField(QStringLiteral("REGION")), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetItemType(), kind::kFor);
    EXPECT_TRUE(painted.written().contains(QLatin1String(" FOR REGION\r\nTAG_MISSING LABEL R1\r\nEND")))
        << painted.written().toStdString();
}

TEST(ForColumn, AForColumnWithoutRowsIsRefusedBeforeRunAndSave)
{
    RequestPlace place;
    CanvasOf painted(QStringLiteral("TABLE FILE SALES\nSUM UNITS\nFOR REGION\nEAST LABEL E\nEND"));
    ASSERT_TRUE(painted.ok()) << place.texts().toStdString();
    CForItem* column = forColumn(painted);
    ASSERT_NE(column, nullptr);
    // Replaces the one EAST row by an empty array, which the column takes over; having no rows is
    // then a state that ValidateRequest refuses, with the reason in why.
    column->SetRowData(std::make_unique<request::CForRowArray>());
    QString why;
    EXPECT_FALSE(painted.canvas->ValidateRequest(&why));
    EXPECT_TRUE(why.contains(QLatin1String("The FOR field REGION has no rows"))) << why.toStdString();
    // Writing does not validate: the phrase FOR REGION comes out with no row lines after it, and
    // no box is shown, so the text can be refreshed while the request is still incomplete.
    EXPECT_EQ(painted.written().toStdString(), "TABLE FILE SALES\r\nSUM UNITS FOR REGION\r\nEND")
        << "the request pane still shows the phrase";
    EXPECT_TRUE(place.boxes.empty()) << "writing the pane's text shows no box";
}

}  // namespace
}  // namespace zolva::painter
