// The help window that stands in for WinHelp: it opens the help file that
// ZOLHELP leads to at a context, and says plainly when there is no help file.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace zolva::ui {

// The WinHelp commands the system uses, with their Windows numbers.
inline constexpr unsigned HELP_CONTEXT = 0x0001;
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_INDEX = 0x0003;
inline constexpr unsigned HELP_CONTENTS = 0x0003;
inline constexpr unsigned HELP_HELPONHELP = 0x0004;
inline constexpr unsigned HELP_KEY = 0x0101;
inline constexpr unsigned HELP_PARTIALKEY = 0x0105;

// The shell's help file.
inline constexpr const char* kShellHelpFile = "ZOLSHELL.HLP";

// Expands "%NAME%" references in a text; answers an empty text when a
// reference has no value. The shell passes the engine's expansion; the default
// reads this process's environment.
using EnvironmentExpander = std::function<QString(const QString&)>;
QString expandEnvironment(const QString& text);

// The scan under both expansions (this one and the engine interface's): each
// "%NAME%" of text is replaced by value(NAME); a "%" without its closing "%"
// stays as it is. None as soon as value answers none for a reference.
using ReferenceValue = std::function<std::optional<QString>(const QString& name)>;
std::optional<QString> replaceReferences(const QString& text, const ReferenceValue& value);

// The help file the shell uses: the directories of the ZOLHELP key of section
// MISC of ZAVIZE.INI (a value "%NAME%" is expanded; an empty value, or one
// whose expansion is empty, falls back to the ZOLHELP variable), separated by
// ";", each tried with fileName appended ("/" or "\" is added after an entry
// that ends in neither, nor in ":"); the first that exists is answered. When
// none exists, the candidate of the last entry is answered (fileName alone for
// an empty list), so the caller can say which file is missing.
QString findHelpFile(const QString& fileName = QString::fromLatin1(kShellHelpFile),
                     const EnvironmentExpander& expand = expandEnvironment);

// The top-level read-only window that shows a help file at a topic. The .HLP
// files of the original are not read here: the window names the file and the
// context asked for and shows the file's text when it is a text file. When the
// file does not exist it says so and names the file it looked for.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Shows the file at the request (a HELP_ command and its data, or the
    // key word of HELP_KEY and HELP_PARTIALKEY).
    void showTopic(const QString& helpFile, unsigned command, std::uint32_t data,
                   const QString& key = {});

    const QString& helpFile() const { return helpFile_; }
    bool hasHelpFile() const { return hasFile_; }
    // The sentence at the top of the window (file and topic, or no help file).
    QString statusText() const;
    // The file's text as shown below it (empty without a file).
    QString bodyText() const;

private:
    QLabel* status_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QString helpFile_;
    bool hasFile_ = false;
};

// WinHelp: HELP_QUIT closes the help window; every other command opens (or
// raises) the one help window at that request. An empty helpFile means the
// shell's help file (findHelpFile()). The owner is the window that asks (the
// main frame); it only places the window. Answers false for a command this
// window does not know, true otherwise: a missing file is said in the window.
bool winHelp(QWidget* owner, const QString& helpFile, unsigned command, std::uint32_t data);
// HELP_KEY and HELP_PARTIALKEY with the word to look up.
bool winHelp(QWidget* owner, const QString& helpFile, unsigned command, const QString& key);

// HELP_CONTEXT at that context: what F1 and the help contexts lead to.
void showHelp(unsigned context, const QString& helpFile = {});

// The open help window, or null.
HelpWindow* helpWindow();
// The last request made (for tests): its context or data, command and file.
unsigned lastHelpContext();
unsigned lastHelpCommand();
QString lastHelpFile();

}  // namespace zolva::ui
