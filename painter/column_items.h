// The column items of a painted report: the column base and its title, the data columns (PRINT,
// SUM, BY, ACROSS), the row and column totals, with the request words each writes and the BY
// column's break-item factories.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "painter/report_item.h"
#include "request/for_rows.h"
#include "request/format_dlg.h"
#include "request/sort_group_list.h"

namespace zolva::painter {

// Models the columns of a painted report as one class tree and turns each into its request words.
// CColumnItem owns a title item; CFieldColumnItem adds the hidden flag and the Sort/Group entry,
// and from it come the verb columns (PRINT, SUM) and the sort columns (BY, ACROSS, FOR).
// WriteRequest, InitPopupMenu and OnCommand are overridden along the tree, so the behaviour of a
// concrete column is spread over its base classes. A BY column also makes and owns the break items
// under it, and those items take themselves out of its lists when they are destroyed.
class CColumnItem;
class CBreakItem;
class CSubheadItem;
class CSubtotalItem;
class CSubfootItem;
class CRecapItem;
class CUnderlineItem;
class CSkiplineItem;
class CPagebreakItem;

// The Title dialog hands its edits back through this.
class CTitleEditorClient {
public:
    // Virtual, so deleting an implementer through this interface runs its whole destructor.
    virtual ~CTitleEditorClient();
    // action 0 Apply, 1 OK, 2 Cancel.
    virtual void OnTitleEdited(int action, const QString& text, const LOGFONT& font, COLORREF textColor) = 0;
};

// Comma text (the AS form) to title lines joined by "\r\n", with the number of lines.
QString CommaTextToLines(const QString& text, int* lineCount = nullptr);
QString LinesToCommaText(const QString& lines);
// Doubles every apostrophe of a text written between apostrophes.
QString QuoteForRequest(const QString& text);

// A report item of its own, tied to its column from both sides: the column owns the title through
// title_, and the title points back through column_ without owning. It is also the client of the
// Title dialog, so an edit comes back through OnTitleEdited on the same object.
class CColumnTitleItem : public CReportItem, public CTitleEditorClient {
public:
    CColumnTitleItem();
    CColumnTitleItem(CColumnItem* column, CReportCanvas* canvas, CZolField* field, const LOGFONT& font,
                     COLORREF textColor, COLORREF backColor, const QString& titleText, int titleValue, int hGrid,
                     int vGrid);
    // The new column comes as a separate argument because the source's column_ names the source's
    // own column; a plain member copy would leave the new title tied to the old column.
    CColumnTitleItem(CColumnItem* newColumn, const CColumnTitleItem& source);

    const char* GetRuntimeClass() const override { return "CColumnTitleItem"; }
    void Serialize(CArchive& archive) override;
    int GetItemType() const override;
    int GetGroup() const override;
    // A title answers true here just as a column does, yet it is not a CColumnItem. Code that has
    // only tested IsColumn must not cast the item to CColumnItem; column() leads from the title to
    // the column.
    bool IsColumn() const override { return true; }
    bool IsDataColumn() const override;
    bool IsAcross() const override;
    bool IsBy() const override;
    bool IsVerbColumn() const override;
    bool IsGridBottomSuppressed() const override { return true; }
    int GetColumnNumber() const override;
    bool IsVisible() const override;
    CReportItem* GetOwner() const override;
    int MeasureWidth(CPrinterDC& dc) override;
    int GetWidth() override;
    int GetBlankWidth() override;
    QString GetCaption(int index) override;
    void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin) override;
    void PrepareDC(QPainter& dc) override;
    void InitPopupMenu(QMenu& menu) override;
    void WriteRequest(QString& out) override;
    void SetField(CZolField* field) override;

