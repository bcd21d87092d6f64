// The data-source set-up of a request (RETSET, ELMSET): record layout of the segments, the road
// by which the file is read, the default file definition, and the retrieval program in FORLAB.
#include "engine/table/phases.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/usetab.h"
#include "engine/library_frame.h"
#include "platform/engine/access_methods.h"
#include "platform/engine/data_files.h"
#include "platform/engine/data_paths.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/record_reader.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_format.h"
#include "platform/engine/root_memory.h"
#include "platform/engine/root_messages.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

// The access-method tables: 8-character words, looked up on all 8 characters.
constexpr std::string_view kEngineSuffixes = "        COM     OFIX    ZOL     ZOLU    OVSAM   OISAM   DBF     ";
constexpr std::string_view kAccessMethodSuffixes = "VSAM    ISAM    FIX     PRIVATE JVSAM   JISAM   JFIX    ";
constexpr std::string_view kJoinSuffixes = "SYB     DBM     XDB     ";

// Indexes of table 1 that matter below.
enum EngineSuffix : int32_t {
    kNotEngine = 0,
    kBlankSuffix = 1,
    kComma = 2,
    kOfix = 3,
    kOvsam = 6,
    kOisam = 7,
    kDbf = 8,
};

// The name RETSET gives the record-type field of a file read by a routine: it starts with
// punctuation, so no master can name a field so.
constexpr std::string_view kRoutineTypeField = "?;.XYIEMPOLO";
constexpr std::string_view kRecordTypeName = "RECTYPE";
constexpr std::string_view kRecordTypeFormat = "I4      ";

// Access kinds (program word 2).
constexpr int32_t kEngineRead = 0;
constexpr int32_t kTypeIsSegment = 2;
constexpr int32_t kRoutineRead = 4;
constexpr int32_t kEngineReadTyped = 50;

constexpr std::string_view kGenericRoutine = "GNTINT  ";
constexpr std::string_view kAccessMethodRoutine = "ZOLSAM  ";
constexpr std::string_view kJoinRoutine = "JOININT ";

// Byte offsets in FORVAL of the set-up's lists: the path masks, the copy of the referenced
// fields the program has not yet placed, and the lowest segments the request reads.
constexpr int32_t kMasksAt = 0;
constexpr int32_t kUnplacedAt = 1200;
constexpr int32_t kLowestAt = 2000;
constexpr int32_t kMaskAreaBytes = kPathMaskBytes * SEGTAB::kMaxSegments;

std::string padded(std::string_view text, size_t width)
{
    return win::blankPadded(text, width);
}

int32_t tableIndex(std::string_view table, int32_t entries, std::string_view suffix)
{
    const std::string key = padded(suffix, 8);
    return rtTableFind(bytesOf(table), 8, 8, entries, bytesOf(key));
}

// The 16-bit words of the program area, 1-based, and the next free word.
class Program {
public:
    explicit Program(std::span<std::byte> area) : area_(area) {}

    int32_t capacity() const { return static_cast<int32_t>(area_.size() / 2); }
    int32_t& counter() { return counter_; }
    bool full() const { return counter_ == 0; }

    void setWord(int32_t w, int32_t value)
    {
        if (inside(w))
            storeLittle<int16_t>(area_.data() + 2 * (w - 1), static_cast<int16_t>(value));
    }
    // Appends words; a program without room for all of them takes none and is full.
    void put(std::initializer_list<int32_t> words)
    {
        if (counter_ == 0 || counter_ + static_cast<int32_t>(words.size()) - 1 > capacity()) {
            counter_ = 0;
            return;
        }
        for (const int32_t w : words)
            setWord(counter_++, w);
    }
    // Moves the counter back over words already written; a full program stays full.
    void takeBack(int32_t words)
    {
        if (counter_ != 0)
            counter_ = std::max(1, counter_ - words);
    }
    // The bytes of words from w on.
    std::span<std::byte> bytesFrom(int32_t w, int32_t count)
    {
        if (w < 1 || 2 * (w - 1) + count > static_cast<int32_t>(area_.size()))
            return {};
        return area_.subspan(static_cast<size_t>(2 * (w - 1)), static_cast<size_t>(count));
    }
    std::span<std::byte> area() { return area_; }

private:
    bool inside(int32_t w) const { return w >= 1 && w <= capacity(); }

    std::span<std::byte> area_;
    int32_t counter_ = 1;
};

