// The tool registry, the launchers, the engine guard in front of them, the new-request template
// and the choosers and makers through which the tools of other libraries are reached.
#include "shell/tool_launchers.h"

#include "shell/form_tool.h"
#include "shell/frame_services.h"
#include "shell/shell_ids.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/text_file.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace zolva::shell {

using zolva::engineif::CZOLAPP;
using zolva::engineif::CZOLVA;
namespace ui = zolva::ui;

namespace {

// Opens the shell's tools on the lines of a procedure chunk. Tools are built by registered maker
// functions, except the form tool, which is launched directly; an unregistered tool ends in a
// message and a null result. A typical launch checks for the maker, lets the engine guard switch
// paths, converts the caller's lines from OEM to text in place, makes and opens the tool, then
// gives it its kind. The lines stay the caller's list throughout, so the launchers that change
// them keep a copy to put back when the tool does not open. LauncherForChunkKind maps chunk
// numbers to these launchers.
std::map<LaunchedTool, ToolMaker>& makers()
{
    // Each tool's library sets its maker when the program registers it.
    static std::map<LaunchedTool, ToolMaker> table;
    return table;
}

// The function-local static is built on first use, so a setter may run during static
// initialisation of another library without meeting an unbuilt object. The accessors below work
// the same way, and an empty function in them means that nothing is registered.
TextWindowOpener& textWindowOpener()
{
    static TextWindowOpener opener;
    return opener;
}

AppManagerMaker& appManagerMaker()
{
    static AppManagerMaker maker;
    return maker;
}

DataDescriptionChooser& dataDescriptionChooser()
{
    static DataDescriptionChooser chooser;
    return chooser;
}

NewMasterChooser& newMasterChooser()
{
    static NewMasterChooser chooser;
    return chooser;
}

// The name of each tool in the message that says it is not part of this build.
int toolNameId(LaunchedTool tool)
{
    // The switch has no default, so a compiler that checks enum switches can point out a new tool
    // without a name here. A value outside the list falls through to the general tool name.
    switch (tool) {
        case LaunchedTool::ReportPainter:
            return str::ReportPainterName;
        case LaunchedTool::ReportAssistant:
            return str::ReportAssistantName;
        case LaunchedTool::GraphTool:
            return str::GraphToolName;
        case LaunchedTool::HostLinkTool:
            return str::HostLinkToolName;
        case LaunchedTool::TaskViewer:
            return str::TaskViewerName;
        case LaunchedTool::DefineEditor:
            return str::DefineToolName;
        case LaunchedTool::JoinEditor:
            return str::JoinToolName;
        case LaunchedTool::SetTool:
            return str::SetToolName;
        case LaunchedTool::FiledefTool:
            return str::FiledefToolName;
        case LaunchedTool::UseTool:
            return str::UseToolName;
        case LaunchedTool::LetEditor:
            return str::LetToolName;
        case LaunchedTool::DataBrowser:
            return str::DataBrowserName;
        case LaunchedTool::FileTool:
            return str::FileToolCaption;
        case LaunchedTool::TextEditor:
            // The text editor has no name string of its own in this table; its name comes from the
            // tool kind.
            return GetToolKindStringId(toolkind::TextEditor);
    }
    return str::ToolName;
}

// Tells the user that a tool (or a chooser) is not part of this build.
void sayNotAvailable(int nameId)
{
    // Registration comes before the two shellText lookups, so the message does not count on
    // another part having registered the strings. The tool's name serves both as the argument of
    // the text and as the caption.
    registerShellStrings();
    const QString name = shellText(nameId);
    ui::messageBox(shellText(str::ToolNotAvailable).arg(name), ui::MB_OK | ui::MB_ICONINFORMATION, name);
}

bool available(LaunchedTool tool)
{
    // Looks up with find, because operator[] would add an entry for the tool asked about. An entry
    // may also exist with an empty function, after setToolMaker was given one, and that counts as
    // not available.
    const auto found = makers().find(tool);
    return found != makers().end() && static_cast<bool>(found->second);
}

QWidget* mainFrame()
{
    return shellFrame();
}

// The lines of a call as they were: a launcher that converted or rewrote them and then could
// not open its tool puts them back, so the caller's chunk keeps every byte.
class KeptLines {
public:
    // Must be constructed before the first change to the lines. The copy is cheap, since
    // QStringList shares its data until one side is written. Only the pointer to the original is
    // held, so the list has to outlive this object; a null list makes both operations do nothing.
    explicit KeptLines(QStringList* lines) : lines_(lines)
    {
        if (lines_ != nullptr)
            kept_ = *lines_;
    }
    // Has to be called explicitly: there is no restore in a destructor, so a successful launch
    // simply lets the copy go and the converted lines stay.
    void restore()
    {
        if (lines_ != nullptr)
            *lines_ = kept_;
    }

private:
    QStringList* lines_;
    QStringList kept_;
};

enum class Show { None, Normal, NormalAndUpdate };

void showTool(CShellObject* tool, Show show)
{
    // A tool need not be a widget. The cast gives null for one that is not, and then nothing is
    // shown.
    auto* window = dynamic_cast<QWidget*>(tool);
    if (window == nullptr || show == Show::None)
        return;
    // showNormal also brings a minimised or maximised window back to its normal size; update only
    // schedules a repaint, which happens later in the event loop.
    window->showNormal();
    if (show == Show::NormalAndUpdate)
        window->update();
}

// How openTool is to treat one tool. The launchers fill it by position, so the order of the fields
// matters: guard and convert are both bool, and swapping them would still compile while changing
// what each launcher does.
struct Opening {
    LaunchedTool tool;
    // Run PrepareEngineForTool first and give up when it refuses.
    bool guard;
    // Turn the caller's lines from OEM bytes into text before the tool sees them.
    bool convert;
    std::int16_t kind;
    Show show;
};

// The common open sequence: the guard, the conversion to text, the tool made and opened,
// shown and given its kind; a tool that does not open is deleted and the lines put back.
CShellObject* openTool(const Opening& how, const ToolArguments& arguments)
{
    // Asked before the guard, so that a tool which cannot be made neither changes the engine's
    // paths nor touches the lines.
    if (!available(how.tool)) {
        sayNotAvailable(toolNameId(how.tool));
        return nullptr;
    }
    if (how.guard && !PrepareEngineForTool(arguments.applicationName))
        return nullptr;
    // Taken even when nothing is converted, since the tool receives the same list and may change
    // it before its Open fails.
    KeptLines kept(arguments.lines);
    if (how.convert && arguments.lines != nullptr)
        StringArrayOemToAnsi(*arguments.lines);
    // The check at the top ensures that a maker is registered here. The arguments hold the pointer
    // to the caller's list, so the tool sees the lines as just converted.
    CShellObject* tool = makers()[how.tool](arguments);
    // The maker may answer null, which takes the same way out as a failed Open; deleting a null
    // pointer does nothing. Up to this point the tool belongs to this function, afterwards the
    // pointer goes to the caller.
    if (tool == nullptr || !tool->Open()) {
        delete tool;
        kept.restore();
        return nullptr;
    }
    showTool(tool, how.show);
    tool->SetKind(how.kind);
    return tool;
}

// Fills the fields that the launchers share. The list is passed on by pointer and not copied;
// path, dataName and newReport are left for the launcher that needs them to set on the result.
ToolArguments commonArguments(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                              const QString& applicationName, CCommentChunk* chunk)
{
    ToolArguments arguments;
    arguments.lines = lines;
    arguments.owner = owner;
    arguments.mainFrame = mainFrame();
    arguments.procedureName = procedureName;
    arguments.applicationName = applicationName;
    arguments.chunk = chunk;
    return arguments;
}

// The application on the file, or an empty one when none is named.
std::unique_ptr<CZOLAPP> openApplication(const QString& applicationName)
{
    if (applicationName.isEmpty())
        return std::make_unique<CZOLAPP>();
    return std::make_unique<CZOLAPP>(applicationName, 1);
}

// A file name written in a procedure line: its OEM form as text.
QString nameFromLine(const QString& line)
{
    // The conversion works on whole lists, so the name travels in a list of one line. Lines are
    // converted in place, which leaves front() valid.
    QStringList one{line};
    StringArrayOemToAnsi(one);
    return one.front();
}

// Compares below "!": empty, or beginning with a blank or a control character.
bool isBlankName(const QString& text)
{
    // The empty test must come first, because front() needs a character. Only the first character
    // counts: \" SALES\" is blank here although a name follows the space.
    return text.isEmpty() || text.front().unicode() <= u' ';
}

// The longest stub line given back to the file tool.
constexpr int kStubLineLimit = 79;

// Looked for at the start of a request's second line, case-sensitively; whatever follows it on
// that line is ignored. It decides which report tool reopens an existing request.
constexpr auto kAssistMarker = "-* Generated by Report Assist";

// The new-request template, line 1 naming the data description in its OEM form.
void writeReportTemplate(QStringList& lines, const QString& oemName)
{
    // The name is put in as OEM characters because LaunchReportTool converts the whole list to
    // text afterwards; a name already in text form would be converted twice.
    const QStringList lineTexts{QStringLiteral("TABLE FILE ") + oemName, QStringLiteral("HEADING"),
                                QStringLiteral("\"PAGE <TABPAGENO \""), QStringLiteral("ON TABLE SET PAGE-NUM OFF"),
                                QStringLiteral("END")};
    // Pads the list to five lines so that the assignments below stay in range. A list with one
    // line gets four empty ones, and its first line is then overwritten as well.
    while (lines.size() < lineTexts.size())
        lines.append(QString());
    for (qsizetype i = 0; i < lineTexts.size(); ++i)
        lines[i] = lineTexts[i];
}

// The opposite of nameFromLine: text becomes the byte form in which procedure lines are held.
QString oemForm(const QString& text)
{
    QStringList one{text};
    StringArrayAnsiToOem(one);
    return one.front();
}

CShellObject* textEditorForChunk(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                 const QString& applicationName, CCommentChunk* chunk)
{
    // LaunchTextEditor takes the list by reference, so a null pointer has to be stopped before it
    // is dereferenced.
    if (lines == nullptr)
        return nullptr;
    return LaunchTextEditor(*lines, owner, procedureName, applicationName, chunk);
}

// A chunk of a procedure opened from the Task Viewer: its window says whose chunk it edits.
CShellObject* textEditorForTaskChunk(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                     const QString& applicationName, CCommentChunk* chunk)
{
    if (lines == nullptr)
        return nullptr;
    // The title's text ("Chunk of %1", the procedure's file name) is the Task Viewer's own string.
    const QString file = procedureName.mid(procedureName.lastIndexOf(u'/') + 1);
    // The title takes the place of the procedure name in the call. For \"/work/DAILY.PRC\" the
    // last slash is at 5 and mid(6) gives \"DAILY.PRC\"; without a slash lastIndexOf gives -1, so
    // mid(0) keeps the whole name.
    return LaunchTextEditor(*lines, owner, shellText(str::ChunkTitle).arg(file), applicationName, chunk);
}

// Fits LaunchDataBrowser, which has no chunk parameter, to the parameter list shared by the chunk
// launchers; the chunk is dropped.
CShellObject* dataBrowserForChunk(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                  const QString& applicationName, CCommentChunk*)
{
    return LaunchDataBrowser(lines, owner, procedureName, applicationName);
}

CShellObject* fileToolWithPickForChunk(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                       const QString& applicationName, CCommentChunk*)
{
    return LaunchFileToolWithPick(lines, owner, procedureName, applicationName);
}

// LaunchReportTool has a sixth parameter, and a default argument is not part of a function's type,
// so it needs this five-parameter form to serve as a chunk launcher.
CShellObject* reportToolForChunk(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                 const QString& applicationName, CCommentChunk* chunk)
{
    return LaunchReportTool(lines, owner, procedureName, applicationName, chunk);
}

}  // namespace

