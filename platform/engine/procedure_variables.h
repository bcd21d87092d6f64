// The &-variables of procedures: the parameters an EX passes (name=value, name='text'), and
// the replacement of &name in a procedure line before the line is read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// One parameter of an EX: the name in upper case, the value as written (quotes taken away).
struct Parameter {
    std::string name;
    std::string value;
};

// A character that may stand in a variable's name after its first letter.
bool isVariableNameChar(char c);

// True when the value holds a line end (a CR or an LF). Such a value is refused wherever it
// comes from: put into a line it could end the line and start a command of its own.
bool holdsLineEnd(std::string_view value);

// The parameters of an EX after the procedure's name: "a=v, b='text with blanks'".
// Parameters are separated by commas, blanks or both; blanks may stand around the "=". A value
// is a word (up to a blank or a comma) or a text in single quotes, a quote inside it doubled.
// A name given twice keeps its last value. Nothing when the text is no such list; problem is
// then the part that is not understood.
std::optional<std::vector<Parameter>> parseParameters(std::string_view text, std::string& problem);

// Where the text of a session's EX request ends its path and begins its parameters: the whole
// text is the path when isProcedure answers so for it; else the path ends at the first blank
// that a name and "=" follow. The position of that blank, or npos.
std::size_t parameterStart(std::string_view text, const std::function<bool(std::string_view)>& isProcedure);

// The value of a variable for the substitution, or nothing to stop it: the caller has said why.
using VariableValue = std::function<std::optional<std::string>(const std::string& name)>;

// The line with every &name replaced by its value: a name begins with a letter and ends at the
// first character that cannot be in a name; it is looked up in upper case. "&&" is one "&",
// and an "&" that no letter follows stays as it is. Values are put in as they are and are not
// read again for variables. Nothing when valueOf stopped the substitution.
std::optional<std::string> substituteVariables(std::string_view line, const VariableValue& valueOf);

}  // namespace zolva::engine
