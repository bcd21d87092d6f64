// The canvas's columns: the fields a report needs before it runs, a field chosen in the Fields
// pane (a new column after the caret's, or a reference in a heading editor) and the Where/If
// window on the selection lines.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/report_wnd.h"
#include "request/define_dlg.h"
#include "tests/request/request_fixture.h"
#include "tests/support/qt_app.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace zolva::painter {
namespace {

using request::test::ParsedRequest;
using request::test::RequestPlace;

// Keeps a parsed request and its canvas together, with parsed declared first because the canvas is
// given a pointer into it. With build set to false the canvas starts without columns, and the test
// creates them itself.
struct Painted {
    explicit Painted(const char* text, bool build = true) : parsed(QString::fromLatin1(text))
    {
        // A text that does not parse leaves canvas null, which is why several tests assert on it
        // before going on.
        if (parsed.result == 1) {
            canvas = std::make_unique<CReportWnd>(parsed.request.get());
            canvas->noStyle = true;
            if (build)
                canvas->BuildCanvasFromRequest();
        }
    }
    std::string written() const
    {
        QString text;
        canvas->WriteTableRequest(text);
        return text.toStdString();
    }
    // Looks a column up without touching the selection and returns null when no column shows the
    // field. Sort columns are found too, as with REGION further down.
    CColumnItem* column(const char* name) const
    {
        for (CColumnItem* c : canvas->DefaultColumns())
            if (c->GetFieldName() == QLatin1String(name))
                return c;
        return nullptr;
    }
    // Searches the data description's fields, not the columns, so it also finds fields the report
    // does not use yet.
    shell::CZolField* field(const char* name) const { return parsed.fields.FindField(QString::fromLatin1(name)); }
    ParsedRequest parsed;
    std::unique_ptr<CReportWnd> canvas;
};

TEST(CanvasColumns, AReportNeedsARealVerbOrASortFieldAndEveryAcrossGroupOne)
{
    const QString noField =
        QStringLiteral("A report request must have at least one noncomputed verb field or one sort field");
    const QString noAcrossPartner =
        QStringLiteral("An across field must have at least one verb field or one sort field in its group");
    struct Case {
        const char* name;
        // Kind 1 is a verb column, 2 a BY column and 3 an ACROSS column. The group number matters
        // to the ACROSS rule, which looks for a partner in the same group only.
        std::vector<std::pair<int, std::pair<const char*, int>>> columns;  // kind, field, group
        bool computedOnly;
        // Points at one of the two texts above, which live as long as the table does.
        const QString* message;  // null: valid
    } const cases[] = {
        {"no column at all", {}, false, &noField},
        {"only a computed verb column", {}, true, &noField},
        {"a sort column alone", {{2, {"REGION", 1}}}, false, nullptr},
        {"a verb column alone", {{1, {"UNITS", 1}}}, false, nullptr},
        {"ACROSS alone in its group",
         {{2, {"REGION", 1}}, {1, {"UNITS", 1}}, {3, {"CATEGORY", 2}}},
         false,
         &noAcrossPartner},
        {"ACROSS with a verb in its group",
         {{2, {"REGION", 1}}, {1, {"UNITS", 1}}, {3, {"CATEGORY", 2}}, {1, {"UNIT_PRICE", 2}}},
         false,
         nullptr},
        {"ACROSS with a sort in its group",
         {{1, {"UNITS", 1}}, {3, {"CATEGORY", 1}}, {2, {"REGION", 1}}},
         false,
         nullptr},
    };
    for (const Case& c : cases) {
        RequestPlace place;
        // Just the computed case builds its columns from the text. For the others the SUM UNITS in
        // the text is never turned into a column, so the empty list really tests a report without
        // any.
        Painted painted(c.computedOnly ? "TABLE FILE SALES\nSUM COMPUTE TWICE/I8 = UNITS * 2;\nEND"
                                       : "TABLE FILE SALES\nSUM UNITS\nEND",
                        c.computedOnly);
        ASSERT_NE(painted.canvas, nullptr) << c.name << place.texts().toStdString();
        for (const auto& [kind, placed] : c.columns)
            painted.canvas->CreateColumn(kind, painted.field(placed.first), placed.second);
        // Receives the reason for a refusal; it is compared only where the case expects one.
        QString why;
        EXPECT_EQ(painted.canvas->ValidateRequest(&why), c.message == nullptr) << c.name;
        if (c.message != nullptr) {
            EXPECT_EQ(why, *c.message) << c.name;
        }
    }
}

TEST(CanvasColumns, AFieldChosenInInsertModeIsAddedAfterTheCaretColumn)
{
    struct Case {
        const char* name;
        // This is the insertion kind, numbered differently from the kinds given to CreateColumn
        // above: a verb column is 0 here and 1 there, while a BY field is 2 in both.
        int kind;
        const char* after;
        const char* field;
        // A verb column lands right behind the caret's column. A BY field does not: with the caret
        // on CITY, RETURNS still goes behind BY REGION, at the end of the sort fields.
        const char* written;
    } const cases[] = {
        {"alpha PRINT after the first", 0, "UNITS", "CATEGORY",
         "TABLE FILE SALES\r\nPRINT UNITS AND CATEGORY AND CITY BY REGION\r\nEND"},
        {"date PRINT at the end", 0, "CITY", "SALE_DATE",
         "TABLE FILE SALES\r\nPRINT UNITS AND CITY AND SALE_DATE BY REGION\r\nEND"},
        {"decimal PRINT after the first", 0, "UNITS", "UNIT_PRICE",
         "TABLE FILE SALES\r\nPRINT UNITS AND UNIT_PRICE AND CITY BY REGION\r\nEND"},
        {"integer BY", 2, "CITY", "RETURNS", "TABLE FILE SALES\r\nPRINT UNITS AND CITY BY REGION BY RETURNS\r\nEND"},
    };
    for (const Case& c : cases) {
        RequestPlace place;
        Painted painted("TABLE FILE SALES\nPRINT UNITS AND CITY BY REGION\nEND");
        ASSERT_NE(painted.column(c.after), nullptr) << c.name;
        // The selected column serves as the caret's column, so it has to be set before the field
        // is chosen.
        painted.canvas->SetSelectedItems({painted.column(c.after)});
        painted.canvas->insertMode = true;
        painted.canvas->insertionKind = c.kind;
        painted.canvas->OnFieldChosen(painted.field(c.field), QString::fromLatin1(c.field), false);
        EXPECT_EQ(painted.written(), c.written) << c.name;
        EXPECT_TRUE(place.boxes.empty()) << c.name << place.texts().toStdString();
        ASSERT_NE(painted.canvas->CurrentItem(), nullptr) << c.name;
        // The new column becomes the current one, so a further field chosen in insert mode would
        // follow it and fields keep the order in which they were picked.
        EXPECT_EQ(painted.canvas->CurrentItem()->GetFieldName(), QLatin1String(c.field)) << c.name;
    }
}

TEST(CanvasColumns, AComputedFieldChosenAsASortFieldIsRefused)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nSUM UNITS AND COMPUTE TWICE/I8 = UNITS * 2;\nBY REGION\nEND");
    ASSERT_NE(painted.canvas, nullptr) << place.texts().toStdString();
    const std::string before = painted.written();
    // The field is taken from the built column, as TWICE is defined by the request's own COMPUTE.
    shell::CZolField* twice = painted.column("TWICE")->field();
    painted.canvas->insertMode = true;
    // Kind 2 asks for a BY field. The value of TWICE is worked out from the summed UNITS, so the
    // report cannot be sorted on it, and the choice ends in one message with the request
    // unchanged.
    painted.canvas->insertionKind = 2;
    painted.canvas->OnFieldChosen(twice, QStringLiteral("TWICE"), false);
    EXPECT_EQ(painted.written(), before);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text,
              QStringLiteral("A sort field or across field may not be based upon a computed value"));
}

