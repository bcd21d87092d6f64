// The information popup: a few lines of text beside a point of another window, shown until the
// user releases a mouse button anywhere.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace zolva::shell {

// The placed window's text lines are separated by line feeds. The anchor point is in the
// parent's client coordinates. A pop-up is a window of its own placed on the screen; otherwise
// it is a child placed in the parent's client area. It has the mouse from its creation on.
class CInfoWin : public QWidget {
    Q_OBJECT
public:
    CInfoWin(QWidget* parent, const QString& text, QPoint anchor, const QString& face, std::int16_t size, bool popup);
    ~CInfoWin() override;

    // The rectangle of a W x H text box (width, height) for the placement point within the
    // reference area: the first of nine places around the point that lies wholly inside, moved
    // off the point by half a cursor; centred in the area when none fits.
    static QRect CalcRect(QPoint point, QSize box, const QRect& area);
    // The box the text needs in the font: the widest line + 16 by lines x line height + 16.
    static QSize TextBox(const QString& text, const QFont& font);
    // The font of the face and size as the popup draws it.
    static QFont InfoFont(const QString& face, std::int16_t size);

    // The cursor size that moves the box off the point (the common 32 x 32 pointer).
    static constexpr int kCursorWidth = 32;
    static constexpr int kCursorHeight = 32;

    const QString& text() const { return text_; }
    QPoint anchor() const { return anchor_; }
    bool isPopup() const { return popup_; }
    // True once a button release has ended it.
    bool dismissed() const { return dismissed_; }

signals:
    // A mouse button was released: the popup's loop ends.
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Dismiss(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    QString text_;
    QPoint anchor_;
    QString face_;
    std::int16_t size_;
    bool popup_;
    bool dismissed_ = false;
    QWidget* owner_;
};

// Creates the popup, stores it through out, shows it and waits in its own event loop until a
// button release ends it; the window stays visible until DestroyInfoWindow. Arguments in this
// order: parent, text, anchor, font face, font size, pop-up flag, out pointer.
void ShowInfoWindow(QWidget* parent, const QString& text, QPoint anchor, const QString& face, std::int16_t size,
                    bool popup, CInfoWin** out);
// Deletes the window the pointer holds, if any, and clears the pointer.
void DestroyInfoWindow(CInfoWin** window);

}  // namespace zolva::shell
