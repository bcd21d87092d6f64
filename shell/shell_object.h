// The pieces through which the workbench tools reach the shell: the tool
// object bases, the tool-document interface of whoever opens a tool, the
// names of the tool kinds and the shell-services object.
#pragma once

#include "platform/ui/posted.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

namespace zolva::shell {

class CToolDocument;

// A tool page tells its tool window that it has finished: wParam 1 keeps the
// changes, 0 discards them.
inline constexpr unsigned WM_TOOLNOTIFY = zolva::ui::WM_USER + 0x65;

// Tool kinds: the word in CShellObject, set by whoever opens the tool. Not
// the workbench's tool ids (its buttons and histories) nor the procedure
// chunk kinds, which number the same tools differently.
namespace toolkind {
inline constexpr std::int16_t TaskViewer = 0;
inline constexpr std::int16_t TextEditor = 1;
inline constexpr std::int16_t FileTool = 2;
inline constexpr std::int16_t ReportPainter = 3;
inline constexpr std::int16_t Define = 4;
inline constexpr std::int16_t Graph = 6;
inline constexpr std::int16_t Form = 7;
inline constexpr std::int16_t Filedef = 8;
inline constexpr std::int16_t Join = 9;
inline constexpr std::int16_t Set = 10;
inline constexpr std::int16_t Use = 11;
inline constexpr std::int16_t Let = 12;
inline constexpr std::int16_t HostLink = 17;
inline constexpr std::int16_t NotSet = 18;
inline constexpr std::int16_t DataBrowser = 21;
}  // namespace toolkind

// A workbench tool id (the workbench's button and history number);
// distinct from a tool kind, so the two cannot be passed for each other.
enum class ToolId : int {};

// The id of the engine-interface library's text that names a tool kind.
int GetToolKindStringId(int kind);

// The interface by which an opener keeps an open tool. Slots in order; the
// names the tools' own descriptions use for them:
//   1 IsModified   (also called "CanClose" by the command tools: their lines
//                   were written back or their text changed)
//   2 Close        3 Activate
//   4 CanClose     (also "QueryClose": asks, false when the user cancelled)
//   5 SetKind      6 GetKind
//   7 IsCommentChanged   8 SaveCommentChanges
//   9 UpdateFromView     (also "FlushCommentView"; the command tools list no
//                         such slot and keep this default)
//  10 Save          11 GetSourceName (also "GetFileName")
//  12 RefreshFields (re-read the data description's fields)
//  13 Open          (also "IsOpen": nonzero once the tool is open)
//  14 ActivateComments (also "ShowCommentView" and "the activation hook";
//                       the hook's third argument, the window being
//                       deactivated, is not used and not passed)
// Slots 1-4 and 13 are each tool's own; the others have defaults.
class CShellObject {
public:
    explicit CShellObject(CToolDocument* owner);
    virtual ~CShellObject();
    CShellObject(const CShellObject&) = delete;
    CShellObject& operator=(const CShellObject&) = delete;

    virtual bool IsModified() = 0;
    virtual void Close() = 0;
    virtual void Activate() = 0;
    virtual bool CanClose() = 0;
    virtual void SetKind(std::int16_t kind);
    virtual std::int16_t GetKind() const;
    virtual bool IsCommentChanged();
    virtual void SaveCommentChanges();
    virtual void UpdateFromView();
    virtual bool Save();
    virtual QString GetSourceName();
    virtual bool RefreshFields();
    virtual bool Open() = 0;
    virtual void ActivateComments(bool activate, QWidget* activated);

    // What the main frame asks of its MDI children besides the slots: a text window of the
    // frame's own kind (WYD and the Comment View), which the frame closes first and asks
    // before it goes; the file the window edits as its own (empty when it edits an opener's
    // lines or is untitled); and the close that asks first (false when it was refused).
    virtual bool IsTextWindow() const;
    virtual QString EditedFile() const;
    virtual bool CloseAsked();

    CToolDocument* owner() const { return owner_; }

private:
    std::int16_t kind_ = toolkind::NotSet;
    CToolDocument* owner_;
};

// The tool part with the opener's request lines and a help context.
class CShellTool : public CShellObject {
public:
    // The lines are the opener's (not owned); the second form uses the one
    // shared empty list.
    CShellTool(QStringList* lines, CToolDocument* owner);
    explicit CShellTool(CToolDocument* owner);
    ~CShellTool() override;

