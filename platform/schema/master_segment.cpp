// CMASTERSEGMENT: segment attributes, the segment tree, and the walks over fields and defines.
#include "platform/schema/master_segment.h"

#include <algorithm>
#include <array>

#include "platform/schema/master_file.h"
#include "platform/schema/master_text.h"

namespace zolva::schema {

// Keeps a segment's attributes, its place in the segment tree and its list of fields and defines.
// The file owns the segments in one flat list, while parent_ and children_ are plain pointers that
// form the tree over it; INSERTAFTERSEGMENT and SETPARENT change both together, along with the
// PARENT attribute. Fields and defines share the single list members_, so a member position is a
// slot in that mixed list, and each walk skips the other kind. Changes to the tree or the members
// mark the file as modified.
CMASTERSEGMENT::CMASTERSEGMENT(CMASTERSEGMENT* parent, CMASTERFILE* master)
    : MasterDeclaration(DeclarationKind::Segment, master),
      parent_(parent)
{
    // Records the parent's name only. The new segment is not yet in the parent's children_ or the
    // file's list; INSERTAFTERSEGMENT puts it there.
    if (parent != nullptr)
        attributes_.push_back({Keyword::PARENT, parent->GETSEGNAME()});
}

CMASTERSEGMENT::~CMASTERSEGMENT() = default;

// Sorts a segment type into a number, ignoring case and outer blanks: 0 for S or Sn, 1 for SH or
// SHn, 2 for U, 3 for an empty type, 4 for S0, 5 to 10 for the cross-referenced types and -1 for
// anything else. "S2" gives 0, "sh1" gives 1, "S00" gives 4 and "SX" gives -1.
int CMASTERSEGMENT::segmentTypeCode(std::string_view typeText)
{
    std::string type = text::upperCopy(text::trim(typeText));
    if (type.empty())
        return 3;
    static constexpr std::array<std::string_view, 6> kCrossReferenced{"KU", "KM", "DKU", "DKM", "KLU", "KL"};
    for (std::size_t i = 0; i < kCrossReferenced.size(); ++i) {
        // The code is the place in the table plus 5, so DKU at index 2 gives 7. Reordering the
        // table would change the codes.
        if (type == kCrossReferenced[i])
            return 5 + static_cast<int>(i);
    }
    if (type == "U")
        return 2;
    if (type[0] != 'S')
        return -1;
    bool descending = type.size() >= 2 && type[1] == 'H';
    std::string_view digits = std::string_view(type).substr(descending ? 2 : 1);
    // Starts false without digits, so a plain "S" ends as 0 and not as the keyless 4.
    bool allZero = !digits.empty();
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        if (c != '0')
            allZero = false;
    }
    // Tested before allZero, so "SH0" counts as descending and not as 4.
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
    // Children refer to their parent by name in their PARENT attribute, so a rename has to reach
    // them. The name is read back, so that they get it as stored after cleaning.
    for (CMASTERSEGMENT* child : children_)
        child->setAttribute(Keyword::PARENT, GETSEGNAME());
}