// The set-up of one request: what the steps share.
class DataSourceSetUp {
public:
    explicit DataSourceSetUp(std::span<std::byte> program) : program_(program) {}
    void run();

private:
    bool fail(int32_t message, std::string_view word);
    bool suffixIsIndexed() const { return i1_ == kOvsam || i1_ == kOisam; }
    // Kind 3 is given by no road here; the rule names it beside 2 all the same.
    bool noElements() const { return kind_ == kTypeIsSegment || kind_ == 3; }
    bool typesAreSegments() const { return kind_ >= kTypeIsSegment && !suffixIsIndexed(); }

    void classify();
    void findRecordTypeField();
    void layOutRecords();
    bool chooseRoutine();
    bool defineFile();
    bool emitField(int32_t field);
    bool emitRecordType();
    bool emitSegment(int32_t s);
    bool emitScreening(int32_t s);
    bool emitRecordTypeValue(int32_t s);

    Program program_;
    REQSTS reqsts_ = blockOf<REQSTS>(ENGSLOTS);
    FLDTAB fldtab_ = blockOf<FLDTAB>(ENGSLOTS);
    SEGTAB segtab_ = blockOf<SEGTAB>(ENGSLOTS);
    RETSTA retsta_ = blockOf<RETSTA>(ENGSLOTS);
    FORVAL forval_ = blockOf<FORVAL>(ENGSLOTS);
    SETPAR setpar_ = blockOf<SETPAR>(ENGSLOTS);
    USETAB usetab_ = blockOf<USETAB>(ENGSLOTS);

    std::string suffix_;
    int32_t segments_ = 0;
    int32_t i1_ = 0;
    int32_t kind_ = 0;
    bool anyTyped_ = false;
    int32_t typeField_ = 0;        // the record-type field, 0 = none
    int32_t typeLength_ = 0;       // its internal length
    int32_t segmentTableAt_ = 0;   // index of the record-type instruction's segment table
    int32_t valueAreaAt_ = 0;      // index of its value area
    std::vector<int32_t> lowest_;  // the lowest segments the request reads
    // The fields the request itself referenced, before this set-up added the fields that
    // tell the record types and the cross-reference hosts.
    std::array<std::byte, RETSTA::kReferencedBytes> requested_{};
    std::vector<int32_t> segmentStart_;
};

// Every message of the set-up: the number in REQSTS's message number, the word as the current word, the
// message issued and the error byte set. Answers false, so that a step can return it.
bool DataSourceSetUp::fail(int32_t message, std::string_view word)
{
    reqsts_.setMessageNumber(message);
    if (!word.empty())
        reqsts_.setCurrentWord(word);
    rtMessage(message, word);
    reqsts_.setErrorByte(1);
    return false;
}

void DataSourceSetUp::classify()
{
    segtab_.zeroBytes(4, 8);
    reqsts_.setMessageNumber(0);
    segments_ = std::clamp(segtab_.segmentCount(), 0, SEGTAB::kMaxSegments);
    for (int32_t s = 1; s <= segments_; ++s)
        anyTyped_ = anyTyped_ || segtab_.segment(s).recordTypeWord() != 0;

    suffix_ = padded(fldtab_.accessSuffix(), 8);
    // FIX is read by this engine itself whatever its number of segments: the access-method
    // routine that took the hierarchical FIX files elsewhere does not exist here, and the
    // engine's reader tells their segments apart by the record types as it does for OFIX.
    if (suffix_ == "FIX     " || (suffix_ == "        " && segments_ == 1))
        suffix_ = "OFIX    ";
    i1_ = tableIndex(kEngineSuffixes, 8, suffix_);
}

void DataSourceSetUp::findRecordTypeField()
{
    switch (i1_) {
        case kNotEngine:
            kind_ = kTypeIsSegment;
            rtDefineField(kRoutineTypeField, kRecordTypeFormat, 0, 1);
            typeField_ = rtFieldFind(kRoutineTypeField, 0);
            break;
        case kComma:
            kind_ = kTypeIsSegment;
            rtDefineField(kRecordTypeName, kRecordTypeFormat, 0, 1);
            typeField_ = rtFieldFind(kRecordTypeName, 0);
            break;
        default:
            kind_ = (i1_ == kOvsam || i1_ == kOisam) ? kRoutineRead : kEngineRead;
            typeField_ = rtFieldFind(kRecordTypeName, 0);
            break;
    }
    if (typeField_ > 0)
        typeLength_ = std::max<int32_t>(fldtab_.field(typeField_).internalLength(), 0);

    // These suffixes tell a segment's records by a field of their own: it must be read.
    if (i1_ == kOfix || i1_ == kOvsam || i1_ == kOisam || i1_ == kDbf) {
        for (int32_t s = 1; s <= segments_; ++s) {
            const int32_t word = segtab_.segment(s).recordTypeWord();
            if (word >= 0)
                continue;
            retsta_.setFieldReferenced(-word, true);
            const int32_t own = fldtab_.field(-word).segment();
            if (own >= 1 && own <= SEGTAB::kMaxSegments)
                segtab_.setSegmentUsed(own, true);
        }
    }
}

