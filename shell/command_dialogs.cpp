// The dialogs of this build behind the frame's command-dialog interface: Query Subjects,
// Import and Rebuild, the Server Settings runner a tool library sets; the file chooser is Qt's.
#include "shell/command_dialogs.h"
#include "shell/command_dialogs_forms.h"
#include "shell/shell_ids.h"

#include "platform/ui/file_dialog.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace zolva::shell {

namespace {

ServerSettingsRunner& serverSettingsRunner()
{
    static ServerSettingsRunner runner;
    return runner;
}

}  // namespace

ServerSettingsRunner setServerSettingsRunner(ServerSettingsRunner runner)
{
    return std::exchange(serverSettingsRunner(), std::move(runner));
}

CommandDialogs::~CommandDialogs() = default;

bool CommandDialogs::hasDialog(int commandId) const
{
    if (commandId == cmd::Query || commandId == cmd::Import || commandId == cmd::Rebuild)
        return true;
    return commandId == cmd::Servers && serverSettingsRunner() != nullptr;
}

std::optional<CommandDialogs::QuerySubjects> CommandDialogs::runQuerySubjects(QWidget* parent)
{
    QuerySubjects result;
    CQuerySubjectsDlg dialog(parent, &result, this);
    if (dialog.DoModal() != 1)
        return std::nullopt;
    return result;
}

std::optional<QString> CommandDialogs::runImport(QWidget* parent)
{
    QString command;
    CImportDlg dialog(parent, &command, this);
    if (dialog.DoModal() != 1)
        return std::nullopt;
    return command;
}

std::optional<QStringList> CommandDialogs::runRebuild(QWidget* parent)
{
    QStringList lines;
    CRebuildDlg dialog(parent, &lines, this);
    if (dialog.DoModal() != 1)
        return std::nullopt;
    return lines;
}

std::optional<QStringList> CommandDialogs::runServerSettings(QWidget* parent)
{
    if (serverSettingsRunner())
        return serverSettingsRunner()(parent);
    return std::nullopt;
}

std::optional<QString> CommandDialogs::chooseFile(QWidget* parent, const QString& title, const QString& filter,
                                                  const QString& start)
{
    // The start is a mask such as "*.ZEX" at first, then the last file chosen.
    const QFileInfo startInfo(start);
    const QString directory = start.contains(QLatin1Char('/')) ? startInfo.absolutePath() : QDir::currentPath();
    const QString chosen = ui::chooseFilePath(parent, title, directory, filter, false);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

}  // namespace zolva::shell