// Answers the maker that was set before, so a caller can put it back later. For a tool not yet in
// the table, operator[] adds an empty entry and that empty function is the answer. The other
// setters exchange in the same way.
ToolMaker setToolMaker(LaunchedTool tool, ToolMaker maker)
{
    return std::exchange(makers()[tool], std::move(maker));
}

DataDescriptionChooser setDataDescriptionChooser(DataDescriptionChooser chooser)
{
    return std::exchange(dataDescriptionChooser(), std::move(chooser));
}

NewMasterChooser setNewMasterChooser(NewMasterChooser chooser)
{
    return std::exchange(newMasterChooser(), std::move(chooser));
}

TextWindowOpener setTextWindowOpener(TextWindowOpener opener)
{
    return std::exchange(textWindowOpener(), std::move(opener));
}

CShellObject* OpenTextWindow(const QString& path, QMdiArea* area)
{
    if (!textWindowOpener()) {
        sayNotAvailable(toolNameId(LaunchedTool::TextEditor));
        return nullptr;
    }
    return textWindowOpener()(path, area);
}

AppManagerMaker setAppManagerMaker(AppManagerMaker maker)
{
    return std::exchange(appManagerMaker(), std::move(maker));
}

std::unique_ptr<CAppManagerHooks> MakeAppManager(QMdiArea* area)
{
    // Unlike OpenTextWindow this shows no message: the caller gets null and must cope with having
    // no manager.
    if (!appManagerMaker())
        return nullptr;
    return appManagerMaker()(area);
}

