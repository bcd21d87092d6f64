// What every declaration of a master file keeps: its attributes in order, the text it was read from
// and the comment lines before it, so that an unchanged declaration is written back as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/names.h"
#include <vector>

namespace zolva::schema {

class CMASTERFILE;

// Attribute keywords. Synonyms (FILE, SEGMENT, FIELD, FORMAT, DESC, ACCEPTS, HELP) map onto these.
enum class Keyword : std::uint8_t {
    FILENAME,
    SUFFIX,
    REMARKS,
    SEGNAME,
    SEGTYPE,
    PARENT,
    CRFILE,
    CRKEY,
    CRSEG,
    LOCATION,
    ENCRYPT,
    FIELDNAME,
    ALIAS,
    USAGE,
    ACTUAL,
    MISSING,
    TITLE,
    DESCRIPTION,
    ACCEPT,
    HELPMESSAGE,
    FIELDTYPE,
    GROUP,
};

enum class DeclarationKind : std::uint8_t { File, Segment, Field, Define };

// The spelling written in canonical form.
std::string_view keywordName(Keyword keyword);
// A keyword or synonym, in any case; none for an unknown word.
std::optional<Keyword> findKeyword(std::string_view word);
// Whether a declaration of this kind may carry the attribute.
bool keywordAllowed(DeclarationKind kind, Keyword keyword);

// Names compare without regard to the case of the letters a to z.
using win::equalsNoCase;

struct Attribute {
    Keyword keyword;
    std::string value;  // as read: quotes removed; ACCEPT keeps its text as written
};

// A place in the text: 1-based line and column (a tab counts as one column).
struct SourcePos {
    int line = 0;
    int column = 0;
    bool operator==(const SourcePos&) const = default;
};

class MasterDeclaration {
public:
    virtual ~MasterDeclaration();
    MasterDeclaration(const MasterDeclaration&) = delete;
    MasterDeclaration& operator=(const MasterDeclaration&) = delete;

    DeclarationKind kind() const { return kind_; }

    // Attributes in the order written; positional field values appear under their keywords.
    const std::vector<Attribute>& attributes() const { return attributes_; }
    // The value of an attribute, "" when the declaration does not carry it.
    const std::string& attribute(Keyword keyword) const;
    bool hasAttribute(Keyword keyword) const;

    // The lines the declaration was read from (empty for one made in code), the comment and
    // blank lines that stood before it, and the comment text after its closing "$" (after ";"
    // for DEFINE), kept also when the declaration is changed.
    const std::vector<std::string>& sourceLines() const { return sourceLines_; }
    const std::vector<std::string>& leadingLines() const { return leadingLines_; }
    const std::string& trailingComment() const { return trailing_; }
    SourcePos sourcePos() const { return sourcePos_; }

    // Changed since it was read, or made in code: written in canonical form.
    bool isChanged() const { return changed_ || sourceLines_.empty(); }

    // Appends the declaration's lines: the text as read when unchanged, else the canonical form.
    // withComments 1 also appends the comment and blank lines that stood before it.
    void WRITE(std::vector<std::string>& lines, int withComments = 0) const;
    // The canonical form: KEYWORD=value pairs separated by ", " and closed by ", $", broken
    // after a comma to keep lines within 79 characters where the values allow it.
    virtual std::vector<std::string> canonicalLines() const;

protected:
    MasterDeclaration(DeclarationKind kind, CMASTERFILE* master);

    // Sets a value; an empty value removes the attribute (the declaring name attribute stays
    // first and is never removed). Answers whether anything changed; a change marks the
    // declaration changed and the master file modified.
    bool setAttribute(Keyword keyword, std::string value);
    // ON/OFF attributes: absent counts as OFF.
    bool flagAttribute(Keyword keyword) const;
    bool setFlagAttribute(Keyword keyword, bool on);
    // Equal attribute values, ON/OFF compared by meaning; ACCEPT is compared by the field.
    bool sameAttributes(const MasterDeclaration& other) const;
    void noteChange();

    CMASTERFILE* master_ = nullptr;
    std::vector<Attribute> attributes_;

private:
    friend class MasterReader;

    DeclarationKind kind_;
    std::vector<std::string> sourceLines_;
    std::vector<std::string> leadingLines_;
    std::string trailing_;
    SourcePos sourcePos_;
    bool changed_ = false;
};

}  // namespace zolva::schema
