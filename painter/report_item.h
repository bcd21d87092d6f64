// The base of every item the report painter places on its layout canvas: its field, font,
// colours and grids, its captions and metrics in printer terms, its drawing at the zoom, and the
// virtual operations through which the canvas, the request writer and the clipboard use it.
#pragma once

#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "painter/item_captions.h"
#include "painter/printer_dc.h"

class QMenu;
class QPainter;
class QWidget;

namespace zolva::shell {
class CZolField;
}

namespace zolva::painter {

using shell::CZolField;
using COLORREF = std::uint32_t;  // 0x00BBGGRR

class CArchive;
class CReportCanvas;
class CReportItem;

inline constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr COLORREF kWhiteColor = RGB(255, 255, 255);

// Item kinds as GetItemType answers them.
namespace kind {
inline constexpr int kNone = -1;
inline constexpr int kAcross = 0;
inline constexpr int kBy = 1;
inline constexpr int kPrint = 3;
inline constexpr int kSum = 4;
inline constexpr int kRowTotal = 5;
inline constexpr int kColumnTotal = 6;
inline constexpr int kListCounter = 7;
inline constexpr int kAcrossTitle = 8;
inline constexpr int kRank = 9;
inline constexpr int kSubhead = 10;
inline constexpr int kSubtotal = 11;
inline constexpr int kSubfoot = 12;
inline constexpr int kPageHead = 13;
inline constexpr int kPageFoot = 14;
inline constexpr int kBreak = 15;
inline constexpr int kBreakOption = 16;
inline constexpr int kRecap = 17;
inline constexpr int kUnderline = 18;
inline constexpr int kSkipline = 19;
inline constexpr int kPagebreak = 20;
inline constexpr int kFor = 21;
}  // namespace kind

// Caption indexes of a drawn part beyond the three sample rows 0-2.
namespace caption {
inline constexpr int kSubtotalRow = -2;
inline constexpr int kTotalRow = -3;
inline constexpr int kTotalLabel = -4;
inline constexpr int kRule = -5;
}  // namespace caption

// One drawn part of an item, laid out by the canvas, which owns it.
struct CItemPart {
    CReportItem* owner = nullptr;
    int captionIndex = 0;
    QRect rect;
    QWidget* pane = nullptr;          // an in-place text pane on the part, if any
    QWidget* captionFrame = nullptr;  // its caption frame, if any
};

// The field of items built without one: empty name, format D12.2, type word 5.
CZolField* DefaultField();

class CReportItem {
public:
    // Flag bits: the vertical grid follows the report (1), the horizontal grid does (2); 4 and 8
    // belong to the canvas.
    enum : std::uint16_t { kFollowVGrid = 1, kFollowHGrid = 2, kNewItemFlags = 15 };

    // Re-created by class from an archive: the current canvas, the default field.
    CReportItem();
    CReportItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                int hGrid = -1, int vGrid = -1);
    CReportItem(const CReportItem& source);
    CReportItem& operator=(const CReportItem&) = delete;

