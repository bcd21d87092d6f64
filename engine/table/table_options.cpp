// The options of ON TABLE and ON GRAPH (grand totals, table-level RECAP, table sub-headings and
// sub-footings, settings for this request, held files) and of ON MATCH (the merge rule and
// where its result is held).
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/work_pool.h"
#include "engine/entry_points.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/wlib.h"
#include "platform/qnparse/request_words.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

// Entries of BRKBLK.
constexpr int16_t kMaxRecaps = 7;
constexpr int16_t kMaxSubheads = 9;
constexpr int16_t kTableRecapLevel = 32;
constexpr int16_t kTableSubheadLevel = 33;

// HOLDBLK word 0: the graph's held picture and the codes after which the trailing words end
// the phrase.
constexpr int16_t kGraphHold = 26;
constexpr int16_t kGraphSave = 27;
constexpr int16_t kGraphNamed = 28;
constexpr std::array<int16_t, 4> kClosingHoldCodes{7, 9, 17, 109};

// The SET text: the parameter in characters 1-16, "=" in 17, the value in 25-40, ",$" in 41-42.
constexpr size_t kSetTextLength = 48;
constexpr size_t kSetWordLength = 16;
constexpr size_t kSetValueAt = 24;
constexpr size_t kSetEndAt = 40;
constexpr int32_t kSetReadLength = 80;

// The prefix words of a column-list entry; the index is the prefix-operator code.
const auto& kPrefixes = qnparse::kColumnListPrefixes;
constexpr int32_t kCountPrefix = 9;

// The merge words of ON MATCH, on their first 8 characters; the index is the merge code.
constexpr std::array<std::string_view, 7> kMergeWords{
    "OLD-OR-N", "OLD-AND-", "OLD-NOR-", "OLD-NOT-", "NEW-NOT-", "NEW     ", "OLD     ",
};

// AND, or the beginning of it (A, AN), compared over the word's own length.
bool isAnd(std::string_view word)
{
    constexpr std::string_view kAnd = "AND";
    return !word.empty() && word.size() <= kAnd.size() && kAnd.substr(0, word.size()) == word;
}

class OptionReader {
public:
    OptionReader()
        : reqsts_(blockOf<REQSTS>(ENGSLOTS)),
          holdblk_(blockOf<HOLDBLK>(ENGSLOTS)),
          brkblk_(blockOf<BRKBLK>(ENGSLOTS)),
          hldnam_(blockOf<HLDNAM>(ENGSLOTS))
    {
    }

    void onTable();
    void onMatch();

private:
    // Where reading goes on.
    enum class Step {
        nextOption,       // step 1: read the next option word
        option,           // steps 2-4: the current word is an option word
        trailing,         // step 5: read the word behind an option
        trailingCurrent,  // step 5 with that word already current
        columnList,       // read the next word of a column list
        columnWord,       // the current word is a word of a column list
        done,
    };
    // The reading that a corrected word resumes.
    enum class Resume { option, columnList };

    Step option();
    Step recap();
    Step heldFile(int16_t holdCode, int32_t missingFlag, int16_t kind);
    Step subheading(bool heading);
    Step setParameter(bool parameterCurrent);
    bool saveSettings();
    Step trailing(bool read);
    Step columnList(bool read);
    int32_t findColumn(std::string_view text) const;

    Step syntaxError(int32_t message);
    Step stop()
    {
        reqsts_.setErrorByte(1);
        return Step::done;
    }
    bool failed() const { return reqsts_.errorByte() != 0; }
    bool ended() const { return reqsts_.endState() != 0; }
    std::string_view word() const { return reqsts_.word(); }
    bool wordIs(std::string_view fixed) const { return win::blankPadded(word(), fixed.size()) == fixed; }

