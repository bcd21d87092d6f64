// Tests of the browser's commands under the offscreen platform: the Previous and Next buttons put
// on the workbench while the browser is the active window, the menu's states, Insert, Delete and
// Paste in the record views, and the Save As and filter dialogs driven by keys.
#include "datatools/browser/browse_tool.h"

#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"

#include "datatools/browser/browse_dialogs.h"
#include "platform/ui/message_box.h"
#include "shell/shell_object.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::datatools;
namespace bc = zolva::datatools::browsecmd;

namespace {

// Returns the file's records, one entry per line without its newline, so an index here is also the
// record number a view uses, counted from 0. Binary mode keeps every other byte as it lies in the
// file. A file that cannot be opened gives an empty vector, and a newline at the very end adds no
// extra entry.
std::vector<std::string> lines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The workbench's button calls, as the toolbar would take them.
class RecordingWorkbench : public zolva::shell::CWorkbenchHooks {
public:
    int ShowWorkbenchTool(zolva::shell::ToolId, bool) override { return 0; }
    void SetWorkbenchHorizontal(bool) override {}
    int RedrawWorkbench() override { return 1; }
    // Keeps just the command id; the other two arguments do not matter to the tests. The index is
    // a position from 0 up to the row's size, and it goes into the iterator unchecked. Putting 777
    // in at 1 turns {20715, 20711} into {20715, 777, 20711}.
    int InsertWorkbenchButton(int index, int commandId, int, const QString&) override
    {
        buttons.insert(buttons.begin() + index, commandId);
        return 1;
    }
    // Takes out by position, whatever command stands there, so the index must name a button that
    // is in the row.
    int DeleteWorkbenchButton(int index) override
    {
        buttons.erase(buttons.begin() + index);
        return 1;
    }
    // Takes out by command, wherever the button has moved to. Just the first match goes, and 0
    // tells the caller that the row holds no such button.
    int DeleteWorkbenchCommandButton(int commandId) override
    {
        const auto found = std::find(buttons.begin(), buttons.end(), commandId);
        if (found == buttons.end())
            return 0;
        buttons.erase(found);
        return 1;
    }
    // Position 1 lies between the two buttons the row starts with, so a test can see that the
    // neighbours on both sides stay in place.
    int GetWorkbenchInsertIndex() override { return 1; }
    // The row from left to right. The tests compare the whole vector, so order counts as well as
    // content.
    std::vector<int> buttons{20715, 20711};
};

// Gives each test its own copy of the SALES files and points ZOLPATH at that folder, so a test may
// write to the records without touching the examples. Message boxes are answered by a handler
// instead of being shown, which keeps a command from waiting for a person.
class BrowseCommandsTest : public ::testing::Test {
protected:
    BrowseCommandsTest()
    {
        for (const char* name : {"SALES.MAS", "SALES.FTM"})
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, scratch_ / name);
        // The value is copied into a string before ZOLPATH is set, because setenv may invalidate
        // the pointer that getenv returned. The flag tells a variable that was unset from one that
        // was empty.
        const char* old = std::getenv("ZOLPATH");
        hadPath_ = old != nullptr;
        if (old)
            saved_ = old;
        ::setenv("ZOLPATH", scratch_.str().c_str(), 1);
        // The text is recorded before the answer is chosen, so a test can check the question even
        // when it is refused. The handler holds this fixture's pointer and must therefore be
        // replaced before the fixture goes.
        previous_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            // The style is masked first because it can carry other bits beside the button set. A
            // Yes/No box gets the test's own answer and every other box gets OK.
            return (request.style & zolva::ui::MB_TYPEMASK) == zolva::ui::MB_YESNO ? answer_ : zolva::ui::IDOK;
        });
        area_.resize(1000, 700);
        area_.show();
    }
    // The body runs while the members still exist: the old handler is back before boxes_ is
    // destroyed, and ZOLPATH is restored before the scratch folder object goes.
    ~BrowseCommandsTest() override
    {
        zolva::ui::setMessageBoxHandler(previous_);
        if (hadPath_)
            ::setenv("ZOLPATH", saved_.c_str(), 1);
        else
            ::unsetenv("ZOLPATH");
    }
    // The request is stored in a member because the tool is given its address, so it has to
    // outlive this call. Null means that Open() failed, and callers assert on that before they use
    // the tool. The test owns the result, which goes at the end of its scope, before the area it
    // was opened in.
    std::unique_ptr<CBrowseTool> open(QStringList request)
    {
        request_ = std::move(request);
        auto tool = std::make_unique<CBrowseTool>(&request_, nullptr, QString(), &area_);
        if (!tool->Open())
            return nullptr;
        tool->show();
        zolva::test::settle();
        return tool;
    }
    // Asks for a command's state as a menu does before it is shown: an update with just the id
    // goes in, and the tool fills in handled, enabled and checked.
    static zolva::ui::CommandUpdate state(CBrowseTool& tool, int id)
    {
        zolva::ui::CommandUpdate update{id};
        tool.onUpdateCommand(update);
        return update;
    }

    // Declared first, so it is destroyed last, after the area and whatever windows are still in
    // it.
    zolva::test::ScratchDir scratch_{"zolva-browse-commands"};
    QMdiArea area_;
    QStringList request_;
    std::vector<QString> boxes_;
    // Yes unless a test says otherwise; set it to IDNO to see what a command does when its
    // question is refused.
    int answer_ = zolva::ui::IDYES;
    zolva::ui::MessageBoxHandler previous_;
    std::string saved_;
    bool hadPath_ = false;
};