    void SetTitleText(const QString& commaText);
    void SetUseDefaultTitle(bool useDefault);
    bool UsesDefaultTitle() const { return useDefault_ != 0; }
    QString GetTitleLine(int k) const;
    // Answers a reference to the member, so it is good only while the title item lives, and it
    // shows later changes of the text.
    const QString& titleLines() const { return lines_; }
    const QString& requestForm() const { return requestForm_; }
    int lineCount() const { return lineCount_; }
    int titleValue() const { return titleValue_; }
    CColumnItem* column() const { return column_; }
    // Sets only the title's side of the link. The column's title_ is not touched, so whoever calls
    // this has to see that the same column owns the title.
    void SetColumn(CColumnItem* column) { column_ = column; }
    void EditTitle();
    void OnTitleEdited(int action, const QString& text, const LOGFONT& font, COLORREF textColor) override;
    int OnCommand(int command) override;

private:
    // A single line: ACROSS titles, or verb titles while the canvas writes them on one line.
    bool OneLine() const;
    bool IsDefaultLines(const QString& lines, const CZolField* field) const;

    QString lines_;
    QString requestForm_;
    // Kept in 16 bits though lineCount() answers an int, so the largest count it can hold is
    // 32767.
    std::int16_t lineCount_ = 0;
    std::int16_t titleValue_ = 0;
    // Starts at 0, so a title is not marked as using the default until something sets it; the
    // matching flag in CColumnFormat starts at 1.
    std::int16_t useDefault_ = 0;
    // Not owned, and null until a column is bound. The column deletes the title, never the other
    // way round, so code reached before the binding has to allow for null.
    CColumnItem* column_ = nullptr;
};

// The title text (comma form) of a field: its title, or its name when it has none.
QString DefaultTitleText(const CZolField* field);

// The common part of all columns, including the row total, which has no hidden flag or Sort/Group
// entry. It owns the title and keeps the display position. Cut and copy are allowed here, and a
// derived column that must refuse them overrides CanCut and CanCopy.
class CColumnItem : public CReportItem {
public:
    CColumnItem();
    CColumnItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                int titleValue, int hGrid, int vGrid);
    // Written out because title_ is a unique_ptr and rules out the implicit copy. The copy needs a
    // title of its own, which CColumnTitleItem's constructor taking a new column can make.
    CColumnItem(const CColumnItem& source);
    ~CColumnItem() override;

    const char* GetRuntimeClass() const override { return "CColumnItem"; }
    bool EditGrid() override;
    bool EditBackColor() override;
    bool IsColumn() const override { return true; }
    bool CanCut() const override { return true; }
    bool CanCopy() const override { return true; }
    void UpdateMetrics() override;
    int OnCommand(int command) override;
    void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin) override;
    void InitPopupMenu(QMenu& menu) override;
    bool CanInsertAt(bool atStart, bool inGroup) const override;
    bool HasOpenEditor() const override;
    bool CloseEditor() override;
    void ShowEditor(bool show) override;
    // The column number is the display position itself, so SetDisplayPosition changes what both
    // this and displayPosition() answer.
    int GetColumnNumber() const override { return displayPosition_; }
    void WriteRequest(QString& out) override;
    void SetField(CZolField* field) override;
    void ResetLayout() override;
    int GetWidth() override;
    int GetBlankWidth() override;
    // False for a plain column, the row total and ACROSS; verb and BY columns answer true, and FOR
    // takes the true answer over from BY.
    virtual bool SharesTitleColors() const { return false; }
    QRect GetPartsRect(QRect rect) const;
    void EditTitle();

    // The column keeps ownership: do not delete the pointer or hold it longer than the column. It
    // is null while title_ is empty.
    CColumnTitleItem* title() const { return title_.get(); }
    int displayPosition() const { return displayPosition_; }
    // The position is cut to 16 bits, so it has to stay within 32767; 40000 would come back as
    // -25536.
    void SetDisplayPosition(int position) { displayPosition_ = static_cast<std::int16_t>(position); }
    bool counted() const { return counted_ != 0; }
    void SetCounted(bool counted);
    bool numericDisplay() const { return numericDisplay_ != 0; }
    // The width of the column's own captions, without the title.
    int OwnWidth() { return CReportItem::GetWidth(); }

