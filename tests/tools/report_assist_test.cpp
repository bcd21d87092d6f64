// Report Assist on the sample's SALES, driven by clicks and keys: the page and its rules, the
// request written back, runs, Save and Save As into an application, the hand-over to a painter,
// and what bad input gives.
#include "tools/report_assist.h"

#include "tests/shell/shell_test_place.h"
#include "tests/support/shots.h"
#include "tests/tools/report_assist_fixture.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/engine_process.h"
#include "platform/engineif/file_chunks.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/tool_launchers.h"
#include "tools/tool_texts.h"
#include "tools/where_assistant.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace zolva::tools;
using zolva::engineif::EngineProcess;
using zolva::shell::LaunchedTool;
using zolva::shell::setToolMaker;
using zolva::shell::ToolArguments;
using zolva::shell::ToolMaker;
namespace ui = zolva::ui;

namespace {

// A painter that records how it was made and what it was asked.
class RecordedPainter : public CShellObject {
public:
    explicit RecordedPainter(CToolDocument* owner) : CShellObject(owner) {}
    // Answers false in every state, so a true from the assistant's IsModified after the hand-over
    // is not this value passed on unchanged.
    bool IsModified() override { return false; }
    // Only counts. It neither deletes the painter nor tells the owner, so a test that wants the
    // painter to end calls ToolClosing and ToolClosed on the document itself.
    void Close() override { ++closes; }
    void Activate() override {}
    bool CanClose() override { return true; }
    bool Open() override { return true; }
    bool Save() override
    {
        ++saves;
        return true;
    }
    bool RefreshFields() override
    {
        ++refreshes;
        return true;
    }
    int closes = 0;
    int saves = 0;
    int refreshes = 0;
};

// Takes the place of the report painter's maker for its own life and puts the former one back at
// the end. The installed function captures this object, so it has to stay where it was built while
// a tool may ask for a painter.
class PainterRecorder {
public:
    PainterRecorder()
    {
        previous_ = setToolMaker(LaunchedTool::ReportPainter, [this](const ToolArguments& a) -> CShellObject* {
            // Counted before the refusal is looked at, so refused requests are in the number too.
            ++asked;
            // A null pointer is the refusal. The arguments, lines and painter of an earlier
            // request stay as they were.
            if (refuse)
                return nullptr;
            arguments = a;
            // The text is copied because arguments holds only a pointer to a list that belongs to
            // the caller and may change or go before the test compares it.
            lines = a.lines != nullptr ? *a.lines : QStringList();
            // The recorder owns the painter and hands out a bare pointer. A further request
            // destroys the painter made before, so pointers to it must not be kept across
            // requests.
            made = std::make_unique<RecordedPainter>(a.owner);
            return made.get();
        });
    }
    ~PainterRecorder() { setToolMaker(LaunchedTool::ReportPainter, previous_); }
    bool refuse = false;
    int asked = 0;
    ToolArguments arguments;
    QStringList lines;
    std::unique_ptr<RecordedPainter> made;

private:
    ToolMaker previous_;
};

// Answers the boxes in turn (the last answer over again) and records them.
class BoxAnswers {
public:
    // With answers {A, B} three boxes get A, B, B; with an empty list each box gets IDOK. The
    // handler captures this object, so it must outlive the boxes it answers, and the destructor
    // restores the former handler.
    explicit BoxAnswers(std::vector<int> answers) : answers_(std::move(answers))
    {
        previous_ = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            // Recorded before the answer is chosen, so boxes.size() is the number of boxes shown
            // and boxes.back() the latest one.
            boxes.push_back(request);
            const int answer = answers_.empty() ? ui::IDOK : answers_.front();
            // The last answer is never removed, which is what makes it repeat.
            if (answers_.size() > 1)
                answers_.erase(answers_.begin());
            return answer;
        });
    }
    ~BoxAnswers() { ui::setMessageBoxHandler(previous_); }
    std::vector<ui::MessageBoxRequest> boxes;

private:
    std::vector<int> answers_;
    ui::MessageBoxHandler previous_;
};

// Receives the runs of the command tools in place of the former handler, so a test can compare the
// request without an engine. Each run's lines are kept; of the application names just the latest.
struct RunRecorder {
    RunRecorder()
    {
        previous = CCommandToolWnd::setRunHandler([this](const QStringList& lines, const QString& application) {
            runs.push_back(lines);
            // The parameter hides the field of the same name, so this-> is needed to reach the
            // field.
            this->application = application;
        });
    }
    ~RunRecorder() { CCommandToolWnd::setRunHandler(previous); }
    std::vector<QStringList> runs;
    QString application;
    CCommandToolWnd::RunHandler previous;
};

// The engine program on the sample's data: the launchers' guard asks it, and runs reach it.
class AssistEngine {
public:
    // Leaves started false if the program is not there, cannot be started, refuses the search path
    // or gives no first answer within 10 seconds. Tests assert started before they go on.
    AssistEngine()
    {
        if (!QFileInfo(QStringLiteral(ZOLVA_BINDIR "/zavize")).isExecutable())
            return;
        process.setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
        process.setShellArguments({});
        // The connections are made before the start so that the very first answer is counted; the
        // wait below depends on it.
        QObject::connect(&process, &EngineProcess::engineDone, [this](int) { ++dones; });
        QObject::connect(&process, &EngineProcess::shellCommandLine, [this](const QString& line) { lines << line; });
        QObject::connect(&process, &EngineProcess::reportReady, [this](const QString& path) { reports << path; });
        // The && chain stops at the first step that fails. qWaitFor runs the event loop, without
        // which the signals that raise dones might not arrive. After a good start dones is 1.
        started = process.start() && process.setSearchPath(QStringLiteral(ZOLVA_EXAMPLES)) &&
                  QTest::qWaitFor([this] { return dones == 1; }, 10000);
    }
    // Waits until the engine answered another request.
    bool answered(int before)
    {
        // The caller must read dones before it sends the request. With before at 1, the answer
        // raises dones to 2 and the wait ends; a value read afterwards could already include the
        // answer, and the wait would run out after 20 seconds.
        return QTest::qWaitFor([&] { return dones > before; }, 20000);
    }
    // Counts occurrences, not lines: a line that holds the text twice adds 2.
    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += static_cast<int>(line.count(part));
        return n;
    }
    zolva::engineif::EngineProcess process;
    QStringList lines;
    QStringList reports;
    int dones = 0;
    bool started = false;
};

// GoogleTest builds this anew for each test, so the owner's counts start from the beginning and
// the working directory is an empty scratch folder. Members are destroyed in reverse order: the
// owner and the area go before the working directory and the search path are put back.
struct ReportAssistTest : ::testing::Test {
    ShellTestPlace place;
    AssistSearchPath path;
    AssistWorkingDir dir;
    ToolArea area;
    AssistOwner owner;

    ReportAssistTest() { owner.path = QStringLiteral(ZOLVA_EXAMPLES "/SALES.QSN"); }

