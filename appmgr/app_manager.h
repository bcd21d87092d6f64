// The Application Manager: the workbench's permanent MDI child that lists every application file
// (.qsn) of the application folder as one entry, iconic or as a tabular row, and from which the
// user creates, opens, runs, edits, packages, cuts, pastes and deletes applications. It is the
// controller of its frame's canvas and the tool document the viewers report their closing to.
#pragma once

#include "appmgr/click_menu.h"
#include "canvas/vis_controller.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_links.h"

#include "platform/ui/command.h"
#include "shell/shell_object.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QMdiArea;
class QMenu;

namespace zolva::canvas {
class CLabelElement;
}
namespace zolva::engineif {
class CDOSFINDFILE;
}

namespace zolva::appmgr {

class CAppManager;
class CAppManagerFrame;

// The link of an entry: the icon and the name (or the tabular row). A selected entry draws its
// text on the highlight colour.
class CAppManagerLink : public canvas::CVisSelectableLink {
public:
    CAppManagerLink(canvas::CVisShape* icon, canvas::CVisShape* text, int attachmentType);
    void Draw(QPainter* dc) const override;
};

// An entry's data block: the open Application Viewer of its application, or null.
struct CAppEntryData {
    shell::CShellObject* viewer = nullptr;
};

// What the manager asks of an open Application Viewer besides its CShellObject operations. The
// viewer's CShellObject is also one of these.
class CAppViewerHooks {
public:
    virtual ~CAppViewerHooks();
    // A file was added to an application: the viewer shows it when the application is its own.
    virtual void AddFile(const QString& application, const QString& file) = 0;
    // The procedures pane's caption by the view mode.
    virtual void UpdatePaneCaption() = 0;
    // The viewer's MDI frame (activated, given the keyboard input), or null.
    virtual QWidget* ViewerFrame() const = 0;
};

// Makes the Application Viewer of an application (its full path) for the manager and answers its
// CShellObject, or null when it could not be opened. The viewer registers its maker; without one
// Open says that the viewer is not part of the program.
using AppViewerFactory = std::function<shell::CShellObject*(const QString& application, CAppManager* manager)>;
void SetAppViewerFactory(AppViewerFactory factory);

// The clipboard format of cut applications.
inline constexpr const char* kAppManagerClipboardFormat = "application/x-zolva-QZBPCZolvaAppManager";

namespace appmanager {
// Flags.
inline constexpr std::uint16_t Iconic = 2;
inline constexpr std::uint16_t Sorted = 4;
inline constexpr std::uint16_t Ascending = 8;
inline constexpr std::uint16_t ByName = 16;
// The tool document's help context.
inline constexpr std::uint32_t HelpContext = 0x41000000u;
// Bitmaps.
inline constexpr unsigned LargeClosed = 20485;
inline constexpr unsigned LargeOpen = 20486;
inline constexpr unsigned SmallClosed = 20604;
inline constexpr unsigned SmallOpen = 20610;
}  // namespace appmanager

class CAppManager : public canvas::CVisController,
                    public shell::CToolDocument,
                    public shell::CAppManagerHooks,
                    public zolva::ui::CommandTarget {
public:
    // Reads the settings, loads the application list (SESSION.QSN made when missing) and makes
    // the frame at the top left of the MDI area, a quarter of its width wide.
    explicit CAppManager(QMdiArea* area);
    // Stores [Shell] LastApplication, closes the open viewers and the Comment View.
    ~CAppManager() override;

    // 0 as soon as an open viewer refuses to close, else 1.
    int CanClose() override;
    // The APPLICATION verbs SHOW, OPEN, RUN, VIEW and ADD, compared exactly.
    void ExecuteCommand(const QString& verb, const QString& word1, const QString& word2) override;
    // OPEN of the application reopened at start-up: the same, but a missing viewer is not told.
    void ReopenApplication(const QString& name) override;
    // The command handler; 1 when it handled the id.
    int OnCommand(int id) override;
    void RefreshViewers(const QString& application, const QString& file) override;
    void SetCurrentAppName(const QString& name) override { currentApplication_ = name; }
    // The current application while one of its entries still has an open viewer, else empty
    // (and forgotten).
    QString GetCurrentAppName() override;
    // Activates the viewer of the current application; 1 when there was one.
    int ActivateCurrentAppViewer() override;
    void UpdateViewerTitles() override;
    void OpenPackager(const QString& application) override;
    // A viewer closed: its entry shows closed again; the hidden frame comes back with the last.
    int OnViewerClosed(shell::CShellObject* viewer);

    // Opening, running and the properties of entry i (the commands' steps after the pick).
    void OpenEntry(int index);
    void RunEntry(int index, bool askArguments);
    void EditEntry(int index);
    // The Edit commands.
    void Cut();
    void Paste();
    void Delete();
    // Style, sort and view mode.
    void RebuildView();
    void SortByName();
    void SortByDate();
    void SwitchView(bool adhoc);
    // The menus' check and grey states (Edit, File, View) and the prompt text.
    void UpdateEditMenu();
    void UpdateFileMenu();
    void UpdateViewMenu();
    QString PromptText() const;

    CAppManagerFrame* frame() const { return frame_.get(); }
    bool HasManagerWindow() const override { return frame_ != nullptr; }
    void FocusManager() override;
    void ShowManager() override;
    void MakeWayForViewer(bool hide) override;
    // The main window got a new size: a frame still at the first rectangle it was given (not
    // restored from the settings, nor moved or sized since) takes the first rectangle of the
    // new client area; so do the viewers' frames. The main window may reach its final size only
    // after the manager is made.
    void FitFirstRect() override;
    canvas::CVisElementArray& elements() { return elements_; }
    std::uint16_t flags() const { return flags_; }
    int GetRowGap() const { return rowGap_; }
    int GetColumnGap() const { return columnGap_; }
    const std::array<std::int16_t, 6>& tabStops() const { return tabStops_; }
    canvas::CLabelElement* Entry(int index) const;
    CAppManagerLink* Link(int index) const;
    shell::CShellObject* ViewerOf(int index) const;
    // How many entries have an open viewer.
    int OpenViewerCount() const override;
    bool IsSelected(int index) const;
    void Select(int index, bool selected);
    int FirstSelected() const;
    // The entry's name: its label's file name without folder and extension.
    QString EntryName(int index) const;
    // The comment shown by a right press, broken into lines of about 60 characters.
    static QString WrapComment(const QString& text);
    // The entry menu of a plain click (Experience 0), or null when none is up.
    QMenu* entryMenu() const { return entryMenu_; }
    // True while a plain click's entry menu waits out the double-click time.
    bool entryMenuPending() const { return clickMenu_.Pending(); }
    // How many times the manager beeped (a move that is impossible, a view switch).
    int beeps() const { return beeps_; }

    // Controller slots.
    void OnKeyDown(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags) override;
    void OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point) override;
    void OnElementLButtonDblClk(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnElementRButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnClose(QWidget* wnd) override;
    int OnCommand(QWidget* wnd, std::uintptr_t wParam, std::intptr_t lParam) override;
    void OnInputGained(QWidget* wnd, QWidget* old) override;
    void OnMDIActivate(QWidget* wnd, bool activate, QWidget* activated, QWidget* deactivated) override;
    int GetVertLineStep(int* step) override;
    int GetHorzLineStep(int* step) override;

    // The tool document: a viewer reports its closing.
    bool ToolClosing(shell::CShellObject* tool) override;
    void ToolClosed(shell::CShellObject* tool) override;

    // The menu states the manager keeps, for the frame's update questions.
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

    // The tabular rows brought up to the files' dates, times and sizes, where any changed.
    void RefreshTabularRows();

private:
    QRect FirstRect() const;
    static QString TabularRow(const QString& name, const QString& fileName, const zolva::engineif::CDOSFINDFILE& list);
    void FitViewerRects();
    void LoadApplicationList();
    void BuildTabular();
    void BuildIconic();
    canvas::CLabelElement* MakeEntry(const QString& label, const QString& text, const QString& description);
    void SetEntryIcon(int index, bool open);
    void InvalidateEntry(int index);
    void Relayout();
    // The pick of an application: 0 when none was chosen; index holds the chosen entry.
    int PickApplication(int messageId, int captionId, bool acceptSelection, int& index);
    void MoveSelection(unsigned key);
    void ZoomCycle();
    void ShowEntryMenu(int index);
    void ShowComment(QWidget* wnd, QPoint point, int index);
    void NewApplication();
    void AddToApplication(const QString& application, const QString& file);
    void RunApplicationFile(const QString& application);
    void RemoveEntryAt(int index);
    void SetBitmaps(bool large);
    void Sort(bool byName);
    void RefreshMenus();
    void Beep();
    QWidget* frameWindow() const;
    QMenu* FindPopup(int titleId) const;
    QMenu* FindPopupIn(QMenu* menu, int titleId) const;

    canvas::CVisElementArray elements_;
    std::uint16_t flags_ = 0;
    const QImage* closedBitmap_ = nullptr;
    const QImage* openBitmap_ = nullptr;
    QImage smallClosed_, smallOpen_, largeClosed_, largeOpen_;
    // The one packager while it lives (its window may outlive the manager at shut-down).
    QPointer<QWidget> packager_;
    QString fontFace_;
    std::array<std::int16_t, 6> tabStops_{};  // the count (5), then the stops
    int fontSize_ = 0;
    unsigned fontAttributes_ = 0;
    int rowGap_ = 10;
    int columnGap_ = 10;
    QString currentApplication_;
    QMdiArea* area_ = nullptr;
    QMenu* entryMenu_ = nullptr;
    CClickMenuDelay clickMenu_;
    std::unique_ptr<QFileSystemWatcher> folderWatch_;
    QTimer rowRefresh_;
    int beeps_ = 0;
    bool quietOpen_ = false;
    std::unique_ptr<CAppManagerFrame> frame_;
    QRect firstRect_;  // the first rectangle while the frame still has it, else null
};

// The one manager while it exists, or null.
CAppManager* appManager();

}  // namespace zolva::appmgr
