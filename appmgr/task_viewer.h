// The Task Viewer: one procedure shown as a chain of chunks, each an icon with a label, with an
// insertion point before, between and after them; the chunks are opened in their tools, moved,
// copied, cut, pasted and deleted, and the procedure is written back, run or printed.
#pragma once

#include "appmgr/appmgr_ids.h"
#include "appmgr/click_menu.h"
#include "appmgr/task_viewer_window.h"
#include "canvas/vis_controller.h"
#include "canvas/vis_element_array.h"
#include "shell/comment_view.h"
#include "shell/shell_object.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMdiArea;
class QMenu;

namespace zolva::canvas {
class CVisCanvas;
}
namespace zolva::engineif {
class CPARSERFILECHUNKLIST;
class CWORDPAIRSPARSER;
}  // namespace zolva::engineif
namespace zolva::shell {
struct ToolArguments;
}
namespace zolva::ui {
class CUndoHistory;
}

namespace zolva::appmgr {

namespace taskviewer {
// The kind given to OpenChunk that stands for the chunk's own kind; also the palette's answer
// when it is dismissed.
inline constexpr int OwnKind = 20;
// The canvas kind of a Task Viewer window (its answer to WM_QUERYVIEWKIND).
inline constexpr int CanvasKind = 4;
// The drop kind of chunk lines dragged between viewers.
inline constexpr int ChunkLinesDrop = 4;
// The clipboard marker of Task Viewer chunks.
inline constexpr const char* ClipboardMarker = "application/x-zolva-QZBPCZolvaTaskViewer";
// The help context of the viewer.
inline constexpr std::uint32_t HelpContext = 0x43000000;
// The icon of the viewer's window.
inline constexpr unsigned WindowIcon = 20483;

// The icon (idle; the open one is the next id) and label text id of a chunk kind; a label id
// of 0 stands for the fixed text "I dont know what this is!".
struct ChunkLook {
    unsigned iconId;
    int labelId;
};
ChunkLook LookOfKind(int kind);
QString LabelOfKind(int kind);

// The new-procedure dialog of an EX or -INCLUDE chunk: the chosen procedure name, or none when
// the user cancelled. caption is the dialog's caption text.
using NewProcedureChooser =
    std::function<std::optional<QString>(const QString& applicationFile, const QString& caption)>;
NewProcedureChooser setNewProcedureChooser(NewProcedureChooser chooser);
// The form chooser of a new -WINFORM chunk: the form name and its file, or none.
struct ChosenForm {
    QString name;
    QString file;
};
using FormChooser = std::function<std::optional<ChosenForm>(QWidget* parent, const QString& applicationFile)>;
FormChooser setFormChooser(FormChooser chooser);
// The file chosen by Save As (empty: cancelled).
using SaveAsChooser = std::function<QString(QWidget* parent)>;
SaveAsChooser setSaveAsChooser(SaveAsChooser chooser);
// The parameters asked for by "R&un..." (none: cancelled).
using ParameterPrompt = std::function<std::optional<QString>(QWidget* parent)>;
ParameterPrompt setParameterPrompt(ParameterPrompt prompt);
// Runs the chunk menu at a screen point and answers the chosen command (0: none); the default
// opens it as a pop-up menu.
using PopupRunner = std::function<int(QMenu& menu, QPoint global)>;
PopupRunner setPopupRunner(PopupRunner runner);
// The MDI area viewers open in: the main frame's unless one is set (null: the main frame's).
void setMdiArea(QMdiArea* area);
}  // namespace taskviewer

// Interface parts, in order: the canvas controller, the tool document (the opener of the
// chunks' tools) and the tool object with the procedure's header comment (CTaskComment), which
// the viewer's own opener keeps.
class CTaskViewer : public canvas::CVisController, public shell::CToolDocument, public shell::CTaskComment {
public:
    // A procedure file (the Application Viewer, the packager).
    CTaskViewer(const QString& procedurePath, shell::CToolDocument* owner, shell::CCommentChunk* chunk);
    // The procedure named by the first line of an EX or -INCLUDE chunk, found along the
    // opener's application.
    CTaskViewer(QStringList* lines, shell::CToolDocument* owner, shell::CCommentChunk* chunk);
    ~CTaskViewer() override;

    // --- The tool object (the opener's view of the viewer)
    bool Open() override;
    bool IsModified() override;
    void Close() override;
    void Activate() override;
    bool CanClose() override;

    // --- The tool document (the chunks' tools)
    int Confirm(std::int16_t kind, QWidget* owner, shell::CShellObject* tool, unsigned boxType) override;
    // A tool gives its chunk back: true when it had a chunk of this viewer open.
    bool ToolClosing(shell::CShellObject* tool) override;

    // --- The model
    void BuildElements();
    void InsertChunkPair(int index, int kind, bool busy);
    void InsertChunkPairs(int index, int count);
    void InsertLinesAt(int index, QPoint point, const QStringList& lines);
    void ReplaceChunk(int index, const QStringList& comments, const QStringList& lines);
    void DeleteChunk(int index);
    // Writes the procedure (SaveZexes on) or its scratch copy; false, with the user told why,
    // when it could not, and the modified state is then as it was.
    bool WriteProcedure();
    // WriteProcedure with SaveZexes on for the call.
    bool SaveProcedure();
    void RunSelection(int commandId);
    void PrintSelection();
    void OpenChunk(int kind, int index, QWidget* window);
    void CloseAllTools();
    bool SaveIfModified();

