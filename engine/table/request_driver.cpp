// The TABLE request driver: takes one request through parse, set-up, sort and output, repeats
// the phases for further passes and FILE parts, and reports the counts.
#include "engine/table/request_driver.h"

#include <algorithm>
#include <string>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/brksts.h"
#include "engine/blocks/dscnot.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/fltblk.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/scratch_blocks.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/smlbuf.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/winenv.h"
#include "engine/blocks/work_pool.h"
#include "engine/table/for_statements.h"
#include "platform/engine/dummy_hot.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_format.h"
#include "platform/engine/root_memory.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/wlib.h"

namespace zolva::engine::table {
namespace {

constexpr std::string_view kStatusBar = "SHELL STATBAR ";
// The status bar is cleared with blanks: 60 characters with the command.
constexpr size_t kStatusClearLength = 60;
constexpr size_t kStatusLineLength = 160;
constexpr size_t kCountLineLength = 160;
constexpr int32_t kWideReport = 80;

enum class OutputKind : int16_t {
    screen = 1,
    printer = 2,
    file = 16,  // file output, and on entry the re-output of the last report
    graph = 25,
    passes = 32,
};

enum class Next {
    parse,         // the parse and the phases up to the sort (steps 6-19)
    counts,        // the counts of a single pass (steps 20-23)
    checkError,    // leave on error (step 24)
    output,        // viewer, notices and the output pass (steps 25-32)
    printerClose,  // the printer-style close (step 33)
    nextFilePart,  // step 34
    release,       // end of the call: releases and restores (steps 35-37)
    notice,        // database notice and the last restores (steps 39-40)
};

std::span<char> asChars(std::span<std::byte> bytes)
{
    return {reinterpret_cast<char*>(bytes.data()), bytes.size()};
}

class RequestRun {
public:
    RequestRun(const EngSlotTable& slots, const DriverPhases& phases, DriverState& state)
        : slots_(slots),
          phases_(phases),
          state_(state),
          reqsts_(blockOf<REQSTS>(slots)),
          outknd_(blockOf<OUTKND>(slots)),
          holdblk_(blockOf<HOLDBLK>(slots)),
          matblk_(blockOf<MATBLK>(slots)),
          pagcnt_(blockOf<PAGCNT>(slots)),
          lvlblk_(blockOf<LVLBLK>(slots)),
          acrblk_(blockOf<ACRBLK>(slots)),
          fldtab_(blockOf<FLDTAB>(slots)),
          setpar_(blockOf<SETPAR>(slots)),
          setopt_(blockOf<SETOPT>(slots)),
          retcnt_(blockOf<RETCNT>(slots)),
          tstblk_(blockOf<TSTBLK>(slots)),
          winenv_(blockOf<WINENV>(slots)),
          ssPage_(blockOf<SSPAGEBLOCK>(slots)),
          fltblk_(blockOf<FLTBLK>(slots))
    {
    }

    void run();

private:
    // Steps of the call.
    void databaseMessage();
    void clearForCall();
    Next parsePass();
    Next multiPassStep(int16_t pass);
    Next singlePassCounts();
    Next reportCounts();
    Next outputPass();
    Next printPass();
    Next holdPass();
    void printerClose();
    Next nextFilePart();
    void releaseAndRestore();
    void sendDatabaseNotice();
    void finish();

    // Helpers of the steps.
    void takeOutputMarkers(bool take);
    void keepFieldSegments();
    void restoreFieldSegments();
    void restoreSettings();
    bool enoughPlotItems() const;
    int16_t advancePassCounter();
    void releaseBlockMap(int16_t pass);
    std::string_view loadCountFormat(int32_t number, int32_t firstCharacter, bool blankFirst);
    void sendStatus(std::string_view format, std::span<const FormatValue> values);
    std::string_view databaseName() const;

