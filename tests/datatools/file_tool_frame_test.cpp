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

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/win/directories.h"
#include "shell/command_dialogs_forms.h"
#include "shell/master_notice.h"
#include "shell/tool_launchers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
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

// Runs the file tool's window on real files in scratch folders. Place writes or copies a master,
// keeps its lines as the owner's text and builds the frame in an MDI area; Owner answers the
// question about unsaved changes, and Boxes collects the message boxes. The tests work the grid,
// the page, the commands and the modal dialogs as a user would, queueing a timer before a call
// that opens a dialog. They then compare the master in memory with the bytes on disk, which are
// read in binary so that line ends count too.
std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The answer steers what a close does: Yes saves first, No drops the edits, Cancel keeps the
// window. The count lets a test show that no question came at all.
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
        // The handler holds a pointer to this object, so it must not outlive it. The destructor
        // puts the earlier handler back, which lets a test use one Boxes per step in its own scope
        // and count only that step's messages.
        before = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            texts << request.caption + QStringLiteral(": ") + request.text;
            return ui::IDOK;
        });
    }
    ~Boxes() { ui::setMessageBoxHandler(before); }
};

// A folder with a master (a copy of an example, or the given text), an MDI area and the tool on it.
struct Place {
    // The tool is given pointers to lines and owner and has area as its parent. Both are declared
    // before area, so they still exist while area and anything in it are torn down, and the folder
    // goes last.
    zolva::test::ScratchDir dir{"filetool"};
    std::filesystem::path file;
    QStringList lines;
    Owner owner;
    QMdiArea area;
    QPointer<CFileToolFrame> frame;

    // With a text given, the first argument is only the file name to write; without one, it names
    // the example to copy.
    explicit Place(const char* example, const char* text = nullptr)
    {
        file = dir / example;
        if (text == nullptr) {
            std::filesystem::copy_file(std::filesystem::path(ZOLVA_EXAMPLES) / example, file);
        } else {
            std::ofstream(file, std::ios::binary) << text;
        }
        // Taken from the bytes on disk, so the owner's text and the file agree when the tool
        // starts.
        lines = MasterLinesAsText(CMASTERFILE::splitLines(bytesOf(file)));
        area.resize(1000, 700);
        area.show();
        settle();
    }
    ~Place()
    {
        // The pointer is null when the test has already closed the tool. Otherwise the frame is
        // deleted while the owner still exists, with No as the answer so that a question would not
        // lead to a save.
        if (frame != nullptr) {
            owner.answer = ui::IDNO;
            delete frame.data();
        }
    }
    CFileToolFrame& open(const QString& application = {})
    {
        frame = new CFileToolFrame(&lines, &owner, QString::fromStdString(file.string()), &area, application);
        settle();
        return *frame;
    }
    std::vector<std::string> folder() const
    {
        // A directory is listed in no fixed order, hence the sort. Comparing the whole folder
        // shows that a save, done or refused, leaves no further file beside the master.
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
    // A window that really closes is removed by a deferred delete, which ordinary event processing
    // can leave pending. Sending it here is what turns Place::frame null; after a refused close
    // there is none to send and the pointer stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Grid rows count from 1 and field indexes from 0, so the segment's first field, index 0, is row
// 1. The field has to belong to the current segment.
int rowOf(CFileToolFrame& tool, const char* field)
{
    return tool.GetCurrentSegment()->fieldIndex(tool.master()->findField(field)) + 1;
}

// Types a value into the grid's cell as the user does: a click, the text, Tab.
void typeInto(CFieldGrid& grid, int row, int column, const QString& value)
{
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(row, column).center());
    ASSERT_TRUE(grid.editor()->isVisible());
    // The typed text must replace the old value and not be mixed into it, as CAT and KIND would
    // be.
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
    // The double-click below blocks while Field Options is open, so the shot that fills it in is
    // queued first. The flag shows that the dialog was found.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CFieldOptionsDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialog->titleEdit()->selectAll();
        QTest::keyClicks(dialog->titleEdit(), QStringLiteral("Units"));
        // Return in the title box starts a second title line and does not press OK. The two lines
        // are stored joined by a comma, which gives Units,Shipped.
        QTest::keyClick(dialog->titleEdit(), Qt::Key_Return);
        QTest::keyClicks(dialog->titleEdit(), QStringLiteral("Shipped"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        edited = true;
    });
    // Columns count from 1 like the rows, so columnCount() is itself the last column, the options
    // cell.
    grid.GoTo(row, grid.columnCount());
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, grid.CellRect(row, grid.columnCount()).center());
    ASSERT_TRUE(edited);
    EXPECT_EQ(tool.master()->findField("UNITS")->GETTITLE(), "Units,Shipped");
    EXPECT_TRUE(tool.IsModified());

