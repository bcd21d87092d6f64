// The painter window against a stand-in document host: open, modified, close, Run, Save and
// Save As, with the files they write read back.
#include "painter/painter_window.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"
#include "request/table_request.h"
#include "shell/generated_procedure.h"
#include "shell/shell_object.h"
#include "tests/support/qt_app.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include <QFile>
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

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList out = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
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
    int Confirm(std::int16_t, QWidget*, shell::CShellObject*, unsigned) override
    {
        ++confirms;
        return answer;
    }
    QString GetPath() const override { return application; }
    bool CanGetToolFileName() override { return !saveName.isEmpty(); }
    bool GetToolFileName(shell::CShellObject*, QString& fullName) override
    {
        fullName = saveName;
        return true;
    }
    bool CanPromptFileName() override { return true; }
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
    bool GetHeaderLines(QString& text) override
    {
        text = header;
        return !header.isEmpty();
    }

    int answer = ui::IDNO;
    int confirms = 0, closing = 0, closed = 0;
    QString application, saveName, newName, renamed, header;
};

// ZOLPATH along the sample application and every box collected.
class Place {
public:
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
    std::vector<ui::MessageBoxRequest> boxes;
    int answer = ui::IDOK;

private:
    ui::MessageBoxHandler previous_;
};

const QStringList kRegions = {
    QStringLiteral("TABLE FILE SALES"),
    QStringLiteral("HEADING CENTER"),
    QStringLiteral("\"Sales by region\""),
    QStringLiteral("SUM UNITS AND REVENUE"),
    QStringLiteral("BY REGION SUB-TOTAL"),
    QStringLiteral("ON TABLE SET STYLE REGIONS"),
    QStringLiteral("END"),
};

TEST(PainterWindow, OpensAParsedRequestAndAsksBeforeClosingAChange)
{
    Place place;
    Host host;
    QStringList lines = kRegions;
    auto* painter = new CQueryWnd(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter->Open());
    EXPECT_TRUE(painter->IsParsed());
    EXPECT_TRUE(painter->headingCenter());
    EXPECT_FALSE(painter->IsModified()) << "the style name is set: nothing changed";
    EXPECT_TRUE(painter->CanClose());
    EXPECT_EQ(host.confirms, 0);

    painter->SetProcedurePaneText(
        painter->ProcedurePaneText().replace(QStringLiteral("UNITS"), QStringLiteral("UNITS AS 'Sold'")));
    EXPECT_TRUE(painter->IsModified());
    struct Case {
        int answer;
        bool closes;
    } const cases[] = {{ui::IDCANCEL, false}, {ui::IDNO, true}, {ui::IDYES, true}};
    for (const auto& c : cases) {
        host.answer = c.answer;
        EXPECT_EQ(painter->CanClose(), c.closes) << c.answer;
    }
    EXPECT_EQ(host.confirms, 3);
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("UNITS AS 'Sold'"))) << "Yes keeps the pane's lines";
    QPointer<CQueryWnd> watched(painter);
    painter->Close();
    EXPECT_EQ(host.closing, 1);
    EXPECT_EQ(host.closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "a closed painter goes";
}

TEST(PainterWindow, ARequestWithoutAStyleSheetIsNotModifiedUntilItsTextChanges)
{
    Place place;
    Host host;
    QStringList lines = {QStringLiteral("TABLE FILE SALES"), QStringLiteral("PRINT UNITS"), QStringLiteral("END")};
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("UNITS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    ASSERT_TRUE(painter.request()->GetName().isEmpty());
    EXPECT_FALSE(painter.IsModified()) << "an empty style name alone is no change";
    painter.SetProcedurePaneText(painter.ProcedurePaneText() + QStringLiteral("\r\n-* note"));
    EXPECT_TRUE(painter.IsModified());
}

TEST(PainterWindow, ANewRequestAsksForItsDataDescriptionAndCancelOpensNothing)
{
    Place place;
    Host host;
    std::vector<QString> asked;
    std::optional<QString> answer;
    DataDescriptionChooser previous = SetFileDescriptionChooser([&](QWidget*, const QString& application) {
        asked.push_back(application);
        return answer;
    });
    QStringList lines = {QStringLiteral("TABLE FILE")};
    {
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
        host.answer = ui::IDNO;
        EXPECT_TRUE(painter.CanClose());
    }
    EXPECT_TRUE(lines.isEmpty()) << "a new request closed with No leaves no lines behind";
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("SALES.QSN"), QStringLiteral("SALES.QSN")}));
    SetFileDescriptionChooser(std::move(previous));
}

