// FORRCP and FORRDR: the calculations of a FOR RECAP (or COMPUTE) row, each "name [(first, last,
// step)] [/format] = expression ;", compiled to Polish code over the row labels and kept in the
// work pool for the FOR-report line former.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/forrow.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/work_pool.h"
#include "engine/table/for_statements.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_expression.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_values.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

constexpr std::string_view kPartName = "        ";
constexpr int16_t kRecapMode = 7;
constexpr std::string_view kDefaultFormat = "D12.2";
// Field numbers of the compiled code: label entries as they are, references to labels not yet
// defined from here (reference k is kForwardBase + k).
constexpr int32_t kForwardBase = 1000;

std::string twelve(std::string_view s)
{
    std::string t(s.substr(0, std::min<size_t>(s.size(), 12)));
    t.resize(12, ' ');
    return t;
}

bool fail(int32_t number, std::string_view insert = {})
{
    return forSyntaxError(number, insert);
}

// The head of one calculation, as FORRDR reads it.
struct Head {
    std::string name;
    int32_t first = 0, last = 0, step = 0;
    bool range = false;
    std::string format;  // empty: none given
    std::string expression;
};

// The text of one calculation from the reader's position to its ";" (over several lines); the
// reader goes on behind the ";". False when the request ends first.
bool calculationText(std::string& text)
{
    REQSTS r = engineBlock<REQSTS>();
    bool quoted = false;
    for (;;) {
        const auto from = static_cast<size_t>(std::clamp(r.readPosition(), 0, REQSTS::kLineAreaLength));
        const auto n = std::min(static_cast<size_t>(std::max(r.unreadCount(), 0)), REQSTS::kLineAreaLength - from);
        const std::string part(r.lineText().substr(from, n));
        for (size_t i = 0; i < part.size(); ++i) {
            if (part[i] == '\'')
                quoted = !quoted;
            if (part[i] == ';' && !quoted) {
                text += part.substr(0, i);
                r.setReadPosition(static_cast<int32_t>(from + i + 1));
                r.setUnreadCount(static_cast<int32_t>(n - i - 1));
                return true;
            }
        }
        text += part + " ";
        if (!rtNextLine())
            return false;
    }
}

bool positiveNumber(std::string_view s, int32_t& out)
{
    s = win::trimBlanks(s);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    out = std::stoi(std::string(s));
    return out > 0;
}

