// The data browser: a tool window whose client is an MDI area of its own, with a record view per
// segment of the browsed data file, chained parent to child; a layout file keeps the master,
// the viewer kind, the filters and every view's placement.
#pragma once

#include "datatools/browser/browse_layout.h"
#include "datatools/browser/browse_record_access.h"
#include "datatools/browser/browse_single_view.h"
#include "datatools/browser/browse_views.h"
#include "datatools/selection_list.h"
#include "platform/ui/command.h"
#include "platform/ui/mdi_child.h"
#include "shell/shell_object.h"
#include "shell/tool_launchers.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <set>
#include <utility>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenuBar;

namespace zolva::datatools {

class CSegmentChooser;

// The browser's commands, from its menu and the two workbench buttons.
namespace browsecmd {
inline constexpr int New = 20483;
inline constexpr int Open = 20485;
inline constexpr int Save = 20493;
inline constexpr int SaveAs = 20495;
inline constexpr int Close = 20501;
inline constexpr int Exit = 20502;
inline constexpr int Undo = 20504;
inline constexpr int Cut = 20505;
inline constexpr int Copy = 20506;
inline constexpr int Paste = 20507;
inline constexpr int Delete = 20508;
inline constexpr int Tile = 20570;
inline constexpr int Cascade = 20571;
inline constexpr int ArrangeIcons = 20599;
inline constexpr int Find = 20993;
inline constexpr int Filter = 20995;
inline constexpr int Insert = 20996;
inline constexpr int Previous = 20997;
inline constexpr int Next = 20998;
inline constexpr int EditKeyFields = 20999;
inline constexpr int AllowMixedCase = 21000;
inline constexpr int GridFont = 21001;
inline constexpr int SegmentChooser = 21002;
inline constexpr int AutoLoadOn = 21003;
inline constexpr int AutoLoadOff = 21004;
inline constexpr int AutoLoadSingle = 21005;
// Options' item per field of the active view: 0x5300 + the field's column.
inline constexpr int FirstFieldItem = 0x5300;
inline constexpr int LastFieldItem = 0x53FF;
// The buttons' bitmaps and hint texts.
inline constexpr int NextBitmap = 20590;
inline constexpr int PreviousBitmap = 20589;
inline constexpr int NextHint = 20677;
inline constexpr int PreviousHint = 20676;
}  // namespace browsecmd

// The wait cursor shared by every browser window: on at the first switch-on, off when as many
// switch-offs followed.
void BrowseBusyCursor(bool on);
int browseBusyCount();

class CBrowseTool : public CSavedPosMDIChild, public shell::CShellObject, public ui::CommandTarget {
    Q_OBJECT
public:
    // lines: the master's name and the layout file's (two lines), or the master's alone.
    CBrowseTool(QStringList* lines, shell::CToolDocument* owner, const QString& applicationName,
                QMdiArea* area = nullptr);
    ~CBrowseTool() override;

    bool Open() override;
    bool IsModified() override { return false; }
    void Close() override;
    void Activate() override;
    bool CanClose() override;
    // Asks the owner whether the browser may go; when it agrees, saves the layout, closes the
    // data and the window (which deletes itself) and answers true.
    bool Exit();
    bool Save() override { return SaveLayout(); }

    bool onCommand(int id) override;
    bool onUpdateCommand(ui::CommandUpdate& update) override;
    // The BROWSETOOL menu: File, Edit, Options (with an item per field of the active view),
    // Window (the window list's popup, kWindowPopup).
    std::unique_ptr<QMenuBar> BuildMenu();
    static constexpr int kWindowPopup = 3;
    // Taken as the active window or left: the menu and the Previous and Next buttons put in
    // or taken out.
    void OnMDIActivate(bool active);
    bool isMdiActive() const { return mdiActive_; }
    bool editKeyFields() const { return settings_.editKeyFields != 0; }
    bool allowMixedCase() const { return settings_.allowMixedCase != 0; }

