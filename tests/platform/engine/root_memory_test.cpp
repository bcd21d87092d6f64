// The root run time's moves, fills, compares, scans and table search, at their bounds.
#include "platform/engine/root_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using namespace zolva::engine;

namespace {

// The bytes are a view of the string's own characters, so a write changes the string. The view
// holds only as long as the string keeps its buffer, which is why tests give a target its full
// size before taking one.
Bytes writable(std::string& text)
{
    return std::as_writable_bytes(std::span(text));
}

}  // namespace

TEST(RootMemoryTest, MovesAreCutToTheBuffers)
{
    // The number moved is the smallest of the count, the source size and the target size, and a
    // negative count moves nothing. A count of 9 from AB into wxyz moves 2 and leaves yz in place.
    struct Case {
        const char* name;
        int32_t count;
        std::string source;
        std::string target;
        int32_t moved;
        std::string after;
    };
    const Case cases[] = {
        {"whole", 3, "ABC", "xyz", 3, "ABC"},
        {"part", 2, "ABC", "xyz", 2, "ABz"},
        {"zero count", 0, "ABC", "xyz", 0, "xyz"},
        {"negative count", -4, "ABC", "xyz", 0, "xyz"},
        {"longer than the source", 9, "AB", "wxyz", 2, "AByz"},
        {"longer than the target", 9, "ABCDEF", "xy", 2, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = c.target;
        EXPECT_EQ(rtMove(c.count, bytesOf(c.source), writable(target)), c.moved);
        EXPECT_EQ(target, c.after);
    }
}

TEST(RootMemoryTest, OverlappingMoveKeepsTheSourceBytes)
{
    std::string text = "ABCDEF";
    // One view serves both halves of the test, because assigning a text of the same length below
    // leaves the string in its buffer.
    Bytes all = writable(text);
    // Source and target share two bytes. A plain copy from left to right would read bytes it had
    // already overwritten and give ABABAB.
    EXPECT_EQ(rtMove(4, all, all.subspan(2)), 4);
    EXPECT_EQ(text, "ABABCD");
    text = "ABCDEF";
    // The opposite direction: the target now starts before the source, so a copy from right to
    // left would be the one to spoil it.
    EXPECT_EQ(rtMove(4, all.subspan(2), all), 4);
    EXPECT_EQ(text, "CDEFEF");
}

TEST(RootMemoryTest, CharacterMovesCountPositionsFromOne)
{
    // Both positions count from 1, with 0 taken as the first character, while a negative position
    // moves nothing. The count is cut to what remains on either side: 3 characters to position 5
    // of a 6-character target leave room for 2, and 4 characters from position 4 of ABCDE find
    // only DE.
    struct Case {
        const char* name;
        int32_t count;
        int32_t from;
        int32_t to;
        int32_t moved;
        std::string after;
    };
    // Source "ABCDE" into target "......".
    const Case cases[] = {
        {"first to first", 1, 1, 1, 1, "A....."},
        {"middle", 2, 2, 4, 2, "...BC."},
        {"position 0 is the first", 1, 0, 0, 1, "A....."},
        {"cut at the target end", 3, 1, 5, 2, "....AB"},
        {"cut at the source end", 4, 4, 1, 2, "DE...."},
        {"source position past the end", 1, 6, 1, 0, "......"},
        {"target position past the end", 1, 1, 7, 0, "......"},
        {"negative source position", 1, -1, 1, 0, "......"},
        {"negative target position", 1, 1, -2, 0, "......"},
    };
    const std::string source = "ABCDE";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = "......";
        EXPECT_EQ(rtMoveChars(c.count, bytesOf(source), c.from, writable(target), c.to), c.moved);
        EXPECT_EQ(target, c.after);
    }
}

