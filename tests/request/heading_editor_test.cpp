// The heading editor under QTest: typing, the refused less-than sign and double quote, field
// text through InsertText, the height fitted through the owner, headings set and read back,
// the limits set and typed, the field name of a selection, fonts, clipboard and a screenshot.
#include "request/heading_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window_codes.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

using namespace zolva::request;
using zolva::richedit::FontRecord;

namespace {

// An owner that sizes the editor itself and counts what it is told.
class Owner : public CHeadingEditorClient {
public:
    // The result tells the editor who does the sizing: 1 means the owner has already placed it, 0
    // leaves it to the editor. The two rectangles are noted before the geometry changes, so the
    // record holds for both answers.
    int OnEditorResized(CHeadingEditor* editor, const QRect& current, const QRect& wanted) override
    {
        resizes.emplace_back(current, wanted);
        if (takesCare)
            editor->setGeometry(wanted);
        return takesCare ? 1 : 0;
    }
    void OnEditorChanged(CHeadingEditor*) override { ++changes; }

    bool takesCare = true;
    int changes = 0;
    std::vector<std::pair<QRect, QRect>> resizes;
};

LogFont timesRoman()
{
    LogFont font;
    font.height = -13;
    font.weight = 400;
    font.faceName = QStringLiteral("Times New Roman");
    return font;
}

// Size and text colour stay as the constructor leaves them; a test that needs others sets them on
// the returned element before appending it.
CHeadingElement* element(int line, const QString& text, bool field = false)
{
    auto* made = new CHeadingElement(static_cast<std::int16_t>(line), 1, {}, text, field);
    made->font = timesRoman();
    return made;
}

std::vector<std::string> described(const CHeadingElementList& elements)
{
    std::vector<std::string> out;
    for (int i = 0; i < elements.GetCount(); ++i) {
        const CHeadingElement& e = *elements.Item(i);
        out.push_back(std::to_string(e.line) + "/" + std::to_string(e.item) + (e.IsField() ? ":F:" : ":T:") +
                      e.text.toStdString());
    }
    return out;
}

// Each test gets a fresh editor in a shown parent window, with the fixture itself holding the
// owner. The owner thus outlives the editor, which keeps a pointer to it until it is told
// otherwise.
class HeadingEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first, since Qt allows no widget before the application object exists.
        zolva::test::qtApp();
        parent = std::make_unique<QWidget>();
        parent->resize(480, 320);
        // The position and width return in the resize checks, and the 7 is what GetExtraWord must
        // give back. The height of 24 is a starting value that is not fitted to the text.
        editor = new CHeadingEditor(parent.get(), QRect(20, 30, 400, 24), zolva::ui::WS_VISIBLE, &owner, 7);
        parent->show();
        editor->setFocus();
        zolva::test::settle();
    }
    void TearDown() override
    {
        // Deletes the editor along with its parent. The clipboard is shared by all tests in the
        // process, so it is emptied to keep one test's text from being pasted in the next.
        parent.reset();
        QGuiApplication::clipboard()->clear();
    }

    // Reads through GetHeadingText and not the document, so the tests see the heading in its
    // outside form, with a carriage return and a line feed between lines.
    QString text()
    {
        QString out;
        CHeadingElementList elements;
        editor->GetHeadingText(out, elements);
        return out;
    }
    std::vector<std::string> elements()
    {
        QString out;
        CHeadingElementList list;
        editor->GetHeadingText(out, list);
        return described(list);
    }
    // Lines and columns count from 0, and the end column is not included. The first setPosition
    // drops the anchor and the second keeps it, which makes the selection; equal ends select
    // nothing. The line must exist, as nothing here checks it.
    void select(int fromLine, int fromColumn, int toLine, int toColumn)
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(editor->document()->findBlockByNumber(fromLine).position() + fromColumn);
        cursor.setPosition(editor->document()->findBlockByNumber(toLine).position() + toColumn,
                           QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }

    Owner owner;
    std::unique_ptr<QWidget> parent;
    CHeadingEditor* editor = nullptr;  // a child of parent
};

}  // namespace

