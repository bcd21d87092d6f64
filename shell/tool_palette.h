// The tool palette: a small modal pop-up with one icon for each kind of tool task; the user picks
// one with the mouse or the keyboard and the caller gets its tool type, or 20 when cancelled.
#pragma once

#include "canvas/vis_controller.h"
#include "canvas/vis_element_array.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QEventLoop;
class QRect;
class QWidget;

namespace zolva::canvas {
class CVisBitmapElement;
}

namespace zolva::shell {

class CPopupPaletteWnd;

namespace toolpalette {
inline constexpr std::int16_t Cancelled = 20;
inline constexpr std::int16_t NoHighlight = 666;
inline constexpr int EntryCount = 14;
// The status text while the palette is open.
inline constexpr int StatusMessage = 20704;
// The window style of the palette: WS_POPUP | WS_CAPTION | WS_SYSMENU.
inline constexpr std::uint32_t WindowStyle = 0x80C80000;

// One entry of the palette: tool type, name message, bitmap resource, help message.
struct Entry {
    std::int16_t type;
    int nameId;
    unsigned bitmapId;
    int helpId;
};
// The fourteen entries in display order.
const Entry (&Entries())[EntryCount];
}  // namespace toolpalette

// The data record of each entry.
struct CPaletteItemData {
    std::int16_t type;
    QString name;
};

// Makes the palette's window: false when it could not be made. The default calls the window's
// Create.
using PaletteWindowMaker = std::function<bool(CPopupPaletteWnd& window, const QString& title, QWidget* owner,
                                              std::uint32_t style, const QRect& rect)>;

// Use: construct it (the window shows at once), Run, act on the type unless it is 20, destroy.
class CToolPalette : public canvas::CVisController {
public:
    // point is in the owner's client coordinates: the palette is centred across it with its top
    // edge there, kept on the desktop.
    CToolPalette(QWidget* owner, const QString& title, QPoint point, PaletteWindowMaker makeWindow = {});
    ~CToolPalette() override;

    // Runs the palette's own loop with the main window disabled and the mouse captured; answers
    // the chosen tool type, or 20 when cancelled. The window is deleted when it ends.
    std::int16_t Run();

    void AddEntries();
    void AddEntry(std::int16_t type, const QString& name);
    static canvas::CVisBitmapElement* CreateToolBitmap(std::int16_t type);
    static QString GetToolHelpText(std::int16_t type);
    void Highlight(int index);

    void OnKeyDown(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags) override;
    void OnKeyUp(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags) override;
    void OnElementLButtonUp(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnLButtonUp(QWidget* wnd, unsigned nFlags, QPoint point) override;
    void OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point) override;
    void OnElementMouseMove(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnMouseMove(QWidget* wnd, unsigned nFlags, QPoint point) override;
    void OnClose(QWidget* wnd) override;

    CPopupPaletteWnd* window() const { return window_; }
    const canvas::CVisElementArray& elements() const { return elements_; }
    std::int16_t result() const { return result_; }
    int highlighted() const { return highlighted_; }
    bool keyboardFlag() const { return keyboard_ != 0; }
    bool running() const { return running_; }
    // True once the click that opened the palette has ended off it: the palette then waits for a
    // click on a tool (a click elsewhere, or Escape, cancels).
    bool clickMode() const { return clickMode_; }
    const CPaletteItemData* ItemData(int index) const;

private:
    void EndLoop();
    void SetRasterOp(int index, std::uint32_t rop);

    canvas::CVisElementArray elements_;
    CPopupPaletteWnd* window_ = nullptr;
    std::int16_t result_ = toolpalette::Cancelled;
    std::int16_t highlighted_ = toolpalette::NoHighlight;
    std::int16_t keyboard_ = 0;
    bool windowMade_ = false;
    bool ended_ = false;
    bool running_ = false;
    bool clickMode_ = false;
    bool reachedTool_ = false;  // the held button has been over a tool
    QEventLoop* loop_ = nullptr;
    std::unique_ptr<QObject> releaseFilter_;
};

// Disables the application's main window for input, its status bar left as it is so that the
// palette's help texts stay readable; enable puts back what it disabled.
void EnableMainWindow(bool enable);

}  // namespace zolva::shell
