// The data description tools' makers, set in the frame's tool registry.
#include "datatools/datatools_tools.h"

#include "datatools/browser/browse_tool.h"
#include "datatools/file_choosers.h"
#include "datatools/filetool/file_tool_frame.h"
#include "shell/shell_ids.h"
#include "shell/tool_launchers.h"

#include "platform/engineif/czolva.h"

namespace zolva::datatools {

namespace {
// The caption of the data description chooser of a new report.
constexpr int kDataDescriptionCaption = 20568;
}  // namespace

// Only hands callbacks and makers to the shell, so no dialog or tool is built until the shell
// calls one. Each chooser keeps its dialog on the stack and must copy the name into the answer
// before it returns.
void RegisterDataTools()
{
    shell::setDataDescriptionChooser([](const QString& applicationName) {
        CMasterTypeListDlg dialog(applicationName, engineif::GETRESSTRING(kDataDescriptionCaption),
                                  kDataDescriptionTemplate);
        shell::ChooserAnswer answer;
        answer.result = dialog.DoModal();
        // DoModal gives 1 for OK and 2 for Assist, and the name is taken for both; after 0 for
        // Cancel it is left unset.
        if (answer.result == 1 || answer.result == 2)
            answer.name = dialog.GetResult();
        return answer;
    });
    shell::setNewMasterChooser([](const QString& ownerPath) {
        CNewMasterPickDlg dialog(ownerPath, engineif::GETRESSTRING(shell::str::NewDataDescription),
                                 kNewMasterPickTemplate);
        shell::ChooserAnswer answer;
        answer.result = dialog.DoModal();
        // There is no Assist here, so only 1 fills the answer, and the suffix goes with the name.
        if (answer.result == 1) {
            answer.name = dialog.GetResult();
            answer.suffix = dialog.GetSuffix();
        }
        return answer;
    });
    shell::setToolMaker(shell::LaunchedTool::DataBrowser, MakeDataBrowser);
    shell::setToolMaker(shell::LaunchedTool::FileTool, MakeFileTool);
}

}  // namespace zolva::datatools