TEST_F(HeadingEditorTest, TypingGoesInAndTheOwnerIsTold)
{
    EXPECT_EQ(editor->GetExtraWord(), 7);
    QTest::keyClicks(editor, QStringLiteral("Sales"));
    EXPECT_EQ(text(), QStringLiteral("Sales"));
    // One call for each of the five letters. The later counts build on it: a key that edits adds
    // one, and a key that just moves the caret adds none.
    EXPECT_EQ(owner.changes, 5);
    EXPECT_EQ(elements(), (std::vector<std::string>{"1/1:T:Sales"}));
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(text(), QStringLiteral("Sale"));
    EXPECT_EQ(owner.changes, 6);
    QTest::keyClick(editor, Qt::Key_Home);  // moves, changes nothing
    EXPECT_EQ(owner.changes, 6);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(text(), QStringLiteral("ale"));
    EXPECT_EQ(owner.changes, 7);
}

TEST_F(HeadingEditorTest, LessThanAndDoubleQuoteAreRefusedWithABeep)
{
    QTest::keyClicks(editor, QStringLiteral("ab"));
    const int changes = owner.changes;
    // The change count was taken once before the loop, so neither character may add to it, while
    // the beep count is taken afresh for each.
    for (const char* refused : {"<", "\""}) {
        const int beeps = editor->beepCount();
        QTest::keyClicks(editor, QString::fromLatin1(refused));
        EXPECT_EQ(editor->beepCount(), beeps + 1) << refused;
        EXPECT_EQ(text(), QStringLiteral("ab")) << refused;
        EXPECT_EQ(owner.changes, changes) << refused;
    }
    // Nor from an input method; its other text goes in.
    const int beeps = editor->beepCount();
    QInputMethodEvent quote;
    // The commit holds a quote and a letter, and the whole of it is refused with a single beep:
    // the q does not go in either.
    quote.setCommitString(QStringLiteral("\"q"));
    QApplication::sendEvent(editor, &quote);
    EXPECT_EQ(editor->beepCount(), beeps + 1);
    EXPECT_EQ(text(), QStringLiteral("ab"));
    QInputMethodEvent word;
    word.setCommitString(QStringLiteral("x"));
    QApplication::sendEvent(editor, &word);
    EXPECT_EQ(text(), QStringLiteral("abx"));
    EXPECT_EQ(owner.changes, changes + 1);
    // Takes the x out again, so that the paste checks start from "ab" as the typed ones did.
    QTest::keyClick(editor, Qt::Key_Backspace);

    // A double quote is not pasted either; other text is.
    QGuiApplication::clipboard()->setText(QStringLiteral("say \"x\""));
    // CanPaste says yes although the paste is then refused: it does not look for the double quote,
    // and the result of Paste is what tells the caller.
    EXPECT_TRUE(editor->CanPaste());
    EXPECT_EQ(editor->Paste(), 0);
    EXPECT_EQ(text(), QStringLiteral("ab"));
    QGuiApplication::clipboard()->setText(QStringLiteral("cd"));
    EXPECT_EQ(editor->Paste(), 1);
    EXPECT_EQ(text(), QStringLiteral("abcd"));
}

TEST_F(HeadingEditorTest, InsertTextOfAFieldGoesInAsFieldText)
{
    QTest::keyClicks(editor, QStringLiteral("Sales for "));
    const int changes = owner.changes;
    // The same less-than sign that is refused from the keyboard is let in by this call, and the
    // seven characters count as a single change for the owner.
    EXPECT_EQ(editor->InsertText(QStringLiteral("<REGION")), 1);
    EXPECT_EQ(owner.changes, changes + 1);
    QTest::keyClicks(editor, QStringLiteral(" ok"));
    EXPECT_EQ(text(), QStringLiteral("Sales for <REGION ok"));
    // What is typed after the field does not extend it. The blank before "ok" is kept, which shows
    // that the typed text is a run apart from the field's.
    EXPECT_EQ(elements(), (std::vector<std::string>{"1/1:T:Sales for ", "1/1:F:<REGION", "1/2:T: ok"}));
    // An empty string succeeds and adds nothing: the next insert still joins straight onto " ok",
    // and the two make one text element.
    EXPECT_EQ(editor->InsertText(QString()), 1);
    EXPECT_EQ(editor->InsertText(QStringLiteral(" plain")), 1);
    EXPECT_EQ(elements().back(), "1/2:T: ok plain");
}

