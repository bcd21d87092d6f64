// The sort phrases BY, ACROSS, ON and RANKED: the sort field and the options that follow it,
// stored in the sort list and break options of BRKBLK, the ACROSS levels of ACRBLK, the marks
// of RETSTA, the total flags of HOLDBLK and the WHEN tables of WHNTAB.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/whnctl.h"
#include "engine/blocks/whntab.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_values.h"
#include "platform/qnparse/request_words.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

// The entry numbers of SRTPHR.
constexpr int32_t kByEntry = 1;
constexpr int32_t kAcrossEntry = 2;
constexpr int32_t kOnEntry = 3;
constexpr int32_t kRankedEntry = 4;

// The kind word of a phrase (0 once an ON phrase's NOPRINT applied to a sort field).
constexpr int32_t kSortKind = 1;
constexpr int32_t kOnKind = 2;
constexpr int32_t kAcrossKind = 3;
// The kind code an AS title gets after a field list.
constexpr int32_t kFieldListTitle = 2;

// The sort-option words, compared on their first 8 characters; the index is the option code.
const auto& SRTOPTTAB = qnparse::kSortOptionWords;

namespace option {
constexpr int32_t kFoldLine = 1;
constexpr int32_t kSkipLine = 2;
constexpr int32_t kSubTotal = 3;
constexpr int32_t kSummarize = 4;
constexpr int32_t kPageBreak = 5;
constexpr int32_t kRecompute = 6;
constexpr int32_t kCompute = 7;
constexpr int32_t kRecap = 8;
constexpr int32_t kSupPrint = 9;
constexpr int32_t kNoPrint = 10;
constexpr int32_t kUnderLine = 11;
constexpr int32_t kSubhead = 12;
constexpr int32_t kSubfoot = 13;
constexpr int32_t kSubtotalMark = 14;
constexpr int32_t kAs = 15;
constexpr int32_t kRepage = 16;
constexpr int32_t kFrom = 17;
constexpr int32_t kTo = 18;
constexpr int32_t kInGroupsOf = 19;
constexpr int32_t kIn = 20;
constexpr int32_t kRowTotal = 21;
constexpr int32_t kColumnTotal = 22;
constexpr int32_t kColumns = 23;
constexpr int32_t kRows = 24;
constexpr int32_t kRowsAgain = 25;
constexpr int32_t kWhen = 26;
}  // namespace option

// The option words each entry searches, and its kind word.
struct EntryBounds {
    int32_t first;
    int32_t last;
    int32_t kind;
};
constexpr std::array<EntryBounds, 4> kEntryBounds{EntryBounds{1, 26, kSortKind}, EntryBounds{7, 23, kAcrossKind},
                                                  EntryBounds{1, 26, kOnKind}, EntryBounds{1, 20, kSortKind}};

// The option codes a WHEN condition can follow.
namespace target {
constexpr int32_t kSubTotal = 1;
constexpr int32_t kSubhead = 3;
constexpr int32_t kSubfoot = 4;
constexpr int32_t kCompute = 5;
constexpr int32_t kSummarize = 6;
constexpr int32_t kPageBreak = 8;
constexpr int32_t kRepage = 9;
constexpr int32_t kSkipLine = 10;
constexpr int32_t kUnderLine = 11;
}  // namespace target

constexpr int32_t kMaxAcrossLevels = 5;
constexpr int32_t kMaxGroupEntries = 5;
constexpr int32_t kMaxSubheadEntries = 9;
constexpr int32_t kMaxComputeEntries = 7;
constexpr int32_t kMaxStyledSubheads = 120;
constexpr int32_t kMaxLimitedSortFields = 5;
constexpr int32_t kEveryDetailLine = 33;
constexpr int16_t kDescending = 1;
constexpr int16_t kNotPrinted = 2;

constexpr std::string_view kRankName = "RANK        ";
constexpr std::string_view kRankFormat = "I7      ";

// OPTFND: the code (first ... last) of the first option word equal to word on its first 8
// characters; 0 when none.
int32_t OPTFND(std::string_view word, int32_t first, int32_t last)
{
    const std::string compared = win::blankPadded(word, 8);
    for (int32_t code = std::max(first, 1); code <= std::min<int32_t>(last, SRTOPTTAB.size()); ++code)
        if (SRTOPTTAB[static_cast<size_t>(code - 1)] == compared)
            return code;
    return 0;
}

// The 8-character field reference token of generated request text: 100000 + f written as
// "(I7L)" writes it, behind a blank, its second character made a NUL, and a blank after it.
std::string fieldToken(int32_t field)
{
    std::array<char, 16> digits{};
    std::snprintf(digits.data(), digits.size(), "%7d", 100000 + std::clamp(field, 0, 899999));
    std::string token(digits.data(), 7);
    token[1] = '\0';
    token += ' ';
    return token;
}

