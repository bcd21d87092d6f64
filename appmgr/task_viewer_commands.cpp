// The Task Viewer's commands and its mouse and keys: selection, the tool palette on an
// insertion point, the chunk menu and preview, arrows, drag and drop between viewers, the
// clipboard with undo and redo, Save As and zoom.
#include "appmgr/task_viewer.h"
#include "appmgr/appmgr_ids.h"

#include "appmgr/task_viewer_dialogs.h"
#include "appmgr/task_viewer_strings.h"
#include "appmgr/task_viewer_window.h"
#include "canvas/vis_element.h"
#include "shell/common_dialogs.h"
#include "shell/info_window.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"
#include "shell/text_file.h"
#include "shell/tool_palette.h"

#include "platform/engineif/file_chunks.h"
#include "platform/ui/window_codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/undo_history.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <algorithm>
#include <utility>

namespace zolva::appmgr {

using zolva::engineif::CFILECHUNK;
using zolva::engineif::CPARSERFILECHUNKLIST;
namespace ui = zolva::ui;
namespace tv = taskviewer;
namespace tvstr = taskviewer::str;
using taskviewer::viewerText;

namespace {

// Shared by all viewers: only one drag can be under way.
bool dragMoves = false;

// The runner lives in a function-local static, so it is constructed on first use whichever file's
// initialisers run first. It starts empty, and an empty runner makes ShowChunkMenu open a real
// pop-up menu.
tv::PopupRunner& popupRunner()
{
    static tv::PopupRunner runner;
    return runner;
}

// Without a settings object the level is 0, so the viewer then behaves as for a Novice: a click
// brings up the chunk menu and dragging is disabled.
int experience()
{
    const shell::CShellSettings* settings = shell::shellSettings();
    return settings != nullptr ? settings->GetExperience() : 0;
}

// Takes the list by value because the conversion works in place; the caller's lines, which are
// often the chunk's own, stay in the OEM character set.
QStringList asText(QStringList lines)
{
    shell::StringArrayOemToAnsi(lines);
    return lines;
}

// The inverse of asText, used by Paste: clipboard text has to be back in OEM before it is parsed
// into chunks.
QStringList asOem(QStringList lines)
{
    shell::StringArrayAnsiToOem(lines);
    return lines;
}

// The two refusal cursors, NotAViewer and NoElement, have no case of their own and both come out
// as the forbidden shape.
Qt::CursorShape cursorShape(int cursorId)
{
    switch (cursorId) {
        case appmgr::cursor::Copy:
            return Qt::DragCopyCursor;
        case appmgr::cursor::Move:
            return Qt::DragMoveCursor;
        default:
            return Qt::ForbiddenCursor;
    }
}

// The Task Viewer canvas under a window point of a canvas, and the point in its coordinates.
canvas::CVisCanvas* viewerUnder(canvas::CVisCanvas* from, QPoint point, QPoint& targetPoint)
{
    if (from == nullptr || from->canvasView() == nullptr)
        return nullptr;
    // The two canvases have different origins, so the point goes through screen coordinates: out
    // of the source viewport here, and into the target viewport below.
    const QPoint global = from->canvasView()->viewport()->mapToGlobal(point);
    QWidget* under = QApplication::widgetAt(global);
    // Windows of other kinds are refused here. The result may well be the source canvas itself, so
    // callers that care must compare the two.
    if (under == nullptr || canvas::QueryViewKind(under) != tv::CanvasKind)
        return nullptr;
    canvas::CVisCanvas* target = canvas::CanvasAt(global);
    if (target == nullptr || target->canvasView() == nullptr)
        return nullptr;
    targetPoint = target->canvasView()->viewport()->mapFromGlobal(global);
    return target;
}

}  // namespace

// Hands back the previous runner, so that a caller can put it back when done.
tv::PopupRunner tv::setPopupRunner(PopupRunner runner)
{
    return std::exchange(popupRunner(), std::move(runner));
}

bool CTaskViewer::DragMoves()
{
    return dragMoves;
}

// --- Mouse --------------------------------------------------------------------------------

void CTaskViewer::OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index)
{
    // Without Shift the old selection is dropped first, the clicked element included, so the
    // toggle below always ends with it selected. With Shift the others stay and the toggle can
    // also deselect it.
    if ((nFlags & ui::MK_SHIFT) == 0) {
        for (int i = elements_.GetSize() - 1; i >= 0; --i)
            if (IsSelected(i))
                Select(i, false);
    }
    Select(index, !IsSelected(index));
    // Even elements are insertion points and odd ones are chunks: chunk k is element 2k + 1, so
    // element 5 is chunk 2. The index / 2 and index % 2 tests throughout rest on this layout.
    if (index % 2 == 0) {
        QWidget* owner =
            canvas() != nullptr && canvas()->canvasView() != nullptr ? canvas()->canvasView()->viewport() : wnd;
        int kind = tv::OwnKind;
        {
            // The inner block destroys the palette before OpenChunk starts a tool. OwnKind as the
            // answer means the palette was dismissed, and nothing is opened.
            shell::CToolPalette palette(owner, viewerText(appmgr::str::ChooseTask), point);
            kind = palette.Run();
        }
        if (kind != tv::OwnKind)
            OpenChunk(kind, index, wnd);
        return;
    }
    // The menu waits for the double-click time: a double-click opens the chunk instead.
    if ((nFlags & ui::MK_SHIFT) == 0 && experience() == 0)
        clickMenu_.Arm([this, index] {
            // The index was captured when the timer was armed and elements may have been removed
            // since, so it is checked again when the timer fires.
            if (index < elements_.GetSize())
                ShowChunkMenu(index);
        });
    else
        clickMenu_.Cancel();
}