    // Opens a tool on the caller's list and returns a guarded pointer, because a tool that cannot
    // open deletes itself. Open's result is not passed on: a test calls flushDeletes and looks
    // whether the pointer became null. The list must outlive the tool, which writes the request
    // back into it.
    QPointer<CReportAssistWnd> open(QStringList& lines, const QString& dataName = QStringLiteral("SALES"))
    {
        auto* tool = new CReportAssistWnd(&lines, &owner, dataName, QStringLiteral("/apps/SALES.ZEX"),
                                          QStringLiteral(ZOLVA_EXAMPLES "/SALES.QSN"), nullptr, area.area);
        // The guard is set up before Open, so it also notices a tool that goes during that call.
        QPointer<CReportAssistWnd> kept(tool);
        tool->Open();
        zolva::test::settle();
        return kept;
    }
    // The page's controls carry their id as object name. The result is null if no child has both
    // this id and the type W, and most callers use it unchecked, so the type has to match.
    template <typename W>
    static W* control(CReportAssistWnd* tool, int id)
    {
        return tool->findChild<W*>(QString::number(id));
    }
    // The ASSERT leaves only this helper; the calling test runs on. After the mouse click neither
    // the button nor the tool is used again, since a click on Exit may have closed the window.
    static void click(CReportAssistWnd* tool, int id)
    {
        auto* button = tool->findChild<QAbstractButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        // A radio button answers on its indicator and text, not on the rest of its width.
        const QPoint at =
            qobject_cast<QRadioButton*>(button) != nullptr ? QPoint(8, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        zolva::test::settle();
    }
    // Selects exactly the named fields. The list is cleared first and each name is then clicked
    // with Ctrl, which adds to an extended selection. Ctrl toggles, so a name given twice would
    // end up unselected.
    static void selectFields(CReportAssistWnd* tool, const QStringList& names)
    {
        QListWidget* fields = control<QListWidget>(tool, assistpage::Fields);
        fields->clearSelection();
        for (const QString& name : names) {
            const auto found = fields->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            const QRect rect = fields->visualItemRect(found.front());
            // Scrolling moves the items, and visualItemRect answers in viewport coordinates. The
            // click therefore asks for the rectangle again after this step; a position taken
            // earlier could hit another field.
            fields->scrollToItem(found.front());
            QTest::mouseClick(fields->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              fields->visualItemRect(found.front()).center());
            (void)rect;
        }
    }
    // A plain click on the row, so the list's own handling of the mouse is exercised. Nothing is
    // scrolled here: the row must exist and already be in view, or the click lands on nothing.
    static void chooseRow(QListWidget* list, int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        zolva::test::settle();
    }
    static QStringList entries(QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // REGION, UNITS and UNIT_PRICE; Summary; AVE on UNIT_PRICE titled "Avg Price"; by REGION.
    static void composeSalesReport(CReportAssistWnd* tool)
    {
        // Expects a tool just opened, where the columns radio is on; Add then fills the column
        // list. The three fields arrive in this order, so UNIT_PRICE is row 2.
        selectFields(tool, {QStringLiteral("REGION"), QStringLiteral("UNITS"), QStringLiteral("UNIT_PRICE")});
        click(tool, assistpage::Add);
        // Must come before the prefix is chosen: in detail mode the prefix box is disabled.
        click(tool, assistpage::Summary);
        QListWidget* columns = control<QListWidget>(tool, assistpage::Columns);
        chooseRow(columns, 2);
        QComboBox* prefix = control<QComboBox>(tool, assistpage::Prefix);
        ASSERT_TRUE(prefix->isEnabled());
        prefix->setFocus();
        // Starts from entry 0, the one that stands for no prefix, so a single Down reaches AVE at
        // entry 1. A column without a prefix shows index -1, from where two presses would be
        // needed.
        prefix->setCurrentIndex(0);
        QTest::keyClick(prefix, Qt::Key_Down);  // AVE, as the keyboard chooses it
        zolva::test::settle();
        QLineEdit* title = control<QLineEdit>(tool, assistpage::Title);
        // The title box already holds the field's own title. With all of it selected the first key
        // replaces it; otherwise the new words would be added to the old.
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Avg Price"));
        // From here on the sort list is the target, so the double click below puts REGION there
        // and not among the columns. The tool is left with this radio on.
        click(tool, assistpage::SortsRadio);
        QListWidget* fields = control<QListWidget>(tool, assistpage::Fields);
        const auto region = fields->findItems(QStringLiteral("REGION"), Qt::MatchExactly);
        const QPoint at = fields->visualItemRect(region.front()).center();
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, at);
        zolva::test::settle();
    }
};

// The exact request composeSalesReport leads to, blanks included, as the tests compare whole
// lists. Only the column whose title was changed gets an AS part. The page heading and STYLE ON
// are there although the test typed no heading and chose no style sheet.
const QStringList& salesReportLines()
{
    static const QStringList lines{QStringLiteral("TABLE FILE SALES"),
                                   QStringLiteral("-* Generated by Report Assist"),
                                   QStringLiteral("HEADING"),
                                   QStringLiteral("\"PAGE <TABPAGENO \""),
                                   QStringLiteral("SUM REGION UNITS AVE.UNIT_PRICE  AS 'Avg Price' "),
                                   QStringLiteral("BY REGION"),
                                   QStringLiteral("ON TABLE SET STYLE ON"),
                                   QStringLiteral("ON TABLE SET PAGE-NUM OFF"),
                                   QStringLiteral("END")};
    return lines;
}

TEST_F(ReportAssistTest, ThePageHasEveryControlAndItsRules)
{
    // Three files for the style box: the later name first, one extension in capitals, and one file
    // of another type. The box must show A.sty and b.STY in that order, without the extension's
    // case mattering and without c.txt.
    dir.scratch().write("b.STY", "x\n");
    dir.scratch().write("A.sty", "x\n");
    dir.scratch().write("c.txt", "x\n");
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->isVisible());
    EXPECT_EQ(tool->windowTitle(), QStringLiteral("Report Assist ZolExec SALES Application SALES"));
    EXPECT_EQ(tool->GetSourceName(), QStringLiteral("SALES"));
    for (int id :
         {assistpage::Detail,     assistpage::Summary,      assistpage::Fields,     assistpage::ColumnUp,
          assistpage::ColumnDown, assistpage::ColumnDelete, assistpage::Prefix,     assistpage::Painter,
          assistpage::Heading,    assistpage::Footing,      assistpage::Add,        assistpage::RecordSelection,
          assistpage::SelectAll,  assistpage::Sorts,        assistpage::Run,        assistpage::AcrossDelete,
          assistpage::Exit,       assistpage::Across,       assistpage::Title,      assistpage::Style,
          assistpage::Columns,    assistpage::ColumnsRadio, assistpage::SortsRadio, assistpage::AcrossRadio,
          assistpage::SortUp,     assistpage::SortDown,     assistpage::SortDelete, assistpage::FieldsLabel,
          assistpage::Limit})
        EXPECT_NE(tool->findChild<QWidget*>(QString::number(id)), nullptr) << id;
    EXPECT_EQ(control<QLabel>(tool, assistpage::FieldsLabel)->text(), QStringLiteral("SALES:"));
    EXPECT_EQ(control<QListWidget>(tool, assistpage::Fields)->selectionMode(), QAbstractItemView::ExtendedSelection);
    QComboBox* prefix = control<QComboBox>(tool, assistpage::Prefix);
    QStringList prefixes;
    for (int i = 0; i < prefix->count(); ++i)
        prefixes << prefix->itemText(i);
    EXPECT_EQ(prefixes, ReportPrefixes());
    EXPECT_FALSE(prefix->isEnabled());
    QComboBox* style = control<QComboBox>(tool, assistpage::Style);
    QStringList sheets;
    for (int i = 0; i < style->count(); ++i)
        sheets << style->itemText(i);
    EXPECT_EQ(sheets, (QStringList{QStringLiteral("A.sty"), QStringLiteral("b.STY")}));
    // Sheets are offered but none is chosen, which is how the composed request comes to say STYLE
    // ON and not a sheet's name.
    EXPECT_TRUE(style->currentText().isEmpty());
    EXPECT_TRUE(control<QRadioButton>(tool, assistpage::ColumnsRadio)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(tool, assistpage::Detail)->isChecked());
    // Both lists are still empty, so there is no entry to move or delete.
    for (int id : {assistpage::ColumnUp, assistpage::ColumnDown, assistpage::ColumnDelete, assistpage::SortUp,
                   assistpage::SortDown, assistpage::SortDelete})
        EXPECT_FALSE(control<QPushButton>(tool, id)->isEnabled()) << id;

