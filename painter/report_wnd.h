// The layout canvas: the window a scroll pane scrolls, holding the report items of one painted
// report in their orders, the report-wide switches that are not kept in the request, the
// deferred recalculation, and the round trip between the painter's request model and the canvas
// (building the canvas from a parsed request, writing the TABLE request back from it).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "painter/printer_dc.h"
#include "painter/report_canvas.h"
#include "painter/report_item.h"
#include "painter/scroll_client.h"
#include "request/request_model.h"

namespace zolva::request {
class CTableRequest;
}

namespace zolva::painter {

class CByItem;
class CColumnTotalItem;
class CPageFootItem;
class CPageHeadItem;
class CRowTotalItem;
class CSubtotalItem;

// The posted message that runs one deferred recalculation.
inline constexpr unsigned kRecalcMessage = 0x1400;

class CReportWnd : public CScrollClientWnd, public CReportCanvas {
    Q_OBJECT

public:
    // Output modes of the request's ON TABLE SET PRINT / REPORTOUT line.
    enum : std::int16_t { kPrinterOutput = 0, kScreenOutput = 1, kOutputNotGiven = 2, kWinformOutput = 3 };

    // The request is the painter window's and outlives the canvas.
    explicit CReportWnd(request::CTableRequest* request, QWidget* parent = nullptr);
    ~CReportWnd() override;

    // Fills the empty canvas from the parsed request; nonzero when the page setup was applied
    // to the printer.
    int BuildCanvasFromRequest();
    // Replaces text by the whole TABLE request of the canvas, lines separated by CR LF.
    void WriteTableRequest(QString& text);
    // False, with the reason in message, when the canvas cannot be written as a request the
    // engine takes: a later verb command with sort columns but no verb column and no earlier
    // verb column to repeat.
    bool ValidateRequest(QString* message = nullptr) const;
    // The totalled names go after every SUBTOTAL and RECOMPUTE word when some verb columns are
    // not totalled and a BY column has a subtotal, else after ON TABLE COLUMN-TOTAL (item none).
    void WriteTotalFieldNames(QString& text, const CSubtotalItem* item) const;
    int CountTotalledColumns() const;

    // Deferred recalculation: one posted message however many ask in one turn.
    void RequestRecalc() override;
    void FlushRecalc();
    void DropRecalc();
    void Recalc();
    bool IsRecalcPending() const { return recalcPending_; }
    int RecalcCount() const { return recalcCount_; }
    bool TooManyRepetitions() const;

    // The Report and View switches.
    void SetRowTotals(bool show);
    void SetColumnTotalMode(int mode) override;
    void SetTestData(bool testData);
    int GetRepetitions() const { return repetitions_; }
    void SetRepetitions(int repetitions) { repetitions_ = static_cast<std::int16_t>(repetitions); }

    // The columns in default order (leading ACROSS columns first), the row-total item among
    // them while row totals are shown.
    const std::vector<CColumnItem*>& DefaultColumns() const { return defaultList_; }
    CRowTotalItem* RowTotalItem() const { return rowTotal_.get(); }
    CColumnTotalItem* ColumnTotalItem() const { return columnTotal_.get(); }
    CPageHeadItem* PageHeadItem() const { return pageHead_.get(); }
    CPageFootItem* PageFootItem() const { return pageFoot_.get(); }
    CReportItem* CurrentItem() const { return current_; }
    request::CConditionList& SelectionLines() { return selectionLines_; }

    // Settings the writer reads.
    std::int32_t readLimit = 0;
    std::int32_t recordLimit = 0;
    std::int16_t outputMode = kOutputNotGiven;
    QString winformName, controlName;
    std::int16_t pageNumberSetting = 3;  // 1 ON, 2 OFF, 3 as it is
    bool noStyle = false;                // Report > Style None
    bool runAtEnd = false;               // RUN, else END, closes the request
    bool newReport = false;              // the painter was opened for a new report

