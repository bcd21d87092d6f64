// SETPL1: reads the request file's master file (and the masters its cross-references name),
// lays the description out in full first, and only then writes FLDTAB, SEGTAB, USETAB, XRFTAB
// and the description texts, so that a master that cannot be used leaves nothing half-written.
#include "platform/engine/common_setpl1.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/xrftab.h"
#include "platform/engine/define_files.h"
#include "platform/engine/join_list.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_values.h"
#include "platform/engine/screening.h"
#include "platform/engine/server_settings.h"
#include "platform/schema/master_file.h"
#include "platform/win/names.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zolva::engine {

namespace {

using schema::CMASTERFILE;
using schema::CMASTERSEGMENT;
using win::upperCopy;

// The longest field or segment name that checkName lets through; a name of exactly 12 characters
// passes.
constexpr size_t kNameLength = 12;
// File names given to SETPL1 and outlineMaster are cut to this length before their blanks are
// trimmed. The host field name written to XRFTAB is cut to it too.
constexpr size_t kFileNameLength = 8;
// A field with this name marks its segment's record type. Its alias is then a value to compare
// with and not a second name, so the code below treats it apart from other aliases.
constexpr std::string_view kRecordTypeName = "RECTYPE";
// TSTBLK's bit string of the fields whose values are described for the missing-value tests.
constexpr int32_t kDescribedFieldsAt = 1080;
// 384 bytes are 3072 bits, enough for one bit for each of the 3056 fields a description may hold.
constexpr int32_t kDescribedFieldsBytes = 384;

// Why the description cannot be set up: the message and its insert.
struct SetUpError {
    // The general message; readMaster and compileVirtualFields put a more specific one in its
    // place.
    int32_t message = msg::kMasterUnusable;
    std::string insert;
};

// One field as the Planner lays it out, before anything reaches FLDTAB. Its field number is its
// index in Plan::fields plus 1, so the order in which fields are appended fixes their numbers.
struct PlannedField {
    std::string name;
    std::string format;
    ParsedFormat parsed;
    FieldTexts texts;
    // Number of the owning segment, counted from 1 as in Plan::segments.
    int32_t segment = 0;
    // Type, length and position in the stored record. They stay 0 for virtual fields, which have
    // no place in a record.
    int16_t storedType = 0;
    int16_t storedLength = 0;
    int16_t recordPosition = 0;
    // Assigned by placeValues once the whole field list is known.
    int32_t valueOffset = 0;
    bool missing = false;
    bool accept = false;     // the master field has an ACCEPT list
    bool indexed = false;    // FIELDTYPE=I
    // Filled in for virtual fields, where a message about a failed compilation names it; addField
    // leaves it empty.
    std::string sourceFile;  // the master that describes the field
};

// One segment of the layout. Segment and field numbers in it count from 1, and 0 stands for none:
// a root has parent 0, and a segment without fields has first and last 0, which the loops over its
// fields read as an empty range.
struct PlannedSegment {
    std::string name;
    int16_t parent = 0;
    int16_t type = 0;
    int32_t recordLength = 0;
    // First and last field number, both inclusive. A segment's data fields are appended in one
    // run, so the pair describes them completely; its DEFINE fields come later and lie outside it.
    int32_t first = 0;
    int32_t last = 0;
    // Number of the segment's first RECTYPE field, 0 when it has none.
    int32_t recordTypeField = 0;
    int32_t useEntry = 0;   // index into Plan::uses
    int32_t hostField = 0;  // the cross-reference's host field, 0 when none
};

// A file the description reads from. Entry 0 is the file itself; cross-referenced and joined files
// follow, one entry for each name.
struct PlannedUse {
    std::string name;
    std::string suffix;
};

// One XRFTAB entry to be: the host field by name and the field of the referenced segment by
// number.
struct PlannedCrossReference {
    std::string host;
    int32_t target = 0;
};

// The complete description held in memory. writeTables copies it into the engine's tables after
// build has succeeded, so a failure while planning needs no undoing there.
struct Plan {
    std::string fileName;
    std::string suffix;
    std::vector<PlannedField> fields;  // data-source fields, then DEFINE fields
    int32_t dataFields = 0;
    std::vector<PlannedSegment> segments;
    std::vector<PlannedUse> uses;
    std::vector<PlannedCrossReference> crossReferences;
    std::vector<VirtualDefinition> definitions;  // of the fields after dataFields, in order
};

// Joins file and reason into one insert: "CAR" and "NO SEGMENT" give "CAR: NO SEGMENT".
SetUpError unusable(std::string_view file, std::string_view reason)
{
    return {msg::kMasterUnusable, std::string(file) + ": " + std::string(reason)};
}

// A master file by name: the name of a file, never a path.
std::unique_ptr<CMASTERFILE> readMaster(const std::string& name, std::optional<SetUpError>& error)
{
    // A separator or a dot anywhere in the name, or an empty name, skips the search altogether and
    // ends in the same "not found" error as a name the search path does not hold.
    const bool plainName = !name.empty() && name.find_first_of("/\\.") == std::string::npos;
    const std::optional<std::string> path = plainName ? findMasterFile(name, masterSearchPath()) : std::nullopt;
    if (!path) {
        // Each path that returns a null pointer sets the error first. Callers rely on this: they
        // return the error as it is, and an empty one would count as success.
        error = SetUpError{msg::kMasterNotFound, name};
        return nullptr;
    }
    auto master = std::make_unique<CMASTERFILE>(*path, 0);
    if (master->GETERROR() != CMASTERFILE::NO_ERROR) {
        error = unusable(name, master->error().message());
        return nullptr;
    }
    return master;
}

// The stored type code of an ACTUAL letter.
int16_t storedTypeOf(char letter)
{
    // A letter without a case of its own, 'A' among them, is stored as alphanumeric, so an unknown
    // letter is not reported here.
    switch (letter) {
        case 'I':
            return static_cast<int16_t>(kTypeInteger);
        case 'F':
            return static_cast<int16_t>(kTypeSingle);
        case 'D':
            return static_cast<int16_t>(kTypeDouble);
        case 'P':
            return static_cast<int16_t>(kTypePacked);
        case 'Z':
            return static_cast<int16_t>(kTypeZoned);
        default:
            return static_cast<int16_t>(kTypeAlpha);
    }
}

// Returns an empty optional when the name fits, the convention of the Planner's steps as well: a
// value means failure and is passed straight up.
std::optional<SetUpError> checkName(const std::string& file, const std::string& name)
{
    if (name.size() > kNameLength)
        return unusable(file, "NAME LONGER THAN 12 CHARACTERS: " + name);
    return std::nullopt;
}

// Builds the Plan step by step. Segments, fields and uses are appended and never reordered,
// because numbers handed out earlier (parents, owning segments, use entries, cross-reference
// targets) are positions in those lists.
class Planner {
public:
    explicit Planner(std::string fileName) { plan_.fileName = std::move(fileName); }

