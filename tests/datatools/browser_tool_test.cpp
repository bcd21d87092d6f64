// Tests of the data browser's window under the offscreen platform, driven by keys: the record
// views of SALES and EMPLOYEE, an edit saved when the record is left, a value refused by its
// field's accept list, the filter and the layout saved and restored.
#include "datatools/browser/browse_tool.h"

#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include "datatools/browser/browse_dialogs.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"
#include "shell/shell_settings.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::datatools;

namespace {

// Reads a data file as one string per line, so entry i is record i of the view. Binary mode leaves
// every byte but the newline in place. A closing newline adds no empty entry, and a file that
// cannot be opened gives an empty vector.
std::vector<std::string> lines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Each test gets its own folder of data files, a window area for the browser and a message box
// handler that records the text and answers at once. The environment variable and the hooks set
// here are process-wide, so the destructor has to put them back for the next test.
class BrowseToolTest : public ::testing::Test {
protected:
    BrowseToolTest()
    {
        // The tests write to these files, so they work on copies. A file missing from the examples
        // makes copy_file throw, which fails the test before its body runs.
        for (const char* name : {"SALES.MAS", "SALES.FTM", "EMPLOYEE.MAS", "EMPLOYEE.FTM", "JOBS.MAS", "JOBS.FTM"})
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, scratch_ / name);
        // The value is copied before setenv, since the pointer from getenv may not survive that
        // call. The flag tells a variable that was unset from one that was set but empty.
        const char* old = std::getenv("ZOLPATH");
        hadPath_ = old != nullptr;
        if (old)
            saved_ = old;
        ::setenv("ZOLPATH", scratch_.str().c_str(), 1);
        // Boxes of the yes/no type get answer_, which a test may change midway; other boxes get
        // OK. The lambda holds this, so it must be taken out again before the fixture dies.
        previous_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            return (request.style & zolva::ui::MB_TYPEMASK) == zolva::ui::MB_YESNO ? answer_ : zolva::ui::IDOK;
        });
        // The placement tests measure window sizes against this area, and one expects a client
        // width above 500.
        area_.resize(1000, 700);
        area_.show();
    }
    ~BrowseToolTest() override
    {
        zolva::ui::setMessageBoxHandler(previous_);
        // An answer installed by a test captures that test's locals by reference, so it must not
        // outlive the test.
        setBrowseSelectAnswer({});
        if (hadPath_)
            ::setenv("ZOLPATH", saved_.c_str(), 1);
        else
            ::unsetenv("ZOLPATH");
    }

    // Takes the master's name first and the layout file second, empty for no layout. Gives null
    // when Open refuses; what was said then is in boxes_.
    std::unique_ptr<CBrowseTool> open(QStringList request)
    {
        // The tool is given the address of this list, so the list lives in the fixture rather than
        // in the caller's temporary. The next call overwrites it.
        request_ = std::move(request);
        auto tool = std::make_unique<CBrowseTool>(&request_, nullptr, QString(), &area_);
        if (!tool->Open())
            return nullptr;
        tool->show();
        zolva::test::settle();
        return tool;
    }
    // Finds a column by its title, so that tests do not depend on column order. Gives -1 when no
    // title matches.
    static int column(CMultiRecordView* view, const char* name)
    {
        for (int c = 0; c < static_cast<int>(view->definition().columnCount); ++c)
            if (std::string(view->definition().columns[c].title) == name)
                return c;
        return -1;
    }
    // Types text into a cell with keys and leaves it downwards.
    static void typeInto(CMultiRecordView* view, std::int32_t record, int column, const QString& text)
    {
        // Records and columns count from zero. For "77" the first 7 goes to the grid and the
        // second to the editor; for a single character the editor gets only Return. The record is
        // still unsaved afterwards, and the tests press Down to leave it. A failed ASSERT here
        // returns from this helper only, not from the calling test.
        view->MoveTo(record, column);
        QWidget* grid = view->gridWindow();
        grid->setFocus();
        // The first key typed begins the edit with itself; the others go to the cell's editor.
        QTest::keyClicks(grid, text.left(1));
        // The editor is fetched after the first key, because that key is what opens it.
        QWidget* editor = view->GetPartWindow(column);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        zolva::test::settle();
    }

    zolva::test::ScratchDir scratch_{"zolva-browse-tool"};
    QMdiArea area_;
    QStringList request_;
    std::vector<QString> boxes_;
    int answer_ = zolva::ui::IDYES;
    zolva::ui::MessageBoxHandler previous_;
    std::string saved_;
    bool hadPath_ = false;
};

