// The text-line items: lines of text with field references edited in place (the page heading
// and footing here, the break texts on them), and the heading-lines writer they share.
#pragma once

#include <QPointer>
#include <QString>

#include "painter/report_item.h"
#include "request/heading_editor.h"
#include "request/request_model.h"

namespace zolva::painter {

class CInPlaceTextPane;

// Appends the quoted lines of the elements: adjacent texts joined by "<+0>", a field reference
// set off from following text by a blank, every line number up to the last written.
void WriteHeadingLines(QString& out, const request::CHeadingElementList& elements);

// A text-line item is edited in place: while it is selected a heading pane lies over one of its
// parts, and what is typed there goes straight back into its text and line elements.
class CTextLinesItem : public CReportItem, public request::CHeadingEditorClient {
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
    bool CanCut() const override;
    bool CanCopy() const override;
    bool CanPaste() const override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    // The text goes in at the open pane's caret, as a field reference when it holds '<'.
    void InsertText(const QString& text) override;
    bool HasOpenEditor() const override;
    // Closes the pane; what was typed is in the item already.
    bool CloseEditor() override;
    // Loads the item's content into the open pane anew.
    void RefreshEditor() override;
    // The keyboard goes to the pane, moved onto the part first when it lies elsewhere.
    void OnEditorMouse(const CItemPart& part) override;
    // Selecting opens the pane (on the canvas's current part once the selection is done);
    // deselecting takes its content back and closes it.
    void SetSelected(bool selected, CItemPart* part = nullptr) override;
    // Puts the open pane (made when there is none) over the part; the pane.
    QWidget* GetEditorRect(CItemPart& part) override;
    // Puts the caption frame around the part's pane; the frame.
    QWidget* PlaceEditor(CItemPart& part) override;
    void ShowEditor(bool show) override;
    // The pane's content height, or -1 with no pane open.
    int EditorContentHeight() const;
    // Whether the layout pass puts the pane on this part of the item.
    bool WantsEditorOn(const CItemPart& part) const;
    CInPlaceTextPane* editorPane() const;

    // The pane tells of its size and text.
    int OnEditorResized(request::CHeadingEditor* editor, const QRect& current, const QRect& wanted) override;
    void OnEditorChanged(request::CHeadingEditor* editor) override;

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

private:
    int PartIndex(const CItemPart& part) const;
    // The part the pane belongs on: the canvas's current one when this is the current item.
    int WantedPart() const;
    void LoadPane();
    void DropPane();
    QPointer<CInPlaceTextPane> pane_;
    bool editing_ = false;
    int editedPart_ = 0;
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
