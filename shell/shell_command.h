// The shell command lines the engine sends to the main frame, read into what
// they ask for: the frame's interpreter carries the result out.
#pragma once

#include <QString>
#include <QStringList>

namespace zolva::shell {

// What one command line asks for.
struct ShellCommand {
    enum class Kind {
        Unrecognised,  // the box for an unrecognised command
        Nothing,       // accepted, and nothing to do (SHOW with an unknown mode word)
        Show,          // the main frame with showCommand
        StatBar,       // text becomes the status bar message
        Title,         // text (trailing blanks cut) becomes the caption
        Shutdown,      // delete the manager and toolbar unasked, destroy the frame
        Terminate,     // the frame's close sequence
        View,          // viewCommand goes to the Application Manager
        Workbench,     // words (four) go to the workbench toolbar's verbs
        Application,   // words (three) go to the Application Manager
        Output,        // an Output window action
    };
    enum class OutputAction { Write, Clear, Show, Close, Other };

    Kind kind = Kind::Unrecognised;
    int showCommand = 0;  // Show: SW_ number; Output Show: SW_ number, 0 = by the window's state
    QString text;         // StatBar, Title, Output Write
    int viewCommand = 0;  // View: the Application Manager's menu command
    QStringList words;    // Workbench (four) and Application (three); missing ones empty
    OutputAction outputAction = OutputAction::Other;
};

// True for the five separators between the words of a command line: blank,
// comma, line feed, tab and carriage return.
bool isShellSeparator(QChar c);

// The words of a line, in order.
QStringList splitShellWords(const QString& line);

// Reads one command line. Verbs are found whatever their case; mode and
// action words only in upper case.
ShellCommand parseShellCommand(const QString& line);

}  // namespace zolva::shell
