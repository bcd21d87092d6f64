// The Task Viewer's document: opening a procedure, the elements that mirror its chunks, the
// edits of the chunk list, writing, running and printing, and the protocol with the tools that
// edit its chunks and with its own opener.
#include "appmgr/task_viewer.h"
#include "appmgr/appmgr_ids.h"

#include "appmgr/task_viewer_dialogs.h"
#include "appmgr/task_viewer_link.h"
#include "appmgr/task_viewer_strings.h"
#include "appmgr/task_viewer_window.h"
#include "shell/tool_launchers.h"
#include "appmgr/viewer_frames.h"
#include "canvas/vis_element.h"
#include "datatools/file_choosers.h"
#include "shell/generated_procedure.h"
#include "shell/frame_services.h"
#include "shell/shell_settings.h"
#include "shell/text_file.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/engineif/file_chunks.h"
#include "platform/ui/message_box.h"
#include "platform/ui/undo_history.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace zolva::appmgr {

using zolva::engineif::CFILECHUNK;
using zolva::engineif::CPARSERFILECHUNKLIST;
using zolva::engineif::CWORDPAIRSPARSER;
using zolva::engineif::CZOLAPP;
using zolva::engineif::CZOLVA;
namespace ui = zolva::ui;
namespace tv = taskviewer;
namespace tvstr = taskviewer::str;
using taskviewer::viewerText;

namespace {

// Keeps a procedure as a list of chunks and mirrors it in a row of canvas elements. Elements with
// an even index are insertion points and those with an odd index are chunks, so element index / 2
// is the position in the chunk list; each edit must change list and elements together. Open reads
// the file and builds both. OpenChunk starts a tool on a chunk's own lines, and ToolClosing parses
// them again and writes the procedure. Chunk lines stay in OEM form and are converted where they
// are shown, printed or run.
QPointer<QMdiArea>& mdiAreaOverride()
{
    static QPointer<QMdiArea> area;
    return area;
}

// Holds the replacement for the new-procedure dialog. While it is empty, OpenNewProcedureChunk
// shows the dialog itself.
tv::NewProcedureChooser& newProcedureChooser()
{
    static tv::NewProcedureChooser chooser;
    return chooser;
}

// Holds the replacement for the form dialog, which OpenChunk uses for a new form chunk when this
// is set.
tv::FormChooser& formChooser()
{
    static tv::FormChooser chooser;
    return chooser;
}

// The OEM lines of a chunk as text, and back.
QStringList asText(QStringList lines)
{
    // Works on the by-value copy, so the chunk's stored lines keep their OEM form.
    shell::StringArrayOemToAnsi(lines);
    return lines;
}

// The converter takes a list, so the single text goes through a list of one.
QString oemOf(const QString& text)
{
    QStringList one{text};
    shell::StringArrayAnsiToOem(one);
    return one.front();
}

bool allEmpty(const QStringList& lines)
{
    // True for a list without lines too, so a chunk with no lines at all counts as empty. A line
    // holding a blank is not empty.
    return std::all_of(lines.begin(), lines.end(), [](const QString& line) { return line.isEmpty(); });
}

// The line end of the file's first line; LF when it has none.
QByteArray firstLineEnd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "\n";
    // Looks no further than the first 64 KB. "a\r\nb" has its CR at 1 and LF right after it and
    // gives CRLF; "a\rb\n" gives CR, since the CR stands alone before the first LF.
    const QByteArray head = file.read(64 * 1024);
    const qsizetype end = head.indexOf('\n');
    const qsizetype cr = head.indexOf('\r');
    if (cr >= 0 && (end < 0 || cr < end))
        return cr + 1 < head.size() && head[cr + 1] == '\n' ? QByteArray("\r\n") : QByteArray("\r");
    return "\n";
}

// The main window, shown or minimised by the MinOnRun settings.
QWidget* mainWindow()
{
    return shell::shellFrame();
}

// Does nothing when there is no main window.
void minimiseMainWindow()
{
    if (QWidget* main = mainWindow())
        main->showMinimized();
}

// Reads one setting through a pointer to its getter. The fallback counts when no settings object
// exists: WriteProcedure passes 1, so it then writes to the procedure itself.
std::int16_t setting(std::int16_t (shell::CShellSettings::*get)() const, std::int16_t fallback = 0)
{
    const shell::CShellSettings* settings = shell::shellSettings();
    return settings != nullptr ? (settings->*get)() : fallback;
}

}  // namespace

// --- Hooks --------------------------------------------------------------------------------

tv::NewProcedureChooser tv::setNewProcedureChooser(NewProcedureChooser chooser)
{
    // Hands back the chooser set before, so a caller can put it back afterwards.
    return std::exchange(newProcedureChooser(), std::move(chooser));
}

tv::FormChooser tv::setFormChooser(FormChooser chooser)
{
    return std::exchange(formChooser(), std::move(chooser));
}

void tv::setMdiArea(QMdiArea* area)
{
    // Kept in a QPointer: once the area is deleted the override reads as null, and Open turns to
    // the shell frame's area again.
    mdiAreaOverride() = area;
}

