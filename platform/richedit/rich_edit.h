// The rich-text edit control over QTextEdit: every character carries one font record (in its
// QTextCharFormat), the content goes in and comes out as the blocks of text_block.h, and the
// control keeps its limits of lines and of characters a line, refusing with a beep what
// would pass them.
#pragma once

#include <QRect>
#include <QTextCharFormat>
#include <QTextEdit>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/richedit/text_block.h"

namespace zolva::richedit {

// What the control is created with.
struct CreateParams {
    QRect rect;            // in the parent's coordinates
    int maxLines = 57;     // lines the content may hold
    bool hScroll = false;  // scroll bars shown as needed, else never
    bool vScroll = false;
    bool visible = false;                               // shown at once
    FontRecord font;                                    // the font of plain text (face and point size)
    std::vector<std::uint8_t> initialText{kSeparator};  // a plain text block
};

// The control's state block, 696 bytes. The bytes its owners read and write: +12 the
// background colour (0x00BBGGRR, 32-bit); +36 a 16-bit word, non-zero while text is
// selected; +38, +40, +42, +44 16-bit words: the selection's first line, last line, first
// column and end column (lines and columns from 0, as lineText counts them; the end column
// is past the selection's last character). The other bytes are the control's own.
struct ControlState {
    static constexpr std::size_t kSize = 696;
    std::array<std::uint8_t, kSize> bytes{};

    std::uint32_t backColour() const { return dword(12); }
    void setBackColour(std::uint32_t colour);
    bool hasSelection() const { return word(36) != 0; }
    int firstLine() const { return word(38); }
    int lastLine() const { return word(40); }
    int firstColumn() const { return word(42); }
    int endColumn() const { return word(44); }
    void setWord(std::size_t offset, std::uint16_t value);

private:
    std::uint16_t word(std::size_t offset) const
    {
        return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    }
    std::uint32_t dword(std::size_t offset) const;
};

// The clipboard commands of clipboardCommand.
inline constexpr int kCutCommand = 628;
inline constexpr int kCopyCommand = 629;

class RichEditControl : public QTextEdit {
    Q_OBJECT
public:
    RichEditControl(const CreateParams& params, QWidget* parent);
    ~RichEditControl() override;

    // The content as a block: the plain layout while every character is in the plain-text
    // font, else the formatted layout.
    std::vector<std::uint8_t> contentBlock() const;
    // Replaces the content with the block's first size bytes, plain or formatted. Lines past
    // the line limit are dropped and characters past kMaxLineChars cut.
    void setContentBlock(std::span<const std::uint8_t> block, std::size_t size);

    ControlState state() const;
    // Applies the background colour of the block.
    void setState(const ControlState& state);

    // Insert at the caret, replacing the selection: plain text in the caret's font, or field
    // text, which takes the field style so that it comes back as a run of its own. False,
    // with a beep, when the result would pass the limits.
    bool insertPlainAtCaret(const QString& text);
    bool insertFieldAtCaret(const QString& text);
    // Gives the whole text, or the selection, the record's style (its field bit aside), size,
    // colour and face; each character keeps its field bit.
    void applyFontRecord(const FontRecord& font, bool wholeText);
    // The content's height in pixels.
    int contentHeight() const;
    // kCutCommand or kCopyCommand on the selection: 1 when done, 0 without a selection or
    // when a cut would join lines past the limits.
    int clipboardCommand(int command);
    // The clipboard's text pasted at the caret: 1 when pasted.
    int pasteClipboardText();
    // Draws the content at numerator / denominator of its size; the records keep their sizes.
    void setScaleFactor(int numerator, int denominator);
    // The text of a line (from 0); null when there is no such line.
    QString lineText(int line) const;

    int maxLines() const { return maxLines_; }
    const FontRecord& plainFont() const { return plainFont_; }
    // Sounds a beep; beepCount says how many sounded (for the owners' tests).
    void beep();
    int beepCount() const { return beeps_; }
    // Whether the last edit of a key, a paste or an insert was refused for the limits.
    bool lastEditRefused() const { return refused_; }
    // Grows by one with every change of the content or its fonts.
    std::uint64_t changeCount() const { return changes_; }

    // The record a character format carries (the plain-text font when it carries none), and
    // the character format that draws a record at the current scale.
    FontRecord recordOf(const QTextCharFormat& format) const;
    QTextCharFormat formatOf(const FontRecord& font) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // Whether pasted text may go in; an owner refuses text its content cannot hold.
    virtual bool acceptsPastedText(const QString& text);

private:
    // Runs an edit as one undo step; when the content then passes the limits the step is
    // undone, a beep sounds and the answer is false.
    template <typename Edit>
    bool guardedEdit(Edit&& edit);
    bool withinLimits() const;
    bool insertAtCaret(const QString& text, bool field);
    bool insertPasted(const QString& text);
    // The format typed or pasted text takes at the caret: the character's before it, as
    // plain text unless the caret stands inside a field reference.
    QTextCharFormat typingFormat() const;
    // Gives every character of [start, end) its record changed by change, at the scale.
    template <typename Change>
    void reformat(int start, int end, Change&& change);

    int maxLines_ = 57;
    FontRecord plainFont_;
    int scaleNumerator_ = 1;
    int scaleDenominator_ = 1;
    int beeps_ = 0;
    bool refused_ = false;
    bool inEdit_ = false;
    std::uint64_t changes_ = 0;
};

// The control's two calls by name: the line's text into the buffer, NUL-terminated and cut
// to the buffer, answering its length (-1 when there is no such line or no room); and the
// scale of the drawing.
int GETLINE(const RichEditControl& control, int line, std::span<char> buffer);
void SETSCALEFACTOR(RichEditControl& control, int numerator, int denominator);

}  // namespace zolva::richedit
