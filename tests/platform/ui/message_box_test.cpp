// Message boxes: the test handler, the owner, and the real box's buttons and answers.
#include "platform/ui/message_box.h"

#include "platform/ui/strings.h"
#include "test_app.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zolva::ui {
namespace {

// The handler and the owner belong to the whole process, so they are put back after each test: an
// empty handler brings back the real box, and a null owner leaves it without a parent. The title
// is not reset here; a test that sets it must clear it itself.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override { testing::testApp(); }
    void TearDown() override
    {
        setMessageBoxHandler({});
        setMessageBoxOwner(nullptr);
    }
};

TEST_F(MessageBoxes, TheHandlerSeesTheRequestAndGivesTheAnswer)
{
    std::vector<MessageBoxRequest> seen;
    // The handler holds a reference to a local vector, so it must be gone before another box is
    // asked for once the test has ended. TearDown sees to that.
    setMessageBoxHandler([&](const MessageBoxRequest& request) {
        seen.push_back(request);
        return IDNO;
    });
    EXPECT_EQ(messageBox(QStringLiteral("Save changes?"), MB_YESNOCANCEL | MB_ICONQUESTION, QStringLiteral("ZOLVA")),
              IDNO);
    registerStrings({{920001, "Text by id"}});
    // The answer of the handler is passed on unchanged, even where the style has no such button:
    // this box has just OK, and IDNO still comes back.
    EXPECT_EQ(messageBoxById(920001, MB_OK), IDNO);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, QStringLiteral("Save changes?"));
    EXPECT_EQ(seen[0].caption, QStringLiteral("ZOLVA"));
    EXPECT_EQ(seen[0].style, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(seen[1].text, QStringLiteral("Text by id"));
    // No caption was given, and the handler sees it empty; a substitute title is a matter for the
    // real box.
    EXPECT_TRUE(seen[1].caption.isEmpty());
}

TEST_F(MessageBoxes, SettingAHandlerAnswersThePreviousOne)
{
    setMessageBoxHandler([](const MessageBoxRequest&) { return IDRETRY; });
    // The handler that was replaced comes back as a callable. The two give different answers, so
    // calling it directly shows that it is the old one, and the box below shows that the new one
    // is in force.
    MessageBoxHandler previous = setMessageBoxHandler([](const MessageBoxRequest&) { return IDOK; });
    ASSERT_TRUE(static_cast<bool>(previous));
    EXPECT_EQ(previous(MessageBoxRequest{}), IDRETRY);
    EXPECT_EQ(messageBox(QStringLiteral("x")), IDOK);
}

TEST_F(MessageBoxes, TheOwnerIsForgottenWhenItIsDestroyed)
{
    auto owner = std::make_unique<QWidget>();
    setMessageBoxOwner(owner.get());
    EXPECT_EQ(messageBoxOwner(), owner.get());
    // Destroying the widget must clear the stored owner, or the next box would get a dangling
    // parent.
    owner.reset();
    EXPECT_EQ(messageBoxOwner(), nullptr);
}

// Drives the real modal box from a timer: presses the button with the given
// text, or Escape when none is given, and notes what the box looked like.
struct Seen {
    // These are copies, because the box is gone by the time messageBox has returned and the test
    // looks at them. The parent is kept as a pointer just to be compared.
    QString title, text, informative;
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};

// Must be called before messageBox, which blocks until the box is answered. The timer of zero
// length fires inside the box's own event loop. The wanted text is captured by value, but seen by
// reference, so it has to live until the box is closed.
void answerNextBox(std::optional<QString> press, Seen& seen)
{
    QTimer::singleShot(0, [press, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.parent = box->parentWidget();
        seen.icon = box->icon();
        // Button texts carry an "&" that marks the shortcut key. It is taken out, so "&Yes"
        // compares equal to "Yes".
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text().remove(QLatin1Char('&'));
        if (box->defaultButton() != nullptr)
            seen.defaultButton = box->defaultButton()->text().remove(QLatin1Char('&'));
        if (!press) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(QLatin1Char('&')) == *press) {
                // The click ends the box, so the loop is left at once and does not touch its
                // buttons again.
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
    });
}