TEST_F(BrowseCommandsTest, ActivationPutsInThePreviousAndNextButtonsAndLeavingTakesOutExactlyThose)
{
    RecordingWorkbench workbench;
    zolva::shell::CShellServices own;
    zolva::shell::CShellServices* services = zolva::shell::shellServices();
    ASSERT_NE(services, nullptr);
    services->SetWorkbench(&workbench);
    // A copy, not a reference: the recorder's row changes below and is compared with this one.
    const std::vector<int> before = workbench.buttons;
    {
        // The tool lives in the inner block so that it is destroyed before the row is checked for
        // the last time.
        auto tool = open({QStringLiteral("SALES"), QString()});
        ASSERT_NE(tool, nullptr);
        area_.setActiveSubWindow(tool.get());
        zolva::test::settle();
        EXPECT_TRUE(tool->isMdiActive());
        // Previous goes in at the insert index, 1, and Next directly after it, so 20711 moves from
        // position 1 to 3.
        EXPECT_EQ(workbench.buttons, (std::vector<int>{20715, bc::Previous, bc::Next, 20711}));
        // Another window taken: the two go, the others stay.
        auto* other = area_.addSubWindow(new QWidget);
        other->show();
        area_.setActiveSubWindow(other);
        zolva::test::settle();
        EXPECT_FALSE(tool->isMdiActive());
        EXPECT_EQ(workbench.buttons, before);
        area_.setActiveSubWindow(tool.get());
        zolva::test::settle();
        EXPECT_EQ(workbench.buttons.size(), before.size() + 2);
        // A window that puts its own button in at the insert index before the browser is told
        // it is left (as a viewer may): the browser still takes out only its two.
        workbench.InsertWorkbenchButton(workbench.GetWorkbenchInsertIndex(), 777, 0, {});
        // The row is now {20715, 777, Previous, Next, 20711}. Deleting twice at the remembered
        // position 1 would take 777 and Previous, so the expected result holds just when the
        // buttons are taken out by command.
        area_.setActiveSubWindow(other);
        zolva::test::settle();
        EXPECT_EQ(workbench.buttons, (std::vector<int>{20715, 777, 20711}));
        // Drops 777 and activates the browser again, so that its two buttons are in the row when
        // it is destroyed and the comparison after the block shows that they went.
        workbench.buttons = before;
        area_.setActiveSubWindow(tool.get());
        zolva::test::settle();
        // The buttons' commands step through the records.
        CMultiRecordView* view = tool->views().front();
        // From the first record, two steps forward reach record 2 and one step back reaches record
        // 1.
        tool->onCommand(bc::Next);
        tool->onCommand(bc::Next);
        std::int32_t record = 0;
        int column = 0;
        view->GetCurCell(record, column);
        EXPECT_EQ(record, 2);
        tool->onCommand(bc::Previous);
        view->GetCurCell(record, column);
        EXPECT_EQ(record, 1);
        delete other;
    }
    // A browser that goes takes its buttons with it.
    EXPECT_EQ(workbench.buttons, before);
    // The recorder is a local of this test, so the services are made to let go of it before it is
    // destroyed.
    services->SetWorkbench(nullptr);
}

