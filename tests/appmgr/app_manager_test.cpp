// The Application Manager in the main frame over a folder of applications: the listing and
// SESSION.QSN at start-up, selection by mouse and keys, open, new, cut, paste and delete, the
// entry menu and the comment, the APPMNGR menu's commands and states, the view mode, the
// frame's buttons and minimise rules, the APPLICATION lines and the last application.
#include "manager_test_place.h"

#include "canvas/vis_element.h"
#include "canvas/vis_shapes.h"

#include "platform/engineif/czolapp.h"
#include "platform/ui/command.h"
#include "shell/common_dialogs.h"
#include "shell/info_window.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/workbench/workbench.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace wb = zolva::workbench;
using zolva::workbench::CWorkbench;

namespace appmanager = zolva::appmgr::appmanager;
using zolva::appmgr::CAppManager;
using zolva::appmgr::CAppManagerFrame;
using zolva::appmgr::CTaskViewerFrame;
using zolva::appmgr::FindCommandAction;
using zolva::appmgr::kAppManagerClipboardFormat;

using zolva::shell::CInfoWin;
using zolva::shell::shellSettings;

using zolva::canvas::CLabelElement;
using zolva::canvas::CVisElementArray;
using zolva::canvas::CVisTabbedTextElement;

namespace {

using zolva::engineif::CZOLAPP;
using zolva::shell::shellText;

// Holds four applications that the listing gives as 0 BROKEN, 1 BUDGET, 2 SESSION and 3 STOCK; the
// bare indexes in the tests rely on that order. Adding or renaming a fixture shifts them. Two
// tests add ALPHA and OMEGA and so count differently.
const QString kApps = QStringLiteral(ZOLVA_FIXTURES "/appmgr/apps");

// An element array that owns what it holds, for frames that are handed a bare pointer to an array.
// It has to outlive such a frame.
class Elements : public CVisElementArray {
public:
    // Deletes the elements over the full range; with an empty array the count is 0 and nothing is
    // removed.
    ~Elements() { RemoveAndDeleteAt(0, GetSize()); }
};

// Entry names in listing order, so one comparison checks both the contents and the sorting.
QStringList Names(const CAppManager& manager)
{
    // The const_cast is there only to reach elements() from a const manager; nothing but the size
    // is read.
    QStringList names;
    for (int i = 0; i < const_cast<CAppManager&>(manager).elements().GetSize(); ++i)
        names << manager.EntryName(i);
    return names;
}

// Indexes of the selected entries in ascending order, whatever order they were selected in:
// clicking 2 and then 0 still gives {0, 2}.
std::vector<int> Selected(const CAppManager& manager)
{
    std::vector<int> out;
    for (int i = 0; i < const_cast<CAppManager&>(manager).elements().GetSize(); ++i)
        if (manager.IsSelected(i))
            out.push_back(i);
    return out;
}

// Mouse events have to be sent to the viewport inside the scrolling view, while the tests send key
// events to the view itself.
QWidget* Viewport(ManagerPlace& place)
{
    return place.managerFrame()->canvasView()->viewport();
}

// Takes the middle of the entry's rectangle in canvas units and scales it by the frame's zoom,
// giving the point a mouse event needs. Call it afresh after a resize or a new listing, as the
// rectangle may have moved.
QPoint CentreOf(ManagerPlace& place, int index)
{
    const QRect r = place.manager()->Link(index)->GetRect();
    return place.managerFrame()->zoom().ScalePoint(r.center());
}

// Searches the menu bar as it is now. The bar's menus change with the active frame, so the result
// is null when the current menu lacks the command, and a pointer should not be kept across an
// activation.
QAction* MenuItem(ManagerPlace& place, int id)
{
    return FindCommandAction(place.frame->menuBar(), id);
}

// Triggers a menu item as the user's choice does, after the router's state question.
void Choose(ManagerPlace& place, int id)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
    // after the failure is recorded.
    QAction* action = MenuItem(place, id);
    ASSERT_NE(action, nullptr) << id;
    // The state is asked for first because trigger() on a disabled action does nothing; without
    // this check a grey item would show up only as a puzzling failure later on.
    ASSERT_TRUE(place.frame->router()->query(id).enabled) << id;
    action->trigger();
    // Lets events posted by the command, such as activation and layout changes, take effect before
    // the caller checks anything.
    QCoreApplication::processEvents();
}

