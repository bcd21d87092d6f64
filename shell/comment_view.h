// The comment holders that tool windows embed (an editable copy of a procedure
// chunk's "-*" comment lines) and the one Comment View that shows and edits the
// comments of the tool window activated last.
#pragma once

#include "platform/engineif/file_chunks.h"
#include "shell/shell_object.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace zolva::shell {

// The holders' procedure chunk is the engine-interface library's chunk: its comment lines
// (with their "-*" markers), whether a list differs from them, and making a list its comments.
using CCommentChunk = zolva::engineif::CFILECHUNK;

// The chunk of a tool window that edits a whole procedure text: its comments are the text's
// "-*" lines as they are now, and saving puts edited comments back in their places.
class CTextCommentChunk : public CCommentChunk {
public:
    // The text's lines; and the change of count lines from first into lines.
    using Reader = std::function<QStringList()>;
    using Writer = std::function<void(int first, int count, const QStringList& lines)>;
    CTextCommentChunk(Reader reader, Writer writer);

    QStringList* GETCSTRINGCOMMENTARRAYPOINTER() override;
    bool ISCOMMENTCHANGED(const QStringList& lines) override;
    void SAVECOMMENTCHANGES(const QStringList& lines) override;

private:
    Reader reader_;
    Writer writer_;
    QStringList comments_;
};

// The "-*" lines of a text, in order.
QStringList CommentLinesOf(const QStringList& text);

// How comments go back into a text: count lines from first replaced by lines. The text's
// comment lines take the comments in order; comments left over follow the last comment line
// (or open the text when it has none); comment lines left over go. An empty comment is the
// comment line "-*". None when the text holds these comments already.
struct CommentPlacement {
    int first = 0;
    int count = 0;
    QStringList lines;
};
std::optional<CommentPlacement> PlaceComments(const QStringList& text, const QStringList& comments);

// The holder base: an edit list owned by the holder. The kind (18 at
// construction) names the tool in the view's title; kind 0 is a holder inside
// a task viewer document.
class CCommentHolder : public CShellTool {
public:
    CCommentHolder(QStringList* lines, CToolDocument* owner);
    explicit CCommentHolder(CToolDocument* owner);
    ~CCommentHolder() override;

    bool IsCommentChanged() override = 0;
    void SaveCommentChanges() override = 0;
    // Takes over the Comment View's edits when this is the current holder.
    void UpdateFromView() override;
    // Called by the owning tool window on each activation change, with the
    // window that becomes active.
    void ActivateComments(bool activate, QWidget* activated) override;
    // On the shared comment line list: drop a leading "-*" / put "-*" in
    // front of every non-empty line.
    virtual void StripCommentMarks() = 0;
    virtual void AddCommentMarks() = 0;
    // The saved comments and the edit list, or null when there are none.
    virtual QStringList* GetSourceComments() = 0;
    virtual QStringList* GetEditComments() = 0;

protected:
    QStringList editList_;
};

// A holder over a procedure chunk (not owned; may be none).
class CToolComment : public CCommentHolder {
public:
    CToolComment(QStringList* lines, CToolDocument* owner, CCommentChunk* chunk);
    CToolComment(CToolDocument* owner, CCommentChunk* chunk);
    ~CToolComment() override;

    bool IsCommentChanged() override;
    void SaveCommentChanges() override;
    void StripCommentMarks() override;
    void AddCommentMarks() override;
    QStringList* GetSourceComments() override;
    QStringList* GetEditComments() override;

    CCommentChunk* chunk() const { return chunk_; }
    // For a chunk that changes under the holder (the tool's own text): takes the Comment
    // View's pending edits into the chunk (when asked), then makes the edit list, and the view
    // while it shows this holder, the chunk's comments again.
    void SyncWithChunk(bool takeViewEdits);

protected:
    // Fills the edit list from the source comments (the derived class's
    // constructor calls it again once its own list exists).
    void fillEditList();

    CCommentChunk* chunk_;
};

// The task viewer's holder: keeps comments of its own when it has no chunk.
class CTaskComment : public CToolComment {
public:
    CTaskComment(QStringList* lines, CToolDocument* owner, CCommentChunk* chunk);
    CTaskComment(CToolDocument* owner, CCommentChunk* chunk);
    ~CTaskComment() override;

    bool IsCommentChanged() override;
    void SaveCommentChanges() override;
    QStringList* GetSourceComments() override;
    QStringList* GetEditComments() override;

private:
    QStringList savedList_;
};

// The window of the Comment View: an MDI child over the shared comment lines that is a comment
// holder itself. The text editor makes it (SetCommentViewMaker); without a maker there is no view.
class CCommentViewWindow {
public:
    virtual ~CCommentViewWindow();
    virtual QWidget* viewWindow() = 0;
    virtual CCommentHolder* viewHolder() = 0;
    // Shows the shared lines again (not modified); copies its text into them when modified.
    virtual void LoadLines() = 0;
    virtual int StoreLines() = 0;
};
// Makes the view over the lines for the holder's owner with the title, hidden; answers the
// maker set before.
using CommentViewMaker =
    std::function<CCommentViewWindow*(QStringList* lines, CToolDocument* owner, const QString& title)>;
CommentViewMaker SetCommentViewMaker(CommentViewMaker maker);

// The Comment View state and operations (one set for the program).
void ShowInCommentView(CCommentHolder* holder, QWidget* window);
void StoreCommentViewEdits();
// Command 20709: moves the input between the view and its tool window.
void SwitchCommentView();
// Deletes the view; no new view is made afterwards.
void CloseCommentView();

// The view's frame, or null; the current holder and window; the flags.
CCommentViewWindow* commentViewFrame();
CCommentHolder* currentCommentHolder();
QWidget* currentCommentWindow();
bool commentViewBeingCreated();
bool commentViewCreatedOnce();
// The shared comment line list (the view frame's lines).
QStringList& commentViewLines();
// Forgets the whole state (deleting the view): the program's end, and tests.
void ResetCommentView();

}  // namespace zolva::shell
