// The text pane's model: the editing operations on a document store, the undo record and the
// clipboard text.
#include "editor/text_model.h"

#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <algorithm>
#include <cctype>
#include <vector>

namespace zolva::editor {

// Edits a document store that numbers its lines from 1, while the model's positions count lines
// from 0 and columns with tabs expanded; lines are therefore detabbed before they are cut. Typing
// and single deletes extend one undo step for as long as the caret stays at its end, whereas cut,
// paste, inserted text, replaced lines and Undo go through replaceAsStep as closed steps. A step
// holds the range its new text occupies and the text that stood there before. That makes undoing a
// swap of the two, and a second Undo a redo.
std::string ExpandTabs(std::string_view line, int tabSize)
{
    const auto size = static_cast<std::size_t>(std::max(tabSize, 1));
    if (line.find('\t') == std::string_view::npos) {
        return std::string(line);
    }
    std::string out;
    out.reserve(line.size() + 4 * size);
    for (const char c : line) {
        if (c == '\t') {
            // Pads to the next tab stop: with size 4, a tab after two characters adds 2 blanks,
            // and one already at a stop adds 4.
            out.append(size - out.size() % size, ' ');
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// The system clipboard. The document holds OEM bytes; the clipboard holds Unicode text.
class QtClipboardText final : public ClipboardText {
public:
    bool hasText() const override
    {
        const QClipboard* clipboard = systemBoard();
        return clipboard != nullptr && clipboard->mimeData() != nullptr && clipboard->mimeData()->hasText();
    }

    std::optional<std::string> text() const override
    {
        if (!hasText()) {
            return std::nullopt;
        }
        const std::string oem = zolva::win::utf8ToOem(systemBoard()->text().toStdString());
        // Text from other programs ends its lines with LF alone.
        std::string out;
        out.reserve(oem.size() + oem.size() / 16);
        for (std::size_t i = 0; i < oem.size(); ++i) {
            // The look back is into the source, so a\nb gains a CR while a\r\nb stays as it is.
            if (oem[i] == '\n' && (i == 0 || oem[i - 1] != '\r')) {
                out += '\r';
            }
            out += oem[i];
        }
        return out;
    }

    bool setText(std::string_view text) override
    {
        QClipboard* clipboard = systemBoard();
        if (clipboard == nullptr) {
            return false;
        }
        clipboard->setText(QString::fromStdString(zolva::win::oemToUtf8(text)));
        return true;
    }

private:
    // Null when the process runs without a GUI application, for instance under a plain
    // QCoreApplication; the methods above then report no text or failure.
    static QClipboard* systemBoard()
    {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? QGuiApplication::clipboard()
                                                                                       : nullptr;
    }
};

bool isWordChar(char c)
{
    // The character functions take unsigned char values; a negative char, as OEM bytes above 127
    // can be, would be undefined behaviour.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '_';
}

// The underscore counts as punctuation here but as a word character in isWordChar: in a_b
// WordOffset sees a separator, while SelectWord takes all three characters.
bool isSeparator(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isspace(u) != 0 || std::ispunct(u) != 0 || std::iscntrl(u) != 0;
}

// The pieces of text between CR LF pairs (a text without any gives one piece); a NUL ends it.
std::vector<std::string> splitAtCrLf(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t crlf = text.find(kLineEnd, start);
        if (crlf == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, crlf - start));
        start = crlf + 2;
    }
}

// Out-of-range starts are pulled into the string, so substr cannot throw. A negative count means
// up to the end, so a caller with a computed length has to keep it from going below 0.
std::string_view clampedSubstr(std::string_view s, std::int32_t from, std::int32_t count = -1)
{
    const auto begin = std::min(static_cast<std::size_t>(std::max(from, 0)), s.size());
    if (count < 0) {
        return s.substr(begin);
    }
    return s.substr(begin, static_cast<std::size_t>(count));
}

}  // namespace

ClipboardText& systemClipboard()
{
    static QtClipboardText clipboard;
    return clipboard;
}

void TextModelHost::beep(unsigned)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::beep();
    }
}

void TextModelHost::errorBox(std::string_view text, std::string_view caption)
{
    // The lengths are passed along because a string_view need not end in a NUL.
    zolva::ui::messageBox(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), zolva::ui::MB_OK,
                          QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
}

