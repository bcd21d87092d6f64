// The break items of a BY column: subheads, subfoots, subtotals, recaps, under-line, skip-line
// and page-break, with their WHEN conditions and their request words.
#pragma once

#include <QString>

#include "painter/column_items.h"
#include "painter/text_items.h"

namespace zolva::painter {

// The condition text of an accepted WHEN expression: trimmed, a final ";" dropped, "WHEN " put
// in front unless it begins with the word; empty for an empty expression.
QString WhenConditionOf(const QString& expression);

// Base of the items that act at a break of a BY column. It ties an item to its column, shares the
// kind's style with it and writes the request frame: ON, the column's field name, the words a
// derived class gives in WriteBreakWords, then the condition. WriteBreakWords is pure, so only
// derived classes that supply it can be created.
class CBreakItem : public CTextLinesItem {
public:
    CBreakItem();
    CBreakItem(CByItem* owner, CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
               COLORREF backColor, int hGrid, int vGrid);
    ~CBreakItem() override;

    void Serialize(CArchive& archive) override;
    // TakeKindStyle and GiveKindStyle look up the column's record by this value, so a derived kind
    // returns its own.
    int GetItemType() const override { return kind::kBreak; }
    int GetPopupMenuId() const override { return 1006; }
    bool EditGrid() override;
    bool EditBackColor() override;
    CReportItem* GetOwner() const override;
    void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin) override;
    void InitPopupMenu(QMenu& menu) override;
    void WriteRequest(QString& out) override;

    // Null after Detach or when the item was made without a column, so test it before use.
    CByItem* byColumn() const { return owner_; }
    // The BY column forgets the item; its destructor then leaves the column alone.
    void Detach() { owner_ = nullptr; }
    // The kind's style of the BY column, taken before drawing and given back after an edit.
    void TakeKindStyle();
    void GiveKindStyle();
    // Accepted WHEN editing (flag 0) with its expression; any other flag changes nothing.
    void OnWhenEdited(int flag, const QString* expression);

protected:
    void SerializeBreak(CArchive& archive);
    // Writes the ON phrase, the words of the class and the WHEN clause.
    virtual void WriteBreakWords(QString& out) = 0;

private:
    // Not owned: the item reports its destruction to the column but does not delete it.
    CByItem* owner_ = nullptr;
};

// A heading of text lines. Its request words are SUBHEAD on one line and the heading lines after
// it; a change of font or text colour also goes to the column's record.
class CSubheadItem : public CBreakItem {
public:
    using CBreakItem::CBreakItem;
    const char* GetRuntimeClass() const override { return "CSubheadItem"; }
    int GetItemType() const override { return kind::kSubhead; }
    QString GetBandCaption() const override { return QStringLiteral("Subheading - ") + GetFieldName(); }
    void OnStyleChanged() override;

protected:
    void WriteBreakWords(QString& out) override;
};

// Works as CSubheadItem does, with SUBFOOT as its word and its own kind for the style record.
class CSubfootItem : public CBreakItem {
public:
    using CBreakItem::CBreakItem;
    const char* GetRuntimeClass() const override { return "CSubfootItem"; }
    int GetItemType() const override { return kind::kSubfoot; }
    QString GetBandCaption() const override { return QStringLiteral("Subfooting - ") + GetFieldName(); }
    void OnStyleChanged() override;

protected:
    void WriteBreakWords(QString& out) override;
};

// A total line written as SUBTOTAL or RECOMPUTE. While useDefaultText_ is set, ApplyDefaultText
// keeps its text in step with DefaultText. SetText with another text, OnTypedText or
// SetUseDefaultText(false) makes the text its own, and it then goes into the request in an AS
// phrase.
class CSubtotalItem : public CBreakItem {
public:
    using CBreakItem::CBreakItem;
    const char* GetRuntimeClass() const override { return "CSubtotalItem"; }
    int OnCommand(int command) override;
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kSubtotal; }
    int GetPopupMenuId() const override { return 1007; }
    QString GetBandCaption() const override;
    bool CanEditText() const override { return false; }
    void OnStyleChanged() override;
    void InitPopupMenu(QMenu& menu) override;
    void SetText(const QString& text) override;

    bool UsesDefaultText() const { return useDefaultText_ != 0; }
    void SetUseDefaultText(bool useDefault);
    bool multilines() const { return multilines_ != 0; }
    // Affects the request and the menu check, so unlike SetRecompute, which also changes the band
    // caption, it asks for no repaint.
    void SetMultilines(bool multilines) { multilines_ = multilines ? 1 : 0; }
    bool recompute() const { return recompute_ != 0; }
    void SetRecompute(bool recompute);
    QString DefaultText() const;
    // Has to run again after the canvas count behind DefaultText changes; it does nothing for an
    // item with its own text.
    void ApplyDefaultText();
    // The text typed in its pane: its own from now on.
    void OnTypedText(const QString& text);
    // The columns the canvas writer lets this subtotal carry (" NAME" each).
    QString carriedColumns;