TEST_F(BrowseToolTest, KeysChangeTheThirdRecordAndLeavingItSavesTheChangeWhenAskedYes)
{
    // Taken before the tool opens, so that the file can later be compared with it line by line.
    const auto before = lines(scratch_ / "SALES.FTM");
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
    ASSERT_EQ(tool->views().size(), 1u);
    CMultiRecordView* view = tool->views().front();
    EXPECT_EQ(view->GetRecordCount(), static_cast<std::int32_t>(before.size()));
    const int units = column(view, "UNITS");
    ASSERT_GE(units, 0);
    typeInto(view, 2, units, QStringLiteral("77"));
    EXPECT_TRUE(view->isDirty());
    // Leaving the record is what raises the save question; answer_ is still Yes here.
    QTest::keyClick(view->gridWindow(), Qt::Key_Down);
    zolva::test::settle();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), browseText(browsetext::SaveChanges));
    const auto after = lines(scratch_ / "SALES.FTM");
    ASSERT_EQ(after.size(), before.size());
    // Saving one record must leave the other lines as they were, byte for byte.
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i != 2) {
            EXPECT_EQ(after[i], before[i]) << "line " << i;
        }
    // UNITS takes the five characters from offset 40 and is right-aligned, so 77 is written as
    // three spaces and 77. The text before offset 40 and from offset 45 on must be unchanged.
    EXPECT_EQ(after[2], before[2].substr(0, 40) + "   77" + before[2].substr(45));
    zolva::test::saveShot(tool->grab(), QStringLiteral("browser_sales.png"));

    // No gives the record back as it was read.
    answer_ = zolva::ui::IDNO;
    typeInto(view, 4, units, QStringLiteral("5"));
    QTest::keyClick(view->gridWindow(), Qt::Key_Down);
    zolva::test::settle();
    // Compared with after, not before, since the third record's change has already been saved.
    EXPECT_EQ(lines(scratch_ / "SALES.FTM"), after);
    // The cell is five bytes wide with no room for a terminator, so the string below is built with
    // an explicit length.
    char cell[5];
    view->GetCell(4, units, cell);
    // Record 4 was not touched by the first edit, so before still holds its original units.
    EXPECT_EQ(std::string(cell, 5), before[4].substr(40, 5));
}

TEST_F(BrowseToolTest, ARegionOutsideTheAcceptListIsRefusedUnlessOneIsChosen)
{
    const auto before = lines(scratch_ / "SALES.FTM");
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr);
    CMultiRecordView* view = tool->views().front();
    const int region = column(view, "REGION");
    QStringList offered;
    // Stands in for the select dialog: a result of 0 refuses the value, and 1 takes the text put
    // in the second argument.
    setBrowseSelectAnswer([&](const QStringList& values, QString&) {
        offered = values;
        return 0;
    });
    typeInto(view, 0, region, QStringLiteral("MID"));
    QTest::keyClick(view->gridWindow(), Qt::Key_Down);
    zolva::test::settle();
    EXPECT_EQ(offered, (QStringList{"EAST", "WEST", "NORTH", "SOUTH"}));
    std::int32_t record = -1;
    int at = -1;
    view->GetCurCell(record, at);
    EXPECT_EQ(record, 0);  // the move was refused
    // The refusal comes before any write, so the file is still the one read at the start.
    EXPECT_EQ(lines(scratch_ / "SALES.FTM"), before);
    setBrowseSelectAnswer([](const QStringList&, QString& chosen) {
        chosen = QStringLiteral("WEST");
        return 1;
    });
    // MID is still in the cell after the refusal, so pressing Down again repeats the check without
    // new typing.
    QTest::keyClick(view->gridWindow(), Qt::Key_Down);
    zolva::test::settle();
    // The region field is five characters wide, so WEST is stored with a trailing space.
    EXPECT_EQ(lines(scratch_ / "SALES.FTM")[0].substr(0, 5), "WEST ");
}

