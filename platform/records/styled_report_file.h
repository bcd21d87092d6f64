// The styled report file: the viewer's report file of a styled report, as the engine writes it
// and the workbench's report window reads it. Plain C++, shared by both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// Layout of the file (all numbers little-endian; a string is a uint16 byte count and the bytes):
//
//   magic        12 bytes  "ZOLVASTYLED" and a NUL: a plain report file never holds a NUL
//   version      uint16    2 (1 is read too: its columns have no panel)
//   page         int16 × 8 page-size index (0-42, 42 = SCREEN, -1 not known), orientation
//                          (0 portrait, 1 landscape), sheet width, sheet height (points, as
//                          the sheet lies: landscape is wider than tall), top, bottom, left
//                          and right margins (points)
//   fonts        uint16 n, then n × { int16 font number, string family, string font file }
//   procedures   uint16 n, then n × { int16 procedure number, string procedure name,
//                          uint16 m, m × { string parameter text, int16 column } }
//   columns      uint16 n, then n × { int16 column, int16 left, int16 right, int16 panel }:
//                          where the cells of each report column print on a line of the
//                          panel (text positions; panel from 0, -1 on every panel); a
//                          column printed on several panels has an entry for each
//   body         line entries, each { uint8 'L', uint8 flags (bit 0: starts a page),
//                          int16 first word, int16 second word (the panel of the line, from
//                          0), uint32 length, the display line }, up to the end entry
//                          { uint8 'E', uint32 line count }
//
// A file ends with its end entry: one without it, or with anything after it, is not whole.
// Texts (families, names, parameters, display texts) are in the OEM character set; the font
// file is a path as Linux names it.

inline constexpr std::string_view kStyledReportMagic{"ZOLVASTYLED\0", 12};
inline constexpr uint16_t kStyledReportVersion = 2;

// Display records (the lines the Windows driver hands to the viewer): all numbers int16
// little-endian, positions and sizes in points.
//   Control record, 12 bytes: byte 6, byte subtype, five int16:
//     3 line:       height, 0, height without the space below, 0, 0 (the first record)
//     2 move:       x, 0, 0, 0, 0
//     1 background: width, x (page position), colour (int32), 0
//     6 image:      x, y, width, height, 0, then the image file's path and a NUL
//     7 rule:       x1, y1, x2, y2 (page positions), thickness
//   Text record, 22 bytes and the text: byte 8, byte 0, font number, size, style (1 bold,
//     2 italic, 4 underline, 8 outline), colour (int32), x (negative: the text ends at -x),
//     text length, two words of cell flags, drill-down procedure number (-2 none).
// Colours are red + 256 × green + 65536 × blue; a negative colour is the default (black text,
// no background). Text positions are from the left margin, page positions from the sheet's
// edge.
inline constexpr uint8_t kControlRecord = 6;
inline constexpr uint8_t kTextRecord = 8;
inline constexpr uint8_t kLineRecord = 3;
inline constexpr uint8_t kMoveRecord = 2;
inline constexpr uint8_t kBackgroundRecord = 1;
inline constexpr uint8_t kImageRecord = 6;
inline constexpr uint8_t kRuleRecord = 7;
inline constexpr size_t kControlRecordSize = 12;
inline constexpr size_t kTextRecordSize = 22;
inline constexpr int16_t kNoDrill = -2;

// One record of a display line, decoded.
struct DisplayRecord {
    uint8_t kind = 0;        // kControlRecord or kTextRecord
    uint8_t subtype = 0;     // of a control record
    int16_t values[5] = {};  // a control record's five values (a background's colour in 2 and 3)
    int32_t colour = -1;     // of a text or background record
    int16_t font = 0, size = 0, style = 0, x = 0;
    int16_t cellFlags[2] = {};
    int16_t drill = kNoDrill;
    std::string text;  // a text record's text, an image record's path

    bool isText() const { return kind == kTextRecord; }
    bool isControl(uint8_t which) const { return kind == kControlRecord && subtype == which; }
};

// The records of a display line; error says why the line is not well formed (nothing kept).
struct DecodedLine {
    std::vector<DisplayRecord> records;
    std::string error;
};
DecodedLine decodeDisplayLine(std::string_view line);

// The bytes of one record, for the drivers' tests and the fixtures.
std::string encodeDisplayRecord(const DisplayRecord& record);

struct StyledReportFont {
    int16_t number = 0;
    std::string family;
    std::string file;
};

struct StyledReportParameter {
    std::string text;    // the column reference as the style sheet wrote it
    int16_t column = 0;  // the report column it names, -1 none
};

struct StyledReportProcedure {
    int16_t number = 0;  // the drill-down number in the text records
    std::string name;
    std::vector<StyledReportParameter> parameters;
};

struct StyledReportColumn {
    int16_t column = 0;
    int16_t left = 0;
    int16_t right = 0;
    int16_t panel = -1;  // the panel whose lines print it there; -1 every panel
};

struct StyledReportHeader {
    int16_t pageSize = -1;
    int16_t orientation = 0;
    int16_t sheetWidth = 612;
    int16_t sheetHeight = 792;
    int16_t topMargin = 0, bottomMargin = 0, leftMargin = 0, rightMargin = 0;
    std::vector<StyledReportFont> fonts;
    std::vector<StyledReportProcedure> procedures;
    std::vector<StyledReportColumn> columns;
};

struct StyledReportLine {
    bool newPage = false;
    int16_t firstWord = 0;
    int16_t secondWord = 0;
    std::string bytes;  // the display line
};

// The magic, the version and the header, as a file begins.
std::string encodeStyledReportHeader(const StyledReportHeader& header);
// One line entry of the body.
std::string encodeStyledReportLine(const StyledReportLine& line);
// The end entry.
std::string encodeStyledReportEnd(uint32_t lineCount);

// True when the bytes begin as a styled report file does.
bool isStyledReport(std::string_view bytes);

struct StyledReport {
    StyledReportHeader header;
    std::vector<StyledReportLine> lines;
};

// Reads a whole styled report file; error (empty on success) says what is wrong and where.
// Every line is checked with decodeDisplayLine.
struct StyledReportRead {
    StyledReport report;
    std::string error;
};
StyledReportRead readStyledReport(std::string_view bytes);

}  // namespace zolva::engine
