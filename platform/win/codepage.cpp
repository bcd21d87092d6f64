// OEM/ANSI/UTF-8 conversion: byte tables built once from iconv's own code
// pages, with the Windows best-fit replacement for characters a set lacks.
#include "platform/win/codepage.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <unordered_map>

namespace zolva::win {
namespace {

// A character a target set lacks is written as a similar one when there is
// one (this is what Windows calls best fit); the caller then looks the
// similar character up in the target set and falls back to kDefaultChar.
// Latin-1 letters U+00C0-U+00FF by base letter; a blank means no base letter.
constexpr std::string_view kLatin1BaseLetters =
    "AAAAAA CEEEEIIIIDNOOOOOxOUUUUY  "   // U+00C0-U+00DF
    "aaaaaa ceeeeiiiidnooooo ouuuuy y";  // U+00E0-U+00FF

// Answers 0 when nothing similar is listed; the target set may lack the similar character too.
char32_t bestFit(char32_t c)
{
    if (c >= 0xC0 && c <= 0xFF) {
        static_assert(kLatin1BaseLetters.size() == 0x40);
        // The table starts at U+00C0, so e acute, U+00E9, reads index 0x29 and gives 'e'; sharp s,
        // U+00DF, reads a blank and gives 0.
        const char base = kLatin1BaseLetters[c - 0xC0];
        return base == ' ' ? 0 : static_cast<char32_t>(base);
    }
    switch (c) {
        case 0x00A0:
            return U' ';  // no-break space
        case 0x00A6:
            return U'|';  // broken bar
        case 0x00AD:
            return U'-';  // soft hyphen
        case 0x00B4:
            return U'\'';  // acute accent
        case 0x00B8:
            return U',';  // cedilla
        case 0x00B9:
            return U'1';
        case 0x00B2:
            return U'2';
        case 0x00B3:
            return U'3';
        case 0x0160:
            return U'S';
        case 0x0161:
            return U's';
        case 0x017D:
            return U'Z';
        case 0x017E:
            return U'z';
        case 0x0178:
            return U'Y';
        case 0x02C6:
            return U'^';
        case 0x02DC:
            return U'~';
        case 0x2013:
        case 0x2014:
            return U'-';
        case 0x2018:
        case 0x2019:
            return U'\'';
        case 0x201A:
            return U',';
        case 0x201C:
        case 0x201D:
        case 0x201E:
            return U'"';
        case 0x2039:
            return U'<';
        case 0x203A:
            return U'>';
        case 0x2022:  // bullet
        case 0x2219:
            // This is the one result outside ASCII, so it still needs a lookup in the target set:
            // 437 has the middle dot at 0xFA, 1252 at 0xB7.
            return 0x00B7;  // bullet operator: middle dot
        case 0x207F:
            return U'n';  // superscript n
        default:
            return 0;
    }
}

// One single-byte set: the code point of every byte and the way back.
struct CodePage {
    std::array<char32_t, 256> toUnicode{};  // 0 above 0x7F: no character
    std::unordered_map<char32_t, unsigned char> fromUnicode;