// Gives the closed picture and the label's string id. Callers add 1 for the open picture, so
// Table's 20493 becomes 20494 while its tool is open; a picture added here needs its open form
// under the next id.
tv::ChunkLook tv::LookOfKind(int kind)
{
    switch (kind) {
        case 1:
            return {chunkbitmap::Table, shell::str::ReportPainterName};
        case 2:
            return {chunkbitmap::Text, appmgr::str::RequestKindName};
        case 3:
            return {chunkbitmap::Define, shell::str::DefineToolName};
        case 4:
            return {chunkbitmap::Request, shell::str::ReportToolName};
        case 5:
            return {chunkbitmap::Graph, shell::str::GraphToolName};
        case 6:
            return {chunkbitmap::Browse, shell::str::DataBrowserName};
        case 8:
            return {chunkbitmap::Form, shell::str::FormToolName};
        case 9:
            return {chunkbitmap::Filedef, shell::str::FiledefToolName};
        case 10:
            return {chunkbitmap::Join, shell::str::JoinToolName};
        case 11:
            return {chunkbitmap::Set, shell::str::SetToolName};
        case 12:
            return {chunkbitmap::Use, shell::str::UseToolName};
        case 13:
            return {chunkbitmap::Let, shell::str::LetToolName};
        case 14:
            return {chunkbitmap::Procedure, shell::str::ProcedureName};
        // HostLinkProfileName names the host link profile here: the included procedure has its own name.
        case 15:
            return {chunkbitmap::Include, shell::str::IncludedProcedureName};
        case 16:
            return {chunkbitmap::Link, shell::str::HostLinkToolName};
        case 17:
            return {chunkbitmap::Text, shell::str::WorkbenchToolName};
        case 19:
            return {static_cast<int>(shell::toolbitmap::Nineteen), shell::str::IncludedProcedureName};
        case 22:
            return {chunkbitmap::Link, appmgr::str::ScriptKindName};
        default:
            // A kind without a case of its own, such as 7, gets the text picture. Label id 0 means
            // that it has no label, which LabelOfKind tests.
            return {chunkbitmap::Text, 0};
    }
}

QString tv::LabelOfKind(int kind)
{
    const ChunkLook look = LookOfKind(kind);
    return look.labelId != 0 ? viewerText(look.labelId) : QStringLiteral("I dont know what this is!");
}

// --- Construction -------------------------------------------------------------------------

CTaskViewer::CTaskViewer(const QString& procedurePath, shell::CToolDocument* owner, shell::CCommentChunk* chunk)
    : shell::CTaskComment(owner, chunk)
{
    SetName(procedurePath);
    construct();
}

CTaskViewer::CTaskViewer(QStringList* lines, shell::CToolDocument* owner, shell::CCommentChunk* chunk)
    : shell::CTaskComment(lines, owner, chunk)
{
    // Comes before the search below, so the viewer's strings are registered whichever constructor
    // ran.
    construct();
    // "EX name" or "-INCLUDE name": the procedure along the opener's application.
    QString found;
    if (lines != nullptr && !lines->isEmpty()) {
        const QStringList words =
            asText({lines->front()}).front().split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
        // Needs a keyword and a name. "EX SALES" gives SALES and is searched for as SALES.ZEX; a
        // name that has a dot keeps its own extension.
        if (words.size() >= 2) {
            QString name = words[1];
            if (!name.contains(u'.'))
                name += QStringLiteral(".ZEX");
            // The search runs along the opener's application; without an opener or its path, a
            // CZOLAPP with no application is used.
            const QString application = owner != nullptr ? owner->GetPath() : QString();
            const CZOLAPP app = application.isEmpty() ? CZOLAPP() : CZOLAPP(application, 1);
            app.GETFQTASKNAME(name, found);
        }
    }
    header_.clear();
    // A procedure that was not found leaves the name empty, and Open then reports it and fails.
    SetName(found);
}

void CTaskViewer::construct()
{
    tv::registerViewerStrings();
}

CTaskViewer::~CTaskViewer()
{
    // The frame was given this object and elements_ and lives on until the event loop deletes it,
    // so it is detached before either goes. Deletion is put off because OnClose can bring us here
    // from the frame's own close event.
    if (frame_ != nullptr) {
        frame_->Detach();
        frame_->hide();
        frame_->deleteLater();
    }
    FreeElements();
}

// Chooses the constructor by what the caller brought: a first line that is not blank names the
// procedure, otherwise procedureName does. The viewer is returned without having been opened.
shell::CShellObject* MakeTaskViewer(const shell::ToolArguments& arguments)
{
    QStringList* lines = arguments.lines;
    if (lines != nullptr && !lines->isEmpty() && !lines->front().trimmed().isEmpty())
        return new CTaskViewer(lines, arguments.owner, arguments.chunk);
    return new CTaskViewer(arguments.procedureName, arguments.owner, arguments.chunk);
}

shell::CShellObject* OpenTaskViewer(const QString& procedurePath, shell::CToolDocument* owner,
                                    shell::CCommentChunk* chunk)
{
    auto* viewer = new CTaskViewer(procedurePath, owner, chunk);
    // A viewer that could not open is deleted here, so the caller gets either an open viewer or
    // null. The kind is set after success.
    if (!viewer->Open()) {
        delete viewer;
        return nullptr;
    }
    viewer->SetKind(shell::toolkind::TaskViewer);
    return viewer;
}

