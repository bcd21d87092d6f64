// The engine's parse of a master file for the workbench's field list: the description SETPL1
// would lay out, copied into the fixed-width records of field_records.h.
#include "platform/records/field_records.h"

#include "platform/engine/common_setpl1.h"
#include "platform/engine/define_files.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The result of the latest ZVPARSE, which the query functions below read. Records refer to their
// texts by offset into pool, because pool may move in memory while it grows and pointers would
// then dangle.
struct OpenParse {
    std::vector<TAGFIELDINFO> fields;
    std::vector<TAGSEGMENTINFO> segments;
    std::string pool;  // the texts, each followed by a zero
    std::string message;

    // Answers where the text starts in pool. In an empty pool AB goes to offset 0 and the next
    // text to 3, after the zero; an empty text still takes one byte.
    int32_t addText(const std::string& text)
    {
        const auto offset = static_cast<int32_t>(pool.size());
        pool += text;
        pool.push_back('\0');
        return offset;
    }

    void clear()
    {
        fields.clear();
        segments.clear();
        pool.clear();
        message.clear();
    }
};

// One parse is shared by all callers, so a new ZVPARSE replaces the former result.
OpenParse& openParse()
{
    static OpenParse parse;
    return parse;
}

// Copies text into a zero-terminated field of n bytes, cut to n - 1.
void copyText(char* out, std::size_t n, const std::string& text)
{
    // n must be at least 1, as n - 1 would wrap at 0. With n = 4, ABCDE is stored as ABC and a
    // zero; a shorter text has its whole rest zeroed.
    const std::size_t length = std::min(text.size(), n - 1);
    std::memcpy(out, text.data(), length);
    std::memset(out + length, 0, n - length);
}

// Reduces the engine's message numbers to the few codes the caller tells apart; a number not
// listed counts as a parse error.
int16_t codeOf(int32_t message)
{
    switch (message) {
        case zolva::engine::msg::kMasterNotFound:
            return fieldparse::NotFound;
        case zolva::engine::msg::kMasterDefineNotCompiled:
        case zolva::engine::msg::kDefineFileFieldNotCompiled:
            return fieldparse::DefineError;
        default:
            return fieldparse::ParseError;
    }
}

// Holds a count at the int16_t limits instead of letting it wrap: 40000 becomes 32767.
int16_t clamp16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

extern "C" {

int16_t ZVPARSE(TAGFILEINFO* info)
{
    OpenParse& parse = openParse();
    // Cleared before any test, so a failed call leaves no fields or segments of an earlier master
    // to be queried.
    parse.clear();
    if (info == nullptr)
        return fieldparse::ParseError;
    // The name may fill its array without a closing zero, so the length is bounded by the array
    // size.
    const std::string name(info->name, strnlen(info->name, sizeof info->name));
    const zolva::engine::MasterOutline outline = zolva::engine::outlineMaster(name);
    if (outline.message != 0) {
        // On failure only the message is kept, for ZVPARSEMESSAGE, and info stays as the caller
        // filled it.
        parse.message = zolva::engine::messageLine(outline.message, outline.insert);
        return codeOf(outline.message);
    }
    copyText(info->name, sizeof info->name, outline.fileName);
    copyText(info->suffix, sizeof info->suffix, outline.suffix);
    info->fieldCount = clamp16(static_cast<int32_t>(outline.fields.size()));
    info->relationCount = clamp16(outline.crossReferences);
    info->segmentCount = clamp16(static_cast<int32_t>(outline.segments.size()));

    int16_t number = 0;
    for (const zolva::engine::MasterOutline::Field& field : outline.fields) {
        // Starts zeroed, so members not set here hold 0. Numbers count from 1, while ZVFIELDINFO
        // takes an index from 0: index 0 gives the record numbered 1.
        TAGFIELDINFO record{};
        record.number = ++number;
        record.name = parse.addText(field.name);
        record.alias = parse.addText(field.alias);
        record.title = parse.addText(field.title);
        record.validation = field.accept ? 1 : 0;
        copyText(record.format, sizeof record.format, field.format);
        record.type = field.type;
        record.mark = field.indexed ? 1 : 0;
        parse.fields.push_back(record);
    }
    number = 0;
    for (const zolva::engine::MasterOutline::Segment& segment : outline.segments) {
        TAGSEGMENTINFO record{};
        record.number = ++number;
        record.name = parse.addText(segment.name);
        record.parent = segment.parent;
        record.type = segment.type;
        record.firstField = clamp16(segment.first);
        record.lastField = clamp16(segment.last);
        parse.segments.push_back(record);
    }
    return fieldparse::Parsed;
}

// The pointer leads into the shared parse and holds until the next ZVPARSE or ZVPARCLOSE. An index
// out of range gives null, so a caller can count up until then.
const TAGFIELDINFO* ZVFIELDINFO(int16_t index)
{
    const OpenParse& parse = openParse();
    return index >= 0 && static_cast<std::size_t>(index) < parse.fields.size()
               ? &parse.fields[static_cast<std::size_t>(index)]
               : nullptr;
}

const TAGSEGMENTINFO* ZVSEGINFO(int16_t index)
{
    const OpenParse& parse = openParse();
    return index >= 0 && static_cast<std::size_t>(index) < parse.segments.size()
               ? &parse.segments[static_cast<std::size_t>(index)]
               : nullptr;
}

// Takes the offsets stored in the records. One outside the pool gives an empty text, not null, so
// the answer can be read as a string either way.
const char* ZVPARSETEXT(int32_t offset)
{
    const OpenParse& parse = openParse();
    return offset >= 0 && static_cast<std::size_t>(offset) < parse.pool.size() ? parse.pool.c_str() + offset : "";
}

const char* ZVPARSEMESSAGE()
{
    return openParse().message.c_str();
}

// Empties the parse, after which the index queries give null and both text queries an empty text.
void ZVPARCLOSE()
{
    openParse().clear();
}

}  // extern "C"
