// The rich-text control under QTest: blocks in and out byte for byte, field text, scale,
// content height, the state block, GETLINE, the clipboard, and the line and character limits
// kept against typing, pasting and loading.
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"
#include "platform/richedit/rich_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zolva::richedit;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives each test its own shown control and helpers that address text by line and column, both
// counted from 0. Content goes in and out through the byte block, so most checks also pass through
// the block's writer and reader.
class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is made.
        zolva::test::qtApp();
        CreateParams params;
        params.rect = QRect(0, 0, 320, 60);
        control = std::make_unique<RichEditControl>(params, nullptr);
        control->show();
        zolva::test::settle();
    }
    void TearDown() override
    {
        control.reset();
        // The clipboard outlives the control, so it is emptied to keep one test's text from
        // reaching the next.
        QGuiApplication::clipboard()->clear();
    }

    // Loads the lines as an unformatted block, which replaces the previous content. The load
    // applies the line and character limits too, so longer input is cut rather than refused.
    void setLines(const std::vector<std::string>& lines)
    {
        const Bytes block = writePlainBlock(lines);
        control->setContentBlock(block, block.size());
    }
    void select(int fromLine, int fromColumn, int toLine, int toColumn)
    {
        const QTextDocument* document = control->document();
        QTextCursor cursor(control->document());
        // The first call sets the anchor and the second moves only the caret, so the selection
        // runs from the first place up to, but not including, the second. Both lines must exist.
        cursor.setPosition(document->findBlockByNumber(fromLine).position() + fromColumn);
        cursor.setPosition(document->findBlockByNumber(toLine).position() + toColumn, QTextCursor::KeepAnchor);
        control->setTextCursor(cursor);
    }
    void caretAt(int line, int column) { select(line, column, line, column); }
    std::vector<std::string> lines() const { return readBlock(control->contentBlock()).lines; }
    // Gives the font record of one existing character. A cursor reports the format of the
    // character before it, hence the + 1: for column 0 the cursor stands at position 1 of the
    // line.
    FontRecord fontAt(int line, int column) const
    {
        QTextCursor cursor(control->document()->findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column + 1);
        return control->recordOf(cursor.charFormat());
    }

    std::unique_ptr<RichEditControl> control;
};

}  // namespace

TEST_F(RichEditTest, FormattedBlockComesBackByteForByte)
{
    const FontRecord bold{kStyleBold, 12, 0x000000FF, "Arial"};
    const FontRecord field{kStyleField, 10, 0, "Times New Roman"};
    const std::vector<std::string> lines{"Ab<X", "", "plain"};
    // Each list is a count followed by that many indexes into the font table. The first covers Ab
    // with font 1 and <X with font 2. The empty line still has one index, so its font survives,
    // and "plain" makes do with a single one.
    const std::vector<LineFormat> formats{{4, 1, 1, 2, 2}, {1, 1}, {1, 0}};
    const std::vector<FontRecord> fonts{FontRecord{}, bold, field};
    const Bytes block = writeFormattedBlock(lines, formats, fonts);
    Bytes withSlack = block;
    // Trailing zero bytes may be part of a buffer handed in; they must not turn into content, so
    // the block read back equals the one without them.
    withSlack.resize(block.size() + kBlockSlack, 0);

    control->setContentBlock(withSlack, withSlack.size());
    EXPECT_EQ(control->contentBlock(), block);
    EXPECT_EQ(fontAt(0, 0), bold);
    EXPECT_EQ(fontAt(0, 2), field);
    EXPECT_EQ(control->document()->blockCount(), 3);
}

