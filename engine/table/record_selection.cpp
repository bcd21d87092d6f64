// Record selection: the IF tests (and the WHERE phrases given to them) compiled into screening
// tests of the RETSTA test area, the retrieval limits, and the sort of a keyed test's values.
#include "engine/table/record_selection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/usetab.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_bits.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_values.h"
#include "platform/engine/screening.h"

namespace zolva::engine::table {
namespace {

// Relation words are cut to 8 characters before they are looked up, so an entry here holds at most
// 8: "IS-LESS-" is what remains of IS-LESS-THAN. A longer entry would never match.
struct RelationWord {
    std::string_view word;
    int32_t code;
};
// Spellings with the same meaning share a code. FROM and GE both give 7, which is why afterValue
// can turn a GE test into a range when TO follows its value.
constexpr std::array<RelationWord, 22> kRelations = {{
    {"IS", 1},        {"EQ", 1},        {"IS-NOT", 3},   {"NE", 3},      {"IS-LESS-", 6},  {"LT", 6},
    {"IS-MORE-", 8},  {"GT", 8},        {"EXCEEDS", 8},  {"IS-FROM", 7}, {"FROM", 7},      {"GE", 7},
    {"TO", 5},        {"LE", 5},        {"CONTAINS", 9}, {"OMITS", 10},  {"INCLUDES", 11}, {"EXCLUDES", 12},
    {"NOT-FROM", 13}, {"IS-SIMIL", 49}, {"SIMILAR", 49}, {"SIMIL", 49},
}};
// The position plus 1 is the operator code: AVE gives 1 and CNT gives 9, the value of
// kCountOperator. findColumn compares these codes with the operators held in HOLDBLK, so the order
// must not change.
constexpr std::array<std::string_view, 9> kPrefixes = {"AVE", "MAX", "MIN", "PCT", "FST", "LST", "ASQ", "TOT", "CNT"};
constexpr int32_t kCountOperator = 9;

// A shorter string comes back whole. The result is a view into s, so the characters behind s must
// outlive it.
std::string_view first(std::string_view s, size_t n)
{
    return s.substr(0, std::min(n, s.size()));
}
// A string of blanks alone gives an empty view.
std::string_view trimRight(std::string_view s)
{
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}

// The bytes of test-area words from t on (1-based), count words; empty outside the area.
std::span<std::byte> areaWords(RETSTA& retsta, int32_t t, int32_t count)
{
    return retsta.testWords(t, count);
}

// The compiler of one test. Its members are the statics of the routine: working storage for
// one call.
class TestCompiler {
public:
    // Read takes the field and the relation from the request. The other entries get the field from
    // the caller and start at the first value, with the relation fixed by the entry.
    enum class Entry { Read, LessEqual, Equal, GreaterEqual };
    void run(Entry entry, int32_t field);
    void trueTest(int32_t field, bool total);

private:
    // The states of the loop in run; each step method returns the next one. The usual path is
    // Field, Relation, Value, AfterValue, and AND, OR or TO leads back to Value. Field repeats
    // itself after TOTAL and branches to Limit for a retrieval limit. Done ends the loop after
    // success and after failure alike.
    enum class Step { Field, Relation, Value, AfterValue, Limit, Done };

    Step fieldStep();
    Step continueWithField(int32_t field);
    int32_t findColumn(std::string_view word) const;
    Step relationStep();
    Step valueStep();
    Step fromFile();
    Step convert(std::string word);
    Step alphanumeric(std::string word);
    Step stored();
    Step afterValue();
    Step limitStep();
    void buildHeader();
    Step finish();
    bool appendToChain(int32_t head, bool totalChain, int32_t seg);
    void missingRewrite();
    bool readWord(int32_t message);
    Step fail(int32_t message);
    bool storeValue(std::span<const std::byte> value);

    // What must outlast the compiler is written through these blocks, since the other members end
    // with the call. The next test finds its place from the test area words counted here.
    REQSTS reqsts_ = blockOf<REQSTS>(ENGSLOTS);
    RETSTA retsta_ = blockOf<RETSTA>(ENGSLOTS);
    FLDTAB fldtab_ = blockOf<FLDTAB>(ENGSLOTS);
    SEGTAB segtab_ = blockOf<SEGTAB>(ENGSLOTS);
    SETPAR setpar_ = blockOf<SETPAR>(ENGSLOTS);
    HOLDBLK holdblk_ = blockOf<HOLDBLK>(ENGSLOTS);

