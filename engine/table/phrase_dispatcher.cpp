// The request phrase dispatcher: reads a TABLE request phrase by phrase, hands each phrase to
// its parser, and completes or refuses the request.
#include "engine/table/phrase_dispatcher.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/fltblk.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/whnctl.h"
#include "engine/blocks/whntab.h"
#include "engine/blocks/whrsta.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/xrftab.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/common_setpl1.h"
#include "platform/engine/database_view.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

// Messages of the parse.
// HEADING followed by a word that is not a text line in double quotes.

// The text kinds the collector takes in REQSTS's message number word.
constexpr int32_t kHeadingKind = 2;
constexpr int32_t kFootingKind = 3;

constexpr std::string_view kCounterName = "LIST        ";
constexpr std::string_view kCountName = "COUNT       ";
constexpr std::string_view kCounterFormat = "I5      ";

// Sort-key flags.
constexpr int16_t kKeyHidden = 2;
constexpr int16_t kKeyCounter = 4;

// Sub-heading and sub-footing entries after every detail line.
constexpr int16_t kEveryLine = 33;

enum class Next {
    phrase,        // step 3 with the current word
    afterHandler,  // step 3.4
    endOfText,     // step 4
    completion,    // step 5
    phraseFailed,  // step 6
    tail,          // step 7
};

class RequestParse {
public:
    RequestParse(const EngSlotTable& slots, const PhraseParsers& parsers, DispatcherState& state)
        : slots_(slots),
          parsers_(parsers),
          state_(state),
          reqsts_(blockOf<REQSTS>(slots)),
          holdblk_(blockOf<HOLDBLK>(slots)),
          brkblk_(blockOf<BRKBLK>(slots)),
          fldtab_(blockOf<FLDTAB>(slots)),
          setpar_(blockOf<SETPAR>(slots)),
          pagcnt_(blockOf<PAGCNT>(slots)),
          hdtext_(blockOf<HDTEXT>(slots)),
          acrblk_(blockOf<ACRBLK>(slots)),
          retsta_(blockOf<RETSTA>(slots))
    {
    }

    void run();

private:
    bool initialise();
    bool resolveCrossReferences();
    void initialiseTables();
    Next dispatch();
    Next heading();
    Next verbPhrase(int16_t kind, bool alwaysNewLevel, bool counting);
    Next footing();
    Next where();
    Next afterHandler();
    Next endOfText();
    Next complete();
    bool addVerbLevelKeys();
    bool insertCounterKey();
    void applyScreeningTexts();
    Next phraseFailed();
    void tail();

    Next reportSyntaxError();
    void newVerbLevel(int16_t kind, bool always);
    void listRule();
    void sortStep();
    int32_t defineCounter(std::string_view name);

    bool failed() const { return reqsts_.errorByte() != 0; }
    void fail(int32_t message, std::string_view insert = {})
    {
        reqsts_.setMessageNumber(message);
        rtMessage(message, insert);
        reqsts_.setErrorByte(1);
    }
    std::string_view word() const { return reqsts_.word(); }
    bool wordIsTextLine() const { return !word().empty() && word().front() == '"'; }
    int16_t levels() const { return holdblk_.verbLevelCount(); }

    const EngSlotTable& slots_;
    const PhraseParsers& parsers_;
    DispatcherState& state_;
    REQSTS reqsts_;
    HOLDBLK holdblk_;
    BRKBLK brkblk_;
    FLDTAB fldtab_;
    SETPAR setpar_;
    PAGCNT pagcnt_;
    HDTEXT hdtext_;
    ACRBLK acrblk_;
    RETSTA retsta_;
};

