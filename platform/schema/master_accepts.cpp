// CACCEPTS: the ACCEPT condition of a field, read from and written as its text form.
#include "platform/schema/master_accepts.h"

#include "platform/schema/master_declaration.h"
#include "platform/schema/master_text.h"

namespace zolva::schema {
namespace {

// Turns the ACCEPT text of a field into a CACCEPTS and back. parse first tries the FIND(...) shape
// and hands it to parseFind; otherwise it cuts the whole text into tokens and lets the second one
// decide between a range and a list. A token remembers whether it was quoted, because 'OR' in
// quotes is a value while a bare OR is an operator. text() goes the other way and quotes through
// item() the values that need it, so that its output can be parsed again.
struct Token {
    std::string text;
    bool quoted = false;
    std::size_t offset = 0;
};

// offset is an index in the whole text given to parse, also inside FIND(...), since the helpers
// get the full text and a position rather than a cut-out piece.
struct Failure {
    std::size_t offset;
    std::string error;
};

// Splits an ACCEPT text into words and quoted values; stopAt ends a word early (for ")").
// Answers false with the failure set when a quote is misplaced.
bool tokenize(std::string_view s, std::size_t& i, std::vector<Token>& out, std::string_view stopAt, Failure& failure)
{
    while (true) {
        while (i < s.size() && text::isBlank(s[i]))
            ++i;
        // i stays on the stop character, so parseFind can tell ")" from "(" or the end of the
        // text. With an empty stopAt only the end of the text stops the loop.
        if (i >= s.size() || stopAt.find(s[i]) != std::string_view::npos)
            return true;
        Token token;
        token.offset = i;
        if (s[i] == '\'') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == '\'') {
                    // A doubled quote stands for one quote and does not close the value:
                    // 'O''BRIEN' gives O'BRIEN.
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        token.text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                token.text += s[i++];
            }
            // i is at the end of the text by now, so the error points at the opening quote
            // instead.
            if (!closed) {
                failure = {token.offset, "MISSING CLOSING QUOTE"};
                return false;
            }
            // A closing quote must be followed by a blank, a stop character or the end: 'A'B is
            // refused at B.
            if (i < s.size() && !text::isBlank(s[i]) && stopAt.find(s[i]) == std::string_view::npos) {
                failure = {i, "TEXT AFTER CLOSING QUOTE"};
                return false;
            }
        } else {
            while (i < s.size() && !text::isBlank(s[i]) && stopAt.find(s[i]) == std::string_view::npos) {
                if (s[i] == '\'') {
                    failure = {i, "UNEXPECTED QUOTE"};
                    return false;
                }
                token.text += s[i++];
            }
        }
        // A quoted '' is stored too, as a token with empty text, so an empty value differs from no
        // value.
        out.push_back(std::move(token));
    }
}

bool isWord(const Token& token, std::string_view word)
{
    return !token.quoted && equalsNoCase(token.text, word);
}

bool isOperator(const Token& token)
{
    return isWord(token, "OR") || isWord(token, "TO");
}

// Writes one value so that tokenize reads it back as one token. The empty value becomes '', and OR
// and TO are quoted so that they are not taken for operators. IN and AS need no quotes, as
// parseFind looks for them by position. Comma and $ are quoted because canonicalLines puts the
// ACCEPT text unquoted into a line where they separate and close.
std::string item(std::string_view value)
{
    bool plain = !value.empty() && !equalsNoCase(value, "OR") && !equalsNoCase(value, "TO");
    for (char c : value) {
        if (text::isBlank(c) || c == '\'' || c == ',' || c == '$' || c == '(' || c == ')')
            plain = false;
    }
    if (plain)
        return std::string(value);
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// FIND(field IN file [AS field]) from the opening parenthesis at i.
std::unique_ptr<CACCEPTS> parseFind(std::string_view s, std::size_t i, const CMASTERFIELD* owner, Failure& failure)
{
    ++i;  // the "("
    std::vector<Token> tokens;
    // "(" is a stop character as well, so a nested parenthesis ends the scan and fails the check
    // for ")" below.
    if (!tokenize(s, i, tokens, "()", failure))
        return nullptr;
    if (i >= s.size() || s[i] != ')') {
        failure = {i, "MISSING ) AFTER FIND"};
        return nullptr;
    }
    std::size_t close = i++;
    while (i < s.size() && text::isBlank(s[i]))
        ++i;
    if (i < s.size()) {
        failure = {i, "TEXT AFTER FIND(...)"};
        return nullptr;
    }
    bool shape = (tokens.size() == 3 || tokens.size() == 5) && isWord(tokens[1], "IN") &&
                 (tokens.size() == 3 || isWord(tokens[3], "AS"));
    // The error points at the word standing where IN or AS belongs, else at the ")". FIND(F OF X)
    // reports 7, the O of OF; FIND(F IN X AS) has its keywords in place but lacks a name, and
    // reports the ")" at 14.
    if (!shape) {
        std::size_t at = close;
        if (tokens.size() >= 2 && !isWord(tokens[1], "IN"))
            at = tokens[1].offset;
        else if (tokens.size() >= 4 && !isWord(tokens[3], "AS"))
            at = tokens[3].offset;
        failure = {at, "FIND NEEDS FIELD IN FILE [AS FIELD]"};
        return nullptr;
    }
    return std::make_unique<CACCEPTS>(owner, tokens[0].text, tokens[2].text,
                                      tokens.size() == 5 ? tokens[4].text : std::string());
}

}  // namespace

