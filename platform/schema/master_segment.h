// CMASTERSEGMENT: one segment of a master file: its attributes (name, type, parent, cross
// reference, location, encryption), its place in the segment tree, its fields and its defines.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schema/master_declaration.h"
#include "platform/schema/master_define.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_position.h"

namespace zolva::schema {

class CMASTERSEGMENT : public MasterDeclaration {
public:
    // A segment made for the master file below parent (null for a root); it takes the parent's
    // name as its PARENT and joins the file when the file inserts it.
    CMASTERSEGMENT(CMASTERSEGMENT* parent, CMASTERFILE* master);
    ~CMASTERSEGMENT() override;

    // Segment type codes: 0 "S" (S, Sn with n > 0), 1 "SH" (SH, SHn), 2 "U", 3 blank, 4 "S0",
    // 5 "KU", 6 "KM", 7 "DKU", 8 "DKM", 9 "KLU", 10 "KL"; 5 to 10 are cross-referenced.
    // Answers -1 for a text that is no segment type. Letters in either case.
    static int segmentTypeCode(std::string_view type);

    const std::string& GETSEGNAME() const { return attribute(Keyword::SEGNAME); }
    // Renames the segment; the PARENT of its children follows.
    void SETSEGNAME(std::string_view name);
    const std::string& GETSEGTYPE() const { return attribute(Keyword::SEGTYPE); }
    // Answers 0, or 1 for a text that is no segment type (the type is then unchanged).
    int SETSEGTYPE(std::string_view type);
    int GETSEGTYPECODE() const { return segmentTypeCode(GETSEGTYPE()); }
    const std::string& GETPARENTNAME() const { return attribute(Keyword::PARENT); }

    const std::string& GETCRFILE() const { return attribute(Keyword::CRFILE); }
    const std::string& GETCRKEY() const { return attribute(Keyword::CRKEY); }
    const std::string& GETCRSEG() const { return attribute(Keyword::CRSEG); }
    void SETCRFILE(std::string_view file);
    void SETCRKEY(std::string_view key);
    void SETCRSEG(std::string_view segment);
    const std::string& GETLOCATION() const { return attribute(Keyword::LOCATION); }
    void SETLOCATION(std::string_view location);
    int GETENCRYPTED() const { return flagAttribute(Keyword::ENCRYPT) ? 1 : 0; }
    void SETENCRYPTED(int encrypted);

    // The number n of key fields of a type Sn or SHn ("S", "SH" and no type count as 1); -1 for
    // a type that has no keys (U and the cross-referenced ones).
    int GETKEYCOUNT() const;
    // Makes the type Sn or SHn with that n (0 gives S0); answers 1, changing nothing, for a
    // negative n or a type that has no keys.
    int SETKEYCOUNT(int keys);

    // The segment tree, children in file order.
    CMASTERSEGMENT* GETFIRSTCHILDSEGMENT();
    CMASTERSEGMENT* GETNEXTSIBLING();
    // The position (in the file's segment walk) of the last child; null without children.
    POSITION GETLASTCHILDSEGMENTPOS() const;
    // Adds the segment (made with this segment as its parent) as a child after the child at pos,
    // or as the first child for a null pos; in the file's order it follows the subtree of the
    // child before it. Answers the segment, or null (the segment dropped) when pos names no
    // child of this segment or the segment belongs to another file.
    CMASTERSEGMENT* INSERTAFTERSEGMENT(POSITION pos, std::unique_ptr<CMASTERSEGMENT> segment);
    // Moves the segment with its subtree below a new parent, as its last child. Answers 0, or 1
    // (nothing changed) for the root, for a parent of another file, and for a parent inside
    // the segment's own subtree (itself included).
    int SETPARENT(CMASTERSEGMENT* parent);

    // Fields in order: positions from GETFIRSTFIELDPOS or FINDFIELDINDEX (0-based index; null
    // when there is no field at that index); GETNEXTFIELD answers the field at pos and advances it.
    int GETNUMFIELDS() const;
    POSITION GETFIRSTFIELDPOS() const;
    CMASTERFIELD* GETNEXTFIELD(POSITION& pos);
    POSITION FINDFIELDINDEX(int index) const;
    CMASTERFIELD* GETFIELDAT(POSITION pos);
    // Null for an index that holds no field.
    CMASTERFIELD* GETFIELDATINDEX(int index);

    // Inserts a field (taken from anywhere: a new one, or one removed from another segment or
    // file) before or after the field at pos; a null pos puts it last. Answers the field, or
    // null (the field dropped) when pos names no field of this segment.
    CMASTERFIELD* INSERTBEFOREFIELD(POSITION pos, std::unique_ptr<CMASTERFIELD> field);
    CMASTERFIELD* INSERTAFTERFIELD(POSITION pos, std::unique_ptr<CMASTERFIELD> field);
    // Takes the field at pos out of the segment and hands it over; null when there is none.
    std::unique_ptr<CMASTERFIELD> REMOVEFIELD(POSITION pos);
    // Deletes the field at pos; answers 0, or 1 when there is none.
    int DELETEFIELD(POSITION pos);
    // The 0-based index of the field among the segment's fields, -1 when it is not one of them.
    int fieldIndex(const CMASTERFIELD* field) const;

    int GETNUMDEFINES() const;
    POSITION GETFIRSTDEFINEPOS() const;
    CMASTERDEFINE* GETNEXTDEFINE(POSITION& pos);
    // Appends the define after the segment's last field or define; answers it.
    CMASTERDEFINE* ADDDEFINE(std::unique_ptr<CMASTERDEFINE> define);
    // Deletes the define at pos; answers 0, or 1 when there is none.
    int DELETEDEFINE(POSITION pos);

    CMASTERFILE* master() const { return master_; }
    CMASTERSEGMENT* parent() { return parent_; }
    const CMASTERSEGMENT* parent() const { return parent_; }
    const std::vector<CMASTERSEGMENT*>& children() { return children_; }
    std::vector<const CMASTERSEGMENT*> children() const;
    std::vector<CMASTERFIELD*> fields();
    std::vector<const CMASTERFIELD*> fields() const;
    std::vector<CMASTERDEFINE*> defines();
    std::vector<const CMASTERDEFINE*> defines() const;
    // The field of this segment with that name, or else with that alias (case-insensitive).
    CMASTERFIELD* findField(std::string_view nameOrAlias);
    const CMASTERFIELD* findField(std::string_view nameOrAlias) const;

    // Same attributes, and the same fields and defines in the same order. Children are
    // compared through their own segments in the file.
    bool operator==(const CMASTERSEGMENT& other) const;

private:
    friend class MasterReader;
    friend class CMASTERFILE;

    void setText(Keyword keyword, std::string_view value);
    // Marks the file modified without rewriting this segment's own declaration.
    void noteMembersChanged();
    CMASTERFIELD* insertField(std::size_t slot, std::unique_ptr<CMASTERFIELD> field);
    // Index in members_ of the next member of that kind at or after from, or members_.size().
    std::size_t nextMember(std::size_t from, DeclarationKind kind) const;

    CMASTERSEGMENT* parent_;
    std::vector<CMASTERSEGMENT*> children_;
    // Fields and defines in the order written, so that they are written back in that order.
    std::vector<std::unique_ptr<MasterDeclaration>> members_;
};

}  // namespace zolva::schema