    // Digits only in the limit; no double quote in the heading and footing.
    QLineEdit* limit = control<QLineEdit>(tool, assistpage::Limit);
    QTest::keyClicks(limit, QStringLiteral("1a2-3"));
    EXPECT_EQ(limit->text(), QStringLiteral("123"));
    for (int id : {assistpage::Heading, assistpage::Footing}) {
        QLineEdit* edit = control<QLineEdit>(tool, id);
        // In the request the heading stands between double quotes, so a typed one would end the
        // text early. The apostrophe does no such harm and stays.
        QTest::keyClicks(edit, QStringLiteral("Say \"hi\" O'Brien"));
        EXPECT_EQ(edit->text(), QStringLiteral("Say hi O'Brien")) << id;
    }
    // Only stores a picture of the page; nothing is compared with it.
    zolva::test::saveShot(tool->grab(), QStringLiteral("report_assist_page.png"));

    // A column added in detail mode, given AVE in summary mode, SUM again; Detail keeps it.
    selectFields(tool, {QStringLiteral("UNITS")});
    click(tool, assistpage::Add);
    QListWidget* columns = control<QListWidget>(tool, assistpage::Columns);
    chooseRow(columns, 0);
    // Having a column selected is not enough: in detail mode the prefix box stays disabled.
    EXPECT_FALSE(prefix->isEnabled());
    click(tool, assistpage::Summary);
    EXPECT_TRUE(prefix->isEnabled());
    EXPECT_EQ(prefix->currentIndex(), -1);
    prefix->setFocus();
    // The first Down goes from no selection to entry 0, which leaves the column plain; the second
    // reaches AVE. UNITS thus becomes AVE.UNITS, and one Up takes the prefix off again.
    QTest::keyClick(prefix, Qt::Key_Down);
    QTest::keyClick(prefix, Qt::Key_Down);
    EXPECT_EQ(entries(columns), QStringList{QStringLiteral("AVE.UNITS")});
    QTest::keyClick(prefix, Qt::Key_Up);
    EXPECT_EQ(entries(columns), QStringList{QStringLiteral("UNITS")});
    QTest::keyClick(prefix, Qt::Key_Down);
    click(tool, assistpage::Detail);
    // Going back to detail keeps the prefix on the column, while the box that shows it is disabled
    // and emptied.
    EXPECT_EQ(entries(columns), QStringList{QStringLiteral("AVE.UNITS")});
    EXPECT_FALSE(prefix->isEnabled());
    EXPECT_EQ(prefix->currentIndex(), -1);
    // The page has been changed and has a column, so closing asks. No ends the tool without
    // writing, and flushDeletes then carries out its deferred deletion while the fixture still
    // exists.
    owner.answer = ui::IDNO;
    tool->CloseTool(CCommandToolWnd::CloseMode::Exit);
    flushDeletes();
}

// One full round: the form is filled, Exit writes the request into lines, a second tool reads
// these lines back, and writing again has to give the same text.
TEST_F(ReportAssistTest, TheComposedRequestIsWrittenBackOnYes)
{
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    ASSERT_NE(tool, nullptr);
    composeSalesReport(tool);
    EXPECT_EQ(entries(control<QListWidget>(tool, assistpage::Sorts)), QStringList{QStringLiteral("REGION")});
    EXPECT_TRUE(control<QRadioButton>(tool, assistpage::SortsRadio)->isChecked());
    // Set before Exit is clicked, because the question is put to the owner during the click.
    owner.answer = ui::IDYES;
    click(tool, assistpage::Exit);
    flushDeletes();
    EXPECT_EQ(owner.asked, 1);
    EXPECT_EQ(owner.lastBox & ui::MB_TYPEMASK, ui::MB_YESNOCANCEL);
    EXPECT_EQ(owner.closings, 1);
    EXPECT_TRUE(tool.isNull());
    EXPECT_EQ(lines, salesReportLines());

    // Reopened, the form is the same.
    QPointer<CReportAssistWnd> again = open(lines);
    ASSERT_NE(again, nullptr);
    // A request the form cannot show would go to the painter. False here means the assistant
    // understood each line it had written.
    ASSERT_FALSE(again->handedOver());
    EXPECT_EQ(entries(control<QListWidget>(again, assistpage::Columns)),
              (QStringList{QStringLiteral("REGION"), QStringLiteral("UNITS"), QStringLiteral("AVE.UNIT_PRICE")}));
    EXPECT_TRUE(control<QRadioButton>(again, assistpage::Summary)->isChecked());
    // The title and prefix boxes show the selected column only, so row 2 has to be chosen before
    // they can be compared.
    chooseRow(control<QListWidget>(again, assistpage::Columns), 2);
    EXPECT_EQ(control<QLineEdit>(again, assistpage::Title)->text(), QStringLiteral("Avg Price"));
    EXPECT_EQ(control<QComboBox>(again, assistpage::Prefix)->currentText(), QStringLiteral("AVE"));
    EXPECT_TRUE(control<QComboBox>(again, assistpage::Style)->currentText().isEmpty());
    QStringList written;
    again->assistPage()->WriteRequest(written, true);
    EXPECT_EQ(written, salesReportLines());
    // Selecting entries alone changes nothing: Exit asks nothing.
    const int asked = owner.asked;
    again->assistPage()->changed = false;
    click(again, assistpage::Exit);
    flushDeletes();
    // Compared with the count taken before, since the same owner was already asked once by the
    // first tool.
    EXPECT_EQ(owner.asked, asked);
    EXPECT_TRUE(again.isNull());
}