// A field's name as generated text takes it: L div 8 + 1 chunks of 8 characters, so that a
// blank always follows (a name of length 0 counts as 12).
std::string nameChunks(int32_t field)
{
    std::array<char, 80> name{};
    const int32_t length = std::max(rtFieldName(field, name), 0);
    const int32_t chunks = (length == 0 ? 12 : length) / 8 + 1;
    std::string text(name.data(), static_cast<size_t>(std::min<int32_t>(length, name.size())));
    text.resize(static_cast<size_t>(chunks) * 8, ' ');
    return text;
}

// WHNCMP: compiles the WHEN condition behind the word WHEN for option code c at sort level k
// and records it in WHNTAB.
void WHNCMP(int32_t code, int32_t level)
{
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    auto whnctl = blockOf<WHNCTL>(ENGSLOTS);
    auto whntab = blockOf<WHNTAB>(ENGSLOTS);
    auto brkblk = blockOf<BRKBLK>(ENGSLOTS);
    whnctl.setCompiling(1);
    whnctl.setSortLevel(level);
    int32_t mode = 3;
    compileComputedFields(mode);
    if (reqsts.endState() != 0)
        reqsts.setCurrentWord({});
    whnctl.setCompiling(0);
    if (reqsts.errorByte() != 0)
        return;
    whntab.setWhenField(code, level, brkblk.keyField(level));
    if (level > brkblk.computeLevel())
        brkblk.setComputeLevel(level);
    const auto nameLength = static_cast<size_t>(std::clamp(whnctl.fieldNameLength(), 0, 12));
    const int32_t condition = rtFieldLookup(whnctl.fieldName().substr(0, nameLength), 1, 0);
    whntab.setComputedField(code, level, static_cast<int16_t>(condition));
    // The output side tests no condition at all while this count is 0.
    whntab.setConditionCount(whntab.conditionCount() + 1);
    if (code == target::kSubhead || code == target::kSubfoot) {
        const int32_t j = code - 2;
        whntab.setKindWhenField(j, whnctl.styledSubheadCount(j), static_cast<int16_t>(condition));
    }
}

class SortPhrase {
public:
    explicit SortPhrase(int32_t entry)
        : entry_(entry),
          reqsts_(blockOf<REQSTS>(ENGSLOTS)),
          brkblk_(blockOf<BRKBLK>(ENGSLOTS)),
          acrblk_(blockOf<ACRBLK>(ENGSLOTS)),
          holdblk_(blockOf<HOLDBLK>(ENGSLOTS)),
          retsta_(blockOf<RETSTA>(ENGSLOTS)),
          fldtab_(blockOf<FLDTAB>(ENGSLOTS)),
          whnctl_(blockOf<WHNCTL>(ENGSLOTS)),
          whntab_(blockOf<WHNTAB>(ENGSLOTS))
    {
        const EntryBounds& bounds = kEntryBounds[static_cast<size_t>(entry - 1)];
        first_ = bounds.first;
        last_ = bounds.last;
        kind_ = bounds.kind;
    }

    void run();

private:
    // What an option leaves for the option loop.
    enum class Then {
        nextWord,     // the loop reads the next word
        currentWord,  // the current word is the next one to look at
        stop,         // the phrase returns
    };

    bool readField();
    bool classifyField();
    bool storeField();
    bool storeSortField();
    bool rankCounter(int32_t sortFields);
    void optionLoop();
    bool whenCondition();
    Then applyOption(int32_t code);
    Then subTotal();
    Then summarize(bool recompute);
    Then compute();
    Then noPrint();
    Then subheading(int32_t code);
    bool styledSubheading(int32_t j, const BRKBLK::LevelEntry& entry);
    Then title(bool afterList);
    Then inGroupsOf();
    Then rowsRewrite();
    Then fieldList();
    int32_t listColumn(std::string_view word);
    int32_t firstColumnOf(int32_t field) const;
    int32_t sortLevel() const;
    bool convertValue(std::span<std::byte> value);

    bool failed() const { return reqsts_.errorByte() != 0; }
    bool across() const { return entry_ == kAcrossEntry; }
    std::string word() const { return std::string(reqsts_.word()); }
    // A syntax error of the current word; true when the phrase must return (the batch syntax
    // message always leaves the error byte set; a corrected word would be read again).
    bool syntaxError(int32_t number)
    {
        reqsts_.setMessageNumber(number);
        rtSyntaxMsg(number);
        return failed() || reqsts_.endState() != 0;
    }
    // A syntax error as an option's outcome: the phrase returns, or a corrected word is current.
    Then optionError(int32_t number) { return syntaxError(number) ? Then::stop : Then::currentWord; }
    // A stop with the message issued.
    void stop(int32_t number, std::string_view insert = {})
    {
        reqsts_.setMessageNumber(number);
        rtMessage(number, insert);
        reqsts_.setErrorByte(1);
    }
    // Options that need a sort level raise message 13 without one; true when the option goes on.
    bool hasLevel(Then& then)
    {
        if (level_ != 0)
            return true;
        then = optionError(msg::kNeedsSortField);
        return false;
    }
    // Plants generated request text in the line area for the parser called next.
    void plant(std::string_view text)
    {
        reqsts_.setLineText(text);
        reqsts_.setReadPosition(0);
        reqsts_.setUnreadCount(static_cast<int32_t>(std::min<size_t>(text.size(), REQSTS::kLineAreaLength)));
    }

