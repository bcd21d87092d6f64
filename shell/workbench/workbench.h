// The workbench toolbar: a canvas controller whose elements are the tool and command buttons,
// with the histories of the tools behind them and the services other windows call.
#pragma once

#include "canvas/vis_controller.h"
#include "canvas/vis_element_array.h"
#include "shell/session_store.h"
#include "shell/shell_object.h"

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QMenu;
class QWidget;

namespace zolva::canvas {
class CVisBitmapElement;
class CVisElement;
}  // namespace zolva::canvas

namespace zolva::workbench {

class CWorkbenchWnd;

inline constexpr std::int16_t kNoHighlight = 666;
inline constexpr int kNotFound = 666;

// Button kinds.
inline constexpr std::int16_t ToolButton = 0;
inline constexpr std::int16_t CommandButton = 1;
inline constexpr std::int16_t Separator = 2;

// Tool ids (the index of each tool's history).
inline constexpr int Report = 1;
inline constexpr int Define = 3;
inline constexpr int Graph = 5;
inline constexpr int Browse = 6;
inline constexpr int FileTool = 7;
inline constexpr int Form = 8;
inline constexpr int Filedef = 9;
inline constexpr int Join = 10;
inline constexpr int Set = 11;
inline constexpr int Use = 12;
inline constexpr int Let = 13;
inline constexpr int Link = 16;
inline constexpr int Editor = 17;
inline constexpr int Maintain = 18;
inline constexpr int kAllTools = 21;

// Command buttons and their pictures.
inline constexpr unsigned QueryBitmap = 20563;
inline constexpr unsigned ServersBitmap = 20586;
inline constexpr unsigned RunBitmap = 20557;
inline constexpr unsigned SeparatorBitmap = 20569;

// The history popup: more than this many lines are cut, and shell::str::MoreLinesFollow says so.
inline constexpr int kHistoryInfoLines = 10;
// The characters of a history line the popup shows; longer lines are cut with an ellipsis.
inline constexpr int kHistoryLineWidth = 60;
// The status text after a Ctrl+click run: %1 the tool word, %2 its request's first line.
inline constexpr int kRanMessage = 21640;
inline constexpr std::int16_t kInfoFaceSize = 14;

// The button menu's commands, and the click flags they give.
inline constexpr int MenuNew = 20810;
inline constexpr int MenuEdit = 20811;
inline constexpr int MenuRun = 20812;
inline constexpr std::int16_t ChoiceNew = static_cast<std::int16_t>(0x9000);

// The generated procedures of a tool run: the second name while a paused procedure waits.
inline constexpr std::string_view kToolRunProcedure = "reduduv2.zex";
inline constexpr std::string_view kPausedRunProcedure = "zoltool3.zex";

// The kind of a history dropped on a Task Viewer: a QStringList, owned by the target.
inline constexpr int HistoryDropKind = 4;
// The view kind of the Task Viewer's canvas.
inline constexpr int TaskViewerKind = 4;

// What the toolbar asks of the engine interface: the run-tool flag handshake, procedure runs
// and keyboard commands. Tests put a recorder in (an empty one goes back to the engine).
class EngineLink {
public:
    virtual ~EngineLink();
    virtual int GetRunToolFlag();
    virtual void SetRunToolFlag(int value);
    virtual void SetRunExecName(const QString& procedureFile);
    virtual void ExecuteZex(const QString& procedureFile, const QString& applicationFile);
    virtual void KeyboardCommand(const QString& line);
    virtual void ClearJoinsAndDefines(const QString& dataName);
    virtual bool GetBusyFlag();
};
EngineLink& engineLink();
// Answers the link set before; null puts the engine interface back.
EngineLink* setEngineLink(EngineLink* link);

// The beeps the toolbar gave (a drop beside every element of a Task Viewer), for tests.
int beepCount();

// The screen the layout is chosen for: the primary screen's size unless a test set one
// (an empty optional goes back to the screen).
QSize screenSize();
void setScreenSize(std::optional<QSize> size);
// The caption height that a vertical toolbar leaves four times free of the screen height.
inline constexpr int kCaptionHeight = 20;

// The record of each button, the element's data; owned by the toolbar.
struct CWorkbenchButton {
    shell::CShellObject* openTool = nullptr;  // the tool window opened from this button, not owned
    std::int16_t kind = workbench::ToolButton;
    int id = 0;         // tool id, command id, or 0 for a separator
    QString label;      // the tool word ("REPORT" ...); empty for the others
    QString hoverText;  // the status text while the button is pressed
    QString thirdText;  // the procedure file of the tool's request, empty when none
    int editCommand = 0;
    int newCommand = 0;
    int runCommand = 0;
    bool visible = true;
    unsigned bitmapId = 0;  // a command button's picture
    bool greyed = false;    // a command button whose command is not available now
};

class CWorkbench : public canvas::CVisController, public shell::CToolDocument, public shell::CWorkbenchHooks {
public:
    // Builds the buttons, chooses the layout, makes the window (a hidden child of parent,
    // control 998) and sets the visibility. sessionFile is a plain name kept beside
    // ZAVIZE.INI, or a path.
    CWorkbench(bool horizontal, QWidget* parent,
               const std::string& sessionFile = shell::CSessionStore::kDefaultFileName);
    ~CWorkbench() override;

