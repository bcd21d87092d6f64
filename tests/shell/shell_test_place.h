// A private place for each shell test: a Windows directory (ZAVIZE.INI) and a
// TEMP directory of its own; and the helpers the shell's test folders share.
#pragma once

#include "shell/command_dialogs.h"

#include "platform/ui/message_box.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

// Texts in test messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Points ZOLVA_WINDIR and TEMP into a new temporary directory for the test's
// life, and collects the message boxes shown meanwhile (answering OK).
class ShellTestPlace {
public:
    ShellTestPlace();
    ~ShellTestPlace();
    ShellTestPlace(const ShellTestPlace&) = delete;
    ShellTestPlace& operator=(const ShellTestPlace&) = delete;

    QString windowsDir() const;
    QString tempDir() const;
    // The path of ZAVIZE.INI in the Windows directory.
    QString iniPath() const;

    std::vector<zolva::ui::MessageBoxRequest> boxes;

private:
    QTemporaryDir root_;
    QByteArray oldWindir_;
    QByteArray oldTemp_;
    bool hadWindir_ = false;
    bool hadTemp_ = false;
    zolva::ui::MessageBoxHandler oldHandler_;
};

// Runs the event loop until done() answers true, ten seconds at most; answers done().
template <typename Done>
bool waitFor(Done done)
{
    return QTest::qWaitFor(done, 10000);
}

// The frame's command dialogs with a file chooser that always chooses the one file, as a user
// picking it in the dialog.
class ChooseOneFile : public zolva::shell::CommandDialogs {
public:
    explicit ChooseOneFile(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return path_;
    }

private:
    QString path_;
};
