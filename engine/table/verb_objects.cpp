// The objects of a display phrase (PRINT, SUM, LIST, COUNT ...): for now their field words are
// checked and the phrase is refused, until its columns are built.
#include "engine/table/library_frame.h"
#include "engine/table/phases.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/blocks/reqsts.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"

namespace zolva::engine::table {
namespace {

constexpr int32_t kFieldNotRecognized = 3;
constexpr int32_t kFieldRefused = 16;

// The option words that may follow an object of a display phrase, in their 8-character forms.
enum class Option { none, as, in, heldFile, compute, other };

Option optionOf(std::string_view word)
{
    struct Entry {
        std::string_view word;
        Option option;
    };
    static constexpr std::array kOptions{
        Entry{"AND", Option::other},     Entry{"AS", Option::as},          Entry{"OVER", Option::other},
        Entry{"COUNT", Option::other},     Entry{"COLUMN-T", Option::other}, Entry{"ROW-TOTA", Option::other},
        Entry{"HOLD", Option::heldFile},   Entry{"SAVE", Option::heldFile},  Entry{"SAVB", Option::heldFile},
        Entry{"COMPUTE", Option::compute}, Entry{"SUB-TOTA", Option::other}, Entry{"NOPRINT", Option::other},
        Entry{"SUP-PRIN", Option::other},  Entry{"IN", Option::in},          Entry{"FOLD-LIN", Option::other},
        Entry{"SKIP-LIN", Option::other},  Entry{"WITHIN", Option::other},
    };
    const std::string_view compared = word.substr(0, std::min<size_t>(word.size(), 8));
    for (const auto& entry : kOptions)
        if (entry.word == compared)
            return entry.option;
    return Option::none;
}

// Looks a field word of a display phrase up, with its prefix and format as the display phrase
// writes them (AVE.UNITS, RPCT.UNITS, PCT.CNT.UNITS, UNITS/I8). An unknown field is a syntax
// error with message 3, a name the look-up rejects one with message 16. Answers false when the
// error byte was left set.
bool checkFieldWord(std::string_view word)
{
    const auto refused = [](int32_t message) {
        blockOf<REQSTS>(ENGSLOTS).setMessageNumber(message);
        rtSyntaxMsg(message);
        return blockOf<REQSTS>(ENGSLOTS).errorByte() == 0;
    };
    const auto nameOf = [](std::string_view rest) { return rest.substr(0, rest.find('/')); };
    const auto lookUp = [](std::string_view name) { return name.empty() ? 0 : rtFieldLookup(name, 1, 3); };

    int32_t field = rtFieldLookup(word, 1, 3);
    if (field > 0)
        return true;
    if (field < 0)
        return refused(kFieldRefused);
    // CNT* counts the segments of every field of the file: no field follows.
    if (word.size() == 4 && word.substr(0, 4) == "CNT*")
        return true;
    size_t prefix = 0;
    if (word.size() > 3 && (word[3] == '.' || word[3] == '*'))
        prefix = 4;
    else if (word.substr(0, 4) == "RPCT")
        prefix = 5;
    field = lookUp(nameOf(word.substr(std::min(prefix, word.size()))));
    if (field == 0 && prefix == 4 && word.size() > 8)
        field = lookUp(nameOf(word.substr(8)));  // PCT.CNT.name
    if (field > 0)
        return true;
    return refused(field < 0 ? kFieldRefused : kFieldNotRecognized);
}

}  // namespace


// The display phrase's columns are not built yet. Its field words are looked up first, so that
// a request naming an unknown field is refused for that field; the phrase is refused after.
void VRBOBJ()
{
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    const auto word = [&reqsts]() {
        const int32_t length = std::clamp(reqsts.wordLength(), 0, REQSTS::kWordAreaLength);
        return reqsts.currentWord().substr(0, static_cast<size_t>(length));
    };
    bool skipNext = false;
    for (rtNextWord(); reqsts.wordLength() > 0 && reqsts.errorByte() == 0; rtNextWord()) {
        if (skipNext) {  // an AS title or an IN position
            skipNext = false;
            continue;
        }
        // Option words come before phrase words, as in the display phrase: PRINT A COUNT is
        // the COUNT option.
        const std::string_view current = word();
        const Option option = optionOf(current);
        if (option == Option::none && STAPH() != 0)
            break;
        // The words after HOLD, SAVE, SAVB and COMPUTE are read by the HOLD options and the
        // expression compiler.
        if (option == Option::heldFile || option == Option::compute)
            break;
        if (option == Option::as || option == Option::in) {
            skipNext = true;
            continue;
        }
        if (option != Option::none || current == "*" || current == "ENTRIES" ||
            OPTPH(static_cast<int32_t>(current.size()), current) != 0)
            continue;
        if (!checkFieldWord(current))
            return;
    }
    if (reqsts.errorByte() == 0)
        refusePhase("VRBOBJ");
}


}  // namespace zolva::engine::table
