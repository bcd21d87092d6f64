// The objects of a display phrase (PRINT, SUM, LIST, COUNT ...): fields with their prefix
// operators and formats, star and segment expansions, count fields and computed columns, and
// the options that follow an object, all turned into the display columns of HOLDBLK.
#include "engine/entry_points.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/tstblk.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/data_paths.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_bits.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_values.h"
#include "platform/qnparse/request_words.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

// Prefix-operator codes with a meaning of their own here.
constexpr int32_t kCountPrefix = 9;     // CNT.: the field's internal count field
constexpr int32_t kCountColumn = 10;    // the COUNT field of a verb as a column
constexpr int32_t kAllPrefix = 12;      // ALL.: marks the segment, gives no operator
constexpr int32_t kSegmentPrefix = 15;  // SEG.: every field of the field's segment
constexpr int32_t kCountPercent = 16;   // PCT.CNT.

// The option words after an object, in their 8-character forms; the index is the option code.
// Code 10 is an empty word (a literal of blanks).
enum Option : int32_t {
    kAnd = 1,
    kAs,
    kOver,
    kCount,
    kColumnTotal,
    kRowTotal,
    kHold,
    kSave,
    kSavb,
    kEmptyWord,
    kCompute,
    kSubTotal,
    kNoPrint,
    kSupPrint,
    kIn,
    kFoldLine,
    kSkipLine,
    kWithin,
};
const auto& kOptionWords = qnparse::kVerbOptionWords;
// Where a first object is expected only COUNT ... SUP-PRIN are options.
constexpr int32_t kFirstObjectOptionsFrom = kCount;
constexpr int32_t kFirstObjectOptionsTo = kSupPrint;

// The prefixes by their first three characters; the index is the code. Codes 10 and 13 have no
// word (blanks never begin a word).
const auto& kPrefixes = qnparse::kVerbPrefixes;

// The generated format-change text: a name area, "=" and the expression, in REQSTS's COMPUTE text, which
// the reader reads as position 200 of the line area.
constexpr size_t kNameArea = 25;
constexpr int32_t kGeneratedTextPosition = 200;

constexpr int32_t kMaxColumns = HOLDBLK::kMaxColumns;
// A star expansion stops adding columns once the report has this many.
constexpr int32_t kStarColumnLimit = 62;

// The option code of a word among codes first ... last, 0 when it is none.
int32_t optionCode(std::string_view word, int32_t first, int32_t last)
{
    const std::string compared = win::blankPadded(word, 8);
    for (int32_t code = first; code <= last; ++code)
        if (kOptionWords[static_cast<size_t>(code - 1)] == compared)
            return code;
    return 0;
}

int32_t prefixCode(std::string_view word)
{
    const std::string compared = win::blankPadded(word, 3);
    for (size_t i = 0; i < kPrefixes.size(); ++i)
        if (kPrefixes[i] == compared)
            return static_cast<int32_t>(i + 1);
    return 0;
}

bool numericType(int32_t type)
{
    return type >= kTypeInteger && type <= kTypePacked;
}

// The retrieval path through all segments of the data source, as the star expansions need it:
// the segments on it in the order of the segment table, the number of branches (its lowest
// segments) and the last of those, from the engine's path service.
struct SegmentPath {
    std::vector<int32_t> segments;
    int32_t branches = 0;
    int32_t last = 0;
};

SegmentPath pathThroughAllSegments()
{
    const int32_t count = std::clamp(blockOf<SEGTAB>(ENGSLOTS).segmentCount(), 0, SEGTAB::kMaxSegments);
    std::array<std::byte, kPathMaskBytes> all{};
    for (int32_t s = 1; s <= count; ++s)
        rtBitSet(s, all);
    std::array<std::byte, 2 * SEGTAB::kMaxSegments> lowest{};
    std::array<std::byte, kPathMaskBytes> onPath{};
    SegmentPath path;
    path.branches = STREE(all, lowest, onPath);
    if (path.branches > 0) {
        int16_t last = 0;
        std::memcpy(&last, lowest.data() + 2 * (path.branches - 1), 2);
        path.last = last;
    }
    for (int32_t s = 1; s <= SEGTAB::kMaxSegments; ++s)
        if (rtBitTest(s, onPath) != 0)
            path.segments.push_back(s);
    return path;
}

