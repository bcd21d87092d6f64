// The DEFINE FILE fields: the command that reads and compiles a block whole before it changes
// anything, the store of each file's fields, and the definition record of the request file's
// virtual fields in the work pool.
#include "platform/engine/define_files.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/work_pool.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_setpl1.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/win/names.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zolva::engine {
namespace {

constexpr std::size_t kFileNameLength = 8;
constexpr std::size_t kFieldNameLength = 12;
constexpr std::size_t kFormatLength = 8;

std::map<std::string, std::vector<DefineFileField>>& store()
{
    static std::map<std::string, std::vector<DefineFileField>> files;
    return files;
}

std::string storeKey(std::string_view fileName)
{
    return win::upperCopy(win::trimBlanks(fileName));
}

std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && win::isBlank(line[at]))
            ++at;
        if (at >= line.size())
            break;
        const std::size_t start = at;
        while (at < line.size() && !win::isBlank(line[at]))
            ++at;
        out.push_back(line.substr(start, at - start));
    }
    return out;
}

bool isEndLine(std::string_view line)
{
    const auto words = wordsOf(line);
    return !words.empty() && win::equalsNoCase(words.front(), "END");
}

DefineFileOutcome refusal(int32_t message, std::string insert, std::size_t line)
{
    return {message, std::move(insert), line};
}

// A field name is one name of the expression language, so that expressions can name it.
bool isFieldName(std::string_view name)
{
    ExpressionLexer lexer(name);
    const Token token = lexer.next();
    return token.kind == TokenKind::Name && lexer.offset() == name.size();
}

// The block's statements joined into one text, each line followed by a blank (expressions run
// over lines), with where each line starts so that a fault can name its line. A quoted text
// that runs over the end of a line goes on with the next line's first character: the workbench
// splits a long statement after a blank or a comma, which then ends the line, and that may lie
// inside a quoted text.
class BlockText {
public:
    BlockText(std::span<const std::string> lines, std::size_t firstIndex) : firstIndex_(firstIndex)
    {
        bool quoted = false;
        for (const std::string& line : lines) {
            starts_.push_back(text_.size());
            text_ += line;
            // A doubled quote inside a text turns the state twice, which leaves it as it was.
            quoted = (std::count(line.begin(), line.end(), '\'') % 2 == 1) != quoted;
            if (!quoted)
                text_ += ' ';
        }
    }
    std::string_view text() const { return text_; }
    // The index in the command's lines of the line that holds offset.
    std::size_t lineOf(std::size_t offset) const
    {
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
        return firstIndex_ + static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - starts_.begin() - 1, 0));
    }

private:
    std::string text_;
    std::vector<std::size_t> starts_;
    std::size_t firstIndex_;
};