    // Lays the description out; with virtualFields the virtual fields are compiled and the
    // file's DEFINE FILE fields added after the master's own.
    std::optional<SetUpError> build(bool virtualFields)
    {
        std::optional<SetUpError> error;
        // Held by this function until it returns. The segment pointers collected in defines_ are
        // read further down while the master still exists and must not be used after build ends.
        std::unique_ptr<CMASTERFILE> master = readMaster(plan_.fileName, error);
        if (!master)
            return error;
        plan_.suffix = upperCopy(win::trimBlanks(master->GETSUFFIX()));
        // A server table's rows are read as a database's instances are: the same native road.
        if (isServerSuffix(plan_.suffix))
            plan_.suffix = "ZOL";
        // The file itself has to be entry 0 before any segment is added: a useEntry of 0 means
        // "read from this file", and addField looks the suffix up in this list.
        plan_.uses.push_back({plan_.fileName, plan_.suffix});

        // Segments are added in the master's order, so a segment's position in this list plus 1 is
        // its number; addSegment derives parent numbers from the same positions.
        const std::vector<CMASTERSEGMENT*> segments = master->segments();
        if (segments.size() > static_cast<size_t>(SEGTAB::kMaxSegments))
            return unusable(plan_.fileName, "MORE THAN 64 SEGMENTS");
        for (CMASTERSEGMENT* segment : segments)
            if (auto failed = addSegment(*segment, segments))
                return failed;
        // Joined files come after the master's own segments, so their host fields already have
        // numbers when addJoinSegment looks for them.
        for (const JoinStatement& join : joinsOf(plan_.fileName))
            if (auto failed = addJoinSegment(join))
                return failed;
        // Taken after the joins and before the first DEFINE field. From here on a field number
        // above this count means a virtual field. With 20 data fields, field 20 is read from a
        // record and field 21 is computed.
        plan_.dataFields = static_cast<int32_t>(plan_.fields.size());
        // The DEFINE fields wait until all segments are laid out; adding them segment by segment
        // would mix them with the data fields and break both the segments' field ranges and the
        // dataFields boundary.
        for (const PendingDefines& pending : defines_)
            for (const schema::CMASTERDEFINE* define : pending.segment->defines())
                if (auto failed = addDefine(*define, pending.number, pending.file))
                    return failed;
        // Without this step the master's DEFINE fields are still in the list with their names and
        // formats, but they have no code, and the DEFINE FILE fields are absent.
        if (virtualFields)
            if (auto failed = compileVirtualFields())
                return failed;
        // Comes after the compilation because that step can append DEFINE FILE fields, and a join
        // may have one of them as its host.
        if (auto failed = resolveJoinHosts())
            return failed;
        // Last, since each offset depends on the slots of the fields before it.
        return placeValues();
    }

    Plan& plan() { return plan_; }
    // Returned by reference so that SETPL1 can move the keys out after a successful build.
    std::vector<JoinKey>& joinKeys() { return joinKeys_; }

    // The names of the fields laid out so far, the master's DEFINE fields as virtual fields.
    VirtualFieldNames names() const
    {
        // Fields are added in number order, so index i in the result is field i + 1.
        VirtualFieldNames names;
        for (size_t i = 0; i < plan_.fields.size(); ++i)
            names.add(expressionField(static_cast<int32_t>(i) + 1));
        return names;
    }

private:
    // Describes one laid-out field to the expression compiler. The number counts from 1 and must
    // be that of a field already in the plan, as it is used as an index without a check.
    ExpressionField expressionField(int32_t number) const
    {
        const PlannedField& field = plan_.fields[static_cast<size_t>(number - 1)];
        ExpressionField out;
        out.name = field.name;
        // A RECTYPE field's alias is its segment's record-type value, not a name.
        if (!field.texts.recordType)
            out.alias = upperCopy(win::trimBlanks(field.texts.alias));
        // A segment number outside the plan leaves the segment name empty.
        if (field.segment >= 1 && field.segment <= static_cast<int32_t>(plan_.segments.size()))
            out.segmentName = plan_.segments[static_cast<size_t>(field.segment - 1)].name;
        out.number = number;
        out.segment = field.segment;
        out.type = expressionTypeOf(field.parsed);
        out.virtualField = number > plan_.dataFields;
        return out;
    }

    // Counts the segments from the given one up to its root: a root gives 1, its child 2, and
    // number 0 gives 0.
    int32_t depthOf(int32_t segment) const
    {
        int32_t depth = 0;
        // The bound on depth ends the walk even if the parent numbers form a circle: with 3
        // segments it stops at depth 4 at the latest.
        for (; segment >= 1 && segment <= static_cast<int32_t>(plan_.segments.size()) &&
               depth <= static_cast<int32_t>(plan_.segments.size());
             ++depth)
            segment = plan_.segments[static_cast<size_t>(segment - 1)].parent;
        return depth;
    }