// Qt keeps override cursors on a stack, so each call with true needs one with false, on the
// failing paths as well.
void TextModelHost::setBusy(bool busy)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    if (busy) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

void CTempText::Clear()
{
    text.clear();
    start = end = caretBefore = selectionStartBefore = selectionEndBefore = {};
    typing = false;
}

TextModel::TextModel(TextModelHost* host, ClipboardText* clipboard)
    : document_(std::make_unique<TWpFile>()),
      host_(host != nullptr ? host : &defaultHost_),
      clipboard_(clipboard != nullptr ? clipboard : &systemClipboard())
{
    document_->Load({}, false);
}

TextModel::~TextModel() = default;

// The pointer is kept without ownership, so the object must outlive its use here; null goes back
// to the system clipboard.
void TextModel::setClipboard(ClipboardText* clipboard)
{
    clipboard_ = clipboard != nullptr ? clipboard : &systemClipboard();
}

void TextModel::setHost(TextModelHost* host)
{
    host_ = host != nullptr ? host : &defaultHost_;
}

std::int32_t TextModel::GetLineCount() const
{
    return document_->GetLineCount();
}

// A missing line reads as an empty one; a caller that must tell them apart compares with
// GetLineCount first.
std::string TextModel::lineText(std::int32_t line) const
{
    const std::string* text = document_->GetLineAt(TWpFile::CursorFromIndex(line, GetLineCount()));
    return text != nullptr ? *text : std::string();
}

std::string TextModel::expandedLine(std::int32_t line) const
{
    return ExpandTabs(lineText(line), tabSize_);
}

// Counts the stored bytes with tabs unexpanded, so it can be less than the line's last column; -1
// means the caret's line does not exist.
std::int32_t TextModel::GetCaretLineLength() const
{
    const std::string* text = document_->GetLineAt(TWpFile::CursorFromIndex(caret_.line, GetLineCount()));
    return text != nullptr ? static_cast<std::int32_t>(text->size()) : -1;
}

// selStart_ is the anchor and selEnd_ the caret end, so after a backward selection selStart_ is
// the later one. Edits work on this ordered pair.
CTextPos TextModel::selectionFirst() const
{
    return std::min(selStart_, selEnd_);
}

CTextPos TextModel::selectionLast() const
{
    return std::max(selStart_, selEnd_);
}

void TextModel::SetSelection(const CTextPos& caret, const CTextPos& anchor)
{
    selStart_ = anchor;
    selEnd_ = caret;
    caret_ = caret;
}

void TextModel::setCaret(const CTextPos& caret)
{
    caret_ = caret;
}

void TextModel::GetSelectionPoint(int which, CTextPos& out) const
{
    out = which == 1 ? selStart_ : selEnd_;
}

void TextModel::CollapseSelection()
{
    selStart_ = caret_;
    selEnd_ = caret_;
}

void TextModel::SetTabSize(int size)
{
    // OnChar divides by the tab size, so it must not become 0.
    tabSize_ = std::max(size, 1);
}

void TextModel::EnableCaret(bool editable)
{
    editable_ = editable;
}

void TextModel::setInsertMode(bool on)
{
    insertMode_ = on;
}

void TextModel::setModified(bool modified)
{
    modified_ = modified;
}

// Afterwards a column is also an index into the stored line. The change goes neither into the undo
// record nor into modified_, and a display-only text keeps its tabs.
void TextModel::DetabLine(std::int32_t line)
{
    if (!editable_) {
        return;
    }
    const std::int32_t cursor = TWpFile::CursorFromIndex(line, GetLineCount());
    const std::string* text = document_->GetLineAt(cursor);
    if (text != nullptr && text->find('\t') != std::string::npos) {
        document_->ReplaceLine(cursor, ExpandTabs(*text, tabSize_));
    }
}

// Both parts come from the expanded line. A column past its end gives the whole line and an empty
// tail, without padding; a missing line gives two empty parts.
TextModel::Split TextModel::splitLine(std::int32_t line, std::int32_t column)
{
    const std::string text = expandedLine(line);
    return {std::string(clampedSubstr(text, 0, std::max(column, 0))), std::string(clampedSubstr(text, column))};
}