// The start-up listing with a damaged file in it: BROKEN gets an entry and no message box, and the
// first entry is selected.
TEST(AppManagerTest, StartUpListsEveryApplicationWithItsDescription)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    CAppManager* manager = place.Start();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Names(*manager), (QStringList{"BROKEN", "BUDGET", "SESSION", "STOCK"}))
        << "a damaged application is listed all the same";
    const CLabelElement* budget = manager->Entry(1);
    // The label is the full path, which other tests use to open the file and to set the current
    // application; extra is the text shown, the file name and a time on a second line.
    EXPECT_EQ(budget->label, place.appsDir() + QStringLiteral("BUDGET.QSN"));
    EXPECT_TRUE(budget->extra.startsWith(QStringLiteral("BUDGET.QSN\n")));
    // The time itself varies, so only the length is compared: 10 characters of name, a line break
    // and 5 for the time make 16.
    EXPECT_EQ(budget->extra.size(), QStringLiteral("BUDGET.QSN\nHH:MM").size());
    EXPECT_EQ(Selected(*manager), std::vector<int>{0});
    EXPECT_TRUE(place.boxes.empty());

    CAppManagerFrame* frame = place.managerFrame();
    EXPECT_EQ(frame->windowTitle(), shellText(20505));
    const QSize client = place.frame->mdiArea()->viewport()->size();
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(0, 0));
    // A quarter of the client width in whole pixels, rounded down by the integer division.
    EXPECT_EQ(frame->width(), client.width() / 4);
    EXPECT_TRUE(manager->flags() & appmanager::Iconic) << "[Shell] Iconic is 1 by default";
}

// SESSION.QSN has to be usable after start-up both when it is absent and when it is damaged. The
// two cases sit in blocks of their own so that the first place is gone before the second is made.
TEST(AppManagerTest, StartUpMakesTheDefaultApplicationAndKeepsADamagedOneAside)
{
    {
        ManagerPlace place;
        CAppManager* manager = place.Start();
        EXPECT_EQ(Names(*manager), QStringList{"SESSION"}) << "an empty folder gets SESSION.QSN";
        EXPECT_TRUE(CZOLAPP(place.appsDir() + QStringLiteral("SESSION.QSN"), 1).ISVALID());
    }
    {
        ManagerPlace place;
        // The damaged file must be in the folder before Start(), since the check happens at
        // start-up.
        QFile::copy(QStringLiteral(ZOLVA_FIXTURES "/appmgr/DAMAGED_SESSION.QSN"),
                    place.appsDir() + QStringLiteral("SESSION.QSN"));
        CAppManager* manager = place.Start();
        EXPECT_EQ(Names(*manager), QStringList{"SESSION"});
        EXPECT_TRUE(CZOLAPP(place.appsDir() + QStringLiteral("SESSION.QSN"), 1).ISVALID());
        QFile aside(place.appsDir() + QStringLiteral("SESSION.QSN.damaged"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "the damaged file is kept aside";
        // The whole content is compared, so the old file must have been moved or copied aside
        // before the new one was written in its place.
        EXPECT_EQ(aside.readAll(), QByteArray("NOT AN APPLICATION FILE\n"));
        ASSERT_EQ(place.boxes.size(), 1u);
        EXPECT_TRUE(place.boxes[0].text.contains(QStringLiteral("SESSION.QSN.damaged")));
    }
}

TEST(AppManagerTest, ClicksAndShiftClicksSelect)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    CAppManager* manager = place.Start();
    QTest::mouseClick(Viewport(place), Qt::LeftButton, {}, CentreOf(place, 2));
    EXPECT_EQ(Selected(*manager), std::vector<int>{2});
    // Shift adds a single entry and not a range: after a click on 2, Shift+click on 0 gives {0, 2}
    // and leaves 1 out.
    QTest::mouseClick(Viewport(place), Qt::LeftButton, Qt::ShiftModifier, CentreOf(place, 0));
    EXPECT_EQ(Selected(*manager), (std::vector<int>{0, 2}));
    QTest::mouseClick(Viewport(place), Qt::LeftButton, Qt::ShiftModifier, CentreOf(place, 2));
    EXPECT_EQ(Selected(*manager), std::vector<int>{0}) << "Shift+click takes one out again";
    // With Experience=1 a plain click only selects; the menu that follows a click is checked with
    // Experience=0 further down.
    EXPECT_EQ(manager->entryMenu(), nullptr);
}

TEST(AppManagerTest, ArrowKeysMoveOverTheGrid)
{
    // Six entries in a frame two icons wide: three rows.
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    // Made before Start(), because the folder is listed there; with the four fixtures this gives
    // six entries.
    for (const char* name : {"ALPHA", "OMEGA"})
        ASSERT_EQ(CZOLAPP().NEWSAVE(place.appsDir() + QString::fromLatin1(name) + ".QSN"), 0);
    CAppManager* manager = place.Start();
    ASSERT_EQ(manager->elements().GetSize(), 6);
    CAppManagerFrame* frame = place.managerFrame();
    // The widest entry sets the width a column needs, so the sizes below hold whatever font the
    // test machine has.
    int iconWidth = 0;
    for (int i = 0; i < 6; ++i)
        iconWidth = std::max(iconWidth, manager->Link(i)->GetRect().width());
    // Frame width less client width is the border; two of the widest entries and 15 spare pixels
    // are added to it. That leaves room for two columns but not a third, and the rows are 0 1, 2 3
    // and 4 5.
    frame->resize(frame->width() - frame->ClientWidth() + 2 * iconWidth + 15, 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->GetColumns(), 2);
    ASSERT_EQ(frame->GetRows(), 3);

    struct Step {
        int from;
        Qt::Key key;
        int to;  // -1: a beep, the selection stays
    };
    // Left and Right step by one and run on across rows, so Left from 2 goes to 1. Up and Down
    // step by the column count, 2 here: 1 goes to 3 and then 5, and 4 goes to 2. A step that would
    // leave 0 to 5 beeps.
    const Step steps[] = {
        {0, Qt::Key_Left, -1}, {0, Qt::Key_Right, 1},  {1, Qt::Key_Down, 3},  {3, Qt::Key_Down, 5}, {4, Qt::Key_Up, 2},
        {1, Qt::Key_Up, -1},   {5, Qt::Key_Right, -1}, {5, Qt::Key_Down, -1}, {2, Qt::Key_Left, 1},
    };
    for (const Step& step : steps) {
        // Leaves exactly the starting entry selected, so the outcome of the step before cannot
        // carry over.
        for (int i = 0; i < 6; ++i)
            manager->Select(i, i == step.from);
        // The beep counter runs on through the test, so the check is against its value just before
        // the key.
        const int beeps = manager->beeps();
        QTest::keyClick(frame->canvasView(), step.key);
        const std::string what = std::to_string(step.from) + " key " + std::to_string(step.key);
        if (step.to < 0) {
            EXPECT_EQ(manager->beeps(), beeps + 1) << what;
            EXPECT_EQ(Selected(*manager), std::vector<int>{step.from}) << what;
        } else {
            EXPECT_EQ(Selected(*manager), std::vector<int>{step.to}) << what;
        }
    }
    // Down on the last row but one, with nothing below: the last entry.
    frame->resize(frame->width() + iconWidth + 15, 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->GetColumns(), 3);
    // With 2 and 4 selected, Right counts from the lower one and goes to 3, and 4 loses its
    // selection as well.
    for (int i = 0; i < 6; ++i)
        manager->Select(i, i == 2 || i == 4);
    manager->Select(2, true);
    QTest::keyClick(frame->canvasView(), Qt::Key_Right);
    EXPECT_EQ(Selected(*manager), std::vector<int>{3}) << "from the first selected, one left selected";

    // Everything in one row: Down beeps.
    frame->resize(place.frame->mdiArea()->viewport()->width(), 300);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->GetRows(), 1);
    const int beeps = manager->beeps();
    QTest::keyClick(frame->canvasView(), Qt::Key_Down);
    EXPECT_EQ(manager->beeps(), beeps + 1);
}

