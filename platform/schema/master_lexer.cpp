// Cuts the lines of a master file into declarations: comment and blank lines between them,
// attributes and values with their places, the "$" and ";" ends and the comments after them.
#include "platform/schema/master_lexer.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/schema/master_text.h"

namespace zolva::schema {
namespace {

constexpr std::size_t npos = std::string_view::npos;

std::size_t firstNonBlank(std::string_view s, std::size_t from = 0)
{
    while (from < s.size() && text::isBlank(s[from]))
        ++from;
    return from < s.size() ? from : npos;
}

// A word of letters at col, then blanks and "=": answers the index after the "=" and sets word.
std::size_t keywordAt(std::string_view s, std::size_t col, std::string_view* word = nullptr)
{
    // Only letters make a keyword, so a digit or an underscore before the "=" means there is none.
    // For "FIELD = X" the word is FIELD and the answer is the index just after the "=".
    std::size_t i = col;
    while (i < s.size() && text::isLetter(s[i]))
        ++i;
    if (i == col)
        return npos;
    std::size_t wordEnd = i;
    while (i < s.size() && text::isBlank(s[i]))
        ++i;
    if (i >= s.size() || s[i] != '=')
        return npos;
    if (word != nullptr)
        *word = s.substr(col, wordEnd - col);
    return i + 1;
}

bool isDefineAt(std::string_view s, std::size_t col)
{
    if (s.size() - col < 6 || !equalsNoCase(s.substr(col, 6), "DEFINE"))
        return false;
    // DEFINE must stand alone: DEFINED is no define, and neither is DEFINE followed directly by
    // "=".
    return col + 6 == s.size() || text::isBlank(s[col + 6]);
}

// A line that starts a declaration ends any declaration still open before it, even one
// without its "$": the two-line stubs "FILENAME=n,SUFFIX=s" / "SEGNAME=n,$" rely on it.
bool startsDeclaration(std::string_view s)
{
    std::size_t first = firstNonBlank(s);
    if (first == npos)
        return false;
    if (isDefineAt(s, first))
        return true;
    std::string_view word;
    if (keywordAt(s, first, &word) == npos)
        return false;
    static constexpr std::array<std::string_view, 6> kStarters{"FILENAME", "FILE",      "SEGNAME",
                                                               "SEGMENT",  "FIELDNAME", "FIELD"};
    for (auto starter : kStarters) {
        if (equalsNoCase(word, starter))
            return true;
    }
    return false;
}

// A value ends at a line end when the next line starts with a keyword and "=".
bool startsAttribute(std::string_view s)
{
    std::size_t first = firstNonBlank(s);
    // Any word with "=" counts, known or not, whereas startsDeclaration accepts only the starters.
    // An unknown word is thus cut off as a keyword of its own and does not vanish into the value
    // before it.
    return first != npos && (keywordAt(s, first) != npos || isDefineAt(s, first));
}

std::string characterText(char c)
{
    char hex[32];
    std::snprintf(hex, sizeof hex, "INVALID CHARACTER X'%02X'", static_cast<unsigned char>(c));
    return hex;
}

// Walks the lines once. run() finds where a declaration starts and hands it to lexAttributes or
// lexDefine, which set its lastLine; run() goes on at the line after. The scan methods move the
// line and column they are given, and each character they keep gets its source place, so that
// later errors can point into the file. The first error stops the walk.
class Lexer {
public:
    explicit Lexer(std::span<const std::string> lines) : lines_(lines) {}

    LexResult run()
    {
        std::size_t leadingFrom = 0;
        std::size_t i = 0;
        while (i < lines_.size()) {
            std::string_view s = line(i);
            std::size_t first = firstNonBlank(s);
            // Blank lines and lines that start with "$" are kept as they are.
            if (first == npos || s[first] == '$') {
                ++i;
                continue;
            }
            LexDeclaration d;
            // Lines from leadingFrom up to firstLine are the comment and blank lines before this
            // declaration; they are recorded by index and not copied.
            d.leadingFrom = leadingFrom;
            d.firstLine = i;
            d.start = pos(i, first);
            d.isDefine = isDefineAt(s, first);
            bool ok = d.isDefine ? lexDefine(d, i, first + 6) : lexAttributes(d, i, first);
            // On failure the result holds the declarations read so far along with the error, and
            // trailerFrom has not been set.
            if (!ok)
                return std::move(result_);
            result_.declarations.push_back(std::move(d));
            // lastLine is read from the stored element because d has just been moved from.
            i = result_.declarations.back().lastLine + 1;
            leadingFrom = i;
        }
        result_.trailerFrom = leadingFrom;
        return std::move(result_);
    }

private:
    // A line without the carriage return that ends a line of a DOS text file.
    std::string_view line(std::size_t i) const
    {
        std::string_view s = lines_[i];
        if (!s.empty() && s.back() == '\r')
            s.remove_suffix(1);
        return s;
    }

