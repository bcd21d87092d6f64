// A report as the workbench names and prints it: its window titled by the procedure, Ctrl+P
// into the PDF file the dialog proposes when there is no printer queue, on the paper of
// ZAVIZE.INI [Printer]; the engine's report-file line reaches neither the session nor the shell.
#include "platform/engineif/engine_process.h"
#include "platform/engineif/print_target.h"
#include "platform/engineif/report_window.h"
#include "platform/ui/message_box.h"
#include "test_app.h"
#include "tests/platform/ui/file_dialog_answer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zolva;
using namespace zolva::engineif;
using zolva::engineif::testing::RecordingApplication;
using zolva::engineif::testing::waitUntil;

namespace {

// waitForFinished is false both for a program that did not start and for one still running after
// 30 seconds. Both give empty text, in which the callers' checks for a page size or a page's words
// then fail.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A Windows directory of the test's own (ZAVIZE.INI as given), and the working directory in it.
class ReportPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("ZOLVA_WINDIR", dir.path().toUtf8());
        // Kept before the change below: TearDown goes back to it before dir is destroyed, so that
        // no later test stands in a deleted folder.
        oldDirectory = QDir::currentPath();
        QDir(dir.path()).mkdir("work");
        QDir::setCurrent(dir.filePath("work"));
        // Answers each message box with OK and keeps its text, since a real box would wait for a
        // user. The handler holds a pointer to this fixture, so TearDown must put the old one back
        // before the fixture is gone.
        oldBoxes = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            boxes << request.text;
            return ui::IDOK;
        });
    }
    void TearDown() override
    {
        QDir::setCurrent(oldDirectory);
        ui::setMessageBoxHandler(oldBoxes);
        qunsetenv("ZOLVA_WINDIR");
    }
    // Opening with WriteOnly empties the file, so each case's settings replace those before; an
    // empty text leaves a file without a [Printer] section.
    void writeIni(const QByteArray& text)
    {
        QFile ini(dir.filePath("ZAVIZE.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(text);
    }

    QTemporaryDir dir;
    QString oldDirectory;
    QStringList boxes;
    ui::MessageBoxHandler oldBoxes;
};

TEST_F(ReportPrintTest, CtrlPWritesTheReportIntoAPdfOnThePaperOfThePrinterSettings)
{
    if (hasPrinterQueue())
        GTEST_SKIP() << "this machine has a printer queue: Ctrl+P shows the print dialog";
    struct Case {
        const char* what;
        QByteArray ini;
        const char* pageSize;  // as pdfinfo gives it
    };
    // Sizes are in points, 72 to the inch: Letter, 8.5 by 11 inches, is 612 by 792, and Legal, 14
    // inches long, 1008. Landscape puts the longer side first. The unknown code 999 falls back to
    // Letter.
    const Case cases[] = {
        {"no [Printer]: Letter, upright", "", "612 x 792 pts"},
        {"A4 landscape", "[Printer]\nPaperSize=9\nOrientation=2\n", "842 x 595 pts"},
        {"Legal, upright", "[Printer]\nPaperSize=5\n", "612 x 1008 pts"},
        {"a paper code not known", "[Printer]\nPaperSize=999\nOrientation=1\n", "612 x 792 pts"},
    };
    // The engine's viewer file: its lines before the first page, then two pages.
    const QString reportFile = dir.filePath("report-abc123");
    {
        QFile file(reportFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A form feed opens each page, so the lines ahead of the first one belong to no page: the
        // PDF must have two pages, not three, and hold none of those lines.
        file.write(
            "\n DEFAULT FILEDEF ISSUED FOR SALES FTM *\n RECORDS=       432  LINES=       260\n\n"
            "\f PAGE     1\n\n EAST    DUNMORE BAY   A11   185   971.25\n"
            "\f PAGE     2\n\n TOTAL                      5,171   25,160.70\n");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings change between cases within one process, so each print has to go by the
        // file as it stands now.
        writeIni(c.ini);
        ReportWindow window;
        window.setReportName(QStringLiteral("REGIONS"));
        ASSERT_TRUE(window.openFile(reportFile));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Report - REGIONS"));
        QStringList said;
        QObject::connect(&window, &ReportWindow::printed, [&](const QString& message) { said << message; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString pdf = dir.filePath("out.pdf");
        // The PDF of the case before would satisfy the exists check below, so it goes first.
        QFile::remove(pdf);
        // Must be in place before the key press: the checks after it wait for nothing, so dialog,
        // printing and message have to be done when keyClick returns.
        FileDialogAnswers answer({pdf});
        QTest::keyClick(window.view(), Qt::Key_P, Qt::ControlModifier);
        ASSERT_EQ(answer.seen().size(), 1u);
        // The proposal is built from the report's name and the working directory, while the answer
        // given is another path; the file must then appear at the answered one.
        EXPECT_EQ(answer.seen()[0].proposed, QDir::current().absoluteFilePath("REGIONS.pdf"))
            << "the report's name, here";
        ASSERT_TRUE(QFile::exists(pdf));
        EXPECT_EQ(said, QStringList{"Printed to " + pdf});
        const QString info = run("pdfinfo", {pdf});
        EXPECT_TRUE(info.contains(
            QRegularExpression(QStringLiteral("Page size:\\s+") + QRegularExpression::escape(c.pageSize))))
            << info.toStdString();
        // The line end in the pattern keeps a count such as 20 from passing as 2.
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
        // "-l 1" stops after the first page and "-" sends the text to standard output, which run
        // gives back.
        const QString first = run("pdftotext", {"-l", "1", pdf, "-"});
        EXPECT_TRUE(first.contains("PAGE") && first.contains("DUNMORE BAY")) << "page 1 holds the report";
        EXPECT_FALSE(first.contains("DEFAULT FILEDEF") || first.contains("RECORDS=")) << first.toStdString();
    }
    // The boxes are gathered over all the cases, so one shown in any of them fails here with its
    // text.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(ReportPrintTest, AReportWindowIsTitledByTheProcedureThatRan)
{
    RecordingApplication application;
    setShellApplication(&application);
    EngineProcess engine;
    engine.setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
    engine.setShellArguments({});
    QStringList reports;
    QObject::connect(&engine, &EngineProcess::reportReady, [&](const QString& path) { reports << path; });
    int dones = 0;
    QObject::connect(&engine, &EngineProcess::engineDone, [&](int) { ++dones; });
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(engine.setSearchPath(QStringLiteral(ZOLVA_EXAMPLES)));
    const QString regions = QStringLiteral(ZOLVA_EXAMPLES "/REGIONS.ZEX");
    struct Case {
        const char* what;
        // Called in the loop and not when the table is built, so that each request is sent only
        // after the one before is done.
        std::function<bool()> send;
        QString title;
    };
    // A file's title is its name without folder and extension, and for EX without the arguments
    // too. A title handed to runFile goes before the file's name, and a command that names no file
    // keeps its own text.
    const Case cases[] = {
        {"a procedure file by its path", [&] { return engine.runFile(regions); }, "REGIONS"},
        {"a generated procedure with the title it runs under",
         [&] { return engine.runFile(regions, QStringLiteral("PRICES")); }, "PRICES"},
        {"EX typed with the path and arguments", [&] { return engine.keyboardCommand("EX " + regions + " A=1"); },
         "REGIONS"},
        {"lines named by their file", [&] { return engine.runLines({"-TYPE x"}, "/x/y/SALES.ZEX"); }, "SALES"},
        {"another command as typed", [&] { return engine.keyboardCommand("-TYPE typed"); }, "-TYPE typed"},
    };
    // Waits until no request is left from the start and the search path, whose end could otherwise
    // be taken for that of the first case.
    ASSERT_TRUE(waitUntil([&] { return engine.runningRequest().isEmpty(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before sending, so that an engineDone that comes while send is still running
        // counts as well.
        const int before = dones;
        ASSERT_TRUE(c.send());
        // Checked before the wait, while the title still belongs to the request just sent.
        EXPECT_EQ(engine.runningRequest(), c.title);
        ASSERT_TRUE(waitUntil([&] { return dones > before; }));
    }
    // The report files were said to the workbench, and never as a line of the session or the shell.
    EXPECT_EQ(reports.size(), 3);
    // No report window took these files over, so the test removes them itself.
    for (const QString& report : reports)
        QFile::remove(report);
    for (const QString& line : engine.sessionLines() + application.lines)
        EXPECT_FALSE(line.contains("REPORT FILE")) << line.toStdString();
    // The application is a local of this test, so the shell must let go of it before it is
    // destroyed.
    setShellApplication(nullptr);
}

}  // namespace
