// FORPAR, the FOR statement parser: the report's rows one by one (tag values, ranges and masks,
// values from a file, text rows, bars, page breaks, RECAP and DATA rows) with their options,
// each written as a row record to the row work file ZOLSML.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/forrow.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowtxt.h"
#include "engine/table/for_statements.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/common_subtp1.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_values.h"
#include "platform/engine/screening.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

constexpr int16_t kTypeAlpha = 6;
constexpr std::string_view kDefaultPost = "ZOLPOST";

// The row options, compared on their first four characters.
enum class Option { none, orValue, over, as, when, noPrint, to, label, post };

// Words are cut or padded to four characters, so "LABEL" matches through "LABE", and any word that
// begins with OVER counts as OVER. The blanks in the short entries matter: "ORDER" becomes "ORDE"
// and is not taken for OR.
Option optionOf(std::string_view word)
{
    std::string four(word.substr(0, std::min<size_t>(word.size(), 4)));
    four.resize(4, ' ');
    static constexpr std::array<std::pair<std::string_view, Option>, 8> table = {{
        {"OR  ", Option::orValue},
        {"OVER", Option::over},
        {"AS  ", Option::as},
        {"WHEN", Option::when},
        {"NOPR", Option::noPrint},
        {"TO  ", Option::to},
        {"LABE", Option::label},
        {"POST", Option::post},
    }};
    for (const auto& [entry, option] : table)
        if (four == entry)
            return option;
    return Option::none;
}

// The row kinds, compared on eight characters.
enum class RowWord { tag, bar, recap, data, pageBreak };

// "PAGE-BREAK" is longer than eight characters and is met in its cut form. A word that is no row
// word counts as a tag value: "BARN" is one, "BAR" is not.
RowWord rowWordOf(std::string_view word)
{
    std::string eight(word.substr(0, std::min<size_t>(word.size(), 8)));
    eight.resize(8, ' ');
    if (eight == "BAR     ")
        return RowWord::bar;
    if (eight == "RECAP   " || eight == "COMPUTE ")
        return RowWord::recap;
    if (eight == "DATA    ")
        return RowWord::data;
    if (eight == "PAGE-BRE")
        return RowWord::pageBreak;
    return RowWord::tag;
}

std::string eightOf(std::string_view word)
{
    std::string eight(word.substr(0, std::min<size_t>(word.size(), 8)));
    eight.resize(8, ' ');
    return eight;
}

// Parses one FOR statement as a small state machine: run() calls the method for the current step,
// and that method answers the next step. One row is under construction at a time, spread over
// row_, rowText_, postName_ and the row fields of FORBLK, until endRow() writes it and clears them
// for the next. Tag values go straight to the value list in FORVAL, with the number of their row.
class StatementParse {
public:
    void run();

private:
    // rowStart expects a value or a row word, options expects what may follow it. The last two
    // both end the loop: statementEnd after a complete statement, stop after an error, and
    // forFinish() tells them apart by the error byte.
    enum class Step { rowStart, options, rowEnd, statementEnd, stop };

    Step rowStart();
    Step options();
    Step endRow(bool over);
    Step tagValue(std::string_view word);
    Step textRow(bool continued);
    Step fileValues(std::string_view word);
    Step recapRow();
    Step label();
    Step post();
    Step when();

    bool storeValue(std::string_view word, bool internal);
    bool closeRange();
    bool addEntry(std::string_view text, int32_t& entry);
    bool stopped() const { return reqsts_.errorByte() != 0; }
    Step fail(int32_t number);
    void setRowText(std::string_view text);
    bool readWord()
    {
        rtNextWord();
        return reqsts_.wordLength() > 0;
    }
    bool requestEnded() const { return reqsts_.endState() == REQSTS::kRequestEnded; }

