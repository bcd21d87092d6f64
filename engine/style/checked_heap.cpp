// The checked heap in the engine's work pool, the byte scans and conversions of the style
// sheets, record files by key and name lists.
#include "engine/style/checked_heap.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "engine/blocks/block_view.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/work_pool.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/record_files.h"
#include "platform/engine/root_format.h"
#include "platform/engine/root_memory.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_values.h"

namespace zolva::engine::style {
namespace {

// Blocks for the style sheets are cut from the engine's work pool with a small header in front,
// and a registry kept beside the pool knows which are live. ssGetMemory enters a block there;
// ssFreeMemory looks it up, checks the header, returns the piece and marks the entry as given
// back. Name lists are chains of such blocks, so ssNameListFree has to release them entry by
// entry. The remaining functions are byte scans, conversions and thin passages to the record file
// services; the scans count positions from 1 and keep 0 for nothing found.
constexpr int32_t kHeaderBytes = 8;

// The blocks handed out, by the arena offset of their area, with their pool piece, and the
// areas given back. The registry keeps the heap's own bookkeeping out of the pool's bytes, so
// that a second release is told apart from a foreign link without reading memory given back.
// One open-addressed table of every area ever handed out (a report hands out and gives back a
// block per cell, and the pool hands the same areas out again), so that neither costs an
// allocation of its own.
class Heap {
public:
    // size includes the header, because it is the length the pool piece was requested with and
    // goes back with. An entry stays in the table after its release; taking it out would break the
    // probe chains that run through its place.
    struct Entry {
        StyleLink area = 0;  // 0: a free place
        PoolOffset piece = 0;
        int32_t size = 0;
        bool live = false;
    };
    // The entry of an area, nullptr when it was never handed out.
    Entry* find(StyleLink area)
    {
        // placeOf masks with the table size less one, so an empty table offers no valid place to
        // start from.
        if (places_.empty())
            return nullptr;
        // Linear probing that wraps at the end of the table. It terminates because handOut grows
        // the table before it is more than half full, so a free place is always met.
        for (size_t i = placeOf(area);; i = (i + 1) & (places_.size() - 1)) {
            if (places_[i].area == area)
                return &places_[i];
            if (places_[i].area == 0)
                return nullptr;
        }
    }
    void handOut(StyleLink area, PoolOffset piece, int32_t size)
    {
        // An area the pool hands out again finds its old entry and reuses it, so used_ grows only
        // with areas not seen before.
        Entry* e = find(area);
        if (e == nullptr) {
            // With 1024 places the 513th new area doubles the table first, since 2 * 513 exceeds
            // 1024. The free place is looked for afterwards, because grow moves the entries.
            if (2 * (used_ + 1) > places_.size())
                grow();
            size_t i = placeOf(area);
            while (places_[i].area != 0)
                i = (i + 1) & (places_.size() - 1);
            e = &places_[i];
            e->area = area;
            ++used_;
        }
        if (!e->live)
            ++live_;
        *e = Entry{area, piece, size, true};
    }
    void giveBack(Entry& e)
    {
        if (e.live)
            --live_;
        e.live = false;
    }
    int32_t live() const { return live_; }

private:
    size_t placeOf(StyleLink area) const
    {
        // Area offsets lie close together, so the multiplication spreads them and the upper half
        // of the product picks the place. The mask works only while the table size is a power of
        // two.
        const uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(area)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & (places_.size() - 1);
    }
    void grow()
    {
        // old is first the larger empty table and after the swap the former one, whose entries are
        // then placed anew. Starting at 1024 and doubling keeps the size a power of two.
        std::vector<Entry> old(std::max<size_t>(places_.size() * 2, 1024));
        old.swap(places_);
        for (const Entry& e : old) {
            if (e.area == 0)
                continue;
            size_t i = placeOf(e.area);
            while (places_[i].area != 0)
                i = (i + 1) & (places_.size() - 1);
            places_[i] = e;
        }
    }

