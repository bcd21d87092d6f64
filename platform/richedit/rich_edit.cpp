// The rich-text edit control: content blocks in and out, one font record per character, the
// line and character limits kept on every edit, the state block, the clipboard and the scale.
#include "platform/richedit/rich_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolva::richedit {

namespace {

// The record's fields as character format properties.
constexpr int kStyleProperty = QTextFormat::UserProperty + 0x5A01;
// Holds the record's own size; the scaled size goes only into the drawn font.
constexpr int kSizeProperty = QTextFormat::UserProperty + 0x5A02;
constexpr int kColourProperty = QTextFormat::UserProperty + 0x5A03;
constexpr int kFaceProperty = QTextFormat::UserProperty + 0x5A04;

// Red is the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. The top byte is ignored.
QColor colourOf(std::uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The reverse of colourOf, with the top byte left zero.
std::uint32_t colourRefOf(const QColor& colour)
{
    return std::uint32_t(colour.red()) | (std::uint32_t(colour.green()) << 8) | (std::uint32_t(colour.blue()) << 16);
}

// Line ends of inserted text as the document takes them: each one begins a new line.
QString withLineBreaks(QString text)
{
    // The pair goes first: if the lone carriage returns were replaced before it, one CR LF would
    // become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace

// ---- ControlState

void ControlState::setBackColour(std::uint32_t colour)
{
    // Stored lowest byte first in bytes 12 to 15, the order in which dword puts four bytes
    // together.
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = static_cast<std::uint8_t>((colour >> (8 * i)) & 0xFF);
}

// Low byte first. The caller must leave room for two bytes at offset, as there is no range check.
void ControlState::setWord(std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t ControlState::dword(std::size_t offset) const
{
    // Each byte is widened to 32 bits before the shift, so the top byte cannot run into a sign
    // bit.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(bytes[offset + i]) << (8 * i);
    return value;
}

// ---- RichEditControl

RichEditControl::RichEditControl(const CreateParams& params, QWidget* parent)
    : QTextEdit(parent),
      maxLines_(std::max(1, params.maxLines)),
      plainFont_(params.font)
{
    setFrameShape(QFrame::NoFrame);
    // Without wrapping, one text block is one line on screen, which lets the line limit and the
    // line numbers count blocks.
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(false);
    // Dropped text and the context menu's edits would bypass the limits; the owners give
    // their own menus.
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setHorizontalScrollBarPolicy(params.hScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(params.vScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(true);
    document()->setDefaultFont(formatOf(plainFont_).font());
    // guardedEdit compares this count before and after an edit to learn whether the document
    // changed at all. Format changes count too.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) { ++changes_; });
    setGeometry(params.rect);
    // Comes after maxLines_ and plainFont_ are set, since loading cuts to the one and formats with
    // the other.
    setContentBlock(params.initialText, params.initialText.size());
    if (params.visible)
        show();
}

RichEditControl::~RichEditControl() = default;

// Reads the record back from the four properties and not from the drawn font, whose size is scaled
// and whose face may stand in for an empty one. formatOf sets all four together, so testing one is
// enough; text without them counts as plain.
FontRecord RichEditControl::recordOf(const QTextCharFormat& format) const
{
    if (!format.hasProperty(kStyleProperty))
        return plainFont_;
    FontRecord font;
    font.style = static_cast<std::uint8_t>(format.intProperty(kStyleProperty));
    font.size = static_cast<std::uint16_t>(format.intProperty(kSizeProperty));
    font.colour = static_cast<std::uint32_t>(format.property(kColourProperty).toUInt());
    font.face = format.stringProperty(kFaceProperty).toStdString();
    return font;
}

// Builds both halves of a format: the properties that recordOf reads back unchanged, and the font
// and colour that are drawn. Every format given to the text should come from here, or its record
// is lost.
QTextCharFormat RichEditControl::formatOf(const FontRecord& font) const
{
    QTextCharFormat format;
    format.setProperty(kStyleProperty, int(font.style));
    format.setProperty(kSizeProperty, int(font.size));
    format.setProperty(kColourProperty, uint(font.colour));
    format.setProperty(kFaceProperty, QString::fromStdString(font.face));
    QFont drawn(fromBlockText(font.face.empty() ? plainFont_.face : font.face));
    // A size of 10 at scale 3/2 is drawn at 15 points; a size of 0 is taken as 1. The next line
    // keeps strong reductions at 1 point or more.
    const double points = double(std::max<int>(1, font.size)) * scaleNumerator_ / scaleDenominator_;
    drawn.setPointSizeF(std::max(1.0, points));
    drawn.setBold((font.style & kStyleBold) != 0);
    drawn.setItalic((font.style & kStyleItalic) != 0);
    drawn.setUnderline((font.style & kStyleUnderline) != 0);
    drawn.setStrikeOut((font.style & kStyleStrikeOut) != 0);
    format.setFont(drawn);
    format.setForeground(colourOf(font.colour));
    return format;
}

// Walks the blocks once, collecting each line's text, its font indexes and a table of distinct
// fonts. The table starts with the plain font, so index 0 means plain text. Whether the plain or
// the formatted form is written is known only at the end of the walk.
std::vector<std::uint8_t> RichEditControl::contentBlock() const
{
    std::vector<std::string> lines;
    std::vector<LineFormat> formats;
    std::vector<FontRecord> fonts{plainFont_};
    const auto indexOf = [&](const FontRecord& font) -> std::uint8_t {
        const auto found = std::find(fonts.begin(), fonts.end(), font);
        if (found != fonts.end())
            return static_cast<std::uint8_t>(found - fonts.begin());
        if (fonts.size() >= std::size_t(kMaxFontRecords))
            return 0;  // the table is full: the plain-text font
        fonts.push_back(font);
        return static_cast<std::uint8_t>(fonts.size() - 1);
    };
    bool plain = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines.push_back(toBlockText(block.text()));
        std::vector<std::uint8_t> indexes;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const FontRecord font = recordOf(fragment.charFormat());
            // One differing run is enough for the formatted form. The font of an empty line is not
            // tested here, so it does not bring that form about by itself.
            plain = plain && font == plainFont_;
            // One index per character: a run of three characters in font 1 adds 1, 1, 1.
            indexes.insert(indexes.end(), std::size_t(fragment.length()), indexOf(font));
        }
        // An empty line has no fragments, so its font comes from the block's character format,
        // where setContentBlock and reformat keep it.
        const std::uint8_t emptyIndex = indexes.empty() ? indexOf(recordOf(block.charFormat())) : 0;
        formats.push_back(lineFormatOf(indexes, emptyIndex));
    }
    if (plain)
        return writePlainBlock(lines);
    return writeFormattedBlock(lines, formats, fonts);
}

// Replaces the whole text and its undo history. Content over the limits is cut, not refused:
// surplus lines are dropped and long lines shortened.
void RichEditControl::setContentBlock(std::span<const std::uint8_t> block, std::size_t size)
{
    // The stated size may be larger than the span, and first must not be asked for more bytes than
    // there are.
    const ReadBlock read = readBlock(block.first(std::min(size, block.size())));
    // Incomplete formats are ignored altogether, and every line then takes the plain font.
    const bool useFormats = read.formatted && read.formatsComplete;
    const QTextCharFormat plainFormat = formatOf(plainFont_);

    // Loaded content is not an edit that can be undone.
    document()->setUndoRedoEnabled(false);
    clear();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // The cleared document still has one block, which takes the first line; only later lines
    // insert a block. Setting its format here covers an empty first line.
    cursor.setBlockCharFormat(plainFormat);
    const std::size_t lineCount = std::min(read.lines.size(), std::size_t(maxLines_));
    for (std::size_t i = 0; i < lineCount; ++i) {
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), plainFormat);
        const QString text = fromBlockText(read.lines[i]).left(kMaxLineChars);
        if (!useFormats) {
            cursor.insertText(text, plainFormat);
            continue;
        }
        const LineFormat& format = read.formats[i];
        const int count = format[0];
        // The first entry of a line format is its count. A count of 1 gives one font for the whole
        // line, a larger one a font per column, and columns beyond it are plain. With 3, 0, 2, 2,
        // column 0 uses record 0, columns 1 and 2 record 2, and column 3 the plain font.
        const auto fontAt = [&](qsizetype column) -> FontRecord {
            std::size_t index = 0;
            if (count == 1)
                index = format[1];
            else if (count >= 2 && column < count && std::size_t(column) + 1 < format.size())
                index = format[std::size_t(column) + 1];
            else
                return plainFont_;
            // An index past the table gives the default record.
            return index < read.fonts.size() ? read.fonts[index] : FontRecord{};
        };
        if (text.isEmpty()) {
            cursor.setBlockCharFormat(formatOf(fontAt(0)));
            continue;
        }
        // Neighbouring columns with equal fonts go in as one run, so a format is built per run and
        // not per character.
        for (qsizetype from = 0; from < text.size();) {
            const FontRecord font = fontAt(from);
            qsizetype to = from + 1;
            while (to < text.size() && fontAt(to) == font)
                ++to;
            cursor.insertText(text.mid(from, to - from), formatOf(font));
            from = to;
        }
    }
    cursor.endEditBlock();
    document()->setUndoRedoEnabled(true);
    QTextCursor start(document());
    setTextCursor(start);
}

ControlState RichEditControl::state() const
{
    ControlState state;
    state.setBackColour(colourRefOf(viewport()->palette().color(QPalette::Base)));
    const QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    state.setWord(36, cursor.hasSelection() ? 1 : 0);
    state.setWord(38, static_cast<std::uint16_t>(first.blockNumber()));
    state.setWord(40, static_cast<std::uint16_t>(last.blockNumber()));
    state.setWord(42, static_cast<std::uint16_t>(cursor.selectionStart() - first.position()));
    state.setWord(44, static_cast<std::uint16_t>(cursor.selectionEnd() - last.position()));
    return state;
}

// Takes only the background colour from the block; the selection words that state fills are not
// applied.
void RichEditControl::setState(const ControlState& state)
{
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Base, colourOf(state.backColour()));
    viewport()->setPalette(colours);
    viewport()->setAutoFillBackground(true);
    viewport()->update();
}

// Runs an edit as one undo step and takes it back whole if the text then breaks a limit. Returns
// false when the edit was refused, by the limits here or by insertPasted inside it.
template <typename Edit>
bool RichEditControl::guardedEdit(Edit&& edit)
{
    // An edit started within another, such as a paste from a key press, joins the outer step and
    // leaves the limit check to it.
    if (inEdit_) {
        edit();
        return !refused_;
    }
    inEdit_ = true;
    refused_ = false;
    const std::uint64_t before = changes_;
    QTextCursor step(document());
    step.beginEditBlock();
    edit();
    // The document reports its changes when the outermost edit block closes, so changes_ can be
    // compared only after this.
    step.endEditBlock();
    inEdit_ = false;
    // The comparison matters for edits that did nothing: there is no new step then, and an undo
    // would take back an earlier one.
    if (changes_ == before || withinLimits())
        return !refused_;
    document()->undo();
    // Without this, Redo would bring the refused text back.
    document()->clearUndoRedoStacks(QTextDocument::RedoStack);
    refused_ = true;
    beep();
    return false;
}

bool RichEditControl::withinLimits() const
{
    if (document()->blockCount() > maxLines_)
        return false;
    // A block's length includes its end mark, hence the minus 1: a line of exactly kMaxLineChars
    // still passes.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (block.length() - 1 > kMaxLineChars)
            return false;
    return true;
}

// Gives new text the font found at the start of the selection, or at the caret. The field style is
// kept only when the characters on both sides, on the same line, carry it.
QTextCharFormat RichEditControl::typingFormat() const
{
    const QTextCursor caret = textCursor();
    QTextCursor before(document());
    before.setPosition(caret.selectionStart());
    FontRecord font = recordOf(before.charFormat());
    // Text typed inside a field reference belongs to it; after one it is plain text again.
    QTextCursor after(document());
    after.setPosition(caret.selectionEnd());
    // The order counts: at a line start the format found is that of the following character, so
    // that case is ruled out first, and the move must come before the last test, which reads the
    // character stepped over.
    const bool insideField = (font.style & kStyleField) != 0 && !before.atBlockStart() && !after.atBlockEnd() &&
                             after.movePosition(QTextCursor::NextCharacter) &&
                             (recordOf(after.charFormat()).style & kStyleField) != 0;
    if (!insideField)
        font.style &= static_cast<std::uint8_t>(~kStyleField);
    return formatOf(font);
}

// Replaces the selection, if there is one, with the text in the typing format. Text of several
// lines that breaks a limit is refused as a whole, not cut.
bool RichEditControl::insertAtCaret(const QString& text, bool field)
{
    const QString lines = withLineBreaks(text);
    return guardedEdit([&] {
        QTextCursor cursor = textCursor();
        QTextCharFormat format = typingFormat();
        if (field) {
            FontRecord font = recordOf(format);
            font.style |= kStyleField;
            format = formatOf(font);
        }
        cursor.insertText(lines, format);
        // textCursor gives a copy, so the control's caret moves only when the cursor is set back.
        setTextCursor(cursor);
    });
}

bool RichEditControl::insertPlainAtCaret(const QString& text)
{
    return insertAtCaret(text, false);
}

bool RichEditControl::insertFieldAtCaret(const QString& text)
{
    return insertAtCaret(text, true);
}

// Turns no text away, which leaves insertPasted with only the line and character limits.
bool RichEditControl::acceptsPastedText(const QString&)
{
    return true;
}

bool RichEditControl::insertPasted(const QString& text)
{
    if (!acceptsPastedText(text)) {
        // The mark also tells a surrounding guardedEdit that its edit failed, though the document
        // did not change.
        refused_ = true;
        beep();
        return false;
    }
    return insertAtCaret(text, false);
}

// Applies a change to the record of each run between start and end, and to empty lines from the
// line of start up to end. Passing a change that does nothing still rebuilds the drawn fonts,
// which is how setScaleFactor uses it.
template <typename Change>
void RichEditControl::reformat(int start, int end, Change&& change)
{
    struct Run {
        int from;
        int to;
        FontRecord font;
    };
    // Runs are gathered first and formatted afterwards, because setting a format can split or join
    // the fragments being walked.
    std::vector<Run> runs;
    std::vector<std::pair<int, FontRecord>> emptyLines;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        // A length of 1 is the end mark alone. An empty line has no characters to format, so its
        // font is changed on the block.
        if (block.length() == 1) {
            FontRecord font = recordOf(block.charFormat());
            change(font);
            emptyLines.emplace_back(block.position(), font);
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range: one at 10 to 20 with a range of 12 to 15 gives the
            // run 12 to 15.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (!fragment.isValid() || from >= to)
                continue;
            FontRecord font = recordOf(fragment.charFormat());
            change(font);
            runs.push_back({from, to, font});
        }
    }
    QTextCursor cursor(document());
    for (const Run& run : runs) {
        cursor.setPosition(run.from);
        cursor.setPosition(run.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formatOf(run.font));
    }
    for (const auto& [position, font] : emptyLines) {
        cursor.setPosition(position);
        cursor.setBlockCharFormat(formatOf(font));
    }
}

