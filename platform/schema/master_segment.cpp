// CMASTERSEGMENT: segment attributes, the segment tree, and the walks over fields and defines.
#include "platform/schema/master_segment.h"

#include <algorithm>
#include <array>

#include "platform/schema/master_text.h"

namespace zolva::schema {

CMASTERSEGMENT::CMASTERSEGMENT(CMASTERSEGMENT* parent, CMASTERFILE* master)
    : MasterDeclaration(DeclarationKind::Segment, master),
      parent_(parent)
{
    if (parent != nullptr)
        attributes_.push_back({Keyword::PARENT, parent->GETSEGNAME()});
}

CMASTERSEGMENT::~CMASTERSEGMENT() = default;

int CMASTERSEGMENT::segmentTypeCode(std::string_view typeText)
{
    std::string type = text::upperCopy(text::trim(typeText));
    if (type.empty())
        return 3;
    static constexpr std::array<std::string_view, 6> kCrossReferenced{"KU", "KM", "DKU", "DKM", "KLU", "KL"};
    for (std::size_t i = 0; i < kCrossReferenced.size(); ++i) {
        if (type == kCrossReferenced[i])
            return 5 + static_cast<int>(i);
    }
    if (type == "U")
        return 2;
    if (type[0] != 'S')
        return -1;
    bool descending = type.size() >= 2 && type[1] == 'H';
    std::string_view digits = std::string_view(type).substr(descending ? 2 : 1);
    bool allZero = !digits.empty();
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        if (c != '0')
            allZero = false;
    }
    if (descending)
        return 1;
    return allZero ? 4 : 0;
}

void CMASTERSEGMENT::setText(Keyword keyword, std::string_view value)
{
    setAttribute(keyword, text::cleanValue(value, ' '));
}

void CMASTERSEGMENT::SETSEGNAME(std::string_view name)
{
    setText(Keyword::SEGNAME, name);
    for (CMASTERSEGMENT* child : children_)
        child->setAttribute(Keyword::PARENT, GETSEGNAME());
}

int CMASTERSEGMENT::SETSEGTYPE(std::string_view type)
{
    if (segmentTypeCode(type) < 0)
        return 1;
    setText(Keyword::SEGTYPE, type);
    return 0;
}

void CMASTERSEGMENT::SETCRFILE(std::string_view file)
{
    setText(Keyword::CRFILE, file);
}
void CMASTERSEGMENT::SETCRKEY(std::string_view key)
{
    setText(Keyword::CRKEY, key);
}
void CMASTERSEGMENT::SETCRSEG(std::string_view segment)
{
    setText(Keyword::CRSEG, segment);
}
void CMASTERSEGMENT::SETLOCATION(std::string_view location)
{
    setText(Keyword::LOCATION, location);
}
void CMASTERSEGMENT::SETENCRYPTED(int encrypted)
{
    setFlagAttribute(Keyword::ENCRYPT, encrypted != 0);
}

CMASTERSEGMENT* CMASTERSEGMENT::GETFIRSTCHILDSEGMENT()
{
    return children_.empty() ? nullptr : children_.front();
}

CMASTERSEGMENT* CMASTERSEGMENT::GETNEXTSIBLING()
{
    if (parent_ == nullptr)
        return nullptr;
    const auto& siblings = parent_->children_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end() || ++it == siblings.end())
        return nullptr;
    return *it;
}

std::size_t CMASTERSEGMENT::nextMember(std::size_t from, DeclarationKind kind) const
{
    while (from < members_.size() && members_[from]->kind() != kind)
        ++from;
    return from;
}

int CMASTERSEGMENT::GETNUMFIELDS() const
{
    return static_cast<int>(std::count_if(members_.begin(), members_.end(),
                                          [](const auto& m) { return m->kind() == DeclarationKind::Field; }));
}

POSITION CMASTERSEGMENT::GETFIRSTFIELDPOS() const
{
    std::size_t i = nextMember(0, DeclarationKind::Field);
    return i < members_.size() ? POSITION(0, i + 1) : POSITION();
}

CMASTERFIELD* CMASTERSEGMENT::GETFIELDAT(POSITION pos)
{
    if (!pos || pos.slot_ > members_.size())
        return nullptr;
    auto& member = members_[pos.slot_ - 1];
    return member->kind() == DeclarationKind::Field ? static_cast<CMASTERFIELD*>(member.get()) : nullptr;
}

