// The WYD editor window: an MDI child over one text pane with its status bar,
// menu, file kinds and settings; it edits an opener's lines or a file of its
// own, and runs, prints and checks its text. Also the tool launcher that opens it.
#pragma once

#include "editor/edit_pane.h"
#include "editor/editor_options.h"

#include "platform/ui/command.h"
#include "shell/comment_view.h"
#include "shell/shell_settings.h"
#include "shell/tool_launchers.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMdiArea;
class QMenuBar;

namespace zolva::editor {

class CEditorFrame;
class CEditorStatusPane;

// The frame's text pane: an edit pane whose typing the frame checks (All Upper,
// the kind's line limit) and whose keys update the frame's status bar.
class CEditorPane : public TWpEditPane {
    Q_OBJECT
public:
    CEditorPane(CEditorFrame* frame, QWidget* parent, const QRect& rect);
    void OnChar(int character) override;
    void OnKeyDown(int virtualKey) override;
    void OnMouseMove(int x, int y) override;
    bool allUpper = false;

private:
    CEditorFrame* frame_;
};

// The request record of a frame: what its opener reads back after it closed.
struct CEditorRequest {
    QRect windowRect;  // screen coordinates, written when the frame closes
    std::int16_t tabSize = 1;
    QString path;  // the full path last chosen by New, Open or Save As
    std::int32_t requestedLine = 0;
    std::int16_t resultCode = 0;  // 5 after a passed run check
};

class CEditorFrame : public CSavedPosMDIChild,
                     public shell::CToolComment,
                     public shell::CCommentViewWindow,
                     public zolva::ui::CommandTarget {
    Q_OBJECT
public:
    // The window kinds the openers ask for: a tool window, or the Comment
    // View's frame (no system menu, remembered placement).
    enum class Style { Tool, CommentView };

    // Opens the frame in the MDI area (the main frame's when null) over the
    // opener's lines (kept by the opener; Save writes them back). owner and
    // chunk go to the comment holder; title names the window and selects the
    // file kind; an empty run name greys Run. The frame deletes itself when
    // its window closes.
    CEditorFrame(QStringList* lines, shell::CToolDocument* owner, const QString& title, shell::CCommentChunk* chunk,
                 const QString& runName, Style style, QMdiArea* mdiArea = nullptr);
    ~CEditorFrame() override;

    // Shows the opener's lines (no line for an empty list); not modified.
    void LoadLines() override;
    // When modified, copies the text into the lines and answers the longest
    // line's length; else 0 and the lines stay.
    int StoreLines() override;
    CEditorPane* GetEditPane() const { return pane_; }
    CEditorStatusPane* statusPane() const { return status_; }
    CEditorOptions* options() const { return options_.get(); }
    CFileKindTable& kinds() { return kinds_; }
    CEditorRequest* request() { return &request_; }
    QStringList* editorLines() const { return lines_; }
    // True for a window of its own file (opened without lines): its Save
    // writes the file instead of an opener's lines.
    bool ownsFile() const { return lines_ == nullptr; }
    QString runName() const { return runName_; }
    bool untitled() const { return untitled_; }
    bool statusVisible() const { return statusVisible_; }
    Style style() const { return style_; }

    // The frame's message box: the text of the id with the arguments, the
    // application's name as caption, the style by id. Answers the button.
    int ShowMessage(int stringId, const QStringList& arguments = {});
    // The save question before New, Open and closing; false when cancelled.
    bool AskSaveChanges();
    // Line, column, total and insert mode into the status bar.
    void UpdateStatus();
    // The menu-help text of an item (the status bar's message).
    void ShowMenuHelp(int commandId);

    // The tool-comment slots.
    bool IsModified() override;
    void Close() override;
    void Activate() override;
    bool CanClose() override;
    // A text's own comments are lines of the text: the Comment View's edits go into it, and only
    // the text's changes count (a comment typed into the text is never undone by the list the
    // view was filled with).
    bool IsCommentChanged() override;
    void SaveCommentChanges() override;
    bool Open() override;
    // What the main frame asks: a text window of its own, the file it edits as its own (none
    // while untitled), and Close (CloseFrame).
    bool IsTextWindow() const override { return true; }
    QString EditedFile() const override;
    bool CloseAsked() override { return CloseFrame(); }
    // The Comment View's window and holder (this frame in its CommentView style).
    QWidget* viewWindow() override { return this; }
    shell::CCommentHolder* viewHolder() override { return this; }

    // Close and Exit: keep the settings, ask, close. Query Close: ask, store
    // the settings (written), destroy; false when cancelled.
    bool CloseFrame();
    bool QueryClose();

    bool onCommand(int id) override;
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

    // The menu bar of the frame (menu 16385), built afresh.
    std::unique_ptr<QMenuBar> BuildMenu();

    void SavePlacement() override;
    int RestorePlacement(QRect& rect) override;

    // Where the file commands get a path: the kind of dialog and its title;
    // none when the user closed it. Tests replace it; an empty function
    // restores the file dialogs.
    enum class FileDialogKind { New, Open, SaveAs };
    using FileChooser = std::function<std::optional<QString>(FileDialogKind, const QString& title)>;
    static FileChooser setFileChooser(FileChooser chooser);

    // Where Run hands its lines (the engine interface's EXECUTEZEXFROMARRAY);
    // tests replace it; an empty function restores the engine interface.
    using RunHandler = std::function<void(const QStringList& lines, const QString& runName)>;
    static RunHandler setRunHandler(RunHandler handler);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWindow(QMdiArea* mdiArea, const QString& title);
    void layoutChildren();
    void selectKind(const QString& name);
    void warnLongLines(int longest);
    void keepInOptions();
    void onActivated(bool active);
    void afterFileCommand();
    void followFileName(const QString& path);
    QString saveQuestionName() const;
    std::optional<QString> choosePath(FileDialogKind kind);
    void openChosenFile(FileDialogKind kind);
    void fileNew();
    void fileOpen();
    bool fileSave();
    bool writeOwnFile(const QString& path);
    bool fileSaveAs();
    bool openRequestedFile();
    friend CEditorFrame* OpenEditorWindow(const QString& path, QMdiArea* mdiArea);
    void runCheck();
    void run();
    void print();
    void toggleStatusBar();
    void editCommand(int id);
    void searchCommand(int id);
    void optionsCommand(int id);
    friend class CEditorPane;
    // The typed character after the frame's rules; none when it is refused.
    std::optional<int> typedCharacter(int character);
    // Text the frame puts in for the user (a replacement) under the kind's All Upper rule.
    QString textAsTyped(const QString& text) const;
    QStringList documentText() const;
    bool loadDocument(const QString& path);

    QStringList* lines_;
    // The comments of a procedure the frame edits as a whole: its own text's "-*" lines.
    std::unique_ptr<shell::CTextCommentChunk> textComments_;
    bool syncingComments_ = false;  // inside SyncWithChunk from the comment slots
    // The Comment View's edits into the text's own comments; false when the frame shows another
    // chunk's comments (or is inside that sync already).
    bool syncTextComments();
    CEditorRequest request_;
    QString runName_;
    Style style_;
    bool active_ = false;
    bool statusVisible_ = true;
    bool untitled_ = true;
    bool closing_ = false;
    CFileKindTable kinds_;
    std::unique_ptr<CEditorOptions> options_;
    CEditorPane* pane_ = nullptr;
    CEditorStatusPane* status_ = nullptr;
    QWidget* client_ = nullptr;
    QMetaObject::Connection activation_;
    QString defaultExtension_;
    QString fileFilter_;
    QString statusInsertOn_, statusInsertOff_, statusLine_, statusColumn_, statusTotal_;
};

// Opens a WYD window of its own on the file at path, or, for an empty path, an
// empty untitled one, in the MDI area (the main frame's when null); the run
// name is the file's base name. Its Save writes the file (Save As while it is
// untitled). Answers the window, or null when the file cannot be read (said
// in a message box).
CEditorFrame* OpenEditorWindow(const QString& path, QMdiArea* mdiArea = nullptr);

// True when the file is an encrypted procedure or data description: its bytes are no text to
// edit, and a save would write the garbled text over it.
bool isEncryptedFile(const QString& path);

}  // namespace zolva::editor