void RequestParse::run()
{
    Next next = Next::tail;
    if (initialise() && resolveCrossReferences()) {
        initialiseTables();
        // The page and line number fields of a full field table are refused; the phrase loop
        // would clear that failure.
        if (!failed()) {
            rtNextWord();
            next = reqsts_.wordLength() == 0 ? Next::endOfText : Next::phrase;
        }
    }
    for (;;) {
        switch (next) {
            case Next::phrase:
                next = dispatch();
                break;
            case Next::afterHandler:
                next = afterHandler();
                break;
            case Next::endOfText:
                next = endOfText();
                break;
            case Next::completion:
                next = complete();
                break;
            case Next::phraseFailed:
                next = phraseFailed();
                break;
            case Next::tail:
                tail();
                return;
        }
    }
}

// The request tables of the previous request are reset and the field table is set up for the
// request's file. Answers false when the file's description could not be read.
bool RequestParse::initialise()
{
    setpar_.clearParserWords();
    blockOf<SRTBLK>(slots_).setDescriptorField(0, 0);
    holdblk_.setVerbLevelCount(0);

    blockOf<WHNCTL>(slots_).resetForRequest();
    blockOf<WHNTAB>(slots_).resetForRequest();
    blockOf<WHRSTA>(slots_).resetForFilePart();
    state_.verbSeen = false;

    brkblk_.clearRankBytes();
    blockOf<RETCNT>(slots_).setJoinedMatrixWord(0);
    fldtab_.setFieldCount(fldtab_.sourceFieldCount());

    blockOf<TSTBLK>(slots_).clearPairs();

    // The first part's file name is the engine program's; a further FILE part's is the one the
    // reader found, put in place only now, since the finished part's phases still needed the
    // old one.
    if (const std::string_view next = pendingFilePart(); !next.empty()) {
        // NAME.FIELD: the next part reads the indexed view of NAME.
        const size_t dot = next.find('.');
        fldtab_.setFileName(next.substr(0, dot));
        setIndexedView(dot == std::string_view::npos ? std::string_view() : next.substr(dot + 1));
    }
    SETPL1(fldtab_.fileName());
    // The phrase loop clears the error byte at every phrase: a file that cannot be described
    // must end the parse here, or its failure would be lost.
    return !failed() && setUpIndexedView();
}

// Cross-references of the request's file that are not resolved yet: the host field must be a
// field of the file, of the target's length where that is asked, in a parent segment of the
// target's segment.
bool RequestParse::resolveCrossReferences()
{
    const auto xrftab = blockOf<XRFTAB>(slots_);
    auto segtab = blockOf<SEGTAB>(slots_);
    const int32_t entries = std::min(xrftab.entryCount(), XRFTAB::kMaxEntries);
    for (int32_t j = 1; j <= entries; ++j) {
        const auto entry = xrftab.entry(j);
        if (entry.fileName() != fldtab_.fileName() || entry.resolvedField() != -1)
            continue;
        const std::string_view hostName = win::trimTrailingSpaces(entry.hostField());
        // The first field of the name: a cross-referenced segment's own field of the same name
        // (the target) comes after the host's.
        const int32_t host = rtFieldFind(hostName, 0);
        if (host <= 0 || host > fldtab_.sourceFieldCount()) {
            reqsts_.setCurrentWord(hostName);
            fail(msg::kCrossHostMissing, hostName);
            return false;
        }
        const int32_t target = entry.targetField();
        if (entry.lengthsMustMatch() == 1 &&
            fldtab_.field(host).internalLength() != fldtab_.field(target).internalLength()) {
            fail(msg::kCrossLengths);
            return false;
        }
        const int16_t targetSegment = fldtab_.field(target).segment();
        segtab.segment(targetSegment).setCrossReferenceField(static_cast<int16_t>(host));

        const int16_t hostSegment = fldtab_.field(host).segment();
        int16_t s = targetSegment;
        for (int32_t steps = 0; s != hostSegment && steps <= segtab.segmentCount(); ++steps) {
            const int16_t parent = segtab.segment(s).parent();
            if (parent < hostSegment) {
                // The insert names the host's file and field; the request goes on.
                std::array<char, REQSTS::kWordAreaLength> text;
                text.fill(' ');
                constexpr std::string_view kFileLabel = "         FILENAME= ";
                constexpr std::string_view kFieldLabel = "FIELDNAME= ";
                std::copy(kFileLabel.begin(), kFileLabel.end(), text.begin());
                const int32_t use = segtab.segment(hostSegment).useEntry() & 0xFF;
                const std::string_view hostFile = blockOf<USETAB>(slots_).entry(use).fileName();
                // The file name fills 8 columns and a blank before the field label.
                constexpr int32_t kFieldAt = static_cast<int32_t>(kFileLabel.size()) + 9;
                constexpr int32_t kNameAt = kFieldAt + static_cast<int32_t>(kFieldLabel.size());
                std::copy(hostFile.begin(), hostFile.end(), text.begin() + kFileLabel.size());
                std::copy(kFieldLabel.begin(), kFieldLabel.end(), text.begin() + kFieldAt);
                const int32_t nameLength = rtFieldName2(host, std::span<char>(text).subspan(kNameAt));
                const auto length =
                    static_cast<size_t>(std::clamp(kNameAt + nameLength, kNameAt, REQSTS::kWordAreaLength));
                const std::string_view insert(text.data(), length);
                reqsts_.setCurrentWord(insert);
                reqsts_.setMessageNumber(msg::kCrossHostNotParent);
                rtMessage(msg::kCrossHostNotParent, insert);
                break;
            }
            s = parent;
        }
    }
    return true;
}