TEST_F(MessageBoxes, TheRealBoxShowsTheStyleAndAnswersTheButtonPressed)
{
    setMessageBoxTitle(QStringLiteral("ZOLVA Workbench"));
    QWidget owner;
    owner.show();
    setMessageBoxOwner(&owner);
    struct Case {
        const char* name;
        unsigned style;
        std::optional<QString> press;
        int answer;
        int buttonCount;
        QMessageBox::Icon icon;
        QString defaultButton;
    };
    // Escape gives the answer that changes least: Cancel where there is one, No for a Yes/No box,
    // and OK when that is the sole button. The default is the first button unless the style says
    // otherwise: MB_DEFBUTTON2 on Yes, No, Cancel gives No, and MB_DEFBUTTON3 on Abort, Retry,
    // Ignore gives Ignore.
    const std::vector<Case> cases = {
        {"OK", MB_OK | MB_ICONINFORMATION, QStringLiteral("OK"), IDOK, 1, QMessageBox::Information,
         QStringLiteral("OK")},
        {"OK by Escape", MB_OK, std::nullopt, IDOK, 1, QMessageBox::NoIcon, QStringLiteral("OK")},
        {"Cancel", MB_OKCANCEL | MB_ICONEXCLAMATION, QStringLiteral("Cancel"), IDCANCEL, 2, QMessageBox::Warning,
         QStringLiteral("OK")},
        {"OKCANCEL by Escape", MB_OKCANCEL, std::nullopt, IDCANCEL, 2, QMessageBox::NoIcon, QStringLiteral("OK")},
        {"Yes", MB_YESNO | MB_ICONQUESTION, QStringLiteral("Yes"), IDYES, 2, QMessageBox::Question,
         QStringLiteral("Yes")},
        {"YESNO by Escape", MB_YESNO, std::nullopt, IDNO, 2, QMessageBox::NoIcon, QStringLiteral("Yes")},
        {"No, second default", MB_YESNOCANCEL | MB_DEFBUTTON2, QStringLiteral("No"), IDNO, 3, QMessageBox::NoIcon,
         QStringLiteral("No")},
        {"YESNOCANCEL by Escape", MB_YESNOCANCEL | MB_ICONSTOP, std::nullopt, IDCANCEL, 3, QMessageBox::Critical,
         QStringLiteral("Yes")},
        {"Retry", MB_RETRYCANCEL, QStringLiteral("Retry"), IDRETRY, 2, QMessageBox::NoIcon, QStringLiteral("Retry")},
        {"Ignore", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, QStringLiteral("Ignore"), IDIGNORE, 3, QMessageBox::NoIcon,
         QStringLiteral("Ignore")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        answerNextBox(c.press, seen);
        EXPECT_EQ(messageBox(QStringLiteral("Some text"), c.style, QStringLiteral("Caption")), c.answer);
        // One title for the whole program; the caller's caption heads the text.
        EXPECT_EQ(seen.title, QStringLiteral("ZOLVA Workbench"));
        EXPECT_EQ(seen.text, QStringLiteral("Caption"));
        EXPECT_EQ(seen.informative, QStringLiteral("Some text"));
        EXPECT_EQ(seen.parent, &owner);
        EXPECT_EQ(seen.icon, c.icon);
        // Just the number of buttons is compared, since their order on screen depends on the
        // platform's style.
        EXPECT_EQ(seen.buttons.size(), c.buttonCount);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
    }
    Seen plain;
    answerNextBox(QStringLiteral("OK"), plain);
    messageBox(QStringLiteral("Some text"), MB_OK, QStringLiteral("ZOLVA Workbench"));
    EXPECT_EQ(plain.text, QStringLiteral("Some text")) << "a caption that is the title adds no heading";
    EXPECT_TRUE(plain.informative.isEmpty());
    // The title outlasts the test, and the next one needs it empty to see the application name.
    setMessageBoxTitle(QString());
}

TEST_F(MessageBoxes, AnEmptyCaptionShowsTheApplicationName)
{
    // With neither a caption nor a program title set, the window title falls back to this name.
    // The null parent checked at the end depends on the owner having been cleared after the test
    // before.
    QApplication::setApplicationDisplayName(QStringLiteral("zolshell test"));
    Seen seen;
    answerNextBox(QStringLiteral("OK"), seen);
    EXPECT_EQ(messageBox(QStringLiteral("text")), IDOK);
    EXPECT_EQ(seen.title, QStringLiteral("zolshell test"));
    EXPECT_EQ(seen.parent, nullptr);
}

}  // namespace
}  // namespace zolva::ui