TEST_F(BrowseCommandsTest, TheMenuShowsEveryStateAndAnItemPerFieldOfTheActiveView)
{
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr);
    CMultiRecordView* view = tool->views().front();
    struct Case {
        int id;
        bool enabled;
        bool checked;
    };
    // The states right after opening, before a cell is changed or a record selected. The first
    // record is current, so Previous is grey and Next is not. No layout name was given, so there
    // is nothing for Save to write to. The last two rows are a field's item, shown and ticked, and
    // the first id past the nine fields, 0 to 8.
    const Case cases[] = {
        {bc::New, true, false},
        {bc::Save, false, false},
        {bc::SaveAs, true, false},
        {bc::Close, true, false},
        {bc::Undo, false, false},
        {bc::Cut, false, false},
        {bc::Copy, false, false},
        {bc::Delete, false, false},
        {bc::Insert, true, false},
        {bc::Filter, true, false},
        {bc::Find, true, false},
        {bc::EditKeyFields, true, false},
        {bc::AutoLoadOn, true, true},
        {bc::AutoLoadOff, true, false},
        {bc::AutoLoadSingle, true, false},
        {bc::Previous, false, false},
        {bc::Next, true, false},
        {bc::FirstFieldItem + 6, true, true},
        {bc::FirstFieldItem + 9, false, false},
    };
    for (const Case& c : cases) {
        const zolva::ui::CommandUpdate update = state(*tool, c.id);
        // Expected for grey commands too, even for the id past the last field: the tool answers
        // for it and disables it rather than leaving it unhandled.
        EXPECT_TRUE(update.handled) << c.id;
        EXPECT_EQ(update.enabled, c.enabled) << c.id;
        EXPECT_EQ(update.checked, c.checked) << c.id;
    }
    // A record selected can be copied and deleted; AutoLoad and the flags are switched.
    view->SetRecordSelected(3, 1);
    EXPECT_TRUE(state(*tool, bc::Delete).enabled);
    EXPECT_TRUE(state(*tool, bc::Copy).enabled);
    tool->onCommand(bc::AutoLoadSingle);
    EXPECT_TRUE(state(*tool, bc::AutoLoadSingle).checked);
    // The AutoLoad choices exclude each other: choosing Single has taken the tick away from On.
    EXPECT_FALSE(state(*tool, bc::AutoLoadOn).checked);
    tool->onCommand(bc::AllowMixedCase);
    EXPECT_TRUE(state(*tool, bc::AllowMixedCase).checked);
    // Back as it was: the browser keeps the flag in its settings for the next one.
    tool->onCommand(bc::AllowMixedCase);
    EXPECT_FALSE(state(*tool, bc::AllowMixedCase).checked);
    // The per-field item hides its column and shows it again.
    tool->onCommand(bc::FirstFieldItem + 6);
    // The offset from FirstFieldItem is the column number, so item 6 acts on column 6. The answer
    // is an int, so it is compared with 0 and not with true.
    EXPECT_EQ(view->IsColumnShown(6), 0);
    EXPECT_FALSE(state(*tool, bc::FirstFieldItem + 6).checked);
    tool->onCommand(bc::FirstFieldItem + 6);
    EXPECT_NE(view->IsColumnShown(6), 0);

    const std::unique_ptr<QMenuBar> bar = tool->BuildMenu();
    const QList<QAction*> popups = bar->actions();
    // Fatal, because the popups are indexed below and a shorter menu bar would be read past its
    // end.
    ASSERT_GE(popups.size(), 4);
    EXPECT_EQ(popups[CBrowseTool::kWindowPopup]->text(), QStringLiteral("&Window"));
    QStringList fields;
    // The popup can hold fixed commands as well; the field items are told apart by their ids,
    // which start at FirstFieldItem.
    for (QAction* item : popups[2]->menu()->actions())
        if (zolva::ui::commandIdOf(item) >= bc::FirstFieldItem)
            fields.append(item->text());
    EXPECT_EQ(fields.size(), 9);
    EXPECT_EQ(fields.front(), QStringLiteral("REGION"));

    boxes_.clear();
    tool->onCommand(bc::Undo);  // grey: nothing happens
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(BrowseCommandsTest, InsertAddsABlankRecordAfterTheCurrentOneAndDeleteTakesTheSelectedAway)
{
    const auto before = lines(scratch_ / "SALES.FTM");
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr);
    CMultiRecordView* view = tool->views().front();
    // Makes record 1 current, so the blank record has to become number 2 and the old record 2 has
    // to move to 3.
    view->MoveTo(1, 0);
    tool->onCommand(bc::Insert);
    std::int32_t record = 0;
    int column = 0;
    view->GetCurCell(record, column);
    EXPECT_EQ(record, 2);
    EXPECT_EQ(view->GetRecordCount(), static_cast<std::int32_t>(before.size()) + 1);
    auto after = lines(scratch_ / "SALES.FTM");
    ASSERT_EQ(after.size(), before.size() + 1);
    // No character other than a blank was found, so the new line is blank; the next check shows
    // that the old record was moved and not overwritten.
    EXPECT_EQ(after[2].find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(after[3], before[2]);

    // Starts from an empty selection so that exactly one record is marked, which is the count the
    // question must show.
    view->ClearSelection();
    view->SetRecordSelected(2, 1);
    // Refused first: the file must still hold the inserted record, line for line.
    answer_ = zolva::ui::IDNO;
    tool->onCommand(bc::Delete);
    EXPECT_EQ(lines(scratch_ / "SALES.FTM"), after);
    answer_ = zolva::ui::IDYES;
    // Forgets the refused question, so that front() below is the one asked by this second Delete.
    boxes_.clear();
    tool->onCommand(bc::Delete);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.front(), browseText(browsetext::DeleteCount).arg(1));
    // Deleting the blank record brings back the file as it was before Insert, which also shows
    // that the neighbours were not touched.
    EXPECT_EQ(lines(scratch_ / "SALES.FTM"), before);
    EXPECT_EQ(view->GetRecordCount(), static_cast<std::int32_t>(before.size()));
}

