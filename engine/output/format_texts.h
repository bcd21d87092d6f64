// The detail-line FORMAT text of a report: its pieces, column positions, the OVER and packed
// OVER layouts, and the squeeze and store of the finished text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zolva::engine::output {

// The work buffer of one text (the start of RECBUF) and the area of PAGCNT that holds a text
// that fits.
inline constexpr int32_t kFormatWorkLength = 4000;
inline constexpr int32_t kDetailFormatLength = 400;

// Literal pieces. The not-printed pieces carry a NUL and "1": the formatted write takes one
// value there and writes nothing. The line ends carry the OVER line-end character at "~".
inline constexpr std::string_view kStartPiece = "(2X,";
inline constexpr std::string_view kSkipPiece = "  X,";
inline constexpr std::string_view kTabPiece = ",000Q,";
inline constexpr std::string_view kPackedTabPiece = ",   Q,";
inline constexpr std::string_view kNotPrintedPiece{
    ",\0"
    "1 ,",
    5};
inline constexpr std::string_view kRepeatedNotPrintedPiece{
    ",    (\0"
    "1),",
    10};
inline constexpr std::string_view kLiteralOpen = ",'";
inline constexpr std::string_view kLiteralClose = "',";
inline constexpr std::string_view kOverLineEnd = ",'~',/,";
inline constexpr std::string_view kPackedOverLineEnd = "),'~',/,";
inline constexpr std::string_view kRowTotalGroup = "),1(";
inline constexpr std::string_view kPercentDescriptor = "F6.2";

// Position codes of columns: 0 none, 1 ... 2047 an absolute column, 2048 + n a gap of n.
inline constexpr int32_t kRelativePosition = 2048;
inline bool isAbsolutePosition(int32_t code)
{
    return code > 0 && code < kRelativePosition;
}
inline bool isRelativePosition(int32_t code)
{
    return code >= kRelativePosition;
}

// The gap piece of a column gap: "," and the skip, ",2X," for 2.
std::string makeGapPiece(int32_t columnGap);

// One FORMAT text under construction in a caller's buffer. Every piece goes to the next free
// position (from 1) and the position moves past it. A piece that would pass the end of the
// buffer is not written and marks the text as overflowed.
class FormatText {
public:
    explicit FormatText(std::span<char> buffer);

    // Blanks the whole buffer and goes back to position 1.
    void blank();
    // The text start: four blanks, "(2X," at 5 ... 8, blanks 9 ... 13 counting as the first
    // last gap piece; the first column piece goes to 14.
    void start();

    int32_t position() const { return position_; }
    void setPosition(int32_t position) { position_ = position; }
    // Position of the last gap piece (its comma).
    int32_t lastGap() const { return lastGap_; }
    void setLastGap(int32_t position) { lastGap_ = position; }
    bool overflowed() const { return overflowed_; }

    // Writes piece and moves past it.
    void put(std::string_view piece);
    // Moves n characters on, over what stands there.
    void advance(int32_t n);
    // A skip of n columns: "nX,".
    void skip(int32_t n);
    // The 4-character gap piece, then one blank; it becomes the last gap piece.
    void gap(std::string_view gapPiece);
    // A field's edit descriptor from its 8-character FORMAT text, without trailing blanks.
    void descriptor(std::string_view formatText);
    // The not-printed value piece of a plain display column: 5 characters, position 9 on.
    void notPrinted();
    // The repeated not-printed value piece (10 characters) with count in its four blanks when
    // count is positive.
    void repeatedNotPrinted(int32_t count);
    // A count in four character positions (the ACROSS repeat count), right-aligned.
    void count(int32_t n);
    // A tab to column through PQPADD; currentColumn becomes column.
    void tab(int32_t column, std::string_view tabPiece, int32_t& currentColumn);
    // Blanks the four characters after the comma of the last gap piece (it loses its skip).
    void dropLastGapSkip();

    // The text so far: positions 1 ... position - 1.
    std::string_view text() const;
    std::span<char> buffer() const { return buffer_; }

private:
    std::span<char> buffer_;
    int32_t position_ = 1;
    int32_t lastGap_ = 9;
    bool overflowed_ = false;
};

// The geometry a position code changes: the current column of the heading area, the running
// report width, and what it is computed from.
struct ColumnPosition {
    int32_t currentColumn = 2;
    int32_t reportWidth = 2;
    int32_t columnGap = 2;
    int32_t fixedWidth = 0;
};

// Applies a column's position code to the text. An absolute code c writes a tab to c +
// fixedWidth; currentColumn becomes c and reportWidth at least c. A relative code 2048 + n
// with d = n - columnGap: d > 0 adds a skip of d; d < 0 takes the skip out of the last gap
// piece and adds a skip of n when n is not 0; currentColumn and reportWidth move by d and
// stay at least 2. Code 0 changes nothing.
void applyPositionCode(FormatText& text, int32_t code, std::string_view tabPiece, ColumnPosition& at);

// Squeezes a text in place: outside apostrophes blanks go and a comma directly followed by
// another comma goes; inside them every character stays. Answers the new length. When keep
// names a position (from 1), the four places there (the ACROSS repeat count) stay as they are
// and keep receives their new position.
int32_t squeezeFormat(std::span<char> text, int32_t length, int32_t* keep = nullptr);

// Stores a finished text for the print pass: squeezed when 400 characters or longer, then in
// PAGCNT's detail FORMAT area when it fits there, else in a pool block of its length + PAGCNT::kLongFormatSlack
// (PAGCNT long FORMAT size and offset). The squeeze keeps the four places of the ACROSS repeat
// count and moves PAGCNT's ACROSS FORMAT position with them. Answers 0, or message 326 when
// the pool has no room (the long FORMAT size is then 0).
int32_t storeDetailFormat(std::span<char> text, int32_t length);

// The detail FORMAT text stored last: the pool copy when there is one, else the detail area
// up to its closing parenthesis.
std::string_view storedDetailFormat();

// The number of ACROSS values of the report: ACRBLK's ACROSS value count plus the values the
// sort phase added.
int32_t acrossValueCount();

// Column numbering of a layout: the next column ordinal (the column map's output position) and
// the columns counted as not printed so far.
struct ColumnCounters {
    int16_t ordinal = 0;
    int16_t notPrinted = 0;
};

// The OVER layout of display columns first ... last of one verb command: widths into PAGCNT,
// then per column its title literal, its value and the OVER line ends; numbers the columns in
// the column map (at sortColumns + column) and registers printed columns when styled.
void layOutOverColumns(int32_t first, int32_t last, int32_t sortColumns, FormatText& text, ColumnCounters& counters);

// The packed-OVER word: positive selects the packed OVER layout. No phrase of the request
// language sets it, so it answers 0 and OVER reports take the plain OVER layout.
int32_t packedOverWord();

// The packed OVER layout of display columns first ... last of one verb command.
void layOutPackedOverColumns(int32_t first, int32_t last, int32_t sortColumns, FormatText& text,
                             ColumnCounters& counters);

}  // namespace zolva::engine::output