// Follows an entry from closed to open and back. The manager ties each open entry to one viewer,
// and that tie has to end when the viewer closes itself.
TEST(AppManagerTest, EnterAndDoubleClickOpenAndTheViewerClosingClosesTheEntry)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    CAppManager* manager = place.Start();
    // No viewer in the program: said plainly, the entry stays closed.
    QTest::keyClick(place.managerFrame()->canvasView(), Qt::Key_Return);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_TRUE(place.boxes[0].text.contains(QStringLiteral("\"BROKEN\"")));
    EXPECT_EQ(manager->ViewerOf(0), nullptr);

    // From here on an opening succeeds and its viewer is recorded in place.viewers in the order of
    // opening: index 0 belongs to BROKEN, index 1 to STOCK.
    place.UseFakeViewers();
    QTest::keyClick(place.managerFrame()->canvasView(), Qt::Key_Return);
    ASSERT_EQ(place.viewers.size(), 1u);
    EXPECT_EQ(manager->ViewerOf(0), place.viewers[0].get());
    // A double click: the first click, then the second.
    QTest::mouseClick(Viewport(place), Qt::LeftButton, {}, CentreOf(place, 3));
    QTest::mouseDClick(Viewport(place), Qt::LeftButton, {}, CentreOf(place, 3));
    // Exactly one more viewer: the single click that comes before the double click must not open
    // the entry a first time.
    ASSERT_EQ(place.viewers.size(), 2u);
    EXPECT_EQ(manager->ViewerOf(3), place.viewers[1].get());
    // Opening an open one activates its viewer.
    manager->OpenEntry(3);
    EXPECT_EQ(place.viewers.size(), 2u);
    EXPECT_EQ(place.viewers[1]->activations, 1);

    // The current application is known by its label, the full path, and not by the name shown.
    manager->SetCurrentAppName(manager->Entry(3)->label);
    EXPECT_EQ(manager->GetCurrentAppName(), manager->Entry(3)->label);
    place.viewers[1]->Close();
    EXPECT_EQ(manager->ViewerOf(3), nullptr);
    EXPECT_EQ(manager->GetCurrentAppName(), QString()) << "no open viewer: forgotten";
    // BROKEN's viewer is still open, so an open viewer alone does not stop the manager from
    // closing; it is asked, and one refusal turns the answer to 0.
    EXPECT_EQ(manager->CanClose(), 1);
    place.viewers[0]->canClose = false;
    EXPECT_EQ(manager->CanClose(), 0);
    place.viewers[0]->canClose = true;
}