    // The segment of a DEFINE FILE field: the deepest of those of the fields its expression
    // names (of two as deep the later), since its value changes with that segment's records.
    int32_t segmentOfUsed(const VirtualFieldNames& names) const
    {
        // Starts at segment 1, so an expression that names no field, such as a plain constant,
        // belongs to the first segment. A plan without segments gives 0.
        int32_t segment = plan_.segments.empty() ? 0 : 1;
        int32_t depth = depthOf(segment);
        for (const int32_t used : names.used()) {
            // used() holds indexes into names.fields(), counted from 0, and not field numbers.
            const int32_t s = names.fields()[static_cast<size_t>(used)].segment;
            const int32_t d = depthOf(s);
            // Suppose the expression names fields of segments 2 and 3, both children of segment 1.
            // Starting from segment 1 at depth 1, segment 2 wins with depth 2; segment 3 is as
            // deep and has the higher number, so the result is 3.
            if (d > depth || (d == depth && s > segment)) {
                segment = s;
                depth = d;
            }
        }
        return segment;
    }

    // The master's DEFINE fields compiled in order, each over the fields before it, then the
    // file's DEFINE FILE fields compiled likewise and added after them.
    std::optional<SetUpError> compileVirtualFields()
    {
        // Begins with the data fields alone. A virtual field is added to the names after its own
        // expression has been compiled, so an expression can refer to neither itself nor a field
        // that follows it.
        VirtualFieldNames names;
        for (int32_t f = 1; f <= plan_.dataFields; ++f)
            names.add(expressionField(f));
        for (size_t i = static_cast<size_t>(plan_.dataFields); i < plan_.fields.size(); ++i) {
            const PlannedField& define = plan_.fields[i];
            // Clears the record of the previous expression, so that used() afterwards tells what
            // this expression names. Without it each definition would also list the fields of
            // those before it.
            names.forgetUsed();
            const VirtualFieldCode compiled = compileVirtualField(define.texts.expression, define.parsed, names);
            if (!compiled.ok)
                return SetUpError{msg::kMasterDefineNotCompiled,
                                  define.sourceFile + ": " + define.name + ": " + compiled.reason()};
            // Reads names.used(), so it must run before the next forgetUsed.
            addDefinition(static_cast<int32_t>(i) + 1, compiled.code, names);
            names.add(expressionField(static_cast<int32_t>(i) + 1));
        }
        for (const DefineFileField& field : defineFileFields(plan_.fileName)) {
            // Checked before each addition, because these fields join a list that addField and
            // addDefine have already held to the limit.
            if (plan_.fields.size() >= static_cast<size_t>(FLDTAB::kMaxFields))
                return unusable(plan_.fileName, "MORE THAN 3056 FIELDS");
            names.forgetUsed();
            const VirtualFieldCode compiled = compileVirtualField(field.expression, field.parsed, names);
            if (!compiled.ok)
                return SetUpError{msg::kDefineFileFieldNotCompiled,
                                  plan_.fileName + ": " + field.name + ": " + compiled.reason()};
            // The field has no place in a record, so its stored type, length and position keep
            // their zeros.
            PlannedField planned;
            planned.name = field.name;
            planned.format = field.format;
            planned.parsed = field.parsed;
            // Depends on the fields that the compilation just recorded in names, so it cannot move
            // ahead of compileVirtualField or behind the next forgetUsed.
            planned.segment = segmentOfUsed(names);
            planned.texts.expression = field.expression;
            planned.sourceFile = plan_.fileName;
            plan_.fields.push_back(std::move(planned));
            // The field has just been appended, so the size of the list is its number.
            addDefinition(static_cast<int32_t>(plan_.fields.size()), compiled.code, names);
            names.add(expressionField(static_cast<int32_t>(plan_.fields.size())));
        }
        return std::nullopt;
    }

    // The compiled field with the fields its expression named.
    void addDefinition(int32_t field, const std::vector<uint8_t>& code, const VirtualFieldNames& names)
    {
        // Collects the field numbers behind the names in the order they were first used, each
        // once: an expression over fields 4, 7 and 4 gives the uses 4 and 7.
        VirtualDefinition definition{field, code, {}};
        for (const int32_t used : names.used()) {
            const int32_t number = names.fields()[static_cast<size_t>(used)].number;
            if (std::find(definition.uses.begin(), definition.uses.end(), number) == definition.uses.end())
                definition.uses.push_back(number);
        }
        plan_.definitions.push_back(std::move(definition));
    }

    // DEFINE fields to lay out later: the segment of the master that declares them, the number of
    // the planned segment they belong to, and the file to name in messages. The pointer is
    // borrowed, not owned.
    struct PendingDefines {
        const CMASTERSEGMENT* segment;
        int32_t number;
        std::string file;
    };

