// CMASTERDEFINE: a computed field of a segment, "DEFINE name/format = expression;".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schema/master_declaration.h"

namespace zolva::schema {

class CMASTERSEGMENT;

// The parts of a define's text "name/format = expression" (the words DEFINE and ";" left out).
struct DefineParts {
    std::string name, format, expression;
};
// Reads a define's text. On error answers false with errorOffset (index in the text) and a short
// upper-case reason. The expression ends at no ";" outside quotes; the format, when given, must
// be a valid USAGE.
bool parseDefineText(std::string_view text, DefineParts& parts, std::size_t& errorOffset, std::string& error);

class CMASTERDEFINE : public MasterDeclaration {
public:
    explicit CMASTERDEFINE(CMASTERSEGMENT* segment);

    const std::string& GETFIELDNAME() const { return parts_.name; }
    const std::string& GETFORMAT() const { return parts_.format; }
    const std::string& GETEXPRESSION() const { return parts_.expression; }
    // Sets name, format and expression from "name/format = expression"; line breaks count as
    // blanks. Answers 0, or 1 when the text is malformed (the define is then unchanged).
    int SETTEXT(std::string_view text);

    CMASTERSEGMENT* segment() const { return segment_; }

    // "DEFINE name/format = expression;" and the comment that followed it.
    std::vector<std::string> canonicalLines() const override;

    bool operator==(const CMASTERDEFINE& other) const;

private:
    friend class MasterReader;
    friend class CMASTERSEGMENT;

    CMASTERSEGMENT* segment_;
    DefineParts parts_;
};

}  // namespace zolva::schema
