// WINENV (slot 66): the window environment of the engine and the markers of
// RTF-file and clipboard output.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it ENVBLK; its environment code is the word +20.
class WINENV : public BlockView<162> {
public:
    static constexpr int kSlot = 66;
    using BlockView::BlockView;

    static constexpr int16_t kMessageBoxes = 10;

    // +10, word: with SETOPT +534, no terminal lines are written (styled screen).
    int16_t styledScreenWord() const { return get<int16_t, 10>(); }
    void setStyledScreenWord(int16_t v) { set<int16_t, 10>(v); }
    // +20, word: environment code (10 = message boxes are shown).
    int16_t environmentCode() const { return get<int16_t, 20>(); }
    void setEnvironmentCode(int16_t v) { set<int16_t, 20>(v); }
    // +158, word: 1 = the report goes to an RTF file; +160: to the clipboard.
    int16_t rtfMarker() const { return get<int16_t, 158>(); }
    void setRtfMarker(int16_t v) { set<int16_t, 158>(v); }
    int16_t clipboardMarker() const { return get<int16_t, 160>(); }
    void setClipboardMarker(int16_t v) { set<int16_t, 160>(v); }
};

}  // namespace zolva::engine
