// HOLPAR: the HOLD options that follow HOLD, SAVE, SAVB and PCHOLD.
#include "engine/output/hold/hold_options.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/sspageblock.h"
#include "engine/output/hold/held_index.h"
#include "engine/entry_points.h"
#include "engine/table/phases.h"
#include "platform/engine/access_methods.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/stat_transfer_calls.h"
#include "platform/win/names.h"

namespace zolva::engine::output {

namespace {

// Parses the options after a hold command word by word and leaves the choices in the shared engine
// blocks, a status and a module-wide index list. HOLPAR builds one HoldOptions for a call; its
// loop hands each option word to a method that reads its own operands, and stops when one answers
// false. That may mean an error or just the end of the words, so the error byte tells them apart.
// Names are checked last, since AS and FORMAT may come in either order.
constexpr int32_t kEntryDif = 1, kEntryLotus = 2, kEntryWp = 3, kEntryComma = 15, kEntryZolva = 19, kEntryPost = 21,
                  kEntryPs = 22, kEntryAlpha = 32;
constexpr int16_t kCodePchold = 29;
constexpr int32_t kMaxIndexEntries = 1023;

uint8_t transferComponentOpens()
{
    return STAT_TRANSFEROPEN() ? 1 : 0;
}
// The check made before a format with code 50 to 59 is taken; setStatisticsTransferOpen swaps it,
// and a null there restores the default.
StatisticsTransferOpen statisticsOpen = transferComponentOpens;

// Outlives the parser, since heldIndexList hands out a span over it. The next parse clears and
// refills the vector, so a span must not be kept across calls of HOLPAR.
std::vector<int16_t> indexList;

// The words that belong to the rest of a TABLE request and end the options there.
constexpr std::array<std::string_view, 15> kRequestWords = {"HEADING", "PRINT",   "LIST",    "SUM", "WRITE",
                                                            "COUNT",   "COMPUTE", "ACROSS",  "BY",  "RANKED",
                                                            "ON",      "IF",      "FOOTING", "AND", "WHERE"};

// One parse of one option list. Mode 0 checks the command context, ends at the first bad word and
// sets the output kind; mode 1 stops at a word of the surrounding request and may go on after a
// bad word.
class HoldOptions {
public:
    HoldOptions(int16_t kind, int16_t mode, int16_t& status) : kind_(kind), mode_(mode), status_(status) {}
    void run();

private:
    REQSTS reqsts_ = engineBlock<REQSTS>();
    HOLDBLK holdblk_ = engineBlock<HOLDBLK>();
    HLDNAM hldnam_ = engineBlock<HLDNAM>();
    int16_t kind_;
    int16_t mode_;
    int16_t& status_;
    bool asSeen_ = false, formatSeen_ = false, missingSeen_ = false;

