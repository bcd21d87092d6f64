// The WYD editor window: construction, file commands, menus, typing rules, run,
// print and close.
#include "editor/editor_frame.h"

#include "editor/editor_print.h"
#include "editor/editor_search.h"
#include "editor/text_model.h"

#include "platform/records/encrypted_text.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "platform/win/codepage.h"
#include "shell/frame_services.h"
#include "shell/shell_ids.h"
#include "shell/shell_strings.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QMdiArea>
#include <QMenuBar>
#include <QVBoxLayout>

namespace zolva::editor {

namespace ved = shell::ved;
namespace ui = zolva::ui;

namespace {

// The slot for a replaceable file chooser, shared by the editor windows. It answers a reference so
// that setFileChooser can swap the content. While it is empty, choosePath shows the file dialog
// instead.
CEditorFrame::FileChooser& fileChooser()
{
    static CEditorFrame::FileChooser chooser;
    return chooser;
}

// The matching slot for the run command: when a handler is set, run() gives it the text and the
// name, and the engine is not called.
CEditorFrame::RunHandler& runHandler()
{
    static CEditorFrame::RunHandler handler;
    return handler;
}

// The opener's lines and the document hold the file's bytes (OEM): one byte a
// character of the QString.
std::string toDocument(const QString& line)
{
    // Latin-1 maps U+0000 to U+00FF onto the bytes of the same value, so a line made by
    // fromDocument comes back byte for byte. A character above U+00FF has no such byte and would
    // be lost here.
    return line.toLatin1().toStdString();
}

// The size is passed along, so a NUL byte inside a line does not end it. The characters are byte
// values, not the letters the OEM code page shows for them: byte 0x84 becomes U+0084. Where real
// letters are needed, use documentText.
QString fromDocument(const std::string& line)
{
    return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

// A path the file commands accept: a plain file path (DOS names do not apply here).
bool isValidFileSpec(const QString& path)
{
    // The trimmed copy serves the test alone; the path itself keeps its blanks. A path that ends
    // in a slash, such as "/work/", has an empty file name and is refused.
    return !path.trimmed().isEmpty() && !path.contains(QChar(0)) && !QFileInfo(path).fileName().isEmpty();
}

// The search commands' view of the pane.
class PaneTarget : public EditorSearchTarget {
public:
    // Keeps a reference to the pane, so a target must not outlive it. Lines count from 0 here, as
    // in the model, while the document store counts from 1.
    explicit PaneTarget(CEditorPane& pane) : pane_(pane) {}
    int LineCount() const override { return pane_.GetLineCount(); }
    QString Line(int line) const override { return fromDocument(pane_.model().lineText(line)); }
    int TabSize() const override { return pane_.model().tabSize(); }
    EditorTextPos SelectionStart() const override
    {
        const CTextPos p = pane_.model().selectionStart();
        return {p.line, p.column};
    }
    EditorTextPos SelectionEnd() const override
    {
        const CTextPos p = pane_.model().selectionEnd();
        return {p.line, p.column};
    }
    void Select(EditorTextPos start, EditorTextPos end) override
    {
        // The end of the range goes in first and the start second, the same order the Select All
        // command uses.
        pane_.SetSelection(CTextPos{end.line, end.column}, CTextPos{start.line, start.column});
    }
    void ReplaceLines(int first, const QStringList& lines, EditorTextPos caret) override
    {
        std::vector<std::string> bytes;
        bytes.reserve(lines.size());
        for (const QString& line : lines)
            bytes.push_back(toDocument(line));
        pane_.model().ReplaceLines(first, static_cast<std::int32_t>(bytes.size()), bytes);
        // IsModified reads this flag, so without it the close and save questions would miss a
        // replacement made by the search commands.
        pane_.setModified(true);
        // Both ends are the same place, which leaves an empty selection at the caret.
        pane_.SetSelection(CTextPos{caret.line, caret.column}, CTextPos{caret.line, caret.column});
    }
    void MoveCaretToLine(int line) override { pane_.MoveCaretToLine(line); }

private:
    CEditorPane& pane_;
};

}  // namespace

// --- Pane --------------------------------------------------------------------------------

CEditorPane::CEditorPane(CEditorFrame* frame, QWidget* parent, const QRect& rect)
    : TWpEditPane(parent, rect, nullptr, false, WS_HSCROLL | WS_VSCROLL),
      frame_(frame)
{
}

// The frame decides first what is really typed. An empty answer means the character was refused,
// and then neither the text nor the status line changes.
void CEditorPane::OnChar(int character)
{
    const std::optional<int> typed = frame_->typedCharacter(character);
    if (!typed)
        return;
    TWpEditPane::OnChar(*typed);
    frame_->UpdateStatus();
}

// The pane handles the key before the status is updated, so the status line shows the caret where
// the key has put it.
void CEditorPane::OnKeyDown(int virtualKey)
{
    TWpEditPane::OnKeyDown(virtualKey);
    frame_->UpdateStatus();
}

// The status line follows the mouse during a drag, when the selection moves with it; other mouse
// moves would cause needless updates.
void CEditorPane::OnMouseMove(int x, int y)
{
    TWpEditPane::OnMouseMove(x, y);
    if (stateBits() & kStateDragging)
        frame_->UpdateStatus();
}

// --- Construction -----------------------------------------------------------------------

CEditorFrame::CEditorFrame(QStringList* lines, shell::CToolDocument* owner, const QString& title,
                           shell::CCommentChunk* chunk, const QString& runName, Style style, QMdiArea* mdiArea)
    : shell::CToolComment(lines, owner, chunk),
      lines_(lines),
      runName_(runName),
      style_(style)
{
    // The loadString calls below need the shell's strings, so these are registered first.
    shell::registerShellStrings();
    setAttribute(Qt::WA_DeleteOnClose);
    // The options get a pointer to kinds_, which therefore has to exist for as long as they do;
    // the destructor drops the options before the members go.
    options_ = std::make_unique<CEditorOptions>(&kinds_, title);
    defaultExtension_ = ui::loadString(ved::DefaultExtension);
    fileFilter_ = ui::loadString(ved::FileFilter);
    statusInsertOn_ = ui::loadString(ved::InsertOn);
    statusInsertOff_ = ui::loadString(ved::InsertOff);
    statusLine_ = ui::loadString(ved::StatusLine);
    statusColumn_ = ui::loadString(ved::StatusColumn);
    statusTotal_ = ui::loadString(ved::StatusTotal);
    // A tool window without a comment chunk from its opener gets one that works on its own text.
    // The two functions below are its reading and writing side; selectKind decides for each file
    // name whether the chunk is in use.
    if (chunk == nullptr && style == Style::Tool)
        textComments_ = std::make_unique<shell::CTextCommentChunk>(
            [this] {
                // The pane is looked up when the function runs, not here: it is made later, in
                // createWindow, so the chunk must not ask for text before that.
                QStringList text;
                for (int n = 0; n < pane_->GetLineCount(); ++n)
                    text.append(fromDocument(pane_->model().lineText(n)));
                return text;
            },
            [this](int first, int count, const QStringList& lines) {
                // The number of lines taken out and the number put in may differ: count 2 with
                // three new lines makes the text one line longer. That is why the scroll bars are
                // updated afterwards.
                std::vector<std::string> bytes;
                for (const QString& line : lines)
                    bytes.push_back(toDocument(line));
                pane_->model().ReplaceLines(first, count, bytes);
                pane_->setModified(true);
                pane_->UpdateScrollBars();
                pane_->viewport()->update();
            });
    // The order of these steps matters: createWindow makes the pane, LoadLines fills its document,
    // and selectKind may then read that text for its comments.
    createWindow(mdiArea, title);
    request_.path.clear();
    request_.requestedLine = 0;
    request_.tabSize = 1;
    LoadLines();
    selectKind(title);
}

// Both steps must come before the members are destroyed, since onActivated uses the pane and other
// members. Without an MDI area the connection is an empty one, and disconnecting it does nothing.
CEditorFrame::~CEditorFrame()
{
    // The MDI area reports activations while the sub-window base goes: not to this.
    disconnect(activation_);
    // The settings are written when the options go (unless Query Close did it).
    options_.reset();
}

// Builds from the inside out: the pane and status line, their settings from the options, the keys,
// and last the window itself. The options must already exist.
void CEditorFrame::createWindow(QMdiArea* mdiArea, const QString& title)
{
    if (style_ == Style::CommentView)
        setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    client_ = new QWidget(this);
    auto* layout = new QVBoxLayout(client_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The sizes given here and for the status line are starting values; the layout sets the real
    // ones when the window gets its size.
    pane_ = new CEditorPane(this, client_, QRect(0, 0, 400, 300));
    layout->addWidget(pane_, 1);
    status_ = new CEditorStatusPane(client_);
    status_->Create(client_, QRect(0, 0, 400, 20));
    // With a fixed height here and a stretch of 1 on the pane, the pane takes all the height that
    // a resize adds.
    status_->setFixedHeight(status_->sizeHint().height());
    layout->addWidget(status_);
    setWidget(client_);

    pane_->SetTabSize(options_->tabSize);
    statusVisible_ = options_->showStatus != 0;
    pane_->SetPaneFont(options_->fontName, options_->fontSize, options_->fixedPitch != 0, options_->weight,
                       options_->italic != 0);
    status_->setVisible(statusVisible_);
    if (statusVisible_)
        status_->SetTexts(ui::loadString(ved::PressAlt), {}, {}, {}, {});
    // The filter lets eventFilter see the pane gain the focus, which makes this window the owner
    // of the search messages.
    pane_->installEventFilter(this);

    // The window goes to the area the caller names, else to the main frame's area. When there is
    // neither, it is a window without an MDI area, and later code tests mdiArea() for that.
    QMdiArea* area = mdiArea;
    if (area == nullptr && shell::shellFrame() != nullptr)
        area = shell::shellFrame()->mdiArea();
    // In the main frame F1 is the frame's key, which offers command 17005 to
    // the active window first: a key of the window's own would make F1
    // ambiguous there.
    const bool frameHasF1 = shell::shellFrame() != nullptr && area == shell::shellFrame()->mdiArea();

    // The accelerator table "VedAccelerators" (Home, End and their Ctrl forms are the pane's own keys).
    const std::pair<int, QKeySequence> keys[] = {
        {ved::WordHelp, QKeySequence(Qt::Key_F1)},
        {ved::New, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ved::Open, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ved::Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ved::SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {ved::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {ved::Cut, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {ved::Copy, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {ved::Paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {ved::Find, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {ved::FindNext, QKeySequence(Qt::Key_F4)},
        {ved::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F4)},
        {ved::ReplaceNext, QKeySequence(Qt::CTRL | Qt::Key_F3)},
        // Ctrl+F4 closes the window (the frame's key), so Previous takes Ctrl+Shift+F3.
        {ved::ReplacePrevious, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F3)},
        {ved::GotoLine, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {ved::SelectLines, QKeySequence(Qt::CTRL | Qt::Key_R)},
        // Alt+R opens the Replace menu; the dialog itself is Ctrl+H.
        {ved::Replace, QKeySequence(Qt::CTRL | Qt::Key_H)},
        {ved::RunCheck, QKeySequence(Qt::ALT | Qt::Key_U)},
        {ved::Undo, QKeySequence(Qt::ALT | Qt::Key_Backspace)},
    };
    // Undo is in the table twice, so Ctrl+Z and Alt+Backspace both lead to it. The keys shown in
    // BuildMenu are texts of their own and have to be changed along with this table.
    for (const auto& [id, key] : keys) {
        if (id == ved::WordHelp && frameHasF1)
            continue;
        QAction* action = ui::commandAction(id, QString(), this);
        action->setShortcut(key);
        // The key works while the focus is in this window or a child of it. With a wider context,
        // two open editors would both claim Ctrl+S and Qt would treat it as ambiguous.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The id is copied into the lambda under its own capture, because a structured binding
        // cannot be captured plainly before C++20.
        connect(action, &QAction::triggered, this, [this, id = id] { onCommand(id); });
        addAction(action);
    }

    // Connected first: showing the window may activate it at once.
    if (area != nullptr) {
        // The connection is kept so that the destructor can cut it. When another window, or none,
        // becomes active, the comparison is false and this window is told that it is inactive.
        activation_ = connect(area, &QMdiArea::subWindowActivated, this,
                              [this](QMdiSubWindow* window) { onActivated(window == this); });
    }
    setWindowIcon(QIcon(QStringLiteral(":/zolva/wyd.png")));
    Create(title, options_->windowRect, area, true);
    setWindowTitle(title);
}

// --- Lines --------------------------------------------------------------------------------

void CEditorFrame::LoadLines()
{
    // Puts the opener's lines into a fresh document with a temporary name. A null list is treated
    // like an empty one.
    TWpFile& document = pane_->model().document();
    document.Reset();
    document.Load({}, false);
    if (lines_ != nullptr) {
        for (const QString& line : *lines_)
            document.AppendLine(toDocument(line));
    }
    // Loading without a path gives one empty line, and the opener's lines were appended after it.
    // Three lines make four, and this brings them back to three; without any lines the document
    // ends with none.
    document.RemoveFirstLine();
    // The undo steps belong to the former text and would not fit the new one.
    pane_->model().ClearUndo();
    pane_->setModified(false);
    pane_->ResetView();
    pane_->UpdateScrollBars();
    pane_->viewport()->update();
}

// Copies the document back to the opener's list and answers the length of its longest line, so
// that fileSave can warn. The answer is 0 when nothing was copied.
int CEditorFrame::StoreLines()
{
    // An unmodified text leaves the opener's list untouched, and a window with its own file has no
    // list to fill.
    if (!pane_->isModified() || lines_ == nullptr)
        return 0;
    TWpFile& document = pane_->model().document();
    const std::int32_t count = document.GetLineCount();
    lines_->clear();
    lines_->reserve(count);
    int longest = 0;
    for (std::int32_t n = 1; n <= count; ++n) {
        // The pointer is valid until the next call on the store, so the line is converted before
        // the loop goes on.
        const std::string* line = document.GoToLine(n);
        const QString text = line != nullptr ? fromDocument(*line) : QString();
        longest = std::max(longest, static_cast<int>(text.size()));
        lines_->append(text);
    }
    return longest;
}

// Gives the text with its OEM bytes turned into real characters, for running and printing.
// StoreLines must not use this form, because the opener's list holds one character for each byte.
QStringList CEditorFrame::documentText() const
{
    QStringList out;
    TWpFile& document = pane_->model().document();
    const std::int32_t count = document.GetLineCount();
    for (std::int32_t n = 1; n <= count; ++n) {
        const std::string* line = document.GoToLine(n);
        out.append(line != nullptr ? QString::fromStdString(zolva::win::oemToUtf8(*line)) : QString());
    }
    return out;
}

// --- Messages and status ----------------------------------------------------------------

int CEditorFrame::ShowMessage(int stringId, const QStringList& arguments)
{
    // The questions show the question icon, the other messages the exclamation mark.
    unsigned style = ui::MB_ICONEXCLAMATION;
    // The save and create questions can be cancelled, and callers tell Cancel from No: No goes on
    // without saving, Cancel stops the action. The overwrite question starts on No, so a hasty
    // Enter does not agree to it.
    if (stringId == ved::CreateQuestion || stringId == ved::SaveBeforeClosing || stringId == ved::SaveQuestion)
        style = ui::MB_ICONQUESTION | ui::MB_YESNOCANCEL;
    else if (stringId == ved::OverwriteQuestion)
        style = ui::MB_ICONQUESTION | ui::MB_YESNO | ui::MB_DEFBUTTON2;
    return ui::messageBox(FormatEditorMessage(stringId, arguments), style);
}

void CEditorFrame::UpdateStatus()
{
    const TWpFile& document = pane_->model().document();
    status_->SetTexts({}, FormatEditorMessage(ved::StatusLine, {QString::number(pane_->caretLine() + 1)}),
                      FormatEditorMessage(ved::StatusColumn, {QString::number(pane_->caretColumn() + 1)}),
                      FormatEditorMessage(ved::StatusTotal, {QString::number(document.GetLineCount())}),
                      pane_->insertMode() ? statusInsertOn_ : statusInsertOff_);
}

// The help text of a command is the string with the command's own number, so a new menu command
// needs a string under the same id. The text is cut at 127 characters.
void CEditorFrame::ShowMenuHelp(int commandId)
{
    // 0: the menu closed; -1: a popup title.
    QString text;
    if (commandId == 0)
        text = ui::loadString(ved::PressAlt);
    else if (commandId < 0)
        text = ui::loadString(ved::PopupHelp);
    else
        text = ui::loadString(commandId).left(127);
    status_->SetTexts(text, {}, {}, {}, {});
}

// The All Upper rule of typing: a small letter of the first 256 characters becomes its capital.
static int upperAsTyped(int character)
{
    // With the limit, é (0xE9) becomes É (0xC9), while a Greek or Cyrillic small letter passes
    // unchanged.
    if (character < 0x100 && QChar(character).isLower())
        return QChar(character).toUpper().unicode();
    return character;
}

// Puts replacement text under the same capital rule as typed text, so that a replace cannot bring
// small letters into a file whose kind asks for capitals. Without the rule the text comes back as
// it was.
QString CEditorFrame::textAsTyped(const QString& text) const
{
    if (!pane_->allUpper)
        return text;
    QString out = text;
    for (QChar& c : out)
        c = QChar(upperAsTyped(c.unicode()));
    return out;
}

// Turns a typed character into the byte the document stores, in three steps: capital, code page,
// line length. An empty answer tells OnChar to drop the character.
std::optional<int> CEditorFrame::typedCharacter(int character)
{
    int typed = character;
    // Capitals come before the code page step, since upperAsTyped works on Unicode values and the
    // step below leaves an OEM byte.
    if (pane_->allUpper)
        typed = upperAsTyped(typed);
    // Values below 0x80 are the same in both sets. For the others the first converted byte is
    // used, or the character itself when the conversion gives nothing. The cast to unsigned char
    // keeps bytes from 0x80 up from turning negative.
    if (typed >= 0x80) {
        const std::string oem = zolva::win::utf8ToOem(QString(QChar(typed)).toStdString());
        typed = oem.empty() ? typed : static_cast<unsigned char>(oem[0]);
    }
    // Backspace (8) and Enter (13) pass on a full line, since they do not make it longer. With a
    // limit of 80, a character is accepted at length 79 and refused with a message at length 80.
    if (typed != 8 && typed != 13 && pane_->GetCaretLineLength() >= kinds_.Current().maxLineLength) {
        ShowMessage(ved::LineTooLong);
        return std::nullopt;
    }
    return typed;
}

// --- Tool-comment slots -----------------------------------------------------------------

bool CEditorFrame::IsModified()
{
    return pane_ != nullptr && pane_->isModified();
}

// An owner can refuse, and then closing_ stays false, which is how CloseFrame learns of it. Once
// set, the flag makes closeEvent let the window go without asking again.
void CEditorFrame::Close()
{
    if (owner() != nullptr && !owner()->ToolClosing(this))
        return;
    closing_ = true;
    close();
}

void CEditorFrame::Activate()
{
    showNormal();
    raise();
    if (mdiArea() != nullptr)
        mdiArea()->setActiveSubWindow(this);
}

// Answers true when the window's own text chunk was in use and has been synchronised, and false
// when the caller has to do the base class's work. The flag stops the recursion: the calls that
// SyncWithChunk makes back into these slots get false and reach CToolComment.
bool CEditorFrame::syncTextComments()
{
    // The sync asks the comment part itself (through these slots) whether the view's edits differ.
    if (syncingComments_ || textComments_ == nullptr || chunk_ != textComments_.get())
        return false;
    syncingComments_ = true;
    SyncWithChunk(true);
    syncingComments_ = false;
    return true;
}

// After a sync of the own chunk there is no separate comment change left to report: the view's
// edits are then part of the text, and IsModified shows them.
bool CEditorFrame::IsCommentChanged()
{
    return !syncTextComments() && CToolComment::IsCommentChanged();
}

void CEditorFrame::SaveCommentChanges()
{
    if (!syncTextComments())
        CToolComment::SaveCommentChanges();
}

// True means the close may go on. An owner asks the question in its own way; without one the
// window asks about its file or title.
bool CEditorFrame::CanClose()
{
    Activate();
    // The Comment View's edits first: they may change the text.
    const bool commentChanged = IsCommentChanged();
    // IsModified has to be read after the comment check above, because that check can bring the
    // view's edits into the text and set the flag.
    if (!IsModified() && !commentChanged)
        return true;
    int answer = ui::IDNO;
    if (owner() != nullptr)
        answer = owner()->Confirm(GetKind(), this, this, ui::MB_YESNOCANCEL);
    else
        answer = ShowMessage(ved::SaveBeforeClosing, {saveQuestionName()});
    if (answer == ui::IDCANCEL)
        return false;
    // A failed save or a cancelled Save As gives false, so the window stays open with its text.
    // After No the close goes on and the edits are dropped.
    if (answer == ui::IDYES && IsModified())
        return fileSave();
    return true;
}

// The constructor has already created and filled the window, so nothing is left to do here.
bool CEditorFrame::Open()
{
    return true;
}

// Copies the window's present state into the options, which must still exist: callers that can run
// after QueryClose test for null first. The name is not handled here; the file commands set it
// before the call.
void CEditorFrame::keepInOptions()
{
    // The place it had when shown normally: never a minimised strip or the
    // maximised area.
    if (mdiArea() != nullptr)
        options_->windowRect = normalPlacement();
    options_->showStatus = statusVisible_ ? 1 : 0;
    options_->fontName = pane_->fontFaceName();
    options_->fontSize = static_cast<std::int16_t>(pane_->fontHeight());
    options_->fixedPitch = pane_->fontFixed() ? 1 : 0;
    options_->italic = pane_->fontItalic() ? 1 : 0;
    options_->weight = static_cast<std::int16_t>(pane_->fontWeight());
    options_->tabSize = static_cast<std::int16_t>(pane_->model().tabSize());
}

// The state is kept before the question, so the options hold it even when the user cancels. The
// answer is closing_ and not plain true because the owner can still refuse in Close.
bool CEditorFrame::CloseFrame()
{
    if (options_ != nullptr)
        keepInOptions();
    if (!CanClose())
        return false;
    Close();
    return closing_;
}

// Closes after the save question and leaves the tab size and the window's place in request_.
// Unlike CloseFrame it asks neither the owner nor the comment part.
bool CEditorFrame::QueryClose()
{
    if (!AskSaveChanges())
        return false;
    if (options_ != nullptr) {
        keepInOptions();
        request_.tabSize = options_->tabSize;
        // The place is relative to the parent, but request_ takes screen coordinates. With the
        // parent at (100, 80) on the screen and the window at (20, 10) in it, the result starts at
        // (120, 90). The size is unchanged.
        const QRect normal = normalPlacement();
        const QWidget* area = parentWidget();
        request_.windowRect =
            QRect(area != nullptr ? area->mapToGlobal(normal.topLeft()) : normal.topLeft(), normal.size());
        // The options go after their last use above. From here on the pointer is null, which
        // CloseFrame tests before it keeps anything.
        options_.reset();
    }
    closing_ = true;
    close();
    return true;
}

// Handles closes from the title bar, the Exit command and the program's own calls. The Comment
// View hides, a window already marked as closing goes at once, and any other must first pass
// CloseFrame.
void CEditorFrame::closeEvent(QCloseEvent* event)
{
    if (shell::commentViewFrame() == this) {
        // The Comment View only hides (its edits go to the holder): it is
        // deleted by CloseCommentView alone, and no new view is made after.
        shell::StoreCommentViewEdits();
        hide();
        event->ignore();
        return;
    }
    if (!closing_ && !CloseFrame()) {
        event->ignore();
        return;
    }
    if (shell::commentViewFrame() != this) {
        // The search state is shared and outlives this window. A pointer left in it would name a
        // deleted window as the owner of the next message.
        auto& search = editorSearchState();
        if (search.messageOwner == this)
            search.messageOwner = nullptr;
    }
    CSavedPosMDIChild::closeEvent(event);
}

QString CEditorFrame::saveQuestionName() const
{
    // The question names what it would save: the file, or the window's title.
    if (ownsFile() && !untitled_ && !request_.path.isEmpty())
        return QStringLiteral("\"%1\"").arg(QFileInfo(request_.path).fileName());
    return QStringLiteral("\"%1\"").arg(windowTitle());
}

// The question for commands that replace or leave the present text. True means go on, after a save
// or after No; false means the user cancelled or the save did not succeed.
bool CEditorFrame::AskSaveChanges()
{
    if (!IsModified())
        return true;
    const int answer = ShowMessage(ved::SaveBeforeClosing, {saveQuestionName()});
    if (answer == ui::IDCANCEL)
        return false;
    if (answer == ui::IDYES) {
        if (untitled_)
            return fileSaveAs();
        return fileSave();
    }
    return true;
}

// --- Layout and activation --------------------------------------------------------------

void CEditorFrame::resizeEvent(QResizeEvent* event)
{
    CSavedPosMDIChild::resizeEvent(event);
}

void CEditorFrame::changeEvent(QEvent* event)
{
    CSavedPosMDIChild::changeEvent(event);
}

bool CEditorFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The event is noted and then passed on, so the pane still handles its focus as usual.
    if (watched == pane_ && event->type() == QEvent::FocusIn)
        editorSearchState().messageOwner = this;
    return CSavedPosMDIChild::eventFilter(watched, event);
}

// A hidden widget takes no room in the layout, so the pane gets the height of the status line when
// that is switched off.
void CEditorFrame::layoutChildren()
{
    status_->setVisible(statusVisible_);
}

void CEditorFrame::onActivated(bool active)
{
    // The area can report the same state again. Acting on changes alone avoids a rebuilt menu and
    // another comment sync each time.
    const bool wasActive = active_;
    active_ = active;
    if (active == wasActive)
        return;
    // The text may have changed its comments, and the view may hold edits for it.
    if (textComments_ != nullptr && chunk_ == textComments_.get())
        SyncWithChunk(true);
    // On activation the window passes itself; when it loses activation it passes the sub-window
    // that is active now, or null if there is none.
    ActivateComments(active, active ? static_cast<QWidget*>(this) : mdiArea() ? mdiArea()->activeSubWindow() : nullptr);
    if (active && shell::shellFrame() != nullptr && shell::shellFrame()->mdiArea() == mdiArea())
        shell::shellFrame()->SetToolMenu(BuildMenu(), 6);
    if (active)
        pane_->setFocus();
}

void CEditorFrame::SavePlacement()
{
    if (shell::commentViewFrame() == this && shell::shellSettings() != nullptr)
        shell::shellSettings()->SaveCommentToolPos(this);
}

// Also answers while the Comment View is still being created, when commentViewFrame() may not yet
// be this window. 0 means that there is no stored place to use.
int CEditorFrame::RestorePlacement(QRect& rect)
{
    if ((shell::commentViewFrame() == this || shell::commentViewBeingCreated()) && shell::shellSettings() != nullptr)
        return shell::shellSettings()->GetCommentToolPos(rect);
    return 0;
}

// --- Menu -----------------------------------------------------------------------------------

std::unique_ptr<QMenuBar> CEditorFrame::BuildMenu()
{
    // The menu bar is built anew for the caller, who owns it. Text after a tab character is shown
    // as a hint and binds no key; the keys themselves come from createWindow or from the pane.
    auto bar = std::make_unique<QMenuBar>();
    const auto add = &ui::addCommandItems;
    // The file commands the window has, its Close (the window) and the
    // workbench's Exit (the whole program).
    add(bar->addMenu(QStringLiteral("&File")), {{ved::New, "&New...\tCtrl+N"},
                                                {ved::Open, "&Open...\tCtrl+O"},
                                                {ved::Save, "&Save\tCtrl+S"},
                                                {ved::SaveAs, "Save &As..."},
                                                {0, nullptr},
                                                {shell::cmd::RunItem, "R&un"},
                                                {0, nullptr},
                                                {ved::PrintMain, "&Print"},
                                                {shell::cmd::PrintSetup, "P&rint Setup..."},
                                                {0, nullptr},
                                                {ved::Exit, "&Close Window\tCtrl+F4"},
                                                {shell::cmd::Exit, "E&xit Workbench\tAlt+F4"}});
    add(bar->addMenu(QStringLiteral("&Edit")), {{ved::Undo, "&Undo\tCtrl+Z"},
                                                {0, nullptr},
                                                {ved::Copy, "&Copy\tCtrl+C"},
                                                {ved::Cut, "Cu&t\tCtrl+X"},
                                                {ved::Paste, "&Paste\tCtrl+V"},
                                                {ved::Delete, "&Delete\tDel"},
                                                {0, nullptr},
                                                {ved::SelectAll, "&Select All\tCtrl+A"}});
    add(bar->addMenu(QStringLiteral("&Search")), {{ved::Find, "&Find...\tCtrl+F"},
                                                  {ved::FindNext, "&Next\tF4"},
                                                  {ved::FindPrevious, "&Previous\tShift+F4"},
                                                  {0, nullptr},
                                                  {ved::TopOfFile, "&Top of File\tCtrl+Home"},
                                                  {ved::BottomOfFile, "&Bottom of File\tCtrl+End"},
                                                  {ved::StartOfLine, "&Start of line\tHome"},
                                                  {ved::EndOfLine, "&End of line\tEnd"},
                                                  {0, nullptr},
                                                  {ved::GotoLine, "&Go to line\tCtrl+G"},
                                                  {ved::SelectLines, "Select Line &Range\tCtrl+R"}});
    add(bar->addMenu(QStringLiteral("&Replace")), {{ved::Replace, "&Replace...\tCtrl+H"},
                                                   {ved::ReplaceNext, "&Next\tCtrl+F3"},
                                                   {ved::ReplacePrevious, "&Previous\tCtrl+Shift+F3"}});
    add(bar->addMenu(QStringLiteral("&Options")), {{ved::StatusBar, "Status &Bar"},
                                                   {ved::FixedFont, "&Fixed font"},
                                                   {ved::ProportionalFont, "&Proportional font"},
                                                   {ved::TabStops, "T&ab stops"},
                                                   {ved::FileSettings, "File &Settings..."},
                                                   {0, nullptr},
                                                   {ved::FontList, "Font &List"}});
    add(bar->addMenu(QStringLiteral("&View")), {{shell::cmd::OutputWindow, "&Output Window"}});
    add(bar->addMenu(QStringLiteral("&Window")), {{shell::cmd::Tile, "&Tile"},
                                                  {shell::cmd::Cascade, "&Cascade"},
                                                  {shell::cmd::ViewComment, "Toggle Co&mment View"}});
    add(bar->addMenu(QStringLiteral("&Help")),
        {{ved::WordHelp, "Provide &Word Help\tF1"}, {ved::About, "&About WYD..."}});
    // The search includes nested menus, so each menu of the bar reports the hovered command to the
    // status line and puts the idle text back when it closes.
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        connect(menu, &QMenu::hovered, this, [this](QAction* action) { ShowMenuHelp(ui::commandIdOf(action)); });
        connect(menu, &QMenu::aboutToHide, this, [this] { ShowMenuHelp(0); });
    }
    return bar;
}

// Sets the enabled or checked state of the commands this window knows. For any other id it answers
// false and leaves handled untouched, so that another receiver can decide.
bool CEditorFrame::onUpdateCommand(ui::CommandUpdate& update)
{
    const int id = update.id;
    const auto& search = editorSearchState();
    const bool hasSelection = pane_->model().hasSelection();
    switch (id) {
        case ved::Cut:
        case ved::Copy:
        case ved::Delete:
            update.enabled = hasSelection;
            break;
        case ved::Undo:
            update.enabled = pane_->model().CanUndo();
            break;
        case ved::Paste:
            update.enabled = pane_->ClipboardHoldsText();
            break;
        // The dialogs are shared by the editor windows, so Find is disabled in all of them while
        // one has the dialog open. The pointer turns null by itself when the dialog is destroyed.
        case ved::Find:
            update.enabled = search.findDialog.isNull();
            break;
        case ved::Replace:
            update.enabled = search.replaceDialog.isNull();
            break;
        case ved::FindNext:
        case ved::FindPrevious:
            update.enabled = !search.findText.isEmpty();
            break;
        case ved::ReplaceNext:
        case ved::ReplacePrevious:
            update.enabled = !search.replaceFindText.isEmpty();
            break;
        case ved::StatusBar:
            update.checked = statusVisible_;
            break;
        // Both font items are checked from the same flag of the pane, so exactly one of them is
        // marked, also after a font was picked in the font dialog.
        case ved::FixedFont:
            update.checked = pane_->fontFixed();
            break;
        case ved::ProportionalFont:
            update.checked = !pane_->fontFixed();
            break;
        case ved::Save:
            update.enabled = IsModified();
            break;
        case shell::cmd::RunItem:
            update.enabled = !runName_.isEmpty();
            break;
        // The kind comes from the window title, which is the file's path once a file is loaded.
        // runCheck makes the same test, since the command can also arrive by its key.
        case ved::RunCheck:
            update.enabled = CFileKindTable::KindIdOfName(windowTitle()) == ved::KindZex;
            break;
        case ved::SelectAll:
        case ved::Print:
        case ved::PrintMain:
            update.enabled = true;
            break;
        default:
            return false;
    }
    update.handled = true;
    return true;
}

// --- Commands ---------------------------------------------------------------------------

bool CEditorFrame::onCommand(int id)
{
    // Commands with a case of their own come first, and the groups are caught by number ranges
    // below. True means the command was handled.
    switch (id) {
        case ved::New:
            fileNew();
            return true;
        case ved::Open:
            fileOpen();
            return true;
        case ved::Save:
            fileSave();
            return true;
        case ved::SaveAs:
            fileSaveAs();
            return true;
        case ved::Print:
        case ved::PrintMain:
            print();
            return true;
        // Goes through closeEvent, so the same questions are asked as for a close from the title
        // bar.
        case ved::Exit:
            close();
            return true;
        case ved::PrinterPort:
            SetupEditorPrinterPort(this);
            return true;
        case ved::RunCheck:
            runCheck();
            return true;
        case shell::cmd::RunItem:
            run();
            return true;
        // The Exit command is queued, so the window closes from the event loop and not in the
        // middle of this call.
        case ved::OpenRequested:
            // A file that cannot be loaded closes the frame.
            if (!openRequestedFile())
                QMetaObject::invokeMethod(
                    this, [this] { onCommand(ved::Exit); }, Qt::QueuedConnection);
            return true;
        case ved::GotoRequestedLine:
            pane_->MoveCaretToLine(request_.requestedLine);
            return true;
        case ved::WordHelp:
            // The language topics of the workbench's own help.
            pane_->ShowWordHelp(QString());
            return true;
        case ved::RefreshMetrics:
            pane_->RefreshMetrics();
            return true;
        case ved::About:
            ui::messageBox(QStringLiteral("ZOLVA Workbench\nWYD, the procedure editor\nVersion 1.0"), ui::MB_OK);
            return true;
        default:
            break;
    }
    // The range tests rely on the ids of a group being consecutive. A new command numbered inside
    // a range lands in that group's function, where an unknown id has no effect of its own.
    if (id >= ved::Undo && id <= ved::SelectAll) {
        editCommand(id);
        return true;
    }
    if (id >= ved::Find && id <= ved::ReplacePrevious) {
        searchCommand(id);
        return true;
    }
    if (id >= ved::StatusBar && id <= ved::CheckProportional) {
        optionsCommand(id);
        return true;
    }
    return false;
}

void CEditorFrame::editCommand(int id)
{
    switch (id) {
        case ved::Undo:
            pane_->Undo();
            break;
        case ved::Cut:
            pane_->Cut();
            break;
        case ved::Copy:
            pane_->Copy();
            break;
        case ved::Paste:
            pane_->Paste();
            break;
        // Takes the path of the Delete key, so the menu item and the key act alike.
        case ved::Delete:
            pane_->OnKeyDown(VK_DELETE);
            break;
        // Selection columns count tabs as expanded, so the end is measured on the expanded last
        // line. With tab stops every 8 columns, a tab followed by "ab" is 3 bytes long but ends at
        // column 10. An empty document has no last line and is skipped.
        case ved::SelectAll: {
            const int count = pane_->GetLineCount();
            if (count > 0) {
                const int length = static_cast<int>(
                    shell::ExpandTabs(fromDocument(pane_->model().lineText(count - 1)), pane_->model().tabSize())
                        .size());
                pane_->SetSelection(CTextPos{count - 1, length}, CTextPos{0, 0});
            }
            break;
        }
        default:
            break;
    }
    pane_->viewport()->update();
    UpdateStatus();
}

// Texts, case settings and dialogs are in a state shared by the editor windows, so F4 in one
// window repeats a search started in another. Find and Replace keep separate search texts and case
// settings.
void CEditorFrame::searchCommand(int id)
{
    auto& search = editorSearchState();
    PaneTarget target(*pane_);
    auto openDialog = [&](CFindReplaceDialog::Kind kind) {
        // These are references into the shared state, so assigning to wanted below registers the
        // dialog for the other windows too.
        QPointer<CFindReplaceDialog>& wanted =
            kind == CFindReplaceDialog::Kind::Find ? search.findDialog : search.replaceDialog;
        QPointer<CFindReplaceDialog>& other =
            kind == CFindReplaceDialog::Kind::Find ? search.replaceDialog : search.findDialog;
        // An open dialog is brought to the front and not made twice, even when another editor
        // window opened it.
        if (wanted) {
            wanted->activateWindow();
            return;
        }
        const bool isFind = kind == CFindReplaceDialog::Kind::Find;
        auto* dialog =
            new CFindReplaceDialog(kind, isFind ? search.findText : search.replaceFindText, search.replaceText,
                                   isFind ? search.findMatchCase : search.replaceMatchCase, this);
        wanted = dialog;
        if (other)
            other->reject();
        CEditorPane* pane = pane_;
        // The pane is the context object, so the connection ends with it. The dialog is modeless
        // and reports long after this call has returned, so the handler makes its own target and
        // does not use the local one.
        connect(dialog, &CFindReplaceDialog::notify, pane,
                [this, pane](CFindReplaceDialog* d, CFindReplaceDialog::Action action) {
                    auto& s = editorSearchState();
                    PaneTarget t(*pane);
                    const bool find = d->kind() == CFindReplaceDialog::Kind::Find;
                    (find ? s.findMatchCase : s.replaceMatchCase) = d->matchCase();
                    // Clearing the slot enables the menu item again, and the focus goes back to
                    // the text.
                    if (action == CFindReplaceDialog::Action::Closing) {
                        (find ? s.findDialog : s.replaceDialog) = nullptr;
                        pane->setFocus();
                        return;
                    }
                    const QString findText = d->findText();
                    if (!find)
                        s.replaceText = d->replaceText();
                    // The shared state keeps the text as the user entered it, and the copy used
                    // here follows the capital rule. The same text can so be used later in a file
                    // whose kind has no such rule.
                    const QString replacement = textAsTyped(s.replaceText);
                    (find ? s.findText : s.replaceFindText) = findText;
                    if (findText.isEmpty())
                        return;
                    if (action == CFindReplaceDialog::Action::ReplaceAll) {
                        ReplaceAllInText(findText, replacement, d->matchCase(), t);
                    } else {
                        bool replaced = false;
                        // If the selection already is the search text, it is replaced and the
                        // search below selects the next match. Otherwise the search comes first
                        // and the match it finds is replaced at once. So with "cat" selected that
                        // "cat" changes; with nothing selected the next one does.
                        if (action == CFindReplaceDialog::Action::Replace) {
                            const QString selected = GetSelectedLineText(t);
                            const bool equal = d->matchCase() ? selected == findText
                                                              : selected.compare(findText, Qt::CaseInsensitive) == 0;
                            if (!selected.isEmpty() && equal) {
                                ReplaceSelection(replacement, t);
                                replaced = true;
                            }
                        }
                        // Runs after a replacement as well, so replacing the last match ends with
                        // the message that nothing more was found.
                        if (FindInText(findText, d->searchDown() ? 1 : -1, d->matchCase(), t)) {
                            if (action == CFindReplaceDialog::Action::Replace && !replaced)
                                ReplaceSelection(replacement, t);
                        } else {
                            ShowEditorMessage(ui::MB_ICONEXCLAMATION, ved::NotFound, {findText});
                        }
                        d->activateWindow();
                    }
                    pane->viewport()->update();
                    UpdateStatus();
                });
        dialog->show();
        dialog->activateWindow();
    };

    switch (id) {
        case ved::Find:
            openDialog(CFindReplaceDialog::Kind::Find);
            return;
        case ved::Replace:
            openDialog(CFindReplaceDialog::Kind::Replace);
            return;
        case ved::FindNext:
        // The keys can arrive before anything was searched for, and then nothing happens. The
        // dialog does not need to be open.
        case ved::FindPrevious:
            if (search.findText.isEmpty())
                return;
            if (FindInText(search.findText, id == ved::FindNext ? 1 : -1, search.findMatchCase, target)) {
                if (search.findDialog)
                    search.findDialog->activateWindow();
            } else {
                ShowEditorMessage(ui::MB_ICONEXCLAMATION, ved::NotFound, {search.findText});
            }
            break;
        case ved::ReplaceNext:
        case ved::ReplacePrevious:
            if (search.replaceFindText.isEmpty())
                return;
            // A successful search leaves the match selected, and ReplaceSelection works on that
            // selection, so the two calls belong together in this order.
            if (FindInText(search.replaceFindText, id == ved::ReplaceNext ? 1 : -1, search.replaceMatchCase, target)) {
                ReplaceSelection(textAsTyped(search.replaceText), target);
                if (search.replaceDialog)
                    search.replaceDialog->activateWindow();
            } else {
                ShowEditorMessage(ui::MB_ICONEXCLAMATION, ved::NotFound, {search.replaceFindText});
            }
            break;
        case ved::TopOfFile:
        case ved::BottomOfFile:
            // Imitates Ctrl+Home and Ctrl+End. The bit has to be cleared again, or the pane would
            // take the keys that follow as Ctrl keys.
            pane_->SetStateBits(kStateCtrlDown, true);
            pane_->OnKeyDown(id == ved::TopOfFile ? VK_HOME : VK_END);
            pane_->SetStateBits(kStateCtrlDown, false);
            break;
        case ved::StartOfLine:
        case ved::EndOfLine:
            pane_->OnKeyDown(id == ved::StartOfLine ? VK_HOME : VK_END);
            break;
        case ved::GotoLine:
        case ved::SelectLines: {
            // The dialog works on a reference to the target, and open() returns while the dialog
            // is still on screen. The finished handler shares ownership, so the target lives as
            // long as that connection; a local object would be gone too early.
            auto target2 = std::make_shared<PaneTarget>(*pane_);
            zolva::ui::CHelpDialog* dialog = nullptr;
            if (id == ved::GotoLine)
                dialog = new CGotoLineDlg(this, *target2);
            else
                dialog = new CSelectLinesDlg(this, *target2);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &QDialog::finished, this, [this, target2] {
                pane_->setFocus();
                pane_->viewport()->update();
                UpdateStatus();
            });
            dialog->open();
            return;
        }
        default:
            break;
    }
    pane_->viewport()->update();
    UpdateStatus();
}

void CEditorFrame::optionsCommand(int id)
{
    switch (id) {
        case ved::StatusBar:
            toggleStatusBar();
            break;
        case ved::FixedFont:
            pane_->UseDefaultFont(true);
            break;
        case ved::ProportionalFont:
            // The desktop's proportional face: the default face would give the fixed font again.
            if (pane_->SetPaneFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), 0, false, 0, false))
                pane_->RefreshMetrics();
            break;
        // The size is applied through the function passed in, while the dialog can still be open.
        // The font is measured again when the dialog finishes, whatever its result.
        case ved::TabStops: {
            CEditorPane* pane = pane_;
            auto* dialog = new CTabSizeDlg(this, pane->model().tabSize(), [pane](int size) {
                pane->SetTabSize(size);
                pane->viewport()->update();
            });
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &QDialog::finished, pane, [pane] { pane->MeasureFont(); });
            dialog->open();
            break;
        }
        case ved::FontList:
            pane_->ChooseFont();
            break;
        // The dialog edits the kind table itself through the pointer. The capital rule is
        // therefore read again after the dialog, so that typing follows the new setting without
        // reloading the file.
        case ved::FileSettings: {
            auto* dialog = new CFileCharDlg(this, &kinds_);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &QDialog::finished, this, [this](int result) {
                if (result == QDialog::Accepted)
                    pane_->viewport()->update();
                pane_->allUpper = kinds_.Current().allUpper != 0;
            });
            dialog->open();
            break;
        }
        default:
            // The colour commands and the two check commands: the menu state
            // follows the pane's font, so there is nothing to keep.
            break;
    }
}

// The new state reaches the options later, when keepInOptions runs.
void CEditorFrame::toggleStatusBar()
{
    statusVisible_ = !statusVisible_;
    layoutChildren();
}

// --- File commands ----------------------------------------------------------------------

void CEditorFrame::selectKind(const QString& name)
{
    // Makes the kind of this name current. That sets the capital rule here and the line limit that
    // typedCharacter and warnLongLines read, so both depend on this call coming first.
    pane_->allUpper = kinds_.SelectKindOfName(name).allUpper != 0;
    // A procedure (by its extension in any case) shows its comment lines in the Comment View.
    if (textComments_ != nullptr) {
        // The name is put in capitals for the lookup, so the extension counts in any case.
        const bool procedure = CFileKindTable::KindIdOfName(name.toUpper()) == ved::KindZex;
        // chunk_ merely points at the chunk that textComments_ owns. Other methods compare the two
        // to see whether the own text supplies the comments.
        chunk_ = procedure ? textComments_.get() : nullptr;
        if (chunk_ == nullptr) {
            fillEditList();
        } else {
            // A new text: the view shows its comments now, not when the window is next activated.
            SyncWithChunk(false);
            if (active_)
                ActivateComments(true, this);
        }
    }
}

// Warns and leaves the lines as they are. The limit is that of the current kind, so selectKind
// must have run for the new name.
void CEditorFrame::warnLongLines(int longest)
{
    if (longest > kinds_.Current().maxLineLength)
        ShowMessage(ved::LineTooLong);
}

// Asks until a path passes the tests or the user cancels; an empty answer means cancelled. After
// each refusal the loop asks again.
std::optional<QString> CEditorFrame::choosePath(FileDialogKind kind)
{
    const QString title = kind == FileDialogKind::New ? ui::loadString(ved::NewFileTitle) : QString();
    for (;;) {
        std::optional<QString> path;
        // A chooser that was set goes through the same tests as the dialog. If it keeps giving a
        // refused path, the loop does not end.
        if (fileChooser()) {
            path = fileChooser()(kind, title);
        } else {
            const QString filter = shell::dialogFilter(fileFilter_);
            // New takes a name that does not exist yet: a save dialog, whose overwrite
            // question is the frame's own.
            const QString chosen = ui::chooseFilePath(this, title, QString(), filter, kind != FileDialogKind::Open,
                                                      QFileDialog::DontConfirmOverwrite);
            if (!chosen.isEmpty())
                path = chosen;
        }
        if (!path)
            return std::nullopt;
        if (!isValidFileSpec(*path)) {
            ShowMessage(ved::InvalidName);
            continue;
        }
        const QFileInfo info(*path);
        // Save As skips this test, because it does not read the chosen file as text.
        if (kind != FileDialogKind::SaveAs && info.exists() && isEncryptedFile(*path)) {
            ShowMessage(ved::EncryptedFile, {info.fileName()});
            continue;
        }
        if (kind == FileDialogKind::Open) {
            if (!info.exists()) {
                ShowMessage(ved::CannotRead);
                continue;
            }
            return info.absoluteFilePath();
        }
        // The write permission is tested before the overwrite question, so the user is not asked
        // about a file that could not be written anyway.
        if (info.exists() && !info.isWritable()) {
            ShowMessage(ved::ReadOnlyFile);
            continue;
        }
        if (info.exists() && ShowMessage(ved::OverwriteQuestion, {info.fileName()}) != ui::IDYES)
            continue;
        return info.absoluteFilePath();
    }
}

// Replaces the document's content and forgets the undo steps of the old one. Kind, title and
// modified flag are left to the callers. When the answer is false the document has no line.
bool CEditorFrame::loadDocument(const QString& path)
{
    // Never with the delete-on-close flag: a file chosen for New that exists
    // is kept when the frame closes without Save As.
    TWpFile& document = pane_->model().document();
    document.Reset();
    const bool loaded = document.Load(path.toStdString(), false);
    pane_->model().ClearUndo();
    pane_->ResetView();
    return loaded;
}

// Runs after a cancelled New or Open as well, to bring the focus back from the dialog to the text.
void CEditorFrame::afterFileCommand()
{
    pane_->setFocus();
    pane_->ResetView();
    pane_->UpdateScrollBars();
    pane_->viewport()->update();
    UpdateStatus();
}

// New and Open: the chosen file (an existing one is loaded, never deleted) becomes the frame's.
void CEditorFrame::openChosenFile(FileDialogKind kind)
{
    const std::optional<QString> path = choosePath(kind);
    // The path is chosen first and the save question follows, so cancelling either leaves the
    // present text and its name as they are.
    if (path && AskSaveChanges()) {
        request_.path = *path;
        loadDocument(*path);
        selectKind(*path);
        // Follows selectKind, which has made the new file's line limit current.
        warnLongLines(pane_->model().document().GetLongestLine());
        options_->name = *path;
        keepInOptions();
        pane_->setModified(false);
        untitled_ = false;
        setWindowTitle(*path);
        followFileName(*path);
    }
    afterFileCommand();
}

void CEditorFrame::fileNew()
{
    openChosenFile(FileDialogKind::New);
}

void CEditorFrame::fileOpen()
{
    openChosenFile(FileDialogKind::Open);
}

// A window with its own file writes to disk, or asks for a name while it is untitled. Otherwise
// the text goes back to the opener's list, which cannot fail, and over-long lines bring a warning
// but are stored.
bool CEditorFrame::fileSave()
{
    if (ownsFile())
        return untitled_ ? fileSaveAs() : writeOwnFile(request_.path);
    const int longest = StoreLines();
    if (longest > kinds_.Current().maxLineLength)
        ShowMessage(ved::LineTooLong);
    status_->SetTexts(QStringLiteral("Data updated..."), {}, {}, {}, {});
    return true;
}

bool CEditorFrame::writeOwnFile(const QString& path)
{
    TWpFile& document = pane_->model().document();
    if (!document.Save(path.toStdString())) {
        // The file and the modified flag stay as they were.
        ShowMessage(ved::SaveFailed, {path});
        return false;
    }
    warnLongLines(document.GetLongestLine());
    pane_->setModified(false);
    status_->SetTexts(QStringLiteral("Data updated..."), {}, {}, {}, {});
    return true;
}

// The file is written before the window takes on the new name, so a failed save leaves the window
// tied to its former file. False also stands for a cancelled dialog, which callers treat as a
// stop.
bool CEditorFrame::fileSaveAs()
{
    const std::optional<QString> path = choosePath(FileDialogKind::SaveAs);
    if (!path) {
        pane_->setFocus();
        return false;
    }
    TWpFile& document = pane_->model().document();
    if (!document.Save(path->toStdString())) {
        // Nothing changes: the file, the title, the name and the modified flag stay.
        ShowMessage(ved::SaveFailed, {*path});
        pane_->setFocus();
        return false;
    }
    // From here on the window belongs to the new file. The kind is chosen before the length
    // warning because the new extension can bring another limit.
    request_.path = *path;
    selectKind(*path);
    warnLongLines(document.GetLongestLine());
    options_->name = *path;
    keepInOptions();
    pane_->setModified(false);
    untitled_ = false;
    setWindowTitle(*path);
    followFileName(*path);
    pane_->setFocus();
    return true;
}

void CEditorFrame::followFileName(const QString& path)
{
    // A window of its own file runs under the file's name, whichever file it now holds; an
    // opener's lines keep the name the opener gave.
    if (ownsFile())
        runName_ = QFileInfo(path).completeBaseName();
}

// Takes the requested path, else the file named in the options if it still exists, else the
// document's own name. False tells the caller to close or delete the window.
bool CEditorFrame::openRequestedFile()
{
    QString name = request_.path;
    bool asNew = false;
    if (name.isEmpty()) {
        name = options_->name;
        if (!QFileInfo::exists(name)) {
            name = QString::fromStdString(pane_->model().document().GetName());
            asNew = true;
        }
    }
    Q_UNUSED(asNew);  // never loaded with delete-on-close: the file is kept
    pane_->SetTabSize(options_->tabSize);
    const QString untitledName = ui::loadString(ved::Untitled);
    // An empty name, or the word for an untitled text in any case, skips the file tests and the
    // loading; the document keeps what it holds.
    untitled_ = name.isEmpty() || name.compare(untitledName, Qt::CaseInsensitive) == 0;
    // An unusable name leads to the Open dialog. The answer is true even when that dialog is
    // cancelled, so the window stays.
    if (!untitled_ && !isValidFileSpec(name)) {
        ShowMessage(ved::InvalidName);
        fileOpen();
        return true;
    }
    if (!untitled_ && isEncryptedFile(name)) {
        ShowMessage(ved::EncryptedFile, {QFileInfo(name).fileName()});
        return false;
    }
    if (!untitled_ && !loadDocument(name))
        return false;
    // The stored place may come from a larger area, so it is fitted into the visible part of the
    // present one.
    QRect place = options_->windowRect;
    if (mdiArea() != nullptr && mdiArea()->isVisible())
        place = ClampToArea(place, mdiArea()->viewport()->rect());
    setGeometry(place);
    raise();
    show();
    selectKind(name);
    warnLongLines(pane_->model().document().GetLongestLine());
    pane_->setModified(false);
    setWindowTitle(untitled_ ? untitledName : name);
    return true;
}

// Does not run the procedure itself: it leaves a result code in request_ and closes through
// QueryClose, which adds the window's place and tab size. If the user cancels there, the window
// stays open.
void CEditorFrame::runCheck()
{
    if (CFileKindTable::KindIdOfName(windowTitle()) != ved::KindZex) {
        ShowMessage(ved::CannotRun);
        pane_->setFocus();
        return;
    }
    request_.resultCode = 5;
    QueryClose();
}

// Runs the text as it stands in the window, unsaved edits included, and not the file on disk.
// Without a run name nothing happens.
void CEditorFrame::run()
{
    if (runName_.isEmpty())
        return;
    const QStringList lines = documentText();
    if (runHandler())
        runHandler()(lines, runName_);
    else
        zolva::engineif::CZOLVA().EXECUTEZEXFROMARRAY(lines, runName_);
}

void CEditorFrame::print()
{
    // An empty answer brings no message, and the status line then stays as it was.
    const QString printed = PrintEditorLines(this, windowTitle(), documentText());
    if (!printed.isEmpty())
        status_->SetTexts(printed, {}, {}, {}, {});
}

// Answers the former chooser, so a caller can put it back afterwards. An empty chooser brings the
// file dialog back, and the change holds for all editor windows.
CEditorFrame::FileChooser CEditorFrame::setFileChooser(FileChooser chooser)
{
    return std::exchange(fileChooser(), std::move(chooser));
}

CEditorFrame::RunHandler CEditorFrame::setRunHandler(RunHandler handler)
{
    return std::exchange(runHandler(), std::move(handler));
}

// --- Launcher ---------------------------------------------------------------------------

// True when the file is an encrypted procedure or data description: its bytes are no text to
// edit, and a save would write the garbled text over it.
bool isEncryptedFile(const QString& path)
{
    // A file that cannot be opened counts as not encrypted; the error shows when the file is
    // loaded. The header bytes are enough for the test, and a shorter file gives a shorter piece
    // to look at.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(zolva::engine::kEncryptedHeaderSize);
    return zolva::engine::isEncryptedText(std::string_view(head.constData(), static_cast<std::size_t>(head.size())));
}

// Opens a window on a file, or an untitled one for an empty path. Null means that the user has
// already seen a message. The window deletes itself when it closes, so the caller must not delete
// it.
CEditorFrame* OpenEditorWindow(const QString& path, QMdiArea* mdiArea)
{
    if (!path.isEmpty()) {
        // The document would take a missing file for a new one.
        QFile file(path);
        // A directory is not a file and is refused, and opening the file here shows that it can be
        // read before a window is built for it.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            ui::messageBox(FormatEditorMessage(ved::CannotRead, {}), ui::MB_ICONEXCLAMATION);
            return nullptr;
        }
        if (isEncryptedFile(path)) {
            ui::messageBox(FormatEditorMessage(ved::EncryptedFile, {QFileInfo(path).fileName()}),
                           ui::MB_ICONEXCLAMATION);
            return nullptr;
        }
    }
    const QString title = path.isEmpty() ? ui::loadString(ved::Untitled) : path;
    // There is no list, owner or chunk from an opener, so the window asks its own questions on
    // closing and can use its own text for comments.
    auto* frame = new CEditorFrame(nullptr, nullptr, title, nullptr, QFileInfo(title).completeBaseName(),
                                   CEditorFrame::Style::Tool, mdiArea);
    frame->SetKind(shell::toolkind::TextEditor);
    if (!path.isEmpty()) {
        frame->request_.path = path;
        // The window is deleted directly and not closed, so no save question can appear for a text
        // that was not loaded.
        if (!frame->openRequestedFile()) {
            frame->ShowMessage(ved::CannotRead);
            delete frame;
            return nullptr;
        }
    }
    frame->showNormal();
    frame->Activate();
    frame->GetEditPane()->setFocus();
    frame->UpdateStatus();
    return frame;
}

// Empty for an untitled text and for lines that belong to an opener, so a non-empty answer is the
// path that Save writes to.
QString CEditorFrame::EditedFile() const
{
    return ownsFile() && !untitled_ ? request_.path : QString();
}

}  // namespace zolva::editor