    // Lays out one segment of the master with its data fields, and resolves its cross-reference if
    // it has one. The segment is appended to the plan at the very end, so during this call
    // plan_.segments holds just the segments before it.
    std::optional<SetUpError> addSegment(const CMASTERSEGMENT& segment, const std::vector<CMASTERSEGMENT*>& all)
    {
        PlannedSegment planned;
        planned.name = upperCopy(segment.GETSEGNAME());
        // The number this segment will have once it is appended.
        const int32_t number = static_cast<int32_t>(plan_.segments.size()) + 1;
        if (segment.parent() != nullptr) {
            const auto at = std::find(all.begin(), all.end(), segment.parent());
            planned.parent = static_cast<int16_t>(at - all.begin() + 1);
        }
        // A negative type code is taken as 0.
        planned.type = static_cast<int16_t>(std::max(segment.GETSEGTYPECODE(), 0));

        // A cross-referenced segment reads the fields of a segment of another master.
        const CMASTERSEGMENT* source = &segment;
        std::string sourceFile = plan_.fileName;
        const std::string crossFile = upperCopy(win::trimBlanks(segment.GETCRFILE()));
        // Both are needed: a type code of 5 or more and a file name. Otherwise the segment is read
        // as one of the file's own.
        const bool crossReferenced = planned.type >= 5 && !crossFile.empty();
        if (crossReferenced) {
            std::optional<SetUpError> error;
            // Each referenced master is read once and kept in crossMasters_. It must outlive this
            // call, because defines_ may point at one of its segments.
            auto& other = crossMasters_[crossFile];
            if (!other)
                other = readMaster(crossFile, error);
            if (!other)
                return error;
            const std::string crossSegment(win::trimBlanks(segment.GETCRSEG()));
            // Without a segment name the cross-reference goes to the other master's root segment.
            const CMASTERSEGMENT* target =
                crossSegment.empty() ? other->rootSegment() : other->findSegment(crossSegment);
            if (target == nullptr)
                return unusable(plan_.fileName,
                                "CRSEG " + upperCopy(crossSegment) + " IS NOT A SEGMENT OF " + crossFile);
            // Fields described in this master take precedence. The target segment supplies the
            // fields when there are none here, and its file then becomes the one whose suffix
            // decides how they are stored.
            if (segment.GETNUMFIELDS() == 0) {
                source = target;
                sourceFile = crossFile;
            }
            // Must be entered before the fields are added: addField finds the suffix of sourceFile
            // in plan_.uses and would otherwise fall back to that of the main file.
            planned.useEntry = useEntryOf(crossFile, upperCopy(win::trimBlanks(other->GETSUFFIX())));
        }
        if (auto failed = checkName(plan_.fileName, planned.name))
            return failed;

        const int32_t firstField = static_cast<int32_t>(plan_.fields.size()) + 1;
        // Byte offset of the next field, the sum of the stored lengths so far: fields of 4, 8 and
        // 2 bytes lie at 0, 4 and 12, and the record is 14 bytes long.
        int32_t position = 0;
        for (const schema::CMASTERFIELD* field : source->fields()) {
            if (auto failed = addField(*field, number, sourceFile, position))
                return failed;
            const PlannedField& added = plan_.fields.back();
            position += added.storedLength;
            // The first RECTYPE field of the segment counts; a later one does not replace it.
            if (planned.recordTypeField == 0 && added.texts.recordType)
                planned.recordTypeField = static_cast<int32_t>(plan_.fields.size());
        }
        if (static_cast<int32_t>(plan_.fields.size()) >= firstField) {
            planned.first = firstField;
            planned.last = static_cast<int32_t>(plan_.fields.size());
        }
        planned.recordLength = position;
        // SEGTAB takes the record length as a 16-bit number, so a longer record is refused here,
        // where it would otherwise wrap when written.
        if (planned.recordLength > INT16_MAX)
            return unusable(plan_.fileName, "RECORD OF SEGMENT " + planned.name + " LONGER THAN 32767 BYTES");

        if (crossReferenced && !segment.GETCRKEY().empty()) {
            const std::string key = upperCopy(win::trimBlanks(segment.GETCRKEY()));
            // The search begins at the parent, since the host value comes from a record above this
            // segment. When no field matches, hostField is 0 and the cross-reference is still
            // recorded.
            planned.hostField = hostFieldOf(key, planned.parent);
            plan_.crossReferences.push_back({key, keyFieldOf(key, planned.first, planned.last)});
        }
        // The segment's own DEFINE fields come first, then those of the segment it borrows its
        // fields from. Both groups belong to this segment's number.
        defines_.push_back({&segment, number, plan_.fileName});
        if (source != &segment)
            defines_.push_back({source, number, sourceFile});
        plan_.segments.push_back(std::move(planned));
        return std::nullopt;
    }

    // Appends one data field. The caller passes the byte position and afterwards reads the field's
    // stored length from the end of plan_.fields to advance it.
    std::optional<SetUpError> addField(const schema::CMASTERFIELD& field, int32_t segment, const std::string& file,
                                       int32_t position)
    {
        PlannedField planned;
        planned.name = upperCopy(field.GETNAME());
        if (auto failed = checkName(file, planned.name))
            return failed;
        if (plan_.fields.size() >= static_cast<size_t>(FLDTAB::kMaxFields))
            return unusable(plan_.fileName, "MORE THAN 3056 FIELDS");
        const std::string usage(win::trimBlanks(field.GETFORMAT()));
        if (usage.empty())
            return unusable(file, "FIELD " + planned.name + " HAS NO USAGE");
        planned.format = upperCopy(usage);
        // Parsed from the upper-case form, which is also the one kept as the field's format.
        planned.parsed = rtParseFormat(planned.format);
        if (!planned.parsed.valid())
            return unusable(file, "USAGE " + planned.format + " OF FIELD " + planned.name + " NOT RECOGNIZED");
        // The suffix of the file the field is read from: a cross-referenced file of a database
        // may be a flat file, whose fields are laid out by their ACTUAL.
        std::string_view suffix = plan_.suffix;
        // The uses hold each file name once, so at most one entry matches.
        for (const PlannedUse& use : plan_.uses)
            if (use.name == file)
                suffix = use.suffix;
        // If the main file is "ZOL" and a cross-referenced file has the suffix "FIX", a field of
        // that file fails both tests and takes its layout from its ACTUAL, while the main file's
        // own fields follow their USAGE.
        if (suffix == "ZOL" || (file == plan_.fileName && plan_.suffix == "ZOL")) {
            // A database keeps each value in its internal form: the layout follows the USAGE.
            planned.storedType = planned.parsed.type;
            planned.storedLength = planned.parsed.internalLength;
        } else {
            const auto actual = field.actualInfo();
            if (!actual)
                return unusable(file, "FIELD " + planned.name + " HAS NO ACTUAL");
            planned.storedType = storedTypeOf(actual->type);
            planned.storedLength = static_cast<int16_t>(actual->width);
        }
        // The position can already be beyond 32767 here, as addSegment tests the record length
        // after its last field. The limit keeps the conversion to 16 bits from turning it
        // negative.
        planned.recordPosition = static_cast<int16_t>(std::min<int32_t>(position, INT16_MAX));
        planned.segment = segment;
        planned.missing = field.GETMISSING() != 0;
        planned.accept = field.GETACCEPTS() != nullptr;
        planned.indexed = field.GETINDEXED() != 0;
        planned.texts.alias = field.GETALIAS();
        planned.texts.title = field.GETTITLE();
        planned.texts.recordType = planned.name == kRecordTypeName;
        plan_.fields.push_back(std::move(planned));
        return std::nullopt;
    }

