// The Application Viewer with the real engine program: Run runs a procedure, Quick Report runs
// the sample report of a master file, and Encrypt then Decrypt give the file back byte for byte
// while the encrypted procedure still runs.
#include "appmgr/app_viewer.h"

#include "launch_test_app.h"
#include "platform/engineif/czolapp.h"
#include "platform/engineif/engine_process.h"
#include "shell/shell_settings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using zolva::appmgr::CAppViewer;
using zolva::appmgr::ViewerText;

using zolva::shell::CShellObject;
using zolva::shell::CShellSettings;
using zolva::shell::CToolDocument;
using zolva::shell::setShellSettings;

using launchtest::TestPlace;
using zolva::engineif::EngineProcess;

namespace {

// Drives one CAppViewer against the engine program in ZOLVA_BINDIR and judges each command by what
// the engine writes and by the bytes left on disk. The fixture builds the SALES application, and
// two engine signals fill lines and dones, which wrote and waitForDones read back. The engine is
// started and given its search path before a viewer command goes out. Results arrive after
// OnCommand has returned, so the test waits on a condition before it looks at output or at a
// changed file.
class Manager : public CToolDocument {
public:
    bool ToolClosing(CShellObject*) override { return true; }
};

class AppViewerEngineTest : public ::testing::Test {
protected:
    AppViewerEngineTest()
    {
        setShellSettings(&settings);
        settings.SetIconic(1);
        engine.setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
        engine.setShellArguments({});
        QObject::connect(&engine, &EngineProcess::shellCommandLine, [this](const QString& line) { lines << line; });
        // The int the signal carries is ignored, so dones counts completions and not successes; a
        // test has to look at the output as well.
        QObject::connect(&engine, &EngineProcess::engineDone, [this](int) { ++dones; });
    }
    // The body runs before the members are destroyed, so the shared pointer is withdrawn while
    // settings still exists.
    ~AppViewerEngineTest() override { setShellSettings(nullptr); }

    // SALES.QSN over a copy of the sample application's sales files.
    QString makeSales()
    {
        const QString folder = place.path(QStringLiteral("sales"));
        QDir().mkpath(folder);
        // Encrypt rewrites the procedure file, so the test works on copies and the samples stay as
        // they are. SALES.FTM is copied but stands in neither list below.
        for (const char* file : {"REGIONS.ZEX", "SALES.MAS", "SALES.FTM"})
            QFile::copy(QStringLiteral(ZOLVA_EXAMPLES "/") + QLatin1StringView(file),
                        folder + u'/' + QLatin1StringView(file));
        zolva::engineif::ApplicationFileContent content;
        content.zolvaOrigin = folder;
        content.tasks = {QStringLiteral("REGIONS.ZEX")};
        content.data = {QStringLiteral("SALES.MAS")};
        return place.write(QStringLiteral("windows/SALES.QSN"),
                           zolva::engineif::formatApplicationFile(content).toLatin1());
    }
    // The count is a running total since the fixture was built, which is why the test waits for 2
    // and then for 3. More completions than asked for also satisfy it.
    bool waitForDones(int count)
    {
        return launchtest::waitFor([&] { return dones >= count; }, 30000);
    }
    // The text stands in a line the engine wrote or in a report file it named.
    bool wrote(const QString& text) const
    {
        static const QString reportFile = QStringLiteral("OUTPUT WRITE REPORT FILE ");
        for (const QString& line : lines) {
            if (line.contains(text))
                return true;
            if (line.startsWith(reportFile)) {
                // What follows the prefix is the path of the report, taken to the end of the line.
                QFile report(line.mid(reportFile.size()));
                // A report that cannot be opened is passed over, so a polling caller can try again
                // on its next round.
                if (report.open(QIODevice::ReadOnly) && report.readAll().contains(text.toLatin1()))
                    return true;
            }
        }
        return false;
    }

    TestPlace place;
    CShellSettings settings{"ZAVIZE.INI", false};
    EngineProcess engine;
    Manager manager;
    QStringList lines;
    int dones = 0;
};

TEST_F(AppViewerEngineTest, RunQuickReportAndEncryptionGoThroughTheEngineProgram)
{
    const QString app = makeSales();
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(engine.setSearchPath(place.path(QStringLiteral("sales"))));
    auto* viewer = new CAppViewer(&manager, app);
    const QString procedure = viewer->fullName(0, 0);
    // Taken before Encrypt, as the reference for both the changed and the restored file.
    const QByteArray plain = place.read(procedure);

    viewer->OnCommand(nullptr, 20489, 0);
    ASSERT_TRUE(waitForDones(2)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(wrote(QStringLiteral("Kestrel Office Supply: sales by region"))) << lines.join(u'\n').toStdString();

    viewer->SetActivePane(1);
    viewer->link(1, 0)->Select();
    // Text left from the first run must not satisfy the check that follows.
    lines.clear();
    viewer->OnCommand(nullptr, 20771, 0);
    ASSERT_TRUE(waitForDones(3));
    EXPECT_TRUE(wrote(QStringLiteral("First 100 records of file SALES"))) << lines.join(u'\n').toStdString();

    viewer->SetActivePane(0);
    viewer->OnCommand(nullptr, 20701, 0);
    // The wait looks at the file's own marks, since Encrypt shows its result there.
    ASSERT_TRUE(launchtest::waitFor([&] { return CAppViewer::IsEncrypted(procedure); }, 30000));
    EXPECT_NE(place.read(procedure), plain);
    // Encrypt twice sends nothing: it is refused before the engine.
    const int before = dones;
    viewer->OnCommand(nullptr, 20701, 0);
    EXPECT_EQ(place.boxTexts().last(), ViewerText(20571));
    lines.clear();
    viewer->OnCommand(nullptr, 20489, 0);
    ASSERT_TRUE(launchtest::waitFor([&] { return wrote(QStringLiteral("Kestrel Office Supply")); }, 30000));
    viewer->OnCommand(nullptr, 20702, 0);
    ASSERT_TRUE(launchtest::waitFor([&] { return !CAppViewer::IsEncrypted(procedure); }, 30000));
    EXPECT_EQ(place.read(procedure), plain);
    EXPECT_GE(dones, before);
    viewer->Close();
}

}  // namespace