    // A TOTAL test applies to a display column and is linked into one chain of its own; other
    // tests are chained by segment.
    bool total_ = false;
    // Operator code of a prefixed name, from 1 in the order of kPrefixes; 0 without a prefix.
    int32_t prefix_ = 0;
    int32_t field_ = 0;
    // Changes while the test is parsed: TO makes a GE a range, a mask adds 1 and the keyed form
    // adds kKeyed. Comparisons with the plain codes must therefore come before those additions.
    int32_t relation_ = 0;
    bool mask_ = false;
    // Counts the values stored, not the words read: one packed value can be stored in several sign
    // forms, and each counts against kMaxTestValues.
    int32_t count_ = 0;
    bool valueFile_ = false;
    std::string fileName_;
    // The value 1 keeps finish from choosing the keyed form of a test.
    int32_t keyedSwitch_ = 0;
    int32_t start_ = 0;
    // The first value, or its length word for CONTAINS and OMITS, stands at start_ + headerWords_.
    int32_t headerWords_ = 8;
    int32_t column_ = 0;
    bool limitRead_ = false;
    bool endsPhrase_ = false;  // a value word ended by ";" (the end of a WHERE phrase)
    // Selects the limit that limitStep sets: 72 the read limit, otherwise the record limit.
    int32_t limitOffset_ = 0;
};

// The message number is set before the word is read, so that it is already pending if the read
// fails; 0 keeps the number set earlier. False means that no word was found.
bool TestCompiler::readWord(int32_t message)
{
    if (message != 0)
        reqsts_.setMessageNumber(message);
    rtNextWord();
    return reqsts_.wordLength() > 0;
}

// Returns Done so that a step can end the loop with "return fail(...)". It does not write the
// error byte itself; steps that need it raised do so next to the call.
TestCompiler::Step TestCompiler::fail(int32_t message)
{
    reqsts_.setMessageNumber(message);
    rtSyntaxMsg(message);
    return Step::Done;
}

// Drives the steps until one returns Done. The value file is closed before the start and again at
// the end, so one left open by an earlier test cannot supply values to this one.
void TestCompiler::run(Entry entry, int32_t field)
{
    count_ = 0;
    valueFile_ = false;
    total_ = false;
    prefix_ = 0;
    endsPhrase_ = false;
    closeValueFile();
    Step step = Step::Field;
    if (entry == Entry::Read) {
        keyedSwitch_ = setpar_.keyedRewrite();
        // Must run before the first word is read, because it rewrites the unread part of the line.
        missingRewrite();
    } else {
        field_ = field;
        if (entry == Entry::LessEqual) {
            relation_ = relation::kLe;
            keyedSwitch_ = setpar_.keyedRewrite();
        } else if (entry == Entry::GreaterEqual) {
            relation_ = relation::kGe;
            keyedSwitch_ = setpar_.keyedRewrite();
        } else {
            relation_ = relation::kEq;
            keyedSwitch_ = 1;
            auto acrblk = blockOf<ACRBLK>(ENGSLOTS);
            // Must come before buildHeader: the count of used words is at this point the very
            // number that buildHeader takes as the start of the test.
            acrblk.setValueTestStart(acrblk.acrossLevels(), static_cast<int16_t>(retsta_.testWordsUsed()));
        }
        // Checked before buildHeader, so an invalid field takes no words of the test area.
        if (!fldtab_.field(field_).valid()) {
            reqsts_.setErrorByte(1);
            return;
        }
        buildHeader();
        step = Step::Value;
    }
    // The entries with a given field come in at Value and never pass through Field or Relation.
    while (step != Step::Done) {
        switch (step) {
            case Step::Field:
                step = fieldStep();
                break;
            case Step::Relation:
                step = relationStep();
                break;
            case Step::Value:
                step = valueStep();
                break;
            case Step::AfterValue:
                step = afterValue();
                break;
            case Step::Limit:
                step = limitStep();
                break;
            case Step::Done:
                break;
        }
    }
    closeValueFile();
}

// "IF X EQ 5 OR MISSING" is read as "IF X EQ MISSING OR 5": MISSING moves behind the relation,
// the connective in front of it first among the words it passed.
void TestCompiler::missingRewrite()
{
    const auto area = reqsts_.lineArea();
    // Both ends are clamped to the line area, so a read position or count beyond it gives a
    // shorter line or an empty one instead of a read outside the area.
    const int32_t from = std::clamp(reqsts_.readPosition(), 0, static_cast<int32_t>(area.size()));
    const int32_t end = std::clamp(from + reqsts_.unreadCount(), from, static_cast<int32_t>(area.size()));
    std::string line(reinterpret_cast<const char*>(area.data()) + from, static_cast<size_t>(end - from));
    // With a blank on each side, a word at either end of the line is also found by the searches
    // for blank-enclosed words.
    line = " " + line + " ";
    size_t rel = std::string::npos;
    size_t relLength = 0;
    for (std::string_view r : {" IS ", " EQ ", " NE ", " IS-NOT "}) {
        rel = line.find(r);
        if (rel != std::string::npos) {
            relLength = r.size() - 1;
            break;
        }
    }
    if (rel == std::string::npos)
        return;
    const size_t afterRel = rel + relLength;  // the blank behind the relation word
    const size_t missing = line.find(" MISSING ", afterRel);
    // When MISSING already follows the relation directly there is nothing to move.
    if (missing == std::string::npos || missing == afterRel)
        return;
    std::vector<std::string> between;
    for (size_t p = afterRel; p < missing;) {
        const size_t b = line.find_first_not_of(' ', p);
        if (b == std::string::npos || b >= missing)
            break;
        const size_t e = std::min(line.find(' ', b), missing);
        between.emplace_back(line.substr(b, e - b));
        p = e;
    }
    // Only a value list moves: MISSING follows a connective, and no phrase or relation word stands
    // between (a later phrase of the same line keeps its own MISSING).
    static constexpr std::array<std::string_view, 22> kStops = {
        "IF",   "WHERE", "BY",  "ACROSS", "ON",  "FOR", "HEADING", "FOOTING", "PRINT", "SUM",    "COUNT",
        "LIST", "WRITE", "ADD", "RANKED", "END", "RUN", "IS",      "EQ",      "NE",    "IS-NOT", "TO"};
    if (between.empty() || (between.back() != "OR" && between.back() != "AND"))
        return;
    for (const auto& w : between)
        if (std::find(kStops.begin(), kStops.end(), w) != kStops.end())
            return;
    // The connective goes right behind MISSING and the other words keep their order: "5 OR 6 OR
    // MISSING" becomes "MISSING OR 5 OR 6".
    std::string moved = " MISSING " + between.back();
    for (size_t i = 0; i + 1 < between.size(); ++i)
        moved += " " + between[i];
    // The 8 covers the blank in front of MISSING and its seven letters; the blank behind it stays
    // where it is.
    const size_t span = missing + 8 - afterRel;  // through the end of MISSING
    if (moved.size() > span)
        return;
    // Runs of blanks between the words were reduced to one, so the new text can be shorter.
    // Padding it keeps the line's length, on which the copy back into the area relies.
    moved.resize(span, ' ');
    line.replace(afterRel, span, moved);
    // Back into the line area, without the blanks added around it.
    std::memcpy(area.data() + from, line.data() + 1, static_cast<size_t>(end - from));
}

// Tries the word as a field first, then as TOTAL or, within a TOTAL test, as a prefixed name, and
// last as a limit word. A field that is itself named TOTAL or READLIMIT is therefore taken as the
// field.
TestCompiler::Step TestCompiler::fieldStep()
{
    if (!readWord(msg::kFieldNotRecognized)) {
        reqsts_.setErrorByte(1);
        return Step::Done;
    }
    const std::string word(reqsts_.word());
    const int32_t found = rtFieldLookup(word, 0, 3);
    if (found > 0) {
        retsta_.setFieldReferenced(found, true);
        // A field without a segment is put in segment 1, since the header and the screening chain
        // both go by the segment.
        if (fldtab_.field(found).segment() == 0)
            fldtab_.field(found).setSegment(1);
        return continueWithField(found);
    }
    if (total_) {
        reqsts_.setMessageNumber(msg::kNoColumn);
        const auto op = std::find(kPrefixes.begin(), kPrefixes.end(), first(word, 3));
        // Three letters of operator, one separator and at least one letter of the name are needed.
        // "AVE.SALARY" gives prefix 1 and the field SALARY.
        if (op != kPrefixes.end() && word.size() > 4) {
            prefix_ = static_cast<int32_t>(op - kPrefixes.begin()) + 1;
            const int32_t f = rtFieldLookup(std::string_view(word).substr(4), 0, 3);
            if (f > 0)
                return continueWithField(f);
            prefix_ = 0;
        }
    } else if (word == "::TOT" || word == "TOTAL") {
        total_ = true;
        prefix_ = 0;
        // Reads the next word as the field; total_ is now set, so a prefixed name is accepted
        // there.
        return Step::Field;
    }
    std::string limit = word;
    // Padding to 12 allows one comparison of fixed length. A longer word is cut, but its twelfth
    // character is then not blank and neither limit matches.
    limit.resize(12, ' ');
    if (limit == "READLIMIT   " || limit == "RECORDLIMIT ") {
        // The two words first differ in their third letter, A in READLIMIT and C in RECORDLIMIT.
        limitOffset_ = limit[1] == 'E' && limit[2] == 'A' ? 72 : 76;
        limitRead_ = false;
        return Step::Limit;
    }
    // A TOTAL test keeps message 33 pending: a prefix operator or a name that matches no column.
    return fail(found < 0 ? msg::kFieldAmbiguous : (total_ ? msg::kNoColumn : msg::kFieldNotRecognized));
}

TestCompiler::Step TestCompiler::continueWithField(int32_t field)
{
    field_ = field;
    // A field of kind 8 makes the test a TOTAL test even when the word TOTAL was not given.
    if (fldtab_.field(field_).kind() == 8 && !total_) {
        total_ = true;
        prefix_ = 0;
    }
    if (total_) {
        column_ = findColumn(reqsts_.word());
        if (column_ == 0) {
            prefix_ = 0;
            return fail(msg::kNoColumn);
        }
        // For a count column the test takes on the column's own field, so that the type and length
        // used to convert the value are those of that field.
        if (holdblk_.columnOperator(column_) == kCountOperator)
            field_ = holdblk_.columnField(column_);
    }
    return Step::Relation;
}

// The display column a TOTAL test applies to (the last that matches); 0 when none.
int32_t TestCompiler::findColumn(std::string_view word) const
{
    int32_t column = 0;
    // The count is clamped to the capacity of the block before it bounds the loop.
    const int32_t columns = std::clamp<int32_t>(holdblk_.dataColumnCount(), 0, HOLDBLK::kMaxColumns);
    for (int32_t i = 1; i <= columns; ++i) {
        const int32_t cf = holdblk_.columnField(i);
        const int32_t co = holdblk_.columnOperator(i);
        const std::string_view name = trimRight(fldtab_.field(cf).name());
        const bool countName = word.size() > 4 && name == word.substr(4);
        if ((cf == field_ && co == prefix_) || (cf == field_ && co >= kCountOperator) ||
            (co == kCountOperator && trimRight(fldtab_.field(field_).name()) == "COUNT") ||
            (co == kCountOperator && prefix_ == kCountOperator && countName))
            column = i;
    }
    return column;
}

// The test "field EQ TRUE" of a WHERE field (a TOTAL test for WHERE TOTAL).
void TestCompiler::trueTest(int32_t field, bool total)
{
    count_ = 0;
    valueFile_ = false;
    total_ = total;
    prefix_ = 0;
    relation_ = relation::kEq;
    keyedSwitch_ = 1;
    field_ = field;
    fileName_.clear();
    if (fldtab_.field(field).kind() == 8)
        total_ = true;
    // A WHERE field screened on records is evaluated by its own test, from the fields it reads
    // (which are referenced): it is not referenced itself, so that the computed-field placement,
    // which places the file's DEFINE fields, leaves it alone. A TOTAL test's field is a column.
    if (total_)
        retsta_.setFieldReferenced(field, true);
    if (fldtab_.field(field).segment() == 0)
        fldtab_.field(field).setSegment(1);
    column_ = 0;
    if (total_) {
        // No request word is at hand here, so the field's own name takes its place in the column
        // search.
        column_ = findColumn(trimRight(fldtab_.field(field).name()));
        if (column_ != 0 && holdblk_.columnOperator(column_) == kCountOperator)
            field_ = holdblk_.columnField(column_);
    }
    reqsts_.setMessageNumber(msg::kIncludes);
    buildHeader();
    reqsts_.setMessageNumber(msg::kValueNotSuitable);
    auto f = fldtab_.field(field_);
    const int32_t length = std::max<int32_t>(f.internalLength(), 1);
    // The conversion gets a buffer of at least 8 bytes; it is cut back to the field's length
    // before the value is stored.
    std::vector<std::byte> value(static_cast<size_t>(std::max(length, 8)), std::byte{0});
    // The flag word fills the low 16 bits and the length the high 16: length 4 with no flags is
    // 262144. The cast to unsigned keeps a flag word with its top bit set from spreading into the
    // length.
    const int32_t lengthFlags = static_cast<int32_t>(static_cast<uint16_t>(f.flagWord())) | (length << 16);
    const int32_t decimals = rtParseFormat(f.formatText()).decimals;
    // Tries the word TRUE first, then the number 1 for a field whose type does not accept the
    // word.
    if (rtToValue("TRUE", f.dataType(), lengthFlags, value, decimals) != kValueValid &&
        rtToValue(" 1", f.dataType(), lengthFlags, value, decimals) != kValueValid) {
        fail(msg::kValueNotSuitable);
        return;
    }
    value.resize(static_cast<size_t>(length));
    // finish must not run after a failed store, which has already reported its message.
    if (storeValue(value))
        finish();
}

TestCompiler::Step TestCompiler::relationStep()
{
    if (!readWord(msg::kRelationNotRecognized)) {
        reqsts_.setErrorByte(1);
        return Step::Done;
    }
    // The cut to 8 characters fits the entries of kRelations.
    const std::string_view word = first(reqsts_.word(), 8);
    const auto r =
        std::find_if(kRelations.begin(), kRelations.end(), [&](const RelationWord& w) { return w.word == word; });
    if (r == kRelations.end())
        return fail(msg::kRelationNotRecognized);
    relation_ = r->code;
    if (relation_ == relation::kIncludes || relation_ == relation::kExcludes) {
        reqsts_.setMessageNumber(msg::kIncludes);
        const int32_t seg = fldtab_.field(field_).segment();
        const int32_t type = segtab_.segment(seg).segmentType();
        if (type == 3 || type == 5 || type == 8 || type == 9)
            return fail(msg::kIncludes);
        rtBitSet(seg, retsta_.includesSegments());
        // INCLUDES and EXCLUDES take a header of 10 words. It is cleared here, before buildHeader
        // moves the count of used words past it.
        const auto words = areaWords(retsta_, retsta_.testWordsUsed(), 10);
        std::fill(words.begin(), words.end(), std::byte{0});
    }
    buildHeader();
    return Step::Value;
}

// Only reserves the header; PACTES fills it in finish, once the number of values is known.
// testWordsUsed serves as the number of the next free word: from 1, a header of 8 takes words 1 to
// 8 and the first value goes to word 9.
void TestCompiler::buildHeader()
{
    start_ = retsta_.testWordsUsed();
    mask_ = false;
    if (!total_) {
        const int32_t segments = segtab_.segmentCount();
        int32_t seg = fldtab_.field(field_).segment();
        auto climbs = [&](int32_t s) {
            const int32_t t = segtab_.segment(s).segmentType();
            return t >= 8 || t == 3 || t == 5;
        };
        // Segments of these types are passed over in favour of their nearest ancestor of another
        // type. The guard ends the climb if the parent links form a loop.
        for (int32_t guard = 0; seg > 1 && seg <= segments && climbs(seg) && guard < 64; ++guard)
            seg = segtab_.segment(seg).parent();
        // Clears the bit of each ancestor, not of the starting segment: from segment 5 with parent
        // 3, whose parent is 1, bits 3 and 1 are cleared. A setting of 2 skips this.
        for (int32_t guard = 0; seg > 1 && seg <= segments && setpar_.allSetting() != 2 && guard < 64; ++guard) {
            seg = segtab_.segment(seg).parent();
            if (seg >= 1 && seg <= 64)
                rtBitClear(seg, retsta_.allSegments());
        }
    }
    headerWords_ = (relation_ == relation::kIncludes || relation_ == relation::kExcludes) ? 10 : 8;
    retsta_.setTestWordsUsed(start_ + headerWords_);
}

// Once a value file is open its records take the place of request words. A word in parentheses
// names such a file: "(EMPDATA)" opens EMPDATA, with the name padded or cut to 8 characters.
TestCompiler::Step TestCompiler::valueStep()
{
    if (valueFile_)
        return fromFile();
    if (!readWord(msg::kValueNotSuitable)) {
        reqsts_.setErrorByte(1);
        return Step::Done;
    }
    std::string word(reqsts_.word());
    if (word.size() >= 2 && word.front() == '(' && word.back() == ')') {
        reqsts_.setMessageNumber(msg::kFileNotFound);
        fileName_ = word.substr(1, word.size() - 2);
        fileName_.resize(8, ' ');
        if (SETFIL(fileName_) != 0 || reqsts_.errorByte() != 0)
            return fail(msg::kFileNotFound);
        valueFile_ = true;
        return fromFile();
    }
    // The ";" that ends a WHERE phrase ends the test behind this value.
    if (word.size() > 1 && word.back() == ';') {
        // Only a word longer than the ";" itself is shortened, so a lone ";" is not turned into an
        // empty value.
        word.pop_back();
        endsPhrase_ = true;
    }
    return convert(std::move(word));
}

// Takes one record as one value. After a successful store, stored calls back here for the next
// record, until the read returns a negative length. The depth of these calls is limited because
// storeValue refuses more than kMaxTestValues values.
TestCompiler::Step TestCompiler::fromFile()
{
    const auto f = fldtab_.field(field_);
    const int32_t display = std::max<int32_t>(f.displayLength(), 1);
    std::vector<char> record(static_cast<size_t>(std::max(display, 4096)));
    const int32_t length = readValueRecord(record);
    if (length < 0) {
        valueFile_ = false;
        return Step::AfterValue;
    }
    std::string value(record.data(), static_cast<size_t>(length));
    // A quoted value ends at its closing quote and what follows is dropped; an unquoted one is cut
    // at the field's display length.
    if (!value.empty() && (value.front() == '\'' || value.front() == '"')) {
        const char quote = value.front();
        value.erase(0, 1);
        if (const auto close = value.find(quote); close != std::string::npos)
            value.erase(close);
    } else {
        value.resize(std::min(value.size(), static_cast<size_t>(display)));
    }
    value = std::string(trimRight(value));
    // A blank record still counts as a value, a single blank.
    if (value.empty())
        value = " ";
    reqsts_.setCurrentWord(value);
    // Types numbered above kTypePacked bypass convert, so for them the word MISSING in a file is
    // ordinary text.
    if (f.dataType() > kTypePacked)
        return alphanumeric(std::move(value));
    return convert(std::move(value));
}

// Turns a word into the field's internal form and stores it. Dates are tried with the field's
// format first and as a plain value after that. MISSING is special only behind EQ and NE; with
// other relations it is converted like any other word.
TestCompiler::Step TestCompiler::convert(std::string word)
{
    auto f = fldtab_.field(field_);
    const int32_t type = f.dataType();
    const int32_t length = f.internalLength();
    if (word == "MISSING" && (relation_ == relation::kEq || relation_ == relation::kNe)) {
        if (type == kTypeAlpha) {
            // MVMISS leaves the text to compare with as the current word, which is why the word is
            // read again right after the call.
            MVMISS(std::min(length, 8));
            return alphanumeric(std::string(reqsts_.word()));
        }
        const auto pattern = missingValuePattern(type);
        std::vector<std::byte> value(static_cast<size_t>(std::max(length, 1)), std::byte{0});
        // Copies no more than the shorter of the two, so a field longer than the pattern keeps
        // zeros behind it.
        std::copy_n(pattern.begin(), std::min(value.size(), pattern.size()), value.begin());
        return storeValue(value) ? stored() : Step::Done;
    }
    if (type == kTypeAlpha)
        return alphanumeric(std::move(word));
    reqsts_.setMessageNumber(msg::kValueNotSuitable);
    const ParsedFormat format = rtParseFormat(f.formatText());
    std::vector<std::byte> value(static_cast<size_t>(std::max<int32_t>(length, 8)), std::byte{0});
    // The second attempt serves computed fields only, those numbered above the source fields: TRUE
    // is tried again as 1 and FALSE as 0. For any other word or field the loop ends after the
    // first failure.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        bool ok = format.isDate() && convertDateValue(word, f.formatText(), type, length, value);
        if (!ok) {
            const int32_t lengthFlags =
                static_cast<int32_t>(static_cast<uint16_t>(f.flagWord())) | (static_cast<int32_t>(length) << 16);
            ok = rtToValue(word, type, lengthFlags, value, format.decimals) == kValueValid;
        }
        if (ok) {
            // Back to the field's length, since the buffer was widened to 8 for the conversion.
            value.resize(static_cast<size_t>(std::max(length, 1)));
            return storeValue(value) ? stored() : Step::Done;
        }
        if (field_ <= fldtab_.sourceFieldCount() || (word != "FALSE" && word != "TRUE"))
            break;
        word = word == "TRUE" ? "1" : "0";
    }
    return fail(msg::kValueNotSuitable);
}

TestCompiler::Step TestCompiler::alphanumeric(std::string word)
{
    reqsts_.setMessageNumber(msg::kValueTooLong);
    auto f = fldtab_.field(field_);
    const int32_t length = std::max<int32_t>(f.internalLength(), 1);
    // Mark bit 16 lifts the length check; the longer word is then cut to the field's length when
    // it is copied below.
    if (static_cast<int32_t>(word.size()) > length && !f.markBit(16))
        return fail(msg::kValueTooLong);
    if (relation_ == relation::kEq || relation_ == relation::kNe) {
        // One value with "$" makes the whole test a masked one, as the relation code is shared by
        // all its values.
        if (word.find('$') != std::string::npos)
            mask_ = true;
        const auto star = word.find('*');
        // A final "$*" stands for "$" up to the end of the field: "AB$*" in a field of 6 becomes
        // "AB$$$$". A "*" anywhere else is left as it is.
        if (star != std::string::npos && star + 1 == word.size() && star > 0 && word[star - 1] == '$') {
            word.resize(star);
            word.resize(static_cast<size_t>(length), '$');
        }
    }
    if (relation_ == relation::kContains || relation_ == relation::kOmits) {
        const auto w = areaWords(retsta_, retsta_.testWordsUsed(), 1);
        if (w.empty()) {
            reqsts_.setErrorByte(1);
            return fail(msg::kScreeningAreaFull);
        }
        // CONTAINS and OMITS put a word in front of each value with the length of the text less 1,
        // so "ABC" gives 2. The blanks that pad the value are thereby told apart from the text.
        const auto n = static_cast<int16_t>(std::max<size_t>(word.size(), 1) - 1);
        std::memcpy(w.data(), &n, 2);
        retsta_.setTestWordsUsed(retsta_.testWordsUsed() + 1);
    }
    std::vector<std::byte> value(static_cast<size_t>(length), std::byte{' '});
    std::memcpy(value.data(), word.data(), std::min(word.size(), value.size()));
    return storeValue(value) ? stored() : Step::Done;
}

// Puts the value at the next free word, padded with blanks to its words; counts it. False (with
// message 17 and the error byte) when the area or the test's value count would overflow.
bool TestCompiler::storeValue(std::span<const std::byte> value)
{
    auto f = fldtab_.field(field_);
    const int32_t length = std::max<int32_t>(f.internalLength(), 1);
    // Values start on word boundaries: a length of 5 takes 3 words, with a blank in the sixth
    // byte.
    const int32_t words = (length + 1) / 2;
    const int32_t at = retsta_.testWordsUsed();
    // A packed number can carry the same sign in different codes in its last half byte: 10, 12, 14
    // and 15 are plus, 11 and 13 minus. Fields stored as packed in a segment whose suffix is not
    // ZOL may hold any of them, so the test value is adapted to the relation.
    const bool packedVariants =
        f.storageType() == kTypePacked && f.dataType() == kTypePacked && segmentSuffix(f.segment()) != "ZOL";
    std::vector<std::vector<std::byte>> values{std::vector<std::byte>(value.begin(), value.end())};
    values[0].resize(static_cast<size_t>(length), std::byte{' '});
    if (packedVariants) {
        auto& v = values[0];
        const auto signOf = [](const std::vector<std::byte>& x) { return static_cast<int>(x.back()) & 0x0F; };
        const auto withSign = [](std::vector<std::byte> x, int sign) {
            x.back() = static_cast<std::byte>((static_cast<int>(x.back()) & 0xF0) | sign);
            return x;
        };
        const int sign = signOf(v);
        // Equality needs each code of the same sign as a value of its own: a value with sign 12 is
        // also stored with 10, 14 and 15, four in all, and one with sign 13 also with 11.
        if (relation_ == relation::kEq || relation_ == relation::kNe) {
            const std::vector<std::byte> stored = v;  // v does not outlive the first push_back
            if (sign == 13) {
                values.push_back(withSign(stored, 11));
            } else {
                for (int s : {10, 14, 15})
                    values.push_back(withSign(stored, s));
            }
        } else if (relation_ == relation::kLe || relation_ == relation::kLt || relation_ == relation::kFromTo) {
            if (sign == 12)
                v = withSign(v, 15);
        } else if (relation_ == relation::kGe || relation_ == relation::kGt) {
            v = withSign(v, sign == 13 ? 11 : (sign == 12 ? 10 : sign));
        }
    }
    int32_t next = at;
    for (const auto& v : values) {
        const auto area = areaWords(retsta_, next, words);
        // Checked before each write. On failure the count of used words has not moved, so values
        // already written in this call are not counted as taken.
        if (area.empty() || count_ + 1 > kMaxTestValues) {
            reqsts_.setMessageNumber(msg::kScreeningAreaFull);
            rtSyntaxMsg(msg::kScreeningAreaFull);
            reqsts_.setErrorByte(1);
            return false;
        }
        std::fill(area.begin(), area.end(), std::byte{' '});
        std::copy(v.begin(), v.end(), area.begin());
        next += words;
        ++count_;
    }
    // Moved once, after every form of the value has been written.
    retsta_.setTestWordsUsed(next);
    return true;
}

// Chooses the source of the next value: the file while it is open, otherwise the request.
TestCompiler::Step TestCompiler::stored()
{
    if (valueFile_)
        return fromFile();
    return Step::AfterValue;
}

// Decides whether another value follows. On the way to finish the next unparsed word is left
// current for the dispatcher, so a closing ";" is read past, while a word that starts another
// phrase stays.
TestCompiler::Step TestCompiler::afterValue()
{
    if (endsPhrase_) {
        rtNextWord();
        return finish();
    }
    rtNextWord();
    if (reqsts_.wordLength() == 0 || reqsts_.endState() != 0)
        return finish();
    const std::string_view word = first(reqsts_.word(), 8);
    if (word == ";") {
        rtNextWord();
        return finish();
    }
    // Both connectives only continue the value list; the relation stays the same.
    if (word == "AND" || word == "OR")
        return Step::Value;
    // In "FROM 5 TO 10" the relation was GE when 5 was stored, and TO makes it a range before 10
    // is read. Accepting kFromTo as well allows a further pair, as in "FROM 1 TO 5 OR 7 TO 9".
    // Behind other relations TO is not accepted here.
    if (word == "TO") {
        if (relation_ == relation::kNotFrom)
            return Step::Value;
        if (relation_ == relation::kGe || relation_ == relation::kFromTo) {
            relation_ = relation::kFromTo;
            return Step::Value;
        }
    }
    reqsts_.setMessageNumber(msg::kWordNotRecognized);
    // A word that STAPH recognizes ends the test and is not consumed.
    if (STAPH() != 0)
        return finish();
    return fail(msg::kWordNotRecognized);
}

// Appends the test at start_ behind the last test of the chain whose head is head.
bool TestCompiler::appendToChain(int32_t head, bool totalChain, int32_t seg)
{
    if (head == 0) {
        if (totalChain)
            retsta_.setTotalTestChain(start_);
        else
            retsta_.setScreeningChain(seg, static_cast<int16_t>(start_));
        return true;
    }
    int32_t p = head;
    for (int32_t guard = 0; guard <= RETSTA::kTestAreaWords; ++guard) {
        if (p < 1 || p > RETSTA::kTestAreaWords)
            break;
        const int16_t link = retsta_.testWord(p + 6);
        if (link == 0) {
            retsta_.setTestWord(p + 6, static_cast<int16_t>(start_));
            retsta_.setTestWord(p + 7, static_cast<int16_t>(start_));
            return true;
        }
        p = link;
    }
    reqsts_.setErrorByte(1);
    fail(msg::kScreeningAreaFull);
    return false;
}

// Links the test into its chain and fills its header. It comes last because the header holds the
// final relation and the number of values.
TestCompiler::Step TestCompiler::finish()
{
    auto f = fldtab_.field(field_);
    const int32_t seg = std::clamp<int32_t>(f.segment(), 1, 64);
    if (start_ + headerWords_ - 1 > RETSTA::kTestAreaWords) {
        reqsts_.setErrorByte(1);
        return fail(msg::kScreeningAreaFull);
    }
    // Reached with no values when the value file had no records; the file name becomes the current
    // word for the message.
    if (count_ == 0) {
        reqsts_.setCurrentWord(trimRight(fileName_));
        return fail(msg::kNoFileValue);
    }
    int32_t link = 0;
    if (total_) {
        if (!appendToChain(retsta_.totalTestChain(), true, 0))
            return Step::Done;
        retsta_.setTotalTestCount(static_cast<int16_t>(retsta_.totalTestCount() + 1));
    } else if (field_ <= fldtab_.sourceFieldCount()) {
        link = retsta_.screeningChain(seg);
        retsta_.setScreeningChain(seg, static_cast<int16_t>(start_));
    } else if (!appendToChain(retsta_.screeningChain(seg), false, seg)) {
        return Step::Done;
    }
    // Must precede the choice of the keyed form: the raised code no longer equals kEq, so a masked
    // test is never keyed.
    if (mask_)
        relation_ += 1;
    const int32_t firstValue = start_ + headerWords_;
    const int32_t length = std::max<int32_t>(f.internalLength(), 1);
    if (total_) {
        // A TOTAL test carries field 0 and the display column in place of a record position.
        PACTES(start_, 0, relation_, f.dataType(), count_, 0, column_, length, firstValue, 0);
        retsta_.setTestWord(start_ + 7, 0);
        return Step::Done;
    }
    const auto segment = segtab_.segment(seg);
    // The keyed form is for a test on the first field of a ZOL segment of type 2 other than
    // segment 1, without packed data. EQ qualifies, and for alphanumeric fields LE and LT too.
    const bool keyed = keyedSwitch_ != 1 && holdblk_.skipSortFlag() == 0 && segmentSuffix(seg) == "ZOL" &&
                       f.dataType() != kTypePacked && segment.firstField() == field_ && seg != 1 &&
                       segment.segmentType() == 2 &&
                       (relation_ == relation::kEq ||
                        (f.dataType() == kTypeAlpha && (relation_ == relation::kLe || relation_ == relation::kLt)));
    if (keyed) {
        relation_ += relation::kKeyed;
        // The values of a keyed test are put in ascending order. They can be sorted as equal steps
        // of 2 * words bytes because CONTAINS and OMITS, with their extra length words, never
        // reach this point.
        if (count_ > 1) {
            const int32_t words = (length + 1) / 2;
            const auto values = areaWords(retsta_, firstValue, words * count_);
            std::vector<std::byte> work(static_cast<size_t>(2 * words));
            SRTVAL(values, count_, 2 * words, work, 0, f.dataType());
        }
    }
    // Source fields are found by their position in the record, computed fields by the offset of
    // their value.
    const int32_t slot = field_ <= fldtab_.sourceFieldCount() ? f.recordPosition() : f.valueOffset();
    PACTES(start_, field_, relation_, f.dataType(), count_, 0, slot, length, firstValue, link);
    retsta_.setTestWord(start_ + 7, static_cast<int16_t>(link));
    return Step::Done;
}

// Handles "READLIMIT EQ n" and "RECORDLIMIT EQ n", which set a number in RETCNT and take no words
// of the test area.
TestCompiler::Step TestCompiler::limitStep()
{
    if (!limitRead_) {
        if (!readWord(msg::kRelationNotRecognized)) {
            if (reqsts_.endState() != 0)
                reqsts_.setErrorByte(1);
            return Step::Done;
        }
        // The relation words of a limit are compared on two characters.
        const std::string_view word = first(reqsts_.word(), 2);
        if (word != "EQ" && word != "IS" && word != "LE")
            rtMessage(msg::kLimitRelation);
        limitRead_ = true;
    }
    if (!readWord(0) || reqsts_.endState() != 0) {
        reqsts_.setErrorByte(1);
        return Step::Done;
    }
    reqsts_.setMessageNumber(msg::kValueNotSuitable);
    std::string word(reqsts_.word());
    if (word.size() > 1 && word.back() == ';')
        word.pop_back();
    std::array<std::byte, 4> value{};
    int32_t limit = 0;
    // The fourth byte pair layout is that of the other conversions: length 4 in the high half and
    // no flags. A word that cannot be converted leaves limit at 0 and is refused below along with
    // zero and negative numbers.
    if (rtToValue(word, kTypeInteger, 4 << 16, value) == kValueValid)
        std::memcpy(&limit, value.data(), 4);
    if (limit <= 0)
        return fail(msg::kValueNotSuitable);
    auto retcnt = blockOf<RETCNT>(ENGSLOTS);
    const int32_t old = limitOffset_ == 72 ? retcnt.readLimit() : retcnt.recordLimit();
    // The smaller limit wins, and 0 means none is set yet: after 100, a limit of 50 replaces it
    // and one of 200 is ignored.
    if (old == 0 || old > limit) {
        if (limitOffset_ == 72)
            retcnt.setReadLimit(limit);
        else
            retcnt.setRecordLimit(limit);
    }
    rtNextWord();
    if (first(reqsts_.word(), 8) == ";")
        rtNextWord();
    return Step::Done;
}

}  // namespace

