// CMASTERDEFINE: reading and writing the text of a computed field of a segment.
#include "platform/schema/master_define.h"

#include "platform/schema/master_format.h"
#include "platform/schema/master_segment.h"
#include "platform/schema/master_text.h"

namespace zolva::schema {
namespace {

// Splits "name/format = expression" into its three parts and writes them back. parseDefineText
// scans once for the first "=" and for a ";" outside quotes, then trims views of the text on both
// sides. offsetIn turns such a view back into an index by pointer distance, so the part must lie
// within the same text. SETTEXT parses into a temporary and replaces parts_ only when the text is
// valid and differs.
std::size_t offsetIn(std::string_view whole, std::string_view part)
{
    return static_cast<std::size_t>(part.data() - whole.data());
}

}  // namespace

bool parseDefineText(std::string_view s, DefineParts& parts, std::size_t& errorOffset, std::string& error)
{
    auto fail = [&](std::size_t at, std::string why) {
        errorOffset = at;
        error = std::move(why);
        return false;
    };
    // The head ends at the first "=" outside quotes; no ";" may stand outside quotes.
    std::size_t equals = std::string_view::npos;
    std::size_t quoteAt = 0;
    bool inQuotes = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\'') {
            inQuotes = !inQuotes;  // a doubled quote closes and reopens: the same state
            quoteAt = i;
        } else if (!inQuotes && c == '=' && equals == std::string_view::npos) {
            equals = i;
        } else if (!inQuotes && c == ';') {
            // canonicalLines closes the define with its own ";", so the text must not contain
            // another one outside quotes.
            return fail(i, "; INSIDE A DEFINE");
        }
    }
    // With an odd number of quotes the last one seen is the one left open, so quoteAt points at
    // it.
    if (inQuotes)
        return fail(quoteAt, "MISSING CLOSING QUOTE");
    if (equals == std::string_view::npos)
        return fail(s.size(), "MISSING = IN DEFINE");

    std::string_view head = s.substr(0, equals);
    std::size_t slash = head.find('/');
    if (slash == std::string_view::npos) {
        auto name = text::trim(head);
        // Points just after the name, where the "/" belongs: X = 1 reports 1. Without a name it
        // points at the "=".
        return fail(name.empty() ? equals : offsetIn(s, name) + name.size(), "MISSING / AFTER DEFINE NAME");
    }
    std::string_view name = text::trim(head.substr(0, slash));
    if (name.empty())
        return fail(slash, "DEFINE WITHOUT A NAME");
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (text::isBlank(name[i]) || name[i] == '\'')
            return fail(offsetIn(s, name) + i, "INVALID DEFINE NAME " + text::forMessage(name));
    }
    std::string_view format = text::trim(head.substr(slash + 1));
    // The format may be empty, as in X/ = A, but the "/" may not be left out.
    if (!format.empty()) {
        auto check = checkUsage(format);
        // checkUsage counts from the start of the format, so its offset is shifted to one in the
        // whole text.
        if (!check.ok)
            return fail(offsetIn(s, format) + check.errorOffset,
                        "INVALID FORMAT " + text::forMessage(format) + " IN DEFINE: " + check.error);
    }
    std::string_view expression = text::trim(s.substr(equals + 1));
    if (expression.empty())
        return fail(s.size(), "DEFINE " + text::forMessage(name) + " HAS NO EXPRESSION");

    // parts is filled only after all checks have passed, and with copies, since the views end with
    // the caller's text.
    parts.name = std::string(name);
    parts.format = std::string(format);
    parts.expression = std::string(expression);
    return true;
}

CMASTERDEFINE::CMASTERDEFINE(CMASTERSEGMENT* segment)
    : MasterDeclaration(DeclarationKind::Define, segment ? segment->master() : nullptr),
      segment_(segment)
{
}

int CMASTERDEFINE::SETTEXT(std::string_view textIn)
{
    std::string cleaned = text::cleanValue(textIn, ' ');
    DefineParts parts;
    std::size_t offset = 0;
    std::string error;
    if (!parseDefineText(cleaned, parts, offset, error))
        return 1;
    // Equal parts leave the define unmarked, so its source lines, with their own spacing, are
    // still written.
    if (parts.name == parts_.name && parts.format == parts_.format && parts.expression == parts_.expression)
        return 0;
    parts_ = std::move(parts);
    noteChange();
    return 0;
}

std::vector<std::string> CMASTERDEFINE::canonicalLines() const
{
    // The "/" is written even when the format is empty, because parseDefineText requires it.
    return {"DEFINE " + parts_.name + "/" + parts_.format + " = " + parts_.expression + ";" + trailingComment()};
}

// Compares the three texts exactly, case included; the segment and the comments do not count.
bool CMASTERDEFINE::operator==(const CMASTERDEFINE& other) const
{
    return parts_.name == other.parts_.name && parts_.format == other.parts_.format &&
           parts_.expression == other.parts_.expression;
}

}  // namespace zolva::schema
