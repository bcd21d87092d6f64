// The text pane window driven by real key and mouse events: typing, caret movement, selection
// with keys and mouse, the clipboard keys, scrolling, the dialog keys and the whole text.
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"
#include "pane_fixture.h"

#include "platform/ui/help.h"

#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

using zolva::editor::CTextPos;
using zolva::editor::TWpEditPane;
using zolva::editor::TWpPane;
using zolva::editor::TWpPaneSizer;

using namespace zolva::editor;

namespace {

// One key press of a case: a key with its modifiers, or a text typed character by character.
struct Stroke {
    // Key and modifiers count only while text is null, because play() looks at text first.
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    const char* text = nullptr;
};

Stroke typed(const char* text)
{
    return Stroke{Qt::Key_unknown, Qt::NoModifier, text};
}

QStringList numberedLines(int count, int width = 0)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString line = QStringLiteral("line %1").arg(i);
        if (width > line.size())
            line += QString(width - line.size(), QLatin1Char('.'));
        out << line;
    }
    return out;
}

class TextPaneTest : public PaneTest {
protected:
    // Sends the strokes in order to the pane that has the input, so a stroke acts on the caret,
    // selection and typing mode left by the one before.
    void play(const std::vector<Stroke>& strokes)
    {
        for (const Stroke& s : strokes) {
            if (s.text)
                QTest::keyClicks(pane, QString::fromLatin1(s.text));
            else
                key(s.key, s.mods);
        }
    }
};