TEST(PainterWindow, RunWritesTheGeneratedProcedureOfEachMode)
{
    Place place;
    Host host;
    host.header = QStringLiteral("-* header");
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    // The user's own lines in the pane: a heading that mentions the style words, a word that
    // begins with END, and an empty line.
    painter.SetProcedurePaneText(
        painter.ProcedurePaneText()
            .replace(QStringLiteral("HEADING CENTER\r\n"),
                     QStringLiteral("HEADING CENTER\r\n\"Heading on TABLE SET STYLE words\"\r\nENDING\r\n"))
            .replace(QStringLiteral("\r\nEND"), QStringLiteral("\r\n\r\nEND")));
    struct Case {
        const char* name;
        bool remote;
        int middleware;
        QStringList expected;
        QStringList link;
    } const cases[] = {
        {"local",
         false,
         0,
         QStringList{QStringLiteral("-* header")} + kRegions.mid(0, 2) +
             QStringList{QStringLiteral("\"Heading on TABLE SET STYLE words\""), QStringLiteral("ENDING")} +
             kRegions.mid(2),
         {}},
        {"middleware",
         true,
         1,
         {QStringLiteral("-* header"), QStringLiteral("-REMOTE BEGIN"), QStringLiteral("TABLE FILE SALES"),
          QStringLiteral("HEADING CENTER"), QStringLiteral("\"Heading on TABLE SET STYLE words\""),
          QStringLiteral("ENDING"), QStringLiteral("\"Sales by region\""), QStringLiteral("SUM UNITS AND REVENUE"),
          QStringLiteral("BY REGION SUB-TOTAL"), QStringLiteral("ON TABLE SET WIDTH 320"), QStringLiteral("END"),
          QStringLiteral("-REMOTE END")},
         {}},
        {"host link",
         true,
         0,
         {QStringLiteral("-* header"), QStringLiteral("TABLE FILE SALES"), QStringLiteral("HEADING CENTER"),
          QStringLiteral("\"Heading on TABLE SET STYLE words\""), QStringLiteral("ENDING"),
          QStringLiteral("\"Sales by region\""), QStringLiteral("SUM UNITS AND REVENUE"),
          QStringLiteral("BY REGION SUB-TOTAL"), QStringLiteral("ON TABLE SET WIDTH 320"), QStringLiteral("END")},
         {QStringLiteral("LINK TALK")}},
    };
    for (const auto& c : cases) {
        painter.SetRemoteAnswers(c.middleware, 0);
        painter.Run(c.remote);
        ASSERT_FALSE(painter.lastRunFile().isEmpty()) << c.name;
        const QString directory = QFileInfo(painter.lastRunFile()).absolutePath();
        EXPECT_EQ(QFileInfo(painter.lastRunFile()).fileName(), QStringLiteral("ZOLTOOL1.ZEX")) << c.name;
        const QString requestFile =
            QDir(directory).filePath(c.link.isEmpty() ? QStringLiteral("ZOLTOOL1.ZEX") : QStringLiteral("VORTELL.ZEX"));
        EXPECT_EQ(ReadLines(requestFile), c.expected) << c.name;
        if (!c.link.isEmpty()) {
            EXPECT_EQ(ReadLines(painter.lastRunFile()), c.link) << c.name;
        }
        EXPECT_NE(directory, QDir::currentPath()) << c.name;
    }
    EXPECT_FALSE(lines.contains(QString())) << "empty pane lines do not reach the request";
}

TEST(PainterWindow, SaveWritesTheProcedureAndAFailedSaveChangesNothing)
{
    Place place;
    zolva::test::ScratchDir scratch("painter-save");
    Host host;
    host.saveName = QString::fromStdString((scratch / "REGIONS.zex").string());
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), QString(), nullptr);
    ASSERT_TRUE(painter.Open());
    painter.SetProcedurePaneText(
        painter.ProcedurePaneText().replace(QStringLiteral("REVENUE"), QStringLiteral("REVENUE AS 'Dollars'")));
    ASSERT_TRUE(painter.Save());
    EXPECT_EQ(ReadLines(host.saveName).join(u'\n').count(QStringLiteral("AS 'Dollars'")), 1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString((scratch / "REGIONS.sty").string())))
        << "the style sheet beside it";
    EXPECT_FALSE(painter.IsModified());

    // A folder that cannot be written (a file stands where it would be, which holds for root
    // too): a box, no file, and the painter still modified.
    const std::filesystem::path locked = scratch.write("locked", "not a folder");
    host.saveName = QString::fromStdString((locked / "REGIONS.zex").string());
    const QStringList before = lines;
    painter.SetProcedurePaneText(painter.ProcedurePaneText() + QStringLiteral("\r\n-* more"));
    const bool saved = painter.Save();
    const bool written = QFileInfo::exists(host.saveName);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(lines, before) << "the procedure is as it was";
    EXPECT_TRUE(painter.IsModified());
    ASSERT_FALSE(place.boxes.empty());
    EXPECT_TRUE(place.boxes.back().text.contains(QStringLiteral("cannot be written")));
}