TEST(CanvasColumns, AFieldChosenOutsideInsertModeAndWithoutAnEditorTurnsInsertModeOn)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nPRINT UNITS\nEND");
    const std::string before = painted.written();
    // Neither insert mode nor a heading editor is active, so the field has nowhere to go. This
    // first choice only explains itself and switches the mode on, and the report stays as it was.
    painted.canvas->OnFieldChosen(painted.field("CITY"), QStringLiteral("CITY"), false);
    EXPECT_EQ(painted.written(), before);
    EXPECT_TRUE(painted.canvas->insertMode);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_TRUE(place.boxes[0].text.startsWith(QStringLiteral("It is necessary to be in insert mode")));
}

// The reference is built from the current item: a sub-heading puts ST. before a field the report
// is not sorted on, while a page heading does not.
TEST(CanvasColumns, AFieldReferenceInAHeadingIsPaddedAndMarked)
{
    struct Case {
        const char* name;
        const char* field;  // null: the text alone
        const char* text;
        bool inSubhead;
        bool noDecoration;
        // The padding counts the bare name alone. CITY gets 8 blanks to reach 12 characters, and
        // still gets 8 when a "<" or "<ST." stands before it or when the decoration is left out.
        const char* reference;
    } const cases[] = {
        {"alpha padded to its width", "CITY", "CITY", false, false, "<CITY        "},
        {"no room to pad", "REGION", "REGION", false, false, "<REGION"},
        {"decimals and their point count", "UNIT_PRICE", "UNIT_PRICE", false, false, "<UNIT_PRICE"},
        {"integer", "RETURNS", "RETURNS", false, false, "<RETURNS"},
        {"date", "SALE_DATE", "SALE_DATE", false, false, "<SALE_DATE"},
        {"a sub-heading's field not sorted on", "CITY", "CITY", true, false, "<ST.CITY        "},
        {"a sub-heading's sort field", "REGION", "REGION", true, false, "<REGION"},
        {"the page number", nullptr, "TABPAGENO", true, false, "<TABPAGENO"},
        {"without decoration", "CITY", "CITY", true, true, "CITY        "},
    };
    RequestPlace place;
    // The request needs a sub-heading on REGION so that there is an item to select for the cases
    // inside one. REGION is the sort field and CITY is not, which decides the ST. prefix.
    Painted painted("TABLE FILE SALES\nPRINT UNITS\nBY REGION\nON REGION SUBHEAD\n\"Region <REGION\"\nEND");
    ASSERT_NE(painted.canvas, nullptr) << place.texts().toStdString();
    // The cast holds because REGION is a BY column in this request; a verb column would not be a
    // CByItem.
    auto* region = static_cast<CByItem*>(painted.column("REGION"));
    // Taking the front of an empty list is undefined, so the test stops here if no sub-heading was
    // built.
    ASSERT_FALSE(region->GetSubheadList().empty());
    for (const Case& c : cases) {
        // The cast gives both branches one common type, which the conditional expression needs.
        painted.canvas->SelectItem(c.inSubhead ? static_cast<CReportItem*>(region->GetSubheadList().front())
                                               : painted.canvas->PageHeadItem());
        // A null field stands for text that names no field, such as TABPAGENO. It gets the "<" but
        // no ST., even inside a sub-heading.
        const QString reference = painted.canvas->FieldReferenceText(
            c.field != nullptr ? painted.field(c.field) : nullptr, QString::fromLatin1(c.text), c.noDecoration);
        EXPECT_EQ(reference.toStdString(), c.reference) << c.name;
    }
}