// Answers false when the procedure is not found or cannot be read, when there is no MDI area, and
// when the window cannot be made. The viewer itself is left for the caller to delete.
bool CTaskViewer::Open()
{
    // Clears what an earlier opening left: old undo records hold element indexes that would not
    // fit the new list.
    parser_.reset();
    undo_.reset();
    if (owner() != nullptr)
        SetPath(owner()->GetPath());

    const QString path = GetName();
    QString resolved;
    if (!path.isEmpty()) {
        const QString application = ApplicationPath();
        const CZOLAPP app = application.isEmpty() ? CZOLAPP() : CZOLAPP(application, 1);
        // A full path is looked for where it is; a bare name along the application's paths.
        app.GETFQTASKNAME(QFileInfo(path).isAbsolute() ? path : QFileInfo(path).fileName(), resolved);
    }
    if (resolved.isEmpty()) {
        ui::messageBox(viewerText(appmgr::str::ProcedureNotOnSearchPaths) +
                           (path.isEmpty() ? QString() : QStringLiteral("\n") + path),
                       ui::MB_OK | ui::MB_ICONHAND, QStringLiteral("ZOLVA"));
        return false;
    }
    shell::CShellTool::SetHelpContext(tv::HelpContext);
    if (const shell::CShellSettings* settings = shell::shellSettings()) {
        fontName_ = settings->GetFontName();
        fontSize_ = settings->GetFontSize();
        fontAttrib_ = settings->GetFontAttrib();
    }
    if (fontName_.isEmpty())
        fontName_ = viewerText(shell::str::SansSerif);
    // The history holds its records as void pointers, so it is given a deleter that knows their
    // type.
    undo_ = std::make_unique<ui::CUndoHistory>(5, [](void* block) { delete static_cast<UndoRecord*>(block); });
    parser_ = std::make_unique<CWORDPAIRSPARSER>(path);
    if (parser_->GETCHUNKLIST() == nullptr) {
        // An unreadable procedure is said so, with the reason.
        ui::messageBox(viewerText(tvstr::CannotReadProcedure).arg(path, parser_->error()), ui::MB_OK | ui::MB_ICONHAND,
                       QStringLiteral("ZOLVA"));
        return false;
    }
    // Kept for later: the header lines are written with this line end, and so is the first line of
    // a new procedure made from here.
    lineEnd_ = firstLineEnd(path);
    ReadHeaderComment();
    BuildElements();

    // The area set through setMdiArea comes first, then the shell frame's.
    QMdiArea* area = mdiAreaOverride() != nullptr
                         ? mdiAreaOverride().data()
                         : (shell::shellFrame() != nullptr ? shell::shellFrame()->mdiArea() : nullptr);
    if (area == nullptr)
        return false;
    const QString title = viewerText(appmgr::str::TaskViewerTitlePrefix) + QFileInfo(path).completeBaseName() +
                          viewerText(appmgr::str::TitleIn) + QFileInfo(ApplicationPath()).completeBaseName();
    // The frame gets the address of elements_ and shows that same array, so changes to it need no
    // copying across.
    frame_ = new CTaskViewerWindow(this, &elements_, 1, 10);
    ActivateComments(true, frame_);
    // Without a saved place it opens where a viewer would: beside the manager's place.
    if (!frame_->Create(title, area, tv::WindowIcon, FirstViewerRect(area))) {
        // Deleted at once, as it never became a window of the area. The QPointer turns null with
        // it, so the destructor does not touch it again.
        delete frame_.data();
        return false;
    }
    frame_->show();
    frame_->Relayout();
    // Element 1 is the first chunk. An empty procedure has a single element, the insertion point
    // 0, which is selected instead.
    Select(elements_.GetSize() > 1 ? 1 : 0, true);
    RepaintAll();
    return true;
}

// Splits the file's header off the first chunk's comments. With "-* File A.ZEX", two empty lines
// and "-* step", the header gets the first line, headerGap_ becomes 2 and the chunk keeps "-*
// step".
void CTaskViewer::ReadHeaderComment()
{
    CPARSERFILECHUNKLIST* list = chunkList();
    CFILECHUNK* first = list != nullptr ? list->GETCHUNKAT(0) : nullptr;
    if (first == nullptr)
        return;
    QStringList* comments = first->GETCSTRINGCOMMENTARRAYPOINTER();
    QStringList header;
    while (header.size() < comments->size() && comments->at(header.size()).startsWith(QLatin1String("-*")))
        header << comments->at(header.size());
    // Taken out of the chunk because ProcedureBytes writes the header in front of the chunk list's
    // text; left in, it would be written twice.
    comments->erase(comments->begin(), comments->begin() + header.size());
    // The empty lines under the header are the file's own: they are written back as read.
    headerGap_ = 0;
    while (!comments->isEmpty() && comments->front().isEmpty()) {
        comments->removeFirst();
        ++headerGap_;
    }
    header_ = header;
    // The comment holder edits the header unless it stands for an opener's chunk.
    if (chunk() == nullptr) {
        *GetSourceComments() = header;
        *GetEditComments() = header;
    }
}

const QStringList& CTaskViewer::headerComment() const
{
    // The comment holder's source lines are read here, so header edits that were saved there reach
    // the next write, run or print. A viewer that stands for an opener's chunk uses the header as
    // read from the file.
    if (chunk() == nullptr)
        return *const_cast<CTaskViewer*>(this)->GetSourceComments();
    return header_;
}

// --- Elements -----------------------------------------------------------------------------

CPARSERFILECHUNKLIST* CTaskViewer::chunkList() const
{
    // Null until Open has made the parser, and after a file that could not be read; callers test
    // for it.
    return parser_ != nullptr ? parser_->GETCHUNKLIST() : nullptr;
}

canvas::CVisCanvas* CTaskViewer::canvas() const
{
    return frame_.data();
}

canvas::CVisElement* CTaskViewer::MakeInsertionPoint() const
{
    return new canvas::CLabelElement(MakeInsertionPointShape(), QString(), QString());
}

canvas::CVisElement* CTaskViewer::MakeChunkElement(int kind, bool busy) const
{
    const tv::ChunkLook look = tv::LookOfKind(kind);
    // A busy chunk starts with the open picture, which is the id after the closed one.
    return new canvas::CLabelElement(MakeChunkShape(look.iconId + (busy ? 1 : 0), tv::LabelOfKind(kind), fontName_,
                                                    fontSize_, static_cast<unsigned>(fontAttrib_)),
                                     QString(), QString());
}

void CTaskViewer::SetChunkIcon(int index, int kind, bool open)
{
    // An insertion point's shape is not such a link, so a wrong index changes nothing.
    auto* link = dynamic_cast<CTaskViewerLink*>(elements_[index]->GetShape());
    if (link == nullptr)
        return;
    link->SetFirstShape(MakeChunkIcon(tv::LookOfKind(kind).iconId + (open ? 1 : 0)));
    link->SetPosition(link->GetPosition());
}

// The elements are owned here and deleted one by one. Tools whose pointers they carry are not
// deleted.
void CTaskViewer::FreeElements()
{
    for (int i = 0; i < elements_.GetSize(); ++i)
        delete elements_[i];
    elements_.SetSize(0);
}

