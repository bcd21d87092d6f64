// The Hold dialog under the offscreen platform, driven by clicks and keys: the default names as
// kinds change, SAVB's formats out of reach, formats by the request's words, APPEND only where
// the format allows it, Delete and Cancel.
#include "painter/hold_dlg.h"
#include "platform/ui/help.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zolva::painter;
using zolva::request::CHoldSpec;
namespace ids = holdids;
namespace ui = zolva::ui;

CHoldSpec spec(std::int16_t kind, std::int16_t format, const char* name, std::int16_t append = 0)
{
    CHoldSpec s;
    s.kind = kind;
    s.format = format;
    s.name = QString::fromLatin1(name);
    s.append = append;
    return s;
}

// Opens the dialog on a copy of the given spec and works it by control id. A test reads held
// afterwards to see what OK, Delete or Cancel left there.
struct Shown {
    explicit Shown(const CHoldSpec& start) : held(start), dialog(nullptr, &held)
    {
        zolva::test::qtApp();
        dialog.show();
        zolva::test::settle();
    }
    template <typename T = QWidget>
    T* at(int id)
    {
        // Gives null when the control is of another class than T, so the type asked for has to fit
        // the id.
        return qobject_cast<T*>(dialog.control(id));
    }
    QString name() { return at<QLineEdit>(ids::FileName)->text(); }
    bool checked(int id) { return at<QAbstractButton>(id)->isChecked(); }
    void click(int id)
    {
        QWidget* w = dialog.control(id);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
        zolva::test::settle();
    }
    // Replaces the whole name by key presses. QLineEdit emits textEdited for these but not for
    // setText, so the dialog gets the signals a user's typing would cause.
    void type(const QString& text)
    {
        QLineEdit* e = at<QLineEdit>(ids::FileName);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // Gives the first checked button in table order, or 0 when none is checked, as happens while
    // the kind is SAVB.
    int checkedFormat()
    {
        for (const HoldFormatButton& row : kHoldFormatButtons)
            if (checked(row.button))
                return row.button;
        return 0;
    }

    // The dialog is given the address of held, so held must stay declared first: members are built
    // in this order and destroyed in reverse.
    CHoldSpec held;
    CHoldDlg dialog;
};

TEST(HoldDlg, DefaultNamesFollowTheKindUntilTheUserTypesOne)
{
    // SAVE is the default of the kind it opens on, so the field starts blank. The next two kinds
    // put in their own defaults, and from the moment MYFILE is typed a change of kind leaves the
    // field alone.
    Shown s(spec(CHoldSpec::kSave, 0, "SAVE"));
    EXPECT_EQ(s.dialog.windowTitle(), QStringLiteral("Hold"));
    EXPECT_EQ(s.name(), QString()) << "the kind's own default name is not shown";
    EXPECT_TRUE(s.checked(ids::Save));
    s.click(ids::PcHold);
    EXPECT_EQ(s.name(), QStringLiteral("PCHOLD"));
    s.click(ids::Savb);
    EXPECT_EQ(s.name(), QStringLiteral("SAVB"));
    s.type(QStringLiteral("MYFILE"));
    s.click(ids::Hold);
    EXPECT_EQ(s.name(), QStringLiteral("MYFILE"));
    s.click(ids::Save);
    EXPECT_EQ(s.name(), QStringLiteral("MYFILE"));
    s.click(ui::IDOK);
    EXPECT_EQ(s.dialog.result(), ui::IDOK);
    EXPECT_EQ(s.held.kind, CHoldSpec::kSave);
    EXPECT_EQ(s.held.name, QStringLiteral("MYFILE"));
}

TEST(HoldDlg, AnEmptyNameIsTheKindsDefaultOnOk)
{
    struct Case {
        CHoldSpec start;
        int click;
        std::int16_t kind;
        const char* name;
    };
    // A click of 0 means OK straight away. Kind none and the unknown kind 7 both open as HOLD.
    // PCHOLD, the default of the old kind, gives way to SAVB when the kind changes, whereas SALES
    // and X are names of their own and stay.
    const Case cases[] = {
        {spec(CHoldSpec::kNone, 0, ""), 0, CHoldSpec::kHold, "HOLD"},
        {spec(CHoldSpec::kSave, 0, "SAVE"), 0, CHoldSpec::kSave, "SAVE"},
        {spec(CHoldSpec::kHold, 3, "SALES"), 0, CHoldSpec::kHold, "SALES"},
        {spec(CHoldSpec::kPcHold, 3, "PCHOLD"), ids::Savb, CHoldSpec::kSavb, "SAVB"},
        {spec(7, 0, "X"), 0, CHoldSpec::kHold, "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s(c.start);
        if (c.click != 0)
            s.click(c.click);
        s.click(ui::IDOK);
        EXPECT_EQ(s.held.kind, c.kind);
        EXPECT_EQ(s.held.name, QString::fromLatin1(c.name));
    }
}

TEST(HoldDlg, SavbPutsTheFormatsOutOfReachAndKeepsTheCode)
{
    // Format code 9 belongs to button 129. Choosing SAVB clears that button, yet OK must still
    // store 9, so the code cannot simply be read from the checked button.
    Shown s(spec(CHoldSpec::kHold, 9, "HOLD"));
    EXPECT_TRUE(s.checked(129));
    s.click(ids::Savb);
    for (const HoldFormatButton& row : kHoldFormatButtons) {
        EXPECT_FALSE(s.at(row.button)->isEnabled()) << row.button;
        EXPECT_FALSE(s.checked(row.button)) << row.button;
    }
    s.click(ui::IDOK);
    EXPECT_EQ(s.held.kind, CHoldSpec::kSavb);
    EXPECT_EQ(s.held.format, 9);

    // Opened on SAVB, the formats are out of reach at once; another kind brings them back on ALPHA.
    Shown savb(spec(CHoldSpec::kSavb, 9, "SAVB"));
    EXPECT_FALSE(savb.at(129)->isEnabled());
    EXPECT_EQ(savb.checkedFormat(), 0);
    // The spec still holds 9 here, but leaving SAVB checks 120, the button of code 0, and not 129.
    savb.click(ids::Hold);
    EXPECT_TRUE(savb.at(129)->isEnabled());
    EXPECT_EQ(savb.checkedFormat(), 120);
}

TEST(HoldDlg, FormatsByTheirWordsAndCodes)
{
    // Ids 120 to 141 are the code plus 120, as in EXCEL, 127 and 7. Ids 149 to 154 are the code
    // plus 121, as in PARADOX, 149 and 28. Codes 22 to 27 have no button.
    struct Case {
        int button;
        const char* word;
        std::int16_t code;
    };
    // Every format: the words the request writes, which are the engine's (CLIP, PARADOX ...).
    const Case cases[] = {
        {120, "ALPHA", 0},   {121, "DIF", 1},      {122, "WP", 2},       {123, "COMMA", 3},    {124, "DBASE2", 4},
        {125, "DBASE3", 5},  {126, "DBASE4", 6},   {127, "EXCEL", 7},    {149, "PARADOX", 28}, {150, "SAS", 29},
        {151, "STATA", 30},  {128, "WKS", 8},      {129, "WK1", 9},      {130, "WRK", 10},     {131, "WR1", 11},
        {132, "CALC", 12},   {133, "ZOLVA", 13},   {134, "RTF", 14},     {135, "CLIP", 15},    {152, "QUATTRO", 31},
        {153, "SPSS", 32},   {154, "SYSTAT", 33},  {136, "SQLSYB", 16},  {137, "SQLORA", 17},  {138, "SQLDBM", 18},
        {139, "SQLDBC", 19}, {140, "SQLODBC", 20}, {141, "BTRIEVE", 21},
    };
    // A format added to the dialog's table without a row here stops the test, so the list cannot
    // fall behind unnoticed.
    ASSERT_EQ(std::size(cases), kHoldFormatButtons.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Shown s(spec(CHoldSpec::kHold, 0, "HOLD"));
        EXPECT_EQ(s.at<QRadioButton>(c.button)->text(), QString::fromLatin1(c.word));
        s.click(c.button);
        s.click(ui::IDOK);
        // The stored spec then opens a second dialog, which checks the way back from code to
        // button as well.
        EXPECT_EQ(s.held.format, c.code);
        // Opened on the code, its button is checked.
        Shown again(s.held);
        EXPECT_EQ(again.checkedFormat(), c.button);
    }
    // The temporary Shown lives until the end of the full expression, so its dialog still exists
    // while the picture is taken and saved.
    EXPECT_TRUE(zolva::test::saveShot(Shown(spec(CHoldSpec::kHold, 20, "SALES", 1)).dialog.grab(),
                                      QStringLiteral("hold_dlg.png")));
}

TEST(HoldDlg, ACodeNoButtonHasOpensOnAlpha)
{
    // These lie around the codes in use: 22 is just past 21, 25 is inside the gap before 28, 34 is
    // just past 33, and -1 is below the first.
    for (const std::int16_t code : {25, -1, 22, 34}) {
        Shown s(spec(CHoldSpec::kHold, code, "HOLD"));
        EXPECT_EQ(s.checkedFormat(), 120) << code;
    }
}

TEST(HoldDlg, AppendOnlyWhereTheFormatMayAppend)
{
    struct Case {
        const char* name;
        std::int16_t format;
        std::int16_t append;
        int clickFormat;  // 0: none
        bool clickAppend;
        bool enabled;  // Append enabled after the clicks
        std::int16_t stored;
    };
    // Codes 16, 17, 20 and 21 may append here, and 0 may not. In the fifth case the dialog opens
    // on 20 with Append checked, button 120 disables the box, and OK stores 0 although the spec
    // came in with 1.
    const Case cases[] = {
        {"server table kept", 20, 1, 0, false, true, 1},
        {"server table set", 16, 0, 0, true, true, 1},
        {"server table cleared", 17, 1, 0, true, true, 0},
        {"alpha never appends", 0, 1, 0, false, false, 0},
        {"to alpha from a server table", 20, 1, 120, false, false, 0},
        {"btrieve", 0, 0, 141, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s(spec(CHoldSpec::kHold, c.format, "HOLD", c.append));
        // The box opens as the spec says even where the format forbids it: alpha with append 1
        // shows it checked but disabled.
        EXPECT_EQ(s.checked(ids::Append), c.append != 0);
        // The format is clicked before Append because it decides whether the box is enabled, and a
        // disabled box ignores clicks. BTRIEVE needs this order, as it starts from alpha.
        if (c.clickFormat != 0)
            s.click(c.clickFormat);
        if (c.clickAppend)
            s.click(ids::Append);
        EXPECT_EQ(s.at(ids::Append)->isEnabled(), c.enabled);
        s.click(ui::IDOK);
        EXPECT_EQ(s.held.append, c.stored);
    }
}

TEST(HoldDlg, DeleteEndsTheHoldAndCancelChangesNothing)
{
    Shown s(spec(CHoldSpec::kPcHold, 20, "SALES", 1));
    // Delete closes the dialog with the same result as OK, so a caller learns that the hold is
    // gone from kind, which is then none, and not from the result.
    s.click(ids::Delete);
    EXPECT_EQ(s.dialog.result(), ui::IDOK);
    EXPECT_EQ(s.held.kind, CHoldSpec::kNone);
    EXPECT_EQ(s.held.format, 0);
    EXPECT_EQ(s.held.name, QString());
    EXPECT_EQ(s.held.append, 0);

    // Kind, format and name are all changed before Cancel, so a field written early and not put
    // back would show in the checks.
    Shown c(spec(CHoldSpec::kPcHold, 20, "SALES", 1));
    c.click(ids::Save);
    c.click(121);
    c.type(QStringLiteral("OTHER"));
    c.click(ui::IDCANCEL);
    EXPECT_EQ(c.dialog.result(), ui::IDCANCEL);
    EXPECT_EQ(c.held.kind, CHoldSpec::kPcHold);
    EXPECT_EQ(c.held.format, 20);
    EXPECT_EQ(c.held.name, QStringLiteral("SALES"));
    EXPECT_EQ(c.held.append, 1);
}

TEST(HoldDlg, HelpOpensTheDialogsTopic)
{
    Shown s(spec(CHoldSpec::kHold, 0, "HOLD"));
    s.click(ids::Help);
    EXPECT_EQ(ui::lastHelpContext(), ui::kDialogHelpBit | ids::Template);
    // Asserted because the next line uses the pointer. The window is reached through a free
    // function and not through the dialog, so the test closes it itself.
    ASSERT_NE(ui::helpWindow(), nullptr);
    ui::helpWindow()->close();
    EXPECT_TRUE(s.dialog.isVisible()) << "the dialog stays open";
    s.click(ui::IDCANCEL);
}

}  // namespace