    REQSTS reqsts_ = engineBlock<REQSTS>();
    FORBLK blk_ = engineBlock<FORBLK>();
    FORLAB lab_ = engineBlock<FORLAB>();
    ACRBLK acr_ = engineBlock<ACRBLK>();
    ROWTXT rowtxt_ = engineBlock<ROWTXT>();
    FLDTAB fldtab_ = engineBlock<FLDTAB>();
    int32_t w_ = 12;
    // A view laid over FORBLK's row record, so what is set here is already in the bytes that
    // FORWRT gets.
    FORROW row_;
    std::string postName_;
    // The text is kept apart from the record until the row ends, because a later AS may replace
    // it.
    std::string rowText_;
    // Set where the request ends in the middle of the statement; run() sets the error byte from it
    // once more before the finish.
    bool failedRequest_ = false;
    bool full_ = false;  // an area was reported full: nothing more is stored
    // Set by a DATA row and reset when the next row begins. It makes endRow() enter the label as
    // DATA although the record's own kind is that of a tag row.
    bool dataRow_ = false;
};

// Answers stop so that a step can fail and return at once. storeValue() and closeRange() answer
// false instead, and their callers find the error through stopped().
StatementParse::Step StatementParse::fail(int32_t number)
{
    reqsts_.setMessageNumber(number);
    rtSyntaxMsg(number);
    reqsts_.setErrorByte(1);
    return Step::stop;
}

void StatementParse::setRowText(std::string_view text)
{
    // The text is cut to what the record holds behind its fixed part, so endRow() can copy it
    // without a further check. The last call before the row ends decides the text.
    const int32_t room = FORBLK::kRowRecordBytes - row_.fixedLength();
    rowText_ = std::string(text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(room))));
    blk_.setRowTextLength(static_cast<int32_t>(rowText_.size()));
    blk_.setWidestRowText(std::max<int16_t>(blk_.widestRowText(), static_cast<int16_t>(rowText_.size())));
}

// The pending label text is blanked first, since it outlives a statement. forFinish() is called
// even after a failed set-up, because it closes the work file that the set-up opened.
void StatementParse::run()
{
    const auto pending = rowtxt_.pendingRowText();
    std::fill(pending.begin(), pending.end(), std::byte{' '});
    const int32_t width = rowtxt_.labelWidth();
    w_ = width == ROWTXT::kMaxLabelWidth ? width : 12;
    forSetUp();
    if (stopped()) {
        forFinish();
        return;
    }
    acr_.setTwoPhaseFlag(0);
    blk_.setWidestRowText(0);
    postName_.assign(8, ' ');
    // The record view needs the final label width and the record that forSetUp() has cleared, so
    // it is made after both.
    row_ = FORROW(blk_.rowRecord(), w_);
    Step step = Step::rowStart;
    while (step != Step::statementEnd && step != Step::stop) {
        if (step == Step::rowStart)
            step = rowStart();
        else if (step == Step::options)
            step = options();
        else if (step == Step::rowEnd)
            step = endRow(false);
    }
    if (failedRequest_)
        reqsts_.setErrorByte(1);
    forFinish();
}

// Also entered after OR and TO, where the row goes on with a further value. The order of the tests
// matters: the wait for an upper bound is looked at before the row words, so that after TO a word
// like BAR is read as a value.
StatementParse::Step StatementParse::rowStart()
{
    if (!readWord()) {
        // The request ends where a row is due: the statement is cut off.
        failedRequest_ = true;
        return fail(msg::kCutOff);
    }
    const std::string word(reqsts_.word());
    if (word.front() == '"')
        return textRow(false);
    if (word.front() == '(')
        return fileValues(word);
    if (blk_.awaitingUpperBound() != 0)
        return tagValue(word);
    switch (rowWordOf(word)) {
        case RowWord::bar:
            // A bar has no values and gets row number 0, but it still uses up a count. If row 2 is
            // a bar, its record says 0 and the row after it gets number 3 from the row counter.
            blk_.setRowNumber(0);
            row_.setKind(FORROW::kBar);
            // The default for the bar; an AS that follows replaces it.
            setRowText("-");
            return Step::options;
        case RowWord::pageBreak:
            row_.setKind(FORROW::kPageBreak);
            return Step::options;
        case RowWord::recap:
            return recapRow();
        case RowWord::data:
            FORDAT();
            if (stopped())
                return Step::stop;
            // The row's ordinary record follows its DATA record with kind 0; its entry says DATA.
            row_.setKind(FORROW::kTag);
            dataRow_ = true;
            return Step::options;
        case RowWord::tag:
            break;
    }
    return tagValue(word);
}