protected:
    // This class overrides no Serialize itself. The concrete columns do, and the part they have in
    // common is a protected helper here. What it reads has to follow the order in which it writes.
    void SerializeColumnBlock(CArchive& archive);
    // Reads the title with this column as the current column and binds it.
    void TakeTitle(CColumnTitleItem* title);
    std::unique_ptr<CColumnTitleItem> title_;
    // 0x7FFF is the largest value the type holds, so a column that has not been given a position
    // compares as no earlier than one that has.
    std::int16_t displayPosition_ = 0x7FFF;
    std::int16_t counted_ = 0;
    std::int16_t numericDisplay_ = 0;
};

// The base of the columns that show a field. It adds the hidden flag and the Sort/Group entry,
// which the column owns. PRINT, SUM, BY, ACROSS and FOR each override SyncSortGroupEntry to bring
// that entry in line with themselves.
class CFieldColumnItem : public CColumnItem {
public:
    CFieldColumnItem();
    CFieldColumnItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                     COLORREF backColor, int titleValue, int hGrid, int vGrid);
    // The entry is a unique_ptr and cannot be shared, so source and copy never hold the same entry
    // object.
    CFieldColumnItem(const CFieldColumnItem& source);
    ~CFieldColumnItem() override;

    int GetGroup() const override;
    bool IsDataColumn() const override { return true; }
    QString GetCaption(int index) override;
    QChar GetCaptionEndChar(int index) const override;
    // Reads the same flag as IsHidden, and no class derived here overrides it, so the two answers
    // are always opposite for a field column.
    bool IsVisible() const override { return hidden_ == 0; }
    void WriteRequest(QString& out) override;
    int GetCommandState(int command) override;
    void SetVisible(bool visible);
    bool IsHidden() const { return hidden_ != 0; }
    // A borrowed pointer, null when the column holds no entry. Do not keep it across
    // SetSortGroupEntry or TakeSortGroupEntry, which change who owns the entry.
    request::CSortGroupEntry* GetSortGroupEntry() const { return entry_.get(); }
    // Takes the entry over by value: the caller has to move it in and is left with an empty
    // pointer.
    void SetSortGroupEntry(std::unique_ptr<request::CSortGroupEntry> entry);
    // Gives the entry up, for a column made in this one's place to take over.
    std::unique_ptr<request::CSortGroupEntry> TakeSortGroupEntry();
    QString GetTitleText() const;
    // Does nothing at this level. A virtual call made while this class's constructor runs lands
    // here, because the derived part does not exist yet; a concrete column that needs its entry
    // brought in line has to call it from its own constructor or later.
    virtual void SyncSortGroupEntry() {}

protected:
    // Joins the canvas as a column of the field: the Sort/Group entry and the metrics.
    void Register();
    // After a read: the field re-bound, the hidden count moved, the entry made.
    bool BindReadField(CZolField* read, bool keepsDefaultFormat);
    void FinishRead();
    std::int16_t hidden_ = 0;
    std::unique_ptr<request::CSortGroupEntry> entry_;
};

// The format a verb column or a recap holds of its own, with its modeless Format dialog.
class CColumnFormat : public request::CFormatDlgOwner {
public:
    // The format part is not a report item itself. It reaches the item it belongs to through this
    // pointer, which has to outlive it; in a verb column both are parts of one object.
    explicit CColumnFormat(CReportItem* owner);
    ~CColumnFormat() override;
    // Stands in for a plain copy, which would carry owner_ and dialog_ along and tie the new
    // column to the source's item and to its open dialog.
    void CopyFrom(const CColumnFormat& source);

    bool UsesDefaultFormat() const { return useDefault_ != 0; }
    // Writes the flag and nothing else: format_ keeps its text and the owner is not refreshed.
    // SetUseDefaultFormat is a separate method, so the two are not interchangeable.
    void SetUseDefaultFormatFlag(bool useDefault) { useDefault_ = useDefault ? 1 : 0; }
    const QString& format() const { return format_; }
    // Stores the text only and leaves useDefault_ as it was, so a caller that means the text to
    // count has to clear the flag as well.
    void SetFormatText(const QString& format) { format_ = format; }
    void SetUseDefaultFormat(bool useDefault);
    void ApplyFormat(const QString& text);
    void OpenFormatDialog(QWidget* parent = nullptr);
    void FormatDlgDone(int code, request::CFormatDlg* dialog) override;
    void ReapplyDefault(CZolField* field);
    bool HasPendingEdit() const;
    bool CanCloseDialog();
    void ShowDialog(bool show);
    void InitMenu(QMenu& menu) const;
    request::CFormatDlg* dialog() const { return dialog_.data(); }
    void TakeDialog(request::CFormatDlg* dialog);

private:
    void RefreshOwner();
    CReportItem* owner_;
    // A QPointer turns null by itself when the dialog is destroyed. The dialog is modeless and can
    // go away at a time the column does not choose, so test for null at each use.
    QPointer<request::CFormatDlg> dialog_;
    // A new column follows the default format until the flag is cleared.
    std::int16_t useDefault_ = 1;
    QString format_;
};