void RequestParse::initialiseTables()
{
    auto hldnam = blockOf<HLDNAM>(slots_);
    hldnam.setHoldName("HOLD    ");
    hldnam.setSavbName("SAVB    ");
    hldnam.setSaveName("SAVE    ");

    retsta_.zeroBytes(0, RETSTA::kClearedPerRequest);
    if (setpar_.allSetting() >= 1) {
        const auto all = retsta_.allSegments();
        std::fill(all.begin(), all.end(), std::byte{0xFF});
    }

    pagcnt_.clearRankWords();
    pagcnt_.setPageNumberField(rtDefineField("TABPAGENO   ", "I5      ", 0, 8));
    rtDefineField("TABLINENO   ", "I6      ", 0, 8);

    if (fldtab_.baseWord() != 0) {
        // The referenced-field string lies where SEGTAB says; RETSTA keeps its distance in words.
        const auto segtab = blockOf<SEGTAB>(slots_);
        const int64_t distance = static_cast<int64_t>(segtab.referencedBits()) -
                                 (static_cast<int64_t>(slots_[RETSTA::kSlot]) + RETSTA::kReferencedFieldsAt);
        retsta_.setReferencedWords(static_cast<int32_t>((distance + 3) / 4 + 1));
        const int32_t bytes = std::clamp((segtab.referencedBitsSize() + 7) / 8, 0, RETSTA::kReferencedBytes);
        retsta_.clearReferencedFields(bytes);
    }

    blockOf<TTLARE>(slots_).resetForRequest();
    acrblk_.zeroBytes(0, ACRBLK::kClearedPerRequest);
    brkblk_.zeroBytes(0, BRKBLK::kClearedPerRequest);
    // The words moved behind the cleared part (level 33's MULTI flag, the MULTILINES word of a
    // field list, the PAGE-BREAK-under-SUB-TOTAL flag) belong to the request as well.
    brkblk_.zeroBytes(BRKBLK::kMovedWordsStart, BRKBLK::kMovedWordsLength);
    holdblk_.resetForRequest();
    hdtext_.resetForRequest();

    reqsts_.setMessageNumber(msg::kIncomplete);
    pagcnt_.setPhraseCounter(0);
    blockOf<SSPAGEBLOCK>(slots_).setRowTotal(0);
    retsta_.setTestWordsUsed(1);
}