    // Tries the exact character before a similar one: for 437, e acute is found as 0x82, while A
    // grave, U+00C0, is missing and becomes 'A'. The caller cannot tell a replacement from an
    // exact match.
    unsigned char encode(char32_t c) const
    {
        if (c < 0x80) {
            return static_cast<unsigned char>(c);
        }
        if (auto found = fromUnicode.find(c); found != fromUnicode.end()) {
            return found->second;
        }
        if (const char32_t similar = bestFit(c); similar != 0) {
            if (similar < 0x80) {
                return static_cast<unsigned char>(similar);
            }
            if (auto found = fromUnicode.find(similar); found != fromUnicode.end()) {
                return found->second;
            }
        }
        return static_cast<unsigned char>(kDefaultChar);
    }
};

// Fills the upper half of a code page from iconv; answers an error text or "".
// Bytes iconv leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D of 1252) get
// the C1 control of the same number, as Windows gives them.
std::string loadCodePage(const char* iconvName, CodePage& page)
{
    for (char32_t b = 0; b < 0x80; ++b) {
        page.toUnicode[b] = b;
    }
    // UTF-32LE fixes the byte order and writes no byte order mark, so a character arrives as
    // exactly four bytes, lowest first.
    iconv_t cd = iconv_open("UTF-32LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string("iconv cannot convert from ") + iconvName + ": " + std::strerror(errno);
    }
    for (unsigned b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        std::array<unsigned char, 8> out{};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t inLeft = 1;
        std::size_t outLeft = out.size();
        // Resets the conversion state, so that a byte that failed leaves nothing behind for the
        // next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        char32_t c = b;
        // Only one whole code point is accepted; otherwise c stays the byte's own number. Byte
        // 0x80 of 1252 gives AC 20 00 00, assembled as U+20AC.
        if (result != static_cast<std::size_t>(-1) && inLeft == 0 && out.size() - outLeft == 4) {
            c = static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
                static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
        }
        page.toUnicode[b] = c;
        // emplace keeps an earlier entry, so if two bytes share a code point, the lower byte is
        // the one written back.
        page.fromUnicode.emplace(c, static_cast<unsigned char>(b));
    }
    iconv_close(cd);
    return {};
}

// The constructor's order matters: it loads both sets, wipes the upper halves of both if either
// failed, and then derives the two byte maps from the finished sets.
struct Tables {
    CodePage oem;
    CodePage ansi;
    std::array<unsigned char, 256> oemToAnsi{};
    std::array<unsigned char, 256> ansiToOem{};
    std::string error;

    Tables()
    {
        error = loadCodePage("IBM437", oem);
        std::string ansiError = loadCodePage("CP1252", ansi);
        if (!ansiError.empty()) {
            error += (error.empty() ? "" : "; ") + ansiError;
        }
        if (!error.empty()) {
            // Without both sets no upper-half byte has a known meaning.
            for (unsigned b = 0x80; b < 0x100; ++b) {
                oem.toUnicode[b] = 0;
                ansi.toUnicode[b] = 0;
            }
            // With the reverse maps empty, encode can still give ASCII look-alikes, so in this
            // state utf8ToOem turns e acute into 'e' although 437 has the letter itself.
            oem.fromUnicode.clear();
            ansi.fromUnicode.clear();
        }
        for (unsigned b = 0; b < 0x100; ++b) {
            // Byte 0xE9 of 1252 is U+00E9 and becomes 0x82 in 437, which maps back to 0xE9. The
            // maps are not inverses in general: 0xC0 of 1252 becomes 'A' and stays 'A'.
            oemToAnsi[b] = translate(oem.toUnicode[b], ansi, b);
            ansiToOem[b] = translate(ansi.toUnicode[b], oem, b);
        }
    }

