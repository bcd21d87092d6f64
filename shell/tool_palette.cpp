// The tool palette: its entries, placement, highlight, keys and mouse, and its own loop.
#include "shell/tool_palette.h"
#include "shell/shell_ids.h"

#include "shell/popup_palette.h"
#include "shell/frame_services.h"
#include "shell/shell_object.h"
#include "shell/shell_strings.h"

#include "canvas/dib.h"
#include "canvas/vis_bitmap.h"
#include "canvas/vis_element.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "platform/ui/template_bar.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <vector>

// The palette's pictures are a resource of a static library: started once before the first
// look-up (outside any namespace, as Q_INIT_RESOURCE needs).
static void StartPaletteBitmaps()
{
    // The static's initialiser runs on the first call only, so later calls cost nothing but the
    // check of a flag.
    static const bool started = [] {
        Q_INIT_RESOURCE(palette_bitmaps);
        return true;
    }();
    Q_UNUSED(started);
}

namespace zolva::shell {

namespace toolpalette {

// The row order is the palette order: AddEntries adds one element per row, so an index into
// elements_ is also a row number here. It is not the type: row 3 is the graph tool, type 5.
// Returning a reference to the sized array lets callers loop over it directly.
const Entry (&Entries())[EntryCount]
{
    // The included procedure (15) takes its own name; HostLinkProfileName names the host link profile.
    static const Entry table[EntryCount] = {
        {1, str::ReportPainterName, toolbitmap::Table, str::ReportHint},
        {8, str::FormToolName, toolbitmap::Form, str::FormHint},
        {3, str::DefineToolName, toolbitmap::Define, str::DefineHint},
        {5, str::GraphToolName, toolbitmap::Graph, str::GraphHint},
        {11, str::SetToolName, toolbitmap::Set, str::SetHint},
        {10, str::JoinToolName, toolbitmap::Join, str::JoinHint},
        {16, str::HostLinkToolName, toolbitmap::Link, str::LinkHint},
        {13, str::LetToolName, toolbitmap::Let, str::LetHint},
        {12, str::UseToolName, toolbitmap::Use, str::UseHint},
        {9, str::FiledefToolName, toolbitmap::Filedef, str::FiledefHint},
        {14, str::ProcedureName, toolbitmap::Procedure, str::ExHint},
        {15, str::IncludedProcedureName, toolbitmap::Include, str::IncludeHint},
        {17, str::TextEditorName, toolbitmap::Text, str::EditorHint},
        {4, str::ReportToolName, toolbitmap::Request, str::ReportTextHint},
    };
    return table;
}

}  // namespace toolpalette

namespace {

using namespace toolpalette;

// A type with no row gives null, and the callers turn that into bitmap id 0 or an empty help text.
const Entry* EntryOfType(std::int16_t type)
{
    for (const Entry& entry : Entries()) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

void SetStatus(const QString& text)
{
    if (CShellServices* services = shellServices())
        services->SetStatusText(text);
}

// This is the whole screen of the owner, taskbar area included; 640 by 480 stands in when no
// screen is known.
QRect DesktopOf(const QWidget* owner)
{
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 640, 480);
}

// While the palette runs, a press or release anywhere in the program reaches its canvas, as
// under a mouse capture.
class CaptureFilter : public QObject {
public:
    explicit CaptureFilter(CPopupPaletteWnd* window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool release = event->type() == QEvent::MouseButtonRelease;
        // Qt also offers a mouse event to the native window object before the widget; taking
        // widgets only keeps one click from being forwarded twice.
        if ((!release && event->type() != QEvent::MouseButtonPress) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // The palette's own events pass through untouched. This also stops recursion: the copy
        // sent below goes through this filter again, with the viewport as its target.
        if (widget->window() == window_)
            return false;
        // A press elsewhere reaches it too: once the palette waits for a click, that cancels it.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* viewport = window_->viewport();
        const QPointF global = mouse->globalPosition();
        // The position is recomputed for the viewport: with the viewport at global (100, 100), a
        // release at (90, 120) arrives as (-10, 20). Returning true then keeps the original event
        // from the widget it was meant for.
        QMouseEvent moved(event->type(), viewport->mapFromGlobal(global), global, mouse->button(), mouse->buttons(),
                          mouse->modifiers());
        QCoreApplication::sendEvent(viewport, &moved);
        return true;
    }

private:
    CPopupPaletteWnd* window_;
};

}  // namespace

namespace {

// What EnableMainWindow (false) disabled, to enable again.
std::vector<QPointer<QWidget>>& disabledParts()
{
    // QPointer turns null when a part is destroyed while disabled, so enabling can skip it.
    static std::vector<QPointer<QWidget>> parts;
    return parts;
}

// Disables every enabled part of the window except the status bar and the way to it, so the
// window takes no input while the status bar still shows its text undimmed.
void DisableAllBut(QWidget* window, const QWidget* keep)
{
    for (QObject* object : window->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow() || child == keep)
            continue;
        // A disabled parent disables its children too, so a container of the kept widget stays
        // enabled and only its other contents are disabled.
        if (keep != nullptr && child->isAncestorOf(keep)) {
            DisableAllBut(child, keep);
        } else if (child->isEnabled()) {
            // Only parts that were enabled are recorded; one that was already disabled stays so
            // after EnableMainWindow(true).
            child->setEnabled(false);
            disabledParts().emplace_back(child);
        }
    }
}

}  // namespace

// Calls work as a pair through the shared list: false adds to it, true enables everything on it
// and empties it. A second false records nothing twice, since parts already disabled are passed
// over, and a single true undoes both.
void EnableMainWindow(bool enable)
{
    if (enable) {
        for (const QPointer<QWidget>& part : disabledParts()) {
            if (part != nullptr)
                part->setEnabled(true);
        }
        disabledParts().clear();
        return;
    }
    if (CFrameServices* frame = shellFrame()) {
        DisableAllBut(frame, frame->statusBarWindow());
    } else if (QWidget* main = zolva::engineif::registeredShellWindow(); main != nullptr && main->isEnabled()) {
        main->setEnabled(false);
        disabledParts().emplace_back(main);
    }
}

CToolPalette::CToolPalette(QWidget* owner, const QString& title, QPoint point, PaletteWindowMaker makeWindow)
{
    // The entries come first because the window works on elements_ through a pointer and is laid
    // out straight after it is made.
    AddEntries();
    window_ = new CPopupPaletteWnd(this, &elements_, canvas::viscanvas::DrawElements);
    QRect rect = ArrangePaletteGrid(1, window_);
    const int half = rect.width() / 2;

    const QPoint screenPoint = owner != nullptr ? owner->mapToGlobal(point) : point;
    rect.translate(screenPoint);
    // The palette is centred on the point, then pushed back onto the desktop. On a desktop from 0
    // to 1920, a 200 wide palette at x 1800 overhangs by 80 and moves 90 left, ending 10 short of
    // the edge. At the bottom it moves by the overhang alone.
    rect.translate(-half, 0);
    const QRect desktop = DesktopOf(owner);
    if (rect.left() < desktop.left())
        rect.moveLeft(desktop.left() + 10);
    if (const int e = rect.x() + rect.width() - (desktop.x() + desktop.width()); e > 0)
        rect.translate(-(e + 10), 0);
    if (const int e = rect.y() + rect.height() - (desktop.y() + desktop.height()); e > 0)
        rect.translate(0, -e);
    rect.translate(0, -(palette::kCaptionHeight - 3));

    if (!makeWindow)
        makeWindow = [](CPopupPaletteWnd& window, const QString& text, QWidget* parent, std::uint32_t style,
                        const QRect& r) { return window.Create(text, parent, style, r); };
    // Run reads this result: when no window could be made, it answers Cancelled without starting a
    // loop.
    windowMade_ = makeWindow(*window_, title, owner, WindowStyle, rect);
    if (windowMade_) {
        window_->show();
    } else {
        zolva::ui::messageBox(QStringLiteral("FAILED"), zolva::ui::MB_ICONHAND, QStringLiteral("POPUP"));
    }
    SetStatus(shellText(StatusMessage));
}

CToolPalette::~CToolPalette()
{
    // The window goes before the elements it points to. After Run it is already null, which delete
    // accepts.
    delete window_;
    for (int i = 0; i < elements_.GetSize(); ++i) {
        if (canvas::CVisElement* element = elements_.GetAt(i)) {
            // The element holds its item data as a plain integer, so the data must be cast back
            // and freed here, before the element that carries the pointer.
            delete reinterpret_cast<CPaletteItemData*>(element->GetData());
            delete element;
        }
    }
}

void CToolPalette::AddEntries()
{
    for (const Entry& entry : Entries())
        AddEntry(entry.type, shellText(entry.nameId));
}

void CToolPalette::AddEntry(std::int16_t type, const QString& name)
{
    auto* element = new canvas::CLabelElement(CreateToolBitmap(type), QString(), QString());
    elements_.Add(element);
    // ItemData and the destructor cast this value back to CPaletteItemData, so nothing else may be
    // stored in an element's data.
    element->SetData(reinterpret_cast<std::uintptr_t>(new CPaletteItemData{type, name}));
}

canvas::CVisBitmapElement* CToolPalette::CreateToolBitmap(std::int16_t type)
{
    StartPaletteBitmaps();
    const Entry* entry = EntryOfType(type);
    return new canvas::CVisBitmapElement(entry != nullptr ? entry->bitmapId : 0u, QPoint(0, 0), QSize(0, 0),
                                         ui::SRCCOPY);
}

QString CToolPalette::GetToolHelpText(std::int16_t type)
{
    const Entry* entry = EntryOfType(type);
    return entry != nullptr ? shellText(entry->helpId) : QString();
}

const CPaletteItemData* CToolPalette::ItemData(int index) const
{
    // An index outside the list gives null, which lets callers pass on a hit index unchecked.
    if (index < 0 || index >= elements_.GetSize() || elements_.GetAt(index) == nullptr)
        return nullptr;
    return reinterpret_cast<const CPaletteItemData*>(elements_.GetAt(index)->GetData());
}

void CToolPalette::SetRasterOp(int index, std::uint32_t rop)
{
    canvas::CVisElement* element = index >= 0 && index < elements_.GetSize() ? elements_.GetAt(index) : nullptr;
    if (element == nullptr || element->GetShape() == nullptr)
        return;
    element->GetShape()->SetRasterOp(rop);
    // Only the picture's rectangle is repainted, converted by the zoom from element to view
    // coordinates.
    if (window_ != nullptr)
        window_->viewport()->update(window_->zoom().ScaleRect(element->GetShape()->GetRect()));
}

// Moving from index 0 to 3 sets result_ to 5, shows the graph tool's name and help, inverts
// picture 3 and restores picture 0. highlighted_ changes last because the old index is still
// needed for that restoring. The early return spares a repaint on every mouse move within one
// tool.
void CToolPalette::Highlight(int index)
{
    if (index == highlighted_)
        return;
    const CPaletteItemData* data = ItemData(index);
    if (data == nullptr)
        return;
    result_ = data->type;
    if (window_ != nullptr)
        window_->setWindowTitle(data->name);
    SetStatus(GetToolHelpText(data->type));
    SetRasterOp(index, ui::SRCINVERT);
    if (highlighted_ != NoHighlight)
        SetRasterOp(highlighted_, ui::SRCCOPY);
    highlighted_ = static_cast<std::int16_t>(index);
}

// Runs once per object, since the window is deleted at the end. The answer is the chosen type or
// Cancelled.
std::int16_t CToolPalette::Run()
{
    // A palette without its window could never end its loop.
    if (!windowMade_) {
        result_ = Cancelled;
        SetStatus(QString());
        delete window_;
        window_ = nullptr;
        return result_;
    }
    window_->SetMouseState(canvas::viscanvas::LeftDown);
    EnableMainWindow(false);
    window_->setEnabled(true);
    // This also sets result_ to the first row's type, 1, so Enter pressed at once picks that tool.
    Highlight(0);
    window_->activateWindow();
    window_->setFocus(Qt::ActiveWindowFocusReason);
    window_->viewport()->grabMouse();
    releaseFilter_ = std::make_unique<CaptureFilter>(window_);
    qApp->installEventFilter(releaseFilter_.get());

    running_ = true;
    // A handler may have ended the palette during the set-up above, when there was no loop to
    // quit; starting one then would wait for an end that has already happened.
    if (!ended_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    running_ = false;

    // The filter holds the window's pointer, so it is removed before the window is deleted.
    qApp->removeEventFilter(releaseFilter_.get());
    releaseFilter_.reset();
    window_->viewport()->releaseMouse();
    SetStatus(QString());
    EnableMainWindow(true);
    delete window_;
    window_ = nullptr;
    return result_;
}

// Handlers only ask for the end; Run deletes the window once they have returned, so no handler
// destroys the window it is running in.
void CToolPalette::EndLoop()
{
    ended_ = true;
    if (loop_ != nullptr)
        loop_->quit();
}

void CToolPalette::OnKeyDown(QWidget*, unsigned nChar, unsigned, unsigned)
{
    const int n = elements_.GetSize();
    // With nothing highlighted, stepping starts from 0: Right goes to 1 and Left wraps to the last
    // entry.
    int a = highlighted_ != NoHighlight ? highlighted_ : 0;
    switch (nChar) {
        case 9:   // Tab
        case 37:  // Left
            a = a > 0 ? a - 1 : n - 1;
            break;
        case 39:  // Right
            a = a + 1 < n ? a + 1 : 0;
            break;
        case 35:
            a = n - 1;
            break;  // End
        case 36:
            a = 0;
            break;  // Home
        case 27:    // Escape
            result_ = Cancelled;
            EndLoop();
            return;
        case 13:  // Enter: the entry highlighted last
            EndLoop();
            return;
        default:
            break;
    }
    Highlight(a);
    // While a key is down, mouse moves do not take the highlight away from the entry the keys
    // chose.
    keyboard_ = 1;
}

void CToolPalette::OnKeyUp(QWidget*, unsigned, unsigned, unsigned)
{
    keyboard_ = 0;
}

void CToolPalette::OnElementLButtonUp(QWidget*, unsigned, QPoint, int index)
{
    // The entry under the pointer decides, not the highlight, which the keyboard may have put
    // elsewhere.
    if (const CPaletteItemData* data = ItemData(index))
        result_ = data->type;
    EndLoop();
}

void CToolPalette::OnLButtonUp(QWidget*, unsigned, QPoint)
{
    // The release of a plain click that opened the palette: it stays up for a click on a tool.
    // A button held over the tools and released off them cancels, as before.
    if (!clickMode_ && !reachedTool_) {
        clickMode_ = true;
        return;
    }
    result_ = Cancelled;
    EndLoop();
}

void CToolPalette::OnLButtonDown(QWidget*, unsigned, QPoint)
{
    // Until the opening click has been released, a press off the tools is ignored.
    if (!clickMode_)
        return;
    result_ = Cancelled;
    EndLoop();
}

void CToolPalette::OnElementLButtonDown(QWidget*, unsigned, QPoint, int index)
{
    if (const CPaletteItemData* data = ItemData(index))
        result_ = data->type;
    EndLoop();
}

void CToolPalette::OnElementMouseMove(QWidget*, unsigned nFlags, QPoint, int index)
{
    // Recorded even while a key is down, so that dragging onto a tool and releasing off it still
    // cancels.
    if ((nFlags & ui::MK_LBUTTON) != 0)
        reachedTool_ = true;
    if (keyboard_ == 0)
        Highlight(index);
}

void CToolPalette::OnMouseMove(QWidget*, unsigned, QPoint)
{
    if (highlighted_ == NoHighlight)
        return;
    // Only the picture is restored; result_, the title and the status text keep the last entry,
    // which Enter still picks. Clearing the index lets the same tool light up again when the
    // pointer returns.
    SetRasterOp(highlighted_, ui::SRCCOPY);
    highlighted_ = NoHighlight;
}

void CToolPalette::OnClose(QWidget*)
{
    result_ = Cancelled;
    EndLoop();
}

}  // namespace zolva::shell
