// Reading the engine's shell command lines: words, verbs and the text that
// follows a verb.
#include "shell/shell_command.h"

#include "shell/shell_ids.h"

#include <utility>

namespace zolva::shell {

namespace {

using Kind = ShellCommand::Kind;

// Only the case is ignored; the whole word must match, so "SHOWN" is not SHOW. An empty word
// matches no verb, which lets callers pass what wordAt gives for a missing word.
bool sameWord(const QString& word, const char* verb)
{
    return word.compare(QLatin1String(verb), Qt::CaseInsensitive) == 0;
}

// The text after a verb: it starts at the first occurrence of the verb in the
// line, whatever its case, one separator past its end.
QString textAfter(const QString& line, const QString& verb)
{
    // For "SHELL TITLE My Report" and TITLE, at is 6 and start is 6 + 5 + 1 = 12, giving "My
    // Report". Exactly one character is skipped, so a second blank stays at the front of the text.
    // A line that ends with the verb puts start past the end and gives an empty string.
    const qsizetype at = line.indexOf(verb, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype start = at + verb.size() + 1;
    return start < line.size() ? line.mid(start) : QString();
}

// An index past the end gives an empty string, so callers can ask for optional words without
// checking the count. The index must not be negative.
QString wordAt(const QStringList& words, qsizetype index)
{
    return index < words.size() ? words[index] : QString();
}

// The result has exactly count entries, padded with empty strings, so the receiver can index all
// of them even when the line was short.
QStringList wordsFrom(const QStringList& words, qsizetype first, qsizetype count)
{
    QStringList taken;
    for (qsizetype i = 0; i < count; ++i)
        taken.push_back(wordAt(words, first + i));
    return taken;
}

ShellCommand unrecognised()
{
    return {};
}

// A line whose next count words go to their owner; without the first of them
// the line is not accepted.
ShellCommand passedOn(Kind kind, const QStringList& words, qsizetype count)
{
    ShellCommand command;
    command.words = wordsFrom(words, 1, count);
    // front() needs at least one entry, so count must be 1 or more. The kind is set only after
    // this test.
    if (command.words.front().isEmpty())
        return unrecognised();
    command.kind = kind;
    return command;
}

// verbIndex is 1 after SHELL and 0 when the line itself starts with SHOW or STATBAR, so "SHOW MAX"
// and "SHELL SHOW MAX" give the same result. A bare "SHELL" yields an empty verb, which falls
// through every test to unrecognised.
ShellCommand shellVerb(const QString& line, const QStringList& words, qsizetype verbIndex)
{
    const QString verb = wordAt(words, verbIndex);
    ShellCommand command;
    if (sameWord(verb, "SHOW")) {
        // A missing mode word is refused here, while an unknown one, such as the lower-case "max",
        // is accepted as Nothing.
        if (verbIndex + 1 >= words.size())
            return unrecognised();
        const QString mode = words[verbIndex + 1];
        command.kind = Kind::Show;
        if (mode == QLatin1String("MIN"))
            command.showCommand = SW_SHOWMINNOACTIVE;
        else if (mode == QLatin1String("MAX"))
            command.showCommand = SW_SHOWMAXIMIZED;
        else if (mode == QLatin1String("NORMAL"))
            command.showCommand = SW_SHOWNORMAL;
        else
            command.kind = Kind::Nothing;
        return command;
    }
    if (sameWord(verb, "STATBAR")) {
        command.kind = Kind::StatBar;
        // The text is cut from the raw line and not rebuilt from words, because splitting would
        // lose its commas and repeated blanks.
        command.text = textAfter(line, verb);
        return command;
    }
    // The other verbs come only after SHELL.
    if (verbIndex == 0)
        return unrecognised();
    if (sameWord(verb, "TITLE")) {
        command.kind = Kind::Title;
        QString text = textAfter(line, verb);
        qsizetype end = text.size();
        // Only blanks are cut, not tabs or line ends. "Sales  " goes from end 7 to 5; a text of
        // nothing but blanks stops at 0 and becomes empty.
        while (end > 0 && text[end - 1] == QLatin1Char(' '))
            --end;
        text.truncate(end);
        command.text = text;
        return command;
    }
    if (sameWord(verb, "SHUTDOWN")) {
        command.kind = Kind::Shutdown;
        return command;
    }
    if (sameWord(verb, "TERMINATE")) {
        command.kind = Kind::Terminate;
        return command;
    }
    if (sameWord(verb, "VIEW")) {
        // Unlike SHOW, a missing or unknown mode makes the whole line unrecognised.
        const QString mode = wordAt(words, verbIndex + 1);
        command.kind = Kind::View;
        if (mode == QLatin1String("ADHOC"))
            command.viewCommand = cmd::ViewAdhoc;
        else if (mode == QLatin1String("APPLICATION"))
            command.viewCommand = cmd::ViewApplication;
        else
            return unrecognised();
        return command;
    }
    return unrecognised();
}

// Every line that gets here is accepted as Kind::Output. An unknown or missing action only leaves
// outputAction at Other, so the receiver has to handle that value.
ShellCommand outputVerb(const QString& line, const QStringList& words)
{
    ShellCommand command;
    command.kind = Kind::Output;
    const QString action = wordAt(words, 1);
    if (action == QLatin1String("WRITE")) {
        command.outputAction = ShellCommand::OutputAction::Write;
        command.text = textAfter(line, action);
    } else if (action == QLatin1String("CLEAR")) {
        command.outputAction = ShellCommand::OutputAction::Clear;
    } else if (action == QLatin1String("SHOW")) {
        command.outputAction = ShellCommand::OutputAction::Show;
        // With no known mode word showCommand keeps its 0. MIN here is SW_SHOWMINIMIZED, not the
        // SW_SHOWMINNOACTIVE used for the main frame.
        const QString mode = wordAt(words, 2);
        if (mode == QLatin1String("NORMAL"))
            command.showCommand = SW_SHOWNORMAL;
        else if (mode == QLatin1String("MIN"))
            command.showCommand = SW_SHOWMINIMIZED;
        else if (mode == QLatin1String("MAX"))
            command.showCommand = SW_SHOWMAXIMIZED;
    } else if (action == QLatin1String("CLOSE")) {
        command.outputAction = ShellCommand::OutputAction::Close;
    }
    return command;
}

}  // namespace

bool isShellSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
           c == QLatin1Char('\r');
}

QStringList splitShellWords(const QString& line)
{
    QStringList words;
    QString word;
    for (const QChar c : line) {
        if (isShellSeparator(c)) {
            // A run of separators ends one word only, so "SHOW, MAX" gives two words and no empty
            // one between them.
            if (!word.isEmpty())
                words.push_back(std::exchange(word, {}));
        } else {
            word.push_back(c);
        }
    }
    // The last word has no separator after it to push it.
    if (!word.isEmpty())
        words.push_back(word);
    return words;
}

// The first word picks the reader: shellVerb, passedOn or outputVerb. Lines that are empty or hold
// only separators have no first word and must be turned away before front() is called.
ShellCommand parseShellCommand(const QString& line)
{
    const QStringList words = splitShellWords(line);
    if (words.isEmpty())
        return unrecognised();
    const QString& first = words.front();
    if (sameWord(first, "SHELL"))
        return shellVerb(line, words, 1);
    if (sameWord(first, "SHOW") || sameWord(first, "STATBAR"))
        return shellVerb(line, words, 0);
    if (sameWord(first, "WORKBENCH"))
        return passedOn(Kind::Workbench, words, 4);
    if (sameWord(first, "APPLICATION"))
        return passedOn(Kind::Application, words, 3);
    if (sameWord(first, "OUTPUT") || sameWord(first, "INPUT"))
        return outputVerb(line, words);
    return unrecognised();
}

}  // namespace zolva::shell