// A field shown in another format than its own: what the generated computed column needs.
struct FormatChange {
    int32_t changeCode = 0;    // 0 the object as typed, 1 EDIT(object), 2 EDIT(object,'9...9')
    std::string name;          // the field's name as typed
    std::string slashPart;     // "/" and the 8 characters of the format
    std::string format;        // the 8 characters of the format
    std::string object;        // prefix and name as typed
    int32_t formatLength = 0;  // the format's internal length
};

// NAME/FORMAT=EXPRESSION ; with the name and format in a 25-character area; a longer name and
// format push the rest to the right. Cut to the size of REQSTS's generated-text area.
std::string formatChangeText(const FormatChange& change, size_t areaSize)
{
    std::string text = change.name + change.slashPart;
    if (text.size() < kNameArea)
        text.resize(kNameArea, ' ');
    text += '=';
    switch (change.changeCode) {
        case 1:
            text += "EDIT(" + change.object + ")";
            break;
        case 2:
            text += "EDIT(" + change.object + ",'" +
                    std::string(static_cast<size_t>(std::max(change.formatLength, 0)), '9') + "')";
            break;
        default:
            text += change.object;
            break;
    }
    text += " ;";
    if (text.size() > areaSize)
        text.resize(areaSize);
    return text;
}

class DisplayPhrase {
public:
    void run();

private:
    // Where reading goes on. The resume states of a corrected word are afterAndWord (an
    // object read as after AND), afterPrefixWord, afterObjectWord and withinField.
    enum class Step {
        readAfterAnd,     // read the next word, an object as after AND and OVER
        afterAndWord,     // the current word, an object as after AND and OVER
        firstObject,      // the current word, a first object (with the options COUNT ... SUP-PRIN)
        prefixWord,       // the current word, from the option phrase table on
        afterPrefixWord,  // the current word, after a prefix word written apart
        analyse,          // the current word, taken apart for a prefix and a format
        readAfterObject,  // read the next word after an object
        afterObjectWord,  // the current word after an object
        withinField,      // the current word, the field of WITHIN
        done,             // return: the phrase ended, or the error byte is set
    };

    Step firstObject(bool withOptions);
    Step afterAndWord();
    Step prefixWord();
    Step afterPrefixWord();
    Step analyse(bool findPrefixLength);
    Step formatObject(int32_t prefixLength, size_t slash);
    Step prefixOf(int32_t field, int32_t prefixLength);
    Step addColumn(int32_t field, int32_t prefix);
    Step appendSegment(int32_t field);
    Step compileFormatChange(int32_t prefix);
    Step starExpansion();
    Step afterObjectWord();
    Step option(int32_t code);
    Step heldFile(int16_t kind);
    Step withinField();
    Step readAfterAnd();
    Step readAfterObject();

    Step raise(int32_t message);
    Step stop();
    Step resume() const;
    bool readWord();
    bool failed() const { return reqsts_.errorByte() != 0; }
    std::string_view word() const { return reqsts_.word(); }
    static int32_t lookUp(std::string_view name) { return name.empty() ? 0 : rtFieldLookup(name, 1, 3); }
    bool countingVerb() const { return holdblk_.countField(verb_) != 0; }
    int32_t columns() const { return holdblk_.dataColumnCount(); }
    // The list position of display column c: behind the ACROSS computations made before it.
    int32_t listPosition(int32_t column) const { return holdblk_.rowTotalColumns() + column; }
    bool columnListFull() const { return holdblk_.columnListCount() > kMaxColumns; }
    void countObject() { holdblk_.setObjectsAfterFirst(static_cast<int16_t>(holdblk_.objectsAfterFirst() + 1)); }
    void endObject();
    int32_t firstFieldOf(int32_t segment) const { return blockOf<SEGTAB>(ENGSLOTS).segment(segment).firstField(); }
    SegmentPath pathWithWarning() const;

    REQSTS reqsts_ = blockOf<REQSTS>(ENGSLOTS);
    HOLDBLK holdblk_ = blockOf<HOLDBLK>(ENGSLOTS);
    FLDTAB fldtab_ = blockOf<FLDTAB>(ENGSLOTS);
    int32_t verb_ = 0;