    std::vector<Entry> places_;
    size_t used_ = 0;
    int32_t live_ = 0;
};

Heap& heap()
{
    static Heap h;
    return h;
}

std::function<void(std::string_view)>& traceSink()
{
    static std::function<void(std::string_view)> sink;
    return sink;
}

}  // namespace

StyleLink ssGetMemory(int32_t size)
{
    // With the header the largest block is 65527 + 8 = 65535 bytes. The test comes before the
    // addition, so a negative or huge size never reaches it.
    if (size < 0 || size > kLargestArea) {
        rtMessage(msg::kNoStyleMemory);
        return 0;
    }
    PoolOffset piece = 0;
    int32_t status = 0;
    rtPoolAlloc(size + kHeaderBytes, piece, status);
    std::byte* bytes = status == 0 ? rtPoolPlace(piece, size + kHeaderBytes) : nullptr;
    if (bytes == nullptr) {
        rtMessage(msg::kNoStyleMemory);
        return 0;
    }
    std::memset(bytes, 0, static_cast<size_t>(size + kHeaderBytes));
    // Header layout: the total length at byte 0, the check id at byte 4 and a zero word at byte 6.
    // ssFreeMemory tests the last two, so an overrun from the block before can be noticed.
    storeLittle<int32_t>(bytes, size + kHeaderBytes);
    storeLittle<int16_t>(bytes + 4, kLiveBlock);
    storeLittle<int16_t>(bytes + 6, 0);
    const StyleLink area = rtLoc(bytes + kHeaderBytes);
    heap().handOut(area, piece, size + kHeaderBytes);
    return area;
}

int16_t ssFreeMemory(StyleLink area)
{
    if (area == 0)
        return 0;
    Heap& h = heap();
    Heap::Entry* e = h.find(area);
    // The header is read only for a live entry, as a released area may already belong to another
    // user of the pool. A live block with a damaged header is refused too and stays counted as
    // live.
    const bool live = e != nullptr && e->live;
    std::byte* header = live ? arenaBytes(area - kHeaderBytes, kHeaderBytes) : nullptr;
    if (header == nullptr || loadLittle<int16_t>(header + 4) != kLiveBlock || loadLittle<int16_t>(header + 6) != 0) {
        ssTrace(e != nullptr && !e->live ? "ssFreeMemory: block already freed" : "ssFreeMemory: bad checkid");
        return -1;
    }
    // The mark is written before rtPoolFree, since the bytes are the pool's afterwards.
    storeLittle<int16_t>(header + 4, kFreedBlock);
    rtPoolFree(e->size, e->piece);
    h.giveBack(*e);
    return 0;
}

int32_t ssLiveBlocks()
{
    return heap().live();
}

std::byte* ssBytes(StyleLink area, int32_t length)
{
    return area == 0 ? nullptr : styleArena().bytesAt(area, length);
}

void ssTrace(std::string_view text)
{
    if (traceSink())
        traceSink()(text);
    else
        std::cerr << text << '\n';
}

void setStyleTraceSink(std::function<void(std::string_view)> sink)
{
    // An empty function as the sink brings the trace back to standard error.
    traceSink() = std::move(sink);
}

int16_t ssScanNotEqual(int16_t length, const char* bytes, char c)
{
    // Example: for the bytes "  42" and a blank the answer is 3.
    for (int16_t i = 0; i < length; ++i)
        if (bytes[i] != c)
            return static_cast<int16_t>(i + 1);
    return 0;
}

int16_t ssScanEqualBack(int16_t length, const char* bytes, char c)
{
    for (int16_t i = length; i > 0; --i)
        if (bytes[i - 1] == c)
            return i;
    return 0;
}

void ssUpperCase(char* buffer, int16_t length)
{
    for (int16_t i = 0; i < length; ++i)
        if (buffer[i] >= 'a' && buffer[i] <= 'z')
            buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
}

int16_t ssIntToText(int16_t value, char* target)
{
    char image[9] = {};
    const FormatValue values[] = {static_cast<int32_t>(value)};
    std::memset(image, ' ', 8);
    rtFormat("(I8)", values, std::span<char>(image, 8));
    // The value 42 gives an image of six blanks and "42": first is 7 and 8 - 7 + 1 = 2 characters
    // are copied. No zero byte follows them, so the caller has to use the returned count.
    int16_t first = ssScanNotEqual(8, image, ' ');
    if (first == 0)
        return 0;
    const auto count = static_cast<int16_t>(8 - first + 1);
    std::memcpy(target, image + first - 1, static_cast<size_t>(count));
    return count;
}

int16_t ssRealToText(double value, char* target)
{
    char image[32];
    std::snprintf(image, sizeof image, "%12.2f", value);
    std::string_view text(image);
    // The 12 in the format is a minimum width, so a larger value makes a longer text: 1234567890.5
    // needs 13 characters and becomes twelve asterisks. 3.5 becomes "3.50" with the count 4.
    if (text.size() > 12)
        text = "************";
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return 0;
    std::memcpy(target, text.data() + first, text.size() - first);
    return static_cast<int16_t>(text.size() - first);
}

double ssPointsToUnits(int16_t points)
{
    static double result;
    const int32_t units = blockOf<SSPAGEBLOCK>(ENGSLOTS).units();
    // Units 1 turns 36 points into 0.5; a value other than 1 or 2 leaves the points as they are.
    const double factor = units == 1 ? 72.0 : units == 2 ? 28.35 : 1.0;
    result = points / factor;
    return result;
}

void ssFileKey(std::string_view name, std::string_view type, char* key)
{
    const std::string made = makeFileKey(name, type);
    std::memcpy(key, made.data(), kFileKeyLength);
}

int16_t ssFileName(const char* name, const char* type, char* target)
{
    // Trailing blanks of the 8-byte name are dropped: "ABC" padded to 8 with the type "FOC" gives
    // "ABC.FOC" and 3 + 4 = 7. The result has no zero byte at its end.
    const int16_t used = _CVSCNNEB(8, name, ' ');
    std::memcpy(target, name, static_cast<size_t>(used));
    target[used] = '.';
    std::memcpy(target + used + 1, type, 3);
    return static_cast<int16_t>(used + 4);
}

int16_t ssReadRecord(int32_t recordNumber, const char* key, char* buffer)
{
    // The buffer must have room for kRecordLimit bytes, however short the record is expected to
    // be.
    const int32_t answer = rtReadRec(recordNumber, FileKey(key, kFileKeyLength), std::span<char>(buffer, kRecordLimit));
    return static_cast<int16_t>(answer);
}

int16_t ssWriteRecord(int32_t recordNumber, const char* key, const char* buffer, int16_t length)
{
    // A negative length writes as an empty text; converted to size_t directly it would become a
    // huge one.
    return static_cast<int16_t>(
        rtWriteRec(recordNumber, FileKey(key, kFileKeyLength),
                   std::string_view(buffer, static_cast<size_t>(std::max<int16_t>(length, 0)))));
}

int16_t ssFindOnPath(char* target, int32_t size, std::string_view fileName)
{
    const auto found = rtFindOnPath(fileName);
    // A path as long as size is refused as well, because the zero byte copied with it needs a
    // place.
    if (!found || size < 1 || found->size() >= static_cast<size_t>(size))
        return 1;
    std::memcpy(target, found->c_str(), found->size() + 1);
    return 0;
}

StyleLink ssNameListNew()
{
    return ssGetMemory(static_cast<int32_t>(sizeof(SSNAMELIST)));
}

StyleLink ssNameListFind(StyleLink list, int16_t length, const char* text)
{
    const auto* head = styleRecord<SSNAMELIST>(list);
    if (head == nullptr)
        return 0;
    for (StyleLink link = head->first; link != 0;) {
        auto* entry = reinterpret_cast<SSNAMEENTRY*>(ssBytes(link, 8 + length + 1));
        if (entry == nullptr)
            return 0;
        // The lengths are compared first, so memcmp sees only texts of equal length, and "AB" does
        // not match "ABC".
        if (entry->length == length &&
            (length == 0 || std::memcmp(entry->text, text, static_cast<size_t>(length)) == 0))
            return link;
        link = entry->next;
    }
    return 0;
}

StyleLink ssNameListAdd(StyleLink list, int16_t length, const char* text)
{
    auto* head = styleRecord<SSNAMELIST>(list);
    if (head == nullptr || length < 0)
        return 0;
    int16_t count = 0;
    // count runs along with the walk, so it is the entry's index from 0 on a match and the index
    // of the new entry at the end. A text already in the list is not added twice; its link is
    // returned.
    for (StyleLink link = head->first; link != 0; ++count) {
        auto* entry = reinterpret_cast<SSNAMEENTRY*>(ssBytes(link, 8));
        if (entry->length == length &&
            (length == 0 || std::memcmp(entry->text, text, static_cast<size_t>(length)) == 0)) {
            entry->position = count;
            return link;
        }
        link = entry->next;
    }
    // The entry needs 8 bytes before the text, the text itself and a zero byte, which the 16 extra
    // bytes cover.
    const StyleLink link = ssGetMemory(length + 16);
    if (link == 0)
        return 0;
    auto* entry = reinterpret_cast<SSNAMEENTRY*>(ssBytes(link, length + 16));
    entry->length = length;
    entry->position = count;
    entry->next = 0;
    if (length > 0)
        std::memcpy(entry->text, text, static_cast<size_t>(length));
    entry->text[length] = '\0';
    if (head->last != 0)
        reinterpret_cast<SSNAMEENTRY*>(ssBytes(head->last, 8))->next = link;
    else
        head->first = link;
    head->last = link;
    return link;
}

void ssNameListFree(StyleLink list)
{
    auto* head = styleRecord<SSNAMELIST>(list);
    if (head == nullptr)
        return;
    for (StyleLink link = head->first; link != 0;) {
        // The next link is read before the entry is released, since its bytes may not be touched
        // after that.
        const StyleLink next = reinterpret_cast<SSNAMEENTRY*>(ssBytes(link, 8))->next;
        ssFreeMemory(link);
        link = next;
    }
    ssFreeMemory(list);
}

}  // namespace zolva::engine::style

