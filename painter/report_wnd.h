// The layout canvas: the window a scroll pane scrolls, holding the report items of one painted
// report in their orders, the report-wide switches that are not kept in the request, the
// deferred recalculation, and the round trip between the painter's request model and the canvas
// (building the canvas from a parsed request, writing the TABLE request back from it).
#pragma once

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "painter/canvas_sort_list.h"
#include "painter/printer_dc.h"
#include "painter/report_canvas.h"
#include "painter/report_item.h"
#include "painter/scroll_client.h"
#include "request/define_field.h"
#include "request/request_model.h"

namespace zolva::request {
class CTableRequest;
}

namespace zolva::painter {

class CAcrossTitleItem;
class CByItem;
class CFieldColumnItem;
class CColumnTotalItem;
class CPageFootItem;
class CPageHeadItem;
class CRowTotalItem;
class CSubtotalItem;

// The posted message that runs one deferred recalculation.
inline constexpr unsigned kRecalcMessage = 0x1400;
// The Where/If expression builder's answer: wParam 1 for OK, lParam the CDefineSet it gives up.
inline constexpr unsigned kWhereIfMessage = 0x465;

// The gap around a page panel inside its frame, in pixels; the insertion caret is as wide.
inline constexpr int kPanelGap = 11;

// The style a kind of item starts with: PRINT, SUM, BY, ACROSS and the row total.
struct CItemStyle {
    LOGFONT titleFont, dataFont;
    COLORREF titleColor = 0, dataColor = 0;
    int hGrid = 0, vGrid = 0;
    COLORREF backColor = kWhiteColor;
};

class CReportWnd : public CScrollClientWnd, public CReportCanvas, public CPrinterObserver {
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
    // The current item's part index.
    int CurrentPartIndex() const { return currentPart_; }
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
    // The painter's panes follow the request: the same notice as a user's action.
    void RepaintPanes() override { emit userActed(); }
    int GetReportHGrid() const override { return reportHGrid_; }
    int GetReportVGrid() const override { return reportVGrid_; }
    int GetColumnTotalMode() const override { return columnTotalMode_; }
    bool ShowsRowTotals() const override { return rowTotals_; }
    void SetShowRowTotals(bool show) override { SetRowTotals(show); }
    int GetRowTotalGroup() const override;
    int GetLayoutMode() const override { return 0; }
    bool SingleLineVerbTitles() const override { return false; }
    bool UsesCustomPlacement() const override { return placementMode_ == 1; }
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
    void SelectItem(CReportItem* item) override { SelectItem(item, 0, false); }
    void ForgetItem(CReportItem* item) override;
    int PageBodyWidth() const override { return PrintableWidth(); }
    CReportItem* DraggedItem() const override;
    shell::CZolField* MatchField(const shell::CZolField& read, bool keepsDefaultFormat) override;
    void TakeFocus() override {}

    // A new column of kind 0 PRINT, 1 SUM, 2 BY or 3 ACROSS for the field in verb command group
    // (from 1), at the end of its place in the default order.
    CColumnItem* CreateColumn(int kind, shell::CZolField* field, int group);

    // ---- the printer, the page and the default styles
    // A change of the printer set-up lays the report out again at once.
    void OnPrinterChanged() override;
    // Gives the canvas's page settings (paper, orientation) to the printer context.
    bool ApplyPageSetup();
    // The report's default font (10 point Times New Roman on the printer) and colour, given to
    // the five item styles and the request's font records; both margins 0.13 inch.
    void SetDefaultStyles();
    // The left and right margins from values in points.
    void ApplyMarginsFromRequest(double leftPoints, double rightPoints);
    static constexpr int kItemStyleCount = 5;
    CItemStyle itemStyles[kItemStyleCount];