// Joins a field column with a format of its own. Both bases bring state, so copying, closing
// editors and handling commands have to look after the column part and the format part alike.
// PRINT and SUM differ only in what they add on top.
class CVerbColumnItem : public CFieldColumnItem, public CColumnFormat {
public:
    CVerbColumnItem();
    CVerbColumnItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                    COLORREF backColor, int titleValue, int hGrid, int vGrid);
    CVerbColumnItem(const CVerbColumnItem& source);
    ~CVerbColumnItem() override;

    bool IsVerbColumn() const override { return true; }
    void SetFormat(const QString& format, bool flag = false) override;
    // Answers the report item's virtual question from the text held in the CColumnFormat base, so
    // there is one copy of the format and not one for each base.
    QString GetFormat() const override { return format(); }
    int GetWidth() override;
    void InitPopupMenu(QMenu& menu) override;
    bool HasOpenEditor() const override;
    bool CloseEditor() override;
    void PrepareDC(QPainter& dc) override;
    void SetField(CZolField* field) override;
    bool SharesTitleColors() const override { return true; }
    void WriteRequest(QString& out) override;
    int OnCommand(int command) override;

    void SetShowSubtotal(bool show);
    bool showSubtotal() const { return showSubtotal_ != 0; }
    bool ShowsNumericSubtotal() const;
    bool IsSubtotalShown() const;
    bool reservedFlag() const { return reservedFlag_ != 0; }

protected:
    // The verb words: a computed field's COMPUTE or the field with its format, then the
    // field column's words.
    void WriteVerbWords(QString& out);
    void SerializeVerb(CArchive& archive);
    std::int16_t reservedFlag_ = 0;
    std::int16_t reservedWord_ = 1;
    std::int16_t showSubtotal_ = 1;
};

// The PRINT column. It starts with an empty prefix, where a SUM column starts with "Sum"; menu,
// commands and archive are handled here on top of the verb column.
class CPrintItem : public CVerbColumnItem {
public:
    CPrintItem();
    CPrintItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
               int titleValue = 0, int hGrid = -1, int vGrid = -1);
    CPrintItem(const CPrintItem& source);
    ~CPrintItem() override;
    const char* GetRuntimeClass() const override { return "CPrintItem"; }
    int GetCommandState(int command) override;
    int OnCommand(int command) override;
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kPrint; }
    // The same menu id as CSumItem, so a change to menu 1003 shows on both kinds; what differs
    // between them has to come from InitPopupMenu and GetCommandState.
    int GetPopupMenuId() const override { return 1003; }
    void InitPopupMenu(QMenu& menu) override;
    void WriteRequest(QString& out) override;
    void SyncSortGroupEntry() override;
    const QString& prefix() const { return prefix_; }
    // Only stores the prefix: the Sort/Group entry, the captions and the metrics are left as they
    // are.
    void SetPrefix(const QString& prefix) { prefix_ = prefix; }

private:
    QString prefix_;
};

class CSumItem : public CVerbColumnItem {
public:
    CSumItem();
    CSumItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
             int titleValue = 0, int hGrid = -1, int vGrid = -1);
    CSumItem(const CSumItem& source);
    const char* GetRuntimeClass() const override { return "CSumItem"; }
    int GetCommandState(int command) override;
    int OnCommand(int command) override;
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kSum; }
    int GetPopupMenuId() const override { return 1003; }
    void InitPopupMenu(QMenu& menu) override;
    void WriteRequest(QString& out) override;
    void SyncSortGroupEntry() override;
    const QString& prefix() const { return prefix_; }
    void SetPrefix(const QString& prefix);