void DataSourceSetUp::layOutRecords()
{
    const int32_t fields = std::clamp(fldtab_.fieldCount(), 0, FLDTAB::kMaxFields);
    for (int32_t s = 1; s <= segments_; ++s) {
        auto segment = segtab_.segment(s);
        const auto use = usetab_.entry(segment.useEntry() & 0xFF);
        const bool native = use.accessSuffix() == "ZOL";
        if (segment.segmentType() == 5 || segment.segmentType() == 6)
            retsta_.setFieldReferenced(segment.crossReferenceField(), true);
        const int32_t first = std::max<int32_t>(segment.firstField(), 1);
        const int32_t last = std::min<int32_t>(segment.lastField(), fields);
        int32_t position = 0;
        for (int32_t f = first; f <= last; ++f) {
            auto field = fldtab_.field(f);
            field.setRecordPosition(static_cast<int16_t>(position));
            if (native) {
                const int16_t type = field.dataType();
                field.setStorageType(type);
                if (type == 1 || type == 2)
                    field.setStoredLength(4);
                else if (type == 3 || type == 4)
                    field.setStoredLength(8);
            }
            // A group's first component starts where the group does.
            if (!field.markBit(16))
                position += std::max<int32_t>(field.storedLength(), 0);
            if (retsta_.fieldReferenced(f))
                segtab_.setSegmentUsed(s, true);
        }
        if (segment.lastField() >= 1) {
            segment.setRecordLength(static_cast<int16_t>(position));
            if (last + 1 <= fields)
                fldtab_.field(last + 1).setRecordPosition(0);
        }
    }
    if (kind_ == kTypeIsSegment && typeField_ > 0) {
        auto field = fldtab_.field(typeField_);
        field.setRecordPosition(field.valueOffset());
    }
}

bool DataSourceSetUp::chooseRoutine()
{
    kind_ = kRoutineRead;
    auto setopt = blockOf<SETOPT>(ENGSLOTS);
    setopt.setGenericReadRoutine(0);
    std::string routine;
    if (tableIndex(kAccessMethodSuffixes, 7, suffix_) != 0) {
        routine = kAccessMethodRoutine;
    } else if (tableIndex(kJoinSuffixes, 3, suffix_) != 0) {
        routine = kJoinRoutine;
    } else if (NTGTYP(suffix_) != -1) {
        routine = kGenericRoutine;
        setopt.setGenericReadRoutine(1);
    } else {
        routine = suffix_;
    }
    int32_t status = 0;
    REFCH(routine, status);
    if (status != 0)
        return fail(msg::kRoutineNotAvailable, routine);
    if (setpar_.readRoutine() != routine) {
        setpar_.setReadRoutine(routine);
        if (setpar_.readMode() <= 1 && setpar_.quiet() == 0) {
            const std::array<FormatValue, 1> name{std::string_view(routine)};
            rtFormatPut("(2X,14HPROGRAM NAMED ,2A4,20H CALLED TO READ DATA)", name);
        }
    }
    if (routine == kGenericRoutine) {
        std::span<std::byte> scratch(slotBlock(ENGSLOTS, 12), static_cast<size_t>(engineBlockSize(12)));
        if (scratch.data() == nullptr)
            scratch = {};
        TEXTSM(scratch);
        int32_t answer1 = 0, answer2 = 0, answer3 = 0;
        GenericReadLink link;
        link.scratch = scratch;
        link.segments = segtab_.bytes(0, SEGTAB::kSize);
        link.fields = fldtab_.bytes(0, FLDTAB::kSize);
        link.answer1 = &answer1;
        link.testArea = retsta_.testAreaOnward();
        link.screeningChains = retsta_.bytes(0, RETSTA::kSize);
        link.settings = setpar_.readLinkSettings();
        link.requestWord = reqsts_.readLinkBytes();
        link.answer2 = &answer2;
        link.lineBuffer = blockOf<LINBUF>(ENGSLOTS).bytes(0, LINBUF::kSize);
        link.answer3 = &answer3;
        int32_t linkStatus = 0;
        REFLNK(link, linkStatus);
        if (linkStatus != 0) {
            reqsts_.setErrorByte(1);
            return false;
        }
    }
    return true;
}