TEST_F(TextPaneTest, TypingEditsTheLines)
{
    makePane();
    struct Case {
        const char* name;
        QStringList before;
        CTextPos at;
        std::vector<Stroke> strokes;
        QStringList after;
        CTextPos caretAfter;
    };
    // In the Insert case X and Y overwrite b and c, giving aXYd; the second Insert returns to
    // insert mode, so z pushes d along. That second press matters beyond its own case, as the pane
    // is shared and the mode would carry over. The Tab case fills columns 0 to 7 with eight
    // blanks.
    const Case cases[] = {
        {"letters go in at the caret", {"ad"}, {0, 1}, {typed("bc")}, {"abcd"}, {0, 3}},
        {"Enter splits the line", {"abcd"}, {0, 2}, {{Qt::Key_Return}}, {"ab", "cd"}, {1, 0}},
        {"Enter at column 0 opens a line above", {"ab"}, {0, 0}, {{Qt::Key_Return}}, {"", "ab"}, {1, 0}},
        {"Backspace at column 0 joins with the line above",
         {"ab", "cd"},
         {1, 0},
         {{Qt::Key_Backspace}},
         {"abcd"},
         {0, 2}},
        {"Backspace at the start of the text does nothing", {"ab"}, {0, 0}, {{Qt::Key_Backspace}}, {"ab"}, {0, 0}},
        {"Tab at column 0 fills to the tab stop with blanks", {""}, {0, 0}, {{Qt::Key_Tab}}, {"        "}, {0, 8}},
        {"Delete at the end of a line joins the next", {"ab", "cd"}, {0, 2}, {{Qt::Key_Delete}}, {"abcd"}, {0, 2}},
        {"Delete at the end of the text does nothing", {"ab"}, {0, 2}, {{Qt::Key_Delete}}, {"ab"}, {0, 2}},
        {"Insert switches to overwrite",
         {"abcd"},
         {0, 1},
         {{Qt::Key_Insert}, typed("XY"), {Qt::Key_Insert}, typed("z")},
         {"aXYzd"},
         {0, 4}},
        {"typing replaces a selection made with Shift",
         {"hello world"},
         {0, 0},
         {{Qt::Key_Right, Qt::ShiftModifier},
          {Qt::Key_Right, Qt::ShiftModifier},
          {Qt::Key_Right, Qt::ShiftModifier},
          {Qt::Key_Right, Qt::ShiftModifier},
          {Qt::Key_Right, Qt::ShiftModifier},
          typed("bye")},
         {"bye world"},
         {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLines(c.before);
        setCaret(c.at.line, c.at.column);
        // Cleared after the text and caret are set, so that the flag tells about the strokes
        // alone.
        pane->setModified(false);
        play(c.strokes);
        EXPECT_EQ(lines(), c.after);
        EXPECT_EQ(caret(), c.caretAfter);
        // The flag is checked only where the text changed; the cases that change nothing make no
        // claim about it.
        if (c.after != c.before) {
            EXPECT_TRUE(pane->isModified());
        }
    }
}

TEST_F(TextPaneTest, EscapeAndCtrlKeysTypeNothing)
{
    makePane();
    setLines({"ab"});
    setCaret(0, 1);
    // None of these four keys may alter the text. The caret stands between a and b, so a character
    // that slipped in would show up in the middle.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Escape);
    key(Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(lines(), QStringList{"ab"}) << "no control code (0x1A would end the file) goes in";
    // The event carries its text without a known key code, so the character has to be taken from
    // the event's text.
    QTest::sendKeyEvent(QTest::Press, pane, Qt::Key_unknown, QString::fromUtf8("\u00e9"), Qt::NoModifier);
    EXPECT_EQ(lines(), QStringList{QString::fromUtf8("a\u00e9b")}) << "kept in the OEM set";
}

TEST_F(TextPaneTest, MoveCaretToLineBringsTheLineIntoView)
{
    makePane(10.5);
    setLines(numberedLines(100));
    struct Case {
        const char* name;
        CTextPos from;
        int lineNumber;
    };
    const Case cases[] = {
        {"a line below the view", {3, 4}, 50}, {"a line above the view", {80, 2}, 10},  {"the last line", {0, 0}, 100},
        {"the first line", {99, 3}, 1},        {"a line already in view", {40, 1}, 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCaret(c.from.line, c.from.column);
        pane->MoveCaretToLine(c.lineNumber);
        const CTextPos at{c.lineNumber - 1, 0};
        EXPECT_EQ(caret(), at);
        EXPECT_EQ(selStart(), at);
        EXPECT_EQ(selEnd(), at);
        EXPECT_GE(at.line, pane->topLine());
        // 10.5 rows show ten full ones, offsets 0 to 9 from the top line; offset 10 would be the
        // half row.
        EXPECT_LE(at.line, pane->topLine() + 9) << "on a full row";
        EXPECT_EQ(pane->caretPixel().y(), (at.line - pane->topLine()) * pane->lineHeight());
    }
}

TEST_F(TextPaneTest, KeysMoveTheCaretWithinTheText)
{
    makePane();
    setLines({"abc def", "xy", "", "last line"});
    struct Case {
        const char* name;
        CTextPos from;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        CTextPos to;
    };
    // The two word moves stop on different sides of the blank: in abc def, Ctrl+Right lands on the
    // d at 4, and Ctrl+Left from 7 lands behind the c at 3. Down from column 6 is cut to 2, the
    // length of xy.
    const Case cases[] = {
        {"Right at the end of a line stays on it", {1, 2}, Qt::Key_Right, Qt::NoModifier, {1, 2}},
        {"Left at column 0 stays on the line", {1, 0}, Qt::Key_Left, Qt::NoModifier, {1, 0}},
        {"Ctrl+Right stops at the next word", {0, 0}, Qt::Key_Right, Qt::ControlModifier, {0, 4}},
        {"Ctrl+Left stops after the previous word", {0, 7}, Qt::Key_Left, Qt::ControlModifier, {0, 3}},
        {"Down keeps the column within the shorter line", {0, 6}, Qt::Key_Down, Qt::NoModifier, {1, 2}},
        {"Up from the first line stays", {0, 3}, Qt::Key_Up, Qt::NoModifier, {0, 3}},
        {"Down from the last line stays", {3, 4}, Qt::Key_Down, Qt::NoModifier, {3, 4}},
        {"End goes to the end of the line", {0, 1}, Qt::Key_End, Qt::NoModifier, {0, 7}},
        {"Home goes to column 0", {3, 5}, Qt::Key_Home, Qt::NoModifier, {3, 0}},
        {"Ctrl+End goes to the end of the text", {0, 1}, Qt::Key_End, Qt::ControlModifier, {3, 9}},
        {"Ctrl+Home goes to the start of the text", {3, 5}, Qt::Key_Home, Qt::ControlModifier, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCaret(c.from.line, c.from.column);
        key(c.key, c.mods);
        EXPECT_EQ(caret(), c.to);
        EXPECT_EQ(selStart(), c.to) << "a move without Shift collapses the selection";
        EXPECT_EQ(selEnd(), c.to);
    }
}

TEST_F(TextPaneTest, ShiftKeysMoveTheSelectionEnd)
{
    makePane();
    setLines({"first line", "second", "third line here"});
    struct Case {
        const char* name;
        CTextPos from;
        std::vector<Stroke> strokes;
        CTextPos end;
    };
    const Case cases[] = {
        {"Shift+Right three times",
         {0, 1},
         {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}},
         {0, 4}},
        {"Shift+Down then Shift+End",
         {0, 2},
         {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_End, Qt::ShiftModifier}},
         {1, 6}},
        {"Shift+Home selects leftwards", {2, 5}, {{Qt::Key_Home, Qt::ShiftModifier}}, {2, 0}},
        {"Ctrl+Shift+End takes the last line's length on the end's own line",
         {0, 0},
         {{Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier}},
         {0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCaret(c.from.line, c.from.column);
        play(c.strokes);
        // Only the end follows the keys, also when it moves to the left of the anchor, as
        // Shift+Home does.
        EXPECT_EQ(selStart(), c.from) << "the anchor stays";
        EXPECT_EQ(selEnd(), c.end);
        EXPECT_EQ(caret(), c.end);
    }
}

TEST_F(TextPaneTest, MouseSelectsByDragAndShiftClick)
{
    makePane();
    setLines({"0123456789", "abcdefghij", "ABCDEFGHIJ"});
    // The mouse events go to the viewport, the child widget that shows the text; pointAt() gives
    // its points in the viewport's coordinates.
    QWidget* view = pane->viewport();

    // Press, move and release are sent one by one, since the selection end must follow the move
    // while the button is held.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, pointAt(0, 2));
    QTest::mouseMove(view, pointAt(1, 5));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, pointAt(1, 5));
    EXPECT_EQ(selStart(), (CTextPos{0, 2}));
    EXPECT_EQ(selEnd(), (CTextPos{1, 5}));
    EXPECT_EQ(caret(), (CTextPos{0, 2})) << "dragging moves the selection end, not the caret";
    EXPECT_FALSE(pane->stateBits() & kStateDragging);

    // Shift+click picks the end to move by comparing the point with the selection start: {0, 1}
    // lies before {0, 2}, so the start moves and the end stays.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, pointAt(0, 1));
    EXPECT_EQ(selStart(), (CTextPos{0, 1})) << "Shift+click before the start moves the start";
    EXPECT_EQ(selEnd(), (CTextPos{1, 5}));

    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, pointAt(2, 7));
    EXPECT_EQ(selStart(), (CTextPos{0, 1}));
    EXPECT_EQ(selEnd(), (CTextPos{2, 7})) << "Shift+click after the start moves the end";

    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, pointAt(1, 3));
    EXPECT_EQ(caret(), (CTextPos{1, 3}));
    EXPECT_EQ(selStart(), selEnd()) << "a plain click collapses the selection";

    // Well below the text the click lands at the end of the last line.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(3, pane->lineHeight() * 6 + 2));
    // The click's row 6 is held to the last line, index 2, and its column comes out as 10 although
    // x is only 3 pixels.
    EXPECT_EQ(caret(), (CTextPos{2, 10}));
}

TEST_F(TextPaneTest, TheFirstClickOnlyGivesTheInput)
{
    makePane();
    setLines({"0123456789"});
    // A sibling placed below the pane takes the focus away; the host window owns and deletes it.
    auto other = new QLineEdit(pane->parentWidget());
    other->move(0, pane->height() + 2);
    other->show();
    other->setFocus();
    // The loss of input has to be complete before the click, or the click would count as an
    // ordinary one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(pane->stateBits() & kStateHasInput); }));
    setCaret(0, 0);

    // This click gives the pane the input and leaves the caret at column 0; the same click
    // repeated moves it to column 5.
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(0, 5));
    EXPECT_TRUE(pane->stateBits() & kStateHasInput);
    EXPECT_EQ(caret(), (CTextPos{0, 0}));
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(0, 5));
    EXPECT_EQ(caret(), (CTextPos{0, 5}));
}