// The chosen command goes through OnCommand and acts on the selection, not on index. That works
// because the unshifted click that armed the menu left this chunk as the only selected element.
void CTaskViewer::ShowChunkMenu(int index)
{
    if (index % 2 == 0 || canvas() == nullptr || canvas()->canvasView() == nullptr)
        return;
    QMenu menu;
    const std::pair<int, int> items[] = {{appmgr::cmd::OpenSelected, appmgr::str::ChunkOpenItem},
                                         {shell::cmd::RunItem, appmgr::str::ChunkRunItem},
                                         {appmgr::cmd::EditSelected, appmgr::str::ChunkEditAsTextItem}};
    for (const auto& [command, text] : items)
        menu.addAction(viewerText(text))->setData(command);
    // The shape's rectangle is unzoomed, so it is scaled before the menu is placed at the chunk's
    // lower left corner. At zoom 200 a shape at (10, 20) of size 32 by 40 puts the menu at (20,
    // 120) in the viewport.
    const QRect r = canvas()->zoom().ScaleRect(elements_[index]->GetShape()->GetRect());
    const QPoint global = canvas()->canvasView()->viewport()->mapToGlobal(QPoint(r.x(), r.y() + r.height()));
    int chosen = 0;
    if (popupRunner()) {
        chosen = popupRunner()(menu, global);
    } else if (QAction* action = shell::TrackPopupAndDispatch(&menu, global)) {
        chosen = action->data().toInt();
    }
    if (chosen != 0)
        OnCommand(Window(), static_cast<std::uintptr_t>(chosen), 0);
}

void CTaskViewer::OnLButtonDown(QWidget*, unsigned nFlags, QPoint)
{
    // Shift with a click steps the zoom from 100 to 80, to 200 and back to 100. Any other zoom
    // value goes to 100 and joins the cycle there.
    if ((nFlags & ui::MK_SHIFT) == 0 || canvas() == nullptr)
        return;
    const int zoom = canvas()->GetZoom();
    canvas()->SetZoom(zoom == 100 ? 80 : zoom == 80 ? 200 : 100);
    Relayout();
}

void CTaskViewer::OnElementLButtonDblClk(QWidget* wnd, unsigned, QPoint, int index)
{
    // The first click of the pair armed the delayed menu; without this it would pop up over the
    // tool being opened.
    clickMenu_.Cancel();
    if (index % 2 == 1)
        OpenChunk(tv::OwnKind, index, wnd);
}