// Compiles the statements of the block after the fields already in names, appending each
// field to fields and to names as it is compiled.
DefineFileOutcome compileBlock(const BlockText& block, VirtualFieldNames& names, int32_t fieldCount,
                               const std::string& fileName, std::vector<DefineFileField>& fields)
{
    const std::string_view text = block.text();
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && win::isBlank(text[at]))
            ++at;
        if (at >= text.size())
            return {};
        const std::size_t line = block.lineOf(at);
        const std::size_t equals = text.find('=', at);
        const std::size_t semicolon = text.find(';', at);
        if (equals == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < equals)) {
            const std::size_t end = std::min(semicolon, text.size());
            return refusal(msg::kDefineFieldWithoutEquals, std::string(win::trimBlanks(text.substr(at, end - at))),
                           line);
        }
        const std::string_view left = text.substr(at, equals - at);
        const std::size_t slash = left.find('/');
        const std::string name = win::upperCopy(win::trimBlanks(left.substr(0, slash)));
        std::string format =
            slash == std::string_view::npos ? std::string() : win::upperCopy(win::trimBlanks(left.substr(slash + 1)));
        const std::string shown = format.empty() ? name : name + "/" + format;
        if (!isFieldName(name))
            return refusal(msg::kDefineFieldName, std::string(win::trimBlanks(left)), line);
        if (name.size() > kFieldNameLength)
            return refusal(msg::kDefineFieldNameLength, name, line);
        if (format.empty())
            format = std::string(kDefineDefaultFormat);
        const ParsedFormat parsed = rtParseFormat(format);
        if (format.size() > kFormatLength || !parsed.valid())
            return refusal(msg::kDefineFieldFormat, shown, line);
        if (fieldCount >= FLDTAB::kMaxFields)
            return refusal(msg::kDefineTooManyFields, fileName, line);

        const std::string_view rest = text.substr(equals + 1);
        const VirtualFieldCode compiled = compileVirtualField(rest, parsed, names);
        if (!compiled.ok)
            return refusal(msg::kDefineFieldExpression, shown + ": " + compiled.reason(),
                           block.lineOf(equals + 1 + compiled.offset));
        if (!compiled.semicolon)
            return refusal(msg::kDefineFieldWithoutSemicolon, shown, line);

        DefineFileField field;
        field.name = name;
        field.format = format;
        field.parsed = parsed;
        field.expression = std::string(win::trimBlanks(rest.substr(0, compiled.end - 1)));
        field.code = compiled.code;
        ++fieldCount;
        names.add({name, {}, {}, fieldCount, 0, expressionTypeOf(parsed), true});
        fields.push_back(std::move(field));
        at = equals + 1 + compiled.end;
    }
}

}  // namespace

std::span<const DefineFileField> defineFileFields(std::string_view fileName)
{
    const auto& files = store();
    const auto found = files.find(storeKey(fileName));
    if (found == files.end())
        return {};
    return found->second;
}

std::vector<std::string> filesWithDefineFields()
{
    std::vector<std::string> names;
    for (const auto& [name, fields] : store())
        if (!fields.empty())
            names.push_back(name);
    return names;
}

void clearDefineFileFields(std::string_view fileName)
{
    store().erase(storeKey(fileName));
}

DefineFileOutcome runDefineFile(std::span<const std::string> lines)
{
    const auto header = lines.empty() ? std::vector<std::string_view>{} : wordsOf(lines.front());
    if (header.size() < 3 || !win::equalsNoCase(header[0], "DEFINE") || !win::equalsNoCase(header[1], "FILE"))
        return refusal(msg::kDefineWithoutFileName, {}, 0);
    const std::string fileName = win::upperCopy(header[2]);
    if (fileName.size() > kFileNameLength)
        return refusal(msg::kDefineFileNameLength, std::string(header[2]), 0);
    bool add = false;
    bool clear = false;
    for (std::size_t i = 3; i < header.size(); ++i) {
        if (i == 3 && win::equalsNoCase(header[i], "ADD"))
            add = true;
        else if (i == 3 && win::equalsNoCase(header[i], "CLEAR"))
            clear = true;
        else
            return refusal(msg::kDefineOptionNotKnown, std::string(header[i]), 0);
    }

    // The block's statements end at its END; a command given without one ends with its lines.
    std::size_t end = 1;
    while (end < lines.size() && !isEndLine(lines[end]))
        ++end;
    const std::span<const std::string> statements = lines.subspan(1, end - 1);

    if (clear) {
        for (std::size_t i = 0; i < statements.size(); ++i)
            if (const auto words = wordsOf(statements[i]); !words.empty())
                return refusal(msg::kDefineOptionNotKnown, std::string(words.front()), i + 1);
        clearDefineFileFields(fileName);
        return {};
    }

    MasterFieldNames master = masterFieldNames(fileName);
    if (master.message == msg::kMasterNotFound)
        return refusal(msg::kDefineMasterNotFound, fileName, 0);
    if (master.message != 0)
        return refusal(msg::kDefineMasterUnusable, master.insert, 0);

    int32_t fieldCount = master.fieldCount;
    std::vector<DefineFileField> fields;
    if (add) {
        // The fields kept are compiled again over the master as it is now, so that every
        // code holds the numbers the request will give the fields.
        for (const DefineFileField& kept : defineFileFields(fileName)) {
            const VirtualFieldCode compiled = compileVirtualField(kept.expression, kept.parsed, master.names);
            if (!compiled.ok)
                return refusal(msg::kDefineFileFieldNotCompiled, fileName + ": " + kept.name + ": " + compiled.reason(),
                               0);
            if (fieldCount >= FLDTAB::kMaxFields)
                return refusal(msg::kDefineTooManyFields, fileName, 0);
            DefineFileField field = kept;
            field.code = compiled.code;
            ++fieldCount;
            master.names.add({field.name, {}, {}, fieldCount, 0, expressionTypeOf(field.parsed), true});
            fields.push_back(std::move(field));
        }
    }
    const BlockText block(statements, 1);
    if (DefineFileOutcome outcome = compileBlock(block, master.names, fieldCount, fileName, fields); !outcome)
        return outcome;
    store()[fileName] = std::move(fields);
    return {};
}

