// FORLAB (slot 11): the FOR row label table; in time also the retrieval
// program and the saved input line of ON TABLE SET.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The label table is dead once the retrieval set-up writes its program here
// (16-bit words from +0). ON TABLE SET keeps its 128-character input line at
// +0 while it runs.
class FORLAB : public BlockView<4076> {
public:
    static constexpr int kSlot = 11;
    using BlockView::BlockView;

    static constexpr int32_t kEntryBytes = 16;
    static constexpr int32_t kCapacity = 4000;
    static constexpr int32_t kMaxEntries = kCapacity / kEntryBytes;
    // Cleared when a FOR statement starts.
    static constexpr int32_t kClearedPerStatement = 2000;

    // One label entry (16 bytes).
    class Entry : public ByteView<0, 16> {
    public:
        using ByteView::ByteView;
        // +0, 12 characters: the label (blank when the row has none).
        std::string_view label() const { return text<0, 12>(); }
        void setLabel(std::string_view v) { setText<0, 12>(v); }
        // +12, int32: RECAP rows: position of the compiled calculation; sort and
        // ACROSS fields: field number + 100; other rows: 0 with the kind at +14.
        int32_t link() const { return get<int32_t, 12>(); }
        void setLink(int32_t v) { set<int32_t, 12>(v); }
        int16_t rowKind() const { return get<int16_t, 14>(); }
        void setRowKind(int16_t v) { set<int16_t, 14>(v); }
    };

    // +72 ... +2071: the entry width and the first entries, cleared when a FOR statement starts.
    std::span<std::byte> clearedPerStatement() const { return area<72, kClearedPerStatement>(); }
    // +0 ... +59: saved copy of the FLDTAB header while a RECAP row compiles.
    std::span<std::byte> savedFieldHeader() const { return area<0, 60>(); }
    // +0, 128 characters: ON TABLE SET's saved input line.
    std::span<std::byte> savedInputLine() const { return area<0, 128>(); }
    // +0: the retrieval program, 16-bit words.
    std::span<std::byte> retrievalProgram() const { return area<0, 4076>(); }

    // +60, int32: position of the current entry; +64 capacity in bytes (4000);
    // +68 base offset (0); +72 entry width (16).
    int32_t currentEntry() const { return get<int32_t, 60>(); }
    void setCurrentEntry(int32_t v) { set<int32_t, 60>(v); }
    int32_t capacity() const { return get<int32_t, 64>(); }
    void setCapacity(int32_t v) { set<int32_t, 64>(v); }
    int32_t baseOffset() const { return get<int32_t, 68>(); }
    void setBaseOffset(int32_t v) { set<int32_t, 68>(v); }
    int32_t entryWidth() const { return get<int32_t, 72>(); }
    void setEntryWidth(int32_t v) { set<int32_t, 72>(v); }

    // +76 + 16(e - 1): entry e (1 ... 250).
    Entry entry(int32_t e) const
    {
        if (!valid() || e < 1 || e > kMaxEntries)
            return Entry{};
        return Entry{origin() + 76 + kEntryBytes * (e - 1)};
    }
};

}  // namespace zolva::engine
