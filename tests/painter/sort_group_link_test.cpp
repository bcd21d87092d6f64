// The canvas and the Sort/Group Field List window following each other, under the offscreen
// platform and driven by mouse and key events: the window shows the canvas's data columns as
// entries; a row moved, given another verb, hidden or deleted in the window changes the columns,
// and the written request gives the report of the request it should now be; a column deleted,
// made or converted on the canvas changes the rows; the selection follows both ways; and either
// side may go first without leaving the other anything that points at it.
#include "painter/canvas_sort_list.h"
#include "painter/column_items.h"
#include "painter/painter_window.h"
#include "painter/report_wnd.h"
#include "painter/text_items.h"
#include "request/sort_group_wnd.h"
#include "shell/shell_object.h"
#include "tests/examples/engine_run.h"
#include "tests/painter/canvas_fixture.h"
#include "tests/request/request_fixture.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolva::painter {
namespace {

using request::CSortEntryList;
using request::CSortGroupWnd;
using request::CSortListBox;
using request::POSITION;
using request::test::RequestPlace;
namespace sgw = request::sgw;

// The entries of the list in order: "Verb FIELD" (with "!np" when hidden), "|" for the divider.
std::string dump(const request::CSortGroupList& list)
{
    QStringList items;
    // The divider is an entry of the same list with a position of its own, so the walk meets it
    // like the others and tells it apart by position; its verb and field are not read.
    for (POSITION pos = list.GetEntries()->GetHeadPosition(); pos != nullptr; pos = CSortEntryList::Next(pos)) {
        const request::CSortGroupEntry* e = CSortEntryList::GetAt(pos);
        items << (pos == list.GetDivider()
                      ? QStringLiteral("|")
                      : request::VerbDisplayWord(e->GetVerbCode()) + QLatin1Char(' ') + e->GetFieldName() +
                            (e->IsVisible() ? QString() : QStringLiteral("!np")));
    }
    return items.join(QStringLiteral(", ")).toStdString();
}

// The rows the window shows, upper then lower, as the field names.
std::string rows(const CSortGroupWnd& window)
{
    QStringList out;
    // A "|" follows both lists and the last one is dropped. Two upper rows and an empty lower list
    // give "REGION, UNITS, |", and rows on both sides give "DAY, |, SALES", the same shape dump()
    // has for the store, so the two can be compared.
    for (CSortListBox* list : {window.upperList(), window.lowerList()}) {
        for (int row = 0; row < list->count(); ++row)
            out << CSortEntryList::GetAt(list->PositionAt(row))->GetFieldName();
        out << QStringLiteral("|");
    }
    out.removeLast();
    return out.join(QStringLiteral(", ")).toStdString();
}

// The data columns of the canvas in default order, with their groups.
std::string columns(const CReportWnd& canvas)
{
    // Default order is not the order of the entries: an ACROSS column comes before the BY columns
    // here, so a matrix reads "CATEGORY/1, REGION/1, UNITS/1" while its entries start with REGION.
    QStringList out;
    for (CColumnItem* column : canvas.DefaultColumns())
        if (column->IsDataColumn())
            out << column->GetFieldName() + QLatin1Char('/') + QString::number(column->GetGroup());
    return out.join(QStringLiteral(", ")).toStdString();
}

// Cuts a request into the lines the engine run takes.
std::vector<std::string> linesOf(const QString& text)
{
    // The pattern tries "\r\n" before "\n", so no carriage return stays at the end of a line.
    // Empty lines are kept, including the one after a final line break.
    std::vector<std::string> out;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n"))))
        out.push_back(line.toStdString());
    return out;
}

// A painted request with the Sort/Group window bound to its canvas, as an active painter has it.
struct Linked {
    // A request that fails to parse leaves the window created but neither attached nor shown. The
    // constructor reports nothing itself, so a test has to assert painted->ok() before it uses the
    // canvas or clicks a row.
    explicit Linked(const char* text)
        : painted(std::make_unique<test::CanvasOf>(QString::fromLatin1(text))),
          window(std::make_unique<CSortGroupWnd>())
    {
        window->Create(nullptr);
        if (!painted->ok())
            return;
        // Attaching fills the window from the canvas's entries. Showing it and settling come after
        // that, because the click helpers take their coordinates from rows that have been laid
        // out.
        painted->canvas->SortGroupList().AttachWindow(window.get());
        window->show();
        zolva::test::settle();
    }
    // This and list() go through painted, so neither may be called once a test has reset it.
    CReportWnd& canvas() const { return *painted->canvas; }
    const request::CSortGroupList& list() const { return painted->canvas->SortGroupList(); }
    CSortListBox* listBox(bool upper) const { return upper ? window->upperList() : window->lowerList(); }
    // Rows count from 0 within one list and the divider is not a row: in "By REGION, Sum UNITS,
    // Sum RETURNS, |" the upper row 2 is RETURNS.
    void click(bool upper, int row)
    {
        CSortListBox* box = listBox(upper);
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the list box itself.
        const QRect rect = box->visualItemRect(box->item(row));
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 2, rect.center().y()));
        zolva::test::settle();
    }
    void press(int id)
    {
        QTest::mouseClick(window->button(id), Qt::LeftButton);
        zolva::test::settle();
    }
    // Picks the verb in the selected row's combo from its drop-down list, with a click.
    void chooseVerb(bool upper, const QString& word)
    {
        // The editor works on the selected row, so a click on that row has to come first.
        QComboBox* combo = listBox(upper)->editor()->verbCombo();
        const int target = combo->findText(word);
        // findText gives -1 for a word the combo does not offer. The assertion then leaves just
        // this helper; the calling test runs on and fails at its later checks.
        ASSERT_GE(target, 0) << word.toStdString();
        // A click in the open list is a user's choice, for which Qt emits activated();
        // setCurrentIndex would not emit it. The popup must have settled before the item's
        // rectangle is read.
        combo->showPopup();
        zolva::test::settle();
        QAbstractItemView* view = combo->view();
        const QRect rect = view->visualRect(view->model()->index(target, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        zolva::test::settle();
    }
    QString written() const { return painted->written(); }

    // Declared first, so it is built before the canvas and the window and destroyed after both. It
    // also collects the message texts that the refusal test reads.
    RequestPlace place;
    std::unique_ptr<test::CanvasOf> painted;
    // Members are destroyed in reverse order, so at the end of a test the window normally goes
    // before the canvas. The opposite order needs an explicit painted.reset().
    std::unique_ptr<CSortGroupWnd> window;
};

TEST(SortGroupLink, TheWindowShowsTheCanvasColumnsAsEntries)
{
    // The divider's place depends on the verbs: prints stand below it, and an ACROSS column takes
    // the sums below with it. With two verb commands the repeated BY REGION gives no second row;
    // just the new sort, CITY, appears between the two sums.
    struct Case {
        const char* name;
        const char* request;
        const char* entries;
    } const cases[] = {
        {"alpha sort, integer sum", "TABLE FILE SALES\nSUM UNITS\nBY REGION\nEND", "By REGION, Sum UNITS, |"},
        {"prints of a date, a double and a missing field", "TABLE FILE SALES\nPRINT SALE_DATE UNIT_PRICE RETURNS\nEND",
         "|, Print SALE_DATE, Print UNIT_PRICE, Print RETURNS"},
        {"descending sort, operators, a hidden column",
         "TABLE FILE SALES\nSUM CNT.UNITS MAX.UNIT_PRICE\nBY HIGHEST CITY NOPRINT\nEND",
         "By High CITY!np, Cnt UNITS, Max UNIT_PRICE, |"},
        {"a matrix", "TABLE FILE SALES\nSUM UNITS\nBY REGION\nACROSS CATEGORY\nEND",
         "By REGION, |, Across CATEGORY, Sum UNITS"},
        {"two verb commands", "TABLE FILE SALES\nSUM UNITS\nBY REGION\nSUM RETURNS\nBY REGION\nBY CITY\nEND",
         "By REGION, Sum UNITS, By CITY, Sum RETURNS, |"},
        {"packed, alpha, missing integer and date", "TABLE FILE PCTS\nSUM SALES COUNTS\nBY AREA\nBY DAY\nEND",
         "By AREA, By DAY, Sum SALES, Sum COUNTS, |"},
    };
    for (const Case& c : cases) {
        Linked linked(c.request);
        ASSERT_TRUE(linked.painted->ok()) << c.name;
        EXPECT_EQ(dump(linked.list()), c.entries) << c.name;
        QString shown = QString::fromLatin1(c.entries);
        // Reduces the expected entries to field names, so one string serves both checks: "By High
        // CITY!np" becomes "CITY" and "Max UNIT_PRICE" becomes "UNIT_PRICE", while "|" does not
        // match and stays.
        shown.replace(QRegularExpression(QStringLiteral("[A-Za-z.]+( High)? ([A-Z_]+)(!np)?")), QStringLiteral("\\2"));
        EXPECT_EQ(rows(*linked.window), shown.toStdString()) << c.name;
    }
}

// Plays user actions in the window, then checks the result at three levels: the entries in the
// store, the columns with their groups, and the report the written request gives. Reports are
// compared instead of request texts, so the writer may phrase a request differently as long as the
// output is the same.
TEST(SortGroupLink, AChangeInTheWindowChangesTheColumnsAndTheRequestFollows)
{
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    // The two click acts choose a list and a row; the others work on the row selected by then, so
    // every case starts with a click.
    enum Act { kClickUpper, kClickLower, kUp, kDown, kTo, kDelete, kVerbUpper, kVerbLower, kVisible };
    struct Step {
        Act act;
        // Used by the click acts. The verb steps carry a 0 here just to reach the verb in the
        // initializer.
        int row = 0;
        const char* verb = nullptr;
    };
    struct Case {
        const char* name;
        const char* request;
        // Steps build on each other, and the selection has to travel with a moved row: a click on
        // lower row 2 and two kUp presses bring RETURNS from the third place to the first.
        std::vector<Step> steps;
        // Moving BRANCH down twice turns "By BRANCH, By ENTRY_DATE, Sum AMOUNT" first into "By
        // ENTRY_DATE, By BRANCH, Sum AMOUNT" and then into "By ENTRY_DATE, Sum AMOUNT, By BRANCH".
        // A sort that follows a sum opens a new group, hence BRANCH/2 in the columns, and the
        // expected request repeats the sum with NOPRINT in its second command.
        const char* entries;
        // kTo takes a row across the divider and changes its verb to suit: By becomes Across, and
        // Print becomes Sum. When UNITS turns from a print into a sum, CITY is left as a print in
        // a second group, so it reads CITY/2.
        const char* columns;
        const char* sameReportAs;  // the request whose report the written one must give
    } const cases[] = {
        {"a sum moved up",
         "TABLE FILE SALES\nSUM UNITS RETURNS\nBY REGION\nEND",
         {{kClickUpper, 2}, {kUp}},
         "By REGION, Sum RETURNS, Sum UNITS, |",
         "REGION/1, RETURNS/1, UNITS/1",
         "TABLE FILE SALES\nSUM RETURNS UNITS\nBY REGION\nEND"},
        {"a sort moved down past a sum, into its own group",
         "TABLE FILE LEDGER\nSUM AMOUNT\nBY BRANCH\nBY ENTRY_DATE\nEND",
         {{kClickUpper, 0}, {kDown}, {kDown}},
         "By ENTRY_DATE, Sum AMOUNT, By BRANCH, |",
         "ENTRY_DATE/1, AMOUNT/1, BRANCH/2",
         "TABLE FILE LEDGER\nSUM AMOUNT\nBY ENTRY_DATE\nSUM AMOUNT NOPRINT\nBY ENTRY_DATE\nBY BRANCH\nEND"},
        {"prints reordered",
         "TABLE FILE SALES\nPRINT SALE_DATE UNIT_PRICE RETURNS\nBY CITY\nEND",
         {{kClickLower, 2}, {kUp}, {kUp}},
         "By CITY, |, Print RETURNS, Print SALE_DATE, Print UNIT_PRICE",
         "CITY/1, RETURNS/1, SALE_DATE/1, UNIT_PRICE/1",
         "TABLE FILE SALES\nPRINT RETURNS SALE_DATE UNIT_PRICE\nBY CITY\nEND"},
        {"a packed sum made a sort",
         "TABLE FILE LEDGER\nSUM AMOUNT QUANTITY\nBY BRANCH\nEND",
         {{kClickUpper, 2}, {kVerbUpper, 0, "By"}},
         "By BRANCH, By QUANTITY, Sum AMOUNT, |",
         "BRANCH/1, QUANTITY/1, AMOUNT/1",
         "TABLE FILE LEDGER\nSUM AMOUNT\nBY BRANCH\nBY QUANTITY\nEND"},
        {"a sum's operator changed",
         "TABLE FILE SALES\nSUM UNITS UNIT_PRICE\nBY REGION\nEND",
         {{kClickUpper, 2}, {kVerbUpper, 0, "Max"}},
         "By REGION, Sum UNITS, Max UNIT_PRICE, |",
         "REGION/1, UNITS/1, UNIT_PRICE/1",
         "TABLE FILE SALES\nSUM UNITS MAX.UNIT_PRICE\nBY REGION\nEND"},
        {"a sort made descending",
         "TABLE FILE SALES\nSUM UNITS\nBY SALE_DATE\nEND",
         {{kClickUpper, 0}, {kVerbUpper, 0, "By High"}},
         "By High SALE_DATE, Sum UNITS, |",
         "SALE_DATE/1, UNITS/1",
         "TABLE FILE SALES\nSUM UNITS\nBY HIGHEST SALE_DATE\nEND"},
        {"a sort made an ACROSS column",
         "TABLE FILE SALES\nSUM UNITS\nBY REGION\nBY CATEGORY\nEND",
         {{kClickUpper, 1}, {kTo}},
         "By REGION, |, Across CATEGORY, Sum UNITS",
         "CATEGORY/1, REGION/1, UNITS/1",
         "TABLE FILE SALES\nSUM UNITS\nBY REGION\nACROSS CATEGORY\nEND"},
        {"a print made a sum",
         "TABLE FILE SALES\nPRINT UNITS CITY\nBY REGION\nEND",
         {{kClickLower, 0}, {kTo}},
         "By REGION, Sum UNITS, |, Print CITY",
         "REGION/1, UNITS/1, CITY/2",
         "TABLE FILE SALES\nSUM UNITS\nBY REGION\nPRINT CITY\nBY REGION\nEND"},
        {"a sort made a FOR column, with the one row a new FOR column has",
         "TABLE FILE SALES\nSUM UNITS\nBY CITY\nEND",
         {{kClickUpper, 0}, {kVerbUpper, 0, "For"}},
         "For CITY, Sum UNITS, |",
         "CITY/1, UNITS/1",
         "TABLE FILE SALES\nSUM UNITS\nFOR CITY\nTAG_MISSING LABEL R1\nEND"},
        {"a FOR column on a packed field made a descending sort",
         "TABLE FILE LEDGER\nSUM AMOUNT\nFOR QUANTITY\n1 OVER 2\nEND",
         {{kClickUpper, 0}, {kVerbUpper, 0, "By High"}},
         "By High QUANTITY, Sum AMOUNT, |",
         "QUANTITY/1, AMOUNT/1",
         "TABLE FILE LEDGER\nSUM AMOUNT\nBY HIGHEST QUANTITY\nEND"},
        {"a column hidden",
         "TABLE FILE SALES\nSUM UNITS RETURNS\nBY REGION\nEND",
         {{kClickUpper, 2}, {kVisible}},
         "By REGION, Sum UNITS, Sum RETURNS!np, |",
         "REGION/1, UNITS/1, RETURNS/1",
         "TABLE FILE SALES\nSUM UNITS RETURNS NOPRINT\nBY REGION\nEND"},
        {"a column deleted",
         "TABLE FILE LEDGER\nSUM AMOUNT QUANTITY\nBY ACCOUNT\nEND",
         {{kClickUpper, 1}, {kDelete}},
         "By ACCOUNT, Sum QUANTITY, |",
         "ACCOUNT/1, QUANTITY/1",
         "TABLE FILE LEDGER\nSUM QUANTITY\nBY ACCOUNT\nEND"},
    };
    for (const Case& c : cases) {
        // A new canvas and window for each case, so no selection or changed column carries over;
        // the engine is shared.
        Linked linked(c.request);
        ASSERT_TRUE(linked.painted->ok()) << c.name;
        for (const Step& step : c.steps) {
            switch (step.act) {
                case kClickUpper:
                case kClickLower:
                    linked.click(step.act == kClickUpper, step.row);
                    break;
                case kUp:
                    linked.press(sgw::kUp);
                    break;
                case kDown:
                    linked.press(sgw::kDown);
                    break;
                case kTo:
                    linked.press(sgw::kTo);
                    break;
                case kDelete:
                    linked.press(sgw::kDelete);
                    break;
                case kVerbUpper:
                case kVerbLower:
                    linked.chooseVerb(step.act == kVerbUpper, QString::fromLatin1(step.verb));
                    break;
                case kVisible: {
                    // Each list has an editor of its own, and the check box to click is in the one
                    // whose list holds the selection. A null position in the upper list means that
                    // the row was picked in the lower one.
                    CSortListBox* box = linked.window->upperList()->SelectedPosition() != nullptr
                                            ? linked.window->upperList()
                                            : linked.window->lowerList();
                    QTest::mouseClick(box->editor()->visibleCheck(), Qt::LeftButton);
                    zolva::test::settle();
                    break;
                }
            }
        }
        // Changes leave a layout pending. Running it now brings groups and columns up to date
        // before they are read and before the request is written.
        linked.canvas().FlushRecalc();
        EXPECT_EQ(dump(linked.list()), c.entries) << c.name;
        EXPECT_EQ(columns(linked.canvas()), c.columns) << c.name;
        const QString written = linked.written();
        const examples::Outcome painted = engine.run(linesOf(written));
        const examples::Outcome expected = engine.run(linesOf(QString::fromLatin1(c.sameReportAs)));
        // Equal outputs alone would not be enough, since two requests that fail alike could also
        // match. The painted request therefore has to run without messages too.
        EXPECT_TRUE(painted.messages.empty()) << c.name << "\n" << written.toStdString() << "\n" << painted.output;
        EXPECT_EQ(painted.output, expected.output) << c.name << "\n" << written.toStdString();
    }
}

TEST(SortGroupLink, AChangeOnTheCanvasReachesTheWindow)
{
    // A column deleted on the canvas leaves the window at once.
    {
        // RETURNS is the selected row when its column goes, so the window must also give up its
        // selection. The entries are read before and after the pending layout: the removal may not
        // wait for it, and the layout may not bring the entry back.
        Linked linked("TABLE FILE SALES\nSUM UNITS RETURNS\nBY REGION\nEND");
        ASSERT_TRUE(linked.painted->ok());
        linked.click(true, 2);
        linked.canvas().DeleteItem(linked.painted->column("RETURNS"));
        EXPECT_EQ(dump(linked.list()), "By REGION, Sum UNITS, |");
        EXPECT_EQ(rows(*linked.window), "REGION, UNITS, |");
        linked.canvas().FlushRecalc();
        EXPECT_EQ(dump(linked.list()), "By REGION, Sum UNITS, |");
    }
    // A new column of each kind joins its section at the next layout.
    struct Case {
        const char* name;
        // Passed in two ways: as insertionKind for the insertion at the caret, and directly as the
        // first argument of CreateColumn. The cases pair 0 with a print, 1 with a sum, 2 with a
        // sort and 3 with ACROSS.
        int kind;
        const char* field;
        // New entries go to the place of their verb, not to the end: CITY lands between REGION and
        // UNITS because sorts precede the sums of their group. The ACROSS case also moves UNITS
        // below the divider, although that column itself was not touched.
        const char* entries;
    } const cases[] = {
        {"print of a date", 0, "SALE_DATE", "By REGION, Sum UNITS, |, Print SALE_DATE"},
        {"sum of a double", 1, "UNIT_PRICE", "By REGION, Sum UNITS, Sum UNIT_PRICE, |"},
        {"sort on an alpha field", 2, "CITY", "By REGION, By CITY, Sum UNITS, |"},
        {"ACROSS on an alpha field", 3, "CATEGORY", "By REGION, |, Across CATEGORY, Sum UNITS"},
    };
    for (const Case& c : cases) {
        // Through the Fields pane in insert mode, and as the painter's verb buttons make one.
        for (const bool viaCaret : {true, false}) {
            Linked linked("TABLE FILE SALES\nSUM UNITS\nBY REGION\nEND");
            ASSERT_TRUE(linked.painted->ok()) << c.name;
            // The lookup goes to the field list that came with the parsed request, which also
            // holds fields the request does not mention.
            shell::CZolField* field = linked.painted->parsed.fields.FindField(QString::fromLatin1(c.field));
            linked.canvas().insertionKind = c.kind;
            if (viaCaret)
                linked.canvas().InsertFieldAfterCaret(field, linked.painted->column("UNITS"));
            else
                linked.canvas().CreateColumn(c.kind, field, 1);
            linked.canvas().FlushRecalc();
            EXPECT_EQ(dump(linked.list()), c.entries) << c.name << viaCaret;
            // REGION, UNITS and the new field. The dump shows the store, so a row that the window
            // itself listed twice would show up just in this count.
            EXPECT_EQ(linked.window->upperList()->count() + linked.window->lowerList()->count(), 3) << c.name;
            EXPECT_FALSE(test::heldBy(linked.canvas(), linked.painted->column(c.field)).empty()) << c.name;
        }
    }
    // A column converted by the canvas's own verb command keeps its row, with the new verb.
    {
        Linked linked("TABLE FILE SALES\nSUM UNITS RETURNS\nBY REGION\nEND");
        ASSERT_TRUE(linked.painted->ok());
        // ChangeSelectedVerb works on the current selection, so the column must be selected first.
        // As a sort, RETURNS then moves ahead of UNITS within the group.
        linked.canvas().SelectItem(linked.painted->column("RETURNS"));
        linked.canvas().ChangeSelectedVerb(2, request::verb::kBy);
        linked.canvas().FlushRecalc();
        EXPECT_EQ(dump(linked.list()), "By REGION, By RETURNS, Sum UNITS, |");
        EXPECT_EQ(linked.window->upperList()->count(), 3);
        // The column is looked up again by name, so the check holds whether or not the conversion
        // kept the same object.
        EXPECT_EQ(linked.painted->column("RETURNS")->GetItemType(), kind::kBy);
    }
    // An operator the canvas changes shows in the row's editor.
    {
        Linked linked("TABLE FILE SALES\nSUM UNITS RETURNS\nBY REGION\nEND");
        ASSERT_TRUE(linked.painted->ok());
        // The click puts the editor on the RETURNS row before the canvas changes the operator, so
        // the check below concerns an editor that is already showing the old verb.
        linked.click(true, 2);
        linked.canvas().SelectItem(linked.painted->column("RETURNS"));
        linked.canvas().ChangeSelectedVerb(1, 9);
        linked.canvas().FlushRecalc();
        EXPECT_EQ(linked.listBox(true)->editor()->verbCombo()->currentText().toStdString(), "Max");
        EXPECT_EQ(dump(linked.list()), "By REGION, Sum UNITS, Max RETURNS, |");
    }
}

TEST(SortGroupLink, TheSelectionFollowsBothWays)
{
    // The entries are REGION, the hidden CITY and UNITS, so upper row 1 is the hidden column and
    // row 2 is the sum.
    Linked linked("TABLE FILE SALES\nSUM UNITS\nBY REGION\nBY CITY NOPRINT\nEND");
    ASSERT_TRUE(linked.painted->ok());
    // A row picked in the window selects its column; a hidden column's row selects the heading.
    linked.click(true, 2);
    EXPECT_EQ(linked.canvas().CurrentItem(), linked.painted->column("UNITS"));
    linked.click(true, 1);
    // The cast brings both sides to the item base class so that the pointers can be compared.
    EXPECT_EQ(linked.canvas().CurrentItem(), static_cast<CReportItem*>(linked.canvas().PageHeadItem()));
    // Selecting the heading on the canvas must not come back to the window and move the current
    // row away from CITY.
    EXPECT_EQ(linked.window->upperList()->currentRow(), 1);
    // A column selected on the canvas selects its row; a title stands for its column.
    linked.canvas().SelectItem(linked.painted->column("REGION")->title());
    // Carries the canvas's current item over to the window; the row is checked after this call.
    linked.canvas().ShowCurrentEntry();
    EXPECT_EQ(linked.window->upperList()->SelectedPosition(), linked.window->upperList()->PositionAt(0));
    zolva::test::saveShot(linked.window->grab(), QStringLiteral("sort_group_link.png"));
}

TEST(SortGroupLink, ASortVerbOnAComputedFieldIsRefused)
{
    Linked linked("TABLE FILE SALES\nSUM UNITS AND COMPUTE TWICE/I8 = UNITS * 2;\nBY REGION\nEND");
    ASSERT_TRUE(linked.painted->ok());
    // Kept for the last check: a refused change has to leave the written request exactly as it
    // was.
    const QString before = linked.written();
    linked.click(true, 2);
    // Makes sure the editor is on TWICE, because with another row selected the refusal below would
    // say nothing about computed fields.
    ASSERT_EQ(linked.listBox(true)->editor()->fieldEdit()->text(), QStringLiteral("TWICE"));
    linked.chooseVerb(true, QStringLiteral("By"));
    EXPECT_EQ(linked.place.texts(),
              QStringLiteral("A sort field or across field may not be based upon a computed value"));
    // The store still has Sum for TWICE, so the refusal came before the verb was taken over.
    EXPECT_EQ(dump(linked.list()), "By REGION, Sum UNITS, Sum TWICE, |");
    // A change that had slipped through to the columns would come out at the layout, so it is run
    // before the request is compared.
    linked.canvas().FlushRecalc();
    EXPECT_EQ(linked.written(), before);
}

TEST(SortGroupLink, EitherSideMayGoFirst)
{
    // The window goes first: the canvas carries on with its store and can take a new window.
    {
        Linked linked("TABLE FILE SALES\nSUM UNITS RETURNS\nBY REGION\nEND");
        ASSERT_TRUE(linked.painted->ok());
        // The window goes with a row selected, so the canvas is left after a selection has passed
        // between them.
        linked.click(true, 1);
        linked.window.reset();
        // Deleting a column would normally tell the window, so this shows that the store no longer
        // reaches for the one just destroyed.
        linked.canvas().DeleteItem(linked.painted->column("RETURNS"));
        linked.canvas().FlushRecalc();
        EXPECT_EQ(dump(linked.list()), "By REGION, Sum UNITS, |");
        // Declared after linked and therefore destroyed before it, which runs the window-first
        // order once more. Attaching shows the entries as they stand now, without RETURNS.
        CSortGroupWnd again;
        again.Create(nullptr);
        linked.canvas().SortGroupList().AttachWindow(&again);
        EXPECT_EQ(rows(again), "REGION, UNITS, |");
    }
    // The canvas goes first: the window is emptied and hidden, and takes another canvas.
    {
        Linked linked("TABLE FILE SALES\nSUM UNITS\nBY REGION\nEND");
        ASSERT_TRUE(linked.painted->ok());
        linked.click(true, 1);
        // The window survives on its own from here. Its null peer shows that it no longer points
        // into the destroyed store.
        linked.painted.reset();
        EXPECT_FALSE(linked.window->isVisible());
        EXPECT_EQ(linked.window->upperList()->count(), 0);
        EXPECT_EQ(linked.window->GetPeer(), nullptr);
        test::CanvasOf other(QStringLiteral("TABLE FILE PCTS\nPRINT SALES\nBY DAY\nEND"));
        ASSERT_TRUE(other.ok());
        other.canvas->SortGroupList().AttachWindow(linked.window.get());
        EXPECT_EQ(rows(*linked.window), "DAY, |, SALES");
        // The lower list has SALES as its row 0. Deleting it through the button shows that
        // commands from the window now reach the new canvas, and leaves the divider last.
        linked.click(false, 0);
        linked.press(sgw::kDelete);
        EXPECT_EQ(dump(other.canvas->SortGroupList()), "By DAY, |");
    }
    // Two canvases: the window follows the one it is attached to; the other lets it go.
    {
        Linked linked("TABLE FILE SALES\nSUM UNITS\nBY REGION\nEND");
        ASSERT_TRUE(linked.painted->ok());
        auto other = std::make_unique<test::CanvasOf>(QStringLiteral("TABLE FILE PCTS\nSUM SALES\nBY AREA\nEND"));
        // No detach call is needed: attaching elsewhere clears the first canvas's peer and
        // replaces the rows.
        other->canvas->SortGroupList().AttachWindow(linked.window.get());
        EXPECT_EQ(linked.canvas().SortGroupList().GetPeer(), nullptr);
        EXPECT_EQ(rows(*linked.window), "AREA, SALES, |");
        // The window empties because the canvas it was showing is gone. The first canvas has no
        // window by now, and its store still follows its own columns, as the deletion of UNITS
        // shows.
        other.reset();
        EXPECT_EQ(linked.window->upperList()->count(), 0);
        linked.canvas().DeleteItem(linked.painted->column("UNITS"));
        EXPECT_EQ(dump(linked.list()), "By REGION, |");
    }
}

// A host that lets its painters close.
class Host : public shell::CToolDocument {
public:
    bool ToolClosing(shell::CShellObject*) override { return true; }
};

// Asks a painter for the state of one command: just the id is filled in, and what onUpdateCommand
// sets, such as checked, is returned.
ui::CommandUpdate stateOf(CQueryWnd& painter, int id)
{
    ui::CommandUpdate update;
    update.id = id;
    painter.onUpdateCommand(update);
    return update;
}

// The command works as a toggle per painter. It shows the one shared window on the painter's own
// canvas when the window is hidden or follows another canvas, and hides it when it is already
// showing this one.
TEST(SortGroupLink, ViewSortGroupsShowsTheWindowOnThePaintersCanvas)
{
    RequestPlace place;
    // Both painters get a pointer to this host, so it is declared before them and outlives them.
    Host host;
    QStringList first = {QStringLiteral("TABLE FILE SALES"), QStringLiteral("SUM UNITS"), QStringLiteral("BY REGION"),
                         QStringLiteral("END")};
    QStringList second = {QStringLiteral("TABLE FILE LEDGER"), QStringLiteral("PRINT AMOUNT"),
                          QStringLiteral("BY ENTRY_DATE"), QStringLiteral("END")};
    auto one = std::make_unique<CQueryWnd>(&first, &host, nullptr, QStringLiteral("ONE"), QString(), nullptr);
    auto two = std::make_unique<CQueryWnd>(&second, &host, nullptr, QStringLiteral("TWO"), QString(), nullptr);
    ASSERT_TRUE(one->Open());
    ASSERT_TRUE(two->Open());
    EXPECT_FALSE(stateOf(*one, pcmd::kSortGroups).checked);
    ASSERT_TRUE(one->onCommand(pcmd::kSortGroups));
    // Read after the command has run, and used through the rest of the test: the same window
    // serves both painters.
    CSortGroupWnd* window = SharedWindows().sortGroups;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(stateOf(*one, pcmd::kSortGroups).checked);
    EXPECT_EQ(rows(*window), "REGION, UNITS, |");

    // The other painter's command shows its own canvas; the first one lets the window go.
    ASSERT_TRUE(two->onCommand(pcmd::kSortGroups));
    EXPECT_EQ(rows(*window), "ENTRY_DATE, |, AMOUNT");
    EXPECT_EQ(one->canvas()->SortGroupList().GetPeer(), nullptr);
    ASSERT_TRUE(two->onCommand(pcmd::kSortGroups));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(stateOf(*two, pcmd::kSortGroups).checked);

    // A painter closing empties the window it showed; the window outlives it.
    ASSERT_TRUE(two->onCommand(pcmd::kSortGroups));
    two.reset();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->upperList()->count(), 0);
    one.reset();
    // Called after both painters are gone. The local pointer may not be used after this, so the
    // last check reads the shared entry instead.
    DeletePainterSharedWindows();
    EXPECT_EQ(SharedWindows().sortGroups, nullptr);
}

}  // namespace
}  // namespace zolva::painter