    // The object state.
    int32_t prefix_ = 0;          // the prefix-operator code of the next object
    bool all_ = false;            // the object was written with ALL.
    int32_t previousOption_ = 0;  // the option carried out last, 0 after an object
    int32_t prefixLength_ = 0;    // characters of the prefix in the word: 0, 4, 5 or 8
    std::optional<FormatChange> formatChange_;
    Step resume_ = Step::afterAndWord;
    int32_t starCountField_ = 0;  // the count field of a counted *, to be titled COUNT *
};

void DisplayPhrase::run()
{
    verb_ = holdblk_.verbLevelCount();
    if (verb_ > HOLDBLK::kMaxVerbLevels) {
        // A seventh verb has no tables to go into, whatever word a correction supplies.
        raise(msg::kTooManyVerbs);
        reqsts_.setErrorByte(1);
        return;
    }
    reqsts_.setErrorByte(0);

    Step step = Step::done;
    if (countingVerb()) {
        prefix_ = kCountPrefix;
        step = Step::readAfterAnd;
    } else if (!readWord()) {
        step = stop();
    } else {
        resume_ = Step::afterAndWord;
        step = word() == "*" ? starExpansion() : firstObject(false);
    }

    while (step != Step::done) {
        switch (step) {
            case Step::readAfterAnd:
                step = readAfterAnd();
                break;
            case Step::afterAndWord:
                step = afterAndWord();
                break;
            case Step::firstObject:
                step = firstObject(true);
                break;
            case Step::prefixWord:
                step = prefixWord();
                break;
            case Step::afterPrefixWord:
                step = afterPrefixWord();
                break;
            case Step::analyse:
                step = analyse(true);
                break;
            case Step::readAfterObject:
                step = readAfterObject();
                break;
            case Step::afterObjectWord:
                step = afterObjectWord();
                break;
            case Step::withinField:
                step = withinField();
                break;
            case Step::done:
                break;
        }
    }
}

// Reads the next word; false at the end of the request or of the text.
bool DisplayPhrase::readWord()
{
    rtNextWord();
    return reqsts_.wordLength() > 0 && reqsts_.endState() == 0;
}

// The syntax message: the phrase stops unless the engine supplied a corrected word, which is
// read from the resume state.
DisplayPhrase::Step DisplayPhrase::raise(int32_t message)
{
    reqsts_.setMessageNumber(message);
    rtSyntaxMsg(message);
    formatChange_.reset();
    all_ = false;
    if (failed() || reqsts_.wordLength() <= 0)
        return stop();
    return resume();
}

DisplayPhrase::Step DisplayPhrase::resume() const
{
    return resume_;
}

DisplayPhrase::Step DisplayPhrase::stop()
{
    reqsts_.setErrorByte(1);
    return Step::done;
}

DisplayPhrase::Step DisplayPhrase::readAfterAnd()
{
    resume_ = Step::afterAndWord;
    if (!readWord())
        return stop();
    return afterAndWord();
}

// After AND and OVER, and a counting verb's first object: a star under a verb of kind 2 shows
// every field; under any other verb it stands for the first field of the last segment, which
// a counting verb counts.
DisplayPhrase::Step DisplayPhrase::afterAndWord()
{
    if (word() != "*" || holdblk_.verbKind(verb_) == 2)
        return firstObject(true);
    const SegmentPath path = pathWithWarning();
    const int32_t field = path.last > 0 ? firstFieldOf(path.last) : 0;
    if (field <= 0)
        return raise(msg::kFieldNotRecognized);
    const bool counted = prefix_ == kCountPrefix;
    const Step next = addColumn(field, prefix_);
    if (counted && next == Step::readAfterObject && !failed()) {
        // The count's column is titled after what was written, not after the field counted.
        setFieldTitle(starCountField_, "COUNT *");
    }
    return next;
}

SegmentPath DisplayPhrase::pathWithWarning() const
{
    SegmentPath path = pathThroughAllSegments();
    if (path.branches > 1 && blockOf<SETPAR>(ENGSLOTS).quiet() == 0)
        rtWarning(msg::kStarOverBranches);
    return path;
}