TEST(AppManagerTest, DeleteAsksAndCancelKeepsAll)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    CAppManager* manager = place.Start();
    // Start-up selects entry 0 and Select() changes one entry at a time, so BROKEN has to be taken
    // out by hand or it would be deleted too.
    manager->Select(0, false);
    manager->Select(1, true);
    manager->Select(3, true);
    // One answer for the next box only. The second Delete below finds none queued and its box is
    // answered so that the deletion goes ahead.
    place.answers = {zolva::ui::IDCANCEL};
    QTest::keyClick(place.managerFrame()->canvasView(), Qt::Key_Delete);
    ASSERT_EQ(place.boxes.size(), 1u);
    // A question that names what it deletes.
    EXPECT_TRUE(place.boxes[0].text.contains(QStringLiteral("STOCK.QSN"))) << place.boxes[0].text.toStdString();
    EXPECT_EQ(place.boxes[0].style & zolva::ui::MB_ICONMASK, zolva::ui::MB_ICONQUESTION);
    EXPECT_EQ(manager->elements().GetSize(), 4);
    EXPECT_TRUE(QFile::exists(place.appsDir() + QStringLiteral("STOCK.QSN")));

    QTest::keyClick(place.managerFrame()->canvasView(), Qt::Key_Delete);
    // Two boxes in total, one for the cancelled try and one for this, although two files were
    // selected each time.
    EXPECT_EQ(place.boxes.size(), 2u) << "asked once for both";
    EXPECT_EQ(Names(*manager), (QStringList{"BROKEN", "SESSION"}));
    EXPECT_FALSE(QFile::exists(place.appsDir() + QStringLiteral("STOCK.QSN")));

    // An open one among the selection, even the first: refused before asking.
    place.UseFakeViewers();
    // After the deletion the list is BROKEN 0 and SESSION 1, so the open entry is BROKEN and both
    // remaining ones are selected.
    manager->OpenEntry(0);
    manager->Select(0, true);
    manager->Select(1, true);
    manager->Delete();
    ASSERT_EQ(place.boxes.size(), 3u);
    // The third box is the refusal and not a question, and SESSION, though closed, is kept along
    // with the open entry.
    EXPECT_EQ(place.boxes[2].text, shellText(20581));
    EXPECT_EQ(manager->elements().GetSize(), 2);
}

TEST(AppManagerTest, CutPutsTheLabelsHighestFirstAndPasteBringsThemBack)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    for (const char* name : {"ALPHA", "OMEGA"})
        ASSERT_EQ(CZOLAPP().NEWSAVE(place.appsDir() + QString::fromLatin1(name) + ".QSN"), 0);
    CAppManager* manager = place.Start();
    ASSERT_EQ(Names(*manager), (QStringList{"ALPHA", "BROKEN", "BUDGET", "OMEGA", "SESSION", "STOCK"}));
    // Copied before the cut, because removing entries shifts the indexes: these are the paths of
    // BUDGET and STOCK.
    const QString label2 = manager->Entry(2)->label, label5 = manager->Entry(5)->label;
    manager->Select(0, false);
    manager->Select(2, true);
    manager->Select(5, true);
    Choose(place, 20505);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The data is the paths joined by a comma and ended by a zero byte, with index 5 before index
    // 2. The zero byte is part of the format, so it is appended as a byte and compared too.
    EXPECT_EQ(data->data(QString::fromLatin1(kAppManagerClipboardFormat)),
              (label5 + QStringLiteral(",") + label2).toUtf8() + QByteArray(1, '\0'));
    EXPECT_EQ(Names(*manager), (QStringList{"ALPHA", "BROKEN", "OMEGA", "SESSION"}));
    EXPECT_FALSE(QFile::exists(label2));
    // A cut file leaves the applications folder but is kept in the archive folder under its own
    // name.
    EXPECT_TRUE(QFile::exists(place.appsDir() + QStringLiteral(".zolva-archive/BUDGET.QSN")));
    EXPECT_TRUE(MenuItem(place, 20507)->isEnabled()) << "Paste is on with the format there";

    Choose(place, 20507);
    // Paste follows the clipboard's order, so STOCK becomes entry 4 and BUDGET entry 5, and the
    // list is not put back in name order.
    EXPECT_EQ(Names(*manager), (QStringList{"ALPHA", "BROKEN", "OMEGA", "SESSION", "STOCK", "BUDGET"}))
        << "pasted entries come at the end";
    EXPECT_TRUE(CZOLAPP(label2, 1).ISVALID());
    EXPECT_TRUE(manager->Entry(5)->extra.startsWith(QStringLiteral("BUDGET.QSN\n")));

    // Nothing closed selected: Cut leaves the clipboard as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    for (int i = 0; i < 6; ++i)
        manager->Select(i, false);
    manager->Cut();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_FALSE(MenuItem(place, 20505)->isEnabled());
}

