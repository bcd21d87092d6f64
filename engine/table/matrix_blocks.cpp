// The sort's block allocator (GETBLK, BITCLR) over MATBLK's bitmaps and the
// string record operations GETREC, PUTBLK, PUTREC, PUTLVL and ENDSTR.
#include "engine/table/matrix_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/blocks/block_view.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/bound_blocks.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/work_file.h"

namespace zolva::engine::table {
namespace {

// Our own: the work file could not be made, read or written.

constexpr int32_t kInlineMapOffset = 436;
constexpr int32_t kInlineMapBytes = 124;
// The highest block number: the far map's bits stay within an int32 count.
constexpr int32_t kLastBlockNumber = INT32_MAX - 63;
constexpr int32_t kWorkFileGrowth = 5;

// The request cannot go on: the engine's abort of the request.
void abortRequest(int32_t message)
{
    rtMessage(message);
    boundBlock<REQSTS>().setErrorByte(1);
}

// The far map when one is in use and whole; a view without bytes otherwise.
FARMAP farMapOf(const MATBLK& mat)
{
    if (mat.farMap() == 0)
        return FARMAP{};
    std::byte* head = rtPoolPlace(mat.farMap(), FARMAP::kSize);
    if (head == nullptr)
        return FARMAP{};
    const int32_t bits = FARMAP{head}.bitCount();
    if (bits <= 0 || bits % 64 != 0 || rtPoolPlace(mat.farMap(), FARMAP::bytesFor(bits)) == nullptr)
        return FARMAP{};
    return FARMAP{head};
}

// The first clear bit of a map (0-based) from byte from on, -1 when every
// bit is set. The map is scanned eight bytes at a time.
int32_t firstClearBit(std::span<const std::byte> map, size_t from = 0)
{
    size_t at = from;
    for (; at + 8 <= map.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, map.data() + at, 8);
        if (word != ~uint64_t{0})
            break;
    }
    for (; at < map.size(); ++at) {
        const auto b = static_cast<unsigned>(map[at]);
        if (b == 0xFFu)
            continue;
        int32_t bitInByte = 0;
        while ((b & (0x80u >> bitInByte)) != 0)
            ++bitInByte;
        return static_cast<int32_t>(at) * 8 + bitInByte;
    }
    return -1;
}

// A far map of bits bits in the work pool holding the bits of map (the rest
// clear) and searched from byte searchFrom; 0 when the pool has no room.
PoolOffset takeFarMap(int32_t bits, std::span<const std::byte> map, int32_t searchFrom)
{
    PoolOffset offset = 0;
    const int32_t bytes = FARMAP::bytesFor(bits);
    std::byte* piece = rtPoolTake(bytes, offset);
    if (piece == nullptr)
        return 0;
    std::memset(piece, 0, static_cast<size_t>(bytes));
    FARMAP far{piece};
    far.setBitCount(bits);
    far.setSearchFrom(searchFrom);
    const std::span<std::byte> to = far.bits();
    std::memcpy(to.data(), map.data(), std::min(map.size(), to.size()));
    return offset;
}

// Moves the inline map into a far map of the work pool, or the far map into
// one of twice its bits; false when the pool has no room or the numbers are
// at their end.
bool growMap(MATBLK& mat)
{
    const FARMAP far = farMapOf(mat);
    if (!far.valid()) {
        const PoolOffset offset = takeFarMap(MATBLK::kFarMapBits, mat.bytes(kInlineMapOffset, kInlineMapBytes), 0);
        if (offset == 0)
            return false;
        mat.setFarMap(offset);
        return true;
    }
    const int32_t bits = far.bitCount();
    if (bits > kLastBlockNumber / 2)
        return false;
    // The search goes on in the new half.
    const PoolOffset offset = takeFarMap(2 * bits, far.bits(), bits / 8);
    if (offset == 0)
        return false;
    releaseFarMap(mat);
    mat.setFarMap(offset);
    return true;
}

// Makes sure the work file holds the highest block handed out, growing it
// kWorkFileGrowth blocks at a time.
bool coverHighestBlock(MATBLK& mat, int32_t number)
{
    if (number <= mat.highestBlock())
        return true;
    mat.setHighestBlock(number);
    if (number <= mat.workFileBlocks())
        return true;
    int32_t known = std::max<int32_t>(mat.workFileBlocks(), 0);
    while (known < number)
        known += kWorkFileGrowth;
    const int32_t blockBytes = boundBlock<LVLBLK>().blockSize();
    if (rtBlockExtend(known, blockBytes) != kWorkFileOk)
        return false;
    mat.setWorkFileBlocks(known);
    return true;
}

int32_t blockBytes()
{
    return boundBlock<LVLBLK>().blockSize();
}

// The work-area bytes of a block buffer at a byte position; empty when the
// buffer does not lie inside the work area or the block size is not usable.
std::span<std::byte> blockBuffer(const WRKARE& wrk, int32_t position)
{
    const int32_t size = blockBytes();
    if (size <= kStringBlockHeader || position <= 0)
        return {};
    return wrk.bytes(position, size);
}

// Starts block number in the output buffer.
void startOutputBlock(MATBLK& mat, std::span<std::byte> buffer, int32_t number)
{
    STRHDR head{buffer};
    head.clear();
    head.setDataStart(kStringBlockHeader);
    head.setDataEnd(kStringBlockHeader);
    head.setOwnNumber(number);
    mat.setWritingBlock(number);
    mat.setWriteOffset(kStringBlockHeader);
    mat.setBlockCapacity(static_cast<int32_t>(buffer.size()));
}

bool writeBlock(std::span<std::byte> buffer)
{
    const int32_t number = STRHDR{buffer}.ownNumber();
    if (rtBlockWrite(1, number, buffer) == kWorkFileOk)
        return true;
    abortRequest(msg::kWorkFileFailed);
    return false;
}

// The bytes of a record of first level f: the record length less the key
// offset of f.
int32_t recordBytes(const MATBLK& mat, int32_t recordLength, int16_t firstLevel)
{
    return recordLength - mat.levelOffset(firstLevel);
}

// The byte offset of level i's key (i = 1 ... 33), 0 for any other i.
int32_t levelOffsetIn(const MATBLK& mat, int32_t level)
{
    return mat.levelOffset(level);
}

}  // namespace

