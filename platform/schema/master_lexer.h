// The first step of reading a master file: cutting its lines into declarations (attribute lists
// ended by "$", DEFINEs ended by ";"), with the place of every keyword and value character.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/schema/master_declaration.h"

namespace zolva::schema {

struct LexValue {
    std::string raw;               // as written, trimmed; a line end inside counts as one blank
    std::vector<SourcePos> where;  // the place of each character of raw
    SourcePos start;               // where the value starts (or would start, when empty)
    bool quoted = false;           // raw is exactly one quoted string
    std::string text;              // the value: the quoted string's content, else raw

    // The place of raw's character at offset (the end of the value past its last character).
    SourcePos at(std::size_t offset) const;
};

struct LexItem {
    bool hasKeyword = false;
    std::string keyword;  // as written
    SourcePos keywordPos;
    LexValue value;
};

struct LexDeclaration {
    bool isDefine = false;
    std::vector<LexItem> items;               // attribute declarations
    LexValue defineText;                      // DEFINE: the text between DEFINE and ";"
    SourcePos start;                          // the first keyword (or DEFINE)
    std::size_t leadingFrom = 0;              // first comment or blank line before it (0-based line index)
    std::size_t firstLine = 0, lastLine = 0;  // its lines, inclusive
    std::string trailing;                     // text after its "$" (after ";" for DEFINE)
    SourcePos end;                            // just past its last character
};

struct LexResult {
    std::vector<LexDeclaration> declarations;
    std::size_t trailerFrom = 0;  // first line after the last declaration
    std::optional<SourcePos> errorPos;
    std::string errorText;
};

LexResult lexMaster(std::span<const std::string> lines);

}  // namespace zolva::schema
