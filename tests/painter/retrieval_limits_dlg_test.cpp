// The Retrieval Limits dialog under the offscreen platform: digits only in its edits, zero shown
// empty, the texts stored as typed; and its command, which stores numbers and tells of others.
#include "painter/retrieval_limits_dlg.h"
#include "platform/engineif/czolva.h"
#include "shell/mask_edit.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace zolva::painter;
namespace ids = retrievalids;
namespace ui = zolva::ui;

// The boxes shown, collected instead of shown, for the object's life.
struct Boxes {
    // The handler captures this object's address, so the object must stay where it is until its
    // destructor puts the earlier handler back. Answering OK at once keeps a box from waiting for
    // a user.
    Boxes()
    {
        // The application has to exist before a dialog is built. Tests declare this object first
        // and so get both the application and the handler in time.
        zolva::test::qtApp();
        old = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& box) {
            shown.push_back(box);
            return ui::IDOK;
        });
    }
    ~Boxes() { ui::setMessageBoxHandler(old); }
    std::vector<ui::MessageBoxRequest> shown;
    ui::MessageBoxHandler old;
};

// Real key events are used because setting the text directly would bypass the filter on typed
// characters. The old text is selected and removed first, so an empty string leaves the edit
// empty.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// What is shown is the parsed number, not the stored text: "007" appears as 7, while zero, letters
// and a negative number all appear as an empty edit. Storing works the other way and keeps the
// typed text.
TEST(RetrievalLimitsDlg, ZeroShowsEmptyAndTextsAreStoredAsTyped)
{
    Boxes boxes;
    struct Case {
        const char* record;
        const char* read;
        const char* shownRecord;
        const char* shownRead;
    };
    const Case cases[] = {
        {"0", "", "", ""},
        {"100", "2500", "100", "2500"},
        {"abc", "-5", "", ""},
        {"007", "0", "7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // The dialog works on this array through a pointer, so the array is declared first and
        // outlives it.
        std::array<QString, 2> limits = {QString::fromLatin1(c.record), QString::fromLatin1(c.read)};
        CRetrievalLimitsDlg dialog(nullptr, &limits);
        dialog.show();
        zolva::test::settle();
        auto* record = qobject_cast<QLineEdit*>(dialog.control(ids::RecordLimit));
        auto* read = qobject_cast<QLineEdit*>(dialog.control(ids::ReadLimit));
        EXPECT_EQ(record->text(), QString::fromLatin1(c.shownRecord));
        EXPECT_EQ(read->text(), QString::fromLatin1(c.shownRead));
    }
    std::array<QString, 2> limits = {QStringLiteral("5"), QStringLiteral("6")};
    CRetrievalLimitsDlg dialog(nullptr, &limits);
    dialog.show();
    zolva::test::settle();
    auto* record = qobject_cast<QLineEdit*>(dialog.control(ids::RecordLimit));
    // Six keys are typed and three are digits. The letter, the minus sign and the blank are
    // refused, each with a beep, which makes the three beeps counted below.
    typeInto(record, QStringLiteral("1a2-3 "));
    EXPECT_EQ(record->text(), QStringLiteral("123")) << "only digits are taken";
    EXPECT_EQ(dialog.mask(0)->beepCount(), 3);
    typeInto(qobject_cast<QLineEdit*>(dialog.control(ids::ReadLimit)), QString());
    // The picture is taken before OK is pressed, while the dialog is still open.
    EXPECT_TRUE(zolva::test::saveShot(dialog.grab(), QStringLiteral("retrieval_limits_dlg.png")));
    QTest::mouseClick(dialog.control(ui::IDOK), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), ui::IDOK);
    EXPECT_EQ(limits[0], QStringLiteral("123"));
    // An emptied edit is stored as empty text; turning it into a zero is left to the parser.
    EXPECT_EQ(limits[1], QString());
}

