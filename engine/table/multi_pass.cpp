// DMINIT, the internal matrix of a multi-pass request: after each pass's sort the pass's rows
// are joined with the matrix of the passes before it on the sort keys they share, as the
// request's ON MATCH word says, and the matrix's description is kept in the work file for the
// next pass.
#include "engine/table/multi_pass.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/strhdr.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/wrkare.h"
#include "engine/output/bound_blocks.h"
#include "engine/table/entry_points.h"
#include "engine/table/key_bytes.h"
#include "engine/table/library_frame.h"
#include "engine/table/matrix_blocks.h"
#include "engine/table/phases.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/work_file.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

constexpr int32_t kMsgKeysOutOfOrder = 20;   // the passes share no sort key where the join needs one
constexpr int32_t kMsgSharedKeyDiffers = 63; // insert: the field's name
constexpr int32_t kMsgWorkFileFailed = 10590;
constexpr int32_t kMsgMatrixNotWritten = 10308;  // insert: the joined matrix's lines
constexpr int32_t kMsgTooManyMatrixKeys = 10309;

void fail(int32_t message, std::string_view insert = {})
{
    auto reqsts = boundBlock<REQSTS>();
    reqsts.setMessageNumber(message);
    rtMessage(message, insert);
    reqsts.setErrorByte(1);
}

bool presence(const std::byte* row, int32_t recordBytes, int32_t level)
{
    if (level < 1 || level > 32 || recordBytes < 4)
        return false;
    const auto b = static_cast<uint8_t>(row[recordBytes - 4 + (level - 1) / 8]);
    return (b & (0x80u >> ((level - 1) % 8))) != 0;
}

void setPresence(std::byte* row, int32_t recordBytes, int32_t level)
{
    if (level < 1 || level > 32 || recordBytes < 4)
        return;
    row[recordBytes - 4 + (level - 1) / 8] |= std::byte{static_cast<uint8_t>(0x80u >> ((level - 1) % 8))};
}

// The rows of one stream: each entry read goes into the row buffer from the key of its first
// level on, the shallower levels staying from the rows before it. Blocks are freed as they are
// used up.
class RowStream {
public:
    explicit RowStream(const MatrixLayout& layout)
        : layout_(layout), row_(static_cast<size_t>(std::max(layout.recordBytes, 4)), std::byte{0}),
          next_(layout.firstBlock)
    {
        page_.resize(static_cast<size_t>(std::max(boundBlock<LVLBLK>().blockSize(), 0)));
    }
    ~RowStream()
    {
        // Blocks not read (a join that stopped) go back too.
        if (current_ != 0)
            BITCLR(current_);
    }
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The next row; false at the end of the string, or when a block cannot be read (broken()).
    bool next()
    {
        for (;;) {
            if (position_ + 4 <= end_) {
                const int16_t f = loadLittle<int16_t>(page_.data() + position_);
                const int32_t offset = layout_.levelOffset(f);
                const int32_t length = layout_.recordBytes - offset;
                if (f < 1 || f > std::max(layout_.keyCount, 1) || length < 0 || position_ + 4 + length > end_)
                    return breaks();
                std::memcpy(row_.data() + offset, page_.data() + position_ + 4, static_cast<size_t>(length));
                first_ = f;
                position_ += 4 + length;
                return true;
            }
            if (current_ != 0) {
                BITCLR(current_);
                current_ = 0;
            }
            if (next_ <= 0)
                return false;
            if (page_.size() <= STRHDR::kSize || rtBlockRead(1, next_, page_) != kWorkFileOk)
                return breaks();
            STRHDR head{std::span<std::byte>(page_)};
            if (head.ownNumber() != next_ || head.dataStart() < STRHDR::kSize ||
                head.dataEnd() > static_cast<int32_t>(page_.size()) || head.dataStart() > head.dataEnd())
                return breaks();
            current_ = next_;
            next_ = head.nextBlock();
            position_ = head.dataStart();
            end_ = head.dataEnd();
        }
    }
    const std::byte* row() const { return row_.data(); }
    int16_t firstLevel() const { return first_; }
    bool broken() const { return broken_; }

private:
    bool breaks()
    {
        broken_ = true;
        next_ = 0;
        end_ = 0;
        return false;
    }