int CMASTERSEGMENT::SETSEGTYPE(std::string_view type)
{
    // Returns 1 and keeps the old type when the new one is not recognised. An empty type is
    // accepted, as its code is 3.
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

// The number of keys the type stands for: "S2" gives 2, "S" and "SH" give 1, as does an empty
// type, and "S0" gives 0. Types to which a key count does not apply give -1, which SETKEYCOUNT
// uses to refuse them.
int CMASTERSEGMENT::GETKEYCOUNT() const
{
    const int code = GETSEGTYPECODE();
    if (code == 3)
        return 1;
    if (code != 0 && code != 1 && code != 4)
        return -1;
    std::string type = text::upperCopy(text::trim(GETSEGTYPE()));
    std::string_view digits = std::string_view(type).substr(code == 1 ? 2 : 1);
    if (digits.empty())
        return 1;
    int keys = 0;
    // Capped at each digit, so a long digit string cannot overflow int: "S123456" reaches 12345 at
    // the fifth digit, is cut to 9999 and stays there.
    for (char c : digits)
        keys = std::min(keys * 10 + (c - '0'), 9999);
    return keys;
}

int CMASTERSEGMENT::SETKEYCOUNT(int keys)
{
    if (keys < 0 || GETKEYCOUNT() < 0)
        return 1;
    // The order is taken from the present type, so SH1 set to 3 becomes SH3. Zero keys are written
    // S0 for both orders, so a descending segment set to 0 and then to 2 comes back as S2.
    const bool descending = GETSEGTYPECODE() == 1;
    setText(Keyword::SEGTYPE, keys == 0 ? std::string("S0") : (descending ? "SH" : "S") + std::to_string(keys));
    return 0;
}

CMASTERSEGMENT* CMASTERSEGMENT::GETFIRSTCHILDSEGMENT()
{
    return children_.empty() ? nullptr : children_.front();
}

// Looks itself up in the parent's children, so the cost grows with the number of siblings. The
// root and the last child give null.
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

namespace {

// The index of the segment in the file's order, or the count when it is not there.
std::size_t segmentSlot(const std::vector<std::unique_ptr<CMASTERSEGMENT>>& segments, const CMASTERSEGMENT* segment)
{
    std::size_t i = 0;
    while (i < segments.size() && segments[i].get() != segment)
        ++i;
    return i;
}

// Climbs the parent links from segment. A segment counts as part of its own subtree, and a null
// segment is in none.
bool inSubtree(const CMASTERSEGMENT* segment, const CMASTERSEGMENT* top)
{
    for (; segment != nullptr; segment = segment->parent()) {
        if (segment == top)
            return true;
    }
    return false;
}

// The index after the last segment of top's subtree in the file's order.
std::size_t afterSubtree(const std::vector<std::unique_ptr<CMASTERSEGMENT>>& segments, const CMASTERSEGMENT* top)
{
    std::size_t end = segmentSlot(segments, top);
    if (end == segments.size())
        return end;
    // Scans to the end of the list instead of stopping at the first outsider, because a subtree
    // need not lie together. In the order R, A, B, A1, with A1 a child of A, the index after A's
    // subtree is 4.
    for (std::size_t i = end + 1; i < segments.size(); ++i) {
        if (inSubtree(segments[i].get(), top))
            end = i;
    }
    return end + 1;
}

}  // namespace

// Gives the last child's slot in the file's list, the kind of position INSERTAFTERSEGMENT takes;
// passing it there adds a segment as the new last child. Null when there are no children.
POSITION CMASTERSEGMENT::GETLASTCHILDSEGMENTPOS() const
{
    if (children_.empty() || master_ == nullptr)
        return POSITION();
    const std::size_t slot = segmentSlot(master_->segments_, children_.back());
    return slot < master_->segments_.size() ? POSITION(0, slot + 1) : POSITION();
}

CMASTERSEGMENT* CMASTERSEGMENT::INSERTAFTERSEGMENT(POSITION pos, std::unique_ptr<CMASTERSEGMENT> segment)
{
    // Ownership has already passed to the parameter, so a refused segment is destroyed on return.
    // The segment must have been made for the same file.
    if (!segment || master_ == nullptr || segment->master_ != master_)
        return nullptr;
    auto& segments = master_->segments_;
    auto siblingAt = children_.begin();
    std::size_t slot = 0;
    if (pos) {
        if (pos.slot_ > segments.size())
            return nullptr;
        CMASTERSEGMENT* before = segments[pos.slot_ - 1].get();
        // The position may name any segment of the file, but just a direct child of this one is
        // accepted; a grandchild is refused.
        siblingAt = std::find(children_.begin(), children_.end(), before);
        if (siblingAt == children_.end())
            return nullptr;
        ++siblingAt;
        // Behind the whole subtree of the sibling, not just behind the sibling itself, so its
        // descendants are not cut off from it.
        slot = afterSubtree(segments, before);
    } else {
        // A null position makes the segment the first child, placed right after this one in the
        // file's order.
        slot = segmentSlot(segments, this) + 1;
    }
    CMASTERSEGMENT* added = segment.get();
    added->parent_ = this;
    added->setAttribute(Keyword::PARENT, GETSEGNAME());
    children_.insert(siblingAt, added);
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(slot), std::move(segment));
    master_->SETMODIFIED(1);
    return added;
}