int32_t GETBLK()
{
    MATBLK mat = boundBlock<MATBLK>();
    for (;;) {
        FARMAP far = farMapOf(mat);
        const std::span<std::byte> map = far.valid() ? far.bits() : mat.bytes(kInlineMapOffset, kInlineMapBytes);
        const size_t from =
            far.valid() ? static_cast<size_t>(std::clamp<int32_t>(far.searchFrom(), 0, far.bitCount() / 8)) : 0;
        const int32_t bit = firstClearBit(map, from);
        if (bit < 0 || bit + 1 > kLastBlockNumber) {
            if (!growMap(mat)) {
                abortRequest(msg::kForAreaFull);
                return 0;
            }
            continue;
        }
        changeBit(map, bit + 1, true);
        if (far.valid())
            far.setSearchFrom(bit / 8);
        const int32_t number = bit + 1;
        if (number == 1)
            continue;  // block 1 is never handed out; it stays marked
        if (!coverHighestBlock(mat, number)) {
            BITCLR(number);
            abortRequest(msg::kWorkFileFailed);
            return 0;
        }
        return number;
    }
}

void BITCLR(int32_t n)
{
    if (n < 1)
        return;
    MATBLK mat = boundBlock<MATBLK>();
    FARMAP far = farMapOf(mat);
    if (!far.valid()) {
        changeBit(mat.bytes(kInlineMapOffset, kInlineMapBytes), n, false);
        return;
    }
    // A number beyond the map is ignored.
    if (n > far.bitCount())
        return;
    changeBit(far.bits(), n, false);
    if ((n - 1) / 8 < far.searchFrom())
        far.setSearchFrom((n - 1) / 8);
}