    // 0-1
    virtual const char* GetRuntimeClass() const;
    virtual ~CReportItem();
    // 2
    virtual void Serialize(CArchive& archive);
    // 5-12
    virtual int MeasureWidth(CPrinterDC& dc);
    virtual bool EditGrid();
    virtual void Invalidate();
    virtual bool EditBackColor();
    virtual int GetLeftMargin() const { return printerWWidth_; }
    virtual int GetRightMargin() const { return printerWWidth_; }
    virtual int GetLeftExtension() const { return zoomedWWidth_; }
    virtual int GetRightExtension() const { return zoomedWWidth_; }
    // 13-22
    virtual QRegion MakeOutlineRgn() const;
    virtual int GetItemType() const { return kind::kNone; }
    virtual int GetGroup() const { return 1; }
    virtual bool IsColumn() const { return false; }
    virtual bool IsDataColumn() const { return false; }
    virtual bool IsAcross() const { return false; }
    virtual bool IsBy() const { return false; }
    virtual bool IsTextLines() const { return false; }
    virtual bool IsVerbColumn() const { return false; }
    virtual bool IsGridBottomSuppressed() const { return false; }
    // 23-34
    virtual void SetFormat(const QString& format, bool flag = false);
    virtual QString GetFormat() const;
    virtual bool HasOwnStyle() const { return true; }
    virtual void OnStyleChanged();
    virtual void ResetLayout();
    virtual void ReleaseSpareWindows();
    virtual CReportItem* GetOwner() const { return nullptr; }
    virtual void UpdateMetrics();
    virtual void BuildCaptions();
    virtual void SelectCaption(bool testData);
    virtual QString GetCaption(int index);
    virtual QChar GetCaptionEndChar(int index) const;
    // 35-40
    virtual void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin);
    virtual void Draw(QPainter& dc, const CItemPart& part, QPoint origin);
    virtual int GetWidth() { return width_; }
    virtual int GetLineHeight() { return lineHeight_; }
    virtual int GetAscent() { return ascent_; }
    virtual int GetBlankWidth() { return blankWidth_; }
    // 41-44
    virtual int GetPopupMenuId() const { return 1000; }
    virtual void InitPopupMenu(QMenu& menu);
    // The command's menu state (bits 0-1: 0 enabled, 1 grayed, 2 disabled; 8 checked) and its
    // handling, 1 when handled; what an item does not answer goes on to the canvas.
    virtual int GetCommandState(int command);
    virtual int OnCommand(int command);
    // 45-58
    virtual bool CanDelete() const { return GetItemType() != kind::kNone; }
    virtual bool CanInsertAt(bool atStart, bool inGroup) const;
    virtual bool CanCut() const { return false; }
    virtual bool CanCopy() const { return false; }
    virtual bool CanPaste() const { return false; }
    virtual bool CanEditText() const { return false; }
    virtual void Cut() {}
    virtual void Copy() {}
    virtual void Paste() {}
    virtual void Delete();
    virtual bool HasOpenEditor() const { return false; }
    virtual bool CloseEditor() { return true; }
    virtual void RefreshEditor() {}
    virtual void InsertText(const QString& text);
    // 59-67
    virtual void PrepareDC(QPainter& dc);
    virtual int GetColumnNumber() const { return 0; }
    virtual QString GetFieldName() const;
    virtual bool IsVisible() const { return true; }
    virtual void OnEditorMouse(const CItemPart& part);
    virtual CReportItem* GetFirstBreakItem() const { return nullptr; }
    virtual void Refresh();
    virtual void WriteRequest(QString& out);
    virtual const CReportItem* GetTitleOwner() const { return this; }
    // 68-76
    virtual void SetSelected(bool selected, CItemPart* part = nullptr);
    virtual void OnEditorActivate() {}
    virtual void OnEditorDeactivate() {}
    virtual int MapPartIndex(int index) const { return index; }
    virtual QWidget* GetEditorRect(CItemPart& part);
    virtual QWidget* PlaceEditor(CItemPart& part);
    virtual void ShowEditor(bool show);
    virtual void SetField(CZolField* field);
    virtual void InsertResourceText(int commandId);

    // Flags and grids.
    void ToggleFlag(std::uint16_t mask);
    std::uint16_t flags() const { return flags_; }
    void SetFlags(std::uint16_t flags) { flags_ = flags; }
    int GetHGrid() const;
    int GetVGrid() const;
    int GetOwnHGrid() const { return hGrid_; }
    int GetOwnVGrid() const { return vGrid_; }
    void SetOwnHGrid(int grid) { hGrid_ = static_cast<std::int16_t>(grid); }
    void SetOwnVGrid(int grid) { vGrid_ = static_cast<std::int16_t>(grid); }
    COLORREF GetBackColor() const { return backColor_; }
    void SetBackColor(COLORREF color) { backColor_ = color; }
    COLORREF GetTextColor() const { return textColor_; }
    void SetTextColor(COLORREF color) { textColor_ = color; }
    const LOGFONT& GetFont() const { return font_; }
    void SetFont(const LOGFONT& font) { font_ = font; }
    const LOGFONT& GetScreenFont() const { return screenFont_; }

    CReportCanvas* canvas() const { return canvas_; }
    CZolField* field() const { return field_; }
    bool IsSelected() const { return selected_; }
    bool IsNumericDisplay() const;
    // The item stands for a field that a paste could not find.
    bool IsMissing() const { return missing_; }
    void SetMissing(bool missing) { missing_ = missing; }
    bool IsLoaded() const { return loaded_; }

    const CaptionTriple& FieldNameCaptionTriple() const { return fieldCaptions_; }
    const CaptionTriple& TestDataCaptionTriple() const { return testCaptions_; }
    bool ShowsTestCaptions() const { return current_ == &testCaptions_; }

    QRegion& region() { return region_; }
    const QRegion& region() const { return region_; }
    std::vector<CItemPart*>& parts() { return parts_; }
    std::vector<QWidget*>& spareWindows() { return spareWindows_; }
    int zoomedWWidth() const { return zoomedWWidth_; }
    int printerWWidth() const { return printerWWidth_; }
    int layoutSlot() const { return layoutSlot_; }
    void SetLayoutSlot(int slot) { layoutSlot_ = static_cast<std::int16_t>(slot); }
    int layoutWord() const { return layoutWord_; }
    void SetLayoutWord(int word) { layoutWord_ = static_cast<std::int16_t>(word); }
    int columnNumber() const { return columnNumber_; }

    // The item font chooser; OnStyleChanged on OK.
    bool EditFont();
    void InvalidateRegion();
    void InvalidateOutline();