// True means refused, and the beep has then been given, so callers just return.
bool TextModel::refuseWhenDisplayOnly()
{
    if (editable_) {
        return false;
    }
    host_->beep(kBeepNotEditable);
    return true;
}

void TextModel::errorBox(std::string_view text)
{
    host_->errorBox(text, kModelErrorCaption);
}

// Puts text in place of line (0-based), or appends it when the line does not exist.
static void putLine(TWpFile& document, std::int32_t line, std::string text)
{
    // The cursor is the store's number counted from 1, with 0 for a line that does not exist.
    const std::int32_t cursor = TWpFile::CursorFromIndex(line, document.GetLineCount());
    if (cursor != 0) {
        document.ReplaceLine(cursor, std::move(text));
    } else {
        document.AppendLine(std::move(text));
    }
}

CTextPos TextModel::clampToText(CTextPos position) const
{
    const std::int32_t count = GetLineCount();
    if (count == 0) {
        return {};
    }
    position.line = std::clamp(position.line, 0, count - 1);
    position.column = std::clamp(position.column, 0, static_cast<std::int32_t>(expandedLine(position.line).size()));
    return position;
}

// Must run before the edit moves the caret or the selection, as it saves both for Undo. The step
// starts as an empty range with one empty piece; the caller fills in the removed text and moves
// the end.
void TextModel::beginStep(CTextPos start, bool typing)
{
    undo_.text.assign(1, std::string());
    undo_.start = undo_.end = start;
    undo_.caretBefore = caret_;
    undo_.selectionStartBefore = selStart_;
    undo_.selectionEndBefore = selEnd_;
    undo_.typing = typing;
}

void TextModel::continueTyping()
{
    // Moving the caret away from the step's end, or a closed step made by replaceAsStep, starts a
    // new step, so a run of typing is undone as one while separate places are not.
    if (undo_.typing && !undo_.isEmpty() && caret_ == undo_.end) {
        return;
    }
    beginStep(clampToText(caret_), true);
}