void CTaskViewer::BuildElements()
{
    FreeElements();
    CPARSERFILECHUNKLIST* list = chunkList();
    if (list == nullptr)
        return;
    // One element per chunk, one insertion point before each and one at the end. Three chunks give
    // 7 elements: insertion points at 0, 2, 4 and 6, chunks at 1, 3 and 5.
    elements_.SetSize(2 * list->GETCOUNT() + 1);
    int index = 0;
    // The list keeps its own place for GETNEXTCHUNK, so the walk must be set back to the start.
    list->RESETITERATOR();
    while (CFILECHUNK* chunk = list->GETNEXTCHUNK()) {
        elements_[index++] = MakeInsertionPoint();
        elements_[index++] = MakeChunkElement(chunk->GETTYPE(), chunk->GETBUSYFLAG());
    }
    elements_[index] = MakeInsertionPoint();
}

void CTaskViewer::InsertChunkPair(int index, int kind, bool busy)
{
    // Both go in at the same even index, the chunk first, so that the insertion point pushes it to
    // index + 1. The point that stood at index ends up behind the chunk, and the even and odd
    // order holds.
    elements_.InsertAt(index, MakeChunkElement(kind, busy));
    elements_.InsertAt(index, MakeInsertionPoint());
}

// The list must already hold the new chunks from position index / 2 on; this makes their elements.
void CTaskViewer::InsertChunkPairs(int index, int count)
{
    CPARSERFILECHUNKLIST* list = chunkList();
    for (int i = 0; i < count; ++i) {
        // Goes from the last new chunk to the first, since each pair is put in front of the one
        // before. For index 2 and count 2 it takes chunk 2, then chunk 1, which end up at elements
        // 5 and 3.
        const CFILECHUNK* chunk = list->GETCHUNKAT(index / 2 + count - 1 - i);
        InsertChunkPair(index, chunk != nullptr ? chunk->GETTYPE() : 0, chunk != nullptr && chunk->GETBUSYFLAG());
    }
}

void CTaskViewer::RemovePair(int index)
{
    // Given a chunk's odd index, this removes the chunk and the insertion point behind it, so the
    // row still begins and ends with an insertion point.
    elements_.RemoveAndDeleteAt(index, 2);
}

// Puts an empty chunk at the position, lets the parser append what it makes to the end of the
// list, then moves that tail into the empty chunk's place. Answers the number of chunks made; the
// caller adds as many element pairs.
int CTaskViewer::InsertParsed(int position, const QStringList& lines)
{
    CPARSERFILECHUNKLIST* list = chunkList();
    if (position < list->GETCOUNT())
        list->INSERTNEWBEFORE(position);
    else
        list->INSERTNEWAFTER(position);
    // Counted with the empty chunk already in. In a list of 3 this is 4; if the lines make two
    // chunks the count becomes 6, the tail from 4 to 6 is merged at the position, and 2 is
    // answered.
    const int before = list->GETCOUNT();
    parser_->PARSE(lines);
    const int after = list->GETCOUNT();
    // Lines that make no chunk (blank ones) leave nothing in the new chunk's place.
    if (after == before)
        list->DELETEAT(position);
    else
        list->MERGETAIL(before, after, position);
    return after - before;
}

void CTaskViewer::InsertLinesAt(int index, QPoint point, const QStringList& lines)
{
    if (chunkList() == nullptr || index < 0 || index >= elements_.GetSize())
        return;
    // A point on a chunk is turned into the insertion point on its nearer side. For a chunk at x
    // 100 that is 60 wide, x 129 goes before it and x 130 after it.
    if (index % 2 == 1) {
        const QRect r = elements_[index]->GetShape()->GetRect();
        index = point.x() < r.x() + r.width() / 2 ? index - 1 : index + 1;
    }
    const int added = InsertParsed(index / 2, lines);
    InsertChunkPairs(index, added);
    // Marked before the write, because a successful write sets the state anew and a failed one
    // leaves it as it is here.
    chunkList()->SETDIRTYSTATE(true);
    WriteProcedure();
    Relayout();
}

// Parses the edited text again, since a tool may have turned one chunk into several or none. The
// index must be a chunk's odd index.
void CTaskViewer::ReplaceChunk(int index, const QStringList& comments, const QStringList& lines)
{
    CPARSERFILECHUNKLIST* list = chunkList();
    // A chunk emptied of both comments and lines goes from list and elements alike.
    if (allEmpty(comments) && allEmpty(lines)) {
        list->DELETEAT(index / 2);
        RemovePair(index);
        return;
    }
    const int before = list->GETCOUNT();
    parser_->PARSE(comments, &lines);
    const int after = list->GETCOUNT();
    if (after == before)
        list->DELETEAT(index / 2);
    else
        list->MERGETAIL(before, after, index / 2);
    RemovePair(index);
    // The old chunk and the point behind it are gone, so the new pairs go in at the point before.
    // Chunk element 3 replaced by two chunks gives new pairs from element 2 on, with the chunks at
    // 3 and 5.
    InsertChunkPairs(index - 1, after - before);
}

void CTaskViewer::DeleteChunk(int index)
{
    chunkList()->DELETEAT(index / 2);
    RemovePair(index);
}

CTaskViewer::UndoRecord CTaskViewer::RecordOf(const std::vector<int>& chunkElements) const
{
    // Keeps each chunk's lines with its element index, in the order given. SelectedChunks gives
    // rising indexes, and ReinsertChunks and RemoveChunks rely on that order.
    UndoRecord record;
    for (int index : chunkElements)
        record.push_back({ChunkLines(index), index});
    return record;
}

void CTaskViewer::ReinsertChunks(const UndoRecord& record)
{
    CPARSERFILECHUNKLIST* list = chunkList();
    const int count = list->GETCOUNT();
    // Goes forward, so that each chunk put back makes the next index true again. For chunks from
    // elements 3 and 5, the first returns to position 1, and only then is position 2 right for the
    // second.
    for (const UndoEntry& entry : record) {
        const int added = InsertParsed(entry.index / 2, entry.lines);
        InsertChunkPairs(entry.index - 1, added);
    }
    if (list->GETCOUNT() != count)
        Relayout();
}

