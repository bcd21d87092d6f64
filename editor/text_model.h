// The text pane's model: caret and selection over a document store, and the editing operations
// (typing, line breaks, deletions, the clipboard, the one-level undo, words, the whole text).
#pragma once

#include "editor/document_store.h"
#include "editor/editor_limits.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::editor {

// A text position: 0-based line, and column in the line after tab expansion.
struct CTextPos {
    std::int32_t line = 0;
    std::int32_t column = 0;

    friend auto operator<=>(const CTextPos&, const CTextPos&) = default;
};

// The line with each tab replaced by blanks up to the next multiple of tabSize (>= 1).
std::string ExpandTabs(std::string_view line, int tabSize);

// The clipboard as the model sees it: text in the document's character set with lines joined by
// CR LF. Tests put a fake in place of the system clipboard.
class ClipboardText {
public:
    virtual ~ClipboardText() = default;
    virtual bool hasText() const = 0;
    // The text, or nothing when the clipboard holds none.
    virtual std::optional<std::string> text() const = 0;
    // False when the clipboard could not take it.
    virtual bool setText(std::string_view text) = 0;
};

// The system clipboard (QClipboard): the document's OEM bytes go out as Unicode text with CR LF
// line ends; text coming in has its line ends made CR LF.
ClipboardText& systemClipboard();

// What the model asks of its window: a beep, an error box, the busy pointer. The default beeps
// through the application and shows the box with the workbench's message box.
class TextModelHost {
public:
    virtual ~TextModelHost() = default;
    virtual void beep(unsigned type);
    virtual void errorBox(std::string_view text, std::string_view caption);
    virtual void setBusy(bool busy);
};

// The single-level undo record: one step of editing (a run of typed characters, deletes and
// backspaces, a cut, a paste, a replacement of lines) as the text that an undo puts back in
// place of the text that now lies between start and end, with the caret and the selection as
// they were before the step. Undoing makes the undone change the new record, so a second undo
// redoes it.
class CTempText {
public:
    // Nothing to undo.
    void Clear();
    bool isEmpty() const { return text.empty(); }

    // The text undo puts back, one entry a line (an empty text is one empty line); no entry:
    // nothing to undo.
    std::vector<std::string> text;
    CTextPos start;
    CTextPos end;
    CTextPos caretBefore;
    CTextPos selectionStartBefore;
    CTextPos selectionEndBefore;
    // A run of typing that the next character, delete or backspace at end extends.
    bool typing = false;
};

class TextModel {
public:
    // Null host or clipboard: the defaults (system beep and boxes, the system clipboard).
    explicit TextModel(TextModelHost* host = nullptr, ClipboardText* clipboard = nullptr);
    ~TextModel();
    TextModel(const TextModel&) = delete;
    TextModel& operator=(const TextModel&) = delete;

    TWpFile& document() { return *document_; }
    const TWpFile& document() const { return *document_; }
    CTempText& undoRecord() { return undo_; }
    const CTempText& undoRecord() const { return undo_; }
    void setClipboard(ClipboardText* clipboard);
    void setHost(TextModelHost* host);

    // Lines, 0-based.
    std::int32_t GetLineCount() const;
    // The line as stored (tabs kept); empty for a line that does not exist.
    std::string lineText(std::int32_t line) const;
    // The line as painted: tabs expanded.
    std::string expandedLine(std::int32_t line) const;
    // Length of the caret line as stored, -1 when there is none.
    std::int32_t GetCaretLineLength() const;

    // Caret and selection. The selection runs from start (the anchor) to end (the end that
    // moves), in either order; it is empty when they are equal.
    CTextPos caret() const { return caret_; }
    CTextPos selectionStart() const { return selStart_; }
    CTextPos selectionEnd() const { return selEnd_; }
    bool hasSelection() const { return selStart_ != selEnd_; }
    // Start and end in text order.
    CTextPos selectionFirst() const;
    CTextPos selectionLast() const;
    // start = anchor, end = caret = caret.
    void SetSelection(const CTextPos& caret, const CTextPos& anchor);
    // Moves the caret alone (the selection stays).
    void setCaret(const CTextPos& caret);
    // which 1: the start, 0: the end.
    void GetSelectionPoint(int which, CTextPos& out) const;
    // start = end = caret.
    void CollapseSelection();

