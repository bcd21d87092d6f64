// The declaration reader of the style sheets and the font maps: keyword "=" value pairs joined
// by ",", read from numbered records; "$" ends a declaration and makes the rest of its record a
// comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine::style {

// Where the reader stands in the records, and the declaration read last: for each keyword
// whether it was given and its value.
struct DeclarationState {
    explicit DeclarationState(std::size_t keywords) : seen(keywords, false), values(keywords) {}
    const char* record = nullptr;  // the record the source read last
    int32_t recordLength = 0;
    std::size_t recordPos = 0;
    bool haveRecord = false;
    std::vector<bool> seen;
    std::vector<std::string> values;
};

struct DeclarationRules {
    // The keyword of an upper-case word, -1 for none.
    std::function<int(std::string_view name)> keyword;
    // How much of a keyword's value is kept.
    std::function<std::size_t(int keyword)> width;
    // Reads the next record into the state (record, length, position 0, haveRecord): false at the
    // end, with error set when the record could not be read.
    std::function<bool(int16_t& error)> nextRecord;
    // Notes the offending text and answers the message number.
    std::function<int16_t(int16_t number, std::string_view offending)> fail;
};

// Reads one declaration into the state: 0 with finished false when one was read, 0 with finished
// true at the end of the records, else the error's number.
int16_t readDeclaration(DeclarationState& state, const DeclarationRules& rules, bool& finished);

}  // namespace zolva::engine::style