DisplayPhrase::Step DisplayPhrase::firstObject(bool withOptions)
{
    const std::string_view current = word();
    if (withOptions) {
        if (const int32_t code = optionCode(current, kFirstObjectOptionsFrom, kFirstObjectOptionsTo); code != 0)
            return option(code);
    }
    if (const int32_t field = lookUp(current); field > 0)
        return addColumn(field, prefix_);
    if (current == "*")
        return starExpansion();
    if (win::blankPadded(current, 8) == kOptionWords[kCompute - 1])
        return option(kCompute);
    if (win::blankPadded(current, 7) == "ENTRIES") {
        const int32_t count = holdblk_.countField(verb_);
        if (count == 0)
            return raise(msg::kFieldNotRecognized);
        return addColumn(count, kCountColumn);
    }
    return prefixWord();
}

// A prefix written as a word of its own (AVE. UNITS), else the word taken apart.
DisplayPhrase::Step DisplayPhrase::prefixWord()
{
    const std::string_view current = word();
    const int32_t code = OPTPH(static_cast<int32_t>(current.size()), current);
    if (code == 0)
        return analyse(true);
    if (code == kAllPrefix)
        all_ = true;  // ALL. apart marks the segment as ALL.UNITS does
    else
        prefix_ = code;
    resume_ = Step::afterPrefixWord;
    if (!readWord())
        return stop();
    return afterPrefixWord();
}

DisplayPhrase::Step DisplayPhrase::afterPrefixWord()
{
    if (const int32_t field = lookUp(word()); field > 0)
        return addColumn(field, prefix_);
    prefixLength_ = 0;
    return analyse(false);
}

// A word that is no field by itself: a prefix joined to the name (AVE.UNITS, AVE*UNITS,
// RPCT.UNITS, PCT.CNT.UNITS), a format after a slash, * or CNT*.
DisplayPhrase::Step DisplayPhrase::analyse(bool findPrefixLength)
{
    const std::string_view current = word();
    if (findPrefixLength) {
        if (current.size() > 3 && (current[3] == '.' || current[3] == '*'))
            prefixLength_ = 4;
        else if (current.substr(0, 4) == "RPCT")
            prefixLength_ = 5;
        else
            prefixLength_ = 0;
    }
    if (const size_t slash = current.find('/'); slash != std::string_view::npos)
        return formatObject(prefixLength_, slash);
    if (current == "*")
        return starExpansion();
    if (current.size() == 4 && current[3] == '*' && current.substr(0, 3) == "CNT") {
        // CNT*: the count over the whole path, on the first field of its first segment.
        const SegmentPath path = pathWithWarning();
        const int32_t field = path.segments.empty() ? 0 : firstFieldOf(path.segments.front());
        if (field <= 0)
            return raise(msg::kFieldNotRecognized);
        return addColumn(field, kCountPrefix);
    }
    if (current.size() <= static_cast<size_t>(prefixLength_))
        return raise(msg::kFieldNotRecognized);

    int32_t field = lookUp(current.substr(static_cast<size_t>(prefixLength_)));
    if (field <= 0 && prefixLength_ != 0 && current.size() > 8) {
        // PCT.CNT.UNITS: the prefix is 8 characters long. A refused name stays refused.
        const int32_t retried = lookUp(current.substr(8));
        if (retried > 0) {
            field = retried;
            prefixLength_ = 8;
        } else if (field == 0) {
            field = retried;
        }
    }
    if (field <= 0)
        return raise(field < 0 ? msg::kFieldAmbiguous : msg::kFieldNotRecognized);
    return prefixOf(field, prefixLength_);
}

// The prefix code of a prefixed word: ALL. marks the segment, any other prefix is looked up by
// its first three characters.
DisplayPhrase::Step DisplayPhrase::prefixOf(int32_t field, int32_t prefixLength)
{
    if (prefixLength != 0) {
        const std::string_view current = word();
        if (current.substr(0, 3) == "ALL") {
            all_ = true;
        } else {
            const int32_t code = prefixCode(current);
            if (code == 0)
                return raise(msg::kUnknownPrefix);
            prefix_ = code;
        }
    }
    return addColumn(field, prefix_);
}