TEST_F(BrowseToolTest, ExitAsksTheOwnerAndOnlyThenClosesAndGoes)
{
    // An owner that counts how often it is asked about closing and answers with agree, which the
    // test switches between the two attempts.
    struct Owner : zolva::shell::CToolDocument {
        bool agree = false;
        int asked = 0;
        int Confirm(std::int16_t, QWidget*, zolva::shell::CShellObject*, unsigned) override { return zolva::ui::IDNO; }
        bool ToolClosing(zolva::shell::CShellObject*) override
        {
            ++asked;
            return agree;
        }
    };
    struct Case {
        const char* name;
        bool byCloseBox;
    };
    // Both ways out must go through the owner's ToolClosing. Each round has a fresh owner, so its
    // count starts at zero.
    for (const Case& c : {Case{"File > Exit", false}, Case{"the close box", true}}) {
        Owner owner;
        request_ = {QStringLiteral("SALES"), QString()};
        // The tool deletes itself once closing is agreed, so a QPointer watches it; a unique_ptr
        // would delete it a second time.
        QPointer<CBrowseTool> tool = new CBrowseTool(&request_, &owner, QString(), &area_);
        ASSERT_TRUE(tool->Open()) << c.name;
        tool->show();
        zolva::test::settle();
        auto leave = [&] {
            if (c.byCloseBox)
                tool->close();
            else
                tool->onCommand(browsecmd::Exit);
            zolva::test::settle();
            // Qt holds deferred deletes back until control returns to the right event loop level,
            // so they are sent by hand here. Without this the pointer could still be set when the
            // test checks it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        leave();
        ASSERT_FALSE(tool.isNull()) << c.name << ": the owner said no";
        EXPECT_TRUE(tool->isVisible()) << c.name;
        EXPECT_EQ(tool->views().size(), 1u) << c.name;
        owner.agree = true;
        leave();
        // One question for the refused attempt and one for the agreed attempt, with none repeated
        // during the actual close.
        EXPECT_EQ(owner.asked, 2) << c.name;
        EXPECT_TRUE(tool.isNull()) << c.name << ": the browser is gone";
        // Does nothing when the tool has gone. If the check above failed, it removes the tool
        // while its owner still exists.
        delete tool.data();
    }
}

TEST_F(BrowseToolTest, TheSelectDialogRefusesOnCancelAndWritesTheValueChosen)
{
    const auto before = lines(scratch_ / "SALES.FTM");
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr);
    CMultiRecordView* view = tool->views().front();
    const int region = column(view, "REGION");
    struct Case {
        const char* name;
        int pick;           // the row chosen in the dialog, or -1 for Cancel
        std::string first;  // the first record's region afterwards
    };
    // The order matters: the cancelled round leaves the bad value that the second round answers.
    // Row 1 of EAST, WEST, NORTH, SOUTH is WEST.
    for (const Case& c : {Case{"cancel", -1, before[0].substr(0, 5)}, Case{"the second value", 1, "WEST "}}) {
        QStringList offered;
        QString title;
        // The dialog itself, answered by keys once it is up.
        std::function<void()> answer = [&] {
            // Runs inside the dialog's own event loop. If no dialog is active yet, it sets itself
            // again for 20 ms later, which is why it is a std::function that can name itself.
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                QTimer::singleShot(20, answer);
                return;
            }
            title = dialog->windowTitle();
            auto* list = dialog->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
            if (c.pick < 0) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                list->setCurrentRow(c.pick);
                QTest::keyClick(list, Qt::Key_Return);
            }
        };
        // Cancel leaves MID typed in the cell, so the second move asks again.
        if (c.pick < 0)
            typeInto(view, 0, region, QStringLiteral("MID"));
        // Must be set before the key is sent: the key press opens a modal dialog and does not
        // return until that is closed.
        QTimer::singleShot(0, answer);
        QTest::keyClick(view->gridWindow(), Qt::Key_Down);
        zolva::test::settle();
        EXPECT_EQ(offered, (QStringList{"EAST", "WEST", "NORTH", "SOUTH"})) << c.name;
        EXPECT_TRUE(title.contains(QStringLiteral("REGION"))) << c.name;
        std::int32_t record = -1;
        int at = -1;
        view->GetCurCell(record, at);
        // Cancel holds the cursor on record 0; a chosen value lets the pending move go on to
        // record 1.
        EXPECT_EQ(record, c.pick < 0 ? 0 : 1) << c.name;
        EXPECT_EQ(lines(scratch_ / "SALES.FTM")[0].substr(0, 5), c.first) << c.name;
    }
}

