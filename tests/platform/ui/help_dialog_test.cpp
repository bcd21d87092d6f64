// The help-aware dialog bases (which help ids they hand the application, and
// when) and the character-filter edits driven by typed keys.
#include "platform/ui/help_dialog.h"

#include "platform/ui/message_box.h"
#include "test_app.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolva::ui {
namespace {

// The application's help slots, computing the current context as the main
// frame does and recording every call.
class RecordingHooks : public ApplicationHelpHooks {
public:
    void SetHelpContext(std::uint32_t context) override
    {
        // Kept as given, without the dialog bit that SetHelpId adds.
        current = context;
        calls.push_back("context " + std::to_string(context));
    }
    void SetHelpId(unsigned id, std::uint32_t context) override
    {
        // A context other than 0 wins and gets the dialog bit; otherwise the low 16 bits of the id
        // are used. Id 20544 with context 0 gives 0x80005040.
        current = context != 0 ? (context | kDialogHelpBit) : ((id & 0xFFFFu) + kDialogHelpBit);
        // The arguments are logged in decimal as they came, before any masking, so 0x1234 passed
        // as the id reads "id 4660 0".
        calls.push_back("id " + std::to_string(id) + " " + std::to_string(context));
    }
    // Leaves current as it was, so tests look for the "end" entry and not for a changed value.
    void EndHelpId() override { calls.push_back("end"); }
    std::uint32_t current = 0;
    std::vector<std::string> calls;
};

class HelpDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::testApp();
        setApplicationHelpHooks(&hooks);
    }
    // The hooks are a member of the fixture, so the pointer to them is withdrawn before they are
    // destroyed.
    void TearDown() override { setApplicationHelpHooks(nullptr); }
    RecordingHooks hooks;
};

// A dialog with an OK button, as the derived dialogs build them.
template <class Base>
class WithOk : public Base {
public:
    template <class... Args>
    explicit WithOk(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        ok = new QPushButton(QStringLiteral("OK"), this);
        // The base is a template parameter, so EndDialog is found only through this->.
        QObject::connect(ok, &QPushButton::clicked, this, [this] { this->EndDialog(IDOK); });
    }
    QPushButton* ok = nullptr;
};

