// The verbs of the engine's "WORKBENCH" lines: RUNDONE, REPARSE, LOCK, UNLOCK and the tool
// commands (BUTTON, SAVE, LOAD, NEW, EDIT, RUN) that press and click a tool button.
#include "shell/workbench/workbench.h"
#include "shell/shell_ids.h"

#include "shell/shell_strings.h"

#include "platform/ui/message_box.h"
#include "platform/win/directories.h"

#include <QFile>

#include <fstream>
#include <sstream>

namespace zolva::workbench {

using shell::shellText;

// Carries out the command lines that the engine sends to the toolbar. ExecuteVerb first handles
// the words that need no button, then looks up the tool button by its label and changes its
// visibility, saves or loads its history, or clicks it through OnButtonClick. Apart from REPARSE,
// a command that ends without a click calls ReleaseEngine, and does so before verbBox shows a
// message. OnRunDone and Reparse share reparsePending_: a finished run drops a waiting refresh,
// while Reparse consumes it.
void CWorkbench::verbBox(int captionId, const QString& text)
{
    zolva::ui::messageBox(text, zolva::ui::MB_OK, shellText(captionId));
}

// Even an append rewrites the whole file: the old bytes are read first, WriteHistory works on that
// text, and the result replaces the file. If the old file cannot be opened, the text starts empty.
// The index must belong to a button, since Button(index) is used without a test.
bool CWorkbench::SaveHistoryVerb(int index, const QString& fileName, bool append)
{
    std::string text;
    if (append) {
        // Binary mode brings the old line ends back unchanged.
        std::ifstream old(fileName.toStdString(), std::ios::binary);
        std::ostringstream bytes;
        bytes << old.rdbuf();
        text = bytes.str();
    }
    WriteHistory(text, Button(index)->id);
    const zolva::win::PathResult written = zolva::win::writeFileReplacing(fileName.toStdString(), text);
    if (!written) {
        // A SAVE file that cannot be written is reported, so that no request is lost unseen.
        zolva::ui::messageBox(QString::fromStdString(written.error), zolva::ui::MB_OK | zolva::ui::MB_ICONEXCLAMATION,
                              shellText(shell::str::SaveHistoryCaption));
        return false;
    }
    return true;
}

void CWorkbench::ExecuteVerb(const QString& verbWord, const QString& word2, const QString& word3, const QString& word4)
{
    if (verbWord == QLatin1String("RUNDONE")) {
        // The engine is released before the tool is opened on the result.
        ReleaseEngine();
        OnRunDone();
        return;
    }
    if (verbWord == QLatin1String("REPARSE")) {
        // Set before the flag is tested, so with a run-tool flag of 0 the request stays waiting
        // for a later call of Reparse.
        reparsePending_ = true;
        if (workbench::engineLink().GetRunToolFlag() != 0)
            Reparse();
        return;
    }
    if (verbWord == QLatin1String("LOCK") || verbWord == QLatin1String("UNLOCK")) {
        locked_ = verbWord == QLatin1String("LOCK") ? 1 : 0;
        ReleaseEngine();
        return;
    }

    // The flags imitate a real click: RUN is a click with Ctrl, EDIT one with Shift, other words a
    // plain left click. NEW may still add Shift further down.
    unsigned flags = ui::MK_LBUTTON;
    if (word2 == QLatin1String("RUN"))
        flags |= ui::MK_CONTROL;
    else if (word2 == QLatin1String("EDIT"))
        flags |= ui::MK_SHIFT;
    // Kept as sent, before the aliases are replaced, because RPAINT and the Link history are
    // treated by the original word below.
    engineToolWord_ = verbWord;
    QString verb = verbWord;
    // No replacement is itself an alias, so the order of the pairs does not matter.
    for (const auto& [alias, word] : {std::pair{"TABLE", "REPORT"}, std::pair{"RPAINT", "REPORT"},
                                      std::pair{"SCRIPT", "LINK"}, std::pair{"WYD", "EDITOR"}}) {
        if (verb == QLatin1String(alias))
            verb = QLatin1String(word);
    }
    int index = -1;
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        // Hidden buttons are found as well, which BUTTON SHOW depends on. The match is exact, case
        // included.
        if (const CWorkbenchButton* button = Button(i); button != nullptr && button->label == verb) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        ReleaseEngine();
        verbBox(shell::str::WorkbenchBoxCaption, shellText(shell::str::NoToolButtonForCommand) + QStringLiteral(" \"") +
                                                     verb + QLatin1Char('"') + shellText(shell::str::FullStop));
        return;
    }
    CWorkbenchButton* button = Button(index);
    if (word2 == QLatin1String("BUTTON")) {
        const bool show = word3 == QLatin1String("SHOW");
        if (!show && word3 != QLatin1String("HIDE")) {
            ReleaseEngine();
            verbBox(shell::str::WorkbenchBoxCaption, shellText(shell::str::UnknownCommand));
            return;
        }
        if (button->visible != show) {
            button->visible = show;
            Redraw();
        }
        ReleaseEngine();
        return;
    }
    // Tested after BUTTON, so a FORM button can be shown or hidden but takes no other command.
    if (verb == QLatin1String("FORM")) {
        ReleaseEngine();
        verbBox(shell::str::WorkbenchBoxCaption, shellText(shell::str::UnknownCommand));
        return;
    }
    // Set after the BUTTON and FORM cases have returned, so those leave the earlier target alone.
    engineTarget_ = static_cast<std::int16_t>(index);
    if (word2 == QLatin1String("SAVE")) {
        if (word3.isEmpty()) {
            ReleaseEngine();
            verbBox(shell::str::SaveHistoryCaption, shellText(shell::str::NoFileNamed));
            return;
        }
        // The result is not needed: a failure has been reported by then, and the engine is
        // released either way.
        SaveHistoryVerb(index, word3, word4 == QLatin1String("APPEND"));
        ReleaseEngine();
        return;
    }
    if (word2 == QLatin1String("LOAD")) {
        if (word3.isEmpty()) {
            ReleaseEngine();
            verbBox(shell::str::LoadHistoryCaption, shellText(shell::str::NoFileNamed));
            return;
        }
        // For these two tools the history is one line naming the file. After SCRIPT LOAD X, a Link
        // button's line is "SCRIPT X".
        if (button->id == workbench::FileTool) {
            History(button->id) = QStringList{word3};
            store_->Save();
        } else if (button->id == workbench::Link) {
            History(button->id) = QStringList{engineToolWord_ + QLatin1Char(' ') + word3};
            store_->Save();
        } else {
            LoadHistory(word3, button->id);
        }
        ReleaseEngine();
        return;
    }
    // Cleared on each click command, so that a name from an earlier NEW does not reach this one.
    newReportFile_.clear();
    if (word2 == QLatin1String("NEW") && !word3.isEmpty()) {
        // RPAINT NEW SALES writes a complete request starting "TABLE FILE SALES" and clicks with
        // Shift, as EDIT does. TABLE or REPORT leaves the history alone and passes just the name
        // in newReportFile_.
        if (button->id == workbench::Report && engineToolWord_ == QLatin1String("RPAINT")) {
            History(button->id) = {QStringLiteral("TABLE FILE ") + word3, QStringLiteral("HEADING"),
                                   QStringLiteral("\"PAGE <TABPAGENO \""), QStringLiteral("ON TABLE SET PAGE-NUM OFF"),
                                   QStringLiteral("END")};
            store_->Save();
            flags |= ui::MK_SHIFT;
        } else if (button->id == workbench::Report) {
            newReportFile_ = word3;
        } else if (button->id == workbench::Define || button->id == workbench::Graph) {
            const QString head =
                button->id == workbench::Define ? QStringLiteral("DEFINE FILE ") : QStringLiteral("GRAPH FILE ");
            History(button->id) = {head + word3, QStringLiteral("END")};
            store_->Save();
            flags |= ui::MK_SHIFT;
        }
    }
    HighlightButton(index);
    OnButtonClick(flags, index);
}

// Opens the graph or report tool under workName_. The session flag and name are set before
// OpenTool and taken back if it answers 0; the two cleared flags stay cleared. Without a matching
// button nothing changes.
void CWorkbench::OnRunDone()
{
    const int toolId = graphFlag_ ? workbench::Graph : workbench::Report;
    int index = -1;
    if (!FindButton(toolId, index))
        return;
    workSessionOpen_ = true;
    reparsePending_ = false;
    savedName_ = GetName();
    settingsChanged_ = false;
    SetName(workName_);
    if (OpenTool(index, false) == 0) {
        workSessionOpen_ = false;
        SetName(savedName_);
    }
    ResetButtons();
}

void CWorkbench::Reparse()
{
    if (!reparsePending_)
        return;
    // Cleared before the loop, so several REPARSE lines waiting together cause one refresh.
    reparsePending_ = false;
    for (int i = 0; i < buttons_.GetSize(); ++i) {
        const CWorkbenchButton* button = Button(i);
        if (button != nullptr && button->kind == workbench::ToolButton && button->openTool != nullptr &&
            (button->id == workbench::Report || button->id == workbench::Graph))
            button->openTool->RefreshFields();
    }
}

}  // namespace zolva::workbench