    std::string word() const { return std::string(reqsts_.word()); }
    bool is(std::string_view w) const { return word() == w; }
    bool failed() const { return reqsts_.errorByte() != 0; }
    // Reads the next word; false when there is none.
    bool read()
    {
        // Running out of words is no error here: the caller decides, and mode 1 marks the end
        // state unless one is already set.
        rtNextWord();
        if (reqsts_.wordLength() > 0)
            return true;
        if (mode_ == 1 && reqsts_.endState() == 0)
            reqsts_.setEndState(1);
        return false;
    }
    // An error that ends the parse.
    void fail(int32_t message)
    {
        reqsts_.setMessageNumber(message);
        rtMessage(message, reqsts_.word());
        reqsts_.setErrorByte(1);
    }
    // An error that mode 1 reports through the recoverable service: true when the parse may
    // go on with the next word.
    bool recoverable(int32_t message)
    {
        if (mode_ == 0) {
            fail(message);
            return false;
        }
        reqsts_.setMessageNumber(message);
        rtSyntaxMsg(message);
        if (reqsts_.errorByte() != 0 || reqsts_.endState() > 0) {
            reqsts_.setErrorByte(1);
            return false;
        }
        return true;
    }
    // While this holds, the hold name becomes ZOL$HOLD and the name the user gave is kept as the
    // saved name.
    bool zolvaOrTarget() const { return holdblk_.zolvaLoadFlag() == 1 || holdblk_.targetType() != -1; }
    bool asName();
    bool format();
    bool missing();
    bool indexWords();
    void finish();
};

void HoldOptions::run()
{
    status_ = 1;
    indexList.clear();
    holdblk_.setSpareWord(0);
    engineBlock<SETOPT>().setPcholdFlag(0);
    holdblk_.setTargetType(-1);
    hldnam_.setFullAsName("HOLD");
    if (mode_ == 0) {
        const int32_t context = engineBlock<OUTKND>().commandContext();
        if (context != 1 && context != 25) {
            fail(msg::kHoldNotHere);
            return finish();
        }
    }
    // Kind picks the starting code: 0 gives 2, 1 gives 3, 2 gives 4 and 3 gives 29. The clamp
    // keeps the index in the table, so a kind of 7 is taken as 3.
    static constexpr int16_t kCodes[4] = {2, 3, 4, kCodePchold};
    holdblk_.setHoldFormatCode(kCodes[std::clamp<int16_t>(kind_, 0, 3)]);
    if (kind_ == 3)
        engineBlock<SETOPT>().setPcholdFlag(1);
    while (read()) {
        if (is("AND"))
            continue;
        bool more = true;
        if (is("AS"))
            more = asName();
        else if (is("FORMAT") && holdblk_.holdFormatCode() != 4)
            more = format();
        else if (is("MISSING"))
            more = missing();
        else if (is("INDEX") && zolvaOrTarget() && indexList.empty())
            more = indexWords();
        else if (mode_ == 1 && std::find(kRequestWords.begin(), kRequestWords.end(), word()) != kRequestWords.end()) {
            rtUnreadWord();
            more = false;
        } else {
            more = recoverable(msg::kWordNotRecognized);
        }
        if (!more)
            break;
    }
    finish();
}

bool HoldOptions::asName()
{
    if (asSeen_) {
        fail(msg::kWordNotRecognized);
        return false;
    }
    asSeen_ = true;
    if (!read()) {
        fail(msg::kIncomplete);
        return false;
    }
    const std::string name = word();
    // The code in force picks the name slot, so order matters: AS before FORMAT on a SAVE (code 3)
    // fills the save name, which format() later copies to the hold name, while AS after a FORMAT
    // that changed the code fills the hold name directly.
    const int16_t code = holdblk_.holdFormatCode();
    if (code == 3)
        hldnam_.setSaveName(name);
    else if (code == 4)
        hldnam_.setSavbName(name);
    else
        hldnam_.setHoldName(name);
    hldnam_.setFullAsName(name);
    if (zolvaOrTarget()) {
        hldnam_.setSavedName(hldnam_.holdName());
        hldnam_.setHoldName("ZOL$HOLD");
    }
    return true;
}

bool HoldOptions::format()
{
    if (formatSeen_) {
        fail(msg::kWordNotRecognized);
        return false;
    }
    formatSeen_ = true;
    const bool pchold = holdblk_.holdFormatCode() == kCodePchold;
    int32_t entry = 0;
    // Each turn tries the word as a table entry, then as a database target. An entry refused for
    // PCHOLD or for want of the transfer component still gets the target test; a word that fails
    // both is reported, and in mode 1 the next word may take its place.
    for (;;) {
        if (!read()) {
            fail(msg::kIncomplete);
            return false;
        }
        entry = holdFormatEntry(word());
        if (pchold && entry != kEntryDif && entry != kEntryLotus && entry != kEntryWp && entry != kEntryComma &&
            entry != kEntryZolva && entry != kEntryAlpha)
            entry = 0;
        if (entry != 0 && kHoldFormats[entry - 1].code >= 50 && kHoldFormats[entry - 1].code <= 59 &&
            statisticsOpen() == 0)
            entry = 0;
        if (entry != 0)
            break;
        int32_t type = -1;
        NTGTYP(reqsts_.word(), type);
        holdblk_.setTargetType(type);
        if (type != -1 && type != 32)
            break;
        holdblk_.setTargetType(-1);
        if (!recoverable(msg::kHoldFormatUnknown))
            return false;
    }
    if (entry == kEntryPost || entry == kEntryPs) {
        // The report goes to the PostScript driver, which writes the HOLD file itself.
        status_ = 0;
        SSPAGEBLOCK page = engineBlock<SSPAGEBLOCK>();
        page.setPsHoldPending(1);
        page.setDriverKind(2);
        holdblk_.setHoldFormatCode(0);
        if (mode_ == 0)
            engineBlock<OUTKND>().setOutputKind(kHoldFormats[entry - 1].outputKind);
        return true;
    }
    // ALPHA leaves code, status and names as they stand: HOLD keeps 2, and PCHOLD keeps 29 with no
    // 100 added.
    if (entry == kEntryAlpha)
        return true;
    if (entry == kEntryZolva)
        holdblk_.setZolvaLoadFlag(1);
    const HoldFormatEntry* e = entry != 0 ? &kHoldFormats[entry - 1] : nullptr;
    if (e != nullptr && e->outputKind != 0 && mode_ == 0)
        engineBlock<OUTKND>().setOutputKind(e->outputKind);
    if (e != nullptr && e->code != 0)
        holdblk_.setHoldFormatCode(e->code);
    // Order counts: a target overrides the code with 2 and then PCHOLD adds 100, so a PCHOLD to a
    // target ends at 102, and one whose entry has code 0 at 129.
    if (holdblk_.targetType() != -1)
        holdblk_.setHoldFormatCode(2);
    if (pchold)
        holdblk_.setHoldFormatCode(static_cast<int16_t>(holdblk_.holdFormatCode() + 100));
    status_ = e != nullptr ? e->status : 1;
    if (kind_ == 1 || kind_ == 2)
        hldnam_.setHoldName(hldnam_.saveName());
    if (zolvaOrTarget()) {
        indexList.clear();
        holdblk_.clearIndexedColumns();
        hldnam_.setSavedName(hldnam_.holdName());
        hldnam_.setHoldName("ZOL$HOLD");
        if (!read())
            return false;
        if (is("INDEX"))
            return indexWords();
        // A server table is made once: there is nothing to append to.
        if (holdblk_.targetType() != -1 && is("APPEND")) {
            fail(msg::kSqlHoldAppend);
            return false;
        }
        rtUnreadWord();
        return true;
    }
    if (holdblk_.holdFormatCode() == 17) {
        // Taken now, because the read() below replaces the format word. CALCC and CALCB give
        // variants 2 and 3; another word leaves the variant as it was.
        const std::string w = word().substr(0, 5);
        if (w == "CALCC")
            hldnam_.setCalcVariant(2);
        else if (w == "CALCB")
            hldnam_.setCalcVariant(3);
        hldnam_.setCalcTitles(1);
        hldnam_.setCalcStartCell(".");
        if (kind_ == 1)
            hldnam_.setSaveName(hldnam_.holdName());
        if (!read())
            return false;
        // IN takes the next word as the start cell and keeps the period when none follows; NOTI
        // drops the titles. Each returns at once, so only one of the two is taken here.
        if (word().starts_with("IN")) {
            if (read())
                hldnam_.setCalcStartCell(word());
            return true;
        }
        if (word().starts_with("NOTI")) {
            hldnam_.setCalcTitles(0);
            return true;
        }
        rtUnreadWord();
    }
    return true;
}

bool HoldOptions::missing()
{
    if (missingSeen_) {
        fail(msg::kWordNotRecognized);
        return false;
    }
    missingSeen_ = true;
    if (!read()) {
        fail(msg::kIncomplete);
        return false;
    }
    if (word().starts_with("OFF"))
        hldnam_.setMissingFlag(0);
    else if (word().starts_with("ON"))
        hldnam_.setMissingFlag(1);
    else {
        fail(msg::kHoldMissingWord);
        return false;
    }
    return true;
}

// The INDEX list: field numbers up to the first word that is no field.
bool HoldOptions::indexWords()
{
    int32_t count = 0;
    for (;;) {
        if (!read()) {
            if (count == 0)
                fail(msg::kIncomplete);
            return false;
        }
        const int32_t field = rtFieldLookup(reqsts_.word(), 0, 3);
        // The first word that is no field ends a list that already has an entry, and is put back.
        // With no entry yet it is an error, and so is a field after the 1023rd, which is reported
        // and not stored.
        if (field <= 0 || count >= kMaxIndexEntries) {
            if (count > 0 && field <= 0) {
                rtUnreadWord();
                return true;
            }
            if (!recoverable(msg::kFieldNotRecognized))
                return false;
            continue;
        }
        indexList.push_back(static_cast<int16_t>(field));
        holdblk_.setIndexCount(static_cast<int16_t>(++count));
    }
}

void HoldOptions::finish()
{
    const std::string_view hold = hldnam_.holdName();
    const std::string_view full = hldnam_.fullAsName();
    const std::string_view asWord = full.substr(0, std::min(full.find(' '), full.size()));
    // A database target's AS name may name its table after a period; it never names a file.
    const bool targetName = holdblk_.targetType() != -1 && asWord.find_first_of("/\\") == std::string_view::npos;
    // Without AS only the hold name is tested, for a period. With AS the given word is tested for
    // slashes and periods too, except that a target's name without slashes may hold a period.
    if (hold.find('.') != std::string_view::npos || (asSeen_ && !targetName && heldNameRefused(asWord))) {
        const std::string insert(asSeen_ ? asWord : win::trimTrailingSpaces(hold));
        reqsts_.setMessageNumber(msg::kHoldNameRefused);
        rtMessage(msg::kHoldNameRefused, insert);
        reqsts_.setErrorByte(1);
    }
    if (holdblk_.targetType() != -1) {
        // Only the part after the last period is saved, cut to 8 characters: a full name of
        // PAY.EMPLOYEES gives EMPLOYEE.
        const size_t dot = full.rfind('.');
        if (dot != std::string_view::npos)
            hldnam_.setSavedName(full.substr(dot + 1, 8));
    }
}

}  // namespace

int32_t holdFormatEntry(std::string_view word)
{
    const std::string padded = win::blankPadded(word.substr(0, std::min<size_t>(word.size(), 8)), 8);
    // A longer word is refused and not cut, as its first 8 characters could match an entry. The
    // answer counts from 1, so the table is indexed with it less 1.
    if (word.size() > 8)
        return 0;
    for (int32_t i = 0; i < 32; ++i)
        if (win::blankPadded(kHoldFormats[i].word, 8) == padded)
            return i + 1;
    return 0;
}

void setStatisticsTransferOpen(StatisticsTransferOpen open)
{
    statisticsOpen = open != nullptr ? open : transferComponentOpens;
}

bool heldNameRefused(std::string_view name)
{
    return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
           name.find('.') != std::string_view::npos;
}

std::span<const int16_t> heldIndexList()
{
    return indexList;
}

}  // namespace zolva::engine::output

extern "C" void HOLPAR(const int16_t* kind, const int16_t* mode, int16_t* status)
{
    int16_t ignored = 0;
    // A null kind is taken as 0, a null mode as 1, and a null status sends the answer to a local
    // that is dropped.
    zolva::engine::output::HoldOptions(kind ? *kind : 0, mode ? *mode : 1, status ? *status : ignored).run();
}