TEST(AppManagerTest, NewTakesTheTypedNameAndMakesTheFile)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    CAppManager* manager = place.Start();
    // Set up before the command is chosen, because a modal dialog holds the caller until it is
    // closed. A failed ASSERT in here leaves only the lambda.
    OnNextModal([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("UNTITLED"));
        edit->selectAll();
        // Typed key by key into the selected text, so it replaces UNTITLED and passes through the
        // field's length limit: of 11 characters the first 8 stay, ORDERS12.
        QTest::keyClicks(edit, QStringLiteral("ORDERS12345"));
        EXPECT_EQ(edit->text(), QStringLiteral("ORDERS12")) << "eight characters at most";
        QTest::keyClick(edit, Qt::Key_Return);
    });
    Choose(place, 20483);
    EXPECT_EQ(manager->EntryName(manager->elements().GetSize() - 1), QStringLiteral("ORDERS12"));
    const QString path = place.appsDir() + QStringLiteral("ORDERS12.QSN");
    EXPECT_TRUE(CZOLAPP(path, 1).ISVALID());

    // The same name again: the box, no entry.
    const int count = manager->elements().GetSize();
    OnNextModal([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        edit->setText(QStringLiteral("ORDERS12"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Sent straight to the manager with the id its workbench button carries, 20484; it leads to
    // the same dialog as the menu's 20483.
    manager->OnCommand(20484);
    ASSERT_EQ(place.boxes.size(), 1u);
    // The refused name is the box's caption, and the entry count shows that no second entry was
    // added for the existing file.
    EXPECT_EQ(place.boxes[0].caption, QStringLiteral("ORDERS12"));
    EXPECT_EQ(manager->elements().GetSize(), count);
}

// With Experience=0 a plain click selects the entry and then opens its menu; the right button
// shows the comment from the file.
TEST(AppManagerTest, ThePlainClickMenuOfANoviceAndTheComment)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=0\n"));
    CAppManager* manager = place.Start();
    QStringList items;
    // The callback records each item as text=command id and closes the menu, which ends the popup.
    // It fills items by reference, so items has to live until the wait below is over.
    OnNextModal([&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            items << QStringLiteral("%1=%2").arg(action->text()).arg(zolva::ui::commandIdOf(action));
        menu->close();
    });
    QTest::mouseClick(Viewport(place), Qt::LeftButton, {}, CentreOf(place, 1));
    // The menu waits out the double-click time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !items.isEmpty(); }));
    EXPECT_EQ(items,
              (QStringList{shellText(20680) + "=20481", shellText(20681) + "=20893", shellText(20682) + "=20488"}));
    EXPECT_EQ(Selected(*manager), std::vector<int>{1});

    // The right button shows the comment until it is released.
    QString shown;
    // The release has to be scheduled before the press. The text is compared as soon as mousePress
    // returns, so the press must run events itself until the button comes up, and only a timer can
    // act in that time.
    QTimer::singleShot(50, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* info = dynamic_cast<CInfoWin*>(w); info != nullptr && info->isVisible())
                shown = info->text();
        QTest::mouseRelease(Viewport(place), Qt::RightButton, {}, CentreOf(place, 1));
    });
    QTest::mousePress(Viewport(place), Qt::RightButton, {}, CentreOf(place, 1));
    // The expected text is read from the file again and wrapped the same way, so the test does not
    // depend on what the fixture's comment says.
    EXPECT_EQ(shown, CAppManager::WrapComment(CZOLAPP(manager->Entry(1)->label, 1).GETCOMMENT()));
}

