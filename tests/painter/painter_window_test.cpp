// The painter window against a stand-in document host: open, modified, close, Run, Save and
// Save As, with the files they write read back.
#include "painter/painter_window.h"
#include "painter/break_items.h"
#include "painter/button_bar.h"
#include "painter/column_items.h"
#include "painter/field_pane.h"
#include "painter/page_number_dlg.h"
#include "painter/painter_menus.h"
#include "painter/report_wnd.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"
#include "request/define_dlg.h"
#include "request/table_request.h"
#include "shell/field_list.h"
#include "shell/generated_procedure.h"
#include "shell/shell_object.h"
#include "tests/examples/engine_run.h"
#include "tests/support/qt_app.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QFileInfo>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zolva::painter {
namespace {

// An unreadable file gives the single line "<missing>", so a comparison fails with a clear text
// and front() still has an element. The file is read without newline translation, so a carriage
// return would stay in the line and be noticed.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList out = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    // Drops the one empty piece that split() leaves behind a final newline. "A\n" gives one line,
    // while "A\n\n" still gives A and an empty line.
    if (!out.isEmpty() && out.back().isEmpty())
        out.removeLast();
    return out;
}

// The opener of the painter: answers as the test says and records what it was told.
class Host : public shell::CToolDocument {
public:
    bool ToolClosing(shell::CShellObject*) override
    {
        ++closing;
        return true;
    }
    void ToolClosed(shell::CShellObject*) override { ++closed; }
    // Stands in for the question whether a changed request is to be kept. The count shows whether
    // the painter asked at all, which the closing test relies on.
    int Confirm(std::int16_t, QWidget*, shell::CShellObject*, unsigned) override
    {
        ++confirms;
        return answer;
    }
    QString GetPath() const override { return application; }
    // An opener without a file name cannot take a Save, so an empty saveName also keeps the Save
    // entry out of the File menu.
    bool CanGetToolFileName() override { return !saveName.isEmpty(); }
    bool GetToolFileName(shell::CShellObject*, QString& fullName) override
    {
        fullName = saveName;
        return true;
    }
    bool CanPromptFileName() override { return true; }
    // An empty newName plays the user who cancels the prompt: the name is still assigned, but the
    // result is false.
    bool PromptFileName(shell::CShellObject*, QString& name) override
    {
        name = newName;
        return !newName.isEmpty();
    }
    bool CanRenameToolFile() override { return true; }
    bool RenameToolFile(shell::CShellObject*, const QString& name) override
    {
        renamed = name;
        return true;
    }
    // The result is false for an empty header, so a run gets header lines only in the test that
    // sets them.
    bool GetHeaderLines(QString& text) override
    {
        text = header;
        return !header.isEmpty();
    }

    // Returned by Confirm. The default No lets a changed painter close without writing its request
    // back.
    int answer = ui::IDNO;
    int confirms = 0, closing = 0, closed = 0;
    QString application, saveName, newName, renamed, header;
};

// ZOLPATH along the sample application and every box collected.
class Place {
public:
    // Only the sample application is on ZOLPATH here, so the requests of these tests use its SALES
    // description. As in the other guards of this kind, the handler refers to this object and is
    // taken out again by the destructor.
    Place()
    {
        ::zolva::test::qtApp();
        setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
        previous_ = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& box) {
            boxes.push_back(box);
            return answer;
        });
    }
    ~Place()
    {
        ui::setMessageBoxHandler(previous_);
        unsetenv("ZOLPATH");
    }
    // The whole request is kept, not just its text, because one test recognises a box by its style
    // bits.
    std::vector<ui::MessageBoxRequest> boxes;
    int answer = ui::IDOK;

private:
    ui::MessageBoxHandler previous_;
};

// The painted column of the field, or null.
CColumnItem* ColumnOf(CQueryWnd& painter, const char* field)
{
    // Goes through the columns in canvas order and returns the first match, so a field used twice
    // is found at its first place.
    for (CColumnItem* column : painter.canvas()->DefaultColumns())
        if (column->GetFieldName() == QLatin1String(field))
            return column;
    return nullptr;
}

// Gives the column of the field a new title on the canvas.
void Retitle(CQueryWnd& painter, const char* field, const char* title)
{
    // A failed assertion leaves this helper and not the test that called it, which then goes on
    // with the old title.
    CColumnItem* column = ColumnOf(painter, field);
    ASSERT_NE(column, nullptr) << field;
    ASSERT_NE(column->title(), nullptr) << field;
    column->title()->SetTitleText(QString::fromLatin1(title));
}

// Written the way the canvas writes it, so a painter opened on it starts unmodified. Painters
// change the list they are given, so each test passes a copy. Several tests depend on its details:
// the centred heading, the style name REGIONS and the order of the lines.
const QStringList kRegions = {
    QStringLiteral("TABLE FILE SALES"),
    QStringLiteral("HEADING CENTER"),
    QStringLiteral("\"Sales by region\""),
    QStringLiteral("SUM UNITS AND REVENUE"),
    QStringLiteral("BY REGION SUB-TOTAL"),
    QStringLiteral("ON TABLE SET STYLE REGIONS"),
    QStringLiteral("END"),
};

// Follows one painter from opening to its own deletion. A clean one closes without a question, a
// changed one asks each time, and only Yes moves the canvas's request into the opener's lines.
TEST(PainterWindow, OpensAParsedRequestAndAsksBeforeClosingAChange)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    // Created with a bare new and never deleted here, because a closed painter deletes itself.
    auto* painter = new CQueryWnd(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter->Open());
    EXPECT_TRUE(painter->IsParsed());
    EXPECT_TRUE(painter->headingCenter());
    EXPECT_FALSE(painter->IsModified()) << "the style name is set: nothing changed";
    EXPECT_TRUE(painter->CanClose());
    EXPECT_EQ(host.confirms, 0);

    Retitle(*painter, "UNITS", "Sold");
    EXPECT_TRUE(painter->IsModified());
    EXPECT_TRUE(painter->ProcedurePaneText().contains(QStringLiteral("'Sold'")))
        << "the pane shows the canvas's request";
    // The order matters, since all three answers go to the same painter. Yes comes last because it
    // is the one that changes the opener's lines.
    struct Case {
        int answer;
        bool closes;
    } const cases[] = {{ui::IDCANCEL, false}, {ui::IDNO, true}, {ui::IDYES, true}};
    for (const auto& c : cases) {
        host.answer = c.answer;
        EXPECT_EQ(painter->CanClose(), c.closes) << c.answer;
    }
    // Three questions for three calls: neither Cancel nor No clears the modified state, so the
    // next call asks again.
    EXPECT_EQ(host.confirms, 3);
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("UNITS AS 'Sold'"))) << "Yes keeps the canvas's request";
    // A QPointer turns null when its object is destroyed, so it can be tested after the painter is
    // gone where the plain pointer could not.
    QPointer<CQueryWnd> watched(painter);
    painter->Close();
    EXPECT_EQ(host.closing, 1);
    EXPECT_EQ(host.closed, 1);
    // A deferred deletion waits for an event loop, and none is running in this test. The event is
    // therefore delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "a closed painter goes";
}