    // Appends a DEFINE field with its expression still as text; compileVirtualFields compiles it
    // later, when all the data fields can be named.
    std::optional<SetUpError> addDefine(const schema::CMASTERDEFINE& define, int32_t segment, const std::string& file)
    {
        PlannedField planned;
        planned.name = upperCopy(define.GETFIELDNAME());
        if (auto failed = checkName(file, planned.name))
            return failed;
        if (plan_.fields.size() >= static_cast<size_t>(FLDTAB::kMaxFields))
            return unusable(plan_.fileName, "MORE THAN 3056 FIELDS");
        const std::string format(win::trimBlanks(define.GETFORMAT()));
        // A DEFINE without a format takes the default one, whereas addField refuses a data field
        // without a USAGE.
        planned.format = format.empty() ? std::string(kDefineDefaultFormat) : upperCopy(format);
        planned.parsed = rtParseFormat(planned.format);
        if (!planned.parsed.valid())
            return unusable(file, "FORMAT " + planned.format + " OF DEFINE " + planned.name + " NOT RECOGNIZED");
        planned.segment = segment;
        planned.texts.expression = define.GETEXPRESSION();
        planned.sourceFile = file;
        plan_.fields.push_back(std::move(planned));
        return std::nullopt;
    }

    // Value slots one after the other from the start of the record value area.
    std::optional<SetUpError> placeValues()
    {
        // Each field begins where the slot before it ends: slots of 8, 16 and 8 bytes lie 0, 8 and
        // 24 bytes from the start of the area.
        int32_t offset = FORVAL::kRecordValueArea;
        for (PlannedField& field : plan_.fields) {
            field.valueOffset = offset;
            offset += valueSlotBytes(field.parsed);
            // The offset is now the end of this field's slot, so the values may fill the area
            // exactly; one byte more is refused.
            if (offset > kRecordValueEnd)
                return unusable(plan_.fileName, "FIELD VALUES NEED MORE THAN " +
                                                    std::to_string(kRecordValueEnd - FORVAL::kRecordValueArea) +
                                                    " BYTES");
        }
        return std::nullopt;
    }

    // Finds or adds the entry of a file and returns its index, counted from 0. A file referred to
    // several times shares one entry, and the suffix given first stays.
    int32_t useEntryOf(const std::string& name, const std::string& suffix)
    {
        for (size_t i = 0; i < plan_.uses.size(); ++i)
            if (plan_.uses[i].name == name)
                return static_cast<int32_t>(i);
        plan_.uses.push_back({name, suffix});
        return static_cast<int32_t>(plan_.uses.size()) - 1;
    }

    // The host field of a cross-reference: the field of that name in the nearest segment on
    // the way up from the cross-referenced segment's parent.
    int32_t hostFieldOf(const std::string& key, int32_t segment) const
    {
        // Climbs from segment to parent until the name is found or the root has been passed. The
        // step count ends the climb if the parents form a circle.
        for (int32_t steps = 0; segment >= 1 && steps <= static_cast<int32_t>(plan_.segments.size()); ++steps) {
            const PlannedSegment& host = plan_.segments[static_cast<size_t>(segment - 1)];
            // The test for f >= 1 skips a segment without fields, whose first and last are 0.
            for (int32_t f = host.first; f >= 1 && f <= host.last; ++f)
                if (plan_.fields[static_cast<size_t>(f - 1)].name == key)
                    return f;
            segment = host.parent;
        }
        return 0;
    }

    // The referenced segment's field that the host field's value is looked up in.
    int32_t keyFieldOf(const std::string& key, int32_t first, int32_t last) const
    {
        // Looks for a field of the same name as the key; without one the segment's first field is
        // taken, which is 0 for a segment that has no fields.
        for (int32_t f = first; f >= 1 && f <= last; ++f)
            if (plan_.fields[static_cast<size_t>(f - 1)].name == key)
                return f;
        return first;
    }