// Handles backspace (8), Enter (13) and tab (9) apart from other characters. A selection is
// deleted first; for backspace that is the whole job. The other keys then go on within the same
// step.
void TextModel::OnChar(int character, bool atRightEdge)
{
    if (caret_.line != lastTypedLine_) {
        DetabLine(caret_.line);
        lastTypedLine_ = caret_.line;
    }
    bool selectionDeleted = false;
    if (hasSelection()) {
        if (refuseWhenDisplayOnly()) {
            return;
        }
        // Typing over a selection is one step with the characters typed after it.
        const CTextPos first = clampToText(selectionFirst());
        const CTextPos last = clampToText(selectionLast());
        beginStep(first, true);
        // The text has to be recorded before removeBetween takes it out of the document.
        undo_.text = textBetween(first, last);
        removeBetween(first, last);
        caret_ = selStart_ = selEnd_ = first;
        modified_ = true;
        selectionDeleted = true;
        if (character == 8) {
            return;
        }
    }
    const std::int32_t lineCount = GetLineCount();
    const bool lineExists = caret_.line >= 0 && caret_.line < lineCount;
    // Taken after the detabbing and the deletion above, since both can change the line and the
    // caret.
    Split parts = splitLine(caret_.line, caret_.column);

    if (character == 8) {
        if (refuseWhenDisplayOnly()) {
            return;
        }
        // Nothing lies before the caret: the line is missing, the caret is at the start of the
        // text, or it stands beyond column 0 on an empty line.
        if (!lineExists || (caret_.column == 0 && caret_.line == 0) || (caret_.column > 0 && parts.head.empty())) {
            return;
        }
        continueTyping();
        // Inside the step's own text the step shrinks; before it, the removed text is recorded.
        const bool insideStep = undo_.start < undo_.end;
        if (caret_.column > 0) {
            const char removed = parts.head.back();
            parts.head.pop_back();
            putLine(*document_, caret_.line, parts.head + parts.tail);
            // Taken from the head's length because the caret may have stood past the line's end.
            caret_.column = static_cast<std::int32_t>(parts.head.size());
            if (!insideStep) {
                undo_.text.front().insert(0, 1, removed);
            }
        } else {
            const std::string previous = lineText(caret_.line - 1);
            const std::string joined = previous + lineText(caret_.line);
            document_->ReplaceLine(caret_.line, joined);
            document_->DeleteLine(caret_.line + 1);
            caret_ = {caret_.line - 1, static_cast<std::int32_t>(previous.size())};
            if (!insideStep) {
                // An empty piece at the front stands for the line break just removed.
                undo_.text.insert(undo_.text.begin(), std::string());
            }
        }
        if (!insideStep) {
            undo_.start = caret_;
        }
        undo_.end = caret_;
        modified_ = true;
        selStart_ = selEnd_ = caret_;
        return;
    }

    if (character == 13) {
        // In overwrite mode Enter leaves the text alone and moves the caret to the start of the
        // next line.
        if (insertMode_) {
            if (refuseWhenDisplayOnly()) {
                return;
            }
            if (!selectionDeleted) {
                continueTyping();
            }
            // At column 0 the head would be empty, so a blank line put before the caret's line
            // does the same without rewriting it.
            if (caret_.column > 0 && lineExists) {
                document_->ReplaceLine(caret_.line + 1, std::move(parts.head));
                document_->InsertLineAfter(caret_.line + 1, std::move(parts.tail));
            } else if (lineExists) {
                document_->InsertLineBefore(caret_.line + 1, std::string());
            } else {
                document_->AppendLine(std::string());
            }
            caret_ = {caret_.line + 1, 0};
            undo_.end = caret_;
            modified_ = true;
        } else if (lineExists) {
            caret_ = {caret_.line + 1, 0};
        }
        selStart_ = selEnd_ = caret_;
        return;
    }

    // The order gives a single beep: at the right edge the display-only check is not reached.
    // Backspace and Enter were dealt with above, so the edge does not stop them.
    if (atRightEdge || refuseWhenDisplayOnly()) {
        if (atRightEdge) {
            host_->beep(kBeepNotEditable);
        }
        return;
    }
    if (!selectionDeleted) {
        continueTyping();
    }
    // Typing xy over the start of abc records ab while the step's range grows to two columns, so
    // Undo puts ab where xy stands. At the line's end nothing is typed over.
    if (!insertMode_ && !parts.tail.empty()) {
        // The character typed over lies just after the step's text: it is recorded.
        undo_.text.back() += parts.tail.front();
        parts.tail.erase(0, 1);
    }
    putLine(*document_, lineExists ? caret_.line : GetLineCount(),
            parts.head + static_cast<char>(character) + parts.tail);
    // The character opened a new last line. The step began at a position clamped to the text that
    // existed then, so its range is moved to the new line.
    if (!lineExists) {
        caret_.line = GetLineCount() - 1;
        undo_.start = undo_.end = {caret_.line, 0};
    }
    // Counted from the head, since a caret past the line's end has its character put directly
    // after the text: with abc and column 9 it ends at 4.
    caret_.column = static_cast<std::int32_t>(parts.head.size()) + 1;
    if (character == 9) {
        DetabLine(caret_.line);
        // Rounds up to the stop that DetabLine filled to: with size 4, a tab after 2 characters
        // gives 4 * ((3 + 3) / 4) = 4, and after 4 characters 8.
        caret_.column = tabSize_ * ((caret_.column + tabSize_ - 1) / tabSize_);
    }
    undo_.end = caret_;
    modified_ = true;
    selStart_ = selEnd_ = caret_;
}

void TextModel::DeleteSelection()
{
    if (!hasSelection()) {
        return;
    }
    if (refuseWhenDisplayOnly()) {
        return;
    }
    const CTextPos first = selectionFirst();
    const CTextPos last = selectionLast();
    selStart_ = first;
    selEnd_ = last;
    const std::int32_t lineCount = GetLineCount();
    // Checked before anything is recorded or removed, so a selection outside the text leaves both
    // the document and the undo record as they were.
    if (first.line < 0 || last.line >= lineCount) {
        errorBox(kDeleteFailedText);
        return;
    }
    // Deletes that follow at the same place go into the same step.
    beginStep(first, true);
    undo_.text = textBetween(first, last);
    removeBetween(first, last);
    caret_ = selStart_ = selEnd_ = first;
    modified_ = true;
}

