// The Title dialog and the font dialog driven by keys and clicks, and the painter text panes.
#include "editor/edit_pane.h"
#include "painter/column_items.h"
#include "painter/text_panes.h"
#include "painter/title_dialog.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message_box.h"
#include "tests/painter/stand_in_canvas.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zolva::painter {
namespace {

using test::StandInCanvas;
using test::TestFont;

// One call to the title's owner. The font is not kept, so these tests say nothing about it.
struct Edit {
    int action;
    QString text;
    COLORREF color;
};

class Recorder : public CTitleEditorClient {
public:
    void OnTitleEdited(int action, const QString& text, const LOGFONT&, COLORREF color) override
    {
        edits.push_back({action, text, color});
    }
    std::vector<Edit> edits;
};

// Ctrl+End puts the cursor behind the existing text, so the first entry extends the title's last
// line and Return is pressed only between entries. {"", "Sold"} typed into "UNITS" gives the two
// lines "UNITS" and "Sold". An empty list changes nothing.
void TypeLines(editor::TWpEditPane* pane, const QStringList& lines)
{
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(pane, Qt::Key_Return);
        QTest::keyClicks(pane, lines[i]);
    }
}

TEST(TitleDialog, ApplyOkAndCancelHandTheirResultsToTheTitle)
{
    ::zolva::test::qtApp();
    std::vector<QString> boxes;
    const ui::MessageBoxHandler previous = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& box) {
        boxes.push_back(box.text);
        return ui::IDOK;
    });
    // Button 1 is OK and 2 is Cancel. The owner receives 0 for an Apply, 1 for an OK that carries
    // a change, and 2 when the dialog closes with nothing new to hand over. In "Apply twice" the
    // second Apply finds no further change and sends nothing, so the OK after it reports 2.
    // "Units" and four more lines make the five that are allowed. With six, OK and Apply are both
    // refused and only Cancel reaches the owner.
    struct Case {
        const char* name;
        QStringList typed;
        std::vector<int> buttons;  // pressed in order
        std::vector<int> actions;  // what the owner receives
        bool refused;
    } const cases[] = {
        {"OK without change", {}, {1}, {2}, false},
        {"OK after a change", {"Total"}, {1}, {1}, false},
        {"Apply then Cancel", {"Total"}, {CColumnTitleDlg::kApply, 2}, {0, 2}, false},
        {"Apply twice", {"Total"}, {CColumnTitleDlg::kApply, CColumnTitleDlg::kApply, 1}, {0, 2}, false},
        {"five lines", {"", "b", "c", "d", "e"}, {1}, {1}, false},
        {"six lines", {"", "b", "c", "d", "e", "f"}, {1, CColumnTitleDlg::kApply, 2}, {2}, true},
    };
    for (const auto& c : cases) {
        boxes.clear();
        Recorder owner;
        CColumnTitleDlg dialog(QStringLiteral("Units"), TestFont(), RGB(0, 0, 255), &owner);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.name;
        TypeLines(dialog.pane(), c.typed);
        for (int id : c.buttons)
            QTest::mouseClick(dialog.button(id), Qt::LeftButton);
        // The sizes have to agree before the loop indexes edits by the positions of actions.
        ASSERT_EQ(owner.edits.size(), c.actions.size()) << c.name;
        for (std::size_t i = 0; i < c.actions.size(); ++i)
            EXPECT_EQ(owner.edits[i].action, c.actions[i]) << c.name << " result " << i;
        // This asks only whether a message appeared, not how many: the six-line case is refused
        // twice, once for OK and once for Apply.
        EXPECT_EQ(!boxes.empty(), c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(boxes.front(), QStringLiteral("A maximum of 5 lines for column title is allowed"));
        }
        // Each button sequence ends in OK or Cancel, so the dialog has to be closed here, also
        // after a refusal.
        EXPECT_FALSE(dialog.isVisible()) << c.name;
    }
    ui::setMessageBoxHandler(previous);
}

TEST(TitleDialog, EditingATitleThroughTheDialogChangesItsRequestWords)
{
    ::zolva::test::qtApp();
    StandInCanvas canvas;
    shell::CZolField* units = canvas.AddField(QStringLiteral("UNITS"), QStringLiteral("I5"));
    CPrintItem item(&canvas, units, TestFont(), 0, kWhiteColor);
    // EditTitle() runs a modal dialog and returns once it is closed, so the typing is queued first
    // and runs inside the dialog's own event loop. Queued after the call, it would come too late
    // and the dialog would wait without end. The ASSERT leaves the lambda only.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CColumnTitleDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        TypeLines(dialog->pane(), {"", "Sold"});
        ::zolva::test::saveShot(dialog->grab(), QStringLiteral("painter-title-dialog.png"));
        QTest::mouseClick(dialog->button(1), Qt::LeftButton);
    });
    item.EditTitle();
    QString out;
    item.WriteRequest(out);
    // The title started as the field name. The empty first entry keeps that line, Return opens a
    // second one for "Sold", and the request joins the two lines with a comma.
    EXPECT_EQ(out, QStringLiteral("UNITS AS 'UNITS,Sold'"));
    EXPECT_FALSE(item.title()->UsesDefaultTitle());
}