StatementParse::Step StatementParse::tagValue(std::string_view word)
{
    // An upper bound leaves the row's text alone: "10 TO 20" is shown as 10 unless an AS says
    // otherwise.
    const bool upper = blk_.awaitingUpperBound() != 0;
    if (!upper)
        setRowText(word);
    if (!storeValue(word, false))
        return stopped() ? Step::stop : Step::options;
    if (upper && !closeRange())
        return stopped() ? Step::stop : Step::rowStart;
    row_.setKind(FORROW::kTag);
    return Step::options;
}

// Stores a tag value and its row number in the value list; false when it was refused.
bool StatementParse::storeValue(std::string_view word, bool internal)
{
    // Counted before the value is checked. A refused value is taken off again; when the area is
    // full the count stays, but FORFUL() has set the error byte and forFinish() stops before the
    // count is used.
    blk_.setTagValues(blk_.tagValues() + 1);
    const int32_t n = blk_.valueLength();
    if (full_ || blk_.valueListNext() + n + 12 > kValueListCapacity) {
        if (!full_)
            FORFUL();
        full_ = true;
        return false;
    }
    const auto field = fldtab_.field(blk_.forField());
    FORVAL val = engineBlock<FORVAL>();
    // Entries lie end to end, each a value of n bytes and a row number of 4. With n = 8 the first
    // starts at position 1 and the second at 13, and the 1 taken off here turns the position into
    // an offset.
    auto slot = val.bytes(kValueListOffset + blk_.valueListNext() - 1, n + 4);
    std::vector<std::byte> value(static_cast<size_t>(n), std::byte{' '});
    // Values in internal form are copied byte for byte with no check and cut to n; a shorter one
    // is filled up with blanks. Typed text for an alphanumeric field is copied too, but refused
    // when too long.
    if (field.dataType() == kTypeAlpha || internal) {
        // MISSING is exempt from the length test, since the field's missing value is stored and
        // not the seven letters.
        if (!internal && word != "MISSING" && static_cast<int32_t>(word.size()) > n) {
            blk_.setTagValues(blk_.tagValues() - 1);
            fail(msg::kValueTooLong);
            return false;
        }
        if (!internal && word == "MISSING")
            storeMissingValue(field.dataType(), value);
        else
            std::transform(word.begin(),
                           word.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(word.size(), value.size())),
                           value.begin(), [](char c) { return std::byte(c); });
    } else if (word == "MISSING") {
        storeMissingValue(field.dataType(), value);
    } else {
        // The length goes in the upper half of the word and the flags in the lower: length 8 and
        // flags 1 give 0x00080001. Without the unsigned cast a negative flag word would spread its
        // sign over the length.
        const int32_t lengthFlags =
            (static_cast<int32_t>(field.internalLength()) << 16) | static_cast<uint16_t>(field.flagWord());
        const int32_t decimals = rtParseFormat(field.formatText()).decimals;
        if (rtToValue(word, field.dataType(), lengthFlags, value, decimals) != kValueValid) {
            blk_.setTagValues(blk_.tagValues() - 1);
            fail(msg::kValueNotSuitable);
            return false;
        }
    }
    // The list is touched only now, once the value has been accepted, so a refused value leaves no
    // trace in it.
    std::copy(value.begin(), value.end(), slot.begin());
    // Values joined by OR, or read from one file, carry the same row number; that is how several
    // values lead to one row.
    storeLittle<int32_t>(slot.data() + n, blk_.rowNumber());
    blk_.setValueListNext(blk_.valueListNext() + n + 4);
    return true;
}

