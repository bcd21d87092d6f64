// The painter's field list: regenerated from a data description that changed (fields rebound by
// name or alias, lost ones deleted after the question, nothing changed on a parse error or a No),
// the computed fields of the Computes dialog merged into the report, and the canvas's helpers
// for inserting computed columns and for its open editors.
#include "editor/document_store.h"
#include "painter/canvas_sort_list.h"
#include "painter/column_items.h"
#include "painter/painter_window.h"
#include "painter/report_wnd.h"
#include "platform/ui/message_box.h"
#include "request/define_field.h"
#include "request/sort_group_wnd.h"
#include "request/table_request.h"
#include "shell/field_list.h"
#include "shell/shell_object.h"
#include "tests/examples/engine_run.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zolva::painter {
namespace {

// The least an opener has to supply: agreement to a close. Other questions a painter may put to
// its document get the answers of the base class.
class Host : public shell::CToolDocument {
public:
    bool ToolClosing(shell::CShellObject*) override { return true; }
};

// A data description of one field of each kind in a folder of its own on ZOLPATH, every box
// collected and answered.
class Place {
public:
    Place() : dir_("painter-fields")
    {
        ::zolva::test::qtApp();
        // getenv returns a pointer into the environment, which a later setenv may overwrite or
        // free, so the old value is copied into old_ before ZOLPATH is set below.
        const char* old = std::getenv("ZOLPATH");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        // The scratch folder stands first and the example folder second, so GOODS is found in the
        // files written here while requests on SALES still find theirs.
        setenv("ZOLPATH", (dir_.path().string() + ";" + ZOLVA_EXAMPLES).c_str(), 1);
        // The handler captures this, so the Place must stay put while it is installed. The answer
        // is read after onBox has run, so a callback could still change it.
        previous_ = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& box) {
            boxes.push_back(box.text.toStdString());
            if (onBox)
                onBox();
            return answer;
        });
        // The description must be on disk before a painter opens on GOODS, so the constructor ends
        // by writing it. A test that wants other fields overwrites it later.
        writeMaster(kFields);
    }
    // Undoes the constructor: the handler goes first because it points into this object, then
    // ZOLPATH. An earlier value is put back, and one that did not exist is removed instead of
    // being left as an empty string.
    ~Place()
    {
        ui::setMessageBoxHandler(previous_);
        if (had_)
            setenv("ZOLPATH", old_.c_str(), 1);
        else
            unsetenv("ZOLPATH");
    }
    void writeMaster(const std::string& fields) const
    {
        std::ofstream(dir_.path() / "GOODS.MAS", std::ios::binary)
            << "FILENAME=GOODS, SUFFIX=FIX, $\nSEGNAME=GOODS, SEGTYPE=S0, $\n"
            << fields;
    }
    static constexpr const char* kFields =
        "FIELDNAME=SHOP,   ALIAS=SH, USAGE=A6,     ACTUAL=A6, $\n"
        "FIELDNAME=UNITS,  ALIAS=UN, USAGE=I5,     ACTUAL=A5, MISSING=ON, $\n"
        "FIELDNAME=PRICE,  ALIAS=PR, USAGE=P9.2,   ACTUAL=A9, $\n"
        "FIELDNAME=SOLD,   ALIAS=SD, USAGE=I8YYMD, ACTUAL=A8, $\n";
    // Only builds the path. The file need not exist, which lets the result serve as the target of
    // a copy.
    std::string master(const char* name = "GOODS.MAS") const { return (dir_.path() / name).string(); }
    // The texts in the order the boxes came. Nothing empties the list, so a test that wants a
    // fresh one makes a new Place.
    std::vector<std::string> boxes;
    int answer = ui::IDYES;
    // Called with each box before it is answered.
    std::function<void()> onBox;

private:
    ::zolva::test::ScratchDir dir_;
    // Tells a ZOLPATH that was set but empty from one that was not set at all; old_ alone is empty
    // in both cases.
    bool had_ = false;
    std::string old_;
    ui::MessageBoxHandler previous_;
};

