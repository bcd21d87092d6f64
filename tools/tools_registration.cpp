// The command tools' makers, set in the frame's tool registry.
#include "tools/tools_registration.h"

#include "shell/command_dialogs.h"
#include "shell/tool_launchers.h"
#include "tools/graph_tool.h"
#include "tools/report_assist.h"
#include "tools/server_settings.h"
#include "tools/set_tool.h"
#include "tools/use_tool.h"
#include "tools/define_tool.h"
#include "tools/filedef_tool.h"
#include "tools/join_tool.h"
#include "tools/let_tool.h"

namespace zolva::tools {

using zolva::shell::LaunchedTool;
using zolva::shell::setToolMaker;
using zolva::shell::ToolArguments;

// Connects the command tools to the shell by storing one maker for each LaunchedTool value set
// here. A maker captures nothing and builds its window only when called, so registering opens no
// tool. It returns a newly allocated window as a CShellObject and passes on the pointers for
// lines, owner and chunk as they come, without checking or copying what they point to.
void RegisterCommandTools()
{
    setToolMaker(LaunchedTool::SetTool, [](const ToolArguments& a) -> CShellObject* {
        // The area argument is left out, so the window gets its default, a null area.
        return new CSetToolWnd(a.lines, a.owner, a.procedureName, a.applicationName, a.chunk);
    });
    setToolMaker(LaunchedTool::GraphTool, [](const ToolArguments& a) -> CShellObject* {
        return new CGraphToolWnd(a.lines, a.owner, a.procedureName, a.applicationName, a.chunk);
    });
    setToolMaker(LaunchedTool::UseTool, [](const ToolArguments& a) -> CShellObject* {
        return new CUseToolWnd(a.lines, a.owner, a.procedureName, a.applicationName, a.chunk);
    });
    setToolMaker(LaunchedTool::DefineEditor, [](const ToolArguments& a) -> CShellObject* {
        return new CDefineToolWnd(a.lines, a.owner, a.procedureName, a.applicationName, a.chunk);
    });
    setToolMaker(LaunchedTool::JoinEditor, [](const ToolArguments& a) -> CShellObject* {
        return new CJoinToolWnd(a.lines, a.owner, a.procedureName, a.applicationName, a.chunk);
    });
    setToolMaker(LaunchedTool::LetEditor, [](const ToolArguments& a) -> CShellObject* {
        return new CLetToolWnd(a.lines, a.owner, a.procedureName, a.applicationName, a.chunk);
    });
    setToolMaker(LaunchedTool::FiledefTool, [](const ToolArguments& a) -> CShellObject* {
        return new CFiledefToolWnd(a.lines, a.owner, a.procedureName, a.applicationName, a.chunk);
    });
    // The server settings are stored as a runner that takes a parent widget and hands back the
    // result of RunServerSettings, rather than as a maker of a CShellObject.
    zolva::shell::setServerSettingsRunner([](QWidget* parent) { return RunServerSettings(parent); });
    // This maker also passes dataName, placed before the procedure name, unlike the other tools.
    setToolMaker(LaunchedTool::ReportAssistant, [](const ToolArguments& a) -> CShellObject* {
        return new CReportAssistWnd(a.lines, a.owner, a.dataName, a.procedureName, a.applicationName, a.chunk);
    });
}

}  // namespace zolva::tools
