// The dialogs the Application Viewer asks by default: the file choosers, the list pick and the
// one-line prompt.
#include "appmgr/app_viewer.h"

#include "datatools/file_choosers.h"
#include "shell/common_dialogs.h"

#include <QLineEdit>

namespace zolva::appmgr {

// Fills each of the six members, five with a lambda and the rename with a plain function. The
// lambdas share one pattern: build the dialog on the stack or heap, run it modally, and read the
// result only when DoModal answers 1. Any other answer becomes nullopt, so callers never see
// dialog codes. Captions given as message ids become text through ViewerText when the dialog is
// asked for, not when the set is built.
ViewerDialogs RealViewerDialogs()
{
    ViewerDialogs real;
    real.procedure = [](const QString& application, int caption, bool add) -> std::optional<ViewerDialogs::Chosen> {
        // Held through the base class so that both choosers share the DoModal and GetResult calls
        // below.
        std::unique_ptr<datatools::CProcChooserDlg> dialog;
        if (add)
            dialog = std::make_unique<datatools::CProcChooserDlg>(application, ViewerText(caption),
                                                                  datatools::kProcChooserTemplate, true);
        else
            dialog =
                std::make_unique<datatools::CNewProcDlg>(application, ViewerText(caption), datatools::kNewProcTemplate);
        if (dialog->DoModal() != 1)
            return std::nullopt;
        return ViewerDialogs::Chosen{dialog->GetResult(), {}};
    };
    real.master = [](const QString& application, int caption, bool add) -> std::optional<ViewerDialogs::Chosen> {
        if (add) {
            datatools::CMasterPickDlg dialog(application, ViewerText(caption), datatools::kMasterPickTemplate);
            if (dialog.DoModal() != 1)
                return std::nullopt;
            return ViewerDialogs::Chosen{dialog.GetResult(), {}};
        }
        datatools::CNewMasterPickDlg dialog(application, ViewerText(caption), datatools::kNewMasterPickTemplate);
        if (dialog.DoModal() != 1)
            return std::nullopt;
        // Only this branch fills the suffix, since a description that exists already needs no data
        // source type chosen.
        return ViewerDialogs::Chosen{dialog.GetResult(), dialog.GetSuffix()};
    };
    real.dataDescription = [](const QString& application, int caption) -> std::optional<QString> {
        datatools::CFileDescPickerDlg dialog(application, ViewerText(caption), datatools::kFileDescPickerTemplate);
        if (dialog.DoModal() != 1)
            return std::nullopt;
        return dialog.GetResult();
    };
    real.listPick = [](QWidget* parent, int caption, int prompt, const QStringList& names) -> std::optional<int> {
        // The dialog gets this variable's address, so it must outlive DoModal; on cancel its value
        // is dropped.
        int index = 0;
        // The prompt text goes before the caption here, the reverse of the lambda's own parameters
        // and of CPromptDialog below.
        shell::CListPickDialog dialog(shell::dlg::ListPickTemplate, parent, &names, &index, ViewerText(prompt),
                                      ViewerText(caption));
        if (dialog.DoModal() != 1)
            return std::nullopt;
        return index;
    };
    real.prompt = [](QWidget* parent, const QString& prompt, const QString& caption, const QString& initial,
                     int limit) -> std::optional<QString> {
        // A copy for the dialog to work on, because initial is const and a cancelled edit must not
        // reach the caller.
        QString result = initial;
        shell::CPromptDialog dialog(shell::dlg::PromptTemplate, parent, 0, &result, caption, prompt, limit);
        if (dialog.DoModal() != 1)
            return std::nullopt;
        return result;
    };
    real.renameDrop = RunRenameDropDialog;
    return real;
}

}  // namespace zolva::appmgr
