// A word of flags with set, clear and toggle by mask: the canvases' style and mouse state, and
// the state words of the text pane, the painter and the workbench toolbar.
#pragma once

#include <cstdint>

namespace zolva::canvas {

class CFlagWord {
public:
    CFlagWord() = default;
    explicit CFlagWord(std::uint16_t word) : word_(word) {}

    // True when every bit of mask is set.
    bool IsSet(std::uint16_t mask) const { return (word_ & mask) == mask; }
    std::uint16_t Set(std::uint16_t mask)
    {
        word_ |= mask;
        return mask;
    }
    void Clear(std::uint16_t mask) { word_ &= static_cast<std::uint16_t>(~mask); }
    // Any bit of mask set: clears them all; none set: sets them all.
    void Toggle(std::uint16_t mask)
    {
        if ((word_ & mask) != 0)
            Clear(mask);
        else
            Set(mask);
    }
    void Reset() { word_ = 0; }

    std::uint16_t word() const { return word_; }

private:
    std::uint16_t word_ = 0;
};

}  // namespace zolva::canvas
