// The workbench toolbar as a user meets it: a tooltip on every button, the history popup of a
// right click (at its button, up until a choice or Escape, long lines cut with the whole line in
// the tooltip), the Query and Servers buttons greyed with their menu items, and the status text
// of a Ctrl+click run.
#include "shell_test_app.h"

#include "shell/command_dialogs.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"
#include "shell/shell_strings.h"
#include "shell/workbench/workbench.h"
#include "shell/workbench/workbench_wnd.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using zolva::workbench::CShellFrame;
using zolva::workbench::CWorkbench;
using zolva::workbench::CWorkbenchButton;

using zolva::shell::CShellServices;
using zolva::shell::shellServices;

namespace {

namespace wb = zolva::workbench;

// Each test builds its own Toolbar, which writes the ini file, makes sure shell services exist and
// only then creates and shows the frame.
struct Toolbar {
    Toolbar()
    {
        testApp();
        QFile file(place.iniPath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Shell]\nSSMBWyd=1\n");
        file.close();
        // Services are created here only when none exist yet, so the fixture also works where
        // something else already holds them.
        if (shellServices() == nullptr)
            services.emplace();
        frame = std::make_unique<CShellFrame>(&testApp());
        frame->resize(1000, 700);
        frame->show();
        // Runs the event loop briefly so that the show and resize events are handled before a test
        // asks for button positions.
        QTest::qWait(20);
    }
    CWorkbench& bench() const { return *frame->workbench(); }
    QWidget* viewport() const { return bench().window()->viewport(); }
    int indexOf(int id) const
    {
        // The result of FindButton is dropped, so -1 is the starting value a caller can test for
        // before using the index.
        int index = -1;
        bench().FindButton(id, index);
        return index;
    }
    // A right press on the button; act runs on the popup that comes up, inside its own loop.
    void rightPress(int index, const std::function<void(QMenu*)>& act) const
    {
        // The timer has to be running before the press, because the popup's own loop can hold
        // mousePress until the menu closes.
        QTimer poll;
        poll.setInterval(10);
        bool done = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu != nullptr && !done) {
                // Set before act is called: act may process events itself, and a further tick with
                // the menu still up must not run it a second time.
                done = true;
                act(menu);
            }
        });
        poll.start();
        QTest::mousePress(viewport(), Qt::RightButton, {}, bench().ButtonRect(index).center());
        // Passes once act has run and no popup is left, so act has to close the menu it is given.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done && QApplication::activePopupWidget() == nullptr; }, 3000));
    }

    // Members are destroyed in reverse order: the frame goes first, then the services, then the
    // place.
    ShellTestPlace place;
    std::optional<CShellServices> services;
    std::unique_ptr<CShellFrame> frame;
};

// Command dialogs that have the Servers dialog, or not.
class Dialogs : public zolva::shell::CommandDialogs {
public:
    explicit Dialogs(bool servers) : servers_(servers) {}
    // Query has no dialog whichever way servers_ is set, so its button is expected to be greyed in
    // every round of the test below.
    bool hasDialog(int id) const override { return servers_ && id == zolva::shell::cmd::Servers; }

private:
    bool servers_;
};

TEST(ToolbarPopupsTest, EveryButtonSaysInItsTooltipWhatItDoes)
{
    Toolbar t;
    int shown = 0;
    for (int i = 0; i < t.bench().GetButtonCount(); ++i) {
        const CWorkbenchButton* button = t.bench().Button(i);
        SCOPED_TRACE(button->label.toStdString() + " " + std::to_string(button->id));
        // Hidden buttons are checked as well; visibility only matters for the count in shown.
        const QString tip = t.bench().ToolTipText(i);
        if (button->kind == wb::Separator) {
            EXPECT_TRUE(tip.isEmpty());
            continue;
        }
        EXPECT_FALSE(tip.isEmpty());
        EXPECT_TRUE(tip.contains(button->hoverText));
        if (button->kind == wb::ToolButton) {
            EXPECT_TRUE(tip.startsWith(button->label + QStringLiteral(": ")));
        }
        if (button->visible)
            ++shown;
    }
    // Keeps the test from passing on a toolbar with few or no buttons, where the loop would check
    // next to nothing.
    EXPECT_GT(shown, 5);
    // The help event over a button shows its text.
    const int set = t.indexOf(wb::Set);
    QHelpEvent help(QEvent::ToolTip, t.bench().ButtonRect(set).center(),
                    t.viewport()->mapToGlobal(t.bench().ButtonRect(set).center()));
    QApplication::sendEvent(t.viewport(), &help);
    // The tooltip is shared by the whole application, so its text is compared too, not just that
    // one is visible.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == t.bench().ToolTipText(set); }));
    // Hidden again so that it is not still up when a later test looks.
    QToolTip::hideText();
}

