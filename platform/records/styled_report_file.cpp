// The styled report file and its display records: writing and checked reading.
#include "platform/records/styled_report_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zolva::engine {
namespace {

void putU8(std::string& out, uint8_t v)
{
    out += static_cast<char>(v);
}

// The low byte goes first whatever the machine's own order. The value is split as unsigned so that
// a negative number keeps its bit pattern: -2 is 0xFFFE and is written as FE FF.
void putI16(std::string& out, int16_t v)
{
    const auto u = static_cast<uint16_t>(v);
    out += static_cast<char>(u & 0xff);
    out += static_cast<char>(u >> 8);
}

void putU16(std::string& out, uint16_t v)
{
    putI16(out, static_cast<int16_t>(v));
}

// Lowest byte first, as Reader::u32 puts it together again: 0x01020304 is written as 04 03 02 01.
void putU32(std::string& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xff);
}

void putI32(std::string& out, int32_t v)
{
    putU32(out, static_cast<uint32_t>(v));
}

// Strings longer than a uint16 count are cut: no name or path of a report comes near it.
void putString(std::string& out, std::string_view text)
{
    // The count and the bytes come from the same capped length: a text of 70000 bytes is stored as
    // the count 65535 and its first 65535 bytes, so the next field still starts where the reader
    // looks for it.
    const size_t length = std::min<size_t>(text.size(), std::numeric_limits<uint16_t>::max());
    putU16(out, static_cast<uint16_t>(length));
    out.append(text.substr(0, length));
}

// The entry count as the header stores it, capped at 65535. A loop that writes the entries must
// run to this value and not to items.size(), or more entries would follow than the count
// announces.
template <class T>
uint16_t countOf(const std::vector<T>& items)
{
    return static_cast<uint16_t>(std::min<size_t>(items.size(), std::numeric_limits<uint16_t>::max()));
}

// A bounds-checked reader over bytes: every read past the end fails and stays failed.
class Reader {
public:
    // Only a view is kept, here and in what bytes() returns, so the caller's buffer must outlive
    // both.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // A failed read gives 0 or an empty text, so a caller can read a whole group of fields and ask
    // once afterwards, before it uses them.
    bool failed() const { return failed_; }
    size_t position() const { return position_; }
    // A failed read does not move the position, so this can stay false after a failure; a loop on
    // it must also leave when failed() is true.
    bool atEnd() const { return position_ >= bytes_.size(); }

    uint8_t u8()
    {
        if (!take(1))
            return 0;
        return static_cast<uint8_t>(bytes_[position_ - 1]);
    }
    int16_t i16()
    {
        if (!take(2))
            return 0;
        // take() has already moved the position, so the value lies just behind it. Unsigned bytes
        // keep a low byte of 0x80 or more from spreading its sign into the high one: FE FF gives
        // 0xFFFE, which is -2.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_ - 2);
        return static_cast<int16_t>(p[0] | (p[1] << 8));
    }
    uint16_t u16() { return static_cast<uint16_t>(i16()); }
    uint32_t u32()
    {
        if (!take(4))
            return 0;
        // Each byte is widened to 32 unsigned bits before its shift, because a top byte of 0x80 or
        // more shifted by 24 does not fit an int.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_ - 4);
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    std::string_view bytes(size_t count)
    {
        if (!take(count))
            return {};
        return bytes_.substr(position_ - count, count);
    }
    std::string string() { return std::string(bytes(u16())); }

private:
    // The count is compared with what is left instead of being added to the position, so a huge
    // count from the file cannot overflow. The position never passes the size, which keeps the
    // subtraction from wrapping.
    bool take(size_t count)
    {
        if (failed_ || bytes_.size() - position_ < count) {
            failed_ = true;
            return false;
        }
        position_ += count;
        return true;
    }

    std::string_view bytes_;
    size_t position_ = 0;
    bool failed_ = false;
};

std::string at(size_t position)
{
    return " at byte " + std::to_string(position);
}

}  // namespace