void CTaskViewer::RemoveChunks(const UndoRecord& record)
{
    CPARSERFILECHUNKLIST* list = chunkList();
    const int count = list->GETCOUNT();
    // Goes backward, so that a removal does not shift the indexes of the entries still to come.
    for (auto entry = record.rbegin(); entry != record.rend(); ++entry) {
        // An index beyond the row or on an insertion point is passed over, so no neighbour is
        // removed in its place.
        if (entry->index < elements_.GetSize() && entry->index % 2 == 1)
            DeleteChunk(entry->index);
    }
    if (list->GETCOUNT() != count)
        Relayout();
}

QStringList CTaskViewer::ChunkLines(int index) const
{
    CFILECHUNK* chunk = chunkList() != nullptr ? chunkList()->GETCHUNKAT(index / 2) : nullptr;
    if (chunk == nullptr)
        return {};
    // Comments come before the lines, as in the file, and the result is a copy that stays valid
    // when the chunk is replaced.
    return *chunk->GETCSTRINGCOMMENTARRAYPOINTER() + *chunk->GETCSTRINGARRAYPOINTER();
}

shell::CShellObject* CTaskViewer::ToolAt(int index) const
{
    if (index < 0 || index >= elements_.GetSize() || elements_[index] == nullptr)
        return nullptr;
    // The element's data word carries the tool's pointer and 0 when no tool is open; OpenChunk
    // sets it and ToolClosing clears it.
    return reinterpret_cast<shell::CShellObject*>(elements_[index]->GetData());
}

bool CTaskViewer::IsSelected(int index) const
{
    if (index < 0 || index >= elements_.GetSize())
        return false;
    const auto* link = dynamic_cast<const canvas::CVisSelectableLink*>(elements_[index]->GetShape());
    return link != nullptr && link->IsSelected();
}

// Changes this one element. Others keep their selection, so a caller that wants a single selection
// must deselect them itself.
void CTaskViewer::Select(int index, bool selected)
{
    if (index < 0 || index >= elements_.GetSize())
        return;
    if (auto* link = dynamic_cast<canvas::CVisSelectableLink*>(elements_[index]->GetShape())) {
        if (selected)
            link->Select();
        else
            link->Deselect();
        RepaintElement(index);
    }
}

// The lowest selected index, or -1. It may be an insertion point, so a result of 0 or more does
// not mean that a chunk is selected.
int CTaskViewer::SelectedElement() const
{
    for (int i = 0; i < elements_.GetSize(); ++i)
        if (IsSelected(i))
            return i;
    return -1;
}

// Answers the odd element indexes in rising order, not chunk positions. With idleOnly, chunks open
// in a tool are left out.
std::vector<int> CTaskViewer::SelectedChunks(bool idleOnly) const
{
    std::vector<int> chunks;
    for (int i = 1; i < elements_.GetSize(); i += 2)
        if (IsSelected(i) && (!idleOnly || ToolAt(i) == nullptr))
            chunks.push_back(i);
    return chunks;
}

// --- Window services ----------------------------------------------------------------------

QWidget* CTaskViewer::Window() const
{
    return frame_.data();
}

void CTaskViewer::Relayout()
{
    if (frame_ != nullptr)
        frame_->Relayout();
}

void CTaskViewer::RepaintElement(int index)
{
    if (frame_ == nullptr || frame_->canvasView() == nullptr || index < 0 || index >= elements_.GetSize())
        return;
    // Shapes are measured without zoom, so the rectangle is scaled before it can name an area of
    // the viewport.
    const QRect r = frame_->zoom().ScaleRect(elements_[index]->GetShape()->GetRect());
    // The highlight reaches a little beyond the label.
    frame_->canvasView()->viewport()->update(r.adjusted(-6, -2, 6, 2));
}

void CTaskViewer::RepaintAll()
{
    if (frame_ != nullptr && frame_->canvasView() != nullptr)
        frame_->canvasView()->viewport()->update();
}

// --- Writing, running, printing -----------------------------------------------------------

QString CTaskViewer::ScratchName(const QString& procedurePath)
{
    // The file's own extension becomes "$$$" (a "." may also stand in a directory name).
    const QFileInfo info(procedurePath);
    const QString name = info.fileName();
    // The last dot counts: "jobs/SALES.ZEX" becomes "jobs/SALES.$$$". A name whose sole dot comes
    // first is kept whole, so ".zex" becomes ".zex.$$$", and a path without a slash stays a bare
    // name.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString scratch = (dot > 0 ? name.left(dot) : name) + QStringLiteral(".$$$");
    const QString directory = procedurePath.contains(u'/') ? info.path() + u'/' : QString();
    return directory + scratch;
}

// Puts the file together from header, empty lines and chunk text. No value means that there is no
// chunk list, which differs from an empty procedure's zero bytes.
std::optional<QByteArray> CTaskViewer::ProcedureBytes() const
{
    CPARSERFILECHUNKLIST* list = chunkList();
    if (list == nullptr)
        return std::nullopt;
    QByteArray bytes;
    const QStringList& header = headerComment();
    for (const QString& line : header)
        bytes += line.toLatin1() + lineEnd_;
    // No empty line the file did not have comes between the header and the first chunk.
    if (!header.isEmpty())
        for (int i = 0; i < headerGap_; ++i)
            bytes += lineEnd_;
    return bytes + list->text();
}

// Writes to the procedure itself when SaveZexes is on, else to the scratch file beside it.
bool CTaskViewer::WriteProcedure()
{
    CPARSERFILECHUNKLIST* list = chunkList();
    if (list == nullptr)
        return false;
    const bool saveZexes = setting(&shell::CShellSettings::GetSaveZexes, 1) != 0;
    const QString target = saveZexes ? GetName() : ScratchName(GetName());
    const std::optional<QByteArray> bytes = ProcedureBytes();
    // Written whole or not at all; the modified state changes only once the file is there.
    QSaveFile file(target);
    // The tests run in order and stop at the first failure. Until commit succeeds the target keeps
    // its old content.
    if (!bytes || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        ui::messageBox(viewerText(tvstr::CannotWriteProcedure).arg(target, file.errorString()),
                       ui::MB_OK | ui::MB_ICONSTOP, tv::LabelOfKind(14));
        return false;
    }
    // After a write to the scratch file the procedure still lacks the changes, so it stays
    // modified and closing asks about them.
    list->SETDIRTYSTATE(!saveZexes);
    return true;
}