    static SourcePos pos(std::size_t line, std::size_t col)
    {
        // Indexes count from 0 and source places from 1, so endOf a line of 10 characters is
        // column 11, just after its last one.
        return {static_cast<int>(line + 1), static_cast<int>(col + 1)};
    }

    SourcePos endOf(std::size_t i) const { return pos(i, line(i).size()); }

    bool fail(SourcePos where, std::string why)
    {
        result_.errorPos = where;
        result_.errorText = std::move(why);
        return false;
    }

    static void append(LexValue& v, char c, SourcePos where)
    {
        // raw and where grow and shrink together, one place for each character; LexValue::at
        // depends on it.
        v.raw += c;
        v.where.push_back(where);
    }

    // A quoted part from the quote at col to its closing quote, on the same line.
    bool scanQuoted(LexValue& v, std::size_t li, std::size_t& col)
    {
        std::string_view s = line(li);
        std::size_t open = col;
        append(v, s[col], pos(li, col));
        ++col;
        while (col < s.size()) {
            char c = s[col];
            if (text::isControl(c))
                return fail(pos(li, col), characterText(c));
            append(v, c, pos(li, col));
            ++col;
            if (c == '\'') {
                // Two quotes in a row stand for one quote inside the text. Both stay in raw, as
                // written, and finishValue makes one of them.
                if (col < s.size() && s[col] == '\'') {
                    append(v, s[col], pos(li, col));
                    ++col;
                    continue;
                }
                return true;
            }
        }
        // The error points at the opening quote, since the end of the line tells little about
        // which quote was left open.
        return fail(pos(li, open), "MISSING CLOSING QUOTE");
    }

    // A value from (li, col) to the next "," or "$" outside quotes; it crosses a line end
    // unless the next line starts with a keyword. lastContent follows the lines it uses.
    bool scanValue(LexValue& v, std::size_t& li, std::size_t& col, std::size_t& lastContent)
    {
        while (col < line(li).size() && text::isBlank(line(li)[col]))
            ++col;
        v.start = pos(li, col);
        while (true) {
            std::string_view s = line(li);
            if (col >= s.size()) {
                // A value may thus end without a comma when the next line brings a new keyword.
                // Otherwise reading goes on there, so a TITLE=ABC line followed by a DEF,$ line
                // gives "ABC DEF".
                if (li + 1 >= lines_.size() || startsAttribute(line(li + 1)))
                    break;
                ++li;
                col = 0;
                std::string_view next = line(li);
                while (col < next.size() && text::isBlank(next[col]))
                    ++col;
                // The line end counts as one blank between two pieces of text. None is added
                // before "," or "$", and while nothing has been read only the start moves to the
                // new line.
                if (col < next.size() && next[col] != ',' && next[col] != '$') {
                    if (v.raw.empty())
                        v.start = pos(li, col);
                    else
                        append(v, ' ', pos(li, col));
                }
                continue;
            }
            char c = s[col];
            if (c == ',' || c == '$')
                break;
            if (text::isControl(c))
                return fail(pos(li, col), characterText(c));
            // Set only when the value really has a character here, so blank lines crossed in the
            // search for more text do not count as used.
            lastContent = li;
            if (c == '\'') {
                if (!scanQuoted(v, li, col))
                    return false;
                continue;
            }
            append(v, c, pos(li, col));
            ++col;
        }
        // Blanks before the "," or "$" are not part of the value. Blanks inside quotes stay, as
        // raw then ends with the quote.
        while (!v.raw.empty() && text::isBlank(v.raw.back())) {
            v.raw.pop_back();
            v.where.pop_back();
        }
        finishValue(v);
        return true;
    }

    // Whether the raw text is one quoted string, and the value it stands for.
    static void finishValue(LexValue& v)
    {
        // text starts as a copy of raw and is replaced only when the quotes enclose the whole
        // value.
        v.text = v.raw;
        v.quoted = false;
        if (v.raw.size() < 2 || v.raw.front() != '\'')
            return;
        std::string content;
        std::size_t i = 1;
        while (i < v.raw.size()) {
            if (v.raw[i] == '\'') {
                if (i + 1 < v.raw.size() && v.raw[i + 1] == '\'') {
                    content += '\'';
                    i += 2;
                    continue;
                }
                break;
            }
            content += v.raw[i++];
        }
        // The closing quote must be the last character. 'IT''S' becomes IT'S, and '' becomes an
        // empty text marked as quoted, unlike a value left out. In 'A' B the loop stops at index 2
        // of 5 characters, so the value stays as written.
        if (i == v.raw.size() - 1) {
            v.quoted = true;
            v.text = std::move(content);
        }
    }

