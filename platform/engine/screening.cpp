// The engine's screening tests: test headers, missing values, value files, the date-value
// converter, the WHERE expression tree, and the evaluation of the tests on records and lines.
#include "platform/engine/screening.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/blocks/block_view.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/whrsta.h"
#include "engine/blocks/work_pool.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_polish.h"
#include "platform/engine/data_files.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_values.h"
#include "platform/win/names.h"

namespace zolva::engine {
namespace {

// The bytes of test-area word t onward, count words; empty outside the area.
std::span<std::byte> areaWords(int32_t t, int32_t count)
{
    // Word numbers start at 1, so a zero or negative link, or a run that would cross the end of
    // the area, gives an empty span. Callers test for that instead of checking positions
    // themselves.
    if (t < 1 || count < 1 || t + count - 1 > kTestAreaWords)
        return {};
    // A word is two bytes, so word t begins at byte 526 + 2t: word 1 at 528, word 10 at 546.
    return engineBlock<RETSTA>().bytes(526 + 2 * int64_t{t}, 2 * int64_t{count});
}

template <class T>
T loadAt(std::span<const std::byte> bytes, size_t at)
{
    // A value that does not lie wholly inside the span reads as zero, so a short slot compares as
    // the number 0 rather than being read past its end.
    return at + sizeof(T) <= bytes.size() ? loadLittle<T>(bytes.data() + at) : T{};
}

template <class T>
void storeAt(std::span<std::byte> bytes, size_t at, T v)
{
    // A store that would cross the end of the span is dropped without a report.
    if (at + sizeof(T) <= bytes.size())
        storeLittle<T>(bytes.data() + at, v);
}

// The header of the test at word s, as PACTES wrote it.
struct Header {
    // The FLDTAB number of the tested field, which passesScreeningTests uses to find the value.
    // Total tests go by slot instead.
    int32_t field = 0;
    int32_t relation = 0;
    int32_t type = 0;
    // How many values the test has; passesTest lets a test with fewer than one value pass.
    int32_t count = 0;
    int32_t slot = 0;
    // Width of one value in bytes, 1 to 256. The header byte holds it less one.
    int32_t length = 0;
    // Test-area word where the values begin. They need not follow the header.
    int32_t first = 0;
    // Word of the next test in the chain; zero or a negative number ends the chain.
    int32_t link = 0;
};

// Reads back the layout PACTES writes: 16-bit field at byte 0, relation and type at 2 and 3, count
// at 4, slot at 6, length less one at 8, first value at 9 to 11, link at 12. A change on one side
// has to be made on the other too.
std::optional<Header> headerAt(int32_t s)
{
    const auto h = areaWords(s, 8);
    if (h.empty())
        return std::nullopt;
    Header r;
    r.field = loadAt<int16_t>(h, 0);
    r.relation = static_cast<uint8_t>(h[2]);
    r.type = static_cast<uint8_t>(h[3]);
    r.count = loadAt<int16_t>(h, 4);
    r.slot = loadAt<int16_t>(h, 6);
    r.length = static_cast<uint8_t>(h[8]) + 1;
    // Three bytes, lowest first and without a sign: 0x34, 0x12, 0x00 give 0x1234, word 4660. The
    // casts through uint8_t keep a byte above 127 from being treated as negative.
    r.first = static_cast<int32_t>(static_cast<uint8_t>(h[9])) |
              (static_cast<int32_t>(static_cast<uint8_t>(h[10])) << 8) |
              (static_cast<int32_t>(static_cast<uint8_t>(h[11])) << 16);
    r.link = loadAt<int16_t>(h, 12);
    return r;
}

// ---- missing values

constexpr std::array<uint8_t, 8> kMissingNumber = {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80};

// Fills the missing patterns of types 1 to 8 in TSTBLK. The integer pattern has a second use:
// missingValuePattern compares it with kMissingNumber to see whether this fill has been done, so
// the two must stay the same bytes.
void fillPatterns(TSTBLK& tstblk)
{
    for (int32_t t = 1; t <= 8; ++t) {
        auto p = tstblk.missingPattern(t);
        if (p.size() != 8)
            continue;
        switch (t) {
            case kTypeInteger:
                std::memcpy(p.data(), kMissingNumber.data(), 8);
                break;
            case kTypeSingle:
            case kTypeDouble:
            case kTypePacked:
                std::fill(p.begin(), p.end(), std::byte{0xFF});
                break;
            case kTypeShort:
                // The first two bytes are what a short value is compared with, as isMissingValue
                // looks at no more bytes than the value has; the rest of the pattern is cleared.
                p[0] = std::byte{0x00};
                p[1] = std::byte{0x80};
                std::fill(p.begin() + 2, p.end(), std::byte{0});
                break;
            default:
                std::fill(p.begin(), p.end(), std::byte{0x00});
                break;  // texts: NUL characters
        }
    }
}

// Types held as characters. Zoned numbers count among them, so they too are padded with blanks
// behind the missing pattern and take a converted date as digits.
bool isText(int32_t type)
{
    return type == kTypeZoned || type == kTypeAlpha || type == kTypeText7;
}

// ---- the active value file

struct ValueFile {
    std::ifstream in;
};
std::unique_ptr<ValueFile>& activeFile()
{
    // One value file is open at a time for the whole process. SETFIL replaces it, and
    // readValueRecord lets it go at its end; destroying the object closes the stream.
    static std::unique_ptr<ValueFile> file;
    return file;
}

std::string trimmed(std::string_view s)
{
    // Strips blanks at both ends and nothing else, so tabs and NUL characters stay. A text of
    // blanks alone gives an empty string.
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// ---- value comparison

}  // namespace

// Orders two held values as -1, 0 or 1. The numeric types other than packed load their own fixed
// size and ignore width; packed and character values look at no more than width bytes. Both sides
// must be held in the same type.
int compareValues(int32_t type, std::span<const std::byte> a, std::span<const std::byte> b, int32_t width)
{
    const auto n = static_cast<size_t>(std::max(0, width));
    auto sign = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (type) {
        case kTypeInteger:
            return sign(loadAt<int32_t>(a, 0), loadAt<int32_t>(b, 0));
        case kTypeSingle:
            return sign(loadAt<float>(a, 0), loadAt<float>(b, 0));
        case kTypeDouble:
            return sign(loadAt<double>(a, 0), loadAt<double>(b, 0));
        case kTypeShort:
            return sign(loadAt<int16_t>(a, 0), loadAt<int16_t>(b, 0));
        case kTypePacked:
            // Exact on all 31 digits; a slot that holds no number orders after every number.
            return sign(packedCompare(a.first(std::min(n, a.size())), b.first(std::min(n, b.size()))), 0);
        default:
            break;
    }
    // Characters compare as unsigned bytes over the shortest of the width and the two lengths,
    // without padding: "AB" against "ABC" compares two bytes and gives 0. Callers that care about
    // the tail have to pass full-width slots.
    const size_t m = std::min({n, a.size(), b.size()});
    // With nothing to compare the answer is equal, and memcmp is not called with the pointer of an
    // empty span.
    const int c = m == 0 ? 0 : std::memcmp(a.data(), b.data(), m);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

// A mask value: "$" stands for any one character.
bool matchesMask(std::span<const std::byte> value, std::span<const std::byte> mask)
{
    // The mask's length rules. A value shorter than the mask is read as if blanks followed it, and
    // characters beyond the mask are not looked at: mask "A$C" accepts "ABC" and "AXCD", but not
    // "AB".
    for (size_t i = 0; i < mask.size(); ++i) {
        const auto m = static_cast<char>(mask[i]);
        const char c = i < value.size() ? static_cast<char>(value[i]) : ' ';
        if (m != '$' && m != c)
            return false;
    }
    return true;
}

bool containsText(std::span<const std::byte> value, std::span<const std::byte> part)
{
    if (part.empty())
        return true;
    // The search is by exact bytes, so case matters and blanks inside the part count. passesTest
    // therefore cuts the part to its stored length first, or its padding would have to be found as
    // well.
    const std::string_view v(reinterpret_cast<const char*>(value.data()), value.size());
    const std::string_view p(reinterpret_cast<const char*>(part.data()), part.size());
    return v.find(p) != std::string_view::npos;
}

bool similarText(std::span<const std::byte> value, std::span<const std::byte> other)
{
    // Equality without regard to case or to blanks at the ends: "  Smith " and "SMITH" are
    // similar, "Smi th" is not. The whole trimmed texts must agree; a part is not enough.
    std::string a = trimmed(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
    std::string b = trimmed(std::string_view(reinterpret_cast<const char*>(other.data()), other.size()));
    auto up = [](std::string& s) {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    };
    up(a);
    up(b);
    return a == b;
}

// The walk of one chain from its head: every test must pass.
template <class ValueOf>
bool passesChain(int32_t head, const ValueOf& valueOf)
{
    // Bounds the walk. The step count cannot exceed what the area could hold, so links that form a
    // ring still end. An empty chain, and one cut off by this bound, pass.
    int32_t steps = 0;
    for (int32_t s = head; s > 0 && steps <= kTestAreaWords; ++steps) {
        const auto h = headerAt(s);
        // A link that leads outside the test area ends the chain, and the tests passed so far
        // decide.
        if (!h)
            return true;
        // The first failing test ends the walk. Tests after it are not reached, so a field that is
        // computed by its own test is not computed for this record either.
        if (!valueOf(s, *h))
            return false;
        s = h->link;
    }
    return true;
}

}  // namespace

// Writes one test header at word position of the test area. The values themselves are not written
// here: firstValue says where they lie. The walk reaches this header through a chain head or
// through the link of another test.
void PACTES(int32_t position, int32_t field, int32_t relationCode, int32_t dataType, int32_t valueCount,
            int32_t /*reserved*/, int32_t valueSlot, int32_t internalLength, int32_t firstValue, int32_t link)
{
    // Seven words are the 14 bytes of the header. When they do not fit in the area nothing is
    // written, and the caller is not told.
    const auto h = areaWords(position, 7);
    if (h.empty())
        return;
    // Field, count, slot and link are kept in 16 bits with a sign, so each has to stay within
    // 32767 to read back unchanged.
    storeAt<int16_t>(h, 0, static_cast<int16_t>(field));
    h[2] = static_cast<std::byte>(relationCode & 0xFF);
    h[3] = static_cast<std::byte>(dataType & 0xFF);
    storeAt<int16_t>(h, 4, static_cast<int16_t>(valueCount));
    storeAt<int16_t>(h, 6, static_cast<int16_t>(valueSlot));
    // One byte holds widths 1 to 256 as 0 to 255. A length of 0 reads back as 1, and one of 300 as
    // 256.
    h[8] = static_cast<std::byte>(std::clamp(internalLength - 1, 0, 255));
    h[9] = static_cast<std::byte>(firstValue & 0xFF);
    h[10] = static_cast<std::byte>((firstValue >> 8) & 0xFF);
    h[11] = static_cast<std::byte>((firstValue >> 16) & 0xFF);
    storeAt<int16_t>(h, 12, static_cast<int16_t>(link));
}

// Gives a view of the eight pattern bytes of a type, filling the patterns at the first request. A
// type for which TSTBLK has no eight-byte pattern gives an empty span, which callers must expect.
std::span<const std::byte> missingValuePattern(int32_t dataType)
{
    auto tstblk = engineBlock<TSTBLK>();
    auto p = tstblk.missingPattern(dataType);
    if (p.size() != 8)
        return {};
    // The integer pattern is never all zeros: zeros mean the patterns are not there yet.
    const auto integer = tstblk.missingPattern(kTypeInteger);
    // p already views the block, so a fill made here shows through it and it need not be fetched
    // again. Checking the contents rather than a flag also means that a cleared block is filled
    // anew.
    if (std::memcmp(integer.data(), kMissingNumber.data(), 8) != 0)
        fillPatterns(tstblk);
    return p;
}

// Writes the missing value over the whole slot. A short slot gets the front of the pattern; a
// longer one is completed with blanks for texts and zeros for numbers. An alphanumeric slot of 20
// bytes thus gets 8 NUL characters and 12 blanks, the form isMissingValue accepts.
void storeMissingValue(int32_t dataType, std::span<std::byte> slot)
{
    const auto p = missingValuePattern(dataType);
    const size_t n = std::min(slot.size(), p.size());
    std::copy_n(p.begin(), n, slot.begin());
    if (n < slot.size())
        std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(),
                  isText(dataType) ? std::byte{' '} : std::byte{0});
}

bool isMissingValue(int32_t dataType, std::span<const std::byte> value)
{
    const auto p = missingValuePattern(dataType);
    if (p.empty() || value.empty())
        return false;
    const size_t n = std::min(value.size(), p.size());
    // Compares bytes, not numbers. The single and double patterns are all ones, a NaN, which would
    // not equal itself in a floating-point comparison.
    if (!std::equal(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n), value.begin()))
        return false;
    // A text is missing only when blanks follow the pattern: 8 NUL characters followed by "X" are
    // a real value. For numbers the bytes behind the first eight are not looked at.
    if (isText(dataType))
        return std::all_of(value.begin() + static_cast<std::ptrdiff_t>(n), value.end(),
                           [](std::byte b) { return b == std::byte{' '}; });
    return true;
}

// Makes the missing text the current word of the request, as if it had been read there. The length
// is forced into 1 to 8 because the pattern has eight bytes: 0 gives one character, 12 gives
// eight.
void MVMISS(int32_t length)
{
    auto reqsts = engineBlock<REQSTS>();
    const int32_t n = std::clamp(length, 1, 8);
    const auto p = missingValuePattern(kTypeAlpha);
    std::string word(static_cast<size_t>(n), '\0');
    std::memcpy(word.data(), p.data(), static_cast<size_t>(n));
    reqsts.setCurrentWord(word);
    reqsts.setWordLength(n);
}

// Opens the value file of the given name and answers 0, or 1 with the error byte of the request
// set. The file open before is closed first, so after a failure no file is active.
int32_t SETFIL(std::string_view name8)
{
    closeValueFile();
    const std::string name = trimmed(name8.substr(0, std::min<size_t>(8, name8.size())));
    std::optional<std::string> path;
    if (!name.empty()) {
        std::string dd = name;
        dd.resize(8, ' ');
        // A FILEDEF of the name comes first; the query takes the name padded to eight characters.
        // Without a path from it, the file of type FTM with that name is looked for, by the
        // unpadded name.
        if (rtFiledefQuery(dd) == 1)
            path = dataFilePath(dd);
        if (!path)
            path = stateFile(name, "FTM", "*");
    }
    if (path) {
        auto file = std::make_unique<ValueFile>();
        // Binary mode leaves the line ends as they are in the file; readValueRecord removes the
        // carriage return itself.
        file->in.open(*path, std::ios::binary);
        if (file->in) {
            activeFile() = std::move(file);
            return 0;
        }
    }
    // Reached for a blank name, for a name that leads to no file, and for a file that does not
    // open.
    engineBlock<REQSTS>().setErrorByte(1);
    return 1;
}

// Reads the next line into the blank-filled buffer and answers the characters copied. An empty
// line answers 0, so the end has to be recognised by -1. The buffer is blanked in that case too.
int32_t readValueRecord(std::span<char> buffer)
{
    std::fill(buffer.begin(), buffer.end(), ' ');
    auto& file = activeFile();
    if (!file)
        return -1;
    std::string line;
    if (!std::getline(file->in, line)) {
        // Closing at the end of the file makes further calls answer -1 as well, until SETFIL opens
        // a file again.
        closeValueFile();
        return -1;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A line longer than the buffer is cut and the rest is lost: the next call starts with the
    // next line.
    std::copy_n(line.begin(), std::min(line.size(), buffer.size()), buffer.begin());
    return static_cast<int32_t>(std::min(line.size(), buffer.size()));
}

void closeValueFile()
{
    activeFile().reset();
}

// Turns a date text into the digits of the FORMAT's component order and stores them as an integer
// or as characters. It answers false for a text that does not fit the FORMAT, and out is then
// unchanged, as nothing is stored before all checks have passed.
bool convertDateValue(std::string_view text, std::string_view format8, int32_t dataType, int32_t internalLength,
                      std::span<std::byte> out)
{
    // The order of the components: the letters Y, M, D of the FORMAT, YY a four-digit year.
    std::string order;
    // Other characters of the FORMAT are passed over, so I6YMD gives "YMD" and A8MDYY gives
    // "MDYY". Repeated letters are kept, because a double Y is what asks for four digits.
    for (char c : format8)
        if (c == 'Y' || c == 'M' || c == 'D' || c == 'y' || c == 'm' || c == 'd')
            order += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Year and month are required, while the day may be absent, as in a YM format.
    if (order.find('Y') == std::string::npos || order.find('M') == std::string::npos)
        return false;
    std::string t = trimmed(text);
    std::vector<std::string> parts;
    // With separators the components may have fewer digits than their width, and the three
    // separators may be mixed. Two in a row, or one at the end, give an empty component that is
    // refused further down.
    if (t.find_first_of("/-.") != std::string::npos) {
        std::string cur;
        for (char c : t) {
            if (c == '/' || c == '-' || c == '.') {
                parts.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        parts.push_back(cur);
    }
    // Component widths in the FORMAT: YY four digits, Y two, M and D two.
    struct Comp {
        char letter;
        int width;
    };
    std::vector<Comp> comps;
    for (size_t i = 0; i < order.size();) {
        // A run of one letter makes one component: "YYMD" gives a year of 4, a month of 2 and a
        // day of 2 digits, while "YMD" gives 2, 2 and 2.
        size_t j = i;
        while (j < order.size() && order[j] == order[i])
            ++j;
        comps.push_back({order[i], order[i] == 'Y' ? (j - i >= 2 ? 4 : 2) : 2});
        i = j;
    }
    std::vector<std::string> values;
    if (!parts.empty()) {
        if (parts.size() != comps.size())
            return false;
        values = parts;
    } else {
        size_t at = 0;
        // A text of a two-digit year where the FORMAT has four: the year takes two digits.
        int total = 0;
        for (const auto& c : comps)
            total += c.width;
        // Under YYMD the widths add up to 8. The text "991231" has 6 characters, so the year takes
        // 2 of them and the split is 99, 12, 31. "19991231" has all 8 and is split 1999, 12, 31.
        const bool shortYear = static_cast<int>(t.size()) == total - 2;
        for (const auto& c : comps) {
            const int w = (c.letter == 'Y' && shortYear) ? 2 : c.width;
            if (at + static_cast<size_t>(w) > t.size())
                return false;
            values.push_back(t.substr(at, static_cast<size_t>(w)));
            at += static_cast<size_t>(w);
        }
        // Characters left over mean that the text is longer than the FORMAT allows.
        if (at != t.size())
            return false;
    }
    std::string digits;
    for (size_t i = 0; i < comps.size(); ++i) {
        const std::string& v = values[i];
        // Refuses empty, overlong and non-digit components. Besides checking the input this
        // protects std::stoi, which then sees one to four digits and cannot throw.
        if (v.empty() || static_cast<int>(v.size()) > comps[i].width ||
            !std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return false;
        int n = std::stoi(v);
        if (comps[i].letter == 'M' && (n < 1 || n > 12))
            return false;
        if (comps[i].letter == 'D' && (n < 1 || n > 31))
            return false;
        // A year of one or two digits is put into the 1900s when the FORMAT has four: 99 becomes
        // 1999 and 5 becomes 1905. A year written as "0099" has four digits and stays as it is.
        if (comps[i].letter == 'Y' && comps[i].width == 4 && v.size() <= 2)
            n += 1900;
        std::string d = std::to_string(n);
        if (static_cast<int>(d.size()) > comps[i].width)
            return false;
        // Each component is brought back to its full width, so "1/2/1999" under MDYY becomes
        // "01021999".
        digits += std::string(static_cast<size_t>(comps[i].width) - d.size(), '0') + d;
    }
    if (dataType == kTypeInteger) {
        if (out.size() < 4)
            return false;
        // The digits are stored as one decimal number, in which leading zeros disappear:
        // "01021999" is held as 1021999.
        storeAt<int32_t>(out, 0, static_cast<int32_t>(std::stol(digits)));
        return true;
    }
    if (isText(dataType)) {
        // The digits go to the left of the field with blanks behind them. Both the internal length
        // and the room in out limit them; digits that do not fit are refused, not cut.
        const auto n = static_cast<size_t>(std::clamp<int32_t>(internalLength, 0, static_cast<int32_t>(out.size())));
        if (digits.size() > n)
            return false;
        std::fill_n(out.begin(), n, std::byte{' '});
        std::memcpy(out.data(), digits.data(), digits.size());
        return true;
    }
    return false;
}

// ---- the WHERE expression tree

namespace {

constexpr int32_t kDescriptorBytes = 16;

struct BuildNode {
    // 1 is a field, 8 a constant, 9 a node that is never translated, 33 to 40 the relations, 41
    // AND, 42 OR, 43 the value-file test, 51 LIKE.
    int32_t kind = 0;
    // For a constant 0 is missing, 1 a whole number, 3 another number and 6 a text. For a
    // value-file test it is the file number, 5 to 7.
    int32_t subCode = 0;
    int32_t field = 0;
    int32_t flags = 0;
    std::string text;
    double number = 0;
    std::vector<int32_t> children;  // indexes into the node list
    // Offset of the first instruction byte the node covers; codeEnd is one past the last. An
    // operator starts where its leftmost operand starts.
    int32_t codeStart = 0;
    int32_t codeEnd = 0;
};

}  // namespace

// Turns postfix code into a tree in two passes. The first runs the code over a stack of node
// indexes, each operator taking its operands off and putting its own node on. The second lays the
// nodes out in one pool piece. No tree is given for malformed code, for an instruction without a
// tree form, or when the pool has no room. The caller gives the piece back through releaseTree.
std::optional<ExpressionTree> TREPOL(std::span<const uint8_t> code)
{
    std::vector<BuildNode> nodes;
    std::vector<int32_t> stack;
    size_t at = 0;
    // Call this after the operand bytes have been read: the node's end is taken from at as it then
    // stands.
    auto leaf = [&](BuildNode n, size_t start) {
        n.codeStart = static_cast<int32_t>(start);
        n.codeEnd = static_cast<int32_t>(at);
        nodes.push_back(std::move(n));
        stack.push_back(static_cast<int32_t>(nodes.size() - 1));
    };
    auto binary = [&](int32_t kind, int32_t flags, size_t start) {
        if (stack.size() < 2)
            return false;
        BuildNode n;
        n.kind = kind;
        n.flags = flags;
        // The right operand lies on top, so it comes off first; the children are then listed in
        // source order. The simple-test check below relies on the field being first and the
        // constant second.
        const int32_t b = stack.back();
        stack.pop_back();
        const int32_t a = stack.back();
        stack.pop_back();
        n.children = {a, b};
        n.codeStart = nodes[static_cast<size_t>(a)].codeStart;
        n.codeEnd = static_cast<int32_t>(start + 1);
        nodes.push_back(std::move(n));
        stack.push_back(static_cast<int32_t>(nodes.size() - 1));
        return true;
    };
    // A node that is never translated, over the top operands of the stack.
    auto untranslated = [&](size_t operands, size_t start) {
        // The check of at catches an instruction whose operand bytes were skipped past the end of
        // the code, as the Last case does without looking.
        if (at > code.size() || stack.size() < operands)
            return false;
        BuildNode n;
        n.kind = 9;
        for (size_t k = 0; k < operands; ++k) {
            // Operands come off the stack last one first, so each is inserted at the front to keep
            // source order.
            n.children.insert(n.children.begin(), stack.back());
            stack.pop_back();
        }
        n.codeStart =
            n.children.empty() ? static_cast<int32_t>(start) : nodes[static_cast<size_t>(n.children.front())].codeStart;
        n.codeEnd = static_cast<int32_t>(at);
        nodes.push_back(std::move(n));
        stack.push_back(static_cast<int32_t>(nodes.size() - 1));
        return true;
    };
    auto topKind = [&](size_t fromTop) {
        // 0 stands for a stack that is not deep enough. No node has that kind, so callers can
        // compare without checking the depth.
        return stack.size() > fromTop ? nodes[static_cast<size_t>(stack[stack.size() - 1 - fromTop])].kind : 0;
    };
    int32_t valueFiles = 0;  // value-file tests given a file number (5, 6, 7)
    while (at < code.size()) {
        const size_t start = at;
        const auto op = static_cast<PolishOp>(code[at++]);
        switch (op) {
            case PolishOp::End:
                // Puts at beyond the code, which ends the loop. Bytes after the End instruction
                // are not read.
                at = code.size() + 1;
                break;
            case PolishOp::Number: {
                if (at + 8 > code.size())
                    return std::nullopt;
                BuildNode n;
                n.kind = 8;
                std::memcpy(&n.number, code.data() + at, 8);
                at += 8;
                // 5.0 gets sub-code 1, while 2.5 and 3000000000.0 get 3, the latter because it
                // exceeds a 32-bit integer. The value is kept as a double in both cases.
                n.subCode = (n.number == std::trunc(n.number) && std::fabs(n.number) < 2147483647.0) ? 1 : 3;
                leaf(std::move(n), start);
                break;
            }
            case PolishOp::Text: {
                if (at + 2 > code.size())
                    return std::nullopt;
                const uint16_t len = static_cast<uint16_t>(code[at] | (code[at + 1] << 8));
                at += 2;
                if (at + len > code.size())
                    return std::nullopt;
                BuildNode n;
                n.kind = 8;
                n.subCode = 6;
                n.text.assign(reinterpret_cast<const char*>(code.data() + at), len);
                at += len;
                leaf(std::move(n), start);
                break;
            }
            case PolishOp::Field: {
                if (at + 4 > code.size())
                    return std::nullopt;
                BuildNode n;
                n.kind = 1;
                std::memcpy(&n.field, code.data() + at, 4);
                at += 4;
                leaf(std::move(n), start);
                break;
            }
            case PolishOp::Eq:
            case PolishOp::Ne:
            case PolishOp::Lt:
            case PolishOp::Gt:
            case PolishOp::Le:
            case PolishOp::Ge:
            case PolishOp::Contains:
            case PolishOp::Omits: {
                // Indexed by the distance from Eq, so these eight PolishOp codes must stay
                // consecutive and in this order. The Range case relies on 37 being LE and 38 GE.
                static constexpr int32_t kinds[] = {33, 34, 35, 36, 37, 38, 39, 40};
                const int32_t index = static_cast<int32_t>(op) - static_cast<int32_t>(PolishOp::Eq);
                if (!binary(kinds[index], 0, start))
                    return std::nullopt;
                break;
            }
            case PolishOp::Like:
                if (!binary(51, 0, start))
                    return std::nullopt;
                break;
            case PolishOp::IsMissing:
            case PolishOp::NotMissing: {
                // On a field: the relation EQ or NE with the missing constant (sub-code 0).
                if (topKind(0) != 1) {
                    if (!untranslated(1, start))
                        return std::nullopt;
                    break;
                }
                BuildNode missing;
                missing.kind = 8;
                missing.subCode = 0;
                leaf(std::move(missing), start);
                if (!binary(op == PolishOp::IsMissing ? 33 : 34, 0, start))
                    return std::nullopt;
                break;
            }
            case PolishOp::Range: {
                // A field FROM constant TO constant: the AND of its GE and LE tests.
                if (topKind(2) != 1 || topKind(1) != 8 || topKind(0) != 8) {
                    if (!untranslated(3, start))
                        return std::nullopt;
                    break;
                }
                const int32_t hi = stack.back();
                stack.pop_back();
                // With the upper bound off the stack, the field lies just below the lower bound.
                // It is copied by value because adding nodes can move the vector, and because each
                // comparison needs a field node of its own: a node has room for one parent and one
                // sibling.
                BuildNode copy = nodes[static_cast<size_t>(stack[stack.size() - 2])];
                if (!binary(38, 0, start))
                    return std::nullopt;
                leaf(std::move(copy), start);
                stack.push_back(hi);
                // For field F from 10 to 20 the stack now holds (F GE 10), F, 20. The first call
                // makes (F LE 20) of the top two, and the second joins both tests with the same
                // AND node that an And instruction gives.
                if (!binary(37, 0, start) || !binary(41, 0x100, start))
                    return std::nullopt;
                break;
            }
            case PolishOp::InList: {
                PolishList list;
                size_t end = 0;
                if (!readPolishList(code, at, list, end))
                    return std::nullopt;
                at = end;
                // On a field, and while a file number is free: the test against value file 5 to 7,
                // whose name WHRSTA keeps.
                if (topKind(0) != 1 || list.name.empty() || valueFiles >= 3) {
                    if (!untranslated(1, start))
                        return std::nullopt;
                    break;
                }
                const int32_t number = 5 + valueFiles++;
                // The name goes into WHRSTA at once. It stays there even if a later instruction
                // makes the whole code give no tree.
                engineBlock<WHRSTA>().setValueFileName(number, win::blankPadded(list.name, 8));
                BuildNode n;
                n.kind = 43;
                n.subCode = number;
                n.children = {stack.back()};
                stack.pop_back();
                n.codeStart = nodes[static_cast<size_t>(n.children.front())].codeStart;
                n.codeEnd = static_cast<int32_t>(at);
                nodes.push_back(std::move(n));
                stack.push_back(static_cast<int32_t>(nodes.size() - 1));
                break;
            }
            case PolishOp::NotInList: {
                PolishList list;
                size_t end = 0;
                if (!readPolishList(code, at, list, end))
                    return std::nullopt;
                at = end;
                if (!untranslated(1, start))
                    return std::nullopt;
                break;
            }
            case PolishOp::And:
                if (!binary(41, 0x100, start))
                    return std::nullopt;
                break;
            case PolishOp::Or:
                if (!binary(42, 0, start))
                    return std::nullopt;
                break;
            default: {
                // Any other instruction: a node that is never translated, over its operands.
                size_t operands = 0;
                switch (op) {
                    case PolishOp::Missing:
                        operands = 0;
                        break;
                    case PolishOp::Last:
                        at += 4;
                        operands = 0;
                        break;
                    case PolishOp::Negate:
                    case PolishOp::Not:
                    case PolishOp::Edit:
                    case PolishOp::Abs:
                    case PolishOp::Int:
                    case PolishOp::Round:
                    case PolishOp::Sqrt:
                    case PolishOp::Log:
                    case PolishOp::Exp:
                        operands = 1;
                        break;
                    case PolishOp::Add:
                    case PolishOp::Sub:
                    case PolishOp::Mul:
                    case PolishOp::Div:
                    case PolishOp::Power:
                    case PolishOp::Concat:
                    case PolishOp::EditMask:
                    case PolishOp::Max:
                    case PolishOp::Min:
                    case PolishOp::Upcase:
                    case PolishOp::NotLike:
                        operands = 2;
                        break;
                    case PolishOp::OutOfRange:
                        operands = 3;
                        break;
                    case PolishOp::Substr:
                        operands = 5;
                        break;
                    default:
                        return std::nullopt;  // jumps (DECODE, IF) and unknown codes: no tree
                }
                if (!untranslated(operands, start))
                    return std::nullopt;
                break;
            }
        }
    }
    // Well-formed code leaves exactly one value, the root. Empty code leaves none.
    if (stack.size() != 1 || nodes.empty())
        return std::nullopt;

    // Lay the nodes out: 40-byte nodes, then the 16-byte descriptors, then the constants' text.
    const auto count = static_cast<int32_t>(nodes.size());
    int32_t textBytes = 0;
    for (const auto& n : nodes)
        textBytes += n.kind == 8 ? (n.subCode == 6 ? static_cast<int32_t>(n.text.size()) : 8) : 0;
    // A field compared with a number has 3 nodes and one 8-byte constant: 3 * (40 + 16) + 8 + 8 =
    // 184 bytes. The text sizes summed above must follow the same rule as the copying below.
    const int32_t size = count * (kTreeNodeBytes + kDescriptorBytes) + textBytes + 8;
    PoolOffset piece = 0;
    int32_t status = 1;
    rtPoolAlloc(size, piece, status);
    std::byte* base = status == 0 ? rtPoolPlace(piece, size) : nullptr;
    if (base == nullptr)
        return std::nullopt;
    // Links that are not stored later, such as the next sibling of a last child, read as 0, which
    // means no node.
    std::memset(base, 0, static_cast<size_t>(size));
    const ArenaOffset first = rtLoc(base);
    const ArenaOffset descriptors = first + count * kTreeNodeBytes;
    const ArenaOffset textBase = descriptors + count * kDescriptorBytes;
    auto nodeAt = [&](int32_t i) { return first + i * kTreeNodeBytes; };
    std::vector<int32_t> parent(nodes.size(), -1);
    for (int32_t i = 0; i < count; ++i)
        for (int32_t c : nodes[static_cast<size_t>(i)].children)
            parent[static_cast<size_t>(c)] = i;
    int32_t textAt = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto& n = nodes[static_cast<size_t>(i)];
        const auto node = std::span<std::byte>(base + i * kTreeNodeBytes, kTreeNodeBytes);
        const auto desc = std::span<std::byte>(base + count * kTreeNodeBytes + i * kDescriptorBytes, kDescriptorBytes);
        // A node holds its parent at byte 0, first child at 4, next sibling at 8, descriptor at
        // 12, mark bits at 16, flags at 22, text base at 24 and the code range at 32 and 36. Links
        // are arena offsets, not pointers.
        storeAt<int32_t>(node, 0, parent[static_cast<size_t>(i)] >= 0 ? nodeAt(parent[static_cast<size_t>(i)]) : 0);
        storeAt<int32_t>(node, 4, n.children.empty() ? 0 : nodeAt(n.children.front()));
        storeAt<int32_t>(node, 12, descriptors + i * kDescriptorBytes);
        storeAt<int16_t>(node, 22, static_cast<int16_t>(n.flags));
        storeAt<int32_t>(node, 24, textBase);
        storeAt<int32_t>(node, 32, n.codeStart);
        storeAt<int32_t>(node, 36, n.codeEnd);
        // A simple test: a relation or LIKE between a field and a constant (a LIKE's a text), or
        // a field's test against a value file.
        const auto childKind = [&](size_t c) {
            return c < n.children.size() ? nodes[static_cast<size_t>(n.children[c])].kind : 0;
        };
        // The order counts: a field on the left and a constant on the right are marked, a constant
        // compared with a field is not. A test for missing qualifies too, since its right side is
        // a constant of sub-code 0.
        const bool relationTest = ((n.kind >= 33 && n.kind <= 40) || n.kind == 51) && n.children.size() == 2 &&
                                  childKind(0) == 1 && childKind(1) == 8 &&
                                  (n.kind != 51 || nodes[static_cast<size_t>(n.children[1])].subCode == 6);
        if (relationTest || (n.kind == 43 && n.children.size() == 1 && childKind(0) == 1))
            node[16] |= std::byte{0x40};  // bit 2
        // The sibling link is written into the child's node, not into this one. The child's own
        // turn in the loop does not touch byte 8, so the order of the nodes does not matter here.
        for (size_t c = 0; c + 1 < n.children.size(); ++c)
            storeAt<int32_t>(std::span<std::byte>(base + n.children[c] * kTreeNodeBytes, kTreeNodeBytes), 8,
                             nodeAt(n.children[c + 1]));
        desc[0] = static_cast<std::byte>(n.kind);
        desc[1] = static_cast<std::byte>(n.subCode);
        storeAt<int16_t>(desc, 10, static_cast<int16_t>(n.field));
        if (n.kind == 8) {
            // Offset from the text base, where the constants follow one another in node order: a
            // number takes 8 bytes, a text its own length.
            storeAt<int16_t>(desc, 6, static_cast<int16_t>(textAt));
            std::byte* text = base + count * (kTreeNodeBytes + kDescriptorBytes) + textAt;
            if (n.subCode == 6) {
                // The length less one, at most 255. An empty text and a text of one character both
                // give 0 here.
                desc[2] = static_cast<std::byte>(n.text.empty() ? 0 : std::min<size_t>(n.text.size() - 1, 255));
                if (n.text.size() > 256)
                    desc[2] = std::byte{255};
                std::memcpy(text, n.text.data(), n.text.size());
                textAt += static_cast<int32_t>(n.text.size());
            } else {
                std::memcpy(text, &n.number, 8);
                textAt += 8;
            }
        }
    }
    ExpressionTree tree;
    tree.nodes = first;
    tree.count = count;
    // An operator's node is added after its operands, so the last node is the root.
    tree.root = nodeAt(count - 1);
    tree.piece = piece;
    tree.bytes = size;
    return tree;
}

void releaseTree(const ExpressionTree& tree)
{
    // The pool is given the size that was allocated, so tree.bytes must not be changed in between.
    // A tree without a piece is ignored.
    if (tree.piece != 0 && tree.bytes > 0)
        rtPoolFree(tree.bytes, tree.piece);
}

ArenaOffset CF(int32_t codeLocation)
{
    // Answers the location itself when it lies in the arena and 0 otherwise, so a caller can use 0
    // as "no code".
    return codeLocation > 0 && arenaBytes(codeLocation, 1) != nullptr ? codeLocation : 0;
}

int32_t ZV(ArenaOffset offset)
{
    return CF(offset);
}

// ---- the evaluators

bool passesTest(int32_t position, std::span<const std::byte> value)
{
    // Tests one value against the test at position. A position without a header and a test without
    // values pass, so an unusable test does not reject records.
    const auto h = headerAt(position);
    if (!h || h->count < 1)
        return true;
    int32_t rel = h->relation;
    if (rel == relation::kEvaluate || rel == relation::kEvaluateNative)
        return true;
    // The keyed codes lie above kKeyed in the same order as the plain ones. Taking the base off
    // lets both be tested by the same cases below.
    if (rel > relation::kKeyed && rel <= relation::kKeyed + relation::kLt)
        rel -= relation::kKeyed;
    const int32_t width = h->length;
    const bool lengthWords = rel == relation::kContains || rel == relation::kOmits;
    // Values start on word boundaries: a width of 5 takes 3 words. CONTAINS and OMITS put one more
    // word with the length in front of each value, which makes 4.
    const int32_t stride = (width + 1) / 2 + (lengthWords ? 1 : 0);
    auto valueAt = [&](int32_t k) -> std::span<const std::byte> {
        // With first 100, width 5 and CONTAINS, value 1 has its length in word 104 and its text
        // from word 105.
        const int32_t word = h->first + k * stride + (lengthWords ? 1 : 0);
        const auto v = areaWords(word, (width + 1) / 2);
        return v.empty() ? v : v.first(static_cast<size_t>(width));
    };
    auto partLength = [&](int32_t k) {
        // The word holds the length less one. If it cannot be read, the full width is used.
        const auto w = areaWords(h->first + k * stride, 1);
        return w.empty() ? width : loadAt<int16_t>(w, 0) + 1;
    };
    const auto v = value.first(std::min(value.size(), static_cast<size_t>(width)));
    const bool missing = isMissingValue(h->type, v);
    auto any = [&](auto pred) {
        for (int32_t k = 0; k < h->count; ++k) {
            // Values outside the test area are skipped, so they count neither as a match nor as a
            // failure.
            const auto c = valueAt(k);
            if (!c.empty() && pred(c, k))
                return true;
        }
        return false;
    };
    auto cmp = [&](std::span<const std::byte> c) { return compareValues(h->type, v, c, width); };
    switch (rel) {
        // INCLUDES and EXCLUDES are screened record by record: an instance holding one of the values
        // passes INCLUDES, and fails EXCLUDES.
        // A missing value equals only a MISSING value of the test; it passes no NE test and no mask
        // (as the expression evaluator's comparisons with a missing operand are false).
        case relation::kEq:
        case relation::kIncludes:
            return any([&](auto c, int32_t) { return cmp(c) == 0; });
        case relation::kNe:
            // With several values the field must differ from all of them: NE 1 OR 2 rejects both 1
            // and 2.
            return !missing && !any([&](auto c, int32_t) { return cmp(c) == 0; });
        case relation::kExcludes:
            // Unlike NE this has no check for a missing value; the comparisons alone decide.
            return !any([&](auto c, int32_t) { return cmp(c) == 0; });
        case relation::kEqMask:
            return !missing && any([&](auto c, int32_t) { return matchesMask(v, c); });
        case relation::kNeMask:
            return !missing && !any([&](auto c, int32_t) { return matchesMask(v, c); });
        case relation::kContains:
            return !missing && any([&](auto c, int32_t k) {
                return containsText(v, c.first(static_cast<size_t>(std::clamp(partLength(k), 0, width))));
            });
        case relation::kOmits:
            return !missing && !any([&](auto c, int32_t k) {
                return containsText(v, c.first(static_cast<size_t>(std::clamp(partLength(k), 0, width))));
            });
        case relation::kSimilar:
            return any([&](auto c, int32_t) { return similarText(v, c); });
        default:
            break;
    }
    // A missing value has no place in the order, so it fails the relations below, NotFrom
    // included.
    if (missing)
        return false;
    switch (rel) {
        case relation::kLe:
            // One of several values is enough: LE 5 OR 10 passes 7.
            return any([&](auto c, int32_t) { return cmp(c) <= 0; });
        case relation::kLt:
            return any([&](auto c, int32_t) { return cmp(c) < 0; });
        case relation::kGe:
            return any([&](auto c, int32_t) { return cmp(c) >= 0; });
        case relation::kGt:
            return any([&](auto c, int32_t) { return cmp(c) > 0; });
        case relation::kFromTo:
        case relation::kNotFrom: {
            // The bounds: the first value is the lower, the last the upper (packed sign variants lie
            // between them and compare equal to their bound).
            const auto lo = valueAt(0);
            // With a single value both bounds are the same, and the range holds that value alone.
            const auto hi = valueAt(h->count - 1);
            // A range whose bounds cannot be read does not reject the value, for FROM-TO and
            // NOT-FROM alike.
            if (lo.empty() || hi.empty())
                return true;
            const bool inside = cmp(lo) >= 0 && cmp(hi) <= 0;
            return rel == relation::kFromTo ? inside : !inside;
        }
        default:
            return true;
    }
}

namespace {

// The search the current FOR statement linked: its code link, FOR field and table, read from
// the code once per statement.
struct RowSearchPlan {
    // Offset of the code the plan was made from; 0 means there is no plan.
    int32_t codeLink = 0;
    int32_t forField = 0;
    // A view into the arena, counts included, not a copy. It is usable only as long as the table
    // stays in its place.
    std::span<const std::byte> table;
    // The rows of values met so far (a FOR field takes few values): the search answers from
    // the value and the table alone, so a value found once is not searched again.
    static constexpr size_t kKeptBytes = 16;
    static constexpr size_t kKept = 64;
    struct Kept {
        std::array<std::byte, kKeptBytes> value{};
        int32_t row = 0;
        bool used = false;
    };
    // Each value has one possible place. A value that falls on a place already taken replaces the
    // one there, so the list never grows and needs no search.
    std::array<Kept, kKept> kept{};
};

size_t keptPlace(std::span<const std::byte> value)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (const std::byte b : value)
        h = (h ^ static_cast<uint8_t>(b)) * 0x100000001B3ull;
    // Folds the upper half of the hash into the lower before reducing it to a place from 0 to 63.
    // Different values can share a place, so the caller has to compare the bytes as well.
    return static_cast<size_t>(h ^ (h >> 32)) % RowSearchPlan::kKept;
}
RowSearchPlan& rowSearchPlan()
{
    static RowSearchPlan plan;
    return plan;
}

bool planRowSearch(int32_t codeLink, RowSearchPlan& plan)
{
    // Clearing first means that a failed attempt leaves no plan behind, not even the previous one.
    plan = {};
    // The code must be ten bytes: the instruction, two operands of four bytes, and End. The row
    // field's code has to be this and nothing more.
    const std::byte* head = arenaBytes(codeLink, CodeRecord::kCodeOffset + 10);
    if (head == nullptr)
        return false;
    const uint8_t* code = reinterpret_cast<const uint8_t*>(head + CodeRecord::kCodeOffset);
    if (code[0] != static_cast<uint8_t>(PolishOp::RowSearch) || code[9] != static_cast<uint8_t>(PolishOp::End))
        return false;
    int32_t forField = 0, table = 0;
    std::memcpy(&forField, code + 1, 4);
    std::memcpy(&table, code + 5, 4);
    const std::byte* counts = arenaBytes(table, 8);
    if (counts == nullptr)
        return false;
    // The table's length: its counts say how far it runs.
    int32_t n = 0, length = 0, masks = 0, ranges = 0;
    std::memcpy(&n, counts, 4);
    std::memcpy(&length, counts + 4, 4);
    if (n < 0 || length < 1 || length > 4096)
        return false;
    // The table is the two counts, n entries of length + 4 bytes, a mask count, the masks, a range
    // count and the ranges. With n = 3 and length = 8 the mask count ends at 8 + 3 * 12 + 4 = 48.
    // Each count is read once the bytes up to it are known to lie in the arena.
    int64_t size = 8 + int64_t{n} * (length + 4) + 4;
    if (const std::byte* p = arenaBytes(table, static_cast<int32_t>(size)))
        std::memcpy(&masks, p + size - 4, 4);
    else
        return false;
    size += int64_t{masks} * (length + 4) + 4;
    if (const std::byte* p = arenaBytes(table, static_cast<int32_t>(size)))
        std::memcpy(&ranges, p + size - 4, 4);
    else
        return false;
    // A range has two entries, and four more bytes belong to this part when it is not empty. In
    // the example, no masks and two ranges give 52 + 4 + 2 * 2 * 12 = 104 bytes.
    if (ranges > 0)
        size += 4 + 2 * int64_t{ranges} * (length + 4);
    const std::byte* all = arenaBytes(table, static_cast<int32_t>(size));
    if (all == nullptr || masks < 0 || ranges < 0)
        return false;
    // Assigning the whole plan also empties the kept rows, which belong to the table they were
    // found in.
    plan = {codeLink, forField, std::span<const std::byte>(all, static_cast<size_t>(size))};
    return true;
}

// The FOR row number of the current record: the code of SMLFLD is one RowSearch of the FOR
// field's value, run here straight from its operands, without the evaluator's stack. False
// when the code is not that one instruction (the evaluator then runs it).
bool searchForRow(int32_t rowField, int32_t& row)
{
    const auto fldtab = engineBlock<FLDTAB>();
    const auto forval = engineBlock<FORVAL>();
    const auto f = fldtab.field(rowField);
    RowSearchPlan& plan = rowSearchPlan();
    // The plan is reused as long as the code link is the same, and the code behind it is not
    // looked at again. forgetRowSearch therefore has to be called when other code may have come to
    // lie at the same offset.
    if (plan.codeLink != f.codeLink() && !planRowSearch(f.codeLink(), plan))
        return false;
    const int32_t forField = plan.forField;
    const auto source = fldtab.field(forField);
    const auto value = forval.valueAt(source.valueOffset(), std::max<int16_t>(source.internalLength(), 1));
    auto slot = forval.valueAt(f.valueOffset(), 4);
    if (value.empty() || slot.size() < 4)
        return false;
    // Longer values do not fit a kept place and are searched each time.
    if (value.size() <= RowSearchPlan::kKeptBytes) {
        RowSearchPlan::Kept& kept = plan.kept[keptPlace(value)];
        // The place is chosen by hash, so the bytes decide whether it really holds this value. On
        // a difference the new value takes it over.
        if (!kept.used || std::memcmp(kept.value.data(), value.data(), value.size()) != 0) {
            kept.value = {};
            std::memcpy(kept.value.data(), value.data(), value.size());
            kept.row = BNYSRC(value, plan.table);
            kept.used = true;
        }
        row = kept.row;
    } else {
        row = BNYSRC(value, plan.table);
    }
    // The row number is also stored as the value of the row field, for a kept row as well, so that
    // readers of the field find the current record's number and not the previous one's.
    storeLittle<int32_t>(slot.data(), row);
    return true;
}

// A segment's chain that is the one test of the FOR row number against 0 (the FOR phrase's own
// selection): its head and header words, so that a record is tested without walking the chain.
struct RowOnlyChain {
    // Word of the chain's one test; 0 when no chain has been noted.
    int32_t head = 0;
    int32_t field = 0;
    // The header as it stood when the chain was noted. A difference shows that another test has
    // been written at the same place.
    std::array<std::byte, 16> header{};
};
RowOnlyChain& rowOnlyChain()
{
    static RowOnlyChain chain;
    return chain;
}

}  // namespace

void forgetRowSearch()
{
    // Both memories are keyed by positions, which a new statement can use again for other
    // contents. The noted chain compares its header words but not the value word, so it cannot
    // notice every change by itself.
    rowSearchPlan() = {};
    rowOnlyChain() = {};
}

// Tests the current record on one segment, with the values taken from FORVAL. Fields in no
// computed-field chain are computed on the way, so this call also changes values there. Tests that
// do not apply, such as those on an invalid field, pass.
bool passesScreeningTests(int32_t segment)
{
    const auto retsta = engineBlock<RETSTA>();
    const auto fldtab = engineBlock<FLDTAB>();
    const auto forval = engineBlock<FORVAL>();
    const auto whrsta = engineBlock<WHRSTA>();
    const int32_t head = retsta.screeningChain(segment);
    RowOnlyChain& only = rowOnlyChain();
    if (only.head != 0 && only.head == head) {
        const auto words = areaWords(head, 8);
        const auto f = fldtab.field(only.field);
        int32_t row = 0;
        // Everything the short way relies on is checked again: the header words, the field's kind
        // and its code. If one of these fails, or the search cannot run, the note is dropped and
        // the chain is walked normally.
        if (words.size() == only.header.size() && std::memcmp(words.data(), only.header.data(), words.size()) == 0 &&
            f.valid() && f.kind() == kForRowLinkKind && f.codeLink() != 0 && searchForRow(only.field, row))
            return row != 0;
        only = {};
    }
    return passesChain(head, [&](int32_t s, const Header& h) {
        // The reader has run the segment's computed-field chain before the tests: an evaluation
        // node has nothing left to do (running a chain twice would upset LAST values).
        if (h.relation == relation::kEvaluate || h.relation == relation::kEvaluateNative)
            return true;
        const auto f = fldtab.field(h.field);
        if (!f.valid())
            return true;
        // A WHERE field is in no chain: its test computes it.
        const int32_t firstWhere = whrsta.firstWhereField();
        // The field bits count from 1: with the first WHERE field at 40, field 42 has bit 3.
        if (firstWhere > 0 && h.field >= firstWhere && whrsta.whereFieldBit(h.field - firstWhere + 1) &&
            f.codeLink() != 0)
            evaluateComputedField(h.field);
        // The FOR row number is in no chain either: its selection test looks it up, and the
        // test "NE 0" is its answer.
        else if (f.kind() == kForRowLinkKind && f.codeLink() != 0) {
            int32_t row = 0;
            // The code is more than a plain row search, so the evaluator runs it and stores the
            // number; the normal test below then reads it.
            if (!searchForRow(h.field, row))
                evaluateComputedField(h.field);
            else if (h.relation == relation::kNe && h.count == 1) {
                // Two words hold the 32-bit value of the test. With a value other than 0 the
                // normal test below decides, using the number searchForRow has just stored.
                const auto v = areaWords(h.first, 2);
                if (v.size() == 4 && loadLittle<int32_t>(v.data()) == 0) {
                    // The whole chain when it has no other test (its value words lie apart).
                    const auto words = areaWords(s, 8);
                    // The test must be the head and have no successor, otherwise other tests of
                    // the segment would be skipped for later records. For a header at word 100 the
                    // value must start at word 108 or later, or at word 98 or earlier.
                    if (s == head && h.link <= 0 && words.size() == only.header.size() &&
                        (h.first > s + 7 || h.first + 1 < s)) {
                        only.head = s;
                        only.field = h.field;
                        std::memcpy(only.header.data(), words.data(), words.size());
                    }
                    return row != 0;
                }
            }
        }
        // Read after the field was computed above, since the computation stores into this same
        // place. At least one byte is taken even if the field has no length.
        const auto value = forval.bytes(f.valueOffset(), std::max<int16_t>(f.internalLength(), 1));
        return passesTest(s, value);
    });
}

// Tests a total line. The column values come from the caller's function, asked by the slot number
// in each header.
bool passesTotalTests(const ColumnValue& columnValue)
{
    const auto retsta = engineBlock<RETSTA>();
    return passesChain(retsta.totalTestChain(), [&](int32_t s, const Header& h) {
        // Without a function, or for a slot that gives no value, the test passes instead of
        // rejecting the line.
        const auto value = columnValue ? columnValue(h.slot) : std::span<const std::byte>{};
        if (value.empty())
            return true;
        return passesTest(s, value);
    });
}

}  // namespace zolva::engine