ExprType expressionTypeOf(const ParsedFormat& parsed)
{
    return parsed.type == kTypeAlpha || parsed.type == kTypeText7 ? ExprType::Text : ExprType::Number;
}

const ExpressionField* VirtualFieldNames::find(std::string_view name) const
{
    // The latest virtual field of the name, else the first data-source field of it.
    const auto named = [&](std::string_view segment, std::string_view field) -> const ExpressionField* {
        for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
            if (it->virtualField && it->name == field && (segment.empty() || it->segmentName == segment))
                return &*it;
        for (const ExpressionField& f : fields_)
            if (!f.virtualField && f.name == field && (segment.empty() || f.segmentName == segment))
                return &f;
        return nullptr;
    };
    if (const ExpressionField* f = named({}, name))
        return f;
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos && dot > 0)
        if (const ExpressionField* f = named(name.substr(0, dot), name.substr(dot + 1)))
            return f;
    for (const ExpressionField& f : fields_)
        if (!f.alias.empty() && f.alias == name)
            return &f;
    return nullptr;
}

bool VirtualFieldNames::resolve(std::string_view name, NameInfo& out) const
{
    const ExpressionField* field = find(name);
    if (field == nullptr)
        return false;
    out.field = field->number;
    out.type = field->type;
    used_.push_back(static_cast<int32_t>(field - fields_.data()));
    return true;
}

std::string VirtualFieldCode::reason() const
{
    std::string text = messageText(message);
    if (!word.empty())
        text += ": " + word;
    return text;
}

VirtualFieldCode compileVirtualField(std::string_view text, const ParsedFormat& format, const NameResolver& names)
{
    VirtualFieldCode out;
    CompileResult compiled = compileExpression(text, names);
    if (!compiled.ok) {
        out.message = compiled.message;
        out.offset = std::min<std::size_t>(static_cast<std::size_t>(std::max(compiled.position, 1) - 1), text.size());
        ExpressionLexer lexer(text.substr(out.offset));
        lexer.next();
        out.word = std::string(win::trimBlanks(text.substr(out.offset, lexer.offset())));
        return out;
    }
    if (compiled.type != expressionTypeOf(format)) {
        out.message = msg::kValueNotSuitable;
        const std::size_t start = text.find_first_not_of(" \t");
        out.offset = start == std::string_view::npos ? 0 : start;
        return out;
    }
    out.ok = true;
    out.code = std::move(compiled.code);
    out.end = compiled.end;
    out.semicolon = compiled.end > 0 && compiled.end <= text.size() && text[compiled.end - 1] == ';';
    return out;
}

