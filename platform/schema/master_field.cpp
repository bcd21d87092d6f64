// CMASTERFIELD: the attributes of one field, their setters and comparison.
#include "platform/schema/master_field.h"

#include "platform/schema/master_segment.h"
#include "platform/schema/master_text.h"

namespace zolva::schema {

// Sets, reads and compares the attributes of one field. Text setters go through setText, which
// cleans the value before storing it under its keyword. The key state is not stored here: GETKEYED
// and SETKEYED work it out from the field's position and the segment's key count. The ACCEPT
// condition is held as an object and as text among the attributes, and SETACCEPTS updates both.
CMASTERFIELD::CMASTERFIELD(CMASTERSEGMENT* segment, [[maybe_unused]] int mode)
    : MasterDeclaration(DeclarationKind::Field, segment ? segment->master() : nullptr),
      segment_(segment)
{
}

CMASTERFIELD::~CMASTERFIELD() = default;

int CMASTERFIELD::GETINDEXED() const
{
    return equalsNoCase(GETFIELDTYPE(), "I") ? 1 : 0;
}

void CMASTERFIELD::setText(Keyword keyword, std::string_view value, char lineBreak)
{
    setAttribute(keyword, text::cleanValue(value, lineBreak));
}

void CMASTERFIELD::SETNAME(std::string_view name)
{
    setText(Keyword::FIELDNAME, name);
}
void CMASTERFIELD::SETALIAS(std::string_view alias)
{
    setText(Keyword::ALIAS, alias);
}
void CMASTERFIELD::SETFORMAT(std::string_view usage)
{
    setText(Keyword::USAGE, usage);
}
void CMASTERFIELD::SETACTUAL(std::string_view actual)
{
    setText(Keyword::ACTUAL, actual);
}
void CMASTERFIELD::SETTITLE(std::string_view title)
{
    // Passes a comma as the line break character for cleanValue.
    setText(Keyword::TITLE, title, ',');
}
void CMASTERFIELD::SETHELP(std::string_view help)
{
    setText(Keyword::HELPMESSAGE, help);
}
void CMASTERFIELD::SETDESC(std::string_view description)
{
    setText(Keyword::DESCRIPTION, description);
}
void CMASTERFIELD::SETMISSING(int missing)
{
    setFlagAttribute(Keyword::MISSING, missing != 0);
}

void CMASTERFIELD::SETINDEXED(int indexed)
{
    if (GETINDEXED() == (indexed != 0 ? 1 : 0))
        return;
    setAttribute(Keyword::FIELDTYPE, indexed != 0 ? "I" : "");
}

int CMASTERFIELD::GETKEYED() const
{
    if (segment_ == nullptr)
        return 0;
    const int keys = segment_->GETKEYCOUNT();
    if (keys <= 0)
        return 0;
    const int index = segment_->fieldIndex(this);
    // The keys are the first fields of the segment: with a count of 2, the fields at index 0 and 1
    // are keyed.
    return index >= 0 && index < keys ? 1 : 0;
}

int CMASTERFIELD::SETKEYED(int keyed)
{
    if (segment_ == nullptr || segment_->GETKEYCOUNT() < 0)
        return 1;
    const int index = segment_->fieldIndex(this);
    if (index < 0)
        return 1;
    if (GETKEYED() == (keyed != 0 ? 1 : 0))
        return 0;
    // Keys have no gaps, so other fields may change too. Keying index 3 asks for a count of 4 and
    // takes in 0 to 2; unkeying index 1 asks for a count of 1 and drops the later keys as well.
    return segment_->SETKEYCOUNT(keyed != 0 ? index + 1 : index);
}

void CMASTERFIELD::SETGROUP(int group)
{
    setFlagAttribute(Keyword::GROUP, group != 0);
}

void CMASTERFIELD::SETACCEPTS(std::unique_ptr<CACCEPTS> accepts)
{
    // A list without values writes no ACCEPT text, so it is no condition at all.
    if (accepts && accepts->text().empty())
        accepts.reset();
    bool same = (!accepts && !accepts_) || (accepts && accepts_ && *accepts == *accepts_);
    if (same)
        return;
    // The text must be taken before the move, which leaves accepts null.
    std::string acceptText = accepts ? accepts->text() : std::string();
    accepts_ = std::move(accepts);
    // setAttribute answers false when the stored text already equals the new one. The object has
    // still been replaced, so the change is noted here.
    if (!setAttribute(Keyword::ACCEPT, std::move(acceptText)))
        noteChange();
}

std::optional<FormatInfo> CMASTERFIELD::usageInfo() const
{
    auto check = checkUsage(GETFORMAT());
    return check.ok ? std::optional<FormatInfo>(check.info) : std::nullopt;
}

std::optional<FormatInfo> CMASTERFIELD::actualInfo() const
{
    auto check = checkActual(GETACTUAL());
    return check.ok ? std::optional<FormatInfo>(check.info) : std::nullopt;
}

bool CMASTERFIELD::operator==(const CMASTERFIELD& other) const
{
    if (!sameAttributes(other))
        return false;
    // sameAttributes leaves ACCEPT out, so it is settled here: two fields without a condition
    // match, and one with a condition never matches one without.
    if (!accepts_ || !other.accepts_)
        return !accepts_ && !other.accepts_;
    return *accepts_ == *other.accepts_;
}

}  // namespace zolva::schema
