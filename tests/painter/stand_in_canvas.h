// A stand-in for the layout canvas in the painter's tests: every answer is a public member the
// test sets, and the calls the items make are counted.
#pragma once

#include "painter/column_items.h"
#include "painter/printer_dc.h"
#include "painter/report_canvas.h"
#include "shell/field_list.h"

#include <memory>
#include <vector>

namespace zolva::painter::test {

// Lets painter items run without a real layout by answering their questions from plain members and
// by recording what they ask for. Construction makes the object the current canvas, so it has to
// exist before items that look the canvas up, and the latest one constructed wins. A test sets
// members first, lets the items act, then reads the counters, the selection or the modes the items
// set. Requests for layout or painting just raise a counter, and a few answers are fixed.
class StandInCanvas : public CReportCanvas {
public:
    StandInCanvas() { CReportCanvas::SetCurrentCanvas(this); }
    ~StandInCanvas() override
    {
        // Clears the current canvas only while it is still this one, so a later canvas that has
        // taken over stays current. A canvas that was current earlier is not put back.
        if (CReportCanvas::GetCurrentCanvas() == this)
            CReportCanvas::SetCurrentCanvas(nullptr);
    }

    CPrinterDC& GetPrinterDC() override { return dc; }
    bool ShowsTestData() const override { return testData; }
    void RequestRecalc() override { ++recalcs; }
    void Repaint() override { ++repaints; }
    void RepaintPanes() override { ++paneRepaints; }
    int GetReportHGrid() const override { return reportHGrid; }
    int GetReportVGrid() const override { return reportVGrid; }
    int GetColumnTotalMode() const override { return columnTotalMode; }
    void SetColumnTotalMode(int mode) override { columnTotalMode = mode; }
    bool ShowsRowTotals() const override { return rowTotals; }
    void SetShowRowTotals(bool show) override { rowTotals = show; }
    int GetRowTotalGroup() const override { return 1; }
    int GetLayoutMode() const override { return layoutMode; }
    bool SingleLineVerbTitles() const override { return singleLineTitles; }
    bool UsesCustomPlacement() const override { return false; }
    bool InCurrentAcrossGroup(const CColumnItem&) const override { return false; }
    bool ShowPrinterColors() const override { return printerColors; }
    bool ShowBoundaries() const override { return false; }
    bool HeadingCenter() const override { return headingCenter; }
    bool FootingCenter() const override { return footingCenter; }
    bool FootingBottom() const override { return footingBottom; }
    QString DataDescriptionName() const override { return dataDescription; }
    std::vector<CColumnItem*> Columns() const override { return columns; }
    bool IsSuspended() const override { return suspended; }
    bool IsZooming() const override { return false; }
    void SelectItem(CReportItem* item) override { selected = item; }
    void ForgetItem(CReportItem* item) override
    {
        // selected is a plain pointer, so it must be dropped when its item is forgotten;
        // forgetting another item leaves the selection alone.
        if (selected == item)
            selected = nullptr;
    }
    int PageBodyWidth() const override { return 600; }
    CReportItem* DraggedItem() const override { return nullptr; }
    shell::CZolField* MatchField(const shell::CZolField& read, bool) override
    {
        // The first field equal to the one read wins, and the caller gets the canvas's own object.
        for (const auto& field : fields) {
            if (*field == read)
                return field.get();
        }
        // An unmatched field of kind 1 is copied into the list, which keeps the copy alive for the
        // items that point at it. Other kinds give null.
        if (read.GetKind() == 1) {
            fields.push_back(std::make_unique<shell::CZolField>(read));
            return fields.back().get();
        }
        return nullptr;
    }
    void TakeFocus() override {}

    // Adds without looking for an equal field, so two calls with the same name give two fields.
    // The list owns the result.
    shell::CZolField* AddField(const QString& name, const QString& format, const QString& title = {},
                               std::int16_t type = 0)
    {
        fields.push_back(std::make_unique<shell::CZolField>(name, QString(), format, title, type, 0));
        return fields.back().get();
    }

    CPrinterDC dc;
    bool testData = false;
    int recalcs = 0, repaints = 0, paneRepaints = 0;
    int reportHGrid = 0, reportVGrid = 0;
    int columnTotalMode = 1;
    bool rowTotals = false;
    int layoutMode = 0;
    bool singleLineTitles = false;
    bool printerColors = false;
    bool headingCenter = false, footingCenter = false, footingBottom = false;
    QString dataDescription = QStringLiteral("SALES");
    // Not owned: the test keeps the items alive while they are listed here.
    std::vector<CColumnItem*> columns;
    bool suspended = true;
    CReportItem* selected = nullptr;
    // Held through unique_ptr, so field pointers already given out stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<shell::CZolField>> fields;
};

inline LOGFONT TestFont()
{
    return PrinterFont(QStringLiteral("Courier"), 10);
}

}  // namespace zolva::painter::test