// --- The engine guard --------------------------------------------------------------------

bool PrepareEngineForTool(const QString& applicationName)
{
    CZOLVA zolva;
    // A busy engine refuses a tool only while the run-tool flag is clear. Busy with the flag set
    // goes on to the next test and is allowed.
    if (zolva.GETBUSYFLAG() != 0 && zolva.GETRUNTOOLFLAG() == 0) {
        ui::messageBox(zolva::engineif::GETRESSTRING(str::EngineBusy), ui::MB_OK | ui::MB_ICONSTOP,
                       zolva::engineif::GETRESSTRING(str::ToolsCaption));
        return false;
    }
    // A paused procedure asked for the tool: the engine keeps the paths it runs with.
    if (zolva.GETRUNTOOLFLAG() != 0)
        return true;
    // Reached only when the engine is idle and no procedure waits for a tool. The engine's paths
    // are switched to the application, and a zero answer stops the launch without a message from
    // here.
    return zolva.SETZOLPATHSVIAAPPLICATION(applicationName) != 0;
}

// --- Report tools ------------------------------------------------------------------------

CShellObject* LaunchReportTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                               const QString& applicationName, CCommentChunk* chunk, const QString& preselectedName)
{
    if (lines == nullptr)
        return nullptr;
    // At this point it is not yet known which of the two report tools is wanted, so the launch
    // stops only when both are missing. The chosen one is checked again below.
    if (!available(LaunchedTool::ReportPainter) && !available(LaunchedTool::ReportAssistant)) {
        sayNotAvailable(toolNameId(LaunchedTool::ReportPainter));
        return nullptr;
    }
    if (!PrepareEngineForTool(applicationName))
        return nullptr;

    // Kept before the template is written and before the conversion, so that restore undoes both:
    // a chunk that came in empty is empty again.
    KeptLines kept(lines);
    ToolArguments arguments = commonArguments(lines, owner, procedureName, applicationName, chunk);
    LaunchedTool tool = LaunchedTool::ReportPainter;
    // Fewer than two lines means a new request, for which the tool and the data description must
    // still be found. From two lines on, the second line tells which tool wrote the request, and
    // the painter is the default.
    if (lines->size() < 2) {
        // A name given by the caller skips the chooser and goes to the assistant.
        if (!preselectedName.isEmpty()) {
            tool = LaunchedTool::ReportAssistant;
            arguments.dataName = preselectedName;
        } else {
            if (!dataDescriptionChooser()) {
                sayNotAvailable(str::DataDescriptionChooserName);
                return nullptr;
            }
            const ChooserAnswer answer = dataDescriptionChooser()(applicationName);
            // The answer 1 stands for the painter and 2 for the assistant; anything else ends the
            // launch. The lines have not been changed yet, so there is nothing to restore.
            if (answer.result != 1 && answer.result != 2)
                return nullptr;
            // The application lists its data files by file name (SALES.MAS); a request names
            // the data description without the extension.
            arguments.dataName = QFileInfo(QString(answer.name).replace(u'\\', u'/')).completeBaseName();
            tool = answer.result == 1 ? LaunchedTool::ReportPainter : LaunchedTool::ReportAssistant;
        }
    } else if (lines->at(1).startsWith(QLatin1StringView(kAssistMarker))) {
        tool = LaunchedTool::ReportAssistant;
    }
    // The first check passed if either tool was there, so the one now chosen may still be missing.
    if (!available(tool)) {
        sayNotAvailable(toolNameId(tool));
        return nullptr;
    }
    if (tool == LaunchedTool::ReportPainter && lines->size() < 2) {
        const QString oemName = oemForm(arguments.dataName);
        const CShellSettings* settings = shellSettings();
        if (settings != nullptr && settings->GetAdhocView() != 0)
            CZOLVA().CLEARJOINSANDDEFINES(arguments.dataName);
        writeReportTemplate(*lines, oemName);
        arguments.newReport = true;
    }

    // Covers old requests and the fresh template alike, which is why the template was written in
    // OEM form. After this the lines are text.
    StringArrayOemToAnsi(*lines);
    CShellObject* made = makers()[tool](arguments);
    if (made == nullptr || !made->Open()) {
        // The assistant has said why and closed itself; the painter is deleted here.
        if (tool == LaunchedTool::ReportPainter)
            delete made;
        kept.restore();
        return nullptr;
    }
    // The kind is the painter's for both report tools, so it does not tell them apart.
    made->SetKind(toolkind::ReportPainter);
    showTool(made, Show::Normal);
    return made;
}

