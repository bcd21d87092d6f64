// The text pane window: drawing, caret, scrolling, keyboard and mouse of the text pane over its
// text model.
#include "editor/text_pane.h"

#include "editor/line_wrap.h"

#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "platform/win/codepage.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace zolva::editor {

// Answering false leaves the geometry to the pane, which then applies the wanted rectangle itself.
// A sizer that answers true keeps FitToLines from resizing the window.
bool TWpPaneSizer::Resize(TWpPane&, const QRect&, const QRect&)
{
    return false;
}
// Runs after edits that leave the height alone, and at the end of FitToLines on an auto-sizing
// pane.
void TWpPaneSizer::Changed(TWpPane&) {}

namespace {

// The model keeps the document's OEM bytes; the window shows and takes Unicode.
QString fromOem(const std::string& oem)
{
    // Model columns count bytes and window columns count QChars. They agree as long as one OEM
    // byte becomes one QChar, which the measuring and painting code relies on.
    return QString::fromStdString(zolva::win::oemToUtf8(oem));
}

std::string toOem(const QString& text)
{
    return zolva::win::utf8ToOem(text.toStdString());
}

// Zero means the key is not one that OnKeyDown handles, and keyPressEvent goes on to treat it as a
// character.
int virtualKeyOf(int qtKey)
{
    switch (qtKey) {
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            return 0;
    }
}

}  // namespace

// The model and what the model asks of its window.
struct TWpPane::Impl : TextModelHost {
    // The model gets this object as its host, so its busy requests arrive at setBusy below, while
    // beeps and error boxes use the defaults of TextModelHost.
    explicit Impl(TWpPane& owner) : pane(owner), model(this) {}

