// The tool libraries the program is built with, registered with the frame.
#include "shell/workbench/workbench_tools.h"

#include "appmgr/appmgr_tools.h"
#include "datatools/datatools_tools.h"
#include "deploy/deploy_tools.h"
#include "datatools/file_choosers.h"
#include "editor/editor_tools.h"
#include "painter/painter_window.h"
#include "platform/engineif/czolva.h"
#include "request/define_dlg.h"
#include "request/request_tools.h"
#include "tools/tools_registration.h"
#include "tools/where_assistant.h"

namespace zolva::workbench {

void RegisterWorkbenchTools()
{
    editor::RegisterEditorTools();
    datatools::RegisterDataTools();
    appmgr::RegisterAppManagerTools();
    tools::RegisterCommandTools();
    request::RegisterRequestTools();
    deploy::RegisterDeployTools();
    painter::RegisterPainterTools();
    // A new request in the painter asks for its data description in the File Description chooser.
    painter::SetFileDescriptionChooser([](QWidget*, const QString& application) -> std::optional<QString> {
        datatools::CFileDescPickerDlg dialog(application, engineif::GETRESSTRING(20568), 10032);
        if (dialog.DoModal() != 1 || dialog.GetResult().isEmpty())
            return std::nullopt;
        return dialog.GetResult();
    });
    // The Application Manager opens the packager, which stands above it.
    appmgr::setPackagerOpener(deploy::OpenApplicationPackager);
    // The Define dialog's Assist opens the command tools' expression builder and expression list.
    request::setExpressionAssist(
        {[](QWidget* parent, shell::CFileFieldList* fields, QString* expression, std::uint32_t helpContext) {
             tools::CExprBuilderDlg builder(tools::whereids::FullBuilder, parent, fields, expression, QStringList(),
                                            helpContext, 1);
             return builder.DoModal();
         },
         [](QWidget* parent, shell::CFileFieldList* fields, QString* expression) {
             tools::CExprListDlg list(tools::whereids::ExpressionList, parent, fields, expression, QStringList());
             return list.DoModal();
         }});
}

}  // namespace zolva::workbench