CACCEPTS::CACCEPTS(const CMASTERFIELD* field) : owner_(field), format_(LIST) {}

CACCEPTS::CACCEPTS(const CMASTERFIELD* field, std::string from, std::string to)
    : owner_(field),
      format_(RANGE),
      from_(std::move(from)),
      to_(std::move(to))
{
}

CACCEPTS::CACCEPTS(const CMASTERFIELD* field, std::string lookupField, std::string file, std::string asField)
    : owner_(field),
      format_(FIND),
      field_(std::move(lookupField)),
      file_(std::move(file)),
      asField_(std::move(asField))
{
}

// The pointer leads into items_, so a later ADD may invalidate it.
const std::string* CACCEPTS::GETAT(std::size_t index) const
{
    return index < items_.size() ? &items_[index] : nullptr;
}

void CACCEPTS::ADD(std::string value)
{
    items_.push_back(std::move(value));
}

// An empty list gives an empty text, which SETACCEPTS treats as no condition.
std::string CACCEPTS::text() const
{
    switch (format_) {
        case RANGE:
            return item(from_) + " TO " + item(to_);
        case FIND: {
            std::string out = "FIND(" + item(field_) + " IN " + item(file_);
            if (!asField_.empty())
                out += " AS " + item(asField_);
            return out + ")";
        }
        default: {
            std::string out;
            for (const auto& value : items_) {
                // item() never returns an empty string, so out is empty only before the first
                // value, even if that value is itself empty.
                if (!out.empty())
                    out += " OR ";
                out += item(value);
            }
            return out;
        }
    }
}

std::unique_ptr<CACCEPTS> CACCEPTS::parse(std::string_view s, const CMASTERFIELD* field, std::size_t& errorOffset,
                                          std::string& error)
{
    Failure failure{0, {}};
    // Copies failure to the caller's arguments, so failure must be set before this is called. On
    // success both arguments stay untouched.
    auto failed = [&]() -> std::unique_ptr<CACCEPTS> {
        errorOffset = failure.offset;
        error = failure.error;
        return nullptr;
    };

    std::size_t start = 0;
    while (start < s.size() && text::isBlank(s[start]))
        ++start;
    // FIND, then blanks, then "(".
    if (s.size() - start >= 4 && equalsNoCase(s.substr(start, 4), "FIND")) {
        std::size_t i = start + 4;
        while (i < s.size() && text::isBlank(s[i]))
            ++i;
        // Without the "(" the text is read as ordinary values, so FINDING OR LOST is a list.
        if (i < s.size() && s[i] == '(') {
            auto accepts = parseFind(s, i, field, failure);
            return accepts ? std::move(accepts) : failed();
        }
    }

    std::vector<Token> tokens;
    std::size_t i = 0;
    if (!tokenize(s, i, tokens, "", failure))
        return failed();
    if (tokens.empty()) {
        failure = {0, "NO VALUE"};
        return failed();
    }
    // A range is exactly three tokens. 1 TO 5 OR 9 is refused at 7, the OR after the range, and 1
    // TO at 2, its TO.
    if (tokens.size() >= 2 && isWord(tokens[1], "TO")) {
        if (tokens.size() != 3 || isOperator(tokens[0]) || isOperator(tokens[2])) {
            failure = {tokens.size() > 3 ? tokens[3].offset : tokens[1].offset, "RANGE NEEDS VALUE TO VALUE"};
            return failed();
        }
        return std::make_unique<CACCEPTS>(field, tokens[0].text, tokens[2].text);
    }
    auto accepts = std::make_unique<CACCEPTS>(field);
    // Values stand at even positions and OR at odd ones: A OR B has A at 0, OR at 1 and B at 2.
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        bool wantValue = (k % 2 == 0);
        if (wantValue && isOperator(tokens[k])) {
            failure = {tokens[k].offset, "VALUE EXPECTED BEFORE " + text::upperCopy(tokens[k].text)};
            return failed();
        }
        if (!wantValue && !isWord(tokens[k], "OR")) {
            failure = {tokens[k].offset, "OR EXPECTED BETWEEN VALUES"};
            return failed();
        }
        if (wantValue)
            accepts->ADD(tokens[k].text);
    }
    // Odd positions were checked to be OR, so an even count means that the text ends with one, as
    // in A OR.
    if (tokens.size() % 2 == 0) {
        failure = {tokens.back().offset, "VALUE EXPECTED AFTER OR"};
        return failed();
    }
    return accepts;
}

// The constructors leave the parts of the other forms empty, so all parts can be compared whatever
// the format. Case and the order of list values count: A OR B differs from B OR A.
bool CACCEPTS::operator==(const CACCEPTS& other) const
{
    return format_ == other.format_ && items_ == other.items_ && from_ == other.from_ && to_ == other.to_ &&
           field_ == other.field_ && file_ == other.file_ && asField_ == other.asField_;
}

}  // namespace zolva::schema