// The range whose upper bound was just stored: both bounds go to the range list.
bool StatementParse::closeRange()
{
    const int32_t n = blk_.valueLength();
    FORVAL val = engineBlock<FORVAL>();
    // The two bounds are the last two entries of the value list. With n = 8 and two entries
    // stored, the next position is 25, so the upper bound starts at offset 12 and the lower at 0.
    const int32_t upperAt = kValueListOffset + blk_.valueListNext() - 1 - (n + 4);
    const auto upper = val.bytes(upperAt, n + 4);
    const auto lower = val.bytes(upperAt - (n + 4), n + 4);
    const int16_t type = fldtab_.field(blk_.forField()).dataType();
    // The bounds are ordered by value for numbers (packed ones too), by their bytes for texts.
    const bool below =
        compareValues(type, lower.first(static_cast<size_t>(n)), upper.first(static_cast<size_t>(n)), n) < 0;
    // Equal bounds are refused as well, since the lower must be strictly below the upper.
    if (!below) {
        // The upper value is taken back; the next value read is the upper bound again.
        blk_.setValueListNext(blk_.valueListNext() - (n + 4));
        blk_.setTagValues(blk_.tagValues() - 1);
        fail(msg::kRange);
        return false;
    }
    if (blk_.rangeListNext() + 2 * n + 8 > kRangeListCapacity) {
        FORFUL();
        full_ = true;
        return false;
    }
    // Both entries are copied whole, with their row numbers, and they also stay in the value list
    // as tag values of their own.
    auto list = val.bytes(kRangeListOffset + blk_.rangeListNext() - 1, 2 * (n + 4));
    std::copy(lower.begin(), lower.end(), list.begin());
    std::copy(upper.begin(), upper.end(), list.begin() + n + 4);
    blk_.setRangeListNext(blk_.rangeListNext() + 2 * (n + 4));
    blk_.setAwaitingUpperBound(0);
    return true;
}

// A quoted text: one text row per line it spans.
StatementParse::Step StatementParse::textRow(bool continued)
{
    std::string text;
    bool open = false;
    if (!continued) {
        // The opening quote is still in the word and is dropped. If no closing quote is found in
        // it, the text runs on.
        std::string word(reqsts_.word());
        word.erase(0, 1);
        const size_t close = word.find('"');
        open = close == std::string::npos;
        text = open ? word : word.substr(0, close);
        if (open) {
            // The rest of the line is the text's.
            const auto from = static_cast<size_t>(std::max(reqsts_.readPosition(), 0));
            const auto n = static_cast<size_t>(std::max(reqsts_.unreadCount(), 0));
            const std::string rest(reqsts_.lineText().substr(from, n));
            if (!rest.empty() && rest.find_first_not_of(' ') != std::string::npos)
                text += " " + std::string(rest.substr(0, rest.find_last_not_of(' ') + 1));
            // The rest of the line has been taken into the text, so the reader is told that
            // nothing of it is left, and the next read starts a new line.
            reqsts_.setReadPosition(0);
            reqsts_.setUnreadCount(0);
        }
    } else {
        if (!rtNextLine()) {
            failedRequest_ = true;
            return fail(msg::kCutOff);
        }
        const auto n = static_cast<size_t>(std::max(reqsts_.unreadCount(), 0));
        std::string line(reqsts_.lineText().substr(0, n));
        const size_t close = line.find('"');
        open = close == std::string::npos;
        // A line of blanks gives an empty text: the search finds nothing, and adding 1 to its
        // answer wraps to a length of 0.
        text = open ? line.substr(0, line.find_last_not_of(' ') + 1) : line.substr(0, close);
        if (open) {
            reqsts_.setReadPosition(0);
            reqsts_.setUnreadCount(0);
        } else {
            // Reading goes on just behind the closing quote. With 80 characters in the line and
            // the quote at index 10, it resumes at 11 with 69 left.
            reqsts_.setReadPosition(static_cast<int32_t>(close + 1));
            reqsts_.setUnreadCount(static_cast<int32_t>(n - close - 1));
        }
        // The indentation of a continued line is not part of its text.
        const size_t first = text.find_first_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first);
    }
    // The stored form (embedded field references made tokens) is SUBTP1's.
    std::array<std::byte, FORBLK::kRowRecordBytes> stored{};
    int32_t position = 1;
    int16_t code = 0;
    int32_t width = 0;
    const int32_t room = FORBLK::kRowRecordBytes - row_.fixedLength();
    SUBTP1(text, static_cast<int32_t>(text.size()), std::span<std::byte>(stored).first(static_cast<size_t>(room)),
           position, code, width, kSubtp1ForText);
    if (stopped())
        return Step::stop;
    setRowText(std::string_view(reinterpret_cast<const char*>(stored.data()), static_cast<size_t>(position)));
    row_.setKind(FORROW::kText);
    // An unclosed text ends its row as if OVER had followed, and endRow() sees this flag and calls
    // textRow() again for the next line. Options can follow only the closing quote, so they apply
    // to the row of the last line.
    blk_.setTextContinuation(open ? 1 : 0);
    if (open)
        return endRow(true);
    return Step::options;
}

