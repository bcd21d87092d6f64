// Text-line items edited in place on the canvas, driven by QTest keys on the offscreen platform:
// the pane opened over the item's band by selecting it, typing going back into the written
// request (run by the engine), a chosen field inserted, the band growing with the lines, the
// pane following the layout and the zoom, closing and the clipboard.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/in_place_editor.h"
#include "painter/text_items.h"
#include "tests/examples/engine_run.h"
#include "tests/painter/canvas_fixture.h"
#include "tests/support/qt_app.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolva::painter {
namespace {

using test::CanvasOf;
using test::drawnBy;

// The data descriptions found and the message boxes answered, before the request is read.
struct Placed {
    // Kept in a base of its own because bases are built in the order listed, ahead of members. As
    // a member of Shown it would come after CanvasOf, whose constructor already takes the request
    // text.
    request::test::RequestPlace place;
};

// A painted canvas shown as a window of its own.
struct Shown : Placed, CanvasOf {
    // When the request could not be set up the canvas is left untouched, so each test asserts ok()
    // before using it. Otherwise the canvas takes its preferred size before it is shown.
    explicit Shown(const QString& text) : CanvasOf(text)
    {
        if (!ok())
            return;
        canvas->resize(canvas->sizeHint());
        canvas->show();
        zolva::test::settle();
    }
    // Selects the item as a click does and lets the pane settle on its part.
    CInPlaceTextPane* open(CTextLinesItem* item)
    {
        // The pane is asked for after the flush and the settling, not straight after the
        // selection. Null means that none is open, so tests assert the result before sending keys
        // to it.
        canvas->SelectItem(item, 0, false);
        canvas->FlushRecalc();
        zolva::test::settle();
        return item->editorPane();
    }
    CByItem* region() const { return dynamic_cast<CByItem*>(column("REGION")); }
    CSubheadItem* subhead() const
    {
        // Null when REGION is not a BY item or has no sub-heading. Otherwise the first sub-heading
        // stands for the column.
        CByItem* by = region();
        return by != nullptr && !by->GetSubheadList().empty() ? by->GetSubheadList().front() : nullptr;
    }
};

// The pane's place for a part: the part's canvas rectangle less the border insets.
QRect PaneRectOf(const CReportWnd& canvas, const CItemPart& part)
{
    // The inset is taken off after the conversion to canvas coordinates, so it stays the same
    // number of pixels at every zoom. An inset of n makes the pane 2n lower than its part and
    // leaves the width alone.
    return canvas.ToCanvasRect(part.rect).adjusted(0, CInPlaceTextPane::kInset, 0, -CInPlaceTextPane::kInset);
}

// Cuts the text at either kind of line break, so no carriage return stays at the end of a line
// passed to the engine. A break at the very end yields a last, empty line.
std::vector<std::string> LinesOf(const QString& text)
{
    std::vector<std::string> out;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n"))))
        out.push_back(line.toStdString());
    return out;
}

// Has one band of each sort that ItemOf can return. Its lines end in a bare line feed, while the
// written request ends them in a carriage return and line feed, which matters when comparing whole
// lines.
const char* const kRequest =
    "TABLE FILE SALES\nHEADING\n\"Sales report\"\nFOOTING\n\"Page end\"\nSUM UNITS\n"
    "BY REGION\nON REGION SUBHEAD\n\"Region <REGION\"\nEND";

// Any number other than 0 and 1 means the sub-heading, which may be null.
CTextLinesItem* ItemOf(Shown& shown, int which)
{
    switch (which) {
        case 0:
            return shown.canvas->PageHeadItem();
        case 1:
            return shown.canvas->PageFootItem();
        default:
            return shown.subhead();
    }
}

// Follows one edit the whole way: selecting opens the pane, keys change the written request while
// the pane is open, the engine runs that request and prints the text, and selecting a column
// closes the pane with the edit kept.
TEST(PainterInPlaceEditor, TypingGoesIntoTheWrittenRequestAndTheReport)
{
    zolva::test::qtApp();
    examples::EngineRun engine;
    ASSERT_TRUE(engine.available());
    // The sub-heading types "done" without a leading blank, yet the written line is "Region
    // <REGION done": a blank separates the reference from the text that follows it. The other two
    // type their blank themselves.
    struct Case {
        const char* name;
        int which;  // 0 page heading, 1 page footing, 2 the REGION sub-heading
        const char* typed;
        const char* written;  // the quoted line the request holds afterwards
    } const cases[] = {
        {"page heading", 0, " for 2026", "\"Sales report for 2026\""},
        {"page footing", 1, " here", "\"Page end here\""},
        {"sub-heading", 2, "done", "\"Region <REGION done\""},
    };
    for (const auto& c : cases) {
        Shown shown(QString::fromLatin1(kRequest));
        ASSERT_TRUE(shown.ok()) << c.name;
        CTextLinesItem* item = ItemOf(shown, c.which);
        ASSERT_NE(item, nullptr) << c.name;
        CInPlaceTextPane* pane = shown.open(item);
        ASSERT_NE(pane, nullptr) << c.name << ": selecting opens the pane";
        EXPECT_TRUE(pane->isVisible()) << c.name;
        EXPECT_TRUE(shown.canvas->HasOpenEditor()) << c.name;
        ASSERT_FALSE(item->parts().empty()) << c.name;
        EXPECT_EQ(item->parts().front()->pane, pane) << c.name << ": the pane belongs to the first part";
        // The pane is placed from the part's rectangle in the current layout, so both are read
        // after open() has flushed and settled.
        EXPECT_EQ(pane->geometry(), PaneRectOf(*shown.canvas, *item->parts().front())) << c.name;
        ASSERT_NE(pane->captionFrame(), nullptr) << c.name;
        EXPECT_EQ(pane->captionFrame()->text(), item->GetBandCaption()) << c.name;

        // Puts the caret behind the last character first, so the result does not depend on where
        // it stands when the pane opens.
        QTest::keyClick(pane->viewport(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(pane->viewport(), QString::fromLatin1(c.typed));
        // Read with the pane still open, which shows that the text goes back as it is typed and
        // does not wait for closing.
        const QString written = shown.written();
        EXPECT_TRUE(written.contains(QLatin1String(c.written))) << c.name << ":\n" << written.toStdString();

        const examples::Outcome ran = engine.run(LinesOf(written));
        EXPECT_EQ(ran.status, 0) << c.name << "\n" << ran.output;
        // The sub-heading's field is shown in its format's width.
        const QString expected = c.which == 2 ? QStringLiteral("Region EAST +done")
                                              : QString::fromLatin1(c.written).remove(QLatin1Char('"'));
        // The expected text is used as a pattern. For the sub-heading, "Region EAST +done" accepts
        // any number of blanks after the value; the other two are the written lines without their
        // quotes and hold no pattern characters.
        EXPECT_TRUE(QString::fromStdString(ran.output).contains(QRegularExpression(expected)))
            << c.name << ": the report shows the text\n"
            << ran.output;

        // Selecting something else takes the text back and closes the pane.
        shown.canvas->SelectItem(shown.column("UNITS"), 0, false);
        shown.canvas->FlushRecalc();
        zolva::test::settle();
        EXPECT_EQ(item->editorPane(), nullptr) << c.name;
        EXPECT_FALSE(shown.canvas->HasOpenEditor()) << c.name;
        EXPECT_TRUE(shown.written().contains(QLatin1String(c.written))) << c.name << ": kept after closing";
    }
}

TEST(PainterInPlaceEditor, RefusedCharactersLeaveTheHeadingAsItWas)
{
    zolva::test::qtApp();
    Shown shown(QString::fromLatin1(kRequest));
    ASSERT_TRUE(shown.ok());
    CInPlaceTextPane* pane = shown.open(shown.canvas->PageHeadItem());
    ASSERT_NE(pane, nullptr);
    QTest::keyClick(pane->viewport(), Qt::Key_End, Qt::ControlModifier);
    // A quote would end the quoted line in the request, and "<" would begin a field reference.
    QTest::keyClicks(pane->viewport(), QStringLiteral("\"<"));
    // The search includes both quotes and the line breaks around them, so it matches the whole
    // line. Searching for the words alone would also accept a heading with something added.
    EXPECT_TRUE(shown.written().contains(QLatin1String("\r\n\"Sales report\"\r\n"))) << shown.written().toStdString();
}

TEST(PainterInPlaceEditor, AChosenFieldGoesIntoTheOpenEditorAsAReference)
{
    zolva::test::qtApp();
    // The last case is the one whose reference differs from the field's name: CITY is not a sort
    // field of this request, so in the sub-heading it is written with the ST. prefix.
    struct Case {
        const char* name;
        int which;
        const char* field;
        const char* written;
    } const cases[] = {
        {"alpha field in the page heading", 0, "REGION", "<REGION"},
        {"integer field in the page heading", 0, "UNITS", "<UNITS"},
        {"sort field in the sub-heading", 2, "REGION", "<REGION"},
        {"field no BY column sorts on, in the sub-heading", 2, "CITY", "<ST.CITY"},
    };
    for (const auto& c : cases) {
        Shown shown(QString::fromLatin1(kRequest));
        ASSERT_TRUE(shown.ok()) << c.name;
        CTextLinesItem* item = ItemOf(shown, c.which);
        CInPlaceTextPane* pane = shown.open(item);
        ASSERT_NE(pane, nullptr) << c.name;
        QTest::keyClick(pane->viewport(), Qt::Key_End, Qt::ControlModifier);
        // Counted and not just searched for, since the request already has one <REGION in its
        // sub-heading. For REGION the count must go from 1 to 2, for UNITS from 0 to 1; a plain
        // search would pass with nothing inserted.
        const int before = static_cast<int>(shown.written().count(QLatin1String(c.written)));
        shell::CZolField* field = shown.parsed.fields.FindField(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr) << c.name;
        shown.canvas->OnFieldChosen(field, QString::fromLatin1(c.field), false);
        const QString written = shown.written();
        EXPECT_EQ(written.count(QLatin1String(c.written)), before + 1) << c.name << ":\n" << written.toStdString();
        // The open editor takes the field, so the canvas does not go on to wait for a place to put
        // it. With no editor open the same call turns insert mode on.
        EXPECT_FALSE(shown.canvas->insertMode) << c.name;
        EXPECT_EQ(item->editorPane(), pane) << c.name << ": the editor stays open";
    }
}

TEST(PainterInPlaceEditor, ANewLineGrowsTheBandAndMovesWhatIsBelow)
{
    zolva::test::qtApp();
    Shown shown(QString::fromLatin1(kRequest));
    ASSERT_TRUE(shown.ok());
    CPageHeadItem* head = shown.canvas->PageHeadItem();
    // The height here and the footing's top below are kept as plain numbers from before the edit,
    // to be compared with the layout that follows it.
    const int headHeight = head->parts().front()->rect.height();
    const auto footBefore = drawnBy(*shown.canvas, shown.canvas->PageFootItem());
    ASSERT_FALSE(footBefore.empty());
    const int footTop = footBefore.front()->rect.top();
    CInPlaceTextPane* pane = shown.open(head);
    ASSERT_NE(pane, nullptr);
    QTest::keyClick(pane->viewport(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pane->viewport(), Qt::Key_Return);
    QTest::keyClicks(pane->viewport(), QStringLiteral("Second"));
    // The heights and positions below come from the new layout, so the recalculation has to be
    // finished before they are read.
    shown.canvas->FlushRecalc();
    zolva::test::settle();
    ASSERT_FALSE(head->parts().empty());
    EXPECT_GT(head->parts().front()->rect.height(), headHeight);
    // The parts are fetched again and not taken from footBefore, which describes the layout before
    // the edit.
    const auto footAfter = drawnBy(*shown.canvas, shown.canvas->PageFootItem());
    ASSERT_FALSE(footAfter.empty());
    EXPECT_GT(footAfter.front()->rect.top(), footTop);
    EXPECT_EQ(head->editorPane(), pane) << "the same pane, moved by the layout";
    EXPECT_EQ(pane->geometry(), PaneRectOf(*shown.canvas, *head->parts().front()));
    // Return starts a second quoted line in the request; it does not put a break inside the first
    // one.
    EXPECT_TRUE(shown.written().contains(QLatin1String("\"Sales report\"\r\n\"Second\"")))
        << shown.written().toStdString();
}

TEST(PainterInPlaceEditor, ThePaneStaysOnItsPartAtEveryZoom)
{
    zolva::test::qtApp();
    struct Case {
        int numerator, denominator;
    } const cases[] = {{1, 2}, {3, 2}, {1, 1}};
    // One canvas serves both items, so the zoom carries over from one to the next. The last case
    // is 1/1, which means the sub-heading's pane also opens at normal size.
    Shown shown(QString::fromLatin1(kRequest));
    ASSERT_TRUE(shown.ok());
    for (int which : {0, 2}) {
        CTextLinesItem* item = ItemOf(shown, which);
        CInPlaceTextPane* pane = shown.open(item);
        ASSERT_NE(pane, nullptr) << which;
        for (const auto& c : cases) {
            const std::string name =
                std::to_string(which) + " at " + std::to_string(c.numerator) + "/" + std::to_string(c.denominator);
            shown.canvas->SetZoom(c.numerator, c.denominator);
            shown.canvas->FlushRecalc();
            zolva::test::settle();
            // Zooming must move and scale the pane that is open, not replace it, since the pointer
            // from before the zoom is used for the checks that follow.
            ASSERT_EQ(item->editorPane(), pane) << name;
            ASSERT_FALSE(item->parts().empty()) << name;
            EXPECT_EQ(pane->geometry(), PaneRectOf(*shown.canvas, *item->parts().front())) << name;
            // Multiplied crosswise so that equal fractions match however they are reduced: a pane
            // reporting 6/4 at zoom 3/2 gives 6 * 2 = 4 * 3.
            EXPECT_EQ(pane->ScaleNumerator() * c.denominator, pane->ScaleDenominator() * c.numerator) << name;
        }
    }
}

// Neither way of closing is a cancel. The "!" typed before it has to be in the request afterwards,
// unlike in the dialogs, where Cancel drops a change.
TEST(PainterInPlaceEditor, EscapeAndCloseEditorsKeepWhatWasTyped)
{
    zolva::test::qtApp();
    struct Case {
        const char* name;
        bool escape;  // else the canvas closes its editors
    } const cases[] = {{"Escape", true}, {"CloseEditors", false}};
    for (const auto& c : cases) {
        Shown shown(QString::fromLatin1(kRequest));
        ASSERT_TRUE(shown.ok()) << c.name;
        CPageHeadItem* head = shown.canvas->PageHeadItem();
        CInPlaceTextPane* pane = shown.open(head);
        ASSERT_NE(pane, nullptr) << c.name;
        QTest::keyClick(pane->viewport(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(pane->viewport(), QStringLiteral("!"));
        if (c.escape)
            QTest::keyClick(pane->viewport(), Qt::Key_Escape);
        else
            EXPECT_TRUE(shown.canvas->CloseEditors()) << c.name;
        zolva::test::settle();
        EXPECT_EQ(head->editorPane(), nullptr) << c.name;
        EXPECT_FALSE(shown.canvas->HasOpenEditor()) << c.name;
        // Once the pane is gone the item must also say that its text is no longer being edited.
        EXPECT_FALSE(head->CanEditText()) << c.name;
        EXPECT_TRUE(shown.written().contains(QLatin1String("\"Sales report!\""))) << c.name;
        // A field chosen with no editor open puts the painter into insert mode instead.
        shown.canvas->OnFieldChosen(shown.parsed.fields.FindField(QStringLiteral("REGION")), QStringLiteral("REGION"),
                                    false);
        EXPECT_TRUE(shown.canvas->insertMode) << c.name;
    }
}

TEST(PainterInPlaceEditor, RefreshEditorsReloadsTheItemsContent)
{
    zolva::test::qtApp();
    Shown shown(QString::fromLatin1(kRequest));
    ASSERT_TRUE(shown.ok());
    CPageHeadItem* head = shown.canvas->PageHeadItem();
    CInPlaceTextPane* pane = shown.open(head);
    ASSERT_NE(pane, nullptr);
    request::CHeadingElementList elements;
    // Copied from the heading's first element so that the new one differs from it in the text
    // alone.
    auto* element = new request::CHeadingElement(*head->elements().Item(0));
    element->text = QStringLiteral("Other title");
    elements.Append(element);
    // The content changes behind the pane here and not through its keys. The pane was open before,
    // and the same pointer must show the new text after RefreshEditors.
    head->SetElements(elements);
    shown.canvas->RefreshEditors();
    EXPECT_TRUE(pane->toPlainText().contains(QLatin1String("Other title"))) << pane->toPlainText().toStdString();
}

TEST(PainterInPlaceEditor, CutCopyAndPasteGoThroughTheOpenPane)
{
    zolva::test::qtApp();
    Shown shown(QString::fromLatin1(kRequest));
    ASSERT_TRUE(shown.ok());
    CPageHeadItem* head = shown.canvas->PageHeadItem();
    EXPECT_FALSE(head->CanCopy()) << "no pane, no clipboard";
    CInPlaceTextPane* pane = shown.open(head);
    ASSERT_NE(pane, nullptr);
    // An open pane is not enough for Cut: there has to be a selection, and no key has made one
    // yet.
    EXPECT_FALSE(head->CanCut()) << "nothing selected";
    QTest::keyClick(pane->viewport(), Qt::Key_Home, Qt::ControlModifier);
    // Six steps to the right from the start select "Sales ", the five letters and the blank.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(pane->viewport(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(head->CanCopy());
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard belongs to the whole application, so its text is kept here and put back at the
    // end for whatever runs next.
    const QString kept = clipboard->text();
    head->Cut();
    EXPECT_EQ(clipboard->text(), QStringLiteral("Sales "));
    EXPECT_TRUE(shown.written().contains(QLatin1String("\"report\""))) << shown.written().toStdString();
    // The caret goes to the end so that the cut text does not return to its old place. "report"
    // followed by "Sales " gives "reportSales ", which also shows that a blank before the closing
    // quote is kept.
    QTest::keyClick(pane->viewport(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(head->CanPaste());
    head->Paste();
    EXPECT_TRUE(shown.written().contains(QLatin1String("\"reportSales \""))) << shown.written().toStdString();
    clipboard->setText(kept);
}

}  // namespace
}  // namespace zolva::painter