int CMASTERSEGMENT::SETPARENT(CMASTERSEGMENT* parent)
{
    // The root cannot be moved, and a segment cannot go under itself or one of its descendants, as
    // that would close a loop in the parent links.
    if (parent_ == nullptr || parent == nullptr || master_ == nullptr || parent->master_ != master_ ||
        inSubtree(parent, this))
        return 1;
    // Already the last child, so nothing moves and the file is not marked as modified. An earlier
    // child given its present parent goes on and becomes the last.
    if (parent == parent_ && !parent_->children_.empty() && parent_->children_.back() == this)
        return 0;
    auto& segments = master_->segments_;
    // The subtree leaves the file's order (keeping its own order) and comes back after the new
    // parent's subtree.
    std::vector<std::unique_ptr<CMASTERSEGMENT>> moved;
    // Membership is decided by climbing parent_, so this loop has to finish before parent_
    // changes. The moved segments stay alive in moved, which keeps those links valid.
    for (auto it = segments.begin(); it != segments.end();) {
        if (inSubtree(it->get(), this)) {
            moved.push_back(std::move(*it));
            it = segments.erase(it);
        } else {
            ++it;
        }
    }
    auto& oldSiblings = parent_->children_;
    oldSiblings.erase(std::find(oldSiblings.begin(), oldSiblings.end(), this));
    // Taken after the removal, since erasing shifts the indices. With the order R, A, A1, B,
    // moving A under B leaves R, B; the slot is 2 and the result is R, B, A, A1.
    const std::size_t slot = afterSubtree(segments, parent);
    for (std::size_t i = 0; i < moved.size(); ++i)
        segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(slot + i), std::move(moved[i]));
    parent_ = parent;
    parent->children_.push_back(this);
    setAttribute(Keyword::PARENT, parent->GETSEGNAME());
    master_->SETMODIFIED(1);
    return 0;
}

// Returns from itself when that member already has the wanted kind, and the member count when none
// is left; callers test for the count.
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

// The base of the field positions: a null position, one past the end or one that names a define
// gives null, so the cast is reached for fields only.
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
    // slot_ is the index plus 1, so it already points at the member after the current one. With
    // members field, define, field, slot 1 leads to index 2 and so to slot 3.
    std::size_t next = nextMember(pos.slot_, DeclarationKind::Field);
    pos = next < members_.size() ? POSITION(0, next + 1) : POSITION();
    return field;
}

// index counts fields only, from 0, while the result is a slot among all members. With members
// field, define, field, index 1 gives slot 3. A negative or too large index gives the null
// position.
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

void CMASTERSEGMENT::noteMembersChanged()
{
    if (master_ != nullptr)
        master_->SETMODIFIED(1);
}

// slot is a 0-based index that the callers have already checked. The field is bound to this
// segment and file, whatever it was made for. Members behind it move up by one, so positions taken
// earlier may now name a different member.
CMASTERFIELD* CMASTERSEGMENT::insertField(std::size_t slot, std::unique_ptr<CMASTERFIELD> field)
{
    if (!field)
        return nullptr;
    CMASTERFIELD* added = field.get();
    added->segment_ = this;
    added->master_ = master_;
    members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(slot), std::move(field));
    noteMembersChanged();
    return added;
}