TEST_F(HelpDialogTest, DoModalMakesTheDialogsContextCurrentWhileItRunsAndEndsItAfter)
{
    struct Case {
        const char* what;
        unsigned templateId;
        std::uint32_t context;
        std::uint32_t whileRunning;  // after activation
        std::string first;           // DoModal's own SetHelpId
    };
    // In the second and third rows the context takes the place of the template id: it is passed as
    // the id, without its top bit, and the hooks add the bit again. So 0x80000077 arrives as 119
    // and becomes 0x80000077 once more.
    const Case cases[] = {
        {"no context: the template id", 20544, 0, 0x80000000u + 20544, "id 20544 0"},
        {"own context", 20548, 0x1234, 0x80001234u, "id 4660 0"},
        {"context with the top bit keeps it", 7666, 0x80000077u, 0x80000077u, "id 119 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks.calls.clear();
        WithOk<CHelpDialog> dialog(c.templateId, nullptr, c.context);
        std::uint32_t seen = 0;
        // DoModal does not return until the dialog ends, so the steps are queued first and run
        // from its event loop. Without the click at their end the test would hang.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            // Read after activation, so it also covers what the dialog sets when it becomes
            // active, beyond the first call from DoModal.
            seen = hooks.current;
            QTest::mouseClick(dialog.ok, Qt::LeftButton);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(seen, c.whileRunning);
        ASSERT_FALSE(hooks.calls.empty());
        EXPECT_EQ(hooks.calls.front(), c.first);
        // The context must be given back as the very last call, whatever activation logged in
        // between.
        EXPECT_EQ(hooks.calls.back(), "end");
    }
}

TEST_F(HelpDialogTest, WithoutAnApplicationTheBasesLeaveTheContextAlone)
{
    setApplicationHelpHooks(nullptr);
    WithOk<CHelpDialog> dialog(20544u, nullptr);
    QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(dialog.ok, Qt::LeftButton); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The recorder still exists but is no longer registered, so an entry here would mean that a
    // base had kept the old pointer.
    EXPECT_TRUE(hooks.calls.empty());
}

// A dialog that refuses to start: DoModal answers its code without showing it.
class RefusingDialog : public CHelpDialog {
public:
    RefusingDialog() : CHelpDialog(100, nullptr) {}
    bool shown = false;

protected:
    bool OnInitDialog() override
    {
        // Ends the dialog before DoModal has shown it; the 0 given here is what DoModal must
        // return.
        EndDialog(0);
        return true;
    }
    void showEvent(QShowEvent* event) override
    {
        // Noted as it happens, since a dialog that was shown briefly would be hidden again by the
        // time DoModal returns.
        shown = true;
        CHelpDialog::showEvent(event);
    }
};

TEST_F(HelpDialogTest, ADialogThatEndsInItsInitialisationAnswersItsCodeUnseen)
{
    RefusingDialog dialog;
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_FALSE(dialog.shown);
    // Even a dialog that was never seen has to give its help context back.
    EXPECT_EQ(hooks.calls.back(), "end");
}

TEST_F(HelpDialogTest, CancelByEscapeAnswersIdCancel)
{
    WithOk<CHelpDialog> dialog(20544u, nullptr);
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(HelpDialogTest, ACenteredDialogAppliesItsCaptionAndCentresOnTheScreen)
{
    WithOk<CCenteredDialog> dialog(21000u, nullptr, 0u);
    dialog.setMinimumSize(300, 200);
    dialog.SetCaption(QStringLiteral("Save Session"));
    QRect placed;
    QString caption;
    QTimer::singleShot(0, &dialog, [&] {
        // Read while the dialog runs, when the window has its final place; the rectangle includes
        // the window's frame.
        placed = dialog.frameGeometry();
        caption = dialog.windowTitle();
        QTest::mouseClick(dialog.ok, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(caption, QStringLiteral("Save Session"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Within the window frame's few pixels, which are known only once it shows.
    EXPECT_LE(std::abs(placed.center().x() - screen.center().x()), 4);
    EXPECT_LE(std::abs(placed.center().y() - screen.center().y()), 4);
}

TEST_F(HelpDialogTest, ACenteredDialogStillsTheOtherWindowsOnlyWhenItBelongsToTheMainWindow)
{
    QWidget mainWindow;
    QWidget toolWindow;  // another top-level window of the program
    mainWindow.show();
    toolWindow.show();
    // Names the main window, which decides for each parent below whether the dialog belongs to it.
    setMessageBoxOwner(&mainWindow);
    QWidget* mainChild = new QLabel(&mainWindow);

    struct Case {
        const char* what;
        QWidget* parent;
        bool toolDisabledWhileRunning;
    };
    const Case cases[] = {
        {"no parent", nullptr, true},
        {"the main window", &mainWindow, true},
        {"a child of the main window", mainChild, true},
        {"another window", &toolWindow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WithOk<CCenteredDialog> dialog(21001u, c.parent, 0u);
        // Both start at the value that most rows do not expect, so a callback that never ran would
        // not pass unnoticed.
        bool toolEnabled = true;
        bool mainEnabled = false;
        QTimer::singleShot(0, &dialog, [&] {
            toolEnabled = toolWindow.isEnabled();
            mainEnabled = mainWindow.isEnabled();
            QTest::mouseClick(dialog.ok, Qt::LeftButton);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(toolEnabled, !c.toolDisabledWhileRunning);
        // Being blocked by a modal dialog does not clear a window's enabled flag in Qt, so the
        // main window reads as enabled even while the dialog runs.
        EXPECT_TRUE(mainEnabled);
        EXPECT_TRUE(toolWindow.isEnabled()) << "enabled again afterwards";
    }
    // The main window is a local variable, so the global pointer to it is cleared before it goes.
    setMessageBoxOwner(nullptr);
}

TEST_F(HelpDialogTest, AModelessDialogHoldsItsContextWhileActive)
{
    struct Case {
        const char* what;
        std::uint32_t context;
        std::uint32_t current;
    };
    const Case cases[] = {
        {"the id as context", 0, 0x80000000u + 24900},
        {"its own context", 0x42, 0x80000042u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the value left by the case before cannot satisfy the check.
        hooks.current = 0;
        CModelessHelpDialog dialog(c.context);
        // Create returns at once, unlike DoModal, so the test goes on in line and needs no timer.
        ASSERT_TRUE(dialog.Create(24900, nullptr));
        EXPECT_TRUE(dialog.IsWindow());
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_TRUE(dialog.isHelpActive());
        EXPECT_EQ(hooks.current, c.current);

        // A second window takes the activation away; the dialog stays open but has to end its help
        // context.
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_FALSE(dialog.isHelpActive());
        EXPECT_EQ(hooks.calls.back(), "end");
    }
}

TEST_F(HelpDialogTest, PanesDoNotTakeTheInputAndTheHidingPaneSurvivesClose)
{
    QWidget owner;
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    CPaneDialog pane(0);
    ASSERT_TRUE(pane.Create(300, &owner));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.testAttribute(Qt::WA_ShowWithoutActivating));
    // Closing a plain pane ends its window, though the C++ object lives on to the end of the test.
    pane.close();
    EXPECT_FALSE(pane.IsWindow());

    CHidingPaneDialog hiding(0);
    ASSERT_TRUE(hiding.Create(301, &owner));
    // Here closing only hides: the window remains, and show brings it back without another Create.
    hiding.close();
    EXPECT_TRUE(hiding.IsWindow());
    EXPECT_FALSE(hiding.isVisible());
    hiding.show();
    EXPECT_TRUE(hiding.isVisible());
}

TEST(CharFilterEdit, TypedCharactersAreKeptOrRefused)
{
    testing::testApp();
    struct Case {
        const char* what;
        std::unique_ptr<CCharFilterEdit> edit;
        const char* typed;
        const char* kept;
    };
    // Filled with push_back because the cases hold unique_ptrs: an initializer list would have to
    // copy them.
    std::vector<Case> cases;
    cases.push_back(
        {"file name: letters, digits, $ and - stay", std::make_unique<CFileNameEdit>(), "Sales$-1", "Sales$-1"});
    cases.push_back({"file name: blank and punctuation go", std::make_unique<CFileNameEdit>(),
                     "a b*c+d,e.f/g:h;i<j=k>l?m[n\\o]p|q", "abcdefghijklmnopq"});
    cases.push_back({"filter: letters and separators go, digits and signs stay", std::make_unique<CCharFilterEdit>(),
                     "ab1 2*3/4:5;6<7=8>9?0\\|+-.,", "1234567890+-.,"});
    cases.push_back({"digits only", std::make_unique<CDigitEdit>(), "1a2 3.4-5", "12345"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit->show();
        QTest::keyClicks(c.edit.get(), QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.kept));
        // Each refused character counts once: "1a2 3.4-5" has 9 characters, of which 5 are kept,
        // so 4 are refused.
        EXPECT_EQ(c.edit->refusedCount(), static_cast<int>(strlen(c.typed) - strlen(c.kept)));
    }
}

TEST(CharFilterEdit, EditingKeysStillWorkInADigitEdit)
{
    testing::testApp();
    CDigitEdit edit;
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("1234"));
    // Backspace takes the 4, Home moves to the start and Delete takes the 1, which leaves "23".
    // None of these keys may count as a refused character.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("23"));
    EXPECT_EQ(edit.refusedCount(), 0);
}

}  // namespace
}  // namespace zolva::ui