TEST_F(BrowseToolTest, ADepartmentFillsItsEmployeesAndAnEmployeeItsPay)
{
    const auto file = lines(scratch_ / "EMPLOYEE.FTM");
    // The independent count: employees of each department, pay records of each employee.
    std::vector<int> employees;
    // Indexed by department, then by employee. Lines starting D, E, P, P, E, D would give
    // employees {2, 0} and pay {{2, 0}, {}}.
    std::vector<std::vector<int>> pay;
    // Relies on the file's order: an employee line belongs to the last department above it, and a
    // pay line to the last employee. Lines with another first letter are not counted.
    for (const auto& line : file) {
        if (line[0] == 'D') {
            employees.push_back(0);
            pay.emplace_back();
        } else if (line[0] == 'E') {
            ++employees.back();
            pay.back().push_back(0);
        } else if (line[0] == 'P') {
            ++pay.back().back();
        }
    }
    struct Case {
        int autoLoad;
        int employeeRows;
        int payRows;
    };
    // With AutoLoad=0 opening fills the views down to the pay of the first department's first
    // employee. With AutoLoad=1 the employees are filled but the pay view stays empty.
    for (const Case& c : {Case{0, employees[0], pay[0][0]}, Case{1, employees[0], 0}}) {
        const fs::path layout = scratch_ / "EMP.BRW";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the tool reads it.
        std::ofstream(layout) << "[VIEW]\nAutoLoad=" << c.autoLoad << "\n";
        auto tool = open({QStringLiteral("EMPLOYEE"), QString::fromStdString(layout.string())});
        ASSERT_NE(tool, nullptr);
        ASSERT_EQ(tool->views().size(), 4u);
        CMultiRecordView* dept = tool->view(QStringLiteral("DEPT"));
        CMultiRecordView* emp = tool->view(QStringLiteral("EMPLOYEE"));
        CMultiRecordView* payView = tool->view(QStringLiteral("PAYREC"));
        ASSERT_TRUE(dept && emp && payView);
        EXPECT_EQ(dept->GetRecordCount(), static_cast<std::int32_t>(employees.size())) << c.autoLoad;
        EXPECT_EQ(emp->GetRecordCount(), c.employeeRows) << c.autoLoad;
        EXPECT_EQ(payView->GetRecordCount(), c.payRows) << c.autoLoad;
        if (c.autoLoad == 0) {
            // The second department by key, then its second employee by key.
            dept->gridWindow()->setFocus();
            QTest::keyClick(dept->gridWindow(), Qt::Key_Down);
            zolva::test::settle();
            // Moving in the parent view refills the child view with the second department's
            // employees.
            EXPECT_EQ(emp->GetRecordCount(), employees[1]);
            emp->gridWindow()->setFocus();
            QTest::keyClick(emp->gridWindow(), Qt::Key_Down);
            zolva::test::settle();
            // The refilled employee view starts at its first row, so one Down reaches the second
            // employee: pay[1][1], both indexes from zero.
            EXPECT_EQ(payView->GetRecordCount(), pay[1][1]);
            // The job of that employee comes from JOBS.
            EXPECT_EQ(tool->view(QStringLiteral("JOBSEG"))->GetRecordCount(), 1);
            // Only the root's window is open by default, so the others are shown before tiling for
            // the picture.
            for (QMdiSubWindow* frame : tool->client()->subWindowList())
                frame->show();
            tool->client()->tileSubWindows();
            zolva::test::settle();
            zolva::test::saveShot(tool->grab(), QStringLiteral("browser_employee.png"));
        }
    }
}

