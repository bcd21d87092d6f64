// The MDI frame base that docks up to ten control bars along its four edges
// and gives the MDI client the rectangle the bars leave.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QRect>

#include <array>
#include <cstdint>

namespace zolva::ui {

// Docking sides.
inline constexpr std::int16_t DOCK_FREE = -1;
inline constexpr std::int16_t DOCK_NONE = 0;  // a bar built for no side
inline constexpr std::int16_t DOCK_TOP = 1;
inline constexpr std::int16_t DOCK_BOTTOM = 2;
inline constexpr std::int16_t DOCK_LEFT = 3;
inline constexpr std::int16_t DOCK_RIGHT = 4;

class CDockFrame;

// The MDI client ("mdiclient"): a QMdiArea named by its control id.
class CMDIClientWnd : public QMdiArea {
    Q_OBJECT
public:
    static constexpr int kControlId = 0xFEFF;
    static constexpr int kFirstChildId = 0xFF00;
    explicit CMDIClientWnd(QWidget* parent = nullptr);
    ~CMDIClientWnd() override;
};

// The MDI client of a docking frame: whatever moves it, it ends on the
// frame's client rectangle, so it never covers a bar.
class CMDIClientLayoutWnd : public CMDIClientWnd {
    Q_OBJECT
public:
    CMDIClientLayoutWnd(CDockFrame* frame, QWidget* parent);
    ~CMDIClientLayoutWnd() override;
    CDockFrame* frame() const { return frame_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void keepToClientRect();
    CDockFrame* frame_;
};

// The frame's central area holds the docked bars and the MDI client; its
// rectangle is "the frame's client rectangle" of the layout. The frame does
// not own the bars: their owners create, dock, undock and delete them (a bar
// deleted while docked frees its slot).
class CDockFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDockSlots = 10;

    explicit CDockFrame(QWidget* parent = nullptr);
    ~CDockFrame() override;

    // Docks the bar on the side (DOCK_TOP ... DOCK_RIGHT) in the first free
    // slot, makes it a child of the docking area, lays out and shows it.
    // A bar that is docked already keeps its slot and side and is only shown.
    // Answers false, changing nothing, when all ten slots are taken.
    bool DockBar(std::int16_t side, QWidget* bar);
    // Hides the bar, frees its slot (if it holds one) and lays out the rest.
    void UndockBar(QWidget* bar);
    // (0, 0, width - 2, height - 2) of the client rectangle.
    QRect GetInnerClientRect() const;
    // The area left for the MDI client after the last layout, in the docking
    // area's coordinates.
    QRect clientRect() const { return clientRect_; }
    // The side the bar is docked on, or DOCK_FREE.
    std::int16_t sideOf(const QWidget* bar) const;
    int dockedCount() const;

    // Creates the MDI client in the docking area (once); answers whether it exists.
    bool CreateMDIClient();
    CMDIClientLayoutWnd* mdiClient() const { return mdiClient_; }
    // The widget bars and the MDI client are laid out in.
    QWidget* dockArea() const { return dockArea_; }

    // Places the bars (top, bottom, left, right; each side in slot order)
    // and moves the MDI client to what remains. Runs on every resize of the
    // docking area; call it after a bar changed its size.
    void RecalcLayout();

private:
    struct Slot {
        std::int16_t side = DOCK_FREE;
        QPointer<QWidget> bar;
    };
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dropDeletedBars();

    std::array<Slot, kDockSlots> slots_{};
    QWidget* dockArea_ = nullptr;
    CMDIClientLayoutWnd* mdiClient_ = nullptr;
    QRect clientRect_;
    bool layingOut_ = false;
};

}  // namespace zolva::ui