// The request has no ON TABLE SET STYLE line, so its style name is empty. That must not count as a
// difference from the opened text; a change that alters the text, here the row totals, must.
TEST(PainterWindow, ARequestWithoutAStyleSheetIsNotModifiedUntilItsTextChanges)
{
    Place place;
    Host host;
    QStringList lines = {QStringLiteral("TABLE FILE SALES"), QStringLiteral("PRINT UNITS"), QStringLiteral("END")};
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("UNITS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    ASSERT_TRUE(painter.request()->GetName().isEmpty());
    EXPECT_FALSE(painter.IsModified()) << "an empty style name alone is no change";
    painter.canvas()->SetRowTotals(true);
    EXPECT_TRUE(painter.IsModified());
}

// A bare TABLE FILE names no data description, so Open has to ask the chooser. A cancelled choice
// must leave the lines alone, while a new report closed with No must empty them.
TEST(PainterWindow, ANewRequestAsksForItsDataDescriptionAndCancelOpensNothing)
{
    Place place;
    Host host;
    std::vector<QString> asked;
    // An empty optional stands for Cancel. The chooser reads it by reference, so setting it
    // between the two painters changes the next reply.
    std::optional<QString> answer;
    // The chooser is one setting shared by all painters, and this one refers to local variables.
    // The former one is kept and must be put back before the test ends.
    DataDescriptionChooser previous = SetFileDescriptionChooser([&](QWidget*, const QString& application) {
        asked.push_back(application);
        return answer;
    });
    QStringList lines = {QStringLiteral("TABLE FILE")};
    {
        // The inner block destroys the first painter before the lines are examined and before the
        // second painter receives the same list.
        CQueryWnd painter(&lines, &host, nullptr, QString(), QStringLiteral("SALES.QSN"), nullptr);
        EXPECT_FALSE(painter.Open()) << "cancelled";
    }
    EXPECT_EQ(lines, QStringList{QStringLiteral("TABLE FILE")}) << "the lines stay as they were";
    answer = QStringLiteral("SALES");
    {
        CQueryWnd painter(&lines, &host, nullptr, QString(), QStringLiteral("SALES.QSN"), nullptr);
        ASSERT_TRUE(painter.Open());
        EXPECT_TRUE(painter.IsNewReport());
        EXPECT_TRUE(painter.IsModified());
        // The new report counts as modified, so CanClose asks. The answer No allows the close and
        // gives up the request, which is why the lines are empty below.
        host.answer = ui::IDNO;
        EXPECT_TRUE(painter.CanClose());
    }
    EXPECT_TRUE(lines.isEmpty()) << "a new request closed with No leaves no lines behind";
    // Two equal entries show that the chooser was asked again after the cancel and was given the
    // painter's application both times.
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("SALES.QSN"), QStringLiteral("SALES.QSN")}));
    SetFileDescriptionChooser(std::move(previous));
}

// RunRequestLines works on text alone, so no painter is needed. Mode 0 returns the request as it
// is, while modes 1 and 2 drop the settings, put the width line before END, and mode 1 also wraps
// the result in the -REMOTE lines.
TEST(PainterWindow, RemoteRunLinesDropOnlyTheStyleSettingsAndWidenAtEnd)
{
    // Some of these lines are near misses. The quoted heading contains the words of a style
    // setting and ENDING begins with END, yet both must stay as they are. The squeeze setting is
    // in lower case with two blanks and must still be recognised and dropped.
    const QStringList request = {QStringLiteral("TABLE FILE SALES"),
                                 QStringLiteral("\"Heading on TABLE SET STYLE words\""),
                                 QStringLiteral("ENDING"),
                                 QStringLiteral("ON TABLE SET STYLE REGIONS"),
                                 QStringLiteral("on table  set squeeze on"),
                                 QStringLiteral("END")};
    struct Case {
        const char* name;
        int mode;
        QStringList expected;
    } const cases[] = {
        {"local", 0, request},
        {"middleware",
         1,
         {QStringLiteral("-REMOTE BEGIN"), request[0], request[1], request[2], QStringLiteral("ON TABLE SET WIDTH 320"),
          QStringLiteral("END"), QStringLiteral("-REMOTE END")}},
        {"host link",
         2,
         {request[0], request[1], request[2], QStringLiteral("ON TABLE SET WIDTH 320"), QStringLiteral("END")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunRequestLines(request, c.mode), c.expected) << c.name;
}

// One painter is run three times, as local, middleware and host link. For each run the files are
// compared with the canvas's request put through RunRequestLines, so the two have to agree line by
// line.
TEST(PainterWindow, RunWritesTheGeneratedProcedureOfEachMode)
{
    Place place;
    Host host;
    host.header = QStringLiteral("-* header");
    QStringList lines = kRegions;
    // Position 3 is just before SUM, which makes this a second heading line under "Sales by
    // region". It contains the style words and must come through every mode.
    lines.insert(3, QStringLiteral("\"Heading on TABLE SET STYLE words\""));
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    struct Case {
        const char* name;
        bool remote;
        int middleware;
        int runMode;
        // The lines expected in the run file itself when the request goes to a second file. An
        // empty list means that the run file is the request.
        QStringList link;
    } const cases[] = {
        {"local", false, 0, 0, {}},
        {"middleware", true, 1, 1, {}},
        {"host link", true, 0, 2, {QStringLiteral("LINK TALK")}},
    };
    for (const auto& c : cases) {
        // Sets what the painter is to believe about the middleware without looking for one. A
        // remote run with the answer 0 takes the host link, which is mode 2.
        painter.SetRemoteAnswers(c.middleware, 0);
        painter.Run(c.remote);
        ASSERT_FALSE(painter.lastRunFile().isEmpty()) << c.name;
        const QString directory = QFileInfo(painter.lastRunFile()).absolutePath();
        EXPECT_EQ(QFileInfo(painter.lastRunFile()).fileName(), QStringLiteral("ZOLTOOL1.ZEX")) << c.name;
        // A host link run leaves only LINK TALK in ZOLTOOL1.ZEX and puts the request into
        // VORTELL.ZEX in the same folder. The other two modes write the request into ZOLTOOL1.ZEX.
        const QString requestFile =
            QDir(directory).filePath(c.link.isEmpty() ? QStringLiteral("ZOLTOOL1.ZEX") : QStringLiteral("VORTELL.ZEX"));
        // The run's request is the canvas's, under the style sheet name of the run.
        QStringList ran = painter.requestText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The local run keeps its style line but under the name zolshell, so the expected text is
        // changed in the same way. In the remote modes RunRequestLines drops the line altogether.
        ran.replaceInStrings(QStringLiteral("ON TABLE SET STYLE REGIONS"),
                             QStringLiteral("ON TABLE SET STYLE zolshell"));
        // The header comes before everything else, so in the middleware mode it stands ahead of
        // -REMOTE BEGIN.
        const QStringList expected = QStringList{QStringLiteral("-* header")} + RunRequestLines(ran, c.runMode);
        EXPECT_EQ(ReadLines(requestFile), expected) << c.name;
        EXPECT_TRUE(ReadLines(requestFile).contains(QStringLiteral("\"Heading on TABLE SET STYLE words\"")))
            << c.name << ": a heading that mentions the style words stays";
        if (!c.link.isEmpty()) {
            EXPECT_EQ(ReadLines(painter.lastRunFile()), c.link) << c.name;
        }
        EXPECT_NE(directory, QDir::currentPath()) << c.name;
    }
    // A null QString equals an empty one, so this finds any blank line in the list.
    EXPECT_FALSE(lines.contains(QString())) << "no empty lines reach the request";
    // The name zolshell is meant for the run alone. If it stayed in the request, a later save
    // would refer to the wrong style sheet.
    EXPECT_TRUE(lines.contains(QStringLiteral("ON TABLE SET STYLE REGIONS"))) << "the style name comes back";
}

// A good save comes first and a failing one second on the same painter, so the failure is judged
// against a known, unmodified state.
TEST(PainterWindow, SaveWritesTheProcedureAndAFailedSaveChangesNothing)
{
    Place place;
    zolva::test::ScratchDir scratch("painter-save");
    Host host;
    host.saveName = QString::fromStdString((scratch / "REGIONS.zex").string());
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    Retitle(painter, "REVENUE", "Dollars");
    ASSERT_TRUE(painter.Save());
    // The lines are joined and the occurrences counted, so a title that is missing and one written
    // twice both fail.
    EXPECT_EQ(ReadLines(host.saveName).join(u'\n').count(QStringLiteral("AS 'Dollars'")), 1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString((scratch / "REGIONS.sty").string())))
        << "the style sheet beside it";
    EXPECT_FALSE(painter.IsModified());

    // A folder that cannot be written (a file stands where it would be, which holds for root
    // too): a box, no file, and the painter still modified.
    const std::filesystem::path locked = scratch.write("locked", "not a folder");
    host.saveName = QString::fromStdString((locked / "REGIONS.zex").string());
    // A copy taken before the change, since the painter holds the address of lines and would
    // update that list itself on a successful save.
    const QStringList before = lines;
    // Makes the painter modified again. Otherwise the IsModified check after the failed save would
    // prove nothing.
    painter.canvas()->SetRowTotals(true);
    const bool saved = painter.Save();
    const bool written = QFileInfo::exists(host.saveName);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(lines, before) << "the procedure is as it was";
    EXPECT_TRUE(painter.IsModified());
    ASSERT_FALSE(place.boxes.empty());
    EXPECT_TRUE(place.boxes.back().text.contains(QStringLiteral("cannot be written")));
}

// The folders are cut from the title, and an empty name gives the general one. The folder in the
// first case does not exist, and opening still succeeds because the request comes from the lines
// and not from that path.
TEST(PainterWindow, TheTitleIsTheProceduresFileName)
{
    Place place;
    Host host;
    struct Case {
        const char* procedure;
        const char* title;
    } const cases[] = {
        {"/srv/zolva-test-missing/sales/REGIONS.ZEX", "REGIONS.ZEX"},
        {"REGIONS", "REGIONS"},
        {"", "Report Painter"},
    };
    for (const Case& c : cases) {
        QStringList lines = kRegions;
        CQueryWnd painter(&lines, &host, nullptr, QString::fromUtf8(c.procedure), QString(), nullptr);
        ASSERT_TRUE(painter.Open()) << c.procedure;
        EXPECT_EQ(painter.windowTitle(), QString::fromUtf8(c.title)) << c.procedure;
    }
}

// Save As goes through three places: the prompt for a name, the application's task list and the
// opener's rename. The test checks the last two, and the new file as well.
TEST(PainterWindow, SaveAsAddsTheProcedureToTheApplication)
{
    Place place;
    zolva::test::ScratchDir scratch("painter-saveas");
    const std::filesystem::path app = scratch / "TRIAL.QSN";
    {
        // The inner block closes the stream, so the application file is complete before a painter
        // or CZOLAPP reads it. It lists a data description but no procedure, so a task found later
        // was added by Save As.
        std::ofstream out(app);
        out << "ZOLVA APPLICATION 1\nCOMMENT \"trial\"\nZOLPATH \"\"\nZOLEX \"\"\nZOLDATA \"\"\n"
               "TASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nDATA \"SALES.MAS\"\nEND\n";
    }
    Host host;
    host.application = QString::fromStdString(app.string());
    // Given without an extension. Save As is expected to add .zex, as the renamed file and the
    // title below show.
    host.newName = QStringLiteral("NEWREP");
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), host.application, nullptr);
    ASSERT_TRUE(painter.Open());
    painter.SaveAs();
    EXPECT_EQ(host.renamed, QStringLiteral("NEWREP.zex"));
    EXPECT_EQ(painter.windowTitle(), QStringLiteral("NEWREP.zex")) << "the file name, not its folders";
    // A second object is built from the file, so the check sees what was written to disk and not
    // what the painter's own copy holds in memory.
    engineif::CZOLAPP reread(host.application, 1);
    QStringList tasks;
    reread.GETTASKLIST(tasks);
    EXPECT_TRUE(tasks.contains(QStringLiteral("NEWREP.zex"), Qt::CaseInsensitive)) << tasks.join(u',').toStdString();
    QString found;
    reread.GETFQTASKNAME(QStringLiteral("NEWREP.zex"), found);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(ReadLines(found).front(), QStringLiteral("TABLE FILE SALES"));

    // A second Save As to the same name asks; No changes nothing.
    place.answer = ui::IDNO;
    // Changes the canvas before the second attempt, so that an overwritten file would contain ON
    // TABLE ROW-TOTAL and give itself away.
    painter.canvas()->SetRowTotals(true);
    painter.SaveAs();
    ASSERT_FALSE(place.boxes.empty());
    // The question's text belongs to the workbench's string table, which this test does not load.
    EXPECT_EQ(place.boxes.back().style & ui::MB_TYPEMASK, ui::MB_YESNOCANCEL);
    EXPECT_FALSE(ReadLines(found).contains(QStringLiteral("ON TABLE ROW-TOTAL")));
}

