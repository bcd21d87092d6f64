// The alignment of parallel-path lines in the final string of a sort (PTHALN): within each key
// group the k-th instance of every request-path position is brought onto one line.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/table/record_bytes.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/wrkare.h"
#include "engine/library_frame.h"
#include "engine/table/matrix_blocks.h"
#include "engine/table/phases.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/work_file.h"

namespace zolva::engine::table {
namespace {

// The work file could not be read or written: the request stops.
constexpr int32_t kMaxBuffers = 32;
constexpr int32_t kMaxCursors = MATBLK::kMaxInputStrings;

// The count word and the bytes moved with it, for one display descriptor of a path position.
struct Moved {
    int32_t countAt = 0;  // byte in a record image
    int32_t bytes = 4;    // the count word, and the value behind it when there is one
};

// One path position: its instance word and the descriptors whose values go with it.
struct Position {
    int32_t instanceAt = 0;
    std::vector<Moved> moved;
};

// A page of the work area holding one block of the string.
struct Buffer {
    int32_t position = 0;  // work-area byte position
    int32_t ordinal = -1;  // the block's place in the string, from 0; -1 = free
    int32_t block = 0;
    int32_t users = 0;
};

struct Cursor {
    int32_t buffer = -1;
    int32_t ordinal = 0;
    int32_t next = 0;     // block offset of the next record to read
    int32_t pending = 0;  // block offset of the pending record, 0 = none
    bool boundary = false;
    bool stopped = false;
    bool finished = false;
};

class Aligner {
public:
    Aligner(std::span<const PathPositionEntry> positions, int32_t first);
    // False when the string cannot be aligned here; it then stays as it is.
    bool ready() const { return ready_; }
    void run();

private:
    std::byte* page(const Buffer& b) const { return wrk_ + b.position; }
    std::byte* block(const Cursor& c) const { return page(buffers_[static_cast<size_t>(c.buffer)]); }
    int32_t dataEnd(std::byte* b) const { return std::min(STRHDR{b}.dataEnd(), blockBytes_); }
    int32_t dataStart(std::byte* b) const { return std::clamp(STRHDR{b}.dataStart(), kStringBlockHeader, dataEnd(b)); }
    int16_t firstLevel(std::byte* b, int32_t at) const { return STRREC{b + at}.firstLevel(); }
    // The bytes of the record at block offset at, prefix included; 0 when it does not fit the data.
    int32_t recordSize(std::byte* b, int32_t at) const;
    // The record image's virtual base: byte x of the sort record lies at base + x.
    std::byte* imageBase(std::byte* b, int32_t at) const
    {
        return b + at + kStringRecordPrefix - offset_[firstLevel(b, at)];
    }
    bool holdsInstance(size_t c, std::byte* b, int32_t at) const
    {
        return loadLittle<int32_t>(imageBase(b, at) + positions_[c].instanceAt) != 0;
    }

    bool enter(Cursor& c, int32_t ordinal, int32_t number);
    void leave(Cursor& c);
    void readOn(Cursor& c, size_t index);
    void moveOnto(size_t from, const Cursor& source, const Cursor& target);
    void jump(Cursor& single);
    void writeOut(Buffer& b);
    void fail();

