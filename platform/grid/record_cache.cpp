// The grid's bounded record cache: least recently used records make room.
#include "platform/grid/record_cache.h"

#include <algorithm>
#include <cstring>

namespace zolva::grid {

namespace {
// Owners that give a small record buffer (or none) still get two screens of
// records and more: the grid never holds less than this.
constexpr std::size_t kMinimumBytes = 65535;
// That is 128 records, four times the longest fetch run, so filling one run cannot evict records
// of the same run.
constexpr std::size_t kMinimumRecords = 4 * RecordCache::kFetchRun;
}  // namespace

// Sizes storage for the new record length and ends in clear(), which rebuilds the free list over
// the new slots. The fetch callback stays as it was set.
void RecordCache::reset(std::size_t recordSize, std::size_t bufferBytes)
{
    recordSize_ = recordSize;
    const std::size_t bytes = std::max(bufferBytes, kMinimumBytes);
    // With 1000-byte records and no buffer given, 65535 / 1000 is 65, which is raised to 128. A
    // record size of zero gives no slots, and record() then returns an empty span before it needs
    // one.
    const std::size_t records = recordSize == 0 ? 0 : std::max(bytes / recordSize, kMinimumRecords);
    storage_.assign(records * recordSize, std::byte{0});
    slots_.assign(records, Slot{});
    fetchBuffer_.assign(std::size_t(kFetchRun) * recordSize, std::byte{0});
    clear();
}

void RecordCache::clear()
{
    count_ = 0;
    pinned_ = -1;
    index_.clear();
    free_.clear();
    // Pushed from the highest down, so take() pops slot 0 first.
    for (std::int32_t s = std::int32_t(slots_.size()) - 1; s >= 0; --s) {
        slots_[std::size_t(s)] = Slot{};
        free_.push_back(s);
    }
    oldest_ = newest_ = -1;
}

// A slot without a neighbour on one side is an end of the list, so oldest_ or newest_ moves
// instead. The slot must be linked when this is called.
void RecordCache::unlink(std::int32_t slot)
{
    Slot& s = slots_[std::size_t(slot)];
    if (s.older >= 0)
        slots_[std::size_t(s.older)].newer = s.newer;
    else
        oldest_ = s.newer;
    if (s.newer >= 0)
        slots_[std::size_t(s.newer)].older = s.older;
    else
        newest_ = s.older;
    s.older = s.newer = -1;
}

void RecordCache::linkNewest(std::int32_t slot)
{
    Slot& s = slots_[std::size_t(slot)];
    s.older = newest_;
    s.newer = -1;
    if (newest_ >= 0)
        slots_[std::size_t(newest_)].newer = slot;
    newest_ = slot;
    if (oldest_ < 0)
        oldest_ = slot;
}

void RecordCache::touch(std::int32_t slot)
{
    if (slot == newest_)
        return;
    unlink(slot);
    linkNewest(slot);
}

// The record must not be in the index yet. The slot still carries its former bytes, so the caller
// has to fill it.
std::int32_t RecordCache::take(std::int32_t record)
{
    std::int32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = oldest_;
        // The pinned record is passed over in favour of the next oldest.
        if (slots_[std::size_t(slot)].record == pinned_ && slots_[std::size_t(slot)].newer >= 0)
            slot = slots_[std::size_t(slot)].newer;
        index_.erase(slots_[std::size_t(slot)].record);
        unlink(slot);
    }
    slots_[std::size_t(slot)].record = record;
    index_[record] = slot;
    linkNewest(slot);
    return slot;
}

// The run stops before the first held record, so bytes edited in memory are not overwritten. With
// record 10 missing and 20 held, it asks for 10 to 19.
void RecordCache::fetchFrom(std::int32_t record)
{
    std::int32_t end = record + 1;
    while (end < count_ && end - record < kFetchRun && !index_.contains(end))
        ++end;
    const std::size_t bytes = std::size_t(end - record) * recordSize_;
    std::fill_n(fetchBuffer_.begin(), bytes, std::byte{0});
    // A refusing owner may have written part of the buffer, so it is zeroed again.
    if (fetch_ && !fetch_(record, end, fetchBuffer_.data()))
        std::fill_n(fetchBuffer_.begin(), bytes, std::byte{0});
    for (std::int32_t r = record; r < end; ++r)
        std::memcpy(slotData(take(r)), fetchBuffer_.data() + std::size_t(r - record) * recordSize_, recordSize_);
}

std::span<std::byte> RecordCache::record(std::int32_t record)
{
    if (record < 0 || record >= count_ || recordSize_ == 0)
        return {};
    auto found = index_.find(record);
    if (found == index_.end()) {
        fetchFrom(record);
        found = index_.find(record);
    } else {
        touch(found->second);
    }
    return {slotData(found->second), recordSize_};
}

// Without data only the count grows. With data, appending more records than there are slots evicts
// the earliest of them again.
void RecordCache::append(const std::byte* data, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t r = count_++;
        if (data)
            std::memcpy(slotData(take(r)), data + std::size_t(i) * recordSize_, recordSize_);
    }
}

// Renumbers records without moving their bytes or their place in the age order. A new map is built
// because renaming 5 to 6 in place would collide with the old 6. For a delta of -1 the record just
// before from must already be gone.
void RecordCache::rekey(std::int32_t from, std::int32_t delta)
{
    std::unordered_map<std::int32_t, std::int32_t> moved;
    moved.reserve(index_.size());
    for (const auto& [record, slot] : index_) {
        const std::int32_t r = record >= from ? record + delta : record;
        slots_[std::size_t(slot)].record = r;
        moved.emplace(r, slot);
    }
    index_ = std::move(moved);
    if (pinned_ >= from)
        pinned_ += delta;
}

void RecordCache::insert(std::int32_t before, const std::byte* data)
{
    before = std::clamp(before, 0, count_);
    // Shifting comes first, so that the number before is free when take() claims it.
    rekey(before, 1);
    ++count_;
    std::byte* slot = slotData(take(before));
    if (data)
        std::memcpy(slot, data, recordSize_);
    else
        std::memset(slot, 0, recordSize_);
}

void RecordCache::erase(std::int32_t record)
{
    if (record < 0 || record >= count_)
        return;
    if (auto found = index_.find(record); found != index_.end()) {
        const std::int32_t slot = found->second;
        index_.erase(found);
        unlink(slot);
        slots_[std::size_t(slot)].record = -1;
        free_.push_back(slot);
    }
    if (pinned_ == record)
        pinned_ = -1;
    rekey(record + 1, -1);
    --count_;
}

// A record not held is given a slot without a fetch, since its bytes are replaced whole.
void RecordCache::assign(std::int32_t record, const std::byte* data)
{
    if (record < 0 || record >= count_)
        return;
    auto found = index_.find(record);
    const std::int32_t slot = found == index_.end() ? take(record) : found->second;
    touch(slot);
    std::memcpy(slotData(slot), data, recordSize_);
}

}  // namespace zolva::grid
