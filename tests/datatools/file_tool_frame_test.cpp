// The file tool's window: a master opened in the MDI area with its page, grid and diagram; Save
// writes only the changed declaration; a refused save leaves the file as it was and the tool
// modified; the tool is modified exactly while its text differs from the text last read or
// written; the page renames and moves segments; the launchers find the tool's maker.
#include "tests/support/qt_app.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include "datatools/datatools_tools.h"
#include "datatools/filetool/field_grid.h"
#include "datatools/filetool/field_options_dlg.h"
#include "datatools/filetool/file_tool_beep.h"
#include "datatools/filetool/file_tool_defines_dlg.h"
#include "datatools/filetool/file_tool_frame.h"
#include "datatools/filetool/master_save.h"
#include "datatools/master_diagram.h"

#include "platform/schema/master_field.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "platform/ui/message_box.h"
#include "shell/tool_launchers.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

using schema::CMASTERFILE;
using zolva::test::settle;

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Owner : shell::CToolDocument {
    int answer = ui::IDNO;
    int asked = 0;
    int Confirm(std::int16_t, QWidget*, shell::CShellObject*, unsigned) override
    {
        ++asked;
        return answer;
    }
    bool ToolClosing(shell::CShellObject*) override { return true; }
};

// Message boxes are answered OK and kept.
struct Boxes {
    QStringList texts;
    ui::MessageBoxHandler before;
    Boxes()
    {
        before = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            texts << request.caption + QStringLiteral(": ") + request.text;
            return ui::IDOK;
        });
    }
    ~Boxes() { ui::setMessageBoxHandler(before); }
};

// A folder with a master (a copy of an example, or the given text), an MDI area and the tool on it.
struct Place {
    zolva::test::ScratchDir dir{"filetool"};
    std::filesystem::path file;
    QStringList lines;
    Owner owner;
    QMdiArea area;
    QPointer<CFileToolFrame> frame;

    explicit Place(const char* example, const char* text = nullptr)
    {
        file = dir / example;
        if (text == nullptr) {
            std::filesystem::copy_file(std::filesystem::path(ZOLVA_EXAMPLES) / example, file);
        } else {
            std::ofstream(file, std::ios::binary) << text;
        }
        lines = MasterLinesAsText(CMASTERFILE::splitLines(bytesOf(file)));
        area.resize(1000, 700);
        area.show();
        settle();
    }
    ~Place()
    {
        if (frame != nullptr) {
            owner.answer = ui::IDNO;
            delete frame.data();
        }
    }
    CFileToolFrame& open()
    {
        frame = new CFileToolFrame(&lines, &owner, QString::fromStdString(file.string()), &area);
        settle();
        return *frame;
    }
    std::vector<std::string> folder() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Closes the window as its close box does; a window that goes is deleted.
void closeTool(CFileToolFrame& tool)
{
    tool.close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int rowOf(CFileToolFrame& tool, const char* field)
{
    return tool.GetCurrentSegment()->fieldIndex(tool.master()->findField(field)) + 1;
}

// Types a value into the grid's cell as the user does: a click, the text, Tab.
void typeInto(CFieldGrid& grid, int row, int column, const QString& value)
{
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(row, column).center());
    ASSERT_TRUE(grid.editor()->isVisible());
    grid.editor()->selectAll();
    QTest::keyClicks(grid.editor(), value);
    QTest::keyClick(grid.editor(), Qt::Key_Tab);
}

TEST(FileToolFrame, ANewTitleSavesOnlyThatDeclaration)
{
    Place place("SALES.MAS");
    const std::string before = bytesOf(place.file);
    CFileToolFrame& tool = place.open();
    ASSERT_TRUE(tool.Open());
    EXPECT_EQ(tool.windowTitle(), QStringLiteral("MASTER FILE : SALES (FIX)"));
    EXPECT_FALSE(tool.IsModified());
    ASSERT_NE(tool.diagram(), nullptr);
    EXPECT_TRUE(tool.diagram()->IsMarked(QStringLiteral("SALES")));
    // The root's defines are listed from the start.
    ASSERT_NE(tool.definesDialog(), nullptr);
    EXPECT_TRUE(tool.definesDialog()->isVisible());
    EXPECT_EQ(tool.definesDialog()->list()->count(), 2);
    zolva::test::saveShot(tool.grab(), QStringLiteral("file_tool_frame.png"));

    // The options cell of UNITS opens Field Options; its title becomes Units,Shipped.
    CFieldGrid& grid = *tool.grid();
    const int row = rowOf(tool, "UNITS");
    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CFieldOptionsDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialog->titleEdit()->selectAll();
        QTest::keyClicks(dialog->titleEdit(), QStringLiteral("Units"));
        QTest::keyClick(dialog->titleEdit(), Qt::Key_Return);
        QTest::keyClicks(dialog->titleEdit(), QStringLiteral("Shipped"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        edited = true;
    });
    grid.GoTo(row, grid.columnCount());
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, grid.CellRect(row, grid.columnCount()).center());
    ASSERT_TRUE(edited);
    EXPECT_EQ(tool.master()->findField("UNITS")->GETTITLE(), "Units,Shipped");
    EXPECT_TRUE(tool.IsModified());