    bool failed() const { return reqsts_.errorByte() != 0; }
    void fail(int32_t message)
    {
        reqsts_.setMessageNumber(message);
        rtMessage(message);
        reqsts_.setErrorByte(1);
    }
    int16_t kind() const { return outknd_.outputKind(); }
    bool kindIs(OutputKind k) const { return kind() == static_cast<int16_t>(k); }
    bool quiet() const { return setpar_.quiet() != 0; }
    bool styleActive() const { return ssPage_.active() != 0; }
    // A styled report on the screen writes no terminal lines.
    bool styledScreen() const
    {
        return styleActive() && setopt_.styledScreenWord() != 0 && winenv_.styledScreenWord() != 0;
    }
    bool screeningTextsInForce() const { return fltblk_.textsActive() != 0 && fltblk_.textsStored() != 0; }
    bool skipSort() const { return holdblk_.skipSortFlag() == 1; }
    // A FOR report with DATA rows has lines to print when no record matched.
    bool forDataRows() const { return acrblk_.forColumn() != 0 && acrblk_.dataAreaLength() > 0; }
    std::array<FormatValue, 2> recordsAndLines() const { return {retcnt_.recordsRetrieved(), retcnt_.reportLines()}; }
    std::array<FormatValue, 2> secondCounts() const { return {retcnt_.secondRecords(), retcnt_.secondLines()}; }
    bool hasSecondCounts() const { return retcnt_.secondRecords() != 0 || retcnt_.secondLines() != 0; }

