// The Format dialog under the offscreen platform: formats taken apart and built again (every
// kind), the refusals of illegal formats, the kind radios with their defaults, the spins at the
// ends of their ranges, the modal and modeless runs, QueryClose, read-only, F1's language help
// and a screenshot.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "platform/ui/help.h"
#include "request/format_dlg.h"
#include "request_fixture.h"
#include "shell/mask_edit.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

namespace {

using namespace zolva::request;
namespace ui = zolva::ui;

// A shown dialog on a format, driven by events.
struct Shown {
    // The dialog is shown and its events are settled before a test touches it, because the mouse
    // clicks need the final positions of the controls.
    explicit Shown(const QString& format, bool readOnly = false) : dialog(nullptr, format, readOnly, 0)
    {
        dialog.show();
        zolva::test::settle();
    }
    template <typename T = QWidget>
    T* at(int id)
    {
        // A control of another class gives null here, and most callers use the pointer at once, so
        // the id and the type have to match.
        return qobject_cast<T*>(dialog.control(id));
    }
    QLineEdit* edit(int id) { return at<QLineEdit>(id); }
    void click(int id)
    {
        QWidget* w = dialog.control(id);
        // The click lands near the left edge, where a radio button has its mark. The middle of a
        // wide radio may lie beyond its label, where a click does nothing.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
        zolva::test::settle();
    }
    void type(int id, const QString& text)
    {
        // The old text is removed with Backspace first, so typing an empty string leaves the field
        // empty. Real key events also let the field filter what it accepts, which setText would
        // get around.
        QLineEdit* e = edit(id);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    void option(int row)
    {
        // Item rectangles are in the coordinates of the viewport, so the click goes there and not
        // to the list itself. The row has to be in view.
        auto* list = at<QListWidget>(formatids::OptionsList);
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    QStringList selectedOptions()
    {
        QStringList out;
        auto* list = at<QListWidget>(formatids::OptionsList);
        // The last character of an item's text is its option letter. Letters are gathered in list
        // order, not in the order they were selected or stood in the format.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                out << list->item(i)->text().right(1);
        return out;
    }
    QString checkedKind()
    {
        // The loop relies on the ids from Decimal to Date being consecutive and each belonging to
        // a radio button. The ampersand marking the shortcut key is taken out of the label.
        for (int id = formatids::Decimal; id <= formatids::Date; ++id)
            if (at<QRadioButton>(id)->isChecked())
                return at<QRadioButton>(id)->text().remove(QLatin1Char('&'));
        return {};
    }
    void ok() { QTest::mouseClick(dialog.control(ui::IDOK), Qt::LeftButton); }

    // The place is declared before the dialog, so it is built first and destroyed last, and is
    // there for every message box the dialog may show.
    zolva::request::test::RequestPlace place;
    CFormatDlg dialog;
};

TEST(FormatDlg, TakesFormatsApartAndBuildsThemAgain)
{
    struct Case {
        const char* format;
        const char* kind;
        const char* length;  // "" when hidden
        const char* decimals;
        const char* options;
        const char* built;
    };
    // The empty format and the unreadable XYZ both open as D12.2. Zero decimals are shown as 0 but
    // not written, so P7 and D10 come back without a point. Options are written in list order,
    // which turns BC into CB.
    const Case cases[] = {
        {"D12.2", "Decimal", "12", "2", "", "D12.2"},
        {"P7", "Packed", "7", "0", "", "P7"},
        {"D12.2CB", "Decimal", "12", "2", "CB", "D12.2CB"},
        {"D12.2BC", "Decimal", "12", "2", "CB", "D12.2CB"},
        {"F9.2E", "Floating Point", "9", "2", "E", "F9.2E"},
        {"I5S", "Integer", "5", "", "S", "I5S"},
        {"A20", "Alphanumeric", "20", "", "", "A20"},
        {"MDYY", "Date", "", "", "", "MDYY"},
        {"YYMD", "Date", "", "", "", "YYMD"},
        {"", "Decimal", "12", "2", "", "D12.2"},
        {"XYZ", "Decimal", "12", "2", "", "D12.2"},
        // A letter that is no option is read over and not written back.
        {"D12.2Q", "Decimal", "12", "2", "", "D12.2"},
        {"D10", "Decimal", "10", "0", "", "D10"},
        // An integer or alphanumeric date shows its number part and comes back whole.
        {"I8YYMD", "Integer", "8", "", "", "I8YYMD"},
        {"A6MDY", "Alphanumeric", "6", "", "", "A6MDY"},
    };
    for (const Case& c : cases) {
        Shown s(QString::fromLatin1(c.format));
        SCOPED_TRACE(c.format);
        EXPECT_EQ(s.checkedKind(), QString::fromLatin1(c.kind));
        const bool date = QString::fromLatin1(c.kind) == QLatin1String("Date");
        // The length field and the date list take turns: one is visible exactly when the other is
        // not.
        EXPECT_EQ(s.edit(formatids::LengthEdit)->isVisible(), !date);
        EXPECT_EQ(s.at(formatids::DateCombo)->isVisible(), date);
        if (!date) {
            EXPECT_EQ(s.edit(formatids::LengthEdit)->text(), QString::fromLatin1(c.length));
            // Empty decimals in the table mean that the field is hidden, as for I5S and A20, which
            // differs from a visible field showing 0.
            const bool decimals = *c.decimals != 0;
            EXPECT_EQ(s.edit(formatids::DecimalsEdit)->isVisible(), decimals);
            if (decimals) {
                EXPECT_EQ(s.edit(formatids::DecimalsEdit)->text(), QString::fromLatin1(c.decimals));
            }
        } else
            EXPECT_EQ(s.at<QComboBox>(formatids::DateCombo)->currentText(), QString::fromLatin1(c.format));
        EXPECT_EQ(s.selectedOptions().join(QString()), QString::fromLatin1(c.options));
        s.ok();
        EXPECT_EQ(s.dialog.result(), ui::IDOK);
        EXPECT_EQ(s.dialog.GetFormat(), QString::fromLatin1(c.built));
        // An accepted format must not raise a message box, so a refusal that still closed the
        // dialog would be noticed here.
        EXPECT_TRUE(s.place.boxes.empty()) << s.place.texts().toStdString();
    }
}

TEST(FormatDlg, IllegalFormatsAreRefusedAndTheDialogKeepsTheEntry)
{
    struct Case {
        const char* name;
        int kind;
        const char* length;
        const char* decimals;  // nullptr: left alone
        // These are row numbers in the options list: 0, 1 and 2 give C, S and B, and 7 gives E.
        std::vector<int> options;
        const char* built;  // nullptr: refused with 9236
    };
    // Several pairs mark both sides of a limit: 6.5 passes and 5.5 does not, since the length has
    // to exceed the decimals; A256 passes and A257 does not; three options pass and four do not.
    // With E, a length of 9 holds two decimals and 7 is too short.
    const Case cases[] = {
        {"decimal 5.5", formatids::Decimal, "5", "5", {}, nullptr},
        {"decimal 6.5", formatids::Decimal, "6", "5", {}, "D6.5"},
        {"decimals past the kind's", formatids::Decimal, "16", "10", {}, nullptr},
        {"four options", formatids::Decimal, "12", "2", {0, 1, 2, 4}, nullptr},
        {"three options", formatids::Decimal, "12", "2", {0, 1, 2}, "D12.2CSB"},
        {"F9.2E", formatids::Float, "9", "2", {7}, "F9.2E"},
        {"F7.2E", formatids::Float, "7", "2", {7}, nullptr},
        {"E without decimals", formatids::Decimal, "9", "0", {7}, nullptr},
        {"integer with E", formatids::Integer, "9", nullptr, {7}, nullptr},
        {"A256", formatids::Alpha, "256", nullptr, {}, "A256"},
        {"A257", formatids::Alpha, "257", nullptr, {}, nullptr},
        {"A0", formatids::Alpha, "0", nullptr, {}, nullptr},
        {"empty length", formatids::Packed, "", "2", {}, nullptr},
        {"P16.9", formatids::Packed, "16", "9", {}, "P16.9"},
        {"I10", formatids::Integer, "10", nullptr, {}, nullptr},
        {"F9 no decimals", formatids::Float, "9", "0", {}, "F9"},
    };
    for (const Case& c : cases) {
        Shown s(QStringLiteral("D12.2"));
        SCOPED_TRACE(c.name);
        // The kind is chosen first because its radio puts default numbers into the fields; numbers
        // typed earlier would be overwritten.
        s.click(c.kind);
        s.type(formatids::LengthEdit, QString::fromLatin1(c.length));
        // Integer and alphanumeric formats hide the decimals field, so their cases leave it alone.
        if (c.decimals != nullptr)
            s.type(formatids::DecimalsEdit, QString::fromLatin1(c.decimals));
        // Plain clicks add up: a click on another row does not clear the earlier ones, as D12.2CSB
        // shows.
        for (int row : c.options)
            s.option(row);
        s.ok();
        if (c.built != nullptr) {
            EXPECT_FALSE(s.dialog.isVisible());
            EXPECT_EQ(s.dialog.GetFormat(), QString::fromLatin1(c.built));
            EXPECT_TRUE(s.place.boxes.empty()) << s.place.texts().toStdString();
        } else {
            // The test has to stop here if there is no box, because the next line reads the first
            // one.
            ASSERT_EQ(s.place.boxes.size(), 1u);
            EXPECT_EQ(s.place.boxes[0].text, QStringLiteral("Not a legal format"));
            EXPECT_TRUE(s.dialog.isVisible());
            // A refused entry gives no format, so a caller cannot pick up a half-checked one while
            // the dialog is still open.
            EXPECT_TRUE(s.dialog.GetFormat().isEmpty());
            // The entry stays as typed.
            EXPECT_EQ(s.edit(formatids::LengthEdit)->text(), QString::fromLatin1(c.length));
        }
    }
}

TEST(FormatDlg, KindRadiosSetTheirDefaults)
{
    struct Case {
        int radio;
        const char* length;
        const char* decimals;  // "" hidden
        bool optionsEnabled;
        // The option selected before the click survives a change to integer, decimal or floating
        // point. Alphanumeric and packed drop it, and packed does so although its list stays
        // enabled.
        bool optionsKept;  // a selected option stays selected
        const char* built;
        const char* lengthRange;
        const char* decimalsRange;
    };
    const Case cases[] = {
        {formatids::Alpha, "20", "", false, false, "A20", "1 - 256", ""},
        {formatids::Integer, "5", "", true, true, "I5C", "1 - 9", ""},
        {formatids::Decimal, "12", "2", true, true, "D12.2C", "1 - 16", "0 - 9"},
        {formatids::Float, "7", "2", true, true, "F7.2C", "1 - 9", "0 - 8"},
        {formatids::Packed, "12", "2", true, false, "P12.2", "1 - 16", "0 - 9"},
    };
    for (const Case& c : cases) {
        // F5.1 has one decimal where the defaults have two, so a 2 in the field shows that the
        // radio set it. Floating point is already checked at the start, and clicking it still
        // replaces 5.1 by 7.2.
        Shown s(QStringLiteral("F5.1"));
        SCOPED_TRACE(c.radio);
        // The first option, C, is selected before the kind changes, as it is the one whose
        // survival is tested.
        s.option(0);
        s.click(c.radio);
        EXPECT_TRUE(s.at<QRadioButton>(c.radio)->isChecked());
        EXPECT_EQ(s.edit(formatids::LengthEdit)->text(), QString::fromLatin1(c.length));
        EXPECT_EQ(s.edit(formatids::DecimalsEdit)->isVisible(), *c.decimals != 0);
        EXPECT_EQ(s.at(formatids::Point)->isVisible(), *c.decimals != 0);
        // A hidden field may keep old text, so its content is compared just for the kinds that
        // show it; the same holds for the range label below.
        if (*c.decimals != 0) {
            EXPECT_EQ(s.edit(formatids::DecimalsEdit)->text(), QString::fromLatin1(c.decimals));
        }
        EXPECT_EQ(s.at<QLabel>(formatids::LengthRange)->text(), QString::fromLatin1(c.lengthRange));
        if (*c.decimalsRange != 0) {
            EXPECT_EQ(s.at<QLabel>(formatids::DecimalsRange)->text(), QString::fromLatin1(c.decimalsRange));
        }
        EXPECT_EQ(s.at(formatids::OptionsList)->isEnabled(), c.optionsEnabled);
        EXPECT_EQ(s.at(formatids::OptionsLabel)->isEnabled(), c.optionsEnabled);
        EXPECT_EQ(s.selectedOptions().size(), c.optionsKept ? 1 : 0);
        s.ok();
        // The built format confirms what the controls showed: I5C still has its option, P12.2 has
        // lost it.
        EXPECT_EQ(s.dialog.GetFormat(), QString::fromLatin1(c.built));
    }

    // Date anew selects MDY and hides the numbers.
    Shown s(QStringLiteral("MDYY"));
    EXPECT_EQ(s.at<QComboBox>(formatids::DateCombo)->currentText(), QStringLiteral("MDYY"));
    // The way through Decimal and back makes the dialog forget MDYY, so the list has to return to
    // MDY and not to the date it was opened on.
    s.click(formatids::Decimal);
    s.click(formatids::Date);
    EXPECT_EQ(s.at<QComboBox>(formatids::DateCombo)->currentText(), QStringLiteral("MDY"));
    EXPECT_FALSE(s.edit(formatids::LengthEdit)->isVisible());
    EXPECT_TRUE(s.at(formatids::DateLabel)->isVisible());
    // Dates take no options, so the list is disabled as it is for alphanumeric formats.
    EXPECT_FALSE(s.at(formatids::OptionsList)->isEnabled());
    EXPECT_EQ(s.at<QComboBox>(formatids::DateCombo)->count(), 19);
    s.ok();
    EXPECT_EQ(s.dialog.GetFormat(), QStringLiteral("MDY"));
}

TEST(FormatDlg, SpinsStepWithinTheKindsRanges)
{
    struct Case {
        const char* format;
        int spin;
        int edit;
        bool up;
        int presses;
        const char* shown;
        // A press that would pass the limit leaves the number as it is and beeps. A254 goes to 255
        // and 256 and beeps on the third press; D15.2 reaches 16 at once and beeps twice.
        int beeps;
    };
    // The limits belong to the kind: the length ends at 256, 9 or 16, and the decimals end at 9
    // for decimal but at 8 for floating point. Downwards the length stops at 1 and the decimals at
    // 0.
    const Case cases[] = {
        {"A254", formatids::LengthSpin, formatids::LengthEdit, true, 3, "256", 1},
        {"A2", formatids::LengthSpin, formatids::LengthEdit, false, 2, "1", 1},
        {"I8", formatids::LengthSpin, formatids::LengthEdit, true, 2, "9", 1},
        {"D15.2", formatids::LengthSpin, formatids::LengthEdit, true, 3, "16", 2},
        {"D12.8", formatids::DecimalsSpin, formatids::DecimalsEdit, true, 2, "9", 1},
        {"F9.7", formatids::DecimalsSpin, formatids::DecimalsEdit, true, 2, "8", 1},
        {"P12.1", formatids::DecimalsSpin, formatids::DecimalsEdit, false, 2, "0", 1},
    };
    for (const Case& c : cases) {
        Shown s(QString::fromLatin1(c.format));
        SCOPED_TRACE(c.format);
        auto* spin = s.at<zolva::shell::CMicroScroll>(c.spin);
        ASSERT_NE(spin, nullptr);
        // The partner counts the beeps and is used after the presses, so the test stops here when
        // there is none.
        ASSERT_NE(spin->partner(), nullptr);
        for (int i = 0; i < c.presses; ++i)
            QTest::mouseClick(c.up ? spin->upButton() : spin->downButton(), Qt::LeftButton);
        EXPECT_EQ(s.edit(c.edit)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(spin->partner()->beepCount(), c.beeps);
    }
}

TEST(FormatDlg, LengthTakesDigitsOnly)
{
    Shown s(QStringLiteral("D12.2"));
    // The letter and the minus sign are dropped as they are typed, and the digits around them
    // close up to 14.
    s.type(formatids::LengthEdit, QStringLiteral("1x4-"));
    EXPECT_EQ(s.edit(formatids::LengthEdit)->text(), QStringLiteral("14"));
    s.ok();
    EXPECT_EQ(s.dialog.GetFormat(), QStringLiteral("D14.2"));
}

TEST(FormatDlg, ModalRunAnswersOkAndCancel)
{
    zolva::request::test::RequestPlace place;
    for (const int button : {ui::IDOK, ui::IDCANCEL}) {
        CFormatDlg dialog(nullptr, QStringLiteral("I5"), false, 0);
        // The click has to be queued before DoModal, which does not return until the dialog is
        // done; its event loop then delivers the click. With the dialog as context, the call is
        // dropped if the dialog is gone first.
        QTimer::singleShot(0, &dialog,
                           [&dialog, button] { QTest::mouseClick(dialog.control(button), Qt::LeftButton); });
        EXPECT_EQ(dialog.DoModal(), button);
        // Nothing was edited, so the format reads I5 after Cancel as well as after OK.
        EXPECT_EQ(dialog.GetFormat(), QStringLiteral("I5"));
    }
}

// The owner of a modeless dialog learns the outcome by this call instead of a return value. It
// reads the format inside the call, while the dialog is certain to exist.
struct Owner : CFormatDlgOwner {
    void FormatDlgDone(int code, CFormatDlg* dialog) override
    {
        codes.push_back(code);
        formats << dialog->GetFormat();
    }
    std::vector<int> codes;
    QStringList formats;
};

TEST(FormatDlg, ModelessRunTellsItsOwnerAndQueryCloseAsks)
{
    // This place answers message boxes with Cancel, which decides the first QueryClose below.
    zolva::request::test::RequestPlace place(ui::IDCANCEL);
    // Locals are destroyed in reverse order, so the dialogs go before their owners and before the
    // parent. The parent therefore does not find them among its children and try to delete them.
    QWidget parent;
    Owner owner;
    CFormatDlg dialog(&parent, QStringLiteral("D12.2"), false, 0);
    ASSERT_TRUE(dialog.CreateModeless(&owner));
    zolva::test::settle();
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_FALSE(dialog.IsChanged());
    // The field is found by its object name; the D10.2 further down shows that it is the length.
    // Setting the text from code is enough to count as a change.
    dialog.findChild<QLineEdit*>(QStringLiteral("8459"))->setText(QStringLiteral("10"));
    EXPECT_TRUE(dialog.IsChanged());

    // Cancel in the question keeps the dialog open.
    EXPECT_FALSE(dialog.QueryClose());
    EXPECT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, QStringLiteral(" Do you want to accept the changes?"));
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_TRUE(dialog.isVisible());

    QTest::mouseClick(dialog.control(ui::IDOK), Qt::LeftButton);
    // The owner gets 1 for OK, exactly once; the earlier QueryClose has added nothing. The dialog
    // closed without a change reports 2 for Cancel.
    ASSERT_EQ(owner.codes, std::vector<int>{1});
    EXPECT_EQ(owner.formats, QStringList{QStringLiteral("D10.2")});
    EXPECT_FALSE(dialog.isVisible());

    // An integer date left as it was is no change; a new length is one, and drops the date.
    Owner dated;
    CFormatDlg date(&parent, QStringLiteral("I8YYMD"), false, 0);
    ASSERT_TRUE(date.CreateModeless(&dated));
    zolva::test::settle();
    EXPECT_FALSE(date.IsChanged());
    date.findChild<QLineEdit*>(QStringLiteral("8459"))->setText(QStringLiteral("9"));
    EXPECT_TRUE(date.IsChanged());
    QTest::mouseClick(date.control(ui::IDOK), Qt::LeftButton);
    // The date part belonged to the old length, so the result is I9 and not I9YYMD.
    EXPECT_EQ(dated.formats, QStringList{QStringLiteral("I9")});

    // Unchanged: QueryClose cancels without asking.
    Owner second;
    CFormatDlg again(&parent, QStringLiteral("A20"), false, 0);
    again.CreateModeless(&second);
    zolva::test::settle();
    EXPECT_TRUE(again.QueryClose());
    EXPECT_EQ(second.codes, std::vector<int>{2});
    // The count is still the one box from the first dialog, which shows that this closing asked
    // nothing.
    EXPECT_EQ(place.boxes.size(), 1u);
}

TEST(FormatDlg, ReadOnlyOnlyShows)
{
    // The option C is part of the format, so the last check also shows that a disabled list does
    // not lose its selection.
    Shown s(QStringLiteral("P12.2C"), true);
    EXPECT_FALSE(s.at(formatids::Decimal)->isEnabled());
    EXPECT_FALSE(s.edit(formatids::LengthEdit)->isEnabled());
    EXPECT_FALSE(s.at(formatids::OptionsList)->isEnabled());
    EXPECT_TRUE(s.at(ui::IDOK)->isEnabled());
    // isHidden tests for a button that was hidden on purpose, while OK stays enabled as the way
    // out.
    EXPECT_TRUE(s.at(ui::IDCANCEL)->isHidden());
    s.ok();
    EXPECT_EQ(s.dialog.GetFormat(), QStringLiteral("P12.2C"));
}

TEST(FormatDlg, F1ShowsTheLanguageHelpAndOkClosesIt)
{
    Shown s(QStringLiteral("D12.2"));
    s.dialog.activateWindow();
    // F1 is pressed inside the length field, so the dialog has to answer it even when one of its
    // controls gets the key.
    QTest::keyClick(s.edit(formatids::LengthEdit), Qt::Key_F1);
    zolva::test::settle();
    ui::HelpWindow* help = ui::helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->hasHelpFile()) << help->statusText().toStdString();
    EXPECT_EQ(help->topicName(), QStringLiteral("formats"));
    // The help uses the exact words of the refusal box, so a user can find the text there; a
    // change of the message has to be made in both.
    EXPECT_TRUE(help->bodyText().contains(QStringLiteral("Not a legal format")));
    EXPECT_TRUE(help->showNamedTopic(QStringLiteral("edit-options")));
    // The example in the help agrees with the F9.2E that the table of illegal formats accepts.
    EXPECT_TRUE(help->bodyText().contains(QStringLiteral("F9.2E is legal")));
    s.ok();
    zolva::test::settle();
    EXPECT_EQ(ui::lastHelpCommand(), ui::HELP_QUIT);
    // The window is asked for again after OK because it may have been destroyed; either gone or
    // hidden counts as closed.
    EXPECT_TRUE(ui::helpWindow() == nullptr || !ui::helpWindow()->isVisible());
}

TEST(FormatDlg, Screenshot)
{
    Shown s(QStringLiteral("D12.2CB"));
    const QImage shot = s.dialog.grab().toImage();
    // The count of drawn pixels guards against saving an empty picture.
    EXPECT_GT(zolva::test::drawnPixels(shot), 500);
    EXPECT_TRUE(zolva::test::saveShot(shot, QStringLiteral("format_dialog.png")));
    // A second picture is taken because a date swaps the number fields for the list of dates.
    Shown date(QStringLiteral("MDYY"));
    EXPECT_TRUE(zolva::test::saveShot(date.dialog.grab(), QStringLiteral("format_dialog_date.png")));
}

}  // namespace