// Writes to the procedure whatever SaveZexes says.
bool CTaskViewer::SaveProcedure()
{
    shell::CShellSettings* settings = shell::shellSettings();
    if (settings == nullptr) {
        // Without settings WriteProcedure falls back to 1 and so already chooses the procedure as
        // its target.
        const bool written = WriteProcedure();
        if (written)
            QFile::remove(ScratchName(GetName()));
        return written;
    }
    const std::int16_t kept = settings->GetSaveZexes();
    // WriteProcedure reads its target from this setting, so it is switched on just for the call
    // and put back whether or not the write succeeded.
    settings->SetSaveZexes(1);
    const bool written = WriteProcedure();
    settings->SetSaveZexes(kept);
    // The procedure now holds every change: the scratch copy of the edits is not left beside it.
    if (written)
        QFile::remove(ScratchName(GetName()));
    return written;
}

// Runs the selected chunks as a generated procedure with the header in front. They are taken from
// the chunk list, so edits not yet saved are run too.
void CTaskViewer::RunSelection(int commandId)
{
    if (SelectedElement() < 0) {
        ui::messageBox(viewerText(appmgr::str::SelectChunksFirst), ui::MB_OK, viewerText(appmgr::str::TaskViewer));
        return;
    }
    const std::vector<int> chunks = SelectedChunks(false);
    // Something is selected, but insertion points alone: there is nothing to run.
    if (chunks.empty()) {
        QApplication::beep();
        return;
    }
    QStringList lines = headerComment();
    if (!lines.isEmpty())
        lines << QString();
    for (int index : chunks)
        lines += ChunkLines(index);
    // The last selected chunk decides alone whether the form setting applies. The list is not
    // empty here, so back() is valid.
    const CFILECHUNK* last = chunkList()->GETCHUNKAT(chunks.back() / 2);
    if (last != nullptr && last->GETTYPE() == zolva::engineif::chunkkind::WinForm &&
        setting(&shell::CShellSettings::GetMinOnWinFormRun) != 0)
        minimiseMainWindow();

    QString parameters;
    if (commandId == tv::FileRunWith) {
        const std::optional<QString> asked = tv::AskRunParameters(Window());
        if (!asked)
            return;
        parameters = *asked;
        // Parameters go on the engine's command line: a line end would start another command.
        if (parameters.contains(u'\n') || parameters.contains(u'\r') || parameters.contains(QChar(0))) {
            ui::messageBox(viewerText(tvstr::BadParameters), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                           viewerText(appmgr::str::TaskViewer));
            return;
        }
    }
    const shell::ProcedureFile file = shell::writeGeneratedProcedure(shell::kShellProcedureName, asText(lines));
    if (!file) {
        ui::messageBox(viewerText(tvstr::CannotWriteProcedure).arg(QStringLiteral("zolshell.zex"), file.error),
                       ui::MB_OK | ui::MB_ICONSTOP, viewerText(appmgr::str::TaskViewer));
        return;
    }
    if (setting(&shell::CShellSettings::GetMinOnWinZexRun) != 0)
        minimiseMainWindow();
    // Without parameters the procedure is executed directly; with them a command line has to be
    // built to carry them.
    if (parameters.trimmed().isEmpty()) {
        CZOLVA().EXECUTEZEX(file.path, ApplicationPath(), QFileInfo(GetName()).completeBaseName());
        return;
    }
    const std::optional<QString> command = shell::execCommandLine(file.path, false);
    if (command)
        CZOLVA().KEYBOARDCOMMAND(*command + u' ' + parameters.trimmed());
}

// Prints from the chunk list as RunSelection runs from it, with the same checks for an empty
// selection and for one of insertion points alone.
void CTaskViewer::PrintSelection()
{
    if (SelectedElement() < 0) {
        ui::messageBox(viewerText(appmgr::str::SelectChunksFirst), ui::MB_OK, viewerText(appmgr::str::TaskViewer));
        return;
    }
    QStringList lines = headerComment();
    if (!lines.isEmpty())
        lines << QStringLiteral(" ");
    const std::vector<int> chunks = SelectedChunks(false);
    if (chunks.empty()) {
        QApplication::beep();
        return;
    }
    for (int index : chunks)
        lines += ChunkLines(index);
    shell::PrintStringArray(QFileInfo(GetName()).fileName(), asText(lines));
}

// --- The tool protocol --------------------------------------------------------------------

