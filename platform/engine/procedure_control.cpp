// The procedure lines of the generated load procedures: -IF ... GOTO, -GOTO and labels, DOS DEL,
// and the native database's verbs, which this engine refuses.
#include <charconv>
#include <optional>
#include <string>

#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"

namespace zolva::engine {

namespace {

std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// The next word of text, moving text past it; a ";" ends a word too.
std::string nextWord(std::string_view& text)
{
    text = skipBlanks(text);
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ';')
        ++end;
    std::string word(text.substr(0, end));
    text.remove_prefix(end);
    return word;
}

bool isLabelText(std::string_view word)
{
    if (word.empty() || word.size() > 12)
        return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#' && c != '@')
            return false;
    return std::isalpha(static_cast<unsigned char>(word.front())) != 0;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool ProcedureRunner::isControlLine(std::string_view text) const
{
    std::string_view rest = text.substr(1);
    const std::string word = upper(nextWord(rest));
    if (word == "IF" || word == "GOTO")
        return true;
    // A label: a word of its own after the minus sign, other than the dialogue commands.
    return word != "RUN" && word != "TYPE" && !text.starts_with("-*") && text.size() > 1 && text[1] != ' ' &&
           isLabelText(word) && skipBlanks(rest).empty();
}

int ProcedureRunner::runControlLine(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    std::string_view text = skipBlanks(lines[index]);
    ++index;
    std::string_view rest = text.substr(1);
    const std::string verb = upper(nextWord(rest));
    if (verb != "IF" && verb != "GOTO")
        return kRunSucceeded;  // a label
    bool jump = true;
    if (verb == "IF") {
        const auto operand = [&](const std::string& word) -> std::optional<int64_t> {
            if (upper(word) == "&RETCODE")
                return retcode_;
            int64_t value = 0;
            const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
            if (error != std::errc() || end != word.data() + word.size())
                return std::nullopt;
            return value;
        };
        const auto left = operand(nextWord(rest));
        const std::string op = upper(nextWord(rest));
        const auto right = operand(nextWord(rest));
        if (!left || !right || upper(nextWord(rest)) != "GOTO" ||
            (op != "EQ" && op != "NE" && op != "LT" && op != "LE" && op != "GT" && op != "GE")) {
            fail(msg::kDialogueNotUnderstood, text, place);
            return kRunFailed;
        }
        jump = op == "EQ"   ? *left == *right
               : op == "NE" ? *left != *right
               : op == "LT" ? *left < *right
               : op == "LE" ? *left <= *right
               : op == "GT" ? *left > *right
                            : *left >= *right;
    }
    const std::string label = upper(nextWord(rest));
    if (!isLabelText(label)) {
        fail(msg::kDialogueNotUnderstood, text, place);
        return kRunFailed;
    }
    if (!jump)
        return kRunSucceeded;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view candidate = skipBlanks(lines[i]);
        if (candidate.size() < 2 || candidate.front() != '-')
            continue;
        candidate.remove_prefix(1);
        if (upper(nextWord(candidate)) == label && skipBlanks(candidate).empty()) {
            index = i + 1;
            return kRunSucceeded;
        }
    }
    // A label that is not there ends the procedure: nothing after the jump may run by mistake.
    fail(msg::kGotoLabelNotFound, label, place);
    index = lines.size();
    return kRunFailed;
}

int ProcedureRunner::runDosCommand(std::string_view arguments, const Place& place)
{
    std::string_view rest = arguments;
    const std::string command = upper(nextWord(rest));
    // Only DEL is known, and it deletes by path: no command interpreter is started.
    if (command == "DEL" || command == "ERASE")
        return deleteFile(rest, place);
    fail(msg::kUnknownCommand, "DOS " + command, place);
    return kRunFailed;
}

}  // namespace zolva::engine