TEST_F(TextPaneTest, ClipboardKeysCopyCutAndPaste)
{
    makePane();
    setLines({"ab", "cdef", "gh"});
    // Columns 2 onwards of a line: the selection takes its line break.
    pane->SetSelection(CTextPos{1, 4}, CTextPos{1, 2});
    // SetSelection takes the end first and the start second, so columns 2 to 4 of cdef are
    // selected. Column 4 is the end of the line, which is why CR LF follows ef in the copy.
    key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(clipboard.content, std::optional<std::string>("ef\r\n"));
    EXPECT_EQ(lines(), (QStringList{"ab", "cdef", "gh"}));

    // Selected leftwards, cut with Ctrl+Delete.
    pane->SetSelection(CTextPos{0, 1}, CTextPos{1, 2});
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(clipboard.content, std::optional<std::string>("b\r\ncd"));
    // What is left of the first line and the rest of the second join: a and ef become aef. The
    // caret goes to the earlier of the two ends.
    EXPECT_EQ(lines(), (QStringList{"aef", "gh"}));
    EXPECT_EQ(caret(), (CTextPos{0, 1}));

    // Pasting at column 1 splits ab: x ends the first line, yz opens the second before the b, and
    // the caret stands behind the pasted text at {1, 2}.
    clipboard.content = "x\r\nyz";
    setLines({"ab"});
    setCaret(0, 1);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(lines(), (QStringList{"ax", "yzb"}));
    EXPECT_EQ(caret(), (CTextPos{1, 2}));

    // Copy with nothing selected says so.
    setCaret(0, 0);
    key(Qt::Key_Insert, Qt::ControlModifier);
    // The fixture's handler records the box and answers OK, so nothing waits for a user. A count
    // of one also shows that the copy, cut and paste above raised no box.
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, QString::fromLatin1(kCopyFailedText));
    EXPECT_EQ(place.boxes[0].caption, QStringLiteral("ERROR"));
}