    // The save tells the workbench which data description was written.
    QStringList reported;
    QObject listener;
    // The notice is a single shared object, so the connection is tied to listener and ends with
    // it. Since listener is declared after reported, it goes first, and the list is not written to
    // once it is gone.
    QObject::connect(&zolva::shell::CMasterNotice::instance(), &zolva::shell::CMasterNotice::masterSaved, &listener,
                     [&reported](const QString& path) { reported << path; });
    Boxes boxes;
    ASSERT_TRUE(tool.onCommand(filetoolcmd::Save));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(reported, QStringList{QString::fromStdString(place.file.string())});
    EXPECT_FALSE(tool.IsModified());
    EXPECT_EQ(place.folder(), std::vector<std::string>{"SALES.MAS"});
    const std::vector<std::string> old = CMASTERFILE::splitLines(before);
    const std::vector<std::string> now = CMASTERFILE::splitLines(bytesOf(place.file));
    // The owner's lines are the file's text.
    EXPECT_EQ(MasterLinesFromText(place.lines), now);
    std::vector<std::string> gone, added;
    // Lines are compared by content and not by position: gone holds those found only in the old
    // text, added those found only in the new one. A declaration that grows by a line does not
    // make the lines after it count as changed.
    std::copy_if(old.begin(), old.end(), std::back_inserter(gone),
                 [&](const std::string& line) { return std::find(now.begin(), now.end(), line) == now.end(); });
    std::copy_if(now.begin(), now.end(), std::back_inserter(added),
                 [&](const std::string& line) { return std::find(old.begin(), old.end(), line) == old.end(); });
    ASSERT_FALSE(gone.empty());
    // A lost line may only be part of the edited field's declaration, known by its name or by its
    // old title.
    for (const std::string& line : gone)
        EXPECT_TRUE(line.find("UNITS") != std::string::npos || line.find("Units,Sold") != std::string::npos) << line;
    ASSERT_FALSE(added.empty());
    EXPECT_NE(added.front().find("UNITS"), std::string::npos) << added.front();
    // The untouched lines must be equally many on both sides. If 40 lines lose 2 and gain 3, the
    // new text has 41, and 40 - 2 equals 41 - 3.
    EXPECT_EQ(old.size() - gone.size(), now.size() - added.size());

    // Closing a saved tool asks nothing.
    closeTool(tool);
    EXPECT_EQ(place.owner.asked, 0);
    EXPECT_TRUE(place.frame.isNull());
}

// Fonts offers 4 to 14 points and no underline or colour; OK gives the grid the font, Cancel
// changes nothing.
TEST(FileToolFrame, FontsOffersFourToFourteenPointsAndTheGridTakesTheChoice)
{
    Place place("SALES.MAS");
    CFileToolFrame& tool = place.open();
    ASSERT_TRUE(tool.Open());
    const QFont before = tool.grid()->font();
    // Cancel comes first, while the grid still has the font it opened with; after the accepted
    // choice the comparison with before would fail. It picks 13 points, so a choice wrongly
    // applied would show.
    struct Case {
        bool accept;
        const char* points;
    } const cases[] = {{false, "13"}, {true, "12"}};
    for (const Case& c : cases) {
        QStringList offered;
        bool effects = true;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<zolva::ui::CFontDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            for (int i = 0; i < dialog->sizeList()->count(); ++i)
                offered << dialog->sizeList()->item(i)->text();
            effects = !dialog->underlineBox()->isHidden() || !dialog->colorBox()->isHidden();
            // The row is looked up by its text, so the test does not depend on which sizes lie
            // between 4 and 14.
            dialog->sizeList()->setCurrentRow(static_cast<int>(offered.indexOf(QString::fromLatin1(c.points))));
            if (c.accept)
                dialog->accept();
            else
                dialog->reject();
        });
        ASSERT_TRUE(tool.onCommand(filetoolcmd::Fonts));
        EXPECT_EQ(offered.front(), QStringLiteral("4")) << c.points;
        EXPECT_EQ(offered.back(), QStringLiteral("14")) << c.points;
        EXPECT_FALSE(effects) << "no underline or colour to choose";
        if (c.accept)
            EXPECT_EQ(tool.grid()->font().pointSize(), 12);
        else
            EXPECT_EQ(tool.grid()->font(), before) << "Cancel keeps the font";
    }
    closeTool(tool);
}