    static unsigned char translate(char32_t c, const CodePage& target, unsigned byte)
    {
        // ASCII is settled before c is tested, so byte 0 maps to itself and is not mistaken for a
        // missing character.
        if (byte < 0x80) {
            return static_cast<unsigned char>(byte);
        }
        return c == 0 ? static_cast<unsigned char>(kDefaultChar) : target.encode(c);
    }
};

// Built on the first call, with other threads waiting for it; the result is const, so readers need
// no lock.
const Tables& tables()
{
    static const Tables built;
    return built;
}

// Each byte is read before its own position is written, so src and dst may be the same buffer,
// which the in-place functions rely on.
void mapBytes(const std::array<unsigned char, 256>& map, const char* src, char* dst, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        // char may be signed; without the cast to unsigned char a byte such as 0xE9 could index
        // before the array.
        dst[i] = static_cast<char>(map[static_cast<unsigned char>(src[i])]);
    }
}

std::string mapString(const std::array<unsigned char, 256>& map, std::string_view text)
{
    std::string result(text.size(), '\0');
    mapBytes(map, text.data(), result.data(), text.size());
    return result;
}

// Picks the shortest form by range: U+00E9 becomes C3 A9 and U+2500 becomes E2 94 80.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(const CodePage& page, std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const char32_t c = page.toUnicode[static_cast<unsigned char>(ch)];
        // A zero code point marks a byte left without meaning by a failed load; a real zero byte
        // passes through as a character.
        if (c == 0 && ch != '\0') {
            out += kDefaultChar;
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

// Decodes UTF-8 strictly (no overlong forms, surrogates or values above
// U+10FFFF); each maximal ill-formed part becomes one kDefaultChar.
std::string fromUtf8(const CodePage& page, std::string_view text)
{
    std::string out;
    // Each pass consumes at least one byte and writes exactly one, so the result cannot outgrow
    // the input.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        // C0 and C1 could only start overlong forms and fall to the last branch, with stray
        // continuation bytes and F5 to FF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else {
            out += kDefaultChar;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        for (; taken < length && i + taken < text.size(); ++taken) {
            const auto next = static_cast<unsigned char>(text[i + taken]);
            unsigned char low = 0x80;
            unsigned char high = 0xBF;
            // Only the second byte has narrower limits: after E0 and F0 they shut out overlong
            // forms, after ED surrogates, after F4 values above U+10FFFF.
            if (taken == 1) {
                if (lead == 0xE0)
                    low = 0xA0;
                if (lead == 0xED)
                    high = 0x9F;
                if (lead == 0xF0)
                    low = 0x90;
                if (lead == 0xF4)
                    high = 0x8F;
            }
            if (next < low || next > high) {
                // The byte that does not fit is not consumed and is read again as a lead: E2 82 41
                // gives one kDefaultChar and then 'A'.
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        i += taken;
        out += taken == length ? static_cast<char>(page.encode(c)) : kDefaultChar;
    }
    return out;
}

}  // namespace

bool AnsiToOem(const char* src, char* dst)
{
    if (src == nullptr || dst == nullptr) {
        return false;
    }
    // The added 1 converts the terminator as well, which maps to zero; dst needs room for
    // strlen(src) + 1 bytes.
    mapBytes(tables().ansiToOem, src, dst, std::strlen(src) + 1);
    return true;
}

bool OemToAnsi(const char* src, char* dst)
{
    if (src == nullptr || dst == nullptr) {
        return false;
    }
    mapBytes(tables().oemToAnsi, src, dst, std::strlen(src) + 1);
    return true;
}

// A length of 0 converts nothing and succeeds.
bool AnsiToOemBuff(const char* src, char* dst, std::size_t length)
{
    if (length == 0) {
        return true;
    }
    if (src == nullptr || dst == nullptr) {
        return false;
    }
    mapBytes(tables().ansiToOem, src, dst, length);
    return true;
}

bool OemToAnsiBuff(const char* src, char* dst, std::size_t length)
{
    if (length == 0) {
        return true;
    }
    if (src == nullptr || dst == nullptr) {
        return false;
    }
    mapBytes(tables().oemToAnsi, src, dst, length);
    return true;
}

std::string ansiToOem(std::string_view ansi)
{
    return mapString(tables().ansiToOem, ansi);
}

std::string oemToAnsi(std::string_view oem)
{
    return mapString(tables().oemToAnsi, oem);
}

void ansiToOemInPlace(std::string& text)
{
    // One byte replaces one byte, so the string keeps its size and embedded zeros stay in place.
    mapBytes(tables().ansiToOem, text.data(), text.data(), text.size());
}

void oemToAnsiInPlace(std::string& text)
{
    mapBytes(tables().oemToAnsi, text.data(), text.data(), text.size());
}

std::string oemToUtf8(std::string_view oem)
{
    return toUtf8(tables().oem, oem);
}

std::string utf8ToOem(std::string_view utf8)
{
    return fromUtf8(tables().oem, utf8);
}

std::string ansiToUtf8(std::string_view ansi)
{
    return toUtf8(tables().ansi, ansi);
}

std::string utf8ToAnsi(std::string_view utf8)
{
    return fromUtf8(tables().ansi, utf8);
}

// Builds the tables if no conversion has done so yet. The text is empty when both sets loaded;
// conversions report no load failure themselves, so a caller must ask here.
const std::string& codePageError()
{
    return tables().error;
}

}  // namespace zolva::win