// NAME/FORMAT with its prefix: the field is shown in the format through a generated computed
// column.
DisplayPhrase::Step DisplayPhrase::formatObject(int32_t prefixLength, size_t slash)
{
    const std::string_view current = word();
    const auto nameAt = [&](int32_t length) {
        const auto start = static_cast<size_t>(length);
        return start <= slash ? current.substr(start, slash - start) : std::string_view{};
    };
    int32_t found = prefixLength;
    int32_t field = lookUp(nameAt(found));
    if (field <= 0 && prefixLength != 0) {
        found = 8;
        field = lookUp(nameAt(found));
        if (field <= 0) {
            found = 0;
            field = lookUp(nameAt(found));
        }
    }
    if (field <= 0)
        return raise(msg::kFieldNotRecognized);
    prefixLength_ = found;

    FormatChange change;
    change.format = win::blankPadded(current.substr(slash + 1), 8);
    const ParsedFormat parsed = rtParseFormat(change.format);
    if (!parsed.valid())
        return raise(msg::kFormatNotSuitable);
    const auto entry = fldtab_.field(field);
    const int32_t fieldType = entry.dataType();
    if (parsed.type == 0 || numericType(fieldType) != numericType(parsed.type))
        change.changeCode = 1;
    else if (!numericType(fieldType) && entry.internalLength() > parsed.internalLength)
        change.changeCode = 2;
    change.name = std::string(nameAt(found));
    change.slashPart = "/" + change.format;
    change.object = std::string(current.substr(0, slash));
    change.formatLength = parsed.internalLength;
    formatChange_ = std::move(change);
    return prefixOf(field, found);
}

// Adds the columns of an object: a field with its prefix, a CNT. count field, or a SEG.
// segment; then the format change of the object, when it has one.
DisplayPhrase::Step DisplayPhrase::addColumn(int32_t field, int32_t prefix)
{
    previousOption_ = 0;
    if (prefix == kSegmentPrefix)
        return appendSegment(field);

    if (prefix == kCountPrefix) {
        blockOf<RETSTA>(ENGSLOTS).setFieldReferenced(field, true);
        // A format written after the slash is the count's own; no computed column is made.
        const std::string format = formatChange_ ? formatChange_->format : std::string("I5");
        formatChange_.reset();
        const int32_t count = rtDefineCount(field, format);
        if (count <= 0)
            return stop();
        auto tstblk = blockOf<TSTBLK>(ENGSLOTS);
        if (tstblk.missingValueSwitch() != 0 || tstblk.replacementCount() != 0) {
            const int32_t pair = tstblk.replacementCount() + 1;
            if (pair <= TSTBLK::kMaxReplacements) {
                tstblk.replacement(pair).setFirstWord(static_cast<int16_t>(field));
                tstblk.replacement(pair).setSecondWord(static_cast<int16_t>(count));
                tstblk.setReplacementCount(static_cast<int16_t>(pair));
            }
        }
        starCountField_ = count;
        field = count;
    } else if (win::blankPadded(word(), 7) == "PCT.CNT") {
        prefix = kCountPercent;
    }

    if (const int32_t refused = VERBST(field, prefix); refused != 0)
        return raise(refused);
    if (all_) {
        const int32_t segment = fldtab_.field(field).segment();
        rtBitSet(segment, blockOf<RETSTA>(ENGSLOTS).allSegments());
        all_ = false;
    }
    endObject();
    if (formatChange_)
        return compileFormatChange(prefix);
    return Step::readAfterObject;
}

// The prefix stays for the next object only in a counting verb's CNT. run; the verb's last
// column follows its columns.
void DisplayPhrase::endObject()
{
    if (!(prefix_ == kCountPrefix && countingVerb()))
        prefix_ = 0;
    holdblk_.setLastColumnOfVerb(verb_, static_cast<int16_t>(columns()));
}

// SEG.: every field of the segment that is not U2, without a prefix.
DisplayPhrase::Step DisplayPhrase::appendSegment(int32_t field)
{
    const auto segment = blockOf<SEGTAB>(ENGSLOTS).segment(fldtab_.field(field).segment());
    std::vector<int32_t> fields;
    for (int32_t f = segment.firstField(); f > 0 && f <= segment.lastField(); ++f)
        if (!rtIsU2Format(fldtab_.field(f).formatText()))
            fields.push_back(f);
    if (holdblk_.columnListCount() + static_cast<int32_t>(fields.size()) > kMaxColumns)
        return raise(msg::kTooManyColumns);
    for (const int32_t f : fields)
        if (const int32_t refused = VERBST(f, 0); refused != 0)
            return raise(refused);
    all_ = false;
    endObject();
    if (formatChange_)
        return compileFormatChange(kSegmentPrefix);
    return Step::readAfterObject;
}