    // Writes the layout file (false when there is none: Save As names one).
    bool SaveLayout();
    bool SaveLayoutAs(const QString& fileName, const QString& description);
    // The Save As dialog, then the layout saved under the name chosen.
    bool RunSaveDialog();
    // The filter dialog; on OK the views show the records that pass the new filter.
    bool RunFilterDialog();
    // The font dialog on the grid font and text colour; on OK every view takes them and the
    // settings keep them.
    bool RunFontDialog();
    // The segment chooser on the master's diagram, made anew (after the one there was); shown
    // when asked or when the kept placement places it. Encrypted data gets a message and none.
    void ShowSegmentChooser(bool show);
    CSegmentChooser* chooser() const;
    // A segment clicked in the chooser: its view is picked (and raised when shown), the others
    // not; a double click shows the picked views that are hidden and hides those shown.
    void OnSegmentSelected(const QString& name);
    void OnSegmentsActivated();
    // Marks the segment of the view's title in the chooser as shown, or not.
    void MarkSegment(const QString& title, bool shown);
    bool isPicked(const QString& title) const { return picked_.count(title) != 0; }
    // New: the open dialog, and on OK the data it names in place of the data shown.
    bool RunNew();
    // Replaces the filter lines; false, the old filter kept, when a line is not good.
    bool SetFilterLines(const QStringList& lines);
    // The first view holding the field finds the value in it.
    bool FindInViews(const QString& field, const QString& value, bool first);
    // The view holding the field goes to its first record.
    void RestartFind(const QString& field);

    CBrowseLayout& layout() { return layout_; }
    const BrowserSettings& settings() const { return settings_; }
    CBrowseRecordAccess& access() { return access_; }
    QMdiArea* client() const { return client_; }
    const std::vector<CMultiRecordView*>& views() const { return views_; }
    CMultiRecordView* view(const QString& segmentName) const;
    QMdiSubWindow* frameOf(const CMultiRecordView* view) const;
    CMultiRecordView* activeView() const { return active_; }
    void SetActiveView(CMultiRecordView* view);
    // The single-record views, made instead of the multi-record ones when the layout asks for them.
    const std::vector<CSingleRecordView*>& singleViews() const { return singles_; }
    CSingleRecordView* singleView(const QString& segmentName) const;
    QMdiSubWindow* frameOf(const CSingleRecordView* view) const;
    CSingleRecordView* activeSingle() const { return activeSingle_; }
    void SetActiveSingle(CSingleRecordView* view);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool OpenData();
    void CloseData();
    std::vector<BrowseGridLine> gridLines() const;
    // A view's window from its line of the layout; a view the layout does not place is shown only
    // when it is the root's and waits for placeDefaults() to be given its place.
    void placeFrame(QMdiSubWindow* frame, const QString& title, shell::CTable* table, int segment, bool root);
    // The places of the windows the layout did not place, once the client area has its size: the
    // only view fills the client area; otherwise each is two thirds of it, stepped down and right
    // by a title bar's height per segment.
    void placeDefaults();
    // The frame of the view with the title, multi-record or single; null for none.
    QMdiSubWindow* frameOfTitle(const QString& title) const;
    void closeChooser();

    QStringList* lines_;
    QString application_;
    QPointer<QMdiArea> area_;
    QMdiArea* client_ = nullptr;
    CBrowseLayout layout_;
    BrowserSettings settings_;
    CBrowseRecordAccess access_;
    std::vector<CMultiRecordView*> views_;
    std::vector<QMdiSubWindow*> frames_;
    CMultiRecordView* active_ = nullptr;
    std::vector<CSingleRecordView*> singles_;
    std::vector<QMdiSubWindow*> singleFrames_;
    CSingleRecordView* activeSingle_ = nullptr;
    std::vector<std::pair<QMdiSubWindow*, int>> unplaced_;  // windows and their segments
    // The chooser's list: it owns the chooser and tells the browser of the user's picks.
    std::unique_ptr<CSelectionList> selection_;
    std::set<QString> picked_;  // titles of the views picked in the chooser
    bool open_ = false;
    bool exiting_ = false;
    bool mdiActive_ = false;
    int buttonsInserted_ = 0;
};

// The maker the launcher calls for the data browser.
shell::CShellObject* MakeDataBrowser(const shell::ToolArguments& arguments);

}  // namespace zolva::datatools