    // ---- placement: the columns in entry order (default) or in the order the user placed them
    // (custom); the current order is one of the two.
    void SetCustomPlacement(int mode);
    void ResetCustomPlacement();
    int GetPlacementMode() const { return placementMode_; }
    const std::vector<CColumnItem*>& CustomColumns() const { return customList_; }
    const std::vector<CColumnItem*>& CurrentOrder() const { return placementMode_ == 1 ? customList_ : defaultList_; }

    // ---- the layout pass
    // 0: the whole layout; 1: only the column numbers.
    void LayoutReport(int form = 0);
    int LayoutCount() const { return layoutCount_; }
    // The page panels found by the last layout (at least 1) and their geometry in the canvas.
    int PanelCount() const { return panelCount_; }
    int PanelMarginX() const;
    int PanelMarginY() const;
    // The width of a panel's printable area: the page less its margins (with View Boundaries,
    // the whole page).
    int PrintableWidth() const;
    QRect PanelOuterRect(int panel) const;  // panel from 1
    QRect PanelInnerRect(int panel) const;
    // The canvas point at which the panel's report coordinates start (report y is canvas y).
    QPoint PanelOrigin(int panel) const;
    // A canvas point in report coordinates; false outside every panel's printable area.
    bool ToReportPoint(QPoint canvasPoint, QPoint& reportPoint, int* panel = nullptr) const;
    QRect ToCanvasRect(const QRect& reportRect) const;
    int ReportWidth() const { return reportWidth_; }
    int ReportHeight() const { return reportHeight_; }
    // Every drawn part, ordered by left edge, then top edge; PartsIn visits only the columns of
    // parts that can meet the rectangle (report coordinates).
    const std::vector<std::unique_ptr<CItemPart>>& Parts() const { return parts_; }
    std::vector<CItemPart*> PartsIn(const QRect& reportRect) const;
    CItemPart* PartAt(QPoint reportPoint) const;
    // The union of the item regions, in report coordinates.
    const QRegion& UnionRegion() const;
    void RebuildRegions();
    CAcrossTitleItem* AcrossTitleItem() const { return acrossTitle_.get(); }
    bool IsAcrossMember(const CReportItem& item) const;
    // The zoom of View Size, given to the printer context at the next layout.
    void SetZoom(int numerator, int denominator);
    int ZoomNumerator() const { return zoomNum_; }
    int ZoomDenominator() const { return zoomDen_; }
    // The page setup of the canvas; ApplyPageSetup gives its paper and orientation to the
    // printer context.
    request::CPageSettings pageSettings;
    // Left and right margins in screen pixels at 100 %.
    double marginLeft = 0, marginRight = 0;
    bool boundaries = false;  // View Boundaries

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
    // Deletes an item of the canvas: a column leaves both lists and goes; any other item is
    // asked to delete itself. Nothing current afterwards makes the page heading current.
    void DeleteItem(CReportItem* item);
    // Delete Object on every selected item in turn, one recalculation at the end.
    void DeleteSelectedItems();
    // The kind new columns get: 0 PRINT, 1 SUM, 2 BY, 3 ACROSS, 4 FOR.
    int insertionKind = 0;
    // The column of the field made anew as a column of another kind (0 PRINT, 1 SUM, 2 BY,
    // 3 ACROSS, 4 FOR) with the verb code, at the old one's place; the old one is deleted.
    CColumnItem* ConvertColumn(CColumnItem* column, int kind, int verbCode);
    // The editor-count limit of a new break text on the BY column: true when it may be added
    // (the Repetitions setting lowered by one when that makes room), false after the message.
    bool MayAddBreakEditor(const CByItem& by);
    // The Limit (3023) or In Groups Of (3024) prompt on a BY or ACROSS column.
    void PromptSortValue(CColumnItem& column, int command);
    // The clipboard: the current column copied as a block of this data description, cut (copied,
    // then deleted), and a block pasted after the current column. A block is checked whole, as a
    // paste would read it, before Paste is offered; one that fails is refused with a message and
    // nothing changes.
    bool CopySelection();
    bool CutSelection();
    bool PasteFromClipboard();
    bool ClipboardHasPasteableBlock() const;
    // Whether the block could be pasted here, with why not.
    bool CheckPasteBlock(const QByteArray& block, QString* why) const;
    // The report's fields before a run or save: a sort column or a verb column of a real field,
    // and a verb or sort column in the last ACROSS column's group; false with the message.
    bool CheckReportFields(QString* message) const;
    // A field chosen in the Fields pane: in insert mode a new column of the insertion kind after
    // the caret's column; otherwise the field's reference put into the current item's open text
    // editor; otherwise the painter is put into insert mode with a message.
    void OnFieldChosen(shell::CZolField* field, const QString& text, bool noDecoration);
    // A new column of the insertion kind for the field right after the column (at the end when
    // none); null when a sort kind is refused for a computed field.
    CColumnItem* InsertFieldAfterCaret(shell::CZolField* field, CColumnItem* after);
    // The text a field reference is given in a heading editor: the name padded to the field's
    // display width, "ST." before it in a sub-heading or sub-footing that no BY column sorts on,
    // and "<" before all unless noDecoration.
    QString FieldReferenceText(shell::CZolField* field, const QString& text, bool noDecoration) const;
    bool insertMode = false;
    // The style new columns of an insertion kind get: title and data fonts with their colours,
    // grid pairs (-1 the report's) and background colours.
    struct KindStyle {
        LOGFONT titleFont, dataFont;
        COLORREF titleColor = 0, dataColor = 0;
        std::int16_t titleHGrid = -1, titleVGrid = -1, dataHGrid = -1, dataVGrid = -1;
        COLORREF titleBack = kWhiteColor, dataBack = kWhiteColor;
    };
    KindStyle& InsertionStyle();
    // The report-level style commands on the insertion kind's style (fonts 3001-3003, default
    // fonts 3116, grids 458-460, background colours 464-466); true when the style changed.
    bool EditInsertionStyle(int command);
    const LOGFONT& DefaultFont() const { return defaultFont_; }
    // The Where/If window while it is open.
    bool IsWhereIfOpen() const;
    // Where/If: the selection lines in a modeless WHERE Define dialog, brought forward when open.
    void OpenWhereIf();