int CTaskViewer::OpenNewProcedureChunk(int kind, QStringList* lines)
{
    // The rest asks for a name, puts the calling line into the chunk and makes the file if the
    // search finds none. An answer of 0 makes OpenChunk take its new chunk out again.
    chunkList()->SETDIRTYSTATE(true);
    const QString caption = viewerText(kind == zolva::engineif::chunkkind::Ex ? appmgr::str::NewProcedureEx
                                                                              : appmgr::str::NewIncludedProcedure);
    std::optional<QString> chosen;
    if (newProcedureChooser())
        chosen = newProcedureChooser()(ApplicationPath(), caption);
    else {
        datatools::CNewProcDlg dialog(ApplicationPath(), caption, datatools::kNewProcTemplate, Window());
        if (dialog.DoModal() == 1)
            chosen = dialog.GetResult();
    }
    if (!chosen || chosen->trimmed().isEmpty())
        return 0;
    // Backslashes become slashes so that the folder part is cut off. "C:\jobs\sales.v2.zex" gives
    // "sales.v2", the cut at the first dot leaves "sales", and the loop below makes it "SALES".
    QString name = QFileInfo(QString(*chosen).replace(u'\\', u'/')).completeBaseName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // Raises a to z alone; other letters stay as typed.
    for (QChar& c : name)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    const QString oemName = oemOf(name);
    if (lines->isEmpty())
        lines->append(QString());
    (*lines)[0] =
        (kind == zolva::engineif::chunkkind::Ex ? QStringLiteral("EX ") : QStringLiteral("-INCLUDE ")) + oemName;
    const QString application = ApplicationPath();
    const CZOLAPP app = application.isEmpty() ? CZOLAPP() : CZOLAPP(application, 1);
    QString found;
    app.GETFQTASKNAME(name + QStringLiteral(".ZEX"), found);
    // A procedure found along the application's paths is used as it is; a file is made when there
    // is none.
    if (found.isEmpty()) {
        // The new procedure goes into the application's procedure folder, never over a file.
        QString folder;
        app.GETTASKWRITEPATH(folder);
        const QString path = folder + name + QStringLiteral(".ZEX");
        QFile file(path);
        const QByteArray text = "-* File " + (oemName + QStringLiteral(".ZEX")).toLatin1() + lineEnd_;
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size() || !file.flush()) {
            const QString why = file.errorString();
            // Open just when this call created the file, so a partial file is removed, while one
            // that was there before, which makes NewOnly fail, is left alone.
            if (file.isOpen()) {
                file.close();
                file.remove();
            }
            ui::messageBox(viewerText(tvstr::CannotWriteProcedure).arg(path, why), ui::MB_OK | ui::MB_ICONSTOP,
                           caption);
            return 0;
        }
    }
    return 1;
}

// An odd index opens that chunk, an even one first makes a new chunk at that insertion point. The
// tool edits the chunk's own line array, and the chunk stays busy until ToolClosing.
void CTaskViewer::OpenChunk(int kind, int index, QWidget*)
{
    CPARSERFILECHUNKLIST* list = chunkList();
    if (opening_ || list == nullptr || index < 0 || index >= elements_.GetSize())
        return;
    // Choosers and tools may run event loops of their own, in which another click could come back
    // here; opening_ turns such a call away. Each way out below must clear it.
    opening_ = true;
    bool isNew = false;
    if (index % 2 == 0) {
        const int position = index / 2;
        // With two chunks, insertion point 4 gives position 2, which is past the last chunk, so
        // the new one goes after instead of before.
        if (position < list->GETCOUNT())
            list->INSERTNEWBEFORE(position);
        else
            list->INSERTNEWAFTER(position);
        InsertChunkPair(index, kind == tv::OwnKind ? list->GETCHUNKAT(position)->GETTYPE() : kind, true);
        // The new pair put an insertion point at the old index, so the chunk is one further on.
        ++index;
        Relayout();
        isNew = true;
    }
    // A chunk has at most one tool: if it is open already, its window is brought forward.
    if (shell::CShellObject* tool = ToolAt(index)) {
        tool->Activate();
        opening_ = false;
        return;
    }
    CFILECHUNK* chunk = list->GETCHUNKAT(index / 2);
    QStringList* lines = chunk->GETCSTRINGARRAYPOINTER();
    const int openKind = kind == tv::OwnKind ? chunk->GETTYPE() : kind;
    shell::CShellObject* tool = nullptr;
    const shell::ChunkLauncher launcher = shell::LauncherForChunkKind(openKind, shell::ChunkOpener::TaskViewer);
    if (openKind == zolva::engineif::chunkkind::WinForm) {
        bool go = true;
        // A new form chunk needs a form chosen for it; an existing one is opened with the lines it
        // has.
        if (isNew) {
            std::optional<tv::ChosenForm> form;
            if (formChooser())
                form = formChooser()(Window(), ApplicationPath());
            else
                form = tv::ChooseForm(Window(), ApplicationPath());
            go = form.has_value();
            if (go)
                (*lines)[0] =
                    QStringLiteral("-WINFORM ") + oemOf(form->name) + QStringLiteral(" IN ") + oemOf(form->file);
        }
        if (go) {
            tool = shell::LaunchFormPainter(lines, this, GetName(), ApplicationPath(), nullptr);
            if (setting(&shell::CShellSettings::GetMinOnWinFormEdit) != 0)
                minimiseMainWindow();
        }
    } else if (openKind == zolva::engineif::chunkkind::Ex || openKind == zolva::engineif::chunkkind::Include) {
        // The name is asked for a new chunk alone; giving up there leaves tool null, and the chunk
        // is removed below.
        if (!isNew || OpenNewProcedureChunk(openKind, lines) != 0)
            tool = shell::LaunchTaskViewer(lines, this, GetName(), ApplicationPath(), chunk);
    } else if (launcher != nullptr) {
        tool = launcher(lines, this, GetName(), ApplicationPath(), chunk);
    }
    // No tool came back: a chunk made for it goes again.
    if (tool == nullptr) {
        // A chunk that was there before stays in place when its tool does not open.
        if (isNew && index < elements_.GetSize()) {
            list->DELETEAT(index / 2);
            RemovePair(index);
            Relayout();
        }
        opening_ = false;
        return;
    }
    // Busy flag, tool pointer and open picture are set together; ToolClosing takes back all three.
    chunk->SETBUSYFLAG(true);
    elements_[index]->SetData(reinterpret_cast<std::uintptr_t>(tool));
    SetChunkIcon(index, openKind, true);
    RepaintElement(index);
    opening_ = false;
}