TEST(RootMemoryTest, OneCharacterMoveTakesAFileNumberIntoACleanWord)
{
    // A segment's word holds its file number in its first byte; the keyed-test check moves it
    // with source position 1 and target position 0 into a cleared int32.
    const std::array<std::byte, 4> segmentWord{std::byte{3}, std::byte{0x7F}, std::byte{0}, std::byte{0}};
    // The move sets a single byte, so the other three must be zero beforehand for the word to read
    // as 3. The byte reached is the low-order one on a little-endian machine.
    int32_t fileNumber = 0;
    auto target = std::as_writable_bytes(std::span(&fileNumber, 1));
    // The second byte of the source, 0x7F, must stay behind, as it would change the number.
    EXPECT_EQ(rtMoveChars2(segmentWord, 1, target, 0), 1);
    EXPECT_EQ(fileNumber, 3);
}

TEST(RootMemoryTest, FixedCopiesMoveTheirWidthOrWhatTheBuffersHold)
{
    const std::string source = "12345678";
    // The copies share one signature, so the table can hold them as function pointers. The target
    // size varies to show that a copy of 8 into 5 bytes stops at 5.
    struct Case {
        const char* name;
        int32_t (*copy)(ConstBytes, Bytes);
        std::size_t targetSize;
        int32_t moved;
        std::string after;
    };
    const Case cases[] = {
        {"1", rtCharMove, 9, 1, "1........"}, {"2", rtCopy2, 9, 2, "12......."},    {"4", rtCopy4, 9, 4, "1234....."},
        {"8", rtCopy8, 9, 8, "12345678."},    {"8 into 5", rtCopy8, 5, 5, "12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target(c.targetSize, '.');
        EXPECT_EQ(c.copy(bytesOf(source), writable(target)), c.moved);
        EXPECT_EQ(target, c.after);
    }
    std::string target = "....";
    // A source that is too short is copied as far as it goes, and the rest of the target is left
    // alone. rtAssign differs in that it fills the rest with blanks.
    EXPECT_EQ(rtCopy4(bytesOf("AB"), writable(target)), 2);
    EXPECT_EQ(target, "AB..");
}

TEST(RootMemoryTest, AssignBlankPadsAndCutsToTheField)
{
    // The answer counts the characters taken from the source and not the padding: SALES in a field
    // of 8 gives 5, and an empty source gives 0 though four blanks are written.
    struct Case {
        const char* name;
        std::string source;
        std::size_t field;
        int32_t copied;
        std::string after;
    };
    const Case cases[] = {
        {"shorter", "SALES", 8, 5, "SALES   "},    {"exact", "EMPLOYEE", 8, 8, "EMPLOYEE"},
        {"longer", "EMPLOYEES", 8, 8, "EMPLOYEE"}, {"empty", "", 4, 0, "    "},
        {"empty field", "ABC", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asterisks show whether every place of the field was written, which blanks would hide.
        std::string field(c.field, '*');
        EXPECT_EQ(rtAssign(bytesOf(c.source), writable(field)), c.copied);
        EXPECT_EQ(field, c.after);
    }
}

TEST(RootMemoryTest, FillsAreCutToTheTarget)
{
    std::string text = "abcdef";
    EXPECT_EQ(rtFill(3, writable(text), '$'), 3);
    EXPECT_EQ(text, "$$$def");
    // Ten are asked for, but the target holds six, and the answer is the number really written.
    EXPECT_EQ(rtBlank(10, writable(text)), 6);
    EXPECT_EQ(text, "      ");
    EXPECT_EQ(rtZero(2, writable(text)), 2);
    // The length is given because the expected text begins with NUL bytes, where a plain literal
    // would end at once.
    EXPECT_EQ(text, std::string("\0\0    ", 6));
    // A count of zero or below writes nothing, so the text must be the same after both calls.
    EXPECT_EQ(rtFill(0, writable(text), 'x'), 0);
    EXPECT_EQ(rtBlank(-1, writable(text)), 0);
    EXPECT_EQ(text, std::string("\0\0    ", 6));
}

TEST(RootMemoryTest, ComparesAnswerTheSignOfTheFirstDifference)
{
    // The answer is exactly -1, 0 or 1. Within the count, a text that ends first is lower once all
    // its bytes have matched; if both end together they are equal. Byte 0xE9 must rank above z,
    // which it would not if it were compared as a signed char.
    struct Case {
        const char* name;
        int32_t count;
        std::string left;
        std::string right;
        int32_t expected;
    };
    const Case cases[] = {
        {"equal", 8, "SALES   ", "SALES   ", 0},
        {"lower", 3, "ABC", "ABD", -1},
        {"higher", 3, "ABD", "ABC", 1},
        {"only the count is compared", 2, "ABX", "ABY", 0},
        {"bytes are unsigned", 1, "\xE9", "z", 1},
        {"zero count", 0, "A", "B", 0},
        {"short left is lower", 4, "AB", "ABCD", -1},
        {"short right is lower", 4, "ABCD", "AB", 1},
        {"both short and equal", 8, "AB", "AB", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rtCmpN(c.count, bytesOf(c.left), bytesOf(c.right)), c.expected);
    }
}

TEST(RootMemoryTest, FixedComparesUseTheirWidth)
{
    const std::string name = "DATABASE";
    const std::string blanks = "        ";
    // A name is set when it is not eight blanks.
    EXPECT_NE(rtCmp8(bytesOf(name), bytesOf(blanks)), 0);
    EXPECT_EQ(rtCmp8(bytesOf(blanks), bytesOf(blanks)), 0);
    struct Case {
        int32_t (*compare)(ConstBytes, ConstBytes);
        int width;
    };
    // Each function is listed with its own width, so one loop can put a difference just outside
    // and then just inside it.
    const Case cases[] = {{rtCmp1, 1}, {rtCmp2, 2}, {rtCmp3, 3}, {rtCmp4, 4},
                          {rtCmp5, 5}, {rtCmp6, 6}, {rtCmp7, 7}, {rtCmp8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Ten characters, so that the index one past the largest width, 8, is still within the
        // text.
        std::string left = "ABCDEFGHIJ";
        std::string right = left;
        right[c.width] = 'z';  // beyond the width: still equal
        EXPECT_EQ(c.compare(bytesOf(left), bytesOf(right)), 0);
        // This is the last byte the function should look at. A small z ranks above the capitals,
        // so the left side is the lower one.
        right[c.width - 1] = 'z';
        EXPECT_EQ(c.compare(bytesOf(left), bytesOf(right)), -1);
    }
    // The eighth character is outside the width and does not count. In the next line the left text
    // ends after six, which makes it lower.
    EXPECT_EQ(rtCmp7(bytesOf("ENTRIES"), bytesOf("ENTRIES ")), 0);
    EXPECT_EQ(rtCmp7(bytesOf("ENTRIE"), bytesOf("ENTRIES")), -1);
}

TEST(RootMemoryTest, ScansAnswerPositionsFromOneAndZeroForNone)
{
    // Positions count from 1 and are measured from the start of the text, also for the last
    // occurrence, and 0 means none. The count limits every scan but may exceed the text: with 5,
    // the plain text ends at B, so its last comma is the one at 4.
    struct Case {
        const char* name;
        std::string text;
        int32_t count;
        int32_t firstComma;
        int32_t lastComma;
        int32_t firstNonBlank;
        int32_t lastNonBlank;
        int32_t used;
    };
    const Case cases[] = {
        {"plain", "  A,B,C  ", 9, 4, 6, 3, 7, 7},
        {"count cuts the text", "  A,B,C  ", 5, 4, 4, 3, 5, 5},
        {"all blank", "     ", 5, 0, 0, 0, 0, 0},
        {"empty", "", 5, 0, 0, 0, 0, 0},
        {"count zero", "A,B", 0, 0, 0, 0, 0, 0},
        {"count beyond the text", "A,", 80, 2, 2, 1, 2, 2},
        {"trailing zero bytes", std::string("PROC\0   ", 8), 8, 0, 0, 1, 5, 4},
    };
    // All scans run over the same text. rtFindMark must agree with the first occurrence from
    // rtCharPos. rtLastNonBlank and rtUsedLength part only on zero bytes: for PROC followed by a
    // NUL and blanks, the first answers 5 and the second 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstBytes text = bytesOf(c.text);
        EXPECT_EQ(rtCharPos(c.count, text, ','), c.firstComma);
        EXPECT_EQ(rtCharPos(c.count, text, ',', Occurrence::last), c.lastComma);
        EXPECT_EQ(rtFindMark(c.count, text, ','), c.firstComma);
        EXPECT_EQ(rtFirstNonBlank(c.count, text), c.firstNonBlank);
        EXPECT_EQ(rtLastNonBlank(c.count, text), c.lastNonBlank);
        EXPECT_EQ(rtUsedLength(c.count, text), c.used);
    }
}

TEST(RootMemoryTest, TableFindAnswersTheIndexOfTheFirstEqualEntry)
{
    // Access-method table: 8-character entries compared on 8.
    const std::string methods = "FIX     COM     ZOL     DBF     ";
    // The width is the step from one entry to the next, the length is how many characters are
    // compared, and the count is how many entries are tried. With length 3, the key ZOLxxxxx
    // matches entry 3 on its first three characters. A count of 99 stops at the end of the table,
    // and a key shorter than the compare matches nothing.
    struct Case {
        const char* name;
        int32_t width;
        int32_t length;
        int32_t count;
        std::string key;
        int32_t expected;
    };
    const Case cases[] = {
        {"first", 8, 8, 4, "FIX     ", 1},
        {"last", 8, 8, 4, "DBF     ", 4},
        {"absent", 8, 8, 4, "XLS     ", 0},
        {"count stops the search", 8, 8, 3, "DBF     ", 0},
        {"count beyond the table", 8, 8, 99, "DBF     ", 4},
        {"shorter compare", 8, 3, 4, "ZOLxxxxx", 3},
        {"zero count", 8, 8, 0, "FIX     ", 0},
        {"zero width", 0, 8, 4, "FIX     ", 0},
        {"zero length", 8, 0, 4, "FIX     ", 0},
        {"key shorter than the compare", 8, 8, 4, "FIX", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rtTableFind(bytesOf(methods), c.width, c.length, c.count, bytesOf(c.key)), c.expected);
    }
}

TEST(RootMemoryTest, TableFindWithWidthOneGivesTheKeyPositionInALine)
{
    // With a step of 1, each character starts an entry, so the index found is a position in the
    // line. /FontName fills 1 to 9 and a blank follows, which puts /Helvetica at 11.
    const std::string line = "/FontName /Helvetica def";
    struct Case {
        std::string key;
        int32_t expected;
    };
    const Case cases[] = {{"/FontName", 1}, {"/Helvetica", 11}, {"def", 22}, {"deff", 0}, {"Times", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto keyLength = static_cast<int32_t>(c.key.size());
        // The whole line length is passed as the count although a key cannot start at the last
        // characters and still fit. The key deff runs past the end that way and must give 0.
        auto lineLength = static_cast<int32_t>(line.size());
        EXPECT_EQ(rtTableFind(bytesOf(line), 1, keyLength, lineLength, bytesOf(c.key)), c.expected);
    }
}

TEST(RootMemoryTest, TableFindWithMinusOnesMeasuresUpToTheFirstBlank)
{
    // With -1 for width and length, the call needs no key and answers how many characters stand
    // before the first blank: 5 for D12.2. The count caps the answer, so nine characters under a
    // count of 8 give 8.
    EXPECT_EQ(rtTableFind(bytesOf("D12.2   "), -1, -1, 8, {}), 5);
    EXPECT_EQ(rtTableFind(bytesOf("A12345678"), -1, -1, 8, {}), 8);
    // A count of -1 as well sets no limit of its own, and the text's end stops the measuring.
    EXPECT_EQ(rtTableFind(bytesOf("I9"), -1, -1, -1, {}), 2);
    // A blank in front leaves nothing to measure, so 0 here means an empty word and not a failed
    // search.
    EXPECT_EQ(rtTableFind(bytesOf(" X"), -1, -1, 2, {}), 0);
}