// The painter's request as one line, words separated by single blanks.
std::string requestOf(CQueryWnd& painter)
{
    // simplified() turns line ends and runs of blanks into single blanks, so an expected request
    // can be written on one line wherever the canvas breaks its lines.
    QString text;
    painter.canvas()->WriteTableRequest(text);
    return text.simplified().toStdString();
}

// Gives NAME/FORMAT pairs in list order, such as "SHOP/A6 UNITS/I5", so a single comparison covers
// the names, the formats, the order and the count.
std::string fieldNames(CQueryWnd& painter)
{
    QStringList names;
    // Positions in this list run from 1 to GetCount() inclusive, unlike the zero-based Qt
    // containers around it.
    shell::CZolFieldList* list = painter.fieldList()->fields();
    for (int i = 1; i <= list->GetCount(); ++i)
        names << list->GetField(i)->GetName() + QLatin1Char('/') + list->GetField(i)->GetFormat();
    return names.join(QLatin1Char(' ')).toStdString();
}

// A painter together with what it points at. The painter is given the addresses of host and lines,
// so both are declared before it: they are built first and destroyed last. For the same reason an
// Opened must not be moved or copied.
struct Opened {
    explicit Opened(const char* request)
        : lines(QString::fromLatin1(request).split(QLatin1Char('\n'))),
          painter(std::make_unique<CQueryWnd>(&lines, &host, nullptr, QStringLiteral("GOODS"), QString(), nullptr))
    {
        // The result is stored and not asserted here, because the fatal GoogleTest assertions
        // cannot be used in a constructor. Tests check ok before they touch the painter.
        ok = painter->Open();
    }
    Host host;
    QStringList lines;
    std::unique_ptr<CQueryWnd> painter;
    bool ok = false;
};