TEST(PainterWindow, SaveAsAddsTheProcedureToTheApplication)
{
    Place place;
    zolva::test::ScratchDir scratch("painter-saveas");
    const std::filesystem::path app = scratch / "TRIAL.QSN";
    {
        std::ofstream out(app);
        out << "ZOLVA APPLICATION 1\nCOMMENT \"trial\"\nZOLPATH \"\"\nZOLEX \"\"\nZOLDATA \"\"\n"
               "TASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nDATA \"SALES.MAS\"\nEND\n";
    }
    Host host;
    host.application = QString::fromStdString(app.string());
    host.newName = QStringLiteral("NEWREP");
    QStringList lines = kRegions;
    CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("REGIONS"), host.application, nullptr);
    ASSERT_TRUE(painter.Open());
    painter.SaveAs();
    EXPECT_EQ(host.renamed, QStringLiteral("NEWREP.zex"));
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
    painter.SetProcedurePaneText(painter.ProcedurePaneText() + QStringLiteral("\r\n-* more"));
    painter.SaveAs();
    ASSERT_FALSE(place.boxes.empty());
    // The question's text belongs to the workbench's string table, which this test does not load.
    EXPECT_EQ(place.boxes.back().style & ui::MB_TYPEMASK, ui::MB_YESNOCANCEL);
    EXPECT_FALSE(ReadLines(found).contains(QStringLiteral("-* more")));
}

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
        host.saveName = c.saves ? QStringLiteral("/nowhere/REGIONS.zex") : QString();
        SetForRowPainterEnabled(c.matrix);
        std::unique_ptr<QMenuBar> bar = painter.BuildMenu();
        QStringList titles;
        for (QAction* action : bar->actions())
            titles << action->text();
        EXPECT_EQ(titles.join(u'|').toStdString(),
                  "&File|&Edit|&Insert|&Properties|&Report|Record &Selection|&Layout|&View|&Window|&Help")
            << c.name;
        QStringList file, view;
        for (QAction* action : bar->actions()[0]->menu()->actions())
            file << QString::number(ui::commandIdOf(action));
        for (QAction* action : bar->actions()[7]->menu()->actions())
            view << QString::number(ui::commandIdOf(action));
        EXPECT_EQ(file.contains(QStringLiteral("20493")), c.saves) << c.name;
        EXPECT_TRUE(file.contains(QStringLiteral("20495"))) << c.name;
        EXPECT_EQ(view.contains(QStringLiteral("710")), c.matrix) << c.name;
    }
    SetForRowPainterEnabled(false);
    ui::CommandUpdate remote;
    remote.id = pcmd::kRunRemote;
    ASSERT_TRUE(painter.onUpdateCommand(remote));
    EXPECT_FALSE(remote.enabled) << "no middleware and no host link: Run Remote is greyed";
    painter.SetRemoteAnswers(1, 0);
    ASSERT_TRUE(painter.onUpdateCommand(remote));
    EXPECT_TRUE(remote.enabled);

    // Heading Center through the window's command and its check.
    ui::CommandUpdate center;
    center.id = 3045;
    painter.onUpdateCommand(center);
    EXPECT_TRUE(center.checked);
    EXPECT_TRUE(painter.onCommand(3045));
    painter.onUpdateCommand(center);
    EXPECT_FALSE(center.checked);

    painter.resize(640, 420);
    painter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&painter));
    ::zolva::test::saveShot(painter.grab(), QStringLiteral("painter-window.png"));
    std::unique_ptr<QMenuBar> bar = painter.BuildMenu();
    bar->resize(640, 30);
    ::zolva::test::saveShot(bar->grab(), QStringLiteral("painter-menu-bar.png"));
    QMenu* insert = bar->actions()[2]->menu();
    insert->adjustSize();
    ::zolva::test::saveShot(insert->grab(), QStringLiteral("painter-insert-menu.png"));
}

}  // namespace
}  // namespace zolva::painter