    // ---- the sort/group list (canvas_sort_list.cpp, report_columns.cpp): the entries of the data
    // columns, which the Sort/Group window shows and changes while the painter is active.
    CCanvasSortList& SortGroupList() { return *sortList_; }
    // Tells the Sort/Group window the entry of the current item's column (none for other items).
    void ShowCurrentEntry();
    // What a change in the Sort/Group window does to the canvas: the entry's column selected
    // (a hidden one or none selects the page heading), deleted, made another kind (or given the
    // new direction or operator), shown or hidden; the default list rebuilt in entry order.
    void SelectEntryColumn(CFieldColumnItem* column);
    void DeleteEntryColumn(CFieldColumnItem* column);
    void FollowEntryVerb(CFieldColumnItem& column, int kind, int verbCode);
    void ShowEntryColumn(CFieldColumnItem& column, bool visible);
    void ReorderFromEntries();

    // ---- columns and fields (report_columns.cpp)
    // The report items that show the field.
    std::vector<CReportItem*> ItemsShowing(const shell::CZolField* field) const;
    // Lays the report out now and scrolls the pane, when the canvas is in one, so that the
    // column's first part is in view.
    void ShowNewColumn(CColumnItem* column);
    // Before computed fields are added: a sort insertion kind becomes PRINT when the report has
    // a PRINT column, else SUM; with an item selected, the whole report becomes current and the
    // insertion caret goes after the last column, so the next chosen field is appended.
    void PrepareComputeInsert();
    // The open editors: any (the Where/If window's or an item's), all closed (true when every one
    // closed), every one told of a change.
    bool HasOpenEditor() const;
    bool CloseEditors();
    void RefreshEditors();