    const int32_t entry_;
    REQSTS reqsts_;
    BRKBLK brkblk_;
    ACRBLK acrblk_;
    HOLDBLK holdblk_;
    RETSTA retsta_;
    FLDTAB fldtab_;
    WHNCTL whnctl_;
    WHNTAB whntab_;

    int32_t kind_ = kSortKind;
    int32_t first_ = 1;
    int32_t last_ = 26;
    bool all_ = false;
    int16_t order_ = 0;
    int32_t limit_ = 0;
    std::string limitText_;
    int32_t field_ = 0;
    int32_t level_ = 0;
    int32_t whenTarget_ = 0;
    int32_t lastOption_ = 0;  // the code of the last option word, 0 before the first
    int32_t overColumn_ = 0;
    bool afterList_ = false;  // the word that ended a field list is the current option
    int32_t listLevel_ = 0;   // the level at which the last field list began
    bool dropped_ = false;    // a COMPUTE/RECAP compiled to nothing: the phrase fails at its end
};

void SortPhrase::run()
{
    if (entry_ == kRankedEntry) {
        // The RANK column takes the next sort level; the BY phrase behind RANKED names the field.
        const int32_t level = brkblk_.sortKeyCount() + 1;
        field_ = rtDefineField(kRankName, kRankFormat, 0, 0);
        if (field_ <= 0) {
            reqsts_.setErrorByte(1);
            return;
        }
        blockOf<PAGCNT>(ENGSLOTS).setRankLevel(level);
        brkblk_.setRankColumn(level, true);
        if (!storeSortField())
            return;
    } else {
        if (!readField() || !storeField())
            return;
    }
    if (entry_ != kOnEntry) {
        retsta_.setFieldReferenced(field_, true);
        limit_ = 0;
    }
    optionLoop();
    if (dropped_)
        reqsts_.setErrorByte(1);
}

// Step 1: the word after the phrase word is the field.
bool SortPhrase::readField()
{
    reqsts_.setMessageNumber(msg::kFieldNotRecognized);
    if (reqsts_.endState() != 0) {
        reqsts_.setErrorByte(1);
        return false;
    }
    rtNextWord();
    if (reqsts_.wordLength() == 0) {
        reqsts_.setErrorByte(1);
        return false;
    }
    return classifyField();
}

// Step 2: a field, ALL. before a field, HIGHEST/TOP/LOWEST [n] before a field, or the TABLE,
// GRAPH and MATCH of an ON phrase.
bool SortPhrase::classifyField()
{
    // The phrase's own words come before a field that their text only begins or aliases (TOP
    // before TOPIC); a field of exactly that name is the field.
    const auto lookUp = [this](const std::string& text) {
        const int32_t f = rtFieldLookup(text, 1, 3);
        const bool onWord = entry_ == kOnEntry && (text == "TABLE" || text == "GRAPH" || text == "MATCH");
        const bool keyword = onWord || text == "HIGHEST" || text == "TOP" || text == "LOWEST";
        if (f <= 0 || !keyword)
            return f;
        return win::trimTrailingSpaces(fldtab_.field(f).name()) == text ? f : 0;
    };
    std::string name = word();
    int32_t found = lookUp(name);
    while (found <= 0) {
        if (entry_ == kOnEntry && (name == "TABLE" || name == "GRAPH")) {
            ONTAB();
            return false;
        }
        if (entry_ == kOnEntry && name == "MATCH") {
            ONMAT();
            return false;
        }
        if (name.size() > 4 && name.compare(0, 4, "ALL.") == 0) {
            all_ = true;
            name.erase(0, 4);
            found = lookUp(name);
            continue;
        }
        if (name == "HIGHEST" || name == "TOP" || name == "LOWEST") {
            if (name != "LOWEST")
                order_ = kDescending;
            const std::string keyword = name;
            rtNextWord();
            const std::string number = word();
            std::array<std::byte, 4> value{};
            const bool isCount =
                rtToValue(number, kTypeInteger, 4 << 16, value) == kValueValid && loadLittle<int32_t>(value.data()) > 0;
            if (isCount) {
                if (blockOf<OUTKND>(ENGSLOTS).outputKind() == 32) {
                    const std::string text = "BY         " + keyword + " " + number;
                    reqsts_.setCurrentWord(text);
                    stop(msg::kNotForThisOutput, text);
                    return false;
                }
                limit_ = loadLittle<int32_t>(value.data());
                limitText_ = win::blankPadded(number, 8);
                rtNextWord();
            }
            name = word();
            found = lookUp(name);
            continue;
        }
        if (syntaxError(found < 0 ? msg::kFieldAmbiguous : msg::kFieldNotRecognized))
            return false;
        name = word();
        found = lookUp(name);
    }
    field_ = found;
    if (all_)
        changeBit(retsta_.allSegments(), fldtab_.field(found).segment(), true);
    return true;
}