TEST_F(RichEditTest, PlainContentGivesThePlainBlock)
{
    // Each line ends in a zero byte, so these are the three lines AB, an empty one and C.
    const Bytes plain{'A', 'B', 0, 0, 'C', 0};
    control->setContentBlock(plain, plain.size());
    EXPECT_EQ(control->contentBlock(), plain);

    // Formatting without its 0xBE, or an index past the table: the text in the default font.
    Bytes broken{'x', 'y', 0};
    broken.insert(broken.end(), kMarkerLine.begin(), kMarkerLine.end());
    broken.insert(broken.end(), {0, 2, 5, 7, 0x00});
    control->setContentBlock(broken, broken.size());
    // The marker line and everything behind it are gone; they must not show up as text.
    EXPECT_EQ(control->contentBlock(), (Bytes{'x', 'y', 0}));
    // Index 9 points past a table of one font, so the character falls back to the default font.
    const Bytes unknown = writeFormattedBlock({"q"}, {{1, 9}}, {FontRecord{}});
    control->setContentBlock(unknown, unknown.size());
    EXPECT_EQ(fontAt(0, 0), FontRecord{});

    // Only the bytes the size names are read.
    control->setContentBlock(plain, 3);
    EXPECT_EQ(lines(), (std::vector<std::string>{"AB"}));
}