// The field shown in another format: its own column is kept but not printed, and a computed
// column of the format is generated as request text and compiled.
DisplayPhrase::Step DisplayPhrase::compileFormatChange(int32_t prefix)
{
    const FormatChange change = *formatChange_;
    formatChange_.reset();
    const auto area = reqsts_.computeText();
    const std::string text = formatChangeText(change, area.size());
    const auto plant = [&] {
        std::fill(area.begin(), area.end(), std::byte{' '});
        std::transform(text.begin(), text.end(), area.begin(), [](char c) { return static_cast<std::byte>(c); });
    };
    // The text stays in its area after the reader is put back when the request line does not
    // reach there (it never does: request lines are 130 characters).
    const bool areaFree = reqsts_.readPosition() + reqsts_.unreadCount() <= kGeneratedTextPosition;
    if (areaFree)
        plant();
    rtReaderSave();
    if (!areaFree)
        plant();
    reqsts_.setReadPosition(kGeneratedTextPosition);
    reqsts_.setUnreadCount(static_cast<int32_t>(text.size()));
    int32_t mode = 3;
    compileComputedFields(mode);
    rtReaderRestore();
    if (failed())
        return Step::done;

    const int32_t column = columns();
    holdblk_.setColumnNoPrint(column - 1, true);
    countObject();
    holdblk_.setColumnOperator(listPosition(column), static_cast<int16_t>(prefix));
    if (columnListFull())
        return raise(msg::kTooManyColumns);
    return Step::readAfterObject;
}

// *: every field of every segment on the path (from the second segment when the settings say
// so) that is not U2, with the current prefix; beyond 62 columns the fields are left out.
DisplayPhrase::Step DisplayPhrase::starExpansion()
{
    previousOption_ = 0;
    const SegmentPath path = pathWithWarning();
    // An indexed view's root is its first segment: it has no empty segment above it.
    const SETPAR setpar = blockOf<SETPAR>(ENGSLOTS);
    const int32_t first = setpar.filePartSuffix() != 0 && setpar.indexField() == 0 ? 2 : 1;
    const auto segtab = blockOf<SEGTAB>(ENGSLOTS);
    bool cut = false;
    for (const int32_t s : path.segments) {
        if (s < first)
            continue;
        const auto segment = segtab.segment(s);
        for (int32_t f = segment.firstField(); f > 0 && f <= segment.lastField(); ++f) {
            if (rtIsU2Format(fldtab_.field(f).formatText()))
                continue;
            if (columns() > kStarColumnLimit) {
                cut = true;
                continue;
            }
            if (const int32_t refused = VERBST(f, prefix_); refused != 0)
                return raise(refused);
            countObject();
        }
    }
    if (cut)
        rtWarning(msg::kStarCut);
    endObject();
    return Step::readAfterObject;
}

DisplayPhrase::Step DisplayPhrase::readAfterObject()
{
    resume_ = Step::afterObjectWord;
    rtNextWord();
    if (reqsts_.wordLength() <= 0 || reqsts_.endState() != 0)
        return Step::done;
    return afterObjectWord();
}

// After an object: an option, a phrase word that ends the phrase, or the next object.
DisplayPhrase::Step DisplayPhrase::afterObjectWord()
{
    const std::string_view current = word();
    if (const int32_t code = optionCode(current, kAnd, kWithin); code != 0)
        return option(code);
    if (STAPH() != 0)
        return Step::done;
    countObject();
    if (const int32_t field = lookUp(current); field > 0)
        return addColumn(field, prefix_);
    return prefixWord();
}