TEST(AppManagerTest, CommentsBreakAtTheFirstBlankPastSixtyCharacters)
{
    // Blanks fall at 9, 19 and so on up to 89, once the last one is trimmed off. The one at 59 is
    // still within sixty characters, so the break comes at 69.
    const QString tens = QStringLiteral("abcdefghi ").repeated(10).trimmed();  // 99 characters
    QString expected = tens;
    // The blank is replaced and not kept, so the length stays 99; the 29 characters after the
    // break need no second one.
    expected[69] = u'\n';
    const struct {
        QString text, wrapped;
    } cases[] = {
        {QString(130, u'x'), QString(130, u'x')},
        {tens, expected},
        {QStringLiteral("short comment"), QStringLiteral("short comment")},
        {QStringLiteral("Ventes par r\u00e9gion"), QStringLiteral("Ventes par r\u00e9gion")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAppManager::WrapComment(c.text), c.wrapped) << c.text.toStdString();
}

TEST(AppManagerTest, TheMenusCommandsAndTheirStates)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    CAppManager* manager = place.Start();
    CAppManagerFrame* frame = place.managerFrame();
    // The menu checked below is the manager's own, which is in the menu bar only while its frame
    // is active.
    ASSERT_TRUE(frame->isActiveFrame());
    EXPECT_TRUE(MenuItem(place, 20533)->isChecked());
    EXPECT_FALSE(MenuItem(place, 20532)->isChecked());
    EXPECT_TRUE(MenuItem(place, 20553)->isChecked()) << "not sorted at start";
    EXPECT_FALSE(MenuItem(place, 20504)->isEnabled()) << "Undo is always grey";
    EXPECT_TRUE(MenuItem(place, 20860)->isChecked());

    Choose(place, 20532);
    EXPECT_FALSE(manager->flags() & appmanager::Iconic);
    EXPECT_TRUE(MenuItem(place, 20532)->isChecked());
    EXPECT_EQ(manager->GetRowGap(), 1);
    EXPECT_EQ(frame->GetRowGap(), 1);
    // In the tabular view an entry's second shape is a line of tabbed text; the cast gives null if
    // the entries were not rebuilt on the change of view. Four tabs separate five fields.
    const auto* row = dynamic_cast<const CVisTabbedTextElement*>(manager->Link(1)->GetSecondShape());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->GetText().startsWith(QStringLiteral("BUDGET.QSN\t")));
    EXPECT_EQ(row->GetText().count(u'\t'), 4);
    const auto& stops = manager->tabStops();
    EXPECT_EQ(stops[0], 5);
    // The unit W depends on the font, so ratios are compared by cross-multiplying, with no
    // division to round: 25W * 13 equals 13W * 25, and 49W * 13 equals 13W * 49.
    EXPECT_EQ(stops[2] * 13, stops[1] * 25) << "13W, 25W, 33W, 41W, 49W";
    EXPECT_EQ(stops[5] * 13, stops[1] * 49);
    EXPECT_EQ(place.frame->GetStatusText(), manager->PromptText());
    EXPECT_TRUE(manager->PromptText().startsWith(shellText(20847)));

    // Descending with sorting off sorts by name.
    Choose(place, 20563);
    EXPECT_EQ(Names(*manager), (QStringList{"STOCK", "SESSION", "BUDGET", "BROKEN"}));
    EXPECT_TRUE(MenuItem(place, 20554)->isChecked());
    EXPECT_TRUE(MenuItem(place, 20563)->isChecked());
    EXPECT_FALSE(MenuItem(place, 20553)->isChecked());
    // By date, oldest first: set the times.
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    const QStringList byAge = {"SESSION", "BROKEN", "STOCK", "BUDGET"};
    for (int i = 0; i < byAge.size(); ++i) {
        QFile file(place.appsDir() + byAge[i] + ".QSN");
        // setFileTime needs an open file, and ReadWrite opens it without emptying it, so the
        // applications keep their content.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(base.addSecs(3600 * i), QFileDevice::FileModificationTime);
    }
    // Ascending is chosen first, as the order is still descending from above. The times were
    // changed after the listing, so the sort by date has to use the files' present ones.
    Choose(place, 20562);
    Choose(place, 20561);
    EXPECT_EQ(Names(*manager), byAge);
    EXPECT_TRUE(MenuItem(place, 20561)->isChecked());
    // A style change with sorting on sorts again.
    Choose(place, 20533);
    EXPECT_EQ(Names(*manager), byAge);
    // Turning sorting off also clears the mark on the direction, not just the one on the sort key.
    Choose(place, 20553);
    EXPECT_TRUE(MenuItem(place, 20553)->isChecked());
    EXPECT_FALSE(MenuItem(place, 20562)->isChecked());
}