Next RequestParse::dispatch()
{
    // Without fields yet only the file phrase and HEADING are phrases.
    const int32_t limit = fldtab_.fieldCount() == 0 ? phrase::kHeading : phrase::kLast;
    reqsts_.setErrorByte(0);
    const int32_t k = STAPH();
    if (k < 1 || k > limit) {
        reqsts_.setMessageNumber(msg::kWordNotRecognized);
        reqsts_.setErrorByte(1);
        // A quoted line before any heading is the first line of the heading.
        if (hdtext_.headingLines() == 0 && wordIsTextLine()) {
            reqsts_.setMessageNumber(kHeadingKind);
            parsers_.collectTextLines();
            return Next::afterHandler;
        }
        return reportSyntaxError();
    }

    switch (k) {
        case phrase::kFile:
            if (fldtab_.fieldCount() != 0) {
                reqsts_.setMessageNumber(msg::kFileOutOfPlace);
                reqsts_.setErrorByte(1);
                return reportSyntaxError();
            }
            return Next::tail;
        case phrase::kHeading:
            return heading();
        case phrase::kPrint:
            return verbPhrase(2, false, false);
        case phrase::kSum:
        case phrase::kWrite:
        case phrase::kAdd:
            return verbPhrase(3, false, false);
        case phrase::kMultiPass:
            holdblk_.setHoldFormatCode(1);
            return verbPhrase(3, true, false);
        case phrase::kCount:
            return verbPhrase(3, false, true);
        case phrase::kList:
            return verbPhrase(1, false, false);
        case phrase::kBy:
            sortStep();
            parsers_.BYPHR();
            break;
        case phrase::kAcross:
            sortStep();
            parsers_.ACRPHR();
            break;
        case phrase::kRanked:
            sortStep();
            parsers_.RNKPHR();
            break;
        case phrase::kIf:
            if (levels() == 0)
                holdblk_.setVerbLevelCount(1);
            parsers_.IFTEST();
            break;
        case phrase::kOn:
            parsers_.ONPHR();
            break;
        case phrase::kFooting:
            return footing();
        case phrase::kFor:
            acrblk_.setLabelEntries(0);
            reqsts_.setErrorByte(0);
            parsers_.FORPAR();
            break;
        case phrase::kWhere:
            return where();
        default:
            break;
    }
    return Next::afterHandler;
}

// Step 3.2's report of a syntax error: the parse stops unless the engine corrected the word.
Next RequestParse::reportSyntaxError()
{
    rtSyntaxMsg(reqsts_.messageNumber());
    if (failed())
        return Next::tail;
    if (reqsts_.endState() != 0)
        return Next::endOfText;
    rtNextWord();
    return reqsts_.wordLength() == 0 ? Next::endOfText : Next::phrase;
}

Next RequestParse::heading()
{
    rtPeekWord();
    if (word().substr(0, 6) == "CENTER")
        hdtext_.setHeadingPlacement(5);
    else if (reqsts_.wordLength() != 0)
        rtUnreadWord();  // not CENTER: the word stays to be tested as a text line
    rtNextWord();
    if (reqsts_.wordLength() == 0)
        return Next::endOfText;
    if (!wordIsTextLine()) {
        reqsts_.setMessageNumber(msg::kHeadingTextExpected);
        reqsts_.setErrorByte(1);
        return reportSyntaxError();
    }
    reqsts_.setMessageNumber(kHeadingKind);
    parsers_.collectTextLines();
    return Next::afterHandler;
}

Next RequestParse::verbPhrase(int16_t kind, bool alwaysNewLevel, bool counting)
{
    newVerbLevel(kind, alwaysNewLevel);
    if (counting) {
        const int32_t count = defineCounter(kCountName);
        holdblk_.setCountField(levels(), static_cast<int16_t>(count));
    }
    if (!failed())
        parsers_.VRBOBJ();
    listRule();
    return Next::afterHandler;
}

