// The frame's tool registry and the tool launchers: the one way a procedure chunk or a file
// enters its tool. Each tool library registers its makers at start-up (the program calls its
// registration function); a launcher checks that the engine can take a new tool, prepares the
// lines, makes and opens the tool, shows it, sets its kind and hands its tool object back; a
// tool that cannot open leaves the lines as they were, and one that is not registered says so.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMdiArea;
class QWidget;

namespace zolva::engineif {
class CFILECHUNK;
}

namespace zolva::shell {

using CCommentChunk = zolva::engineif::CFILECHUNK;
class CAppManagerHooks;
class CShellObject;
class CToolDocument;

// The common arguments, in order: the lines the tool edits (the caller's; the tool keeps the
// pointer and writes its text back into them on Save; procedure chunks are in the OEM form of
// CTextFile), the opener's tool document, the opener's name (GetName: the procedure, used in
// window titles), the opener's path (GetPath: the application file whose search paths apply)
// and the chunk the lines come from (the Task Viewer's; none from the workbench). The answer is
// the opened tool's object, which the caller keeps while the chunk is open, or null.

// Nonzero when a tool may open: the engine is not busy, or a paused procedure waits for the
// shell; while none waits, the engine takes its search paths from the application first.
bool PrepareEngineForTool(const QString& applicationName);

CShellObject* LaunchReportTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                               const QString& applicationName, CCommentChunk* chunk,
                               const QString& preselectedName = {});
// The painter for lines that are already text (the report assistant's own request): they are
// not converted either way.
CShellObject* LaunchReportPainter(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                  const QString& applicationName, CCommentChunk* chunk);
CShellObject* LaunchGraphTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                              const QString& applicationName, CCommentChunk* chunk);
// A first line "SCRIPT name" opens the script (name.SCR when it has no extension, found along
// the application's paths) in the editor and answers null; anything else opens the host link tool.
CShellObject* LaunchScriptTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                               const QString& applicationName, CCommentChunk* chunk);
CShellObject* LaunchTaskViewer(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                               const QString& applicationName, CCommentChunk* chunk);
// The form tool of line 0, "-WINFORM form IN file".
CShellObject* LaunchFormPainter(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                const QString& applicationName, CCommentChunk* chunk);
CShellObject* LaunchDefineEditor(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                 const QString& applicationName, CCommentChunk* chunk);
CShellObject* LaunchJoinEditor(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                               const QString& applicationName, CCommentChunk* chunk);
CShellObject* LaunchSetTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                            const QString& applicationName, CCommentChunk* chunk);
CShellObject* LaunchFiledefTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                const QString& applicationName, CCommentChunk* chunk);
CShellObject* LaunchUseTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                            const QString& applicationName, CCommentChunk* chunk);
CShellObject* LaunchLetEditor(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                              const QString& applicationName, CCommentChunk* chunk);
CShellObject* LaunchDataBrowser(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                const QString& applicationName);
// The file tool on the lines of a file; the procedure name is the file's path (the title).
CShellObject* LaunchFileTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                             const QString& applicationName);
// The workbench's file tool button: line 0 names the file; a blank one asks for a new data
// description (made as a two-line stub when it does not exist yet). The file's lines replace
// the array's, and the owner records the file (SetFileName).
CShellObject* LaunchFileToolWithPick(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                     const QString& applicationName);

// The text editor: opens the lines in a new WYD window owned by owner, titled with the name, run
// under the application, its comments those of the chunk (none: the text's own); answers its
// tool object (kind 1), or null when no window was opened.
CShellObject* LaunchTextEditor(QStringList& lines, CToolDocument* owner, const QString& name,
                               const QString& application, CCommentChunk* chunk = nullptr);