    REQSTS reqsts_;
    HOLDBLK holdblk_;
    BRKBLK brkblk_;
    HLDNAM hldnam_;
    bool graph_ = false;
    int32_t lastCode_ = 0;
    // Set by PAGE-BREAK for the table sub-headings and sub-footings of the rest of the phrase.
    bool negativeIndex_ = false;
    // A SET followed by AND: the next word is the next parameter.
    bool setContinues_ = false;
    Resume resume_ = Resume::option;
};

void OptionReader::onTable()
{
    graph_ = wordIs("GRAPH ");
    Step step = Step::nextOption;
    while (step != Step::done) {
        switch (step) {
            case Step::nextOption:
                lastCode_ = 0;
                resume_ = Resume::option;
                rtNextWord();
                step = ended() ? stop() : Step::option;
                break;
            case Step::option:
                step = option();
                break;
            case Step::trailing:
                step = trailing(true);
                break;
            case Step::trailingCurrent:
                step = trailing(false);
                break;
            case Step::columnList:
                step = columnList(true);
                break;
            case Step::columnWord:
                step = columnList(false);
                break;
            case Step::done:
                break;
        }
    }
}

// A syntax error names the current word; in a batch run it stops the phrase, and a corrected
// word would be read again where the error was found.
OptionReader::Step OptionReader::syntaxError(int32_t message)
{
    reqsts_.setMessageNumber(message);
    rtSyntaxMsg(message);
    if (failed() || ended())
        return Step::done;
    return resume_ == Resume::columnList ? Step::columnWord : Step::option;
}

OptionReader::Step OptionReader::option()
{
    // ON GRAPH HOLD and ON GRAPH SAVE hold the graph as a picture; no HOLD options follow.
    if (graph_ && (wordIs("HOLD ") || wordIs("SAVE "))) {
        const bool hold = wordIs("HOLD ");
        hldnam_.setFileType("PIC     ");
        holdblk_.setHoldFormatCode(hold ? kGraphHold : kGraphSave);
        hldnam_.setDdname(hold ? "HOLD    " : "SAVE    ");
        return Step::trailing;
    }
    if (!graph_)
        hldnam_.setFileType("FTM     ");
    if (setContinues_) {
        // A further pair of the SET: SET A B AND C D AND E F sets all three.
        setContinues_ = false;
        lastCode_ = tableWord::kSet;
        return setParameter(true);
    }

    const int32_t code = TABPH(reqsts_.wordLength(), word());
    if (code == 0)
        return syntaxError(msg::kUnknownTableWord);
    lastCode_ = code;
    switch (code) {
        case tableWord::kRecap:
            return recap();
        case tableWord::kColumnTotal:
            holdblk_.setTotalKind(1);
            brkblk_.setTableTotalKind(2);
            return Step::columnList;
        case tableWord::kSummarize:
            holdblk_.setTotalKind(2);
            brkblk_.setTableTotalKind(3);
            return Step::columnList;
        case tableWord::kRowTotal:
            holdblk_.setRowTotalFlag(1);
            return Step::trailing;
        case tableWord::kPageBreak:
            negativeIndex_ = true;
            return Step::trailing;
        case tableWord::kNoTotal:
            brkblk_.setGrandTotalSuppression(1);
            return Step::trailing;
        case tableWord::kSubhead:
        case tableWord::kSubfoot:
            return subheading(code == tableWord::kSubhead);
        case tableWord::kSet:
            return setParameter(false);
        case tableWord::kSave:
            return heldFile(3, 0, 1);
        case tableWord::kSavb:
            return heldFile(4, 0, 2);
        case tableWord::kPcHold:
            return heldFile(29, -1, 3);
        default:
            return heldFile(2, 1, 0);
    }
}