// A changed page without columns has no request to save, so Exit closes without a question. With
// columns, Cancel keeps the tool and No closes it; in neither case are the caller's lines touched.
TEST_F(ReportAssistTest, ExitWithoutColumnsAsksNothingAndCancelKeepsTheTool)
{
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    ASSERT_NE(tool, nullptr);
    click(tool, assistpage::Summary);  // changed, but no column
    click(tool, assistpage::Exit);
    flushDeletes();
    EXPECT_EQ(owner.asked, 0);
    EXPECT_TRUE(tool.isNull());
    EXPECT_TRUE(lines.isEmpty());

    QPointer<CReportAssistWnd> other = open(lines);
    composeSalesReport(other);
    owner.answer = ui::IDCANCEL;
    click(other, assistpage::Exit);
    flushDeletes();
    EXPECT_FALSE(other.isNull());
    EXPECT_TRUE(lines.isEmpty());
    owner.answer = ui::IDNO;
    // Closing the window itself, not the Exit button, leads to the same question, and No lets it
    // go.
    other->close();
    flushDeletes();
    EXPECT_TRUE(other.isNull());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ReportAssistTest, LimitsOfTheListsAndTitlesThatMoveWithTheirEntries)
{
    // A data description of 70 fields.
    AssistWorkingDir data;
    // One segment with the fields F1 to F70. That is more than both lists take, so adding all of
    // them shows the limits: 64 columns and 32 sorts.
    std::string master = "FILENAME=WIDE, SUFFIX=FIX,\nSEGNAME=WIDE, SEGTYPE=S0, $\n";
    for (int i = 1; i <= 70; ++i)
        master += "FIELDNAME=F" + std::to_string(i) + ", ALIAS=A" + std::to_string(i) + ", USAGE=A2, ACTUAL=A2, $\n";
    data.scratch().write("WIDE.MAS", master);
    // Takes the place of the fixture's search path until the test ends. The tool has to be opened
    // after this, or WIDE would not be found.
    AssistSearchPath widePath(data.scratch().str());
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines, QStringLiteral("WIDE"));
    ASSERT_NE(tool, nullptr);
    QListWidget* columns = control<QListWidget>(tool, assistpage::Columns);
    QListWidget* sorts = control<QListWidget>(tool, assistpage::Sorts);
    click(tool, assistpage::SelectAll);
    EXPECT_EQ(control<QListWidget>(tool, assistpage::Fields)->selectedItems().size(), 70);
    click(tool, assistpage::Add);
    EXPECT_EQ(columns->count(), 64);
    click(tool, assistpage::SortsRadio);
    click(tool, assistpage::SelectAll);
    click(tool, assistpage::Add);
    EXPECT_EQ(sorts->count(), 32);
    click(tool, assistpage::AcrossRadio);
    // Two fields are selected but there is room for one: the first, F7, is taken and F9 is left
    // out.
    selectFields(tool, {QStringLiteral("F7"), QStringLiteral("F9")});
    click(tool, assistpage::Add);
    EXPECT_EQ(control<QLineEdit>(tool, assistpage::Across)->text(), QStringLiteral("F7"));
    EXPECT_EQ(control<QLineEdit>(tool, assistpage::Title)->text(), QStringLiteral("F7"));
    click(tool, assistpage::AcrossDelete);
    EXPECT_TRUE(control<QLineEdit>(tool, assistpage::Across)->text().isEmpty());

    // Titles stay with their entries through Up, Down and Delete, in both lists.
    struct Case {
        int radio;
        QListWidget* list;
        int up, down, del;
    };
    // The same steps for both lists. Starting from F1, F2, F3, F2 is titled "Second" and moved up:
    // F2, F1, F3. Then F1 is moved down: F2, F3, F1. Deleting row 0 leaves F3, F1. After each step
    // the title box tells whether the title went along with its entry.
    for (const Case& c :
         {Case{assistpage::ColumnsRadio, columns, assistpage::ColumnUp, assistpage::ColumnDown,
               assistpage::ColumnDelete},
          Case{assistpage::SortsRadio, sorts, assistpage::SortUp, assistpage::SortDown, assistpage::SortDelete}}) {
        // The radio comes first because the columns and sorts share one title box.
        click(tool, c.radio);
        chooseRow(c.list, 1);
        QLineEdit* title = control<QLineEdit>(tool, assistpage::Title);
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Second"));
        click(tool, c.up);
        // The selection moves along with the entry, from row 1 to row 0, so the title box still
        // shows "Second".
        EXPECT_EQ(c.list->currentRow(), 0) << c.radio;
        EXPECT_EQ(c.list->item(0)->text(), QStringLiteral("F2")) << c.radio;
        EXPECT_EQ(title->text(), QStringLiteral("Second")) << c.radio;
        chooseRow(c.list, 1);
        EXPECT_EQ(title->text(), QStringLiteral("F1")) << c.radio;
        click(tool, c.down);
        EXPECT_EQ(c.list->item(2)->text(), QStringLiteral("F1")) << c.radio;
        chooseRow(c.list, 0);
        EXPECT_EQ(title->text(), QStringLiteral("Second")) << c.radio;
        click(tool, c.del);
        EXPECT_EQ(c.list->item(0)->text(), QStringLiteral("F3")) << c.radio;
        // After a delete the entry that took its place is selected and its title shown.
        EXPECT_EQ(title->text(), QStringLiteral("F3")) << c.radio;
        // Works only because each delete leaves another entry selected, which keeps the button
        // enabled. When the last one goes, the button is disabled and the title emptied.
        while (c.list->count() > 0)
            click(tool, c.del);
        EXPECT_FALSE(control<QPushButton>(tool, c.del)->isEnabled()) << c.radio;
        EXPECT_TRUE(title->text().isEmpty()) << c.radio;
    }
    owner.answer = ui::IDNO;
    tool->CloseTool(CCommandToolWnd::CloseMode::Exit);
    flushDeletes();
}