TEST(FontDialog, ChoosesFaceStyleSizeUnderlineAndColour)
{
    ::zolva::test::qtApp();
    ui::FontChoice start;
    start.face = QStringLiteral("No Such Face");
    // Neither value can be taken from the lists: the dialog has to keep a face it does not know
    // and cut a size beyond its range.
    start.points = 200;
    ui::CFontDialog dialog(start);
    std::vector<int> applied;
    // A second dialog from the same start values, used for Apply alone. Its callback notes the
    // size of each choice it is handed.
    ui::CFontDialog withApply(start, nullptr, [&](const ui::FontChoice& c) { applied.push_back(c.points); });
    EXPECT_EQ(dialog.sizeList()->count(), 124) << "sizes 4 to 127";
    EXPECT_EQ(dialog.choice().points, 127) << "a size above the range is cut to 127";
    EXPECT_EQ(dialog.choice().face, QStringLiteral("No Such Face"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Row 0 is 4 points, so row 8 is 4 + 8 = 12.
    dialog.sizeList()->setCurrentRow(8);  // 12 points
    dialog.underlineBox()->setFocus();
    QTest::keyClick(dialog.underlineBox(), Qt::Key_Space);
    // Entry 3 is bold and italic together, which is why both flags are expected below.
    dialog.styleBox()->setCurrentIndex(3);
    dialog.colorBox()->setCurrentIndex(9);  // red
    const ui::FontChoice chosen = dialog.choice();
    EXPECT_EQ(chosen.points, 12);
    EXPECT_TRUE(chosen.underline);
    EXPECT_TRUE(chosen.bold);
    EXPECT_TRUE(chosen.italic);
    EXPECT_EQ(chosen.color, QColor(255, 0, 0));
    EXPECT_TRUE(dialog.sample()->font().underline());
    withApply.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&withApply));
    // The Apply button is found by its text, with or without the mnemonic mark.
    for (QPushButton* button : withApply.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("&Apply") || button->text() == QStringLiteral("Apply"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // One entry means one call for one click, and 127 instead of 200 shows that the callback gets
    // the cut size.
    EXPECT_EQ(applied, std::vector<int>{127});
    EXPECT_TRUE(withApply.isVisible()) << "Apply keeps the dialog open";
}

TEST(PainterTextPanes, PendingTextLoadsWhenPaintedAndLongLinesWrap)
{
    ::zolva::test::qtApp();
    QWidget host;
    host.resize(600, 300);
    CPainterTextPane plain(&host, QRect(0, 0, 300, 100));
    CPainterTextPane2 wrapping(&host, QRect(0, 120, 600, 150));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    plain.SetPaneText(QStringLiteral("TABLE FILE SALES\r\nEND"));
    plain.SetPendingText(QStringLiteral("stale"));
    EXPECT_TRUE(plain.HasPending());
    // nullopt means that no load is pending. An empty QString is different: the wrapping pane
    // below still loads after being given one.
    plain.SetPendingText(std::nullopt);
    EXPECT_FALSE(plain.HasPending()) << "none cancels the pending load";
    plain.SetPendingText(QStringLiteral("PRINT UNITS \xe9"));
    // repaint() paints at once instead of queueing, so the pending text is in the pane before
    // GetText reads it.
    plain.repaint();
    QString text;
    plain.GetText(text);
    EXPECT_EQ(text, QStringLiteral("PRINT UNITS \xe9")) << "shown as typed, not in the file's character set";

    // 8 + 30 * 5 = 158 characters, which is long enough to need more than one line.
    const QString longLine = QStringLiteral("HEADING ") + QStringLiteral("word ").repeated(30);
    // The pending text set below is empty, so what the pane shows can only come from this source.
    wrapping.SetTextSource([&] { return longLine; });
    wrapping.SetReformat(true);
    wrapping.SetPendingText(QString());
    // Loads the pending text without waiting for a paint.
    wrapping.FlushPendingText();
    EXPECT_GT(wrapping.GetLineCount(), 1);
    wrapping.GetText(text);
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), CPainterTextPane2::kWrapWidth) << line.toStdString();
    // The second line is a continuation, marked by two leading blanks. They count towards the wrap
    // width checked above.
    EXPECT_TRUE(text.split(QStringLiteral("\r\n")).at(1).startsWith(QStringLiteral("  ")));
}

}  // namespace
}  // namespace zolva::painter