// Each case opens a painter on the original description, rewrites the file behind its back and
// calls RegenerateFieldList itself. The return value, the box, the written request and the field
// list are then compared.
TEST(PainterFields, ARegeneratedListRebindsKeepsOrDeletesTheColumns)
{
    // The canvas writes its own form of the request, with AND between the verb columns, so the
    // expected texts read "UNITS AND PRICE" even where nothing was regenerated.
    const char* request = "TABLE FILE GOODS\nSUM UNITS PRICE\nBY SHOP\nBY SOLD\nEND";
    struct Case {
        const char* name;
        const char* fields;  // the data description's new fields; null: it no longer parses
        // Has an effect only where a box comes. The cases without a question carry IDYES merely to
        // fill the place.
        int answer;
        bool regenerated;
        const char* boxes;
        const char* request;
        const char* list;
    } const cases[] = {
        {"unchanged", Place::kFields, ui::IDYES, false, "", "TABLE FILE GOODS SUM UNITS AND PRICE BY SHOP BY SOLD END",
         "SHOP/A6 UNITS/I5 PRICE/P9.2 SOLD/I8YYMD"},
        {"an integer and a packed field widened",
         "FIELDNAME=SHOP, ALIAS=SH, USAGE=A6, ACTUAL=A6, $\n"
         "FIELDNAME=UNITS, ALIAS=UN, USAGE=I7, ACTUAL=A7, MISSING=ON, $\n"
         "FIELDNAME=PRICE, ALIAS=PR, USAGE=P11.2, ACTUAL=A11, $\n"
         "FIELDNAME=SOLD, ALIAS=SD, USAGE=I8YYMD, ACTUAL=A8, $\n",
         ui::IDYES, true, "", "TABLE FILE GOODS SUM UNITS AND PRICE BY SHOP BY SOLD END",
         "SHOP/A6 UNITS/I7 PRICE/P11.2 SOLD/I8YYMD"},
        {"an alpha field renamed, found by its alias",
         "FIELDNAME=STORE, ALIAS=SH, USAGE=A6, ACTUAL=A6, $\n"
         "FIELDNAME=UNITS, ALIAS=UN, USAGE=I5, ACTUAL=A5, MISSING=ON, $\n"
         "FIELDNAME=PRICE, ALIAS=PR, USAGE=P9.2, ACTUAL=A9, $\n"
         "FIELDNAME=SOLD, ALIAS=SD, USAGE=I8YYMD, ACTUAL=A8, $\n",
         ui::IDYES, true, "", "TABLE FILE GOODS SUM UNITS AND PRICE BY STORE BY SOLD END",
         "STORE/A6 UNITS/I5 PRICE/P9.2 SOLD/I8YYMD"},
        {"a date field gone, Yes",
         "FIELDNAME=SHOP, ALIAS=SH, USAGE=A6, ACTUAL=A6, $\n"
         "FIELDNAME=UNITS, ALIAS=UN, USAGE=I5, ACTUAL=A5, MISSING=ON, $\n"
         "FIELDNAME=PRICE, ALIAS=PR, USAGE=P9.2, ACTUAL=A9, $\n",
         ui::IDYES, true,
         "Report fields will be lost if the field list is regenerated; do you wish to regenerate the field list?",
         "TABLE FILE GOODS SUM UNITS AND PRICE BY SHOP END", "SHOP/A6 UNITS/I5 PRICE/P9.2"},
        {"a packed field gone, No",
         "FIELDNAME=SHOP, ALIAS=SH, USAGE=A6, ACTUAL=A6, $\n"
         "FIELDNAME=UNITS, ALIAS=UN, USAGE=I5, ACTUAL=A5, MISSING=ON, $\n"
         "FIELDNAME=SOLD, ALIAS=SD, USAGE=I8YYMD, ACTUAL=A8, $\n",
         ui::IDNO, false,
         "Report fields will be lost if the field list is regenerated; do you wish to regenerate the field list?",
         "TABLE FILE GOODS SUM UNITS AND PRICE BY SHOP BY SOLD END", "SHOP/A6 UNITS/I5 PRICE/P9.2 SOLD/I8YYMD"},
        {"no longer parses", nullptr, ui::IDYES, false,
         "Unable to regenerate the field list - error parsing master file 'GOODS'",
         "TABLE FILE GOODS SUM UNITS AND PRICE BY SHOP BY SOLD END", "SHOP/A6 UNITS/I5 PRICE/P9.2 SOLD/I8YYMD"},
    };
    // Every case gets a new Place, so the description edited by one does not reach the next. The
    // painter is declared after it and is therefore destroyed while ZOLPATH and the box handler
    // are still in force.
    for (const Case& c : cases) {
        Place place;
        Opened opened(request);
        ASSERT_TRUE(opened.ok) << c.name;
        CQueryWnd& painter = *opened.painter;
        // For the null case a field with the usage Q6 is written, which the parser rejects.
        place.writeMaster(c.fields != nullptr ? c.fields : "FIELDNAME=SHOP, USAGE=Q6, $\n");
        place.answer = c.answer;
        // True means that the list was replaced. An unchanged description, a No and a parse error
        // all give false, and the checks below then expect the old request and the old list.
        EXPECT_EQ(painter.RegenerateFieldList(), c.regenerated) << c.name;
        // The painter's own box comes last (the engine may have said why it could not parse).
        EXPECT_EQ(place.boxes.empty() ? std::string() : place.boxes.back(), c.boxes) << c.name;
        EXPECT_EQ(requestOf(painter), c.request) << c.name;
        EXPECT_EQ(fieldNames(painter), c.list) << c.name;
        // Every column shows a field of the list, and its entry carries that field's name.
        for (CColumnItem* column : painter.canvas()->DefaultColumns()) {
            // The search compares pointers, not names. A column still holding a field object of
            // the replaced list would fail here even if its name were right.
            bool listed = false;
            shell::CZolFieldList* list = painter.fieldList()->fields();
            for (int i = 1; i <= list->GetCount(); ++i)
                listed = listed || list->GetField(i) == column->field();
            EXPECT_TRUE(listed) << c.name << " " << column->GetFieldName().toStdString();
            // Columns of other types have no such entry to compare and are passed over. In the
            // renamed case the entry must say STORE, although the request was opened with SHOP.
            if (auto* field = dynamic_cast<CFieldColumnItem*>(column)) {
                EXPECT_EQ(field->GetSortGroupEntry()->GetFieldName(), column->field()->GetName()) << c.name;
            }
        }
    }
}

