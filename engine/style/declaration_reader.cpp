// The declaration reader of the style sheets and the font maps.
#include "engine/style/declaration_reader.h"

#include <algorithm>
#include <cctype>

#include "engine/style/sheet_parser.h"
#include "engine/style/sheet_scanner.h"
#include "platform/engine/message_numbers.h"

namespace zolva::engine::style {

// Reads one declaration token by token as a small state machine: a keyword, then "=", then a
// value, then ",", and back to the keyword. The position in the record lives in the state, so a
// declaration can run over several records and the next call goes on where this one stopped. Since
// "$" is accepted only where a keyword may stand, the last pair needs its comma too: "SIZE=10,$"
// ends a declaration, while "SIZE=10 $" fails at the "$". The values and seen flags are emptied on
// entry, so the caller must use them before calling again.
int16_t readDeclaration(DeclarationState& state, const DeclarationRules& rules, bool& finished)
{
    enum class Step { keyword, equals, value, comma } step = Step::keyword;
    std::fill(state.seen.begin(), state.seen.end(), false);
    for (auto& v : state.values)
        v.clear();
    // Set once a keyword has been accepted; it tells an end of the records between declarations,
    // which is normal, from one in the middle of a declaration.
    bool inside = false;
    int keyword = -1;
    finished = false;
    for (;;) {
        if (!state.haveRecord || state.recordPos >= static_cast<std::size_t>(state.recordLength)) {
            state.haveRecord = false;
            int16_t error = 0;
            if (!rules.nextRecord(error)) {
                if (error != 0)
                    return error;
                if (inside)
                    return rules.fail(msg::kEndInDeclaration, {});
                finished = true;
                return 0;
            }
        }
        const std::string_view rest(state.record + state.recordPos,
                                    static_cast<std::size_t>(state.recordLength) - state.recordPos);
        SheetScanner scanner(rest, "=,$");
        const Token token = scanner.next();
        state.recordPos += scanner.position();
        if (token.kind == TokenKind::end) {
            // Nothing more in this record: the step is kept, so a value may stand in the record
            // after its "=".
            state.recordPos = static_cast<std::size_t>(state.recordLength);
            continue;
        }
        switch (step) {
            case Step::keyword:
                if (token.kind == TokenKind::delimiter && token.delimiter == '$') {
                    // The rest of the record is a comment either way.
                    state.recordPos = static_cast<std::size_t>(state.recordLength);
                    // With no pair read yet, the "$" marks a plain comment record, not an empty
                    // declaration.
                    if (inside)
                        return 0;
                    continue;
                }
                if (token.kind == TokenKind::word && !token.quoted) {
                    std::string name = token.text;
                    for (char& c : name)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    const int found = rules.keyword(name);
                    if (found < 0)
                        return rules.fail(msg::kBadKeyword, token.text);
                    // A repeated keyword is refused rather than letting the later value win.
                    if (state.seen[static_cast<std::size_t>(found)])
                        return rules.fail(msg::kKeywordTwice, {});
                    state.seen[static_cast<std::size_t>(found)] = true;
                    keyword = found;
                    inside = true;
                    step = Step::equals;
                    continue;
                }
                return rules.fail(msg::kBadKeyword, token.text);
            case Step::equals:
                if (token.kind == TokenKind::delimiter && token.delimiter == '=') {
                    step = Step::value;
                    continue;
                }
                return rules.fail(msg::kValueMissing, {});
            case Step::value:
                if (token.kind == TokenKind::delimiter || token.kind == TokenKind::unterminated)
                    return rules.fail(msg::kValueMissing, {});
                // The value is cut to the keyword's width without an error.
                state.values[static_cast<std::size_t>(keyword)] = token.text.substr(0, rules.width(keyword));
                step = Step::comma;
                continue;
            case Step::comma:
                if (token.kind == TokenKind::delimiter && token.delimiter == ',') {
                    step = Step::keyword;
                    continue;
                }
                return rules.fail(msg::kBadKeyword, token.text);
        }
    }
}

}  // namespace zolva::engine::style