// Gives one piece per line touched: from column 2 of abcd, over ef, to column 1 of ghi the pieces
// are cd, ef and g. Joining them with line breaks restores the stretch, which is the form
// putPieces takes back.
std::vector<std::string> TextModel::textBetween(CTextPos first, CTextPos last)
{
    // The text holds exactly what lies between the two, so that undoing a deletion puts back
    // no more than was deleted; the clipboard adds the line break of a selection that ends at
    // the end of its line (copyToClipboard).
    std::vector<std::string> pieces;
    DetabLine(last.line);
    const std::string endLine = expandedLine(last.line);
    if (first.line == last.line) {
        // The lower limit of 0 matters because clampedSubstr reads a negative count as the rest of
        // the line.
        pieces.emplace_back(clampedSubstr(endLine, first.column, std::max(last.column - first.column, 0)));
        return pieces;
    }
    DetabLine(first.line);
    pieces.emplace_back(clampedSubstr(expandedLine(first.line), first.column));
    for (std::int32_t line = first.line + 1; line < last.line; ++line) {
        pieces.push_back(lineText(line));
    }
    pieces.emplace_back(clampedSubstr(endLine, 0, last.column));
    return pieces;
}

void TextModel::removeBetween(CTextPos first, CTextPos last)
{
    DetabLine(last.line);
    // Head and tail are copied before the loop, which deletes or shifts the lines they come from.
    const std::string tail(clampedSubstr(expandedLine(last.line), last.column));
    DetabLine(first.line);
    const std::string head(clampedSubstr(expandedLine(first.line), 0, first.column));
    for (std::int32_t k = first.line; k < last.line; ++k) {
        document_->DeleteLine(first.line + 1);
    }
    if (document_->GetLineAt(TWpFile::CursorFromIndex(first.line, GetLineCount())) == nullptr) {
        errorBox(kDeleteFailedAfterText);
        return;
    }
    document_->ReplaceLine(first.line + 1, head + tail);
}

// Answers the position just after the inserted text, which becomes the step's end. Putting x and y
// at column 2 of abcd gives abx and ycd, and the answer is column 1 of the second line.
CTextPos TextModel::putPieces(CTextPos at, const std::vector<std::string>& pieces)
{
    DetabLine(at.line);
    const Split parts = splitLine(at.line, at.column);
    const bool lineExists = at.line >= 0 && at.line < GetLineCount();
    if (!lineExists) {
        // A missing line means appending, so the position moves to the line that putLine is about
        // to add.
        at = {GetLineCount(), 0};
    }
    const std::string& firstPiece = pieces.empty() ? std::string() : pieces.front();
    if (pieces.size() <= 1) {
        putLine(*document_, at.line, parts.head + firstPiece + parts.tail);
        return {at.line, static_cast<std::int32_t>(parts.head.size() + firstPiece.size())};
    }
    putLine(*document_, at.line, parts.head + firstPiece);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const bool lastPiece = i + 1 == pieces.size();
        // at.line + i is the store's number of the line written last, so the pieces follow one
        // another; the final one carries the text that stood after the insertion point.
        document_->InsertLineAfter(at.line + static_cast<std::int32_t>(i),
                                   lastPiece ? pieces[i] + parts.tail : pieces[i]);
    }
    return {at.line + static_cast<std::int32_t>(pieces.size()) - 1, static_cast<std::int32_t>(pieces.back().size())};
}

// The common path of the closed steps. It leaves caret and selection alone, having saved them in
// beginStep, so callers set them afterwards. It does not ask whether the text is editable.
CTextPos TextModel::replaceAsStep(CTextPos first, CTextPos last, const std::vector<std::string>& pieces)
{
    first = clampToText(first);
    last = clampToText(last);
    beginStep(first, false);
    // A text without lines has nothing to record or remove; putPieces then appends its first line.
    if (GetLineCount() > 0) {
        undo_.text = textBetween(first, last);
        removeBetween(first, last);
    }
    undo_.end = putPieces(first, pieces);
    modified_ = true;
    return undo_.end;
}