TEST_F(RichEditTest, FieldTextTakesTheFieldStyleAndTypingAfterItDoesNot)
{
    EXPECT_TRUE(control->insertFieldAtCaret(QStringLiteral("<REGION")));
    // The caret stands right behind the reference, where Qt would by default carry the format on
    // to the new character; the field style has to be dropped here.
    QTest::keyClicks(control.get(), QStringLiteral("x"));
    EXPECT_EQ(control->lineText(0), QStringLiteral("<REGIONx"));
    EXPECT_EQ(fontAt(0, 0).style, kStyleField);
    EXPECT_EQ(fontAt(0, 6).style, kStyleField);
    EXPECT_EQ(fontAt(0, 7).style, 0);
    const ReadBlock read = readBlock(control->contentBlock());
    ASSERT_TRUE(read.formatsComplete);
    // Eight characters: seven of <REGION in font 1, then the typed x in font 0.
    EXPECT_EQ(read.formats[0], (LineFormat{8, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(read.fonts[1].style, kStyleField);

    // Typed inside the reference, a character belongs to it; at the line's start it does not.
    caretAt(0, 4);
    // Column 4 lies between G and I, inside the reference.
    QTest::keyClicks(control.get(), QStringLiteral("y"));
    EXPECT_EQ(control->lineText(0), QStringLiteral("<REGyIONx"));
    EXPECT_EQ(fontAt(0, 4).style, kStyleField);
    caretAt(0, 0);
    QTest::keyClicks(control.get(), QStringLiteral("z"));
    EXPECT_EQ(fontAt(0, 0).style, 0);
    EXPECT_EQ(fontAt(0, 1).style, kStyleField);
}

TEST_F(RichEditTest, FontsApplyToTheSelectionOrTheWholeTextAndKeepTheFieldBit)
{
    setLines({"abcd"});
    caretAt(0, 4);
    control->insertFieldAtCaret(QStringLiteral("<F"));
    // The text is now abcd<F, so columns 3 to 5 take in the d and the <, one character on each
    // side of the field's edge.
    select(0, 3, 0, 5);
    const FontRecord arial{kStyleItalic, 14, 0x00FF0000, "Arial"};
    // With false the record goes to the selection, with true to the whole text.
    control->applyFontRecord(arial, false);
    EXPECT_EQ(fontAt(0, 0), FontRecord{});
    EXPECT_EQ(fontAt(0, 3), arial);
    // The new record replaces font, size, colour and style, but the field bit of the old style is
    // put back. Losing it would turn the reference into ordinary text.
    EXPECT_EQ(fontAt(0, 4), (FontRecord{kStyleItalic | kStyleField, 14, 0x00FF0000, "Arial"}));
    EXPECT_EQ(fontAt(0, 5).style, kStyleField);  // past the selection
    const FontRecord mono{kStyleBold, 8, 0, "Mono"};
    // The selection is still in place, yet characters outside it change as well.
    control->applyFontRecord(mono, true);
    EXPECT_EQ(fontAt(0, 0), mono);
    EXPECT_EQ(fontAt(0, 5), (FontRecord{kStyleBold | kStyleField, 8, 0, "Mono"}));
}

TEST_F(RichEditTest, ScaleDrawsLargerAndKeepsTheRecords)
{
    setLines({"Sales", "Units"});
    // The block is kept to prove that scaling touches only what is drawn: a saved text must not
    // depend on the zoom.
    const Bytes before = control->contentBlock();
    const int height = control->contentHeight();
    SETSCALEFACTOR(*control, 2, 1);
    QTextCursor cursor(control->document());
    // Position 1 makes the cursor report the format of the S. The default 10 points times 2/1
    // gives the 20 expected below.
    cursor.setPosition(1);
    EXPECT_DOUBLE_EQ(cursor.charFormat().font().pointSizeF(), 20.0);
    EXPECT_EQ(control->contentBlock(), before);
    EXPECT_GT(control->contentHeight(), height);
    SETSCALEFACTOR(*control, 0, 1);  // refused: the scale stays
    EXPECT_DOUBLE_EQ(cursor.charFormat().font().pointSizeF(), 20.0);
}

TEST_F(RichEditTest, ContentHeightGrowsWithTheLines)
{
    setLines({"one"});
    const int one = control->contentHeight();
    setLines({"one", "two", "three"});
    const int three = control->contentHeight();
    EXPECT_GT(one, 0);
    // More than twice the height of one line shows that three lines really add up, with some room
    // left for margins.
    EXPECT_GT(three, one * 2);
}

TEST_F(RichEditTest, StateBlockHoldsTheSelectionAndTheBackground)
{
    setLines({"Hello", "World"});
    select(0, 2, 1, 3);
    ControlState state = control->state();
    EXPECT_TRUE(state.hasSelection());
    // Some values are read from the raw bytes as well as through the accessors, which pins the
    // layout of the block: if both sides of an accessor moved together, only these checks would
    // notice.
    EXPECT_EQ(state.bytes[36], 1);
    EXPECT_EQ(state.firstLine(), 0);
    EXPECT_EQ(state.lastLine(), 1);
    EXPECT_EQ(state.firstColumn(), 2);
    // The end column belongs to the last line and is one past the last selected character: 3 for
    // the Wor of World.
    EXPECT_EQ(state.endColumn(), 3);
    EXPECT_EQ(state.bytes[42] | (state.bytes[43] << 8), 2);

    caretAt(1, 4);
    state = control->state();
    EXPECT_FALSE(state.hasSelection());
    EXPECT_EQ(state.firstLine(), 1);
    EXPECT_EQ(state.firstColumn(), 4);
    // With nothing selected, first and end column are both the caret's.
    EXPECT_EQ(state.endColumn(), 4);

    state.setBackColour(0x0000FF00);
    EXPECT_EQ(state.bytes[13], 0xFF);
    // Changing the copy does nothing by itself; the control takes the colour over only when the
    // state is set, and then paints its viewport with it.
    control->setState(state);
    EXPECT_EQ(control->state().backColour(), 0x0000FF00u);
    EXPECT_EQ(control->viewport()->palette().color(QPalette::Base), QColor(0, 255, 0));
}

TEST_F(RichEditTest, GetLineCopiesTheLineCutToTheBuffer)
{
    setLines({"Hello", "", "World"});
    char buffer[10];
    // The result is the number of characters copied, without the closing zero. An empty line gives
    // 0, which differs from the -1 for a line that does not exist.
    EXPECT_EQ(GETLINE(*control, 2, buffer), 5);
    EXPECT_STREQ(buffer, "World");
    EXPECT_EQ(GETLINE(*control, 1, buffer), 0);
    EXPECT_STREQ(buffer, "");
    char small[3];
    // A buffer of three holds two characters and the zero, so Hello is cut to He and still ends
    // properly.
    EXPECT_EQ(GETLINE(*control, 0, small), 2);
    EXPECT_STREQ(small, "He");
    EXPECT_EQ(GETLINE(*control, 3, buffer), -1);
    EXPECT_EQ(GETLINE(*control, -1, buffer), -1);
    // An empty buffer has no room even for the closing zero, so the call fails instead of writing.
    EXPECT_EQ(GETLINE(*control, 0, std::span<char>()), -1);
}

TEST_F(RichEditTest, CutCopyAndPasteGoThroughTheClipboard)
{
    setLines({"Hello World"});
    EXPECT_EQ(control->clipboardCommand(kCopyCommand), 0);  // nothing selected
    select(0, 0, 0, 6);
    EXPECT_EQ(control->clipboardCommand(kCopyCommand), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hello "));
    // The copy left the selection alone, so the cut works on the same six characters, including
    // the blank.
    EXPECT_EQ(control->clipboardCommand(kCutCommand), 1);
    EXPECT_EQ(control->lineText(0), QStringLiteral("World"));
    caretAt(0, 5);
    EXPECT_EQ(control->pasteClipboardText(), 1);
    EXPECT_EQ(control->lineText(0), QStringLiteral("WorldHello "));
    // The pair \r\n must give a single line break; the result has two lines, not three.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(control->pasteClipboardText(), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"WorldHello a", "b"}));
    // The keys do the same.
    select(0, 0, 0, 5);
    QTest::keyClick(control.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("World"));
    QTest::keyClick(control.get(), Qt::Key_V, Qt::ControlModifier);
    // The cut left Hello a with the caret at column 0, so pasting World there restores the line.
    EXPECT_EQ(control->lineText(0), QStringLiteral("WorldHello a"));
}

TEST_F(RichEditTest, LimitsRefuseTypingPastThemWithABeep)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int line;
        int column;
        std::function<void(RichEditControl&)> edit;
    };
    // A line filled to the limit of 255 characters, so that a single further character is one too
    // many.
    const std::string full(kMaxLineChars, 'x');
    const std::vector<std::string> fullLines(57, "l");
    // Each edit is one action that would pass a limit: joining the 200-character lines would give
    // 400, and pasting 6 characters into 250 gives 256. Shift+Enter has its own case because a Qt
    // text edit then inserts a line separator within the block instead of a new block, which a
    // check of the block count alone would miss.
    const std::vector<Case> cases{
        {"a character past 255", {full}, 0, 10, [](RichEditControl& c) { QTest::keyClick(&c, Qt::Key_A); }},
        {"Enter past 57 lines", fullLines, 3, 1, [](RichEditControl& c) { QTest::keyClick(&c, Qt::Key_Return); }},
        {"Shift+Enter past 57 lines", fullLines, 3, 1,
         [](RichEditControl& c) { QTest::keyClick(&c, Qt::Key_Return, Qt::ShiftModifier); }},
        {"Backspace joining two long lines",
         {std::string(200, 'a'), std::string(200, 'b')},
         1,
         0,
         [](RichEditControl& c) { QTest::keyClick(&c, Qt::Key_Backspace); }},
        {"Delete joining two long lines",
         {std::string(200, 'a'), std::string(200, 'b')},
         0,
         200,
         [](RichEditControl& c) { QTest::keyClick(&c, Qt::Key_Delete); }},
        {"a paste past 255",
         {std::string(250, 'p')},
         0,
         0,
         [](RichEditControl& c) {
             // The clipboard is filled first so that the key press is the only edit the control
             // sees.
             QGuiApplication::clipboard()->setText(QStringLiteral("123456"));
             QTest::keyClick(&c, Qt::Key_V, Qt::ControlModifier);
         }},
        {"an insert past 57 lines", fullLines, 0, 0,
         [](RichEditControl& c) { EXPECT_FALSE(c.insertPlainAtCaret(QStringLiteral("a\nb"))); }},
        {"field text past 255",
         {full},
         0,
         0,
         [](RichEditControl& c) { EXPECT_FALSE(c.insertFieldAtCaret(QStringLiteral("<F"))); }},
    };
    for (const Case& c : cases) {
        setLines(c.lines);
        caretAt(c.line, c.column);
        // The beeps add up over all cases, so the count is taken just before the edit and must
        // rise by exactly one.
        const int beeps = control->beepCount();
        c.edit(*control);
        // A refused edit leaves the text as it was, with nothing partly inserted or joined.
        EXPECT_EQ(lines(), c.lines) << c.name;
        EXPECT_EQ(control->beepCount(), beeps + 1) << c.name;
        EXPECT_TRUE(control->lastEditRefused()) << c.name;
        // If the refusal works by undoing the edit, a redo must not be able to bring it back.
        EXPECT_FALSE(control->document()->isRedoAvailable()) << c.name;
        // The edit that fits still goes in.
        if (c.lines.size() < 57 && c.lines[0].size() < 200) {
            QTest::keyClick(control.get(), Qt::Key_Z);
            EXPECT_FALSE(control->lastEditRefused()) << c.name;
        }
    }

    // One below the limits is taken.
    setLines({std::string(kMaxLineChars - 1, 'x')});
    caretAt(0, 0);
    QTest::keyClick(control.get(), Qt::Key_A);
    EXPECT_EQ(lines()[0].size(), std::size_t(kMaxLineChars));
    // Likewise 56 lines and one Enter give 57.
    setLines(std::vector<std::string>(56, "l"));
    QTest::keyClick(control.get(), Qt::Key_Return);
    EXPECT_EQ(control->document()->blockCount(), 57);
}

TEST_F(RichEditTest, LoadingCutsPastTheLimits)
{
    // Both limits are passed at once, by 3 lines and by 45 characters on each line. Loading cuts
    // to 57 lines of 255 where typing would be refused.
    const std::vector<std::string> many(60, std::string(300, 'w'));
    setLines(many);
    EXPECT_EQ(control->document()->blockCount(), 57);
    for (const std::string& line : lines())
        EXPECT_EQ(line.size(), std::size_t(kMaxLineChars));
    // The formatted layout of the same: every count byte fits.
    const std::vector<LineFormat> formats(60, LineFormat{1, 1});
    // The block carries formats for all 60 lines. After the cut, the block written back must still
    // have formats that match its 57 lines.
    const Bytes block = writeFormattedBlock(many, formats, {FontRecord{}, FontRecord{kStyleBold, 10, 0, "A"}});
    control->setContentBlock(block, block.size());
    const ReadBlock read = readBlock(control->contentBlock());
    EXPECT_EQ(read.lines.size(), 57u);
    EXPECT_TRUE(read.formatsComplete);
}

TEST_F(RichEditTest, Screenshot)
{
    // The first line has 18 characters: ten of "Sales for " in font 1, seven of <REGION in the
    // field font 2, and the last blank in font 0.
    const Bytes block = writeFormattedBlock({"Sales for <REGION ", "Units"},
                                            {{18, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 0}, {1, 0}},
                                            {FontRecord{}, FontRecord{kStyleBold, 12, 0x00800000, "DejaVu Sans"},
                                             FontRecord{kStyleField | kStyleItalic, 12, 0x000000C0, "DejaVu Serif"}});
    control->setContentBlock(block, block.size());
    // Pending events have to run first, or the picture could be taken before the new text is laid
    // out.
    zolva::test::settle();
    const QPixmap shot = control->grab();
    // A low bar that only rules out an empty picture, so it does not depend on which fonts are
    // installed.
    EXPECT_GT(zolva::test::drawnPixels(shot.toImage()), 50);
    EXPECT_TRUE(zolva::test::saveShot(shot, QStringLiteral("richedit_control.png")));
}
