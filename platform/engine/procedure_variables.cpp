// The parameters of EX and the replacement of &-variables in procedure lines.
#include "platform/engine/procedure_variables.h"

#include <algorithm>
#include <cctype>

namespace zolva::engine {

namespace {

bool isLetter(char c)
{
    // The cast matters: a character above 127 is negative where char is signed, and std::isalpha
    // is undefined for such a value.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// The length of the name at the start of text (0 when none begins there).
std::size_t nameLength(std::string_view text)
{
    if (text.empty() || !isLetter(text.front()))
        return 0;
    // Digits and underscores count only from the second character on, so "A_1" has length 3 and
    // "1A" has length 0.
    std::size_t end = 1;
    while (end < text.size() && isVariableNameChar(text[end]))
        ++end;
    return end;
}

std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

}  // namespace

bool isVariableNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool holdsLineEnd(std::string_view value)
{
    return value.find_first_of("\r\n") != std::string_view::npos;
}

// Gives the parameters with names in upper case; text that is empty or all separators gives an
// empty list, not a failure. On failure the parameters already read are dropped and problem holds
// the text from the start of the faulty one to the end.
std::optional<std::vector<Parameter>> parseParameters(std::string_view text, std::string& problem)
{
    std::vector<Parameter> parameters;
    for (;;) {
        while (!text.empty() && isSeparator(text.front()))
            text.remove_prefix(1);
        if (text.empty())
            return parameters;
        const std::string_view start = text;
        const std::size_t length = nameLength(text);
        std::string_view rest = skipBlanks(text.substr(length));
        if (length == 0 || rest.empty() || rest.front() != '=') {
            problem = std::string(start);
            return std::nullopt;
        }
        Parameter parameter{upper(text.substr(0, length)), {}};
        // Blanks after the equals sign are skipped, so "A= B=2" gives A the value "B=2"; an empty
        // value needs a comma, two quotes or the end of the text after it.
        rest = skipBlanks(rest.substr(1));
        if (!rest.empty() && rest.front() == '\'') {
            std::size_t at = 1;
            bool closed = false;
            while (at < rest.size()) {
                // A doubled quote stands for one quote and a single one closes the value: 'it''s'
                // gives it's.
                if (rest[at] == '\'') {
                    if (at + 1 < rest.size() && rest[at + 1] == '\'') {
                        parameter.value += '\'';
                        at += 2;
                        continue;
                    }
                    closed = true;
                    ++at;
                    break;
                }
                parameter.value += rest[at++];
            }
            // A quoted value ends at its quote: a separator or the end must follow.
            if (!closed || (at < rest.size() && !isSeparator(rest[at]))) {
                problem = std::string(start);
                return std::nullopt;
            }
            rest.remove_prefix(at);
        } else {
            const auto end = std::find_if(rest.begin(), rest.end(), isSeparator);
            parameter.value.assign(rest.begin(), end);
            // A value holding a quote must itself be quoted, so O'Neil is refused here.
            if (parameter.value.find('\'') != std::string::npos) {
                problem = std::string(start);
                return std::nullopt;
            }
            rest.remove_prefix(static_cast<std::size_t>(end - rest.begin()));
        }
        // A name given twice keeps its first place in the list but takes the later value.
        const auto same = std::find_if(parameters.begin(), parameters.end(),
                                       [&](const Parameter& given) { return given.name == parameter.name; });
        if (same != parameters.end())
            same->value = std::move(parameter.value);
        else
            parameters.push_back(std::move(parameter));
        text = rest;
    }
}

std::size_t parameterStart(std::string_view text, const std::function<bool(std::string_view)>& isProcedure)
{
    // The whole text is tried first, so a procedure whose name itself looks like it holds
    // parameters is not cut.
    if (isProcedure(text))
        return std::string_view::npos;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != ' ')
            continue;
        // In "my proc A=1" the blank at 2 is passed over, since no equals sign follows "proc", and
        // 7 is returned.
        const std::string_view after = skipBlanks(text.substr(at));
        const std::size_t length = nameLength(after);
        if (length != 0 && skipBlanks(after.substr(length)).starts_with('='))
            return at;
    }
    return std::string_view::npos;
}

std::optional<std::string> substituteVariables(std::string_view line, const VariableValue& valueOf)
{
    if (line.find('&') == std::string_view::npos)
        return std::string(line);
    std::string result;
    result.reserve(line.size());
    std::size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c != '&') {
            result += c;
            ++at;
            continue;
        }
        // This test comes before the name is read, so "&&A" becomes "&A" and no value is asked
        // for.
        if (at + 1 < line.size() && line[at + 1] == '&') {
            result += '&';
            at += 2;
            continue;
        }
        const std::size_t length = nameLength(line.substr(at + 1));
        // An ampersand with no letter after it, as in "&1" or at the end of the line, stays as it
        // is.
        if (length == 0) {
            result += c;
            ++at;
            continue;
        }
        const auto value = valueOf(upper(line.substr(at + 1, length)));
        // One variable without a value gives up the whole line; no partly replaced text is
        // returned.
        if (!value)
            return std::nullopt;
        // The value is appended and not scanned again, so an ampersand inside it starts no further
        // replacement.
        result += *value;
        at += 1 + length;
    }
    return result;
}

}  // namespace zolva::engine