// STATE ddname type mode: 0 when the file exists.
bool fileExists(std::string_view ddname, std::string_view type, std::string_view mode)
{
    const std::string words[] = {"STATE   ", padded(ddname, 8), padded(type, 8), padded(mode, 8),
                                 std::string(kCommandEnd)};
    const std::array<std::string_view, 5> views{words[0], words[1], words[2], words[3], words[4]};
    return rtCommand(views) == kCommandDone;
}

bool DataSourceSetUp::defineFile()
{
    auto refused = [this] {
        reqsts_.setErrorByte(1);
        return false;
    };
    const std::string ddname = padded(fldtab_.ddname(), 8);
    const std::string_view name = win::trimTrailingSpaces(ddname);
    int32_t status = 0;
    if (rtFiledefQuery(ddname) == 0) {
        if (setpar_.readMode() >= 2)
            return fail(msg::kNoDefinition, ddname);
        // The USE entry of the ddname, among the first 20.
        int32_t useEntry = 0;
        for (int32_t j = 1; j <= USETAB::kMaxEntries && useEntry == 0; ++j)
            if (usetab_.entry(j).key() == ddname)
                useEntry = j;
        std::string defined;
        // A definition FDEF refuses has its message from FDEF; the file cannot be read then.
        if (fileExists(ddname, "FTM", "*")) {
            if (FDEF(ddname, std::string(name) + " FTM", 0, "FB  ") != kCommandDone)
                return refused();
            defined = std::string(name) + " FTM *";
        } else if ((fileExists(ddname, "DBF", "*") && useEntry != 0) ||
                   (useEntry != 0 && fileExists(ddname, "DBF", usetab_.entry(useEntry).fileMode()))) {
            int32_t out = 0;
            rtDbfFile(ddname, ddname, 'F', 1, 'O', 1, 'D', status, out);
            // A DBF file the engine cannot take stays undefined, and its call has said why: the
            // request stops here rather than fail again at its first read.
            if (status != 0)
                return refused();
            defined = std::string(name) + " DBF *";
        } else if (fileExists(ddname, "DATA", "*")) {
            if (FDEF(ddname, std::string(name) + " DATA", 80, "FB  ") != kCommandDone)
                return refused();
            defined = std::string(name) + " DATA *";
        } else {
            return fail(setpar_.readMode() >= 2 ? msg::kNoDefinition : msg::kFileNotFound, ddname);
        }
        if (!defined.empty()) {
            const std::array<FormatValue, 1> file{std::string_view(defined)};
            rtFormatPut("(29H0 DEFAULT FILEDEF ISSUED FOR ,A64)", file);
        }
    }
    rtFileCall(ddname, status);
    return true;
}

// The number as the current word of a message.
std::string numberText(int32_t n)
{
    return std::to_string(n);
}

bool DataSourceSetUp::emitField(int32_t field)
{
    ELMSET(field, program_.area(), program_.counter());
    if (program_.full())
        return fail(msg::kProgramFull, numberText(field));
    return true;
}

bool DataSourceSetUp::emitRecordType()
{
    if (!(kind_ >= kTypeIsSegment && kind_ <= kRoutineRead && !suffixIsIndexed())) {
        if (!emitField(typeField_))
            return false;
    }
    const int32_t at = program_.counter();
    const int32_t valueWords = (typeLength_ * segments_ + 1) / 2;
    segmentTableAt_ = at + 7;
    valueAreaAt_ = segmentTableAt_ + segments_;
    const int32_t flag = (kind_ == kRoutineRead && !suffixIsIndexed()) ? 0 : 72;
    program_.put({4, typeLength_, fldtab_.field(typeField_).valueOffset(), valueAreaAt_, flag, segments_, 1});
    for (int32_t i = 0; i < segments_ + valueWords && !program_.full(); ++i)
        program_.put({0});
    if (program_.full())
        return fail(msg::kProgramFull, numberText(typeField_));
    return true;
}

