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
