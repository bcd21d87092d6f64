// The Query Subjects dialog's procedure run by the engine program: FDT of a file in another
// folder answers, and the engine is back in its own folder afterwards.
#include "shell/command_dialogs_forms.h"
#include "shell/generated_procedure.h"

#include "tests/shell/shell_test_place.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/tool_test_owner.h"

#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace sh = zolva::shell;

namespace {

// The dialog writes its answer into result, queryProcedure turns that into procedure lines, and
// the engine runs them as q.zex. SALES lies only in "here" and PRODUCTS only in "there other", so
// both parts can answer only if the engine goes to the other folder and returns.
TEST(QueryRun, AFileInAnotherFolderIsDescribedAndTheEngineComesBack)
{
    ShellTestPlace place;
    testApp();
    zolva::test::ScratchDir folder("query-run");
    std::filesystem::create_directories(folder / "here");
    // The blank in this name sends a path with a space through the dialog, the generated lines and
    // the engine.
    std::filesystem::create_directories(folder / "there other");
    for (const char* name : {"SALES.MAS", "SALES.FTM"})
        std::filesystem::copy_file(std::filesystem::path(ZOLVA_EXAMPLES) / name, folder / "here" / name);
    for (const char* name : {"PRODUCTS.MAS", "PRODUCTS.FTM"})
        std::filesystem::copy_file(std::filesystem::path(ZOLVA_EXAMPLES) / name, folder / "there other" / name);
    const QString here = QString::fromStdString((folder / "here").string());

    const QString old = QDir::currentPath();
    QDir::setCurrent(here);
    // Declared outside the block because the dialog fills it through a pointer and it is read
    // after the dialog is gone.
    sh::CommandDialogs::QuerySubjects result;
    {
        ChooseOneFile dialogs(QString::fromStdString((folder / "there other" / "PRODUCTS.MAS").string()));
        sh::CQuerySubjectsDlg dialog(nullptr, &result, &dialogs);
        dialog.show();
        zolva::test::settle();
        dialog.list()->setCurrentItem(dialog.list()->findItems(QStringLiteral("FDT"), Qt::MatchExactly).front());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        zolva::test::settle();
    }
    // Put back before the first ASSERT, which would leave the test at once and keep the process in
    // the scratch folder.
    QDir::setCurrent(old);
    ASSERT_EQ(result.query, QStringLiteral("? FDT PRODUCTS"));
    // The query text holds only the bare name PRODUCTS; where the file lies travels in the three
    // other values.
    const sh::ProcedureLines procedure =
        sh::queryProcedure(result.query, result.directory, result.drive, result.folder);
    ASSERT_TRUE(procedure) << procedure.error.toStdString();
    // A report after the query reads SALES, which only the engine's own folder has.
    const QStringList lines = procedure.lines + QStringList{"TABLE FILE SALES", "SUM UNITS", "END"};
    folder.write("here/q.zex", lines.join(u'\n').toStdString() + "\n");
    QProcess engine;
    // Needed because the test's own directory has been restored by now; the engine finds q in the
    // folder it starts in.
    engine.setWorkingDirectory(here);
    engine.start(QStringLiteral(ZOLVA_BINDIR "/zavize"), {QStringLiteral("q")});
    ASSERT_TRUE(engine.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(engine.readAllStandardOutput());
    EXPECT_EQ(engine.exitCode(), 0) << QString::fromLocal8Bit(engine.readAllStandardError()).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("FILE PRODUCTS"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("PROD_CODE"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("17009"))) << out.toStdString();
}

}  // namespace