// The menu is built once for each combination of host and setting, then the states of Run Remote
// and Heading Center are read. The last part saves pictures of the window and its menus.
TEST(PainterWindow, MenuInItsPopupOrderWithSaveAndMatrixAsTheHostAndSettingsAllow)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    struct Case {
        const char* name;
        bool saves;
        bool matrix;
    } const cases[] = {{"plain", false, false}, {"with Save and the matrix", true, true}};
    for (const auto& c : cases) {
        // The path is never written to. A name that is not empty is enough for the host to say
        // that it can save.
        host.saveName = c.saves ? QStringLiteral("/nowhere/REGIONS.zex") : QString();
        // This setting belongs to the program and not to one painter, so it is switched off again
        // after the loop. The test of the kind commands counts on finding it off.
        SetForRowPainterEnabled(c.matrix);
        std::unique_ptr<QMenuBar> bar = painter.BuildMenu();
        QStringList titles;
        for (QAction* action : bar->actions())
            titles << action->text();
        // Other code in this file picks menus by position: 0 is File, 2 Insert, 3 Properties and 7
        // View. A menu added or moved has to be followed there.
        EXPECT_EQ(titles.join(u'|').toStdString(),
                  "&File|&Edit|&Insert|&Properties|&Report|Record &Selection|&Layout|&View|&Window|&Help")
            << c.name;
        QStringList file, view;
        for (QAction* action : bar->actions()[0]->menu()->actions())
            file << QString::number(ui::commandIdOf(action));
        for (QAction* action : bar->actions()[7]->menu()->actions())
            view << QString::number(ui::commandIdOf(action));
        // Entry 20493 has to come and go with the host's file name, and 710 further down with the
        // matrix setting, while 20495 is there in both cases.
        EXPECT_EQ(file.contains(QStringLiteral("20493")), c.saves) << c.name;
        EXPECT_TRUE(file.contains(QStringLiteral("20495"))) << c.name;
        EXPECT_EQ(view.contains(QStringLiteral("710")), c.matrix) << c.name;
    }
    SetForRowPainterEnabled(false);
    ui::CommandUpdate remote;
    remote.id = pcmd::kRunRemote;
    ASSERT_TRUE(painter.onUpdateCommand(remote));
    EXPECT_FALSE(remote.enabled) << "no middleware and no host link: Run Remote is greyed";
    // With the first answer set to 1 there is a middleware to run on, and the same command becomes
    // available without the menu being rebuilt.
    painter.SetRemoteAnswers(1, 0);
    ASSERT_TRUE(painter.onUpdateCommand(remote));
    EXPECT_TRUE(remote.enabled);

    // Heading Center through the window's command and its check.
    ui::CommandUpdate center;
    // The request has HEADING CENTER, so the command starts out checked and sending it once clears
    // the check.
    center.id = 3045;
    painter.onUpdateCommand(center);
    EXPECT_TRUE(center.checked);
    EXPECT_TRUE(painter.onCommand(3045));
    painter.onUpdateCommand(center);
    EXPECT_FALSE(center.checked);

    painter.resize(640, 420);
    painter.show();
    // The window has to be on the screen and laid out before it is grabbed, or the picture could
    // show an unfinished state.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&painter));
    ::zolva::test::saveShot(painter.grab(), QStringLiteral("painter-window.png"));
    std::unique_ptr<QMenuBar> bar = painter.BuildMenu();
    bar->resize(640, 30);
    ::zolva::test::saveShot(bar->grab(), QStringLiteral("painter-menu-bar.png"));
    QMenu* insert = bar->actions()[2]->menu();
    // A menu that has not been popped up has not been given its size yet, so it is set before the
    // picture is taken.
    insert->adjustSize();
    ::zolva::test::saveShot(insert->grab(), QStringLiteral("painter-insert-menu.png"));
}

