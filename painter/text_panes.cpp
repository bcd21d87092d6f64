// The painter's text panes.
#include "painter/text_panes.h"

#include "painter/field_pane.h"

#include <QFont>
#include <QPaintEvent>

namespace zolva::painter {

// Lets panes set new text aside and load it only when they are painted or get the focus, so that
// of several changes in a row just the last is laid out. Setting pending content stores a copy and
// asks for a repaint; the paint and focus handlers flush it before the base class acts, so neither
// works on stale text. The framed pane goes another way: it pulls its text from a source function
// when it is read or refreshed.
CHeadingTextPane::CHeadingTextPane(QWidget* parent, const QRect& rect, std::uint32_t style,
                                   request::CHeadingEditorClient* client, std::int16_t extra)
    : request::CHeadingEditor(parent, rect, style, client, extra)
{
}

CHeadingTextPane::~CHeadingTextPane() = default;

void CHeadingTextPane::SetPaneText(const QString& text)
{
    LoadText(&text, 0);
}

void CHeadingTextPane::SetPendingContent(const std::optional<QString>& text,
                                         const request::CHeadingElementList* elements)
{
    pendingText_ = text;
    pendingElements_.reset();
    if (!text)
        return;
    // The elements are copied, so the caller keeps its own list. They count only together with a
    // text; without one, nothing is pending.
    if (elements != nullptr) {
        pendingElements_ = std::make_unique<request::CHeadingElementList>();
        for (int i = 0; i < elements->GetCount(); ++i)
            pendingElements_->Append(new request::CHeadingElement(*elements->Item(i)));
    }
    viewport()->update();
}

void CHeadingTextPane::FlushPending()
{
    if (!pendingText_)
        return;
    // Both pending values are taken out before loading, so a paint or focus event set off by the
    // loading finds nothing left to flush. Elements, when given, win over the text.
    const QString text = *pendingText_;
    pendingText_.reset();
    if (pendingElements_ != nullptr) {
        const std::unique_ptr<request::CHeadingElementList> elements = std::move(pendingElements_);
        SetHeadingItems(*elements);
    } else {
        SetText(&text);
    }
}

void CHeadingTextPane::paintEvent(QPaintEvent* event)
{
    FlushPending();
    request::CHeadingEditor::paintEvent(event);
}

void CHeadingTextPane::focusInEvent(QFocusEvent* event)
{
    FlushPending();
    request::CHeadingEditor::focusInEvent(event);
}

CPainterTextPane::CPainterTextPane(QWidget* parent, const QRect& rect, std::uint32_t style)
    : editor::TWpEditPane(parent, rect, nullptr, false, style)
{
    SetLeftMargin(0);
}

void CPainterTextPane::SetPaneText(const QString& text)
{
    SetText(text, true);
}

void CPainterTextPane::SetPendingText(const std::optional<QString>& text)
{
    pending_ = text;
    if (text)
        update();
}

void CPainterTextPane::FlushPendingText()
{
    if (!pending_)
        return;
    // Emptied before the virtual call, so that a repaint during loading does not load again.
    const QString text = *pending_;
    pending_.reset();
    LoadPending(text);
}

void CPainterTextPane::LoadPending(const QString& text)
{
    SetText(text, true);
}

void CPainterTextPane::paintEvent(QPaintEvent* event)
{
    FlushPendingText();
    editor::TWpEditPane::paintEvent(event);
}

void CPainterTextPane::focusInEvent(QFocusEvent* event)
{
    FlushPendingText();
    editor::TWpEditPane::focusInEvent(event);
}

CPainterTextPane2::CPainterTextPane2(QWidget* parent, const QRect& rect, std::uint32_t style)
    : CPainterTextPane(parent, rect, style)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPointSize(8);
    SetFont(font, 0, 0);
}

// The source is run at each call, so the result may be newer than what the pane shows.
QString CPainterTextPane2::GetPaneText() const
{
    if (source_)
        return source_();
    QString text;
    GetText(text);
    return text;
}

void CPainterTextPane2::LoadPending(const QString&)
{
    // The text is fetched anew: what was set aside may be stale by now.
    const QString text = GetPaneText();
    if (!reformat_) {
        SetText(text, true);
        return;
    }
    setUpdatesEnabled(false);
    SetText(text, false);
    for (int line = GetLineCount() - 1; line >= 0; --line)
        WrapLines(line, line, kWrapWidth, kWrapIndent);
    setUpdatesEnabled(true);
    update();
}

void CPainterTextPane2::OnKeyDown(int virtualKey)
{
    if (virtualKey == 112) {
        ShowWordHelp(QString::fromLatin1(kHelpFile));
        return;
    }
    CPainterTextPane::OnKeyDown(virtualKey);
}

// The maker runs before source_ is constructed, so it may use this object only as a parent widget.
// It must return a pane, since the body uses it straight away.
CPainterPane::CPainterPane(QWidget* parent, const QString& caption, const ContentMaker& makeContent)
    : QWidget(parent),
      content_(makeContent(this))
{
    setWindowTitle(caption);
    content_->setGeometry(rect());
    // The request and the style sheet are changed on the canvas; the pane only shows them.
    content_->EnableCaret(false);
    InstallBusyCursor(this);
}

CPainterPane::~CPainterPane() = default;

void CPainterPane::GetText(QString& text)
{
    if (source_) {
        const QString current = source_();
        QString shown;
        content_->GetText(shown);
        // Text is loaded only when it differs, so reading an unchanged pane does not reset it.
        if (current != shown)
            content_->SetPaneText(current);
    }
    content_->GetText(text);
}

void CPainterPane::SetContent(const QString& text)
{
    // The source goes first; kept, it would overwrite the given text at the next GetText or
    // Refresh.
    source_ = nullptr;
    content_->SetPaneText(text);
}

void CPainterPane::Refresh()
{
    if (source_)
        content_->SetPaneText(source_());
    content_->update();
}

void CPainterPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the content, so it is fitted to the frame by hand.
    content_->setGeometry(rect());
}

}  // namespace zolva::painter