    // A joined file is a child segment of the segment of its host fields (of the WITH field
    // for a DEFINE field), made of the fields of its master's root segment.
    std::optional<SetUpError> addJoinSegment(const JoinStatement& join)
    {
        // Tested before each join, so the master's segments and all joined ones together stay
        // within the table.
        if (plan_.segments.size() >= static_cast<size_t>(SEGTAB::kMaxSegments))
            return unusable(plan_.fileName, "MORE THAN 64 SEGMENTS WITH THE JOINS");
        std::optional<SetUpError> error;
        auto& other = crossMasters_[join.crossFile];
        if (!other)
            other = readMaster(join.crossFile, error);
        if (!other)
            return error;
        const CMASTERSEGMENT* root = other->rootSegment();
        if (root == nullptr)
            return unusable(join.crossFile, "NO SEGMENT");
        PlannedSegment planned;
        planned.name = join.name.empty() ? upperCopy(win::trimBlanks(root->GETSEGNAME())) : join.name;
        // Type 6 for a join to all matching records and 5 for a join to one, the same range of
        // codes that marks a cross-referenced segment in a master.
        planned.type = join.all ? 6 : 5;
        // The deepest segment of the host fields, which are data fields of the file itself.
        const auto ownFields = static_cast<int32_t>(plan_.fields.size());
        // The conditional makes a temporary vector, which the constant reference keeps alive until
        // the function ends. A WITH field, when given, decides the place alone.
        const std::vector<std::string>& placeNames =
            join.withField.empty() ? join.hostFields : std::vector<std::string>{join.withField};
        for (const std::string& name : placeNames) {
            // ownFields was taken before this join adds its fields, so a field of the joined file
            // is not mistaken for its own host.
            const int32_t f = fieldNamed(name, 1, ownFields);
            if (f == 0)
                return unusable(plan_.fileName, "JOIN FIELD " + name + " IS NOT IN THE FILE");
            const int32_t s = plan_.fields[static_cast<size_t>(f - 1)].segment;
            // The parent starts at 0, whose depth is 0, so the first field sets it. A deeper
            // segment replaces it later, and of two equally deep ones the first stays.
            if (depthOf(s) > depthOf(planned.parent))
                planned.parent = static_cast<int16_t>(s);
        }
        // As with cross-references, the file has to be in the uses before addField looks for its
        // suffix.
        planned.useEntry = useEntryOf(join.crossFile, upperCopy(win::trimBlanks(other->GETSUFFIX())));
        const int32_t number = static_cast<int32_t>(plan_.segments.size()) + 1;
        const int32_t firstField = ownFields + 1;
        int32_t position = 0;
        for (const schema::CMASTERFIELD* field : root->fields()) {
            if (auto failed = addField(*field, number, join.crossFile, position))
                return failed;
            position += plan_.fields.back().storedLength;
        }
        if (static_cast<int32_t>(plan_.fields.size()) >= firstField) {
            planned.first = firstField;
            planned.last = static_cast<int32_t>(plan_.fields.size());
        }
        planned.recordLength = position;
        JoinKey key;
        key.segment = number;
        key.multiple = join.all;
        for (const std::string& name : join.crossFields) {
            // The search covers just the fields added by this join. If the root segment has none,
            // the range is empty and the join is refused.
            const int32_t f = fieldNamed(name, planned.first, planned.last);
            if (f == 0)
                return unusable(join.crossFile, "JOIN FIELD " + name + " IS NOT IN ITS ROOT SEGMENT");
            key.targetFields.push_back(f);
        }
        // joinKeys_ and pendingHosts_ grow together: entry j of both belongs to the same join, and
        // resolveJoinHosts depends on it.
        joinKeys_.push_back(std::move(key));
        pendingHosts_.push_back(join.hostFields);
        // The joined root segment brings its DEFINE fields along, under the number of the new
        // segment.
        defines_.push_back({root, number, join.crossFile});
        plan_.segments.push_back(std::move(planned));
        return std::nullopt;
    }

    // The host fields of the joins, once the DEFINE fields a WITH join keys on are laid out.
    std::optional<SetUpError> resolveJoinHosts()
    {
        // Includes the virtual fields, unlike dataFields, so the numbers from dataFields + 1 to
        // this one are the computed fields.
        const auto all = static_cast<int32_t>(plan_.fields.size());
        for (size_t j = 0; j < joinKeys_.size(); ++j) {
            JoinKey& key = joinKeys_[j];
            key.hostFields.clear();
            for (const std::string& name : pendingHosts_[j]) {
                // Data fields are tried first, so a data field of the file itself is preferred to
                // a virtual field of the same name.
                int32_t f = fieldNamed(name, 1, plan_.dataFields);
                // A data field of a joined segment is never a host: a DEFINE field is looked for.
                if (f != 0 && plan_.segments[static_cast<size_t>(plan_.fields[static_cast<size_t>(f - 1)].segment - 1)]
                                      .useEntry != 0)
                    f = 0;
                if (f == 0)
                    f = fieldNamed(name, plan_.dataFields + 1, all);
                if (f == 0)
                    return unusable(plan_.fileName, "JOIN FIELD " + name + " IS NOT IN THE FILE");
                // Appended in the order the join names its host fields, as targetFields follows
                // the order of its cross fields.
                key.hostFields.push_back(f);
            }
            // SEGTAB has room for one host field, so it gets the first; the full list stays in the
            // join key. A join needs at least one host name for front() to be valid.
            plan_.segments[static_cast<size_t>(key.segment - 1)].hostField = key.hostFields.front();
        }
        return std::nullopt;
    }

    // Searches the numbers first to last, both inclusive, and gives 0 when the name is absent. Of
    // equal names the lowest number wins. The comparison is exact, so the name must be in upper
    // case like the names in the plan.
    int32_t fieldNamed(const std::string& name, int32_t first, int32_t last) const
    {
        for (int32_t f = std::max(first, 1); f <= last && f <= static_cast<int32_t>(plan_.fields.size()); ++f)
            if (plan_.fields[static_cast<size_t>(f - 1)].name == name)
                return f;
        return 0;
    }