// A table-level RECAP: a COMPUTE/RECAP entry of level 32 with the calculations that follow.
OptionReader::Step OptionReader::recap()
{
    if (brkblk_.recapCount() >= kMaxRecaps) {
        reqsts_.setMessageNumber(msg::kTooManyComputes);
        rtMessage(msg::kTooManyComputes);
        return stop();
    }
    const auto n = static_cast<int16_t>(brkblk_.recapCount() + 1);
    brkblk_.setRecapCount(n);
    brkblk_.setTableTotalKind(1);
    auto entry = brkblk_.recapEntry(n);
    entry.setLevel(kTableRecapLevel);
    entry.setFirst(0);
    entry.setCount(0);
    // The calculations are read from the position behind RECAP.
    reqsts_.setCurrentWord({});
    holdblk_.setTotalKind(static_cast<int16_t>(holdblk_.totalKind() + 3));
    int32_t mode = 6;
    compileComputedFields(mode);
    if (reqsts_.endState() > REQSTS::kRequestEnded || failed())
        return Step::done;
    if (entry.count() == 0) {
        brkblk_.setRecapCount(static_cast<int16_t>(n - 1));
        holdblk_.setTotalKind(static_cast<int16_t>(holdblk_.totalKind() - 3));
        brkblk_.setTableTotalKind(0);
        return syntaxError(msg::kComputeWithoutCalculation);
    }
    // The compiler leaves the word behind the calculations current.
    return Step::trailingCurrent;
}

// HOLD, SAVE, SAVB and PCHOLD: the HOLD options read what follows; the phrase ends with them.
// A missing flag below 0 leaves HLDNAM's missing flag as it is.
OptionReader::Step OptionReader::heldFile(int16_t holdCode, int32_t missingFlag, int16_t kind)
{
    holdblk_.setHoldFormatCode(holdCode);
    if (missingFlag >= 0)
        hldnam_.setMissingFlag(missingFlag);
    // The default HOLD name, which AS replaces.
    hldnam_.setHoldName("ZOL$HOLD");
    const int16_t flag = 1;
    int16_t status = 0;
    HOLPAR(&kind, &flag, &status);
    if (!failed() && !ended())
        rtNextWord();
    return Step::done;
}

// The table sub-heading (level 33) or sub-footing (level -33).
OptionReader::Step OptionReader::subheading(bool heading)
{
    if (brkblk_.subheadCount() >= kMaxSubheads)
        return syntaxError(msg::kTooManySubheads);
    const auto n = static_cast<int16_t>(brkblk_.subheadCount() + 1);
    brkblk_.setSubheadCount(n);
    auto entry = brkblk_.subheadEntry(n);
    entry.setLevel(heading ? kTableSubheadLevel : static_cast<int16_t>(-kTableSubheadLevel));
    entry.setFirst(0);
    entry.setCount(0);
    SUBTXT(entry);
    if (failed())
        return Step::done;
    if (entry.count() == 0) {
        entry.setLevel(0);
        entry.setFirst(0);
        brkblk_.setSubheadCount(static_cast<int16_t>(n - 1));
        rtMessage(msg::kSubheadWithoutText);
    } else {
        const auto index = static_cast<int16_t>(negativeIndex_ ? -n : n);
        if (heading)
            brkblk_.setTableHeadingLines(index);
        else
            brkblk_.setTableFootingEntry(index);
    }
    // The text collector leaves the first word behind the text current.
    return ended() ? Step::done : Step::trailingCurrent;
}

// SET parameter value: the engine's SET command runs on a 48-character text planted in the
// request line, and the settings it changes are put back by the driver after the request.
OptionReader::Step OptionReader::setParameter(bool parameterCurrent)
{
    if (!parameterCurrent) {
        rtNextWord();
        if (ended())
            return Step::done;
    }
    std::string text(kSetTextLength, ' ');
    const std::string_view parameter = word();
    text.replace(0, std::min(parameter.size(), kSetWordLength), parameter.substr(0, kSetWordLength));
    text[kSetWordLength] = '=';
    rtNextWord();
    if (ended())
        return Step::done;
    const std::string_view value = word();
    text.replace(kSetValueAt, std::min(value.size(), kSetWordLength), value.substr(0, kSetWordLength));
    text.replace(kSetEndAt, 2, ",$");

    if (!saveSettings()) {
        // The SET must not run when its settings could not be put back.
        reqsts_.setMessageNumber(msg::kNoWorkSpace);
        rtSyntaxMsg(msg::kNoWorkSpace);
        return stop();
    }
    // The reader's whole state is kept, the whole line with it: a request line is longer than
    // the 128 characters that a fixed save area would hold.
    rtReaderSave();
    reqsts_.setLineText(text);
    reqsts_.setReadPosition(1);
    reqsts_.setUnreadCount(kSetReadLength);
    reqsts_.setMessageNumber(0);
    reqsts_.setCurrentWord({});
    int32_t result = 0;
    wlRunNamed("SETCTL  ", result);
    rtReaderRestore();
    if (failed())
        return Step::done;
    return Step::trailing;
}

