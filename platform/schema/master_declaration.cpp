// The keyword table of master files and the attribute handling, change tracking and writing
// shared by the file, segment and field declarations.
#include "platform/schema/master_declaration.h"

#include <array>

#include "platform/schema/master_file.h"
#include "platform/schema/master_text.h"

namespace zolva::schema {
namespace {

// Keeps the attributes of a declaration as an ordered list and maps keywords to their spellings
// through one table. Changes to the list go through setAttribute, which calls noteChange to mark
// both the declaration and its master file. WRITE then chooses the output: the lines as read while
// nothing has changed, otherwise the lines that canonicalLines builds. sameAttributes compares two
// declarations by keyword, not by position in the list.
struct KeywordEntry {
    std::string_view name;
    Keyword keyword;
};

// Canonical names first, then the synonyms.
constexpr std::array kKeywords{
    KeywordEntry{"FILENAME", Keyword::FILENAME},   KeywordEntry{"SUFFIX", Keyword::SUFFIX},
    KeywordEntry{"REMARKS", Keyword::REMARKS},     KeywordEntry{"SEGNAME", Keyword::SEGNAME},
    KeywordEntry{"SEGTYPE", Keyword::SEGTYPE},     KeywordEntry{"PARENT", Keyword::PARENT},
    KeywordEntry{"CRFILE", Keyword::CRFILE},       KeywordEntry{"CRKEY", Keyword::CRKEY},
    KeywordEntry{"CRSEG", Keyword::CRSEG},         KeywordEntry{"LOCATION", Keyword::LOCATION},
    KeywordEntry{"ENCRYPT", Keyword::ENCRYPT},     KeywordEntry{"FIELDNAME", Keyword::FIELDNAME},
    KeywordEntry{"ALIAS", Keyword::ALIAS},         KeywordEntry{"USAGE", Keyword::USAGE},
    KeywordEntry{"ACTUAL", Keyword::ACTUAL},       KeywordEntry{"MISSING", Keyword::MISSING},
    KeywordEntry{"TITLE", Keyword::TITLE},         KeywordEntry{"DESCRIPTION", Keyword::DESCRIPTION},
    KeywordEntry{"ACCEPT", Keyword::ACCEPT},       KeywordEntry{"HELPMESSAGE", Keyword::HELPMESSAGE},
    KeywordEntry{"FIELDTYPE", Keyword::FIELDTYPE}, KeywordEntry{"GROUP", Keyword::GROUP},
    KeywordEntry{"FILE", Keyword::FILENAME},       KeywordEntry{"SEGMENT", Keyword::SEGNAME},
    KeywordEntry{"FIELD", Keyword::FIELDNAME},     KeywordEntry{"FORMAT", Keyword::USAGE},
    KeywordEntry{"DESC", Keyword::DESCRIPTION},    KeywordEntry{"ACCEPTS", Keyword::ACCEPT},
    KeywordEntry{"HELP", Keyword::HELPMESSAGE},
};

// attribute() returns a reference, so an absent attribute needs an empty string that outlives the
// call.
const std::string kEmpty;

// Keywords whose value is compared as ON or not ON in sameAttributes, instead of by its text.
bool isFlag(Keyword keyword)
{
    return keyword == Keyword::MISSING || keyword == Keyword::ENCRYPT || keyword == Keyword::GROUP;
}

Keyword nameKeyword(DeclarationKind kind)
{
    switch (kind) {
        case DeclarationKind::File:
            return Keyword::FILENAME;
        case DeclarationKind::Segment:
            return Keyword::SEGNAME;
        default:
            return Keyword::FIELDNAME;
    }
}

}  // namespace

std::string_view keywordName(Keyword keyword)
{
    // The first match wins, which is why canonical names must stay ahead of the synonyms: USAGE
    // stands before FORMAT, so Keyword::USAGE is written as USAGE.
    for (const auto& entry : kKeywords) {
        if (entry.keyword == keyword)
            return entry.name;
    }
    return {};
}

// Synonyms give the keyword they stand for: both format and USAGE answer Keyword::USAGE.
std::optional<Keyword> findKeyword(std::string_view word)
{
    for (const auto& entry : kKeywords) {
        if (equalsNoCase(entry.name, word))
            return entry.keyword;
    }
    return std::nullopt;
}

bool keywordAllowed(DeclarationKind kind, Keyword keyword)
{
    switch (kind) {
        case DeclarationKind::File:
            return keyword == Keyword::FILENAME || keyword == Keyword::SUFFIX || keyword == Keyword::REMARKS;
        case DeclarationKind::Segment:
            // This range and the one for fields rest on the order of the enumerators. A keyword
            // inserted between SEGNAME and ENCRYPT becomes a segment attribute without any change
            // here.
            return keyword >= Keyword::SEGNAME && keyword <= Keyword::ENCRYPT;
        case DeclarationKind::Field:
            return keyword >= Keyword::FIELDNAME && keyword <= Keyword::GROUP;
        case DeclarationKind::Define:
            return false;
    }
    return false;
}

MasterDeclaration::MasterDeclaration(DeclarationKind kind, CMASTERFILE* master) : master_(master), kind_(kind)
{
    // The name attribute is placed at index 0 with an empty value, and setAttribute relies on
    // finding it there. A define keeps its text in its own parts and starts with no attributes.
    if (kind != DeclarationKind::Define)
        attributes_.push_back({nameKeyword(kind), {}});
}

MasterDeclaration::~MasterDeclaration() = default;

const std::string& MasterDeclaration::attribute(Keyword keyword) const
{
    for (const auto& a : attributes_) {
        if (a.keyword == keyword)
            return a.value;
    }
    return kEmpty;
}

// Unlike attribute(), this tells an absent attribute from one with an empty value, such as the
// name of a new declaration.
bool MasterDeclaration::hasAttribute(Keyword keyword) const
{
    for (const auto& a : attributes_) {
        if (a.keyword == keyword)
            return true;
    }
    return false;
}

bool MasterDeclaration::setAttribute(Keyword keyword, std::string value)
{
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        if (attributes_[i].keyword != keyword)
            continue;
        // Setting the value already held is no change, so the declaration can still be written as
        // it was read.
        if (attributes_[i].value == value)
            return false;
        // Index 0 holds the declaring name, which is emptied but kept; at other positions an empty
        // value erases the entry.
        if (value.empty() && i != 0) {
            attributes_.erase(attributes_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            attributes_[i].value = std::move(value);
        }
        noteChange();
        return true;
    }
    // Removing an attribute that is not there changes nothing.
    if (value.empty())
        return false;
    // A new attribute goes to the end of the list and so is written last in the canonical form.
    attributes_.push_back({keyword, std::move(value)});
    noteChange();
    return true;
}

// Only ON, in any case, counts as set; an absent attribute or another value such as YES counts as
// off.
bool MasterDeclaration::flagAttribute(Keyword keyword) const
{
    return equalsNoCase(attribute(keyword), "ON");
}

bool MasterDeclaration::setFlagAttribute(Keyword keyword, bool on)
{
    // Compares by meaning, so a written OFF is left alone when the flag is switched off, and the
    // source text is kept.
    if (flagAttribute(keyword) == on)
        return false;
    return setAttribute(keyword, on ? "ON" : "");
}

bool MasterDeclaration::sameAttributes(const MasterDeclaration& other) const
{
    if (kind_ != other.kind_)
        return false;
    // The loop runs over the numeric values of Keyword, so GROUP must remain the last enumerator
    // or later ones are not compared.
    for (std::size_t k = 0; k <= static_cast<std::size_t>(Keyword::GROUP); ++k) {
        auto keyword = static_cast<Keyword>(k);
        // ACCEPT is skipped because its text may be spelled differently for the same condition;
        // CMASTERFIELD compares the parsed objects.
        if (keyword == Keyword::ACCEPT || !keywordAllowed(kind_, keyword))
            continue;
        if (isFlag(keyword)) {
            if (flagAttribute(keyword) != other.flagAttribute(keyword))
                return false;
        } else if (attribute(keyword) != other.attribute(keyword)) {
            // An absent attribute and one with an empty value are equal here, since attribute()
            // answers "" for both.
            return false;
        }
    }
    return true;
}

void MasterDeclaration::noteChange()
{
    changed_ = true;
    // A declaration may be made without a master file; then only its own mark is set.
    if (master_ != nullptr)
        master_->SETMODIFIED(1);
}

// Appends to lines without clearing them, so several declarations can be written into one vector
// in turn.
void MasterDeclaration::WRITE(std::vector<std::string>& lines, int withComments) const
{
    if (withComments != 0)
        lines.insert(lines.end(), leadingLines_.begin(), leadingLines_.end());
    if (!isChanged()) {
        lines.insert(lines.end(), sourceLines_.begin(), sourceLines_.end());
        return;
    }
    auto canonical = canonicalLines();
    lines.insert(lines.end(), canonical.begin(), canonical.end());
}

// Packs the attributes into lines in list order. A value is never split, so a long one may still
// exceed the width.
std::vector<std::string> MasterDeclaration::canonicalLines() const
{
    constexpr std::size_t kLineWidth = 79;
    const std::string indent(6, ' ');
    std::vector<std::string> out;
    std::string line;
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        const auto& a = attributes_[i];
        // ACCEPT text is written in its own syntax, which quotes its items itself.
        std::string written = std::string(keywordName(a.keyword)) + "=" +
                              (a.keyword == Keyword::ACCEPT ? a.value : text::quoted(a.value));
        if (line.empty()) {
            line = written;
            continue;
        }
        // Room is kept for what closes the line. A line of 40 characters and a next attribute of
        // 36 make 40 + 2 + 36 + 1 = 79 and fit; as the last attribute it would need 81 and moves
        // to a new line.
        std::size_t closing = (i + 1 == attributes_.size()) ? 3 : 1;  // ", $" or ","
        if (line.size() + 2 + written.size() + closing > kLineWidth) {
            out.push_back(line + ",");
            line = indent + written;
        } else {
            line += ", " + written;
        }
    }
    // The trailing comment follows the "$" directly and is not counted in the line width.
    out.push_back(line + ", $" + trailing_);
    return out;
}

}  // namespace zolva::schema
