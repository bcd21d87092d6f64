// The grid's record store: a bounded cache of fixed-size records, the rest
// fetched again from the owner when needed, so memory stays flat however
// many records the grid counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

namespace zolva::grid {

class RecordCache {
public:
    // Fetch (first, end, buffer) fills records first..end-1 into buffer; false
    // when the owner refused (the records then read as zeros).
    using Fetch = std::function<bool(std::int32_t first, std::int32_t end, std::byte* buffer)>;

    // A fetch asks for at most this many records at once.
    static constexpr std::int32_t kFetchRun = 32;

    void reset(std::size_t recordSize, std::size_t bufferBytes);
    void setFetch(Fetch fetch) { fetch_ = std::move(fetch); }

    std::int32_t count() const { return count_; }
    std::size_t recordSize() const { return recordSize_; }
    std::size_t capacity() const { return slots_.size(); }
    std::size_t held() const { return index_.size(); }

    // The record's bytes (fetched when not held); valid until the next call
    // that changes the cache. Empty for a record out of range.
    std::span<std::byte> record(std::int32_t record);
    bool isHeld(std::int32_t record) const { return index_.contains(record); }

    // Appends count records; with data they are held, without they are fetched when read.
    void append(const std::byte* data, std::int32_t count);
    void insert(std::int32_t before, const std::byte* data);
    void erase(std::int32_t record);
    void clear();
    // Replaces a held or fetched record's bytes.
    void assign(std::int32_t record, const std::byte* data);

    // A record that must stay held (the current one, which may carry an edit).
    void pin(std::int32_t record) { pinned_ = record; }

private:
    struct Slot {
        std::int32_t record = -1;
        std::int32_t older = -1;  // LRU neighbours by slot index
        std::int32_t newer = -1;
    };
    std::byte* slotData(std::int32_t slot) { return storage_.data() + std::size_t(slot) * recordSize_; }
    std::int32_t take(std::int32_t record);  // a slot for the record, evicting the oldest
    void touch(std::int32_t slot);
    void unlink(std::int32_t slot);
    void linkNewest(std::int32_t slot);
    void fetchFrom(std::int32_t record);
    void rekey(std::int32_t from, std::int32_t delta);

    std::size_t recordSize_ = 0;
    std::int32_t count_ = 0;
    std::int32_t pinned_ = -1;
    std::vector<std::byte> storage_;
    std::vector<Slot> slots_;
    std::vector<std::int32_t> free_;
    std::unordered_map<std::int32_t, std::int32_t> index_;  // record → slot
    std::int32_t oldest_ = -1;
    std::int32_t newest_ = -1;
    Fetch fetch_;
    std::vector<std::byte> fetchBuffer_;
};

}  // namespace zolva::grid