TEST_F(HeadingEditorTest, EnterGrowsTheWindowThroughTheOwner)
{
    // Fits the starting height to one line first and forgets the calls this caused. Without it the
    // first key could bring a resize that has nothing to do with Enter.
    editor->AdjustHeight();
    owner.resizes.clear();
    const int before = editor->height();
    QTest::keyClicks(editor, QStringLiteral("one"));
    // Three letters fit on the one line, so the wanted height is unchanged and the owner is not
    // asked.
    EXPECT_TRUE(owner.resizes.empty());
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(owner.resizes.size(), 1u);
    // These refer to the pair inside owner.resizes. The next Enter adds to that vector and may
    // move its contents, so they must not be used after it.
    const auto& [current, wanted] = owner.resizes.front();
    EXPECT_EQ(current, QRect(20, 30, 400, before));
    EXPECT_EQ(wanted.topLeft(), QPoint(20, 30));
    EXPECT_EQ(wanted.width(), 400);
    EXPECT_EQ(wanted.height(), editor->GetContentHeight());
    EXPECT_GT(wanted.height(), before);
    EXPECT_EQ(editor->geometry(), wanted);
    EXPECT_EQ(editor->document()->blockCount(), 2);

    // An owner that leaves it to the editor: the editor sizes itself, in place.
    owner.takesCare = false;
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->height(), editor->GetContentHeight());
    EXPECT_EQ(editor->pos(), QPoint(20, 30));
    // Without an owner the shared default client answers 0 just the same.
    editor->SetOwner(nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->height(), editor->GetContentHeight());
    EXPECT_EQ(editor->GetOwner(), &CHeadingEditorClient::Default());
}

TEST_F(HeadingEditorTest, HeadingItemsGoInAndComeBack)
{
    CHeadingElementList heading;
    heading.Append(element(1, QStringLiteral("Sales for ")));
    heading.Append(element(1, QStringLiteral("<REGION"), true));
    heading.Append(element(2, QStringLiteral("Units")));
    editor->SetHeadingItems(heading);
    EXPECT_EQ(editor->Lines(), (QStringList{QStringLiteral("Sales for <REGION"), QStringLiteral("Units")}));
    EXPECT_EQ(editor->height(), editor->GetContentHeight());
    EXPECT_EQ(elements(), (std::vector<std::string>{"1/1:T:Sales for ", "1/1:F:<REGION", "2/1:T:Units"}));

    // The last element a field: its closing blank.
    CHeadingElementList fieldLast;
    fieldLast.Append(element(1, QStringLiteral("By ")));
    fieldLast.Append(element(1, QStringLiteral("<CITY"), true));
    editor->SetHeadingItems(fieldLast);
    EXPECT_EQ(text(), QStringLiteral("By <CITY "));
    EXPECT_EQ(elements(), (std::vector<std::string>{"1/1:T:By ", "1/1:F:<CITY", "1/2:T: "}));

    // An empty list gives an empty text.
    CHeadingElementList none;
    editor->SetHeadingItems(none);
    EXPECT_EQ(text(), QString());
    EXPECT_TRUE(elements().empty());

    // Plain text: one element a line.
    const QString plain = QStringLiteral("First\r\nSecond <X");
    EXPECT_EQ(editor->SetText(&plain), 1);
    // The less-than sign in plain text makes no field: "Second <X" stays whole, as text set this
    // way is not split into tokens.
    EXPECT_EQ(elements(), (std::vector<std::string>{"1/1:T:First", "2/1:T:Second <X"}));
    // A null pointer gives 0 and is no error. The LoadText after it must bring back the full text
    // with its line break.
    EXPECT_EQ(editor->SetText(nullptr), 0);
    EXPECT_EQ(editor->LoadText(&plain, 99), 1);
    EXPECT_EQ(text(), plain);
}

