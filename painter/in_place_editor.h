// The two small windows of an item's in-place text editor on the canvas: the heading pane laid
// over the item's band and the caption frame that names the band around it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "painter/text_panes.h"

namespace zolva::painter {

class CReportWnd;

// The caption frame: a yellow tab with the band's name and a rectangle around the band. It is
// transparent to the mouse and paints only its outline, so the pane under it stays visible.
class CEditorCaptionFrame : public QWidget {
    Q_OBJECT
public:
    CEditorCaptionFrame(QWidget* parent, const QString& text, const QRect& rect);
    // Repaints only when the text changed.
    void SetText(const QString& text);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The heading pane over a band. Escape closes it (what was typed has gone into the item
// already); the caption frame goes with the pane.
class CInPlaceTextPane : public CHeadingTextPane {
    Q_OBJECT
public:
    CInPlaceTextPane(CReportWnd* canvas, const QRect& rect, request::CHeadingEditorClient* client);
    ~CInPlaceTextPane() override;
    // The border insets between the band's rectangle and the pane.
    static constexpr int kInset = 2;

    CEditorCaptionFrame* captionFrame() const { return frame_; }
    // Places (or makes) the frame over the rectangle with the text, the pane kept above it.
    CEditorCaptionFrame* PlaceFrame(const QRect& rect, const QString& text);
    void DropFrame();
    // What Escape does; the keyboard goes back to the canvas afterwards.
    void SetEscapeAction(std::function<void()> action) { escape_ = std::move(action); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CReportWnd* canvas_;
    QPointer<CEditorCaptionFrame> frame_;
    std::function<void()> escape_;
};

}  // namespace zolva::painter