    const MatrixLayout& layout_;
    std::vector<std::byte> row_;
    std::vector<std::byte> page_;
    int32_t next_ = 0;
    int32_t current_ = 0;
    int32_t position_ = 0;
    int32_t end_ = 0;
    int16_t first_ = 1;
    bool broken_ = false;
};

// The order of the two rows on the shared levels: a level neither row has is passed over, the
// row without a level the other has comes first, else the keys decide in the level's direction.
int32_t compareShared(const MatrixLayout& old, const std::byte* a, const MatrixLayout& fresh, const std::byte* b,
                      int32_t shared)
{
    for (int32_t level = 1; level <= shared; ++level) {
        const bool inA = presence(a, old.recordBytes, level);
        const bool inB = presence(b, fresh.recordBytes, level);
        if (!inA && !inB)
            continue;
        if (inA != inB)
            return inA ? 1 : -1;
        const MatrixKey& key = old.keys[static_cast<size_t>(level - 1)];
        const std::byte* ka = a + key.offset;
        const std::byte* kb = b + fresh.keys[static_cast<size_t>(level - 1)].offset;
        int32_t c = keyOrdersAsBytes(key.type) ? compareKeyBytes(ka, kb, key.length)
                                               : compareMergeKey(key.type, key.length, ka, kb);
        if ((key.order & 1) != 0)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

// Builds the combined row of the code from the streams' rows.
void buildRow(std::byte* row, const MatrixLayout& combined, const MatrixLayout& old, const std::byte* oldRow,
              const MatrixLayout& fresh, const std::byte* newRow, int32_t shared, int32_t code)
{
    const auto oldBytes = static_cast<size_t>(old.recordBytes);
    std::memset(row, 0, static_cast<size_t>(combined.recordBytes));
    if ((code & kOldOnly) != 0) {
        std::memcpy(row, oldRow, oldBytes);
    } else {
        // A row of the new stream alone carries its shared key values in the old row's places.
        for (int32_t level = 1; level <= shared; ++level) {
            const MatrixKey& key = old.keys[static_cast<size_t>(level - 1)];
            std::memcpy(row + key.offset, newRow + fresh.keys[static_cast<size_t>(level - 1)].offset,
                        static_cast<size_t>(key.length));
            if (presence(newRow, fresh.recordBytes, level))
                setPresence(row, old.recordBytes, level);
        }
    }
    if ((code & kNewOnly) != 0)
        std::memcpy(row + oldBytes, newRow, static_cast<size_t>(fresh.recordBytes));
    // The row's presence bits: the old row's levels, then the new row's beyond the shared ones.
    std::byte bits[4]{};
    std::memcpy(bits, row + oldBytes - 4, 4);
    std::byte* end = row + combined.recordBytes - 4;
    std::memcpy(end, bits, 4);
    if ((code & kNewOnly) != 0)
        for (int32_t level = shared + 1; level <= fresh.keyCount; ++level)
            if (presence(newRow, fresh.recordBytes, level))
                setPresence(row, combined.recordBytes, old.keyCount + level - shared);
}

// The first level whose slice differs from the row written before (1 for the first row).
int16_t firstChangedLevel(const MatrixLayout& layout, const std::byte* row, const std::vector<std::byte>& previous)
{
    if (previous.empty())
        return 1;
    for (int32_t level = 1; level < layout.keyCount; ++level) {
        const int32_t from = layout.levelOffset(level);
        const int32_t to = layout.levelOffset(level + 1);
        if (std::memcmp(row + from, previous.data() + from, static_cast<size_t>(to - from)) != 0)
            return static_cast<int16_t>(level);
    }
    return static_cast<int16_t>(std::max(layout.keyCount, 1));
}

int16_t deepestLevel(const MatrixLayout& layout, const std::byte* row)
{
    for (int32_t level = layout.keyCount; level > 1; --level)
        if (presence(row, layout.recordBytes, level))
            return static_cast<int16_t>(level);
    return 1;
}

// The last block of the string being written: no next block, data to the write offset.
bool closeString()
{
    auto mat = boundBlock<MATBLK>();
    if (mat.writingBlock() == 0)
        return true;
    const auto buffer = boundBlock<WRKARE>().bytes(mat.outputBuffer(), boundBlock<LVLBLK>().blockSize());
    if (buffer.empty())
        return false;
    STRHDR head{buffer};
    head.setNextBlock(0);
    head.setDataStart(kStringBlockHeader);
    head.setDataEnd(mat.writeOffset());
    return rtBlockWrite(1, mat.writingBlock(), buffer) == kWorkFileOk;
}

// The layout of the rows the pass's sort wrote.
MatrixLayout passLayout()
{
    const auto srt = boundBlock<SRTBLK>();
    const auto mat = boundBlock<MATBLK>();
    const auto fld = boundBlock<FLDTAB>();
    MatrixLayout layout;
    layout.keyCount = std::clamp<int32_t>(srt.sortLevels(), 0, SRTBLK::kMaxKeys);
    layout.recordBytes = mat.recordLength();
    for (int32_t k = 1; k <= layout.keyCount; ++k) {
        const SRTKEY key = srt.key(k);
        MatrixKey& m = layout.keys[static_cast<size_t>(k - 1)];
        m.name.fill(' ');
        const std::string_view name = fld.field(srt.descriptorField(k)).name();
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 8), m.name.begin());
        m.type = key.dataType();
        m.length = key.internalLength() > 0 ? key.internalLength() : 4;
        m.flagWord = key.flagWord();
        m.order = key.orderOrOperator();
        m.endsGroup = key.lastVerbOrCount();
        m.offset = mat.levelOffset(k);
    }
    layout.firstBlock = std::max(srt.finalStringBlock(), 0);
    layout.lines = boundBlock<RETCNT>().reportLines();
    return layout;
}