TEST_F(HeadingEditorTest, LimitsSetAndTyped)
{
    // Set: 60 lines of 300 characters come in as 57 lines of 255.
    QStringList many;
    // Neighbouring lines get different letters, going round after 26, and each is 45 characters
    // over the limit.
    for (int i = 0; i < 60; ++i)
        many << QString(300, QLatin1Char('a' + i % 26));
    const QString long_ = many.join(QStringLiteral("\r\n"));
    editor->SetText(&long_);
    QString got;
    CHeadingElementList list;
    editor->GetHeadingText(got, list);
    const QStringList lines = got.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), kHeadingMaxLines);
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), zolva::richedit::kMaxLineChars);
    EXPECT_EQ(list.GetCount(), kHeadingMaxLines);

    // The same through elements, in two fonts: the formats never pass the count byte.
    CHeadingElementList heading;
    for (int line = 1; line <= 60; ++line) {
        // 200 characters of text and a field of 151 make 351, so the cut falls inside the field
        // and leaves 55 of it. Each line therefore still gives two elements, and 57 lines give
        // 114.
        heading.Append(element(line, QString(200, QLatin1Char('x'))));
        heading.Append(element(line, QStringLiteral("<") + QString(150, QLatin1Char('F')), true));
    }
    editor->SetHeadingItems(heading);
    EXPECT_EQ(editor->document()->blockCount(), kHeadingMaxLines);
    for (const auto& format : editor->LineFormats())
        EXPECT_EQ(format.size(), std::size_t(zolva::richedit::kMaxLineChars) + 1);
    editor->GetHeadingText(got, list);
    EXPECT_EQ(list.GetCount(), 2 * kHeadingMaxLines);

    // Typed: the 256th character and the 58th line are refused with a beep, the owner not told.
    QTextCursor end(editor->document());
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    const int changes = owner.changes;
    const int beeps = editor->beepCount();
    QTest::keyClick(editor, Qt::Key_Z);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->beepCount(), beeps + 2);
    EXPECT_EQ(owner.changes, changes);
    EXPECT_EQ(editor->InsertText(QStringLiteral("<MORE")), 0);
    editor->GetHeadingText(got, list);
    EXPECT_EQ(got.split(QStringLiteral("\r\n")).size(), kHeadingMaxLines);
    EXPECT_EQ(got.split(QStringLiteral("\r\n")).back().size(), zolva::richedit::kMaxLineChars);
}

TEST_F(HeadingEditorTest, WordAtCaretIsTheSelectedFieldName)
{
    const QString heading = QStringLiteral("By   <AVE.SALES   now\r\nnext <CITY");
    editor->SetText(&heading);
    struct Case {
        const char* name;
        int fromLine, fromColumn, toLine, toColumn;
        int result;
        const char* field;
    };
    // Columns 3 to 17 take in two blanks, the ten characters of the reference and two more blanks,
    // and still give SALES. Taking in "now" as well, or crossing into the next line, gives 0.
    const std::vector<Case> cases{
        {"two blanks, <AVE.SALES and two blanks", 0, 3, 0, 17, 1, "SALES"},
        {"the reference alone", 1, 5, 1, 10, 1, "CITY"},
        {"over two lines", 0, 3, 1, 10, 0, ""},
        {"no less-than sign", 0, 0, 0, 2, 0, ""},
        {"a word after the reference", 0, 5, 0, 21, 0, ""},
        {"nothing selected", 1, 5, 1, 5, 0, ""},
    };
    for (const Case& c : cases) {
        select(c.fromLine, c.fromColumn, c.toLine, c.toColumn);
        QString name;
        EXPECT_EQ(editor->GetWordAtCaret(name), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(name, QString::fromLatin1(c.field)) << c.name;
        }
    }
}