TEST(AppManagerTest, AdHocViewCutsTheTitleAndHidesTheFrameBehindTheViewer)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    CAppManager* manager = place.Start();
    // The title is a fixed part followed by an ending that depends on the view; the test gives it
    // a known start, so only the ending should be exchanged.
    place.frame->setWindowTitle(shellText(20810) + shellText(20834));
    place.UseFakeViewers();
    manager->OpenEntry(2);
    // The frame hides only when the current application has an open viewer to take its place, so
    // both the opening and this call are needed.
    manager->SetCurrentAppName(manager->Entry(2)->label);
    // Makes the manager's frame the active one, so that its menu with 20859 is in the menu bar for
    // Choose().
    place.frame->mdiArea()->setActiveSubWindow(place.managerFrame());
    QCoreApplication::processEvents();

    const int beeps = manager->beeps();
    Choose(place, 20859);
    EXPECT_EQ(place.frame->windowTitle(), shellText(20810) + shellText(20833));
    EXPECT_EQ(shellSettings()->GetAdhocView(), 1);
    EXPECT_EQ(place.frame->GetStatusText(), shellText(20843));
    EXPECT_EQ(manager->beeps(), beeps + 1);
    // The first is the frame's own flag and the second is Qt's widget state; they have to agree in
    // hiding and in coming back.
    EXPECT_TRUE(place.managerFrame()->IsHidden());
    EXPECT_TRUE(place.managerFrame()->isHidden());
    EXPECT_EQ(place.viewers[0]->captionUpdates, 1);
    // Again in ad hoc view: nothing, no beep.
    manager->OnCommand(20859);
    EXPECT_EQ(manager->beeps(), beeps + 1);

    // The last viewer closing brings the manager back.
    place.viewers[0]->Close();
    EXPECT_FALSE(place.managerFrame()->IsHidden());
    EXPECT_FALSE(place.managerFrame()->isHidden());

    manager->OnCommand(20860);
    EXPECT_EQ(place.frame->windowTitle(), shellText(20810) + shellText(20834));
    place.frame->setWindowTitle(QStringLiteral("Plain title"));
    manager->OnCommand(20859);
    EXPECT_EQ(place.frame->windowTitle(), QStringLiteral("Plain title")) << "no \" - \": unchanged";
}

TEST(AppManagerTest, MinimisingInAdHocViewHidesOnlyWithAViewerToShow)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\nAdhocView=1\n"));
    CAppManager* manager = place.Start();
    CAppManagerFrame* frame = place.managerFrame();
    ASSERT_TRUE(frame->hideOnMinimize());
    // No viewer of the current application: the minimise is dropped.
    EXPECT_TRUE(frame->OnSysCommand(CAppManagerFrame::SC_MINIMIZE));
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_FALSE(frame->isHidden());

    place.UseFakeViewers();
    manager->OpenEntry(1);
    manager->SetCurrentAppName(manager->Entry(1)->label);
    // This changes the window state without a call to OnSysCommand, so the frame has to notice the
    // change, leave the minimised state and hide instead.
    frame->showMinimized();  // the title bar's button
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->IsHidden());
    EXPECT_TRUE(frame->isHidden());
    EXPECT_FALSE(frame->isMinimized());

    // Activated again (File > Application Manager), it minimises normally from then on.
    place.frame->onCommand(zolva::shell::cmd::ApplicationManager);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isHidden());
    EXPECT_FALSE(frame->hideOnMinimize());
    // False leaves the command to the usual handling, and the frame is minimised by the time the
    // call returns.
    EXPECT_FALSE(frame->OnSysCommand(CAppManagerFrame::SC_MINIMIZE));
    EXPECT_TRUE(frame->isMinimized());
}

// Buttons and menus belong to the active frame: they come with activation and must go again when
// another frame, or none, takes over. Both values of Maintain run in a place of their own.
TEST(AppManagerTest, ActivationLeavesFourButtonsAndTheMenuWithoutMaintain)
{
    for (int maintain : {0, 1}) {
        ManagerPlace place(kApps, QStringLiteral("Experience=1\nMaintain=%1\n").arg(maintain));
        place.Start();
        CWorkbench* workbench = place.frame->workbench();
        ASSERT_NE(workbench, nullptr);
        CAppManagerFrame* frame = place.managerFrame();
        ASSERT_TRUE(frame->isActiveFrame());
        EXPECT_EQ(place.frame->menuBar()->actions().size(), 6);
        // Maintain decides only whether this item exists; with 0 it is absent from the menu, not
        // grey.
        EXPECT_EQ(MenuItem(place, 20848) != nullptr, maintain == 1) << maintain;
        int index = 0;
        for (int id : {20819, 20488, 20484, 20481})
            EXPECT_TRUE(workbench->FindButton(id, index)) << id;

        // With no active child frame, the button count taken next is the base for the comparisons
        // below.
        place.frame->mdiArea()->setActiveSubWindow(nullptr);
        QCoreApplication::processEvents();
        const int without = workbench->GetButtonCount();
        EXPECT_FALSE(workbench->FindButton(20819, index));
        EXPECT_EQ(FindCommandAction(place.frame->menuBar(), 20483), nullptr) << "ZOLSHELL is back";

        // A Task Viewer frame and the manager in turn: never more than one frame's buttons.
        Elements elements;
        auto* task = new CTaskViewerFrame(place.manager(), &elements, 1, 4, 4);
        ASSERT_TRUE(task->Create(QStringLiteral("Task"), place.frame->mdiArea(), 0, QRect(300, 0, 200, 200)));
        // The second round returns to frames that have been active before, so a button left behind
        // or added twice would raise the counts above 2 and 4.
        for (int round = 0; round < 2; ++round) {
            place.frame->mdiArea()->setActiveSubWindow(task);
            QCoreApplication::processEvents();
            EXPECT_EQ(workbench->GetButtonCount(), without + 2);
            EXPECT_EQ(place.frame->menuBar()->actions().size(), 5) << "TASKVIEW has no View popup";
            place.frame->mdiArea()->setActiveSubWindow(frame);
            QCoreApplication::processEvents();
            EXPECT_EQ(workbench->GetButtonCount(), without + 4);
        }
        // Deleted here, while the array, the manager and the main frame it was created in still
        // exist.
        delete task;
    }
}

