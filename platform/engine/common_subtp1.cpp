// SUBTP1: the stored form of heading, footing and sub-heading lines, with their embedded fields
// made field reference tokens.
#include "platform/engine/common_subtp1.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine {
namespace {

constexpr int32_t kFieldNotRecognized = 3;
constexpr int32_t kFieldAmbiguous = 16;
constexpr int32_t kTextStoreFull = 21;
// "REQUEST PHASE NOT AVAILABLE IN THIS ENGINE: %1"
constexpr int32_t kPhaseNotAvailable = 9001;

void fail(int32_t number, std::string_view insert, int32_t& position)
{
    rtMessage(number, insert);
    auto reqsts = engineBlock<REQSTS>();
    reqsts.setMessageNumber(number);
    reqsts.setErrorByte(1);
    position = 0;
}

bool nameEnds(char c) { return c == ' ' || c == '>'; }

}  // namespace

void SUBTP1(std::string_view line, int32_t length, std::span<std::byte> store, int32_t& position, int16_t& code,
            int32_t& width, int32_t kind)
{
    code = 0;
    width = 0;
    if (kind != kSubtp1HeadingLine && kind != kSubtp1FootingLine && kind != kSubtp1SubheadLine) {
        fail(kPhaseNotAvailable, "FOR TEXT ROWS", position);
        return;
    }
    line = line.substr(0, static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(line.size()))));

    // The whole stored text is built first, so that a refused line leaves the store as it was.
    std::string stored;
    int16_t fields = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '<' || i + 1 >= line.size() || !std::isalpha(static_cast<unsigned char>(line[i + 1]))) {
            stored += c;
            continue;
        }
        size_t end = i + 1;
        while (end < line.size() && !nameEnds(line[end]))
            ++end;
        const std::string_view name = line.substr(i + 1, end - i - 1);
        std::string upper(name);
        for (char& u : upper)
            u = static_cast<char>(std::toupper(static_cast<unsigned char>(u)));
        const int32_t field = rtFieldLookup(upper, 1, 0);
        if (field <= 0) {
            fail(field < 0 ? kFieldAmbiguous : kFieldNotRecognized, upper, position);
            return;
        }
        const std::string digits = std::to_string(100000 + std::min(field, 99999));
        stored += kFieldTokenMark;
        stored.append(digits, 1, 5);
        ++fields;
        i = (end < line.size() && line[end] == '>') ? end : end - 1;
    }

    const int64_t from = static_cast<int64_t>(position) - 1;
    if (from < 0 || from + static_cast<int64_t>(stored.size()) > static_cast<int64_t>(store.size())) {
        fail(kTextStoreFull, {}, position);
        return;
    }
    std::transform(stored.begin(), stored.end(), store.begin() + from, [](char c) { return std::byte(c); });
    position = static_cast<int32_t>(stored.size());
    code = fields;
    const size_t last = stored.find_last_not_of(' ');
    width = last == std::string::npos ? 0 : static_cast<int32_t>(last + 1);
}

}  // namespace zolva::engine
