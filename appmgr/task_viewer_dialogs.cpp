// The Task Viewer's dialogs, each replaceable by a hook.
#include "appmgr/task_viewer_dialogs.h"
#include "appmgr/appmgr_ids.h"

#include "appmgr/task_viewer_strings.h"
#include "shell/common_dialogs.h"
#include "shell/form_tool.h"
#include "shell/shell_strings.h"

#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

#include <QDir>

#include <utility>

namespace zolva::appmgr {

namespace tv = taskviewer;
namespace ui = zolva::ui;

namespace {
// Asks the user for run parameters, for a form and for a Save As path through modal dialogs. Two
// function-local statics hold replacement callbacks for the parameters and the Save As path; a
// callback that is set answers in place of the dialog, and its result goes back to the caller
// unchanged. ChooseForm consults no callback and shows its dialog.
tv::ParameterPrompt& parameterPrompt()
{
    static tv::ParameterPrompt prompt;
    return prompt;
}

tv::SaveAsChooser& saveAsChooser()
{
    static tv::SaveAsChooser chooser;
    return chooser;
}

constexpr unsigned kPromptTemplate = shell::dlg::PromptTemplate;
constexpr std::uint32_t kRunPromptHelp = 0x80045040;
constexpr unsigned kFormChooserTemplate = 7666;
}  // namespace

// Hands back the callback that was in place, so that a caller can set it again when done. A
// callback that tests false brings the built-in dialog back.
tv::ParameterPrompt tv::setParameterPrompt(ParameterPrompt prompt)
{
    return std::exchange(parameterPrompt(), std::move(prompt));
}

tv::SaveAsChooser tv::setSaveAsChooser(SaveAsChooser chooser)
{
    return std::exchange(saveAsChooser(), std::move(chooser));
}

std::optional<QString> tv::AskRunParameters(QWidget* parent)
{
    if (parameterPrompt())
        return parameterPrompt()(parent);
    // The dialog gets the address of this string, so it is declared first and outlives the dialog.
    QString result;
    shell::CPromptDialog dialog(kPromptTemplate, parent, kRunPromptHelp, &result,
                                viewerText(appmgr::str::ArgumentsForProcedure),
                                viewerText(appmgr::str::RunApplication));
    // Cancel gives nullopt, which differs from an accepted empty string: the latter means a run
    // without parameters.
    if (dialog.DoModal() != ui::IDOK)
        return std::nullopt;
    return result;
}

std::optional<tv::ChosenForm> tv::ChooseForm(QWidget* parent, const QString& applicationFile)
{
    shell::CFormChooserDialog dialog(kFormChooserTemplate, viewerText(appmgr::str::ChooseForm), parent, applicationFile,
                                     QStringLiteral("*.frm"), QString());
    if (dialog.DoModal() != ui::IDOK)
        return std::nullopt;
    return ChosenForm{dialog.GetFormName(), dialog.GetFormFile()};
}

QString tv::ChooseSaveAsFile(QWidget* parent)
{
    if (saveAsChooser())
        return saveAsChooser()(parent);
    // Browsing starts in the process's current directory, not in the application's.
    return ui::chooseFilePath(parent, viewerText(str::SaveAsCaption), QDir::currentPath(),
                              shell::dialogFilter(QStringLiteral("Zolexec Files(*.ZEX)|*.zex|")), true);
}

}  // namespace zolva::appmgr
