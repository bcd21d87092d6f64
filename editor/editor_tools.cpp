// The text editor's makers, set in the frame's tool registry.
#include "editor/editor_tools.h"

#include "editor/editor_frame.h"
#include "editor/editor_search.h"
#include "shell/comment_view.h"
#include "shell/shell_ids.h"
#include "shell/tool_launchers.h"

#include "platform/ui/message_box.h"

#include <QFileInfo>

namespace zolva::editor {

void RegisterEditorTools()
{
    shell::setTextWindowOpener(
        [](const QString& path, QMdiArea* area) -> shell::CShellObject* { return OpenEditorWindow(path, area); });
    shell::setToolMaker(
        shell::LaunchedTool::TextEditor, [](const shell::ToolArguments& arguments) -> shell::CShellObject* {
            if (arguments.lines == nullptr)
                return nullptr;
            // A viewer's file opened as text: an encrypted one is refused before its lines are shown.
            const QString& name = arguments.procedureName;
            if (QFileInfo(name).isFile() && isEncryptedFile(name)) {
                zolva::ui::messageBox(FormatEditorMessage(shell::ved::EncryptedFile, {QFileInfo(name).fileName()}),
                                      zolva::ui::MB_ICONEXCLAMATION);
                return nullptr;
            }
            return new CEditorFrame(arguments.lines, arguments.owner, arguments.procedureName, arguments.chunk,
                                    arguments.applicationName, CEditorFrame::Style::Tool);
        });
    shell::SetCommentViewMaker(
        [](QStringList* lines, shell::CToolDocument* owner, const QString& title) -> shell::CCommentViewWindow* {
            auto* view = new CEditorFrame(lines, owner, title, nullptr, QString(), CEditorFrame::Style::CommentView);
            // The view keeps the case the comments are typed in, and its status bar is switched.
            if (view->GetEditPane() != nullptr)
                view->GetEditPane()->allUpper = false;
            view->onCommand(shell::ved::StatusBar);
            return view;
        });
}

}  // namespace zolva::editor