int32_t GETREC(int16_t k)
{
    MATBLK mat = boundBlock<MATBLK>();
    const WRKARE wrk = boundBlock<WRKARE>();
    if (k < 1 || k > MATBLK::kMaxInputStrings)
        return 0;
    if (mat.valid()) {
        // The usual case: the next record of the block in hand.
        const int32_t next = mat.inputNext(k);
        if (next != 0 && next < mat.inputEnd(k)) {
            const auto prefix = wrk.bytes(next, kStringRecordPrefix);
            if (prefix.empty())
                return 0;
            const int32_t length = mat.stringRecordLength(k) - levelOffsetIn(mat, STRREC{prefix}.firstLevel());
            mat.setInputNext(k, next + kStringRecordPrefix + std::max(length, 0));
            return next;
        }
    }
    for (;;) {
        const int32_t next = mat.inputNext(k);
        const int32_t end = mat.inputEnd(k);
        if (next != 0 && next < end) {
            const auto prefix = wrk.bytes(next, kStringRecordPrefix);
            if (prefix.empty())
                return 0;
            const int32_t length = recordBytes(mat, mat.stringRecordLength(k), STRREC{prefix}.firstLevel());
            mat.setInputNext(k, next + kStringRecordPrefix + std::max(length, 0));
            return next;
        }
        const std::span<std::byte> buffer = blockBuffer(wrk, mat.inputBuffer(k));
        if (buffer.empty())
            return 0;
        int32_t nextBlock = 0;
        if (next == 0) {
            nextBlock = mat.inputBlock(k);  // nothing read yet: the current block is the first
        } else {
            const STRHDR head{buffer};
            nextBlock = head.nextBlock();
            BITCLR(head.ownNumber());
        }
        if (nextBlock <= 0) {
            // Exhausted: later calls answer 0 without touching a block again.
            mat.setInputNext(k, 0);
            mat.setInputBlock(k, 0);
            return 0;
        }
        if (rtBlockRead(1, nextBlock, buffer) != kWorkFileOk) {
            mat.setInputNext(k, 0);
            mat.setInputBlock(k, 0);
            abortRequest(msg::kWorkFileFailed);
            return 0;
        }
        mat.setInputBlock(k, nextBlock);
        const int32_t base = mat.inputBuffer(k);
        const STRHDR head{buffer};
        const int32_t first =
            std::clamp<int32_t>(head.dataStart(), kStringBlockHeader, static_cast<int32_t>(buffer.size()));
        const int32_t dataEnd = std::clamp<int32_t>(head.dataEnd(), first, static_cast<int32_t>(buffer.size()));
        mat.setInputNext(k, base + first);
        mat.setInputEnd(k, base + dataEnd);
    }
}

void PUTBLK(const StringRecordHeader& record, int16_t& full, int32_t& position)
{
    full = 1;
    position = 0;
    MATBLK mat = boundBlock<MATBLK>();
    const WRKARE wrk = boundBlock<WRKARE>();
    if (!mat.valid())
        return;
    const std::span<std::byte> buffer = blockBuffer(wrk, mat.outputBuffer());
    const int32_t length = mat.recordLength() - levelOffsetIn(mat, record.firstLevel);
    if (buffer.empty() || length < 0 ||
        length + kStringRecordPrefix > static_cast<int32_t>(buffer.size()) - kStringBlockHeader) {
        return;  // no block can hold the record
    }
    if (mat.writingBlock() == 0) {
        const int32_t first = GETBLK();
        if (first == 0)
            return;
        mat.setStringFirstBlock(first);
        startOutputBlock(mat, buffer, first);
    }
    if (mat.writeOffset() + length + kStringRecordPrefix > mat.blockCapacity()) {
        // A record is never split: it goes whole into the next block.
        const int32_t following = GETBLK();
        if (following == 0)
            return;
        STRHDR head{buffer};
        head.setNextBlock(following);
        head.setDataStart(kStringBlockHeader);
        head.setDataEnd(mat.writeOffset());
        if (!writeBlock(buffer))
            return;
        startOutputBlock(mat, buffer, following);
    }
    const int32_t at = mat.writeOffset();
    STRREC prefix{buffer.subspan(static_cast<size_t>(at))};
    prefix.setFirstLevel(record.firstLevel);
    prefix.setLastLevel(record.lastLevel);
    const int32_t end = at + kStringRecordPrefix + length;
    mat.setWriteOffset(end);
    STRHDR{buffer}.setDataEnd(end);
    position = mat.outputBuffer() + at;
    full = 0;
}