// Step 3: ACROSS levels and sort fields are stored; an ON phrase stores nothing.
bool SortPhrase::storeField()
{
    if (entry_ == kOnEntry)
        return true;
    if (across()) {
        const int32_t n = acrblk_.acrossLevels() + 1;
        acrblk_.setAcrossLevels(n);
        if (n > kMaxAcrossLevels && syntaxError(msg::kTooManyAcross))
            return false;
        acrblk_.setLevelField(n, static_cast<int16_t>(field_));
        acrblk_.setLevelOrder(n, order_);
        return true;
    }
    return storeSortField();
}

// A BY or RANK sort field. A later verb repeats the first verb's sort fields in order and may
// add new ones behind them.
bool SortPhrase::storeSortField()
{
    const int16_t verb = std::max<int16_t>(holdblk_.verbLevelCount(), 1);
    const auto perVerb = static_cast<int16_t>(brkblk_.verbSortCount(verb) + 1);
    brkblk_.setVerbSortCount(verb, perVerb);
    const int32_t count = brkblk_.sortKeyCount();
    if (verb > 1) {
        bool known = false;
        for (int32_t k = 1; k <= std::min(count, BRKBLK::kMaxSortKeys); ++k)
            known = known || brkblk_.keyField(k) == field_;
        const bool repeats = perVerb <= count ? brkblk_.keyField(perVerb) == field_ : !known;
        if (!repeats)
            return !syntaxError(msg::kLaterVerbOrder);
        if (perVerb <= count)
            return true;  // already in the list at its place
    }
    const int32_t k = count + 1;
    brkblk_.setSortKeyCount(k);
    if (k > BRKBLK::kMaxSortKeys)
        return !syntaxError(msg::kTooManySortFields);
    brkblk_.setKeyField(k, static_cast<int16_t>(field_));
    brkblk_.setKeyOrder(k, order_);
    if (limit_ > 0)
        return rankCounter(k);
    return true;
}

// HIGHEST/TOP/LOWEST n: a counter that restarts when a higher sort field changes and grows at
// each new value of this one, and a TOTAL test that keeps the lines whose counter is at most n.
bool SortPhrase::rankCounter(int32_t sortFields)
{
    if (sortFields > kMaxLimitedSortFields) {
        stop(msg::kLimitSortFields);
        return false;
    }
    const std::string token = fieldToken(field_);
    std::string terms;
    for (int32_t i = 1; i < sortFields; ++i) {
        if (brkblk_.rankColumn(i))
            continue;
        const std::string name = nameChunks(brkblk_.keyField(i));
        if (!terms.empty())
            terms += "OR      ";
        terms += name + "NE LAST " + name;
    }
    std::string text = token + "    /I6=";
    if (!terms.empty())
        text += "IF      " + terms + " THEN 1 " + "ELSE    ";
    const std::string own = nameChunks(field_);
    text += "IF      " + own + "EQ LAST " + own + " THEN   " + token + " ELSE   " + token + " +1 ;";

    rtReaderSave();
    plant(text);
    int32_t mode = 3;
    compileComputedFields(mode);
    if (!failed()) {
        fldtab_.field(fldtab_.fieldCount()).setPresentBit(-1);
        holdblk_.setColumnNoPrint(holdblk_.dataColumnCount(), true);
        const std::string test =
            std::string(8, ' ') + " ::TOT  " + token + " LE     " + win::blankPadded(limitText_, 8) + " IF     ";
        plant(test);
        IFTEST();
    }
    rtReaderRestore();
    return !failed();
}

// The sort level of the phrase's field: its first place in the sort field list, 0 when it is
// not a sort field.
int32_t SortPhrase::sortLevel() const
{
    const int32_t count = std::min(brkblk_.sortKeyCount(), BRKBLK::kMaxSortKeys);
    for (int32_t k = 1; k <= count; ++k)
        if (brkblk_.keyField(k) == field_)
            return k;
    return 0;
}