CMASTERFIELD* CMASTERSEGMENT::INSERTBEFOREFIELD(POSITION pos, std::unique_ptr<CMASTERFIELD> field)
{
    if (!pos) {
        // Last among the fields: before the defines that follow the last field.
        std::size_t slot = 0;
        // With members field, define, field, define the new field gets index 3, before the last
        // define. Without any field it goes to index 0, ahead of the defines.
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i]->kind() == DeclarationKind::Field)
                slot = i + 1;
        }
        return insertField(slot, std::move(field));
    }
    if (GETFIELDAT(pos) == nullptr)
        return nullptr;
    return insertField(pos.slot_ - 1, std::move(field));
}

CMASTERFIELD* CMASTERSEGMENT::INSERTAFTERFIELD(POSITION pos, std::unique_ptr<CMASTERFIELD> field)
{
    if (!pos)
        return INSERTBEFOREFIELD(POSITION(), std::move(field));
    if (GETFIELDAT(pos) == nullptr)
        return nullptr;
    // The 1-based slot of the given field is the 0-based index just behind it, so it is passed on
    // unchanged; INSERTBEFOREFIELD subtracts 1.
    return insertField(pos.slot_, std::move(field));
}

// Hands the field over to the caller, or null when pos names no field. Later members move down by
// one, so pos itself may then name the next member.
std::unique_ptr<CMASTERFIELD> CMASTERSEGMENT::REMOVEFIELD(POSITION pos)
{
    if (GETFIELDAT(pos) == nullptr)
        return nullptr;
    auto it = members_.begin() + static_cast<std::ptrdiff_t>(pos.slot_ - 1);
    std::unique_ptr<CMASTERFIELD> field(static_cast<CMASTERFIELD*>(it->release()));
    members_.erase(it);
    noteMembersChanged();
    return field;
}

int CMASTERSEGMENT::DELETEFIELD(POSITION pos)
{
    // The field returned by REMOVEFIELD is a temporary here and is destroyed at once.
    return REMOVEFIELD(pos) ? 0 : 1;
}

// The reverse of FINDFIELDINDEX: defines are not counted, and a field that is not in this segment
// gives -1.
int CMASTERSEGMENT::fieldIndex(const CMASTERFIELD* field) const
{
    int index = 0;
    for (const auto& m : members_) {
        if (m->kind() != DeclarationKind::Field)
            continue;
        if (m.get() == field)
            return index;
        ++index;
    }
    return -1;
}

// Adds the define behind all members, fields included, whereas a field inserted at the null
// position goes before the trailing defines.
CMASTERDEFINE* CMASTERSEGMENT::ADDDEFINE(std::unique_ptr<CMASTERDEFINE> define)
{
    if (!define)
        return nullptr;
    CMASTERDEFINE* added = define.get();
    added->segment_ = this;
    added->master_ = master_;
    members_.push_back(std::move(define));
    noteMembersChanged();
    return added;
}

int CMASTERSEGMENT::DELETEDEFINE(POSITION pos)
{
    // The range is tested before the kind, as the slot is used to index members_. A position that
    // names a field is refused with 1.
    if (!pos || pos.slot_ > members_.size() || members_[pos.slot_ - 1]->kind() != DeclarationKind::Define)
        return 1;
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(pos.slot_ - 1));
    noteMembersChanged();
    return 0;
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
    // A position that does not name a define ends the walk: it is set to null, so a loop that runs
    // until pos is null stops.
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

// A new list of pointers in declaration order. The segment still owns the fields, so the pointers
// last only as long as the fields stay in it.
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
    // The cast only reaches the other overload, which changes nothing; the result gives out const
    // pointers again.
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
    // Without this, an empty search text would match a field that has no name.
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

// Members are compared pairwise in order, so the same fields in another order make the segments
// unequal. Child segments are not compared.
bool CMASTERSEGMENT::operator==(const CMASTERSEGMENT& other) const
{
    if (!sameAttributes(other) || members_.size() != other.members_.size())
        return false;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const auto& a = *members_[i];
        const auto& b = *other.members_[i];
        // The kinds must agree before the casts below, which treat both members as the same type.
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