// "(name)": every record of that file is a tag value of the row.
StatementParse::Step StatementParse::fileValues(std::string_view word)
{
    std::string name(word.substr(1));
    if (!name.empty() && name.back() == ')')
        name.pop_back();
    if (!plainDdname(name)) {
        reqsts_.setCurrentWord(name);
        return fail(msg::kFileNotFound);
    }
    // Records of HOLD are taken as values already in internal form; those of other files are text
    // and are converted like typed words.
    const bool internal = eightOf(name) == "HOLD    ";
    FORVAL val = engineBlock<FORVAL>();
    // The start of FORVAL is saved around SETFIL and put back whether or not the file could be
    // opened.
    std::array<std::byte, FORVAL::kCollectorLineBytes> saved{};
    const auto head = val.bytes(0, FORVAL::kCollectorLineBytes);
    std::copy(head.begin(), head.end(), saved.begin());
    const int32_t status = SETFIL(eightOf(name));
    std::copy(saved.begin(), saved.end(), head.begin());
    if (status != 0 || stopped()) {
        reqsts_.setErrorByte(0);
        reqsts_.setCurrentWord(name);
        return fail(msg::kFileNotFound);
    }
    const auto field = fldtab_.field(blk_.forField());
    // How much of a record counts: the value length for internal records, otherwise the FOR
    // field's display length, at least 1. What follows in the record is ignored.
    const int32_t length = internal ? blk_.valueLength() : std::max<int16_t>(field.displayLength(), 1);
    std::vector<char> record(4096);
    for (;;) {
        const int32_t got = readValueRecord(record);
        if (got < 0)
            break;
        std::string value(record.data(), static_cast<size_t>(std::min(got, length)));
        if (!internal)
            value = std::string(value.substr(0, value.find_last_not_of(' ') + 1));
        // A text record of nothing but blanks is empty after the trimming and gives no value.
        if (value.empty())
            continue;
        setRowText(value);
        // One refused value ends the reading, so the file is closed before the step returns.
        if (!storeValue(value, internal)) {
            closeValueFile();
            return stopped() ? Step::stop : Step::options;
        }
        row_.setKind(FORROW::kTag);
    }
    return Step::options;
}

StatementParse::Step StatementParse::recapRow()
{
    row_.setKind(FORROW::kRecap);
    // Room for one more label is checked before the calculation is compiled, since a RECAP row
    // needs an entry for its result.
    if (acr_.labelEntries() + 1 > kMaxLabelEntries) {
        FORFUL();
        return Step::stop;
    }
    bool newName = false;
    int32_t entry = 0;
    const ArenaOffset position = FORRCP(newName, entry);
    if (position == 0 || stopped()) {
        reqsts_.setErrorByte(1);
        return Step::stop;
    }
    row_.setLink(position);
    // The result name was there before, so the row is not printed and one more reason for the
    // second phase is counted.
    if (!newName) {
        acr_.setTwoPhaseFlag(static_cast<int16_t>(acr_.twoPhaseFlag() + 1));
        row_.setPrintOption(FORROW::kNoPrint);
    }
    setRowText(win::trimBlanks(lab_.entry(entry).label()));
    row_.setLabelEntry(static_cast<int16_t>(entry));
    // The row already has its entry. endRow() then adds no blank one, and label() accepts the
    // result's own name and no other.
    blk_.setRowHasLabel(1);
    acr_.setRecapRows(static_cast<int16_t>(acr_.recapRows() + 1));
    // The calculations ran to the end of the request: the row and the statement end.
    if (reqsts_.wordLength() == 0 && reqsts_.endState() != 0) {
        const Step s = endRow(false);
        return s == Step::stop ? s : Step::statementEnd;
    }
    return Step::options;
}