// Steps 5 and 6: WHEN conditions and the options, until a phrase word or the end.
void SortPhrase::optionLoop()
{
    bool pending = false;  // the current word is still to be looked at
    for (;;) {
        level_ = sortLevel();
        if (reqsts_.endState() != 0)
            return;
        if (!pending)
            rtNextWord();
        pending = true;
        if (reqsts_.wordLength() == 0)
            return;
        if (word() == "WHEN") {
            // The compiler leaves the word after the condition current.
            if (!whenCondition() || reqsts_.wordLength() == 0)
                return;
        }
        whenTarget_ = 0;

        reqsts_.setMessageNumber(msg::kWordNotRecognized);
        const std::string current = word();
        const int32_t code = OPTFND(current, first_, last_);
        if (code == 0) {
            if (entry_ == kOnEntry && lastOption_ == 0) {
                if (syntaxError(msg::kOnWithoutOption))
                    return;
                continue;
            }
            if (STAPH() != 0)
                return;
            if (current == "AND") {
                pending = false;
                continue;
            }
            if (current == "OVER") {
                overColumn_ = holdblk_.dataColumnCount();
                pending = false;
                continue;
            }
            if (syntaxError(msg::kWordNotRecognized))
                return;
            continue;
        }
        lastOption_ = code;
        const Then then = applyOption(code);
        if (then == Then::stop || failed())
            return;
        pending = then == Then::currentWord;
    }
}

// A WHEN condition for the option before it; false when the phrase stops.
bool SortPhrase::whenCondition()
{
    if (whnctl_.whenAllowed() == 0) {
        stop(msg::kWhenNotPermitted);
        return false;
    }
    if (whenTarget_ == 0) {
        stop(lastOption_ == option::kWhen ? msg::kWhenAfterWhen : msg::kWhenWithoutOption);
        return false;
    }
    WHNCMP(whenTarget_, level_);
    return !failed();
}

SortPhrase::Then SortPhrase::applyOption(int32_t code)
{
    const bool afterList = afterList_;
    afterList_ = false;
    Then then = Then::nextWord;
    switch (code) {
        case option::kFoldLine:
            if (brkblk_.foldLineLevel() != 0)
                rtMessage(msg::kGivenTwice, word());
            brkblk_.setFoldLineLevel(level_);
            if (level_ == 0) {
                const int32_t column = firstColumnOf(field_);
                if (column == 0)
                    return optionError(msg::kFoldLineField);
                brkblk_.setFoldLineLevel(-column);
            }
            break;
        case option::kSkipLine:
            if (brkblk_.skipLineLevel() != 0)
                rtMessage(msg::kGivenTwice, word());
            brkblk_.setSkipLineLevel(level_ != 0 ? level_ : kEveryDetailLine);
            whenTarget_ = target::kSkipLine;
            break;
        case option::kSubTotal:
            if (!hasLevel(then))
                return then;
            return subTotal();
        // Without a sort level these are refused like SUB-TOTAL; applying them anyway let a
        // request with message 13 run and end with a good status.
        case option::kSummarize:
        case option::kRecompute:
            if (!hasLevel(then))
                return then;
            return summarize(code == option::kRecompute);
        case option::kPageBreak:
            brkblk_.setPageBreakLevel(level_);
            if (brkblk_.subTotalLevel() != 0)
                brkblk_.setPageBreakUnderSubTotal(1);
            whenTarget_ = target::kPageBreak;
            break;
        case option::kCompute:
        case option::kRecap:
            return compute();
        case option::kSupPrint:
        case option::kNoPrint:
            return noPrint();
        case option::kUnderLine:
            if (brkblk_.underLineLevel() != 0)
                rtMessage(msg::kGivenTwice, word());
            brkblk_.setUnderLineLevel(static_cast<int16_t>(level_));
            whenTarget_ = target::kUnderLine;
            break;
        case option::kSubhead:
        case option::kSubfoot:
            if (!hasLevel(then))
                return then;
            return subheading(code);
        case option::kSubtotalMark:
            if (!hasLevel(then))
                return then;
            brkblk_.setSubtotalMark(level_, true);
            return subTotal();
        case option::kAs:
            return title(afterList);
        case option::kRepage:
            brkblk_.setRepageLevel(level_);
            whenTarget_ = target::kRepage;
            break;
        // The selection tests leave the word after their values current.
        case option::kFrom:
            reqsts_.setMessageNumber(msg::kIncomplete);
            IFTGE(field_);
            then = Then::currentWord;
            break;
        case option::kTo:
            reqsts_.setMessageNumber(msg::kIncomplete);
            IFTLE(field_);
            then = Then::currentWord;
            break;
        case option::kInGroupsOf:
            return inGroupsOf();
        case option::kIn:
            readColumnPosition(across() ? 3 : 1);
            break;
        case option::kRowTotal:
            holdblk_.setRowTotalFlag(1);
            break;
        case option::kColumnTotal:
            holdblk_.setTotalKind(1);
            brkblk_.setTableTotalKind(2);
            break;
        case option::kColumns:
            if (!across())
                return optionError(msg::kNotAllowedHere);
            IFTEQ(field_);
            then = Then::currentWord;
            break;
        case option::kRows:
        case option::kRowsAgain:
            if (entry_ != kByEntry || brkblk_.sortKeyCount() == 0)
                return optionError(msg::kNotAllowedHere);
            return rowsRewrite();
        case option::kWhen:
            // The WHEN check of the loop follows with WHEN current.
            return Then::currentWord;
        default:
            break;
    }
    return failed() ? Then::stop : then;
}