// Before the request's first SET, SETPAR and SETOPT are copied to the work pool, where the
// driver finds them through LVLBLK to put them back. False when there is no room.
bool OptionReader::saveSettings()
{
    auto lvlblk = blockOf<LVLBLK>(ENGSLOTS);
    if (lvlblk.savedSetparSize() != 0)
        return true;
    const auto save = [](std::span<const std::byte> block, PoolOffset& offset) {
        const auto size = static_cast<int32_t>(block.size());
        std::byte* place = rtPoolTake(size, offset);
        if (place == nullptr)
            return false;
        std::copy(block.begin(), block.end(), place);
        return true;
    };

    // A SETOPT size left from an earlier request would make the driver copy a piece that is no
    // longer this request's.
    lvlblk.setSavedSetoptSize(0);
    lvlblk.setSavedSetoptOffset(0);
    PoolOffset offset = 0;
    if (!save(blockOf<SETPAR>(ENGSLOTS).bytes(0, SETPAR::kSavedPrefix), offset))
        return false;
    lvlblk.setSavedSetparSize(SETPAR::kSavedPrefix);
    lvlblk.setSavedSetparOffset(offset);
    if (!save(blockOf<SETOPT>(ENGSLOTS).bytes(0, SETOPT::kSavedPrefix), offset))
        return false;
    lvlblk.setSavedSetoptOffset(offset);
    lvlblk.setSavedSetoptSize(SETOPT::kSavedPrefix);
    return true;
}

// Step 5: AND starts another option, AS names the held file of the option before it, any
// other word ends the phrase.
OptionReader::Step OptionReader::trailing(bool read)
{
    if (read) {
        rtNextWord();
        if (ended())
            return Step::done;
    }
    const int16_t holdCode = holdblk_.holdFormatCode();
    if (std::find(kClosingHoldCodes.begin(), kClosingHoldCodes.end(), holdCode) != kClosingHoldCodes.end())
        return Step::done;
    if (wordIs("AND ")) {
        if (lastCode_ == tableWord::kSet)
            setContinues_ = true;
        return Step::nextOption;
    }
    if (!wordIs("AS "))
        return Step::done;

    rtNextWord();
    if (ended())
        return stop();
    const std::string_view name = word();
    switch (lastCode_) {
        case tableWord::kHold:
            hldnam_.setHoldName(name);
            break;
        case tableWord::kSave:
            hldnam_.setSaveName(name);
            break;
        case tableWord::kSavb:
            hldnam_.setSavbName(name);
            break;
        default:
            break;
    }
    if (holdCode == kGraphHold || holdCode == kGraphSave) {
        holdblk_.setHoldFormatCode(kGraphNamed);
        hldnam_.setDdname(name);
    }
    hldnam_.setHoldName(name);
    return Step::trailing;
}

// The display columns that COLUMN-TOTAL and SUMMARIZE total.
OptionReader::Step OptionReader::columnList(bool read)
{
    resume_ = Resume::columnList;
    for (;; read = true) {
        if (read) {
            rtNextWord();
            if (ended())
                return Step::done;
        }
        if (TABPH(reqsts_.wordLength(), word()) != 0) {
            resume_ = Resume::option;
            return Step::option;
        }
        if (isAnd(word()))
            continue;
        if (STAPH() != 0)
            return Step::done;
        const int32_t column = findColumn(word());
        if (column == 0)
            return syntaxError(msg::kWordNotRecognized);
        brkblk_.setTotalColumn(column, true);
        brkblk_.setTotalColumnSwitch(1);
    }
}