CMASTERFIELD* CMASTERSEGMENT::GETNEXTFIELD(POSITION& pos)
{
    CMASTERFIELD* field = GETFIELDAT(pos);
    if (field == nullptr) {
        pos = POSITION();
        return nullptr;
    }
    std::size_t next = nextMember(pos.slot_, DeclarationKind::Field);
    pos = next < members_.size() ? POSITION(0, next + 1) : POSITION();
    return field;
}

POSITION CMASTERSEGMENT::FINDFIELDINDEX(int index) const
{
    if (index < 0)
        return POSITION();
    std::size_t i = nextMember(0, DeclarationKind::Field);
    for (int k = 0; k < index && i < members_.size(); ++k)
        i = nextMember(i + 1, DeclarationKind::Field);
    return i < members_.size() ? POSITION(0, i + 1) : POSITION();
}

CMASTERFIELD* CMASTERSEGMENT::GETFIELDATINDEX(int index)
{
    return GETFIELDAT(FINDFIELDINDEX(index));
}

int CMASTERSEGMENT::GETNUMDEFINES() const
{
    return static_cast<int>(std::count_if(members_.begin(), members_.end(),
                                          [](const auto& m) { return m->kind() == DeclarationKind::Define; }));
}

POSITION CMASTERSEGMENT::GETFIRSTDEFINEPOS() const
{
    std::size_t i = nextMember(0, DeclarationKind::Define);
    return i < members_.size() ? POSITION(0, i + 1) : POSITION();
}

CMASTERDEFINE* CMASTERSEGMENT::GETNEXTDEFINE(POSITION& pos)
{
    if (!pos || pos.slot_ > members_.size() || members_[pos.slot_ - 1]->kind() != DeclarationKind::Define) {
        pos = POSITION();
        return nullptr;
    }
    auto* define = static_cast<CMASTERDEFINE*>(members_[pos.slot_ - 1].get());
    std::size_t next = nextMember(pos.slot_, DeclarationKind::Define);
    pos = next < members_.size() ? POSITION(0, next + 1) : POSITION();
    return define;
}

std::vector<const CMASTERSEGMENT*> CMASTERSEGMENT::children() const
{
    return {children_.begin(), children_.end()};
}

std::vector<CMASTERFIELD*> CMASTERSEGMENT::fields()
{
    std::vector<CMASTERFIELD*> out;
    for (auto& m : members_) {
        if (m->kind() == DeclarationKind::Field)
            out.push_back(static_cast<CMASTERFIELD*>(m.get()));
    }
    return out;
}

std::vector<const CMASTERFIELD*> CMASTERSEGMENT::fields() const
{
    auto all = const_cast<CMASTERSEGMENT*>(this)->fields();
    return {all.begin(), all.end()};
}

std::vector<CMASTERDEFINE*> CMASTERSEGMENT::defines()
{
    std::vector<CMASTERDEFINE*> out;
    for (auto& m : members_) {
        if (m->kind() == DeclarationKind::Define)
            out.push_back(static_cast<CMASTERDEFINE*>(m.get()));
    }
    return out;
}

std::vector<const CMASTERDEFINE*> CMASTERSEGMENT::defines() const
{
    auto all = const_cast<CMASTERSEGMENT*>(this)->defines();
    return {all.begin(), all.end()};
}

CMASTERFIELD* CMASTERSEGMENT::findField(std::string_view nameOrAlias)
{
    if (nameOrAlias.empty())
        return nullptr;
    // All names are tried before any alias, so a name wins over an earlier field's alias.
    for (CMASTERFIELD* field : fields()) {
        if (equalsNoCase(field->GETNAME(), nameOrAlias))
            return field;
    }
    for (CMASTERFIELD* field : fields()) {
        if (!field->GETALIAS().empty() && equalsNoCase(field->GETALIAS(), nameOrAlias))
            return field;
    }
    return nullptr;
}

const CMASTERFIELD* CMASTERSEGMENT::findField(std::string_view nameOrAlias) const
{
    return const_cast<CMASTERSEGMENT*>(this)->findField(nameOrAlias);
}

bool CMASTERSEGMENT::operator==(const CMASTERSEGMENT& other) const
{
    if (!sameAttributes(other) || members_.size() != other.members_.size())
        return false;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const auto& a = *members_[i];
        const auto& b = *other.members_[i];
        if (a.kind() != b.kind())
            return false;
        if (a.kind() == DeclarationKind::Field) {
            if (!(static_cast<const CMASTERFIELD&>(a) == static_cast<const CMASTERFIELD&>(b)))
                return false;
        } else if (!(static_cast<const CMASTERDEFINE&>(a) == static_cast<const CMASTERDEFINE&>(b))) {
            return false;
        }
    }
    return true;
}

}  // namespace zolva::schema