// A double-click as a user makes it: a click, then the second press.
void DoubleClickRow(QListWidget* list, int row)
{
    // visualItemRect answers in the coordinates of the viewport, so the events go to the viewport
    // and not to the list. The row must be scrolled into view first, otherwise the point lies
    // outside the visible part.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The state the window gives a command of its menu.
ui::CommandUpdate StateOf(CQueryWnd& painter, int id)
{
    // Starts from a fresh object on every call, so no value of an earlier query can be taken for
    // the painter's answer.
    ui::CommandUpdate update;
    update.id = id;
    painter.onUpdateCommand(update);
    return update;
}

// The command ids of the View menu's cascade of that text.
std::vector<int> CascadeIds(QMenuBar& bar, const QString& text)
{
    // Position 7 is the View menu. The text must include its mnemonic, as in "Si&ze", and an
    // unknown text gives an empty list, which the callers' comparisons then report.
    std::vector<int> ids;
    for (QAction* action : bar.actions()[7]->menu()->actions())
        if (action->menu() != nullptr && action->text() == text)
            for (QAction* entry : action->menu()->actions())
                ids.push_back(ui::commandIdOf(entry));
    return ids;
}

// Two groups of entries where one choice is in force at a time. For the sizes the current entry is
// checked and greyed; for the repetitions an entry is greyed when the report cannot be shown that
// often.
TEST(PainterWindow, SizeAndRepetitionsMenusAreCheckedAndGrayed)
{
    Place place;
    Host host;
    // The five BY columns are what makes the third repetition too much further down, so their
    // number must not be reduced.
    QStringList lines = {QStringLiteral("TABLE FILE SALES"), QStringLiteral("SUM UNITS"),
                         QStringLiteral("BY REGION BY CITY BY PRODUCT BY CATEGORY BY STORE_CODE"),
                         QStringLiteral("END")};
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("FIVE"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    std::unique_ptr<QMenuBar> bar = painter.BuildMenu();
    const std::vector<int> sizes = CascadeIds(*bar, QStringLiteral("Si&ze"));
    ASSERT_EQ(sizes, (std::vector<int>{731, 732, 733, 734}));
    struct ZoomCase {
        // The commands 731 to 734 stand for the full size, 3/4, 1/2 and 1/4. The full size is
        // tried last, which leaves the canvas unscaled for the repetitions.
        int command, numerator, denominator;
    } const zooms[] = {{732, 3, 4}, {733, 1, 2}, {734, 1, 4}, {731, 1, 1}};
    // Layout is put off until it is needed, so it is carried out here before the width is read.
    // The same holds after each zoom.
    painter.canvas()->FlushRecalc();
    const int fullWidth = painter.canvas()->width();
    for (const auto& z : zooms) {
        ASSERT_TRUE(painter.onCommand(z.command)) << z.command;
        EXPECT_EQ(painter.zoomNumerator(), z.numerator) << z.command;
        EXPECT_EQ(painter.zoomDenominator(), z.denominator) << z.command;
        // The canvas itself follows: its items measured again, its page at the zoom.
        painter.canvas()->FlushRecalc();
        EXPECT_EQ(painter.canvas()->ZoomNumerator(), z.numerator) << z.command;
        // The margins around the pages keep their size: the pages alone shrink.
        EXPECT_NEAR(painter.canvas()->width(), fullWidth * z.numerator / z.denominator, fullWidth / 12) << z.command;
        if (z.numerator != z.denominator) {
            EXPECT_LT(painter.canvas()->width(), fullWidth) << z.command;
        }
        for (int id : sizes) {
            const ui::CommandUpdate state = StateOf(painter, id);
            EXPECT_TRUE(state.handled) << id;
            EXPECT_EQ(state.checked, id == z.command) << "zoom " << z.command << ", entry " << id;
            EXPECT_EQ(state.enabled, id != z.command) << "zoom " << z.command << ", entry " << id;
        }
    }

    // Five BY columns: two repetitions are within the limit, three (3 to the 5th) are not.
    const std::vector<int> repetitions = CascadeIds(*bar, QStringLiteral("Re&petitions"));
    ASSERT_EQ(repetitions, (std::vector<int>{721, 722, 723}));
    struct RepetitionCase {
        // The cases build on each other: 722 goes to two repetitions, 723 is refused and leaves
        // two in place, and 721 goes back to one.
        int command;
        int shown;  // the repetitions after the command
        // With five BY columns two repetitions give 2 to the 5th, 32, and three give 243. The
        // third entry therefore stays greyed whichever repetition is current.
        bool enabled[3];
    } const cases[] = {{722, 2, {true, true, false}}, {723, 2, {true, true, false}}, {721, 1, {true, true, false}}};
    for (const auto& c : cases) {
        // The result is not checked, since one of the commands is meant to be refused. What counts
        // is the number of repetitions afterwards.
        painter.onCommand(c.command);
        EXPECT_EQ(painter.canvas()->GetRepetitions(), c.shown) << c.command;
        for (int i = 0; i < 3; ++i) {
            const ui::CommandUpdate state = StateOf(painter, 721 + i);
            EXPECT_EQ(state.checked, i + 1 == c.shown) << "after " << c.command << ", entry " << 721 + i;
            EXPECT_EQ(state.enabled, c.enabled[i]) << "after " << c.command << ", entry " << 721 + i;
        }
    }

    // Column totals: mode 1 checks neither Always nor Never, also after one was checked.
    painter.canvas()->SetColumnTotalMode(0);
    EXPECT_TRUE(StateOf(painter, 3015).checked);
    // Mode 0 checks 3015 and mode 2 checks 3017. Mode 1 lies between them and has no entry here,
    // so a check left over from the mode before would show.
    painter.canvas()->SetColumnTotalMode(1);
    EXPECT_FALSE(StateOf(painter, 3015).checked);
    EXPECT_FALSE(StateOf(painter, 3017).checked);
}

// Uses real mouse events on the Fields pane and the button bar, so the whole path from the click
// to the written request is covered. The second case latches BY first and expects a sort column.
TEST(PainterWindow, AFieldsDoubleClickAddsAColumnOfTheLatchedVerb)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    // The pane and the button bar are shared by all painters and outlive this one. What the test
    // attaches to them has to be taken off again at its end.
    CPainterListPane* pane = PainterFieldsPane();
    CPainterButtonBar* buttons = PainterButtonBar();
    pane->ShowFields(&painter, painter.fieldList());
    // The list needs a size and has to be visible, because the row positions for the clicks are
    // taken from its layout.
    pane->resize(200, 400);
    pane->show();
    buttons->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
    QListWidget* list = pane->list();
    ASSERT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("TABPAGENO"));
    // Returns -1 for a name that is not listed, which the ASSERT_GE at the call turns into a
    // failure before the row is used.
    auto rowOf = [list](const char* name) {
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text() == QLatin1String(name))
                return row;
        return -1;
    };
    struct Case {
        const char* field;
        int button;  // the verb button latched first, 0 none
        const char* written;
    } const cases[] = {{"RETURNS", 0, "RETURNS"}, {"CITY", CPainterButtonBar::kByButton, "BY CITY"}};
    for (const auto& c : cases) {
        if (c.button != 0) {
            // Enabled as a selected column would leave it, then latched by a click.
            buttons->button(c.button)->SetState(CPainterButton::kUp);
            QTest::mouseClick(buttons->button(c.button), Qt::LeftButton);
        }
        const size_t before = painter.canvas()->DefaultColumns().size();
        const int row = rowOf(c.field);
        ASSERT_GE(row, 0) << c.field;
        list->scrollToItem(list->item(row));
        DoubleClickRow(list, row);
        EXPECT_EQ(painter.canvas()->DefaultColumns().size(), before + 1) << c.field;
        EXPECT_NE(ColumnOf(painter, c.field), nullptr) << c.field;
        EXPECT_TRUE(painter.requestText().contains(QLatin1String(c.written))) << c.field << ":\n"
                                                                              << painter.requestText().toStdString();
    }
    // The last row is TABPAGENO, which is listed like a field but gives no column. The count is
    // taken again because the loop has added two.
    const size_t before = painter.canvas()->DefaultColumns().size();
    const int last = list->count() - 1;
    list->scrollToItem(list->item(last));
    DoubleClickRow(list, last);
    EXPECT_EQ(painter.canvas()->DefaultColumns().size(), before) << "the page number makes no column";
    // The painter is a local object, while the pane lives on. Without this call the pane would
    // keep referring to a painter that has been destroyed.
    pane->ForgetPainter(&painter);
}

