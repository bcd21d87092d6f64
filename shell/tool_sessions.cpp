// The workbench's side of the tools it opens: the save question they ask, and what happens to
// a tool's history when it closes (the post-close procedure that sends LINK and EDITOR lines,
// and DEFINE and JOIN ones in a work session, to the engine).
#include "shell/workbench.h"

#include "shell/generated_procedure.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/workbench_wnd.h"

#include "platform/ui/message_box.h"

using zolva::shell::shellText;
using namespace workbench;

// Ties a tool's save question to what happens when that tool closes, through the shared
// lastAnswer_. Confirm shows the question and stores the answer. OnToolClosed reads it, saves a
// kept history, and for some kinds has RunPostCloseProcedure write the history to a generated
// procedure and hand it to the engine. It then clears the button's tool and the answer, so Confirm
// has to come before OnToolClosed for a history to count as kept.
int CWorkbench::Confirm(std::int16_t kind, QWidget*, CShellObject* tool, unsigned boxType)
{
    int index = FindToolButton(tool);
    if (index == kNotFound)
        FindButton(Report, index);
    const QString kindName = shellText(GetToolKindStringId(kind));
    const CWorkbenchButton* button = Button(index);
    QString caption = shellText(20598) + QLatin1Char(' ') + kindName;
    QString text = shellText(20600);
    if (button != nullptr && !button->thirdText.isEmpty()) {
        caption = kindName;
        text = shellText(20597) + QLatin1Char(' ') + button->thirdText;
    }
    const int answer = zolva::ui::messageBox(text, boxType | zolva::ui::MB_ICONQUESTION, caption);
    // The raw answer is stored: 101 stays 101 here although the caller gets IDYES, which is why
    // OnToolClosed tests for both.
    lastAnswer_ = static_cast<std::int16_t>(answer);
    return answer == 101 ? zolva::ui::IDYES : answer;
}

// The index must be that of an existing button, as the pointer is used unchecked.
void CWorkbench::RunPostCloseProcedure(int index)
{
    const CWorkbenchButton* button = Button(index);
    const QStringList& history = History(button->id);
    QStringList lines;
    // A DEFINE history of "A", "B" is sent as "A CLEAR", "B"; with three lines, or with CLEAR
    // already in the first, it goes unchanged. The stored history is not altered.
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
    const zolva::shell::ProcedureFile file = zolva::shell::writeGeneratedProcedure(zolva::shell::kShellProcedureName, lines);
    // A failed write ends here, before the window is minimised or the engine's run flag changes.
    if (!file) {
        zolva::ui::messageBox(file.error, zolva::ui::MB_OK | zolva::ui::MB_ICONEXCLAMATION);
        return;
    }
    const CShellSettings* settings = shellSettings();
    if (!workSessionOpen_ && settings != nullptr && settings->GetMinOnWinZexRun() != 0 && window_ != nullptr)
        window_->window()->showMinimized();
    EngineLink& engine = engineLink();
    // With the flag at 1 the engine is given the file's path and then flag 3; with any other value
    // the file is executed directly.
    if (engine.GetRunToolFlag() == 1) {
        engine.SetRunExecName(file.path);
        engine.SetRunToolFlag(3);
    } else {
        engine.ExecuteZex(file.path, GetPath());
    }
}

bool CWorkbench::OnToolClosed(CShellObject* tool)
{
    const int index = FindToolButton(tool);
    if (index == kNotFound)
        return false;
    CWorkbenchButton* button = Button(index);
    QStringList& history = History(button->id);
    // Without an answer lastAnswer_ is 0, so the tool closes as not kept and nothing is sent to
    // the engine.
    const bool kept = lastAnswer_ == zolva::ui::IDYES || lastAnswer_ == 101;
    if (kept && !IsBlankList(history)) {
        store_->Save();
        switch (button->id) {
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
    }
    if (engineTarget_ == index && engineLink().GetRunToolFlag() != 0) {
        engineLink().SetRunToolFlag(2);
        engineTarget_ = -1;
    }
    // Closing the report or graph tool ends a work session whatever the answer was, and its
    // history is dropped even if it was just saved.
    if (workSessionOpen_ && (button->id == Report || button->id == Graph)) {
        workSessionOpen_ = false;
        reparsePending_ = false;
        SetName(savedName_);
        ResetButtons();
        history.clear();
        store_->Save();
    }
    static constexpr int emptiedWhenNew[] = {Define, Graph, Filedef, Join, Set, Use, Let, Editor};
    // A history of one empty line is emptied for these kinds; Report and Link keep theirs.
    if (history.size() == 1 && history[0].isEmpty() &&
        std::find(std::begin(emptiedWhenNew), std::end(emptiedWhenNew), button->id) != std::end(emptiedWhenNew))
        history.clear();
    button->openTool = nullptr;
    button->thirdText.clear();
    // Reset so that this answer cannot count for the next tool that closes.
    lastAnswer_ = 0;
    if (!closing_) {
        ShowOpenPicture(index, false);
        store_->Save();
    }
    return true;
}
