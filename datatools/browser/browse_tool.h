// The data browser: a tool window whose client is an MDI area of its own, with a record view per
// segment of the browsed data file, chained parent to child; a layout file keeps the master,
// the viewer kind, the filters and every view's placement.
#pragma once

#include "datatools/browser/browse_layout.h"
#include "datatools/browser/browse_record_access.h"
#include "datatools/browser/browse_single_view.h"
#include "datatools/browser/browse_views.h"
#include "platform/ui/mdi_child.h"
#include "shell/shell_object.h"
#include "shell/tool_launchers.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

namespace zolva::datatools {

// The wait cursor shared by every browser window: on at the first switch-on, off when as many
// switch-offs followed.
void BrowseBusyCursor(bool on);
int browseBusyCount();

class CBrowseTool : public CSavedPosMDIChild, public shell::CShellObject {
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
    bool Save() override { return SaveLayout(); }

    // Writes the layout file (false when there is none: Save As names one).
    bool SaveLayout();
    bool SaveLayoutAs(const QString& fileName, const QString& description);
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

private:
    bool OpenData();
    void CloseData();
    std::vector<BrowseGridLine> gridLines() const;
    void placeFrame(QMdiSubWindow* frame, const QString& title, shell::CTable* table);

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
    bool open_ = false;
};

// The maker the launcher calls for the data browser.
shell::CShellObject* MakeDataBrowser(const shell::ToolArguments& arguments);

}  // namespace zolva::datatools