// With nothing selected, SelectedItem gives null, but CommandItem still supplies an item that
// takes the commands. The Fonts button has to be enabled in both cases.
TEST(PainterWindow, TheButtonBarFollowsTheSelectedItem)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    CPainterButtonBar* buttons = PainterButtonBar();
    struct Case {
        const char* name;
        CReportItem* item;
        bool fonts;
    } const cases[] = {
        {"a column", ColumnOf(painter, "UNITS"), true},
        {"nothing: the whole report", nullptr, true},
    };
    for (const auto& c : cases) {
        painter.canvas()->SelectItem(c.item);
        EXPECT_EQ(painter.SelectedItem(), c.item) << c.name;
        // The bar is updated by hand from the command item, so the check does not wait for an idle
        // update.
        buttons->UpdateButtons(painter.canvas()->CommandItem());
        EXPECT_EQ(buttons->button(CPainterButtonBar::kFontsButton)->isEnabled(), c.fonts) << c.name;
    }
}

// Command 307 needs two things at once, a sort column selected on the canvas and a computed field
// selected in the pane. The test goes through no field, an ordinary field and a computed one.
TEST(PainterWindow, RecapAddsTheComputedFieldChosenInTheFieldsPaneToTheSortColumn)
{
    Place place;
    Host host;
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    QStringList lines = {QStringLiteral("TABLE FILE SALES"),
                         QStringLiteral("SUM UNITS AND COMPUTE TWICE/I8 = UNITS * 2;"), QStringLiteral("BY REGION"),
                         QStringLiteral("END")};
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("RECAPS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    CPainterListPane* pane = PainterFieldsPane();
    pane->ShowFields(&painter, painter.fieldList());
    QListWidget* list = pane->list();
    // The text is trimmed before the comparison, so blanks around a name in the pane do not
    // matter.
    auto rowOf = [list](const char* name) {
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().trimmed() == QLatin1String(name))
                return row;
        return -1;
    };
    CReportWnd& canvas = *painter.canvas();
    CColumnItem* region = nullptr;
    for (CColumnItem* column : canvas.DefaultColumns())
        if (column->GetFieldName() == QLatin1String("REGION"))
            region = column;
    ASSERT_NE(region, nullptr);
    canvas.SelectItem(region);
    QString before;
    canvas.WriteTableRequest(before);
    // TWICE has to come last. The loop leaves it selected in the pane, and the command sent after
    // the loop uses that selection.
    struct Case {
        const char* selected;  // in the Fields pane; null for nothing
        bool offered;
    } const cases[] = {{nullptr, false}, {"UNITS", false}, {"TWICE", true}};
    for (const Case& c : cases) {
        list->clearSelection();
        if (c.selected != nullptr) {
            ASSERT_GE(rowOf(c.selected), 0) << c.selected;
            list->setCurrentRow(rowOf(c.selected));
        }
        const char* name = c.selected != nullptr ? c.selected : "nothing";
        // State 0 means that the command is offered and 1 that it is greyed.
        EXPECT_EQ(region->GetCommandState(307), c.offered ? 0 : 1) << name;
        if (c.offered)
            continue;
        // Sent although it is greyed: the canvas must refuse by itself and not rely on the menu,
        // so the request has to stay the same.
        canvas.SendCommand(307);
        QString text;
        canvas.WriteTableRequest(text);
        EXPECT_EQ(text, before) << name << ": nothing added";
    }
    canvas.SendCommand(307);
    // The cast is unchecked, which holds because the request has REGION as a BY column. Exactly
    // one RECAP is expected, since the earlier attempts added none.
    ASSERT_EQ(static_cast<CByItem*>(region)->GetRecapList().size(), 1u);
    QString text;
    canvas.WriteTableRequest(text);
    // The line end in front belongs to the expected text: the RECAP has to begin a line of its
    // own.
    EXPECT_TRUE(text.contains(QLatin1String("\r\nRECAP TWICE/I8 = UNITS * 2;"))) << text.toStdString();
    std::vector<std::string> written;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        written.push_back(line.toStdString());
    // The text looking right is not enough, so the engine runs it as well and must accept it
    // without a message.
    const examples::Outcome ran = engine.run(written);
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_TRUE(ran.messages.empty()) << ran.output;
    pane->ForgetPainter(&painter);
}

// The run file and the saved file are produced separately from one canvas. Running both through
// the engine shows that what the user sees with Run is what the saved procedure prints.
TEST(PainterWindow, RunOfAPaintedRequestGivesTheReportOfTheSavedText)
{
    Place place;
    zolva::test::ScratchDir scratch("painter-run-saved");
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    Host host;
    host.saveName = QString::fromStdString((scratch / "REGIONS.zex").string());
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    // A run uses its own style sheet name, zolshell, while a saved file keeps the request's. The
    // style is therefore set to none before either file is written, so that the two reports can be
    // compared.
    ASSERT_TRUE(painter.onCommand(pcmd::kStyleNone));
    Retitle(painter, "UNITS", "Sold");
    painter.Run(false);
    ASSERT_FALSE(painter.lastRunFile().isEmpty());
    ASSERT_TRUE(painter.Save());
    auto toStd = [](const QStringList& in) {
        std::vector<std::string> out;
        for (const QString& line : in)
            out.push_back(line.toStdString());
        return out;
    };
    const examples::Outcome ran = engine.run(toStd(ReadLines(painter.lastRunFile())));
    const examples::Outcome saved = engine.run(toStd(ReadLines(host.saveName)));
    // Two runs that fail alike would have equal outputs. The status, the messages and the search
    // for "Sold" rule that out.
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_TRUE(ran.messages.empty()) << ran.output;
    EXPECT_EQ(ran.output, saved.output);
    EXPECT_NE(ran.output.find("Sold"), std::string::npos) << "the painted title is printed:\n" << ran.output;
}