TEST_F(BrowseToolTest, OnlyTheRootsWindowOpensUntilTheLayoutPlacesAnother)
{
    // EMPLOYEE's segments in order: DEPT (the root), EMPLOYEE, PAYREC, JOBSEG.
    struct Case {
        const char* name;
        const char* master;
        std::string layout;  // the layout file's text, none when empty
        bool single;
        std::vector<const char*> shown;
    };
    // In a placement the first number is 1 for shown and 0 for hidden, and the last four are left,
    // top, right and bottom. 40,50,440,250 is thus a window at 40,50 of size 400 by 200.
    const std::vector<Case> cases = {
        {"one segment", "SALES", "", false, {"SALES"}},
        {"several segments", "EMPLOYEE", "", false, {"DEPT"}},
        {"several, single-record", "EMPLOYEE", "[VIEW]\nMultiRecordViewer=0\n", true, {"DEPT"}},
        {"a child placed shown",
         "EMPLOYEE",
         "[GRIDS]\n PAYREC=1,-1,-1,-1,-1,40,50,440,250\n",
         false,
         {"DEPT", "PAYREC"}},
        {"the root placed hidden", "EMPLOYEE", "[GRIDS]\n DEPT=0,-1,-1,-1,-1,40,50,440,250\n", false, {}},
        // Nine zeros place nothing: the rule holds.
        {"an empty placement", "EMPLOYEE", "[GRIDS]\n PAYREC=0,0,0,0,0,0,0,0,0\n", false, {"DEPT"}},
    };
    for (const Case& c : cases) {
        QString layout;
        if (!c.layout.empty()) {
            layout = QString::fromStdString((scratch_ / "PLACED.BRW").string());
            std::ofstream(layout.toStdString()) << c.layout;
        }
        auto tool = open({QString::fromLatin1(c.master), layout});
        ASSERT_NE(tool, nullptr) << c.name;
        const QSize client = tool->client()->contentsRect().size();
        const QList<QMdiSubWindow*> frames = tool->client()->subWindowList();
        // Every segment has a frame even when its window is hidden, so EMPLOYEE gives four
        // whatever the layout says.
        ASSERT_EQ(frames.size(), std::string(c.master) == "SALES" ? 1 : 4) << c.name;
        QStringList shown;
        QStringList wanted;
        for (const char* name : c.shown)
            wanted << QString::fromLatin1(name);
        int step = 0;
        for (int i = 0; i < frames.size(); ++i) {
            const QString title = frames[i]->windowTitle().trimmed();
            if (frames[i]->isVisible())
                shown << title;
            // The leading space is the one before the key in the layout text, so only a whole
            // segment name matches.
            if (c.layout.find(" " + title.toStdString() + "=1") != std::string::npos) {
                EXPECT_EQ(frames[i]->geometry(), QRect(40, 50, 400, 200)) << c.name << " " << title.toStdString();
            } else if (frames.size() == 1) {
                // A master with one segment gets a window filling the whole client area.
                EXPECT_EQ(frames[i]->geometry(), QRect(QPoint(0, 0), client)) << c.name;
            } else if (c.layout.find(" " + title.toStdString() + "=0,-1") == std::string::npos) {
                // Each window is two thirds of the client area, a step further per segment.
                if (i == 1)
                    step = frames[1]->geometry().left();
                EXPECT_EQ(frames[i]->geometry(),
                          QRect(i * step, i * step, client.width() * 2 / 3, client.height() * 2 / 3))
                    << c.name << " " << title.toStdString();
            }
        }
        // A step of zero would satisfy the geometry checks with all the windows on top of each
        // other, so it is ruled out here.
        if (frames.size() > 1)
            EXPECT_GT(step, 10) << c.name;
        else
            EXPECT_GT(client.width(), 500) << c.name;
        EXPECT_EQ(shown, wanted) << c.name;
        // Single-record views exist only in the case whose layout has MultiRecordViewer=0.
        EXPECT_EQ(tool->singleViews().empty(), !c.single) << c.name;
        if (c.name == std::string("several segments"))
            zolva::test::saveShot(tool->grab(), QStringLiteral("browser_employee_opened.png"));
    }
}