private:
    // A SUM column has a prefix from the start, so code that reads it before SetPrefix gets "Sum"
    // and not an empty text.
    QString prefix_ = QStringLiteral("Sum");
};

// What BY and ACROSS share, and FOR through BY: the limit, the group size and the direction.
// Nothing of this kind is created by itself; the concrete classes add their item kind and their
// archive reading.
class CSortColumnItem : public CFieldColumnItem {
public:
    CSortColumnItem();
    CSortColumnItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                    COLORREF backColor, int titleValue, int hGrid, int vGrid);
    CSortColumnItem(const CSortColumnItem& source);
    void BuildCaptions() override;
    void InitPopupMenu(QMenu& menu) override;
    void WriteRequest(QString& out) override;

    int GetLimit() const { return limit_; }
    // Cut to 16 signed bits without a check, so the caller has to keep the limit within 32767.
    void SetLimit(int limit) { limit_ = static_cast<std::int16_t>(limit); }
    unsigned GetGroupsOf() const { return groupsOf_; }
    // Kept in 16 unsigned bits, so the range is 0 to 65535; a value of 70000 would be stored as
    // 4464.
    void SetGroupsOf(unsigned groupsOf) { groupsOf_ = static_cast<std::uint16_t>(groupsOf); }
    bool IsAscending() const { return ascending_ != 0; }
    void SetAscending(bool ascending);

protected:
    void SerializeSort(CArchive& archive);
    std::int16_t limit_ = 0;
    std::uint16_t groupsOf_ = 0;
    // A new sort column is ascending until it is told otherwise.
    std::int16_t ascending_ = 1;
    std::int16_t reservedOrder_ = 0;
};

// The break items of a BY column; owns them.
class CSubControlBreakItemList {
public:
    CSubControlBreakItemList() = default;
    // An item's destructor calls RemoveBreakItem, so the vector can shrink while items are being
    // deleted. Clean-up must not rely on an iterator or a count taken before a delete.
    ~CSubControlBreakItemList();
    // Copying is barred because two lists holding the same raw pointers would each delete the same
    // items.
    CSubControlBreakItemList(const CSubControlBreakItemList&) = delete;
    CSubControlBreakItemList& operator=(const CSubControlBreakItemList&) = delete;
    std::vector<CBreakItem*> items;
    // While false the list lets its items go without deleting them (a drag move's old column).
    bool owns = true;
};