    Boxes boxes;
    ASSERT_TRUE(tool.onCommand(filetoolcmd::Save));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_FALSE(tool.IsModified());
    EXPECT_EQ(place.folder(), std::vector<std::string>{"SALES.MAS"});
    const std::vector<std::string> old = CMASTERFILE::splitLines(before);
    const std::vector<std::string> now = CMASTERFILE::splitLines(bytesOf(place.file));
    // The owner's lines are the file's text.
    EXPECT_EQ(MasterLinesFromText(place.lines), now);
    std::vector<std::string> gone, added;
    std::copy_if(old.begin(), old.end(), std::back_inserter(gone),
                 [&](const std::string& line) { return std::find(now.begin(), now.end(), line) == now.end(); });
    std::copy_if(now.begin(), now.end(), std::back_inserter(added),
                 [&](const std::string& line) { return std::find(old.begin(), old.end(), line) == old.end(); });
    ASSERT_FALSE(gone.empty());
    for (const std::string& line : gone)
        EXPECT_TRUE(line.find("UNITS") != std::string::npos || line.find("Units,Sold") != std::string::npos) << line;
    ASSERT_FALSE(added.empty());
    EXPECT_NE(added.front().find("UNITS"), std::string::npos) << added.front();
    EXPECT_EQ(old.size() - gone.size(), now.size() - added.size());

    // Closing a saved tool asks nothing.
    closeTool(tool);
    EXPECT_EQ(place.owner.asked, 0);
    EXPECT_TRUE(place.frame.isNull());
}

TEST(FileToolFrame, ADuplicateNameRefusesTheSaveAndTheToolStaysModified)
{
    Place place("SALES.MAS");
    const std::string before = bytesOf(place.file);
    CFileToolFrame& tool = place.open();
    ASSERT_TRUE(tool.Open());
    typeInto(*tool.grid(), rowOf(tool, "CITY"), 1, QStringLiteral("region"));
    EXPECT_EQ(tool.grid()->lastStatus().isEmpty(), false);
    EXPECT_TRUE(tool.IsModified());
    {
        Boxes boxes;
        tool.onCommand(filetoolcmd::Save);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.front().contains(QStringLiteral("Line "))) << boxes.texts.front().toStdString();
        EXPECT_TRUE(boxes.texts.front().contains(QStringLiteral("REGION"))) << boxes.texts.front().toStdString();
    }
    EXPECT_EQ(bytesOf(place.file), before);
    EXPECT_EQ(place.folder(), std::vector<std::string>{"SALES.MAS"});
    EXPECT_TRUE(tool.IsModified());

    // Yes on close tries the same save: refused, the window stays with its edits.
    place.owner.answer = ui::IDYES;
    {
        Boxes boxes;
        closeTool(tool);
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    ASSERT_FALSE(place.frame.isNull());
    EXPECT_EQ(place.owner.asked, 1);
    EXPECT_EQ(tool.master()->findField("REGION") != nullptr, true);
    EXPECT_EQ(bytesOf(place.file), before);
    // Cancel keeps it too; No closes it without writing.
    place.owner.answer = ui::IDCANCEL;
    closeTool(tool);
    ASSERT_FALSE(place.frame.isNull());
    EXPECT_EQ(place.owner.asked, 2);
    place.owner.answer = ui::IDNO;
    closeTool(tool);
    EXPECT_TRUE(place.frame.isNull());
    EXPECT_EQ(bytesOf(place.file), before);
}