protected:
    // The serialised blocks of the items.
    void SerializeBase(CArchive& archive);
    void SerializePartial(CArchive& archive);
    // The font and the screen font, the W and blank widths, line height and ascent.
    void RebuildFonts();
    void SetCanvas(CReportCanvas* canvas) { canvas_ = canvas; }
    void SetFieldOnly(CZolField* field) { field_ = field; }
    void SetWidth(int width) { width_ = static_cast<std::int16_t>(width); }
    CaptionTriple& fieldCaptions() { return fieldCaptions_; }
    CaptionTriple& testCaptions() { return testCaptions_; }
    // The text of one drawn caption with its end character, clipped to the part.
    void DrawPartText(QPainter& dc, const CItemPart& part, QPoint origin, const QString& text);

    std::uint16_t flags_ = kNewItemFlags;
    std::int16_t hGrid_ = -1;
    std::int16_t vGrid_ = -1;
    COLORREF backColor_ = kWhiteColor;
    COLORREF textColor_ = 0;
    LOGFONT font_;
    LOGFONT screenFont_;
    // The field and flag word read by SerializeBase, until the reader binds them.
    CZolField* readField_ = nullptr;
    std::int16_t blankWidth_ = 0;
    std::int16_t zoomedWWidth_ = 0;
    std::int16_t printerWWidth_ = 0;
    bool loaded_ = false;

private:
    void InitItem();

    CReportCanvas* canvas_ = nullptr;
    CZolField* field_ = nullptr;
    CaptionTriple fieldCaptions_;
    CaptionTriple testCaptions_;
    const CaptionTriple* current_ = &fieldCaptions_;
    bool selected_ = false;
    bool missing_ = false;
    QRegion region_;
    std::int16_t layoutSlot_ = -1;
    std::int16_t layoutWord_ = 0;
    std::int16_t width_ = 0;
    std::int16_t lineHeight_ = 0;
    std::int16_t ascent_ = 0;
    std::int16_t columnNumber_ = -1;
    std::vector<CItemPart*> parts_;
    std::vector<QWidget*> spareWindows_;
};

// The colour of a COLORREF for QPainter.
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);

}  // namespace zolva::painter
