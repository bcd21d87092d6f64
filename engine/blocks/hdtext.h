// HDTEXT (slot 23): the heading, footing and sub-heading text store with the
// heading and footing counts and placements.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it PAGHDG.
class HDTEXT : public BlockView<6140> {
public:
    static constexpr int kSlot = 23;
    using BlockView::BlockView;

    static constexpr int32_t kStoreBytes = 6120;

    // +0, int32: heading lines; +12, int32: footing lines.
    int32_t headingLines() const { return get<int32_t, 0>(); }
    void setHeadingLines(int32_t v) { set<int32_t, 0>(v); }
    int32_t footingLines() const { return get<int32_t, 12>(); }
    void setFootingLines(int32_t v) { set<int32_t, 12>(v); }
    // +4, int32: next free position of the store.
    int32_t nextFree() const { return get<int32_t, 4>(); }
    void setNextFree(int32_t v) { set<int32_t, 4>(v); }
    // +8 / +10, word: heading / footing placement (5 centred, 6 both, 7 bottom).
    int16_t headingPlacement() const { return get<int16_t, 8>(); }
    void setHeadingPlacement(int16_t v) { set<int16_t, 8>(v); }
    int16_t footingPlacement() const { return get<int16_t, 10>(); }
    void setFootingPlacement(int16_t v) { set<int16_t, 10>(v); }
    // +16 / +18, word: first heading / footing position in the store.
    int16_t firstHeading() const { return get<int16_t, 16>(); }
    void setFirstHeading(int16_t v) { set<int16_t, 16>(v); }
    int16_t firstFooting() const { return get<int16_t, 18>(); }
    void setFirstFooting(int16_t v) { set<int16_t, 18>(v); }
    // +20, 6120 bytes: the store (word code, word length m, m bytes per line).
    std::span<std::byte> store() const { return area<20, kStoreBytes>(); }

    // The stored line whose record starts at the 1-based store position p (a
    // sub-heading entry's text start, firstHeading(), firstFooting()): word
    // code (the number of embedded fields), word length m, then m bytes of
    // text from p + 4, in which each field is a NUL and five digits. The next
    // line's record starts at p + m + 4. A heading collected into an empty
    // store records 0 as its start though its first record is at 1: a
    // position of 0 or less is read as 1.
    static constexpr int32_t recordPosition(int32_t p) { return p < 1 ? 1 : p; }
    int16_t lineCode(int32_t p) const { return lineWord(recordPosition(p) - 1); }
    int16_t lineLength(int32_t p) const { return lineWord(recordPosition(p) + 1); }
    std::span<std::byte> lineText(int32_t p) const
    {
        const int32_t m = lineLength(p);
        const int32_t from = recordPosition(p) + 3;
        if (m <= 0 || from + m > kStoreBytes)
            return {};
        return store().subspan(static_cast<size_t>(from), static_cast<size_t>(m));
    }
    int32_t nextLine(int32_t p) const { return recordPosition(p) + lineLength(p) + 4; }

    // The parser's start of a request: 20 bytes zeroed, 1080 bytes blanked.
    void resetForRequest()
    {
        zeroBytes(0, 20);
        blankBytes(20, 1080);
    }

private:
    int16_t lineWord(int32_t at) const { return (at >= 0 && at + 2 <= kStoreBytes) ? getAt<int16_t>(20 + at) : 0; }
};

}  // namespace zolva::engine