// Removes the character at the caret, or at the line's end the break to the next line. The caret
// stays put, so repeated deletes join one step: two at column 1 of abc record bc.
void TextModel::DeleteAtCaret()
{
    if (refuseWhenDisplayOnly()) {
        return;
    }
    DetabLine(caret_.line);
    const std::int32_t cursor = TWpFile::CursorFromIndex(caret_.line, GetLineCount());
    const std::string* text = document_->GetLineAt(cursor);
    if (text == nullptr) {
        return;
    }
    std::string line = *text;
    const bool removesCharacter = caret_.column >= 0 && caret_.column < static_cast<std::int32_t>(line.size());
    // At the end of the last line there is no following line to join.
    if (!removesCharacter && cursor >= GetLineCount()) {
        return;
    }
    // The removed character or line break lies just after the step's text.
    continueTyping();
    if (removesCharacter) {
        undo_.text.back() += line[static_cast<std::size_t>(caret_.column)];
        line.erase(static_cast<std::size_t>(caret_.column), 1);
        document_->ReplaceLine(cursor, std::move(line));
    } else {
        // The new empty piece records the line break; characters deleted after it are added to
        // that piece.
        undo_.text.emplace_back();
        line += lineText(caret_.line + 1);
        document_->ReplaceLine(cursor, std::move(line));
        document_->DeleteLine(cursor + 1);
    }
    modified_ = true;
}

bool TextModel::selectionEndsLine() const
{
    const CTextPos last = selectionLast();
    return last.column >= static_cast<std::int32_t>(expandedLine(last.line).size());
}

bool TextModel::copyToClipboard()
{
    // Copy leaves the undo record alone: an undo after a copy takes back the last edit.
    if (!hasSelection()) {
        return false;
    }
    const std::vector<std::string> pieces = textBetween(selectionFirst(), selectionLast());
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            text += kLineEnd;
        }
        text += pieces[i];
    }
    // A selection to the end of its last line takes that line's break as well.
    if (selectionEndsLine()) {
        text += kLineEnd;
    }
    return clipboard_->setText(text);
}

// Works on a display-only text too, as nothing is changed.
bool TextModel::Copy()
{
    if (!hasSelection()) {
        return false;
    }
    host_->setBusy(true);
    const bool done = copyToClipboard();
    host_->setBusy(false);
    return done;
}

bool TextModel::Cut()
{
    if (refuseWhenDisplayOnly() || !hasSelection()) {
        return false;
    }
    host_->setBusy(true);
    const bool done = copyToClipboard();
    // The text is removed just when the clipboard has taken it, so a failed copy loses nothing.
    if (done) {
        const CTextPos first = selectionFirst();
        const CTextPos last = selectionLast();
        if (first.line < 0 || last.line >= GetLineCount()) {
            errorBox(kDeleteFailedText);
        } else {
            // One empty piece in place of the selection is a deletion. Caret and selection are set
            // afterwards, so the step still holds the old ones for Undo.
            replaceAsStep(first, last, {std::string()});
            caret_ = selStart_ = selEnd_ = first;
        }
    }
    host_->setBusy(false);
    return done;
}

bool TextModel::Paste()
{
    if (!clipboard_->hasText()) {
        return false;
    }
    return InsertText({});
}

bool TextModel::InsertText(std::string_view text)
{
    if (refuseWhenDisplayOnly()) {
        return false;
    }
    bool done = true;
    host_->setBusy(true);
    // Empty text is the sign Paste uses to have the clipboard read, so it cannot serve to delete
    // the selection.
    if (text.empty()) {
        done = pasteFromClipboard(caret_);
    } else {
        // A line holds no CR LF (the store would lose it): text with line breaks goes in as
        // several lines, as a paste does.
        const CTextPos first = hasSelection() ? selectionFirst() : caret_;
        const CTextPos last = hasSelection() ? selectionLast() : caret_;
        caret_ = replaceAsStep(first, last, splitAtCrLf(text));
        selStart_ = selEnd_ = caret_;
    }
    host_->setBusy(false);
    return done;
}