// Decodes a line's records in order until its bytes are used up. The result is all or nothing: the
// first bad record sets the error and no records are returned. An empty line gives no records and
// no error.
DecodedLine decodeDisplayLine(std::string_view line)
{
    DecodedLine decoded;
    Reader in(line);
    while (!in.atEnd()) {
        // Kept before the kind is read, so that messages name the record's first byte, counted
        // from the start of the line and not of the file.
        const size_t start = in.position();
        DisplayRecord record;
        record.kind = in.u8();
        if (record.kind == kControlRecord) {
            record.subtype = in.u8();
            for (int16_t& value : record.values)
                value = in.i16();
            if (in.failed()) {
                decoded.error = "a control record is cut short" + at(start);
                break;
            }
            // The colour is split over two words, the low half in values[2]. The casts to uint16_t
            // stop a low half with its top bit set from filling the high half with ones:
            // 0x00FF8040 is stored as -32704 and 0x00FF, and comes back unchanged.
            if (record.subtype == kBackgroundRecord) {
                record.colour =
                    static_cast<int32_t>(static_cast<uint16_t>(record.values[2]) |
                                         static_cast<uint32_t>(static_cast<uint16_t>(record.values[3])) << 16);
            } else if (record.subtype == kImageRecord) {
                // The path has no length field, so its end is searched for in the rest of the line
                // before anything is taken.
                const std::string_view rest = line.substr(in.position());
                const size_t end = rest.find('\0');
                if (end == std::string_view::npos) {
                    decoded.error = "an image record's path has no end" + at(start);
                    break;
                }
                // The zero byte is taken with the path but left out of the text; otherwise it
                // would be read as the kind of the next record.
                record.text = std::string(in.bytes(end + 1).substr(0, end));
            } else if (record.subtype != kLineRecord && record.subtype != kMoveRecord &&
                       record.subtype != kRuleRecord) {
                decoded.error = "a control record of the unknown subtype " + std::to_string(record.subtype) + at(start);
                break;
            }
        } else if (record.kind == kTextRecord) {
            // This byte is passed over and its value is not kept; encodeDisplayRecord writes 0
            // here.
            in.u8();
            record.font = in.i16();
            record.size = in.i16();
            record.style = in.i16();
            record.colour = in.i32();
            record.x = in.i16();
            const int16_t length = in.i16();
            record.cellFlags[0] = in.i16();
            record.cellFlags[1] = in.i16();
            record.drill = in.i16();
            if (in.failed()) {
                decoded.error = "a text record is cut short" + at(start);
                break;
            }
            // Tested before the cast to size_t, which would turn -1 into a huge count and give the
            // misleading message that the text passes the end.
            if (length < 0) {
                decoded.error = "a text record of a negative length" + at(start);
                break;
            }
            const std::string_view text = in.bytes(static_cast<size_t>(length));
            if (in.failed()) {
                decoded.error = "a text record's text passes the end of the line" + at(start);
                break;
            }
            record.text = std::string(text);
        } else {
            decoded.error = "a record of the unknown kind " + std::to_string(record.kind) + at(start);
            break;
        }
        decoded.records.push_back(std::move(record));
    }
    if (!decoded.error.empty())
        decoded.records.clear();
    return decoded;
}

// The inverse of decodeDisplayLine for one record; a line is these encodings one after another.
// The order and widths of the fields must stay the same in both, since the records carry no
// overall length.
std::string encodeDisplayRecord(const DisplayRecord& record)
{
    std::string out;
    putU8(out, record.kind);
    if (record.kind == kTextRecord) {
        putU8(out, 0);
        putI16(out, record.font);
        putI16(out, record.size);
        putI16(out, record.style);
        putI32(out, record.colour);
        putI16(out, record.x);
        // The length is a signed word, so the text is cut at 32767 bytes, here and in the append
        // below alike.
        putI16(out, static_cast<int16_t>(std::min<size_t>(record.text.size(), 32767)));
        putI16(out, record.cellFlags[0]);
        putI16(out, record.cellFlags[1]);
        putI16(out, record.drill);
        out.append(record.text.substr(0, 32767));
        return out;
    }
    putU8(out, record.subtype);
    int16_t values[5];
    std::memcpy(values, record.values, sizeof values);
    // For a background the colour field decides: it replaces words 2 and 3 in the local copy,
    // whatever the record's values hold there.
    if (record.subtype == kBackgroundRecord) {
        const auto colour = static_cast<uint32_t>(record.colour);
        values[2] = static_cast<int16_t>(colour & 0xffff);
        values[3] = static_cast<int16_t>(colour >> 16);
    }
    for (const int16_t value : values)
        putI16(out, value);
    if (record.subtype == kImageRecord) {
        out += record.text;
        out += '\0';
    }
    return out;
}

