// The dialogs of this build behind the frame's command-dialog interface: the
// command tools' dialogs are not part of it; the file chooser is Qt's.
#include "shell/command_dialogs.h"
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
    return commandId == cmd::Servers && serverSettingsRunner() != nullptr;
}

std::optional<CommandDialogs::QuerySubjects> CommandDialogs::runQuerySubjects(QWidget*)
{
    return std::nullopt;
}

std::optional<QString> CommandDialogs::runImport(QWidget*)
{
    return std::nullopt;
}

std::optional<QStringList> CommandDialogs::runRebuild(QWidget*)
{
    return std::nullopt;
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