bool saveLayout(const MatrixLayout& layout)
{
    const auto* bytes = reinterpret_cast<const std::byte*>(&layout);
    const int32_t first = writeDescriptionChain(std::span(bytes, sizeof layout), 4);
    boundBlock<MATBLK>().setMatrixDescription(first);
    return first != 0;
}

bool loadLayout(MatrixLayout& layout)
{
    auto mat = boundBlock<MATBLK>();
    std::vector<std::byte> bytes;
    const int32_t first = mat.matrixDescription();
    mat.setMatrixDescription(0);
    if (first == 0 || readDescriptionChain(first, 4, bytes) < 0 || bytes.size() != sizeof layout) {
        if (boundBlock<REQSTS>().errorByte() == 0)
            fail(kMsgWorkFileFailed);
        return false;
    }
    std::memcpy(&layout, bytes.data(), sizeof layout);
    return true;
}

// Lets go of the rows of a matrix that will not be read.
void dropRows(const MatrixLayout& layout)
{
    RowStream rows(layout);
    while (rows.next()) {
    }
}

}  // namespace

bool joinKeeps(int16_t kind, int32_t code)
{
    switch (kind) {
    case 2:
        return code == kBothStreams;
    case 3:
        return code == kNewOnly || code == kOldOnly;
    case 4:
        return code == kOldOnly;
    case 5:
        return code == kNewOnly;
    case 6:
        return code == kNewOnly || code == kBothStreams;
    case 7:
        return code == kOldOnly || code == kBothStreams;
    default:
        return true;
    }
}