TEST(ToolbarPopupsTest, TheHistoryPopupOpensAtItsButtonCutsLongLinesAndStaysUntilEscape)
{
    Toolbar t;
    // At 105 characters the line has to be longer than kHistoryLineWidth, or nothing would be cut.
    const QString longLine = QStringLiteral(
        "TABLE FILE SALES SUM UNITS AND DOLLARS BY REGION BY CATEGORY "
        "ACROSS MONTH IF REGION EQ 'NORTH' OR 'SOUTH'");
    t.bench().History(wb::Report) = {longLine, QStringLiteral("END & GO")};
    const int report = t.indexOf(wb::Report);
    // Mapped to screen coordinates, since the geometry of a popup window is given in those.
    const QRect button(t.viewport()->mapToGlobal(t.bench().ButtonRect(report).topLeft()),
                       t.bench().ButtonRect(report).size());
    // What the popup shows is copied into these locals while it is up and checked after rightPress
    // has returned.
    QRect at;
    bool upAfterRelease = false;
    struct Line {
        QString text, tip;
    };
    std::vector<Line> lines;
    t.rightPress(report, [&](QMenu* menu) {
        at = menu->geometry();
        // The release of the right button leaves it up.
        QTest::mouseRelease(t.viewport(), Qt::RightButton, {}, t.bench().ButtonRect(report).center());
        QCoreApplication::processEvents();
        upAfterRelease = menu->isVisible();
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                lines.push_back({action->text(), action->toolTip()});
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    // Under its button.
    EXPECT_LE(std::abs(at.left() - button.left()), 2);
    // QRect::bottom() is top + height - 1: for a button at top 0 and 24 high it is 23, so a popup
    // top from 23 to 27 is accepted.
    EXPECT_GE(at.top(), button.bottom());
    EXPECT_LE(at.top(), button.bottom() + 4);
    EXPECT_TRUE(upAfterRelease);
    // An assertion that ends the test, because both entries are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    // The ellipsis counts towards the width, so a cut line keeps kHistoryLineWidth - 1 characters
    // of the original, which chopped(1) compares with its start.
    EXPECT_EQ(lines[0].text.size(), wb::kHistoryLineWidth);
    EXPECT_TRUE(lines[0].text.endsWith(QChar(0x2026)));
    EXPECT_TRUE(longLine.startsWith(lines[0].text.chopped(1)));
    EXPECT_EQ(lines[0].tip, longLine);
    EXPECT_EQ(lines[1].text, QStringLiteral("END && GO")) << "an ampersand is shown, not a mnemonic";
    EXPECT_EQ(lines[1].tip, QStringLiteral("END & GO"));
}

TEST(ToolbarPopupsTest, QueryAndServersAreGreyedWithTheirMenuItems)
{
    Toolbar t;
    const int servers = t.indexOf(zolva::shell::cmd::Servers);
    ASSERT_GE(servers, 0);
    // Goes through both changes, off to on and on to off, and ends on false so that the button is
    // still greyed when its picture is taken.
    for (bool exists : {false, true, false}) {
        SCOPED_TRACE(exists);
        t.frame->setCommandDialogs(std::make_unique<Dialogs>(exists));
        EXPECT_EQ(t.frame->router()->query(zolva::shell::cmd::Servers).enabled, exists);
        EXPECT_EQ(t.bench().Button(servers)->greyed, !exists);
        EXPECT_TRUE(t.bench().Button(t.indexOf(zolva::shell::cmd::Query))->greyed);
    }
    // A greyed button's picture is grey: no pixel has colour.
    const QImage picture = t.viewport()->grab(t.bench().ButtonRect(servers)).toImage();
    // One pixel with unequal channels is enough to clear this: (128, 128, 128) keeps it, (128,
    // 128, 130) does not. The background inside the button's rectangle counts too.
    bool grey = true;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            grey = grey && c.red() == c.green() && c.green() == c.blue();
        }
    EXPECT_TRUE(grey);
}

// An engine that notes the procedures it is asked to run.
class RecordingEngine : public wb::EngineLink {
public:
    int GetRunToolFlag() override { return 0; }
    // Only the file name is kept, and nothing is run.
    void ExecuteZex(const QString& file, const QString&) override { runs.append(file); }
    bool GetBusyFlag() override { return false; }
    QStringList runs;
};

TEST(ToolbarPopupsTest, ACtrlClickRunSaysInTheStatusBarWhatRan)
{
    Toolbar t;
    RecordingEngine engine;
    // The engine lives on this test's stack, so the previous link is kept and put back before the
    // function ends.
    wb::EngineLink* old = wb::setEngineLink(&engine);
    // The first entry is empty, while the status text expected below names the second one.
    t.bench().History(wb::Set) = {QString(), QStringLiteral("SET PAGE-NUM OFF")};
    const int set = t.indexOf(wb::Set);
    QTest::mouseClick(t.viewport(), Qt::LeftButton, Qt::ControlModifier, t.bench().ButtonRect(set).center());
    wb::setEngineLink(old);
    // Two history entries, yet one call: the history goes to the engine as a single procedure.
    EXPECT_EQ(engine.runs.size(), 1);
    EXPECT_EQ(t.frame->GetStatusText(),
              zolva::shell::shellText(wb::kRanMessage).arg(QStringLiteral("SET"), QStringLiteral("SET PAGE-NUM OFF")));
}

}  // namespace