TEST_F(BrowseCommandsTest, PasteAsksWithTheRecordsItCoversAndWritesThemOnYes)
{
    const auto before = lines(scratch_ / "SALES.FTM");
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr);
    CMultiRecordView* view = tool->views().front();
    view->ClearSelection();
    view->SetRecordSelected(0, 1);
    view->SetRecordSelected(1, 1);
    tool->onCommand(bc::Copy);
    view->ClearSelection();
    // Record 5 is the first to be overwritten. The copied pair covers records 5 and 6, well away
    // from its source, so a wrong target would show.
    view->MoveTo(5, 0);
    ASSERT_TRUE(state(*tool, bc::Paste).enabled);

    answer_ = zolva::ui::IDNO;
    boxes_.clear();
    tool->onCommand(bc::Paste);
    ASSERT_EQ(boxes_.size(), 1u);
    // The question counts records from 1, so the records 5 and 6 appear as 6 and 7.
    EXPECT_EQ(boxes_.front(), browseText(browsetext::PasteRange).arg(6).arg(7));
    EXPECT_EQ(lines(scratch_ / "SALES.FTM"), before);

    answer_ = zolva::ui::IDYES;
    // Sets the target again, so the accepted paste starts at record 5 whatever the refused one
    // left current.
    view->MoveTo(5, 0);
    tool->onCommand(bc::Paste);
    const auto after = lines(scratch_ / "SALES.FTM");
    // Paste overwrites and does not insert, so the number of lines stays the same.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t r = 0; r < after.size(); ++r) {
        const std::string& expected = r == 5 ? before[0] : r == 6 ? before[1] : before[r];
        EXPECT_EQ(after[r], expected) << "line " << r;
    }
}

TEST_F(BrowseCommandsTest, SaveAsTakesATypedNameAndAFileChosenFromTheList)
{
    // The temporary stream is closed at the end of this statement, so the layout is on disk before
    // the dialog looks for it.
    std::ofstream(scratch_ / "OLD.BRW") << "[VIEW]\nMasterFile=SALES\nDescription=Old one\n";
    fs::create_directories(scratch_ / "A.V2");
    const QString typed = QString::fromStdString((scratch_ / "A.V2" / "EAST.TXT").string());
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr);
    // Starts with the value that would fail, so the check below also catches a lambda that never
    // ran.
    bool okAtFirst = true;
    QStringList listed;
    // The timer is set before the command because the dialog runs its own event loop and
    // onCommand() returns only when it is closed. The timer fires inside that loop, while the
    // captured locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CBrowseSaveDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        okAtFirst = dialog->okButton()->isEnabled();
        for (int i = 0; i < dialog->list()->count(); ++i)
            listed.append(QFileInfo(dialog->list()->item(i)->text()).fileName());
        QTest::keyClicks(dialog->nameEdit(), typed);
        QTest::keyClicks(dialog->descriptionEdit(), QStringLiteral("East"));
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    tool->onCommand(bc::SaveAs);
    EXPECT_FALSE(okAtFirst);
    // Compared by file name, since an item's text may carry a folder. The list has just the layout
    // written above; the SALES files in the same folder do not appear.
    EXPECT_EQ(listed, QStringList{QStringLiteral("OLD.BRW")});
    // Only the name's extension is replaced; the folder's dot stays.
    ASSERT_TRUE(fs::exists(scratch_ / "A.V2" / "EAST.BRW"));
    EXPECT_EQ(tool->layout().description, QStringLiteral("East"));
    EXPECT_TRUE(state(*tool, bc::Save).enabled);

    // A file chosen from the list brings its name and description.
    QString description;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CBrowseSaveDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Matches the end of the text, so the item is found with or without a folder in front of
        // the name.
        const auto found = dialog->list()->findItems(QStringLiteral("OLD.BRW"), Qt::MatchEndsWith);
        ASSERT_FALSE(found.isEmpty());
        dialog->list()->setCurrentItem(found.front());
        // Read before OK is pressed: the description has to be filled in by the selection itself.
        // A Yes/No question raised while saving over the existing file would get Yes from the
        // handler.
        description = dialog->descriptionEdit()->text();
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    tool->onCommand(bc::SaveAs);
    EXPECT_EQ(description, QStringLiteral("Old one"));
    EXPECT_EQ(QFileInfo(tool->layout().fileName).fileName(), QStringLiteral("OLD.BRW"));
}