// A painter on the data description, and one on another, while the description is edited and
// saved in the text editor: the painter on it takes up the new fields at once, asking first when
// a field it shows is gone; the other painter, and saves of other files, change nothing.
TEST(PainterFields, ASavedDataDescriptionRegeneratesThePaintersOnIt)
{
    // TWICE is a computed field, which the data description does not contain. It has to survive
    // the regeneration and stay behind the described fields.
    const char* request = "TABLE FILE GOODS\nSUM UNITS PRICE\nCOMPUTE TWICE/I8 = UNITS * 2;\nBY SHOP\nBY SOLD\nEND";
    struct Case {
        const char* name;
        const char* saved;  // the file written
        // Counted in the file as writeMaster lays it out: 3 is SHOP, 5 is PRICE and 6 is SOLD.
        // With 0 the text is appended as a new last line.
        int line;           // the line of the file replaced (1 the first), 0 for none
        const char* text;   // its new text, null to delete it
        int answer;
        const char* boxes;
        const char* request;
        // Starts at 4 and leaves TWICE out of the count: 3 once SOLD is removed, 5 once KEPT is
        // added, and still 4 after a No or after a save of some other file.
        int described;  // the data description's fields in the list
    } const cases[] = {
        {"an alpha field renamed, rebound by its alias", "GOODS.MAS", 3,
         "FIELDNAME=STORE,  ALIAS=SH, USAGE=A6,     ACTUAL=A6, $", ui::IDYES, "",
         "TABLE FILE GOODS SUM UNITS AND PRICE AND COMPUTE TWICE/I8 = UNITS * 2; BY STORE BY SOLD END", 4},
        {"a date field removed, Yes", "GOODS.MAS", 6, nullptr, ui::IDYES,
         "Report fields will be lost if the field list is regenerated; do you wish to regenerate the field list?",
         "TABLE FILE GOODS SUM UNITS AND PRICE AND COMPUTE TWICE/I8 = UNITS * 2; BY SHOP END", 3},
        {"a packed field removed, No", "GOODS.MAS", 5, nullptr, ui::IDNO,
         "Report fields will be lost if the field list is regenerated; do you wish to regenerate the field list?",
         "TABLE FILE GOODS SUM UNITS AND PRICE AND COMPUTE TWICE/I8 = UNITS * 2; BY SHOP BY SOLD END", 4},
        {"an integer field added at the end", "GOODS.MAS", 0,
         "FIELDNAME=KEPT,   ALIAS=KP, USAGE=I3,     ACTUAL=A3, MISSING=ON, $", ui::IDYES, "",
         "TABLE FILE GOODS SUM UNITS AND PRICE AND COMPUTE TWICE/I8 = UNITS * 2; BY SHOP BY SOLD END", 5},
        {"another data description saved", "OTHER.MAS", 6, nullptr, ui::IDYES, "",
         "TABLE FILE GOODS SUM UNITS AND PRICE AND COMPUTE TWICE/I8 = UNITS * 2; BY SHOP BY SOLD END", 4},
        {"a text file of the same name saved", "GOODS.TXT", 6, nullptr, ui::IDYES, "",
         "TABLE FILE GOODS SUM UNITS AND PRICE AND COMPUTE TWICE/I8 = UNITS * 2; BY SHOP BY SOLD END", 4},
    };
    for (const Case& c : cases) {
        Place place;
        Opened opened(request);
        ASSERT_TRUE(opened.ok) << c.name;
        CQueryWnd& painter = *opened.painter;
        // This painter gets the same procedure name, GOODS, from Opened. Its TABLE FILE line alone
        // sets it apart, so a match on the wrong name would show as a change here.
        Opened other("TABLE FILE SALES\nSUM UNITS\nBY REGION\nEND");
        ASSERT_TRUE(other.ok) << c.name;
        const std::string otherBefore = requestOf(*other.painter);
        ASSERT_EQ(painter.request()->GetLastFieldPosition(), 4) << c.name;
        // The Sort/Group window shows this painter's list, and is not drawn while the list changes.
        request::CSortGroupWnd window;
        window.Create(nullptr);
        painter.canvas()->SortGroupList().AttachWindow(&window);
        window.show();
        ::zolva::test::settle();
        // Holds one entry for each box, saying whether the window's list was allowed to repaint
        // while the box was up. It is checked after the save.
        std::vector<bool> drawnDuringBox;
        place.onBox = [&] { drawnDuringBox.push_back(window.upperList()->updatesEnabled()); };
        place.answer = c.answer;

        // The copy starts with the same contents as GOODS.MAS, so the edit would matter to the
        // painter if the file's name were ignored.
        if (std::string(c.saved) != "GOODS.MAS")
            std::filesystem::copy_file(place.master(), place.master(c.saved));
        editor::TWpFile file;
        ASSERT_TRUE(file.Load(place.master(c.saved), false)) << c.name;
        if (c.line == 0)
            file.AppendLine(c.text);
        else if (c.text == nullptr)
            file.DeleteLine(c.line);
        else
            file.ReplaceLine(c.line, c.text);
        // Nothing in this test calls RegenerateFieldList. The save itself has to reach the
        // painter, and settle() lets pending events run before the results are read.
        ASSERT_TRUE(file.Save()) << c.name << " " << file.lastError();
        ::zolva::test::settle();

        EXPECT_EQ(place.boxes.empty() ? std::string() : place.boxes.back(), c.boxes) << c.name;
        EXPECT_EQ(requestOf(painter), c.request) << c.name;
        EXPECT_EQ(painter.request()->GetLastFieldPosition(), c.described) << c.name;
        // The computed field stays after the described ones.
        shell::CZolFieldList* list = painter.fieldList()->fields();
        // One more than the described fields, for TWICE. This is an assertion that stops the test,
        // because the next line reads that last position: with SOLD removed the count is 4 and
        // TWICE is number 4.
        ASSERT_EQ(list->GetCount(), c.described + 1) << c.name;
        EXPECT_EQ(list->GetField(c.described + 1)->GetName(), QStringLiteral("TWICE")) << c.name;
        // The window shows the columns' entries again, and draws again.
        EXPECT_EQ(static_cast<int>(drawnDuringBox.size()), *c.boxes != 0 ? 1 : 0) << c.name;
        for (const bool drawn : drawnDuringBox)
            EXPECT_FALSE(drawn) << c.name;
        EXPECT_TRUE(window.upperList()->updatesEnabled()) << c.name;
        // The window lists columns, not fields: UNITS, PRICE, TWICE, SHOP and SOLD make 5, and
        // losing SOLD makes 4. The added KEPT raises the described fields to 5 but puts no column
        // in the report, so the count stays 5.
        EXPECT_EQ(window.upperList()->count(), c.described == 3 ? 4 : 5) << c.name;
        EXPECT_EQ(requestOf(*other.painter), otherBefore) << c.name;
        // The window is declared after the painter and so is destroyed before it. Detaching it
        // here keeps the canvas from holding on to a window that is gone.
        painter.canvas()->SortGroupList().AttachWindow(nullptr);
    }
}