protected:
    void WriteBreakWords(QString& out) override;

private:
    // A new subtotal starts on the default text.
    std::int16_t useDefaultText_ = 1;
    std::int16_t multilines_ = 0;
    // 0 writes SUBTOTAL, anything else RECOMPUTE.
    std::int16_t recompute_ = 0;
};

// Base of the break items that hold no text lines: it turns text editing off, while widths are
// still measured as CTextLinesItem does.
class CBreakOptionItem : public CBreakItem {
public:
    using CBreakItem::CBreakItem;
    int GetItemType() const override { return kind::kBreakOption; }
    int GetPopupMenuId() const override { return 1008; }
    bool IsTextLines() const override { return false; }
    bool CanEditText() const override { return false; }
    int MeasureWidth(CPrinterDC& dc) override { return CTextLinesItem::MeasureWidth(dc); }
};

// A recap joins two bases: the break item gives the column, style and request frame, and
// CColumnFormat the format written after the slash in RECAP NAME/format. Its editor methods
// combine their own check or call with the CBreakItem one.
class CRecapItem : public CBreakOptionItem, public CColumnFormat {
public:
    CRecapItem();
    CRecapItem(CByItem* owner, CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
               COLORREF backColor, int hGrid, int vGrid);
    const char* GetRuntimeClass() const override { return "CRecapItem"; }
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kRecap; }
    int GetPopupMenuId() const override { return 1009; }
    QString GetBandCaption() const override { return QStringLiteral("Recap - ") + GetFieldName(); }
    // The second argument is there for the overridden signature and is ignored.
    void SetFormat(const QString& format, bool = false) override { ApplyFormat(format); }
    QString GetFormat() const override { return format(); }
    void OnStyleChanged() override;
    void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin) override;
    void InitPopupMenu(QMenu& menu) override;
    bool HasOpenEditor() const override;
    bool CloseEditor() override;
    void ShowEditor(bool show) override;
    void SetField(CZolField* field) override;

protected:
    void WriteBreakWords(QString& out) override;
};

// Draws a rule in place of a caption. It goes straight to CReportItem, so the column's style
// record is not taken before drawing.
class CUnderlineItem : public CBreakOptionItem {
public:
    using CBreakOptionItem::CBreakOptionItem;
    const char* GetRuntimeClass() const override { return "CUnderlineItem"; }
    int GetItemType() const override { return kind::kUnderline; }
    bool HasOwnStyle() const override { return false; }
    QString GetBandCaption() const override { return QStringLiteral("Under-line - ") + GetFieldName(); }
    void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin) override;

protected:
    void WriteBreakWords(QString& out) override;
};

// Fills its band with diagonal hatching and uses neither the item's font nor its colours.
class CSkiplineItem : public CBreakOptionItem {
public:
    using CBreakOptionItem::CBreakOptionItem;
    const char* GetRuntimeClass() const override { return "CSkiplineItem"; }
    int GetItemType() const override { return kind::kSkipline; }
    bool HasOwnStyle() const override { return false; }
    QString GetBandCaption() const override { return QStringLiteral("Skip-line - ") + GetFieldName(); }
    void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin) override;

protected:
    void WriteBreakWords(QString& out) override;
};

// Fills its band with a dotted brush shared by the page-break items. The constructors and the
// destructor keep the count of users that decides how long the brush lives, so a new constructor
// has to count as well.
class CPagebreakItem : public CBreakOptionItem {
public:
    CPagebreakItem();
    CPagebreakItem(CByItem* owner, CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                   COLORREF backColor, int hGrid, int vGrid);
    ~CPagebreakItem() override;
    const char* GetRuntimeClass() const override { return "CPagebreakItem"; }
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kPagebreak; }
    int GetPopupMenuId() const override { return 1010; }
    bool HasOwnStyle() const override { return false; }
    QString GetBandCaption() const override { return QStringLiteral("Page-break - ") + GetFieldName(); }
    // Fixed, so the line height does not depend on the font.
    int GetLineHeight() override { return 8; }
    int GetAscent() override { return GetLineHeight(); }
    void InitPopupMenu(QMenu& menu) override;
    void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin) override;
    int OnCommand(int command) override;
    bool repage() const { return repage_ != 0; }
    // Adds REPAGE after PAGE-BREAK in the request; nothing is repainted, as the band is drawn the
    // same either way.
    void SetRepage(bool repage) { repage_ = repage ? 1 : 0; }
    // How many page-break items share the pattern brush now.
    static int PatternUsers();

protected:
    void WriteBreakWords(QString& out) override;

private:
    std::int16_t repage_ = 0;
};

}  // namespace zolva::painter