using namespace zolva::engine;
using namespace zolva::engine::style;

extern "C" {

__attribute__((visibility("default"))) int16_t _CVSCNEQ(int16_t length, const char* bytes, char c)
{
    for (int16_t i = 0; i < length; ++i)
        if (bytes[i] == c)
            return static_cast<int16_t>(i + 1);
    return 0;
}

__attribute__((visibility("default"))) int16_t _CVSCNNEB(int16_t length, const char* bytes, char c)
{
    // For "ABC" followed by blanks and the character blank the answer is 3, the length without the
    // padding.
    for (int16_t i = length; i > 0; --i)
        if (bytes[i - 1] != c)
            return i;
    return 0;
}

__attribute__((visibility("default"))) int16_t _LKPPTRARRAY(const char* const* array, const char* text)
{
    if (array == nullptr || text == nullptr)
        return 0;
    for (int16_t i = 0; array[i] != nullptr; ++i)
        if (std::strcmp(array[i], text) == 0)
            return static_cast<int16_t>(i + 1);
    return 0;
}

__attribute__((visibility("default"))) int32_t _CVLKP(const char* table, int16_t count, int16_t width, int16_t length,
                                                      const char* key)
{
    if (table == nullptr || key == nullptr || count < 1 || length < 1 || width < 1)
        return 0;
    // The search is given count times length bytes of table and width bytes of key.
    const auto tableBytes = static_cast<size_t>(count) * static_cast<size_t>(length);
    return rtTableFind(std::as_bytes(std::span(table, tableBytes)), count, width, length,
                       std::as_bytes(std::span(key, static_cast<size_t>(width))));
}

__attribute__((visibility("default"))) int16_t _CCHARCV(int16_t mode, int16_t length, const char* text, void* target)
{
    if (text == nullptr || target == nullptr || length < 0)
        return 1;
    const std::string_view word(text, static_cast<size_t>(length));
    if (mode == 1) {
        // The conversion goes into a local buffer first: target stays unchanged when the text does
        // not convert, and the byte copy asks no alignment of it.
        std::byte value[4];
        if (rtToValue(word, 1, 0, value) != 0)
            return 1;
        std::memcpy(target, value, 4);
        return 0;
    }
    if (mode == 3) {
        std::byte value[8];
        if (rtToValue(word, 3, 0, value) != 0)
            return 1;
        std::memcpy(target, value, 8);
        return 0;
    }
    return 1;
}

}  // extern "C"