// A verb opens a new level once the level before it has display columns (or when there is
// none yet).
void RequestParse::newVerbLevel(int16_t kind, bool always)
{
    int16_t n = levels();
    if (always || holdblk_.dataColumnCount() != 0 || n <= 0)
        ++n;
    holdblk_.setVerbLevelCount(n);
    holdblk_.setVerbKind(n, kind);
}

// After every verb phrase: a second verb level over a request without sort keys gets one
// counter key for the first level; a level after the first gets a sort count of 1 once the
// counter key exists.
void RequestParse::listRule()
{
    const int16_t n = levels();
    if (n == 2 && brkblk_.sortKeyCount() == 0) {
        const int32_t counter = defineCounter(kCounterName);
        brkblk_.setKeyField(1, static_cast<int16_t>(counter));
        brkblk_.setKeyOrder(1, kKeyCounter);
        brkblk_.setSortKeyCount(1);
        brkblk_.setVerbSortCount(1, 1);
        state_.verbSeen = true;
    } else if (n != 1 && brkblk_.verbSortCount(n - 1) == 0 && state_.verbSeen) {
        brkblk_.setVerbSortCount(n - 1, 1);
    }
}

// Before BY, ACROSS and RANKED.
void RequestParse::sortStep()
{
    int16_t n = levels();
    if (n == 0) {
        n = 1;
        holdblk_.setVerbLevelCount(n);
    }
    if (state_.verbSeen && brkblk_.verbSortCount(n) == 0)
        brkblk_.setVerbSortCount(n, 1);
}

int32_t RequestParse::defineCounter(std::string_view name)
{
    const int32_t field = rtDefineField(name, kCounterFormat, 0, 1);
    // A field table without room refuses the field; the request cannot go on without it.
    if (field <= 0 && !failed())
        reqsts_.setErrorByte(1);
    return field;
}

Next RequestParse::footing()
{
    reqsts_.setMessageNumber(msg::kFootingOption);
    // CENTER and BOTTOM may both be given, in any order and more than once.
    int32_t placement = 0;
    for (rtPeekWord(); reqsts_.wordLength() != 0; rtPeekWord()) {
        const std::string option = win::blankPadded(word(), 8);
        if (option == "CENTER  ") {
            placement |= 1;
        } else if (option == "BOTTOM  ") {
            placement |= 2;
        } else {
            reqsts_.setErrorByte(1);
            return reportSyntaxError();
        }
    }
    if (placement != 0)
        hdtext_.setFootingPlacement(static_cast<int16_t>(placement == 1 ? 5 : placement == 2 ? 7 : 6));
    reqsts_.setMessageNumber(kFootingKind);
    parsers_.collectTextLines();
    if (failed())
        return Next::afterHandler;
    if (reqsts_.endState() != 0)
        return Next::endOfText;
    return Next::afterHandler;
}

Next RequestParse::where()
{
    if (levels() == 0)
        holdblk_.setVerbLevelCount(1);
    auto whrsta = blockOf<WHRSTA>(slots_);
    rtNextWord();
    const std::string limitWord = win::blankPadded(word(), 12);
    if (limitWord == "RECORDLIMIT " || limitWord == "READLIMIT   ") {
        rtUnreadWord();
        parsers_.IFTEST();
        return Next::afterHandler;
    }
    const bool total = word().substr(0, 5) == "TOTAL";
    if (total) {
        whrsta.setWherePhraseTotal(1);
    } else {
        whrsta.setWherePhraseTotal(0);
        std::array<char, REQSTS::kWordAreaLength> next{};
        const int32_t nextLength = std::clamp(rtLookAhead(next), 0, REQSTS::kWordAreaLength);
        rtUnreadWord();
        const std::string relation =
            win::blankPadded(std::string_view(next.data(), static_cast<size_t>(nextLength)), 8);
        if (relation == "INCLUDES" || relation == "EXCLUDES") {
            whrsta.setIncludesTest(1);
            parsers_.IFTEST();
            whrsta.setIncludesTest(0);
            return Next::afterHandler;
        }
    }

    whrsta.setCompiling(1);
    parsers_.WHRCMP();
    whrsta.setCompiling(0);
    if (failed())
        return Next::phraseFailed;
    const bool fieldTest = parsers_.accessMethodType(fldtab_.accessSuffix()) == -1 || total;
    if (fieldTest) {
        const int32_t length = reqsts_.wordLength();
        parsers_.WHRTST();
        reqsts_.setWordLength(length);
        if (failed())
            return Next::afterHandler;
    }
    if (reqsts_.endState() != 0)
        return Next::afterHandler;
    if (fieldTest) {
        rtNextWord();
        if (reqsts_.endState() != 0)
            return Next::afterHandler;
    }
    rtEndWord();
    if (reqsts_.endState() == REQSTS::kRequestEnded)
        return Next::endOfText;
    return Next::afterHandler;
}

