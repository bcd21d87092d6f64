// The frame every command tool stands on: an MDI child that carries the tool's page (a child
// dialog holding all its controls), sizes it, runs the edited request through the engine and
// asks, on closing, whether the edited lines go back into the request it was given.
#pragma once

#include "platform/ui/command.h"
#include "platform/ui/help_dialog.h"
#include "platform/ui/mdi_child.h"
#include "shell/comment_view.h"

#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace zolva::tools {

// The shell's tool interfaces the command tools implement and call.
using zolva::shell::CCommentChunk;
using zolva::shell::CShellObject;
using zolva::shell::CToolComment;
using zolva::shell::CToolDocument;

class CCommandToolWnd;

// The page of a command tool: a child dialog of its frame. It keeps the two flags the close
// protocol reads; Escape and Enter do not end it (it lives exactly as long as its frame).
class CCommandToolPage : public zolva::ui::CModelessHelpDialog {
    Q_OBJECT
public:
    CCommandToolPage(CCommandToolWnd* frame, std::uint32_t helpContext);
    ~CCommandToolPage() override;

    // Makes the page a child widget of parent named by its dialog id, initialises it
    // (OnInitDialog) and shows it; false when the page cannot be made.
    bool CreatePage(unsigned dialogId, QWidget* parent);

    CCommandToolWnd* frame() const { return frame_; }
    bool changed = false;  // set by every edit
    bool written = false;  // set once edited lines were written back

    void accept() override {}
    void reject() override {}

private:
    CCommandToolWnd* frame_;
};

// What one command tool is, as the frame needs it.
struct CommandToolShape {
    std::int16_t kind = 0;          // the tool kind (CShellObject)
    unsigned pageId = 0;            // the page's dialog id
    std::uint32_t helpContext = 0;  // made current while the tool is active
    QString icon;                   // the window's icon (a resource path)
    // The page is never smaller than this (and always fills the client area); an empty size
    // lets the page keep its own size while it is larger than the client area.
    QSize minimumPage;
    // The client area a window that is not fitted around its page starts with.
    QSize startClient;
    // The frame is fitted around the page and centred in the MDI area once the page exists;
    // centreAboveCaption centres the frame's client area (the caption above it).
    bool fitAroundPage = true;
    bool centreAboveCaption = false;
    // The update question's buttons on the window's close (MB_YESNOCANCEL or MB_YESNO).
    unsigned closeBoxOnWindowClose = 0x0003;
    // The tool raises itself before asking (USE) or after an answer about its own request
    // (GRAPH).
    bool raiseBeforeAsk = false;
    bool raiseAfterAsk = false;
    // When only the comment lines changed the tool closes whatever the answer (GRAPH).
    bool closeAnywayForComments = false;
};

// The frame. A tool derives from it, makes its page (makePage) and writes its lines; the frame
// does the rest. The frame deletes itself when its window goes.
class CCommandToolWnd : public CSavedPosMDIChild, public CToolComment, public zolva::ui::CommandTarget {
    Q_OBJECT
public:
    // How a close is asked for: the Exit command or the owner's question (asks with the
    // buttons Yes, No and Cancel), the window's close (the shape's buttons), or no question.
    enum class CloseMode { Exit = 0, Window = 1, Silent = 2 };

    // lines: the opener's request lines (text while the tool is open; written back on Yes);
    // owner: the opener; procedure and application: the paths handed over (the application
    // is passed to every run); chunk: the procedure chunk whose comments the tool shows.
    CCommandToolWnd(const CommandToolShape& shape, QStringList* lines, CToolDocument* owner, const QString& procedure,
                    const QString& application, CCommentChunk* chunk);
    ~CCommandToolWnd() override;

    // Makes the window in the MDI area (the main frame's when null) with the title; the page
    // is made now (makePage) and the frame fitted around it. False when the window or the
    // page cannot be made (nothing is shown then).
    bool createTool(const QString& title, QMdiArea* area = nullptr);

    const CommandToolShape& shape() const { return shape_; }
    CCommandToolPage* page() const { return page_; }
    QString procedure() const { return procedure_; }
    QString application() const { return application_; }
    QStringList* requestLines() const { return lines_; }
    bool active() const { return active_; }

    // The window titles: "prefix" alone when AdhocView is on, else the prefix, "ZolExec ", the
    // procedure's bare name, " Application " and the application's bare name.
    static QString ToolTitle(const QString& prefix, const QString& procedure, const QString& application);
    static bool adhocView();

    // The tool slots.
    bool IsModified() override;  // the page's written flag
    void Close() override;       // no question; the owner may refuse the close
    void Activate() override;
    bool CanClose() override;  // the update question (Exit mode) without closing; false on Cancel
    bool Open() override;      // the window exists

    // Runs the close protocol in the mode; true when the window went (or is going).
    bool CloseTool(CloseMode mode);
    // Run: the tool's run lines (runLines) handed to the engine with the application.
    void Run();

    bool onCommand(int id) override;
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

    // Where Run hands its lines (the engine interface's EXECUTEZEXFROMARRAY); tests replace
    // it; an empty function restores the engine interface. Answers the handler set before.
    using RunHandler = std::function<void(const QStringList& lines, const QString& application)>;
    static RunHandler setRunHandler(RunHandler handler);

protected:
    // The tool's page, not yet created (null when it cannot be made).
    virtual CCommandToolPage* makePage() = 0;
    // The lines Run hands to the engine.
    virtual QStringList runLines() = 0;
    // The lines written into the request on Yes (the run lines unless the tool says else).
    virtual QStringList requestText() { return runLines(); }
    // Whether the tool's own request changed (the page's changed flag unless the tool says else).
    virtual bool requestChanged();
    // The page takes the edit it has pending (before a close and a run).
    virtual void takePendingEdit() {}
    // After the update question: Yes wrote the lines, No wrote nothing.
    virtual void afterAnswer(int answer);
    // The tool's own menu while it is active; null keeps the frame's menu.
    virtual std::unique_ptr<QMenuBar> toolMenu() { return nullptr; }
    // The window gained the keyboard input.
    virtual void gainedFocus() {}
    // True while the window's close is to be ignored.
    virtual bool ignoreWindowClose() const { return false; }

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onActivated(bool active);

    // The update question and its answer (steps before ToolClosing); false on Cancel.
    bool askAndWrite(CloseMode mode);
    // ToolClosing, and the window destroyed when the owner lets it go.
    bool finishClose();

private:
    void growPage();
    void fitAroundPage();

    CommandToolShape shape_;
    QStringList* lines_;
    QString procedure_;
    QString application_;
    CCommandToolPage* page_ = nullptr;
    QWidget* client_ = nullptr;
    QMetaObject::Connection activation_;
    QPointer<QMenuBar> ownMenu_;  // this tool's menu while the frame shows it
    bool created_ = false;
    bool active_ = false;
    bool closing_ = false;
};

// The shared tool menu "ZOLSHELL": File (Run, Break..., Print, Print Setup..., Exit), Window
// (Tile, Cascade, View Comment, Options...) and Help (Contents, Using Help, About).
std::unique_ptr<QMenuBar> BuildSharedToolMenu();

// The one beep of the tools (a refused value, an unknown name): counted, so that tests see it.
void ToolBeep();
int toolBeepCount();

}  // namespace zolva::tools