    // --- The controller
    void OnKeyDown(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags) override;
    void OnKeyUp(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags) override;
    void OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point) override;
    void OnElementLButtonDblClk(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnElementRButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnBeginDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnEndDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnDragOver(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    int OnDrop(int kind, void* data, unsigned nFlags, QPoint point, int index) override;
    void OnClose(QWidget* wnd) override;
    int OnCommand(QWidget* wnd, std::uintptr_t wParam, std::intptr_t lParam) override;
    void OnInputGained(QWidget* wnd, QWidget* old) override;
    void OnMDIActivate(QWidget* wnd, bool activate, QWidget* activated, QWidget* deactivated) override;
    int GetVertLineStep(int* step) override;
    int GetHorzLineStep(int* step) override;

    bool MoveSelection(unsigned key);
    void ShowChunkMenu(int index);
    // The element of a command: the selected one when useSelection is set and one is, else the
    // one picked from the list (listMessage: its prompt); -1 for none.
    int ChooseChunk(bool useSelection, int listMessage);
    void Copy();
    void Cut();
    void Paste();
    void Delete();
    void Undo();
    void Redo();
    void InvertSelection();
    // The preview of a chunk: its first ten text lines, or comment lines.
    QString ChunkPreview(int index, bool comments) const;
    // The lines of a clipboard text: split at line feeds, each cut at its first CR, empty
    // lines dropped.
    static QStringList SplitClipboardText(const QString& text);
    void SaveAs();
    void UpdateEditMenu();

    // --- What tests and the window read
    canvas::CVisElementArray& elements() { return elements_; }
    zolva::engineif::CPARSERFILECHUNKLIST* chunkList() const;
    CTaskViewerWindow* frame() const { return frame_; }
    canvas::CVisCanvas* canvas() const;
    QString procedurePath() const { return GetName(); }
    // The saved header comment, written in front of the chunks.
    const QStringList& headerComment() const;
    // The tool that has the chunk of element index open, or null.
    shell::CShellObject* ToolAt(int index) const;
    bool IsSelected(int index) const;
    void Select(int index, bool selected);
    // The lowest selected element, or -1.
    int SelectedElement() const;
    // The scratch file of a procedure path: its extension replaced by "$$$".
    static QString ScratchName(const QString& procedurePath);
    // Whether Ctrl made the drag under way a move.
    static bool DragMoves();
    bool dragging() const { return dragging_; }

private:
    struct UndoEntry {
        QStringList lines;
        int index;
    };
    using UndoRecord = std::vector<UndoEntry>;

    void construct();
    void ReadHeaderComment();
    canvas::CVisElement* MakeInsertionPoint() const;
    canvas::CVisElement* MakeChunkElement(int kind, bool busy) const;
    void SetChunkIcon(int index, int kind, bool open);
    void RemovePair(int index);
    void FreeElements();
    // A new chunk at position k, replaced by the chunks parsed from lines; answers their count.
    int InsertParsed(int position, const QStringList& lines);
    UndoRecord RecordOf(const std::vector<int>& chunkElements) const;
    void ReinsertChunks(const UndoRecord& record);
    void RemoveChunks(const UndoRecord& record);
    std::vector<int> SelectedChunks(bool idleOnly) const;
    QStringList ChunkLines(int index) const;
    // Puts the text on the clipboard with the marker.
    void PutOnClipboard(const QStringList& lines) const;
    QString ApplicationPath() const { return shell::CToolDocument::GetPath(); }
    void Relayout();
    void RepaintElement(int index);
    void RepaintAll();
    QWidget* Window() const;
    void SetCursorFor(int cursorId);
    void EndDragCursor();
    int OpenNewProcedureChunk(int kind, QStringList* lines);
    // The header, an empty line after it, then every chunk.
    std::optional<QByteArray> ProcedureBytes() const;

    QString fontName_;
    std::int16_t fontSize_ = 14;
    std::int16_t fontAttrib_ = 2;
    std::unique_ptr<zolva::ui::CUndoHistory> undo_;
    canvas::CVisElementArray elements_;
    std::unique_ptr<zolva::engineif::CWORDPAIRSPARSER> parser_;
    bool dragging_ = false;
    bool opening_ = false;
    bool cursorSet_ = false;
    QPointer<CTaskViewerWindow> frame_;
    // The header carried through to the file while the comment holder shows an opener's chunk.
    QStringList header_;
    int headerGap_ = 0;
    CClickMenuDelay clickMenu_;  // empty lines between the header comment and the first chunk
    // The line end of new lines: the one of the file's first line (LF for a file without one).
    QByteArray lineEnd_ = "\n";
};

// The Task Viewer's tool maker: for a chunk's "EX name" or "-INCLUDE name" line, a viewer of
// that procedure; without lines (the Application Viewer, the packager), of the procedure the
// opener names. Not opened yet.
shell::CShellObject* MakeTaskViewer(const shell::ToolArguments& arguments);

// Opens the procedure in a Task Viewer for the owner (the Application Viewer, the packager);
// null, with the user told why, when it cannot be opened.
shell::CShellObject* OpenTaskViewer(const QString& procedurePath, shell::CToolDocument* owner,
                                    shell::CCommentChunk* chunk = nullptr);

}  // namespace zolva::appmgr
