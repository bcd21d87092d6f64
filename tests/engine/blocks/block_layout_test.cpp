// The reconciled block map: each field that several routines share sits at
// its byte offset, with its width, little-endian, and touches nothing else.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/brksts.h"
#include "engine/blocks/expctx.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/fltblk.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/pthtab.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowtxt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/scratch_blocks.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/smlbuf.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/whnctl.h"
#include "engine/blocks/whntab.h"
#include "engine/blocks/winenv.h"
#include "engine/blocks/wrkare.h"
#include "engine/blocks/xrftab.h"

namespace zolva::engine {
namespace {

// A value whose bytes are all distinct and non-zero, so that a misplaced or
// byte-swapped store shows.
template <class T>
T pattern()
{
    // The three branches cover widths of 1, 2 and 4 bytes, the same widths for which
    // SharedFieldsSitAtTheirOffsets holds expected bytes. A field type of another width needs a
    // new branch here and a new array there. The top bit of each pattern is clear (0x5A is 90), so
    // a signed T widens to int64_t in the read closures without turning negative.
    if constexpr (sizeof(T) == 1)
        return static_cast<T>(0x5A);
    // Stored little-endian this is 22 11. A byte-swapped store would leave 11 22, and a store of
    // one byte would leave 22 00, so both differ from the expected pair.
    if constexpr (sizeof(T) == 2)
        return static_cast<T>(0x1122);
    // Four different bytes also show a swap of the two 16-bit halves: that would leave 22 11 44 33
    // where 44 33 22 11 is due.
    if constexpr (sizeof(T) == 4)
        return static_cast<T>(0x11223344);
}

// One table row with its types erased. The helpers plain, indexed and entry know the view class
// and the field type at compile time; the two closures hide both, so blocks of different classes
// fit in one vector and one loop tests them. The helpers fill the members by position, and the
// three in the middle are all integers, so a new order here must be made in all three helpers as
// well: the compiler would accept swapped numbers.
struct Case {
    // Shown with each failure through SCOPED_TRACE. It should name the block, the field and any
    // index, because the failure message itself gives just a byte number and two values.
    std::string name;
    // Number of bytes to allocate and to scan afterwards. The helpers take it from the view's
    // kSize, so a block that changes size needs no change in the table.
    int32_t blockSize;
    // Counted from the start of the whole block, also for an array element or a field inside an
    // entry, so a row states the final place and not a base plus an index.
    int32_t offset;
    // The size of the accessor's own type, which the helpers fill in with sizeof(T). It selects
    // the expected byte array and the expected value, so it has to be 1, 2 or 4.
    int width;
    // Receives the first byte of the block, not the address of the field. Finding the field from
    // there is the accessor's job, and that is what the test checks against offset.
    std::function<void(std::byte*)> write;
    // Also starts from the first byte of the block. The result is widened to int64_t, which holds
    // the value of a 1, 2 or 4 byte integer, signed or unsigned, so one comparison serves all the
    // rows.
    std::function<int64_t(std::byte*)> read;
};

// Builds a row for a field reached without an index. T is deduced from the getter and from the
// setter, and both must give the same type, so a pair that reads int16_t but writes int32_t does
// not compile. That also lets one sizeof(T) stand for the width of both directions.
template <class View, class T>
Case plain(std::string name, int32_t offset, T (View::*get)() const, void (View::*set)(T))
{
    // The closures capture by value, so they keep their own copies of the two member pointers.
    // They run long after this function has returned, when its parameters are gone; capturing by
    // reference would leave them dangling.
    return {std::move(name),
            View::kSize,
            offset,
            static_cast<int>(sizeof(T)),
            [=](std::byte* b) {
                // The view is laid over the caller's bytes and is gone when the closure returns.
                // What counts is what the setter leaves in the block, because the test then looks
                // at the raw bytes and builds a fresh view for reading.
                View v{b};
                (v.*set)(pattern<T>());
            },
            [=](std::byte* b) { return static_cast<int64_t>((View{b}.*get)()); }};
}

// Builds a row for one element of an array inside a block. The index goes to the accessor
// unchanged, so the row must count as that accessor does: LVLBLK level words begin at 1, SRTBLK
// descriptor fields at 0. Testing the first and last element pins the stride too: level word 1 is
// at 424 and word 64 at 424 + 63 * 2 = 550.
template <class View, class T>
Case indexed(std::string name, int32_t i, int32_t offset, T (View::*get)(int32_t) const, void (View::*set)(int32_t, T))
{
    // The index is captured along with the accessors, so reading and writing use the same element.
    // The offset is not worked out from the index here: it comes from the row as a separate
    // number, which is what makes the comparison a real check of the accessor's arithmetic.
    return {std::move(name),
            View::kSize,
            offset,
            static_cast<int>(sizeof(T)),
            [=](std::byte* b) {
                // Writes just element i. The neighbouring elements stay zero, so an accessor that
                // is off by one element leaves the pattern where the scan expects zeros and zeros
                // where it expects the pattern.
                View v{b};
                (v.*set)(i, pattern<T>());
            },
            [=](std::byte* b) { return static_cast<int64_t>((View{b}.*get)(i)); }};
}

// Builds a row for a field inside a numbered entry, reached in two steps: pick turns the block
// view and i into an entry view, then get or set works on that. The entry class is a separate type
// because some are shared. SRTKEY serves key, descriptor and entry of SRTBLK, where entry 33
// starts at 300 + 32 * 28 = 1196, just after key 32, and descriptor 1 has its operator 22 bytes
// further on, at 1218.
template <class View, class Entry, class T>
Case entry(std::string name, Entry (View::*pick)(int32_t) const, int32_t i, int32_t offset, T (Entry::*get)() const,
           void (Entry::*set)(T))
{
    // The size is that of the whole block, not of the entry, so the scan also covers the other
    // entries and the header. A wrong stride in pick therefore shows as a stray byte elsewhere in
    // the block.
    return {std::move(name),
            View::kSize,
            offset,
            static_cast<int>(sizeof(T)),
            [=](std::byte* b) {
                // pick returns the entry by value, so the setter runs on a local object. The row
                // passes only if that object refers to the block's bytes; an entry class that held
                // a copy of the data would leave the block all zero, and the scan would fail at
                // the field's offset.
                Entry e = (View{b}.*pick)(i);
                (e.*set)(pattern<T>());
            },
            [=](std::byte* b) { return static_cast<int64_t>(((View{b}.*pick)(i).*get)()); }};
}

// Builds the whole table. The helper follows the shape of the accessor: plain takes no index,
// indexed passes one to the getter and setter, and entry first picks a sub-view. To cover a new
// field, add a row with its offset from the start of the block. The order of rows has no effect,
// because each one is tested on a block of its own.
std::vector<Case> sharedFields()
{
    // Some offsets are left as sums to show the stride. SEGTAB segment 64 starts at 48 * 64 - 36 =
    // 3036 and its USE entry is 44 bytes in, at 3080; by the same rule segment 1 starts at 12 and
    // its parent sits at 14. Rows of one block may overlap: WRKARE units are 4 bytes apart, since
    // unit 16385 is at 65536, so unit 233 starts at 928 and covers the bit-string words at 930.
    // Separate blocks keep such rows from disturbing each other.
    return {
        plain<REQSTS>("REQSTS word length", 0, &REQSTS::wordLength, &REQSTS::setWordLength),
        plain<REQSTS>("REQSTS error byte", 144, &REQSTS::errorByte, &REQSTS::setErrorByte),
        plain<REQSTS>("REQSTS end state", 148, &REQSTS::endState, &REQSTS::setEndState),
        plain<REQSTS>("REQSTS message number", 152, &REQSTS::messageNumber, &REQSTS::setMessageNumber),
        plain<REQSTS>("REQSTS unread count", 156, &REQSTS::unreadCount, &REQSTS::setUnreadCount),
        plain<REQSTS>("REQSTS read position", 160, &REQSTS::readPosition, &REQSTS::setReadPosition),
        indexed<REQSTS>("REQSTS answer word 2", 2, 584, &REQSTS::answerWord, &REQSTS::setAnswerWord),

        plain<OUTKND>("OUTKND output kind", 0, &OUTKND::outputKind, &OUTKND::setOutputKind),
        plain<OUTKND>("OUTKND command context", 4, &OUTKND::commandContext, &OUTKND::setCommandContext),

        plain<PAGCNT>("PAGCNT page capacity", 8, &PAGCNT::pageCapacity, &PAGCNT::setPageCapacity),
        plain<PAGCNT>("PAGCNT phrase counter", 12, &PAGCNT::phraseCounter, &PAGCNT::setPhraseCounter),
        plain<PAGCNT>("PAGCNT page number", 20, &PAGCNT::pageNumber, &PAGCNT::setPageNumber),
        plain<PAGCNT>("PAGCNT lines on page", 24, &PAGCNT::linesOnPage, &PAGCNT::setLinesOnPage),
        plain<PAGCNT>("PAGCNT group lines", 28, &PAGCNT::groupLines, &PAGCNT::setGroupLines),
        plain<PAGCNT>("PAGCNT heading level", 36, &PAGCNT::headingLevel, &PAGCNT::setHeadingLevel),
        plain<PAGCNT>("PAGCNT footing level", 38, &PAGCNT::footingLevel, &PAGCNT::setFootingLevel),
        plain<PAGCNT>("PAGCNT long FORMAT size", 136, &PAGCNT::longFormatSize, &PAGCNT::setLongFormatSize),
        plain<PAGCNT>("PAGCNT long FORMAT offset", 140, &PAGCNT::longFormatOffset, &PAGCNT::setLongFormatOffset),
        indexed<PAGCNT>("PAGCNT more-lines flag 2", 2, 146, &PAGCNT::moreLinesFlag, &PAGCNT::setMoreLinesFlag),
        plain<PAGCNT>("PAGCNT held FORMAT marker", 148, &PAGCNT::heldFormatMarker, &PAGCNT::setHeldFormatMarker),
        plain<PAGCNT>("PAGCNT held FORMAT size", 156, &PAGCNT::heldFormatSize, &PAGCNT::setHeldFormatSize),
        plain<PAGCNT>("PAGCNT held FORMAT offset", 160, &PAGCNT::heldFormatOffset, &PAGCNT::setHeldFormatOffset),
        indexed<PAGCNT>("PAGCNT panel 1 buffer", 1, 564, &PAGCNT::panelRecordBuffer, &PAGCNT::setPanelRecordBuffer),
        indexed<PAGCNT>("PAGCNT panel 4 width", 4, 608, &PAGCNT::panelRecordWidth, &PAGCNT::setPanelRecordWidth),
        plain<PAGCNT>("PAGCNT TABPAGENO field", 616, &PAGCNT::pageNumberField, &PAGCNT::setPageNumberField),
        plain<PAGCNT>("PAGCNT RANK level", 624, &PAGCNT::rankLevel, &PAGCNT::setRankLevel),
        plain<PAGCNT>("PAGCNT long FORMAT offset copy", 736, &PAGCNT::longFormatOffsetCopy,
                      &PAGCNT::setLongFormatOffsetCopy),

        plain<LVLBLK>("LVLBLK base count", 0, &LVLBLK::baseCount, &LVLBLK::setBaseCount),
        plain<LVLBLK>("LVLBLK depth", 4, &LVLBLK::depth, &LVLBLK::setDepth),
        plain<LVLBLK>("LVLBLK work base", 8, &LVLBLK::workBase, &LVLBLK::setWorkBase),
        plain<LVLBLK>("LVLBLK slice size", 20, &LVLBLK::sliceSize, &LVLBLK::setSliceSize),
        indexed<LVLBLK>("LVLBLK level entry 1", 1, 24, &LVLBLK::levelEntry, &LVLBLK::setLevelEntry),
        indexed<LVLBLK>("LVLBLK level entry 64", 64, 276, &LVLBLK::levelEntry, &LVLBLK::setLevelEntry),
        indexed<LVLBLK>("LVLBLK level word 1", 1, 424, &LVLBLK::levelWord, &LVLBLK::setLevelWord),
        indexed<LVLBLK>("LVLBLK level word 64", 64, 550, &LVLBLK::levelWord, &LVLBLK::setLevelWord),
        plain<LVLBLK>("LVLBLK block size", 552, &LVLBLK::blockSize, &LVLBLK::setBlockSize),
        plain<LVLBLK>("LVLBLK DEFINE chain", 572, &LVLBLK::defineChain, &LVLBLK::setDefineChain),
        plain<LVLBLK>("LVLBLK once-per-request chain", 576, &LVLBLK::oncePerRequestChain,
                      &LVLBLK::setOncePerRequestChain),
        plain<LVLBLK>("LVLBLK compiled code position", 580, &LVLBLK::compiledCodePosition,
                      &LVLBLK::setCompiledCodePosition),
        plain<LVLBLK>("LVLBLK first ACROSS-COMPUTE link", 584, &LVLBLK::firstAcrossComputeLink,
                      &LVLBLK::setFirstAcrossComputeLink),
        plain<LVLBLK>("LVLBLK command step", 808, &LVLBLK::commandStepAfterPass, &LVLBLK::setCommandStepAfterPass),
        plain<LVLBLK>("LVLBLK saved SETPAR size", 824, &LVLBLK::savedSetparSize, &LVLBLK::setSavedSetparSize),
        plain<LVLBLK>("LVLBLK saved SETPAR offset", 828, &LVLBLK::savedSetparOffset, &LVLBLK::setSavedSetparOffset),
        plain<LVLBLK>("LVLBLK saved SETOPT offset", 840, &LVLBLK::savedSetoptOffset, &LVLBLK::setSavedSetoptOffset),
        plain<LVLBLK>("LVLBLK saved SETOPT size", 844, &LVLBLK::savedSetoptSize, &LVLBLK::setSavedSetoptSize),

        plain<WRKARE>("WRKARE bit-string words", 930, &WRKARE::bitStringWords, &WRKARE::setBitStringWords),
        plain<WRKARE>("WRKARE compile mode", 932, &WRKARE::compileMode, &WRKARE::setCompileMode),
        plain<WRKARE>("WRKARE code area size", 5040, &WRKARE::codeAreaSize, &WRKARE::setCodeAreaSize),
        plain<WRKARE>("WRKARE reference chain", 5048, &WRKARE::referenceChainHead, &WRKARE::setReferenceChainHead),
        plain<WRKARE>("WRKARE code level", 5050, &WRKARE::codeLevel, &WRKARE::setCodeLevel),
        indexed<WRKARE>("WRKARE unit 1", 1, 0, &WRKARE::unit, &WRKARE::setUnit),
        indexed<WRKARE>("WRKARE unit 16385", 16385, 65536, &WRKARE::unit, &WRKARE::setUnit),

        plain<FLDTAB>("FLDTAB field count", 0, &FLDTAB::fieldCount, &FLDTAB::setFieldCount),
        plain<FLDTAB>("FLDTAB source fields", 4, &FLDTAB::sourceFieldCount, &FLDTAB::setSourceFieldCount),
        plain<FLDTAB>("FLDTAB virtual fields", 8, &FLDTAB::virtualFieldCount, &FLDTAB::setVirtualFieldCount),
        plain<FLDTAB>("FLDTAB kept computed", 12, &FLDTAB::keptComputedCount, &FLDTAB::setKeptComputedCount),
        plain<FLDTAB>("FLDTAB base word", 20, &FLDTAB::baseWord, &FLDTAB::setBaseWord),
        entry("FLDTAB field 1 present bit", &FLDTAB::field, 1, 68, &FLDTAB::Field::presentBit,
              &FLDTAB::Field::setPresentBit),
        entry("FLDTAB field 2 segment", &FLDTAB::field, 2, 168, &FLDTAB::Field::segment, &FLDTAB::Field::setSegment),
        entry("FLDTAB field 2 data type", &FLDTAB::field, 2, 170, &FLDTAB::Field::dataType,
              &FLDTAB::Field::setDataType),
        entry("FLDTAB field 2 flag word", &FLDTAB::field, 2, 172, &FLDTAB::Field::flagWord,
              &FLDTAB::Field::setFlagWord),
        entry("FLDTAB field 2 internal length", &FLDTAB::field, 2, 174, &FLDTAB::Field::internalLength,
              &FLDTAB::Field::setInternalLength),
        entry("FLDTAB field 2 display length", &FLDTAB::field, 2, 178, &FLDTAB::Field::displayLength,
              &FLDTAB::Field::setDisplayLength),
        entry("FLDTAB field 2 code link", &FLDTAB::field, 2, 182, &FLDTAB::Field::codeLink,
              &FLDTAB::Field::setCodeLink),
        entry("FLDTAB field 2 value offset", &FLDTAB::field, 2, 186, &FLDTAB::Field::valueOffset,
              &FLDTAB::Field::setValueOffset),
        entry("FLDTAB field 2 kind", &FLDTAB::field, 2, 196, &FLDTAB::Field::kind, &FLDTAB::Field::setKind),
        entry("FLDTAB last field stored length", &FLDTAB::field, FLDTAB::kMaxFields, 72 * FLDTAB::kMaxFields + 48,
              &FLDTAB::Field::storedLength, &FLDTAB::Field::setStoredLength),

        plain<SEGTAB>("SEGTAB segment count", 0, &SEGTAB::segmentCount, &SEGTAB::setSegmentCount),
        entry("SEGTAB segment 1 parent", &SEGTAB::segment, 1, 14, &SEGTAB::Segment::parent,
              &SEGTAB::Segment::setParent),
        entry("SEGTAB segment 2 record length", &SEGTAB::segment, 2, 68, &SEGTAB::Segment::recordLength,
              &SEGTAB::Segment::setRecordLength),
        entry("SEGTAB segment 2 computed chain", &SEGTAB::segment, 2, 96, &SEGTAB::Segment::computedChain,
              &SEGTAB::Segment::setComputedChain),
        entry("SEGTAB segment 64 USE entry", &SEGTAB::segment, 64, 48 * 64 - 36 + 44, &SEGTAB::Segment::useEntry,
              &SEGTAB::Segment::setUseEntry),
        plain<SEGTAB>("SEGTAB referenced bits size", 3104, &SEGTAB::referencedBitsSize, &SEGTAB::setReferencedBitsSize),
        plain<SEGTAB>("SEGTAB referenced bits", 3108, &SEGTAB::referencedBits, &SEGTAB::setReferencedBits),
        entry("PTHTAB entry 2 first record", &PTHTAB::entry, 2, 40, &PTHTAB::Entry::firstRecordWord,
              &PTHTAB::Entry::setFirstRecordWord),

        plain<USETAB>("USETAB current position", 4, &USETAB::currentPosition, &USETAB::setCurrentPosition),
        plain<USETAB>("USETAB search end", 12, &USETAB::searchEnd, &USETAB::setSearchEnd),
        plain<USETAB>("USETAB part count", 20, &USETAB::partCount, &USETAB::setPartCount),
        entry("USETAB entry 1 usable", &USETAB::entry, 1, 32, &USETAB::Entry::usable, &USETAB::Entry::setUsable),
        entry("USETAB entry 3 usable", &USETAB::entry, 3, 184, &USETAB::Entry::usable, &USETAB::Entry::setUsable),
        plain<USEIDX>("USEIDX current entry", 0, &USEIDX::currentEntry, &USEIDX::setCurrentEntry),
        plain<USEIDX>("USEIDX reader word", 44, &USEIDX::readerWord, &USEIDX::setReaderWord),
        plain<USEIDX>("USEIDX page-call mode", 48, &USEIDX::pageCallMode, &USEIDX::setPageCallMode),
        plain<USEIDX>("USEIDX page number", 64, &USEIDX::pageNumber, &USEIDX::setPageNumber),

        plain<SETPAR>("SETPAR read mode", 4, &SETPAR::readMode, &SETPAR::setReadMode),
        plain<SETPAR>("SETPAR page length", 28, &SETPAR::pageLength, &SETPAR::setPageLength),
        plain<SETPAR>("SETPAR report width", 32, &SETPAR::reportWidth, &SETPAR::setReportWidth),
        plain<SETPAR>("SETPAR quiet", 96, &SETPAR::quiet, &SETPAR::setQuiet),
        plain<SETPAR>("SETPAR ALL setting", 132, &SETPAR::allSetting, &SETPAR::setAllSetting),
        plain<SETPAR>("SETPAR index field", 194, &SETPAR::indexField, &SETPAR::setIndexField),
        plain<SETPAR>("SETPAR file-part suffix", 196, &SETPAR::filePartSuffix, &SETPAR::setFilePartSuffix),
        plain<SETPAR>("SETPAR limit force", 398, &SETPAR::limitForce, &SETPAR::setLimitForce),
        plain<SETPAR>("SETPAR USE mode", 652, &SETPAR::useMode, &SETPAR::setUseMode),
        plain<SETPAR>("SETPAR OFFLINE state", 800, &SETPAR::offlineState, &SETPAR::setOfflineState),

        plain<SETOPT>("SETOPT collating switch", 194, &SETOPT::collatingSwitch, &SETOPT::setCollatingSwitch),
        plain<SETOPT>("SETOPT output mode", 206, &SETOPT::outputMode, &SETOPT::setOutputMode),
        indexed<SETOPT>("SETOPT restore-kept word 4", 4, 214, &SETOPT::restoreKeptWord, &SETOPT::setRestoreKeptWord),
        plain<SETOPT>("SETOPT keep-field flag", 268, &SETOPT::keepFieldFlag, &SETOPT::setKeepFieldFlag),
        plain<SETOPT>("SETOPT kept-field size", 270, &SETOPT::keptFieldSize, &SETOPT::setKeptFieldSize),
        plain<SETOPT>("SETOPT kept-field offset", 274, &SETOPT::keptFieldOffset, &SETOPT::setKeptFieldOffset),
        plain<SETOPT>("SETOPT viewer mode", 442, &SETOPT::viewerMode, &SETOPT::setViewerMode),
        plain<SETOPT>("SETOPT styled-screen word", 534, &SETOPT::styledScreenWord, &SETOPT::setStyledScreenWord),
        plain<SETOPT>("SETOPT kill request", 660, &SETOPT::killRequest, &SETOPT::setKillRequest),

        indexed<RETSTA>("RETSTA chain of segment 1", 1, 0, &RETSTA::screeningChain, &RETSTA::setScreeningChain),
        indexed<RETSTA>("RETSTA chain of segment 64", 64, 126, &RETSTA::screeningChain, &RETSTA::setScreeningChain),
        plain<RETSTA>("RETSTA test words used", 128, &RETSTA::testWordsUsed, &RETSTA::setTestWordsUsed),
        plain<RETSTA>("RETSTA TOTAL-test chain", 132, &RETSTA::totalTestChain, &RETSTA::setTotalTestChain),
        plain<RETSTA>("RETSTA total-test count", 136, &RETSTA::totalTestCount, &RETSTA::setTotalTestCount),
        plain<RETSTA>("RETSTA referenced words", 140, &RETSTA::referencedWords, &RETSTA::setReferencedWords),
        indexed<RETSTA>("RETSTA test word 1", 1, 528, &RETSTA::testWord, &RETSTA::setTestWord),
        indexed<RETSTA>("RETSTA test word 1536", 1536, 3598, &RETSTA::testWord, &RETSTA::setTestWord),
        plain<RETSTA>("RETSTA column reference head", 3648, &RETSTA::columnReferenceHead,
                      &RETSTA::setColumnReferenceHead),
        indexed<RETSTA>("RETSTA reference 1 column", 1, 3652, &RETSTA::referenceColumn, &RETSTA::setReferenceColumn),

        plain<HOLDBLK>("HOLDBLK HOLD format code", 0, &HOLDBLK::holdFormatCode, &HOLDBLK::setHoldFormatCode),
        indexed<HOLDBLK>("HOLDBLK verb kind 1", 1, 2, &HOLDBLK::verbKind, &HOLDBLK::setVerbKind),
        indexed<HOLDBLK>("HOLDBLK COUNT field 6", 6, 24, &HOLDBLK::countField, &HOLDBLK::setCountField),
        plain<HOLDBLK>("HOLDBLK skip-sort flag", 30, &HOLDBLK::skipSortFlag, &HOLDBLK::setSkipSortFlag),
        plain<HOLDBLK>("HOLDBLK data columns", 38, &HOLDBLK::dataColumnCount, &HOLDBLK::setDataColumnCount),
        plain<HOLDBLK>("HOLDBLK verb levels", 48, &HOLDBLK::verbLevelCount, &HOLDBLK::setVerbLevelCount),
        indexed<HOLDBLK>("HOLDBLK column 1 field", 1, 64, &HOLDBLK::columnField, &HOLDBLK::setColumnField),
        indexed<HOLDBLK>("HOLDBLK column 64 field", 64, 190, &HOLDBLK::columnField, &HOLDBLK::setColumnField),
        indexed<HOLDBLK>("HOLDBLK column 1 operator", 1, 192, &HOLDBLK::columnOperator, &HOLDBLK::setColumnOperator),
        plain<HOLDBLK>("HOLDBLK ZOLVA-load flag", 1178, &HOLDBLK::zolvaLoadFlag, &HOLDBLK::setZolvaLoadFlag),
        plain<HOLDBLK>("HOLDBLK shared sort keys", 1182, &HOLDBLK::sharedSortKeys, &HOLDBLK::setSharedSortKeys),
        plain<HOLDBLK>("HOLDBLK load state", 1186, &HOLDBLK::loadState, &HOLDBLK::setLoadState),
        plain<HOLDBLK>("HOLDBLK target type", 1222, &HOLDBLK::targetType, &HOLDBLK::setTargetType),
        plain<HLDNAM>("HLDNAM MISSING flag", 64, &HLDNAM::missingFlag, &HLDNAM::setMissingFlag),
        plain<HLDNAM>("HLDNAM record count", 32, &HLDNAM::recordCount, &HLDNAM::setRecordCount),

        plain<ACRBLK>("ACRBLK ACROSS levels", 0, &ACRBLK::acrossLevels, &ACRBLK::setAcrossLevels),
        plain<ACRBLK>("ACRBLK value combinations", 4, &ACRBLK::valueCombinations, &ACRBLK::setValueCombinations),
        plain<ACRBLK>("ACRBLK IN position", 12, &ACRBLK::inPosition, &ACRBLK::setInPosition),
        entry("ACRBLK group entry 5 level", &ACRBLK::groupEntry, 5, 96, &InGroupsEntry::level,
              &InGroupsEntry::setLevel),
        plain<ACRBLK>("ACRBLK group entries", 116, &ACRBLK::groupEntryCount, &ACRBLK::setGroupEntryCount),
        indexed<ACRBLK>("ACRBLK level 1 field", 1, 120, &ACRBLK::levelField, &ACRBLK::setLevelField),
        indexed<ACRBLK>("ACRBLK level 5 order", 5, 138, &ACRBLK::levelOrder, &ACRBLK::setLevelOrder),
        plain<ACRBLK>("ACRBLK FOR column", 140, &ACRBLK::forColumn, &ACRBLK::setForColumn),
        plain<ACRBLK>("ACRBLK label entries", 144, &ACRBLK::labelEntries, &ACRBLK::setLabelEntries),
        plain<ACRBLK>("ACRBLK row fixed length", 148, &ACRBLK::rowFixedLength, &ACRBLK::setRowFixedLength),
        plain<ACRBLK>("ACRBLK POST flag", 162, &ACRBLK::postFlag, &ACRBLK::setPostFlag),
        indexed<ACRBLK>("ACRBLK value test 1", 1, 180, &ACRBLK::valueTestStart, &ACRBLK::setValueTestStart),

        plain<EXPCTX>("EXPCTX compile mode", 20, &EXPCTX::compileMode, &EXPCTX::setCompileMode),
        plain<EXPCTX>("EXPCTX failure reason", 36, &EXPCTX::failureReason, &EXPCTX::setFailureReason),
        plain<EXPCTX>("EXPCTX reader status", 38, &EXPCTX::readerStatus, &EXPCTX::setReaderStatus),

        plain<SRTBLK>("SRTBLK presence set", 96, &SRTBLK::presenceSet, &SRTBLK::setPresenceSet),
        plain<SRTBLK>("SRTBLK key area start", 108, &SRTBLK::keyAreaStart, &SRTBLK::setKeyAreaStart),
        plain<SRTBLK>("SRTBLK value-area bound", 124, &SRTBLK::valueAreaBound, &SRTBLK::setValueAreaBound),
        plain<SRTBLK>("SRTBLK holding record", 128, &SRTBLK::holdingRecord, &SRTBLK::setHoldingRecord),
        plain<SRTBLK>("SRTBLK matrix end", 136, &SRTBLK::matrixEnd, &SRTBLK::setMatrixEnd),
        indexed<SRTBLK>("SRTBLK group 1 last verb", 1, 152, &SRTBLK::groupLastVerb, &SRTBLK::setGroupLastVerb),
        plain<SRTBLK>("SRTBLK sequence level", 202, &SRTBLK::sequenceLevel, &SRTBLK::setSequenceLevel),
        plain<SRTBLK>("SRTBLK record group", 212, &SRTBLK::recordGroup, &SRTBLK::setRecordGroup),
        plain<SRTBLK>("SRTBLK control level", 216, &SRTBLK::controlLevel, &SRTBLK::setControlLevel),
        plain<SRTBLK>("SRTBLK record length", 228, &SRTBLK::recordLength, &SRTBLK::setRecordLength),
        plain<SRTBLK>("SRTBLK descriptors", 230, &SRTBLK::descriptorCount, &SRTBLK::setDescriptorCount),
        plain<SRTBLK>("SRTBLK sort levels", 232, &SRTBLK::sortLevels, &SRTBLK::setSortLevels),
        plain<SRTBLK>("SRTBLK ACROSS levels", 234, &SRTBLK::acrossLevels, &SRTBLK::setAcrossLevels),
        plain<SRTBLK>("SRTBLK final string", 3832, &SRTBLK::finalStringBlock, &SRTBLK::setFinalStringBlock),
        indexed<SRTBLK>("SRTBLK check block 4", 4, 3848, &SRTBLK::checkBlock, &SRTBLK::setCheckBlock),
        plain<SRTBLK>("SRTBLK verb groups", 254, &SRTBLK::verbGroups, &SRTBLK::setVerbGroups),
        indexed<SRTBLK>("SRTBLK group 6 last level", 6, 270, &SRTBLK::groupLastLevel, &SRTBLK::setGroupLastLevel),
        entry("SRTKEY key 1 value place", &SRTBLK::key, 1, 308, &SRTKEY::valuePlace, &SRTKEY::setValuePlace),
        entry("SRTKEY key 32 record position", &SRTBLK::key, 32, 300 + 28 * 31 + 12, &SRTKEY::recordPosition,
              &SRTKEY::setRecordPosition),
        entry("SRTKEY descriptor 1 operator", &SRTBLK::descriptor, 1, 1218, &SRTKEY::orderOrOperator,
              &SRTKEY::setOrderOrOperator),
        entry("SRTKEY descriptor 64 count slot", &SRTBLK::descriptor, 64, 2986, &SRTKEY::lastVerbOrCount,
              &SRTKEY::setLastVerbOrCount),
        entry("SRTKEY entry 33 segment", &SRTBLK::entry, 33, 1196, &SRTKEY::segment, &SRTKEY::setSegment),
        indexed<SRTBLK>("SRTBLK locator vector 1", 1, 3036, &SRTBLK::locatorVector, &SRTBLK::setLocatorVector),
        plain<SRTBLK>("SRTBLK accumulator base", 3084, &SRTBLK::accumulatorBase, &SRTBLK::setAccumulatorBase),
        indexed<SRTBLK>("SRTBLK segment 1 path position", 1, 3856, &SRTBLK::segmentPathPosition,
                        &SRTBLK::setSegmentPathPosition),
        indexed<SRTBLK>("SRTBLK segment 1 control level", 1, 3858, &SRTBLK::segmentControlLevel,
                        &SRTBLK::setSegmentControlLevel),
        indexed<SRTBLK>("SRTBLK descriptor field 0", 0, 4112, &SRTBLK::descriptorField, &SRTBLK::setDescriptorField),
        indexed<SRTBLK>("SRTBLK descriptor field 96", 96, 4304, &SRTBLK::descriptorField, &SRTBLK::setDescriptorField),
        indexed<SRTBLK>("SRTBLK key-save area 1", 1, 4372, &SRTBLK::keySaveArea, &SRTBLK::setKeySaveArea),
        plain<SRTBLK>("SRTBLK place key-save", 4400, &SRTBLK::placeKeySave, &SRTBLK::setPlaceKeySave),

        plain<TTLARE>("TTLARE bytes used", 20, &TTLARE::bytesUsed, &TTLARE::setBytesUsed),
        plain<TTLARE>("TTLARE first title length", 24, &TTLARE::firstTitleLength, &TTLARE::setFirstTitleLength),

        plain<RETCNT>("RETCNT records", 4, &RETCNT::recordsRetrieved, &RETCNT::setRecordsRetrieved),
        plain<RETCNT>("RETCNT report lines", 8, &RETCNT::reportLines, &RETCNT::setReportLines),
        plain<RETCNT>("RETCNT third count", 12, &RETCNT::thirdCount, &RETCNT::setThirdCount),
        plain<RETCNT>("RETCNT joined lines", 32, &RETCNT::joinedMatrixLines, &RETCNT::setJoinedMatrixLines),
        plain<RETCNT>("RETCNT READLIMIT", 72, &RETCNT::readLimit, &RETCNT::setReadLimit),
        plain<RETCNT>("RETCNT RECORDLIMIT", 76, &RETCNT::recordLimit, &RETCNT::setRecordLimit),
        plain<RETCNT>("RETCNT second records", 80, &RETCNT::secondRecords, &RETCNT::setSecondRecords),
        plain<RETCNT>("RETCNT second lines", 84, &RETCNT::secondLines, &RETCNT::setSecondLines),
        plain<RETCNT>("RETCNT strings", 164, &RETCNT::stringsWritten, &RETCNT::setStringsWritten),

        plain<BRKBLK>("BRKBLK sort keys", 0, &BRKBLK::sortKeyCount, &BRKBLK::setSortKeyCount),
        plain<BRKBLK>("BRKBLK SUB-TOTAL level", 8, &BRKBLK::subTotalLevel, &BRKBLK::setSubTotalLevel),
        plain<BRKBLK>("BRKBLK SKIP-LINE level", 20, &BRKBLK::skipLineLevel, &BRKBLK::setSkipLineLevel),
        plain<BRKBLK>("BRKBLK deepest COMPUTE level", 40, &BRKBLK::computeLevel, &BRKBLK::setComputeLevel),
        entry("BRKBLK group entry 1 level", &BRKBLK::groupEntry, 1, 44, &InGroupsEntry::level,
              &InGroupsEntry::setLevel),
        plain<BRKBLK>("BRKBLK group entries", 144, &BRKBLK::groupEntryCount, &BRKBLK::setGroupEntryCount),
        indexed<BRKBLK>("BRKBLK verb 1 sort count", 1, 148, &BRKBLK::verbSortCount, &BRKBLK::setVerbSortCount),
        indexed<BRKBLK>("BRKBLK key 1 field", 1, 160, &BRKBLK::keyField, &BRKBLK::setKeyField),
        indexed<BRKBLK>("BRKBLK key 32 field", 32, 222, &BRKBLK::keyField, &BRKBLK::setKeyField),
        plain<BRKBLK>("BRKBLK sub-heading count", 228, &BRKBLK::subheadCount, &BRKBLK::setSubheadCount),
        entry("BRKBLK sub-heading 1 level", &BRKBLK::subheadEntry, 1, 230, &BRKBLK::LevelEntry::level,
              &BRKBLK::LevelEntry::setLevel),
        indexed<BRKBLK>("BRKBLK key 1 order", 1, 288, &BRKBLK::keyOrder, &BRKBLK::setKeyOrder),
        plain<BRKBLK>("BRKBLK RECAP count", 352, &BRKBLK::recapCount, &BRKBLK::setRecapCount),
        entry("BRKBLK RECAP 1 count", &BRKBLK::recapEntry, 1, 358, &BRKBLK::LevelEntry::count,
              &BRKBLK::LevelEntry::setCount),
        plain<BRKBLK>("BRKBLK table footing entry", 414, &BRKBLK::tableFootingEntry, &BRKBLK::setTableFootingEntry),
        indexed<BRKBLK>("BRKBLK key 1 IN position", 1, 416, &BRKBLK::keyInPosition, &BRKBLK::setKeyInPosition),
        indexed<BRKBLK>("BRKBLK column 1 IN position", 1, 480, &BRKBLK::columnInPosition, &BRKBLK::setColumnInPosition),
        plain<BRKBLK>("BRKBLK REPAGE level", 672, &BRKBLK::repageLevel, &BRKBLK::setRepageLevel),
        plain<BRKBLK>("BRKBLK grand-total suppression", 740, &BRKBLK::grandTotalSuppression,
                      &BRKBLK::setGrandTotalSuppression),
        plain<BRKBLK>("BRKBLK level 33 MULTI", 1182, &BRKBLK::level33Multi, &BRKBLK::setLevel33Multi),

        plain<TSTBLK>("TSTBLK segment", 8, &TSTBLK::segment, &TSTBLK::setSegment),
        plain<TSTBLK>("TSTBLK kill flag", 12, &TSTBLK::killFlag, &TSTBLK::setKillFlag),
        plain<TSTBLK>("TSTBLK missing-value switch", 276, &TSTBLK::missingValueSwitch, &TSTBLK::setMissingValueSwitch),
        plain<TSTBLK>("TSTBLK replacement count", 278, &TSTBLK::replacementCount, &TSTBLK::setReplacementCount),
        entry("TSTBLK pair 1 first word", &TSTBLK::pair, 1, 280, &TSTBLK::Pair::firstWord, &TSTBLK::Pair::setFirstWord),
        entry("TSTBLK replacement 1", &TSTBLK::replacement, 1, 1464, &TSTBLK::Pair::firstWord,
              &TSTBLK::Pair::setFirstWord),

        plain<FORLAB>("FORLAB capacity", 64, &FORLAB::capacity, &FORLAB::setCapacity),
        entry("FORLAB entry 1 link", &FORLAB::entry, 1, 88, &FORLAB::Entry::link, &FORLAB::Entry::setLink),
        plain<XRFTAB>("XRFTAB entry count", 0, &XRFTAB::entryCount, &XRFTAB::setEntryCount),
        entry("XRFTAB entry 2 resolved field", &XRFTAB::entry, 2, 168, &XRFTAB::Entry::resolvedField,
              &XRFTAB::Entry::setResolvedField),
        entry("XRFTAB entry 1 target field", &XRFTAB::entry, 1, 68, &XRFTAB::Entry::targetField,
              &XRFTAB::Entry::setTargetField),

        plain<FORBLK>("FORBLK FOR field", 1160, &FORBLK::forField, &FORBLK::setForField),
        plain<FORBLK>("FORBLK widest row text", 1368, &FORBLK::widestRowText, &FORBLK::setWidestRowText),
        indexed<FORBLK>("FORBLK native slot 1", 1, 1388, &FORBLK::nativeSlot, &FORBLK::setNativeSlot),
        plain<HDTEXT>("HDTEXT footing lines", 12, &HDTEXT::footingLines, &HDTEXT::setFootingLines),
        plain<HDTEXT>("HDTEXT footing placement", 10, &HDTEXT::footingPlacement, &HDTEXT::setFootingPlacement),
        plain<SSPAGEBLOCK>("SSPAGEBLOCK active", 0, &SSPAGEBLOCK::active, &SSPAGEBLOCK::setActive),
        plain<SSPAGEBLOCK>("SSPAGEBLOCK row total", 150, &SSPAGEBLOCK::rowTotal, &SSPAGEBLOCK::setRowTotal),
        plain<SSPAGEBLOCK>("SSPAGEBLOCK PostScript HOLD", 254, &SSPAGEBLOCK::psHoldPending,
                           &SSPAGEBLOCK::setPsHoldPending),
        plain<MATBLK>("MATBLK far map", 560, &MATBLK::farMap, &MATBLK::setFarMap),
        plain<MATBLK>("MATBLK writing block", 632, &MATBLK::writingBlock, &MATBLK::setWritingBlock),
        plain<MATBLK>("MATBLK string first block", 636, &MATBLK::stringFirstBlock, &MATBLK::setStringFirstBlock),
        plain<MATBLK>("MATBLK work-file blocks", 640, &MATBLK::workFileBlocks, &MATBLK::setWorkFileBlocks),
        plain<MATBLK>("MATBLK highest block", 644, &MATBLK::highestBlock, &MATBLK::setHighestBlock),
        indexed<MATBLK>("MATBLK input block 22", 22, 16 * 22 + 12, &MATBLK::inputBlock, &MATBLK::setInputBlock),
        plain<MATBLK>("MATBLK pass counter", 628, &MATBLK::passCounter, &MATBLK::setPassCounter),
        plain<FARMAP>("FARMAP bit count", 0, &FARMAP::bitCount, &FARMAP::setBitCount),
        plain<FARMAP>("FARMAP search start", 4, &FARMAP::searchFrom, &FARMAP::setSearchFrom),
        plain<WINENV>("WINENV environment code", 20, &WINENV::environmentCode, &WINENV::setEnvironmentCode),
        plain<WINENV>("WINENV RTF marker", 158, &WINENV::rtfMarker, &WINENV::setRtfMarker),
        plain<WINENV>("WINENV clipboard marker", 160, &WINENV::clipboardMarker, &WINENV::setClipboardMarker),
        plain<FLTBLK>("FLTBLK texts active", 54, &FLTBLK::textsActive, &FLTBLK::setTextsActive),
        plain<FLTBLK>("FLTBLK first record", 68, &FLTBLK::firstRecord, &FLTBLK::setFirstRecord),
        plain<WHNCTL>("WHNCTL table size", 48, &WHNCTL::tableSize, &WHNCTL::setTableSize),
        plain<WHNTAB>("WHNTAB condition count", 4320, &WHNTAB::conditionCount, &WHNTAB::setConditionCount),
        indexed<ROWVAL>("ROWVAL locator 1", 1, 4, &ROWVAL::locator, &ROWVAL::setLocator),
        indexed<ROWVAL>("ROWVAL locator 512", 512, 2048, &ROWVAL::locator, &ROWVAL::setLocator),
        plain<ROWVAL>("ROWVAL held block offset", 2060, &ROWVAL::heldBlockOffset, &ROWVAL::setHeldBlockOffset),
        indexed<ROWVAL>("ROWVAL column map 1", 1, 2064, &ROWVAL::columnMap, &ROWVAL::setColumnMap),
        plain<ROWTXT>("ROWTXT label width", 0, &ROWTXT::labelWidth, &ROWTXT::setLabelWidth),
        plain<BRKSTS>("BRKSTS interrupted", 0, &BRKSTS::interrupted, &BRKSTS::setInterrupted),
        plain<BRKSTS>("BRKSTS FILE-part word", 12, &BRKSTS::filePartWord, &BRKSTS::setFilePartWord),
        plain<RequestWordBlock>("slot 41 request word", 1780, &RequestWordBlock::requestWord,
                                &RequestWordBlock::setRequestWord),
        plain<SMLBUF>("SMLBUF driver word", 24, &SMLBUF::driverWord, &SMLBUF::setDriverWord),
        indexed<SMLBUF>("SMLBUF INDEX entry 1", 1, 552, &SMLBUF::indexEntry, &SMLBUF::setIndexEntry),
    };
}

// Each row is checked in two independent ways. The raw bytes after the write show where the setter
// stored and in which order; the read shows that the getter looks at the same place. A setter and
// getter that share one wrong offset would agree with each other, and just the byte scan would
// reveal it.
TEST(BlockLayout, SharedFieldsSitAtTheirOffsets)
{
    // The table is a temporary, but the range-based loop keeps it alive until the last row, so the
    // reference to each row stays valid. The checks inside are non-fatal, so a failing row does
    // not stop the rows after it.
    for (const auto& c : sharedFields()) {
        // The trace lasts for one pass of the loop, so both the byte scan and the read check below
        // report the row they belong to.
        SCOPED_TRACE(c.name);
        // A vector made from a size alone starts with every byte zero. The scan relies on this:
        // any non-zero byte outside the field must come from the write. A new block for each row
        // also keeps the pattern of the previous row out of the result.
        std::vector<std::byte> block(static_cast<size_t>(c.blockSize));
        // This has to come before the scan and the read, which both examine what it leaves behind.
        c.write(block.data());

        // Little-endian bytes of the pattern at the offset, nothing else set.
        const uint8_t expected4[] = {0x44, 0x33, 0x22, 0x11};
        // These arrays are written out by hand instead of being copied from an integer in memory,
        // so the expected order does not depend on the byte order of the machine that runs the
        // test.
        const uint8_t expected2[] = {0x22, 0x11};
        // The single byte has no order to check, so for this width the scan proves just the place
        // and that no second byte was touched.
        const uint8_t expected1[] = {0x5A};
        // Widths 4 and 2 are tested for by name and anything else is taken as 1. A new width needs
        // its own case here, or the scan would read past the end of the one-byte array.
        const uint8_t* expected = c.width == 4 ? expected4 : c.width == 2 ? expected2 : expected1;
        // The scan covers the whole block and not just the field, because a setter that writes too
        // widely, or to a second place, shows up only in the bytes around it.
        for (int32_t i = 0; i < c.blockSize; ++i) {
            // The range includes the offset and excludes its end. With offset 4 and width 4, the
            // bytes 4 to 7 belong to the field, while 3 and 8 must still be zero.
            const bool inField = i >= c.offset && i < c.offset + c.width;
            // expected is indexed only for bytes inside the field, where i - offset runs from 0 to
            // width - 1, so the index stays within the chosen array. Mixing a uint8_t with the
            // literal 0 makes the result an int, which the failure message prints as a number and
            // not as a character.
            const auto want = inField ? expected[i - c.offset] : 0;
            if (std::to_integer<uint8_t>(block[static_cast<size_t>(i)]) != want) {
                // The actual byte is converted to int for the same reason: a uint8_t sent to the
                // stream would appear as a character. Values are printed in decimal, so 0x44
                // appears as 68.
                ADD_FAILURE() << "byte " << i << " is " << std::to_integer<int>(block[static_cast<size_t>(i)])
                              << ", expected " << want;
                // One report for each row is enough, since a misplaced field makes several bytes
                // wrong. If a four-byte field due at 8 lands at 12, the message says that byte 8
                // is 0, expected 68, and bytes 9 to 15 are not listed. This leaves just the byte
                // loop; the read check below still runs.
                break;
            }
        }
        // The same three numbers that pattern returns, chosen by width at run time because the row
        // no longer carries the type T. If a pattern changes, this line and the expected arrays
        // must change with it.
        const int64_t value = c.width == 4 ? 0x11223344 : c.width == 2 ? 0x1122 : 0x5A;
        // The rest of the block is zero, so a getter that looks at another place, reads fewer
        // bytes or swaps them gives a different number. For a two-byte field, reading one byte too
        // high would give 0x11 instead of 0x1122.
        EXPECT_EQ(c.read(block.data()), value);
    }
}

// Fields that several routines read under different widths: a word reader
// sees the low half of the int32 that holds the field.
TEST(BlockLayout, WordReadersSeeTheLowHalfOfAnInt32Field)
{
    // Starts zeroed, so the two halves read below hold nothing but what the setter stores.
    std::vector<std::byte> segtab(SEGTAB::kSize);
    // Stored as an int32, 7 becomes the bytes 07 00 00 00 at offset 0.
    SEGTAB{segtab.data()}.setSegmentCount(7);
    // The raw load bypasses the SEGTAB view and stands for a routine that knows the field as a
    // word. It gets the full count because the low half comes first; in big-endian order the 7
    // would be in byte 3 and this word would read 0.
    EXPECT_EQ(loadLittle<int16_t>(segtab.data()), 7);
    // The high half is zero for counts up to 65535, and up to 32767 a signed word reader also gets
    // the right number. A count of 70000 would split into 4464 here below and 1 above, so the two
    // readings agree just for small values.
    EXPECT_EQ(loadLittle<int16_t>(segtab.data() + 2), 0);

    // The same check on a field that is not at the start of its block, so the word reader has to
    // add the field's offset.
    std::vector<std::byte> tstblk(TSTBLK::kSize);
    TSTBLK{tstblk.data()}.setSegment(3);
    // Offset 8 is written out, matching the TSTBLK segment row in the table, so the load does not
    // depend on the accessor that made the store.
    EXPECT_EQ(loadLittle<int16_t>(tstblk.data() + 8), 3);
}

// Plays through one save and restore on a SETOPT block: set the run state, save the prefix, change
// the run state, then copy the prefix back. The order matters, because the saved copy must be
// taken while the kill request differs from the value it has at the time of the restore.
TEST(BlockLayout, SavedSettingsPrefixesHoldTheSettingsAndNotTheRunState)
{
    // Settings lie inside the prefix that ON TABLE SET saves and restores;
    // the run state lies behind it, so a restore never rewinds it.
    EXPECT_EQ(SETPAR::kSavedPrefix, 791);
    // The prefix is a length, so it covers bytes 0 to 659. The kill request sits at 660 in the
    // table above, the first byte behind it. Raising this number even by one would draw that byte
    // into the restore.
    EXPECT_EQ(SETOPT::kSavedPrefix, 660);
    // The full block is allocated and not just the prefix, because the fields under test lie
    // behind byte 659.
    std::vector<std::byte> setopt(SETOPT::kSize);
    // The view is laid over the vector's storage, so the vector must not be resized while opt is
    // in use. The reads at the end go through this same view and see the bytes that the restore
    // has put back.
    SETOPT opt{setopt.data()};
    // Set to a non-zero value before the save, so that a prefix reaching too far would carry a 1
    // along and betray itself later.
    opt.setKillRequest(1);
    // Set once and not written again by name, so the last check can tell whether the restore left
    // it as it was.
    opt.setZol441State(1);
    // Copies 660 bytes from the front. The range is valid only while the prefix is no longer than
    // the block.
    std::vector<std::byte> saved(setopt.begin(), setopt.begin() + SETOPT::kSavedPrefix);
    // From here the block and the moment of the save disagree about the kill request. Without this
    // change the field would be 1 both before and after the restore, and the check below could not
    // tell a rewind from no rewind.
    opt.setKillRequest(0);
    // Copies over the front of the existing vector, which keeps its size and storage, so opt still
    // refers to live bytes and everything from 660 on stays as it is. Assigning saved to setopt
    // instead would cut the block to 660 bytes and lose the fields that are read next.
    std::copy(saved.begin(), saved.end(), setopt.begin());
    // A 0 means that the later clearing survived the restore. A 1 would mean that the saved prefix
    // had brought the old request back.
    EXPECT_EQ(opt.killRequest(), 0);
    // The value set before the save must still be there: neither clearing the kill request nor
    // copying the prefix back may disturb it.
    EXPECT_EQ(opt.zol441State(), 1);
}

}  // namespace
}  // namespace zolva::engine