    // ---- painting, selection, mouse and keys (report_paint.cpp, report_mouse.cpp)
    // Makes the item current at its part index: none is the whole report (insert mode);
    // extending adds it to the selection. While a recalculation is queued the item is only
    // remembered. Answers the item that became current.
    CReportItem* SelectItem(CReportItem* item, int partIndex, bool extend);
    // The hit test and selection of a button press at a canvas point; the item pressed.
    CReportItem* SelectAtPoint(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point);
    // Whether the dragged item may drop on the target canvas at the point (its coordinates):
    // 0 no panel there, 1 a panel but not insertable, 2 insertable.
    int DropTest(CReportWnd* target, QPoint point);
    // Whether an item of the type may go right after the anchor (none: after the leading ACROSS
    // columns).
    bool CanInsertAt(int type, CColumnItem* anchor) const;
    bool IsInsertMode() const { return insertMode; }
    CColumnItem* InsertionAnchor() const { return insertAnchor_; }
    // The insertion caret in canvas coordinates; empty while hidden.
    QRegion InsertionCaret() const;
    // The pointer's shape for a canvas point: a Qt shape, or one of the canvas's cursors 100-105.
    int CursorIdAt(QPoint point) const;
    static QCursor CanvasCursor(int id);
    // The images of the selection pattern (401) and of the refused drop (410).
    static QImage CanvasBitmap(int id);
    bool IsDragLive() const;
    CReportWnd* DropTarget() const;
    // The Where/If answer of the expression builder: on OK the selection lines become its
    // expressions (an IF or WHERE line each; WHERE is put in front of a bare one).
    void OnWhereIfAnswer(bool ok, const QStringList& expressions);

signals:
    // A command the canvas posts to the painter (Delete Object from the Delete key).
    void commandPosted(int id);
    // The user clicked, pressed a key or dropped on the canvas: the selection or the request
    // may have changed.
    void userActed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void BuildSortColumn(const request::CSortField& sort, int group);
    // The FOR column of a verb command; it takes the entry's rows over.
    void BuildForColumn(request::CForField& entry, int group);
    void BuildBreakItems(CByItem& by, const request::CSortField& sort);
    void BuildVerbColumn(const request::CVerbField& verb, bool aggregate, int group);
    void BuildPageText(CReportItem& item, const request::CHeadingBlock& block);
    void WriteVerbPhrases(QString& text);
    bool SubtotalsCarryTotals() const;
    size_t FirstAfterAcross() const;

    struct LineRecord {
        int line;
        int kind;
        CReportItem* item;
    };
    struct PartColumn {
        int left;
        int right;  // the greatest right edge of the parts starting at left
        size_t first;
    };
    static constexpr int kEditorInset = 2;
    static constexpr int kGridInset = 2;
    void NumberColumns(bool full);
    void AddLine(int line, int kind, CReportItem* item);
    void PlaceTitles(int& line);
    // Answers true when a page break ended the repetitions.
    bool AddBodyLines(size_t start, int& line);
    void AddTotalLines(CReportItem* item, int repetition, int& line, bool subtotal);
    void AddRecapLines(CReportItem* item, int& line);
    void LayoutAcrossHeadings(QRect area, int byRight, const std::map<const CReportItem*, std::pair<int, int>>& lines);
    void BreakPanels();
    CItemPart* AddPart(CReportItem* drawer, CReportItem* holder, int kind, const QRect& rect, int lineHeight,
                       int copyCount);
    void IndexParts();
    void ClearParts();
    int LeadingAcrossCount() const;
    bool HidesVerbTitles() const;
    int TextLinesHeight(CReportItem& item);
    // Puts every open in-place editor over its part after a layout pass.
    void PlaceItemEditors();
    int PageWidthPixels() const;