// FORRDR: the head up to "="; the expression behind it is kept for the compiler.
bool readHead(std::string_view text, Head& head)
{
    size_t i = text.find_first_not_of(' ');
    // A calculation with no text (";" where a name is due) names nothing: as in a RECAP outside
    // FOR, the ";" is a word not recognised.
    if (i == std::string_view::npos)
        return fail(msg::kWordNotRecognized, ";");
    const size_t nameEnd = text.find_first_of(" (/=", i);
    head.name = std::string(text.substr(i, nameEnd == std::string_view::npos ? std::string_view::npos : nameEnd - i));
    if (head.name.size() > 12)
        return fail(msg::kRecapName, head.name);
    // A calculation must name its result: "= 1" has no name before its "=".
    if (head.name.empty())
        return fail(msg::kRecapToken, std::string(1, text[i]));
    i = nameEnd;
    bool list = false, format = false;
    for (;;) {
        if (i == std::string_view::npos || i >= text.size())
            return fail(msg::kRecapToken, head.name);
        const char c = text[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '=') {
            head.expression = std::string(text.substr(i + 1));
            return true;
        }
        if (c == '(' && !list && !format) {
            const size_t close = text.find(')', i);
            const std::string_view inside =
                text.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
            if (inside.find_first_of("(=") != std::string_view::npos)
                return fail(msg::kRecapParen, std::string(inside));
            if (close == std::string_view::npos)
                return fail(msg::kColumnValue, std::string(inside));
            std::vector<std::string> values;
            size_t start = 0;
            for (;;) {
                const size_t comma = inside.find(',', start);
                values.emplace_back(
                    win::trimBlanks(inside.substr(start, comma == std::string_view::npos ? comma : comma - start)));
                if (comma == std::string_view::npos)
                    break;
                start = comma + 1;
            }
            if (values.size() > 3)
                return fail(msg::kColumnValue, std::string(inside));
            std::array<int32_t, 3> v{0, 0, 1};
            for (size_t k = 0; k < values.size(); ++k) {
                std::string s = values[k];
                s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
                if (k == 1 && s == "*")
                    v[1] = 9999;
                else if (!positiveNumber(s, v[k]))
                    return fail(msg::kColumnValue, s.empty() ? std::string(inside) : s);
            }
            if (values.size() == 1)
                v[1] = v[0];
            if (v[1] < v[0])
                return fail(msg::kColumnLast, std::string(inside));
            if (values.size() == 3 && v[2] > v[1])
                return fail(msg::kColumnStep, std::string(inside));
            head.first = v[0];
            head.last = v[1];
            head.step = v[2];
            head.range = true;
            list = true;
            i = close + 1;
            continue;
        }
        if (c == '/' && !format) {
            const size_t end = text.find_first_of(" =", i + 1);
            head.format = std::string(text.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
            if (head.format.size() > 8 || !rtParseFormat(head.format).valid())
                return fail(msg::kFormatNotRecognized, head.format);
            format = true;
            i = end;
            continue;
        }
        return fail(msg::kRecapToken, std::string(1, c));
    }
}

// The names of a calculation: row labels (and the labels of the sort and ACROSS fields); a
// label defined by a later row becomes a reference resolved when the statement ends.
class LabelNames final : public NameResolver {
public:
    bool resolve(std::string_view name, NameInfo& out) const override
    {
        const std::string label = twelve(name);
        FORLAB lab = engineBlock<FORLAB>();
        const int32_t entries = std::min(engineBlock<ACRBLK>().labelEntries(), FORLAB::kMaxEntries);
        for (int32_t e = 1; e <= entries; ++e)
            if (lab.entry(e).label() == label) {
                out.field = e;
                out.type = ExprType::Number;
                return true;
            }
        FORBLK blk = engineBlock<FORBLK>();
        for (int32_t k = 1; k <= std::min(blk.referenceCount(), FORBLK::kLabelReferences); ++k)
            if (blk.labelReference(k).label() == label) {
                out.field = kForwardBase + k;
                return true;
            }
        const int32_t k = blk.referenceCount() + 1;
        if (k > FORBLK::kLabelReferences) {
            // The reference list holds 20: a 21st is refused, never written past it.
            if (!full_)
                FORFUL();
            full_ = true;
            return false;
        }
        blk.setReferenceCount(k);
        blk.labelReference(k).setLabel(label);
        blk.labelReference(k).setSlot(0);
        out.field = kForwardBase + k;
        out.type = ExprType::Number;
        return true;
    }
    mutable bool full_ = false;
};

// The earlier definitions of a name: a format on another row's label, or ranges that overlap
// in part, or formats of other types conflict (344). A name without format takes the earlier
// one's.
bool checkEarlier(int32_t entry, Head& head, FORCALC calc)
{
    const ACRBLK acr = engineBlock<ACRBLK>();
    FORLAB lab = engineBlock<FORLAB>();
    // The labels of the sort and ACROSS fields hold field numbers, not calculations.
    if (entry <= acr.levelBound() + acr.acrossBound())
        return fail(msg::kRecapConflict, head.name);
    const int32_t link = lab.entry(entry).link();
    if (link == 0)
        return head.format.empty() || fail(msg::kRecapConflict, head.name);
    const std::string name = twelve(head.name);
    for (int32_t at = link, guard = 0; at != 0 && guard < FORLAB::kMaxEntries; ++guard) {
        std::byte* place = arenaBytes(at, FORCALC::kHeadBytes);
        if (place == nullptr)
            break;
        const FORCALC earlier(place);
        at = earlier.next();
        if (earlier.name() != name)
            continue;
        const bool there = earlier.firstColumn() != 0;
        if (!head.range && there)
            return fail(msg::kRecapConflict, head.name);
        if (head.range && there) {
            const int32_t step = std::max<int32_t>(std::abs(earlier.step()), 1);
            if (head.last < earlier.firstColumn() || head.first > earlier.lastColumn())
                continue;
            int32_t columns = 0, common = 0;
            for (int32_t c = head.first; c <= head.last; c += std::max(head.step, 1)) {
                ++columns;
                if (c > earlier.lastColumn())
                    return fail(msg::kRecapConflict, head.name);
                if (c >= earlier.firstColumn() && (c - earlier.firstColumn()) % step == 0)
                    ++common;
            }
            if (common == 0)
                continue;
            if (common != columns)
                return fail(msg::kRecapConflict, head.name);
        }
        const bool formatThere = earlier.step() < 0;
        if (!head.format.empty() && !formatThere)
            return fail(msg::kRecapConflict, head.name);
        if (!head.format.empty() && rtParseFormat(head.format).type != earlier.formatType())
            return fail(msg::kRecapConflict, head.name);
        if (head.format.empty() && formatThere)
            head.format = std::string(win::trimBlanks(earlier.format()));
        (void)calc;
        return true;
    }
    return true;
}

bool endsRecap(std::string_view word)
{
    static constexpr std::array<std::string_view, 6> options = {"OVER", "NOPRINT", "POST", "AS", "LABEL", "WHEN"};
    return std::find(options.begin(), options.end(), word) != options.end() || STAPH() != 0;
}

}  // namespace

