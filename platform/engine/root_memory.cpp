// The root run time's moves, fills, compares, scans and table search, cut to the buffers given.
#include "platform/engine/root_memory.h"

#include <algorithm>
#include <cstring>

namespace zolva::engine {

namespace {

constexpr std::byte kBlank{' '};

// The count cut to a buffer's size; below 1 it is 0.
std::size_t within(int32_t count, std::size_t size)
{
    // Tested before the cast, since a negative count would turn into a huge unsigned one.
    if (count < 1)
        return 0;
    return std::min(static_cast<std::size_t>(count), size);
}

// The 0-based offset that a position of 0 or more names (0 counts as 1), at most size.
std::size_t offsetOf(int32_t position, std::size_t size)
{
    // The position must not be negative; rtMoveChars refuses those beforehand. Positions 0 and 1
    // both give offset 0, and one past the end gives size, which leaves an empty rest.
    std::size_t offset = position == 0 ? 0 : static_cast<std::size_t>(position) - 1;
    return std::min(offset, size);
}

int32_t answer(std::size_t n)
{
    return static_cast<int32_t>(n);
}

// A buffer shorter than width limits the copy: an 8-byte copy from 5 source bytes moves 5 and
// leaves the other 3 target bytes as they were.
int32_t copyFixed(std::size_t width, ConstBytes source, Bytes target)
{
    return rtMove(static_cast<int32_t>(width), source, target);
}

}  // namespace

// Moves the smallest of count, source size and target size, and answers that number. The other
// moves here end in this one, so they share its limits.
int32_t rtMove(int32_t count, ConstBytes source, Bytes target)
{
    std::size_t n = within(count, std::min(source.size(), target.size()));
    // memmove allows source and target to overlap. The test keeps it from being called with the
    // null pointer an empty span may hold.
    if (n != 0)
        std::memmove(target.data(), source.data(), n);
    return answer(n);
}

// Each buffer is cut at its own position before the move: 3 characters from position 5 of "ABCDEF"
// move only "EF" and answer 2.
int32_t rtMoveChars(int32_t count, ConstBytes source, int32_t sourcePosition, Bytes target, int32_t targetPosition)
{
    if (sourcePosition < 0 || targetPosition < 0)
        return 0;
    std::size_t from = offsetOf(sourcePosition, source.size());
    std::size_t to = offsetOf(targetPosition, target.size());
    return rtMove(count, source.subspan(from), target.subspan(to));
}

int32_t rtMoveChars2(ConstBytes source, int32_t sourcePosition, Bytes target, int32_t targetPosition)
{
    return rtMoveChars(1, source, sourcePosition, target, targetPosition);
}

int32_t rtCharMove(ConstBytes source, Bytes target)
{
    return copyFixed(1, source, target);
}
int32_t rtCopy2(ConstBytes source, Bytes target)
{
    return copyFixed(2, source, target);
}
int32_t rtCopy4(ConstBytes source, Bytes target)
{
    return copyFixed(4, source, target);
}
int32_t rtCopy8(ConstBytes source, Bytes target)
{
    return copyFixed(8, source, target);
}

// Fills the whole target: what the source does not cover becomes blanks, and a longer source is
// cut. The answer counts the copied bytes only, not the blanks.
int32_t rtAssign(ConstBytes source, Bytes target)
{
    int32_t copied = rtMove(answer(target.size()), source, target);
    std::fill(target.begin() + copied, target.end(), kBlank);
    return copied;
}

int32_t rtFill(int32_t count, Bytes target, char fill)
{
    std::size_t n = within(count, target.size());
    std::fill_n(target.begin(), n, static_cast<std::byte>(fill));
    return answer(n);
}

int32_t rtBlank(int32_t count, Bytes target)
{
    return rtFill(count, target, ' ');
}
int32_t rtZero(int32_t count, Bytes target)
{
    return rtFill(count, target, '\0');
}

// Compares bytes as unsigned values and answers -1, 0 or 1. A side that ends early is not padded
// with blanks: for count 3, "AB" is less than "AB ", while for count 2 they are equal.
int32_t rtCmpN(int32_t count, ConstBytes left, ConstBytes right)
{
    if (count < 1)
        return 0;
    std::size_t wanted = static_cast<std::size_t>(count);
    std::size_t leftHas = std::min(wanted, left.size());
    std::size_t rightHas = std::min(wanted, right.size());
    std::size_t common = std::min(leftHas, rightHas);
    for (std::size_t i = 0; i < common; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    // Both sides may be shorter than count and still be equal, provided they end at the same
    // length.
    if (leftHas == rightHas)
        return 0;
    return leftHas < rightHas ? -1 : 1;
}

int32_t rtCmp1(ConstBytes left, ConstBytes right)
{
    return rtCmpN(1, left, right);
}
int32_t rtCmp2(ConstBytes left, ConstBytes right)
{
    return rtCmpN(2, left, right);
}
int32_t rtCmp3(ConstBytes left, ConstBytes right)
{
    return rtCmpN(3, left, right);
}
int32_t rtCmp4(ConstBytes left, ConstBytes right)
{
    return rtCmpN(4, left, right);
}
int32_t rtCmp5(ConstBytes left, ConstBytes right)
{
    return rtCmpN(5, left, right);
}
int32_t rtCmp6(ConstBytes left, ConstBytes right)
{
    return rtCmpN(6, left, right);
}
int32_t rtCmp7(ConstBytes left, ConstBytes right)
{
    return rtCmpN(7, left, right);
}
int32_t rtCmp8(ConstBytes left, ConstBytes right)
{
    return rtCmpN(8, left, right);
}

// Answers a 1-based position within the first count bytes, 0 when the character is not there.
int32_t rtCharPos(int32_t count, ConstBytes text, char wanted, Occurrence which)
{
    ConstBytes part = text.first(within(count, text.size()));
    const std::byte target{static_cast<unsigned char>(wanted)};
    if (which == Occurrence::first) {
        auto found = std::find(part.begin(), part.end(), target);
        return found == part.end() ? 0 : answer(found - part.begin() + 1);
    }
    auto found = std::find(part.rbegin(), part.rend(), target);
    // The distance from a reverse iterator to rend is already the 1-based position: the last A of
    // "ABCA" gives 4.
    return found == part.rend() ? 0 : answer(part.rend() - found);
}

int32_t rtFirstNonBlank(int32_t count, ConstBytes text)
{
    ConstBytes part = text.first(within(count, text.size()));
    auto found = std::find_if(part.begin(), part.end(), [](std::byte b) { return b != kBlank; });
    return found == part.end() ? 0 : answer(found - part.begin() + 1);
}

int32_t rtLastNonBlank(int32_t count, ConstBytes text)
{
    ConstBytes part = text.first(within(count, text.size()));
    auto found = std::find_if(part.rbegin(), part.rend(), [](std::byte b) { return b != kBlank; });
    // When everything is blank, found equals rend and the answer is 0 without a test of its own.
    return answer(part.rend() - found);
}

// Unlike rtLastNonBlank it also drops NULs at the end, in any mix with blanks. Those inside the
// text still count: "A", NUL, "B" has length 3.
int32_t rtUsedLength(int32_t count, ConstBytes text)
{
    ConstBytes part = text.first(within(count, text.size()));
    auto found = std::find_if(part.rbegin(), part.rend(), [](std::byte b) { return b != kBlank && b != std::byte{0}; });
    return answer(part.rend() - found);
}

int32_t rtTableFind(ConstBytes table, int32_t entryWidth, int32_t compareLength, int32_t count, ConstBytes key)
{
    // With both sizes -1 the key is ignored and the answer is the number of bytes before the first
    // blank: "ABC DEF" gives 3. Without a blank it is the length searched, which is the whole
    // table when count is below 1.
    if (entryWidth == -1 && compareLength == -1) {
        ConstBytes part = count < 1 ? table : table.first(within(count, table.size()));
        auto blank = std::find(part.begin(), part.end(), kBlank);
        return answer(blank - part.begin());
    }
    if (entryWidth < 1 || compareLength < 1 || count < 1)
        return 0;
    const auto width = static_cast<std::size_t>(entryWidth);
    const auto length = static_cast<std::size_t>(compareLength);
    // Without the table test the subtraction below would wrap around to a huge entry count.
    if (key.size() < length || table.size() < length)
        return 0;
    // Entries whose compared bytes lie wholly inside the table.
    const std::size_t fits = (table.size() - length) / width + 1;
    // The last entry may be incomplete as long as its compared bytes are there: 22 bytes with
    // width 8 and length 6 give (22 - 6) / 8 + 1 = 3 entries.
    const std::size_t entries = std::min(static_cast<std::size_t>(count), fits);
    for (std::size_t i = 0; i < entries; ++i) {
        // Of several entries with the same key the first one answers, by its number counted from
        // 1.
        if (std::memcmp(table.data() + i * width, key.data(), length) == 0)
            return answer(i + 1);
    }
    return 0;
}

}  // namespace zolva::engine