// The array is written on OK only. The typed 9 stays in the edit and is lost with the dialog.
TEST(RetrievalLimitsDlg, CancelChangesNothing)
{
    Boxes boxes;
    std::array<QString, 2> limits = {QStringLiteral("5"), QStringLiteral("6")};
    CRetrievalLimitsDlg dialog(nullptr, &limits);
    dialog.show();
    zolva::test::settle();
    typeInto(qobject_cast<QLineEdit*>(dialog.control(ids::RecordLimit)), QStringLiteral("9"));
    QTest::mouseClick(dialog.control(ui::IDCANCEL), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), ui::IDCANCEL);
    EXPECT_EQ(limits[0], QStringLiteral("5"));
    EXPECT_EQ(limits[1], QStringLiteral("6"));
}

// The whole text has to be digits and fit a signed 32-bit number, so 2147483647 is taken and
// 2147483648 is not. A number followed by letters or preceded by a blank is refused, not read in
// part.
TEST(RetrievalLimitsDlg, LimitsAsNumbers)
{
    struct Case {
        const char* text;
        // An empty optional means the text is no valid limit, which is different from 0, the
        // result for empty text.
        std::optional<std::int32_t> limit;
    };
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"00", 0},
        {"17", 17},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"-1", std::nullopt},
        {" 5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRetrievalLimit(QString::fromLatin1(c.text)), c.limit) << c.text;
}

// The command: the dialog run modally, answered by typing as a user does.
TEST(RetrievalLimitsDlg, TheCommandStoresNumbersAndTellsOfOthers)
{
    struct Case {
        const char* name;
        const char* record;  // typed; nullptr: left as shown
        const char* read;
        bool ok;  // OK pressed, else Cancel
        // This is the command's return value: false both when the user cancels and when a number
        // is refused. Only a refusal also shows a box.
        bool stored;
        std::int32_t recordLimit, readLimit;
        bool told;
    };
    const Case cases[] = {
        {"both numbers", "250", "1000", true, true, 250, 1000, false},
        {"emptied is none", "", "", true, true, 0, 0, false},
        {"zero", "0", nullptr, true, true, 0, 40, false},
        {"beyond 32 bits", "9999999999", nullptr, true, false, 30, 40, true},
        {"cancelled", "5", "5", false, false, 30, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        // The starting values differ from the typed ones and from each other, so a limit that was
        // overwritten or exchanged shows up. In the "zero" row the read limit is left alone and
        // stays 40.
        std::int32_t record = 30, read = 40;
        QString caption, shownRecord;
        bool seen = false;
        // The command does not return until the dialog closes, so the answer is queued beforehand
        // and runs inside the dialog's own event loop. The variables captured by reference are
        // still alive then, because this pass of the loop is waiting in the call.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CRetrievalLimitsDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            // If no such dialog is active the function returns early, and this flag then fails the
            // test below instead of letting the row pass unnoticed.
            seen = true;
            caption = dialog->windowTitle();
            auto* recordEdit = qobject_cast<QLineEdit*>(dialog->control(ids::RecordLimit));
            // Read before anything is typed, so it shows what the command put into the edit.
            shownRecord = recordEdit->text();
            if (c.record != nullptr)
                typeInto(recordEdit, QString::fromLatin1(c.record));
            if (c.read != nullptr)
                typeInto(qobject_cast<QLineEdit*>(dialog->control(ids::ReadLimit)), QString::fromLatin1(c.read));
            QTest::mouseClick(dialog->control(c.ok ? ui::IDOK : ui::IDCANCEL), Qt::LeftButton);
        });
        EXPECT_EQ(EditRetrievalLimits(nullptr, record, read), c.stored);
        EXPECT_TRUE(seen);
        EXPECT_EQ(caption, zolva::engineif::GETRESSTRING(ids::Caption));
        EXPECT_EQ(shownRecord, QStringLiteral("30"));
        EXPECT_EQ(record, c.recordLimit);
        EXPECT_EQ(read, c.readLimit);
        // The size is asserted because the checks below read the first box. The row beyond 32 bits
        // types only digits, so the edit accepts them and the command is the one to refuse.
        ASSERT_EQ(boxes.shown.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(boxes.shown[0].text, zolva::engineif::GETRESSTRING(ids::InvalidLimit));
            EXPECT_EQ(boxes.shown[0].caption, zolva::engineif::GETRESSTRING(ids::InvalidCaption));
            // If the resource strings could not be found, both sides of the comparison above might
            // be empty and still agree.
            EXPECT_FALSE(boxes.shown[0].text.isEmpty());
        }
    }
}

}  // namespace