TEST_F(BrowseToolTest, TheFilterAndThePlacementsAreSavedAndRestored)
{
    const auto file = lines(scratch_ / "SALES.FTM");
    // The trailing space is part of the five-character field, so a longer region beginning with
    // EAST would not be counted.
    const auto east = std::count_if(file.begin(), file.end(), [](auto& l) { return l.compare(0, 5, "EAST ") == 0; });
    const QString layout = QString::fromStdString((scratch_ / "EAST.V2" / "SALES.BRW").string());
    fs::create_directories(scratch_ / "EAST.V2");
    {
        // This tool is gone at the end of the block, so what the second one shows can come only
        // from the saved file.
        auto tool = open({QStringLiteral("SALES"), QString()});
        ASSERT_NE(tool, nullptr);
        // A filter line naming no field keeps the filter there was.
        EXPECT_FALSE(tool->SetFilterLines({QStringLiteral("REGON EQ 'EAST'")}));
        EXPECT_EQ(tool->views().front()->GetRecordCount(), static_cast<std::int32_t>(file.size()));
        ASSERT_TRUE(tool->SetFilterLines({QStringLiteral("REGION EQ 'EAST'")}));
        EXPECT_EQ(tool->views().front()->GetRecordCount(), east);
        tool->frameOf(tool->views().front())->setGeometry(QRect(30, 40, 500, 300));
        // The name's extension is replaced; the dot in the folder's name stays.
        ASSERT_TRUE(tool->SaveLayoutAs(QString(layout).replace(".BRW", ".TXT"), QStringLiteral("East")));
    }
    // The save was asked for as SALES.TXT in EAST.V2, and SALES.BRW must be there instead.
    ASSERT_TRUE(fs::exists(layout.toStdString()));
    auto again = open({QStringLiteral("SALES"), layout});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->layout().filters, QStringList{QStringLiteral("REGION EQ 'EAST'")});
    EXPECT_EQ(again->views().front()->GetRecordCount(), east);
    EXPECT_EQ(again->frameOf(again->views().front())->geometry(), QRect(30, 40, 500, 300));
    EXPECT_EQ(again->layout().description, QStringLiteral("East"));
}

TEST_F(BrowseToolTest, WithoutLinesTheOpenDialogChoosesTheMasterTheLayoutAndTheKind)
{
    zolva::shell::CShellSettings settings{"ZAVIZE.INI", false};
    zolva::shell::setShellSettings(&settings);
    zolva::engineif::ApplicationFileContent content;
    content.zolvaOrigin = QString::fromStdString(scratch_.str());
    // Two masters are listed, so the dialog has to narrow the layouts to those of the selected
    // one.
    content.data = {QStringLiteral("SALES.MAS"), QStringLiteral("EMPLOYEE.MAS")};
    const QString application = QString::fromStdString((scratch_ / "SALES.QSN").string());
    {
        QFile out(application);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(zolva::engineif::formatApplicationFile(content).toLatin1());
    }
    // EAST.BRW names SALES as its master and STAFF.BRW names EMPLOYEE, so only the first may be
    // offered for SALES.
    std::ofstream(scratch_ / "EAST.BRW") << "[VIEW]\nMasterFile=SALES\nMultiRecordViewer=0\nDescription=East only\n";
    std::ofstream(scratch_ / "STAFF.BRW") << "[VIEW]\nMasterFile=EMPLOYEE\n";
    QStringList offered;
    bool singleShown = false;
    QString description;
    // Set before Open, which blocks in the modal dialog until this answer clicks OK.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CBrowseOpenDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const auto found = dialog->list()->findItems(QStringLiteral("SALES"), Qt::MatchStartsWith);
        ASSERT_FALSE(found.isEmpty());
        dialog->list()->setCurrentItem(found.front());
        for (int i = 0; i < dialog->layouts()->count(); ++i)
            offered.append(QFileInfo(dialog->layouts()->item(i)->text()).fileName());
        // Selecting EAST.BRW must show its settings in the dialog: the single-record choice and
        // the description. The controls are found by their number, used as the object name.
        dialog->layouts()->setCurrentRow(1);
        singleShown = dialog->findChild<QRadioButton*>(QString::number(browsectl::Single))->isChecked();
        description = dialog->findChild<QLineEdit*>(QString::number(browsectl::Description))->text();
        dialog->layouts()->setCurrentRow(0);  // "<none>": Multiple again
        dialog->okButton()->click();
    });
    // The empty request is what makes Open ask with the dialog. The helper open() is not used, as
    // it passes no application file.
    request_.clear();
    auto tool = std::make_unique<CBrowseTool>(&request_, nullptr, application, &area_);
    const bool opened = tool->Open();
    // Reset before the first assertion on the result, since a failed ASSERT would return and leave
    // the global pointer on a dead local.
    zolva::shell::setShellSettings(nullptr);
    ASSERT_TRUE(opened) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("<none>"), QStringLiteral("EAST.BRW")}));
    EXPECT_TRUE(singleShown);
    EXPECT_EQ(description, QStringLiteral("East only"));
    EXPECT_EQ(tool->layout().master, QStringLiteral("SALES"));
    EXPECT_TRUE(tool->layout().fileName.isEmpty());
    EXPECT_EQ(tool->layout().multiRecordViewer, 1);
    EXPECT_EQ(tool->views().front()->GetRecordCount(), static_cast<std::int32_t>(lines(scratch_ / "SALES.FTM").size()));
}

