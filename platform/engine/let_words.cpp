// The LET words in force and their substitution into later lines.
#include "platform/engine/let_words.h"

#include <algorithm>
#include <cctype>

#include "platform/win/names.h"

namespace zolva::engine {

namespace {

// Turns the text of LET statements into definitions and clears, and rewrites later lines with the
// words then in force. parseLetLine and parseLetBlock only fill a LetStatement; nothing changes
// until applyLetStatement merges it into the one table that table() keeps for the whole process.
// substituteLetWords and letWords read that same table, which is shared without a lock. Words are
// stored in upper case and compared that way, so a lookup must use upper case too.
std::vector<LetWord>& table()
{
    static std::vector<LetWord> words;
    return words;
}

// The definitions and the lines to be changed are tested with this same function, so a word
// accepted in a definition can be found in a line as a whole. The casts matter: isalnum is
// undefined for a negative char.
bool wordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '&' || c == '#' || c == '$' ||
           c == '@' || static_cast<unsigned char>(c) >= 0x80;
}

// A quote left open in a text; the quote character, or 0.
char openQuote(std::string_view text)
{
    char open = 0;
    for (const char c : text) {
        if (open != 0) {
            if (c == open)
                open = 0;
        } else if (c == '\'' || c == '"') {
            open = c;
        }
    }
    return open;
}

std::vector<std::string> blankWords(std::string_view text)
{
    std::vector<std::string> out;
    std::string word;
    for (const char c : text) {
        if (win::isBlank(c) || c == ',') {
            if (!word.empty())
                out.push_back(win::upperCopy(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        out.push_back(win::upperCopy(word));
    return out;
}

// The ";" outside quotes that end the definitions of a text.
std::vector<std::string> splitDefinitions(std::string_view text)
{
    std::vector<std::string> parts;
    std::string part;
    char open = 0;
    for (const char c : text) {
        if (open != 0) {
            if (c == open)
                open = 0;
        } else if (c == '\'' || c == '"') {
            open = c;
        } else if (c == ';') {
            parts.push_back(part);
            part.clear();
            continue;
        }
        part += c;
    }
    // The text after the last ";" is a part too, even when empty: "A=1;B=2;" gives "A=1", "B=2"
    // and "". addDefinition lets the empty part pass, and parseLetBlock relies on the last part
    // being the unfinished one.
    parts.push_back(part);
    return parts;
}

// One definition "word = phrase" into the statement; false with its error set.
bool addDefinition(std::string_view text, LetStatement& out)
{
    const std::string_view trimmed = win::trimBlanks(text);
    if (trimmed.empty())
        return true;
    // Only the first "=" divides, so a phrase may hold others: "COND = IF A = 1" sets COND to "IF
    // A = 1".
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        out.error = std::string(trimmed);
        return false;
    }
    const std::string word = win::upperCopy(win::trimBlanks(trimmed.substr(0, equals)));
    if (word.empty() || !std::all_of(word.begin(), word.end(), wordCharacter)) {
        out.error = "NOT A WORD: " + (word.empty() ? std::string(trimmed) : word);
        return false;
    }
    const std::string phrase(win::trimBlanks(trimmed.substr(equals + 1)));
    if (openQuote(phrase) != 0) {
        out.error = "QUOTE NOT CLOSED: " + word + " = " + phrase;
        return false;
    }
    out.set.push_back({word, phrase});
    return true;
}

}  // namespace

LetStatement parseLetLine(std::string_view text)
{
    LetStatement out;
    const std::vector<std::string> words = blankWords(text);
    // A "=" anywhere sends the text to the definitions, so "CLEAR = X" sets a word named CLEAR,
    // while "CLEAR A B" removes two words. CLEAR alone leaves cleared empty and so becomes
    // clearAll.
    if (!words.empty() && words[0] == "CLEAR" && text.find('=') == std::string_view::npos) {
        out.cleared.assign(words.begin() + 1, words.end());
        out.clearAll = out.cleared.empty();
        return out;
    }
    if (openQuote(text) != 0) {
        out.error = "QUOTE NOT CLOSED: " + std::string(win::trimBlanks(text));
        return out;
    }
    for (const std::string& part : splitDefinitions(text))
        if (!addDefinition(part, out)) {
            out.set.clear();
            return out;
        }
    if (out.set.empty())
        out.error = std::string(win::trimBlanks(text));
    return out;
}

LetStatement parseLetBlock(std::span<const std::string> lines)
{
    LetStatement out;
    std::string pending;
    bool open = false;
    // Closes the definition being gathered, if there is one. It runs at the next line with "=" and
    // once more after the loop, since no line marks the end of the last definition.
    const auto finish = [&]() {
        if (open && !addDefinition(pending, out))
            return false;
        pending.clear();
        open = false;
        return true;
    };
    for (const std::string& raw : lines) {
        const std::string_view line = win::trimBlanks(raw);
        if (line.empty())
            continue;
        if (line.find('=') != std::string_view::npos) {
            if (!finish()) {
                out.set.clear();
                return out;
            }
            pending = std::string(line);
            open = true;
        } else if (open) {
            pending += ' ';
            pending += line;
        } else {
            // A CLEAR line of the block, or a line that belongs to no definition.
            const std::vector<std::string> words = blankWords(line);
            if (words.empty() || words[0] != "CLEAR") {
                out.error = std::string(line);
                out.set.clear();
                return out;
            }
            out.cleared.insert(out.cleared.end(), words.begin() + 1, words.end());
            continue;
        }
        // A ";" ends the definition; what follows it starts others on the same line.
        if (!pending.empty() && openQuote(pending) == 0 && pending.find(';') != std::string::npos) {
            // The parts before the last are complete and are stored at once; the last goes on as
            // pending. "A = 1; B = 2" stores A and keeps "B = 2" open for continuation lines,
            // while "A = 1;" leaves nothing open. A ";" seen while a quote is open waits until a
            // later line closes the quote.
            const std::vector<std::string> parts = splitDefinitions(pending);
            for (size_t i = 0; i + 1 < parts.size(); ++i)
                if (!addDefinition(parts[i], out)) {
                    out.set.clear();
                    return out;
                }
            pending = parts.back();
            open = !win::trimBlanks(pending).empty();
        }
    }
    if (!finish())
        out.set.clear();
    return out;
}

void applyLetStatement(const LetStatement& statement)
{
    auto& words = table();
    if (statement.clearAll)
        words.clear();
    // Clearing comes before setting, so a word both cleared and set by one statement ends up set.
    for (const std::string& word : statement.cleared)
        std::erase_if(words, [&](const LetWord& w) { return w.word == word; });
    for (const LetWord& set : statement.set) {
        const auto same =
            std::find_if(words.begin(), words.end(), [&](const LetWord& w) { return w.word == set.word; });
        if (same != words.end())
            same->phrase = set.phrase;
        else
            words.push_back(set);
    }
}

// The span views the table itself, so a later applyLetStatement can leave it dangling.
std::span<const LetWord> letWords()
{
    return table();
}

std::string substituteLetWords(std::string_view line)
{
    const auto& words = table();
    if (words.empty())
        return std::string(line);
    std::string out;
    out.reserve(line.size());
    char open = 0;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (open != 0) {
            out += c;
            if (c == open)
                open = 0;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            open = c;
            out += c;
            ++i;
            continue;
        }
        if (!wordCharacter(c)) {
            out += c;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < line.size() && wordCharacter(line[end]))
            ++end;
        const std::string word = win::upperCopy(line.substr(i, end - i));
        const auto found = std::find_if(words.begin(), words.end(), [&](const LetWord& w) { return w.word == word; });
        if (found != words.end())
            out += found->phrase;
        else
            out.append(line.substr(i, end - i));
        // Going on behind the word in the input, not in out, keeps a phrase from being scanned
        // again: with A = B and B = C in force, the line "A B" becomes "B C".
        i = end;
    }
    return out;
}

}  // namespace zolva::engine