TEST_F(TextPaneTest, CutThenUndoRestoresAndSelects)
{
    makePane();
    setLines({"one two three"});
    // Selects columns 3 to 6, the blank and the word two, with the start at 3. The selection stops
    // short of the line's end, so no line break is cut.
    pane->SetSelection(CTextPos{0, 7}, CTextPos{0, 3});
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(lines(), QStringList{"one three"});
    pane->Undo();
    EXPECT_EQ(lines(), QStringList{"one two three"});
    EXPECT_EQ(selStart(), (CTextPos{0, 3}));
    EXPECT_EQ(selEnd(), (CTextPos{0, 7}));
    // A second Undo takes back the first, so the cut is in force again; Undo thus works as its own
    // redo.
    pane->Undo();
    EXPECT_EQ(lines(), QStringList{"one three"});
}

TEST_F(TextPaneTest, CaretStaysOnFullyVisibleRows)
{
    makePane(10.5);
    setLines(numberedLines(100));
    // A viewport of 10.5 rows is rounded up to 11, while the caret may use only the ten full rows.
    ASSERT_EQ(pane->visibleLines(), 11) << "ten rows and a partial one";
    // The last fully visible row is row 9.
    setCaret(9, 0);
    EXPECT_EQ(pane->topLine(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(caret().line, 10);
    EXPECT_EQ(pane->topLine(), 1) << "one line of scrolling keeps the caret off the partial row";

    key(Qt::Key_PageDown);
    EXPECT_GE(caret().line, pane->topLine());
    EXPECT_LE(caret().line, pane->topLine() + 9);

    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(caret().line, 99);
    EXPECT_LE(pane->topLine() + 9, 99 + 1);
    EXPECT_GE(pane->topLine() + 9, 99) << "the caret line is on a full row";
}

TEST_F(TextPaneTest, EndOnALongLineScrollsRightInStepsOfTen)
{
    // Thirty average characters across, so the 95 wide letters run far past the right edge and End
    // has to scroll.
    makePane(5, 30);
    setLines({QString(95, QLatin1Char('w')), "short"});
    setCaret(0, 0);
    key(Qt::Key_End);
    EXPECT_EQ(caret(), (CTextPos{0, 95}));
    EXPECT_GT(pane->firstColumn(), 0);
    // The first column moves in tens, so after a scroll to the right it is a multiple of ten and
    // not the least amount that would show the caret.
    EXPECT_EQ(pane->firstColumn() % 10, 0);
    const int right = pane->viewport()->width();
    EXPECT_LE(pane->caretPixel().x(), right) << "the caret is in view";
    EXPECT_GE(pane->caretPixel().x(), pane->LeftMargin());
    // The horizontal bar counts columns, not pixels, so its value can be compared with
    // firstColumn() directly.
    EXPECT_EQ(pane->horizontalScrollBar()->value(), pane->firstColumn());

    key(Qt::Key_Home);
    EXPECT_EQ(pane->firstColumn(), 0);
}

TEST_F(TextPaneTest, ScrollBarsScrollTheView)
{
    makePane(10);
    setLines(numberedLines(100, 120));
    QScrollBar* vbar = pane->verticalScrollBar();
    QScrollBar* hbar = pane->horizontalScrollBar();
    // 100 lines less 10 rows leave 90 as the greatest top line; the padded lines of 120 characters
    // plus 10 give 130.
    EXPECT_EQ(vbar->maximum(), 90) << "lines less the rows that fit";
    EXPECT_EQ(hbar->maximum(), 130) << "longest line plus 10";

    struct Case {
        const char* name;
        QAbstractSlider::SliderAction action;
        int top;
    };
    // The steps run in this order on one bar, each from where the last one stopped: 0, 1, 11, 10,
    // 90, 80 and 0. A page is ten rows. Moving a step changes the results that follow it.
    const Case steps[] = {
        {"line down", QAbstractSlider::SliderSingleStepAdd, 1}, {"page down", QAbstractSlider::SliderPageStepAdd, 11},
        {"line up", QAbstractSlider::SliderSingleStepSub, 10},  {"bottom", QAbstractSlider::SliderToMaximum, 90},
        {"page up", QAbstractSlider::SliderPageStepSub, 80},    {"top", QAbstractSlider::SliderToMinimum, 0},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(c.name);
        vbar->triggerAction(c.action);
        EXPECT_EQ(pane->topLine(), c.top);
        EXPECT_EQ(vbar->value(), c.top);
    }
    EXPECT_EQ(caret(), (CTextPos{0, 0})) << "scrolling leaves the caret where it was";

    // The vertical box scrolls while dragged; the horizontal one when let go.
    vbar->setSliderDown(true);
    vbar->setSliderPosition(42);
    EXPECT_EQ(pane->topLine(), 42);
    vbar->setSliderDown(false);

    hbar->setSliderDown(true);
    hbar->setSliderPosition(20);
    EXPECT_EQ(pane->firstColumn(), 0);
    hbar->setSliderDown(false);
    EXPECT_EQ(pane->firstColumn(), 20);
    EXPECT_EQ(hbar->value(), 20);
}

TEST_F(TextPaneTest, FewLinesShowFromTheTopAndTheEndLeavesOneEmptyRow)
{
    makePane(10);
    setLines(numberedLines(3));
    EXPECT_EQ(pane->topLine(), 0);
    zolva::test::settle();
    EXPECT_EQ(pane->topLine(), 0) << "painting keeps the first line at the top";

    setLines(numberedLines(30));
    pane->ScrollLines(100);
    zolva::test::settle();
    EXPECT_EQ(pane->topLine(), 30 - 10 + 1) << "the last line and one empty row";
}

TEST_F(TextPaneTest, DraggingAboveThePaneScrollsUpToTheFirstLine)
{
    makePane(10);
    setLines(numberedLines(60));
    setCaret(40, 0);
    ASSERT_GT(pane->topLine(), 20);
    QWidget* view = pane->viewport();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, pointAt(40, 2));
    QTest::mouseMove(view, QPoint(20, -10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->topLine() == 0; }, 5000)) << "top line stuck at " << pane->topLine();
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, -10));
    // The anchor keeps its line in the text although the view has moved by many rows since the
    // press.
    EXPECT_EQ(selStart(), (CTextPos{40, 2}));
    EXPECT_LT(selEnd().line, 40);
}

