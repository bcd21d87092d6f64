// The About dialog's lines, from given facts and from this machine.
#include "shell/about_dialog.h"

#include "shell_test_app.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/utsname.h>

using zolva::shell::AboutFacts;
using zolva::shell::CAboutDlg;
using zolva::shell::currentAboutFacts;

namespace {

// The dialog is given fixed facts and its control texts are compared, so the expected lines do not
// depend on the machine. The second test reads the live facts and holds them against a direct call
// of uname.
TEST(AboutDialog, ItsLinesAreMadeFromTheFacts)
{
    testApp();
    struct Case {
        const char* what;
        AboutFacts facts;
        QString system;
        QString qt;
        QString memory;
    };
    // The facts are in bytes and the dialog shows megabytes: 2048 shifted left by 20 is 2147483648
    // bytes, shown as 2048 MB. That value does not fit a 32-bit int, hence the ull suffix. Empty
    // names and zero sizes stand for facts that could not be read.
    const Case cases[] = {
        {"a full set of facts",
         {"6.4.2", "Linux 6.1.0-18-amd64", "x86_64", 2048ull << 20, 8192ull << 20},
         "System: Linux 6.1.0-18-amd64 (x86_64)",
         "Qt version: 6.4.2",
         "Memory: 2048 MB available of 8192 MB"},
        {"uname and /proc/meminfo unreadable",
         {"6.4.2", "", "", 0, 0},
         "System: Linux",
         "Qt version: 6.4.2",
         "Memory: unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAboutDlg about(nullptr, c.facts);
        // DoModal blocks until the dialog closes, so the Return key is queued beforehand and
        // arrives once the modal loop runs.
        QTimer::singleShot(0, &about, [&] { QTest::keyClick(&about, Qt::Key_Return); });
        EXPECT_EQ(about.DoModal(), zolva::ui::IDOK);
        EXPECT_EQ(about.controlText(CAboutDlg::kProductControl), "ZOLVA Workbench, version 1.0");
        EXPECT_EQ(about.controlText(CAboutDlg::kSystemControl), c.system);
        EXPECT_EQ(about.controlText(CAboutDlg::kQtControl), c.qt);
        EXPECT_EQ(about.controlText(CAboutDlg::kMemoryControl), c.memory);
        for (int id : {CAboutDlg::kProductControl, CAboutDlg::kSystemControl, CAboutDlg::kMemoryControl}) {
            EXPECT_FALSE(about.controlText(id).contains("486")) << id;
            EXPECT_FALSE(about.controlText(id).contains("mode")) << id;
        }
    }
}

TEST(AboutDialog, ThisMachinesFactsAreRead)
{
    const AboutFacts facts = currentAboutFacts();
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(facts.system, QString::fromLocal8Bit(names.sysname) + ' ' + QString::fromLocal8Bit(names.release));
    EXPECT_EQ(facts.machine, QString::fromLocal8Bit(names.machine));
    EXPECT_EQ(facts.qtVersion, QString::fromLatin1(qVersion()));
    EXPECT_GT(facts.totalMemoryBytes, 0u);
    EXPECT_GT(facts.availableMemoryBytes, 0u);
    // The two checks above rule out the zeros that an unreadable memory size would leave, so this
    // compares real readings.
    EXPECT_LE(facts.availableMemoryBytes, facts.totalMemoryBytes);
}

}  // namespace
