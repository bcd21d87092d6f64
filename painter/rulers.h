// The painter's rulers and text bar: a horizontal ruler in inches or centimetres at the painter's
// zoom, with a cursor line and two margin markers the user drags; the container that keeps one
// ruler over each repetition of the report; and the one-line bar that shows menu help.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QMenu;

namespace zolva::painter {

class CRulerWnd;

// Told when the user has dragged a marker: the ruler, its control id, both marker positions and
// their positions when the drag began (pixels at the zoom), and both margins at zoom 1/1.
class CRulerOwner {
public:
    virtual ~CRulerOwner();
    virtual void OnMarkerDragged(CRulerWnd* ruler, int id, int left, int right, int startLeft, int startRight,
                                 int leftMargin, int rightMargin) = 0;
};

// MulDiv: a × b ÷ c rounded to the nearest, 0 for c = 0.
int MulDiv(int a, int b, int c);

class CRulerWnd : public QWidget {
    Q_OBJECT
public:
    enum class Marker { None, Left, Right };

    // screenDpi: the screen's pixels per inch (horizontal and vertical), from the screen when 0.
    CRulerWnd(QWidget* parent, CRulerOwner* owner, int id, int screenDpi = 0);
    ~CRulerWnd() override;

    virtual Marker HitTestMarker(QPoint point) const;
    // The position of the marker being dragged; -1 when none is.
    virtual int GetDragPos() const;
    // Whether the held marker may stand at the position.
    virtual bool CanMoveTo(int position) const;
    // Draws the cursor line at the mouse (or at x, in the ruler's pixels), or hides it.
    virtual void TrackCursor(bool hide);
    void TrackCursorAt(int x);
    virtual void MoveMarker(Marker marker, int position);
    virtual int GetMarkerSize() const { return markerWidth_; }
    virtual int ToRulerPos(QPoint point) const { return point.x() - offset_; }
    virtual void EndDrag();
    virtual void PlaceMarkers(int left, int right);
    // The two margins, unzoomed: the markers stand at margin × zoom and the moved flags clear.
    virtual void SetMargins(int left, int right);
    virtual void ScrollTo(int position);

    void SetZoom(int numerator, int denominator);
    void SetMetric(bool metric);
    bool IsMetric() const { return metric_; }
    // The margins at zoom 1/1: a moved marker's position unzoomed, else the margin last set.
    int GetLeftMargin() const;
    int GetRightMargin() const;

    int id() const { return id_; }
    int screenDpi() const { return dpi_; }
    int markerHeight() const { return markerHeight_; }
    int leftPosition() const { return left_; }
    int rightPosition() const { return right_; }
    int cursorLine() const { return cursor_; }
    int offset() const { return offset_; }
    // The pixel at which the scale's unit stands (sixteenths of an inch, or millimetres).
    int UnitToPixel(int unit) const;
    // The ruler's height: room for the numbers and the markers below them.
    int RulerHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPolygon markerShape(Marker marker) const;
    int unitsPerMark() const { return metric_ ? 10 : 16; }
    int pixelsPerMark() const;

    CRulerOwner* owner_;
    int id_;
    int dpi_;
    int offset_ = 0;
    int cursor_ = -1;
    int left_ = 0;
    int right_ = 0;
    int startLeft_ = 0;
    int startRight_ = 0;
    int leftMargin_ = 0;
    int rightMargin_ = 0;
    int numerator_ = 1;
    int denominator_ = 1;
    bool leftMoved_ = false;
    bool rightMoved_ = false;
    int markerWidth_ = 0;
    int markerHeight_ = 0;
    bool metric_ = false;
    Marker held_ = Marker::None;
    int grabOffset_ = 0;
};

// What the rulers' container asks the painter: how many repetitions the report shows, where
// repetition i (from 1) lies on the canvas, its zoom, margins and the page width (pixels at zoom
// 1/1), and that the user has dragged the margins.
class CRulerHost {
public:
    virtual ~CRulerHost();
    virtual int GetRepetitions() const = 0;
    virtual QRect GetRepetitionRect(int repetition) const = 0;
    virtual int GetGapWidth() const = 0;
    virtual int GetZoomNumerator() const = 0;
    virtual int GetZoomDenominator() const = 0;
    virtual int GetLeftMargin() const = 0;
    virtual int GetRightMargin() const = 0;
    virtual int GetPageWidth() const = 0;
    virtual bool IsRulerMetric() const = 0;
    virtual void SetMargins(int left, int right) = 0;
};

// Holds one ruler over each repetition of the report, with control ids 1, 2, 3 ...; clicks fall
// through it to what lies under it.
class CPaneContainer : public QWidget, public CRulerOwner {
    Q_OBJECT
public:
    CPaneContainer(QWidget* parent, CRulerHost* host, int screenDpi = 0);
    ~CPaneContainer() override;

    void UpdateRulers();
    void LayoutRulers();
    void TrackCursor(bool hide);
    void SetZoom(int numerator, int denominator);
    const std::vector<CRulerWnd*>& rulers() const { return rulers_; }

    void OnMarkerDragged(CRulerWnd* ruler, int id, int left, int right, int startLeft, int startRight, int leftMargin,
                         int rightMargin) override;

private:
    CRulerHost* host_;
    int dpi_;
    std::vector<CRulerWnd*> rulers_;
};

// The one-line bar under the painter that shows the help text of the menu entry under the mouse.
class CTextBar : public QWidget {
    Q_OBJECT
public:
    explicit CTextBar(QWidget* parent);
    ~CTextBar() override;

    // Shows the text at once; the same text again repaints nothing.
    void SetText(const QString& text);
    const QString& GetText() const { return text_; }
    int GetTextLength() const { return static_cast<int>(text_.size()); }
    void SetFont(const QFont& font, bool redraw);
    // While an entry of the menu is highlighted, the bar shows the string-table text of the
    // entry's command id (empty for an entry without one).
    void FollowMenu(QMenu* menu);
    int paintCount() const { return paints_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    int paints_ = 0;
};

}  // namespace zolva::painter