TEST_F(HeadingEditorTest, FontsScaleBackgroundAndClipboard)
{
    QTest::keyClicks(editor, QStringLiteral("Total units"));
    select(0, 0, 0, 5);
    EXPECT_TRUE(editor->CanCut());
    EXPECT_TRUE(editor->CanCopy());
    LogFont bold;
    bold.height = -16;
    bold.weight = 700;
    bold.faceName = QStringLiteral("Arial");
    editor->ApplyFontToSelection(bold, 0x000000FF);
    QString got;
    CHeadingElementList list;
    editor->GetHeadingText(got, list);
    // The new font covers the first five characters, so the line splits there: "Total" in Arial
    // and " units" in the font it had.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Item(0)->text, QStringLiteral("Total"));
    EXPECT_EQ(list.Item(0)->font.weight, 700);
    EXPECT_EQ(list.Item(0)->font.faceName, QStringLiteral("Arial"));
    EXPECT_EQ(list.Item(0)->textColor, 0x000000FFu);
    // The height is turned into points by the screen's own resolution, as that differs between
    // machines: at 96 dots per inch, 16 * 72 / 96 is 12.
    EXPECT_EQ(list.Item(0)->size, std::int16_t(std::lround(16 * 72.0 / editor->logicalDpiY())));
    EXPECT_EQ(list.Item(1)->font.weight, 400);
    // Without a selection's limits, the font goes over the whole text; both parts then match in
    // font and colour and come back as one element.
    editor->ApplyFont(bold, 0);
    editor->GetHeadingText(got, list);
    EXPECT_EQ(list.GetCount(), 1);

    const int height = editor->GetContentHeight();
    editor->SetScaleFactor(3, 2);
    EXPECT_EQ(editor->ScaleNumerator(), 3);
    EXPECT_EQ(editor->ScaleDenominator(), 2);
    EXPECT_GT(editor->GetContentHeight(), height);
    editor->GetHeadingText(got, list);
    // The scale makes the shown text taller, but the size read back is still the unscaled one, so
    // a heading edited at 3 to 2 does not grow when it is stored.
    EXPECT_EQ(list.Item(0)->size, std::int16_t(std::lround(16 * 72.0 / editor->logicalDpiY())));

    editor->SetBackColor(0x00E0F0FF);
    EXPECT_EQ(editor->state().backColour(), 0x00E0F0FFu);

    select(0, 0, 0, 6);
    EXPECT_EQ(editor->Copy(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Total "));
    const int changes = owner.changes;
    EXPECT_EQ(editor->Cut(), 1);
    // The cut takes "Total " with its blank and leaves the caret at the start with nothing
    // selected. That is why CanCut is false next, and why the paste puts the heading together
    // again.
    EXPECT_EQ(got = text(), QStringLiteral("units"));
    EXPECT_EQ(owner.changes, changes + 1);
    EXPECT_FALSE(editor->CanCut());
    EXPECT_EQ(editor->Paste(), 1);
    EXPECT_EQ(text(), QStringLiteral("Total units"));
}

TEST_F(HeadingEditorTest, Screenshot)
{
    CHeadingElementList heading;
    heading.Append(element(1, QStringLiteral("Sales for ")));
    heading.Append(element(1, QStringLiteral("<REGION"), true));
    auto* title = element(2, QStringLiteral("Quarterly report"));
    // Weight, size and colour are set on the element itself before the list is handed over, so the
    // picture shows a line that differs from the first in all three.
    title->font.weight = 700;
    title->size = 14;
    title->textColor = 0x00800000;
    heading.Append(title);
    editor->SetHeadingItems(heading);
    editor->SetBackColor(0x00F0FFFF);
    zolva::test::settle();
    const QPixmap shot = parent->grab();
    // A loose lower limit that catches an empty picture without depending on the fonts of the
    // machine.
    EXPECT_GT(zolva::test::drawnPixels(shot.toImage()), 100);
    EXPECT_TRUE(zolva::test::saveShot(shot, QStringLiteral("heading_editor.png")));
}
