// The workbench's help window: it opens the help file that ZOLHELP leads to,
// or the one shipped with the program, at a context.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTextBrowser;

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

// Where the help files shipped with the program are compiled in: the help
// file NAME is the resource kBuiltInHelp + name in lower case.
inline constexpr const char* kBuiltInHelp = ":/zolva/help/";

// The help file the shell uses: the directories of the ZOLHELP key of section
// MISC of ZAVIZE.INI (a value "%NAME%" is expanded; an empty value, or one
// whose expansion is empty, falls back to the ZOLHELP variable), separated by
// ";", each tried with fileName appended ("/" or "\" is added after an entry
// that ends in neither, nor in ":"); the first that exists is answered. When
// none exists, the copy shipped with the program (kBuiltInHelp) is answered;
// without one, the candidate of the last entry (fileName alone for an empty
// list), so the caller can say which file is missing.
QString findHelpFile(const QString& fileName = QString::fromLatin1(kShellHelpFile),
                     const EnvironmentExpander& expand = expandEnvironment);

// The top-level read-only window that shows a help file (help_file.h) at a
// topic: the topic of the context asked for, the contents for a context no
// topic claims. Links go to other topics; Back goes to the one before;
// Escape closes the window. A file that is missing or cannot be read is said
// plainly, naming the file.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Shows the file at the request (a HELP_ command and its data, or the
    // key word of HELP_KEY and HELP_PARTIALKEY).
    void showTopic(const QString& helpFile, unsigned command, std::uint32_t data, const QString& key = {});
    // Shows a topic of the file shown, by name; false when there is none.
    bool showNamedTopic(const QString& name);
    // The topic shown before the current one, if any.
    void back();
    // Puts a sentence in front of what the line above the topic says.
    void addNote(const QString& note);
    // Puts the window beside the owner's window (right of it, else left of
    // it). Without room there: beside a dialog narrower, else above or below
    // it, so that the dialog stays uncovered; beside the main window at the
    // screen's right edge below its menu bar. A modal dialog that asks for
    // help has the window beside it.
    void placeBeside(const QWidget* owner);

    const QString& helpFile() const { return helpFile_; }
    bool hasHelpFile() const { return hasFile_; }
    // The sentence above the topic: empty, or what went wrong (no file, a
    // file that cannot be read, no topic for a word).
    QString statusText() const;
    // The shown topic as plain text: its title, then its text.
    QString bodyText() const;
    // The shown topic's name and title; empty when none is shown.
    QString topicName() const { return topicName_; }
    QString topicTitle() const;

private:
    void showFileTopic(const QString& name, bool remember);
    void setStatus(const QString& text);

    struct Content;
    std::unique_ptr<Content> content_;
    QLabel* status_ = nullptr;
    QTextBrowser* body_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QString helpFile_;
    QString topicName_;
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
// The last request made (for tests): its context or data, command and the
// file asked for (found along ZOLHELP when named bare).
unsigned lastHelpContext();
unsigned lastHelpCommand();
QString lastHelpFile();

}  // namespace zolva::ui
