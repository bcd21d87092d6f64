// The text pane window: a scrolling multi-line editing child window that draws its text model
// with a caret and a highlighted selection and turns keys, mouse and scroll bars into edits.
#pragma once

#include "editor/text_model.h"
#include "platform/ui/scroll_codes.h"
#include "platform/ui/window_codes.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

namespace zolva::editor {

class TWpPane;

// The owner's side of a pane: asked to take a new window size for an auto-sizing pane and told
// after each change of the text. The default answers "not handled" and ignores the change.
class TWpPaneSizer {
public:
    virtual ~TWpPaneSizer() = default;
    // Both rectangles in the parent's client coordinates; true when the owner has taken the size.
    virtual bool Resize(TWpPane& pane, const QRect& current, const QRect& wanted);
    // After typing, the Delete key, deleting the selection and inserting or pasting text.
    virtual void Changed(TWpPane& pane);
};

// Window style bits of a pane.
using zolva::ui::WS_BORDER;
using zolva::ui::WS_HSCROLL;
using zolva::ui::WS_VSCROLL;

// The virtual-key codes the pane's keyboard handler knows.
using zolva::ui::VK_BACK;
using zolva::ui::VK_CONTROL;
using zolva::ui::VK_DELETE;
using zolva::ui::VK_DOWN;
using zolva::ui::VK_END;
using zolva::ui::VK_HOME;
using zolva::ui::VK_INSERT;
using zolva::ui::VK_LEFT;
using zolva::ui::VK_NEXT;
using zolva::ui::VK_PRIOR;
using zolva::ui::VK_RETURN;
using zolva::ui::VK_RIGHT;
using zolva::ui::VK_SHIFT;
using zolva::ui::VK_TAB;
using zolva::ui::VK_UP;

// Scroll-bar action codes of the scroll handlers.
using zolva::ui::SB_BOTTOM;
using zolva::ui::SB_LINEDOWN;
using zolva::ui::SB_LINEUP;
using zolva::ui::SB_PAGEDOWN;
using zolva::ui::SB_PAGEUP;
using zolva::ui::SB_THUMBPOSITION;
using zolva::ui::SB_THUMBTRACK;
using zolva::ui::SB_TOP;

// What the pane answers to the dialog manager's question.
inline constexpr int DLGC_WANTARROWS = 0x0001;
inline constexpr int DLGC_WANTALLKEYS = 0x0004;
inline constexpr int DLGC_WANTCHARS = 0x0080;

// Bits of the pane's state word.
inline constexpr int kStateDragging = 1;
inline constexpr int kStateInsertMode = 2;
inline constexpr int kStateHasInput = 8;
inline constexpr int kStateShiftDown = 16;
inline constexpr int kStateCtrlDown = 32;

// Texts of the pane's failure boxes.
inline constexpr const char* kCopyFailedText = "Copy to clipboard failed";
inline constexpr const char* kErrorCaption = "ERROR";

class TWpPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    // rectangle is in the parent's coordinates; style holds WS_HSCROLL, WS_VSCROLL, WS_BORDER; a null
    // sizer gives the default one. The colours are the text, background, selected text and
    // selected background colours.
    TWpPane(QWidget* parent, const QRect& rectangle, int controlId, TWpPaneSizer* sizer, bool autoSize,
            std::uint32_t style, const QColor& textColor, const QColor& backColor, const QColor& selTextColor,
            const QColor& selBackColor);
    ~TWpPane() override;

    // The text model the pane edits and draws.
    TextModel& model();
    const TextModel& model() const;

    // Whole text: lines joined by CR LF, no CR LF after the last. GetText answers the length of
    // the whole text (never cut short). The model keeps the OEM character set; these convert.
    void SetText(const QString& text, bool redraw);
    int GetText(QString& out) const;
    int GetLineCount() const;
    // One line as stored (tabs not expanded); empty for a line that does not exist.
    QString lineText(int line) const;
    // Length of the caret line as stored, -1 when there is none.
    int GetCaretLineLength() const;

    // Editing operations (typing, deletions, clipboard, undo, words).
    virtual void OnChar(int character);
    void DeleteSelection();
    void DeleteAtCaret();
    int Copy();
    int Cut();
    int Paste();
    int InsertText(const QString& text);
    void Undo();
    void SelectWord();
    void GetWord(QString& out) const;
    void CollapseSelection();
    int WordOffset(const CTextPos& position, int direction) const;
    void SetSelection(const CTextPos& caret, const CTextPos& anchor);
    // which 1: the selection start (anchor), 0: its end.
    void GetSelectionPoint(int which, CTextPos& out) const;
    void MoveCaretToLine(int lineNumber);
    void SetTabSize(int size);
    void EnableCaret(bool editable);
    bool isEditable() const;
    bool isModified() const;
    void setModified(bool modified);
    void ResetView();
    // Caret and selection as line and expanded column.
    int caretLine() const;
    int caretColumn() const;
    int selectionStartLine() const;
    int selectionStartColumn() const;
    int selectionEndLine() const;
    int selectionEndColumn() const;

    // Rewraps lines first..last (0-based; first -1: the whole text) as one paragraph to width
    // with continuation lines indented by indent blanks; answers the lines it now takes, or -1.
    int WrapLines(int first, int last, int width, int indent);

