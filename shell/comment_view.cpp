// The comment holders and the one Comment View over the shared comment lines.
#include "shell/comment_view.h"

#include "shell/shell_ids.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"

#include <QApplication>
#include <QFileInfo>

#include <utility>

namespace zolva::shell {

namespace {
// Keeps a single comment view in step with whichever tool's comments are current.
// ShowInCommentView makes a holder current, copies its edit list into the shared lines, strips the
// "-*" markers there and loads or creates the view. StoreCommentViewEdits goes the other way: it
// takes the view's lines, puts the markers back and copies them to the holder's edit list. Only
// SaveCommentChanges carries that list on to the chunk, where PlaceComments works out which text
// lines to replace. The marker methods act on the shared lines, so these must be filled before
// either one runs.
struct CommentViewState {
    CCommentViewWindow* view = nullptr;
    CommentViewMaker maker;
    CCommentHolder* holder = nullptr;
    QWidget* window = nullptr;
    // Stays set after the view is gone, which keeps a closed view from being reopened while a
    // holder is current; only ResetCommentView clears it.
    bool createdOnce = false;
    bool beingCreated = false;
    // The view maker receives the address of this list, so it is refilled in place and never
    // replaced by another object.
    QStringList lines;
};
CommentViewState& state()
{
    static CommentViewState s;
    return s;
}
}  // namespace

namespace {
const QLatin1String kCommentMark("-*");

// The marker counts only at the very start of a line; an indented "-*" is ordinary text.
bool isCommentLine(const QString& line)
{
    return line.startsWith(kCommentMark);
}

// An empty comment (the view gives an empty line back without its marker) is a bare "-*".
QString asCommentLine(const QString& comment)
{
    return comment.isEmpty() ? QString(kCommentMark) : comment;
}
}  // namespace

QStringList CommentLinesOf(const QStringList& text)
{
    QStringList comments;
    for (const QString& line : text) {
        if (isCommentLine(line))
            comments.append(line);
    }
    return comments;
}

// Returns the one range of text to replace, from the first to the last comment line, or nothing if
// the text would stay the same. Example: for A, -*x, B, -*y, C and the new comments -*p, -*q, -*r,
// first is 1, count is 3 and the lines are -*p, B, -*q, -*r.
std::optional<CommentPlacement> PlaceComments(const QStringList& text, const QStringList& comments)
{
    int first = -1;
    int last = -1;
    for (int n = 0; n < text.size(); ++n) {
        if (isCommentLine(text[n])) {
            if (first < 0)
                first = n;
            last = n;
        }
    }
    CommentPlacement placement;
    qsizetype next = 0;
    if (first < 0) {
        // Text without comment lines gets the new ones at its head.
        placement.first = 0;
    } else {
        placement.first = first;
        placement.count = last - first + 1;
        for (int n = first; n <= last; ++n) {
            // Lines between comments keep their place. When the new comments run out, the
            // remaining old comment lines match neither branch and so drop out.
            if (!isCommentLine(text[n]))
                placement.lines.append(text[n]);
            else if (next < comments.size())
                placement.lines.append(asCommentLine(comments[next++]));
        }
    }
    // Comments beyond the number of old ones follow the last old comment line.
    for (; next < comments.size(); ++next)
        placement.lines.append(asCommentLine(comments[next]));
    if (placement.lines == text.mid(placement.first, placement.count))
        return std::nullopt;
    return placement;
}

CTextCommentChunk::CTextCommentChunk(Reader reader, Writer writer)
    : reader_(std::move(reader)),
      writer_(std::move(writer))
{
}

QStringList* CTextCommentChunk::GETCSTRINGCOMMENTARRAYPOINTER()
{
    // The pointer leads to a member that the next call overwrites, so a caller that wants to keep
    // the lines must copy them, as fillEditList does.
    comments_ = CommentLinesOf(reader_());
    return &comments_;
}

bool CTextCommentChunk::ISCOMMENTCHANGED(const QStringList& lines)
{
    return PlaceComments(reader_(), lines).has_value();
}

void CTextCommentChunk::SAVECOMMENTCHANGES(const QStringList& lines)
{
    // The placement is worked out from the text as it is now, not from the list handed out
    // earlier, so the line numbers fit even if the text has changed since.
    if (const std::optional<CommentPlacement> placement = PlaceComments(reader_(), lines))
        writer_(placement->first, placement->count, placement->lines);
}

namespace {
QString baseName(const QString& path)
{
    // Only the last extension is cut: "/d/sales.v2.txt" gives "sales.v2".
    return QFileInfo(path).completeBaseName();
}
}  // namespace

// --- Holders ----------------------------------------------------------------------------

CCommentHolder::CCommentHolder(QStringList* lines, CToolDocument* owner) : CShellTool(lines, owner) {}
CCommentHolder::CCommentHolder(CToolDocument* owner) : CShellTool(owner) {}

// The current holder must not stay in the shared state once it is destroyed. Edits still in the
// view are not stored here; UpdateFromView has to run before this point. The view is left alone
// when the dying holder is the view's own.
CCommentHolder::~CCommentHolder()
{
    CommentViewState& s = state();
    if (s.holder == this) {
        s.holder = nullptr;
        s.window = nullptr;
        s.lines.clear();
        if (s.view != nullptr && s.view->viewHolder() != this)
            s.view->viewWindow()->hide();
    }
}

void CCommentHolder::UpdateFromView()
{
    // StoreCommentViewEdits writes to the current holder, so a call from another one must do
    // nothing.
    if (state().holder == this)
        StoreCommentViewEdits();
}

// Moving between a tool window and the view that shows its comments must not hide or reload the
// view, so those cases return early. Otherwise an activated holder is shown, and a deactivated one
// hides the view.
void CCommentHolder::ActivateComments(bool activate, QWidget* activated)
{
    CommentViewState& s = state();
    if (s.view != nullptr) {
        CCommentHolder* viewHolder = s.view->viewHolder();
        if (this == viewHolder && activate)
            return;
        if (this == viewHolder && !activate && activated == s.window)
            return;
        if (activated == s.view->viewWindow())
            return;
    } else if (s.createdOnce) {
        return;
    }
    if (activate)
        ShowInCommentView(this, activated);
    else if (s.view != nullptr)
        s.view->viewWindow()->hide();
}

CToolComment::CToolComment(QStringList* lines, CToolDocument* owner, CCommentChunk* chunk)
    : CCommentHolder(lines, owner),
      chunk_(chunk)
{
    fillEditList();
}

CToolComment::CToolComment(CToolDocument* owner, CCommentChunk* chunk) : CCommentHolder(owner), chunk_(chunk)
{
    fillEditList();
}

CToolComment::~CToolComment() = default;

// Takes a copy, so edits reach the chunk only through SaveCommentChanges. Without a chunk the list
// is empty.
void CToolComment::fillEditList()
{
    const QStringList* source = chunk_ != nullptr ? chunk_->GETCSTRINGCOMMENTARRAYPOINTER() : nullptr;
    editList_ = source != nullptr ? *source : QStringList();
}

bool CToolComment::IsCommentChanged()
{
    return chunk_ != nullptr && chunk_->ISCOMMENTCHANGED(editList_);
}

void CToolComment::SaveCommentChanges()
{
    if (chunk_ != nullptr)
        chunk_->SAVECOMMENTCHANGES(editList_);
}

void CToolComment::StripCommentMarks()
{
    // Changes the shared lines, not editList_, which keeps its markers. Only one marker goes:
    // "-*-*a" becomes "-*a".
    for (QString& line : commentViewLines()) {
        if (line.startsWith(QLatin1String("-*")))
            line.remove(0, 2);
    }
}

void CToolComment::AddCommentMarks()
{
    // Must run once on unmarked lines, since a second run would give "-*-*a". Empty lines stay
    // empty here and become a bare "-*" when they are placed in the text.
    for (QString& line : commentViewLines()) {
        if (!line.isEmpty())
            line.prepend(QLatin1String("-*"));
    }
}

void CToolComment::SyncWithChunk(bool takeViewEdits)
{
    if (chunk_ == nullptr)
        return;
    CommentViewState& s = state();
    const bool shown = s.holder == this && s.view != nullptr;
    // The view's edits must be saved before fillEditList, which overwrites editList_ with the
    // chunk's comments.
    if (shown && takeViewEdits && s.view->viewHolder()->IsModified()) {
        StoreCommentViewEdits();
        if (IsCommentChanged())
            SaveCommentChanges();
    }
    fillEditList();
    if (!shown)
        return;
    // After the store above, these lines carry markers again, such as "-* a" against the stripped
    // " a", so the comparison below sees a change and reloads the view.
    const QStringList before = s.lines;
    s.lines = editList_;
    StripCommentMarks();
    // Reloading puts the view's caret at the top: only when its text changes.
    if (s.lines != before || s.view->viewHolder()->IsModified())
        s.view->LoadLines();
}

QStringList* CToolComment::GetSourceComments()
{
    return chunk_ != nullptr ? chunk_->GETCSTRINGCOMMENTARRAYPOINTER() : nullptr;
}

QStringList* CToolComment::GetEditComments()
{
    // Null without a chunk, which makes ShowInCommentView leave the view as it is.
    return chunk_ != nullptr ? &editList_ : nullptr;
}

CTaskComment::CTaskComment(QStringList* lines, CToolDocument* owner, CCommentChunk* chunk)
    : CToolComment(lines, owner, chunk)
{
}

CTaskComment::CTaskComment(CToolDocument* owner, CCommentChunk* chunk) : CToolComment(owner, chunk) {}

CTaskComment::~CTaskComment() = default;

bool CTaskComment::IsCommentChanged()
{
    if (chunk_ != nullptr)
        return CToolComment::IsCommentChanged();
    // Without a chunk, savedList_ takes the place of the stored text, so a task's comments can
    // still be edited and compared.
    return editList_ != savedList_;
}

void CTaskComment::SaveCommentChanges()
{
    if (chunk_ != nullptr)
        CToolComment::SaveCommentChanges();
    else
        savedList_ = editList_;
}

QStringList* CTaskComment::GetSourceComments()
{
    return chunk_ != nullptr ? CToolComment::GetSourceComments() : &savedList_;
}

QStringList* CTaskComment::GetEditComments()
{
    return &editList_;
}

// --- The Comment View -------------------------------------------------------------------

namespace {
QString viewTitle(CCommentHolder* holder, const QWidget* window)
{
    QString title = QStringLiteral("Comment View ");
    if (holder->GetKind() != toolkind::NotSet)
        title += shellText(GetToolKindStringId(holder->GetKind())) + u' ';
    const CToolDocument* document = holder->owner();
    if (document != nullptr)
        title += baseName(document->GetName()) + u' ' + u'<' + baseName(document->GetPath()) + u'>';
    else if (window != nullptr)
        title += baseName(window->windowTitle());  // a window of its own file: its name
    return title;
}

// Without a saved place the view opens beside its tool window (or below it), not over it.
void placeBeside(QWidget* view, const QWidget* window)
{
    QRect saved;
    // Both geometries are in the parent's coordinates, so the windows must share a parent. A
    // nonzero result from GetCommentToolPos means a saved place exists.
    if (window == nullptr || view->parentWidget() == nullptr || view->parentWidget() != window->parentWidget() ||
        (shellSettings() != nullptr && shellSettings()->GetCommentToolPos(saved) != 0))
        return;
    const QRect area = view->parentWidget()->rect();
    const QRect tool = window->geometry();
    // Tries the right side first, then below: a 300 by 200 tool window at (0, 0) gives (300, 0)
    // and (0, 200). If the view fits wholly at neither, it stays where it is.
    for (const QPoint corner : {QPoint(tool.right() + 1, tool.top()), QPoint(tool.left(), tool.bottom() + 1)}) {
        const QRect place(corner, view->size());
        if (area.contains(place)) {
            view->move(corner);
            return;
        }
    }
}

// Puts the view directly behind the tool window (below it in the stacking order).
void placeBehind(QWidget* view, QWidget* window)
{
    // stackUnder works only between siblings.
    if (window != nullptr && view->parentWidget() == window->parentWidget())
        view->stackUnder(window);
}
}  // namespace

void ShowInCommentView(CCommentHolder* holder, QWidget* window)
{
    CommentViewState& s = state();
    if (s.holder != nullptr) {
        // The view's own holder is never shown in the view itself.
        if ((s.view != nullptr && holder == s.view->viewHolder()) || (s.view == nullptr && s.createdOnce))
            return;
        // The outgoing holder's edits must be stored before the shared lines are overwritten
        // below.
        if (s.view != nullptr)
            StoreCommentViewEdits();
        if (holder == s.holder) {
            if (s.view != nullptr)
                s.view->viewWindow()->setEnabled(true);
            return;
        }
    }
    QStringList* edits = holder->GetEditComments();
    if (edits == nullptr)
        return;
    s.holder = holder;
    s.window = window;
    // The copy comes before StripCommentMarks, which works on the shared lines; the holder's own
    // list keeps its markers.
    s.lines = *edits;
    holder->StripCommentMarks();
    const QString title = viewTitle(holder, window);
    if (s.view != nullptr) {
        s.view->LoadLines();
        s.view->viewWindow()->setWindowTitle(title);
        s.view->viewWindow()->setEnabled(true);
        placeBehind(s.view->viewWindow(), window);
        return;
    }
    if (!s.maker)
        return;
    // Set before the maker runs: s.view is still null then, and this flag makes a nested call
    // return instead of creating a second view.
    s.createdOnce = true;
    s.beingCreated = true;
    s.view = s.maker(&s.lines, holder->owner(), title);
    s.beingCreated = false;
    if (s.view == nullptr)
        return;
    QWidget* view = s.view->viewWindow();
    // Qt may destroy the window along with its parent, and the shared pointer must not outlive it.
    QObject::connect(view, &QObject::destroyed, [] { state().view = nullptr; });
    placeBeside(view, window);
    placeBehind(view, window);
    view->hide();
}

// Does nothing unless the view was modified. The lines are fetched first, then marked, then copied
// to the edit list; the chunk itself is not touched.
void StoreCommentViewEdits()
{
    CommentViewState& s = state();
    if (s.view == nullptr || s.holder == nullptr || !s.view->viewHolder()->IsModified())
        return;
    s.view->StoreLines();
    s.holder->AddCommentMarks();
    if (QStringList* edits = s.holder->GetEditComments())
        *edits = s.lines;
}

void SwitchCommentView()
{
    CommentViewState& s = state();
    QWidget* focus = QApplication::focusWidget();
    if (s.view == nullptr || s.window == nullptr || s.holder == nullptr || focus == nullptr)
        return;
    QWidget* view = s.view->viewWindow();
    // isAncestorOf is false for the widget itself, hence the separate equality test. Focus outside
    // both windows changes nothing.
    if (focus == view || view->isAncestorOf(focus))
        s.holder->Activate();
    else if (focus == s.window || s.window->isAncestorOf(focus))
        s.view->viewHolder()->Activate();
}

void CloseCommentView()
{
    CommentViewState& s = state();
    if (s.view != nullptr) {
        QWidget* view = s.view->viewWindow();
        // Cleared before the delete, so that code run by the window's destruction, such as a
        // holder's destructor, finds no view to use.
        s.view = nullptr;
        delete view;
    }
}

CCommentViewWindow* commentViewFrame()
{
    return state().view;
}
CCommentHolder* currentCommentHolder()
{
    return state().holder;
}
QWidget* currentCommentWindow()
{
    return state().window;
}
bool commentViewBeingCreated()
{
    return state().beingCreated;
}
bool commentViewCreatedOnce()
{
    return state().createdOnce;
}
QStringList& commentViewLines()
{
    return state().lines;
}

CCommentViewWindow::~CCommentViewWindow() = default;

CommentViewMaker SetCommentViewMaker(CommentViewMaker maker)
{
    // Returns the previous maker, so that a caller can put it back later.
    return std::exchange(state().maker, std::move(maker));
}

// Keeps the maker, so a view can be created anew afterwards.
void ResetCommentView()
{
    CloseCommentView();
    CommentViewState& s = state();
    s.holder = nullptr;
    s.window = nullptr;
    s.createdOnce = false;
    s.beingCreated = false;
    s.lines.clear();
}

}  // namespace zolva::shell