void RichEditControl::applyFontRecord(const FontRecord& font, bool wholeText)
{
    const QTextCursor cursor = textCursor();
    if (!wholeText && !cursor.hasSelection())
        return;
    const int start = wholeText ? 0 : cursor.selectionStart();
    // The character count includes the final end mark, which is not a position to select past.
    const int end = wholeText ? document()->characterCount() - 1 : cursor.selectionEnd();
    guardedEdit([&] {
        reformat(start, end, [&](FontRecord& record) {
            // The field style marks what the text is, not how it looks, so each run keeps its own
            // and the new font's field bit is ignored.
            record.style = static_cast<std::uint8_t>((font.style & ~kStyleField) | (record.style & kStyleField));
            record.size = font.size;
            record.colour = font.colour;
            record.face = font.face;
        });
    });
}

int RichEditControl::contentHeight() const
{
    return static_cast<int>(std::ceil(document()->size().height()));
}

// Returns 1 when the command was carried out, and 0 without a selection, for another command or
// for a refused cut. A cut can be refused because it may join two lines into one that is too long.
int RichEditControl::clipboardCommand(int command)
{
    if (!textCursor().hasSelection())
        return 0;
    if (command == kCopyCommand) {
        copy();
        return 1;
    }
    if (command == kCutCommand)
        return guardedEdit([&] { cut(); }) ? 1 : 0;
    return 0;
}