    QStringList* lines() const { return lines_; }
    // The shared empty list that lives for the whole program.
    static QStringList* sharedEmptyLines();

    void SetHelpContext(std::uint32_t context) { helpContext_ = context; }
    std::uint32_t helpContext() const { return helpContext_; }
    // Makes the stored context the main frame's current help context (tool
    // windows call it when they are activated).
    void ActivateHelpContext();

private:
    QStringList* lines_;
    std::uint32_t helpContext_ = 0;
};

// The interface of whoever opens tools (the workbench, the Application
// Manager, the viewers, the Task Viewer). Slots in order, with the names the
// other descriptions give them:
//   0 Confirm
//   1 ToolClosing  (also "ToolClosed"/"OnToolClosed": asked before the tool
//                   destroys its window; true lets it, and the opener has
//                   taken the tool's lines back)
//   2 GetName  3 SetName  4 GetPath  5 SetPath
//   6 ToolClosed   (the notice after the tool's window has gone)
//   7 IsSourceChanged
//   8 CanRenameToolFile   (also "CanSaveAs" and, crossed, "CanRename")
//   9 RenameToolFile      (also "OnSavedAs", "SavedAs")
//  10 CanPromptFileName   (also "CanRename" and, crossed, "CanSaveAs")
//  11 PromptFileName      (also "GetSaveAsName", "AskNewFileName")
//  12 CanGetToolFileName  (also "CanSave")
//  13 GetToolFileName     (also "GetSaveName", "AskFileName")
//  14 GetHeaderLines      (also "GetFirstLine")
//  15 GetTrailerLines     (also "GetLastLine")
//  16 ForceChanged        (also "IsModified" of the opener)
// Every opener answers 8 and 10 alike, so the crossed names change nothing.
// SetFileName keeps the file a file tool opened as the third text.
class CToolDocument {
public:
    CToolDocument();
    virtual ~CToolDocument();
    CToolDocument(const CToolDocument&) = delete;
    CToolDocument& operator=(const CToolDocument&) = delete;

    // The update question: text 20498, the kind's name as caption, the
    // given message-box type with the question icon, owned by owner (the
    // box is always owned by the main frame here). Answers the button.
    virtual int Confirm(std::int16_t kind, QWidget* owner, CShellObject* tool, unsigned boxType);
    virtual bool ToolClosing(CShellObject* tool) = 0;
    virtual QString GetName() const;
    virtual void SetName(const QString& name);
    virtual QString GetPath() const;
    virtual void SetPath(const QString& path);
    virtual void ToolClosed(CShellObject* tool);
    virtual bool IsSourceChanged();
    virtual bool CanRenameToolFile();
    virtual bool RenameToolFile(CShellObject* tool, const QString& newName);
    virtual bool CanPromptFileName();
    virtual bool PromptFileName(CShellObject* tool, QString& name);
    virtual bool CanGetToolFileName();
    virtual bool GetToolFileName(CShellObject* tool, QString& fullName);
    virtual bool GetHeaderLines(QString& text);
    virtual bool GetTrailerLines(QString& text);
    virtual bool ForceChanged();

    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    QString GetFileName() const { return fileName_; }

