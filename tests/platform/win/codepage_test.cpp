// Tests of the OEM (437) / ANSI (1252) / UTF-8 conversions.
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zolva::win {
namespace {

// Converts single bytes, lines and malformed input between the OEM set, the ANSI set and UTF-8,
// and compares the results byte by byte. Between the two single-byte sets one byte gives exactly
// one byte, with a similar character or a question mark where the target has no counterpart. Going
// through UTF-8 shows which character a byte stands for, and the tests use that to tell true
// counterparts from replacements.
std::string hex(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        // Two digits, a space and the terminator fill the four places.
        char buf[4];
        // Without the cast, a negative char would be widened with its sign and print more than two
        // digits.
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

std::string byte(unsigned value)
{
    // A count and a character keep byte 0 as a string of length 1; a C string would end there and
    // be empty.
    return std::string(1, static_cast<char>(value));
}

TEST(CodePage, BothCodePagesLoad)
{
    // An empty text means there is no loading error to report.
    EXPECT_EQ(codePageError(), "");
}

TEST(CodePage, AsciiAndNulStayThemselvesEveryWay)
{
    for (unsigned b = 0; b < 0x80; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        const std::string c = byte(b);
        EXPECT_EQ(ansiToOem(c), c);
        EXPECT_EQ(oemToAnsi(c), c);
        EXPECT_EQ(oemToUtf8(c), c);
        EXPECT_EQ(ansiToUtf8(c), c);
        EXPECT_EQ(utf8ToOem(c), c);
        EXPECT_EQ(utf8ToAnsi(c), c);
    }
}

TEST(CodePage, EveryUpperByteRoundTripsThroughUtf8)
{
    for (unsigned b = 0x80; b < 0x100; ++b) {
        SCOPED_TRACE("byte " + hex(byte(b)));
        const std::string oemText = oemToUtf8(byte(b));
        // Characters from U+0080 up take at least two bytes in UTF-8, so a single byte would mean
        // a replacement.
        EXPECT_GE(oemText.size(), 2u) << "OEM byte without a character";
        EXPECT_EQ(utf8ToOem(oemText), byte(b));
        // 1252 leaves five bytes undefined; they travel as C1 controls.
        const std::string ansiText = ansiToUtf8(byte(b));
        EXPECT_GE(ansiText.size(), 2u) << "ANSI byte without a character";
        EXPECT_EQ(utf8ToAnsi(ansiText), byte(b));
    }
}

TEST(CodePage, SharedCharactersRoundTripBetweenOemAndAnsi)
{
    int shared = 0;
    for (unsigned b = 0x80; b < 0x100; ++b) {
        SCOPED_TRACE("OEM byte " + hex(byte(b)));
        const std::string ansi = oemToAnsi(byte(b));
        ASSERT_EQ(ansi.size(), 1u);
        // A replacement differs from its source once both are in UTF-8: OEM 0xFC, superscript n,
        // becomes a plain n and is skipped, since it could not come back.
        if (ansiToUtf8(ansi) != oemToUtf8(byte(b))) {
            continue;  // 1252 lacks this character
        }
        ++shared;
        EXPECT_EQ(ansiToOem(ansi), byte(b));
    }
    // 0x80-0xAF but the peseta and the reversed not sign, and eight of
    // 0xE0-0xFF (sharp s, micro, plus-minus, division, degree, middle dot,
    // superscript two, no-break space).
    EXPECT_EQ(shared, 54);
}

struct PairCase {
    const char* what;
    unsigned oem;
    unsigned ansi;
};

TEST(CodePage, KnownCounterparts)
{
    const PairCase cases[] = {
        {"e acute", 0x82, 0xE9},        {"sharp s", 0xE1, 0xDF},  {"C cedilla", 0x80, 0xC7},
        {"u diaeresis", 0x81, 0xFC},    {"pound", 0x9C, 0xA3},    {"degree", 0xF8, 0xB0},
        {"no-break space", 0xFF, 0xA0}, {"florin", 0x9F, 0x83},   {"micro", 0xE6, 0xB5},
        {"left guillemet", 0xAE, 0xAB}, {"one half", 0xAB, 0xBD}, {"N tilde", 0xA5, 0xD1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(oemToAnsi(byte(c.oem)), byte(c.ansi));
        EXPECT_EQ(ansiToOem(byte(c.ansi)), byte(c.oem));
    }
}

// The direction is not stored: the first test using this type reads from as an ANSI byte, the
// second as an OEM byte.
struct ReplacementCase {
    const char* what;
    unsigned from;
    char to;
};

TEST(CodePage, AnsiCharactersOemLacksGetSimilarOnesOrTheDefault)
{
    const ReplacementCase cases[] = {
        {"A grave", 0xC0, 'A'},
        {"A tilde", 0xC3, 'A'},
        {"o tilde", 0xF5, 'o'},
        {"O stroke", 0xD8, 'O'},
        {"Y acute", 0xDD, 'Y'},
        {"S caron", 0x8A, 'S'},
        {"z caron", 0x9E, 'z'},
        {"left double quote", 0x93, '"'},
        {"right single quote", 0x92, '\''},
        {"en dash", 0x96, '-'},
        {"soft hyphen", 0xAD, '-'},
        {"euro", 0x80, '?'},
        {"copyright", 0xA9, '?'},
        {"thorn", 0xDE, '?'},
        {"undefined 0x81", 0x81, '?'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ansiToOem(byte(c.from)), std::string(1, c.to));
    }
}

TEST(CodePage, OemCharactersAnsiLacksGetSimilarOnesOrTheDefault)
{
    const ReplacementCase cases[] = {
        {"light horizontal", 0xC4, '?'}, {"light vertical", 0xB3, '?'}, {"full block", 0xDB, '?'},
        {"double corner", 0xC9, '?'},    {"alpha", 0xE0, '?'},          {"infinity", 0xEC, '?'},
        {"superscript n", 0xFC, 'n'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(oemToAnsi(byte(c.from)), std::string(1, c.to));
    }
    // This is one-way: 0xB7 has an OEM byte of its own, the middle dot, and converts back to that.
    EXPECT_EQ(oemToAnsi(byte(0xF9)), byte(0xB7)) << "bullet operator to middle dot";
}

TEST(CodePage, ReplacementKeepsTheLengthOfALine)
{
    // A box line of the engine: corner, two rules, a label, corner.
    const std::string oemLine = "\xDA\xC4\xC4 Caf\x82 \xC4\xBF";
    const std::string ansiLine = oemToAnsi(oemLine);
    // Each box byte becomes one question mark, three before the label and two after it, so the
    // columns stay where they were.
    EXPECT_EQ(ansiLine, "??? Caf\xE9 ??");
    EXPECT_EQ(ansiLine.size(), oemLine.size());

    std::string inPlace = "\xC0la carte \x80 5";
    ansiToOemInPlace(inPlace);
    EXPECT_EQ(inPlace, "Ala carte ? 5");
}

TEST(CodePage, WindowsShapesConvertUpToTheTerminatorOrTheGivenLength)
{
    // The literal is split so that the final e is not read as a further digit of the hex escape
    // before it.
    char text[] =
        "Gr\xFC\xDF"
        "e";
    // Source and destination may be the same array, since no byte changes its position.
    ASSERT_TRUE(AnsiToOem(text, text));
    EXPECT_STREQ(text,
                 "Gr\x81\xE1"
                 "e");
    // The converted text has the same length, so the size of the source, terminator included, is
    // enough.
    char back[sizeof text];
    ASSERT_TRUE(OemToAnsi(text, back));
    EXPECT_STREQ(back,
                 "Gr\xFC\xDF"
                 "e");

    // The buffer forms carry on past NUL bytes and stop at the length.
    const char src[] = {'\x82', '\0', '\x82', '\x82'};
    char dst[] = {'x', 'x', 'x', 'x'};
    // Index 1 is a NUL and is copied, index 2 is still converted, and index 3 keeps its x because
    // the length is 3.
    ASSERT_TRUE(OemToAnsiBuff(src, dst, 3));
    EXPECT_EQ(std::string(dst, 4), std::string("\xE9\0\xE9x", 4));
    ASSERT_TRUE(AnsiToOemBuff(dst, dst, 3));
    EXPECT_EQ(std::string(dst, 4), std::string("\x82\0\x82x", 4));

    EXPECT_FALSE(AnsiToOem(nullptr, back));
    EXPECT_FALSE(OemToAnsi(text, nullptr));
    EXPECT_FALSE(AnsiToOemBuff(nullptr, dst, 1));
    // With a length of 0 there is nothing to read or write, so null pointers are accepted.
    EXPECT_TRUE(OemToAnsiBuff(nullptr, nullptr, 0));
}

TEST(CodePage, Utf8ToSingleByteSets)
{
    const std::string text = "Caf\xC3\xA9 \xE2\x94\x80 \xE2\x88\x91 \xE2\x82\xAC \xC3\x80";  // Café ─ ∑ € À
    // The box line exists only in the OEM set and the euro only in the ANSI set, while the sum
    // sign is in neither. Each gives a single question mark where it is missing, however many
    // bytes it had.
    EXPECT_EQ(hex(utf8ToOem(text)), hex("Caf\x82 \xC4 ? ? A"));
    EXPECT_EQ(hex(utf8ToAnsi(text)), hex("Caf\xE9 ? ? \x80 \xC0"));
    EXPECT_EQ(oemToUtf8("\xC4\xC4"), "\xE2\x94\x80\xE2\x94\x80");
}

TEST(CodePage, MalformedUtf8IsReplacedNotDropped)
{
    struct Case {
        const char* what;
        // A std::string with its length, because the last case holds a NUL that would end a C
        // string early.
        std::string input;
        std::string oem;
    };
    // A sequence that is valid up to where it is cut gives one question mark in all, so E2 94
    // becomes "?". Where the following byte can not continue the sequence, each byte is replaced
    // by itself: ED A0 80 gives three. A well-formed character that the set lacks gives one, even
    // when it has four bytes.
    const Case cases[] = {
        {"cut two-byte sequence at the end", "ab\xC3", "ab?"},
        {"cut three-byte sequence at the end", "\xE2\x94", "?"},
        {"lead byte before ASCII", "a\xC3(b", "a?(b"},
        {"stray continuation bytes", "\x80\xBF", "??"},
        {"byte never used", "x\xFFy", "x?y"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"surrogate half", "\xED\xA0\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"code point outside both sets", "\xF0\x9F\x98\x80!", "?!"},
        {"embedded NUL kept", std::string("a\0\xC3\xA9", 4), std::string("a\0\x82", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hex(utf8ToOem(c.input)), hex(c.oem));
        // Only the sizes are compared, because the bytes differ between the sets: e acute is 0x82
        // in OEM but 0xE9 in ANSI.
        EXPECT_EQ(utf8ToAnsi(c.input).size(), c.oem.size());
    }
}

}  // namespace
}  // namespace zolva::win
