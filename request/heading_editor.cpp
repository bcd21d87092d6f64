// The heading text editor on the rich-text control: elements in and out, typing with the
// less-than sign and the double quote refused, and the height kept fitted through the owner.
#include "request/heading_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

#include "platform/ui/window_codes.h"

namespace zolva::request {

namespace {

// The control gets the same line limit that BuildHeadingLines applies, so lines built from
// elements fit it.
richedit::CreateParams createParams(const QRect& rect, std::uint32_t style)
{
    richedit::CreateParams params;
    params.rect = rect;
    params.maxLines = kHeadingMaxLines;
    params.hScroll = (style & ui::WS_HSCROLL) != 0;
    params.vScroll = (style & ui::WS_VSCROLL) != 0;
    params.visible = (style & ui::WS_VISIBLE) != 0;
    return params;
}

// Lines end at CR LF or LF; a lone CR stays in its line. Empty text still gives one empty line,
// and "A\r\nB\n" gives "A", "B" and an empty one.
std::vector<std::string> plainLines(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::vector<std::string> out;
    for (const QString& line : lines.split(QLatin1Char('\n')))
        out.push_back(richedit::toBlockText(line));
    return out;
}

// A less-than sign starts a field when ReadHeadingBlock takes the text apart, so a typed one would
// turn the characters after it into a field. InsertText is the way to put one in.
bool refusedCharacter(QChar c)
{
    return c == QLatin1Char('<') || c == QLatin1Char('"');
}

}  // namespace

// ---- CHeadingEditorClient

CHeadingEditorClient::CHeadingEditorClient() = default;
CHeadingEditorClient::~CHeadingEditorClient() = default;

// Zero means the owner did not place the editor, and AdjustHeight then resizes it itself.
int CHeadingEditorClient::OnEditorResized(CHeadingEditor*, const QRect&, const QRect&)
{
    return 0;
}

void CHeadingEditorClient::OnEditorChanged(CHeadingEditor*) {}

// Stands in for a missing owner, so client_ is never null and the calls through it need no test.
// The one object is shared by all editors without an owner.
CHeadingEditorClient& CHeadingEditorClient::Default()
{
    static CHeadingEditorClient shared;
    return shared;
}

// ---- CHeadingEditor

CHeadingEditor::CHeadingEditor(QWidget* parent, const QRect& rect, std::uint32_t style, CHeadingEditorClient* client,
                               std::int16_t extra)
    : RichEditControl(createParams(rect, style), parent),
      client_(client != nullptr ? client : &CHeadingEditorClient::Default()),
      extra_(extra),
      fonts_{richedit::FontRecord{}}
{
}

CHeadingEditor::~CHeadingEditor() = default;

// Null detaches the owner. The editor does not own the client, so an owner that goes first must
// detach itself.
void CHeadingEditor::SetOwner(CHeadingEditorClient* client)
{
    client_ = client != nullptr ? client : &CHeadingEditorClient::Default();
}

// The second argument has no effect.
int CHeadingEditor::LoadText(const QString* text, int)
{
    return SetText(text);
}

// Null answers 0 and leaves the content alone, while an empty string clears it. The height is
// fitted, but OnEditorChanged is not called from here.
int CHeadingEditor::SetText(const QString* text)
{
    if (text == nullptr)
        return 0;
    const std::vector<std::uint8_t> block = richedit::writePlainBlock(plainLines(*text));
    setContentBlock(block, block.size());
    AdjustHeight();
    return 1;
}

void CHeadingEditor::SetHeadingItems(const CHeadingElementList& elements)
{
    if (elements.IsEmpty()) {
        const QString empty;
        SetText(&empty);
        return;
    }
    // The font table is kept from call to call and only added to, so the indexes in the new
    // formats match the fonts_ written with them.
    HeadingLines built = BuildHeadingLines(elements, fonts_);
    std::vector<std::uint8_t> block = richedit::writeFormattedBlock(built.lines, built.formats, fonts_);
    // Zero bytes are added behind the written block, and the size passed on includes them.
    block.resize(block.size() + richedit::kBlockSlack, 0);
    setContentBlock(block, block.size());
    lines_.clear();
    for (const std::string& line : built.lines)
        lines_ << richedit::fromBlockText(line);
    lineFormats_ = std::move(built.formats);
    AdjustHeight();
}

// lines_ is refilled as an output of the read. The block is then parsed a second time because
// ReadHeadingBlock does not hand out the line formats.
void CHeadingEditor::GetHeadingText(QString& text, CHeadingElementList& elements)
{
    const std::vector<std::uint8_t> block = contentBlock();
    ReadHeadingBlock(block, logicalDpiY(), lines_, text, elements);
    lineFormats_ = richedit::readBlock(block).formats;
}

int CHeadingEditor::InsertText(const QString& text)
{
    if (text.isEmpty())
        return 1;
    // A less-than sign selects the field route, so this text does not pass the check that refuses
    // the sign when typed. A failed insertion answers 0 without telling the owner.
    const bool inserted = text.contains(QLatin1Char('<')) ? insertFieldAtCaret(text) : insertPlainAtCaret(text);
    if (!inserted)
        return 0;
    viewport()->update();
    Changed();
    return 1;
}

// wholeText chooses between the whole content and the selection. The owner is told through Changed
// because a new font can alter the height.
void CHeadingEditor::ApplyFontRecord(const LogFont& font, std::uint32_t colour, bool wholeText)
{
    applyFontRecord(FontRecordOf(font, colour, logicalDpiY()), wholeText);
    Changed();
    viewport()->update();
}

void CHeadingEditor::ApplyFont(const LogFont& font, std::uint32_t colour)
{
    ApplyFontRecord(font, colour, true);
}

void CHeadingEditor::ApplyFontToSelection(const LogFont& font, std::uint32_t colour)
{
    ApplyFontRecord(font, colour, false);
}

void CHeadingEditor::SetBackColor(std::uint32_t colour)
{
    // The state is a copy, so the colour takes effect when it is set back.
    richedit::ControlState current = state();
    current.setBackColour(colour);
    setState(current);
}

bool CHeadingEditor::CanCut() const
{
    return state().hasSelection();
}

bool CHeadingEditor::CanCopy() const
{
    return state().hasSelection();
}

// Tests just for text on the clipboard; acceptsPastedText may still refuse it because of a double
// quote.
bool CHeadingEditor::CanPaste() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

int CHeadingEditor::Cut()
{
    // The height is fitted before the owner is told, the reverse of Changed, and the owner is told
    // whatever the result.
    const int result = clipboardCommand(richedit::kCutCommand);
    AdjustHeight();
    client_->OnEditorChanged(this);
    return result;
}

int CHeadingEditor::Copy()
{
    return clipboardCommand(richedit::kCopyCommand);
}

int CHeadingEditor::Paste()
{
    const int result = pasteClipboardText();
    AdjustHeight();
    client_->OnEditorChanged(this);
    return result;
}

int CHeadingEditor::GetContentHeight() const
{
    return contentHeight();
}

void CHeadingEditor::SetScaleFactor(int numerator, int denominator)
{
    // Tested before anything is stored, so a zero or negative part leaves the previous scale in
    // force.
    if (numerator <= 0 || denominator <= 0)
        return;
    scaleNumerator_ = numerator;
    scaleDenominator_ = denominator;
    richedit::SETSCALEFACTOR(*this, numerator, denominator);
}

// Works on the selected characters and does not look for a word around a bare caret: equal columns
// give an empty candidate and the answer 0.
int CHeadingEditor::GetWordAtCaret(QString& name) const
{
    const richedit::ControlState selection = state();
    if (selection.firstLine() != selection.lastLine())
        return 0;
    char line[richedit::kMaxLineChars + 2];
    const int length = richedit::GETLINE(*this, selection.firstLine(), line);
    if (length <= 0)
        return 0;
    // Both columns are held inside the line, with end not before first, so the length below cannot
    // be negative. In a line of 5, columns 3 to 9 become 3 to 5.
    const int first = std::min(selection.firstColumn(), length);
    const int end = std::clamp(selection.endColumn(), first, length);
    const QString candidate = richedit::fromBlockText(std::string_view(line + first, std::size_t(end - first)));
    return FieldNameOfSelection(candidate, name) ? 1 : 0;
}

// Position and width stay; the height follows the content. An unchanged height returns early, so
// the owner is not asked about a resize that changes nothing.
void CHeadingEditor::AdjustHeight()
{
    const QRect current(mapToParent(QPoint(0, 0)), size());
    QRect wanted = current;
    wanted.setHeight(contentHeight());
    if (wanted.height() == current.height())
        return;
    // The owner gets both rectangles in its parent's coordinates and may do the resize itself by
    // answering something other than 0.
    if (client_->OnEditorResized(this, current, wanted) == 0)
        resize(wanted.size());
}

// The owner hears of the change first and of the new height second.
void CHeadingEditor::Changed()
{
    client_->OnEditorChanged(this);
    AdjustHeight();
}

void CHeadingEditor::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Checked before the base class sees the key, so a refused character never enters the content.
    // Accepting the event keeps it from going on to the parent widget.
    if (std::any_of(text.begin(), text.end(), refusedCharacter)) {
        event->accept();
        beep();
        return;
    }
    // Taken before the base class acts; a key that leaves the count equal changed nothing and
    // tells nobody.
    const std::uint64_t before = changeCount();
    RichEditControl::keyPressEvent(event);
    // Every key that changed the content is told and fitted: typing, Enter, Backspace and
    // Delete, and the clipboard and undo keys too.
    if (!lastEditRefused() && changeCount() != before)
        Changed();
}

// Text composed with an input method arrives here and not as key text, so the same check is
// repeated. One refused character drops the whole committed string.
void CHeadingEditor::inputMethodEvent(QInputMethodEvent* event)
{
    const QString text = event->commitString();
    if (std::any_of(text.begin(), text.end(), refusedCharacter)) {
        event->accept();
        beep();
        return;
    }
    const std::uint64_t before = changeCount();
    RichEditControl::inputMethodEvent(event);
    if (!lastEditRefused() && changeCount() != before)
        Changed();
}

// One double quote refuses the whole pasted text. A less-than sign is let through here, unlike in
// typing, so pasted text can bring in field references.
bool CHeadingEditor::acceptsPastedText(const QString& text)
{
    return !text.contains(QLatin1Char('"'));
}

}  // namespace zolva::request