// An invalid segment or file entry gives an empty suffix, which callers comparing with "ZOL" treat
// as a different access method.
std::string_view segmentSuffix(int32_t segment)
{
    const auto seg = blockOf<SEGTAB>(ENGSLOTS).segment(segment);
    if (!seg.valid())
        return {};
    // The segment's file is the USETAB entry numbered by the first byte of its USE entry word.
    const int32_t file = static_cast<uint8_t>(seg.useEntry() & 0xFF);
    const auto entry = blockOf<USETAB>(ENGSLOTS).entry(file);
    return entry.valid() ? entry.accessSuffix() : std::string_view{};
}

// Sorts count values of width bytes each in place. Direction 4 is descending, any other ascending.
// Equal values keep their order and duplicates stay. With fewer than two values, or when values or
// work is too small, the bytes are left untouched.
void SRTVAL(std::span<std::byte> values, int32_t count, int32_t width, std::span<std::byte> work, int32_t direction,
            int32_t dataType)
{
    if (width <= 0 || count <= 1 || work.size() < static_cast<size_t>(width) ||
        values.size() < static_cast<size_t>(width) * static_cast<size_t>(count))
        return;
    const auto at = [&](int32_t i) {
        return values.subspan(static_cast<size_t>(i) * static_cast<size_t>(width), static_cast<size_t>(width));
    };
    const auto compare = [&](std::span<const std::byte> a, std::span<const std::byte> b) -> int {
        auto sign = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
        auto load = [](std::span<const std::byte> s, auto v) {
            // Copies at most width bytes into a zeroed number, so a value at an odd address or
            // narrower than its type can still be read.
            std::memcpy(&v, s.data(), std::min(sizeof v, s.size()));
            return v;
        };
        switch (dataType) {
            case kTypeInteger:
                return sign(load(a, int32_t{}), load(b, int32_t{}));
            case kTypeSingle:
                return sign(load(a, float{}), load(b, float{}));
            case kTypeDouble:
                return sign(load(a, double{}), load(b, double{}));
            case kTypePacked:
                // By value: the bytes of a packed number do not order as its values do.
                return sign(packedCompare(a, b), 0);
            default: {
                // Compares as unsigned bytes over the full width, including the blanks that pad a
                // value.
                const int c = std::memcmp(a.data(), b.data(), static_cast<size_t>(width));
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            }
        }
    };
    const bool descending = direction == 4;
    const auto exchange = [&](int32_t i, int32_t j) {
        // work holds the first value while the second is copied over it, so it needs only one
        // width.
        std::copy(at(i).begin(), at(i).end(), work.begin());
        std::copy(at(j).begin(), at(j).end(), at(i).begin());
        std::copy_n(work.begin(), width, at(j).begin());
    };
    // Exchange passes, each ending where the previous pass made its last exchange.
    int32_t limit = count - 1;
    while (limit > 0) {
        int32_t last = 0;
        for (int32_t i = 0; i < limit; ++i) {
            const int c = compare(at(i), at(i + 1));
            if (descending ? c < 0 : c > 0) {
                exchange(i, i + 1);
                last = i;
            }
        }
        // Everything behind the last exchange is already in place. With 3 1 2 the first pass gives
        // 1 2 3 and last 1; the second compares only the first pair, exchanges nothing and ends
        // the loop.
        limit = last;
    }
}

// Each call has its own compiler, so nothing but the contents of the blocks carries over from one
// test to the next.
void compileTrueTest(int32_t field, bool total)
{
    TestCompiler compiler;
    compiler.trueTest(field, total);
}

void IFTEST()
{
    TestCompiler compiler;
    compiler.run(TestCompiler::Entry::Read, 0);
}
// The field is already known to the caller, and the word reader must stand just before the first
// value.
void IFTLE(int32_t field)
{
    TestCompiler compiler;
    compiler.run(TestCompiler::Entry::LessEqual, field);
}
// Also records in ACRBLK, for the current number of ACROSS levels, where the test starts, and
// never gives a keyed test.
void IFTEQ(int32_t field)
{
    TestCompiler compiler;
    compiler.run(TestCompiler::Entry::Equal, field);
}
void IFTGE(int32_t field)
{
    TestCompiler compiler;
    compiler.run(TestCompiler::Entry::GreaterEqual, field);
}

}  // namespace zolva::engine::table
