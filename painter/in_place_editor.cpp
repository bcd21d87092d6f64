// The in-place heading pane and its caption frame.
#include "painter/in_place_editor.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>

#include "painter/report_wnd.h"
#include "platform/ui/window_codes.h"

namespace zolva::painter {

namespace {

// Draws the caption frame around a band and runs the text pane laid over it. The pane creates the
// frame on first use as a child of its own parent, then reuses it for each new place or text, and
// deletes it in its destructor. Escape moves the focus to the canvas and runs the stored action;
// other keys go to the base pane.
QFont captionFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    return font;
}

}  // namespace

CEditorCaptionFrame::CEditorCaptionFrame(QWidget* parent, const QString& text, const QRect& rect)
    : QWidget(parent),
      text_(text)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(captionFont());
    setGeometry(rect);
    show();
}

void CEditorCaptionFrame::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void CEditorCaptionFrame::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QFontMetrics metrics(font());
    const QString tab = QLatin1Char(' ') + text_ + QLatin1Char(' ');
    dc.setPen(Qt::black);
    // The outline starts 4 pixels down so that the tab, which starts at 1, sits across its top
    // edge. The -1 on the right and bottom keeps the pen, which draws one pixel beyond the
    // rectangle, inside the widget.
    dc.drawRect(rect().adjusted(0, 4, -1, -1));
    const QRect tabRect(metrics.horizontalAdvance(QLatin1Char('W')), 1, metrics.horizontalAdvance(tab) + 2,
                        metrics.height());
    dc.fillRect(tabRect, QColor(255, 255, 0));
    dc.drawRect(tabRect.adjusted(0, 0, -1, -1));
    dc.drawText(tabRect, Qt::AlignCenter, tab);
}

CInPlaceTextPane::CInPlaceTextPane(CReportWnd* canvas, const QRect& rect, request::CHeadingEditorClient* client)
    : CHeadingTextPane(canvas, rect, ui::WS_VISIBLE, client, 0),
      canvas_(canvas)
{
    setFrameShape(QFrame::NoFrame);
    // The lines start where the canvas draws them: the band's insets are the pane's margin.
    document()->setDocumentMargin(0);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setCursor(Qt::IBeamCursor);
}

CInPlaceTextPane::~CInPlaceTextPane()
{
    DropFrame();
}

CEditorCaptionFrame* CInPlaceTextPane::PlaceFrame(const QRect& rect, const QString& text)
{
    if (frame_ == nullptr) {
        frame_ = new CEditorCaptionFrame(parentWidget(), text, rect);
    } else {
        frame_->setGeometry(rect);
        frame_->SetText(text);
        frame_->show();
    }
    frame_->raise();
    return frame_;
}

void CInPlaceTextPane::DropFrame()
{
    // The parent may have destroyed the frame already; the QPointer is then null and the delete
    // does nothing.
    delete frame_.data();
    frame_ = nullptr;
}

void CInPlaceTextPane::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape is taken; with a modifier it reaches the base pane like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        canvas_->setFocus(Qt::OtherFocusReason);
        if (escape_)
            escape_();
        return;
    }
    CHeadingTextPane::keyPressEvent(event);
}

}  // namespace zolva::painter