    // Qt stacks override cursors, so a call with true needs a matching call with false or the wait
    // pointer stays.
    void setBusy(bool busy) override
    {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

    TWpPane& pane;
    TextModel model;
    // Null stands for the system clipboard. The pointer is kept here besides the model so that
    // ClipboardHoldsText can ask the same clipboard.
    ClipboardText* clipboard = nullptr;
    // Focus came with a mouse press: the press itself gives the pane its input.
    bool focusFromClick = false;
};

TWpPane::TWpPane(QWidget* parent, const QRect& rectangle, int controlId, TWpPaneSizer* sizer, bool autoSize,
                 std::uint32_t style, const QColor& textColor, const QColor& backColor, const QColor& selTextColor,
                 const QColor& selBackColor)
    : QAbstractScrollArea(parent),
      impl_(std::make_unique<Impl>(*this)),
      sizer_(sizer ? sizer : &defaultSizer_),
      controlId_(controlId),
      autoSize_(autoSize),
      textColor_(textColor),
      backColor_(backColor),
      selTextColor_(selTextColor),
      selBackColor_(selBackColor)
{
    // An empty text gives one empty line, so the caret has a line to stand on from the start.
    impl_->model.SetText({});
    // Bit 2 is the vertical scroll bar and bit 1 the horizontal one. The geometry and scrolling
    // methods test these bits, not the window style.
    styleBits_ = ((style & WS_VSCROLL) ? 2 : 0) | ((style & WS_HSCROLL) ? 1 : 0);
    state_ = kStateInsertMode;
    setObjectName(QStringLiteral("TWpPane"));
    setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    setVerticalScrollBarPolicy((styleBits_ & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((styleBits_ & 1) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    // The pane fills its whole surface in paintArea: margin, text, the rest of the row and the
    // space below the text. Qt is therefore told not to erase the background first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    // The font has to be settled and measured before the size is worked out, because lineHeight_
    // is used just below and serves as a divisor later.
    setPaneFontObject(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MeasureFont();

    QRect wanted = rectangle;
    // A rectangle too low for a line grows to one line. With a line height of 16 a requested
    // height of 0 becomes 16, unless the sizer answers true, which keeps the requested rectangle.
    if (autoSize_ && (wanted.isEmpty() || wanted.height() < lineHeight_)) {
        const QRect oneLine(wanted.left(), wanted.top(), wanted.width(), lineHeight_);
        if (!sizer_->Resize(*this, wanted, oneLine))
            wanted = oneLine;
    }
    // An auto-sizing pane's client area gets the requested height; the frame comes on top.
    if (autoSize_)
        wanted.setHeight(wanted.height() + nonClientHeight());
    // By now the height includes the frame: 16 pixels of text with a frame width of 1 and no
    // horizontal bar make 18, and clientHeight gives the 16 back.
    setGeometry(wanted);
    caretPixel_ = QPoint(leftMargin_, 0);

    // The signal actionTriggered comes from slider actions and not from setValue, so the values
    // written by UpdateScrollBars do not come back as scroll requests.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { onScrollBarAction(true, action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { onScrollBarAction(false, action); });
    // On release the box position becomes an absolute thumb value. OnHScroll limits it to the
    // range, and setValue then puts the box where the view really went.
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        OnHScroll(SB_THUMBPOSITION, horizontalScrollBar()->sliderPosition());
        horizontalScrollBar()->setValue(hPos_);
    });
}

// Defined here because the unique_ptr needs the complete Impl type to delete it.
TWpPane::~TWpPane() = default;

TextModel& TWpPane::model()
{
    return impl_->model;
}
const TextModel& TWpPane::model() const
{
    return impl_->model;
}

// ---- Text ----

void TWpPane::SetText(const QString& text, bool redraw)
{
    // The new text goes in before ResetView, since that recomputes the scroll ranges from the line
    // count and the longest line.
    impl_->model.SetText(toOem(text));
    ResetView();
    if (autoSize_)
        FitToLines();
    else
        UpdateScrollBars();
    if (redraw) {
        eraseNeeded_ = true;
        viewport()->update();
    }
}

// The whole text, however long: a painter request can run past 32767 bytes.
int TWpPane::GetText(QString& out) const
{
    out = fromOem(impl_->model.GetText());
    return out.size();
}

int TWpPane::GetLineCount() const
{
    return impl_->model.GetLineCount();
}
QString TWpPane::lineText(int line) const
{
    return fromOem(impl_->model.lineText(line));
}
int TWpPane::GetCaretLineLength() const
{
    return impl_->model.GetCaretLineLength();
}

QString TWpPane::displayLine(int line) const
{
    return fromOem(impl_->model.expandedLine(line));
}

// ---- Editing ----

void TWpPane::afterEdit(int oldLineCount)
{
    // Common end of the editing methods. The caller must take oldLineCount before it changes the
    // model. Moving by 0,0 limits the caret to the text and scrolls it into view, and the scroll
    // bars then follow the new length.
    MoveCaret(impl_->model.caret(), 0, 0);
    UpdateScrollBars();
    viewport()->update();
    // The sizer hears of the change once either way: FitToLines calls Changed itself.
    if (autoSize_ && GetLineCount() != oldLineCount)
        FitToLines();
    else
        sizer_->Changed(*this);
}

void TWpPane::OnChar(int character)
{
    TextModel& m = impl_->model;
    // The mouse pointer disappears while typing and comes back with the next mouse move.
    if (m.isEditable())
        showPointer(false);
    const int oldCount = GetLineCount();
    // An auto-sizing pane refuses a character that might not fit, measured by the widest one: with
    // the caret at 190, a widest character of 12 and a client width of 200, 202 reaches the edge.
    // Other panes scroll sideways instead.
    const bool atRightEdge = autoSize_ && caretPixel_.x() + maxCharWidth_ >= clientWidth();
    m.OnChar(character, atRightEdge);
    if (m.isEditable())
        afterEdit(oldCount);
}

void TWpPane::DeleteSelection()
{
    const int oldCount = GetLineCount();
    // Read before the deletion, because afterwards the model can no longer tell whether there was
    // a selection to take out.
    const bool had = impl_->model.hasSelection();
    impl_->model.DeleteSelection();
    if (had && isEditable())
        afterEdit(oldCount);
}

void TWpPane::DeleteAtCaret()
{
    const int oldCount = GetLineCount();
    impl_->model.DeleteAtCaret();
    if (isEditable())
        afterEdit(oldCount);
}

int TWpPane::Copy()
{
    const bool ok = impl_->model.Copy();
    showPointer(true);
    return ok ? 1 : 0;
}

int TWpPane::Cut()
{
    const int oldCount = GetLineCount();
    const bool ok = impl_->model.Cut();
    if (ok)
        afterEdit(oldCount);
    showPointer(true);
    return ok ? 1 : 0;
}

int TWpPane::Paste()
{
    const int oldCount = GetLineCount();
    const bool ok = impl_->model.Paste();
    if (ok)
        afterEdit(oldCount);
    showPointer(true);
    return ok ? 1 : 0;
}

int TWpPane::InsertText(const QString& text)
{
    const int oldCount = GetLineCount();
    const bool ok = impl_->model.InsertText(toOem(text));
    if (isEditable())
        afterEdit(oldCount);
    return ok ? 1 : 0;
}

void TWpPane::Undo()
{
    const int oldCount = GetLineCount();
    // Asked before the call, because Undo rewrites the record into its own redo and CanUndo would
    // then describe the next step.
    const bool could = impl_->model.CanUndo() && isEditable();
    impl_->model.Undo();
    if (could)
        afterEdit(oldCount);
}

void TWpPane::SelectWord()
{
    impl_->model.SelectWord();
    viewport()->update();
}

void TWpPane::GetWord(QString& out) const
{
    out = fromOem(impl_->model.GetWord());
}

void TWpPane::CollapseSelection()
{
    impl_->model.CollapseSelection();
    viewport()->update();
}

int TWpPane::WordOffset(const CTextPos& position, int direction) const
{
    return impl_->model.WordOffset(position, direction);
}

void TWpPane::SetSelection(const CTextPos& caret, const CTextPos& anchor)
{
    impl_->model.SetSelection(caret, anchor);
    // MoveCaret limits the caret to the text and sets it in the model alone, so the selection just
    // made stays.
    MoveCaret(caret, 0, 0);
    UpdateScrollBars();
    viewport()->update();
}

void TWpPane::GetSelectionPoint(int which, CTextPos& out) const
{
    impl_->model.GetSelectionPoint(which, out);
}

// Scrolls as little as keeps the caret's row where it can, then puts the caret, start and end
// at column 0 of the line; a line below the view ends up inside it.
void TWpPane::MoveCaretToLine(int lineNumber)
{
    const int count = GetLineCount();
    // The line number is 1-based, unlike the other line arguments of the pane. A number outside
    // the text changes nothing.
    if (lineNumber < 1 || lineNumber > count)
        return;
    const int target = lineNumber - 1;
    if (target < topLine_)
        ScrollLines(target - topLine_);
    else if (lineNumber - topLine_ > visibleLines_)
        ScrollLines(target - impl_->model.caret().line);
    const CTextPos position{target, 0};
    impl_->model.SetSelection(position, position);
    MoveCaret(position, 0, 0);
    UpdateScrollBars();
    viewport()->update();
}

void TWpPane::SetTabSize(int size)
{
    impl_->model.SetTabSize(size);
    viewport()->update();
}

void TWpPane::EnableCaret(bool editable)
{
    impl_->model.EnableCaret(editable);
    // The caret is drawn only in an editable pane that has the input; OnInputGained and
    // OnInputLost keep the same flag.
    caretCreated_ = editable && (state_ & kStateHasInput);
    viewport()->update();
}

bool TWpPane::isEditable() const
{
    return impl_->model.isEditable();
}
bool TWpPane::isModified() const
{
    return impl_->model.isModified();
}
void TWpPane::setModified(bool modified)
{
    impl_->model.setModified(modified);
}

void TWpPane::ResetView()
{
    // The view fields are zeroed before UpdateScrollBars, which derives the bar positions from
    // topLine_ and firstColumn_.
    topLine_ = 0;
    firstColumn_ = 0;
    vPos_ = 0;
    hPos_ = 0;
    impl_->model.ResetView();
    UpdateScrollBars();
    showPointer(true);
    setCaretPixel(QPoint(leftMargin_, 0));
}

int TWpPane::caretLine() const
{
    return impl_->model.caret().line;
}
int TWpPane::caretColumn() const
{
    return impl_->model.caret().column;
}
int TWpPane::selectionStartLine() const
{
    return impl_->model.selectionStart().line;
}
int TWpPane::selectionStartColumn() const
{
    return impl_->model.selectionStart().column;
}
int TWpPane::selectionEndLine() const
{
    return impl_->model.selectionEnd().line;
}
int TWpPane::selectionEndColumn() const
{
    return impl_->model.selectionEnd().column;
}

int TWpPane::WrapLines(int first, int last, int width, int indent)
{
    const int count = GetLineCount();
    // A first of -1 means the whole text. In a document without lines last becomes -1 and the next
    // check refuses the call.
    if (first == -1) {
        first = 0;
        last = count - 1;
    }
    // The cast to unsigned also refuses a reversed range: first 5 and last 3 give -2, which
    // becomes a huge number. The largest accepted range is 32767 lines.
    if (static_cast<unsigned>(last - first) >= 0x7FFF || first < 0 || last < 0 || first >= count || last >= count)
        return -1;
    // A width not above the indentation would never shorten a line.
    if (width <= indent || indent < 0)
        return -1;

    // Wrapping looks at blanks and quotes only, so the OEM bytes travel as Latin-1 characters.
    std::vector<QString> lines;
    // Latin-1 maps the bytes 0 to 255 to the same character codes, so toLatin1 below gives the
    // original bytes back whatever the OEM character set is.
    lines.reserve(last - first + 1);
    for (int line = first; line <= last; ++line)
        lines.push_back(QString::fromLatin1(impl_->model.expandedLine(line)));
    const std::vector<QString> wrapped = WrapParagraph(lines, width, indent);

    // One step that Undo takes back.
    std::vector<std::string> bytes;
    bytes.reserve(wrapped.size());
    for (const QString& text : wrapped)
        bytes.push_back(text.toLatin1().toStdString());
    impl_->model.ReplaceLines(first, last - first + 1, bytes);

    // Keep the caret and the selection on the text that is left.
    const auto clampToText = [&](CTextPos p) {
        const int lineCount = GetLineCount();
        // Without lines the upper bound of the clamp below would be -1, under its lower bound, and
        // std::clamp is undefined for that.
        if (lineCount == 0)
            return CTextPos{};
        p.line = std::clamp(p.line, 0, lineCount - 1);
        p.column = std::clamp<int>(p.column, 0, impl_->model.expandedLine(p.line).size());
        return p;
    };
    TextModel& m = impl_->model;
    // Read before SetSelection, which moves the caret to the end of the selection; setCaret then
    // puts the caret back on its own position.
    const CTextPos caret = clampToText(m.caret());
    m.SetSelection(clampToText(m.selectionEnd()), clampToText(m.selectionStart()));
    m.setCaret(caret);
    UpdateScrollBars();
    eraseNeeded_ = true;
    viewport()->update();
    // The number of lines the range now takes up: 100 lines before, 98 after and a range of 5
    // lines give 98 - 100 + 5 = 3.
    return GetLineCount() - count + (last - first + 1);
}

// ---- Geometry and metrics ----

int TWpPane::nonClientHeight() const
{
    // The bar height comes from the size hint, so the result can be used in the constructor before
    // the window is laid out. The bar counts whenever its bit is set, as its policy is always on.
    return 2 * frameWidth() + ((styleBits_ & 1) ? horizontalScrollBar()->sizeHint().height() : 0);
}

int TWpPane::clientWidth() const
{
    const int bar = (styleBits_ & 2) ? verticalScrollBar()->sizeHint().width() : 0;
    return std::max(0, width() - 2 * frameWidth() - bar);
}

int TWpPane::clientHeight() const
{
    return std::max(0, height() - nonClientHeight());
}

int TWpPane::textWidth(const QString& text, int from, int to) const
{
    // An empty range or a start beyond the text has no width; mid cuts a range that runs past the
    // end. The piece is measured as one string, the way it is painted.
    if (to <= from || from >= text.size())
        return 0;
    return QFontMetrics(font_, viewport()).horizontalAdvance(text.mid(from, to - from));
}

void TWpPane::MeasureFont()
{
    // All three are kept at 1 or more because the line height and the widest character are
    // divisors elsewhere.
    const QFontMetrics metrics(font_, viewport());
    lineHeight_ = std::max(1, metrics.height());
    maxCharWidth_ = std::max(1, metrics.maxWidth());
    aveCharWidth_ = std::max(1, metrics.averageCharWidth());
}

void TWpPane::OnSize()
{
    MeasureFont();
    const int height = clientHeight();
    // Rounded up, so a partly shown row counts: a height of 100 with 16-pixel lines gives 7
    // visible lines and a remainder of 4. UpdateScrollBars and OnVScroll round down instead and
    // work with 6 whole rows.
    visibleLines_ = (height + lineHeight_ - 1) / lineHeight_;
    partialRemainder_ = height % lineHeight_;
    UpdateScrollBars();
}

void TWpPane::RefreshMetrics()
{
    OnSize();
    eraseNeeded_ = true;
    viewport()->update();
    // The caret is brought back only while the pane has the input. MoveCaret then recomputes its
    // pixel from the new metrics.
    if (state_ & kStateHasInput)
        caretCreated_ = isEditable();
    MoveCaret(impl_->model.caret(), 0, 0);
}

// The highest top line: the last line may be followed by one empty row, no more.
int TWpPane::maxTopLine() const
{
    const int count = GetLineCount();
    // Before the pane has a height there is nothing to measure against, so the line count is the
    // only limit.
    if (visibleLines_ <= 0)
        return count;
    const int shown = std::min(visibleLines_, count);
    return std::clamp(count - shown + 1, 0, count);
}

void TWpPane::UpdateScrollBars()
{
    // The range ends where the last whole row shows the last line: 100 lines in 6 rows scroll to
    // 94. A text that fits still gets a maximum of 1.
    const int rows = clientHeight() / lineHeight_;
    // The positions are full-size integers: a document of more than 32766 lines scrolls to its end.
    vMax_ = GetLineCount() - rows;
    if (vMax_ <= 0)
        vMax_ = 1;
    // Bar positions follow the view, limited to the range; topLine_ and firstColumn_ are not
    // changed here.
    vPos_ = std::min(topLine_, vMax_);
    const int previousHMax = hMax_;
    // Ten columns of room are left beyond the longest line, so 80 columns give a maximum of 90.
    hMax_ = impl_->model.document().GetLongestLine() + 10;
    if (hMax_ <= 0)
        hMax_ = 1;
    hPos_ = std::min(firstColumn_, hMax_);
    if (styleBits_ & 2) {
        QScrollBar* bar = verticalScrollBar();
        // The range is set before the value because Qt limits a value to the range in force at
        // that moment.
        bar->setRange(0, vMax_);
        bar->setPageStep(std::max(1, rows));
        bar->setValue(vPos_);
    }
    if (styleBits_ & 1) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setRange(0, hMax_);
        bar->setPageStep(std::max(1, clientWidth() / maxCharWidth_));
        bar->setValue(hPos_);
        // A pass through this method leaves hMax_ at 1 or more, so a previous value of 0 can only
        // mean that the range had not been worked out yet.
        if (previousHMax == 0)
            viewport()->update();
    }
}

void TWpPane::SetTextColor(const QColor& color)
{
    if (color == textColor_)
        return;
    textColor_ = color;
    viewport()->update();
}

void TWpPane::SetLeftMargin(int margin)
{
    leftMargin_ = std::max(0, margin);
    eraseNeeded_ = true;
    viewport()->update();
}

// What the font leaves open is settled once, from the font the window inherits: a face
// name alone leaves the size open, and a font that only claims a size would be measured
// at that size while the window draws it at the inherited one, putting the caret beyond
// the end of the text. The settled font resolves nothing further, so the caret, the mouse
// and the painting all measure the font that is drawn.
void TWpPane::setPaneFontObject(const QFont& font)
{
    QAbstractScrollArea::setFont(font);
    QFont settled = QAbstractScrollArea::font();
    settled.setResolveMask(QFont::AllPropertiesResolved);
    font_ = settled;
    QAbstractScrollArea::setFont(font_);
}

void TWpPane::FitToLines()
{
    if (!autoSize_)
        return;
    const int count = GetLineCount();
    const QRect current = geometry();
    QRect wanted = current;
    // The window height is made from the line count: 3 lines of 16 pixels and 2 pixels of frame
    // give 50.
    wanted.setHeight(nonClientHeight() + count * lineHeight_);
    // The sizer is asked first, with the present and the wanted rectangle. If it answers false the
    // pane changes its own height and keeps its width.
    if (!sizer_->Resize(*this, current, wanted) && count > 0)
        resize(current.width(), wanted.height());
    sizer_->Changed(*this);
}

bool TWpPane::SetFont(const QFont&, int, int)
{
    return false;
}

void TWpPane::SetStateBits(int bits, bool on)
{
    state_ = on ? (state_ | bits) : (state_ & ~bits);
    // The model chooses between inserting and overwriting, so it needs its own copy of this bit.
    // Changing state_ directly would leave the two apart.
    if (bits & kStateInsertMode)
        impl_->model.setInsertMode(insertMode());
}
bool TWpPane::insertMode() const
{
    return state_ & kStateInsertMode;
}

void TWpPane::setClipboard(ClipboardText* clipboard)
{
    impl_->clipboard = clipboard;
    impl_->model.setClipboard(clipboard);
}

bool TWpPane::ClipboardHoldsText() const
{
    return impl_->clipboard ? impl_->clipboard->hasText() : systemClipboard().hasText();
}

void TWpPane::ShowWordHelp(const QString& helpFile)
{
    // The word is selected and read before the selection is collapsed. A caret that is on no word
    // opens the contents page instead of a keyword search. A selection that was there before is
    // lost.
    SelectWord();
    QString word;
    GetWord(word);
    if (word.isEmpty())
        zolva::ui::winHelp(window(), helpFile, zolva::ui::HELP_CONTENTS, 0u);
    else
        zolva::ui::winHelp(window(), helpFile, zolva::ui::HELP_PARTIALKEY, word);
    CollapseSelection();
}

// ---- Caret and positions ----

void TWpPane::PositionFromPoint(int x, int y, CTextPos& out, QPoint* caretPixel) const
{
    const int count = GetLineCount();
    QPoint pixel(leftMargin_, 0);
    if (count == 0) {
        out = CTextPos{};
        if (caretPixel)
            *caretPixel = pixel;
        return;
    }
    // Points above the pane count as its first row, so a drag upwards gives the top line until the
    // view scrolls.
    int line = std::max(y / lineHeight_, 0) + topLine_;
    if (line > count) {
        const int last = count - 1;
        const QString text = displayLine(last);
        out = CTextPos{last, static_cast<std::int32_t>(text.size())};
        pixel = QPoint(leftMargin_ + textWidth(text, firstColumn_, text.size()), (last - topLine_) * lineHeight_);
    } else {
        line = std::min(line, count - 1);
        const QString text = displayLine(line);
        const int visible = std::max<int>(0, text.size() - firstColumn_);
        // The x of the left edge of the k-th character counted from the first column in view; k
        // equal to visible gives the end of the text.
        const auto boundary = [&](int k) { return leftMargin_ + textWidth(text, firstColumn_, firstColumn_ + k); };
        int column = text.size();
        if (x < boundary(visible)) {
            // Start from a guess that cannot overshoot, then walk to the nearer boundary.
            int k = std::clamp((x - leftMargin_) / maxCharWidth_, 0, visible);
            // With boundaries at 0, 10 and 20, an x of 14 walks to 20 and steps back to 10,
            // because it lies left of the middle at 15; an x of 16 stays at 20.
            while (k < visible && boundary(k) < x)
                ++k;
            if (k > 0 && x < (boundary(k - 1) + boundary(k)) / 2)
                --k;
            column = firstColumn_ + k;
        }
        out = CTextPos{line, column};
        // When the whole line is scrolled off to the left, column minus firstColumn_ is negative,
        // and the caret goes to the left margin.
        pixel = QPoint(boundary(std::max(0, column - firstColumn_)), (line - topLine_) * lineHeight_);
    }
    if (caretPixel)
        *caretPixel = pixel;
}

QPoint TWpPane::pixelOf(const CTextPos& position) const
{
    const QString text = displayLine(position.line);
    const int y = (position.line - topLine_) * lineHeight_;
    if (position.column >= firstColumn_)
        return QPoint(leftMargin_ + textWidth(text, firstColumn_, position.column), y);
    // A column scrolled off to the left gets a negative x, which placeCaret recognises as outside:
    // first column 8, column 5 and 10-pixel characters give -30.
    return QPoint(-textWidth(text, position.column, firstColumn_), y);
}

QRect TWpPane::caretRect() const
{
    // The caret is 4 pixels wide when inserting and 1 when overwriting, and as high as a line.
    return QRect(caretPixel_.x(), caretPixel_.y(), insertMode() ? 4 : 1, lineHeight_);
}

void TWpPane::setCaretPixel(const QPoint& pixel)
{
    if (pixel == caretPixel_)
        return;
    // The old rectangle must be taken before the pixel changes. Repainting both places erases the
    // old caret and draws the new one.
    const QRect old = caretRect();
    caretPixel_ = pixel;
    viewport()->update(old.united(caretRect()));
}

void TWpPane::PlaceCaret(const CTextPos& position)
{
    placeCaret(position, true);
}

void TWpPane::placeCaret(CTextPos position, bool mayMoveIntoView)
{
    const int count = GetLineCount();
    if (count == 0) {
        setCaretPixel(QPoint(leftMargin_, 0));
        return;
    }
    // A line past the end means the end of the last line.
    if (position.line >= count) {
        position.line = count - 1;
        position.column = displayLine(position.line).size();
    }
    if (position.line < topLine_ - 1 || position.line > topLine_ + visibleLines_ - 1 + 2)
        return;
    const QPoint pixel = pixelOf(position);
    setCaretPixel(pixel);
    const bool outside =
        pixel.x() > clientWidth() || pixel.x() < 0 || pixel.y() < 0 || pixel.y() + lineHeight_ > clientHeight();
    // MoveCaret calls back with mayMoveIntoView false, so the two do not call each other
    // endlessly. While placingAfterScroll_ is set, the view may leave the caret behind instead of
    // jumping back to it.
    if (outside && mayMoveIntoView && !placingAfterScroll_)
        MoveCaret(position, 0, 0);
}

CTextPos TWpPane::MoveCaret(const CTextPos& position, int dLine, int dColumn)
{
    // Answers the position really reached. A column past the line end becomes the line end, so
    // moving right from there stays on the same line and does not go to the next.
    const int count = GetLineCount();
    CTextPos p{std::max(0, position.line + dLine), std::max(0, position.column + dColumn)};
    QString text;
    if (count == 0) {
        p = CTextPos{};
    } else {
        p.line = std::min(p.line, count - 1);
        text = displayLine(p.line);
        p.column = std::min<int>(p.column, text.size());
    }

    const int oldTop = topLine_;
    const int oldFirst = firstColumn_;
    const int v = std::max(visibleLines_, 1);
    if (p.line < topLine_)
        topLine_ = p.line;
    else if (p.line > topLine_ + v - 1)
        topLine_ = p.line - (v - 1);
    // The caret line is never the partial row at the bottom.
    if (partialRemainder_ != 0 && v > 1 && p.line == topLine_ + v - 1)
        topLine_ = p.line - (v - 1) + 1;
    topLine_ = std::max(topLine_, 0);

    if (p.column < firstColumn_) {
        // Whole steps are taken until the column is in view, which can pass zero: with a step of
        // 8, first column 20 and column 5 the values are 12 and then 4.
        while (firstColumn_ > p.column)
            firstColumn_ -= scrollStep_;
        firstColumn_ = std::max(firstColumn_, 0);
    } else {
        // Scrolls right until the caret fits. The loop also ends when the first column reaches the
        // caret's, so a window narrower than one character does not hang it.
        while (firstColumn_ < p.column && leftMargin_ + textWidth(text, firstColumn_, p.column) > clientWidth())
            firstColumn_ += scrollStep_;
    }

    impl_->model.setCaret(p);
    if (topLine_ != oldTop || firstColumn_ != oldFirst) {
        UpdateScrollBars();
        viewport()->update();
    }
    // The view has already been moved for this position, so placing the caret must not ask for
    // another move.
    placeCaret(p, false);
    return p;
}

void TWpPane::ScrollLines(int delta)
{
    // Moves the view and leaves the caret to the caller. A downward scroll never goes up, even
    // when the top line is already past the limit. From 80 with a limit of 81, a delta of 5 gives
    // 81.
    int target = topLine_ + delta;
    if (delta > 0)
        target = std::max(topLine_, std::min(target, maxTopLine()));
    else
        target = std::min(topLine_, std::max(target, 0));
    // Returning before the posted mouse move is what ends the scrolling of a drag at either end of
    // the text.
    if (target == topLine_)
        return;
    topLine_ = target;
    viewport()->update();
    postMouseMove();
}

void TWpPane::ScrollColumns(int delta)
{
    const int visibleColumns = clientWidth() / maxCharWidth_;
    // Some of the longest line stays in view: 120 columns in a window 80 columns wide scroll to
    // 110, leaving ten. A window of fewer than ten columns uses its own width.
    const int limit = std::max(0, impl_->model.document().GetLongestLine() - std::min(visibleColumns, 10));
    int target = firstColumn_ + delta;
    if (delta > 0)
        target = std::max(firstColumn_, std::min(target, limit));
    else
        target = std::min(firstColumn_, std::max(target, 0));
    if (target == firstColumn_)
        return;
    firstColumn_ = target;
    viewport()->update();
    postMouseMove();
}

// While the button is held outside the pane, each scroll brings another mouse move at the
// last point, so scrolling goes on until the text ends.
void TWpPane::postMouseMove()
{
    // Posting lets other events in between and avoids ScrollLines and OnMouseMove calling each
    // other deeper with each line. The point is read when the call runs, so it is the latest one.
    zolva::ui::postCall(this, [this] { OnMouseMove(lastMouse_.x(), lastMouse_.y()); });
}

// ---- Scroll bars ----

void TWpPane::OnVScroll(int code, int thumb)
{
    const int rows = clientHeight() / lineHeight_;
    int delta = 0;
    switch (code) {
        case SB_LINEUP:
            delta = -1;
            break;
        case SB_LINEDOWN:
            delta = 1;
            break;
        case SB_PAGEUP:
            // A page is the number of whole rows, and at least one line in a window too low for a
            // row.
            delta = rows > 0 ? -rows : -1;
            break;
        case SB_PAGEDOWN:
            delta = rows > 0 ? rows : 1;
            break;
        case SB_THUMBTRACK:
            // The thumb is an absolute position, while the other codes are relative; both end up
            // as a delta.
            delta = thumb - vPos_;
            break;
        case SB_TOP:
            delta = -vPos_;
            break;
        case SB_BOTTOM:
            delta = vMax_ - vPos_;
            break;
        default:
            return;
    }
    // The limit is applied to the target and turned back into a delta: from 90 with a maximum of
    // 94, a page of 6 moves 4. At the end of the range nothing is left to do.
    delta = std::clamp(vPos_ + delta, 0, vMax_) - vPos_;
    if (delta == 0)
        return;
    vPos_ += delta;
    if (styleBits_ & 2)
        verticalScrollBar()->setValue(vPos_);
    ScrollLines(delta);
    // The flag keeps PlaceCaret from scrolling back to a caret that the user has just scrolled out
    // of view.
    placingAfterScroll_ = true;
    PlaceCaret(impl_->model.caret());
    placingAfterScroll_ = false;
}

void TWpPane::OnHScroll(int code, int thumb)
{
    int delta = 0;
    switch (code) {
        case SB_LINEUP:
            delta = -1;
            break;
        case SB_LINEDOWN:
            delta = 1;
            break;
        case SB_PAGEUP:
            // A page sideways is a fixed 10 columns, whatever the window width.
            delta = -10;
            break;
        case SB_PAGEDOWN:
            delta = 10;
            break;
        case SB_THUMBPOSITION:
            delta = thumb - hPos_;
            break;
        case SB_TOP:
            delta = -hPos_;
            break;
        case SB_BOTTOM:
            delta = hMax_ - hPos_;
            break;
        default:
            return;
    }
    delta = std::clamp(hPos_ + delta, 0, hMax_) - hPos_;
    if (delta == 0)
        return;
    ScrollColumns(delta);
    hPos_ += delta;
    if (styleBits_ & 1)
        horizontalScrollBar()->setValue(hPos_);
    placingAfterScroll_ = true;
    PlaceCaret(impl_->model.caret());
    placingAfterScroll_ = false;
}

// The vertical box scrolls while it is dragged, the horizontal one when it is let go.
void TWpPane::onScrollBarAction(bool vertical, int action)
{
    const int code = zolva::ui::ScrollCodeOf(action, vertical ? SB_THUMBTRACK : -1);
    // A negative code is not a scroll request, which is how dragging the horizontal box is passed
    // over here.
    if (code < 0)
        return;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // Qt has already moved the slider position for the action but not yet the value, so this is
    // where the user wants to go.
    const int thumb = bar->sliderPosition();
    if (vertical)
        OnVScroll(code, thumb);
    else
        OnHScroll(code, thumb);
    // After this handler Qt takes the slider position as the new value. Writing back the position
    // really reached keeps the box in step with the view.
    bar->setSliderPosition(vertical ? vPos_ : hPos_);
}

void TWpPane::scrollContentsBy(int, int)
{
    // The pane draws from its own top line and first column.
}

// ---- Keyboard ----

void TWpPane::OnKeyDown(int virtualKey)
{
    TextModel& m = impl_->model;
    // The modifiers come from the state bits, so a direct caller has to report Shift and Ctrl as
    // keys of their own; keyPressEvent brings the bits up to date first.
    const bool shift = state_ & kStateShiftDown;
    const bool ctrl = state_ & kStateCtrlDown;
    const int v = visibleLines_;
    const auto lengthOf = [this](int line) { return static_cast<int>(displayLine(line).size()); };
    // Shift moves the selection end and the caret with it; the start stays.
    const auto moveEnd = [&](CTextPos from, int dLine, int dColumn) {
        const CTextPos start = m.selectionStart();
        const CTextPos end = MoveCaret(from, dLine, dColumn);
        m.SetSelection(end, start);
    };
    const auto moveCaret = [&](CTextPos from, int dLine, int dColumn) {
        // The caret moves first, because collapsing puts start and end on the caret as it stands.
        MoveCaret(from, dLine, dColumn);
        m.CollapseSelection();
    };

    switch (virtualKey) {
        case VK_SHIFT:
            SetStateBits(kStateShiftDown, true);
            return;
        case VK_CONTROL:
            SetStateBits(kStateCtrlDown, true);
            return;
        case VK_PRIOR:
            if (shift) {
                moveEnd(m.selectionEnd(), -v, 0);
            } else {
                CTextPos c = m.caret();
                c.line = topLine_;
                moveCaret(c, -v, 0);
            }
            break;
        case VK_NEXT:
            if (shift) {
                moveEnd(m.selectionEnd(), v, 1);
            } else {
                CTextPos c = m.caret();
                c.line = topLine_ + v - 1;
                moveCaret(c, v, 0);
            }
            break;
        case VK_END:
            if (shift) {
                CTextPos e = m.selectionEnd();
                e.column = lengthOf(ctrl ? GetLineCount() - 1 : e.line);
                moveEnd(e, 0, 0);
            } else {
                CTextPos c = m.caret();
                if (ctrl)
                    c.line = std::max(0, GetLineCount() - 1);
                // Taken after the line is chosen, since the column is the length of the line the
                // caret goes to.
                c.column = lengthOf(c.line);
                moveCaret(c, 0, 0);
            }
            break;
        case VK_HOME:
            if (shift) {
                CTextPos e = m.selectionEnd();
                e.column = 0;
                moveEnd(e, 0, 0);
            } else {
                CTextPos c = m.caret();
                c.column = 0;
                if (ctrl)
                    c.line = 0;
                moveCaret(c, 0, 0);
            }
            break;
        case VK_LEFT:
        case VK_RIGHT: {
            const int direction = virtualKey == VK_LEFT ? -1 : 1;
            const CTextPos from = shift ? m.selectionEnd() : m.caret();
            // The offset is a distance and gets its sign from direction below. MoveCaret stops at
            // column 0 and at the line end, so neither key leaves the line.
            const int step = ctrl ? m.WordOffset(from, direction) : 1;
            if (shift)
                moveEnd(from, 0, direction * step);
            else
                moveCaret(from, 0, direction * step);
            break;
        }
        case VK_UP:
        case VK_DOWN: {
            const int direction = virtualKey == VK_UP ? -1 : 1;
            if (shift)
                moveEnd(m.selectionEnd(), direction, 0);
            else
                moveCaret(m.caret(), direction, 0);
            break;
        }
        case VK_INSERT:
            if (ctrl) {
                if (!Copy())
                    zolva::ui::messageBox(QString::fromLatin1(kCopyFailedText), zolva::ui::MB_OK,
                                          QString::fromLatin1(kErrorCaption));
            } else if (shift) {
                Paste();
            } else if (isEditable()) {
                SetStateBits(kStateInsertMode, !insertMode());
                // The caret width has just changed; the 4 extra pixels cover the wide caret when
                // the new one is narrow.
                viewport()->update(caretRect().adjusted(0, 0, 4, 0));
            } else {
                QApplication::beep();
            }
            return;
        case VK_DELETE:
            if (ctrl) {
                if (!Cut())
                    zolva::ui::messageBox(QString::fromLatin1(kCopyFailedText), zolva::ui::MB_OK,
                                          QString::fromLatin1(kErrorCaption));
            } else if (isEditable()) {
                // The model is called directly, not through the pane's own deleting methods, so
                // afterEdit runs once and compares with the count from before the deletion.
                const int oldCount = GetLineCount();
                m.setModified(true);
                if (m.hasSelection())
                    m.DeleteSelection();
                else
                    m.DeleteAtCaret();
                afterEdit(oldCount);
            } else {
                QApplication::beep();
            }
            return;
        default:
            return;
    }
    // After a movement key the whole pane is drawn again and the boxes follow the view.
    UpdateScrollBars();
    viewport()->update();
}

void TWpPane::OnKeyUp(int virtualKey)
{
    if (virtualKey == VK_SHIFT)
        SetStateBits(kStateShiftDown, false);
    else if (virtualKey == VK_CONTROL)
        SetStateBits(kStateCtrlDown, false);
}

int TWpPane::OnGetDlgCode(int virtualKey) const
{
    // Enter is claimed in full so that it breaks the line and does not press a dialog's default
    // button. For other keys Tab is not asked for and stays with the dialog.
    return virtualKey == VK_RETURN ? DLGC_WANTALLKEYS : (DLGC_WANTARROWS | DLGC_WANTCHARS);
}

bool TWpPane::insideDialog() const
{
    return qobject_cast<const QDialog*>(window()) != nullptr;
}

void TWpPane::syncModifierBits(Qt::KeyboardModifiers modifiers)
{
    // Taken from the event itself, so a Shift or Ctrl released while another window had the input
    // does not stay set.
    SetStateBits(kStateShiftDown, modifiers & Qt::ShiftModifier);
    SetStateBits(kStateCtrlDown, modifiers & Qt::ControlModifier);
}

void TWpPane::keyPressEvent(QKeyEvent* event)
{
    syncModifierBits(event->modifiers());
    const int key = event->key();
    // Tested before the Ctrl check further down, so combinations such as Ctrl+Home and Ctrl+Insert
    // still arrive.
    if (const int virtualKey = virtualKeyOf(key)) {
        OnKeyDown(virtualKey);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnChar(13);
            return;
        case Qt::Key_Backspace:
            OnChar(8);
            return;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            OnChar(9);
            return;
        default:
            break;
    }
    // Escape and Ctrl with a key type nothing: a control code such as Ctrl+Z's end-of-file
    // mark would cut the text short when the file is read again. The keys go on to the owner.
    if (key == Qt::Key_Escape || (modifiers & (Qt::AltModifier | Qt::ControlModifier))) {
        event->ignore();
        return;
    }
    const QString text = event->text();
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            continue;
        const std::string oem = toOem(QString(c));
        // A character without a single OEM byte is skipped. The cast keeps codes above 127
        // positive: byte 0x84 goes in as 132, not as -124.
        if (oem.size() == 1)
            OnChar(static_cast<unsigned char>(oem[0]));
    }
}

void TWpPane::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift)
        OnKeyUp(VK_SHIFT);
    else if (event->key() == Qt::Key_Control)
        OnKeyUp(VK_CONTROL);
    else
        QAbstractScrollArea::keyReleaseEvent(event);
}