TEST(FileToolFrame, ADuplicateNameRefusesTheSaveAndTheToolStaysModified)
{
    Place place("SALES.MAS");
    const std::string before = bytesOf(place.file);
    CFileToolFrame& tool = place.open();
    ASSERT_TRUE(tool.Open());
    // Column 1 is the field name. The entry becomes REGION, a name the master already has: the
    // grid takes it and shows a status, and the refusal comes only with the save.
    typeInto(*tool.grid(), rowOf(tool, "CITY"), 1, QStringLiteral("region"));
    EXPECT_EQ(tool.grid()->lastStatus().isEmpty(), false);
    EXPECT_TRUE(tool.IsModified());
    // A refused save reports no data description written.
    QStringList reported;
    QObject listener;
    QObject::connect(&zolva::shell::CMasterNotice::instance(), &zolva::shell::CMasterNotice::masterSaved, &listener,
                     [&reported](const QString& path) { reported << path; });
    {
        Boxes boxes;
        tool.onCommand(filetoolcmd::Save);
        EXPECT_TRUE(reported.isEmpty());
        // One message for one refused save, and it has to help the user find the place: the line
        // and the name in question.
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
        // A fresh collector, so the count covers only the save tried by this close.
        Boxes boxes;
        closeTool(tool);
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    ASSERT_FALSE(place.frame.isNull());
    // The count runs on over the closes: 1 after Yes, 2 after Cancel. The Yes does not close the
    // window because the save it asks for fails.
    EXPECT_EQ(place.owner.asked, 1);
    EXPECT_EQ(tool.master()->findField("REGION") != nullptr, true);
    EXPECT_EQ(bytesOf(place.file), before);
    // Cancel keeps it too; No closes it without writing.
    place.owner.answer = ui::IDCANCEL;
    closeTool(tool);
    ASSERT_FALSE(place.frame.isNull());
    EXPECT_EQ(place.owner.asked, 2);
    // No is the one answer here that lets the window go, since it needs no save; the file keeps
    // its first bytes.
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
    // Column 2 is the alias, which is CAT in the file. KIND makes the texts differ, and typing CAT
    // again makes them equal.
    typeInto(*tool.grid(), row, 2, QStringLiteral("KIND"));
    EXPECT_TRUE(tool.IsModified());
    // The change undone by hand leaves nothing to save, whatever the change flag says.
    typeInto(*tool.grid(), row, 2, QStringLiteral("CAT"));
    EXPECT_FALSE(tool.IsModified());
    tool.page()->locationEdit()->setFocus();
    QTest::keyClicks(tool.page()->locationEdit(), QStringLiteral("X"));
    EXPECT_EQ(tool.GetCurrentSegment()->GETLOCATION(), "X");
    EXPECT_TRUE(tool.IsModified());
    // Backspace leaves the location empty, as it was read. An emptied location must leave nothing
    // in the written declaration, or the tool would still count as modified.
    QTest::keyClick(tool.page()->locationEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(tool.IsModified());
}

// ROOT has the children LEFT and RIGHT, and LEAF hangs below LEFT. That gives a subtree which must
// be refused as a parent and a sibling which is allowed. No segment has a define, so the list
// starts hidden.
const char* const kTree =
    "FILENAME=TREE, SUFFIX=FIX, $\n"
    "SEGNAME=ROOT, SEGTYPE=S1, $\nFIELDNAME=ID, USAGE=A4, ACTUAL=A4, $\n"
    "SEGNAME=LEFT, SEGTYPE=S0, PARENT=ROOT, $\nFIELDNAME=L1, USAGE=A4, ACTUAL=A4, $\n"
    "SEGNAME=LEAF, SEGTYPE=S0, PARENT=LEFT, $\nFIELDNAME=F1, USAGE=A4, ACTUAL=A4, $\n"
    "SEGNAME=RIGHT, SEGTYPE=S0, PARENT=ROOT, $\nFIELDNAME=R1, USAGE=A4, ACTUAL=A4, $\n";

TEST(FileToolFrame, TheToolWindowsStayThroughADialogAndComeBackWithTheTool)
{
    Place place("SALES.MAS");
    CFileToolFrame& tool = place.open();
    ASSERT_TRUE(tool.Open());
    tool.Activate();
    place.area.setActiveSubWindow(&tool);
    settle();
    QWidget* diagram = tool.diagram()->Canvas();
    QWidget* defines = tool.definesDialog();
    ASSERT_TRUE(diagram->isVisible());
    ASSERT_TRUE(defines->isVisible());
    struct Case {
        const char* name;
        bool diagramShown;  // before another child takes over
        bool definesShown;
    };
    // The four combinations show that the tool remembers each window's state by itself and does
    // not simply show both when it becomes active again.
    for (const Case& c : {Case{"both", true, true}, Case{"the diagram only", true, false},
                          Case{"the list only", false, true}, Case{"neither", false, false}}) {
        // Shown and hidden directly and not through the page's buttons; the tool has to go by what
        // is on the screen when another child takes over.
        diagram->setVisible(c.diagramShown);
        defines->setVisible(c.definesShown);
        // A dialog taking the keyboard leaves the tool active: nothing hides.
        emit place.area.subWindowActivated(nullptr);
        settle();
        EXPECT_EQ(diagram->isVisible(), c.diagramShown) << c.name;
        EXPECT_EQ(defines->isVisible(), c.definesShown) << c.name;
        // Another child hides both; the tool, active again, shows what was shown.
        auto* other = place.area.addSubWindow(new QWidget);
        other->show();
        place.area.setActiveSubWindow(other);
        settle();
        EXPECT_FALSE(diagram->isVisible()) << c.name;
        EXPECT_FALSE(defines->isVisible()) << c.name;
        place.area.setActiveSubWindow(&tool);
        settle();
        EXPECT_EQ(diagram->isVisible(), c.diagramShown) << c.name;
        EXPECT_EQ(defines->isVisible(), c.definesShown) << c.name;
        // The extra child is removed and the tool made active again, so the next combination
        // starts from the same state.
        delete other;
        place.area.setActiveSubWindow(&tool);
        settle();
    }
    // The list keeps the place it was given while it was hidden.
    const QRect wanted(12, 600, 500, 150);
    defines->hide();
    tool.definesDialog()->SetPlace(wanted);
    defines->move(300, 300);  // as a window system reporting its first place late
    defines->show();
    settle();
    // The place given while the list was hidden, 12,600 with 500 by 150, wins over the stray move
    // to 300,300.
    EXPECT_EQ(QRect(defines->pos(), defines->size()), wanted);
}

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
    // LEFT exists, so this text in lower case only switches to that segment and renames nothing.
    QTest::keyClicks(name, QStringLiteral("left"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(tool.GetCurrentSegment()->GETSEGNAME(), "LEFT");
    EXPECT_TRUE(tool.diagram()->IsMarked(QStringLiteral("LEFT")));
    EXPECT_EQ(page.parentCombo()->currentText(), QStringLiteral("ROOT"));

    // A new name renames it: the child's parent follows, and the diagram shows it.
    name->selectAll();
    // No segment has this name, so the same Return now renames the current one. The name is stored
    // in upper case, and LEAF, which refers to its parent by name, has to be changed along with
    // it.
    QTest::keyClicks(name, QStringLiteral("branch12"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(tool.GetCurrentSegment()->GETSEGNAME(), "BRANCH12");
    EXPECT_EQ(tool.master()->FINDSEGMENT("LEAF")->GETPARENTNAME(), "BRANCH12");
    EXPECT_NE(tool.diagram()->FindBox(QStringLiteral("BRANCH12"), Qt::CaseSensitive), nullptr);

    // A parent inside its own subtree is refused with a beep; another parent moves it.
    const int beeps = fileToolBeepCount();
    // LEAF is a child of the current segment, so taking it as parent would close a circle. The
    // refusal also has to put the combo box back to ROOT, or the page would show a parent the
    // segment does not have.
    page.OnParentChosen(page.parentCombo()->findText(QStringLiteral("LEAF")));
    EXPECT_EQ(fileToolBeepCount(), beeps + 1);
    EXPECT_EQ(tool.GetCurrentSegment()->GETPARENTNAME(), "ROOT");
    EXPECT_EQ(page.parentCombo()->currentText(), QStringLiteral("ROOT"));
    page.OnParentChosen(page.parentCombo()->findText(QStringLiteral("RIGHT")));
    EXPECT_EQ(tool.GetCurrentSegment()->GETPARENTNAME(), "RIGHT");
    // LEAF still points to the same segment object, so the whole subtree moved and not just the
    // one segment.
    EXPECT_EQ(tool.master()->FINDSEGMENT("LEAF")->parent(), tool.GetCurrentSegment());

    // Type U is refused for the root.
    tool.OnItemAdded(QStringLiteral("ROOT"));
    // OnItemAdded serves here to make the named segment the current one; no segment is added.
    ASSERT_EQ(tool.GetCurrentSegment()->GETSEGNAME(), "ROOT");
    page.OnTypeChosen(page.typeCombo()->findText(QStringLiteral("U")));
    EXPECT_EQ(tool.GetCurrentSegment()->GETSEGTYPE(), "S1");
    EXPECT_EQ(page.typeCombo()->currentText(), QStringLiteral("S1"));

    // The moved and renamed tree saves and reads back.
    Boxes boxes;
    ASSERT_TRUE(tool.Save()) << boxes.texts.join(u'\n').toStdString();
    // Reading the saved bytes again shows that the new order and the parent names fit together for
    // the parser.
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
    // With nothing to undo, the call answers false and beeps, and the text stays.
    EXPECT_FALSE(tool.Undo());
    EXPECT_EQ(fileToolBeepCount(), beeps + 1);

    typeInto(*tool.grid(), 1, 2, QStringLiteral("KEY"));
    // Called between the two edits so that the alias and the rename count as separate steps. The
    // first undo must come back to aliased, the second to opened.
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
    // The undo replaces the text, so the current segment, the page and the diagram all have to
    // follow it back to ROOT. The tool stays modified, because the alias KEY still differs from
    // the text read.
    EXPECT_EQ(tool.GetCurrentSegment()->GETSEGNAME(), "ROOT");
    EXPECT_EQ(tool.page()->nameCombo()->currentText(), QStringLiteral("ROOT"));
    EXPECT_NE(tool.diagram()->FindBox(QStringLiteral("ROOT"), Qt::CaseSensitive), nullptr);
    EXPECT_TRUE(tool.IsModified());
    ASSERT_TRUE(tool.Undo());
    EXPECT_EQ(tool.currentLines(), opened);
    EXPECT_FALSE(tool.IsModified());
    // An editor left open would still hold a value from before the undo.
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
    // Both cases type the same three texts and differ only in the closing key, so what is stored
    // depends on OK alone.
    const Case cases[] = {{"Cancel keeps the attributes", false, ""}, {"OK stores the three texts", true, "CUSTMAS"}};
    for (const Case& c : cases) {
        Place place("TREE.MAS", kTree);
        CFileToolFrame& tool = place.open();
        ASSERT_TRUE(tool.Open()) << c.name;
        tool.OnItemAdded(QStringLiteral("RIGHT"));
        CSegmentPage& page = *tool.page();
        EXPECT_FALSE(page.crButton()->isEnabled()) << c.name;
        bool asked = false;
        // OnTypeChosen blocks while the cross-reference dialog is open, so its answer is queued
        // beforehand.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CCrossRefDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            // True only when the dialog came and its file box was empty, as it must be for a
            // segment that had no cross-reference. The boxes are 12579 for the file, 12580 for the
            // key and 12581 for the segment.
            asked = dialog->edit(12579)->text().isEmpty();
            QTest::keyClicks(dialog->edit(12579), QStringLiteral("custmas"));
            QTest::keyClicks(dialog->edit(12580), QStringLiteral("cust_id"));
            QTest::keyClicks(dialog->edit(12581), QStringLiteral("cust"));
            QTest::keyClick(dialog, c.ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        page.OnTypeChosen(page.typeCombo()->findText(QStringLiteral("KU")));
        EXPECT_TRUE(asked) << c.name;
        // The type becomes KU even after Cancel; only the file, the key and the segment depend on
        // OK. They are typed in lower case and stored in upper case. The button is enabled
        // afterwards in both cases, so the attributes can still be filled in.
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
    // Without a data file there is no dialog and every change is allowed. With one, the dialog's
    // own choice is the strictest mode, and 102 picks the changes Rebuild can carry out.
    const Case cases[] = {
        {"no data file", false, 0, changemode::AllChanges},
        {"the first choice", true, 0, changemode::MinimalChanges},
        {"changes Rebuild allows", true, 102, changemode::RebuildChanges},
    };
    for (const Case& c : cases) {
        Place place("ORDERS.MAS", master);
        // The name differs in case from the master's ORDERS, and the tool still has to find it.
        // That the file exists is enough to bring the dialog.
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
        // These commands change which fields or segments there are, so they are disabled under
        // minimal changes and enabled in the other two modes.
        for (int id : {filetoolcmd::Cut, filetoolcmd::Paste, filetoolcmd::Insert, filetoolcmd::Delete,
                       filetoolcmd::AddSegment}) {
            ui::CommandUpdate update;
            update.id = id;
            ASSERT_TRUE(tool.onUpdateCommand(update)) << c.name;
            EXPECT_EQ(update.enabled, c.mode != changemode::MinimalChanges) << c.name << " " << id;
        }
        ui::CommandUpdate copy;
        copy.id = filetoolcmd::Copy;
        // Copy leaves the master as it is, so no mode disables it.
        tool.onUpdateCommand(copy);
        EXPECT_TRUE(copy.enabled) << c.name;
        // A refused change beeps and changes nothing.
        if (c.mode == changemode::MinimalChanges) {
            const int beeps = fileToolBeepCount();
            // The command is sent although its menu entry is disabled: the refusal has to sit in
            // the command as well, since it can be reached without the menu. The segment keeps its
            // single field.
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
    // The attribute BOGUS stops the parse. The user gets one message, and the area must be left
    // without a half-opened window.
    EXPECT_FALSE(tool.Open());
    ASSERT_EQ(boxes.texts.size(), 1);
    // Boxes stores the caption before the text, so this checks the caption.
    EXPECT_TRUE(boxes.texts.front().startsWith(QStringLiteral("Master Parse Status")))
        << boxes.texts.front().toStdString();
    EXPECT_TRUE(place.area.subWindowList().isEmpty());
}

// Answers the existing-data dialog, when it comes, with the radio button given (0: its own choice).
void answerExistingData(int choice, bool* shown)
{
    // The values are copied into the shot because this function has returned by the time it fires.
    // The caller's flag has to live until then; it stays false when no dialog comes.
    QTimer::singleShot(0, [choice, shown] {
        auto* dialog = qobject_cast<CExistingDataDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        *shown = true;
        if (choice != 0)
            QTest::mouseClick(dialog->choiceRadio(choice), Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
}

TEST(FileToolFrame, YesOnCloseOffersRebuildForTheProductsOwnDataFiles)
{
    // The two masters differ mainly in the suffix: the question about a rebuild belongs to ZOL
    // files, and a FIX master has to close without it.
    const char* const zol =
        "FILENAME=ORDERS, SUFFIX=ZOL, $\nSEGNAME=ORD, SEGTYPE=S1, $\nFIELDNAME=NO, USAGE=I5, ACTUAL=I4, $\n";
    const char* const fix =
        "FILENAME=ORDERS, SUFFIX=FIX, $\nSEGNAME=ORD, SEGTYPE=S0, $\nFIELDNAME=NO, USAGE=I5, ACTUAL=A5, $\n";
    enum class How { Close, SaveCommand };
    struct Case {
        const char* name;
        const char* master;
        bool dataFile;
        int choice;  // the existing-data dialog's radio button, 0 for its own choice
        How how;
        int reply;       // the answer to the REBUILD question
        bool okRebuild;  // OK (else Cancel) in the Rebuild dialog
        int question;    // the question asked, 0 for none
        bool ran;        // the generated procedure was written and handed to the engine
    };
    // Question 20650 comes when all changes were allowed, 20649 when the user had limited them to
    // what Rebuild carries out. None comes under minimal changes, for another suffix or after a
    // plain Save. The procedure is written only if the question is answered Yes and the dialog OK.
    const Case cases[] = {
        {"no data file: may need a rebuild", zol, false, 0, How::Close, ui::IDYES, true, 20650, true},
        {"changes Rebuild carries out", zol, true, 102, How::Close, ui::IDYES, true, 20649, true},
        {"Rebuild dialog cancelled", zol, false, 0, How::Close, ui::IDYES, false, 20650, false},
        {"No to the question", zol, false, 0, How::Close, ui::IDNO, true, 20650, false},
        {"minimal changes", zol, true, 0, How::Close, ui::IDYES, true, 0, false},
        {"another file type", fix, false, 0, How::Close, ui::IDYES, true, 0, false},
        {"the Save command", zol, false, 0, How::SaveCommand, ui::IDYES, true, 0, false},
    };
    const win::PathResult procedure = win::privatePath("zolshell.zex");
    ASSERT_TRUE(procedure) << procedure.error;
    for (const Case& c : cases) {
        // The procedure has one fixed path for all cases, so it is removed before and after each.
        // Its existence then tells what this case did.
        std::filesystem::remove(procedure.path);
        Place place("ORDERS.MAS", c.master);
        if (c.dataFile)
            std::ofstream(place.dir / "ORDERS.ZOL") << "x";
        bool existing = false;
        answerExistingData(c.choice, &existing);
        CFileToolFrame& tool = place.open();
        ASSERT_TRUE(tool.Open()) << c.name;
        EXPECT_EQ(existing, c.dataFile) << c.name;
        // Any edit would do; the alias is easy to find again in the saved file as ALIAS=NUMBER.
        typeInto(*tool.grid(), 1, 2, QStringLiteral("NUMBER"));
        ASSERT_TRUE(tool.IsModified()) << c.name;

        int asked = 0;
        QStringList others;
        QString rebuildFile;
        bool reorganize = false;
        bool dialogShown = false;
        // Two kinds of boxes arrive here. The rebuild question is known by its caption and gets
        // the case's reply; anything else is kept in others and answered OK.
        const ui::MessageBoxHandler before = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
            if (request.caption != engineif::GETRESSTRING(20651)) {
                others << request.text;
                return ui::IDOK;
            }
            // -1 marks a box with the right caption but neither of the two texts, which then
            // matches no expected question.
            asked = request.text == engineif::GETRESSTRING(20649)   ? 20649
                    : request.text == engineif::GETRESSTRING(20650) ? 20650
                                                                    : -1;
            if (c.reply == ui::IDYES) {
                // The Rebuild dialog follows only once Yes has been returned, so the shot that
                // answers it is queued from here and fires in the dialog's own loop.
                QTimer::singleShot(0, [&] {
                    auto* dialog = qobject_cast<shell::CRebuildDlg*>(QApplication::activeModalWidget());
                    if (dialog == nullptr)
                        return;
                    dialogShown = true;
                    rebuildFile = dialog->fileEdit()->text();
                    reorganize = dialog->button(shell::rebuilddlg::Reorganize)->isChecked();
                    // The buttons are found by their object names, 1 for OK and 2 for Cancel.
                    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.okRebuild ? "1" : "2")),
                                      Qt::LeftButton);
                });
            }
            return c.reply;
        });
        if (c.how == How::Close) {
            // Yes to the owner's question saves the master, and a save that succeeds lets the
            // window close. The rebuild question is a separate one, answered by the handler above.
            place.owner.answer = ui::IDYES;
            closeTool(tool);
            EXPECT_TRUE(place.frame.isNull()) << c.name;
        } else {
            EXPECT_TRUE(tool.onCommand(filetoolcmd::Save)) << c.name;
        }
        // The handler refers to variables of this turn, so it must be taken out before they go.
        ui::setMessageBoxHandler(before);

        // The master was saved in every case.
        EXPECT_NE(bytesOf(place.file).find("ALIAS=NUMBER"), std::string::npos) << c.name;
        EXPECT_EQ(asked, c.question) << c.name;
        // The dialog depends on the question and on Yes alone; whether it is then confirmed or
        // cancelled decides only about the procedure.
        EXPECT_EQ(dialogShown, c.question != 0 && c.reply == ui::IDYES) << c.name;
        if (dialogShown) {
            EXPECT_EQ(rebuildFile, QStringLiteral("ORDERS.ZOL")) << c.name;
            EXPECT_TRUE(reorganize) << c.name;
        }
        EXPECT_EQ(std::filesystem::exists(procedure.path), c.ran) << c.name;
        if (c.ran) {
            // The Rebuild dialog's lines alone, each ended by a line feed; the engine is asked to run it.
            const std::string text = bytesOf(procedure.path);
            // Searching backwards from position 0 can match only at the start, so the first line
            // has to be REBUILD.
            EXPECT_EQ(text.rfind("REBUILD\n", 0), 0u) << c.name << ": " << text;
            EXPECT_NE(text.find("ORDERS.ZOL\n"), std::string::npos) << c.name << ": " << text;
            EXPECT_EQ(text.find('\r'), std::string::npos) << c.name;
            EXPECT_EQ(text.back(), '\n') << c.name;
            // Handing the procedure over yields exactly one further message, and it names the
            // procedure's path. In the cases that run nothing, others has to stay empty.
            ASSERT_EQ(others.size(), 1) << c.name << ": " << others.join(u'\n').toStdString();
            EXPECT_TRUE(others.front().contains(QString::fromStdString(procedure.path))) << c.name;
        } else {
            EXPECT_TRUE(others.isEmpty()) << c.name << ": " << others.join(u'\n').toStdString();
        }
        std::filesystem::remove(procedure.path);
    }
}

TEST(FileToolFrame, TheDataFileIsLookedForAlongTheDataSearchPath)
{
    const char* const master =
        "FILENAME=ORDERS, SUFFIX=ZOL, $\nSEGNAME=ORD, SEGTYPE=S1, $\nFIELDNAME=NO, USAGE=I5, ACTUAL=I4, $\n";
    enum class Where { Nowhere, Beside, ZolPath, ApplicationData, SimilarFolder };
    struct Case {
        const char* name;
        Where where;
        bool found;
    };
    const Case cases[] = {
        {"nowhere", Where::Nowhere, false},
        {"beside the master, another case", Where::Beside, true},
        {"a folder of the engine's search path", Where::ZolPath, true},
        {"a data folder of the application", Where::ApplicationData, true},
        {"a folder whose name begins like one on the path", Where::SimilarFolder, false},
    };
    // The variable belongs to the whole process, so it is put back after the loop for the tests
    // that follow. Whether it was set is kept apart from its value, because an empty variable is
    // not the same as none.
    const QByteArray savedPath = qgetenv("ZOLPATH");
    const bool hadPath = qEnvironmentVariableIsSet("ZOLPATH");
    for (const Case& c : cases) {
        Place place("ORDERS.MAS", master);
        // Both folders exist in every case, so only the place of the data file and the search path
        // make the difference.
        const std::filesystem::path data = place.dir / "DATA";
        const std::filesystem::path data2 = place.dir / "DATA2";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(data2);
        QString application;
        // Each case starts without a search path, so a folder left over from the case before
        // cannot supply the file.
        qunsetenv("ZOLPATH");
        switch (c.where) {
            case Where::Nowhere:
                break;
            case Where::Beside:
                std::ofstream(place.dir / "Orders.Zol") << "x";
                break;
            case Where::ZolPath:
                std::ofstream(data / "orders.zol") << "x";
                // The entries are separated by semicolons. The first folder does not exist and has
                // to be passed over for the second to be searched.
                qputenv("ZOLPATH", QByteArray("/nonexistent;") + data.string().c_str());
                break;
            case Where::ApplicationData: {
                std::ofstream(data / "ORDERS.ZOL") << "x";
                engineif::ApplicationFileContent content;
                // The application names DATA as its data folder and lists ORDERS. This is the one
                // case that gives open() an application file, and ZOLPATH stays unset, so the file
                // can be found only through it.
                content.dataOrigin = QString::fromStdString(data.string());
                content.data << QStringLiteral("ORDERS");
                std::ofstream(place.dir / "APP.QSN", std::ios::binary)
                    << engineif::formatApplicationFile(content).toStdString();
                application = QString::fromStdString((place.dir / "APP.QSN").string());
                break;
            }
            case Where::SimilarFolder:
                std::ofstream(data2 / "ORDERS.ZOL") << "x";
                // Only DATA is on the path and the file lies in DATA2. A comparison that merely
                // checked how the folder's path begins would wrongly count it as found.
                qputenv("ZOLPATH", data.string().c_str());
                break;
        }
        bool shown = false;
        answerExistingData(0, &shown);
        CFileToolFrame& tool = place.open(application);
        ASSERT_TRUE(tool.Open()) << c.name;
        EXPECT_EQ(shown, c.found) << c.name;
        // The dialog is answered with its own choice, so a file that is found leads to minimal
        // changes; without one the mode stays at all changes.
        EXPECT_EQ(tool.changeMode(), c.found ? changemode::MinimalChanges : changemode::AllChanges) << c.name;
    }
    if (hadPath)
        qputenv("ZOLPATH", savedPath);
    else
        qunsetenv("ZOLPATH");
}

TEST(FileToolFrame, TheDiagramAndTheDefinesOpenBelowTheToolAndThePageIsFramed)
{
    Place place("SALES.MAS");
    CFileToolFrame& tool = place.open();
    ASSERT_TRUE(tool.Open());
    // The other two windows are placed in screen coordinates, so the expected corners are worked
    // out from this inner widget through mapToGlobal.
    QWidget* client = tool.widget();
    ASSERT_NE(client, nullptr);
    ASSERT_NE(tool.diagram(), nullptr);
    QWidget* canvas = tool.diagram()->Canvas();
    ASSERT_NE(canvas, nullptr);
    // The diagram at the right end just below the tool's window, the Defines list at its left end.
    EXPECT_EQ(canvas->pos(), client->mapToGlobal(QPoint(client->width() - canvas->width(), client->height())));
    CFileToolDefinesDlg* defines = tool.definesDialog();
    ASSERT_NE(defines, nullptr);
    EXPECT_EQ(defines->pos(), client->mapToGlobal(QPoint(0, client->height())));
    // Two thirds of the tool's width and 150 high: a width of 900 gives 900 * 2 / 3 = 600.
    EXPECT_EQ(defines->size(), QSize(client->width() * 2 / 3, 150));
    EXPECT_GT(client->height(), 0);
    // The tool takes at most seven tenths of the area's height, which leaves room for the two
    // windows below it. With 700 available that is 490.
    EXPECT_LE(client->height(), place.area.viewport()->height() * 7 / 10);

    // The segment page is framed by a dark line 2 pixels inside its edges.
    const QImage page = tool.page()->grab().toImage();
    ASSERT_FALSE(page.isNull());
    const QColor frameColour(18, 0, 0);
    const int middle = page.height() / 2;
    // Accepts the line one pixel to either side of the expected place, since scaling can round it.
    // Points outside the image are skipped, as they have no colour to read.
    auto lineNear = [&](int x, int y, bool vertical) {
        for (int d = -1; d <= 1; ++d) {
            const QPoint at = vertical ? QPoint(x + d, y) : QPoint(x, y + d);
            if (page.rect().contains(at) && page.pixelColor(at) == frameColour)
                return true;
        }
        return false;
    };
    // The grabbed image counts device pixels and the page its own units. At a ratio of 1.5 the
    // line at 2 is looked for at 3.
    const qreal ratio = page.devicePixelRatio();
    const auto px = [&](int v) { return static_cast<int>(v * ratio); };
    EXPECT_TRUE(lineNear(px(2), middle, true));
    // On the far sides the line is expected 4 short of the width or height, give or take one: for
    // a width of 400 that is 395 to 397.
    EXPECT_TRUE(lineNear(px(tool.page()->width() - 4), middle, true));
    EXPECT_TRUE(lineNear(page.width() / 2, px(2), false));
    EXPECT_TRUE(lineNear(page.width() / 2, px(tool.page()->height() - 4), false));
    // Further in, the colour must be another one, so what was found is a line and not a filled
    // page.
    EXPECT_NE(page.pixelColor(px(8), middle), frameColour);
}

TEST(FileToolFrame, TheLaunchersFindTheToolsMaker)
{
    RegisterDataTools();
    // Setting a maker returns the one registered before, so an empty one is put in to read it. The
    // maker is set again afterwards, or the launcher would have none left.
    const shell::ToolMaker maker = shell::setToolMaker(shell::LaunchedTool::FileTool, {});
    EXPECT_TRUE(static_cast<bool>(maker));
    shell::setToolMaker(shell::LaunchedTool::FileTool, maker);
}

}  // namespace
}  // namespace zolva::datatools