// Two failures of the data description: a name no file on the search path has, and a file whose
// last FIELDNAME has no value. Both must end with a box, no window left in the area and the
// caller's lines still empty.
TEST_F(ReportAssistTest, DataDescriptionsThatDoNotLoadAreToldAndNoWindowStays)
{
    AssistWorkingDir data;
    data.scratch().write("BROKEN.MAS", "FILENAME=BROKEN, SUFFIX=FIX,\nSEGNAME=ONE, SEGTYPE=S0, $\nFIELDNAME=\n");
    AssistSearchPath brokenPath(data.scratch().str());
    struct Case {
        const char* name;
        const char* message;
    };
    for (const Case& c :
         {Case{"NOSUCH", "Cannot find master file"}, Case{"BROKEN", "Error encountered while parsing master file"}}) {
        // Built anew in each round, so the boxes of the first case are not counted in the second.
        BoxAnswers boxes({ui::IDOK});
        QStringList lines;
        QPointer<CReportAssistWnd> tool = open(lines, QString::fromLatin1(c.name));
        // The failed tool is deleted later, not inside Open, so the pointer becomes null only
        // after this call.
        flushDeletes();
        EXPECT_TRUE(tool.isNull()) << c.name;
        // The engine may tell what it found in the file first; the assistant's box says why it goes.
        ASSERT_FALSE(boxes.boxes.empty()) << c.name;
        EXPECT_EQ(boxes.boxes.back().text, QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(boxes.boxes.back().caption, QStringLiteral("Report Assist")) << c.name;
        EXPECT_TRUE(area.area->subWindowList().isEmpty()) << c.name;
        EXPECT_TRUE(lines.isEmpty()) << c.name;
    }
}

// RunRecorder takes both runs, so no engine is started. The owner's first line goes in front of
// the request each time, without its line end; the owner's last line is in neither run.
TEST_F(ReportAssistTest, RunsHandTheRequestToTheEngineAndRemoteRunsTheMiddlewareBlock)
{
    RunRecorder recorder;
    owner.first = QStringLiteral("-* first\n");
    owner.last = QStringLiteral("-* last\n");
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    composeSalesReport(tool);
    click(tool, assistpage::Run);
    ASSERT_EQ(recorder.runs.size(), 1u);
    EXPECT_EQ(recorder.runs[0], QStringList{QStringLiteral("-* first")} + salesReportLines());
    EXPECT_EQ(recorder.application, QStringLiteral(ZOLVA_EXAMPLES "/SALES.QSN"));
    EXPECT_TRUE(tool->onCommand(assistpage::RunRemoteCommand));
    ASSERT_EQ(recorder.runs.size(), 2u);
    QStringList remote = salesReportLines();
    // The remote form is derived from the local one: STYLE ON goes, which leaves 8 of 9 lines, and
    // WIDTH 320 is inserted at index 7. That is just before END, which has to remain last inside
    // the REMOTE block.
    remote.removeAll(QStringLiteral("ON TABLE SET STYLE ON"));
    remote.insert(remote.size() - 1, QStringLiteral("ON TABLE SET WIDTH 320"));
    const QStringList expected = QStringList{QStringLiteral("-REMOTE BEGIN"), QStringLiteral("-* first")} + remote +
                                 QStringList{QStringLiteral("-REMOTE END")};
    EXPECT_EQ(recorder.runs[1], expected);
    // The remote run went to the handler as lines; no procedure file may be left behind in the
    // working folder.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/vortell.zex")));
    // A run does not write the request back to the caller; that is left to Exit, or to the
    // hand-over to a painter.
    EXPECT_TRUE(lines.isEmpty());
    owner.answer = ui::IDNO;
    tool->CloseTool(CCommandToolWnd::CloseMode::Exit);
    flushDeletes();
}

// Runs zavize in folder on the procedure, the sample's data on its search path.
struct EngineRun {
    // Stays -1, with both texts empty, when the engine did not start or did not end in time, so a
    // comparison with 0 fails in that case too.
    int status = -1;
    QString out;
    QString err;
};
EngineRun runEngine(const QString& folder, const QString& procedure)
{
    QProcess engine;
    engine.setWorkingDirectory(folder);
    // Starts from the whole environment of the test and changes only ZOLPATH; a list with this one
    // entry alone would take PATH and the like from the engine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZOLPATH"), QStringLiteral(ZOLVA_EXAMPLES));
    engine.setProcessEnvironment(environment);
    engine.start(QStringLiteral(ZOLVA_BINDIR "/zavize"), {procedure});
    EngineRun run;
    if (!engine.waitForFinished(30000))
        return run;
    run.status = engine.exitCode();
    run.out = QString::fromLocal8Bit(engine.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(engine.readAllStandardError());
    return run;
}

// Save writes to the file the owner names; Save As creates a procedure in the application. Both
// must give the same bytes. The last part saves under the now existing name and declines.
TEST_F(ReportAssistTest, SaveAndSaveAsWriteOemProceduresTheApplicationListsAndTheEngineRuns)
{
    AssistWorkingDir apps;
    const QString application = apps.path() + QStringLiteral("/TEST.QSN");
    // The application is created in a scratch folder because Save As enters the new procedure in
    // it; the sample's own application stays unchanged.
    ASSERT_EQ(zolva::engineif::CZOLAPP().NEWSAVE(application), 0);
    owner.path = application;
    owner.newName = QStringLiteral("ASSIST");
    owner.first = QStringLiteral("-* first line\n");
    owner.last = QStringLiteral("-* last line\n");
    owner.savePath = apps.path() + QStringLiteral("/SAVED.zex");
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    composeSalesReport(tool);
    QLineEdit* heading = control<QLineEdit>(tool, assistpage::Heading);
    QTest::keyClicks(heading, QStringLiteral("Caf"));
    // keyClicks turns plain ASCII characters into keys, so the accented letter is sent as a key
    // event that carries its own text.
    QTest::sendKeyEvent(QTest::Click, heading, Qt::Key_unknown, QStringLiteral("\u00e9"), Qt::NoModifier);
    QTest::keyClicks(heading, QStringLiteral(" sales"));
    ASSERT_EQ(heading->text(), QStringLiteral("Caf\u00e9 sales"));

    // Save: the owner's file, its first and last line around the request, in the OEM form.
    ASSERT_TRUE(tool->Save());
    EXPECT_FALSE(tool->assistPage()->changed);
    QFile saved(owner.savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Read as raw bytes, since decoding them to a QString would hide which encoding was written.
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("-* first line\nTABLE FILE SALES\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("END\n-* last line\n")) << bytes.toStdString();
    // The accented e is the single byte 82 hex in the OEM code pages 437 and 850, while UTF-8
    // would write the pair C3 A9. The blank after \x82 also ends the escape; a hex digit there
    // would be read as part of it.
    EXPECT_TRUE(bytes.contains("\"Caf\x82 sales\"")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("\xc3\xa9"));

    // Save As: a new procedure of the application, listed in it, and run by the engine.
    ASSERT_TRUE(tool->SaveAs());
    const QString path = apps.path() + QStringLiteral("/ASSIST.zex");
    // The owner proposed ASSIST without an extension and is told the completed file name, while
    // the window title shows the full path.
    EXPECT_EQ(owner.renamed, QStringLiteral("ASSIST.zex"));
    EXPECT_EQ(tool->windowTitle(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray procedure = file.readAll();
    file.close();
    EXPECT_EQ(procedure, bytes);
    QStringList tasks;
    // The list is asked of a new CZOLAPP object made from the path, not of anything the tool
    // holds.
    zolva::engineif::CZOLAPP(application, 1).GETTASKLIST(tasks);
    EXPECT_TRUE(tasks.contains(QStringLiteral("ASSIST.zex"), Qt::CaseInsensitive)) << tasks.join(u',').toStdString();
    // Without the engine program this part is left out and the rest of the test still counts.
    if (QFile::exists(QStringLiteral(ZOLVA_BINDIR "/zavize"))) {
        const EngineRun run = runEngine(apps.path(), QStringLiteral("ASSIST"));
        EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
        // "Avg" alone is enough, so a column title broken over two lines passes as well.
        EXPECT_TRUE(run.out.contains(QStringLiteral("Avg Price")) || run.out.contains(QStringLiteral("Avg")))
            << run.out.toStdString() << run.err.toStdString();
    }

    // An existing name asks first; No changes nothing.
    QByteArray applicationBytes;
    {
        // The block closes the file again before the next Save As works on the application.
        QFile app(application);
        ASSERT_TRUE(app.open(QIODevice::ReadOnly));
        applicationBytes = app.readAll();
    }
    // Makes the request differ from the file on disk; if Save As wrote despite the answer, the
    // comparison below would show it.
    QTest::keyClicks(control<QLineEdit>(tool, assistpage::Footing), QStringLiteral("changed"));
    // Cancel must act like No: one question, false as result, and both the procedure and the
    // application byte for byte as before.
    for (int answer : {ui::IDNO, ui::IDCANCEL}) {
        BoxAnswers boxes({answer});
        EXPECT_FALSE(tool->SaveAs()) << answer;
        ASSERT_EQ(boxes.boxes.size(), 1u) << answer;
        EXPECT_EQ(boxes.boxes[0].caption, zolva::shell::shellText(zolva::shell::str::RunCaption));
        EXPECT_EQ(boxes.boxes[0].style & ui::MB_TYPEMASK, ui::MB_YESNOCANCEL);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), procedure) << answer;
        // The same QFile is opened in each round, and open fails on one that is already open.
        file.close();
        QFile app(application);
        ASSERT_TRUE(app.open(QIODevice::ReadOnly));
        EXPECT_EQ(app.readAll(), applicationBytes) << answer;
    }
    owner.answer = ui::IDNO;
    tool->CloseTool(CCommandToolWnd::CloseMode::Exit);
    flushDeletes();
}

// "plain" is a file, so no file can exist below it. Unlike a folder without write permission, this
// also holds when the tests run as root.
TEST_F(ReportAssistTest, AFileThatCannotBeWrittenIsToldAndNothingIsLost)
{
    AssistWorkingDir apps;
    apps.scratch().write("plain", "not a folder\n");
    owner.savePath = apps.path() + QStringLiteral("/plain/SAVED.zex");
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    composeSalesReport(tool);
    BoxAnswers boxes({ui::IDOK});
    EXPECT_FALSE(tool->Save());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(owner.savePath)) << boxes.boxes[0].text.toStdString();
    // The page still counts as changed after the failed Save, so Exit will ask and the work can be
    // saved elsewhere.
    EXPECT_TRUE(tool->assistPage()->changed);
    EXPECT_FALSE(QFile::exists(owner.savePath));
    EXPECT_TRUE(lines.isEmpty());
    owner.answer = ui::IDNO;
    tool->CloseTool(CCommandToolWnd::CloseMode::Exit);
    flushDeletes();
}

// A refusal comes first, then the real hand-over, then calls in both directions: from the
// assistant to the painter, and from the painter through the assistant's document to the owner.
// The engine runs because the launchers' guard asks it before a painter is made.
TEST_F(ReportAssistTest, TheHandOverToAPainterAndItsRefusal)
{
    AssistEngine engine;
    ASSERT_TRUE(engine.started);
    PainterRecorder painter;
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    composeSalesReport(tool);

    // Refused: the assistant stays as it was, its lines too.
    painter.refuse = true;
    click(tool, assistpage::Painter);
    // The maker was reached, so it was its refusal that kept the assistant open and not the guard
    // before it.
    EXPECT_EQ(painter.asked, 1);
    EXPECT_FALSE(tool->handedOver());
    EXPECT_TRUE(tool->isVisible());
    EXPECT_TRUE(lines.isEmpty());

    // The guard's path request keeps the engine busy until it answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.process.busy(); }, 10000));
    painter.refuse = false;
    click(tool, assistpage::Painter);
    ASSERT_NE(painter.made, nullptr);
    EXPECT_TRUE(tool->handedOver());
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(painter.lines, salesReportLines());
    // The hand-over writes the request into the caller's lines without a question, where the
    // refused attempt left them empty.
    EXPECT_EQ(lines, salesReportLines());
    // The painter's owner is the assistant's document, not the test's AssistOwner. That is how the
    // assistant learns that the painter closes.
    EXPECT_EQ(painter.arguments.owner, tool->document());
    EXPECT_EQ(painter.arguments.applicationName, owner.path);
    // Every tool call goes to the painter now.
    tool->Activate();
    // Activate must not bring the hidden assistant back beside the painter.
    EXPECT_FALSE(tool->isVisible());
    EXPECT_TRUE(tool->Save());
    EXPECT_TRUE(tool->RefreshFields());
    EXPECT_TRUE(tool->IsModified());
    EXPECT_TRUE(tool->CanClose());
    EXPECT_EQ(painter.made->saves, 1);
    EXPECT_EQ(painter.made->refreshes, 1);
    tool->Close();
    // Closing the tool only asks the painter to close. The assistant lives on until the painter
    // reports its end, which the recorded one leaves to the lines below.
    EXPECT_EQ(painter.made->closes, 1);
    // The painter speaks for the assistant; its end ends the assistant.
    CToolDocument* document = tool->document();
    EXPECT_EQ(document->GetPath(), owner.path);
    QString last;
    EXPECT_FALSE(document->GetTrailerLines(last));
    owner.force = true;
    // The owner would answer true here, so the document does not pass this question on.
    EXPECT_FALSE(document->ForceChanged());
    owner.force = false;
    // Passed on to the owner, whose count of closings rises to 1; the assistant itself goes only
    // with ToolClosed.
    EXPECT_TRUE(document->ToolClosing(painter.made.get()));
    EXPECT_EQ(owner.closings, 1);
    document->ToolClosed(painter.made.get());
    flushDeletes();
    EXPECT_TRUE(tool.isNull());
    EXPECT_EQ(owner.asked, 0);
}

// The request bears the assistant's mark but names a field SALES does not have, so the form cannot
// show it. With a painter at hand the lines go there unaltered; without one the tool goes away.
TEST_F(ReportAssistTest, ARequestTheFormCannotShowOpensInThePainterAsItIs)
{
    AssistEngine engine;
    ASSERT_TRUE(engine.started);
    PainterRecorder painter;
    const QStringList request{QStringLiteral("TABLE FILE SALES"), QString::fromLatin1(kAssistMarker),
                              QStringLiteral("PRINT UNITS NOSUCH"), QStringLiteral("END")};
    {
        BoxAnswers boxes({ui::IDOK});
        QStringList lines = request;
        QPointer<CReportAssistWnd> tool = open(lines);
        // Two boxes: the first names the unknown field, the second is the assistant's own message.
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Fieldname not recognized: NOSUCH"));
        EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Report Assist"));
        EXPECT_EQ(boxes.boxes[1].text, ToolText(20863));
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->handedOver());
        EXPECT_FALSE(tool->isVisible());
        // The painter gets the caller's text as it was, not a request rewritten from a form that
        // holds only part of it.
        EXPECT_EQ(painter.lines, request);
        EXPECT_EQ(lines, request);
        // Ends the first tool by hand, since the recorded painter does not report its end; the
        // second part needs an empty area.
        tool->document()->ToolClosed(painter.made.get());
        flushDeletes();
        EXPECT_TRUE(tool.isNull());
    }
    // No painter either: nothing opens, the lines are as they were.
    painter.refuse = true;
    BoxAnswers boxes({ui::IDOK});
    QStringList lines = request;
    QPointer<CReportAssistWnd> tool = open(lines);
    flushDeletes();
    EXPECT_TRUE(tool.isNull());
    EXPECT_EQ(lines, request);
    EXPECT_TRUE(area.area->subWindowList().isEmpty());
}

TEST_F(ReportAssistTest, TheLauncherOpensTheAssistantForItsMark)
{
    AssistEngine engine;
    ASSERT_TRUE(engine.started);
    // The maker passes the launcher's arguments on and adds the fixture's area as the place for
    // the window. It captures the fixture, so the former maker has to be back before the test
    // ends.
    const ToolMaker previous =
        setToolMaker(LaunchedTool::ReportAssistant, [this](const ToolArguments& a) -> CShellObject* {
            return new CReportAssistWnd(a.lines, a.owner, a.dataName, a.procedureName, a.applicationName, a.chunk,
                                        area.area);
        });
    // These lines carry the assistant's mark right after TABLE FILE, and by it the launcher picks
    // the assistant over the painter.
    QStringList lines = salesReportLines();
    CShellObject* tool =
        zolva::shell::LaunchReportTool(&lines, &owner, QStringLiteral("/apps/SALES.ZEX"), owner.path, nullptr);
    ASSERT_NE(tool, nullptr);
    auto* assist = dynamic_cast<CReportAssistWnd*>(tool);
    ASSERT_NE(assist, nullptr);
    // The assistant reports the painter's kind, so the kind alone does not tell the two apart; the
    // cast above does.
    EXPECT_EQ(tool->GetKind(), zolva::shell::toolkind::ReportPainter);
    EXPECT_EQ(entries(control<QListWidget>(assist, assistpage::Columns)).size(), 3);
    // Nothing was changed since the lines were read, so it closes without a question to answer.
    tool->Close();
    flushDeletes();
    EXPECT_EQ(owner.closings, 1);
    setToolMaker(LaunchedTool::ReportAssistant, previous);
}

}  // namespace

namespace {

// The units of each region in the sample's data, summed as awk would: columns 1-5 and 41-45.
std::map<QString, long> unitsByRegion()
{
    // Works out the expected sums straight from the data file, apart from the engine. The map is
    // empty if the file cannot be opened, which the caller notices by its size.
    std::map<QString, long> sums;
    QFile data(QStringLiteral(ZOLVA_EXAMPLES "/SALES.FTM"));
    if (!data.open(QIODevice::ReadOnly))
        return sums;
    while (!data.atEnd()) {
        const QByteArray record = data.readLine();
        // Offsets count from 0, so columns 41-45 are mid(40, 5). Shorter records are skipped; a
        // field that is no number adds 0.
        if (record.size() >= 45)
            sums[QString::fromLatin1(record.left(5)).trimmed()] += record.mid(40, 5).trimmed().toLong();
    }
    return sums;
}

TEST_F(ReportAssistTest, TheEngineRunsTheReportAndAnswersARemoteRunWithOneMessage)
{
    AssistEngine engine;
    ASSERT_TRUE(engine.started);
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    composeSalesReport(tool);

    // Run Remote: one message, nothing run, no report.
    int before = engine.dones;
    // No RunRecorder is installed here, so the run really reaches the engine. The count of answers
    // was read just before, as answered() requires.
    tool->RunRemote();
    ASSERT_TRUE(engine.answered(before));
    EXPECT_EQ(engine.count(QStringLiteral("(ZOL10498)")), 1) << engine.lines.join(u'\n').toStdString();
    EXPECT_EQ(engine.count(QStringLiteral("10405")), 0);
    EXPECT_TRUE(engine.reports.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/vortell.zex")));

    // Run: the report's sums per region are the data's.
    before = engine.dones;
    click(tool, assistpage::Run);
    ASSERT_TRUE(engine.answered(before));
    // The report has a signal of its own, so the engine's answer does not by itself mean that the
    // path has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.reports.isEmpty(); }, 10000));
    QFile report(engine.reports.front());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(report.readAll());
    const std::map<QString, long> sums = unitsByRegion();
    // Also guards the loop below, which would check nothing if the data file had not been read.
    ASSERT_EQ(sums.size(), 4u);
    for (const auto& [region, units] : sums) {
        bool found = false;
        for (const QString& line : text.split(u'\n')) {
            const QStringList words = line.simplified().split(u' ');
            // A report line reads: sort value, REGION column, sum of UNITS, average price. After
            // simplified() the words are therefore region, region, units, and the sum is words[2].
            // This needs region names of one word and sums printed without separators.
            if (words.size() >= 3 && words[0] == region && words[2] == QString::number(units))
                found = true;
        }
        EXPECT_TRUE(found) << region.toStdString() << " " << units << "\n" << text.toStdString();
    }
    EXPECT_TRUE(lines.isEmpty());
    owner.answer = ui::IDNO;
    tool->CloseTool(CCommandToolWnd::CloseMode::Exit);
    flushDeletes();
}

}  // namespace

namespace {

TEST_F(ReportAssistTest, OnlyTheCommentsChangedCancelKeepsTheToolAndYesKeepsTheRequest)
{
    QStringList lines = salesReportLines();
    // The chunk brings the comment lines that belong to the request, apart from the request
    // itself.
    zolva::engineif::CFILECHUNK chunk(0, lines, {QStringLiteral("-* the old comment")});
    // No data name is given; the request's own TABLE FILE line names SALES.
    auto* made =
        new CReportAssistWnd(&lines, &owner, {}, QStringLiteral("/apps/SALES.ZEX"), owner.path, &chunk, area.area);
    QPointer<CReportAssistWnd> tool(made);
    ASSERT_TRUE(tool->Open());
    zolva::test::settle();
    ASSERT_FALSE(tool->handedOver());
    tool->GetEditComments()->append(QStringLiteral("-* a new comment"));
    ASSERT_TRUE(tool->IsCommentChanged());
    // Cancel has to come first, because the tool must outlive the first round to be asked again in
    // the second.
    for (int answer : {ui::IDCANCEL, ui::IDYES}) {
        owner.answer = answer;
        click(tool, assistpage::Exit);
        flushDeletes();
        EXPECT_EQ(tool.isNull(), answer == ui::IDYES) << answer;
        // Yes saves the comments; the request was not edited and must come out exactly as it went
        // in.
        EXPECT_EQ(lines, salesReportLines()) << answer;
    }
    EXPECT_EQ(owner.asked, 2);
    EXPECT_EQ(owner.closings, 1);
}

}  // namespace

namespace {

// The tool's own menu, as the frame installs it while the tool is active.
class MenuProbe : public CReportAssistWnd {
public:
    using CReportAssistWnd::CReportAssistWnd;
    using CReportAssistWnd::toolMenu;
};

// Gives the texts with their & marks and tab shortcuts and a "-" for each separator, so one list
// comparison checks wording, order and grouping.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST_F(ReportAssistTest, TheMenuOffersSaveAndSaveAsWhenTheOwnerDoes)
{
    struct Case {
        const char* name;
        bool save;
        bool saveAs;
        QStringList file;
    };
    const QStringList common{QStringLiteral("&Application Manager"), QStringLiteral("R&un"),
                             QStringLiteral("Run Re&mote"), QStringLiteral("&Break..."),
                             QStringLiteral("E&xit\tAlt+F4")};
    const std::vector<Case> cases = {
        {"neither", false, false, common},
        {"Save", true, false, common + QStringList{"-", "&Save"}},
        {"both", true, true, common + QStringList{"-", "&Save", "Save &As..."}},
    };
    for (const auto& c : cases) {
        // An empty name makes the owner answer that it cannot save, or cannot prompt and rename.
        // These answers decide which entries the menu shows.
        owner.savePath = c.save ? dir.path() + QStringLiteral("/X.zex") : QString();
        owner.newName = c.saveAs ? QStringLiteral("X") : QString();
        QStringList lines;
        auto* probe = new MenuProbe(&lines, &owner, QStringLiteral("SALES"), QStringLiteral("/apps/SALES.ZEX"),
                                    owner.path, nullptr, area.area);
        QPointer<MenuProbe> kept(probe);
        ASSERT_TRUE(probe->Open()) << c.name;
        const std::unique_ptr<QMenuBar> bar = probe->toolMenu();
        ASSERT_EQ(bar->actions().size(), 3) << c.name;
        EXPECT_EQ(menuTexts(bar->actions()[0]->menu()), c.file) << c.name;
        EXPECT_EQ(menuTexts(bar->actions()[1]->menu()), (QStringList{"&Tile", "&Cascade", "-", "&Options..."}))
            << c.name;
        EXPECT_EQ(menuTexts(bar->actions()[2]->menu()), (QStringList{"&Contents", "-", "&Using Help", "-", "&About"}))
            << c.name;
        // The page is unchanged, so no question comes up and no answer has to be set.
        probe->CloseTool(CCommandToolWnd::CloseMode::Exit);
        flushDeletes();
        EXPECT_TRUE(kept.isNull()) << c.name;
    }
}

TEST_F(ReportAssistTest, WithoutAWindowNothingOpens)
{
    // No MDI area and no main frame: no window, so the tool is not open and goes.
    QStringList lines;
    auto* tool = new CReportAssistWnd(&lines, &owner, QStringLiteral("SALES"), QStringLiteral("/apps/SALES.ZEX"),
                                      owner.path, nullptr, nullptr);
    QPointer<CReportAssistWnd> kept(tool);
    // The tool arranges its own deletion when Open fails. The caller must not delete it, and may
    // look at it afterwards only through the guarded pointer.
    EXPECT_FALSE(tool->Open());
    flushDeletes();
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ReportAssistTest, RecordSelectionEditsTheStatementsAndATitleAloneIsNoChange)
{
    QStringList lines{QStringLiteral("TABLE FILE SALES"),
                      QString::fromLatin1(kAssistMarker),
                      QStringLiteral("PRINT UNITS"),
                      QStringLiteral("WHERE (UNITS GT 10);"),
                      QStringLiteral("ON TABLE SET STYLE OTHER"),
                      QStringLiteral("END")};
    QPointer<CReportAssistWnd> tool = open(lines);
    ASSERT_NE(tool, nullptr);
    ASSERT_FALSE(tool->handedOver());
    // A sheet that is not in the directory keeps its name.
    EXPECT_EQ(control<QComboBox>(tool, assistpage::Style)->currentText(), QStringLiteral("OTHER"));
    // A title changed alone changes nothing.
    chooseRow(control<QListWidget>(tool, assistpage::Columns), 0);
    // Cleared after the row was chosen, so that nothing but the typing below could set it again.
    tool->assistPage()->changed = false;
    QTest::keyClicks(control<QLineEdit>(tool, assistpage::Title), QStringLiteral(" more"));
    EXPECT_FALSE(tool->assistPage()->changed);
    // The Where Assistant shows the statements; cancelled, it still counts as a change.
    QStringList shown;
    // The click below does not return while the dialog is open, because a modal dialog runs its
    // own event loop. The timer is set beforehand and fires inside that loop, where it reads the
    // list and closes the dialog. Set after the click it would come too late.
    QTimer::singleShot(0, [&shown] {
        auto* where = qobject_cast<CWhereAssistantDlg*>(QApplication::activeModalWidget());
        if (where == nullptr)
            return;
        for (int i = 0; i < where->statementList()->count(); ++i)
            shown << where->statementList()->item(i)->text();
        where->reject();
    });
    click(tool, assistpage::RecordSelection);
    // The dialog shows the bare condition: WHERE and the closing semicolon are taken off when the
    // request is read and put back when it is written.
    EXPECT_EQ(shown, QStringList{QStringLiteral("(UNITS GT 10)")});
    EXPECT_TRUE(tool->assistPage()->changed);
    EXPECT_EQ(tool->assistPage()->whereLines(), QStringList{QStringLiteral("(UNITS GT 10)")});
    owner.answer = ui::IDYES;
    click(tool, assistpage::Exit);
    flushDeletes();
    EXPECT_TRUE(lines.contains(QStringLiteral("WHERE (UNITS GT 10);")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ON TABLE SET STYLE OTHER")));
    // The typed words were added to the field's own title, Units,Sold. The title did not count as
    // a change, but it is written along once something else causes the request to be saved.
    EXPECT_TRUE(lines.contains(QStringLiteral("PRINT UNITS  AS 'Units,Sold more' "))) << lines.join(u'|').toStdString();
}

TEST_F(ReportAssistTest, WithAdhocViewTheTitleIsTheToolsNameAlone)
{
    // Settings of the test's own place, not written back.
    zolva::shell::CShellSettings settings("ZAVIZE.INI", false);
    zolva::shell::CShellSettings* previous = zolva::shell::shellSettings();
    // Replaces the process-wide settings with a local object, so the pointer must be restored
    // before this test returns.
    zolva::shell::setShellSettings(&settings);
    settings.SetAdhocView(1);
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    // Restored right after opening and before the first ASSERT, which could leave the test with
    // the global pointer on a destroyed object.
    zolva::shell::setShellSettings(previous);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->windowTitle(), QStringLiteral("Report Assist"));
    EXPECT_TRUE(tool->RefreshFields());
    // Checked after RefreshFields, so a refresh that added the fields a second time would be seen
    // in the count.
    EXPECT_EQ(control<QListWidget>(tool, assistpage::Fields)->count(), 11);
    tool->CloseTool(CCommandToolWnd::CloseMode::Exit);
    flushDeletes();
}

}  // namespace

namespace {

TEST_F(ReportAssistTest, SaveAsIntoAFolderThatCannotBeWrittenLeavesTheApplicationAsItWas)
{
    AssistWorkingDir apps;
    apps.scratch().write("plain", "not a folder\n");
    const QString folder = apps.path() + QStringLiteral("/plain/procedures");
    const QString application = apps.path() + QStringLiteral("/BLOCKED.QSN");
    // The application is written by hand to give a procedure folder that lies below a plain file
    // and so cannot be created.
    apps.scratch().write("BLOCKED.QSN", "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"" +
                                            folder.toStdString() +
                                            "\"\nZOLDATA \"\"\nTASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nEND\n");
    QString writePath;
    zolva::engineif::CZOLAPP(application, 1).GETTASKWRITEPATH(writePath);
    // Makes sure the application really leads to the blocked folder; otherwise Save As might fail,
    // or succeed, for another reason.
    ASSERT_TRUE(writePath.startsWith(folder)) << writePath.toStdString();
    QByteArray before;
    {
        QFile file(application);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    owner.path = application;
    owner.newName = QStringLiteral("NEWONE");
    QStringList lines;
    QPointer<CReportAssistWnd> tool = open(lines);
    composeSalesReport(tool);
    BoxAnswers boxes({ui::IDOK});
    EXPECT_FALSE(tool->SaveAs());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("NEWONE.zex"))) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(tool->assistPage()->changed);
    // The owner is told of a new name only after the file was written, so a failed Save As leaves
    // its name alone.
    EXPECT_TRUE(owner.renamed.isEmpty());
    QFile file(application);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The application must not list a procedure that has no file, so its bytes are compared with
    // those read before the attempt.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/NEWONE.zex")));
    owner.answer = ui::IDNO;
    tool->CloseTool(CCommandToolWnd::CloseMode::Exit);
    flushDeletes();
}

}  // namespace