bool DataSourceSetUp::emitScreening(int32_t s)
{
    const int32_t sourceFields = fldtab_.sourceFieldCount();
    auto unplaced = forval_.bytes(kUnplacedAt, kLowestAt - kUnplacedAt);
    int32_t node = retsta_.screeningChain(s);
    // A chain that runs in a circle ends after as many nodes as the test area holds.
    for (int32_t seen = 0; node > 0 && seen < RETSTA::kTestAreaWords; ++seen) {
        SCRNODE test = retsta_.testNode(node);
        const int32_t field = test.field();
        const int32_t kind = test.kind();
        if (kind == 11 || kind == 12)
            return fail(msg::kScreeningKind, {});
        test.setValueOffset(fldtab_.field(field).valueOffset());
        if (field >= 1 && field <= sourceFields && kind != SCRNODE::kEvaluationNode && !noElements()) {
            if (!emitField(field))
                return false;
        }
        changeBit(unplaced, field, false);
        node = test.link();
    }
    return true;
}

bool DataSourceSetUp::emitRecordTypeValue(int32_t s)
{
    const int32_t at = (s - 1) * typeLength_;
    auto area = program_.bytesFrom(valueAreaAt_, typeLength_ * segments_);
    if (area.empty())
        return fail(msg::kProgramFull, numberText(typeField_));
    auto slot = area.subspan(static_cast<size_t>(at), static_cast<size_t>(typeLength_));
    if (typesAreSegments()) {
        std::array<std::byte, 4> number{};
        storeLittle<int32_t>(number.data(), s);
        std::fill(slot.begin(), slot.end(), std::byte{0});
        std::copy_n(number.begin(), std::min<size_t>(4, slot.size()), slot.begin());
        return true;
    }
    auto segment = segtab_.segment(s);
    const int32_t own = rtFieldByName(kRecordTypeName, std::max<int32_t>(segment.firstField(), 1), segment.lastField());
    if (own > 0) {
        const auto declared = forval_.valueAt(fldtab_.field(own).valueOffset(), typeLength_);
        if (declared.size() == slot.size())
            std::copy(declared.begin(), declared.end(), slot.begin());
        return true;
    }
    // A cross-referenced segment is read from its own file, never recognised in this one: its
    // value stays zero, which no record type of a text record holds.
    const int32_t ownEntry = segtab_.segment(1).useEntry() & 0xFF;
    if ((segment.useEntry() & 0xFF) != ownEntry)
        return true;
    if (segment.recordTypeWord() == 0)
        return fail(msg::kNoRecordType, numberText(segment.firstField()));
    return true;
}

bool DataSourceSetUp::emitSegment(int32_t s)
{
    auto segment = segtab_.segment(s);
    const int32_t typeWord = segment.recordTypeWord();
    const bool framed = typeWord != 0 && i1_ != kNotEngine;
    int32_t distanceLinkAt = 0;
    if (framed) {
        if (s > 1)
            program_.takeBack(2);
        const int32_t field = typeWord <= 0 ? -typeWord : 0;
        const int32_t at = program_.counter();
        // The link of the 12 names the word after the 1 instruction that follows it.
        program_.put({12, fldtab_.field(field).valueOffset() + 2, 7, at + 7});
        program_.put({1, kind_, 1});
        distanceLinkAt = program_.counter() + 4;
        program_.put({11, typeWord, 0, segment.recordLength(), 0});
    }
    segmentStart_[static_cast<size_t>(s - 1)] = program_.counter();
    program_.put({7, s, 0, segment.recordLength(), segment.useEntry()});
    if (program_.full())
        return fail(msg::kProgramFull, numberText(segment.firstField()));

    if (!emitScreening(s))
        return false;
    if (typeField_ > 0 && !emitRecordTypeValue(s))
        return false;

    const bool screened = retsta_.screeningChain(s) != 0;
    const bool screenFirst = screened && segment.computedChain() == 0;
    int32_t screenLinkAt = 0;
    auto screenStep = [&] {
        screenLinkAt = program_.counter() + 2;
        program_.put({5, s, 1});
    };
    if (screenFirst)
        screenStep();
    if (!noElements()) {
        auto unplaced = forval_.bytes(kUnplacedAt, kLowestAt - kUnplacedAt);
        const int32_t first = std::max<int32_t>(segment.firstField(), 1);
        for (int32_t f = first; f <= segment.lastField(); ++f) {
            if (!testBit(unplaced, f))
                continue;
            if (!emitField(f))
                return false;
            changeBit(unplaced, f, false);
        }
    }
    if (screened && !screenFirst)
        screenStep();

    const bool lowest = std::find(lowest_.begin(), lowest_.end(), s) != lowest_.end();
    if ((kind_ != kRoutineRead && testBit(retsta_.allSegments(), s)) || lowest)
        program_.put({9});

    if (framed) {
        const int32_t at = program_.counter();
        program_.put({10, at - distanceLinkAt + 5, typeWord >= 4096 ? 0 : 1});
        program_.setWord(distanceLinkAt, program_.counter() - distanceLinkAt + 3);
        if (screenLinkAt != 0)
            program_.setWord(screenLinkAt, at);
    }
    program_.put({6, 1});
    if (program_.full())
        return fail(msg::kProgramFull, numberText(segment.firstField()));
    return true;
}