// The display column that a column-list word names: the first column showing the field, or,
// for a prefixed word (AVE.UNITS), the first column of that prefix over that field; a count
// column (CNT.) also matches by the name of its count field. 0 when none.
int32_t OptionReader::findColumn(std::string_view text) const
{
    const int32_t columns = std::clamp<int32_t>(holdblk_.dataColumnCount(), 0, HOLDBLK::kMaxColumns);
    const int32_t field = rtFieldLookup(text, 0, 1);
    if (field > 0) {
        for (int32_t c = 1; c <= columns; ++c)
            if (holdblk_.columnField(c) == field)
                return c;
        return 0;
    }
    constexpr size_t kPrefixLength = 4;
    if (text.size() <= kPrefixLength)
        return 0;
    const auto prefix = std::find(kPrefixes.begin(), kPrefixes.end(), text.substr(0, kPrefixLength));
    if (prefix == kPrefixes.end())
        return 0;
    const auto code = static_cast<int16_t>(prefix - kPrefixes.begin() + 1);
    const std::string_view rest = text.substr(kPrefixLength);
    const int32_t restField = rtFieldLookup(rest, 0, 1);
    for (int32_t c = 1; c <= columns; ++c) {
        if (holdblk_.columnOperator(c) != code)
            continue;
        const int16_t shown = holdblk_.columnField(c);
        if (restField > 0 && shown == restField)
            return c;
        if (code == kCountPrefix && shown > 0) {
            std::array<char, 64> name{};
            const int32_t length = std::clamp(rtFieldName(shown, name), 0, static_cast<int32_t>(name.size()));
            if (win::trimTrailingSpaces(std::string_view(name.data(), static_cast<size_t>(length))) == rest)
                return c;
        }
    }
    return 0;
}

void OptionReader::onMatch()
{
    // Every word of the phrase must be there: the end of the request stops it.
    const auto advance = [this]() {
        rtNextWord();
        if (ended())
            stop();
        return !ended();
    };
    for (;;) {
        if (!advance())
            return;
        if (wordIs("HOLD ")) {
            if (!advance())
                return;
            if (wordIs("AS ")) {
                if (!advance())
                    return;
                hldnam_.setHoldName(word());
                if (!advance())
                    return;
            }
            if (wordIs("FORMAT ")) {
                if (!advance())
                    return;
                if (!wordIs("ZOLVA ")) {
                    stop();
                    return;
                }
                // The result is loaded into a database of the own format under the name given;
                // the records go through the default held file.
                holdblk_.setZolvaLoadFlag(1);
                hldnam_.setSavedName(hldnam_.holdName());
                hldnam_.setHoldName("ZOL$HOLD");
                if (!advance())
                    return;
                if (wordIs("INDEX")) {
                    reqsts_.setMessageNumber(msg::kNotForThisOutput);
                    rtSyntaxMsg(msg::kNotForThisOutput);
                    stop();
                    return;
                }
            }
        }
        const std::string merge = win::blankPadded(word(), 8);
        const auto found = std::find(kMergeWords.begin(), kMergeWords.end(), merge);
        if (found != kMergeWords.end()) {
            brkblk_.setMergeCode(static_cast<int16_t>(found - kMergeWords.begin() + 1));
            rtNextWord();
            return;
        }
        reqsts_.setMessageNumber(msg::kUnknownMergeWord);
        rtSyntaxMsg(msg::kUnknownMergeWord);
        if (failed() || ended())
            return;
    }
}

}  // namespace

void ONTAB()
{
    OptionReader().onTable();
}

void ONMAT()
{
    OptionReader().onMatch();
}

}  // namespace zolva::engine::table