TEST_F(BrowseCommandsTest, EveryLabelLetterOfTheDialogsLeadsToItsField)
{
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr);
    // The dialogs are built but not run; their labels and buddies exist as soon as the
    // constructors are done.
    CBrowseSaveDlg save(*tool, QString(), tool.get());
    CBrowseLocateDlg locate(*tool, tool.get());
    CBrowseOpenDlg opening{QString()};
    CBrowseFilterDlg filter(*tool, tool.get());
    struct Case {
        const char* name;
        QDialog* dialog;
        int labels;  // how many labels carry a letter
    };
    for (const Case& c :
         {Case{"save", &save, 3}, Case{"locate", &locate, 2}, Case{"open", &opening, 1}, Case{"filter", &filter, 1}}) {
        int lettered = 0;
        for (const QLabel* label : c.dialog->findChildren<QLabel*>()) {
            // An ampersand in a label's text marks its letter. Labels without one are plain text
            // and need no field.
            if (!label->text().contains(u'&'))
                continue;
            ++lettered;
            // Qt sends the letter's focus to the label's buddy, so without a buddy the key would
            // lead nowhere.
            ASSERT_NE(label->buddy(), nullptr) << c.name << ": " << label->text().toStdString();
            EXPECT_TRUE(c.dialog->isAncestorOf(label->buddy())) << c.name << ": " << label->text().toStdString();
        }
        // The loop skips a label that has lost its ampersand, so the exact count is what catches
        // that.
        EXPECT_EQ(lettered, c.labels) << c.name;
    }
}

TEST_F(BrowseCommandsTest, TheFilterDialogKeepsABadLineOnScreenAndTheOldFilterInForce)
{
    const auto file = lines(scratch_ / "SALES.FTM");
    // REGION starts the record, so the prefix picks out its lines. The blank after EAST keeps a
    // longer region that begins with the same letters from being counted.
    const auto east = std::count_if(file.begin(), file.end(), [](auto& l) { return l.compare(0, 5, "EAST ") == 0; });
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr);
    bool stayed = false;
    bool assistant = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CBrowseFilterDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The button is looked up by object name, which is its control number written as text.
        assistant = dialog->findChild<QPushButton*>(QString::number(browsectl::FilterAssistant))->isEnabled();
        QTest::keyClicks(dialog->lines(), QStringLiteral("REGON EQ 'EAST'"));
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        // Still visible after OK means that the line was refused. The error box was answered by
        // the handler, so the click has already returned.
        stayed = dialog->isVisible();
        EXPECT_EQ(tool->views().front()->GetRecordCount(), static_cast<std::int32_t>(file.size()));
        // Selects the bad line so that the typed one replaces it instead of being added to it.
        dialog->lines()->selectAll();
        QTest::keyClicks(dialog->lines(), QStringLiteral("REGION EQ 'EAST'"));
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    boxes_.clear();
    tool->onCommand(bc::Filter);
    EXPECT_FALSE(assistant);
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(boxes_.empty());
    // The message has to name the misspelt field, so the user can see which word was not
    // understood.
    EXPECT_TRUE(boxes_.front().contains(QStringLiteral("REGON")));
    EXPECT_EQ(tool->layout().filters, QStringList{QStringLiteral("REGION EQ 'EAST'")});
    EXPECT_EQ(tool->views().front()->GetRecordCount(), east);
}

}  // namespace
