// CMASTERFIELD: one field of a segment with its attributes (name, alias, USAGE, ACTUAL, MISSING,
// TITLE, DESCRIPTION, ACCEPT, HELPMESSAGE, FIELDTYPE), read, changed and written back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/schema/master_accepts.h"
#include "platform/schema/master_declaration.h"
#include "platform/schema/master_format.h"

namespace zolva::schema {

class CMASTERSEGMENT;

class CMASTERFIELD : public MasterDeclaration {
public:
    // An empty field made for the segment; it joins the segment's fields when the segment inserts it.
    CMASTERFIELD(CMASTERSEGMENT* segment, int mode);
    ~CMASTERFIELD() override;

    const std::string& GETNAME() const { return attribute(Keyword::FIELDNAME); }
    const std::string& GETALIAS() const { return attribute(Keyword::ALIAS); }
    const std::string& GETFORMAT() const { return attribute(Keyword::USAGE); }  // the USAGE text
    const std::string& GETACTUAL() const { return attribute(Keyword::ACTUAL); }
    const std::string& GETTITLE() const { return attribute(Keyword::TITLE); }  // a comma starts a new title line
    const std::string& GETHELP() const { return attribute(Keyword::HELPMESSAGE); }
    const std::string& GETDESC() const { return attribute(Keyword::DESCRIPTION); }
    const std::string& GETFIELDTYPE() const { return attribute(Keyword::FIELDTYPE); }
    int GETMISSING() const { return flagAttribute(Keyword::MISSING) ? 1 : 0; }
    int GETINDEXED() const;  // FIELDTYPE=I
    // A key field: among the first n fields of a segment of type Sn or SHn ("S", "SH" and no
    // type at all count as n = 1). Fields of other segment types are never keys.
    int GETKEYED() const;
    // Setting field i (counted from 0) as a key makes the segment's n i + 1, clearing it makes
    // n i; n = 0 gives S0. Answers 0, or 1 when the segment's type has no keys (nothing changes).
    int SETKEYED(int keyed);
    // GROUP=ON: the field is a group of the fields after it.
    int GETGROUP() const { return flagAttribute(Keyword::GROUP) ? 1 : 0; }
    void SETGROUP(int group);
    // The accepted values, null when the field has no ACCEPT.
    const CACCEPTS* GETACCEPTS() const { return accepts_.get(); }

    // The setters store the text as given; line breaks become blanks, in a title commas (the
    // title's line separator). Each marks the field changed when the value differs.
    void SETNAME(std::string_view name);
    void SETALIAS(std::string_view alias);
    void SETFORMAT(std::string_view usage);
    void SETACTUAL(std::string_view actual);
    void SETTITLE(std::string_view title);
    void SETHELP(std::string_view help);
    void SETDESC(std::string_view description);
    void SETMISSING(int missing);
    void SETINDEXED(int indexed);
    // Takes the accepted values over (null removes the ACCEPT attribute).
    void SETACCEPTS(std::unique_ptr<CACCEPTS> accepts);

    // USAGE and ACTUAL read through the format check; none when absent or malformed.
    std::optional<FormatInfo> usageInfo() const;
    std::optional<FormatInfo> actualInfo() const;

    CMASTERSEGMENT* segment() const { return segment_; }

    // Same attribute values (ACCEPT compared by its values).
    bool operator==(const CMASTERFIELD& other) const;

private:
    friend class MasterReader;
    friend class CMASTERSEGMENT;

    void setText(Keyword keyword, std::string_view value, char lineBreak = ' ');

    CMASTERSEGMENT* segment_;
    std::unique_ptr<CACCEPTS> accepts_;
};

}  // namespace zolva::schema