// Each break item is held twice: in the break list, which owns it, and in a typed vector or single
// pointer, which lets callers reach its kind directly. Both have to change together, so items come
// in through the Add, Create and Attach methods and go out through RemoveBreakItem.
class CByItem : public CSortColumnItem {
public:
    CByItem();
    CByItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
            int titleValue = 0, int hGrid = -1, int vGrid = -1);
    CByItem(const CByItem& source);
    ~CByItem() override;

    const char* GetRuntimeClass() const override { return "CByItem"; }
    int GetCommandState(int command) override;
    int OnCommand(int command) override;
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kBy; }
    bool IsBy() const override { return true; }
    int GetPopupMenuId() const override { return 1004; }
    bool SharesTitleColors() const override { return true; }
    void OnStyleChanged() override;
    void ResetLayout() override;
    void ReleaseSpareWindows() override;
    void BuildCaptions() override;
    void SelectCaption(bool testData) override;
    void Refresh() override;
    void UpdateMetrics() override;
    void SetField(CZolField* field) override;
    void RefreshEditor() override;
    void ShowEditor(bool show) override;
    bool HasOpenEditor() const override;
    bool CloseEditor() override;
    void PrepareDC(QPainter& dc) override;
    CReportItem* GetFirstBreakItem() const override;
    void WriteRequest(QString& out) override;
    void SyncSortGroupEntry() override;

    // Dereferences breakList_ without a test, so the list has to exist by the time this is called.
    CSubControlBreakItemList& GetBreakList() { return *breakList_; }
    // The typed lists are views of items that the break list owns: delete nothing through them,
    // and expect them to change when an item is destroyed.
    const std::vector<CSubheadItem*>& GetSubheadList() const { return subheads_; }
    const std::vector<CSubtotalItem*>& GetSubtotalList() const { return subtotals_; }
    const std::vector<CSubfootItem*>& GetSubfootList() const { return subfoots_; }
    const std::vector<CRecapItem*>& GetRecapList() const { return recaps_; }
    // A column has a single pointer each for underline, skipline and page break, so at most one of
    // each is filed; null means there is none.
    CUnderlineItem* underline() const { return underline_; }
    CSkiplineItem* skipline() const { return skipline_; }
    CPagebreakItem* pagebreak() const { return pagebreak_; }

    // The item answered by this and the other Add and Create methods belongs to the column's break
    // list; the caller may use it but must not delete it.
    CSubheadItem* AddSubhead();
    CSubtotalItem* AddSubtotal(bool recompute);
    CSubtotalItem* AddSubtotalOuterAlso(const CSubtotalItem* templateItem, bool recompute);
    CSubfootItem* AddSubfoot();
    CRecapItem* AddRecap(CZolField* field);
    CUnderlineItem* CreateUnderline();
    CSkiplineItem* CreateSkipline();
    CPagebreakItem* CreatePagebreak();
    void AttachSubtotal(CSubtotalItem* item);
    void DetachSubtotal(CSubtotalItem* item);
    // Takes the item out of every list and pointer that holds it (its destructor calls this).
    void RemoveBreakItem(CBreakItem* item);
    void RefreshSubtotalTexts();
    void WriteBreakItems(QString& out);

    // The styles given to new break items of a kind (10 subhead, 11 subtotal, 12 subfoot, 17 recap).
    struct BreakStyle {
        LOGFONT font;
        COLORREF textColor = 0;
        std::int16_t hGrid = -1;
        std::int16_t vGrid = -1;
        COLORREF backColor = kWhiteColor;
    };
    // Answers a pointer to the stored style, so writing through it changes what later break items
    // of that kind are given.
    BreakStyle* StyleFor(int kind);
    // A drag move's old column lets its break items go with the copy.
    void ReleaseBreakItems() { breakList_->owns = false; }

private:
    // This name hides CFieldColumnItem::Register() inside CByItem and CForItem. To join the canvas
    // as a column, code there has to write CFieldColumnItem::Register() in full.
    template <typename T>
    T* Register(T* item);
    void FileBreakItem(CBreakItem* item);

    std::vector<CSubheadItem*> subheads_;
    std::vector<CSubtotalItem*> subtotals_;
    std::vector<CSubfootItem*> subfoots_;
    std::vector<CRecapItem*> recaps_;
    // Declared after the typed vectors and so destroyed before them: items deleted along with the
    // list can still take themselves out of those vectors.
    std::unique_ptr<CSubControlBreakItemList> breakList_;
    CUnderlineItem* underline_ = nullptr;
    CSkiplineItem* skipline_ = nullptr;
    CPagebreakItem* pagebreak_ = nullptr;
    // Four slots for the kinds 10, 11, 12 and 17. The kinds are not consecutive: subtracting 10
    // gives 0, 1 and 2 but then 7 for a recap, outside the array, so the slot has to be found
    // through StyleFor.
    BreakStyle styles_[4];
};

// The ACROSS column departs from the column base in several answers: it cannot be cut, copied or
// inserted at, and its title does not count in its width.
class CAcrossItem : public CSortColumnItem {
public:
    CAcrossItem();
    CAcrossItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                int titleValue = 0, int hGrid = -1, int vGrid = -1);
    CAcrossItem(const CAcrossItem& source);
    ~CAcrossItem() override;
    const char* GetRuntimeClass() const override { return "CAcrossItem"; }
    int GetCommandState(int command) override;
    int OnCommand(int command) override;
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kAcross; }
    bool IsAcross() const override { return true; }
    int GetPopupMenuId() const override { return 1005; }
    // Goes straight to the width of the captions, so a long ACROSS title does not widen the
    // column.
    int GetWidth() override { return OwnWidth(); }
    bool CanInsertAt(bool, bool) const override { return false; }
    bool CanCut() const override { return false; }
    bool CanCopy() const override { return false; }
    void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin) override;
    void WriteRequest(QString& out) override;
    void SyncSortGroupEntry() override;
};