Next RequestParse::afterHandler()
{
    pagcnt_.setPhraseCounter(pagcnt_.phraseCounter() + 1);
    if (failed())
        return Next::phraseFailed;
    if (reqsts_.endState() == REQSTS::kEndAfterParse)
        return Next::tail;
    return reqsts_.wordLength() != 0 ? Next::phrase : Next::endOfText;
}

Next RequestParse::endOfText()
{
    if (holdblk_.dataColumnCount() + holdblk_.firstExtraColumns() > 0)
        return Next::completion;
    reqsts_.setErrorByte(1);
    if (pagcnt_.phraseCounter() > 0) {
        if (brkblk_.sortKeyCount() == 0) {
            fail(msg::kNothingToShow);
            return Next::tail;
        }
        // Only sort phrases: the first sort field is displayed, as a column that is not
        // printed beside its sort column.
        reqsts_.setErrorByte(0);
        holdblk_.setVerbLevelCount(1);
        holdblk_.setLastColumnOfVerb(1, 1);
        holdblk_.setDataColumnCount(static_cast<int16_t>(holdblk_.dataColumnCount() + 1));
        holdblk_.setRunningColumnCount(static_cast<int16_t>(holdblk_.runningColumnCount() + 1));
        holdblk_.setColumnListCount(static_cast<int16_t>(holdblk_.columnListCount() + 1));
        holdblk_.setColumnField(1, brkblk_.keyField(1));
        holdblk_.setColumnOperator(1, 0);
        holdblk_.setColumnNoPrint(1, true);
        return Next::completion;
    }
    // An empty request.
    if (!(setpar_.storedTextsParse() == 0 && reqsts_.endState() != 0)) {
        reqsts_.setMessageNumber(msg::kIncomplete);
        rtMessage(msg::kIncomplete);
    }
    return Next::tail;
}

Next RequestParse::complete()
{
    sortStep();
    const int16_t n = levels();
    if (holdblk_.skipSortFlag() == 1 && (acrblk_.acrossLevels() > 0 || acrblk_.forColumn() != 0 || n > 1)) {
        fail(msg::kUnsortedRequest);
        return Next::tail;
    }
    if (acrblk_.acrossLevels() > 0 && blockOf<OUTKND>(slots_).outputKind() == 32) {
        fail(msg::kNotAllowedHere);
        return Next::tail;
    }
    if (holdblk_.rowTotalFlag() != 0) {
        int32_t mode = acrblk_.acrossLevels() > 0 ? -4 : -3;
        parsers_.compileComputedFields(mode);
        holdblk_.setRowTotalFlag(static_cast<int16_t>(mode == -3 ? 0 : 1));
        blockOf<SSPAGEBLOCK>(slots_).setRowTotal(1);
        if (failed())
            return Next::tail;
    }
    if (!addVerbLevelKeys())
        return Next::tail;
    const auto fltblk = blockOf<FLTBLK>(slots_);
    if (fltblk.textsActive() != 0 && fltblk.textsStored() != 0)
        applyScreeningTexts();
    return Next::tail;
}

