// The About dialog's three lines, from given facts and from this machine.
#include "shell/about_dialog.h"

#include "shell/shell_strings.h"
#include "shell_test_app.h"

#include <QSysInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using zolva::shell::shellText;

TEST(AboutDialog, ItsLinesAreMadeFromTheFacts)
{
    testApp();
    zolva::shell::registerShellStrings();
    struct Case {
        const char* what;
        AboutFacts facts;
        QString system;
        QString memory;
        QString resources;
    };
    const Case cases[] = {
        {"a 386 in standard mode", {3, 10, QStringLiteral("386 "), false, 2048u * 1024u, 55},
         shellText(20657) + QStringLiteral("3.10  386 ") + shellText(20661), shellText(20658) + QStringLiteral("2048") + shellText(20663),
         shellText(20659) + QStringLiteral("55") + shellText(20662)},
        {"no processor class, enhanced mode", {6, 1, QString(), true, 1023u, 0},
         shellText(20657) + QStringLiteral("6.1  ") + shellText(20660), shellText(20658) + QStringLiteral("0") + shellText(20663),
         shellText(20659) + QStringLiteral("0") + shellText(20662)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAboutDlg about(nullptr, c.facts);
        QTimer::singleShot(0, &about, [&] { QTest::keyClick(&about, Qt::Key_Return); });
        EXPECT_EQ(about.DoModal(), zolva::ui::IDOK);
        EXPECT_EQ(about.controlText(CAboutDlg::kSystemControl), c.system);
        EXPECT_EQ(about.controlText(CAboutDlg::kMemoryControl), c.memory);
        EXPECT_EQ(about.controlText(CAboutDlg::kResourcesControl), c.resources);
    }
    EXPECT_FALSE(shellText(20661).isEmpty());
}

TEST(AboutDialog, ThisMachinesFactsAreRead)
{
    const AboutFacts facts = currentAboutFacts();
    EXPECT_GT(facts.majorVersion, 0);
    EXPECT_GT(facts.freeMemoryBytes, 0u);
    EXPECT_GE(facts.freeResourcesPercent, 0);
    EXPECT_LE(facts.freeResourcesPercent, 100);
    // An x86 machine shows the highest processor class; others show none.
    const QString cpu = QSysInfo::currentCpuArchitecture();
    const bool x86 = cpu == QLatin1String("x86_64") || cpu == QLatin1String("i386");
    EXPECT_EQ(facts.processor, x86 ? QStringLiteral("486 ") : QString());
}

}  // namespace