    bool ready_ = false;
    bool failed_ = false;
    std::byte* wrk_ = nullptr;
    int32_t blockBytes_ = 0;
    int32_t sequence_ = 0;  // the sequence level b
    int32_t recordBytes_ = 0;
    std::array<int32_t, SRTBLK::kMaxKeys + 2> offset_{};
    int32_t first_ = 0;
    int32_t written_ = 0;  // blocks appended to the output so far
    std::vector<Position> positions_;
    std::vector<Cursor> cursors_;
    std::vector<Buffer> buffers_;
};

Aligner::Aligner(std::span<const PathPositionEntry> positions, int32_t first) : first_(first)
{
    const auto srt = blockOf<SRTBLK>(ENGSLOTS);
    const auto lvl = blockOf<LVLBLK>(ENGSLOTS);
    const auto mat = blockOf<MATBLK>(ENGSLOTS);
    const auto wrk = blockOf<WRKARE>(ENGSLOTS);
    if (!srt.valid() || !lvl.valid() || !mat.valid() || !wrk.valid() || first <= 0)
        return;
    const int32_t n = srt.sortLevels();
    sequence_ = srt.sequenceLevel();
    const auto p = static_cast<int32_t>(positions.size());
    // Lines continued at deeper levels (ACROSS under the sequence level) carry no instance words
    // of their own; such strings are left as the merge gave them.
    if (n < 1 || n > SRTBLK::kMaxKeys || sequence_ != n || p < 2 || p > kMaxCursors)
        return;
    recordBytes_ = mat.recordLength();
    for (int32_t i = 1; i <= n; ++i)
        offset_[static_cast<size_t>(i)] = mat.levelOffset(i);
    offset_[static_cast<size_t>(n) + 1] = recordBytes_;
    const int32_t lineStart = offset_[static_cast<size_t>(sequence_)];
    for (int32_t i = 1; i <= n; ++i)
        if (offset_[static_cast<size_t>(i)] < 0 || offset_[static_cast<size_t>(i)] > lineStart)
            return;
    blockBytes_ = lvl.blockSize();
    const int32_t pageBytes = 4 * lvl.sliceSize();
    if (blockBytes_ <= kStringBlockHeader || blockBytes_ > pageBytes || blockBytes_ > 32768)
        return;

    // The instance words and the descriptors of each position must lie in the line's own bytes.
    for (const PathPositionEntry& e : positions) {
        Position pos;
        pos.instanceAt = e.instanceOffset;
        if (pos.instanceAt < lineStart || pos.instanceAt + 4 > recordBytes_)
            return;
        const int32_t last = e.firstPosition + std::max<int32_t>(e.positions, 1) - 1;
        for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
            const SRTKEY d = srt.descriptor(m);
            const int16_t op = d.orderOrOperator();
            if (op > 10 && op != 14 && op != 16)
                continue;  // these carry no path position
            if (d.firstVerbOrPath() < e.firstPosition || d.firstVerbOrPath() > last)
                continue;
            Moved mv;
            mv.countAt = 4 * (d.lastVerbOrCount() - 1);
            // The count operators keep their count in the value's own unit.
            mv.bytes = d.lastVerbOrCount() == d.recordPosition() ? 4 : 4 + std::max<int32_t>(d.internalLength(), 0);
            if (mv.countAt >= lineStart && mv.countAt + mv.bytes <= recordBytes_)
                pos.moved.push_back(mv);
        }
        positions_.push_back(std::move(pos));
    }