SortPhrase::Then SortPhrase::subTotal()
{
    brkblk_.setSubTotalLevel(std::max(brkblk_.subTotalLevel(), level_));
    whenTarget_ = target::kSubTotal;
    return fieldList();
}

// SUMMARIZE and RECOMPUTE at the phrase's sort level.
SortPhrase::Then SortPhrase::summarize(bool recompute)
{
    brkblk_.setSummarizeLevel(level_);
    if (recompute)
        brkblk_.setSubtotalMark(brkblk_.summarizeLevel(), true);
    whenTarget_ = target::kSummarize;
    return fieldList();
}

// COMPUTE and RECAP: an ACROSS computation, or a calculation entry of the break level.
SortPhrase::Then SortPhrase::compute()
{
    if (!retsta_.fieldReferenced(field_))
        return optionError(msg::kNeedsSortField);
    whenTarget_ = target::kCompute;
    if (across()) {
        int32_t mode = 4;
        compileComputedFields(mode);
        if (failed())
            return Then::stop;
        if (overColumn_ != 0) {
            holdblk_.setColumnStartsLine(holdblk_.rowTotalColumns() + overColumn_, true);
            overColumn_ = 0;
        }
        return Then::currentWord;
    }
    const int32_t deepest = brkblk_.computeLevel();
    brkblk_.setComputeLevel(std::max(deepest, level_));
    const int32_t n = brkblk_.recapCount() + 1;
    if (n > kMaxComputeEntries) {
        stop(msg::kTooManyComputes);
        return Then::stop;
    }
    brkblk_.setRecapCount(static_cast<int16_t>(n));
    BRKBLK::LevelEntry entry = brkblk_.recapEntry(n);
    entry.setLevel(static_cast<int16_t>(level_));
    entry.setFirst(0);
    entry.setCount(0);
    reqsts_.setCurrentWord({});
    int32_t mode = 6;
    compileComputedFields(mode);
    if (failed())
        return Then::stop;
    if (entry.count() == 0) {
        brkblk_.setComputeLevel(deepest);
        entry.setLevel(0);
        brkblk_.setRecapCount(static_cast<int16_t>(n - 1));
        rtMessage(msg::kComputeWithoutCalculation);
        dropped_ = true;
    }
    // The compiler leaves the word after the texts current.
    return Then::currentWord;
}

// NOPRINT and SUP-PRIN...: the sort column (or the last ACROSS level) is not printed.
SortPhrase::Then SortPhrase::noPrint()
{
    if (across()) {
        const int32_t n = std::min(acrblk_.acrossLevels(), ACRBLK::kMaxLevels);
        if (acrblk_.levelOrder(n) < kNotPrinted)
            acrblk_.setLevelOrder(n, static_cast<int16_t>(acrblk_.levelOrder(n) + kNotPrinted));
        return Then::nextWord;
    }
    if (level_ != 0) {
        // BY A NOPRINT BY A: in the first verb the mark goes on to the next place of the field.
        int32_t k = level_;
        if (brkblk_.keyOrder(k) >= kNotPrinted && holdblk_.verbLevelCount() <= 1) {
            const int32_t count = std::min(brkblk_.sortKeyCount(), BRKBLK::kMaxSortKeys);
            int32_t next = 0;
            for (int32_t j = k + 1; j <= count && next == 0; ++j)
                if (brkblk_.keyField(j) == field_ && brkblk_.keyOrder(j) < kNotPrinted)
                    next = j;
            k = next;
        }
        if (k != 0 && brkblk_.keyOrder(k) < kNotPrinted)
            brkblk_.setKeyOrder(k, static_cast<int16_t>(brkblk_.keyOrder(k) + kNotPrinted));
    }
    if (entry_ == kOnEntry) {
        if (!retsta_.fieldReferenced(field_))
            return optionError(msg::kNeedsSortField);
        kind_ = 0;
    }
    return Then::nextWord;
}