TEST(FileToolFrame, ModifiedWhileTheTextDiffersFromTheOneRead)
{
    Place place("SALES.MAS");
    CFileToolFrame& tool = place.open();
    ASSERT_TRUE(tool.Open());
    const int row = rowOf(tool, "CATEGORY");
    typeInto(*tool.grid(), row, 2, QStringLiteral("KIND"));
    EXPECT_TRUE(tool.IsModified());
    // The change undone by hand leaves nothing to save, whatever the change flag says.
    typeInto(*tool.grid(), row, 2, QStringLiteral("CAT"));
    EXPECT_FALSE(tool.IsModified());
    tool.page()->locationEdit()->setFocus();
    QTest::keyClicks(tool.page()->locationEdit(), QStringLiteral("X"));
    EXPECT_EQ(tool.GetCurrentSegment()->GETLOCATION(), "X");
    EXPECT_TRUE(tool.IsModified());
    QTest::keyClick(tool.page()->locationEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(tool.IsModified());
}

const char* const kTree =
    "FILENAME=TREE, SUFFIX=FIX, $\n"
    "SEGNAME=ROOT, SEGTYPE=S1, $\nFIELDNAME=ID, USAGE=A4, ACTUAL=A4, $\n"
    "SEGNAME=LEFT, SEGTYPE=S0, PARENT=ROOT, $\nFIELDNAME=L1, USAGE=A4, ACTUAL=A4, $\n"
    "SEGNAME=LEAF, SEGTYPE=S0, PARENT=LEFT, $\nFIELDNAME=F1, USAGE=A4, ACTUAL=A4, $\n"
    "SEGNAME=RIGHT, SEGTYPE=S0, PARENT=ROOT, $\nFIELDNAME=R1, USAGE=A4, ACTUAL=A4, $\n";

TEST(FileToolFrame, ThePageSwitchesRenamesAndMovesSegments)
{
    Place place("TREE.MAS", kTree);
    CFileToolFrame& tool = place.open();
    ASSERT_TRUE(tool.Open());
    CSegmentPage& page = *tool.page();
    EXPECT_EQ(page.parentCombo()->currentIndex(), -1);  // the root has no parent
    // Without defines the list is hidden; the page's buttons show and hide it and the diagram.
    EXPECT_FALSE(tool.definesDialog()->isVisible());
    QTest::mouseClick(page.definesButton(), Qt::LeftButton);
    EXPECT_TRUE(tool.definesDialog()->isVisible());
    QTest::mouseClick(page.definesButton(), Qt::LeftButton);
    EXPECT_FALSE(tool.definesDialog()->isVisible());
    QTest::mouseClick(page.pictureButton(), Qt::LeftButton);
    EXPECT_FALSE(tool.diagram()->Canvas()->isVisible());
    QTest::mouseClick(page.pictureButton(), Qt::LeftButton);
    EXPECT_TRUE(tool.diagram()->Canvas()->isVisible());

    // A name typed in any case switches to that segment.
    QLineEdit* name = page.nameCombo()->lineEdit();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("left"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(tool.GetCurrentSegment()->GETSEGNAME(), "LEFT");
    EXPECT_TRUE(tool.diagram()->IsMarked(QStringLiteral("LEFT")));
    EXPECT_EQ(page.parentCombo()->currentText(), QStringLiteral("ROOT"));

    // A new name renames it: the child's parent follows, and the diagram shows it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("branch12"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(tool.GetCurrentSegment()->GETSEGNAME(), "BRANCH12");
    EXPECT_EQ(tool.master()->FINDSEGMENT("LEAF")->GETPARENTNAME(), "BRANCH12");
    EXPECT_NE(tool.diagram()->FindBox(QStringLiteral("BRANCH12"), Qt::CaseSensitive), nullptr);

    // A parent inside its own subtree is refused with a beep; another parent moves it.
    const int beeps = fileToolBeepCount();
    page.OnParentChosen(page.parentCombo()->findText(QStringLiteral("LEAF")));
    EXPECT_EQ(fileToolBeepCount(), beeps + 1);
    EXPECT_EQ(tool.GetCurrentSegment()->GETPARENTNAME(), "ROOT");
    EXPECT_EQ(page.parentCombo()->currentText(), QStringLiteral("ROOT"));
    page.OnParentChosen(page.parentCombo()->findText(QStringLiteral("RIGHT")));
    EXPECT_EQ(tool.GetCurrentSegment()->GETPARENTNAME(), "RIGHT");
    EXPECT_EQ(tool.master()->FINDSEGMENT("LEAF")->parent(), tool.GetCurrentSegment());

    // Type U is refused for the root.
    tool.OnItemAdded(QStringLiteral("ROOT"));
    ASSERT_EQ(tool.GetCurrentSegment()->GETSEGNAME(), "ROOT");
    page.OnTypeChosen(page.typeCombo()->findText(QStringLiteral("U")));
    EXPECT_EQ(tool.GetCurrentSegment()->GETSEGTYPE(), "S1");
    EXPECT_EQ(page.typeCombo()->currentText(), QStringLiteral("S1"));

    // The moved and renamed tree saves and reads back.
    Boxes boxes;
    ASSERT_TRUE(tool.Save()) << boxes.texts.join(u'\n').toStdString();
    std::vector<std::string> saved = CMASTERFILE::splitLines(bytesOf(place.file));
    CMASTERFILE again(saved, 0);
    ASSERT_EQ(again.GETERROR(), 0) << again.GETPARSEERRORMSG();
    EXPECT_EQ(again.FINDSEGMENT("BRANCH12")->GETPARENTNAME(), "RIGHT");
}

TEST(FileToolFrame, UndoPutsBackTheTextStepByStep)
{
    Place place("TREE.MAS", kTree);
    CFileToolFrame& tool = place.open();
    ASSERT_TRUE(tool.Open());
    const std::vector<std::string> opened = tool.currentLines();
    EXPECT_FALSE(tool.CanUndo());
    const int beeps = fileToolBeepCount();
    EXPECT_FALSE(tool.Undo());
    EXPECT_EQ(fileToolBeepCount(), beeps + 1);

    typeInto(*tool.grid(), 1, 2, QStringLiteral("KEY"));
    tool.NoteChanges();
    const std::vector<std::string> aliased = tool.currentLines();
    // A segment renamed on the page, then both steps undone from the Edit menu's command.
    QLineEdit* name = tool.page()->nameCombo()->lineEdit();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("top"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(tool.GetCurrentSegment()->GETSEGNAME(), "TOP");
    ASSERT_TRUE(tool.onCommand(filetoolcmd::Undo));
    EXPECT_EQ(tool.currentLines(), aliased);
    EXPECT_EQ(tool.GetCurrentSegment()->GETSEGNAME(), "ROOT");
    EXPECT_EQ(tool.page()->nameCombo()->currentText(), QStringLiteral("ROOT"));
    EXPECT_NE(tool.diagram()->FindBox(QStringLiteral("ROOT"), Qt::CaseSensitive), nullptr);
    EXPECT_TRUE(tool.IsModified());
    ASSERT_TRUE(tool.Undo());
    EXPECT_EQ(tool.currentLines(), opened);
    EXPECT_FALSE(tool.IsModified());
    EXPECT_EQ(tool.grid()->editor()->isVisible(), false);
    EXPECT_FALSE(tool.CanUndo());
}

TEST(FileToolFrame, ACrossReferencedTypeAsksForItsFileKeyAndSegment)
{
    struct Case {
        const char* name;
        bool ok;
        std::string file;  // expected after the dialog
    };
    const Case cases[] = {{"Cancel keeps the attributes", false, ""}, {"OK stores the three texts", true, "CUSTMAS"}};
    for (const Case& c : cases) {
        Place place("TREE.MAS", kTree);
        CFileToolFrame& tool = place.open();
        ASSERT_TRUE(tool.Open()) << c.name;
        tool.OnItemAdded(QStringLiteral("RIGHT"));
        CSegmentPage& page = *tool.page();
        EXPECT_FALSE(page.crButton()->isEnabled()) << c.name;
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CCrossRefDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            asked = dialog->edit(12579)->text().isEmpty();
            QTest::keyClicks(dialog->edit(12579), QStringLiteral("custmas"));
            QTest::keyClicks(dialog->edit(12580), QStringLiteral("cust_id"));
            QTest::keyClicks(dialog->edit(12581), QStringLiteral("cust"));
            QTest::keyClick(dialog, c.ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        page.OnTypeChosen(page.typeCombo()->findText(QStringLiteral("KU")));
        EXPECT_TRUE(asked) << c.name;
        EXPECT_EQ(tool.GetCurrentSegment()->GETSEGTYPE(), "KU") << c.name;
        EXPECT_TRUE(page.crButton()->isEnabled()) << c.name;
        EXPECT_EQ(tool.GetCurrentSegment()->GETCRFILE(), c.file) << c.name;
        EXPECT_EQ(tool.GetCurrentSegment()->GETCRKEY(), c.ok ? "CUST_ID" : "") << c.name;
        EXPECT_EQ(tool.GetCurrentSegment()->GETCRSEG(), c.ok ? "CUST" : "") << c.name;
    }
}

TEST(FileToolFrame, AnExistingDataFileMayLimitTheChanges)
{
    const char* const master =
        "FILENAME=ORDERS, SUFFIX=ZOL, $\nSEGNAME=ORD, SEGTYPE=S1, $\nFIELDNAME=NO, USAGE=I5, ACTUAL=I4, $\n";
    struct Case {
        const char* name;
        bool dataFile;
        int choice;  // the radio button picked, 0 for the dialog's own choice
        int mode;
    };
    const Case cases[] = {
        {"no data file", false, 0, changemode::AllChanges},
        {"the first choice", true, 0, changemode::MinimalChanges},
        {"changes Rebuild allows", true, 102, changemode::RebuildChanges},
    };
    for (const Case& c : cases) {
        Place place("ORDERS.MAS", master);
        if (c.dataFile)
            std::ofstream(place.dir / "orders.zol") << "x";
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CExistingDataDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            shown = true;
            if (c.choice != 0)
                QTest::mouseClick(dialog->choiceRadio(c.choice), Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        CFileToolFrame& tool = place.open();
        ASSERT_TRUE(tool.Open()) << c.name;
        EXPECT_EQ(shown, c.dataFile) << c.name;
        EXPECT_EQ(tool.changeMode(), c.mode) << c.name;
        for (int id : {filetoolcmd::Cut, filetoolcmd::Paste, filetoolcmd::Insert, filetoolcmd::Delete,
                       filetoolcmd::AddSegment}) {
            ui::CommandUpdate update;
            update.id = id;
            ASSERT_TRUE(tool.onUpdateCommand(update)) << c.name;
            EXPECT_EQ(update.enabled, c.mode != changemode::MinimalChanges) << c.name << " " << id;
        }
        ui::CommandUpdate copy;
        copy.id = filetoolcmd::Copy;
        tool.onUpdateCommand(copy);
        EXPECT_TRUE(copy.enabled) << c.name;
        // A refused change beeps and changes nothing.
        if (c.mode == changemode::MinimalChanges) {
            const int beeps = fileToolBeepCount();
            tool.onCommand(filetoolcmd::Insert);
            EXPECT_EQ(fileToolBeepCount(), beeps + 1);
            EXPECT_EQ(tool.GetCurrentSegment()->GETNUMFIELDS(), 1);
        }
    }
}

TEST(FileToolFrame, AnUnreadableMasterOpensNoWindow)
{
    Place place("BAD.MAS",
                "FILENAME=BAD, SUFFIX=FIX, $\nSEGNAME=B, SEGTYPE=S0, $\nFIELDNAME=A1, USAGE=A4, BOGUS=1, $\n");
    Boxes boxes;
    CFileToolFrame& tool = place.open();
    EXPECT_FALSE(tool.Open());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.front().startsWith(QStringLiteral("Master Parse Status")))
        << boxes.texts.front().toStdString();
    EXPECT_TRUE(place.area.subWindowList().isEmpty());
}

TEST(FileToolFrame, TheLaunchersFindTheToolsMaker)
{
    RegisterDataTools();
    const shell::ToolMaker maker = shell::setToolMaker(shell::LaunchedTool::FileTool, {});
    EXPECT_TRUE(static_cast<bool>(maker));
    shell::setToolMaker(shell::LaunchedTool::FileTool, maker);
}

}  // namespace
}  // namespace zolva::datatools