// Run and Save both validate the request first. On a failure each shows the reason in a box and
// writes no file.
TEST(PainterWindow, ARequestTheCanvasCannotWriteIsNeitherRunNorSaved)
{
    Place place;
    zolva::test::ScratchDir scratch("painter-invalid");
    Host host;
    host.saveName = QString::fromStdString((scratch / "TWO.zex").string());
    QStringList lines = {QStringLiteral("TABLE FILE SALES"), QStringLiteral("BY REGION"), QStringLiteral("END")};
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("TWO"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    // A second command of sort columns only, with no verb column anywhere to repeat.
    painter.canvas()->CreateColumn(2, painter.fieldList()->FindField(QStringLiteral("CITY")), 2);
    // Receives the canvas's own explanation, which must be the text of the box that Save shows
    // below.
    QString why;
    ASSERT_FALSE(painter.canvas()->ValidateRequest(&why));
    const size_t boxes = place.boxes.size();
    painter.Run(false);
    EXPECT_TRUE(painter.lastRunFile().isEmpty()) << "nothing run";
    EXPECT_FALSE(painter.Save());
    EXPECT_FALSE(QFileInfo::exists(host.saveName)) << "nothing written";
    // One box from Run and one from Save, counted from the number before them so that boxes shown
    // while opening do not matter.
    ASSERT_EQ(place.boxes.size(), boxes + 2);
    EXPECT_EQ(place.boxes.back().text, why);
}

// A name has eight characters in these cases: up to five from the painter's file name and a number
// filled up with zeros. SALES leaves three digits, AB leaves six, and LONGERNAME is cut to LONGE.
TEST(PainterWindow, ANewStyleSheetNameIsFreeWhereItIsWritten)
{
    zolva::test::ScratchDir scratch("painter-style-names");
    const QString directory = QString::fromStdString(scratch.path().string());
    struct Case {
        const char* painter;
        // The files are created empty, because their existence alone makes a name taken. With
        // SALES000 and SALES001 present the count goes on to SALES002.
        std::vector<const char*> present;
        const char* name;
    } const cases[] = {
        {"SALES", {}, "SALES000"},
        {"SALES", {"SALES000.sty", "SALES001.sty"}, "SALES002"},
        {"/data/AB.zex", {}, "AB000000"},
        {"LONGERNAME.ZEX", {}, "LONGE000"},
    };
    for (const auto& c : cases) {
        // A new folder for every case, so a file of one case does not use up a name in another.
        zolva::test::ScratchDir place("painter-style-names-case");
        for (const char* file : c.present)
            place.write(file, "");
        EXPECT_EQ(NewStyleSheetName(QString::fromLatin1(c.painter), QString::fromStdString(place.path().string())),
                  QLatin1String(c.name))
            << c.painter;
    }
    EXPECT_EQ(NewStyleSheetName(QStringLiteral("SALES"), directory), QStringLiteral("SALES000"));
}

// Answers the next modal Define dialog: the expression typed, then OK or Cancel.
void AnswerDefineDialog(const QString& expression, bool ok)
{
    // The timer is set before the command that opens the dialog and fires inside the dialog's own
    // event loop, while the command is still waiting. The values are captured by copy because this
    // function has long returned by then.
    QTimer::singleShot(0, [expression, ok] {
        // The cast gives null both when no modal window is up and when it is another kind of
        // dialog, so either is reported as a failure instead of being used.
        auto* dialog = qobject_cast<request::CDefineDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no Define dialog";
            return;
        }
        dialog->expressionEdit()->setPlainText(expression);
        if (ok)
            dialog->OnOK();
        else
            dialog->OnCancel();
    });
}

// The request begins with a condition on the sub-heading and none on the sub-footing, so adding,
// cancelling, changing and removing can be tried on one painter. The written request is examined
// only after all four.
TEST(PainterWindow, TheWhenOfABreakIsEditedInTheDefineDialog)
{
    Place place;
    Host host;
    QStringList lines = {QStringLiteral("TABLE FILE SALES"),       QStringLiteral("SUM UNITS BY REGION"),
                         QStringLiteral("ON REGION SUBHEAD"),      QStringLiteral("\"Region <REGION\""),
                         QStringLiteral("WHEN REGION NE 'WEST';"), QStringLiteral("ON REGION SUBFOOT"),
                         QStringLiteral("\"End of <REGION\""),     QStringLiteral("END")};
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("WHENS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    // A missing column gives a null pointer, which dynamic_cast passes on, so the next line
    // catches that case as well as a column of the wrong kind.
    auto* region = dynamic_cast<CByItem*>(ColumnOf(painter, "REGION"));
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(region->GetSubheadList().size(), 1U);
    ASSERT_EQ(region->GetSubfootList().size(), 1U);
    // The pointers are fetched once and used by all the cases, which holds as long as an edit
    // changes the item in place and does not create a new one.
    CBreakItem* subhead = region->GetSubheadList().front();
    CBreakItem* subfoot = region->GetSubfootList().front();
    struct Case {
        const char* name;
        CBreakItem* item;
        // The condition may be typed bare or as a full WHEN clause. "UNITS GT 100" and "WHEN
        // REGION EQ 'EAST';" both end up with a single WHEN and without the semicolon.
        const char* typed;
        bool ok;
        // The cases run in order, so the cancelled one expects the condition that the first has
        // set.
        const char* condition;  // the item's condition afterwards
    } const cases[] = {
        {"a sub-footing gets one", subfoot, "UNITS GT 100", true, "WHEN UNITS GT 100"},
        {"cancel keeps it", subfoot, "UNITS GT 5", false, "WHEN UNITS GT 100"},
        {"a sub-heading's is changed", subhead, "WHEN REGION EQ 'EAST';", true, "WHEN REGION EQ 'EAST'"},
        {"an empty one removes it", subhead, "", true, ""},
    };
    for (const auto& c : cases) {
        painter.canvas()->SelectItem(c.item);
        // Has to come before the command, which does not return until the dialog is closed.
        AnswerDefineDialog(QString::fromLatin1(c.typed), c.ok);
        EXPECT_TRUE(painter.onCommand(cmd::kWhen)) << c.name;
        EXPECT_EQ(c.item->conditionText().toStdString(), c.condition) << c.name;
    }
    const QString written = painter.requestText();
    // In the request the condition stands on the line after the sub-footing's text and gets its
    // semicolon back.
    EXPECT_TRUE(written.contains(QStringLiteral("\"End of <REGION\"\r\nWHEN UNITS GT 100;"))) << written.toStdString();
    // WEST was in the condition the request was opened with, and EAST in the one that replaced it
    // and was then removed. Finding either would mean that an old condition had survived.
    EXPECT_FALSE(written.contains(QStringLiteral("WEST"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("EAST"))) << written.toStdString();
}

// One menu object is refilled for two kinds of column. The whole list of texts is compared, so
// entries left over from the first column would show at the second.
TEST(PainterWindow, ThePropertiesPopupIsTheSelectedItemsOwn)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    std::unique_ptr<QMenuBar> bar = painter.BuildMenu();
    QMenu* properties = bar->actions()[3]->menu();
    ASSERT_NE(properties, nullptr);
    struct Case {
        const char* name;
        CReportItem* item;
    } const cases[] = {
        {"a SUM column", ColumnOf(painter, "UNITS")},
        {"a BY column", ColumnOf(painter, "REGION")},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.item, nullptr) << c.name;
        painter.canvas()->SelectItem(c.item);
        painter.RebuildPropertiesMenu(*properties);
        QStringList shown, resource;
        for (QAction* action : properties->actions())
            shown << action->text();
        // Looked up through the item's own menu id, so the expectation follows the item and not a
        // list repeated in the test.
        for (const MenuEntry& entry : PopupMenuEntries(c.item->GetPopupMenuId()))
            resource << entry.text;
        EXPECT_EQ(shown, resource) << c.name << " (menu " << c.item->GetPopupMenuId() << ")";
    }
}

// A request that parses but cannot be shown on the canvas has to fail in Open with a single box.
// No canvas is left, the painter is not counted as open and the opener's lines are untouched.
TEST(PainterWindow, ARequestTheCanvasCannotHoldGivesItsMessageAndNoWindow)
{
    Place place;
    Host host;
    struct Case {
        const char* name;
        QStringList lines;
        const char* message;
    } const cases[] = {
        {"ON TABLE SUBFOOT",
         {QStringLiteral("TABLE FILE SALES"), QStringLiteral("SUM UNITS BY REGION"), QStringLiteral("ON TABLE SUBFOOT"),
          QStringLiteral("\"Grand\""), QStringLiteral("END")},
         "On Table Subhead/Subfoot Not Supported"},
        {"a FOR row the rows cannot hold",
         {QStringLiteral("TABLE FILE SALES"), QStringLiteral("SUM UNITS"), QStringLiteral("FOR REGION"),
          QStringLiteral("EAST LABEL E OVER"), QStringLiteral("RECAP SHARE(1,*) = 100 * E;"), QStringLiteral("END")},
         "RECAP SHARE(1,*) is not currently supported in FOR rows."},
    };
    for (const auto& c : cases) {
        // One Place serves both cases, so the boxes of the first are removed before the second is
        // counted.
        place.boxes.clear();
        QStringList lines = c.lines;
        const int open = CQueryWnd::OpenPainterCount();
        {
            CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REFUSED"), QString(), nullptr);
            EXPECT_FALSE(painter.Open()) << c.name;
            EXPECT_EQ(painter.canvas(), nullptr) << c.name;
            // Compared while the refused painter still exists, so the count has to be right
            // without the help of its destructor.
            EXPECT_EQ(CQueryWnd::OpenPainterCount(), open) << c.name;
        }
        EXPECT_EQ(lines, c.lines) << c.name << ": the opener's lines as they were";
        ASSERT_EQ(place.boxes.size(), 1U) << c.name;
        EXPECT_TRUE(place.boxes[0].text.contains(QLatin1String(c.message)))
            << c.name << ": " << place.boxes[0].text.toStdString();
    }
}