CShellObject* LaunchReportPainter(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                  const QString& applicationName, CCommentChunk* chunk)
{
    // The lines are the assistant's own text: nothing to convert, either way.
    return openTool({LaunchedTool::ReportPainter, true, false, toolkind::ReportPainter, Show::Normal},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

CShellObject* LaunchGraphTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                              const QString& applicationName, CCommentChunk* chunk)
{
    return openTool({LaunchedTool::GraphTool, true, true, toolkind::Graph, Show::NormalAndUpdate},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

// --- The text editor ----------------------------------------------------------------------

CShellObject* LaunchTextEditor(QStringList& lines, CToolDocument* owner, const QString& name,
                               const QString& application, CCommentChunk* chunk)
{
    // Does not go through openTool: the engine guard is not run, and the lines are handed over
    // unconverted and are not put back after a failure. The list comes by reference, and the
    // editor gets its address, so it works on the caller's own lines.
    if (!available(LaunchedTool::TextEditor)) {
        sayNotAvailable(toolNameId(LaunchedTool::TextEditor));
        return nullptr;
    }
    CShellObject* tool = makers()[LaunchedTool::TextEditor](commonArguments(&lines, owner, name, application, chunk));
    if (tool == nullptr || !tool->Open()) {
        delete tool;
        return nullptr;
    }
    tool->SetKind(toolkind::TextEditor);
    showTool(tool, Show::Normal);
    return tool;
}

// --- Scripts and host links --------------------------------------------------------------

CShellObject* LaunchScriptTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                               const QString& applicationName, CCommentChunk* chunk)
{
    if (lines != nullptr && !lines->isEmpty()) {
        // Splits on runs of blanks and tabs and drops empty parts, so leading blanks do not hide
        // the first word. Only \"SCRIPT\" in capitals is taken as a script line; other lines go to
        // the host link tool below.
        const QStringList words =
            QString(lines->front()).split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.front() == QLatin1StringView("SCRIPT")) {
            if (words.size() < 2)
                return nullptr;
            // \"SCRIPT login\" gives the name \"login\", which has no dot and becomes
            // \"login.SCR\"; \"SCRIPT login.txt\" keeps its own extension.
            QString name = nameFromLine(words[1]);
            if (!name.contains(u'.'))
                name += QStringLiteral(".SCR");
            QString path;
            // The application object is a temporary that lives until the end of this statement, so
            // its answer must be in path by then. When it finds no such file, the bare name is
            // used instead.
            openApplication(applicationName)->GETFQTASKNAME(name, path);
            if (path.isEmpty())
                path = name;
            CZOLVA().CALLVED(path, 0);
            // A null answer here is no failure: the script has been handed to the engine and there
            // is no tool object to return.
            return nullptr;
        }
    }
    return openTool({LaunchedTool::HostLinkTool, false, false, toolkind::HostLink, Show::NormalAndUpdate},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

// --- The other procedure tools -----------------------------------------------------------

CShellObject* LaunchTaskViewer(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                               const QString& applicationName, CCommentChunk* chunk)
{
    // The viewer shows itself while it opens.
    return openTool({LaunchedTool::TaskViewer, false, false, toolkind::TaskViewer, Show::None},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

CShellObject* LaunchFormPainter(QStringList* lines, CToolDocument* owner, const QString&,
                                const QString& applicationName, CCommentChunk*)
{
    // The guard runs directly here because the form tool is not made through the maker table and
    // so does not pass through openTool.
    if (!PrepareEngineForTool(applicationName))
        return nullptr;
    // The tool reads the form file of the procedure line along the owner's application.
    const QString procedureLine = lines != nullptr && !lines->isEmpty() ? lines->front() : QString();
    CFormTool* tool = CFormTool::Launch(lines, owner, procedureLine);
    if (!tool->Open()) {
        tool->Close();  // deletes a launched tool
        return nullptr;
    }
    // Set only after a successful Open, as for the other tools.
    tool->SetKind(toolkind::Form);
    return tool;
}

CShellObject* LaunchDefineEditor(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                 const QString& applicationName, CCommentChunk* chunk)
{
    return openTool({LaunchedTool::DefineEditor, true, true, toolkind::Define, Show::NormalAndUpdate},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

CShellObject* LaunchJoinEditor(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                               const QString& applicationName, CCommentChunk* chunk)
{
    return openTool({LaunchedTool::JoinEditor, true, true, toolkind::Join, Show::NormalAndUpdate},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

CShellObject* LaunchSetTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                            const QString& applicationName, CCommentChunk* chunk)
{
    return openTool({LaunchedTool::SetTool, false, true, toolkind::Set, Show::NormalAndUpdate},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

CShellObject* LaunchFiledefTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                const QString& applicationName, CCommentChunk* chunk)
{
    return openTool({LaunchedTool::FiledefTool, false, true, toolkind::Filedef, Show::NormalAndUpdate},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

CShellObject* LaunchUseTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                            const QString& applicationName, CCommentChunk* chunk)
{
    return openTool({LaunchedTool::UseTool, false, true, toolkind::Use, Show::NormalAndUpdate},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

CShellObject* LaunchLetEditor(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                              const QString& applicationName, CCommentChunk* chunk)
{
    return openTool({LaunchedTool::LetEditor, false, true, toolkind::Let, Show::NormalAndUpdate},
                    commonArguments(lines, owner, procedureName, applicationName, chunk));
}

CShellObject* LaunchDataBrowser(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                const QString& applicationName)
{
    return openTool({LaunchedTool::DataBrowser, true, true, toolkind::DataBrowser, Show::NormalAndUpdate},
                    commonArguments(lines, owner, procedureName, applicationName, nullptr));
}

// --- File tools ----------------------------------------------------------------------------

CShellObject* LaunchFileTool(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                             const QString& applicationName)
{
    ToolArguments arguments = commonArguments(lines, owner, procedureName, applicationName, nullptr);
    // The procedure name doubles as the path of the file to edit. The lines are the caller's and
    // are converted by openTool; they are not read from that path here.
    arguments.path = procedureName;
    return openTool({LaunchedTool::FileTool, true, true, toolkind::FileTool, Show::NormalAndUpdate}, arguments);
}

CShellObject* LaunchFileToolWithPick(QStringList* lines, CToolDocument* owner, const QString& procedureName,
                                     const QString& applicationName)
{
    if (lines == nullptr)
        return nullptr;
    if (!available(LaunchedTool::FileTool)) {
        sayNotAvailable(toolNameId(LaunchedTool::FileTool));
        return nullptr;
    }
    // Read before the list is refilled below, since the first line holds the file name and is lost
    // once the file's content replaces it.
    const QString fileName = lines->isEmpty() ? QString() : nameFromLine(lines->front());
    if (!PrepareEngineForTool(applicationName))
        return nullptr;

    // The lines are about to be replaced by the content of a file, not just converted, so the copy
    // is what brings the procedure line back if the tool does not open.
    KeptLines kept(lines);
    QString path;
    if (isBlankName(fileName)) {
        if (!newMasterChooser()) {
            sayNotAvailable(str::NewMasterChooserName);
            return nullptr;
        }
        // The chooser starts from the owner's path, or from an empty one without an owner. Only
        // the answer 1 goes on.
        const ChooserAnswer answer = newMasterChooser()(owner != nullptr ? owner->GetPath() : QString());
        if (answer.result != 1)
            return nullptr;
        // Backslashes become slashes because QFileInfo does not separate on them on Linux.
        // \"data\\sales.mas\" gives \"sales\", and the file name below becomes \"SALES.MAS\". The
        // stub's text keeps the name in the case in which it was chosen.
        const QString masterName = QFileInfo(QString(answer.name).replace(u'\\', u'/')).completeBaseName();
        const QString masName = (masterName + QStringLiteral(".MAS")).toUpper();
        const auto application = openApplication(applicationName);
        // An existing description wins: it is loaded, and the chosen suffix is not used. Only an
        // empty path, meaning none was found, leads to a new stub.
        application->GETFQDATANAME(masName, path);
        if (path.isEmpty()) {
            QString writePath;
            application->GETDATAWRITEPATH(writePath);
            // Joined without adding a separator, so the write path has to bring its own at the
            // end.
            path = writePath + masName;
            QString why;
            if (!WriteMasterStub(path, masterName, answer.suffix, lines, &why)) {
                ui::messageBox(why, ui::MB_OK | ui::MB_ICONSTOP, shellText(str::FileToolCaption));
                return nullptr;
            }
        } else if (!ReadTextLines(path, *lines)) {
            ui::messageBox(shellText(str::CannotReadFile).arg(path), ui::MB_OK | ui::MB_ICONSTOP,
                           shellText(str::FileToolCaption));
            return nullptr;
        }
    } else {
        path = fileName;
        // Replaces the procedure line by the file's lines, already as text. That is why no
        // conversion follows before the tool is made; a second one would damage characters outside
        // ASCII.
        if (!ReadTextLines(path, *lines)) {
            ui::messageBox(shellText(str::CannotReadFile).arg(path), ui::MB_OK | ui::MB_ICONSTOP,
                           shellText(str::FileToolCaption));
            return nullptr;
        }
    }
    // Done only once the file has been read or the stub written, so the failures above leave the
    // owner's file name alone.
    if (owner != nullptr)
        owner->SetFileName(path);

    ToolArguments arguments = commonArguments(lines, owner, procedureName, applicationName, nullptr);
    arguments.path = path;
    CShellObject* tool = makers()[LaunchedTool::FileTool](arguments);
    if (tool == nullptr || !tool->Open()) {
        delete tool;
        kept.restore();
        return nullptr;
    }
    tool->SetKind(toolkind::FileTool);
    return tool;
}

// --- Chunk kinds ---------------------------------------------------------------------------

ChunkLauncher LauncherForChunkKind(int chunkKind, ChunkOpener opener)
{
    // The same chunk number may open differently from the Task Viewer and from elsewhere. The
    // viewer opens kinds 2 and 22, which have no launcher otherwise, while kind 7 is the other way
    // round. A null result means the chunk has no tool, so test it before calling.
    const bool viewer = opener == ChunkOpener::TaskViewer;
    const ChunkLauncher textEditor = viewer ? textEditorForTaskChunk : textEditorForChunk;
    switch (chunkKind) {
        case 1:
            return reportToolForChunk;
        case 2:
            return viewer ? textEditor : nullptr;
        case 3:
            return LaunchDefineEditor;
        case 4:
            return textEditor;
        case 5:
            return LaunchGraphTool;
        case 6:
            return dataBrowserForChunk;
        case 7:
            return viewer ? nullptr : fileToolWithPickForChunk;
        case 8:
            return LaunchFormPainter;
        case 9:
            return LaunchFiledefTool;
        case 10:
            return LaunchJoinEditor;
        case 11:
            return LaunchSetTool;
        case 12:
            return LaunchUseTool;
        case 13:
            return LaunchLetEditor;
        case 14:
        case 15:
            return LaunchTaskViewer;
        case 16:
            return LaunchScriptTool;
        case 17:
        case 19:
        case 20:
            return textEditor;
        case 22:
            return viewer ? LaunchScriptTool : nullptr;
        default:
            return nullptr;  // 18 ("MPAINT" from the workbench), 21 and unknown kinds
    }
}

// --- Data description files ---------------------------------------------------------------

bool WriteMasterStub(const QString& path, const QString& masterName, const QString& suffix, QStringList* lines,
                     QString* why)
{
    // Only the exact words FIX and COM name plain sequential files without a segment type.
    const bool plain = suffix == QLatin1StringView("FIX") || suffix == QLatin1StringView("COM");
    // With the name SALES, suffix FIX gives \"FILENAME=SALES,SUFFIX=FIX\" and \"SEGNAME=SALES,$\".
    // Any other suffix, even \"fix\" in small letters, makes the second line
    // \"SEGNAME=SALES,SEGTYPE=S1,$\".
    const QStringList stub{
        QStringLiteral("FILENAME=") + masterName + QStringLiteral(",SUFFIX=") + suffix,
        QStringLiteral("SEGNAME=") + masterName + (plain ? QStringLiteral(",$") : QStringLiteral(",SEGTYPE=S1,$"))};
    // Two forms are needed: the OEM copy goes into the file, and the text form goes back to the
    // caller.
    QStringList oem = stub;
    StringArrayAnsiToOem(oem);
    QFile file(path);
    // A new file only: an existing description is never replaced by a stub.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (why != nullptr)
            *why = shellText(str::CannotWriteFile).arg(path, file.errorString());
        return false;
    }
    // After the conversion each character stands for one byte of the file, so toLatin1 writes the
    // OEM bytes unchanged. Lines end in LF.
    QByteArray bytes;
    for (const QString& line : oem)
        bytes += line.toLatin1() + '\n';
    // The flush pushes buffered bytes out while an error can still be reported, for example on a
    // full disk.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The error text is taken first, because closing and removing the file can replace it.
        // Removing the partial file also matters for a second try, which NewOnly would otherwise
        // refuse.
        const QString error = file.errorString();
        file.close();
        file.remove();
        if (why != nullptr)
            *why = shellText(str::CannotWriteFile).arg(path, error);
        return false;
    }
    file.close();
    if (lines != nullptr) {
        *lines = stub;
        for (QString& line : *lines)
            line.truncate(kStubLineLimit);
    }
    return true;
}

bool ReadTextLines(const QString& path, QStringList& lines)
{
    CTextFile file(path);
    // isFile turns away directories and missing paths before the load is tried.
    if (!QFileInfo(path).isFile() || file.Load() == 0)
        return false;
    // Works on a copy and assigns it last, so after a failed read the caller's lines are still
    // what they were.
    QStringList read = file.GetLines();
    StringArrayOemToAnsi(read);
    lines = read;
    return true;
}

}  // namespace zolva::shell