    static CWorkbenchButton* ButtonOf(const canvas::CVisElement* element);

    // Life.
    bool CanClose();
    void CloseTools();

    // Layout.
    void ChooseLayout(bool horizontal, bool resize);
    void Redraw();
    std::int16_t layoutMode() const { return layoutMode_; }
    bool horizontal() const { return horizontal_; }

    // Button services.
    void InsertButton(int index, int commandId, unsigned bitmapId, const QString& hoverText);
    void DeleteButton(int index);
    int GetInsertIndex() const;
    int GetButtonCount() const { return buttons_.GetSize(); }
    bool FindButton(int id, int& index) const;
    bool SetButtonVisible(int id, bool visible);
    bool ToggleButton(int index);
    void ToggleButtonById(int id);
    void ResetCommand(int index, int commandId, unsigned bitmapId, const QString& hoverText);
    void ResetButtons();
    void ClearHistories(int exceptId);
    CWorkbenchButton* Button(int index) const;
    QRect ButtonRect(int index) const;

    // Histories.
    QStringList& History(int toolId) { return store_->GetList(toolId); }
    shell::CSessionStore& sessionStore() { return *store_; }
    // "Clear work": after the user's OK, the histories of the first twelve buttons are emptied.
    void ClearWork();
    // "Save work as": the chosen histories (all those of toolId preset, or every one for
    // kAllTools) written one after the other into a procedure of an application.
    bool SaveWork(int toolId);
    // Loads a saved work procedure into the histories, has the engine replay its settings
    // (then RUNDONE opens the report or graph tool); 0 during a work session or when the file
    // cannot be read.
    int LoadWork(const QString& procedureFile);
    // Appends the history's lines (OEM, each ended by a line feed) to out; nothing when blank.
    void WriteHistory(std::string& out, int toolId);
    // Replaces the history by the lines of the file (none when it cannot be read), then saves
    // the session file.
    void LoadHistory(const QString& fileName, int toolId);

    // Mouse handling.
    void HighlightButton(int index);
    void ForgetHighlight();
    std::int16_t highlighted() const { return highlighted_; }
    // The history popup of a tool button at a point of the toolbar window; the text it shows.
    QString HistoryInfoText(int index) const;
    void ShowHistoryInfo(int index, QPoint point);
    // The history popup of a right click: the hover text, then each history line cut to a
    // readable width (the whole line in its tooltip). It stays up until a choice or Escape.
    std::unique_ptr<QMenu> BuildHistoryMenu(int index) const;
    // The tooltip of a button: what it does, and for a tool button its word.
    QString ToolTipText(int index) const;
    // Greys the command buttons whose commands the frame cannot carry out now (and back).
    void UpdateCommandStates();
    bool BeginDrag(int index);
    void DragOver(int index, QPoint globalPoint);
    void Drop(unsigned flags, int index, QPoint globalPoint);

    // Clicks and the tool menus.
    void OnButtonClick(unsigned flags, int index);
    std::int16_t ShowButtonMenu(int index);
    void OnToolCommand(int commandId);
    int OpenTool(int index, bool isNew);
    void RunHistory(int index);
    int FindToolButton(const shell::CShellObject* tool) const;
    // Lets a paused procedure go on: the run-tool flag becomes 2 when it is set.
    static void ReleaseEngine();

    // The verbs of the engine's "WORKBENCH" lines: verb and up to three words, any empty.
    void ExecuteVerb(const QString& verb, const QString& word2, const QString& word3, const QString& word4);
    // RUNDONE: the work goes on in the report (or graph) tool.
    void OnRunDone();
    // The fields of the open report and graph tools are read again when a reparse is pending.
    void Reparse();
    std::int16_t engineTarget() const { return engineTarget_; }
    const QString& newReportFile() const { return newReportFile_; }
    const QString& engineToolWord() const { return engineToolWord_; }
    bool reparsePending() const { return reparsePending_; }

    // Locked to one button while a procedure waits for its tool.
    void SetLocked(bool locked, int engineTarget)
    {
        locked_ = locked;
        engineTarget_ = static_cast<std::int16_t>(engineTarget);
    }
    bool locked() const { return locked_ != 0; }

    CWorkbenchWnd* window() const { return window_; }
    const canvas::CVisElementArray& buttons() const { return buttons_; }

