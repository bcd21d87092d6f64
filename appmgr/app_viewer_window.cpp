// The Application Viewer's window side over its viewer frame: the panes, their zoom, gaps and
// layout, the menu bar the frame's menu stands in, and the frame's end.
#include "appmgr/app_viewer_window.h"
#include "appmgr/appmgr_ids.h"

#include "canvas/vis_palette.h"
#include "appmgr/viewer_frame.h"
#include "appmgr/viewer_frames.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>

namespace zolva::appmgr {

namespace {

// Lets the Application Viewer drive its MDI frame through an interface that stays usable after the
// frame has gone. Each call is passed on to the frame while it exists; otherwise it does nothing
// or answers a neutral value. The maker at the end builds the frame, places it and wraps it in
// this class, and Destroy hands the frame to the event loop for deletion.
class CViewerFrameWindow : public CAppViewerWindow {
public:
    explicit CViewerFrameWindow(CViewerFrame* frame) : frame_(frame) {}
    // Harmless after an explicit Destroy, which has already cleared frame_.
    ~CViewerFrameWindow() override { Destroy(); }

    QWidget* window() override { return frame_; }
    QWidget* pane(int index) override { return frame_ ? frame_->GetPane(index) : nullptr; }
    int GetActivePaneIndex() const override { return frame_ ? frame_->GetActivePaneIndex() : 0; }
    void SetActivePane(int index) override
    {
        // An index without a pane changes neither the active pane nor the keyboard focus.
        if (frame_ && frame_->GetPane(index) != nullptr) {
            frame_->SetActivePane(frame_->GetPane(index));
            frame_->GetPane(index)->setFocus();
        }
    }
    void Relayout() override
    {
        if (frame_)
            frame_->RelayoutPanes();
    }
    // Without a frame the zoom reads as 100 percent, so a caller that scales by it still gets a
    // usable factor.
    int GetZoom() const override { return frame_ ? frame_->GetZoom() : 100; }
    void SetZoom(int percent) override
    {
        if (frame_)
            frame_->SetZoom(percent);
    }
    void SetRowGap(int pixels) override
    {
        if (frame_)
            frame_->SetRowGap(pixels);
    }
    void SetColumnGap(int pixels) override
    {
        if (frame_)
            frame_->SetColumnGap(pixels);
    }
    void SetProcedureCaption(const QString& text) override
    {
        if (frame_)
            frame_->SetProcedureCaption(text);
    }
    void LayoutPanes() override
    {
        // Lays the panes out as for a resize to the size the client area has now.
        if (frame_ && frame_->clientArea() != nullptr)
            frame_->LayoutPanes(viewerframe::SIZE_RESTORED, frame_->clientArea()->width(),
                                frame_->clientArea()->height());
    }
    void PaneGrid(int index, int& columns, int& rows) const override
    {
        // Set first, so that a missing pane reports an empty grid instead of leaving the caller's
        // variables as they were.
        columns = 0;
        rows = 0;
        if (canvas::CViewerPane* p = frame_ ? frame_->GetPane(index) : nullptr) {
            columns = p->GetColumns();
            rows = p->GetRows();
        }
    }
    void VisibleRows(int index, int& first, int& last) const override
    {
        first = 0;
        // Without a pane the range is 0 to 1048576, so a caller that skips rows out of view skips
        // practically none.
        last = 1 << 20;
        if (canvas::CViewerPane* p = frame_ ? frame_->GetPane(index) : nullptr) {
            first = p->GetFirstVisibleLine();
            last = p->GetLastVisibleLine();
        }
    }
    void ScrollRows(int index, int rows) override
    {
        if (canvas::CViewerPane* p = frame_ ? frame_->GetPane(index) : nullptr)
            p->ScrollLines(rows);
    }
    QMenuBar* menuBar() override { return frame_ ? qobject_cast<QMenuBar*>(MenuBarOf(frame_)) : nullptr; }
    void Repaint() override
    {
        if (!frame_)
            return;
        // The icons are drawn on the panes' viewports, which an update of the frame leaves alone.
        frame_->update();
        for (int index = 0; index < 2; ++index)
            if (canvas::CViewerPane* p = frame_->GetPane(index))
                p->viewport()->update();
    }
    void Show() override
    {
        if (!frame_)
            return;
        frame_->showNormal();
        frame_->raise();
        if (QMdiArea* area = frame_->mdiArea())
            area->setActiveSubWindow(frame_);
    }
    void Destroy() override
    {
        // The frame may be in one of its own event handlers (its close): it goes once that ends,
        // hidden and taking no input meanwhile.
        if (frame_) {
            // Detached while the frame is still whole, because it lives on until the event loop
            // deletes it and the viewer may be gone by then.
            frame_->Detach();
            frame_->hide();
            frame_->setEnabled(false);
            frame_->deleteLater();
            frame_ = nullptr;
        }
    }

private:
    // Becomes null by itself when Qt deletes the frame, for example along with its parent; the
    // null tests above rely on that.
    QPointer<CViewerFrame> frame_;
};

}  // namespace

CAppViewer::WindowMaker ViewerFrameMaker(QMdiArea* area)
{
    // The area is captured as a plain pointer, so it must outlive each use of the maker.
    return [area](CAppViewer& viewer, const QString& title, const QString& procedureCaption,
                  const QString& dataCaption) -> std::unique_ptr<CAppViewerWindow> {
        auto* frame = new CAppViewerFrame(&viewer);
        // Icons stand 10 pixels apart from row to row, the lines of the tabular view 1.
        const int rowGap = (viewer.viewFlags() & viewflag::Iconic) != 0 ? 10 : 1;
        QRect saved;
        const bool placed = frame->RestorePlacement(saved) != 0;
        const QRect first = FirstViewerRect(area);
        if (!frame->Create(&viewer.icons(0), &viewer.icons(1), 1, rowGap, 10, title, procedureCaption, dataCaption,
                           area, appmgr::icon::Viewer, first)) {
            // No window object owns the frame yet, so it is deleted here, and the null result
            // tells the viewer that it has no window.
            delete frame;
            return nullptr;
        }
        // A restored placement wins; the first rectangle is set just for a frame that had none.
        if (!placed)
            frame->SetFirstRect(first);
        return std::make_unique<CViewerFrameWindow>(frame);
    };
}

}  // namespace zolva::appmgr