// Builds the set the dialog would hand over. Each inner list must have three entries, the name,
// the format and the expression, and their order becomes the order of the set. The caller owns the
// returned object.
request::CDefineSet* computeSet(const std::vector<std::vector<const char*>>& fields)
{
    auto* set = new request::CDefineSet;
    set->SetMode(request::definemode::Compute);
    for (const auto& f : fields)
        set->GetFieldList()->AddTail(
            new request::CDefineField(QString::fromLatin1(f[0]), QString::fromLatin1(f[1]), QString::fromLatin1(f[2])));
    return set;
}

// The report starts with two computed columns, TWICE and GONE, and each set is the complete list
// wanted afterwards. A name in both is updated in place, one missing from the set is dropped and a
// new one goes behind the last column.
TEST(PainterFields, TheComputesOfTheDialogAreMergedIntoTheReport)
{
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    struct Case {
        const char* name;
        // The expression of NET starts with a blank and a \x1a character. Neither may appear in
        // the written request, which must read NET/D12.2 = UNITS - RETURNS.
        std::vector<std::vector<const char*>> set;
        const char* request;
        const char* sameReportAs;  // the request whose report the merged one must give
    } const cases[] = {
        {"one kept with a new format, one dropped, one added",
         {{"TWICE", "I9", "UNITS * 2"}, {"NET", "D12.2", " \x1aUNITS - RETURNS"}},
         "TABLE FILE SALES SUM UNITS AND COMPUTE TWICE/I9 = UNITS * 2; AND COMPUTE NET/D12.2 = UNITS - RETURNS; BY "
         "REGION END",
         "TABLE FILE SALES\nSUM UNITS AND COMPUTE TWICE/I9 = UNITS * 2; AND COMPUTE NET/D12.2 = UNITS - RETURNS;\n"
         "BY REGION\nEND"},
        {"all dropped", {}, "TABLE FILE SALES SUM UNITS BY REGION END", "TABLE FILE SALES\nSUM UNITS\nBY REGION\nEND"},
        {"two added after the last column, in order",
         {{"TWICE", "I8", "UNITS * 2"}, {"HALF", "D7.1", "UNITS / 2"}, {"TAG", "A4", "'X'"}},
         "TABLE FILE SALES SUM UNITS AND COMPUTE TWICE/I8 = UNITS * 2; AND COMPUTE HALF/D7.1 = UNITS / 2; AND "
         "COMPUTE TAG/A4 = 'X'; BY REGION END",
         "TABLE FILE SALES\nSUM UNITS AND COMPUTE TWICE/I8 = UNITS * 2; AND COMPUTE HALF/D7.1 = UNITS / 2;\n"
         "AND COMPUTE TAG/A4 = 'X';\nBY REGION\nEND"},
    };
    for (const Case& c : cases) {
        Place place;
        QStringList lines = {QStringLiteral("TABLE FILE SALES"),
                             QStringLiteral("SUM UNITS AND COMPUTE TWICE/I8 = UNITS * 2; AND COMPUTE GONE/I8 = 1;"),
                             QStringLiteral("BY REGION"), QStringLiteral("END")};
        Host host;
        CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("SALES"), QString(), nullptr);
        ASSERT_TRUE(painter.Open()) << c.name;
        painter.canvas()->insertionKind = 2;  // BY: computed columns come as SUM instead
        // MergeComputes takes the set by reference, so it remains the test's to delete.
        std::unique_ptr<request::CDefineSet> set(computeSet(c.set));
        painter.MergeComputes(*set);
        EXPECT_EQ(requestOf(painter), c.request) << c.name;
        QString text;
        // Written a second time because requestOf has flattened the line ends, and the engine is
        // given the request as separate lines.
        painter.canvas()->WriteTableRequest(text);
        std::vector<std::string> written;
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            written.push_back(line.toStdString());
        const examples::Outcome painted = engine.run(written);
        const examples::Outcome expected = engine.run(examples::linesOf(c.sameReportAs));
        // Checked before the outputs are compared, since two requests failing with the same
        // message would also compare equal.
        EXPECT_TRUE(painted.messages.empty()) << c.name << "\n" << painted.output;
        EXPECT_EQ(painted.output, expected.output) << c.name;
    }
}