ArenaOffset FORRCP(bool& newName, int32_t& lastEntry)
{
    REQSTS r = engineBlock<REQSTS>();
    ACRBLK acr = engineBlock<ACRBLK>();
    FORLAB lab = engineBlock<FORLAB>();
    newName = false;
    lastEntry = 0;
    ArenaOffset first = 0;
    FORCALC previous;
    for (int32_t n = 0;; ++n) {
        rtNextWord();
        if (r.wordLength() == 0) {
            if (n == 0) {
                fail(msg::kCutOff);
                return 0;
            }
            return first;
        }
        if (endsRecap(r.word())) {
            if (n == 0) {
                fail(msg::kRecapToken);
                return 0;
            }
            rtUnreadWord();
            return first;
        }
        rtUnreadWord();
        std::string text;
        if (!calculationText(text)) {
            fail(msg::kCutOff);
            return 0;
        }
        Head head;
        if (!readHead(text, head))
            return 0;
        const std::string name = twelve(head.name);
        int32_t entry = 0;
        const int32_t entries = std::min(acr.labelEntries(), FORLAB::kMaxEntries);
        for (int32_t e = 1; e <= entries && entry == 0; ++e)
            if (lab.entry(e).label() == name)
                entry = e;
        if (entry != 0 && n == 0 && !checkEarlier(entry, head, FORCALC{}))
            return 0;
        if (entry == 0) {
            entry = acr.labelEntries() + 1;
            if (entry > kMaxLabelEntries) {
                FORFUL();
                return 0;
            }
            acr.setLabelEntries(entry);
            lab.entry(entry).setLabel(name);
            lab.entry(entry).setLink(0);
            newName = true;
        }
        LabelNames names;
        const CompileResult compiled = compileExpression(head.expression + ";", names);
        if (names.full_)
            return 0;
        if (!compiled.ok) {
            fail(compiled.message, head.expression);
            return 0;
        }
        const std::string format = head.format.empty() ? std::string(kDefaultFormat) : head.format;
        const ParsedFormat parsed = rtParseFormat(format);
        const auto size = static_cast<int32_t>(FORCALC::kHeadBytes + compiled.code.size());
        const int32_t symbol = LKCSA(kPartName, size + CodeRecord::kHeadBytes, kRecapMode);
        std::byte* entryPlace = symbol > 0 ? rtPoolPlace(4 * symbol, size + CodeRecord::kHeadBytes) : nullptr;
        if (entryPlace == nullptr) {
            r.setErrorByte(1);
            return 0;
        }
        const ArenaOffset at = engineBlock<LVLBLK>().compiledCodePosition() + CodeRecord::kHeadBytes;
        std::byte* body = entryPlace + CodeRecord::kHeadBytes;
        std::fill_n(body, FORCALC::kHeadBytes, std::byte{0});
        FORCALC calc(body);
        calc.setLength(static_cast<int16_t>(size));
        calc.setMode(kRecapMode);
        calc.setName(name);
        calc.setFormat(format);
        calc.setFormatType(parsed.type);
        calc.setFormatLength(parsed.internalLength);
        calc.setEntryCount(static_cast<int16_t>(acr.labelEntries()));
        calc.setFirstColumn(static_cast<int16_t>(head.range ? head.first : 0));
        calc.setLastColumn(static_cast<int16_t>(head.range ? head.last : 0));
        int32_t step = head.range ? head.step : 0;
        if (!head.format.empty())
            step = step == 0 ? -1 : -step;
        calc.setStep(static_cast<int16_t>(step));
        calc.setResultEntry(static_cast<int16_t>(entry));
        calc.setCodeLength(static_cast<int32_t>(compiled.code.size()));
        std::memcpy(body + FORCALC::kHeadBytes, compiled.code.data(), compiled.code.size());
        if (first == 0)
            first = at;
        else
            previous.setNext(at);
        previous = calc;
        lastEntry = entry;
    }
}

}  // namespace zolva::engine::table