    // The help context of the document's windows (left unset, 0, until the
    // opener sets it); ActivateHelpContext makes it the main frame's current one.
    void SetHelpContext(std::uint32_t context) { helpContext_ = context; }
    std::uint32_t helpContext() const { return helpContext_; }
    void ActivateHelpContext();

private:
    QString name_;
    QString path_;
    QString fileName_;
    std::uint32_t helpContext_ = 0;
};

// The workbench toolbar's side of the services: the toolbar registers itself
// while it exists (CShellServices::SetWorkbench); without one these calls do
// nothing and answer 0.
class CWorkbenchHooks {
public:
    virtual ~CWorkbenchHooks();
    virtual int ShowWorkbenchTool(ToolId tool, bool visible) = 0;
    virtual void SetWorkbenchHorizontal(bool horizontal) = 0;
    virtual int RedrawWorkbench() = 0;
    // The button services of the toolbar; a hook that lacks them answers 0.
    virtual int InsertWorkbenchButton(int index, int commandId, int bitmapId, const QString& text);
    virtual int DeleteWorkbenchButton(int index);
    // Deletes the first command button of that command; 0 when there is none.
    virtual int DeleteWorkbenchCommandButton(int commandId);
    virtual int GetWorkbenchInsertIndex();
    virtual int ResetWorkbenchButtons();
    virtual int ClearWorkbenchHistory();
    // Refills the histories from a work procedure and replays its settings; 0 when it did not.
    virtual int LoadWorkbenchWork(const QString& procedureFile);
};

// What the main frame asks of the Application Manager, which the manager's library makes for
// it (setAppManagerMaker). The manager's window is one of the frame's MDI children; the calls
// about it do nothing while it has none.
class CAppManagerHooks {
public:
    virtual ~CAppManagerHooks();
    // May the program close (asks about unsaved work); 0 refuses.
    virtual int CanClose() = 0;
    // The engine's "APPLICATION verb word1 word2" and "VIEW command" lines.
    virtual void ExecuteCommand(const QString& verb, const QString& word1, const QString& word2) = 0;
    virtual int OnCommand(int id) = 0;
    // Opens the application (its name or path) as at start-up.
    virtual void ReopenApplication(const QString& name) = 0;
    virtual int OpenViewerCount() const = 0;
    // A file added to an application reaches its open viewers.
    virtual void RefreshViewers(const QString& application, const QString& file) = 0;
    virtual QString GetCurrentAppName() = 0;
    virtual void SetCurrentAppName(const QString& name) = 0;
    virtual int ActivateCurrentAppViewer() = 0;
    virtual void UpdateViewerTitles() = 0;
    virtual void OpenPackager(const QString& application) = 0;
    // The frame's client area changed size.
    virtual void FitFirstRect() = 0;
    // The manager's window: whether there is one; made the active child with the keyboard
    // input; shown (from hidden or iconic) and activated; out of the way of a viewer that
    // opened (hidden when hide is true, else minimised).
    virtual bool HasManagerWindow() const = 0;
    virtual void FocusManager() = 0;
    virtual void ShowManager() = 0;
    virtual void MakeWayForViewer(bool hide) = 0;
};

// The one services object: each operation calls the main frame's forwarder of
// the same name, which calls the workbench toolbar or the Application
// Manager; while that object (or the frame) does not exist it does nothing
// and answers 0 (an empty name for the current application).
class CShellServices {
public:
    CShellServices();
    ~CShellServices();
    CShellServices(const CShellServices&) = delete;
    CShellServices& operator=(const CShellServices&) = delete;

    void SetStatusText(const QString& text);
    void SetStatusTextId(int messageId);
    void AddFileToAppViewers(const QString& applicationFile, const QString& fileName);
    QString GetCurrentApplication();
    void SetActiveApplication(const QString& applicationName);
    void OpenPackager(const QString& applicationName);
    int InsertWorkbenchButton(int index, int commandId, int bitmapId, const QString& text);
    int DeleteWorkbenchButton(int index);
    // A window takes out its own buttons by their commands: another window may have put its
    // buttons in at the insert index before this one is told it is no longer active.
    int DeleteWorkbenchCommandButton(int commandId);
    int GetWorkbenchInsertIndex();
    int RedrawWorkbench();
    void SetWorkbenchHorizontal(bool horizontal);
    int ShowWorkbenchTool(ToolId tool, bool visible);
    int ResetWorkbenchButtons();
    int ClearWorkbenchHistory();
    bool HasWorkbenchWork();
    int LoadWorkbenchWork(const QString& procedureFile);
    void UpdateAppViewersForAdhoc();
    void ActivateCurrentAppViewer();

    // The toolbar that takes the workbench calls; null withdraws it.
    void SetWorkbench(CWorkbenchHooks* workbench) { workbench_ = workbench; }
    CWorkbenchHooks* workbench() const { return workbench_; }

private:
    CWorkbenchHooks* workbench_ = nullptr;
};

// The services object while it exists (made with the application object), or null.
CShellServices* shellServices();

}  // namespace zolva::shell