// The command is sent twice. The second time it must find the dialog already open and add none,
// and the menu's check follows the dialog.
TEST(PainterFields, ComputesOpensTheDefineDialogOnce)
{
    Place place;
    QStringList lines = {QStringLiteral("TABLE FILE SALES"),
                         QStringLiteral("SUM UNITS AND COMPUTE TWICE/I8 = UNITS * 2;"), QStringLiteral("BY REGION"),
                         QStringLiteral("END")};
    Host host;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("SALES"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    ui::CommandUpdate state;
    state.id = pcmd::kComputes;
    painter.onUpdateCommand(state);
    EXPECT_FALSE(state.checked);
    ASSERT_TRUE(painter.onCommand(pcmd::kComputes));
    EXPECT_TRUE(painter.IsComputesOpen());
    // The dialogs are counted, not expected to be one, so other dialogs the painter may own do not
    // disturb the comparison.
    const qsizetype dialogs = painter.findChildren<QDialog*>().size();
    ASSERT_TRUE(painter.onCommand(pcmd::kComputes));
    EXPECT_EQ(painter.findChildren<QDialog*>().size(), dialogs);
    // The same update object is used again, so the painter has to turn the false left by the first
    // call into true.
    painter.onUpdateCommand(state);
    EXPECT_TRUE(state.checked);
}

// A computed field cannot be inserted as a sort column here, so the kinds 2 (BY) and 3 (ACROSS)
// are exchanged for a verb: 0 (PRINT) if the report has a print column, otherwise 1 (SUM). A kind
// that is already a verb is left alone, even SUM in a PRINT request.
TEST(PainterFields, ComputedColumnsAreAppendedAsVerbs)
{
    ::zolva::test::qtApp();
    Place place;
    struct Case {
        const char* name;
        const char* request;
        int kind;
        int expectedKind;
    } const cases[] = {
        {"BY becomes PRINT beside a print", "TABLE FILE SALES\nPRINT UNITS\nBY REGION\nEND", 2, 0},
        {"ACROSS becomes SUM without one", "TABLE FILE SALES\nSUM UNITS\nBY REGION\nEND", 3, 1},
        {"SUM stays", "TABLE FILE SALES\nPRINT UNITS\nBY REGION\nEND", 1, 1},
    };
    for (const Case& c : cases) {
        QStringList lines = QString::fromLatin1(c.request).split(QLatin1Char('\n'));
        Host host;
        CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("SALES"), QString(), nullptr);
        ASSERT_TRUE(painter.Open()) << c.name;
        CReportWnd& canvas = *painter.canvas();
        // Selects the first column so that the call has a selection to undo. Afterwards no item is
        // current and the anchor is the last column, where the new ones are to be added.
        canvas.SelectItem(canvas.DefaultColumns().front());
        canvas.insertionKind = c.kind;
        canvas.PrepareComputeInsert();
        EXPECT_EQ(canvas.insertionKind, c.expectedKind) << c.name;
        EXPECT_TRUE(canvas.IsInsertMode()) << c.name;
        EXPECT_EQ(canvas.CurrentItem(), nullptr) << c.name;
        EXPECT_EQ(canvas.InsertionAnchor(), canvas.DefaultColumns().back()) << c.name;
    }
}

// Follows one editor, the Where/If window, from closed to open and back. Events are settled after
// each change, before the canvas is asked about its editors.
TEST(PainterFields, TheCanvasClosesItsOpenEditors)
{
    Place place;
    QStringList lines = {QStringLiteral("TABLE FILE SALES"), QStringLiteral("SUM UNITS"), QStringLiteral("BY REGION"),
                         QStringLiteral("END")};
    Host host;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("SALES"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    CReportWnd& canvas = *painter.canvas();
    EXPECT_FALSE(canvas.HasOpenEditor());
    canvas.OpenWhereIf();
    ::zolva::test::settle();
    EXPECT_TRUE(canvas.HasOpenEditor());
    EXPECT_TRUE(canvas.CloseEditors());
    ::zolva::test::settle();
    EXPECT_FALSE(canvas.HasOpenEditor());
    // No editor is open by now, so this call shows that a refresh with nothing to update simply
    // returns.
    canvas.RefreshEditors();
}

}  // namespace
}  // namespace zolva::painter