// The FOR sort row: a sort column whose request words are the FOR phrase and its rows, which
// it owns. A new one holds one tag row labelled R1.
class CForItem : public CByItem {
public:
    CForItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
             int titleValue = 0, int hGrid = -1, int vGrid = -1);
    ~CForItem() override;
    // Copying a FOR column as such is barred. CByItem's copy constructor still accepts one, but
    // takes only the BY part and leaves the rows behind.
    CForItem(const CForItem&) = delete;
    CForItem& operator=(const CForItem&) = delete;
    // The item kind is what tells a FOR column apart: GetRuntimeClass is not overridden and still
    // answers "CByItem".
    int GetItemType() const override { return kind::kFor; }
    // False although the class derives from CByItem. A test with IsBy passes a FOR column over,
    // while a dynamic_cast to CByItem succeeds, so choose the test by which of the two is meant.
    bool IsBy() const override { return false; }
    // The engine takes no subhead, subtotal or subfoot on a FOR field, and the request reader
    // takes no ON phrase for one: the break commands are grey and do nothing.
    int GetCommandState(int command) override;
    int OnCommand(int command) override;
    void WriteRequest(QString& out) override;
    void SyncSortGroupEntry() override;
    // Takes the rows over; null leaves the column without rows (it then cannot be written).
    void SetRowData(std::unique_ptr<request::CForRowArray> rows);
    // Borrowed, and null after SetRowData was given null, so test it before reading rows.
    request::CForRowArray* GetRowData() const { return rows_.get(); }

private:
    std::unique_ptr<request::CForRowArray> rows_;
};

// Derives straight from CColumnItem because it stands for no data field: it has no hidden flag and
// no Sort/Group entry, and decides its visibility, captions and width in its own overrides.
class CRowTotalItem : public CColumnItem {
public:
    CRowTotalItem();
    CRowTotalItem(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor, int hGrid = -1,
                  int vGrid = -1);
    const char* GetRuntimeClass() const override { return "CRowTotalItem"; }
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kRowTotal; }
    int GetPopupMenuId() const override { return 1001; }
    int GetGroup() const override;
    QString GetFormat() const override;
    void BuildCaptions() override;
    QString GetCaption(int index) override;
    QChar GetCaptionEndChar(int index) const override;
    int GetWidth() override;
    void InitPopupMenu(QMenu& menu) override;
    bool CanInsertAt(bool first, bool second) const override;
    void Delete() override;
    bool IsVisible() const override;

private:
    // Mutable so that const methods such as GetFormat can store into it.
    mutable QString format_;
};

// A plain report item, not a CColumnItem, so it has no title. It has one caption, the name of its
// field, whatever index is asked for.
class CColumnTotalItem : public CReportItem {
public:
    CColumnTotalItem(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor, int hGrid = -1,
                     int vGrid = -1);
    int GetItemType() const override { return kind::kColumnTotal; }
    int MeasureWidth(CPrinterDC& dc) override;
    // Nothing to prepare, as GetCaption reads the field name each time.
    void BuildCaptions() override {}
    QString GetCaption(int) override { return GetFieldName(); }
    QChar GetCaptionEndChar(int) const override { return {}; }
    void Delete() override;
    // Every part leads to the one caption, index 0.
    int MapPartIndex(int) const override { return 0; }
};

class CAcrossTitleBase : public CReportItem {
public:
    CAcrossTitleBase(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor, int hGrid,
                     int vGrid);
};

// The ACROSS title item: the underline under the ACROSS headings, across the whole report.
class CAcrossTitleItem : public CAcrossTitleBase {
public:
    using CAcrossTitleBase::CAcrossTitleBase;
    int GetItemType() const override { return kind::kAcrossTitle; }
};

// The pseudo-fields of the total and title items.
CZolField* RowTotalField();
CZolField* ColumnTotalField();
CZolField* AcrossTitleField();

}  // namespace zolva::painter