// The command is sent twice, once to flip the pane and once to flip it back. Both the menu's check
// and the pane itself have to follow.
TEST(PainterWindow, ViewFieldsShowsAndHidesTheFieldsPane)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    // The pane is shared, so whether it is visible at this point depends on what ran before. The
    // expectations are made relative to that state.
    const bool before = StateOf(painter, pcmd::kFields).checked;
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(painter.onCommand(pcmd::kFields));
        const bool shown = i % 2 == 1 ? !before : before;
        EXPECT_EQ(StateOf(painter, pcmd::kFields).checked, shown) << i;
        EXPECT_EQ(PainterFieldsPane()->isVisible(), shown) << i;
        EXPECT_FALSE(StateOf(painter, pcmd::kFieldsSorted).checked) << "SortedFieldList is off";
    }
    // Leaves the shared pane hidden for whatever test runs next.
    PainterFieldsPane()->hide();
}

// Decides which field of the report a pasted one stands for. A field from the data description has
// to agree in full, while a computed one that is unknown is added to the list.
TEST(PainterWindow, PastedFieldsMatchTheReportsOwn)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    shell::CFileFieldList& fields = *painter.fieldList();
    shell::CZolField* units = fields.FindField(QStringLiteral("UNITS"));
    ASSERT_NE(units, nullptr);
    shell::CZolField sameUnits(*units);
    shell::CZolField otherFormat(*units);
    otherFormat.SetFormat(QStringLiteral("I9"));
    // Has the alias, format and title of UNITS but an empty name, so it agrees with the field in
    // everything except the name.
    shell::CZolField byAlias(QString(), units->GetAliasString(), units->GetFormat(), units->GetTitle(), 0, 0);
    const int count = fields.fields()->GetCount();
    struct Case {
        const char* name;
        const shell::CZolField* pasted;
        shell::CZolField* expected;
    } const cases[] = {
        {"the same field", &sameUnits, units},
        {"the same name, another format", &otherFormat, nullptr},
    };
    // Pointers are compared: the result must be the field of the report's own list and not the
    // pasted copy, even if the two are equal.
    for (const auto& c : cases)
        EXPECT_EQ(painter.MatchPastedField(*c.pasted, false), c.expected) << c.name;
    EXPECT_EQ(painter.MatchPastedField(byAlias, false), nullptr) << "by alias, but not the same field";

    // Computed fields: a new one joins the list once; the same name and expression in another
    // format is that field unless the match is strict.
    const shell::CZolField net(QStringLiteral("NET"), QStringLiteral("D12.2"), QStringLiteral("UNITS - RETURNS"));
    shell::CZolField* added = painter.MatchPastedField(net, false);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(fields.fields()->GetCount(), count + 1);
    // A strict match on the same name, format and expression finds the field added before, so
    // pasting it again does not make the list longer.
    EXPECT_EQ(painter.MatchPastedField(net, true), added);
    const shell::CZolField netWide(QStringLiteral("NET"), QStringLiteral("D15.2"), QStringLiteral("UNITS - RETURNS"));
    EXPECT_EQ(painter.MatchPastedField(netWide, false), added);
    // Strict matching counts the format, so D15.2 does not match the D12.2 field and a second NET
    // is added. The total of count + 2 also shows that the two successful matches in between added
    // nothing.
    shell::CZolField* strictOne = painter.MatchPastedField(netWide, true);
    EXPECT_NE(strictOne, added) << "strict: another format is another field";
    EXPECT_EQ(fields.fields()->GetCount(), count + 2);
}

// The two commands share one ruler. Sending the command of the scale on show hides it, and sending
// the other switches the scale without hiding.
TEST(PainterWindow, RulerAndRulerMetricShowSwitchAndHideTheRulers)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    painter.resize(800, 600);
    painter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&painter));
    struct Case {
        int command;
        // The cases follow one painter: 706 shows inches, 736 switches to metric, 736 hides, 736
        // shows metric again, 706 switches back to inches and 706 hides.
        bool shown, metric;
    } const cases[] = {{706, true, false}, {736, true, true},  {736, false, true},
                       {736, true, true},  {706, true, false}, {706, false, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(painter.onCommand(c.command)) << c.command;
        EXPECT_EQ(painter.rulerShown(), c.shown) << c.command;
        EXPECT_EQ(painter.rulerPane()->isVisible(), c.shown) << c.command;
        // A hidden ruler leaves both entries unchecked, although the painter may still remember
        // the metric scale.
        EXPECT_EQ(StateOf(painter, 706).checked, c.shown && !c.metric) << c.command;
        EXPECT_EQ(StateOf(painter, 736).checked, c.shown && c.metric) << c.command;
        if (c.shown) {
            ASSERT_EQ(painter.rulerPane()->rulers().size(), static_cast<size_t>(painter.canvas()->GetRepetitions()));
            EXPECT_EQ(painter.rulerPane()->rulers().front()->IsMetric(), c.metric) << c.command;
        }
    }
    // At 50 % an inch on the ruler spans half the screen's pixels per inch.
    painter.onCommand(706);
    painter.onCommand(pcmd::kZoom50);
    CRulerWnd* ruler = painter.rulerPane()->rulers().front();
    // Sixteen units make an inch here, so at one half they span 48 pixels on a screen of 96 per
    // inch. Taking the difference of two positions removes the offset at which the ruler starts.
    EXPECT_EQ(ruler->UnitToPixel(16) - ruler->UnitToPixel(0), ruler->screenDpi() / 2);
    // One above the command for a single repetition is the command for two.
    painter.onCommand(pcmd::kRepetitions1 + 1);
    EXPECT_EQ(painter.rulerPane()->rulers().size(), static_cast<size_t>(painter.canvas()->GetRepetitions()))
        << "one ruler over each repetition";
    ::zolva::test::saveShot(painter.grab(), QStringLiteral("painter-rulers-50.png"));
}