SharedKeys matchKeys(const MatrixLayout& previous, const MatrixLayout& current)
{
    SharedKeys shared;
    const int32_t n = std::min(previous.keyCount, current.keyCount);
    for (int32_t k = 0; k < n; ++k) {
        const MatrixKey& p = previous.keys[static_cast<size_t>(k)];
        const MatrixKey& s = current.keys[static_cast<size_t>(k)];
        if (p.name != s.name || ((p.order ^ s.order) & 1) != 0)
            break;
        if (p.type != s.type || p.length != s.length) {
            shared.mismatch = k + 1;
            break;
        }
        if (p.type == 4 && p.flagWord != s.flagWord)
            break;
        ++shared.count;
        if (p.endsGroup != 0 && s.endsGroup != 0)
            ++shared.groupEnds;
    }
    return shared;
}

MatrixLayout combinedLayout(const MatrixLayout& old, const MatrixLayout& fresh, int32_t shared)
{
    MatrixLayout combined;
    const int32_t keys = old.keyCount + fresh.keyCount - shared;
    if (keys > SRTBLK::kMaxKeys || keys < 1 || shared > fresh.keyCount || old.recordBytes < 4 || fresh.recordBytes < 4)
        return combined;
    combined.keyCount = keys;
    combined.recordBytes = old.recordBytes + fresh.recordBytes;
    for (int32_t k = 0; k < old.keyCount; ++k)
        combined.keys[static_cast<size_t>(k)] = old.keys[static_cast<size_t>(k)];
    for (int32_t k = shared; k < fresh.keyCount; ++k) {
        MatrixKey key = fresh.keys[static_cast<size_t>(k)];
        key.offset += old.recordBytes;
        combined.keys[static_cast<size_t>(old.keyCount + k - shared)] = key;
    }
    return combined;
}

int32_t joinMatrices(const MatrixLayout& old, const MatrixLayout& fresh, int32_t shared, int16_t kind,
                     MatrixLayout& combined, int32_t rowPosition)
{
    auto mat = boundBlock<MATBLK>();
    const auto rowBytes = boundBlock<WRKARE>().bytes(rowPosition, combined.recordBytes);
    if (rowBytes.empty() || combined.keyCount < 1) {
        fail(kMsgWorkFileFailed);
        return -1;
    }
    for (int32_t level = 1; level <= combined.keyCount; ++level)
        mat.setLevelOffset(level, static_cast<int16_t>(combined.levelOffset(level)));
    mat.setLevelOffset(combined.keyCount + 1, static_cast<int16_t>(combined.recordBytes));
    mat.setRecordLength(static_cast<int16_t>(combined.recordBytes));
    mat.setWritingBlock(0);
    mat.setStringFirstBlock(0);

    RowStream olds(old);
    RowStream news(fresh);
    bool oldHas = olds.next();
    bool newHas = news.next();
    std::vector<std::byte> previous;
    int32_t previousCode = 0;
    int32_t written = 0;
    while (oldHas || newHas) {
        const int32_t order =
            oldHas && newHas ? compareShared(old, olds.row(), fresh, news.row(), shared) : (oldHas ? -1 : 1);
        int32_t code = order < 0 ? kOldOnly : order > 0 ? kNewOnly : kBothStreams;
        // A row below the shared levels goes on with the key path of the row before it.
        const bool continues = (order <= 0 && olds.firstLevel() > shared) || (order >= 0 && news.firstLevel() > shared);
        if (continues && previousCode != 0)
            code |= previousCode;
        const int32_t built = order < 0 ? kOldOnly : order > 0 ? kNewOnly : kBothStreams;
        buildRow(rowBytes.data(), combined, old, olds.row(), fresh, news.row(), shared, built);
        previousCode = code;
        if (joinKeeps(kind, code)) {
            const int16_t first = firstChangedLevel(combined, rowBytes.data(), previous);
            const int16_t last = std::max(deepestLevel(combined, rowBytes.data()), first);
            if (PUTREC({rowPosition, first, last}) == 0)
                return -1;
            previous.assign(rowBytes.begin(), rowBytes.end());
            ++written;
        }
        if (order <= 0)
            oldHas = olds.next();
        if (order >= 0)
            newHas = news.next();
    }
    if (olds.broken() || news.broken() || !closeString()) {
        fail(kMsgWorkFileFailed);
        return -1;
    }
    combined.firstBlock = written > 0 ? mat.stringFirstBlock() : 0;
    combined.lines = written;
    return written;
}

}  // namespace zolva::engine::table