bool TWpPane::event(QEvent* event)
{
    // Outside a dialog Tab types a tab; inside one it moves to the next control, while Enter
    // still breaks the line.
    if (event->type() == QEvent::KeyPress) {
        // Has to be caught here, because the base class uses Tab to move the focus before
        // keyPressEvent would see it.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !insideDialog()) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// ---- Mouse and input ----

void TWpPane::OnLButtonDown(int x, int y)
{
    TextModel& m = impl_->model;
    SetStateBits(kStateDragging, true);
    if (state_ & kStateHasInput) {
        CTextPos p;
        QPoint pixel;
        PositionFromPoint(x, y, p, &pixel);
        if (state_ & kStateShiftDown) {
            const CTextPos start = m.selectionStart();
            // A Shift click at or before the start moves the start and keeps the end; elsewhere it
            // moves the end. With a selection from column 10 to 20, a click at 4 gives 4 to 20 and
            // a click at 15 gives 10 to 15.
            if (p <= start)
                m.SetSelection(m.selectionEnd(), p);
            else
                m.SetSelection(p, start);
        } else {
            m.SetSelection(p, p);
        }
        // SetSelection leaves the caret at the selection's end, which is not the clicked point
        // when the start was moved.
        m.setCaret(p);
        setCaretPixel(pixel);
    } else {
        // The first click only gives the pane the keyboard input.
        SetStateBits(kStateDragging, false);
    }
    impl_->focusFromClick = false;
    if (!(state_ & kStateHasInput)) {
        // Focus that came with this very press did not give the input in focusInEvent, so it is
        // given here. Without focus, setFocus with another reason leads there and gives it.
        if (hasFocus())
            OnInputGained();
        else
            setFocus(Qt::OtherFocusReason);
    }
    viewport()->update();
}

void TWpPane::OnLButtonUp()
{
    SetStateBits(kStateDragging, false);
}

void TWpPane::OnMouseMove(int x, int y)
{
    showPointer(true);
    const QPoint previous = lastMouse_;
    lastMouse_ = QPoint(x, y);
    // Without a drag the point is still remembered and the pointer shown, but the selection stays.
    // This also stops mouse moves posted by ordinary scrolling.
    if (!(state_ & kStateDragging))
        return;
    TextModel& m = impl_->model;
    CTextPos p;
    QPoint pixel;
    PositionFromPoint(x, y, p, &pixel);
    // The end moves; the caret position stays where the button went down.
    const CTextPos caret = m.caret();
    m.SetSelection(p, m.selectionStart());
    // SetSelection has just put the caret on the moving end, so the saved position is set again;
    // only the drawn caret follows the mouse.
    m.setCaret(caret);
    setCaretPixel(pixel);

    // Scrolling up already starts in the top third of the first row, at y below 5 for 16-pixel
    // lines, while scrolling down needs a point below the client area.
    if (y < lineHeight_ / 3)
        ScrollLines(-1);
    else if (y > clientHeight())
        ScrollLines(1);
    if (x < 0)
        ScrollColumns(-scrollStep_);
    else if (x > clientWidth())
        ScrollColumns(scrollStep_);
    UpdateScrollBars();

    // The selection changes between the old and the new mouse row, so that band is repainted with
    // two rows to spare on both sides.
    const int top = std::min(previous.y(), y) - 2 * lineHeight_;
    const int bottom = std::max(previous.y(), y) + 2 * lineHeight_;
    viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
}

void TWpPane::OnInputGained()
{
    SetStateBits(kStateHasInput, true);
    caretCreated_ = isEditable();
    // Gaining the input does not scroll, even when the caret lies outside the view.
    placeCaret(impl_->model.caret(), false);
    viewport()->update(caretRect());
}

void TWpPane::OnInputLost()
{
    caretCreated_ = false;
    SetStateBits(kStateHasInput, false);
    showPointer(true);
    viewport()->update(caretRect());
}

void TWpPane::showPointer(bool shown)
{
    if (shown == pointerShown_)
        return;
    pointerShown_ = shown;
    viewport()->setCursor(shown ? Qt::IBeamCursor : Qt::BlankCursor);
}

void TWpPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Brings Shift up to date for a Shift click, since the key itself may have been pressed while
    // another window had the input.
    syncModifierBits(event->modifiers());
    const QPoint at = event->position().toPoint();
    OnLButtonDown(at.x(), at.y());
}

void TWpPane::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    OnMouseMove(at.x(), at.y());
}

void TWpPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    else
        QAbstractScrollArea::mouseReleaseEvent(event);
}

void TWpPane::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason)
        impl_->focusFromClick = true;  // the press that follows gives the input
    else
        OnInputGained();
}

void TWpPane::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    impl_->focusFromClick = false;
    OnInputLost();
}

void TWpPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    OnSize();
}

// ---- Painting ----

void TWpPane::OnPaint()
{
    // Draws at once, unlike the update calls elsewhere, which wait for the event loop.
    viewport()->repaint();
}
void TWpPane::Paint(const QRect& area)
{
    viewport()->repaint(area);
}

void TWpPane::paintEvent(QPaintEvent* event)
{
    paintArea(event->rect());
}

void TWpPane::paintArea(const QRect& requested)
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    if (eraseNeeded_) {
        painter.fillRect(client, backColor_);
        eraseNeeded_ = false;
    }
    painter.setFont(font_);
    const QFontMetrics metrics = painter.fontMetrics();
    const int lh = lineHeight_;

    // Whole rows only.
    const int areaBottom = ((requested.bottom() + 1 + lh - 1) / lh) * lh;
    // Rounds to a row start at or above the requested top, sometimes one row early: with 16-pixel
    // rows a request from 20 to 40 is drawn from 0 to 48, three rows.
    const int areaTop = std::max(0, ((requested.top() - lh + 1) / lh) * lh);
    const int count = GetLineCount();
    // A deletion can leave the top line too far down. It has to be corrected before firstLine and
    // the row positions are derived from it.
    topLine_ = std::min(topLine_, maxTopLine());
    const int shown = std::min(visibleLines_, count);
    const int rows = std::max(0, std::min({(areaBottom - areaTop) / lh, shown, count}));
    const int firstLine = areaTop / lh + topLine_;

    const TextModel& m = impl_->model;
    const bool selecting = m.hasSelection();
    // Taken in text order, because a selection dragged backwards has its start after its end.
    const CTextPos selFirst = m.selectionFirst();
    const CTextPos selLast = m.selectionLast();
    const int right = client.width();

    // Draws one run on its own background and answers the x after it, so the three runs of a line
    // join up. An empty run leaves x as it is. The text is placed by its baseline, hence the added
    // ascent.
    const auto drawPiece = [&](int x, int y, const QString& piece, const QColor& fg, const QColor& bg) {
        if (piece.isEmpty())
            return x;
        const int w = metrics.horizontalAdvance(piece);
        painter.fillRect(QRect(x, y, w, lh), bg);
        painter.setPen(fg);
        painter.drawText(x, y + metrics.ascent(), piece);
        return x + w;
    };

    int rowEnd = areaTop;
    for (int i = 0; i < rows; ++i) {
        const int line = firstLine + i;
        if (line >= count)
            break;
        const int y = (line - topLine_) * lh;
        painter.fillRect(QRect(0, y, leftMargin_, lh), backColor_);
        const QString text = displayLine(line);
        widestPaintedLine_ = std::max<int>(widestPaintedLine_, text.size());

        // Without a selection on this line both ends lie at the line end, and the whole text falls
        // into the first run. A line between the first and last selected ones is selected in full.
        int selFrom = text.size();
        int selTo = text.size();
        if (selecting && line >= selFirst.line && line <= selLast.line) {
            selFrom = line == selFirst.line ? selFirst.column : 0;
            selTo = line == selLast.line ? selLast.column : text.size();
        }
        // The limits keep begin, a, b and the text size in ascending order, which drops what is
        // scrolled off: with 20 characters, first column 5 and a selection from 3 to 8 the runs
        // are empty, 5 to 8 and 8 to 20.
        const int begin = std::min<int>(firstColumn_, text.size());
        const int a = std::clamp<int>(selFrom, begin, text.size());
        const int b = std::clamp<int>(selTo, a, text.size());
        int x = leftMargin_;
        x = drawPiece(x, y, text.mid(begin, a - begin), textColor_, backColor_);
        x = drawPiece(x, y, text.mid(a, b - a), selTextColor_, selBackColor_);
        x = drawPiece(x, y, text.mid(b), textColor_, backColor_);
        // The rest of the row gets the normal background, so a selected line end is not
        // highlighted beyond its text.
        if (x < right)
            painter.fillRect(QRect(x, y, right - x, lh), backColor_);
        rowEnd = y + lh;
    }
    // Clears the requested area below the last drawn row, where deleted lines may still show. When
    // no row was drawn it starts at areaTop.
    if (rowEnd < requested.bottom() + 1)
        painter.fillRect(QRect(0, rowEnd, right, requested.bottom() + 1 - rowEnd), backColor_);

    // Drawn last, because the rows painted above would cover it.
    if (caretCreated_ && (state_ & kStateHasInput) && isEditable())
        painter.fillRect(caretRect(), textColor_);
}

}  // namespace zolva::editor