// The launcher of a procedure chunk kind, as the Task Viewer and the workbench choose it; null
// where the kind opens nothing (the workbench sends "MPAINT" to the engine for kind 18).
enum class ChunkOpener { TaskViewer, Workbench };
using ChunkLauncher = CShellObject* (*)(QStringList*, CToolDocument*, const QString&, const QString&, CCommentChunk*);
ChunkLauncher LauncherForChunkKind(int chunkKind, ChunkOpener opener);

// The tools the launchers make. Each is made by the maker its module sets; a tool without a
// maker is not part of this build, and its launcher says so and opens nothing.
enum class LaunchedTool {
    ReportPainter,
    ReportAssistant,
    GraphTool,
    HostLinkTool,
    TaskViewer,
    DefineEditor,
    JoinEditor,
    SetTool,
    FiledefTool,
    UseTool,
    LetEditor,
    DataBrowser,
    FileTool,
    TextEditor,
};

// What a tool is made from; each tool takes the fields its constructor names.
struct ToolArguments {
    QStringList* lines = nullptr;
    CToolDocument* owner = nullptr;
    QWidget* mainFrame = nullptr;
    QString procedureName;
    QString applicationName;
    CCommentChunk* chunk = nullptr;
    QString dataName;        // the report assistant's data description (empty for a chunk)
    QString path;            // the file tool's file
    bool newReport = false;  // the painter starts a new request with its default page heading
};

// Makes the tool (not opened yet) with new, or answers null when it cannot. A tool that is a
// window is shown by the launcher once it is open; one that does not open is deleted by it.
using ToolMaker = std::function<CShellObject*(const ToolArguments&)>;
// Sets the maker of a tool (an empty one takes it away); answers the maker set before.
ToolMaker setToolMaker(LaunchedTool tool, ToolMaker maker);

// The main frame's own windows of the tools. A WYD window on a file (a new untitled procedure
// for an empty path) in the MDI area, or null when it cannot be read; and the Application
// Manager over the MDI area. Each setter answers the maker set before; without a maker the WYD
// window is not available (said so) and there is no Application Manager.
using TextWindowOpener = std::function<CShellObject*(const QString& path, QMdiArea* area)>;
TextWindowOpener setTextWindowOpener(TextWindowOpener opener);
CShellObject* OpenTextWindow(const QString& path, QMdiArea* area);
using AppManagerMaker = std::function<std::unique_ptr<CAppManagerHooks>(QMdiArea* area)>;
AppManagerMaker setAppManagerMaker(AppManagerMaker maker);
std::unique_ptr<CAppManagerHooks> MakeAppManager(QMdiArea* area);

// What a chooser answered: its end code, the chosen name and (the new data description
// chooser) the suffix.
struct ChooserAnswer {
    int result = 0;
    QString name;
    QString suffix;
};
// The data description chooser of a new report (template 10047, caption 20568, for the
// application): 1 "&Paint", 2 "&Assist", 0 "&Cancel".
using DataDescriptionChooser = std::function<ChooserAnswer(const QString& applicationName)>;
DataDescriptionChooser setDataDescriptionChooser(DataDescriptionChooser chooser);
// The chooser of a new data description and its suffix (template 10049, caption 20821, for the
// owner's path): 1 OK.
using NewMasterChooser = std::function<ChooserAnswer(const QString& ownerPath)>;
NewMasterChooser setNewMasterChooser(NewMasterChooser chooser);

// The new data description stub: "FILENAME=name,SUFFIX=suffix", then "SEGNAME=name,$" for the
// suffixes FIX and COM or "SEGNAME=name,SEGTYPE=S1,$" for any other, each line ended by LF;
// written in place of nothing (an existing file is never replaced), and the two lines, as text,
// into lines when given. False, with why, when it cannot be written.
bool WriteMasterStub(const QString& path, const QString& masterName, const QString& suffix, QStringList* lines,
                     QString* why = nullptr);
// The file's lines, from its OEM form, into lines (replacing what they held); false, with
// lines untouched, when it cannot be read.
bool ReadTextLines(const QString& path, QStringList& lines);

}  // namespace zolva::shell