    int tabSize() const { return tabSize_; }
    void SetTabSize(int size);
    bool isEditable() const { return editable_; }
    void EnableCaret(bool editable);
    bool insertMode() const { return insertMode_; }
    void setInsertMode(bool on);
    bool isModified() const { return modified_; }
    void setModified(bool modified);
    std::int32_t lastTypedLine() const { return lastTypedLine_; }

    // Typing one character code of the document's character set: 8 backspace, 13 line break,
    // anything else goes into the line. atRightEdge: the window has no room for another
    // character (an auto-sizing pane), so an ordinary character is refused with a beep.
    void OnChar(int character, bool atRightEdge = false);
    void DeleteSelection();
    void DeleteAtCaret();
    // Each answers true on success.
    bool Copy();
    bool Cut();
    bool Paste();
    // Replaces the selection by text inserted at the caret (not split at line ends); an empty
    // text pastes the clipboard instead.
    bool InsertText(std::string_view text);
    // Undoes the last step (typing, deleting, cutting, pasting, replacing lines) and puts the
    // caret and the selection back as they were before it; a second Undo redoes it.
    void Undo();
    bool CanUndo() const { return !undo_.isEmpty(); }
    // Forgets the undo record (a new text was loaded).
    void ClearUndo();
    // Replaces count lines from first (0-based; first may be the line count) by lines, as one
    // step that Undo takes back. The caret and the selection stay, moved onto the text when it
    // got shorter.
    void ReplaceLines(std::int32_t first, std::int32_t count, const std::vector<std::string>& lines);

    // Words: letters, digits and '_'.
    void SelectWord();
    std::string GetWord() const;
    // Columns from position to the next word stop in direction +1 (right) or -1 (left).
    std::int32_t WordOffset(const CTextPos& position, int direction) const;

    // The whole text: lines joined by CR LF, no CR LF after the last; never cut short.
    std::string GetText() const;
    // Replaces the document by the lines of text (ended by CR LF or the end of the text; a final
    // CR LF adds no line; an empty text gives one empty line) and resets the view state.
    void SetText(std::string_view text);
    // Caret, start and end to (0,0); the last typed line to 0.
    void ResetView();

    // Replaces line (0-based) by its tab-expanded form when the model is editable.
    void DetabLine(std::int32_t line);

private:
    struct Split {
        std::string head;
        std::string tail;
    };
    Split splitLine(std::int32_t line, std::int32_t column);
    bool refuseWhenDisplayOnly();
    bool selectionEndsLine() const;
    bool copyToClipboard();
    bool pasteFromClipboard(CTextPos at);
    // A position moved onto the text: an existing line (line 0 without lines), a column not
    // beyond the line's expanded length.
    CTextPos clampToText(CTextPos position) const;
    // The text from first to last (text order) as lines; the end lines are detabbed.
    std::vector<std::string> textBetween(CTextPos first, CTextPos last);
    // Takes the text from first to last out; the caret is not moved.
    void removeBetween(CTextPos first, CTextPos last);
    // Puts pieces (lines) in at position at and answers the position after them.
    CTextPos putPieces(CTextPos at, const std::vector<std::string>& pieces);
    // Replaces the text from first to last by pieces as a step of its own; answers the end of
    // the new text.
    CTextPos replaceAsStep(CTextPos first, CTextPos last, const std::vector<std::string>& pieces);
    // Starts a new undo step at start (nothing removed yet), remembering the caret and selection.
    void beginStep(CTextPos start, bool typing);
    // Starts a typing step at the caret unless the current one goes on there.
    void continueTyping();
    static bool findWord(std::string_view line, std::int32_t column, std::int32_t& start, std::int32_t& end);
    void errorBox(std::string_view text);

    std::unique_ptr<TWpFile> document_;
    CTempText undo_;
    TextModelHost defaultHost_;
    TextModelHost* host_ = nullptr;
    ClipboardText* clipboard_ = nullptr;
    CTextPos caret_;
    CTextPos selStart_;
    CTextPos selEnd_;
    int tabSize_ = kDefaultTabSize;
    bool modified_ = false;
    bool editable_ = true;
    bool insertMode_ = true;
    std::int32_t lastTypedLine_ = -1;
};

}  // namespace zolva::editor