bool TextModel::pasteFromClipboard(CTextPos at)
{
    // Read before the text is touched, so a clipboard without text leaves document and undo record
    // alone.
    const std::optional<std::string> text = clipboard_->text();
    if (!text) {
        return false;
    }
    // The selection and the pasted text are one step. Lines of any length are pasted whole
    // (the old paste buffer held 2000 characters).
    const CTextPos first = hasSelection() ? selectionFirst() : at;
    const CTextPos last = hasSelection() ? selectionLast() : at;
    const std::vector<std::string> pieces = splitAtCrLf(*text);
    const CTextPos end = replaceAsStep(first, last, pieces);
    // One piece leaves the caret before the pasted text; several put it after them.
    caret_ = pieces.size() > 1 ? end : clampToText(first);
    selStart_ = selEnd_ = caret_;
    return true;
}

void TextModel::ReplaceLines(std::int32_t first, std::int32_t count, const std::vector<std::string>& lines)
{
    const std::int32_t lineCount = GetLineCount();
    // first may equal the line count, which means after the last line; count is then limited to
    // the lines that remain.
    first = std::clamp(first, 0, lineCount);
    count = std::clamp(count, 0, lineCount - first);
    if (count == 0 && lines.empty()) {
        return;
    }
    const auto lineEnd = [this](std::int32_t line) {
        return CTextPos{line, static_cast<std::int32_t>(expandedLine(line).size())};
    };
    if (count > 0 && !lines.empty()) {
        // The range stops before the last line's break, which stays and ends the new lines, so no
        // extra piece is needed.
        replaceAsStep({first, 0}, lineEnd(first + count - 1), lines);
    } else if (count == 0) {
        // New lines: each with its line break before the line at first, or after the last line.
        std::vector<std::string> pieces = lines;
        if (lineCount == 0) {
            replaceAsStep({}, {}, pieces);
        } else if (first < lineCount) {
            // The empty last piece makes the break before the old line: x put before b goes in as
            // x and "", leaving the lines x and b.
            pieces.emplace_back();
            replaceAsStep({first, 0}, {first, 0}, pieces);
        } else {
            // Here the empty first piece is added to the end of the last line and makes the break
            // after it.
            pieces.insert(pieces.begin(), std::string());
            replaceAsStep(lineEnd(lineCount - 1), lineEnd(lineCount - 1), pieces);
        }
    } else if (first + count < lineCount) {
        // Lines taken out with their line breaks; the whole text leaves one empty line.
        replaceAsStep({first, 0}, {first + count, 0}, {std::string()});
    } else if (first > 0) {
        // No line follows the ones removed, so the break before them goes instead, from the end of
        // the preceding line.
        replaceAsStep(lineEnd(first - 1), lineEnd(lineCount - 1), {std::string()});
    } else {
        replaceAsStep({}, lineEnd(lineCount - 1), {std::string()});
    }
    // The edit does not move the caret or the selection, but their lines may be gone or shorter
    // now.
    caret_ = clampToText(caret_);
    selStart_ = clampToText(selStart_);
    selEnd_ = clampToText(selEnd_);
}

void TextModel::Undo()
{
    if (undo_.isEmpty()) {
        return;
    }
    if (refuseWhenDisplayOnly()) {
        return;
    }
    // A copy is needed because replaceAsStep starts by overwriting undo_. The record it leaves is
    // not a typing step, so characters typed after an undo begin a new one.
    const CTempText undone = undo_;
    // The undone change becomes the record, with the caret as it is now: undoing again redoes
    // it and comes back here.
    replaceAsStep(undone.start, undone.end, undone.text);
    caret_ = clampToText(undone.caretBefore);
    selStart_ = clampToText(undone.selectionStartBefore);
    selEnd_ = clampToText(undone.selectionEndBefore);
}

void TextModel::ClearUndo()
{
    undo_.Clear();
}

void TextModel::SelectWord()
{
    const std::string line = expandedLine(caret_.line);
    std::int32_t s = 0;
    std::int32_t e = 0;
    if (!findWord(line, caret_.column, s, e)) {
        return;
    }
    selStart_ = {caret_.line, s};
    selEnd_ = {caret_.line, e};
}

std::string TextModel::GetWord() const
{
    const std::string line = expandedLine(caret_.line);
    std::int32_t s = 0;
    std::int32_t e = 0;
    if (!findWord(line, caret_.column, s, e)) {
        return {};
    }
    return line.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
}