// Writes the header in the order in which readStyledReport takes it: magic, version, eight page
// words, then fonts, procedures with their parameters, and columns, each list behind its count. A
// change of this layout needs a new version number and a branch in the reader.
std::string encodeStyledReportHeader(const StyledReportHeader& header)
{
    std::string out(kStyledReportMagic);
    putU16(out, kStyledReportVersion);
    for (const int16_t value : {header.pageSize, header.orientation, header.sheetWidth, header.sheetHeight,
                                header.topMargin, header.bottomMargin, header.leftMargin, header.rightMargin})
        putI16(out, value);
    putU16(out, countOf(header.fonts));
    for (size_t i = 0; i < countOf(header.fonts); ++i) {
        putI16(out, header.fonts[i].number);
        putString(out, header.fonts[i].family);
        putString(out, header.fonts[i].file);
    }
    putU16(out, countOf(header.procedures));
    for (size_t i = 0; i < countOf(header.procedures); ++i) {
        const StyledReportProcedure& procedure = header.procedures[i];
        putI16(out, procedure.number);
        putString(out, procedure.name);
        putU16(out, countOf(procedure.parameters));
        for (size_t j = 0; j < countOf(procedure.parameters); ++j) {
            putString(out, procedure.parameters[j].text);
            putI16(out, procedure.parameters[j].column);
        }
    }
    putU16(out, countOf(header.columns));
    for (size_t i = 0; i < countOf(header.columns); ++i) {
        putI16(out, header.columns[i].column);
        putI16(out, header.columns[i].left);
        putI16(out, header.columns[i].right);
        putI16(out, header.columns[i].panel);
    }
    return out;
}

// A head of 10 bytes (tag, page flag, two words, 32-bit length) and then the display records. The
// bytes are not checked here, but the reader refuses the whole file if they do not decode.
std::string encodeStyledReportLine(const StyledReportLine& line)
{
    std::string out;
    putU8(out, 'L');
    putU8(out, line.newPage ? 1 : 0);
    putI16(out, line.firstWord);
    putI16(out, line.secondWord);
    putU32(out, static_cast<uint32_t>(line.bytes.size()));
    out += line.bytes;
    return out;
}

// Written last, with the number of line entries before it; the reader refuses a file whose count
// differs or that has bytes after this entry.
std::string encodeStyledReportEnd(uint32_t lineCount)
{
    std::string out;
    putU8(out, 'E');
    putU32(out, lineCount);
    return out;
}

bool isStyledReport(std::string_view bytes)
{
    return bytes.starts_with(kStyledReportMagic);
}