// Handles one option per call; answering options again keeps the row open for the next. The end of
// the request closes the last row and the statement.
StatementParse::Step StatementParse::options()
{
    if (!readWord()) {
        endRow(false);
        return Step::statementEnd;
    }
    const std::string word(reqsts_.word());
    switch (optionOf(word)) {
        case Option::none:
            // A word that is no option may begin the next phrase of the request. STAPH decides: if
            // it does, the row and the statement are complete, otherwise the word is an error.
            if (STAPH() != 0) {
                const Step s = endRow(false);
                return s == Step::stop ? s : Step::statementEnd;
            }
            return fail(msg::kWord);
        case Option::orValue:
            // The row is not ended, so the next value gets the same number: "1 OR 2 OVER 3" stores
            // 1 and 2 for row 1 and 3 for row 2.
            return Step::rowStart;
        case Option::over:
            return endRow(true);
        case Option::as:
            if (!readWord()) {
                failedRequest_ = true;
                return fail(msg::kCutOff);
            }
            setRowText(reqsts_.word());
            return Step::options;
        case Option::when:
            return when();
        case Option::noPrint:
            row_.setPrintOption(FORROW::kNoPrint);
            return Step::options;
        case Option::to:
            // The value stored last becomes the lower bound. The range is counted here but put in
            // the range list by closeRange(), once the upper bound is known; an error in between
            // stops the statement before the count is used.
            blk_.setAwaitingUpperBound(1);
            blk_.setRangeCount(blk_.rangeCount() + 1);
            return Step::rowStart;
        case Option::label:
            return label();
        case Option::post:
            return post();
    }
    return Step::options;
}

StatementParse::Step StatementParse::when()
{
    if (!readWord()) {
        failedRequest_ = true;
        return fail(msg::kCutOff);
    }
    const std::string eight = eightOf(reqsts_.word());
    if (eight == "EXIST   " || eight == "EXISTS  ")
        row_.setPrintOption(FORROW::kPrintWhenExists);
    else if (eight == "NEVER   " || eight == "NO      ")
        row_.setPrintOption(FORROW::kNoPrint);
    else if (STAPH() != 0) {
        const Step s = endRow(false);
        return s == Step::stop ? s : Step::statementEnd;
    } else
        return fail(msg::kWord);
    return Step::options;
}

// The link starts at 0 and is filled in by endRow(). On a false answer the area has been reported
// full and the error byte is set.
bool StatementParse::addEntry(std::string_view text, int32_t& entry)
{
    const int32_t e = acr_.labelEntries() + 1;
    if (e > kMaxLabelEntries) {
        FORFUL();
        return false;
    }
    acr_.setLabelEntries(e);
    lab_.entry(e).setLabel(text);
    lab_.entry(e).setLink(0);
    entry = e;
    return true;
}

StatementParse::Step StatementParse::label()
{
    if (!readWord()) {
        failedRequest_ = true;
        return fail(msg::kCutOff);
    }
    const std::string text(reqsts_.word());
    if (static_cast<int32_t>(text.size()) > w_)
        return fail(msg::kLabelLong);
    const int16_t kind = row_.kind();
    // These rows have no label entry. Their label waits in the pending text, from which endRow()
    // moves it to the record.
    if (kind == FORROW::kBar || kind == FORROW::kText || kind == FORROW::kPageBreak) {
        const auto pending = rowtxt_.pendingRowText();
        std::fill(pending.begin(), pending.end(), std::byte{' '});
        std::transform(text.begin(), text.end(), pending.begin(), [](char c) { return std::byte(c); });
        blk_.setRowHasLabel(1);
        return Step::options;
    }
    // Entries hold twelve characters filled up with blanks, so the label has to be brought to that
    // form before it is compared.
    std::string twelve = text.substr(0, 12);
    twelve.resize(12, ' ');
    if (blk_.rowHasLabel() != 0) {
        // A RECAP row's label is its result's name.
        if (lab_.entry(row_.labelEntry()).label() != twelve)
            return fail(msg::kLabelUsed);
        return Step::options;
    }
    // The search covers the entries of the sort and ACROSS fields too, so a row cannot take the
    // name or alias of one of them.
    for (int32_t e = acr_.labelEntries(); e >= 1; --e)
        if (lab_.entry(e).label() == twelve)
            return fail(msg::kLabelUsed);
    int32_t entry = 0;
    if (!addEntry(twelve, entry))
        return Step::stop;
    row_.setLabelEntry(static_cast<int16_t>(entry));
    blk_.setRowHasLabel(1);
    return Step::options;
}

