// The text editor's makers, set in the frame's tool registry.
#include "editor/editor_tools.h"

#include "editor/editor_frame.h"
#include "shell/comment_view.h"
#include "shell/shell_ids.h"
#include "shell/tool_launchers.h"

void RegisterEditorTools()
{
    setTextWindowOpener([](const QString& path, QMdiArea* area) -> CShellObject* {
        return OpenEditorWindow(path, area);
    });
    setToolMaker(LaunchedTool::TextEditor, [](const ToolArguments& arguments) -> CShellObject* {
        if (arguments.lines == nullptr)
            return nullptr;
        return new CEditorFrame(arguments.lines, arguments.owner, arguments.procedureName, arguments.chunk,
                                arguments.applicationName, CEditorFrame::Style::Tool);
    });
    SetCommentViewMaker([](QStringList* lines, CToolDocument* owner, const QString& title) -> CCommentViewWindow* {
        auto* view = new CEditorFrame(lines, owner, title, nullptr, QString(), CEditorFrame::Style::CommentView);
        // The view keeps the case the comments are typed in, and its status bar is switched.
        if (view->GetEditPane() != nullptr)
            view->GetEditPane()->allUpper = false;
        view->onCommand(zolva::shell::ved::StatusBar);
        return view;
    });
}