void DataSourceSetUp::run()
{
    rtMove(RETSTA::kReferencedBytes, retsta_.referencedFields(), requested_);
    classify();
    findRecordTypeField();
    if (reqsts_.errorByte() != 0)
        return;
    layOutRecords();

    if (i1_ == kNotEngine || i1_ == kOvsam || i1_ == kOisam) {
        if (!chooseRoutine())
            return;
    } else if (suffix_.starts_with("ZOL ")) {
        // A database is found by its name (the USE list, its FILEDEF or NAME.ZOL) when it is read.
    } else if (!defineFile()) {
        return;
    }

    // The referenced fields not yet placed in the program: the set shrinks as elements go in.
    const int32_t copyBytes = std::min<int32_t>(fldtab_.fieldCount() / 8 + 2, RETSTA::kReferencedBytes);
    auto unplaced = forval_.bytes(kUnplacedAt, kLowestAt - kUnplacedAt);
    std::fill(unplaced.begin(), unplaced.end(), std::byte{0});
    rtMove(copyBytes, retsta_.referencedFields(), unplaced);

    program_.put({1, kind_, 1});
    if (typeField_ > 0 && !emitRecordType())
        return;

    // The segments whose records are handed on are those the request's own fields need: a
    // field read only to recognise a record, or to find a cross-referenced one, makes its
    // segment read but not retrieved, else every pay record of an employee would count as one
    // more employee.
    RPGEN(forval_.bytes(kMasksAt, kMaskAreaBytes));
    int32_t lowestCount = 0;
    const auto list = forval_.bytes(kLowestAt, 2 * SEGTAB::kMaxSegments);
    FTREE(requested_, forval_.bytes(kMasksAt, kMaskAreaBytes), lowestCount, list);
    for (int32_t i = 0; i < std::min<int32_t>(lowestCount, SEGTAB::kMaxSegments) && !list.empty(); ++i)
        lowest_.push_back(loadLittle<int16_t>(list.data() + 2 * i));

    segmentStart_.assign(static_cast<size_t>(segments_), 0);
    for (int32_t s = 1; s <= segments_; ++s)
        if (!emitSegment(s))
            return;

    program_.put({9, 6, 1});
    const int32_t terminator = program_.counter();
    program_.put({0});
    if (program_.full()) {
        fail(msg::kProgramFull, "0");
        return;
    }
    if (typeField_ > 0)
        for (int32_t s = 1; s <= segments_; ++s)
            program_.setWord(segmentTableAt_ + s - 1, segmentStart_[static_cast<size_t>(s - 1)]);
    program_.setWord(3, terminator);
    if (kind_ == kEngineRead && anyTyped_)
        program_.setWord(2, kEngineReadTyped);
}

}  // namespace

void RETSET(std::span<std::byte> program)
{
    DataSourceSetUp(program).run();
}

// A group whose components the record holds apart (or in another form than the group's)
// is read as its components.
void ELMSET(int32_t field, std::span<std::byte> program, int32_t& counter)
{
    const auto fldtab = blockOf<FLDTAB>(ENGSLOTS);
    const auto entry = fldtab.field(field);
    const bool expand = entry.markBit(16) && field < fldtab.sourceFieldCount() &&
                        (entry.markBit(15) || entry.storedLength() != entry.internalLength());
    if (!expand) {
        SETELM(field, program, counter, entry.recordPosition(), 0, 0, 0);
        return;
    }
    for (int32_t f = field + 1; f <= fldtab.fieldCount() && counter != 0; ++f) {
        const auto component = fldtab.field(f);
        if (!component.markBit(12))
            break;
        SETELM(f, program, counter, component.recordPosition(), 0, 0, 0);
    }
}

}  // namespace zolva::engine::table