// Looks left from the column for a word character, then widens both ways; end is one past the
// word. In foo  bar, column 4 gives foo (0 to 3) and column 8, past the end, gives bar (5 to 8).
// Without a word at or before the column it answers false.
bool TextModel::findWord(std::string_view line, std::int32_t column, std::int32_t& start, std::int32_t& end)
{
    if (line.empty()) {
        return false;
    }
    auto i = std::min(static_cast<std::int32_t>(line.size()) - 1, std::max(column, 0));
    while (i >= 0 && !isWordChar(line[static_cast<std::size_t>(i)])) {
        --i;
    }
    if (i < 0) {
        return false;
    }
    start = i;
    while (start > 0 && isWordChar(line[static_cast<std::size_t>(start - 1)])) {
        --start;
    }
    end = i;
    while (end < static_cast<std::int32_t>(line.size()) && isWordChar(line[static_cast<std::size_t>(end)])) {
        ++end;
    }
    return true;
}

// Answers a distance that callers add or subtract by direction. In foo bar baz, forward from
// column 0 gives 4, the start of bar; from the blank at 3 it gives 5, as the whole of bar is
// passed. Backward from 8 gives 1, the place just after bar.
std::int32_t TextModel::WordOffset(const CTextPos& position, int direction) const
{
    const std::string line = expandedLine(position.line);
    const auto length = static_cast<std::int32_t>(line.size());
    // Past the end of the line counts as a separator.
    auto separatorAt = [&](std::int32_t i) { return i >= length || isSeparator(line[static_cast<std::size_t>(i)]); };
    std::int32_t i = position.column;
    if (direction > 0) {
        if (i < 0 || i >= length) {
            return 0;
        }
        while (i < length && separatorAt(i)) {
            ++i;
        }
        while (i < length && !separatorAt(i)) {
            ++i;
        }
        while (i < length && separatorAt(i)) {
            ++i;
        }
        return i - position.column;
    }
    if (i <= 0) {
        return 0;
    }
    while (i > 0 && separatorAt(i)) {
        --i;
    }
    while (i > 0 && !separatorAt(i)) {
        --i;
    }
    while (i > 0 && separatorAt(i)) {
        --i;
    }
    // The walk ends one past the stop, on the last character of the word before; at column 0
    // it ends on the first character of a word, which is the stop itself.
    const unsigned char reached = i < length ? static_cast<unsigned char>(line[static_cast<std::size_t>(i)]) : ' ';
    const bool printable =
        std::isalnum(reached) != 0 || std::ispunct(reached) != 0 || reached == ' ' || reached == '\t';
    if (printable && !(i == 0 && !isSeparator(static_cast<char>(reached)))) {
        ++i;
    }
    return position.column - i;
}

std::string TextModel::GetText() const
{
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max<std::int64_t>(document_->GetByteCount(), 0)));
    const std::int32_t count = GetLineCount();
    for (std::int32_t cursor = 1; cursor <= count; ++cursor) {
        // Breaks go between lines, with none after the last.
        if (cursor > 1) {
            text += kLineEnd;
        }
        text += *document_->GetLineAt(cursor);
    }
    return text;
}

void TextModel::SetText(std::string_view text)
{
    // The old step's positions refer to the text being thrown away. modified_ is left as it was,
    // so the caller sets it.
    undo_.Clear();
    document_->Reset();
    ResetView();
    document_->Load({}, false);
    std::size_t start = 0;
    // A closing CR LF ends the last line without opening another: "a\r\n" appends just a. A lone
    // LF does not split a line.
    while (start < text.size()) {
        const std::size_t crlf = text.find(kLineEnd, start);
        if (crlf == std::string_view::npos) {
            document_->AppendLine(std::string(text.substr(start)));
            break;
        }
        document_->AppendLine(std::string(text.substr(start, crlf - start)));
        start = crlf + 2;
    }
    // The condition keeps a text's sole line from being removed.
    if (GetLineCount() > 1) {
        document_->RemoveFirstLine();
    }
}

void TextModel::ResetView()
{
    caret_ = selStart_ = selEnd_ = {};
    lastTypedLine_ = 0;
}

}  // namespace zolva::editor