    // Window handlers; owners forward to some of them directly.
    virtual void OnKeyDown(int virtualKey);
    virtual void OnKeyUp(int virtualKey);
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonUp();
    virtual void OnMouseMove(int x, int y);
    void OnInputGained();
    void OnInputLost();
    void OnVScroll(int code, int thumb);
    void OnHScroll(int code, int thumb);
    int OnGetDlgCode(int virtualKey) const;
    void OnSize();
    void OnPaint();

    void Paint(const QRect& area);
    void UpdateScrollBars();
    void MeasureFont();
    void RefreshMetrics();
    void SetTextColor(const QColor& color);
    // Selects the word at the caret and asks the help file for it (its contents when there is
    // none); the selection then collapses to the caret.
    void ShowWordHelp(const QString& helpFile);
    // Makes the pane's font from a font description; the base does nothing (the edit pane makes
    // the font). Acts only when both flags are 0; true when the font was set.
    virtual bool SetFont(const QFont& font, int flag1, int flag2);
    // True when the clipboard holds text.
    virtual bool ClipboardHoldsText() const;
    // The clipboard the pane's copy, cut and paste use (null: the system clipboard).
    void setClipboard(ClipboardText* clipboard);

    // The text position at a client point, with the caret pixel position it gives.
    void PositionFromPoint(int x, int y, CTextPos& out, QPoint* caretPixel = nullptr) const;
    // Draws the caret at the position (moving it into view unless the placement follows a
    // scroll-bar action).
    void PlaceCaret(const CTextPos& position);
    // Clamps position + (dLine, dColumn) to the text, scrolls it into view and makes it the caret.
    CTextPos MoveCaret(const CTextPos& position, int dLine, int dColumn);
    void ScrollLines(int delta);
    void ScrollColumns(int delta);

    int controlId() const { return controlId_; }
    int stateBits() const { return state_; }
    void SetStateBits(int bits, bool on);
    bool insertMode() const;
    int LeftMargin() const { return leftMargin_; }
    void SetLeftMargin(int margin);
    int lineHeight() const { return lineHeight_; }
    int maxCharWidth() const { return maxCharWidth_; }
    int aveCharWidth() const { return aveCharWidth_; }
    int topLine() const { return topLine_; }
    int firstColumn() const { return firstColumn_; }
    int visibleLines() const { return visibleLines_; }
    int widestPaintedLine() const { return widestPaintedLine_; }
    int verticalPosition() const { return vPos_; }
    int verticalMaximum() const { return vMax_; }
    int horizontalPosition() const { return hPos_; }
    int horizontalMaximum() const { return hMax_; }
    QPoint caretPixel() const { return caretPixel_; }
    bool autoSize() const { return autoSize_; }
    bool mousePointerShown() const { return pointerShown_; }
    const QFont& paneFont() const { return font_; }
    QColor textColor() const { return textColor_; }
    QColor backColor() const { return backColor_; }
    QColor selTextColor() const { return selTextColor_; }
    QColor selBackColor() const { return selBackColor_; }

protected:
    // The font the pane draws with; the edit pane sets it after making it.
    void setPaneFontObject(const QFont& font);
    // An auto-sizing pane takes the height of its lines.
    void FitToLines();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* event) override;

private:
    struct Impl;
    QString displayLine(int line) const;
    int textWidth(const QString& text, int from, int to) const;
    QPoint pixelOf(const CTextPos& position) const;
    int clientWidth() const;
    int clientHeight() const;
    int nonClientHeight() const;
    int maxTopLine() const;
    void placeCaret(CTextPos position, bool mayMoveIntoView);
    void setCaretPixel(const QPoint& pixel);
    QRect caretRect() const;
    void afterEdit(int oldLineCount);
    void showPointer(bool shown);
    void postMouseMove();
    void onScrollBarAction(bool vertical, int action);
    void syncModifierBits(Qt::KeyboardModifiers modifiers);
    bool insideDialog() const;
    void paintArea(const QRect& area);

    std::unique_ptr<Impl> impl_;
    TWpPaneSizer defaultSizer_;
    TWpPaneSizer* sizer_ = nullptr;
    int controlId_ = 0;
    bool autoSize_ = false;
    bool eraseNeeded_ = true;
    int leftMargin_ = 10;
    int state_ = 0;
    int styleBits_ = 0;
    int lineHeight_ = 1;
    int maxCharWidth_ = 1;
    int aveCharWidth_ = 1;
    int topLine_ = 0;
    int firstColumn_ = 0;
    int scrollStep_ = 10;
    int widestPaintedLine_ = 0;
    int visibleLines_ = 0;
    int partialRemainder_ = 0;
    int vPos_ = 0;
    int vMax_ = 0;
    int hPos_ = 0;
    int hMax_ = 0;
    QPoint caretPixel_;
    QPoint lastMouse_;
    bool pointerShown_ = true;
    bool caretCreated_ = false;
    bool placingAfterScroll_ = false;
    QColor textColor_;
    QColor backColor_;
    QColor selTextColor_;
    QColor selBackColor_;
    QFont font_;
};

}  // namespace zolva::editor
