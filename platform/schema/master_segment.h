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

    // The segment tree, children in file order.
    CMASTERSEGMENT* GETFIRSTCHILDSEGMENT();
    CMASTERSEGMENT* GETNEXTSIBLING();

    // Fields in order: positions from GETFIRSTFIELDPOS or FINDFIELDINDEX (0-based index; null
    // when there is no field at that index); GETNEXTFIELD answers the field at pos and advances it.
    int GETNUMFIELDS() const;
    POSITION GETFIRSTFIELDPOS() const;
    CMASTERFIELD* GETNEXTFIELD(POSITION& pos);
    POSITION FINDFIELDINDEX(int index) const;
    CMASTERFIELD* GETFIELDAT(POSITION pos);
    // Null for an index that holds no field.
    CMASTERFIELD* GETFIELDATINDEX(int index);

    int GETNUMDEFINES() const;
    POSITION GETFIRSTDEFINEPOS() const;
    CMASTERDEFINE* GETNEXTDEFINE(POSITION& pos);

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
    // Index in members_ of the next member of that kind at or after from, or members_.size().
    std::size_t nextMember(std::size_t from, DeclarationKind kind) const;

    CMASTERSEGMENT* parent_;
    std::vector<CMASTERSEGMENT*> children_;
    // Fields and defines in the order written, so that they are written back in that order.
    std::vector<std::unique_ptr<MasterDeclaration>> members_;
};

}  // namespace zolva::schema