    // Buffers: the output page, then input pages up to the sort's holding record.
    wrk_ = wrk.origin();
    const int64_t out = mat.outputBuffer();
    const int64_t limit = std::min<int64_t>(4 * (int64_t{srt.holdingRecord()} - 1), WorkAreaGeometry::kBytes);
    if (out <= 0 || out + pageBytes > limit)
        return;
    const auto pages = static_cast<int32_t>(std::min<int64_t>((limit - out) / pageBytes - 1, kMaxBuffers));
    if (pages < p)
        return;
    for (int32_t k = 1; k <= pages; ++k)
        buffers_.push_back(Buffer{static_cast<int32_t>(out + int64_t{k} * pageBytes), -1, 0, 0});
    cursors_.resize(static_cast<size_t>(p));
    ready_ = true;
}

int32_t Aligner::recordSize(std::byte* b, int32_t at) const
{
    const int32_t end = dataEnd(b);
    if (at + kStringRecordPrefix > end)
        return 0;
    const int16_t f = firstLevel(b, at);
    if (f < 1 || f > sequence_)
        return 0;
    const int32_t size = kStringRecordPrefix + recordBytes_ - offset_[static_cast<size_t>(f)];
    return at + size <= end ? size : 0;
}

void Aligner::fail()
{
    failed_ = true;
    auto req = blockOf<REQSTS>(ENGSLOTS);
    req.setMessageNumber(msg::kWorkFileFailed);
    req.setErrorByte(1);
    rtMessage(msg::kWorkFileFailed);
}

// Puts the cursor into block number (ordinal in the string), sharing the buffer of a cursor that
// already stands there.
bool Aligner::enter(Cursor& c, int32_t ordinal, int32_t number)
{
    auto held = std::find_if(buffers_.begin(), buffers_.end(), [&](const Buffer& b) { return b.ordinal == ordinal; });
    if (held == buffers_.end()) {
        held = std::find_if(buffers_.begin(), buffers_.end(), [](const Buffer& b) { return b.ordinal < 0; });
        if (held == buffers_.end())
            return false;  // cannot happen: there is a page for every cursor
        if (rtBlockRead(1, number, std::span<std::byte>(page(*held), static_cast<size_t>(blockBytes_))) !=
            kWorkFileOk) {
            fail();
            return false;
        }
        held->ordinal = ordinal;
        held->block = number;
        held->users = 0;
    }
    ++held->users;
    c.buffer = static_cast<int32_t>(held - buffers_.begin());
    c.ordinal = ordinal;
    c.next = dataStart(page(*held));
    return true;
}

// The cursor leaves its block. The last to leave the next block of the output writes it out and
// frees it; a block further on goes back to the work file to be read again later.
void Aligner::leave(Cursor& c)
{
    if (c.buffer < 0)
        return;
    Buffer& b = buffers_[static_cast<size_t>(c.buffer)];
    c.buffer = -1;
    if (--b.users > 0)
        return;
    if (b.ordinal == written_) {
        writeOut(b);
        ++written_;
        BITCLR(b.block);
    } else if (rtBlockWrite(1, b.block, std::span<const std::byte>(page(b), static_cast<size_t>(blockBytes_))) !=
               kWorkFileOk) {
        fail();
    }
    b.ordinal = -1;
    b.users = 0;
}

// Appends the block's records to the output; a line that lost every instance is dropped, except
// one that starts a key group (the prefix coding of the records behind it rests on it).
void Aligner::writeOut(Buffer& b)
{
    if (failed_)
        return;
    std::byte* data = page(b);
    auto cnt = blockOf<RETCNT>(ENGSLOTS);
    const auto mat = blockOf<MATBLK>(ENGSLOTS);
    for (int32_t at = dataStart(data); at < dataEnd(data);) {
        const int32_t size = recordSize(data, at);
        if (size == 0)
            break;
        const int16_t f = firstLevel(data, at);
        bool empty = f == sequence_ && mat.writingBlock() != 0;
        for (size_t c = 0; c < positions_.size() && empty; ++c)
            empty = !holdsInstance(c, data, at);
        if (empty) {
            cnt.setReportLines(cnt.reportLines() - 1);
        } else {
            const auto base = static_cast<int32_t>(imageBase(data, at) - wrk_);
            if (PUTREC(StringRecordHeader{base, f, loadLittle<int16_t>(data + at + 2)}) == 0) {
                failed_ = true;  // no block: GETBLK has reported it
                return;
            }
        }
        at += size;
    }
}

// Reads on until the cursor holds a record with an instance of its position, stops before the
// record that starts the next key group, or reaches the end of the string.
void Aligner::readOn(Cursor& c, size_t index)
{
    while (!failed_) {
        std::byte* b = block(c);
        if (c.next >= dataEnd(b) || recordSize(b, c.next) == 0) {
            const int32_t following = STRHDR{b}.nextBlock();
            const int32_t ordinal = c.ordinal + 1;
            leave(c);
            if (following <= 0) {
                c.finished = true;
                return;
            }
            if (!enter(c, ordinal, following)) {
                c.finished = true;
                return;
            }
            continue;
        }
        if (firstLevel(b, c.next) < sequence_) {
            if (!c.boundary) {
                c.boundary = true;
                c.stopped = true;
                return;
            }
            c.boundary = false;
        }
        const int32_t at = c.next;
        c.next += recordSize(b, at);
        if (holdsInstance(index, b, at)) {
            c.pending = at;
            return;
        }
    }
}

// Moves the instance of the source cursor's position, with its values, onto the target line.
void Aligner::moveOnto(size_t from, const Cursor& source, const Cursor& target)
{
    std::byte* s = imageBase(block(source), source.pending);
    std::byte* t = imageBase(block(target), target.pending);
    const Position& pos = positions_[from];
    std::memcpy(t + pos.instanceAt, s + pos.instanceAt, 4);
    storeLittle<int32_t>(s + pos.instanceAt, 0);
    for (const Moved& mv : pos.moved) {
        if (loadLittle<int32_t>(s + mv.countAt) == 0)
            continue;
        std::memcpy(t + mv.countAt, s + mv.countAt, static_cast<size_t>(mv.bytes));
        storeLittle<int32_t>(s + mv.countAt, 0);
    }
}

// The only cursor with instances left in the key group: the rest of the group stays as it is, so
// the cursor passes the blocks up to the stopped cursors (or to the end) and takes their place.
void Aligner::jump(Cursor& single)
{
    const auto stopped = std::find_if(cursors_.begin(), cursors_.end(), [](const Cursor& c) { return c.stopped; });
    while (!failed_ && !single.finished) {
        if (stopped != cursors_.end() && stopped->ordinal == single.ordinal) {
            single.next = stopped->next;
            single.boundary = stopped->boundary;
            single.stopped = true;
            return;
        }
        const int32_t following = STRHDR{block(single)}.nextBlock();
        const int32_t ordinal = single.ordinal + 1;
        leave(single);
        if (following <= 0 || !enter(single, ordinal, following))
            single.finished = true;
    }
}

void Aligner::run()
{
    auto mat = blockOf<MATBLK>(ENGSLOTS);
    mat.setWritingBlock(0);
    mat.setStringFirstBlock(0);
    for (Cursor& c : cursors_) {
        c.boundary = sequence_ != 1;
        if (!enter(c, 0, first_))
            return;
    }
    while (!failed_) {
        for (size_t i = 0; i < cursors_.size(); ++i) {
            Cursor& c = cursors_[i];
            if (c.pending == 0 && !c.stopped && !c.finished)
                readOn(c, i);
        }
        if (failed_)
            break;
        // The target is the earliest pending line in the string.
        Cursor* target = nullptr;
        int32_t holding = 0;
        for (Cursor& c : cursors_) {
            if (c.pending == 0)
                continue;
            ++holding;
            if (target == nullptr || c.ordinal < target->ordinal ||
                (c.ordinal == target->ordinal && c.pending < target->pending))
                target = &c;
        }
        for (size_t i = 0; i < cursors_.size(); ++i) {
            Cursor& c = cursors_[i];
            if (c.pending != 0 && &c != target && !(c.ordinal == target->ordinal && c.pending == target->pending))
                moveOnto(i, c, *target);
        }
        Cursor* single = holding == 1 ? target : nullptr;
        for (Cursor& c : cursors_)
            c.pending = 0;
        if (holding > 1)
            continue;
        if (single != nullptr)
            jump(*single);
        if (std::any_of(cursors_.begin(), cursors_.end(), [](const Cursor& c) { return c.finished; }))
            break;
        for (Cursor& c : cursors_)
            c.stopped = false;
    }
    for (Cursor& c : cursors_)
        leave(c);
    if (failed_ || mat.writingBlock() == 0)
        return;
    // The last block: no next block, data from the header's end to the write offset.
    const auto out = blockOf<WRKARE>(ENGSLOTS).bytes(mat.outputBuffer(), blockBytes_);
    if (out.empty())
        return;
    STRHDR head{out};
    head.setNextBlock(0);
    head.setDataStart(kStringBlockHeader);
    head.setDataEnd(mat.writeOffset());
    if (rtBlockWrite(1, mat.writingBlock(), out) != kWorkFileOk)
        fail();
}

}  // namespace

void PTHALN(std::span<const PathPositionEntry> positions, int32_t firstBlock)
{
    auto mat = blockOf<MATBLK>(ENGSLOTS);
    // A block number is positive; the caller passes it negated.
    const int64_t magnitude = firstBlock < 0 ? -int64_t{firstBlock} : int64_t{firstBlock};
    const auto first = static_cast<int32_t>(magnitude <= INT32_MAX ? magnitude : 0);
    Aligner aligner(positions, first);
    if (!aligner.ready()) {
        mat.setStringFirstBlock(first);
        return;
    }
    aligner.run();
}

}  // namespace zolva::engine::table