// Reads the header, then line entries up to the end entry. On any error the report is returned
// empty with the message set, so callers must look at the error first.
StyledReportRead readStyledReport(std::string_view bytes)
{
    StyledReportRead read;
    if (!isStyledReport(bytes)) {
        read.error = "it is not a styled report file";
        return read;
    }
    Reader in(bytes.substr(kStyledReportMagic.size()));
    // The reader starts behind the magic, so its length is added to give positions in the whole
    // file.
    const auto where = [&in] { return at(in.position() + kStyledReportMagic.size()); };
    const uint16_t version = in.u16();
    // Version 1 is still read; it differs in that its columns have no panel word. A file that ends
    // inside the version gives 0 here, and failed() then picks the right message.
    if (version != kStyledReportVersion && version != 1) {
        read.error =
            in.failed() ? "its header is cut short" : "its version " + std::to_string(version) + " is not known";
        return read;
    }
    StyledReportHeader& header = read.report.header;
    for (int16_t* value : {&header.pageSize, &header.orientation, &header.sheetWidth, &header.sheetHeight,
                           &header.topMargin, &header.bottomMargin, &header.leftMargin, &header.rightMargin})
        *value = in.i16();
    // Entries are taken one by one, so that a count larger than the file stops at its end.
    for (uint16_t n = in.u16(); n > 0 && !in.failed(); --n) {
        StyledReportFont font;
        font.number = in.i16();
        font.family = in.string();
        font.file = in.string();
        header.fonts.push_back(std::move(font));
    }
    for (uint16_t n = in.failed() ? 0 : in.u16(); n > 0 && !in.failed(); --n) {
        StyledReportProcedure procedure;
        procedure.number = in.i16();
        procedure.name = in.string();
        for (uint16_t m = in.u16(); m > 0 && !in.failed(); --m) {
            StyledReportParameter parameter;
            parameter.text = in.string();
            parameter.column = in.i16();
            procedure.parameters.push_back(std::move(parameter));
        }
        header.procedures.push_back(std::move(procedure));
    }
    for (uint16_t n = in.failed() ? 0 : in.u16(); n > 0 && !in.failed(); --n) {
        StyledReportColumn column;
        column.column = in.i16();
        column.left = in.i16();
        column.right = in.i16();
        if (version >= 2)
            column.panel = in.i16();
        header.columns.push_back(column);
    }
    // The loops above may have added a half-read entry before they stopped, so the report is
    // emptied here.
    if (in.failed()) {
        read.error = "its header is cut short";
        read.report = {};
        return read;
    }
    if (header.sheetWidth <= 0 || header.sheetHeight <= 0) {
        read.error = "its sheet of " + std::to_string(header.sheetWidth) + " by " + std::to_string(header.sheetHeight) +
                     " points is not a sheet";
        read.report = {};
        return read;
    }
    bool ended = false;
    while (!in.atEnd()) {
        // Taken before the tag is read, so that a message points to the start of the entry.
        const std::string entryPlace = where();
        const uint8_t tag = in.u8();
        if (tag == 'E') {
            const uint32_t count = in.u32();
            if (in.failed()) {
                read.error = "its end entry is cut short" + entryPlace;
            } else if (count != read.report.lines.size()) {
                read.error = "its end entry counts " + std::to_string(count) + " lines, the file holds " +
                             std::to_string(read.report.lines.size());
            } else if (!in.atEnd()) {
                read.error = "bytes follow its end entry" + where();
            } else {
                ended = true;
            }
            break;
        }
        if (tag != 'L') {
            read.error = "an entry of the unknown kind " + std::to_string(tag) + entryPlace;
            break;
        }
        StyledReportLine line;
        line.newPage = (in.u8() & 1) != 0;
        line.firstWord = in.i16();
        line.secondWord = in.i16();
        const uint32_t length = in.u32();
        // A length beyond the end of the file fails in the reader before anything is copied, so a
        // damaged length does not lead to a huge allocation.
        line.bytes = std::string(in.bytes(length));
        if (in.failed()) {
            read.error = "line " + std::to_string(read.report.lines.size() + 1) + " is cut short" + entryPlace;
            break;
        }
        // The records are decoded only as a check; the line keeps its raw bytes. The byte position
        // in this message counts from the start of the line's bytes.
        if (const DecodedLine decoded = decodeDisplayLine(line.bytes); !decoded.error.empty()) {
            read.error = "line " + std::to_string(read.report.lines.size() + 1) + " holds " + decoded.error;
            break;
        }
        read.report.lines.push_back(std::move(line));
    }
    // Catches a file cut exactly between two entries, where every read succeeded but no end entry
    // came.
    if (read.error.empty() && !ended)
        read.error = "it has no end: the report was not written whole";
    if (!read.error.empty())
        read.report = {};
    return read;
}

}  // namespace zolva::engine