int32_t PUTREC(const StringRecordHeader& record)
{
    int16_t full = 0;
    int32_t position = 0;
    PUTBLK(record, full, position);
    if (full != 0)
        return 0;
    const MATBLK mat = boundBlock<MATBLK>();
    const WRKARE wrk = boundBlock<WRKARE>();
    const int32_t from = levelOffsetIn(mat, record.firstLevel);
    const int32_t length = mat.recordLength() - from;
    const auto target = wrk.bytes(position + kStringRecordPrefix, length);
    const auto source = wrk.bytes(int64_t{record.virtualBase} + from, length);
    if (!target.empty() && !source.empty())
        std::memmove(target.data(), source.data(), target.size());
    return 1;
}

int32_t PUTLVL(const StringRecordHeader& record, std::span<const ArenaOffset> levelAddresses)
{
    int16_t full = 0;
    int32_t position = 0;
    PUTBLK(record, full, position);
    if (full != 0)
        return 0;
    const MATBLK mat = boundBlock<MATBLK>();
    const WRKARE wrk = boundBlock<WRKARE>();
    const int32_t length = mat.recordLength() - levelOffsetIn(mat, record.firstLevel);
    const std::span<std::byte> target = wrk.bytes(position + kStringRecordPrefix, length);
    size_t filled = 0;
    for (int32_t level = record.firstLevel; level <= record.lastLevel && !target.empty(); ++level) {
        if (level < 1 || static_cast<size_t>(level) > levelAddresses.size())
            break;
        const ArenaOffset address = levelAddresses[static_cast<size_t>(level - 1)];
        if (address == 0)
            break;
        const int32_t slice = levelOffsetIn(mat, level + 1) - levelOffsetIn(mat, level);
        if (slice <= 0)
            break;
        const size_t count = std::min(static_cast<size_t>(slice), target.size() - filled);
        const std::byte* source = boundBytes(address, static_cast<int32_t>(count));
        if (source == nullptr)
            break;
        std::memcpy(target.data() + filled, source, count);
        filled += count;
    }
    // Levels not written (a null address) are left as zeros, not as stale bytes.
    if (filled < target.size())
        std::memset(target.data() + filled, 0, target.size() - filled);
    return 1;
}

void ENDSTR(int16_t k)
{
    MATBLK mat = boundBlock<MATBLK>();
    const WRKARE wrk = boundBlock<WRKARE>();
    if (k < 1 || k > MATBLK::kMaxInputStrings)
        return;
    const int32_t next = mat.inputNext(k);
    const std::span<std::byte> input = blockBuffer(wrk, mat.inputBuffer(k));
    int32_t tail = 0;
    if (next == 0) {
        tail = mat.inputBlock(k);  // nothing read: the whole rest from its current block
    } else if (input.empty()) {
        return;
    } else if (next < mat.inputEnd(k)) {
        // The block still holds unread records: it starts the tail from the first of them.
        STRHDR head{input};
        head.setDataStart(next - mat.inputBuffer(k));
        if (!writeBlock(input))
            return;
        tail = head.ownNumber();
    } else {
        const STRHDR head{input};
        tail = head.nextBlock();
        BITCLR(head.ownNumber());
    }
    mat.setInputNext(k, 0);
    mat.setInputBlock(k, 0);
    if (mat.writingBlock() == 0) {
        mat.setStringFirstBlock(tail);  // nothing was written: the rest is the string
        return;
    }
    const std::span<std::byte> output = blockBuffer(wrk, mat.outputBuffer());
    if (output.empty())
        return;
    STRHDR head{output};
    head.setNextBlock(tail);
    head.setDataStart(kStringBlockHeader);
    head.setDataEnd(mat.writeOffset());
    writeBlock(output);
}