// SUBHEAD and SUBFOOT: an entry of the level, with the text lines that follow.
SortPhrase::Then SortPhrase::subheading(int32_t code)
{
    const bool head = code == option::kSubhead;
    if (head && level_ > brkblk_.deepestSubhead())
        brkblk_.setDeepestSubhead(static_cast<int16_t>(level_));
    if (!head && level_ > brkblk_.deepestSubfoot())
        brkblk_.setDeepestSubfoot(static_cast<int16_t>(level_));
    const int32_t n = brkblk_.subheadCount() + 1;
    if (n > kMaxSubheadEntries)
        return optionError(msg::kTooManySubheads);
    brkblk_.setSubheadCount(static_cast<int16_t>(n));
    BRKBLK::LevelEntry entry = brkblk_.subheadEntry(n);
    entry.setLevel(static_cast<int16_t>(head ? level_ : -level_));
    entry.setFirst(0);
    entry.setCount(0);
    SUBTXT(entry);
    if (failed())
        return Then::stop;
    if (entry.count() == 0) {
        // Nothing to show: the entry goes, and a WHEN after it would have nothing to apply to.
        entry.setLevel(0);
        entry.setFirst(0);
        brkblk_.setSubheadCount(static_cast<int16_t>(n - 1));
        rtMessage(msg::kSubheadWithoutText);
        return Then::currentWord;
    }
    if (whnctl_.whenAllowed() != 0 && !styledSubheading(head ? 1 : 2, entry))
        return Then::stop;
    whenTarget_ = head ? target::kSubhead : target::kSubfoot;
    return Then::currentWord;
}

// The styled sub-heading arrays of WHNTAB for sub-heading (j = 1) or sub-footing (j = 2) m.
bool SortPhrase::styledSubheading(int32_t j, const BRKBLK::LevelEntry& entry)
{
    const int32_t m = whnctl_.styledSubheadCount(j) + 1;
    whnctl_.setStyledSubheadCount(j, static_cast<int16_t>(m));
    if (m > kMaxStyledSubheads)
        return !syntaxError(msg::kTooManySubheads);
    const int16_t key = brkblk_.keyField(level_);
    int32_t before = 0;
    for (int32_t i = 1; i < m; ++i)
        if (whntab_.sortField(j, i) == key)
            before += whntab_.lineCount(j, i);
    whntab_.setFirstLine(j, m, static_cast<int16_t>(before + 1));
    whntab_.setLineCount(j, m, entry.count());
    whntab_.setSortField(j, m, key);
    whntab_.setKindWhenField(j, m, 0);
    return true;
}

// AS: the title of the sort column, of the ACROSS level, or of the level of a field list.
SortPhrase::Then SortPhrase::title(bool afterList)
{
    rtNextWord();
    if (reqsts_.wordLength() == 0)
        return optionError(msg::kIncomplete);
    const int32_t index = afterList ? listLevel_ : across() ? acrblk_.acrossLevels() : brkblk_.sortKeyCount();
    storeTitle(index, afterList ? kFieldListTitle : kind_, word());
    return failed() ? Then::stop : Then::nextWord;
}

// IN-GROUPS-OF value [TOP value] of a numeric field.
SortPhrase::Then SortPhrase::inGroupsOf()
{
    reqsts_.setMessageNumber(msg::kTooManyGroups);
    InGroupsEntry entry;
    if (across()) {
        const int32_t n = acrblk_.groupEntryCount() + 1;
        acrblk_.setGroupEntryCount(n);
        if (n > kMaxGroupEntries)
            return optionError(msg::kTooManyGroups);
        entry = acrblk_.groupEntry(n);
        entry.setLevel(acrblk_.acrossLevels());
    } else {
        const int32_t n = brkblk_.groupEntryCount() + 1;
        if (n > kMaxGroupEntries) {
            reqsts_.setErrorByte(1);
            return Then::stop;
        }
        brkblk_.setGroupEntryCount(n);
        entry = brkblk_.groupEntry(n);
        entry.setLevel(brkblk_.sortKeyCount());
    }
    const int16_t type = fldtab_.field(field_).dataType();
    if (type < kTypeInteger || type > kTypePacked)
        return optionError(msg::kGroupNotNumeric);
    rtNextWord();
    if (!convertValue(entry.groupSize()))
        return optionError(msg::kGroupValue);
    rtNextWord();
    if (reqsts_.wordLength() == 0 || win::blankPadded(word(), 5) != "TOP  ")
        return Then::currentWord;
    rtNextWord();
    if (!convertValue(entry.topValue()))
        return optionError(msg::kGroupValue);
    return Then::nextWord;
}

// The current word as a value of the phrase field's type, into the 8 bytes of an entry.
bool SortPhrase::convertValue(std::span<std::byte> value)
{
    if (reqsts_.wordLength() == 0)
        return false;
    const FLDTAB::Field field = fldtab_.field(field_);
    const auto lengthFlags =
        static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(field.internalLength())) << 16) |
                             static_cast<uint16_t>(field.flagWord()));
    const ParsedFormat format = rtParseFormat(field.formatText());
    std::array<std::byte, 8> converted{};
    if (rtToValue(word(), field.dataType(), lengthFlags, converted, format.decimals) != kValueValid)
        return false;
    std::copy(converted.begin(), converted.end(), value.begin());
    return value.size() >= converted.size();
}