namespace {

// The definition record's head; its own entry follows at +24.
constexpr int32_t kRecordNext = 0;
constexpr int32_t kRecordMark = 4;  // ours, so that a stale chain head never frees another's piece
constexpr int32_t kRecordFile = 8;
constexpr int32_t kRecordFirstEntry = 24;
constexpr int32_t kRecordBytes = kRecordFirstEntry + CodeRecord::kUsedFieldsOffset + CodeRecord::kUsedFieldsBytes;
constexpr int32_t kRecordMarkValue = 0x4644465A;

// Words of a definition entry that the code record has no accessor for.
constexpr int32_t kEntryNext = 0;
constexpr int32_t kEntryOwner = 20;
constexpr int32_t kEntrySegment = 60;
constexpr int32_t kEntryKind = 62;

// The symbol entries of a file's definitions are released as the compilers release theirs.
constexpr int32_t kListKind = 3;
constexpr int32_t kElementKind = 7;

ArenaOffset workPoolBase()
{
    return engineSlots()[kWorkPoolSlot];
}

// The bytes of our definition record at an arena offset; nullptr when the piece there is not one.
std::byte* ownRecord(ArenaOffset record)
{
    const ArenaOffset base = workPoolBase();
    const PoolOffset piece = record - base;
    if (base == 0 || record <= base || engineWorkPool().pieceSize(piece) < kRecordBytes)
        return nullptr;
    std::byte* bytes = rtPoolPlace(piece, kRecordBytes);
    return bytes != nullptr && loadLittle<int32_t>(bytes + kRecordMark) == kRecordMarkValue ? bytes : nullptr;
}

void setInt32In(ArenaOffset place, int32_t offset, int32_t value)
{
    if (std::byte* bytes = arenaBytes(place + offset, 4))
        storeLittle<int32_t>(bytes, value);
}

// How field is evaluated, given the kinds of the virtual fields before it.
int16_t evaluationKind(const VirtualDefinition& field, int32_t dataFields, const std::map<int32_t, int16_t>& kinds)
{
    for (const int32_t used : field.uses) {
        if (used <= dataFields)
            return kEvaluatedInOwnSegment;
        const auto kind = kinds.find(used);
        if (kind == kinds.end() || kind->second != kEvaluatedOncePerRequest)
            return kEvaluatedInOwnSegment;
    }
    return kEvaluatedOncePerRequest;
}

// The virtual fields of the request's file as SETPL1 compiled them, until the placement lays
// them out.
struct RequestDefinitions {
    std::string fileName;  // 8 characters, blank-padded
    std::vector<VirtualDefinition> fields;
};

RequestDefinitions& requestDefinitions()
{
    static RequestDefinitions definitions;
    return definitions;
}

void failForRoom()
{
    rtMessage(msg::kNoWorkSpace);
    engineBlock<REQSTS>().setErrorByte(1);
}

// Releases the definition records that LVLBLK +572 leads to and their symbol entries.
void releaseRecords()
{
    LVLBLK lvlblk = engineBlock<LVLBLK>();
    ArenaOffset record = lvlblk.defineChain();
    for (int32_t guard = 0; record != 0 && guard < FLDTAB::kMaxFields; ++guard) {
        std::byte* bytes = ownRecord(record);
        if (bytes == nullptr)
            break;
        const ArenaOffset next = loadLittle<int32_t>(bytes + kRecordNext);
        RLCSA(std::string_view(reinterpret_cast<const char*>(bytes + kRecordFile), kFileNameLength), kListKind,
              kElementKind);
        std::fill(bytes, bytes + kRecordBytes, std::byte{0});
        rtPoolFree(kRecordBytes, record - workPoolBase());
        record = next;
    }
    lvlblk.setDefineChain(0);
}

// Builds the record and its entries; false (nothing left built, error byte set) when a piece
// cannot be had.
bool layOut(const std::string& name, std::span<const VirtualDefinition> fields)
{
    FLDTAB fldtab = engineBlock<FLDTAB>();
    PoolOffset piece = 0;
    std::byte* head = rtPoolTake(kRecordBytes, piece);
    if (head == nullptr) {
        failForRoom();
        return false;
    }
    storeLittle<int32_t>(head + kRecordMark, kRecordMarkValue);
    std::memcpy(head + kRecordFile, name.data(), kFileNameLength);
    const ArenaOffset record = workPoolBase() + piece;
    engineBlock<LVLBLK>().setDefineChain(record);

    const int32_t dataFields = fldtab.sourceFieldCount();
    const auto bitStringWords = static_cast<int16_t>(fldtab.fieldBitStringWords());
    std::map<int32_t, int16_t> kinds;
    ArenaOffset previous = record + kRecordFirstEntry;
    const auto undo = [&] {
        releaseRecords();
        for (const VirtualDefinition& field : fields)
            fldtab.field(field.field).setCodeLink(0);
        engineBlock<REQSTS>().setErrorByte(1);
    };
    for (const VirtualDefinition& field : fields) {
        const FLDTAB::Field entry = fldtab.field(field.field);
        std::vector<std::byte> bytes(static_cast<size_t>(CodeRecord::kCodeOffset) + field.code.size());
        CodeRecord code(bytes);
        if (!entry.valid() || !code.setCode(field.code)) {
            undo();
            rtMessage(msg::kNoWorkSpace);
            return false;
        }
        const int16_t kind = evaluationKind(field, dataFields, kinds);
        kinds[field.field] = kind;
        code.setAreaSize(static_cast<int16_t>(CodeRecord::kAreaBytes));
        code.setField(static_cast<int16_t>(field.field));
        const ParsedFormat parsed = rtParseFormat(entry.formatText());
        code.setResultType(expressionTypeOf(parsed) == ExprType::Text ? CodeRecord::kResultText
                                                                      : CodeRecord::kResultNumber);
        const auto descriptor = code.valueDescriptor();
        rtStoreFormatHead(descriptor, entry.name(), entry.formatText(), parsed);
        storeLittle<int32_t>(descriptor.data(), entry.valueOffset());
        storeLittle<int16_t>(bytes.data() + kEntrySegment, entry.segment());
        storeLittle<int16_t>(bytes.data() + kEntryKind, kind);
        storeLittle<int32_t>(bytes.data() + kEntryOwner, record);
        for (const int32_t used : field.uses)
            code.setUsesField(used);

        const int32_t used = code.usedBytes();
        const int32_t size = CodeRecord::kHeadBytes + used;
        // LKCSA reports a full pool itself.
        const int32_t symbol = LKCSA(name, size, 0);
        std::byte* symbolEntry = symbol > 0 ? rtPoolPlace(4 * symbol, size) : nullptr;
        if (symbolEntry == nullptr) {
            undo();
            return false;
        }
        storeLittle<int16_t>(symbolEntry + 18, bitStringWords);
        std::memcpy(symbolEntry + CodeRecord::kHeadBytes, bytes.data(), static_cast<size_t>(used));
        const ArenaOffset link = engineBlock<LVLBLK>().compiledCodePosition() + CodeRecord::kHeadBytes;
        setInt32In(previous, kEntryNext, link);
        fldtab.field(field.field).setCodeLink(link);
        previous = link;
    }
    return true;
}

}  // namespace

void releaseFileDefinitions()
{
    releaseRecords();
    requestDefinitions() = {};
}

void setFileDefinitions(std::string_view fileName, std::vector<VirtualDefinition> fields)
{
    releaseRecords();
    const std::string name = win::blankPadded(storeKey(fileName), kFileNameLength);
    // Entries that a record of a reset pool no longer leads to.
    RLCSA(name, kListKind, kElementKind);
    requestDefinitions() = {name, std::move(fields)};
}

bool layOutFileDefinitions()
{
    const RequestDefinitions& definitions = requestDefinitions();
    if (definitions.fields.empty() || definitions.fileName != engineBlock<FLDTAB>().fileName())
        return true;
    if (const std::byte* record = ownRecord(engineBlock<LVLBLK>().defineChain());
        record != nullptr && std::equal(definitions.fileName.begin(), definitions.fileName.end(),
                                        reinterpret_cast<const char*>(record + kRecordFile)))
        return true;
    releaseRecords();
    return layOut(definitions.fileName, definitions.fields);
}

std::span<const uint8_t> virtualFieldCode(int32_t field)
{
    for (const VirtualDefinition& definition : requestDefinitions().fields)
        if (definition.field == field)
            return definition.code;
    return {};
}

}  // namespace zolva::engine
