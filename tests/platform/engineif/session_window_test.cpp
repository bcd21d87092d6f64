// The engine's session window: Window > ZOLVA Session shows what the engine
// wrote this session, and a command typed in it runs in the real engine.
#include "platform/engineif/session_window.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "test_app.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace zolva::engineif;
using zolva::engineif::testing::waitUntil;

namespace {

TEST(SessionWindowTest, ShowsTheSessionAndSendsWhatIsTypedToTheEngine)
{
    QWidget frame;
    REGISTERSHELLWINDOW(&frame);
    {
        // Without an engine the window says so.
        SessionWindow* window = SessionWindow::showSession();
        EXPECT_EQ(window->lines(), QStringList{"The ZOLVA engine is not running."});
    }
    auto engine = std::make_unique<EngineProcess>();
    engine->setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
    engine->setShellArguments({});
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(engine->keyboardCommand(QStringLiteral("-TYPE before the window")));
    ASSERT_TRUE(waitUntil([&] { return !engine->busy(); }));

    CZOLVA().SHOWTHEZOLVAWINDOW();
    SessionWindow* window = SessionWindow::instance();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &frame) << "owned by the shell's window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZOLVA Session"));
    EXPECT_EQ(window->lines(), (QStringList{"> -TYPE before the window", "before the window"}));
    EXPECT_TRUE(window->log()->isReadOnly());

    // Typed and entered: a keyboard command; the engine's answer follows.
    QTest::keyClicks(window->commandLine(), QStringLiteral("-TYPE typed here"));
    QTest::keyClick(window->commandLine(), Qt::Key_Return);
    EXPECT_TRUE(window->commandLine()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return window->lines().contains(QStringLiteral("typed here")); }))
        << window->lines().join('\n').toStdString();
    EXPECT_EQ(window->lines().mid(2), (QStringList{"> -TYPE typed here", "typed here"}));
    // An empty line sends nothing.
    QTest::keyClick(window->commandLine(), Qt::Key_Return);
    EXPECT_FALSE(engine->busy());

    // Escape hides it; shown again it is the same window with the same lines.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(SessionWindow::showSession(), window);
    EXPECT_EQ(window->lines().size(), 4);

    engine.reset();
    REGISTERSHELLWINDOW(nullptr);
    delete window;
}

}  // namespace