    // Painting and the pointer.
    void PaintPanel(QPainter& dc, int panel, const QRect& clip);
    void PaintSelection(QPainter& dc);
    void ApplyPendingSelection();
    void PlaceInsertionCaret(QPoint canvasPoint);
    // The report x ranges of the columns other than ACROSS columns, in the current order.
    std::vector<std::pair<CColumnItem*, QRect>> ColumnRanges() const;
    CColumnItem* AnchorAt(int reportX) const;
    void EndDrag(bool drop);
    void StartLiveDrag();
    void DragTo(QPoint globalPoint);
    void AutoScroll(QPoint canvasPoint);
    bool InsertDragged(CReportWnd* target, bool move);
    std::unique_ptr<CColumnItem> DetachColumn(CColumnItem* column);
    void AdoptColumn(std::unique_ptr<CColumnItem> column, CColumnItem* anchor);

    request::CTableRequest* request_;
    CPrinterDC dc_;
    LOGFONT defaultFont_;
    COLORREF defaultColor_ = 0;
    COLORREF reportBack_ = kWhiteColor;
    int reportHGrid_ = 0;
    int reportVGrid_ = 0;

    std::vector<std::unique_ptr<CColumnItem>> owned_;
    std::vector<CColumnItem*> defaultList_;
    std::vector<CColumnItem*> customList_;
    std::int16_t placementMode_ = -1;
    // Keeps the custom list holding the same columns as the default list.
    void SyncCustomList();
    std::unique_ptr<CRowTotalItem> rowTotal_;
    std::unique_ptr<CColumnTotalItem> columnTotal_;
    std::unique_ptr<CPageHeadItem> pageHead_;
    std::unique_ptr<CPageFootItem> pageFoot_;
    std::unique_ptr<CAcrossTitleItem> acrossTitle_;
    std::vector<LineRecord> lines_;
    std::vector<std::unique_ptr<CItemPart>> parts_;
    std::vector<PartColumn> partColumns_;
    mutable QRegion unionRegion_;
    mutable bool unionBuilt_ = false;
    int panelCount_ = 1;
    int panelWidth_ = 816;  // the page width in pixels at the zoom
    int leftMargin_ = 12, rightMargin_ = 12;
    int reportWidth_ = 0;
    int reportHeight_ = 0;
    int acrossGroup_ = 7, lastGroup_ = 0;
    int acrossUnderlineLine_ = -1, acrossUnderlineTop_ = 0;
    int untotalledVerbs_ = 0;
    bool printShown_ = false;
    int layoutCount_ = 0;
    int zoomNum_ = 1, zoomDen_ = 1;
    CColumnItem* insertAnchor_ = nullptr;
    int caretX_ = -1;  // report x of the caret, -1 hidden
    int currentPart_ = 0;
    CReportItem* pending_ = nullptr;
    bool pendingSet_ = false;
    // The press that may start a drag.
    bool pressed_ = false;
    bool armed_ = false;
    QPoint pressPoint_;
    unsigned long pressTime_ = 0;
    CReportItem* pressItem_ = nullptr;
    request::CConditionList selectionLines_;
    CReportItem* current_ = nullptr;
    bool subtotalsCarry_ = false;
    bool grandTotal_ = true;  // automatic column totals write their line

    // Commands, the sort/group list and the clipboard.
    std::vector<CReportItem*> selected_;
    std::unique_ptr<CReportItem> multiSelect_;
    std::unique_ptr<CReportItem> wholeReport_;
    bool probing_ = false;  // a block is being read only to check it
    std::vector<KindStyle> kindStyles_;
    std::unique_ptr<request::CDefineSet> whereSet_;
    std::unique_ptr<request::CExprEditClient> whereClient_;
    QPointer<QWidget> whereDialog_;

    // The sort/group list, made with the canvas and let go before its columns.
    friend class CCanvasSortList;
    std::unique_ptr<CCanvasSortList> sortList_;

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