// Covers three kinds of commands: settings that switch back and forth, commands that open a modal
// dialog, and Where/If, whose window stays open beside the painter.
TEST(PainterWindow, TheReportsOwnCommandsReachTheCanvasFromTheMenus)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    CReportWnd& canvas = *painter.canvas();
    // Commands that switch a setting of the report: checked after the first, unchecked after the second.
    struct Toggle {
        int command;
        const char* name;
    } const toggles[] = {
        {3014, "Show Row Totals"}, {452, "Output to Printer"}, {453, "Output to Screen"}, {709, "Test Data"}};
    for (const auto& t : toggles) {
        // The first state is read and not assumed, so the test holds for settings that start on as
        // well as for those that start off.
        const bool before = StateOf(painter, t.command).checked;
        EXPECT_TRUE(StateOf(painter, t.command).enabled) << t.name;
        ASSERT_TRUE(painter.onCommand(t.command)) << t.name;
        EXPECT_NE(StateOf(painter, t.command).checked, before) << t.name;
        ASSERT_TRUE(painter.onCommand(t.command)) << t.name;
        EXPECT_EQ(StateOf(painter, t.command).checked, before) << t.name;
    }
    // The two column total commands exclude each other. Always gives mode 0 and clears the check
    // that Never, mode 2, has set.
    ASSERT_TRUE(painter.onCommand(3017));
    EXPECT_EQ(canvas.GetColumnTotalMode(), 2) << "Show Column Totals Never";
    EXPECT_TRUE(StateOf(painter, 3017).checked);
    ASSERT_TRUE(painter.onCommand(3015));
    EXPECT_EQ(canvas.GetColumnTotalMode(), 0) << "Show Column Totals Always";
    EXPECT_FALSE(StateOf(painter, 3017).checked);
    // Commands that open their dialog: enabled, and the dialog comes (it is cancelled here).
    struct Opens {
        int command;
        const char* name;
    } const opens[] = {
        {457, "Page Setup"}, {502, "Retrieval Limits"}, {455, "Images"}, {473, "Global grid"}, {3018, "Hold File"}};
    const auto written = [&canvas] {
        QString text;
        canvas.WriteTableRequest(text);
        return text;
    };
    const QString before = written();
    for (const auto& o : opens) {
        EXPECT_TRUE(StateOf(painter, o.command).enabled) << o.name;
        QString title;
        // Runs inside the dialog's event loop and closes it there; without that the command below
        // would wait for a user. The title stays empty if no modal window came, which the check
        // after the command reports.
        QTimer::singleShot(0, [&title] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                title = dialog->windowTitle();
                if (auto* modal = qobject_cast<QDialog*>(dialog))
                    modal->reject();
            }
        });
        EXPECT_TRUE(painter.onCommand(o.command)) << o.name;
        EXPECT_FALSE(title.isEmpty()) << o.name << ": no dialog came";
        // Compared after every dialog, so a change made before the cancel is blamed on the right
        // one.
        EXPECT_EQ(written(), before) << o.name << ": cancelled, nothing changes";
    }
    // Where/If opens its window beside the painter, and the menu checks it.
    ASSERT_TRUE(painter.onCommand(501));
    EXPECT_TRUE(StateOf(painter, 501).checked) << "Where / If";
}

// The commands 3101 to 3104 stand for PRINT, SUM, BY and ACROSS. With a column selected they
// change that column, and with nothing selected they only set the kind for the next insertion.
TEST(PainterWindow, TheKindCommandsChangeTheSelectedColumnOrTheKindOfTheNextField)
{
    Place place;
    Host host;
    using Kind = bool (*)(const CColumnItem*);
    // The four tests have no captures and so convert to the plain function pointer in Kind. A null
    // column gives false, so a field that has disappeared fails the check without being
    // dereferenced.
    const Kind print = [](const CColumnItem* c) { return dynamic_cast<const CPrintItem*>(c) != nullptr; };
    const Kind sum = [](const CColumnItem* c) { return dynamic_cast<const CSumItem*>(c) != nullptr; };
    const Kind by = [](const CColumnItem* c) { return dynamic_cast<const CByItem*>(c) != nullptr; };
    const Kind across = [](const CColumnItem* c) { return dynamic_cast<const CAcrossItem*>(c) != nullptr; };
    struct Case {
        const char* name;
        const char* field;  // the column selected first, null none
        int command;        // a kind command, or 0 for a click on the button
        int button;
        Kind becomes;
        const char* written;
    } const cases[] = {
        {"SUM to PRINT", "UNITS", 3101, 0, print, "PRINT UNITS"},
        {"SUM to BY", "REVENUE", 3103, 0, by, "BY REVENUE"},
        {"BY to SUM", "REGION", 3102, 0, sum, "SUM REGION"},
        {"SUM to ACROSS", "UNITS", 3104, 0, across, "ACROSS UNITS"},
        {"the BY button on a SUM column", "UNITS", 0, CPainterButtonBar::kByButton, by, "BY UNITS"},
    };
    for (const auto& c : cases) {
        // The painter changes its request in every case, so each starts with a new one on a fresh
        // copy of the lines.
        QStringList lines = kRegions;
        CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
        ASSERT_TRUE(painter.Open()) << c.name;
        painter.canvas()->SelectItem(ColumnOf(painter, c.field));
        if (c.command != 0) {
            EXPECT_TRUE(painter.onCommand(c.command)) << c.name;
        } else {
            CPainterButtonBar* buttons = PainterButtonBar();
            // Brings the bar up to date with the selected column before the click, so that the
            // buttons are in the state a user would find.
            buttons->UpdateButtons(painter.canvas()->CommandItem());
            buttons->show();
            // The click latches the button; the bar sends its command to the active painter.
            QTest::mouseClick(buttons->button(c.button), Qt::LeftButton);
            EXPECT_TRUE(painter.onCommand(barcmd::kVerb)) << c.name;
        }
        // The column is looked up again. Its kind is its C++ class, so a change of kind puts a new
        // object in its place and a pointer taken earlier must not be used.
        EXPECT_TRUE(c.becomes(ColumnOf(painter, c.field))) << c.name;
        EXPECT_TRUE(painter.requestText().contains(QLatin1String(c.written))) << c.name << ":\n"
                                                                              << painter.requestText().toStdString();
        EXPECT_TRUE(painter.IsModified()) << c.name;
    }

    // With nothing selected a kind is the one the next field dropped on the canvas takes.
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    painter.canvas()->SelectItem(nullptr);
    const QString before = painter.requestText();
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_TRUE(painter.onCommand(3101 + kind)) << kind;
        EXPECT_EQ(painter.canvas()->insertionKind, kind);
        // Bit 8 of a command state marks the entry as checked, so only that bit is tested.
        EXPECT_TRUE(painter.canvas()->CommandItem()->GetCommandState(3101 + kind) & 8) << kind << " is checked";
    }
    EXPECT_EQ(painter.requestText(), before) << "no column changed";
    // FOR needs the FOR-row painter, which is off here: nothing changes.
    painter.canvas()->SelectItem(ColumnOf(painter, "UNITS"));
    // The refusal shows twice: the command is reported as not handled, and UNITS is still a SUM
    // column afterwards.
    EXPECT_FALSE(painter.onCommand(3105));
    EXPECT_TRUE(sum(ColumnOf(painter, "UNITS")));
}

// One painter goes through all four cases, so each starts from the setting the one before has
// left. The cancelled one chooses Off and must still find ON in the request.
TEST(PainterWindow, PageNumberSetsWhetherTheReportsPagesAreNumbered)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    struct Case {
        int clicked;  // the choice clicked in the dialog
        int button;   // OK or Cancel
        const char* written;
        // A text that must be absent, so an old setting left beside the new one is noticed. The
        // last case expects no PAGE-NUM at all, since the choice Current writes no line.
        const char* notWritten;
    } const cases[] = {
        {pagenumberids::On, ui::IDOK, "ON TABLE SET PAGE-NUM ON", "PAGE-NUM OFF"},
        {pagenumberids::Off, ui::IDCANCEL, "ON TABLE SET PAGE-NUM ON", "PAGE-NUM OFF"},
        {pagenumberids::Off, ui::IDOK, "ON TABLE SET PAGE-NUM OFF", "PAGE-NUM ON"},
        {pagenumberids::Current, ui::IDOK, "TABLE FILE SALES", "PAGE-NUM"},
    };
    for (const auto& c : cases) {
        bool shown = false;
        // Captures by reference are enough, because onCommand does not return until the dialog is
        // closed, and c and shown live that long. The choice is clicked before the button, which
        // ends the dialog.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CPageNumberDlg*>(QApplication::activeModalWidget());
            shown = dialog != nullptr;
            if (dialog == nullptr)
                return;
            QTest::mouseClick(dialog->control(c.clicked), Qt::LeftButton, {}, QPoint(8, 8));
            QTest::mouseClick(dialog->control(c.button), Qt::LeftButton);
        });
        EXPECT_TRUE(painter.onCommand(3117));
        // Without this check the cancelled case would pass even if no dialog had appeared.
        EXPECT_TRUE(shown) << c.clicked;
        EXPECT_TRUE(painter.requestText().contains(QLatin1String(c.written))) << c.clicked << "/" << c.button << ":\n"
                                                                              << painter.requestText().toStdString();
        EXPECT_FALSE(painter.requestText().contains(QLatin1String(c.notWritten))) << c.clicked << "/" << c.button;
    }
}

}  // namespace
}  // namespace zolva::painter