QString CTaskViewer::ChunkPreview(int index, bool comments) const
{
    CFILECHUNK* chunk = chunkList() != nullptr ? chunkList()->GETCHUNKAT(index / 2) : nullptr;
    if (chunk == nullptr || index % 2 == 0)
        return {};
    // Comments and text are separate arrays of the chunk; only the one asked for is shown, under
    // its own heading.
    const QStringList lines =
        asText(comments ? *chunk->GETCSTRINGCOMMENTARRAYPOINTER() : *chunk->GETCSTRINGARRAYPOINTER());
    QString text = viewerText(comments ? appmgr::str::CommentsHeading : appmgr::str::TextHeading);
    for (qsizetype i = 0; i < std::min<qsizetype>(10, lines.size()); ++i)
        text += lines[i] + u'\n';
    // Exactly ten lines are shown in full without the note; from eleven on, the note tells the
    // user that the preview is cut.
    if (lines.size() > 10)
        text += viewerText(shell::str::MoreLinesFollow);
    return text;
}

void CTaskViewer::OnElementRButtonDown(QWidget*, unsigned nFlags, QPoint point, int index)
{
    if (index % 2 == 0 || canvas() == nullptr || canvas()->canvasView() == nullptr)
        return;
    shell::CInfoWin* window = nullptr;
    // Shift with the right button previews the chunk's comments instead of its text.
    shell::ShowInfoWindow(canvas()->canvasView()->viewport(), ChunkPreview(index, (nFlags & ui::MK_SHIFT) != 0), point,
                          viewerText(shell::str::SansSerif), 14, true, &window);
    shell::DestroyInfoWindow(&window);
}

// --- Keys ---------------------------------------------------------------------------------

void CTaskViewer::OnKeyDown(QWidget*, unsigned nChar, unsigned, unsigned)
{
    switch (nChar) {
        case ui::VK_RETURN: {
            const int index = SelectedElement();
            // Nothing selected: Enter does nothing.
            if (index < 0)
                return;
            if (index % 2 == 1) {
                OpenChunk(tv::OwnKind, index, Window());
                return;
            }
            QWidget* owner = canvas() != nullptr && canvas()->canvasView() != nullptr
                                 ? canvas()->canvasView()->viewport()
                                 : Window();
            int kind = tv::OwnKind;
            {
                // A key press has no mouse point, so the palette is given the origin.
                shell::CToolPalette palette(owner, viewerText(appmgr::str::ChooseTask), QPoint(0, 0));
                kind = palette.Run();
            }
            if (kind != tv::OwnKind)
                OpenChunk(kind, index, Window());
            return;
        }
        case ui::VK_CONTROL:
            // Testing dragMoves makes the auto-repeat of a held Ctrl key do nothing. dragging_ is
            // false while the pointer is over a place that takes no drop, so the forbidden cursor
            // is not replaced there.
            if (dragging_ && !dragMoves) {
                dragMoves = true;
                SetCursorFor(appmgr::cursor::Move);
            }
            return;
        case ui::VK_LEFT:
        case ui::VK_UP:
        case ui::VK_RIGHT:
        case ui::VK_DOWN:
            if (!MoveSelection(nChar))
                QApplication::beep();
            return;
        case ui::VK_DELETE:
            // The Delete key takes the same route as the menu command, so the refusal of open
            // chunks and the undo record apply to it too.
            OnCommand(Window(), tv::EditDelete, 0);
            return;
        default:
            return;
    }
}

void CTaskViewer::OnKeyUp(QWidget*, unsigned nChar, unsigned, unsigned)
{
    // Mirrors the Ctrl case of OnKeyDown: letting go of Ctrl in mid-drag turns the move back into
    // a copy.
    if (nChar == static_cast<unsigned>(ui::VK_CONTROL) && dragging_ && dragMoves) {
        dragMoves = false;
        SetCursorFor(appmgr::cursor::Copy);
    }
}

