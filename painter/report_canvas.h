// What the painter's report items ask of the layout canvas that holds them: its printer context,
// display state, counts and the few services the items call. The layout canvas implements it.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "painter/printer_dc.h"

namespace zolva::shell {
class CZolField;
}

namespace zolva::painter {

class CPrinterDC;
class CReportItem;
class CColumnItem;

// Columns of kinds the canvas counts while they exist; constructors count, destructors give back.
struct CanvasCounts {
    int visible = 0;
    int hidden = 0;
    int verb = 0;
    int computed = 0;
    int reservedVerb = 0;  // verb columns with their reserved flag set
    int print = 0;
    int by = 0;
    int across = 0;
    int subtotalledBy = 0;  // BY columns with at least one subtotal
    int counted = 0;        // columns with their counted flag set
};

class CReportCanvas {
public:
    CReportCanvas() = default;
    virtual ~CReportCanvas();
    CReportCanvas(const CReportCanvas&) = delete;
    CReportCanvas& operator=(const CReportCanvas&) = delete;

    // The canvas that is building or pasting items; default-made items join it.
    static CReportCanvas* GetCurrentCanvas();
    static void SetCurrentCanvas(CReportCanvas* canvas);

    virtual CPrinterDC& GetPrinterDC() = 0;
    virtual bool ShowsTestData() const = 0;
    // Deferred layout and painting.
    virtual void RequestRecalc() = 0;
    virtual void Repaint() = 0;
    // The painter's procedure and style sheet panes.
    virtual void RepaintPanes() = 0;
    // The report-level grids: 0 off, 1 on, 2 heavy.
    virtual int GetReportHGrid() const = 0;
    virtual int GetReportVGrid() const = 0;
    // 0 column totals always, 1 automatic, 2 never.
    virtual int GetColumnTotalMode() const = 0;
    virtual void SetColumnTotalMode(int mode) = 0;
    virtual bool ShowsRowTotals() const = 0;
    virtual void SetShowRowTotals(bool show) = 0;
    virtual int GetRowTotalGroup() const = 0;
    virtual int GetLayoutMode() const = 0;
    virtual bool SingleLineVerbTitles() const = 0;
    virtual bool UsesCustomPlacement() const = 0;
    virtual bool InCurrentAcrossGroup(const CColumnItem& column) const = 0;
    // The painter's View settings and heading options.
    virtual bool ShowPrinterColors() const = 0;
    virtual bool ShowBoundaries() const = 0;
    virtual bool HeadingCenter() const = 0;
    virtual bool FootingCenter() const = 0;
    virtual bool FootingBottom() const = 0;
    // The name of the data description the painter works on.
    virtual QString DataDescriptionName() const = 0;
    // The columns in their current order.
    virtual std::vector<CColumnItem*> Columns() const = 0;
    // While suspended the factories add items without recalculating or selecting.
    virtual bool IsSuspended() const = 0;
    virtual bool IsZooming() const = 0;
    virtual void SelectItem(CReportItem* item) = 0;
    // The item is going away: the canvas drops every reference to it.
    virtual void ForgetItem(CReportItem* item) = 0;
    // The width of the report body at the zoom, in screen pixels.
    virtual int PageBodyWidth() const = 0;
    // The dragged item while a drag is in progress, else null.
    virtual CReportItem* DraggedItem() const = 0;
    // The painter's own field for one read from the clipboard, or null when there is none;
    // a computed field that is not there yet is added and answered.
    virtual shell::CZolField* MatchField(const shell::CZolField& read, bool keepsDefaultFormat) = 0;
    // The keyboard goes to the canvas.
    virtual void TakeFocus() = 0;
    // The painter settings' font and colour for new break items of a kind (10 subhead, 11
    // subtotal, 12 subfoot, 17 recap, 18 under-line, 19 skip-line); false leaves the BY
    // column's own.
    virtual bool BreakStyleDefault(int itemKind, LOGFONT& font, std::uint32_t& color) const;
    // The canvas's own command handling, where an item's command chain ends: 1 when handled;
    // and the canvas-level menu state of a command (1, grayed, when it does not know it).
    virtual int OnCommand(int id);
    virtual std::uint16_t GetCommandState(int id) const;

    CanvasCounts counts;
};

// Sets the current canvas for a scope and puts the previous one back.
class CurrentCanvasScope {
public:
    explicit CurrentCanvasScope(CReportCanvas* canvas) : previous_(CReportCanvas::GetCurrentCanvas())
    {
        CReportCanvas::SetCurrentCanvas(canvas);
    }
    ~CurrentCanvasScope() { CReportCanvas::SetCurrentCanvas(previous_); }
    CurrentCanvasScope(const CurrentCanvasScope&) = delete;
    CurrentCanvasScope& operator=(const CurrentCanvasScope&) = delete;

private:
    CReportCanvas* previous_;
};

}  // namespace zolva::painter