// The counter keys of the verb levels: a PRINT or LIST level gets a counter key behind its
// sort keys (hidden for PRINT), and a level without sort keys a counter key in front of all
// keys. Answers false when the request is refused.
bool RequestParse::addVerbLevelKeys()
{
    const int16_t n = levels();
    for (int32_t i = 1; i <= n; ++i) {
        const int16_t kind = holdblk_.verbKind(i);
        if (kind == 1 || kind == 2) {
            const int32_t count = brkblk_.sortKeyCount() + 1;
            if (count > BRKBLK::kMaxSortKeys) {
                fail(msg::kTooManySortFields);
                return false;
            }
            const int32_t counter = defineCounter(kCounterName);
            if (failed())
                return false;
            brkblk_.setSortKeyCount(count);
            brkblk_.setKeyField(count, static_cast<int16_t>(counter));
            brkblk_.setKeyOrder(count, kind == 1 ? 0 : kKeyHidden);
            int16_t levelCount = static_cast<int16_t>(brkblk_.verbSortCount(i) + 1);
            if (levelCount < count && state_.verbSeen)
                ++levelCount;
            brkblk_.setVerbSortCount(i, levelCount);
            if (i != n) {
                fail(msg::kListNotLast);
                return false;
            }
        }
        const int16_t levelCount = brkblk_.verbSortCount(i);
        const int16_t previous = i > 1 ? brkblk_.verbSortCount(i - 1) : 0;
        if (i > 1 && previous != 0 && levelCount < previous) {
            fail(msg::kFewerSortKeys);
            return false;
        }
        if (levelCount == 0) {
            brkblk_.setVerbSortCount(i, 1);
            if (!insertCounterKey())
                return false;
        }
    }
    return true;
}

// A counter key in front of all keys; the levels that count keys move with them.
bool RequestParse::insertCounterKey()
{
    const int32_t count = brkblk_.sortKeyCount();
    if (count + 1 > BRKBLK::kMaxSortKeys) {
        fail(msg::kTooManySortFields);
        return false;
    }
    const int32_t counter = defineCounter(kCounterName);
    if (failed())
        return false;
    for (int32_t k = count; k >= 1; --k) {
        brkblk_.setKeyField(k + 1, brkblk_.keyField(k));
        brkblk_.setKeyOrder(k + 1, brkblk_.keyOrder(k));
        brkblk_.setKeyInPosition(k + 1, brkblk_.keyInPosition(k));
    }
    brkblk_.setKeyField(1, static_cast<int16_t>(counter));
    brkblk_.setKeyOrder(1, kKeyCounter);
    brkblk_.setKeyInPosition(1, 0);
    brkblk_.setSortKeyCount(count + 1);

    if (brkblk_.subTotalLevel() != 0)
        brkblk_.setSubTotalLevel(brkblk_.subTotalLevel() + 1);
    if (brkblk_.summarizeLevel() != 0)
        brkblk_.setSummarizeLevel(brkblk_.summarizeLevel() + 1);
    // The deepest SUBHEAD and SUBFOOT levels move once with their entries, however many
    // entries there are: each entry's key moved by one place.
    bool headMoved = false;
    bool footMoved = false;
    for (int32_t e = 1; e <= brkblk_.subheadCount(); ++e) {
        auto entry = brkblk_.subheadEntry(e);
        const int16_t level = entry.level();
        if (level > 0 && level != kEveryLine) {
            entry.setLevel(static_cast<int16_t>(level + 1));
            headMoved = true;
        } else if (level < 0 && level != -kEveryLine) {
            entry.setLevel(static_cast<int16_t>(level - 1));
            footMoved = true;
        }
    }
    if (headMoved)
        brkblk_.setDeepestSubhead(static_cast<int16_t>(brkblk_.deepestSubhead() + 1));
    if (footMoved)
        brkblk_.setDeepestSubfoot(static_cast<int16_t>(brkblk_.deepestSubfoot() + 1));
    for (int32_t e = 1; e <= brkblk_.recapCount(); ++e) {
        auto entry = brkblk_.recapEntry(e);
        entry.setLevel(static_cast<int16_t>(entry.level() + 1));
    }
    if (brkblk_.computeLevel() != 0)
        brkblk_.setComputeLevel(brkblk_.computeLevel() + 1);
    return true;
}