StatementParse::Step StatementParse::post()
{
    // Counts the POST options of the statement; the file name itself goes in each row's record.
    acr_.setPostFlag(static_cast<int16_t>(acr_.postFlag() + 1));
    if (!readWord()) {
        postName_ = eightOf(kDefaultPost);
        endRow(false);
        return Step::statementEnd;
    }
    if (eightOf(reqsts_.word()) == "TO      ") {
        if (!readWord()) {
            failedRequest_ = true;
            return fail(msg::kCutOff);
        }
        const std::string name(reqsts_.word());
        // The name is a ddname, written in the working directory or where its FILEDEF says.
        if (!plainDdname(name))
            return fail(msg::kPostFile);
        postName_ = eightOf(name);
        return Step::options;
    }
    // With no TO the default name applies, and the word just read is the next option or phrase, so
    // it goes back to the reader.
    postName_ = eightOf(kDefaultPost);
    rtUnreadWord();
    return Step::options;
}

// The end of a row: its label entry, its record, and the next row when OVER followed.
StatementParse::Step StatementParse::endRow(bool over)
{
    const int16_t kind = row_.kind();
    row_.setRowNumber(static_cast<int16_t>(blk_.rowNumber()));
    const bool labelled = kind == FORROW::kTag || kind == FORROW::kRecap || kind == FORROW::kData;
    // An unlabelled row still gets an entry, with twelve blanks for a label, so that tag, RECAP
    // and DATA rows all have an entry number in their record.
    if (labelled && blk_.rowHasLabel() == 0) {
        int32_t entry = 0;
        if (!addEntry(std::string(12, ' '), entry))
            return Step::stop;
        row_.setLabelEntry(static_cast<int16_t>(entry));
    }
    if (labelled) {
        // A RECAP entry points at its compiled calculation; the others record what kind of row
        // they stand for.
        auto e = lab_.entry(row_.labelEntry());
        if (kind == FORROW::kRecap)
            e.setLink(row_.link());
        else
            e.setRowKind(dataRow_ ? FORROW::kData : kind);
        row_.setLabel(e.label());
    } else if (kind != FORROW::kPageBreak) {
        const auto pending = rowtxt_.pendingRowText();
        row_.setLabel(std::string_view(reinterpret_cast<const char*>(pending.data()), static_cast<size_t>(w_)));
        // Blanked after use, or the next bar or text row without a label would inherit this one.
        std::fill(pending.begin(), pending.end(), std::byte{' '});
    }
    if (kind != FORROW::kPageBreak)
        row_.setPostName(postName_);
    row_.setTextLength(static_cast<int16_t>(rowText_.size()));
    auto area = row_.textArea();
    std::transform(rowText_.begin(), rowText_.end(), area.begin(), [](char c) { return std::byte(c); });
    // Once an area is full or an error is set, rows are no longer written, since the statement
    // will fail anyway.
    if (!full_ && !stopped()) {
        // The record is written without padding, fixed part and text only, so a reader needs the
        // text length stored above to find the next one.
        const int32_t length = row_.fixedLength() + static_cast<int32_t>(rowText_.size());
        int32_t status = 0;
        FORWRT(status, blk_.rowRecord().first(static_cast<size_t>(length)));
        if (status != 0) {
            reqsts_.setCurrentWord("ZOLSML  ZOLTEMP");
            return fail(msg::kWorkFile);
        }
        acr_.setLongestRowRecord(std::max<int16_t>(acr_.longestRowRecord(), static_cast<int16_t>(length)));
    }
    if (!over)
        return Step::statementEnd;
    // The number comes from the counter and not from the old row number, which a bar has set to 0.
    blk_.setRowCounter(blk_.rowCounter() + 1);
    blk_.setRowNumber(blk_.rowCounter());
    blk_.setRowHasLabel(0);
    dataRow_ = false;
    const auto record = blk_.rowRecord();
    // Has to come after the write, because row_ looks at these same bytes. The new row starts with
    // no kind, options or link from the one before.
    std::fill(record.begin(), record.end(), std::byte{0});
    rowText_.clear();
    blk_.setRowTextLength(0);
    postName_.assign(8, ' ');
    if (blk_.textContinuation() != 0)
        return textRow(true);
    return Step::rowStart;
}

}  // namespace

// A new parser for each statement, so its private state starts afresh; what later phases need is
// left in the engine blocks and the work file.
void FORPAR()
{
    StatementParse parse;
    parse.run();
}

}  // namespace zolva::engine::table