    // The canvas interface the items use.
    CPrinterDC& GetPrinterDC() override { return dc_; }
    bool ShowsTestData() const override { return testData_; }
    void Repaint() override { update(); }
    void RepaintPanes() override {}
    int GetReportHGrid() const override { return reportHGrid_; }
    int GetReportVGrid() const override { return reportVGrid_; }
    int GetColumnTotalMode() const override { return columnTotalMode_; }
    bool ShowsRowTotals() const override { return rowTotals_; }
    void SetShowRowTotals(bool show) override { SetRowTotals(show); }
    int GetRowTotalGroup() const override;
    int GetLayoutMode() const override { return 0; }
    bool SingleLineVerbTitles() const override { return false; }
    bool UsesCustomPlacement() const override { return false; }
    bool InCurrentAcrossGroup(const CColumnItem& column) const override;
    bool ShowPrinterColors() const override { return false; }
    bool ShowBoundaries() const override { return false; }
    bool HeadingCenter() const override;
    bool FootingCenter() const override;
    bool FootingBottom() const override;
    QString DataDescriptionName() const override;
    std::vector<CColumnItem*> Columns() const override { return defaultList_; }
    bool IsSuspended() const override { return constructing_; }
    bool IsZooming() const override { return false; }
    void SelectItem(CReportItem* item) override { current_ = item; }
    void ForgetItem(CReportItem* item) override;
    int PageBodyWidth() const override { return 0; }
    CReportItem* DraggedItem() const override { return nullptr; }
    shell::CZolField* MatchField(const shell::CZolField& read, bool keepsDefaultFormat) override;
    void TakeFocus() override {}

    // A new column of kind 0 PRINT, 1 SUM, 2 BY or 3 ACROSS for the field in verb command group
    // (from 1), at the end of its place in the default order.
    CColumnItem* CreateColumn(int kind, shell::CZolField* field, int group);

    // ---- Commands, the sort/group list and the clipboard (report_commands.cpp,
    // report_columns.cpp, report_clipboard.cpp).
    // The canvas's own dispatcher, where every item's command chain ends: 1 when handled.
    int OnCommand(int id) override;
    // The canvas-level menu state item kinds fall back to.
    std::uint16_t GetCommandState(int id) const override;
    // The item the painter's commands go to: the multiple-selection item when several items are
    // selected, else the selected item, else the whole-report item.
    CReportItem* CommandItem();
    // A command of the painter's menus or buttons sent to that item; 1 when handled.
    int SendCommand(int id);
    // That item's menu state of a command.
    std::uint16_t SendCommandState(int id);
    // Changes the verb of the selected column's sort/group entry: type 0 PRINT, 1 prefix
    // operator, 2 BY, 3 ACROSS, 4 FOR, with the verb code.
    void ChangeSelectedVerb(int type, int verb);
    // The painter's kind buttons: the change applied to every selected column.
    void ApplyKindCommand(int type, int verb);
    // The selected items in selection order (the last is the reference item).
    const std::vector<CReportItem*>& SelectedItems() const { return selected_; }
    void SetSelectedItems(std::vector<CReportItem*> items);

protected:
    bool event(QEvent* event) override;

private:
    void BuildSortColumn(const request::CSortField& sort, int group);
    void BuildBreakItems(CByItem& by, const request::CSortField& sort);
    void BuildVerbColumn(const request::CVerbField& verb, bool aggregate, int group);
    void BuildPageText(CReportItem& item, const request::CHeadingBlock& block);
    void WriteVerbPhrases(QString& text);
    bool SubtotalsCarryTotals() const;
    size_t FirstAfterAcross() const;

    request::CTableRequest* request_;
    CPrinterDC dc_;
    LOGFONT defaultFont_;
    COLORREF defaultColor_ = 0;
    COLORREF reportBack_ = kWhiteColor;
    int reportHGrid_ = 0;
    int reportVGrid_ = 0;

    std::vector<std::unique_ptr<CColumnItem>> owned_;
    std::vector<CColumnItem*> defaultList_;
    std::unique_ptr<CRowTotalItem> rowTotal_;
    std::unique_ptr<CColumnTotalItem> columnTotal_;
    std::unique_ptr<CPageHeadItem> pageHead_;
    std::unique_ptr<CPageFootItem> pageFoot_;
    request::CConditionList selectionLines_;
    CReportItem* current_ = nullptr;
    bool subtotalsCarry_ = false;
    bool grandTotal_ = true;  // automatic column totals write their line

    // Commands, the sort/group list and the clipboard.
    std::vector<CReportItem*> selected_;
    std::unique_ptr<CReportItem> multiSelect_;
    std::unique_ptr<CReportItem> wholeReport_;

    std::int16_t repetitions_ = 1;
    std::int16_t columnTotalMode_ = 1;
    bool rowTotals_ = false;
    bool testData_ = false;
    bool constructing_ = true;
    bool destroying_ = false;
    bool recalculating_ = false;
    bool recalcPending_ = false;
    int recalcCount_ = 0;
};

}  // namespace zolva::painter
