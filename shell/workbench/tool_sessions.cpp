// The workbench's side of the tools it opens: the save question they ask, and what happens to
// a tool's history when it closes (the post-close procedure that sends LINK and EDITOR lines,
// and DEFINE and JOIN ones in a work session, to the engine).
#include "shell/workbench/workbench.h"
#include "shell/shell_ids.h"

#include "shell/common_dialogs.h"
#include "shell/form_tool.h"
#include "shell/generated_procedure.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/text_file.h"
#include "shell/workbench/workbench_wnd.h"

#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"

#include <QFileInfo>

#include <algorithm>

namespace zolva::workbench {

using shell::shellText;

int CWorkbench::Confirm(std::int16_t kind, QWidget*, shell::CShellObject* tool, unsigned boxType)
{
    namespace ui = zolva::ui;
    int index = FindToolButton(tool);
    if (index == kNotFound && !FindButton(Report, index))
        index = kNotFound;
    const QString kindName = shellText(shell::GetToolKindStringId(kind));
    const CWorkbenchButton* button = index == kNotFound ? nullptr : Button(index);
    QString caption = shellText(shell::str::RunCaption) + QLatin1Char(' ') + kindName;
    QString text = shellText(shell::str::KeepChangesQuestion);
    int answer = 0;
    if (button != nullptr && (kind == shell::toolkind::ReportPainter || kind == shell::toolkind::Graph) &&
        button->thirdText.isEmpty() && !workSessionOpen_) {
        // A report or graph not saved anywhere yet may also go to a work procedure.
        shell::CSaveSessionDlg dialog(shell::dlg::SaveSessionTemplate, window_, caption);
        answer = dialog.DoModal();
    } else {
        if (button != nullptr && !button->thirdText.isEmpty()) {
            caption = kindName;
            text = shellText(shell::str::SaveChangesQuestion) + QLatin1Char(' ') + button->thirdText;
        }
        answer = ui::messageBox(text, boxType | ui::MB_ICONQUESTION, caption);
    }
    lastAnswer_ = static_cast<std::int16_t>(answer);
    return answer == shell::dlg::SaveToFileButton ? ui::IDYES : answer;
}

bool CWorkbench::AskFileName(shell::CShellObject* tool, QString& name)
{
    if (FindToolButton(tool) == kNotFound)
        return false;
    QString answer;
    shell::CPromptDialog prompt(shell::dlg::PromptTemplate, window_, 0, &answer, QStringLiteral("File Save"),
                                QStringLiteral("Enter eight character file name."), 8);
    if (prompt.DoModal() != zolva::ui::IDOK)
        return false;
    // The file-name part: no drive, no folder, no extension.
    QString part = answer.trimmed();
    if (part.size() >= 2 && part[1] == QLatin1Char(':'))
        part = part.mid(2);
    part = part.mid(std::max(part.lastIndexOf(QLatin1Char('/')), part.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (const qsizetype dot = part.indexOf(QLatin1Char('.')); dot >= 0)
        part.truncate(dot);
    if (part.isEmpty())
        return false;
    name = part.toUpper();
    return true;
}

bool CWorkbench::SaveAs(shell::CShellObject* tool, QString& path)
{
    const int index = FindToolButton(tool);
    if (index == kNotFound)
        return false;
    if (const CWorkbenchButton* button = Button(index); !button->thirdText.isEmpty()) {
        path = button->thirdText;
        return workSessionOpen_ || CreateToolProcedure(path, false);
    }
    for (;;) {
        QString name;
        if (!AskFileName(tool, name))
            return false;
        if (CreateToolProcedure(name, true)) {
            path = name;
            return true;
        }
        // A replacement refused (or a file that could not be made): another name.
    }
}

bool CWorkbench::CreateToolProcedure(QString& path, bool ask)
{
    namespace ui = zolva::ui;
    // File names stay as the user gave them: on Linux they are not in a DOS character set.
    const QString name = path + QStringLiteral(".zex");
    // Without a current application the procedure goes to the session's, made when it is
    // first needed.
    QString applicationFile = GetPath();
    if (applicationFile.isEmpty())
        applicationFile = shell::CToolDocument::GetPath();
    zolva::engineif::CZOLAPP application(applicationFile, 1);
    QString full;
    application.GETFQTASKNAME(name, full);
    if (full.isEmpty()) {
        // A new procedure: in the application's folder for new ones, unless the name says where.
        if (QFileInfo(name).isAbsolute()) {
            full = name;
        } else {
            application.GETTASKWRITEPATH(full);
            full += name;
        }
    } else if (ask &&
               ui::messageBox(shellText(shell::str::ReplaceInApplicationQuestion)
                                  .arg(QFileInfo(name).fileName(), QFileInfo(applicationFile).fileName()),
                              ui::MB_YESNO | ui::MB_ICONQUESTION, shellText(shell::str::RunCaption)) != ui::IDYES) {
        return false;
    }
    const QString error = shell::WriteTextLines(full, {QStringLiteral("-* ") + full});
    if (!error.isEmpty()) {
        // A procedure that cannot be made is said, and the application is left as it was.
        ui::messageBox(error, ui::MB_OK | ui::MB_ICONEXCLAMATION, shellText(shell::str::RunCaption));
        return false;
    }
    if (application.ADDTASK(name) != 0) {
        application.SAVE();
        shell::CShellServices().AddFileToAppViewers(QFileInfo(applicationFile).fileName(), name);
    }
    path = full;
    return true;
}

void CWorkbench::RunPostCloseProcedure(int index)
{
    const CWorkbenchButton* button = Button(index);
    const QStringList& history = History(button->id);
    QStringList lines;
    for (int i = 0; i < history.size(); ++i) {
        // A DEFINE request of two lines replaces the engine's computed fields.
        if (i == 0 && button->id == Define && history.size() == 2 && !history[0].contains(QLatin1String("CLEAR")))
            lines.append(history[0] + QStringLiteral(" CLEAR"));
        else
            lines.append(history[i]);
    }
    // A join clears the computed fields: the DEFINE request goes again.
    if (button->id == Join)
        lines.append(History(Define));
    if (workSessionOpen_ && (button->id == Define || button->id == Join))
        lines.append(QStringLiteral("ZOLSHELL WORKBENCH REPARSE"));
    const shell::ProcedureFile file = shell::writeGeneratedProcedure(shell::kShellProcedureName, lines);
    if (!file) {
        zolva::ui::messageBox(file.error, zolva::ui::MB_OK | zolva::ui::MB_ICONEXCLAMATION);
        return;
    }
    const shell::CShellSettings* settings = shell::shellSettings();
    if (!workSessionOpen_ && settings != nullptr && settings->GetMinOnWinZexRun() != 0 && window_ != nullptr)
        window_->window()->showMinimized();
    EngineLink& engine = engineLink();
    if (engine.GetRunToolFlag() == 1) {
        engine.SetRunExecName(file.path);
        engine.SetRunToolFlag(3);
    } else {
        engine.ExecuteZex(file.path, GetPath());
    }
}

bool CWorkbench::ChooseForm(QStringList& history)
{
    namespace ui = zolva::ui;
    if (engineLink().GetBusyFlag()) {
        ui::messageBox(shellText(shell::str::EngineBusy), ui::MB_OK | ui::MB_ICONSTOP,
                       shellText(shell::str::ToolsCaption));
        return false;
    }
    QString formName;
    QString formFile = QStringLiteral("*.frm");
    int title = shell::str::NewFormCaption;
    if (!shell::IsBlankList(history)) {
        // "-WINFORM name IN file": the name between "FORM " and " IN ", the file after it.
        const QString& line = history.front();
        const qsizetype form = line.indexOf(QLatin1String("FORM "));
        const qsizetype in = line.indexOf(QLatin1String(" IN "), form < 0 ? 0 : form);
        if (form >= 0)
            formName = line.mid(form + 5, in < 0 ? -1 : in - form - 5).trimmed();
        formFile = in < 0 ? QString() : line.mid(in + 4).trimmed();
        title = shell::str::OpenFormCaption;
    }
    shell::CFormChooserDialog chooser(shell::dlg::FormChooserTemplate, shellText(title), window_, GetPath(), formFile,
                                      formName);
    if (chooser.DoModal() != ui::IDOK)
        return false;
    const QString line =
        QStringLiteral("-WINFORM ") + chooser.GetFormName() + QStringLiteral(" IN ") + chooser.GetFormFile();
    if (history.isEmpty())
        history.append(line);
    else
        history.front() = line;
    return true;
}

void CWorkbench::TakeHistoryBack(CWorkbenchButton* button, QStringList& history)
{
    const std::int16_t kind = button->openTool->GetKind();
    if (kind == shell::toolkind::FileTool) {
        // The file tool edited the lines of its file: they go back to it, and the history
        // keeps the file's name.
        const QString file = GetFileName();
        if (file.isEmpty())
            return;
        if (const QString error = shell::WriteTextLines(file, history); !error.isEmpty())
            zolva::ui::messageBox(error, zolva::ui::MB_OK | zolva::ui::MB_ICONEXCLAMATION,
                                  shellText(shell::str::SaveHistoryCaption));
        history = QStringList{file};
    } else if (kind == shell::toolkind::TaskViewer || kind == shell::toolkind::TextEditor ||
               kind == shell::toolkind::HostLink) {
        // These tools keep the lines in the file form they were handed: back to text.
        shell::StringArrayOemToAnsi(history);
    } else if ((kind >= shell::toolkind::NotSet && kind <= 20) || kind > shell::toolkind::DataBrowser) {
        zolva::ui::messageBox(QStringLiteral("c\\czolmenu"), zolva::ui::MB_OK, shellText(shell::str::ToolCaption));
    }
    // The other tools gave their lines back as text, as the history holds them.
}

bool CWorkbench::KeepClosedRequest(int index, CWorkbenchButton* button)
{
    shell::CShellObject* tool = button->openTool;
    switch (button->id) {
        case Report:
        case Graph:
            if (workSessionOpen_) {
                if (!tool->Save())
                    return false;
                // The settings went into the saved request: their tools close, their histories go.
                for (int i = 0; i < buttons_.GetSize(); ++i) {
                    CWorkbenchButton* other = Button(i);
                    if (other == nullptr || other->kind != ToolButton ||
                        (other->id != Define && other->id != Filedef && other->id != Join && other->id != Set &&
                         other->id != Use))
                        continue;
                    if (shell::CShellObject* open = other->openTool) {
                        open->Close();
                        // A tool that closed without reporting back is forgotten all the same.
                        if (other->openTool == open) {
                            other->openTool = nullptr;
                            other->thirdText.clear();
                            ShowOpenPicture(i, false);
                        }
                    }
                    History(other->id).clear();
                    store_->Save();
                }
            } else if (button->thirdText.isEmpty()) {
                if (lastAnswer_ == shell::dlg::SaveToFileButton && !SaveWork(button->id))
                    return false;
            } else if (lastAnswer_ == zolva::ui::IDYES) {
                tool->Save();
            }
            break;
        case Define:
        case Join:
            if (workSessionOpen_) {
                settingsChanged_ = true;
                RunPostCloseProcedure(index);
            }
            break;
        case Filedef:
        case Set:
        case Use:
            if (workSessionOpen_)
                settingsChanged_ = true;
            break;
        case Link:
        case Editor:
            RunPostCloseProcedure(index);
            break;
        default:
            break;
    }
    return true;
}

bool CWorkbench::OnToolClosed(shell::CShellObject* tool)
{
    const int index = FindToolButton(tool);
    if (index == kNotFound)
        return false;
    CWorkbenchButton* button = Button(index);
    QStringList& history = History(button->id);
    TakeHistoryBack(button, history);
    const bool kept = lastAnswer_ == zolva::ui::IDYES || lastAnswer_ == shell::dlg::SaveToFileButton;
    if (kept && !shell::IsBlankList(history)) {
        store_->Save();
        if (!KeepClosedRequest(index, button))
            return false;
    }
    if (engineTarget_ == index && engineLink().GetRunToolFlag() != 0) {
        engineLink().SetRunToolFlag(2);
        engineTarget_ = -1;
    }
    if (workSessionOpen_ && (button->id == Report || button->id == Graph)) {
        workSessionOpen_ = false;
        reparsePending_ = false;
        SetName(savedName_);
        ResetButtons();
        history.clear();
        store_->Save();
    }
    static constexpr int emptiedWhenNew[] = {Define, Graph, Filedef, Join, Set, Use, Let, Editor};
    if (history.size() == 1 && history[0].isEmpty() &&
        std::find(std::begin(emptiedWhenNew), std::end(emptiedWhenNew), button->id) != std::end(emptiedWhenNew))
        history.clear();
    button->openTool = nullptr;
    button->thirdText.clear();
    lastAnswer_ = 0;
    if (!closing_) {
        ShowOpenPicture(index, false);
        store_->Save();
    }
    return true;
}

}  // namespace zolva::workbench