    Plan plan_;
    std::vector<JoinKey> joinKeys_;
    // The host field names of each join, kept until their numbers can be resolved.
    std::vector<std::vector<std::string>> pendingHosts_;
    // Cross-referenced and joined masters by file name. They live as long as the planner, so
    // pointers to their segments remain usable throughout build.
    std::map<std::string, std::unique_ptr<CMASTERFILE>> crossMasters_;
    std::vector<PendingDefines> defines_;
};

// The cross-references made for this file before are dropped; the others close up.
void dropCrossReferences(XRFTAB& xrftab, std::string_view fileName)
{
    const int32_t count = std::clamp(xrftab.entryCount(), 0, XRFTAB::kMaxEntries);
    int32_t kept = 0;
    // With entries A, X, B, X and X to be dropped, A stays in place, B moves from 3 to 2 and the
    // count becomes 2. An entry moves towards the front, so none is overwritten before it has been
    // looked at.
    for (int32_t j = 1; j <= count; ++j) {
        if (xrftab.entry(j).fileName() == fileName)
            continue;
        ++kept;
        if (kept != j) {
            // Bytes 0-3 of entry 1 hold the count: only the entry's own bytes move.
            const auto from = xrftab.entry(j).bytes(4, 104);
            const auto to = xrftab.entry(kept).bytes(4, 104);
            std::copy(from.begin(), from.end(), to.begin());
        }
    }
    xrftab.setEntryCount(kept);
}

// The fields whose values may be missing, and the switch that tells the sort set-up to
// describe their values for the missing-value tests: set only when the file has one.
void describeMissingValues(const Plan& plan)
{
    TSTBLK tstblk = engineBlock<TSTBLK>();
    // Switch and bits are cleared first, so nothing of the previous file remains when this one has
    // no such field; emptyTables calls this with an empty plan for that effect.
    tstblk.setMissingValueSwitch(0);
    tstblk.zeroBytes(kDescribedFieldsAt, kDescribedFieldsBytes);
    for (size_t i = 0; i < plan.fields.size(); ++i) {
        if (!plan.fields[i].missing)
            continue;
        // Bits go by field number, which is the index plus 1.
        tstblk.setDescribedField(static_cast<int32_t>(i) + 1, true);
        tstblk.setMissingValueSwitch(1);
    }
    // The sort compares the values with the patterns of TSTBLK: they must be there before the
    // first record is read, not only once a missing value has been met.
    if (tstblk.missingValueSwitch() != 0)
        missingValuePattern(kTypeInteger);
}

// An empty description: no fields, no segments, no description texts.
void emptyTables(std::string_view fileName)
{
    describeMissingValues(Plan{});
    FLDTAB fldtab = engineBlock<FLDTAB>();
    fldtab.clear();
    // The name is set before the cross-references are dropped, because it is read back from FLDTAB
    // for the comparison, just as writeTables reads it back when it stores the entries.
    fldtab.setFileName(fileName);
    engineBlock<SEGTAB>().clear();
    XRFTAB xrftab = engineBlock<XRFTAB>();
    dropCrossReferences(xrftab, fldtab.fileName());
    clearFileTexts();
    releaseFileDefinitions();
}

// Copies a finished plan into the engine's tables. The one failure it can return comes before the
// first write, so the tables are either filled by this call or left as they were.
std::optional<SetUpError> writeTables(const Plan& plan)
{
    USETAB usetab = engineBlock<USETAB>();
    // The set-up's entries follow those of the USE list, whose count the driver and the set-up
    // copy between +12 and +20.
    const int32_t firstUse = std::clamp(std::max(usetab.searchEnd(), usetab.partCount()), 0, USETAB::kMaxEntries) + 1;
    // If the USE list ends at entry 2, firstUse is 3; a plan with two files then takes entries 3
    // and 4, and 3 + 2 - 1 = 4 is what must not exceed the table.
    if (firstUse + static_cast<int32_t>(plan.uses.size()) - 1 > USETAB::kMaxEntries)
        return unusable(plan.fileName, "NO ENTRY LEFT IN THE USE TABLE");

    FLDTAB fldtab = engineBlock<FLDTAB>();
    fldtab.clear();
    const auto fieldCount = static_cast<int32_t>(plan.fields.size());
    fldtab.setFieldCount(fieldCount);
    fldtab.setSourceFieldCount(plan.dataFields);
    fldtab.setVirtualFieldCount(fieldCount - plan.dataFields);
    // The file's virtual fields stay from one part of the request to the next; the
    // computed-field placement tells them from the request's own fields by this count.
    fldtab.setKeptComputedCount(fieldCount - plan.dataFields);
    fldtab.setDdname(plan.fileName);
    fldtab.setAccessSuffix(plan.suffix);
    fldtab.setFileName(plan.fileName);

    clearFileTexts();
    describeMissingValues(plan);
    const FORVAL forval = engineBlock<FORVAL>();
    for (int32_t f = 1; f <= fieldCount; ++f) {
        const PlannedField& planned = plan.fields[static_cast<size_t>(f - 1)];
        // Table entries and the setters taking a field number count from 1, while plan.fields
        // counts from 0.
        FLDTAB::Field entry = fldtab.field(f);
        entry.setName(planned.name);
        entry.setPresentBit(f);
        setFieldFormat(f, planned.format, planned.parsed);
        entry.setSegment(static_cast<int16_t>(planned.segment));
        entry.setRecordPosition(planned.recordPosition);
        entry.setValueOffset(static_cast<int16_t>(planned.valueOffset));
        entry.setStorageType(planned.storedType);
        entry.setStoredLength(planned.storedLength);
        entry.setMayBeMissing(planned.missing);
        setFieldTexts(f, planned.texts);
        if (planned.texts.recordType) {
            // The record-type value is put into the field's value slot now, cut to the slot or
            // filled up with blanks: "10" in a slot of 4 bytes becomes "10" and two blanks.
            const auto slot = forval.valueAt(planned.valueOffset, planned.parsed.internalLength);
            std::fill(slot.begin(), slot.end(), std::byte{' '});
            const std::string& value = planned.texts.alias;
            const size_t n = std::min(value.size(), slot.size());
            std::transform(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(n), slot.begin(),
                           [](char c) { return static_cast<std::byte>(c); });
        }
    }

    SEGTAB segtab = engineBlock<SEGTAB>();
    segtab.clear();
    segtab.setSegmentCount(static_cast<int32_t>(plan.segments.size()));
    for (size_t i = 0; i < plan.segments.size(); ++i) {
        const PlannedSegment& planned = plan.segments[i];
        const auto s = static_cast<int32_t>(i) + 1;
        SEGTAB::Segment segment = segtab.segment(s);
        segment.setParent(planned.parent);
        segment.setSegmentType(planned.type);
        // The number of the RECTYPE field is stored negated, so field 12 gives -12; 0 means the
        // segment has none.
        segment.setRecordTypeWord(static_cast<int16_t>(-planned.recordTypeField));
        segment.setRecordLength(static_cast<int16_t>(planned.recordLength));
        segment.setFirstField(static_cast<int16_t>(planned.first));
        segment.setLastField(static_cast<int16_t>(planned.last));
        segment.setCrossReferenceField(static_cast<int16_t>(planned.hostField));
        // Turns the plan's index into a table entry: with firstUse 3, the file itself is entry 3
        // and the next file entry 4.
        segment.setUseEntry(static_cast<int16_t>(firstUse + planned.useEntry));
        setSegmentName(s, planned.name);
    }

    for (size_t i = 0; i < plan.uses.size(); ++i) {
        const int32_t j = firstUse + static_cast<int32_t>(i);
        USETAB::Entry entry = usetab.entry(j);
        // Entry 1's first 32 bytes are the table's counters.
        entry.zeroBytes(32, USETAB::kEntryBytes - 32);
        if (j > 1)
            entry.setAccessStamp("");
        entry.setUsable(1);
        entry.setKey(plan.uses[i].name);
        entry.setFileName(plan.uses[i].name);
        entry.setFileMode(kSetUpFileMode);
        entry.setDatabaseName("");
        entry.setAccessSuffix(plan.uses[i].suffix);
    }

    XRFTAB xrftab = engineBlock<XRFTAB>();
    // Done before the new entries are appended, so setting up the same file again replaces its
    // cross-references and does not add them a second time.
    dropCrossReferences(xrftab, fldtab.fileName());
    for (const PlannedCrossReference& reference : plan.crossReferences) {
        const int32_t j = xrftab.entryCount() + 1;
        // When the table is full the remaining cross-references are left out and the set-up goes
        // on.
        if (j > XRFTAB::kMaxEntries)
            break;
        XRFTAB::Entry entry = xrftab.entry(j);
        entry.zeroBytes(4, 104);
        entry.setHostField(reference.host.substr(0, std::min(reference.host.size(), kFileNameLength)));
        entry.setFileName(fldtab.fileName());
        entry.setResolvedField(-1);
        entry.setTargetField(reference.target);
        entry.setLengthsMustMatch(1);
        // The count is raised after the entry has been filled, and the next round takes its
        // position from it.
        xrftab.setEntryCount(j);
    }
    return std::nullopt;
}

}  // namespace