TEST_F(BrowseToolTest, LocateFindsTheValueThenTheNextAndStartsAgainWhenAsked)
{
    const auto file = lines(scratch_ / "SALES.FTM");
    std::vector<std::int32_t> east;
    for (std::size_t i = 0; i < file.size(); ++i)
        if (file[i].compare(0, 5, "EAST ") == 0)
            east.push_back(static_cast<std::int32_t>(i));
    // At least three matches are needed so that the first, the second and the last are different
    // records.
    ASSERT_GT(east.size(), 2u);
    auto tool = open({QStringLiteral("SALES"), QString()});
    ASSERT_NE(tool, nullptr);
    CMultiRecordView* view = tool->views().front();
    // Declared after the tool it refers to, so it is destroyed first.
    CBrowseLocateDlg locate(*tool);
    locate.show();
    // Find stays disabled while there is no value to look for.
    EXPECT_FALSE(locate.findButton()->isEnabled());
    locate.fields()->setCurrentText(QStringLiteral("REGION"));
    QTest::keyClicks(locate.value(), QStringLiteral("east"));
    EXPECT_EQ(locate.value()->text(), QStringLiteral("EAST"));  // upper case: mixed case is off
    ASSERT_TRUE(locate.findButton()->isEnabled());
    const auto current = [&] {
        std::int32_t record = -1;
        int column = -1;
        view->GetCurCell(record, column);
        return record;
    };
    QTest::mouseClick(locate.findButton(), Qt::LeftButton);
    EXPECT_EQ(current(), east[0]);
    EXPECT_EQ(locate.findButton()->text(), QStringLiteral("Find &Next"));
    zolva::test::saveShot(locate.grab(), QStringLiteral("browser_locate.png"));
    QTest::mouseClick(locate.findButton(), Qt::LeftButton);
    EXPECT_EQ(current(), east[1]);
    // Past the last: said once, then asked; yes starts at the first record.
    view->MoveTo(east.back(), 0);
    // Emptied so that the count below covers only the next two clicks: one box to say the end was
    // reached, one to ask about starting again. answer_ is Yes, so the search goes back to the
    // first match.
    boxes_.clear();
    QTest::mouseClick(locate.findButton(), Qt::LeftButton);
    QTest::mouseClick(locate.findButton(), Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(current(), east[0]);
    // A value no record holds.
    locate.value()->clear();
    QTest::keyClicks(locate.value(), QStringLiteral("ZZZ"));
    boxes_.clear();
    QTest::mouseClick(locate.findButton(), Qt::LeftButton);
    // A search without a match shows one box and leaves the cursor where it was.
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(current(), east[0]);
}

TEST_F(BrowseToolTest, AMasterThatCannotBeBrowsedOpensNothingAndSaysWhy)
{
    EXPECT_EQ(open({QStringLiteral("NOSUCH"), QString()}), nullptr);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_TRUE(boxes_.back().contains(QStringLiteral("NOSUCH"))) << boxes_.back().toStdString();
    // The failed open must also release the busy state, or the count would stay above zero.
    EXPECT_EQ(browseBusyCount(), 0);
}

}  // namespace