    const EngSlotTable& slots_;
    const DriverPhases& phases_;
    DriverState& state_;
    REQSTS reqsts_;
    OUTKND outknd_;
    HOLDBLK holdblk_;
    MATBLK matblk_;
    PAGCNT pagcnt_;
    LVLBLK lvlblk_;
    ACRBLK acrblk_;
    FLDTAB fldtab_;
    SETPAR setpar_;
    SETOPT setopt_;
    RETCNT retcnt_;
    TSTBLK tstblk_;
    WINENV winenv_;
    SSPAGEBLOCK ssPage_;
    FLTBLK fltblk_;
};

void RequestRun::run()
{
    phases_.ssSavePageSetup();
    state_.savedSetpar24 = static_cast<int16_t>(setpar_.driverKeptSecond());
    state_.savedSetpar12 = static_cast<int16_t>(setpar_.driverKeptFirst());
    databaseMessage();
    clearForCall();

    Next next = Next::parse;
    if (kindIs(OutputKind::file)) {
        // A re-output writes the last report again: no parse, no retrieval, no sort. After a
        // report without records there is nothing to write.
        if (state_.lastRecordCount == 0 && setopt_.reportWithoutRecords() == 0) {
            phases_.ssRestorePageSetup();
            return;
        }
        takeOutputMarkers(true);
        phases_.ssSelectStyledMode();
        // A style that cannot be written ends the call before the columns are set up.
        if (!failed())
            phases_.FORSET();
        next = Next::checkError;
    } else {
        matblk_.clearKeepingBlocks(MATBLK::kSize);
        // The last report goes with the matrix: until this request's retrieval ends there is
        // none to write again.
        state_.lastRecordCount = 0;
        if (kindIs(OutputKind::printer))
            holdblk_.setSkipSortFlag(1);
    }

    for (;;) {
        switch (next) {
            case Next::parse:
                next = parsePass();
                break;
            case Next::counts:
                next = singlePassCounts();
                break;
            case Next::checkError:
                next = failed() ? Next::release : Next::output;
                break;
            case Next::output:
                next = outputPass();
                break;
            case Next::printerClose:
                printerClose();
                next = Next::nextFilePart;
                break;
            case Next::nextFilePart:
                next = nextFilePart();
                break;
            case Next::release:
                releaseAndRestore();
                next = Next::notice;
                break;
            case Next::notice:
                sendDatabaseNotice();
                finish();
                return;
        }
    }
}

void RequestRun::databaseMessage()
{
    if (!kindIs(OutputKind::screen) && !kindIs(OutputKind::printer))
        return;
    const std::string_view name = databaseName();
    if (name.empty() || rtSessionQuery() != 1 || quiet() || setopt_.outputMode() != 0)
        return;
    if (rtUseQuery(name) == 1)
        rtMessage(msg::kDatabaseInUse);
}

void RequestRun::clearForCall()
{
    blockOf<SMLBUF>(slots_).setDriverWord(0);
    reqsts_.setErrorByte(0);
    lvlblk_.setSavedSetparSize(0);
    pagcnt_.setLongFormatSize(0);
    pagcnt_.setHeldFormatMarker(0);
    blockOf<RequestWordBlock>(slots_).setRequestWord(0);
    holdblk_.setZolvaLoadFlag(0);
    holdblk_.setSharedSortKeys(0);
    holdblk_.setSkipSortFlag(0);
    state_.endState = 0;
    tstblk_.clearPairs();
}

Next RequestRun::parsePass()
{
    phases_.REQCTL();
    takeOutputMarkers(kindIs(OutputKind::screen));
    phases_.ssSelectStyledMode();
    keepFieldSegments();
    state_.endState = reqsts_.endState();
    if (failed() || state_.endState == REQSTS::kEndAfterParse)
        return Next::release;
    if (kindIs(OutputKind::graph) && !enoughPlotItems()) {
        fail(msg::kTooFewPlotItems);
        return Next::release;
    }
    if (kindIs(OutputKind::passes) && matblk_.passCounter() == 0)
        holdblk_.setHoldFormatCode(1);
    const int16_t pass = advancePassCounter();
    // MORE PASS ends a pass of a multi-pass request only: elsewhere the words after it would
    // be dropped unread.
    if (pass == 0 && state_.endState == REQSTS::kPassFollows) {
        fail(msg::kPassWithoutMultiPass);
        return Next::release;
    }
    releaseBlockMap(pass);

    if (acrblk_.acrossLevels() == 0 && pass == 0) {
        phases_.FORSET();
        if (failed())
            return Next::release;
    }
    retcnt_.setConstantOne(0);
    retcnt_.setRecordsRetrieved(0);
    retcnt_.setReportLines(0);
    retcnt_.setSecondRecords(0);
    retcnt_.setSecondLines(0);
    tstblk_.zeroBytes(0, TSTBLK::kClearedBeforeSetup);
    phases_.SETSRT();
    if (failed())
        return Next::release;
    // A request without sort goes straight to its output: no matrix, no count messages.
    if (skipSort())
        return Next::output;
    phases_.GOSORT();
    if (failed())
        return Next::release;
    if (pass != 0)
        return multiPassStep(pass);
    return Next::counts;
}

Next RequestRun::multiPassStep(int16_t pass)
{
    if (!quiet()) {
        const auto values = recordsAndLines();
        rtFormatPut(loadCountFormat(msg::kPassCounts, 16, false), values, asChars(reqsts_.lineArea()));
        if (screeningTextsInForce())
            rtInform(msg::kScreeningTexts);
    }
    phases_.DMINIT();
    if (failed())
        return Next::release;
    retcnt_.setReportLines(retcnt_.joinedMatrixLines());
    retcnt_.setJoinedMatrixWord(0);
    retcnt_.setJoinedMatrixLines(0);
    if (!quiet() && pass != 1) {
        const std::array<FormatValue, 1> lines{retcnt_.reportLines()};
        rtFormatPut(loadCountFormat(msg::kMatrixLines, 16, false), lines, asChars(reqsts_.lineArea()));
    }

    if (pass < 1) {
        // The last pass: the report is set up and written once, from the joined matrix.
        matblk_.setPassCounter(0);
        state_.lastRecordCount = retcnt_.recordsRetrieved();
        if (holdblk_.holdFormatCode() == 1)
            holdblk_.setHoldFormatCode(0);
        if (kindIs(OutputKind::passes))
            holdblk_.setHoldFormatCode(2);
        phases_.FORSET();
        return Next::checkError;
    }

    if (!quiet() && setpar_.storedTextsParse() == 0) {
        rtBlankLine();
        rtInform(msg::kNextPass);
    }
    reqsts_.setUnreadCount(0);
    reqsts_.setReadPosition(0);
    wlRunNamed("FILRET  ");
    if (failed())
        return Next::release;
    if (lvlblk_.commandStepAfterPass() == 1) {
        const int32_t position = reqsts_.readPosition();
        const int32_t unread = reqsts_.unreadCount();
        wlRunNamed("COMCTL  ");
        if (failed())
            return Next::release;
        reqsts_.setReadPosition(position);
        reqsts_.setUnreadCount(unread);
    }
    return Next::parse;
}

Next RequestRun::singlePassCounts()
{
    // Quiet and graph runs write no counts, but a re-output after them writes this report.
    state_.lastRecordCount = retcnt_.recordsRetrieved();
    if (acrblk_.acrossLevels() > 0) {
        phases_.FORSET();
        if (failed())
            return Next::release;
        if (kindIs(OutputKind::file))
            return Next::checkError;
    }

    if (kindIs(OutputKind::graph)) {
        if (acrblk_.acrossLevels() > 0)
            retcnt_.setReportLines(acrblk_.valueCombinations());
        if (quiet())
            return Next::checkError;
        const std::string_view format = loadCountFormat(msg::kGraphCounts, 17, false);
        const auto values = recordsAndLines();
        const auto line = asChars(reqsts_.graphCountsLine());
        const FormatResult made = rtFormat(format, values, line);
        if (!styledScreen()) {
            rtBlankLine();
            rtPutText(std::string_view(line.data(), static_cast<size_t>(std::max(made.length, 0))));
        }
        sendStatus(format, values);
    } else {
        if (quiet())
            return Next::checkError;
        const Next next = reportCounts();
        if (next != Next::counts)
            return next;
    }

    if (blockOf<RETSTA>(slots_).totalTestChain() != 0)
        rtInform(msg::kTotalTestsApplied);
    if (!styledScreen())
        rtBlankLine();
    return Next::checkError;
}

// The record and line counts of a report, on the terminal and in the shell's status bar.
// Answers Next::counts to go on with the notices, or where the call goes instead.
Next RequestRun::reportCounts()
{
    std::string_view format = loadCountFormat(msg::kReportCounts, 15, true);
    std::array<FormatValue, 3> values{retcnt_.recordsRetrieved(), retcnt_.reportLines(), 0};
    size_t valueCount = 2;
    const int32_t width = setpar_.reportWidth();
    const int32_t keptThird = retcnt_.thirdCount();
    if (width > kWideReport) {
        // A wide report also shows its width: the tail of 10224 takes the place of the closing
        // parenthesis of 33068.
        retcnt_.setThirdCount(width);
        values[2] = width;
        valueCount = 3;
        const auto tail = asChars(reqsts_.lineArea()).first(state_.messageBuffer.size());
        const int32_t tailLength = rtMessageText(msg::kWidthTail, tail, 1);
        auto& buffer = state_.messageBuffer;
        for (int32_t from = 17, to = 66; from <= tailLength && to <= static_cast<int32_t>(buffer.size()); ++from, ++to)
            buffer[static_cast<size_t>(to - 1)] = tail[static_cast<size_t>(from - 1)];
    }
    const std::span<const FormatValue> shown(values.data(), valueCount);
    if (!styledScreen()) {
        std::array<char, kCountLineLength> line;
        line.fill(' ');
        rtFormatPut(format, shown, line);
    }
    sendStatus(format, shown);

    if (hasSecondCounts()) {
        format = loadCountFormat(msg::kSecondCounts, 15, true);
        const auto second = secondCounts();
        if (!styledScreen()) {
            const auto line = asChars(reqsts_.lineArea()).first(kWideReport);
            std::fill(line.begin(), line.end(), ' ');
            rtFormatPut(format, second, line);
        }
        sendStatus(format, second);
    }
    // The width is put back before the no-report test too, so that RETCNT's third count never keeps it.
    if (valueCount == 3)
        retcnt_.setThirdCount(keptThird);

    state_.lastRecordCount = retcnt_.recordsRetrieved();
    // A held file is written without records too: its format's empty file replaces a stale one.
    const int16_t held = holdblk_.holdFormatCode();
    const bool heldFile = held > 1 && held != 10 && held != 110 && held < 600;
    if (state_.lastRecordCount == 0 && setopt_.reportWithoutRecords() == 0 && !heldFile && !forDataRows())
        return Next::nextFilePart;
    if (screeningTextsInForce())
        rtInform(msg::kScreeningTexts);
    return Next::counts;
}

Next RequestRun::outputPass()
{
    runViewerStep(slots_, state_, true);
    if (setpar_.endNoticeWord() != 0 && setpar_.pageLength() != 1 && holdblk_.holdFormatCode() <= 0 && !styleActive() &&
        !kindIs(OutputKind::graph) && setopt_.outputMode() == 0 && setopt_.viewerMode() == -1)
        rtInform(msg::kReportFollows);
    if (styleActive() && ssPage_.psHoldPending() != 0)
        rtPutText("  HOLDING... FORMAT POSTSCRIPT");
    // A graph gives back its pool pieces and settings like any request: no caller takes them
    // (they leaked from one graph request to the next).
    if (kindIs(OutputKind::graph) && holdblk_.holdFormatCode() == 28)
        return Next::release;

    if (winenv_.rtfMarker() != 0) {
        rtPutText("  HOLDING... FORMAT RTF");
        if (winenv_.environmentCode() == WINENV::kMessageBoxes)
            phases_.messageBox("HOLDING...", "RTF FILE");
    }
    if (winenv_.clipboardMarker() != 0) {
        rtPutText("  HOLDING... FORMAT WINDOWS CLIPBOARD");
        if (winenv_.environmentCode() == WINENV::kMessageBoxes)
            phases_.messageBox("HOLDING...", "WINDOWS CLIPBOARD");
    }

    const int16_t code = holdblk_.holdFormatCode();
    if (code > 1 && code != 10 && code != 110)
        return holdPass();
    if (kindIs(OutputKind::graph))
        return Next::release;
    if (code == 110)
        return holdPass();
    return printPass();
}

Next RequestRun::printPass()
{
    const bool backToScreen = setopt_.outputMode() == 3 && kindIs(OutputKind::file);
    phases_.TABPRT();
    if (backToScreen)
        outknd_.setOutputKind(static_cast<int16_t>(skipSort() ? OutputKind::printer : OutputKind::screen));
    if (failed())
        return Next::release;
    if (skipSort())
        return Next::printerClose;
    if ((!quiet() || (setpar_.pageLength() != 1 && setpar_.endNoticeWord() == 0)) && setopt_.outputMode() == 0 &&
        setpar_.noTrailingLines() == 0) {
        rtBlankLine();
        rtBlankLine();
    }
    return Next::nextFilePart;
}

Next RequestRun::holdPass()
{
    phases_.TABACT();
    if (failed())
        return Next::release;
    if (!quiet()) {
        std::string clear(kStatusBar);
        clear.resize(kStatusClearLength, ' ');
        wlShellText(clear);
    }
    return skipSort() ? Next::printerClose : Next::nextFilePart;
}

void RequestRun::printerClose()
{
    if (quiet() && setpar_.pageLength() == 1)
        return;
    rtPutText("1 ");
    const bool show = !styleActive() && !quiet();
    std::string_view format = loadCountFormat(msg::kReportCounts, 15, true);
    if (show) {
        auto& line = state_.closeLine;
        line.fill(' ');
        rtFormatPut(format, recordsAndLines(), line);
    }
    if (hasSecondCounts()) {
        format = loadCountFormat(msg::kSecondCounts, 15, true);
        if (show) {
            const auto line = asChars(reqsts_.lineArea()).first(kWideReport);
            std::fill(line.begin(), line.end(), ' ');
            rtFormatPut(format, secondCounts(), line);
        }
    }
    if (!quiet() && screeningTextsInForce())
        rtInform(msg::kScreeningTexts);
    rtPutText("0 ");
}

Next RequestRun::nextFilePart()
{
    if (state_.endState != REQSTS::kFilePartFollows || setopt_.outputMode() != 0)
        return Next::release;

    // The next part starts with its FILE phrase in the request line.
    const auto line = asChars(reqsts_.lineArea()).first(REQSTS::kCardLength);
    std::fill(line.begin(), line.end(), ' ');
    constexpr std::string_view kFileWord = "FILE ";
    std::copy(kFileWord.begin(), kFileWord.end(), line.begin());
    constexpr size_t kNameAt = REQSTS::kNextFileNameAt;
    const std::string_view fileName = fldtab_.fileName();
    std::copy(fileName.begin(), fileName.end(), line.begin() + kNameAt);
    if (const int16_t suffix = setpar_.filePartSuffix(); suffix != 0) {
        const auto name = std::as_bytes(line.subspan(kNameAt, 9));
        const size_t used = static_cast<size_t>(rtUsedLength(9, name));
        line[kNameAt + used] = '.';
        rtFieldName2(suffix, line.subspan(kNameAt + used + 1));
    }

    reqsts_.setUnreadCount(0);
    reqsts_.setReadPosition(0);
    fldtab_.setFieldCount(fldtab_.sourceFieldCount() + fldtab_.keptComputedCount());
    lvlblk_.setDepth(lvlblk_.baseCount());
    phases_.releasePartSymbols();
    lvlblk_.setFirstAcrossComputeLink(0);
    state_.endState = 0;
    auto usetab = blockOf<USETAB>(slots_);
    if (usetab.searchEnd() > 0)
        usetab.setPartCount(usetab.searchEnd());
    retcnt_.setReadLimit(0);
    retcnt_.setRecordLimit(0);
    blockOf<BRKSTS>(slots_).setFilePartWord(0);
    return Next::parse;
}

void RequestRun::releaseAndRestore()
{
    if (pagcnt_.longFormatSize() != 0)
        rtPoolFree(pagcnt_.longFormatSize(), pagcnt_.longFormatOffset());
    if (pagcnt_.heldFormatMarker() != 0)
        rtPoolFree(pagcnt_.heldFormatSize(), pagcnt_.heldFormatOffset());
    releaseFarMap(matblk_);
    pagcnt_.setHeldFormatMarker(0);
    pagcnt_.setLongFormatSize(0);
    if (phases_.endRequestFiles)
        phases_.endRequestFiles();
    restoreFieldSegments();
    restoreSettings();
}

void RequestRun::sendDatabaseNotice()
{
    const std::string_view name = databaseName();
    if (name.empty())
        return;
    auto& notice = state_.notice;
    std::fill(notice.begin(), notice.end(), std::byte{0});
    const DSCNOT view{notice.data()};
    const auto database = view.databaseName();
    std::transform(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min(name.size(), database.size())),
                   database.begin(), [](char c) { return static_cast<std::byte>(c); });
    MYNAME(std::span<char, 9>(reinterpret_cast<char*>(view.procedureName().data()), 9));
    ZOLSEN(2, "DSCN", notice);
}

void RequestRun::finish()
{
    removeRowWorkFile();
    setpar_.setDriverKeptSecond(state_.savedSetpar24);
    setpar_.setDriverKeptFirst(state_.savedSetpar12);
    if (!failed() &&
        (state_.lastRecordCount != 0 || setopt_.reportWithoutRecords() != 0 || skipSort() || forDataRows()))
        runViewerStep(slots_, state_, false);
    phases_.ssRestorePageSetup();
}

// HOLD format codes 600 and 601 are not written by an output pass: they become markers for
// the RTF file and the clipboard, and the report is printed.
void RequestRun::takeOutputMarkers(bool take)
{
    winenv_.setRtfMarker(0);
    winenv_.setClipboardMarker(0);
    if (!take)
        return;
    if (holdblk_.holdFormatCode() == 600) {
        holdblk_.setHoldFormatCode(0);
        winenv_.setRtfMarker(1);
    } else if (holdblk_.holdFormatCode() == 601) {
        holdblk_.setHoldFormatCode(0);
        winenv_.setClipboardMarker(1);
    }
}

// With the keep-field flag, the fields' segment words are kept aside in the work pool and
// set to 1 for the request.
void RequestRun::keepFieldSegments()
{
    if (setopt_.keepFieldFlag() != 1)
        return;
    // A further pass or FILE part keeps them again. Its parse has laid the field table out
    // afresh from its master, so the words there are the originals: the piece kept before is
    // only released (written back, it would give this part's fields the last part's words).
    if (setopt_.keptFieldSize() > 0) {
        rtPoolFree(setopt_.keptFieldSize(), setopt_.keptFieldOffset());
        setopt_.setKeptFieldSize(0);
    }
    const int32_t fields = std::min(fldtab_.fieldCount(), FLDTAB::kMaxFields);
    if (fields <= 0)
        return;
    const int32_t size = 2 * fields;
    PoolOffset offset = 0;
    std::byte* place = rtPoolTake(size, offset);
    if (place == nullptr) {
        // Without room the words stay as they are: setting them to 1 would lose them.
        fail(msg::kNoWorkSpace);
        return;
    }
    setopt_.setKeptFieldSize(size);
    setopt_.setKeptFieldOffset(offset);
    for (int32_t f = 1; f <= fields; ++f) {
        auto field = fldtab_.field(f);
        storeLittle<int16_t>(place + 2 * (f - 1), field.segment());
        field.setSegment(1);
    }
}

// Puts the kept segment words back and releases their piece. It runs whenever a piece is
// held, even when the flag was changed during the request, so that no piece is left behind.
void RequestRun::restoreFieldSegments()
{
    const int32_t size = setopt_.keptFieldSize();
    if (size <= 0)
        return;
    const PoolOffset offset = setopt_.keptFieldOffset();
    if (const std::byte* place = rtPoolPlace(offset, size)) {
        for (int32_t f = 1; f <= size / 2; ++f)
            fldtab_.field(f).setSegment(loadLittle<int16_t>(place + 2 * (f - 1)));
    }
    rtPoolFree(size, offset);
    setopt_.setKeptFieldSize(0);
}

// The settings saved by the request's first ON TABLE SET go back, except the words that
// belong to the run rather than to the request.
void RequestRun::restoreSettings()
{
    const int32_t setparSize = lvlblk_.savedSetparSize();
    if (setparSize == 0)
        return;
    const auto copyBack = [](std::span<std::byte> target, PoolOffset offset, int32_t size) {
        const int32_t length = std::min<int32_t>(size, static_cast<int32_t>(target.size()));
        if (length <= 0)
            return;
        if (const std::byte* saved = rtPoolPlace(offset, length))
            std::copy(saved, saved + length, target.begin());
    };

    const int32_t storedTexts = setpar_.storedTextsParse();
    const int32_t width80 = setpar_.textWidth80();
    const int32_t keptWord = setpar_.restoreKeptWord();
    copyBack(setpar_.bytes(0, SETPAR::kSize), lvlblk_.savedSetparOffset(), setparSize);
    setpar_.setStoredTextsParse(storedTexts);
    setpar_.setTextWidth80(width80);
    setpar_.setRestoreKeptWord(keptWord);
    if (setparSize > 0)
        rtPoolFree(setparSize, lvlblk_.savedSetparOffset());

    const int32_t setoptSize = lvlblk_.savedSetoptSize();
    if (setoptSize > 0) {
        const int16_t outputMode = setopt_.outputMode();
        std::array<int16_t, 4> kept{};
        for (int32_t i = 1; i <= 4; ++i)
            kept[static_cast<size_t>(i - 1)] = setopt_.restoreKeptWord(i);
        const int16_t keptLast = setopt_.restoreKeptLast();
        copyBack(setopt_.bytes(0, SETOPT::kSize), lvlblk_.savedSetoptOffset(), setoptSize);
        setopt_.setOutputMode(outputMode);
        for (int32_t i = 1; i <= 4; ++i)
            setopt_.setRestoreKeptWord(i, kept[static_cast<size_t>(i - 1)]);
        setopt_.setRestoreKeptLast(keptLast);
        rtPoolFree(setoptSize, lvlblk_.savedSetoptOffset());
    }
    // Both pieces are free now: no size may point at them any more.
    lvlblk_.setSavedSetparSize(0);
    lvlblk_.setSavedSetoptSize(0);
}

// A graph needs two plottable items: a verb level that is not of kind 2, the sort keys and the
// ACROSS levels count.
bool RequestRun::enoughPlotItems() const
{
    int32_t verbItem = 0;
    for (int32_t v = 1; v <= holdblk_.verbLevelCount(); ++v)
        if (holdblk_.verbKind(v) != 2)
            verbItem = 1;
    return verbItem + blockOf<BRKBLK>(slots_).sortKeyCount() + acrblk_.acrossLevels() >= 2;
}

// The pass counter: 0 single pass, 1 the first pass of a multi-pass request, 2, 3 ... the
// further passes, negative the last one. A request becomes multi-pass when its parse leaves the
// HOLD format code 1 and stops at a pass boundary (end state 0).
int16_t RequestRun::advancePassCounter()
{
    int16_t pass = matblk_.passCounter();
    if (pass != 0) {
        ++pass;
    } else {
        if (holdblk_.holdFormatCode() == 1)
            pass = 1;
        if (pass == 1 && state_.endState == REQSTS::kRequestEnded)
            pass = 0;
        if (pass == 0 && holdblk_.holdFormatCode() == 1)
            holdblk_.setHoldFormatCode(0);
    }
    if (pass > 1 && state_.endState == REQSTS::kRequestEnded)
        pass = static_cast<int16_t>(-pass);
    matblk_.setPassCounter(pass);
    return pass;
}

// A single pass or the first pass starts with an empty matrix state and no far block map.
void RequestRun::releaseBlockMap(int16_t pass)
{
    if (pass != 0 && pass != 1)
        return;
    releaseFarMap(matblk_);
    matblk_.clearKeepingBlocks(628);
}

// Loads a count message into the driver's buffer and answers its FORMAT text, which begins at
// firstCharacter; blankFirst makes that character the blank line control.
std::string_view RequestRun::loadCountFormat(int32_t number, int32_t firstCharacter, bool blankFirst)
{
    auto& buffer = state_.messageBuffer;
    rtMessageText(number, buffer, 1);
    const auto first = static_cast<size_t>(firstCharacter - 1);
    if (blankFirst)
        buffer[first] = ' ';
    return std::string_view(buffer.data() + first, buffer.size() - first);
}

// The same counts for the shell's status bar, without the line-control character.
void RequestRun::sendStatus(std::string_view format, std::span<const FormatValue> values)
{
    std::array<char, kStatusLineLength> line;
    line.fill(' ');
    const FormatResult made = rtFormat(format, values, line);
    std::string text(kStatusBar);
    if (made.length > 1)
        text.append(line.data() + 1, static_cast<size_t>(made.length - 1));
    wlShellText(text);
}

// The database of the current USE entry; empty when there is none (eight blanks, or a name
// never written).
std::string_view RequestRun::databaseName() const
{
    const int16_t entry = static_cast<int16_t>(blockOf<USEIDX>(slots_).currentEntry());
    const std::string_view name = blockOf<USETAB>(slots_).entry(entry).databaseName();
    const bool none = std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\0'; });
    return none ? std::string_view{} : name;
}

}  // namespace

void runTableRequest(const EngSlotTable& slots, const DriverPhases& phases, DriverState& state)
{
    RequestRun(slots, phases, state).run();
}

void runViewerStep(const EngSlotTable& slots, DriverState& state, bool open)
{
    const auto ssPage = blockOf<SSPAGEBLOCK>(slots);
    const int16_t kind = blockOf<OUTKND>(slots).outputKind();
    if (ssPage.active() == 0 || (kind != 1 && kind != 2 && kind != 16) || blockOf<HOLDBLK>(slots).holdFormatCode() != 0)
        return;
    auto setopt = blockOf<SETOPT>(slots);
    if (open) {
        SETSSMODE(1);
        state.savedViewerMode = setopt.viewerMode();
        int16_t mode = setopt.viewerMode();
        LAUNCHHOT(mode);
        setopt.setViewerMode(mode);
    } else {
        setopt.setViewerMode(state.savedViewerMode);
    }
}

}  // namespace zolva::engine::table
