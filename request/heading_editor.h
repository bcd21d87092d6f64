// The heading and footing text editor: a rich-text window that shows a heading's elements
// (field references in a font of their own, position marks turned into blanks and empty
// lines), gives back its text and elements, keeps its height fitted to the content and tells
// its owner through CHeadingEditorClient.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "platform/richedit/rich_edit.h"
#include "request/heading_block.h"
#include "request/request_model.h"

namespace zolva::request {

class CHeadingEditor;

// The owner of a heading editor. The base answers 0 to a resize and ignores changes; one
// shared object of it stands in for an owner that gave none.
class CHeadingEditorClient {
public:
    CHeadingEditorClient();
    virtual ~CHeadingEditorClient();
    // The editor's content wants another height. Both rectangles are in the parent's
    // coordinates; non-zero when the owner has sized the editor itself.
    virtual int OnEditorResized(CHeadingEditor* editor, const QRect& current, const QRect& wanted);
    // The text or its fonts changed.
    virtual void OnEditorChanged(CHeadingEditor* editor);

    static CHeadingEditorClient& Default();
};

class CHeadingEditor : public richedit::RichEditControl {
    Q_OBJECT
public:
    // style: the window style bits WS_HSCROLL, WS_VSCROLL and WS_VISIBLE are honoured; extra
    // is kept for the owner. The editor is a child of parent and goes with it.
    CHeadingEditor(QWidget* parent, const QRect& rect, std::uint32_t style, CHeadingEditorClient* client,
                   std::int16_t extra);
    ~CHeadingEditor() override;

    void SetOwner(CHeadingEditorClient* client);
    CHeadingEditorClient* GetOwner() const { return client_; }
    std::int16_t GetExtraWord() const { return extra_; }

    int LoadText(const QString* text, int ignored);
    // Replaces the content with the plain text (lines parted by CR LF); 0 without a text.
    int SetText(const QString* text);
    void SetHeadingItems(const CHeadingElementList& elements);
    // The text (lines joined by CR LF) and the elements of the content; the list's earlier
    // elements are deleted (the list owns them).
    void GetHeadingText(QString& text, CHeadingElementList& elements);
    // Inserts at the caret, as field text when the text holds a less-than sign; 1, or 0 when
    // the limits refused it.
    int InsertText(const QString& text);
    void ApplyFont(const LogFont& font, std::uint32_t colour);
    void ApplyFontToSelection(const LogFont& font, std::uint32_t colour);
    void SetBackColor(std::uint32_t colour);
    bool CanCut() const;
    bool CanCopy() const;
    bool CanPaste() const;
    int Cut();
    int Copy();
    int Paste();
    int GetContentHeight() const;
    void SetScaleFactor(int numerator, int denominator);
    // 1 and the field name when the selection is one field reference, else 0.
    int GetWordAtCaret(QString& name) const;
    // Fits the window's height to the content, through the owner when it takes care of it.
    void AdjustHeight();

    // The lines and line formats of the last conversion, and the font table.
    const QStringList& Lines() const { return lines_; }
    const std::vector<richedit::LineFormat>& LineFormats() const { return lineFormats_; }
    const std::vector<richedit::FontRecord>& Fonts() const { return fonts_; }
    int ScaleNumerator() const { return scaleNumerator_; }
    int ScaleDenominator() const { return scaleDenominator_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // A heading line cannot hold a double quote.
    bool acceptsPastedText(const QString& text) override;

private:
    void ApplyFontRecord(const LogFont& font, std::uint32_t colour, bool wholeText);
    void Changed();

    CHeadingEditorClient* client_;
    std::int16_t extra_;
    QStringList lines_;
    std::vector<richedit::LineFormat> lineFormats_;
    std::vector<richedit::FontRecord> fonts_;
    int scaleNumerator_ = 1;
    int scaleDenominator_ = 1;
};

}  // namespace zolva::request
