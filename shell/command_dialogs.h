// The dialogs the main frame runs to build a generated procedure, and its
// file choosers, behind one interface: the frame asks it, tests answer it.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace zolva::shell {

class CommandDialogs {
public:
    // What the Query Subjects dialog gives on OK.
    struct QuerySubjects {
        QString query;      // "? " and the subject word, perhaps a blank and a file's base name
        QString directory;  // the noted working directory, or empty
        QString drive;      // the noted drive line, or empty
        QString folder;     // the folder of the file queried, where the query runs; or empty
    };

    virtual ~CommandDialogs();

    // Whether the dialog of that command (Query, Import, Rebuild, Servers) is
    // part of this build. The base has Query, Import and Rebuild, and Servers when a tool
    // library set its runner.
    virtual bool hasDialog(int commandId) const;

    // Each answers the dialog's result on OK and nothing on Cancel. The base runs the Query
    // Subjects, Import and Rebuild dialogs (their Browse buttons choose through chooseFile),
    // and the Server Settings runner when one is set.
    virtual std::optional<QuerySubjects> runQuerySubjects(QWidget* parent);
    virtual std::optional<QString> runImport(QWidget* parent);
    virtual std::optional<QStringList> runRebuild(QWidget* parent);
    virtual std::optional<QStringList> runServerSettings(QWidget* parent);

    // A file-open dialog owned by parent: the chosen path, or nothing on
    // Cancel. start is the name the dialog starts with (a directory and a mask).
    virtual std::optional<QString> chooseFile(QWidget* parent, const QString& title, const QString& filter,
                                              const QString& start);
};

// The Server Settings dialog of the tool library that has it, set at start-up: the base's
// runServerSettings runs it, and the frame's Servers command is there while one is set. Answers
// the runner set before.
using ServerSettingsRunner = std::function<std::optional<QStringList>(QWidget* parent)>;
ServerSettingsRunner setServerSettingsRunner(ServerSettingsRunner runner);

}  // namespace zolva::shell
