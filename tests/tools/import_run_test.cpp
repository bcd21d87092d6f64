// The Import dialog's command run by the engine program: a worksheet written by gnumeric's
// ssconvert from a CSV file is imported, and a report on the import shows the CSV's values; a
// second import of the same name asks before it overwrites.
#include "shell/command_dialogs_forms.h"
#include "shell/generated_procedure.h"

#include "tests/shell/shell_test_place.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"
#include "tests/tools/tool_test_owner.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace sh = zolva::shell;

namespace {

// The test goes the whole way: CSV to worksheet, worksheet to a command through the dialog,
// command to a procedure, and the procedure through the engine. The values in the report are
// compared with those in the CSV.
TEST(ImportRun, AWorksheetImportReportsTheCsvsValues)
{
    // The worksheet is made by an outside program. A machine without it skips the test, since
    // nothing in the import could be judged there.
    if (QStandardPaths::findExecutable(QStringLiteral("ssconvert")).isEmpty())
        ZOLVA_SKIP_MISSING() << "ssconvert is not installed";
    ShellTestPlace place;
    testApp();
    zolva::test::ScratchDir folder("import-run");
    // One row of labels and two of data in three columns, which is the range A1..C3 with 1 label
    // row typed into the dialog below.
    folder.write("parts.csv", "CODE,QTY,PRICE\nA1,5,2.50\nB2,7,1.25\n");
    const QString dir = QString::fromStdString(folder.str());
    QProcess convert;
    convert.setWorkingDirectory(dir);
    convert.start(QStringLiteral("ssconvert"), {QStringLiteral("parts.csv"), QStringLiteral("parts.xls")});
    ASSERT_TRUE(convert.waitForFinished(60000));
    ASSERT_TRUE(std::filesystem::exists(folder / "parts.xls"));

    // The dialog is given a bare file name, so the folder is made the current one. That setting
    // belongs to the whole process and is put back once the dialog is gone.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir);
    QString command;
    {
        sh::CommandDialogs dialogs;
        sh::CImportDlg dialog(nullptr, &command, &dialogs);
        dialog.show();
        zolva::test::settle();
        QTest::keyClicks(dialog.fileEdit(), QStringLiteral("parts.xls"));
        QTest::keyClicks(dialog.outputEdit(), QStringLiteral("PARTS"));
        QTest::keyClicks(dialog.rangeEdit(), QStringLiteral("A1..C3"));
        QTest::keyClicks(dialog.labelsEdit(), QStringLiteral("1"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        zolva::test::settle();
    }
    QDir::setCurrent(old);
    // The command is compared to the letter, with the two blanks before RANGE and the carriage
    // return before END. OVERWRITE is present even though the name is new.
    ASSERT_EQ(command, QStringLiteral("IMPORT parts.xls AS PARTS OVERWRITE  RANGE A1..C3 LABELS 1\r\nEND"));
    // The command becomes the lines of a procedure, and a report on the imported file is added to
    // them so that a single run does both.
    QStringList lines = sh::importProcedure(command).lines;
    lines << QStringLiteral("TABLE FILE PARTS") << QStringLiteral("PRINT CODE QTY PRICE") << QStringLiteral("END");
    folder.write("run.zex", lines.join(u'\n').toStdString() + "\n");
    QProcess engine;
    engine.setWorkingDirectory(dir);
    engine.start(QStringLiteral(ZOLVA_BINDIR "/zavize"), {QStringLiteral("run")});
    ASSERT_TRUE(engine.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(engine.readAllStandardOutput());
    EXPECT_EQ(engine.exitCode(), 0) << QString::fromLocal8Bit(engine.readAllStandardError()).toStdString();
    QStringList rows;
    for (const QString& line : out.split(u'\n')) {
        // Runs of blanks between the columns become one, so the column widths of the report do not
        // matter. The blank after A1 and B2 keeps out words that merely begin that way.
        const QString row = line.simplified();
        if (row.startsWith(QLatin1StringView("A1 ")) || row.startsWith(QLatin1StringView("B2 ")))
            rows << row;
    }
    EXPECT_EQ(rows, (QStringList{"A1 5 2.50", "B2 7 1.25"})) << out.toStdString();

    // The description exists now: the next import of the name asks first.
    std::vector<zolva::ui::MessageBoxRequest> asked;
    // The answer is No to every question, and each request is kept so that its number and text can
    // be checked.
    const auto oldHandler = zolva::ui::setMessageBoxHandler([&](const zolva::ui::MessageBoxRequest& request) {
        asked.push_back(request);
        return zolva::ui::IDNO;
    });
    QDir::setCurrent(dir);
    {
        QString again;
        sh::CommandDialogs dialogs;
        sh::CImportDlg dialog(nullptr, &again, &dialogs);
        dialog.show();
        zolva::test::settle();
        QTest::keyClicks(dialog.fileEdit(), QStringLiteral("parts.xls"));
        QTest::keyClicks(dialog.outputEdit(), QStringLiteral("PARTS"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        zolva::test::settle();
        // After No the dialog hands back no command, so there is nothing to run and the first
        // import stays.
        EXPECT_TRUE(again.isEmpty());
    }
    QDir::setCurrent(old);
    zolva::ui::setMessageBoxHandler(oldHandler);
    // Checked with ASSERT because the next line takes the first element.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("PARTS.MAS")));
}

}  // namespace