TEST_F(TextPaneTest, TabLeavesInADialogAndEnterBreaksTheLine)
{
    QDialog dialog;
    // Built directly in a dialog, because the behaviour of Tab and Enter tested here depends on
    // the dialog around the pane.
    auto pane = new TWpEditPane(&dialog, QRect(0, 0, 200, 80));
    auto next = new QLineEdit(&dialog);
    auto layout = new QVBoxLayout(&dialog);
    layout->addWidget(pane);
    layout->addWidget(next);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    pane->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->hasFocus(); }));
    QTest::keyClicks(pane, QStringLiteral("ab"));
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(pane->GetLineCount(), 2);
    EXPECT_TRUE(dialog.isVisible()) << "Enter did not end the dialog";
    // In the plain window of the typing test Tab fills with blanks; here it must move the focus to
    // the line edit and leave the text alone.
    QTest::keyClick(pane, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(pane->lineText(1), QString()) << "no tab went into the text";
    // Claiming every key for Enter keeps the dialog from using it for a default button. For Tab
    // only arrows and characters are claimed, which leaves Tab to the dialog's own navigation.
    EXPECT_EQ(pane->OnGetDlgCode(VK_RETURN), DLGC_WANTALLKEYS);
    EXPECT_EQ(pane->OnGetDlgCode(VK_TAB), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(TextPaneTest, DisplayOnlyPaneRefusesEditsButCopies)
{
    makePane();
    setLines({"read only"});
    // Turning the caret off makes the pane display-only: typing, Delete, Backspace and Enter must
    // neither change the text nor set the modified flag.
    pane->EnableCaret(false);
    pane->setModified(false);
    setCaret(0, 4);
    QTest::keyClicks(pane, QStringLiteral("xy"));
    key(Qt::Key_Delete);
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    EXPECT_EQ(lines(), QStringList{"read only"});
    EXPECT_FALSE(pane->isModified());
    // Selects columns 5 to 9 of the line. Column 9 is its end, so the copy includes the line
    // break.
    pane->SetSelection(CTextPos{0, 9}, CTextPos{0, 5});
    key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(clipboard.content, std::optional<std::string>("only\r\n"));
}

TEST_F(TextPaneTest, WholeTextIsNeverCut)
{
    makePane();
    QStringList many;
    // Each line has 4 digits, a blank and 60 letters, 65 characters. With 799 line breaks of two,
    // the text comes to 52000 + 1598 = 53598 characters, more than a signed 16-bit length can
    // hold.
    for (int i = 0; i < 800; ++i)
        many << QStringLiteral("%1 ").arg(i, 4, 10, QLatin1Char('0')) + QString(60, QLatin1Char('x'));
    const QString text = many.join(QStringLiteral("\r\n"));
    ASSERT_GT(text.size(), 32767);
    pane->SetText(text, true);
    QString back;
    // GetText returns the length and fills its argument; both are checked, so a right count with a
    // shortened text would still fail.
    EXPECT_EQ(pane->GetText(back), text.size());
    EXPECT_EQ(back, text);

    struct Case {
        const char* name;
        QString text;
        int lines;
        QString back;
    };
    // A trailing line break ends the last line instead of starting another, so that text comes
    // back without it. An empty text still counts as one line.
    const Case cases[] = {
        {"empty text", "", 1, ""},
        {"two lines", "ab\r\ncd", 2, "ab\r\ncd"},
        {"a final line end adds no line", "ab\r\ncd\r\n", 2, "ab\r\ncd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane->SetText(c.text, false);
        EXPECT_EQ(pane->GetLineCount(), c.lines);
        pane->GetText(back);
        EXPECT_EQ(back, c.back);
        // The same pane takes one text after another, and each new one must start with the caret
        // and the view back at the beginning.
        EXPECT_EQ(caret(), (CTextPos{0, 0}));
        EXPECT_EQ(pane->topLine(), 0);
    }
}

TEST_F(TextPaneTest, WrapLinesReplacesTheRange)
{
    makePane();
    const QString longLine = QStringList(QList<QString>(30, QStringLiteral("word"))).join(' ');
    setLines({"keep", longLine, "tail", "keep too"});
    // The refused calls return -1 and must leave the text alone, since the exact result further
    // down starts from the original four lines.
    EXPECT_EQ(pane->WrapLines(2, 1, 80, 2), -1) << "first after last";
    EXPECT_EQ(pane->WrapLines(0, 9, 80, 2), -1) << "a line that does not exist";
    EXPECT_EQ(pane->WrapLines(0, 0, 2, 2), -1) << "no room beside the indentation";

    EXPECT_EQ(pane->WrapLines(1, 2, 40, 2), 5);
    EXPECT_EQ(lines(), (QStringList{"keep", longLine.left(39), "  " + longLine.mid(40, 34), "  " + longLine.mid(75, 34),
                                    "  " + longLine.mid(110, 34), "  word tail", "keep too"}));
    for (const QString& line : lines())
        EXPECT_LE(line.size(), 40) << line.toStdString();
    // With -1 as the first line the second argument no longer limits the range, so the result must
    // equal the pane's whole line count.
    const int whole = pane->WrapLines(-1, 0, 80, 2);
    EXPECT_EQ(whole, pane->GetLineCount()) << "the whole text, first given as -1";
}

TEST_F(TextPaneTest, AutoSizingPaneFollowsItsLineCount)
{
    // Records what the pane offers and refuses nothing by force: it returns false, and the height
    // checks below show that the pane still takes its new size.
    struct RecordingSizer : TWpPaneSizer {
        bool Resize(TWpPane&, const QRect& current, const QRect& wanted) override
        {
            offers.push_back({current, wanted});
            return false;
        }
        void Changed(TWpPane&) override { ++changes; }
        std::vector<std::pair<QRect, QRect>> offers;
        int changes = 0;
    } sizer;
    // Declared after the sizer, so the host and its pane are destroyed first and the pane's
    // pointer to the sizer stays valid for its whole life.
    QWidget host;
    auto pane = new TWpEditPane(&host, QRect(5, 5, 200, 0), &sizer, true);
    // The rectangle is 0 high, and the offer is made within the constructor, before the window is
    // shown.
    ASSERT_EQ(sizer.offers.size(), 1u) << "an empty rectangle is offered one line";
    EXPECT_EQ(sizer.offers[0].second.height(), pane->lineHeight());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    pane->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(pane->viewport()->height(), pane->lineHeight());

    QTest::keyClicks(pane, QStringLiteral("ab"));
    // Two characters give exactly two calls, so building, showing and focusing the pane made none.
    EXPECT_EQ(sizer.changes, 2) << "each typed character tells the owner";
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(pane->GetLineCount(), 3);
    // The events are run before the viewport is measured, which lets a resize still in the queue
    // take effect.
    QApplication::processEvents();
    EXPECT_EQ(pane->viewport()->height(), 3 * pane->lineHeight());
    EXPECT_EQ(pane->geometry().topLeft(), QPoint(5, 5)) << "growing does not move the pane";
    // The caret is on the empty third line, so Backspace joins it with the second and the pane
    // shrinks to two lines.
    QTest::keyClick(pane, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_EQ(pane->viewport()->height(), 2 * pane->lineHeight());

    // An auto-sizing pane refuses a character once the caret reaches its right edge.
    const QFontMetrics metrics(pane->paneFont());
    // Finds the largest number of m characters whose width plus the left margin still lies within
    // the viewport. It measures one character ahead, so the loop ends with the last count that
    // fits.
    int fit = 0;
    while (pane->LeftMargin() + metrics.horizontalAdvance(QString(fit + 1, QLatin1Char('m'))) <=
           pane->viewport()->width())
        ++fit;
    pane->SetText(QString(fit, QLatin1Char('m')), true);
    QTest::keyClick(pane, Qt::Key_End);
    QTest::keyClicks(pane, QStringLiteral("z"));
    EXPECT_EQ(pane->lineText(0), QString(fit, QLatin1Char('m')));
    // The refusal depends on where the caret stands, not on the length of the line: at column 0
    // the same z is taken, though the line is already full.
    QTest::keyClick(pane, Qt::Key_Home);
    QTest::keyClicks(pane, QStringLiteral("z"));
    EXPECT_EQ(pane->lineText(0).size(), fit + 1) << "away from the edge typing goes in";
}

TEST_F(TextPaneTest, WordHelpAsksForTheWordAtTheCaret)
{
    makePane();
    setLines({"TABLE FILE sales", "   "});
    // Column 8 lies inside FILE, which spans columns 6 to 9, so there is a word to look up by
    // partial key.
    setCaret(0, 8);
    pane->ShowWordHelp(QStringLiteral("langref.hlp"));
    EXPECT_EQ(zolva::ui::lastHelpCommand(), zolva::ui::HELP_PARTIALKEY);
    EXPECT_EQ(zolva::ui::lastHelpFile(), QStringLiteral("langref.hlp"));
    EXPECT_EQ(selStart(), selEnd()) << "the selection collapses again";
    EXPECT_EQ(caret(), (CTextPos{0, 8}));

    // The second line holds blanks only. With no word at the caret, help opens at its contents.
    setCaret(1, 2);
    pane->ShowWordHelp(QStringLiteral("langref.hlp"));
    EXPECT_EQ(zolva::ui::lastHelpCommand(), zolva::ui::HELP_CONTENTS);
    // The help window is not a child of the pane, so it is closed here and does not stay open for
    // later tests.
    if (auto* help = zolva::ui::helpWindow())
        help->close();
}

TEST_F(TextPaneTest, PointerHidesWhileTypingAndShowsOnMouseMove)
{
    makePane();
    setLines({"abc"});
    EXPECT_TRUE(pane->mousePointerShown());
    // One typed character is enough to hide the pointer; both the pane's flag and the viewport's
    // cursor shape have to agree.
    QTest::keyClicks(pane, QStringLiteral("x"));
    EXPECT_FALSE(pane->mousePointerShown());
    EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::BlankCursor);
    QTest::mouseMove(pane->viewport(), QPoint(30, 5));
    EXPECT_TRUE(pane->mousePointerShown());
    EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::IBeamCursor);
}

// After End and typing, the caret stands where the painted text of its line ends, whatever
// font the pane was given: a face name alone leaves the size to the window's inherited font,
// which is also what is drawn. Checked on the pixels: the ink of the caret's row ends just
// left of the caret and none lies right of it.
TEST_F(TextPaneTest, CaretAfterEndStandsAtTheEndOfThePaintedText)
{
    // A height of 0 leaves the size to the default and a negative one gives it in pixels. In the
    // tab case typing turns the tab after BY into six blanks, up to column 8, so the stored line
    // differs from the one set.
    struct Case {
        const char* name;
        const char* face;  // nullptr: the pane's own font
        int height;
        bool fixed;
        const char* line;
        const char* typedAfterEnd;
        const char* stored;  // the line afterwards: typing expands its tabs
    };
    const Case cases[] = {
        {"missing fixed face at the default size", "Swiss Monospaced", 0, true, "PRINT UNITS", " REVENUE",
         "PRINT UNITS REVENUE"},
        {"missing face, proportional, default size", "Swiss Monospaced", 0, false, "Wide MMM thin iii", " ADDED",
         "Wide MMM thin iii ADDED"},
        {"explicit height, a tab in the line", "Swiss Monospaced", -17, true, "BY\tREGION", " SUM",
         "BY      REGION SUM"},
        {"the pane's own font, a character outside ASCII", nullptr, 0, true, "D\xfcsseldorf", " NORTH",
         "D\xfcsseldorf NORTH"},
    };
    makePane(6, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.face) {
            ASSERT_EQ(pane->SetPaneFont(QString::fromLatin1(c.face), c.height, c.fixed, 0, false), 1);
            // The metrics are renewed after the font change and before text is set, as caret and
            // line positions are computed from them.
            pane->RefreshMetrics();
        }
        setLines({QStringLiteral("TABLE FILE SALES"), QString::fromLatin1(c.line), QStringLiteral("END")});
        // Down brings the caret from the first line to the one under test, and End to the end of
        // its text as it stood before typing.
        key(Qt::Key_Down);
        key(Qt::Key_End);
        QTest::keyClicks(pane, QString::fromLatin1(c.typedAfterEnd));
        const QString stored = QString::fromLatin1(c.stored);
        // These two are fatal: with another text or caret position the pixel checks below would
        // compare the wrong things.
        ASSERT_EQ(pane->lineText(1), stored);
        ASSERT_EQ(caret(), (CTextPos{1, static_cast<std::int32_t>(stored.size())}));

        // Grabs the viewport and not the whole pane, so that image coordinates match those of
        // caretPixel().
        const QImage view = pane->viewport()->grab().toImage();
        if (c.face && c.height == 0 && c.fixed) {
            ASSERT_TRUE(zolva::test::saveShot(view, QStringLiteral("c1_pane_caret_after_end.png")));
        }
        const QPoint caretAt = pane->caretPixel();
        const int lh = pane->lineHeight();
        constexpr int kCaretWidth = 4;  // insert mode
        ASSERT_EQ(caretAt.y(), lh);
        // Samples one pixel inside the caret's left edge, half way down the row. The caret is
        // painted in the text colour.
        EXPECT_EQ(view.pixelColor(caretAt.x() + 1, caretAt.y() + lh / 2), pane->textColor())
            << "the caret is drawn where the pane says it is";

        // Stays -1 if nothing is painted left of the caret, which the assertion on the left margin
        // then catches.
        int inkRight = -1;
        bool inkAfterCaret = false;
        // Scans the pixels of the caret's row only, and stops at the image's lower edge should the
        // row reach past it.
        for (int y = caretAt.y(); y < caretAt.y() + lh && y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                // The caret's own four pixel columns are left out, as they would otherwise count
                // as text.
                if (x >= caretAt.x() && x < caretAt.x() + kCaretWidth)
                    continue;
                // Whatever differs from the background counts as ink, the pale edge pixels of
                // smoothed letters included.
                if (view.pixelColor(x, y) == pane->backColor())
                    continue;
                if (x < caretAt.x())
                    inkRight = std::max(inkRight, x);
                else
                    inkAfterCaret = true;
            }
        EXPECT_FALSE(inkAfterCaret) << "no text is painted right of the caret";
        ASSERT_GT(inkRight, pane->LeftMargin());
        // Counts the clear columns between the text and the caret: with the last ink at 99 and the
        // caret at 101 the gap is 101 - 100 = 1.
        const int gap = caretAt.x() - (inkRight + 1);
        EXPECT_GE(gap, 0);
        // A glyph may end a little before its advance width, so some space is allowed: at least 2
        // pixels, or a third of an average character, which is 3 for a width of 9.
        EXPECT_LE(gap, std::max(2, pane->aveCharWidth() / 3))
            << "caret x " << caretAt.x() << ", painted text ends at " << inkRight + 1;
    }
}

TEST_F(TextPaneTest, PictureOfASelection)
{
    makePane(6, 36);
    setLines({"TABLE FILE SALES", "PRINT UNITS AND\tDOLLARS", "BY REGION", "END"});
    // The end comes first and the start second, so the selection runs from UNITS on the second
    // line to just behind BY on the third.
    pane->SetSelection(CTextPos{2, 2}, CTextPos{1, 6});
    zolva::test::settle();
    ASSERT_TRUE(zolva::test::saveShot(pane->grab(), QStringLiteral("e2_pane_selection.png")));
    // The selected band is drawn in the selection colour; the rest on the background.
    const QImage view = pane->viewport()->grab().toImage();
    const QPoint blankInSelection = pointAt(1, 11);  // the blank after UNITS
    // A blank has no ink, so this pixel shows the plain selection colour and not part of a letter.
    EXPECT_EQ(view.pixelColor(blankInSelection), pane->selBackColor());
    EXPECT_EQ(view.pixelColor(QPoint(2, pane->lineHeight() / 2)), pane->backColor());
    const QPoint afterSelection = pointAt(2, 5);  // "GION" of the third line is not selected
    // Moves the point up from the middle of the row to one pixel below its top edge, where the
    // colour of the band would show if the selection reached this far.
    EXPECT_NE(view.pixelColor(afterSelection.x(), afterSelection.y() - pane->lineHeight() / 2 + 1),
              pane->selBackColor());
}

}  // namespace