// The screening texts that the database keeps for its segments: those of segments the request
// uses, and those under "SYSTEM  ", are parsed as IF tests of the request.
void RequestParse::applyScreeningTexts()
{
    auto segtab = blockOf<SEGTAB>(slots_);
    const auto used = segtab.usedSegments();
    std::fill(used.begin(), used.end(), std::byte{0});
    const int32_t fields = std::min(fldtab_.fieldCount(), FLDTAB::kMaxFields);
    for (int32_t f = 1; f <= fields; ++f)
        if (retsta_.fieldReferenced(f))
            segtab.setSegmentUsed(fldtab_.field(f).segment(), true);
    for (int32_t s = std::min(segtab.segmentCount(), SEGTAB::kMaxSegments); s >= 1; --s)
        if (segtab.segmentUsed(s) && segtab.segment(s).parent() >= 1)
            segtab.setSegmentUsed(segtab.segment(s).parent(), true);

    constexpr int32_t kTextStart = FLTBLK::TextRecord::kTextAt;
    PoolOffset offset = blockOf<FLTBLK>(slots_).firstRecord();
    for (;;) {
        const std::byte* head = rtPoolPlace(offset, 4);
        const int32_t length = head ? loadLittle<int32_t>(head) : 0;
        // A record too short to hold its segment name ends the list as its end mark does.
        if (length < kTextStart)
            return;
        std::byte* record = rtPoolPlace(offset, length);
        if (!record)
            return;
        const std::string_view name = FLTBLK::TextRecord{record}.segmentName();
        const int32_t segment = rtSegmentFind(win::trimTrailingSpaces(name));
        const bool applies = segment > 0 ? segtab.segmentUsed(segment) : name == "SYSTEM  ";
        if (applies) {
            const int32_t storedTexts = setpar_.storedTextsParse();
            const int32_t kept = fldtab_.keptComputedCount();
            const int32_t endState = reqsts_.endState();
            setpar_.setStoredTextsParse(1);
            const auto textLength = std::min(length - kTextStart, REQSTS::kLineAreaLength);
            reqsts_.setLineText(
                std::string_view(reinterpret_cast<const char*>(record + kTextStart), static_cast<size_t>(textLength)));
            reqsts_.setUnreadCount(textLength);
            reqsts_.setReadPosition(0);
            fldtab_.setKeptComputedCount(0);
            reqsts_.setEndState(0);
            parsers_.IFTEST();
            setpar_.setStoredTextsParse(storedTexts);
            fldtab_.setKeptComputedCount(kept);
            reqsts_.setEndState(endState);
            if (failed())
                return;
        }
        offset += length;
    }
}

Next RequestParse::phraseFailed()
{
    if (reqsts_.endState() != REQSTS::kEndAfterParse)
        fail(msg::kIncomplete);
    return Next::tail;
}

void RequestParse::tail()
{
    if (!failed() && setpar_.limitForce() == 1) {
        auto retcnt = blockOf<RETCNT>(slots_);
        const auto forced = [](int32_t limit) { return limit <= 0 || limit > 100 ? 100 : limit; };
        retcnt.setReadLimit(forced(retcnt.readLimit()));
        retcnt.setRecordLimit(forced(retcnt.recordLimit()));
    }
    if (setpar_.allSetting() == 2) {
        const auto all = retsta_.allSegments();
        std::fill(all.begin(), all.end(), std::byte{0xFF});
    }
}

}  // namespace

void compileRequest(const EngSlotTable& slots, const PhraseParsers& parsers, DispatcherState& state)
{
    RequestParse(slots, parsers, state).run();
}

}  // namespace zolva::engine::table