TEST(CanvasColumns, WhereIfOpensOneDefineWindowOnTheSelectionLines)
{
    RequestPlace place;
    Painted painted("TABLE FILE SALES\nPRINT UNITS\nWHERE UNITS GT 3\nWHERE REGION EQ 'EAST'\nEND");
    ASSERT_NE(painted.canvas, nullptr) << place.texts().toStdString();
    // The command has to be available with nothing selected, since selection lines belong to the
    // whole request.
    painted.canvas->SelectItem(nullptr);
    EXPECT_EQ(painted.canvas->SendCommandState(501), 0);
    painted.canvas->SendCommand(501);
    // Lets the pending events run, so that the window is up before its state is asked.
    zolva::test::settle();
    EXPECT_TRUE(painted.canvas->IsWhereIfOpen());
    // State 8 is the check mark, shown while the window is open. The command stays enabled, so it
    // can be sent again.
    EXPECT_EQ(painted.canvas->SendCommandState(501), 8);
    // Sending it a second time must not create another window; the search through the canvas's
    // children below has to find exactly one.
    painted.canvas->SendCommand(501);
    const auto dialogs = painted.canvas->findChildren<request::CDefineDlg*>();
    ASSERT_EQ(dialogs.size(), 1);
    dialogs.front()->close();
    // Closing also takes effect through the event loop, so the check mark and the open flag are
    // read only after the events have run.
    zolva::test::settle();
    EXPECT_FALSE(painted.canvas->IsWhereIfOpen());
    EXPECT_EQ(painted.canvas->SendCommandState(501), 0);
    EXPECT_TRUE(place.boxes.empty()) << place.texts().toStdString();
}

}  // namespace
}  // namespace zolva::painter