TEST(AppManagerTest, ApplicationLinesFromTheEngine)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\n"));
    CAppManager* manager = place.Start();
    place.UseFakeViewers();
    place.frame->OnShellCommand(QStringLiteral("APPLICATION OPEN budget"));
    EXPECT_TRUE(place.viewers.empty()) << "names are compared exactly";
    place.frame->OnShellCommand(QStringLiteral("APPLICATION OPEN BUDGET"));
    // at(0) throws if no viewer was opened, which fails the test cleanly where an index out of
    // range would be undefined.
    EXPECT_EQ(manager->ViewerOf(1), place.viewers.at(0).get());

    place.frame->OnShellCommand(QStringLiteral("APPLICATION VIEW TABULAR"));
    EXPECT_FALSE(manager->flags() & appmanager::Iconic);
    place.frame->OnShellCommand(QStringLiteral("APPLICATION VIEW ICONIC"));
    EXPECT_TRUE(manager->flags() & appmanager::Iconic);
    EXPECT_TRUE(place.boxes.empty());

    // ADD of a file the application cannot find: the box; of one it can: the list and viewers.
    const QString budget = place.appsDir() + QStringLiteral("BUDGET.QSN");
    place.frame->OnShellCommand(QStringLiteral("APPLICATION ADD %1 MISSING.ZEX").arg(budget));
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].caption, shellText(20745));
    // Opening for writing creates an empty file, and the temporary closes it at the end of the
    // statement; the application only has to find the files.
    QFile(place.appsDir() + QStringLiteral("ORDERS.ZEX")).open(QIODevice::WriteOnly);
    QFile(place.appsDir() + QStringLiteral("ORDERS.MAS")).open(QIODevice::WriteOnly);
    place.frame->OnShellCommand(QStringLiteral("APPLICATION ADD %1 ORDERS.ZEX").arg(budget));
    // The file on disk is ORDERS.MAS, so it is found whatever the case of the letters, unlike an
    // application's name above, and the list keeps the spelling of the line.
    place.frame->OnShellCommand(QStringLiteral("APPLICATION ADD %1 orders.mas").arg(budget));
    EXPECT_EQ(place.boxes.size(), 1u);
    QStringList tasks, data;
    // Read from the file again, so the additions are checked as saved and not just as held by the
    // manager.
    CZOLAPP(budget, 1).GETTASKLIST(tasks);
    CZOLAPP(budget, 1).GETDATALIST(data);
    // The ending decides the list: ORDERS.ZEX goes after the task already there, and the .mas file
    // goes to the data. Only the task is reported to the open viewer.
    EXPECT_EQ(tasks, (QStringList{"SUMMARY.ZEX", "ORDERS.ZEX"}));
    EXPECT_EQ(data, QStringList{"orders.mas"});
    EXPECT_EQ(place.viewers[0]->added, std::vector<QString>{budget + "|ORDERS.ZEX"});

    // Without a first word the line is not taken.
    place.frame->OnShellCommand(QStringLiteral("APPLICATION"));
    // The bare word brings up a second box, while the valid line after it needs none.
    EXPECT_EQ(place.boxes.size(), 2u);
    place.frame->OnShellCommand(QStringLiteral("APPLICATION SHOW MIN"));
    EXPECT_TRUE(place.managerFrame()->isMinimized());
}

TEST(AppManagerTest, TheLastApplicationIsStoredAtExit)
{
    ManagerPlace place(kApps, QStringLiteral("Experience=1\nOpenLastApplication=0\n"));
    CAppManager* manager = place.Start();
    place.UseFakeViewers();
    manager->OpenEntry(3);
    manager->SetCurrentAppName(manager->Entry(3)->label);
    // Closing also destroys the manager, so the local pointer must not be used after this line;
    // the fake viewers can still be asked because the place keeps them.
    ASSERT_TRUE(place.frame->CloseSequence());
    EXPECT_EQ(place.frame->appManager(), nullptr);
    EXPECT_TRUE(place.viewers[0]->closed) << "its viewer was closed";
    // What is stored is the short name and not the path that was set as the current application.
    EXPECT_EQ(shellSettings()->GetLastApplication(), QStringLiteral("STOCK"));

    ManagerPlace second(kApps, QStringLiteral("Experience=1\n"));
    second.Start();
    ASSERT_TRUE(second.frame->CloseSequence());
    // A run that ends without an open viewer stores an empty name, so the value of an earlier run
    // does not survive.
    EXPECT_EQ(shellSettings()->GetLastApplication(), QString()) << "no viewer open: empty";
}

}  // namespace
