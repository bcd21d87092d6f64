// A shown pane in a top-level window for the pane tests, a clipboard the tests can read, and
// helpers that drive the pane with real key and mouse events.
#pragma once

#include "editor/edit_pane.h"
#include "editor/text_model.h"

#include "pane_test_app.h"

#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

// Gives each test a pane shown in an active top-level window, an in-memory clipboard and helpers
// that set text, move the caret, press keys and find mouse points. The test calls makePane()
// first, since the pane pointer is null until then and the helpers use it unchecked. The host
// window owns the pane, and TearDown destroys it while the clipboard and the private Windows
// directory still exist. This operator lets a failed comparison print a position as (line,column).
inline std::ostream& operator<<(std::ostream& out, const zolva::editor::CTextPos& p)
{
    return out << "(" << p.line << "," << p.column << ")";
}

// The clipboard the tests look into.
class TestClipboard : public zolva::editor::ClipboardText {
public:
    bool hasText() const override { return content.has_value(); }
    std::optional<std::string> text() const override { return content; }
    bool setText(std::string_view text) override
    {
        // Copied, because a string_view does not keep its characters alive after the call.
        content = std::string(text);
        return true;
    }
    // No value means that the clipboard holds no text, which differs from an empty string. Tests
    // read and set it directly.
    std::optional<std::string> content;
};

class PaneTest : public testing::Test {
protected:
    // A pane of about columns x rows characters (rows may be fractional) with both scroll bars.
    void makePane(double rows = 10.5, int columns = 40, bool autoSize = false,
                  std::uint32_t style = zolva::editor::WS_HSCROLL | zolva::editor::WS_VSCROLL)
    {
        host_ = std::make_unique<QWidget>();
        pane = new zolva::editor::TWpEditPane(host_.get(), QRect(0, 0, 100, 100), nullptr, autoSize, style);
        pane->setClipboard(&clipboard);
        host_->resize(800, 600);
        host_->show();
        host_->activateWindow();
        // A failure here or at the end returns from makePane() only, so the test itself goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
        // The frame and scroll bars are measured as the difference between pane and viewport, then
        // added back so that the viewport gets the size asked for. With 16 pixel lines, 10.5 rows
        // make it 168 pixels high: ten full rows and half of one. An auto-sizing pane keeps its
        // own geometry.
        if (!autoSize) {
            const int lh = pane->lineHeight();
            const int nonClientW = pane->width() - pane->viewport()->width();
            const int nonClientH = pane->height() - pane->viewport()->height();
            pane->setGeometry(0, 0, pane->LeftMargin() + columns * pane->aveCharWidth() + nonClientW,
                              static_cast<int>(rows * lh) + nonClientH);
        }
        pane->setFocus(Qt::OtherFocusReason);
        // Keys and clicks act as input only once the pane has it, so the helper waits for the
        // state bit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->stateBits() & zolva::editor::kStateHasInput; }));
    }

    void setLines(const QStringList& lines) { pane->SetText(lines.join(QStringLiteral("\r\n")), true); }

    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < pane->GetLineCount(); ++i)
            out << pane->lineText(i);
        return out;
    }

    zolva::editor::CTextPos caret() const { return zolva::editor::CTextPos{pane->caretLine(), pane->caretColumn()}; }
    zolva::editor::CTextPos selStart() const
    {
        return zolva::editor::CTextPos{pane->selectionStartLine(), pane->selectionStartColumn()};
    }
    zolva::editor::CTextPos selEnd() const
    {
        return zolva::editor::CTextPos{pane->selectionEndLine(), pane->selectionEndColumn()};
    }

    // Equal ends make an empty selection, which places the caret without selecting anything.
    void setCaret(int line, int column)
    {
        pane->SetSelection(zolva::editor::CTextPos{line, column}, zolva::editor::CTextPos{line, column});
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(pane, k, mods);
    }

    // The client point in the middle of the character cell at (line, column) of the view.
    QPoint pointAt(int line, int column) const
    {
        const QString text = pane->lineText(line);
        const QFontMetrics metrics(pane->paneFont());
        const int first = pane->firstColumn();
        // Measures the real text from the first visible column, so it also holds for proportional
        // fonts. The column must not lie left of firstColumn().
        const int x = pane->LeftMargin() + metrics.horizontalAdvance(text.mid(first, column - first));
        // One pixel in from the left edge of the cell, so that rounding does not hit the cell
        // before it, and half way down the row.
        return QPoint(x + 1, (line - pane->topLine()) * pane->lineHeight() + pane->lineHeight() / 2);
    }

    void TearDown() override
    {
        // Deleting the window deletes the pane as its child and sets the QPointer to null; the
        // events still queued are then run before the members go.
        host_.reset();
        QApplication::processEvents();
    }

    PaneTestPlace place;
    TestClipboard clipboard;
    QPointer<zolva::editor::TWpEditPane> pane;
    std::unique_ptr<QWidget> host_;
};