int RichEditControl::pasteClipboardText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText())
        return 0;
    // guardedEdit clears the mark only for an outermost edit, so it is cleared here as well.
    refused_ = false;
    return insertPasted(data->text()) ? 1 : 0;
}

void RichEditControl::setScaleFactor(int numerator, int denominator)
{
    // Keeps the divisor in formatOf above zero; a bad factor leaves the old scale in force.
    if (numerator <= 0 || denominator <= 0)
        return;
    scaleNumerator_ = numerator;
    scaleDenominator_ = denominator;
    document()->setDefaultFont(formatOf(plainFont_).font());
    // A drawing change, not an edit: it is not undone.
    document()->setUndoRedoEnabled(false);
    // Each font is drawn anew from its stored size, so scales do not build up: size 10 at 1/2 and
    // then at 1/1 is drawn at 10 again.
    reformat(0, document()->characterCount() - 1, [](FontRecord&) {});
    // Switching undo off has also emptied the undo history, so steps from before the scaling can
    // no longer be undone.
    document()->setUndoRedoEnabled(true);
}

QString RichEditControl::lineText(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? block.text() : QString();
}

void RichEditControl::beep()
{
    ++beeps_;
    QApplication::beep();
}

void RichEditControl::keyPressEvent(QKeyEvent* event)
{
    // Undo and redo move between existing steps and must not become an edit step of their own.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = event->text();
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    // Control characters such as Tab and Backspace fail this test and go to QTextEdit at the end
    // of the method.
    const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint() && c != QChar::LineSeparator && c != QChar::ParagraphSeparator;
    });
    if (enter && !command) {
        // Every line end begins a new line (Shift+Enter too): the blocks know no other.
        event->accept();
        guardedEdit([&] {
            QTextCursor cursor = textCursor();
            // The new block takes the typing format, so an empty line keeps the font that text
            // typed there should have.
            cursor.insertBlock(cursor.blockFormat(), typingFormat());
            setTextCursor(cursor);
        });
        ensureCursorVisible();
        return;
    }
    if (printable && !command) {
        event->accept();
        insertAtCaret(text, false);
        ensureCursorVisible();
        return;
    }
    // Handles caret keys, deletions and shortcuts. Moving the caret changes no text and passes
    // unchecked, while a deletion that joins two lines is checked for length.
    guardedEdit([&] { QTextEdit::keyPressEvent(event); });
}