// Answers false when the selection cannot move that way, and OnKeyDown then beeps. With nothing
// selected, any arrow selects the first insertion point and counts as a move.
bool CTaskViewer::MoveSelection(unsigned key)
{
    const int n = elements_.GetSize();
    if (n == 0)
        return false;
    int s = SelectedElement();
    if (s < 0) {
        Select(0, true);
        RepaintAll();
        return true;
    }
    // The frame knows how many pairs fit in a row. Without a frame a single column is assumed,
    // with a row for each pair and one for the last insertion point.
    const QSize grid = frame_ != nullptr ? frame_->LayoutGrid() : QSize(1, n / 2 + 1);
    int rows = grid.height();
    int step = 0;
    // A cell of the grid holds an insertion point and its chunk. In one column the elements follow
    // each other downwards, so Up and Down move by 1 and there are twice as many rows; otherwise a
    // row is 2 * width elements.
    if (grid.width() == 1) {
        step = 1;
        rows *= 2;
    } else {
        step = 2 * grid.width();
    }
    switch (key) {
        case ui::VK_LEFT:
            if (s <= 0)
                return false;
            --s;
            break;
        case ui::VK_UP:
            if (s - step < 0 || rows <= 1)
                return false;
            s -= step;
            break;
        case ui::VK_RIGHT:
            if (s >= n - 1)
                return false;
            ++s;
            break;
        case ui::VK_DOWN:
            // Down from the last full row may have no element right below; the selection then goes
            // to the last element. With 3 pairs a row (step 6) and 15 elements, Down goes from 4
            // to 10 and then, as 16 is out of range, to 14.
            if (s + step < n && rows > 1)
                s += step;
            else if (rows > 1 && s != n - 1)
                s = n - 1;
            else
                return false;
            break;
        default:
            return false;
    }
    if (step != 0 && canvas() != nullptr) {
        // Rows of the layout are the canvas's lines: keep the new one in view. In one column a
        // line is a pair of elements.
        const int row = grid.width() == 1 ? s / 2 : s / step;
        // Scrolls by just the distance that brings the row to the nearer edge of the view, and not
        // at all when it is visible already.
        if (row < canvas()->GetFirstVisibleLine())
            canvas()->ScrollLines(row - canvas()->GetFirstVisibleLine());
        else if (row > canvas()->GetLastVisibleLine())
            canvas()->ScrollLines(row - canvas()->GetLastVisibleLine());
    }
    // Arrow keys leave one element selected, so a selection of several collapses here.
    for (int i = n - 1; i >= 0; --i)
        if (IsSelected(i))
            Select(i, false);
    Select(s, true);
    return true;
}

// --- Drag and drop ------------------------------------------------------------------------

void CTaskViewer::SetCursorFor(int cursorId)
{
    // Qt keeps override cursors on a stack. One entry is pushed per drag and then only changed, so
    // the single restore in EndDragCursor brings the normal cursor back.
    if (cursorSet_) {
        QApplication::changeOverrideCursor(QCursor(cursorShape(cursorId)));
    } else {
        QApplication::setOverrideCursor(QCursor(cursorShape(cursorId)));
        cursorSet_ = true;
    }
}