// BY field ROWS a OVER b ...: the rest of the line becomes the FOR phrase FOR field a OVER b ...,
// which the dispatcher hands to its parser; the sort field is taken back.
SortPhrase::Then SortPhrase::rowsRewrite()
{
    const auto from = static_cast<size_t>(std::clamp(reqsts_.readPosition(), 0, REQSTS::kLineAreaLength));
    const auto unread = static_cast<size_t>(std::max(reqsts_.unreadCount(), 0));
    const std::string rest(reqsts_.lineText().substr(from, unread));
    const std::string line = "FOR " + fieldToken(field_) + " " + rest;
    plant(line);
    reqsts_.setCurrentWord("FOR");
    const int32_t count = brkblk_.sortKeyCount();
    brkblk_.setKeyField(count, 0);
    brkblk_.setKeyOrder(count, 0);
    brkblk_.setSortKeyCount(count - 1);
    const int16_t verb = std::max<int16_t>(holdblk_.verbLevelCount(), 1);
    brkblk_.setVerbSortCount(verb, static_cast<int16_t>(brkblk_.verbSortCount(verb) - 1));
    return Then::nextWord;
}

// The fields whose totals the break shows: each must be shown in a display column.
SortPhrase::Then SortPhrase::fieldList()
{
    listLevel_ = level_;
    bool readNext = true;
    for (;;) {
        if (readNext)
            rtNextWord();
        readNext = true;
        if (reqsts_.wordLength() == 0)
            return Then::currentWord;
        const std::string current = word();
        if (current.size() <= 3 && std::string_view("AND").starts_with(current))
            continue;
        if (STAPH() != 0)
            return Then::currentWord;
        if (OPTFND(current, first_, last_) != 0) {
            afterList_ = true;
            return Then::currentWord;
        }
        if (current.compare(0, 5, "MULTI") == 0) {
            brkblk_.setMultiLinesWord(1);
            continue;
        }
        const int32_t column = listColumn(current);
        if (column == 0) {
            if (syntaxError(msg::kWordNotRecognized))
                return Then::stop;
            readNext = false;
            continue;
        }
        brkblk_.setTotalColumnSwitch(1);
        brkblk_.setTotalColumn(column, true);
    }
}

// The display column that a field-list word names, 0 when it names no field shown.
int32_t SortPhrase::listColumn(std::string_view word)
{
    int32_t field = rtFieldLookup(word, 1, 3);
    if (field <= 0)
        return 0;
    const int32_t count = fldtab_.fieldCount();
    const int32_t source = fldtab_.sourceFieldCount();
    const std::string_view name = win::trimTrailingSpaces(fldtab_.field(field).name());
    // A computed field of the request takes the place of the data-source field of its name.
    if (count > source && field <= source)
        if (const int32_t computed = rtFieldByName(name, source + 1, count); computed > 0)
            field = computed;
    const int32_t column = firstColumnOf(field);
    if (column == 0)
        return 0;
    // Another field of the name, shown later without a prefix operator, is the one meant.
    const int32_t columns = std::min<int32_t>(holdblk_.dataColumnCount(), HOLDBLK::kMaxColumns);
    for (int32_t other = rtFieldByName(name, 1, count); other > 0;
         other = other > 1 ? rtFieldByName(name, 1, other - 1) : 0) {
        if (other == field)
            continue;
        for (int32_t c = column + 1; c <= columns; ++c)
            if (holdblk_.columnField(c) == other && holdblk_.columnOperator(c) == 0)
                return c;
    }
    return column;
}

int32_t SortPhrase::firstColumnOf(int32_t field) const
{
    const int32_t columns = std::min<int32_t>(holdblk_.dataColumnCount(), HOLDBLK::kMaxColumns);
    for (int32_t c = 1; c <= columns; ++c)
        if (holdblk_.columnField(c) == field)
            return c;
    return 0;
}

// SRTPHR: the sort phrase of the entry number (1 BY, 2 ACROSS, 3 ON, 4 RANKED).
void SRTPHR(int32_t entry)
{
    SortPhrase phrase(entry);
    phrase.run();
}

}  // namespace

void BYPHR()
{
    SRTPHR(kByEntry);
}
void ACRPHR()
{
    SRTPHR(kAcrossEntry);
}
void ONPHR()
{
    SRTPHR(kOnEntry);
}
void RNKPHR()
{
    SRTPHR(kRankedEntry);
}

}  // namespace zolva::engine::table
