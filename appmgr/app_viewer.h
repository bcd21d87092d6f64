// The Application Viewer: one application's procedures and data descriptions as two panes of
// icons, opened in their tools, run, encrypted, sorted, cut, copied and pasted with undo.
#pragma once

#include "appmgr/app_file_entry.h"
#include "appmgr/app_manager.h"
#include "canvas/vis_controller.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_links.h"
#include "platform/ui/command.h"
#include "shell/shell_object.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

namespace zolva::canvas {
class CLabelElement;
class CVisBitmapElement;
class CVisCanvas;
}  // namespace zolva::canvas
namespace zolva::engineif {
class CZOLAPP;
}
namespace zolva::ui {
class CUndoHistory;
}

namespace zolva::appmgr {

// The pictures of the viewer's icons (canvas/bitmaps/).
namespace viewerbitmap {
inline constexpr unsigned ProcedureClosed = 20489;  // 64 x 35
inline constexpr unsigned ProcedureOpen = 20490;
inline constexpr unsigned DataClosed = 20491;  // 64 x 36
inline constexpr unsigned DataOpen = 20492;
inline constexpr unsigned SmallProcedureClosed = 20594;  // 14 x 14
inline constexpr unsigned SmallDataClosed = 20595;
inline constexpr unsigned SmallDataOpen = 20611;
inline constexpr unsigned SmallProcedureOpen = 20609;
}  // namespace viewerbitmap

// The view flags.
namespace viewflag {
inline constexpr std::uint16_t Iconic = 2;
inline constexpr std::uint16_t Sorted = 4;
inline constexpr std::uint16_t Ascending = 8;
inline constexpr std::uint16_t ByName = 16;
}  // namespace viewflag

// Procedure kinds as GetProcedureKind answers them.
namespace procedurekind {
inline constexpr std::int16_t Report = 1;
inline constexpr std::int16_t Graph = 5;
inline constexpr std::int16_t Other = 21;
}  // namespace procedurekind

// The selected index GetSelection answers when nothing is selected.
inline constexpr int kNoSelection = 0xFFF0;

// The undo values of the Edit commands.
inline constexpr std::uint32_t kUndoRemoval = 20505;
inline constexpr std::uint32_t kUndoPaste = 20507;

// The clipboard type of the viewer's file names: the names joined by "," and a zero byte.
inline constexpr const char* kAppViewerMime = "application/x-zolva-QZBPCZolvaAppViewer";

// An icon's shape: a picture and a label, drawn on the highlight colour when selected.
class CAppViewerLink : public canvas::CVisSelectableLink {
public:
    CAppViewerLink(canvas::CVisShape* picture, canvas::CVisShape* label, QPoint position, int attachmentType);
    void Draw(QPainter* dc) const override;
};

// The window side the viewer drives: its MDI child with the two panes (procedures 0, data 1).
// The viewer works without one (tests of the model and commands): it then keeps the active pane
// and the zoom itself.
class CAppViewerWindow {
public:
    virtual ~CAppViewerWindow();
    // The frame window: owner of the viewer's boxes and of the clipboard.
    virtual QWidget* window() = 0;
    virtual QWidget* pane(int index) = 0;
    virtual int GetActivePaneIndex() const = 0;
    // Gives the pane the keyboard input (it becomes the active pane).
    virtual void SetActivePane(int index) = 0;
    virtual void Relayout() = 0;
    virtual int GetZoom() const = 0;
    virtual void SetZoom(int percent) = 0;
    virtual void SetRowGap(int pixels) = 0;
    virtual void SetColumnGap(int pixels) = 0;
    virtual void SetProcedureCaption(const QString& text) = 0;
    // Places the panes by the AppViewZolexec and AppViewMaster settings at the client size.
    virtual void LayoutPanes() = 0;
    // Columns and rows of the pane's last flow layout.
    virtual void PaneGrid(int index, int& columns, int& rows) const = 0;
    // First and last visible rows of the pane, and scrolling by rows.
    virtual void VisibleRows(int index, int& first, int& last) const;
    virtual void ScrollRows(int index, int rows);
    virtual QMenuBar* menuBar() = 0;
    virtual void Repaint() = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

// The dialogs the viewer asks (file choosers, the list pick, the prompt, the rename of a
// dropped file). Each answers nothing when cancelled. Tests set their own.
struct ViewerDialogs {
    struct Chosen {
        QString name;
        QString suffix;  // the new data description's data source type
    };
    // New procedure (add false) or an existing one (add true); caption: message id.
    std::function<std::optional<Chosen>(const QString& application, int caption, bool add)> procedure;
    std::function<std::optional<Chosen>(const QString& application, int caption, bool add)> master;
    // A data description of the application (Quick Report).
    std::function<std::optional<QString>(const QString& application, int caption)> dataDescription;
    // One of the names: its index.
    std::function<std::optional<int>(QWidget* parent, int caption, int prompt, const QStringList& names)> listPick;
    // A line of text (Run...'s parameters, a tool's new file name).
    std::function<std::optional<QString>(QWidget* parent, const QString& prompt, const QString& caption,
                                         const QString& initial, int limit)>
        prompt;
    // A dropped file whose name the application holds: the new name (name and extension).
    std::function<std::optional<QString>(const QString& sourcePath)> renameDrop;
};
// The dialogs in use; setting answers the ones set before. Empty members take the real dialogs.
ViewerDialogs setViewerDialogs(ViewerDialogs dialogs);
const ViewerDialogs& viewerDialogs();
// The rename of a dropped file (template 20774): its new name and extension.
std::optional<QString> RunRenameDropDialog(const QString& sourcePath);
// The real dialogs: the choosers, the list pick, the prompt and the rename of a dropped file.
ViewerDialogs RealViewerDialogs();

// The shell's services for one call: the registered ones, or a stand-in of the call's own while
// there are none. A CShellServices of its own would register itself in their place and leave
// none registered when it goes.
class ServicesCall {
public:
    ServicesCall() : services_(shell::shellServices())
    {
        if (services_ == nullptr)
            services_ = &own_.emplace();
    }
    shell::CShellServices* operator->() const { return services_; }

private:
    std::optional<shell::CShellServices> own_;
    shell::CShellServices* services_;
};

// The message text by number, with the viewer's own texts where the library has none.
QString ViewerText(int id);

namespace viewertext {
// What a click does, after the panes' description in the status bar.
inline constexpr int ClickHintMenu = 21630;
inline constexpr int ClickHintChoose = 21631;
}  // namespace viewertext

class CAppViewer : public canvas::CVisController,
                   public shell::CToolDocument,
                   public shell::CShellObject,
                   public CAppViewerHooks,
                   public zolva::ui::CommandTarget {
public:
    // Makes the window of a new viewer; none: the viewer runs without a window.
    using WindowMaker = std::function<std::unique_ptr<CAppViewerWindow>(
        CAppViewer& viewer, const QString& title, const QString& procedureCaption, const QString& dataCaption)>;
    static WindowMaker SetWindowMaker(WindowMaker maker);

    // owner: the Application Manager's tool document; the application file's path. Without a
    // window maker set, a viewer opens in the MDI area of the main frame when there is one.
    CAppViewer(shell::CToolDocument* owner, const QString& applicationPath);
    CAppViewer(const QString& applicationPath, shell::CToolDocument* owner) : CAppViewer(owner, applicationPath) {}
    ~CAppViewer() override;

    // --- The model -------------------------------------------------------------------------
    canvas::CVisElementArray& icons(int pane) { return pane == 0 ? procedureIcons_ : dataIcons_; }
    const canvas::CVisElementArray& icons(int pane) const { return pane == 0 ? procedureIcons_ : dataIcons_; }
    canvas::CLabelElement* icon(int pane, int index) const;
    CAppFileEntry* entry(int pane, int index) const;
    CAppViewerLink* link(int pane, int index) const;
    QString fullName(int pane, int index) const;
    std::uint16_t viewFlags() const { return viewFlags_; }
    const QString& title() const { return title_; }
    int rowGap() const { return rowGap_; }
    int columnGap() const { return columnGap_; }
    CAppViewerWindow* frame() const { return frame_.get(); }
    zolva::ui::CUndoHistory& undoHistory() { return *undo_; }
    std::int16_t lastClickedKind() const { return lastKind_; }
    // True while a plain click's tool menu waits out the double-click time.
    bool toolMenuPending() const { return clickMenu_.Pending(); }
    // The icon's picture is the open one.
    bool ShowsOpenPicture(int pane, int index) const;

    void LoadIcons();
    void BuildIconicIcons();
    void BuildTabularIcons();
    void ApplyStyle();
    void ComputeTabStops();
    void OpenEntry(int index, int pane);
    std::int16_t GetProcedureKind(int pane, int index) const;
    static bool IsEncrypted(const QString& fileName);
    bool GetSelection(int& pane, int& count, int& selected, bool acceptSelection) const;
    bool ChooseEntry(int& index, int caption, int prompt, bool acceptSelection);
    int GetStatusMessageId() const;
    // The status bar's text: what the panes show and what a click does at the current level.
    QString StatusText() const;
    bool CanClose();
    void CloseTools();
    bool OnToolClosed(shell::CShellObject* tool);
    void Show();
    static void SplitFilePath(const QString& path, QString& directory, QString& name);
    // The active pane: the window's, else the viewer's own.
    int activePane() const;
    void SetActivePane(int pane);
    int zoom() const;
    void SetZoom(int percent);

    // --- Commands --------------------------------------------------------------------------
    int OnCommand(QWidget* wnd, std::uintptr_t wParam, std::intptr_t lParam) override;
    void OnActivate(QWidget* wnd, bool activating, QWidget* activated, QWidget* deactivated);
    void OnMDIActivate(QWidget* wnd, bool activate, QWidget* activated, QWidget* deactivated) override
    {
        OnActivate(wnd, activate, activated, deactivated);
    }
    void UpdateMenus();
    // The state the menu rules gave an item of the viewer's own commands: asked before a menu
    // shows, it keeps the main frame from answering for ids it uses for commands of its own.
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;
    void UpdateFileMenu();
    void UpdateEditMenu();
    void UpdateViewMenu();
    void UpdatePaneCaption() override;
    // Command handlers.
    void SortFiles(bool byName);
    void SetStyle(bool iconic);
    void SetSortOrder(bool ascending);
    void TogglePane(int pane);
    void SetViewMode(bool adhoc);
    void NewProcedure(int commandId, bool add);
    void NewMasterFile(int commandId, bool add);
    void NewInActivePane(int commandId);
    QString GetFileRowText(const QString& fullName) const;
    void OpenFile(int commandId);
    void OpenByKind();
    void OpenElement(int index, int pane, bool check);
    void EditFile(int commandId);
    void PrintFile();
    void WarnIfReadOnly(const zolva::engineif::CZOLAPP& application);
    bool ConfirmUnwritable(const QString& fileName);
    void RunProcedure(int commandId);
    void QuickReport();
    void OnSecurity(int commandId);
    void OnEditCommand(QWidget* wnd, int commandId);
    bool HasSelection() const;
    void InvertSelection();
    // Inserts the icon and the application's entry at index (appended when negative or past
    // the end); neither saves nor lays out.
    void InsertFile(int index, const QString& fileName, int pane, zolva::engineif::CZOLAPP& application);

    // --- Mouse and keys (canvas controller) ------------------------------------------------
    void OnKeyDown(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags) override;
    void OnKeyUp(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags) override;
    void OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point) override;
    void OnElementLButtonDblClk(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnElementRButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnClose(QWidget* wnd) override;
    void OnInputGained(QWidget* wnd, QWidget* old) override;
    int GetVertLineStep(int* step) override;
    int GetHorzLineStep(int* step) override;
    void OnIconClick(int pane, unsigned flags, int index);
    bool MoveSelection(unsigned key);
    // The preview of the icon's file: the text the information window shows.
    QString PreviewText(int pane, int index) const;
    // Dragging icons between panes of one kind.
    void OnBeginDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnDragOver(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnEndDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    int OnDrop(int kind, void* data, unsigned nFlags, QPoint point, int index) override;
    // Ctrl pressed (down) or released during a drag switches between move and copy.
    void OnKeyUpDuringDrag(unsigned key, bool down);
    // A name the application holds already: the new name, or false when the user gives up.
    bool ResolveDuplicateName(QString& name);
    bool dragging() const { return dragging_; }
    // The cursor of the drag in progress (the arrow when none is).
    static Qt::CursorShape DragCursorShape();
    // The tool menu of an icon (built, not shown).
    std::unique_ptr<QMenu> BuildToolMenu(std::int16_t kind, int pane) const;

    // --- Services to tools and to the Application Manager ----------------------------------
    bool ToolClosing(shell::CShellObject* tool) override { return OnToolClosed(tool); }
    bool CanRenameToolFile() override { return true; }
    bool RenameToolFile(shell::CShellObject* tool, const QString& newName) override;
    bool CanPromptFileName() override { return true; }
    bool PromptFileName(shell::CShellObject* tool, QString& name) override;
    bool CanGetToolFileName() override { return true; }
    bool GetToolFileName(shell::CShellObject* tool, QString& fullName) override;
    void AddFile(const QString& applicationName, const QString& fileName) override;
    // The viewer's MDI frame, or null without a window.
    QWidget* ViewerFrame() const override { return frame_ ? frame_->window() : nullptr; }

    // --- Its own tool object ---------------------------------------------------------------
    bool IsModified() override { return false; }
    void Close() override;
    void Activate() override { Show(); }
    bool Open() override { return true; }

private:
    struct UndoItem {
        QString name;
        int index = 0;
    };
    using UndoRecord = std::vector<UndoItem>;

    const QImage* picture(unsigned id) const;
    canvas::CVisShape* NewPicture(unsigned id) const;
    CAppViewerLink* NewIconicLink(int pane, const QString& label) const;
    CAppViewerLink* NewTabularLink(int pane, const QString& rowName) const;
    CAppViewerLink* NewStyledLink(int pane, const QString& label, const QString& rowName) const;
    // A new icon of pane for the application file fileName, found at full (empty: not found).
    canvas::CLabelElement* NewFileIcon(int pane, const QString& label, const QString& fileName,
                                       const QString& full) const;
    void SetPicture(int pane, int index, bool open);
    void InvalidateIcon(int pane, int index);
    void DeleteIcon(int pane, int index);
    void RelayoutAtZoom();
    void ShowStatus();
    int FindToolIcon(shell::CShellObject* tool, int& pane) const;
    // Collects the selected, closed icons of the active pane, last first.
    QString SelectedNames(UndoRecord* record) const;
    bool PutOnClipboard(const QString& text);
    void RemoveSelected(bool cut);
    void Paste();
    void RestoreFiles(const UndoRecord& record);
    void RemoveFiles(const UndoRecord& record);
    void ShowToolMenu(std::int16_t kind, QWidget* paneWindow, int index);
    void EndViewer();
    bool MayDrag(int pane, int index) const;
    canvas::CVisCanvas* DropTarget(QWidget* wnd, QPoint point, int pane, QPoint& targetPoint) const;
    QWidget* owningWindow() const;
    int paneOf(QWidget* wnd) const;
    int chooserCaption(int pane) const;

    std::uint16_t viewFlags_ = 0;
    canvas::CVisElementArray procedureIcons_;
    canvas::CVisElementArray dataIcons_;
    std::array<std::unique_ptr<canvas::CVisBitmapElement>, 8> pictures_;
    std::unique_ptr<zolva::ui::CUndoHistory> undo_;
    std::int16_t lastKind_ = procedurekind::Other;
    CClickMenuDelay clickMenu_;
    QString fontFace_;
    std::array<std::int16_t, 6> tabStops_{};
    std::int16_t fontSize_ = 14;
    std::int16_t fontAttrib_ = 2;
    int rowGap_ = 10;
    int columnGap_ = 10;
    bool dragging_ = false;
    std::unique_ptr<CAppViewerWindow> frame_;
    QString title_;
    int activePane_ = 0;  // without a window
    int zoom_ = 100;      // without a window
};

// The Application Manager's maker of viewers: a new viewer of the application (its full path)
// with the manager as its owner.
shell::CShellObject* MakeAppViewer(const QString& application, CAppManager* manager);

// Upper-cases ASCII letters in place.
void MakeUpper(QString& text);
// The list a name belongs to: 1 (data) when ".MAS" stands in it after its first character.
int PaneOfName(const QString& name);

}  // namespace zolva::appmgr