// Makes a master the current description. It either fills the tables and hands over the compiled
// definitions and join keys, or leaves an empty description, the error byte set and a message
// issued.
void SETPL1(std::string_view fileName)
{
    const std::string name = upperCopy(win::trimBlanks(fileName.substr(0, std::min(fileName.size(), kFileNameLength))));
    Planner planner(name);
    // Everything is gathered in the planner first; the tables are written when this has returned
    // no error.
    std::optional<SetUpError> error = planner.build(true);
    if (!error)
        error = writeTables(planner.plan());
    if (!error) {
        // The plan's definitions and join keys are moved out, so the planner must not be used for
        // them afterwards.
        setFileDefinitions(name, std::move(planner.plan().definitions));
        setJoinKeys(std::move(planner.joinKeys()));
        return;
    }
    // Reached when either planning or writing failed. Join keys and tables are emptied together,
    // so no key is left that refers to field numbers of an earlier file.
    setJoinKeys({});
    emptyTables(name);
    engineBlock<REQSTS>().setErrorByte(1);
    rtMessage(error->message, error->insert);
}

// Runs the same planning as SETPL1 but returns the result to the caller and does not call
// writeTables, so the current description stays in force.
MasterOutline outlineMaster(std::string_view fileName)
{
    MasterOutline out;
    out.fileName = upperCopy(win::trimBlanks(fileName.substr(0, std::min(fileName.size(), kFileNameLength))));
    Planner planner(out.fileName);
    if (const std::optional<SetUpError> error = planner.build(true)) {
        // A failure is reported in the outline itself: message and insert are filled in, while
        // fields and segments stay empty.
        out.message = error->message;
        out.insert = error->insert;
        return out;
    }
    const Plan& plan = planner.plan();
    out.suffix = plan.suffix;
    out.crossReferences = static_cast<int32_t>(plan.crossReferences.size());
    for (size_t i = 0; i < plan.fields.size(); ++i) {
        const PlannedField& field = plan.fields[i];
        // The alias of a RECTYPE field is left blank because it holds a record-type value. A field
        // counts as virtual from index dataFields on, the first position after the data fields.
        out.fields.push_back({field.name, field.texts.recordType ? std::string() : field.texts.alias, field.texts.title,
                              field.format, field.parsed.type, field.segment,
                              static_cast<int32_t>(i) >= plan.dataFields, field.accept, field.indexed});
    }
    for (const PlannedSegment& segment : plan.segments)
        out.segments.push_back({segment.name, segment.parent, segment.type, segment.first, segment.last});
    return out;
}

// Gives the names that expressions over this file can use. The name is not cut to 8 characters
// here, and planning runs without compiling, so a DEFINE whose expression is faulty does not
// prevent the list.
MasterFieldNames masterFieldNames(std::string_view fileName)
{
    MasterFieldNames out;
    Planner planner(upperCopy(win::trimBlanks(fileName)));
    if (const std::optional<SetUpError> error = planner.build(false)) {
        out.message = error->message;
        out.insert = error->insert;
        return out;
    }
    out.names = planner.names();
    // Counts the data fields, joined ones included, and the master's DEFINE fields, but no DEFINE
    // FILE fields.
    out.fieldCount = static_cast<int32_t>(planner.plan().fields.size());
    return out;
}

}  // namespace zolva::engine