void CTaskViewer::EndDragCursor()
{
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

void CTaskViewer::OnBeginDrag(QWidget*, unsigned nFlags, QPoint, int index)
{
    // At the Novice level, on an insertion point or on a chunk open in a tool, no drag starts.
    // cursorSet_ then stays false, which is how OnDragOver and OnEndDrag know to do nothing.
    if (experience() == 0 || index % 2 == 0 || ToolAt(index) != nullptr)
        return;
    dragMoves = (nFlags & ui::MK_CONTROL) != 0;
    dragging_ = true;
    SetCursorFor(dragMoves ? appmgr::cursor::Move : appmgr::cursor::Copy);
}

void CTaskViewer::OnDragOver(QWidget*, unsigned nFlags, QPoint point, int)
{
    // Tests cursorSet_ and not dragging_, because dragging_ goes false over a place that takes no
    // drop and has to come back when the pointer moves on to a valid one.
    if (!cursorSet_)
        return;
    // Ctrl is read again from the mouse flags at every move, so a key event that went to another
    // window is made up for.
    dragMoves = (nFlags & ui::MK_CONTROL) != 0;
    QPoint targetPoint;
    canvas::CVisCanvas* target = viewerUnder(canvas(), point, targetPoint);
    if (target == nullptr) {
        dragging_ = false;
        SetCursorFor(appmgr::cursor::NotAViewer);
        return;
    }
    if (target->ElementFromPoint(targetPoint) < 0) {
        dragging_ = false;
        SetCursorFor(appmgr::cursor::NoElement);
        return;
    }
    dragging_ = true;
    SetCursorFor(dragMoves ? appmgr::cursor::Move : appmgr::cursor::Copy);
}

void CTaskViewer::OnEndDrag(QWidget*, unsigned nFlags, QPoint point, int index)
{
    dragging_ = false;
    if (!cursorSet_)
        return;  // the drag never started: Experience 0, or a chunk open in a tool
    // The state of Ctrl at the release decides between copy and move, whatever it was during the
    // drag.
    dragMoves = (nFlags & ui::MK_CONTROL) != 0;
    QPoint targetPoint;
    canvas::CVisCanvas* target = viewerUnder(canvas(), point, targetPoint);
    if (target != nullptr) {
        const int g = target->ElementFromPoint(targetPoint);
        // Dropped on itself, the chunk stays as it is and the procedure is not written.
        if (target == canvas() && g == index) {
            EndDragCursor();
            return;
        }
        if (g < 0) {
            QApplication::beep();
            EndDragCursor();
            return;
        }
        CFILECHUNK* chunk = chunkList()->GETCHUNKAT(index / 2);
        chunk->SETBUSYFLAG(false);
        // The lines are copied to the heap because the target's OnDrop takes ownership of the list
        // and frees it.
        auto* lines = new QStringList(ChunkLines(index));
        QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        // One dropped text can parse into several chunks, so the number added is measured by the
        // count before and after.
        const int countBefore = chunkList()->GETCOUNT();
        target->DropAt(tv::ChunkLinesDrop, lines, nFlags, targetPoint);
        if (dragMoves) {
            // A drop in front of the dragged chunk moved it on by the chunks dropped.
            if (target == canvas() && g < index)
                index += 2 * (chunkList()->GETCOUNT() - countBefore);
            // The drop comes before the deletion, so index has to allow for chunks added in front.
            // If element 5 is moved to insertion point 2 and one chunk is added, the original is
            // now element 7.
            DeleteChunk(index);
            Relayout();
            chunkList()->SETDIRTYSTATE(true);
        }
        chunkList()->SETDIRTYSTATE(true);
    }
    WriteProcedure();
    EndDragCursor();
}

int CTaskViewer::OnDrop(int kind, void* data, unsigned, QPoint point, int index)
{
    if (kind != tv::ChunkLinesDrop || data == nullptr)
        return 0;
    // Takes over the list that OnEndDrag allocated. It travels as a bare pointer, so the drop kind
    // tested above is the only guarantee of its type.
    std::unique_ptr<QStringList> lines(static_cast<QStringList*>(data));
    InsertLinesAt(index, point, *lines);
    return 1;
}

// --- Commands -----------------------------------------------------------------------------

int CTaskViewer::OnCommand(QWidget*, std::uintptr_t wParam, std::intptr_t)
{
    // Answers 1 for a command dealt with here and 0 for one that is not the viewer's.
    switch (static_cast<int>(wParam)) {
        // The plain Open and Edit commands always ask with the list, while the Selected variants
        // take the selection and ask only when there is none.
        case tv::FileOpen:
            OpenChunk(tv::OwnKind, ChooseChunk(false, appmgr::str::ChooseChunkToOpen), Window());
            return 1;
        case appmgr::cmd::OpenSelected:
            OpenChunk(tv::OwnKind, ChooseChunk(true, appmgr::str::ChooseChunkToOpen), Window());
            return 1;
        case shell::cmd::EditFile:
            OpenChunk(zolva::engineif::chunkkind::Other, ChooseChunk(false, appmgr::str::ChooseChunkToEditAsText),
                      Window());
            return 1;
        case appmgr::cmd::EditSelected:
            OpenChunk(zolva::engineif::chunkkind::Other, ChooseChunk(true, appmgr::str::ChooseChunkToEditAsText),
                      Window());
            return 1;
        case shell::cmd::Run:
        case tv::FileRunWith:
        case shell::cmd::RunItem:
            RunSelection(static_cast<int>(wParam));
            return 1;
        case tv::FileSave:
            SaveProcedure();
            return 1;
        case tv::FileSaveAs:
            SaveAs();
            return 1;
        case tv::FileClose:
            OnClose(Window());
            return 1;
        case tv::EditUndo:
            Undo();
            return 1;
        case tv::EditCut:
            Cut();
            return 1;
        case tv::EditCopy:
            Copy();
            return 1;
        case tv::EditPaste:
            Paste();
            return 1;
        case tv::EditDelete:
            Delete();
            return 1;
        case tv::EditRedo:
            Redo();
            return 1;
        case tv::EditInvert:
            InvertSelection();
            return 1;
        case tv::FilePrint:
            PrintSelection();
            return 1;
        default:
            return 0;
    }
}

int CTaskViewer::ChooseChunk(bool useSelection, int listMessage)
{
    if (chunkList() == nullptr)
        return -1;
    if (useSelection) {
        if (const int selected = SelectedElement(); selected >= 0)
            return selected;
    }
    QStringList entries;
    // Insertion points are listed too, so that row i of the list is element i and the chosen row
    // needs no conversion.
    for (int i = 0; i < elements_.GetSize(); ++i) {
        const CFILECHUNK* chunk = i % 2 == 1 ? chunkList()->GETCHUNKAT(i / 2) : nullptr;
        entries << (chunk != nullptr ? tv::LabelOfKind(chunk->GETTYPE()) : viewerText(appmgr::str::InsertionPoint));
    }
    // The dialog starts on the selected element, or on the first row when nothing is selected.
    int chosen = std::max(0, SelectedElement());
    shell::CListPickDialog dialog(shell::dlg::ListPickTemplate, Window(), &entries, &chosen, viewerText(listMessage),
                                  viewerText(appmgr::str::ChooseChunk));
    if (dialog.DoModal() != ui::IDOK || chosen < 0 || chosen >= elements_.GetSize())
        return -1;
    return chosen;
}

void CTaskViewer::PutOnClipboard(const QStringList& lines) const
{
    // No size limit: whatever Cut deletes is on the clipboard.
    QString text;
    for (const QString& line : asText(lines))
        text += line + u'\n';
    auto* data = new QMimeData;
    data->setText(text);
    // The marker carries no data: its presence alone tells Paste that the text holds chunks. The
    // lines themselves travel as plain text, which other programs can paste as well.
    data->setData(QString::fromLatin1(tv::ClipboardMarker), QByteArray());
    QApplication::clipboard()->setMimeData(data);
}

void CTaskViewer::Copy()
{
    QStringList lines;
    // Asks for idle chunks only, as Cut does, so a chunk open in a tool is left out.
    for (int index : SelectedChunks(true))
        lines += ChunkLines(index);
    if (!lines.isEmpty())
        PutOnClipboard(lines);
    UpdateEditMenu();
}

void CTaskViewer::Cut()
{
    const std::vector<int> chunks = SelectedChunks(true);
    // The record is made before anything is deleted, since it needs the chunks' lines and
    // positions.
    auto record = std::make_unique<UndoRecord>(RecordOf(chunks));
    QStringList lines;
    for (int index : chunks)
        lines += ChunkLines(index);
    if (!lines.isEmpty())
        PutOnClipboard(lines);
    const int count = chunkList()->GETCOUNT();
    // Deletes from the last to the first so that the indices still to come stay valid. With 3 and
    // 7 selected, deleting 3 first would turn 7 into 5.
    for (auto index = chunks.rbegin(); index != chunks.rend(); ++index)
        DeleteChunk(*index);
    // The count shows whether anything really went. If not, no undo step is pushed and the record
    // is freed with its unique_ptr; otherwise release() gives it up to the history.
    if (chunkList()->GETCOUNT() != count) {
        Relayout();
        chunkList()->SETDIRTYSTATE(true);
        undo_->Push(tv::EditCut, record.release());
    }
    WriteProcedure();
    UpdateEditMenu();
}

QStringList CTaskViewer::SplitClipboardText(const QString& text)
{
    QStringList lines;
    // The text "a\r\n\nb\n" gives "a" and "b": the CR goes with the line end, and the empty part
    // after the last line feed is dropped with the blank line.
    for (const QString& part : text.split(u'\n')) {
        const qsizetype cr = part.indexOf(u'\r');
        const QString line = cr >= 0 ? part.left(cr) : part;
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

void CTaskViewer::Paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data != nullptr && data->hasFormat(QString::fromLatin1(tv::ClipboardMarker))) {
        if (!data->hasText())
            return;
        const QStringList lines = asOem(SplitClipboardText(data->text()));
        if (shell::shellServices() != nullptr)
            shell::shellServices()->SetStatusTextId(appmgr::str::PastingChunks);
        // Chunks can only go in at an insertion point. A selected chunk gives the one after it,
        // and no selection gives the last one.
        int index = SelectedElement();
        if (index < 0)
            index = elements_.GetSize() - 1;
        else if (index % 2 == 1)
            ++index;
        // The model comes first, as only parsing tells how many chunks the text makes; then as
        // many element pairs are added. With chunk element 3 selected, index becomes 4, the chunks
        // start at position 2, and two of them become elements 5 and 7.
        const int added = InsertParsed(index / 2, lines);
        InsertChunkPairs(index, added);
        chunkList()->SETDIRTYSTATE(true);
        std::vector<int> pasted;
        for (int i = 0; i < added; ++i)
            pasted.push_back(index + 1 + 2 * i);
        // The record is taken after the insertion, when the pasted chunks have their final
        // indices; Undo removes them by it and Redo puts them back.
        undo_->Push(tv::EditPaste, new UndoRecord(RecordOf(pasted)));
        Relayout();
    }
    WriteProcedure();
    UpdateEditMenu();
}

void CTaskViewer::Delete()
{
    // Open chunks are included here, unlike in Cut, so that the loop below can find them. One open
    // chunk refuses the whole deletion, before anything has changed.
    const std::vector<int> chunks = SelectedChunks(false);
    for (int index : chunks) {
        if (ToolAt(index) != nullptr) {
            ui::messageBox(viewerText(appmgr::str::OpenChunkNotDeleted), ui::MB_ICONHAND,
                           viewerText(appmgr::str::ApplicationManagerCaption));
            UpdateEditMenu();
            return;
        }
    }
    auto record = std::make_unique<UndoRecord>(RecordOf(chunks));
    const int count = chunkList()->GETCOUNT();
    for (auto index = chunks.rbegin(); index != chunks.rend(); ++index)
        DeleteChunk(*index);
    if (chunkList()->GETCOUNT() != count) {
        Relayout();
        // Pushed as EditCut: to Undo and Redo a deletion is the same as a cut, and only the
        // clipboard differs.
        undo_->Push(tv::EditCut, record.release());
        chunkList()->SETDIRTYSTATE(true);
    }
    WriteProcedure();
    UpdateEditMenu();
}

void CTaskViewer::Undo()
{
    std::uint32_t command = 0;
    void* block = nullptr;
    if (undo_ != nullptr && undo_->Undo(command, block) != 0) {
        const auto& record = *static_cast<UndoRecord*>(block);
        // Undoing a cut or a deletion puts the recorded chunks back, and undoing a paste takes
        // them out. Redo has the same two calls the other way round.
        if (command == tv::EditCut)
            ReinsertChunks(record);
        else if (command == tv::EditPaste)
            RemoveChunks(record);
    }
    UpdateEditMenu();
}

void CTaskViewer::Redo()
{
    std::uint32_t command = 0;
    void* block = nullptr;
    if (undo_ != nullptr && undo_->Redo(command, block) != 0) {
        const auto& record = *static_cast<UndoRecord*>(block);
        if (command == tv::EditCut)
            RemoveChunks(record);
        else if (command == tv::EditPaste)
            ReinsertChunks(record);
    }
    UpdateEditMenu();
}

void CTaskViewer::InvertSelection()
{
    // Only chunks are inverted; a selected insertion point stays selected.
    for (int i = elements_.GetSize() - 1; i >= 1; --i)
        if (i % 2 == 1)
            Select(i, !IsSelected(i));
    UpdateEditMenu();
}

// Enables Paste, Undo and Redo from the state at the time of the call, so the commands that change
// the clipboard or the history end with it, and activation calls it because another window may
// have changed the clipboard.
void CTaskViewer::UpdateEditMenu()
{
    if (frame_ == nullptr)
        return;
    QMenu* edit = frame_->FindSubMenu(nullptr, viewerText(shell::str::EditMenu));
    if (edit == nullptr)
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const bool paste = data != nullptr && data->hasFormat(QString::fromLatin1(tv::ClipboardMarker));
    for (QAction* action : edit->actions()) {
        switch (ui::commandIdOf(action)) {
            case tv::EditPaste:
                action->setEnabled(paste);
                break;
            case tv::EditUndo:
                action->setEnabled(undo_ != nullptr && undo_->CanUndo());
                break;
            case tv::EditRedo:
                action->setEnabled(undo_ != nullptr && undo_->CanRedo());
                break;
            default:
                break;
        }
    }
}

void CTaskViewer::SaveAs()
{
    // The current directory is put back at the end on every path, so that browsing in the file
    // dialog does not change where relative paths lead.
    const QString keptDirectory = QDir::currentPath();
    QString name = tv::ChooseSaveAsFile(Window());
    if (!name.isEmpty()) {
        // Looks at the file name alone, so a dot in a directory does not count: "a.b/proc" becomes
        // "a.b/proc.zex", while "proc.txt" stays. This comes before the existence test, which must
        // see the final name.
        if (!QFileInfo(name).fileName().contains(u'.'))
            name += QStringLiteral(".zex");
        bool go = true;
        if (QFileInfo::exists(name))
            go = ui::messageBox(viewerText(tvstr::ReplaceFile).arg(name), ui::MB_YESNOCANCEL | ui::MB_ICONEXCLAMATION,
                                viewerText(tvstr::SaveAsCaption)) == ui::IDYES;
        if (go) {
            const QString kept = GetName();
            // Saving writes to the viewer's current name, so the new one is set just for the call.
            // Afterwards the viewer goes on with the original procedure, not with the copy.
            SetName(name);
            SaveProcedure();
            SetName(kept);
        }
    }
    QDir::setCurrent(keptDirectory);
}

// --- Activation and line steps ------------------------------------------------------------

void CTaskViewer::OnInputGained(QWidget*, QWidget*)
{
    // What a click on a chunk does at the current level: its menu at the Novice level.
    if (shell::shellServices() != nullptr)
        shell::shellServices()->SetStatusText(
            viewerText(experience() == 0 ? tv::str::ChunkClickMenu : appmgr::str::ChunkClickHint));
    UpdateEditMenu();
}

void CTaskViewer::OnMDIActivate(QWidget*, bool activate, QWidget* activated, QWidget*)
{
    ActivateComments(activate, activated);
    if (activate) {
        UpdateEditMenu();
        shell::CShellTool::ActivateHelpContext();
    }
}

int CTaskViewer::GetVertLineStep(int* step)
{
    const int n = elements_.GetSize();
    if (n == 0 || step == nullptr)
        return 0;
    // The step is measured on the first insertion point and the first chunk, which stand for every
    // pair.
    const QRect first = elements_[0]->GetShape()->GetRect();
    if (n == 1) {
        *step = first.height() + 10;
        return 1;
    }
    const QRect second = elements_[1]->GetShape()->GetRect();
    // If the union is no taller than the taller shape, the two lie side by side and 10 is added as
    // the gap between rows: two shapes 40 high give 50. If they are stacked, the union's height is
    // the step as it is.
    const QRect both = canvas::RectUnion(first, second);
    *step = both.height() + (std::max(first.height(), second.height()) == both.height() ? 10 : 0);
    return 1;
}

int CTaskViewer::GetHorzLineStep(int* step)
{
    const int n = elements_.GetSize();
    if (n == 0 || step == nullptr)
        return 0;
    // The horizontal step is the width of the first pair, or of the lone insertion point of an
    // empty procedure.
    QRect r = elements_[0]->GetShape()->GetRect();
    if (n > 1)
        r = canvas::RectUnion(r, elements_[1]->GetShape()->GetRect());
    *step = r.width();
    return 1;
}

}  // namespace zolva::appmgr