void RichEditControl::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text does not pass through insertAtCaret, so the limits are applied around the base
    // class here.
    guardedEdit([&] { QTextEdit::inputMethodEvent(event); });
}

bool RichEditControl::canInsertFromMimeData(const QMimeData* source) const
{
    return source != nullptr && source->hasText();
}

void RichEditControl::insertFromMimeData(const QMimeData* source)
{
    if (source != nullptr && source->hasText())
        insertPasted(source->text());
}

// Copies a line, counted from 0, as block text and ends it with a NUL. Returns the bytes copied
// without the NUL, so an empty line gives 0, while a line out of range or an empty buffer gives
// -1.
int GETLINE(const RichEditControl& control, int line, std::span<char> buffer)
{
    if (buffer.empty() || line < 0 || line >= control.document()->blockCount())
        return -1;
    const std::string bytes = toBlockText(control.lineText(line));
    // One byte is kept for the NUL: a line of 8 bytes in a buffer of 5 is cut to 4.
    const std::size_t length = std::min(bytes.size(), buffer.size() - 1);
    std::memcpy(buffer.data(), bytes.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

void SETSCALEFACTOR(RichEditControl& control, int numerator, int denominator)
{
    control.setScaleFactor(numerator, denominator);
}

}  // namespace zolva::richedit