namespace zolva::engine::table {
namespace {

// The next pass parses and sets up afresh: the level stack goes back to its base, and the
// computed fields of the pass are released.
void endPassStep()
{
    auto lvl = boundBlock<LVLBLK>();
    const int32_t base = std::clamp(lvl.baseCount(), 0, LVLBLK::kMaxLevels);
    lvl.clearLevelEntries(base);
    for (int32_t d = 1; d <= base; ++d)
        lvl.setLevelWord(d, 0);
    lvl.setDepth(lvl.baseCount());
    lvl.setFirstAcrossComputeLink(0);
    RLCSA("        ", 3, 7);
    boundBlock<TTLARE>().titleRecord(0).setLength(-1);
}

}  // namespace
}  // namespace zolva::engine::table

// After each pass's sort of a multi-pass request: the first pass's rows are the matrix; each
// later pass's rows are joined with it; the last pass's joined matrix is the report's.
extern "C" void DMINIT()
{
    using namespace zolva::engine;
    using namespace zolva::engine::table;
    auto mat = boundBlock<MATBLK>();
    auto retcnt = boundBlock<RETCNT>();
    auto holdblk = boundBlock<HOLDBLK>();
    const int16_t pass = mat.passCounter();
    if (pass == 0 || boundBlock<REQSTS>().errorByte() != 0)
        return;
    struct EndOfStep {
        ~EndOfStep() { endPassStep(); }
    } endOfStep;
    const MatrixLayout current = passLayout();
    MatrixLayout matrix = current;
    if (pass == 1) {
        mat.setMatrixDescription(0);
    } else {
        MatrixLayout previous;
        if (!loadLayout(previous)) {
            dropRows(current);
            return;
        }
        const SharedKeys shared = matchKeys(previous, current);
        holdblk.setSharedSortKeys(shared.count);
        if (shared.mismatch != 0) {
            const auto& name = current.keys[static_cast<size_t>(shared.mismatch - 1)].name;
            fail(kMsgSharedKeyDiffers, zolva::win::trimBlanks(std::string_view(name.data(), name.size())));
            dropRows(previous);
            dropRows(current);
            return;
        }
        if (shared.count == 0 && (holdblk.zolvaLoadFlag() == 2 || holdblk.targetType() != -1)) {
            fail(kMsgKeysOutOfOrder);
            dropRows(previous);
            dropRows(current);
            return;
        }
        matrix = combinedLayout(previous, current, shared.count);
        if (matrix.keyCount == 0) {
            fail(kMsgTooManyMatrixKeys);
            dropRows(previous);
            dropRows(current);
            return;
        }
        const int32_t row = mat.outputBuffer() + boundBlock<LVLBLK>().blockSize();
        if (joinMatrices(previous, current, shared.count, boundBlock<BRKBLK>().mergeCode(), matrix, row) < 0)
            return;
    }
    retcnt.setJoinedMatrixLines(matrix.lines);
    if (pass > 0) {
        saveLayout(matrix);
        return;
    }
    // The output passes lay a report out from one pass's request tables; the columns of the
    // earlier passes are not among them, so the joined matrix is not written as if it were.
    dropRows(matrix);
    fail(kMsgMatrixNotWritten, std::to_string(matrix.lines));
}