    bool lexAttributes(LexDeclaration& d, std::size_t li, std::size_t col)
    {
        std::size_t lastContent = li;
        while (true) {
            // The next item: skip blanks, crossing line ends.
            while (true) {
                std::string_view s = line(li);
                while (col < s.size() && text::isBlank(s[col]))
                    ++col;
                if (col < s.size())
                    break;
                // Only a following declaration can stand in for the "$", so the last one in the
                // file must have its own.
                if (li + 1 >= lines_.size())
                    return fail(endOf(lastContent), "MISSING $ AT END OF DECLARATION");
                if (startsDeclaration(line(li + 1))) {
                    // The declaration ends at its last line with content and not at li, so blank
                    // lines crossed on the way become leading lines of the next declaration.
                    d.lastLine = lastContent;
                    d.end = endOf(lastContent);
                    return true;
                }
                ++li;
                col = 0;
            }
            std::string_view s = line(li);
            char c = s[col];
            // The "$" may also stand on a later line than the attributes. A line that starts with
            // "$" while the declaration is open therefore closes it, and the rest of that line is
            // its trailing comment.
            if (c == '$') {
                d.lastLine = li;
                d.end = pos(li, col + 1);
                d.trailing = std::string(s.substr(col + 1));
                return true;
            }
            lastContent = li;
            LexItem item;
            // A comma where an item should start is an item left out. It is stored empty so that
            // values without keywords keep their place: A,,I5 gives three items, the second one
            // empty.
            if (c == ',') {
                item.value.start = pos(li, col);
                d.items.push_back(std::move(item));
                ++col;
                continue;
            }
            std::string_view word;
            if (std::size_t after = keywordAt(s, col, &word); after != npos) {
                item.hasKeyword = true;
                item.keyword = std::string(word);
                item.keywordPos = pos(li, col);
                col = after;
            }
            if (!scanValue(item.value, li, col, lastContent))
                return false;
            d.items.push_back(std::move(item));
            // The comma that ends a value is consumed here, so it does not count as an empty item
            // on the next turn, and "I5,$" ends after I5.
            if (col < line(li).size() && line(li)[col] == ',')
                ++col;
        }
    }

    // Takes the text up to the first ";" outside quotes; commas and "$" are ordinary characters
    // here.
    bool lexDefine(LexDeclaration& d, std::size_t li, std::size_t col)
    {
        LexValue& v = d.defineText;
        std::size_t lastContent = li;
        while (col < line(li).size() && text::isBlank(line(li)[col]))
            ++col;
        v.start = pos(li, col);
        while (true) {
            std::string_view s = line(li);
            if (col >= s.size()) {
                // The test is startsDeclaration and not startsAttribute, because a line of the
                // define's own text may well begin with a name and "=". Unlike a list of
                // attributes, a define is not closed by the next declaration: without its ";" it
                // is an error.
                if (li + 1 >= lines_.size() || startsDeclaration(line(li + 1)))
                    return fail(endOf(lastContent), "MISSING ; AT END OF DEFINE");
                ++li;
                col = 0;
                std::string_view next = line(li);
                while (col < next.size() && text::isBlank(next[col]))
                    ++col;
                // One blank joins the lines, unless the text so far is empty or already ends with
                // a blank.
                if (col < next.size() && !v.raw.empty() && !text::isBlank(v.raw.back()))
                    append(v, ' ', pos(li, col));
                continue;
            }
            char c = s[col];
            if (c == ';')
                break;
            if (text::isControl(c))
                return fail(pos(li, col), characterText(c));
            lastContent = li;
            if (c == '\'') {
                if (!scanQuoted(v, li, col))
                    return false;
                continue;
            }
            if (v.raw.empty())
                v.start = pos(li, col);
            append(v, c, pos(li, col));
            ++col;
        }
        while (!v.raw.empty() && text::isBlank(v.raw.back())) {
            v.raw.pop_back();
            v.where.pop_back();
        }
        // Quotes stay in the text, since finishValue is not used here: they mark the literals
        // inside the define.
        v.text = v.raw;
        // After the ";" only blanks, or "$" and a comment.
        std::string_view s = line(li);
        d.end = pos(li, col);
        std::size_t after = firstNonBlank(s, col + 1);
        if (after != npos && s[after] != '$')
            return fail(pos(li, after), "UNEXPECTED TEXT AFTER ;");
        d.trailing = std::string(s.substr(col + 1));
        d.lastLine = li;
        return true;
    }

    std::span<const std::string> lines_;
    LexResult result_;
};

}  // namespace

SourcePos LexValue::at(std::size_t offset) const
{
    // The offset counts characters of raw. One past the end gives the column after the last
    // character, for errors about something missing there; an empty value answers its start.
    if (offset < where.size())
        return where[offset];
    if (where.empty())
        return start;
    return {where.back().line, where.back().column + 1};
}

LexResult lexMaster(std::span<const std::string> lines)
{
    // The result refers to leading and trailing lines by index, so the caller needs the same lines
    // to get at their text.
    return Lexer(lines).run();
}

}  // namespace zolva::schema