// Called by a tool that is about to end. False means that the tool is not one of ours or is null;
// true means that its chunk has been taken over.
bool CTaskViewer::ToolClosing(shell::CShellObject* tool)
{
    if (tool == nullptr)
        return false;
    // Read before UpdateFromView, so that nothing the update does can alter the answer.
    const bool commentChanged = tool->IsCommentChanged();
    tool->UpdateFromView();
    int index = -1;
    for (int i = 1; i < elements_.GetSize(); i += 2)
        if (ToolAt(i) == tool) {
            index = i;
            break;
        }
    if (index < 0)
        return false;
    CFILECHUNK* chunk = chunkList()->GETCHUNKAT(index / 2);
    // The chunk is released before its text is parsed again, so none of the steps below finds the
    // closing tool on it.
    chunk->SETBUSYFLAG(false);
    SetChunkIcon(index, chunk->GETTYPE(), false);
    elements_[index]->SetData(0);

    QStringList* lines = chunk->GETCSTRINGARRAYPOINTER();
    const std::int16_t code = tool->GetKind();
    // For tools of these kinds the chunk's lines are turned back into OEM form in place; for the
    // others they stay as the tool left them.
    if ((code >= 2 && code <= 6) || (code >= 8 && code <= 12) || code == 21) {
        shell::StringArrayAnsiToOem(*lines);
    } else if (code == 18 || code == 19 || code == 20 || code > 21) {
        ui::messageBox(viewerText(tvstr::InvalidToolKind).arg(code), ui::MB_OK, QString());
    }
    if (tool->IsModified() || commentChanged)
        WriteProcedure();
    // The counterpart of the minimising in OpenChunk: the main window comes back when the form's
    // tool ends.
    if (code == shell::toolkind::Form && setting(&shell::CShellSettings::GetMinOnWinFormEdit) != 0 &&
        mainWindow() != nullptr)
        mainWindow()->showNormal();
    // Copies are needed, because ReplaceChunk removes the chunk that owns both arrays while it
    // still works with their text.
    const QStringList comments = *chunk->GETCSTRINGCOMMENTARRAYPOINTER();
    const QStringList text = *lines;
    ReplaceChunk(index, comments, text);
    Relayout();
    RepaintAll();
    Activate();
    return true;
}

int CTaskViewer::Confirm(std::int16_t kind, QWidget*, shell::CShellObject* tool, unsigned boxType)
{
    // The question says what Yes keeps: the chunk's lines, and where they are written.
    const QString name = QFileInfo(GetName()).fileName();
    // The question must match what WriteProcedure will do, so it reads the same setting with the
    // same fallback.
    const bool atOnce = setting(&shell::CShellSettings::GetSaveZexes, 1) != 0;
    const QString text = viewerText(tvstr::KeepChunkChanges).arg(name) + u'\n' +
                         viewerText(atOnce ? tvstr::ChunkSavedAtOnce : tvstr::ChunkSavedLater).arg(name);
    const int answer =
        ui::messageBox(text, boxType | ui::MB_ICONQUESTION, viewerText(shell::GetToolKindStringId(kind)));
    // Changed comments are saved on Yes alone; any other answer goes back to the caller with the
    // tool untouched.
    if (tool != nullptr && answer == ui::IDYES && tool->IsCommentChanged())
        tool->SaveCommentChanges();
    return answer;
}

void CTaskViewer::CloseAllTools()
{
    // The tools are gathered first, because each one that closes comes back through ToolClosing,
    // which replaces elements while a walk over them would be under way.
    std::vector<shell::CShellObject*> tools;
    for (int i = 1; i < elements_.GetSize(); i += 2)
        if (shell::CShellObject* tool = ToolAt(i))
            tools.push_back(tool);
    for (shell::CShellObject* tool : tools)
        tool->Close();
}

bool CTaskViewer::IsModified()
{
    // Stays true after a write that went to the scratch file alone.
    return chunkList() != nullptr && chunkList()->GETDIRTYSTATE();
}

void CTaskViewer::Activate()
{
    if (frame_ == nullptr)
        return;
    frame_->showNormal();
    frame_->raise();
    if (frame_->mdiArea() != nullptr)
        frame_->mdiArea()->setActiveSubWindow(frame_);
}

// Open tools are asked first, and the first refusal ends it, so the question about saving the
// procedure comes when all tools agree.
bool CTaskViewer::CanClose()
{
    for (int i = 1; i < elements_.GetSize(); i += 2)
        if (shell::CShellObject* tool = ToolAt(i); tool != nullptr && !tool->CanClose())
            return false;
    return SaveIfModified();
}

// True means that closing may go on: nothing had changed, the changes were saved, or the user
// answered No. Cancel and a failed save give false.
bool CTaskViewer::SaveIfModified()
{
    const bool commentChanged = shell::CTaskComment::IsCommentChanged();
    if (!commentChanged && !IsModified())
        return true;
    const int answer =
        ui::messageBox(viewerText(appmgr::str::ProcedureChangedSaveQuestion) + GetName(),
                       ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, viewerText(appmgr::str::TaskViewerCaption));
    if (answer == ui::IDCANCEL)
        return false;
    if (answer == ui::IDYES) {
        // Must come before SaveProcedure, which writes the header from the source comments and
        // would otherwise write the old one.
        if (commentChanged)
            shell::CTaskComment::SaveCommentChanges();
        // A procedure that could not be saved keeps its window, so nothing is lost.
        if (!SaveProcedure())
            return false;
    }
    // Reached after No as well: the edits kept in the scratch file are dropped with the answer.
    QFile::remove(ScratchName(GetName()));
    return true;
}

// Asks no question, unlike OnClose. The tools close first, since they hold lines of this viewer's
// chunks and report back to it.
void CTaskViewer::Close()
{
    CloseAllTools();
    // An owner that answers false has not released this viewer, so it stays alive.
    if (owner() != nullptr && !owner()->ToolClosing(this))
        return;
    delete this;
}

void CTaskViewer::OnClose(QWidget*)
{
    // Nothing has been closed yet at this point, so a refusal leaves the window and its tools as
    // they were.
    if (!CanClose())
        return;
    CloseAllTools();
    if (owner() != nullptr && !owner()->ToolClosing(this))
        return;
    // The object is gone after this line, so nothing may follow it; the frame whose close event
    // may be running is deleted later by the event loop.
    delete this;
}

}  // namespace zolva::appmgr