namespace {

// Whether block n is handed out (its bit set in the map in use).
bool blockInUse(int32_t n)
{
    if (n < 2)
        return false;
    const MATBLK mat = boundBlock<MATBLK>();
    const FARMAP far = farMapOf(mat);
    const std::span<const std::byte> map = far.valid() ? far.bits() : mat.bytes(kInlineMapOffset, kInlineMapBytes);
    const auto at = static_cast<size_t>(n - 1);
    if (at / 8 >= map.size())
        return false;
    return (static_cast<unsigned>(map[at / 8]) & (0x80u >> (at % 8))) != 0;
}

void freeChain(std::span<const int32_t> blocks)
{
    for (const int32_t block : blocks)
        BITCLR(block);
}

}  // namespace

int32_t writeDescriptionChain(std::span<const std::byte> entries, int32_t entryBytes)
{
    const int32_t size = blockBytes();
    if (entryBytes <= 0 || size < kChainBlockHeader + entryBytes) {
        abortRequest(msg::kWorkFileFailed);
        return 0;
    }
    const auto perBlock = static_cast<size_t>((size - kChainBlockHeader) / entryBytes);
    const size_t total = entries.size() / static_cast<size_t>(entryBytes);
    const size_t blockCount = std::max<size_t>(1, (total + perBlock - 1) / perBlock);
    std::vector<int32_t> numbers;
    for (size_t i = 0; i < blockCount; ++i) {
        const int32_t number = GETBLK();
        if (number == 0) {
            freeChain(numbers);
            abortRequest(msg::kNoChainBlock);
            return 0;
        }
        numbers.push_back(number);
    }
    std::vector<std::byte> buffer(static_cast<size_t>(size));
    for (size_t i = 0; i < blockCount; ++i) {
        std::fill(buffer.begin(), buffer.end(), std::byte{0});
        const size_t from = i * perBlock;
        const size_t count = std::min(perBlock, total - std::min(total, from));
        const auto put = [&](size_t at, int32_t v) { std::memcpy(buffer.data() + at, &v, 4); };
        put(0, static_cast<int32_t>(count));
        put(4, numbers[i]);
        put(8, i + 1 < blockCount ? numbers[i + 1] : 0);
        if (count > 0)
            std::memcpy(buffer.data() + kChainBlockHeader, entries.data() + from * static_cast<size_t>(entryBytes),
                        count * static_cast<size_t>(entryBytes));
        if (rtBlockWrite(1, numbers[i], buffer) != kWorkFileOk) {
            freeChain(numbers);
            abortRequest(msg::kWorkFileFailed);
            return 0;
        }
    }
    return numbers.front();
}

int32_t readDescriptionChain(int32_t first, int32_t entryBytes, std::vector<std::byte>& entries)
{
    const int32_t size = blockBytes();
    if (entryBytes <= 0 || size < kChainBlockHeader + entryBytes) {
        abortRequest(msg::kWorkFileFailed);
        return -1;
    }
    const int32_t perBlock = (size - kChainBlockHeader) / entryBytes;
    std::vector<std::byte> buffer(static_cast<size_t>(size));
    int32_t read = 0;
    // A chain never holds more blocks than were handed out: a loop means a broken chain.
    for (int32_t block = first, guard = 0; block != 0; ++guard) {
        const auto get = [&](size_t at) {
            int32_t v = 0;
            std::memcpy(&v, buffer.data() + at, 4);
            return v;
        };
        // A block that is not handed out holds no chain, whatever its bytes say.
        if (guard > boundBlock<MATBLK>().highestBlock() || !blockInUse(block) ||
            rtBlockRead(1, block, buffer) != kWorkFileOk || get(4) != block || get(0) < 0 || get(0) > perBlock) {
            abortRequest(msg::kWorkFileFailed);
            return -1;
        }
        const int32_t count = get(0);
        entries.insert(entries.end(), buffer.begin() + kChainBlockHeader,
                       buffer.begin() + kChainBlockHeader + count * entryBytes);
        read += count;
        BITCLR(block);
        block = get(8);
    }
    return read;
}

}  // namespace zolva::engine::table
