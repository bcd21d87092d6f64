// The choosers of a procedure, a master file and a file description: where they open, when OK
// may be pressed, what they answer, and the description shown for a chosen master file.
#include "tests/support/qt_app.h"
#include "datatools/datatools_tools.h"
#include "datatools/file_choosers.h"

#include "platform/engineif/czolapp.h"
#include "shell/shell_settings.h"
#include "shell/tool_launchers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using zolva::datatools::CNewMasterPickDlg;
using zolva::datatools::CNewProcDlg;
using zolva::datatools::CProcChooserDlg;

using zolva::shell::CShellSettings;
using zolva::shell::setShellSettings;

namespace {

// Drives the three choosers through their own modal loops and checks what they answer. The fixture
// registers its settings object for the length of each test, and application() builds the folder
// and the application file the dialogs open on. Most tests hand run() a set of checks and key
// presses that execute while the dialog shows, then read the return code, the name and, for a
// master, the suffix. The last test goes through the registered chooser instead and has to find
// the dialog itself.
class FileChoosersTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so the registered pointer refers to a built object.
    // The destructor withdraws it before the members go.
    FileChoosersTest() { setShellSettings(&settings); }
    ~FileChoosersTest() override { setShellSettings(nullptr); }

    // SALES.QSN in its folder with the listed procedures and masters, and further files on disk.
    QString application(const QStringList& tasks, const QStringList& data, const QStringList& onDisk)
    {
        // Opening for writing creates the file. It stays empty, since only its name is needed for
        // the lists.
        for (const QString& file : onDisk) {
            QFile out(dir.filePath(file));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        }
        zolva::engineif::ApplicationFileContent content;
        content.zolvaOrigin = dir.path();
        content.tasks = tasks;
        content.data = data;
        const QString path = dir.filePath(QStringLiteral("SALES.QSN"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The text reaches the disk when out is closed on return, so the path handed back names a
        // complete file.
        out.write(zolva::engineif::formatApplicationFile(content).toLatin1());
        return path;
    }
    // Runs the dialog and acts on it once it shows; answers DoModal's result.
    template <typename Dialog>
    int run(Dialog& dialog, std::function<void(Dialog&)> act)
    {
        // Queued before DoModal because that call blocks until the dialog ends; the shot fires
        // inside its event loop. The captured references stay valid, as run() is still waiting
        // there. The action has to close the dialog, or DoModal does not return.
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        return dialog.DoModal();
    }

    QTemporaryDir dir;
    CShellSettings settings{"ZAVIZE.INI", false};
};

TEST_F(FileChoosersTest, TheNewProcedureChooserOpensOnThePathWithoutProceduresAndTakesATypedName)
{
    CNewProcDlg dialog(application({}, {}, {"A.ZEX", "B.ZEX"}), QStringLiteral("New"), 20576);
    const int result = run<CNewProcDlg>(dialog, [](CNewProcDlg& d) {
        EXPECT_TRUE(d.pathRadio()->isChecked());
        EXPECT_TRUE(d.appListRadio()->text().endsWith(QStringLiteral("SALES")));
        EXPECT_EQ(d.list()->count(), 2);
        EXPECT_FALSE(d.okButton()->isEnabled());
        EXPECT_EQ(d.nameEdit()->maxLength(), 8);
        d.list()->setCurrentRow(1);
        EXPECT_EQ(d.nameEdit()->text(), QStringLiteral("B.ZEX"));
        EXPECT_TRUE(d.okButton()->isEnabled());
        d.nameEdit()->clear();
        // Typing drops the list's selection, so the answer is the typed text and not B.ZEX, which
        // was selected before.
        QTest::keyClicks(d.nameEdit(), QStringLiteral("REPORT"));
        EXPECT_TRUE(d.list()->selectedItems().isEmpty());
        QTest::keyClick(d.nameEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.GetResult(), QStringLiteral("REPORT"));
}

TEST_F(FileChoosersTest, TheProcedureChooserPrefersThePathAndOpensOnTheListOtherwise)
{
    // A.ZEX is both listed and on disk, B.ZEX only on disk. The count therefore tells the source:
    // 2 from the path, 1 from the application's list.
    const QString app = application({"A.ZEX"}, {}, {"A.ZEX", "B.ZEX"});
    for (const bool preferPath : {true, false}) {
        CProcChooserDlg dialog(app, QStringLiteral("Add"), 20579, preferPath);
        const int result = run<CProcChooserDlg>(dialog, [&](CProcChooserDlg& d) {
            EXPECT_EQ(d.pathRadio()->isChecked(), preferPath);
            EXPECT_EQ(d.list()->count(), preferPath ? 2 : 1);
            // Row 0 is A.ZEX in both sources, so one expected answer serves both turns.
            d.list()->setCurrentRow(0);
            d.okButton()->click();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dialog.GetResult(), QStringLiteral("A.ZEX"));
    }
    CProcChooserDlg cancelled(app, QStringLiteral("Add"), 20579, true);
    EXPECT_EQ(run<CProcChooserDlg>(cancelled, [](CProcChooserDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }), 0);
}

TEST_F(FileChoosersTest, TheNewMasterChooserOffersTheSuffixOfTheSettingsOrZol)
{
    const QString app = application({}, {"SALES.MAS"}, {"SALES.MAS"});
    // An empty setting falls back to ZOL, while SQLORA is offered as it stands.
    for (const QString& setting : {QString(), QStringLiteral("SQLORA")}) {
        settings.SetMasterSuffix(setting);
        CNewMasterPickDlg dialog(app, QStringLiteral("New"), 10049);
        const int result = run<CNewMasterPickDlg>(dialog, [](CNewMasterPickDlg& d) {
            EXPECT_TRUE(d.appListRadio()->isChecked());
            EXPECT_EQ(d.suffixCombo()->count(), 11);
            QTest::keyClicks(d.nameEdit(), QStringLiteral("ORDERS"));
            d.okButton()->click();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dialog.GetResult(), QStringLiteral("ORDERS"));
        EXPECT_EQ(dialog.GetSuffix(), setting.isEmpty() ? QStringLiteral("ZOL") : setting);
    }
}

// The registered chooser of a new data description is the new master chooser: it answers the
// typed name and the suffix on OK, and nothing on Escape.
TEST_F(FileChoosersTest, TheRegisteredNewDataDescriptionChooserAnswersTheNameAndSuffix)
{
    const QString app = application({}, {"SALES.MAS"}, {"SALES.MAS"});
    zolva::datatools::RegisterDataTools();
    // Setting a chooser returns the one registered before, so passing an empty one is the way to
    // get hold of it.
    const zolva::shell::NewMasterChooser chooser = zolva::shell::setNewMasterChooser({});
    ASSERT_TRUE(chooser);
    struct Case {
        const char* name;
        bool ok;
    };
    for (const Case& c : {Case{"typed and OK", true}, Case{"Escape", false}}) {
        // The chooser builds its own dialog, so the shot looks it up as the active modal widget.
        // It is queued first because chooser(app) blocks until the dialog closes.
        QTimer::singleShot(0, [&c] {
            auto* dialog = qobject_cast<CNewMasterPickDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << c.name;
            if (c.ok) {
                QTest::keyClicks(dialog->nameEdit(), QStringLiteral("ORDERS"));
                dialog->okButton()->click();
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        const zolva::shell::ChooserAnswer answer = chooser(app);
        EXPECT_EQ(answer.result, c.ok ? 1 : 0) << c.name;
        EXPECT_EQ(answer.name, c.ok ? QStringLiteral("ORDERS") : QString()) << c.name;
        EXPECT_EQ(answer.suffix, c.ok ? QStringLiteral("ZOL") : QString()) << c.name;
    }
}

}  // namespace