    // Canvas controller slots.
    void OnElementLButtonUp(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnLButtonUp(QWidget* wnd, unsigned nFlags, QPoint point) override;
    void OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnElementRButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnElementMouseMove(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnMouseMove(QWidget* wnd, unsigned nFlags, QPoint point) override;
    void OnBeginDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnEndDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnDragOver(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    int OnDrop(int kind, void* data, unsigned nFlags, QPoint point, int index) override;
    void OnClose(QWidget* wnd) override;
    int OnCommand(QWidget* wnd, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The tool document: the tools the toolbar opened report here.
    int Confirm(std::int16_t kind, QWidget* owner, shell::CShellObject* tool, unsigned boxType) override;
    bool ToolClosing(shell::CShellObject* tool) override;
    // The current application, else the session's application file when it exists.
    QString GetPath() const override;
    void ToolClosed(shell::CShellObject* tool) override;
    // A tool the toolbar opened has closed: its history is taken back, the post-close
    // procedure of LINK and EDITOR (and of DEFINE and JOIN in a work session) runs when the
    // user kept the changes, and a paused procedure goes on. 0 keeps the tool open.
    bool OnToolClosed(shell::CShellObject* tool);
    bool workSessionOpen() const { return workSessionOpen_; }
    // During a work session: the SET, FILEDEF, USE, JOIN and DEFINE lines that go ahead of the
    // report's request (true when there are any), and whether the settings changed.
    bool GetWorkSettings(QString& text);
    bool FlushWorkSettings();
    // The eight-character name of a tool's procedure, asked with the one-line prompt: the
    // file-name part of the answer in capitals; false when cancelled or not a button's tool.
    bool AskFileName(shell::CShellObject* tool, QString& name);
    // Where a tool saves its request: the button's procedure file, else a new one of a name
    // the user gives, made in the current application (path: the file's full path).
    bool SaveAs(shell::CShellObject* tool, QString& path);
    // Makes the procedure name.zex of the current application, a comment line naming it, and
    // lists it in the application; with ask, an existing one is replaced only on Yes.
    bool CreateToolProcedure(QString& path, bool ask);

    // The other operations of the tool document, as the toolbar answers them.
    bool IsSourceChanged() override { return !workSessionOpen_; }
    bool CanRenameToolFile() override { return true; }
    bool RenameToolFile(shell::CShellObject*, const QString&) override { return false; }
    bool CanPromptFileName() override { return true; }
    bool PromptFileName(shell::CShellObject* tool, QString& name) override { return AskFileName(tool, name); }
    bool CanGetToolFileName() override { return true; }
    bool GetToolFileName(shell::CShellObject* tool, QString& fullName) override { return SaveAs(tool, fullName); }
    bool GetHeaderLines(QString& text) override { return GetWorkSettings(text); }
    bool GetTrailerLines(QString&) override { return false; }
    bool ForceChanged() override { return FlushWorkSettings(); }

    // The shell services' hooks.
    int ShowWorkbenchTool(shell::ToolId tool, bool visible) override;
    void SetWorkbenchHorizontal(bool horizontal) override;
    int RedrawWorkbench() override;
    int InsertWorkbenchButton(int index, int commandId, int bitmapId, const QString& text) override;
    int DeleteWorkbenchButton(int index) override;
    int DeleteWorkbenchCommandButton(int commandId) override;
    int GetWorkbenchInsertIndex() override;
    int ResetWorkbenchButtons() override;
    int ClearWorkbenchHistory() override;
    int LoadWorkbenchWork(const QString& procedureFile) override { return LoadWork(procedureFile); }

private:
    void BuildButtons();
    void AddToolButton(int toolId, const char* label, bool visible, int edit, int newId, int run, int hoverId);
    void AddCommandButton(int commandId, unsigned bitmapId, bool visible, int hoverId);
    void AddSeparator(bool visible);
    static canvas::CVisBitmapElement* CreateToolBitmap(int toolId, bool open);
    static canvas::CVisBitmapElement* CreateBitmap(unsigned bitmapId);
    void SetRasterOp(int index, std::uint32_t rop);
    void RepaintButton(int index);
    void ShowOpenPicture(int index, bool open);
    bool CanDrag(int index) const;
    bool lockedOut(int index) const;
    void verbBox(int captionId, const QString& text);
    bool SaveHistoryVerb(int index, const QString& fileName, bool append);
    void RunPostCloseProcedure(int index);
    // The form chooser ahead of the form painter: true with the history's first line naming
    // the chosen form.
    bool ChooseForm(QStringList& history);
    // The tool's kind decides what becomes of the history it leaves.
    void TakeHistoryBack(CWorkbenchButton* button, QStringList& history);
    // What the user's Yes (or Save To File) does as the tool closes; false keeps it open.
    bool KeepClosedRequest(int index, CWorkbenchButton* button);

    std::int16_t layoutMode_ = 1;
    bool horizontal_ = true;
    std::unique_ptr<shell::CSessionStore> store_;
    canvas::CVisElementArray buttons_;
    std::int16_t highlighted_ = workbench::kNoHighlight;
    std::int16_t engineTarget_ = -1;
    std::int16_t locked_ = 0;
    int runButtonIndex_ = 0;
    std::int16_t menuChoice_ = 0;
    std::int16_t lastAnswer_ = 0;
    QString newReportFile_;
    QString engineToolWord_;
    bool reparsePending_ = false;
    bool graphFlag_ = false;
    bool settingsChanged_ = false;
    QString workName_;
    QString savedName_;
    bool workSessionOpen_ = false;
    bool dragging_ = false;
    bool closing_ = false;
    CWorkbenchWnd* window_ = nullptr;  // a child of the parent, deleted by the toolbar
};

}  // namespace zolva::workbench
