// The text-line items: lines of text with field references edited in place (the page heading
// and footing here, the break texts on them), and the heading-lines writer they share.
#pragma once

#include <QString>

#include "painter/report_item.h"
#include "request/request_model.h"

namespace zolva::painter {

// Appends the quoted lines of the elements: adjacent texts joined by "<+0>", a field reference
// set off from following text by a blank, every line number up to the last written.
void WriteHeadingLines(QString& out, const request::CHeadingElementList& elements);

class CTextLinesItem : public CReportItem {
public:
    CTextLinesItem();
    CTextLinesItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                   int hGrid, int vGrid);
    ~CTextLinesItem() override;

    int MeasureWidth(CPrinterDC& dc) override;
    int GetWidth() override;
    QRegion MakeOutlineRgn() const override { return {}; }
    // The ground, then the item's lines of text one under another (no editor open on it).
    void DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin) override;
    bool IsTextLines() const override { return true; }
    bool CanEditText() const override;

    virtual void SetText(const QString& text) { text_ = text; }
    virtual QString GetBandCaption() const { return {}; }
    // Whether the lines are drawn centred in the part (HEADING CENTER, FOOTING CENTER).
    virtual bool CentresLines() const { return false; }
    const QString& text() const { return text_; }
    void SetConditionText(const QString& text) { condition_ = text; }
    const QString& conditionText() const { return condition_; }
    request::CHeadingElementList& elements() { return elements_; }
    const request::CHeadingElementList& elements() const { return elements_; }
    // Replaces the elements by copies of the given ones.
    void SetElements(const request::CHeadingElementList& elements);

protected:
    void SerializeText(CArchive& archive);
    QString text_;
    QString condition_;
    request::CHeadingElementList elements_;
};

class CPageTextItem : public CTextLinesItem {
public:
    using CTextLinesItem::CTextLinesItem;
    bool CanDelete() const override { return false; }
};

class CPageHeadItem : public CPageTextItem {
public:
    CPageHeadItem();
    CPageHeadItem(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor, int hGrid = -1,
                  int vGrid = -1);
    const char* GetRuntimeClass() const override { return "CPageHeadItem"; }
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kPageHead; }
    int GetPopupMenuId() const override { return 1011; }
    void InitPopupMenu(QMenu& menu) override;
    void WriteRequest(QString& out) override;
    QString GetBandCaption() const override { return QStringLiteral("Page Heading"); }
    bool CentresLines() const override;
};

class CPageFootItem : public CPageTextItem {
public:
    CPageFootItem();
    CPageFootItem(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor, int hGrid = -1,
                  int vGrid = -1);
    const char* GetRuntimeClass() const override { return "CPageFootItem"; }
    void Serialize(CArchive& archive) override;
    int GetItemType() const override { return kind::kPageFoot; }
    int GetPopupMenuId() const override { return 1012; }
    void InitPopupMenu(QMenu& menu) override;
    void WriteRequest(QString& out) override;
    QString GetBandCaption() const override { return QStringLiteral("Page Footing"); }
    bool CentresLines() const override;
};

}  // namespace zolva::painter