DisplayPhrase::Step DisplayPhrase::option(int32_t code)
{
    const int32_t previous = previousOption_;
    previousOption_ = code;
    auto brkblk = blockOf<BRKBLK>(ENGSLOTS);
    switch (code) {
        case kAnd:
            countObject();
            return Step::readAfterAnd;
        case kAs: {
            if (!readWord())
                return stop();
            if (previous == kHold || previous == kSave || previous == kSavb) {
                auto hldnam = blockOf<HLDNAM>(ENGSLOTS);
                const std::string name = win::blankPadded(word(), 8);
                switch (holdblk_.holdFormatCode()) {
                    case 2:
                        hldnam.setHoldName(name);
                        break;
                    case 3:
                        hldnam.setSaveName(name);
                        break;
                    default:
                        hldnam.setSavbName(name);
                        break;
                }
            } else {
                storeTitle(columns(), 4, word());
                if (failed())
                    return Step::done;
            }
            return Step::readAfterObject;
        }
        case kOver:
            holdblk_.setOverCount(static_cast<int16_t>(holdblk_.overCount() + 1));
            holdblk_.setColumnStartsLine(columns() + 1, true);
            return Step::readAfterAnd;
        case kCount: {
            const int32_t count = rtDefineField("COUNT       ", "I5      ", 0, 1);
            if (count <= 0)
                return stop();
            holdblk_.setCountField(verb_, static_cast<int16_t>(count));
            return addColumn(count, kCountColumn);
        }
        case kColumnTotal:
            holdblk_.setTotalKind(1);
            break;
        case kRowTotal:
            holdblk_.setRowTotalFlag(1);
            break;
        case kHold:
            blockOf<HLDNAM>(ENGSLOTS).setMissingFlag(1);
            return heldFile(0);
        case kSave: {
            auto hldnam = blockOf<HLDNAM>(ENGSLOTS);
            hldnam.setHoldName(std::string(hldnam.saveName()));
            return heldFile(1);
        }
        case kSavb:
            return heldFile(2);
        case kEmptyWord:
            holdblk_.setHoldFormatCode(1);
            break;
        case kCompute: {
            if (blockOf<OUTKND>(ENGSLOTS).outputKind() == 32)
                return raise(msg::kNotForThisOutput);
            // The compiler may stop on the word after its texts and leave it current.
            reqsts_.setCurrentWord("");
            int32_t mode = 3;
            compileComputedFields(mode);
            if (failed())
                return Step::done;
            if (columnListFull())
                return raise(msg::kTooManyColumns);
            if (reqsts_.wordLength() > 0 && reqsts_.endState() == 0) {
                resume_ = Step::afterObjectWord;
                return afterObjectWord();
            }
            break;
        }
        case kSubTotal:
            brkblk.setSubTotalLevel(1);
            break;
        case kNoPrint:
        case kSupPrint:
            holdblk_.setColumnNoPrint(columns(), true);
            break;
        case kIn:
            readColumnPosition(2);
            if (failed())
                return Step::done;
            break;
        case kFoldLine:
            brkblk.setFoldLineLevel(-holdblk_.runningColumnCount());
            break;
        case kSkipLine:
            brkblk.setSkipLineLevel(33);
            break;
        case kWithin:
            resume_ = Step::withinField;
            if (!readWord())
                return stop();
            return withinField();
        default:
            break;
    }
    return Step::readAfterObject;
}

// HOLD, SAVE and SAVB: the hold options read what follows them.
DisplayPhrase::Step DisplayPhrase::heldFile(int16_t kind)
{
    // The default HOLD name, which AS replaces; SAVE has taken its SAVE name as the HOLD name.
    if (kind != 1)
        blockOf<HLDNAM>(ENGSLOTS).setHoldName("ZOL$HOLD");
    const int16_t flag = 1;
    int16_t status = 0;
    HOLPAR(&kind, &flag, &status);
    if (failed())
        return Step::done;
    return Step::readAfterObject;
}

DisplayPhrase::Step DisplayPhrase::withinField()
{
    const int32_t field = lookUp(word());
    if (field <= 0)
        return raise(field < 0 ? msg::kFieldAmbiguous : msg::kFieldNotRecognized);
    holdblk_.setWithinField(columns(), static_cast<int16_t>(field));
    holdblk_.setWithinCount(static_cast<int16_t>(holdblk_.withinCount() + 1));
    return Step::readAfterObject;
}

}  // namespace

void VRBOBJ()
{
    DisplayPhrase().run();
}

}  // namespace zolva::engine::table
