// The style sheet reader and interpreter: declarations of keyword=value pairs, read across
// records, interpreted in keyword-table order into the sheet's page settings and style nodes.
#include "engine/style/sheet_parser.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/blocks/reqsts.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/declaration_reader.h"
#include "engine/style/driver_table.h"
#include "engine/style/sheet_scanner.h"
#include "engine/style/style_tree.h"
#include "engine/style/windows_driver.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/record_files.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::style {

// Reads a style sheet record by record and turns its declarations into page settings in the sheet
// record and style nodes in the arena. ssParseSheet allocates the work area and runs a Parser,
// which loops over reading one declaration into value slots, interpreting the slots in
// keyword-table order, and merging or chaining the resulting node. At the end of the sheet the
// chain becomes the style tree, except in check mode. Labels and drill-down procedures go to the
// page block instead, so they outlive the parse until ssFreeParse. The request answers the field
// and level lookups, by default with "not found".
int16_t SheetRequest::fieldNumber(std::string_view) const
{
    return 0;
}
// The base answer means that no sort level matches. The interpreter stores it in the BY selector
// as it stands and raises no error.
int16_t SheetRequest::sortLevel(int16_t) const
{
    return -1;
}
int16_t SheetRequest::sortLevelOfField(int16_t) const
{
    return -1;
}
int16_t SheetRequest::acrossLevelOfField(int16_t) const
{
    return -1;
}
// The same -2 is stored for an ACROSSCOLUMN field when there is no request at all, so a request
// without an override and a missing request give the same node.
int16_t SheetRequest::acrossPositionOfField(int16_t) const
{
    return -2;
}
// A false answer makes when() drop the whole declaration without an error, so a request that keeps
// this default gets no conditional nodes.
bool SheetRequest::resolveOperand(SSOPERAND&) const
{
    return false;
}
bool SheetRequest::isAcrossDataOperand(const SSOPERAND&) const
{
    return false;
}

namespace {

// The values index kKeywords and the value slots, and interpret() visits the slots in this order.
// Later keywords depend on it: POSITION and SEQUENCE test the column selector set by COLUMN,
// POSITION also needs TYPE, SIZE needs to know whether IMAGE was accepted, and the margins use the
// units set by UNITS. Moving a name changes which settings its neighbours see.
enum Keyword : int {
    kwType,
    kwImage,
    kwObject,
    kwBy,
    kwLine,
    kwAcross,
    kwColumn,
    kwItem,
    kwAcrossColumn,
    kwSize,
    kwStyle,
    kwFont,
    kwColor,
    kwSequence,
    kwPosition,
    kwRightGap,
    kwLeftGap,
    kwUnits,
    kwSqueeze,
    kwOrientation,
    kwPageSize,
    kwTopMargin,
    kwBottomMargin,
    kwLeftMargin,
    kwRightMargin,
    kwScale,
    kwWhen,
    kwGrid,
    kwHGrid,
    kwVGrid,
    kwTopGap,
    kwBottomGap,
    kwBackColor,
    kwZolexec,
    kwLabel,
};

struct KeywordEntry {
    std::string_view name;
    int width;
    // The kind decides in interpret() whether a declaration counts as page settings or as a styled
    // element. E and A are treated alike there, except that TYPE=REPORT counts as neither. Of the
    // two X keywords, POSITION counts as an element, and SQUEEZE as a page setting unless COLUMN
    // or ACROSSCOLUMN is also given.
    char kind;  // E element, A attribute, P page, X either
};

// The entries must stand in the order of the Keyword enum. A name may have at most 12 characters,
// as BOTTOMMARGIN has, because it is copied into the 12-byte keyword field of the work area and
// longer names are turned away by the lookup.
constexpr std::array<KeywordEntry, kKeywordCount> kKeywords{{
    {"TYPE", 20, 'E'},         {"IMAGE", 80, 'E'},     {"OBJECT", 10, 'E'},       {"BY", 80, 'E'},
    {"LINE", 4, 'E'},          {"ACROSS", 80, 'E'},    {"COLUMN", 80, 'E'},       {"ITEM", 4, 'E'},
    {"ACROSSCOLUMN", 80, 'E'}, {"SIZE", 24, 'A'},      {"STYLE", 80, 'A'},        {"FONT", 80, 'A'},
    {"COLOR", 80, 'A'},        {"SEQUENCE", 4, 'A'},   {"POSITION", 24, 'X'},     {"RIGHTGAP", 10, 'A'},
    {"LEFTGAP", 10, 'A'},      {"UNITS", 12, 'P'},     {"SQUEEZE", 12, 'X'},      {"ORIENTATION", 12, 'P'},
    {"PAGESIZE", 24, 'P'},     {"TOPMARGIN", 10, 'P'}, {"BOTTOMMARGIN", 10, 'P'}, {"LEFTMARGIN", 10, 'P'},
    {"RIGHTMARGIN", 10, 'P'},  {"SCALE", 10, 'P'},     {"WHEN", 80, 'E'},         {"GRID", 8, 'E'},
    {"HGRID", 8, 'E'},         {"VGRID", 8, 'E'},      {"TOPGAP", 10, 'A'},       {"BOTTOMGAP", 10, 'A'},
    {"BACKCOLOR", 80, 'A'},    {"ZOLEXEC", 80, 'E'},   {"LABEL", 12, 'E'},
}};

// The index of a name is its type code, so TABHEADING is 3, SUBFOOT is 8 and FREETEXT is 20. The
// blank entries hold codes 17 to 19 open and are skipped by the lookup, so an empty value doesn't
// match them.
constexpr std::array<std::string_view, 21> kTypeNames{
    "REPORT",   "DATA",      "TITLE",       "TABHEADING",  "TABFOOTING", "HEADING", "FOOTING",  "SUBHEAD",    "SUBFOOT",
    "SUBTOTAL", "UNDERLINE", "ACROSSVALUE", "ACROSSTITLE", "PAGENUM",    "RECAP",   "SKIPLINE", "GRANDTOTAL", "",
    "",         "",          "FREETEXT"};

// The sheet record stores the position in this table counted from 0: LETTER is 0, LEGAL is 1 and
// A4 is 12. Inserting a name in the middle would therefore change the meaning of the stored
// numbers. The null pointer ends the table for readers that get no length.
constexpr std::array<const char*, 44> kPageSizes{"LETTER",
                                                 "LEGAL",
                                                 "LEDGER",
                                                 "A",
                                                 "B",
                                                 "C",
                                                 "D",
                                                 "E",
                                                 "A0",
                                                 "A1",
                                                 "A2",
                                                 "A3",
                                                 "A4",
                                                 "TABLOID",
                                                 "STATEMENT",
                                                 "EXECUTIVE",
                                                 "A5",
                                                 "B4",
                                                 "B5",
                                                 "FOLIO",
                                                 "QUARTO",
                                                 "10X14",
                                                 "ENVELOPE-9",
                                                 "ENVELOPE-10",
                                                 "ENVELOPE-11",
                                                 "ENVELOPE-12",
                                                 "ENVELOPE-14",
                                                 "ENVELOPE-DL",
                                                 "ENVELOPE-C3",
                                                 "ENVELOPE-C4",
                                                 "ENVELOPE-C5",
                                                 "ENVELOPE-C6",
                                                 "ENVELOPE-C65",
                                                 "ENVELOPE-B4",
                                                 "ENVELOPE-B5",
                                                 "ENVELOPE-B6",
                                                 "ENVELOPE-ITALY",
                                                 "ENVELOPE-MONARCH",
                                                 "ENVELOPE-PERSONAL",
                                                 "US-STANDARD-FANFOLD",
                                                 "GERMAN-STANDARD-FANFOLD",
                                                 "GERMAN-LEGAL-FANFOLD",
                                                 "SCREEN",
                                                 nullptr};

constexpr int16_t kHeadingTypes[] = {3, 4, 5, 6, 7, 8};  // TABHEADING ... SUBFOOT

// Prefix operators of column references, longest first where one begins another.
struct Prefix {
    std::string_view text;
    int16_t code;
};
// With PCT.CNT. in front, PCT.CNT.SALES gives code 16 and the name SALES. If PCT. came first, it
// would give code 4 and a field called CNT.SALES.
constexpr Prefix kPrefixes[] = {{"PCT.CNT.", 16}, {"AVE.", 1}, {"MAX.", 2}, {"MIN.", 3}, {"PCT.", 4},  {"FST.", 5},
                                {"LST.", 6},      {"ASQ.", 7}, {"TOT.", 8}, {"CNT.", 9}, {"RPCT.", 14}};

// The reader's buffers, one block behind the sheet record's links.
struct WorkArea {
    char record[kRecordLimit];
    char values[kValueBufferLength];
    // Name of the keyword being interpreted, padded with blanks and without a terminator. It is
    // rewritten for each slot, so after a failure it names the keyword that failed.
    char keyword[12];
    // Text for the error message, without a terminator. Its valid length is the sheet record's
    // offendingLength, and bytes beyond that may be left from earlier use.
    char offending[kRecordLimit];
};

// Codes of a declaration's failure inside the interpreter: a message number, or a drop.
constexpr int16_t kDropped = -1;

bool isHeadingType(int16_t type)
{
    for (const int16_t t : kHeadingTypes)
        if (t == type)
            return true;
    return false;
}

// A text of nothing but blanks becomes empty, so such a value reaches the interpreter as an empty
// one.
std::string trimmedRight(std::string_view text)
{
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// Only the letters a to z change. Other bytes pass through unaltered whatever the locale, so names
// are compared the same way everywhere.
std::string upper(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// An empty text answers false. That makes a lone P, B or C in a column reference a field name and
// not a column without a number.
bool digitsOnly(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Holds the state of one parse and is used for one run() only. The nodes, images and conditions it
// builds live in the arena and are addressed by links. Until a node is chained or its owner is
// known, the method that allocated a record must release it on failure.
class Parser {
public:
    Parser(SSSHEET& sheet, const SheetRequest* request, WorkArea& work) : sheet_(sheet), request_(request), work_(work)
    {
    }

    int16_t run();

private:
    // --- reading -------------------------------------------------------------------------
    int16_t readDeclaration(bool& finished);
    bool nextRecord(int16_t& error);
    // --- interpreting --------------------------------------------------------------------
    int16_t interpret();
    int16_t finish(StyleLink nodeLink);
    int16_t interpretOne(int keyword, SSNODE& node, StyleLink nodeLink);
    // The view points into the slot's string, so it is valid only until the slot is rewritten.
    // interpret() trims the slot, and upper-cases it where that applies, before any method asks
    // for it.
    std::string_view value(int keyword) const { return decl_.values[static_cast<size_t>(keyword)]; }
    // Answers the number it was given, so that a caller can record the text and return the error
    // in one statement.
    int16_t fail(int16_t number, std::string_view offending);
    // Reports the whole value of the current keyword, even when only a part of it is bad. Callers
    // that return kInvalidValue directly rely on the helper they called having come through here
    // already.
    int16_t invalid() { return fail(msg::kInvalidValue, currentValue_); }

    int16_t columnReference(SheetScanner& scanner, SSCOLREF& ref, bool inColumn, std::string* text = nullptr);
    int16_t measurement(const Token& token, int16_t& points);
    int16_t measurementText(std::string_view text, int16_t& points);
    int16_t positiveInteger(std::string_view text, int16_t& result);
    int16_t pair(std::string_view text, int16_t& first, int16_t& second);
    int16_t gridValue(std::string_view text, int16_t& grid);
    int16_t style(std::string_view text, SSNODE& node);
    int16_t position(SSNODE& node);
    int16_t image(SSNODE& node);
    int16_t when(SSNODE& node, StyleLink& condition);
    int16_t zolexec(SSNODE& node);
    int16_t label(SSNODE& node);
    int16_t unitsOf(std::string_view text, int16_t& units);
    // Looks at which keywords were given and not at the node, so the answer is the same at every
    // point of the interpretation.
    bool columnLevel() const { return decl_.seen[kwColumn] || decl_.seen[kwAcrossColumn]; }
    // A declaration's own UNITS comes first; -1 means it has none, and the units left in the sheet
    // record by earlier declarations or by the caller apply.
    int16_t currentUnits() const { return declarationUnits_ >= 0 ? declarationUnits_ : sheet_.units; }

    SSSHEET& sheet_;
    // May be null. Then field names get number 0 and conditions are not evaluated.
    const SheetRequest* request_;
    WorkArea& work_;
    bool engineRun() const { return (sheet_.mode & kModeEngineRun) != 0; }
    bool checkMode() const { return (sheet_.mode & kModeCheck) != 0; }

    // Record and declaration state.
    DeclarationState decl_{kKeywordCount};
    // A copy of the value being interpreted, kept for error messages. It stays whole while the
    // scanners work through the slot.
    std::string currentValue_;
    int currentKeyword_ = -1;
    int16_t declarationUnits_ = -1;
    // Set once IMAGE has been accepted. From then on SIZE and POSITION of the same declaration
    // expect a pair in parentheses and write to the image record instead of the node.
    bool image_ = false;
    StyleLink imageLink_ = 0;
    // Nodes read so far, newest first through firstChild.
    StyleLink nodes_ = 0;
    // Counts the nodes kept, not those merged into an earlier one. It is passed to the tree
    // builder and also supplies the number of a new condition.
    int32_t nodeCount_ = 0;
};

// Cuts the text to the size of the work area's field and records its length. The result field of
// the sheet is not touched here; ssParseSheet sets it from the number that travels back through
// run().
int16_t Parser::fail(int16_t number, std::string_view offending)
{
    const auto length = std::min<std::size_t>(offending.size(), sizeof work_.offending);
    if (length > 0)
        std::memcpy(work_.offending, offending.data(), length);
    sheet_.offendingLength = static_cast<int16_t>(length);
    return number;
}

// Fetches the next record and points the declaration reader at its start. False means either the
// end of the sheet or an error, and only the error argument tells them apart.
bool Parser::nextRecord(int16_t& error)
{
    error = 0;
    // Blanks the whole buffer first, so that the tail of a longer previous record cannot show
    // behind a shorter one.
    std::memset(work_.record, ' ', sizeof work_.record);
    const int32_t number = sheet_.recordNumber + 1;
    const int16_t length = ssReadRecord(number, sheet_.fileKey, work_.record);
    if (length == kRecordTooLong) {
        // A record longer than the buffer is refused whole rather than read cut off.
        sheet_.recordNumber = number;
        error = fail(msg::kBadKeyword, {});
        return false;
    }
    // Zero or a negative length ends the sheet. The record number is left alone, so a message
    // about the end of the sheet still names the last record that was read.
    if (length <= 0)
        return false;
    sheet_.recordNumber = number;
    decl_.record = work_.record;
    decl_.recordLength = length;
    decl_.recordPos = 0;
    decl_.haveRecord = true;
    return true;
}

// Reads one declaration into the value slots: 0 with finished false when one was read, 0 with
// finished true at the end of the sheet, else the error's number.
int16_t Parser::readDeclaration(bool& finished)
{
    const DeclarationRules rules{
        [](std::string_view name) {
            // The longest keywords have 12 letters, so a longer name cannot match and needs no
            // search.
            if (name.size() > 12)
                return -1;
            for (int i = 0; i < kKeywordCount; ++i)
                if (kKeywords[static_cast<std::size_t>(i)].name == name)
                    return i;
            return -1;
        },
        [](int k) { return static_cast<std::size_t>(kKeywords[static_cast<std::size_t>(k)].width); },
        [this](int16_t& error) { return nextRecord(error); },
        [this](int16_t number, std::string_view offending) { return fail(number, offending); },
    };
    // The qualifier is needed because this member has the same name as the free function and hides
    // it. The reader works on decl_ and calls back through the rules for keyword numbers, value
    // widths, further records and error texts.
    return style::readDeclaration(decl_, rules, finished);
}

// Sets the unit code that measurement() turns into a factor: 0 for points, 1 for inches, 2 for
// centimetres. The names are compared in upper case, which interpret() has already ensured.
int16_t Parser::unitsOf(std::string_view text, int16_t& units)
{
    if (text == "PTS" || text == "POINTS")
        units = 0;
    else if (text == "IN" || text == "INCHES")
        units = 1;
    else if (text == "CM" || text == "CENTIMETERS")
        units = 2;
    else
        return invalid();
    return 0;
}

// Converts a number in the current units to whole points and writes the result only when it is
// valid, so callers may pass a field of the sheet record directly.
int16_t Parser::measurement(const Token& token, int16_t& points)
{
    if (token.kind != TokenKind::integer && token.kind != TokenKind::decimal)
        return invalid();
    const int16_t units = currentUnits();
    const double factor = units == 1 ? 72.0 : units == 2 ? 28.35 : 1.0;
    // The fraction of a point is cut off, not rounded: 1.25 inches give 90, while 2 centimetres
    // give 56.7 and so 56. The result may still be too large for a word, as 500 inches give 36000,
    // and is checked before the cast.
    const double value = std::trunc(token.real * factor);
    // A measurement that leaves the range of a word is refused, not wrapped.
    if (!(value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max()))
        return invalid();
    points = static_cast<int16_t>(value);
    return 0;
}

// The value must be a single number. Anything left after the first token makes it invalid.
int16_t Parser::measurementText(std::string_view text, int16_t& points)
{
    SheetScanner scanner(text, "");
    const Token token = scanner.next();
    if (!scanner.rest().empty())
        return invalid();
    return measurement(token, points);
}

// Accepts 1 to 32767 and leaves the result unchanged on failure. LINE and ITEM rely on that when
// they pass a selector word directly.
int16_t Parser::positiveInteger(std::string_view text, int16_t& result)
{
    SheetScanner scanner(text, "");
    const Token token = scanner.next();
    // A value beyond a word is refused, not wrapped.
    if (token.kind != TokenKind::integer || token.integer < 1 || token.integer > std::numeric_limits<int16_t>::max())
        return invalid();
    result = static_cast<int16_t>(token.integer);
    return 0;
}

// Reads two measurements in parentheses; with inches as units, (0.5 1) gives 36 and 72. The first
// result is already written when the second one fails, so callers pass local variables and copy
// both only after success.
int16_t Parser::pair(std::string_view text, int16_t& first, int16_t& second)
{
    SheetScanner scanner(text, " ()");
    Token t = scanner.next();
    if (t.kind != TokenKind::delimiter || t.delimiter != '(')
        return invalid();
    if (measurement(scanner.next(), first) != 0)
        return msg::kInvalidValue;
    if (measurement(scanner.next(), second) != 0)
        return msg::kInvalidValue;
    t = scanner.next();
    if (t.kind != TokenKind::delimiter || t.delimiter != ')')
        return invalid();
    if (scanner.next().kind != TokenKind::end)
        return invalid();
    return 0;
}

// Answers 0, 1 or 2. A node starts with -1 in its grid fields, which keeps "not given" apart from
// an explicit OFF.
int16_t Parser::gridValue(std::string_view text, int16_t& grid)
{
    if (text == "OFF")
        grid = 0;
    else if (text == "ON")
        grid = 1;
    else if (text == "HEAVY")
        grid = 2;
    else
        return invalid();
    return 0;
}

// A column reference from the scanner (delimiters " ()"). text: the reference's own text.
int16_t Parser::columnReference(SheetScanner& scanner, SSCOLREF& ref, bool inColumn, std::string* text)
{
    // Every field is cleared because references are later compared byte by byte, and a leftover
    // number or occurrence would make equal references differ.
    ref = SSCOLREF{0, 0, 0, 0};
    const std::size_t start = scanner.position();
    const Token token = scanner.next();
    // Looks ahead on a copy of the scanner, so the real one does not move. Plain numbers and the
    // P, B and C forms take no parenthesis and are refused when one follows.
    auto suffixFollows = [&scanner]() {
        SheetScanner probe = scanner;
        const Token t = probe.next();
        return t.kind == TokenKind::delimiter && t.delimiter == '(';
    };
    auto closeText = [&]() {
        if (text != nullptr) {
            const std::string_view all = scanner.rest();
            (void)all;
        }
    };
    (void)closeText;
    if (token.kind == TokenKind::integer) {
        if (suffixFollows())
            return invalid();
        // The same number means different things by keyword: COLUMN=3 is a physical column, while
        // BY=3 or ACROSS=3 is a plain number that the caller interprets.
        ref.kind = inColumn ? kRefPhysical : kRefNumber;
        if (token.integer < 0 || token.integer > std::numeric_limits<int16_t>::max())
            return invalid();
        ref.number = static_cast<int16_t>(token.integer);
    } else if (token.kind == TokenKind::word && !token.quoted) {
        const std::string word = token.text;
        const char head = word.front();
        // P3, B3 and C3 are physical, sort and data columns. A word that begins with one of these
        // letters but goes on with anything but digits, such as PRICE, is treated as a field name
        // further down.
        if ((head == 'P' || head == 'B' || head == 'C') && digitsOnly(std::string_view(word).substr(1))) {
            if (suffixFollows())
                return invalid();
            const long n = std::strtol(word.c_str() + 1, nullptr, 10);
            // Six characters leave room for five digits, so P32767 is the highest accepted number.
            // P32768 fails the range test and P000001 fails the length test.
            if (word.size() > 6 || n > std::numeric_limits<int16_t>::max())
                return invalid();
            ref.kind = head == 'P' ? kRefPhysical : head == 'B' ? kRefSort : kRefData;
            ref.number = static_cast<int16_t>(n);
        } else if (word == "B*" || word == "C*") {
            if (suffixFollows())
                return invalid();
            ref.kind = static_cast<int16_t>(word == "B*" ? kAllSortColumns : kAllDataColumns);
        } else {
            const bool rowTotal = word == "ROWTOTAL";
            int16_t prefix = 0;
            std::string_view name = word;
            if (!rowTotal) {
                // A name that is a field as a whole stays a field, even with a dot.
                const bool wholeField = request_ != nullptr && request_->fieldNumber(word) != 0;
                // A request that knows MAX.PRICE as a field keeps the name whole with prefix 0.
                // Otherwise the same text becomes prefix 2 applied to PRICE.
                if (!wholeField) {
                    // The name must be longer than the prefix, so that a bare MAX. remains a name
                    // and is not reduced to an operator without a field.
                    for (const auto& p : kPrefixes)
                        if (name.size() > p.text.size() && name.substr(0, p.text.size()) == p.text) {
                            prefix = p.code;
                            name.remove_prefix(p.text.size());
                            break;
                        }
                }
                ref.kind = kRefField;
                ref.prefix = prefix;
                // Without a request, or in check mode, the number stays 0. An unknown name is no
                // error at this point either; what follows from number 0 is up to the keyword that
                // uses the reference.
                ref.number = request_ != nullptr && !checkMode() ? request_->fieldNumber(name) : 0;
            } else {
                // ROWTOTAL alone means the first one. A parenthesis refines it: ROWTOTAL(2) sets
                // number 2, ROWTOTAL(*) means all of them, and ROWTOTAL(SALES) selects by field.
                ref.kind = kRefRowTotal;
                ref.number = 1;
            }
            // The scanner moves on only when a parenthesis really follows. Otherwise the next
            // token is left for the caller, which tests for the end of the value or continues with
            // a relation or another parameter.
            SheetScanner probe = scanner;
            Token open = probe.next();
            if (open.kind == TokenKind::delimiter && open.delimiter == '(') {
                scanner = probe;
                const Token inner = scanner.next();
                if (inner.kind == TokenKind::word && inner.text == "*" && !inner.quoted) {
                    ref.kind = static_cast<int16_t>(rowTotal ? kAllRowTotals : kEveryUse);
                } else if (inner.kind == TokenKind::integer) {
                    if (inner.integer < 0 || inner.integer > std::numeric_limits<int16_t>::max())
                        return invalid();
                    // For a field the number in parentheses selects one of its uses, so SALES(2)
                    // has occurrence 2. Occurrence 0 means that none was given.
                    if (rowTotal)
                        ref.number = static_cast<int16_t>(inner.integer);
                    else
                        ref.occurrence = static_cast<int16_t>(inner.integer);
                } else if (rowTotal && inner.kind == TokenKind::word && !inner.quoted) {
                    ref.kind = kRefFieldRowTotal;
                    ref.number = request_ != nullptr && !checkMode() ? request_->fieldNumber(inner.text) : 0;
                } else {
                    return invalid();
                }
                const Token close = scanner.next();
                if (close.kind != TokenKind::delimiter || close.delimiter != ')')
                    return invalid();
            }
        }
    } else {
        return invalid();
    }
    // Recovers the reference as it was written, including prefix and parenthesis. The rest of the
    // scanner's text begins right after the reference, so stepping back by the characters consumed
    // reaches its start. This needs rest() to point into the original text even when nothing is
    // left.
    if (text != nullptr) {
        *text = trimmedRight(
            std::string_view(scanner.rest().data() - (scanner.position() - start), scanner.position() - start));
        const auto first = text->find_first_not_of(' ');
        *text = first == std::string::npos ? std::string() : text->substr(first);
    }
    return 0;
}

// Reads style words joined by signs. A+B sets exactly those styles. A leading sign makes the value
// relative: +A-B collects A among the added bits and B among the removed ones and leaves the rest
// open. Words and signs must alternate, which expectWord enforces.
int16_t Parser::style(std::string_view text, SSNODE& node)
{
    SheetScanner scanner(text, " +-");
    Token token = scanner.next();
    const bool relative = token.kind == TokenKind::delimiter && (token.delimiter == '+' || token.delimiter == '-');
    int16_t bits = 0, added = 0, removed = 0;
    char sign = relative ? token.delimiter : '+';
    if (relative)
        token = scanner.next();
    bool expectWord = true;
    for (;; token = scanner.next()) {
        if (token.kind == TokenKind::end)
            break;
        if (expectWord) {
            if (token.kind != TokenKind::word)
                return invalid();
            const int32_t b = ssStyleBits(token.text.c_str(), static_cast<int16_t>(token.text.size()));
            if (b < 0)
                return invalid();
            if (sign == '+')
                added = static_cast<int16_t>(added | b);
            else
                removed = static_cast<int16_t>(removed | b);
            bits = static_cast<int16_t>(bits | b);
            expectWord = false;
            continue;
        }
        // Two words separated only by a blank are refused, as the sign between them is required.
        if (token.kind != TokenKind::delimiter || token.delimiter == ' ')
            return invalid();
        // Removing a style makes sense only in a relative value, so A-B without a leading sign is
        // an error.
        if (!relative && token.delimiter == '-')
            return invalid();
        sign = token.delimiter;
        expectWord = true;
    }
    // Still expecting a word at the end means the value was empty or ended in a sign.
    if (expectWord)
        return invalid();
    // The relative form keeps the added and removed bits apart and sets the style itself to 0, so
    // the flag is what tells it from an absolute style.
    if (relative) {
        node.flags |= kFlagRelativeStyle;
        node.styleAdded = added;
        node.styleRemoved = removed;
        node.text.style = 0;
    } else {
        node.text.style = bits;
        node.effectiveStyle = bits;
    }
    return 0;
}

// The value has three forms. After IMAGE it is a pair of coordinates. In a heading type an
// unsigned word names the column at which the item is placed. Otherwise it is a measurement, and a
// leading sign makes it relative.
int16_t Parser::position(SSNODE& node)
{
    const std::string_view text = value(kwPosition);
    if (image_) {
        auto* img = styleRecord<SSIMAGE>(imageLink_);
        int16_t x = 0, y = 0;
        if (pair(text, x, y) != 0)
            return msg::kInvalidValue;
        img->x = x;
        img->y = y;
        return 0;
    }
    // The special column selectors stand for several columns, or for row totals, and cannot be
    // given a position. The test works because COLUMN comes before POSITION in keyword order.
    if (node.selector[kSelColumn] >= kAllRowTotals)
        return fail(msg::kSpecialColumn, currentValue_);
    SheetScanner scanner(text, " +-");
    SheetScanner probe = scanner;
    Token token = probe.next();
    char sign = 0;
    if (token.kind == TokenKind::delimiter && (token.delimiter == '+' || token.delimiter == '-')) {
        sign = token.delimiter;
        // Only a leading sign moves the scanner. Without one, the token already taken from the
        // probe is used, and the scanner catches up when it is copied or read below.
        scanner = probe;
        token = scanner.next();
    }
    const int16_t type = node.selector[kSelType];
    const bool heading = isHeadingType(type);
    // The text is scanned again from its start with parentheses as delimiters, because the sign
    // delimiters used so far would split a reference at a plus or minus.
    if (token.kind == TokenKind::word && heading && sign == 0) {
        // The items of a heading-like line placed at a column.
        SheetScanner refScanner(text, " ()");
        SSCOLREF ref{};
        if (columnReference(refScanner, ref, false) != 0)
            return msg::kInvalidValue;
        if (ref.kind >= 10000)
            return fail(msg::kSpecialColumn, currentValue_);
        if (refScanner.next().kind != TokenKind::end)
            return invalid();
        node.column = ref;
        // The selector gets the bare kColumnText without a list position, so nodes placed at
        // different columns share it. finish() therefore also compares the column reference
        // itself.
        node.selector[kSelColumn] = kColumnText;
        node.marks |= kMarkAtColumn;
        return 0;
    }
    int16_t points = 0;
    if (measurement(token, points) != 0)
        return msg::kInvalidValue;
    if (scanner.next().kind != TokenKind::end)
        return invalid();
    // Outside the heading types only a declaration that names no particular type may give a
    // measurement.
    if (!heading && type != kAny)
        return invalid();
    // The sign was taken off before the number was read, so it is put back here; with points as
    // units, -10 is stored as -10 and marked relative.
    node.position = sign == '-' ? static_cast<int16_t>(-points) : points;
    // Heading items carry the position mark in both cases and the relative mark in addition. Other
    // nodes carry exactly one of the two.
    if (heading) {
        node.marks |= kMarkPosition;
        if (sign != 0)
            node.marks |= kMarkRelative;
    } else {
        node.marks |= sign == 0 ? kMarkPosition : kMarkRelative;
    }
    return 0;
}

// Finds the image file and has the driver prepare it. The image record belongs to this method
// until it is linked to the node at the end, so the failure path has to release it here.
int16_t Parser::image(SSNODE& node)
{
    const std::string name = std::string(value(kwImage));
    SSIMAGE* img = ssNew<SSIMAGE>(imageLink_);
    if (img == nullptr)
        return msg::kNoStyleMemory;
    img->nameLength = static_cast<int16_t>(std::min<std::size_t>(name.size(), 80));
    std::memcpy(img->name, name.data(), static_cast<size_t>(img->nameLength));
    char found[80] = {};
    bool located = false;
    // A name with a dot is searched as written. Without one, the extensions of the current driver
    // are tried in turn, for Windows .bmp before .wmf, and the first hit is kept. Other drivers
    // have no extensions, so such a name is invalid there.
    if (name.find('.') != std::string::npos) {
        located = ssFindOnPath(found, sizeof found, name) == 0;
    } else {
        const int16_t kind = blockOf<SSPAGEBLOCK>(ENGSLOTS).driverKind();
        static constexpr std::string_view kPs[] = {".eps"};
        static constexpr std::string_view kWin[] = {".bmp", ".wmf"};
        std::span<const std::string_view> extensions;
        if (kind == kDriverPostScript)
            extensions = kPs;
        if (kind == kDriverWindows)
            extensions = kWin;
        for (const auto extension : extensions)
            if (!located)
                located = ssFindOnPath(found, sizeof found, name + std::string(extension)) == 0;
    }
    int32_t prepared = 0;
    if (located) {
        // Copies as many bytes as the path field holds, so that field must not become longer than
        // the 80-byte search buffer.
        std::memcpy(img->path, found, sizeof img->path);
        if (driverTable().prepareImage != nullptr)
            prepared = driverTable().prepareImage(*img);
    }
    if (!located || prepared != 0) {
        // The node does not know the image yet, so releasing the node would not release this
        // record.
        ssFreeMemory(imageLink_);
        imageLink_ = 0;
        return invalid();
    }
    // The node owns the image from here on. If a later keyword of the declaration fails, the image
    // goes when the node is released.
    node.image = imageLink_;
    node.selector[kSelObject] = 3;
    image_ = true;
    return 0;
}

// Enters the name, cut or padded to 12 characters, in the page block's label list and uses its
// position there as the selector. The list stays after the parse, unlike the list of column texts.
int16_t Parser::label(SSNODE& node)
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    char name[12];
    std::memset(name, ' ', sizeof name);
    const std::string_view v = value(kwLabel);
    std::memcpy(name, v.data(), std::min<std::size_t>(v.size(), 12));
    const StyleLink entry = ssNameListAdd(page.labels(), 12, name);
    if (entry == 0)
        return msg::kNoStyleMemory;
    node.selector[kSelLabel] = reinterpret_cast<SSNAMEENTRY*>(ssBytes(entry, 8))->position;
    return 0;
}

// The drill-down procedures of the page block: one entry per ZOLEXEC, numbered from 0.
#pragma pack(push, 2)
struct SSDRILL {
    StyleLink next;
    int16_t number;
    int16_t parameterCount;
    StyleLink parameters;  // SSDRILLPARAMETER chain
    // Has no terminator when the name fills all 80 characters, so readers must limit the length
    // themselves.
    char name[80];
};
struct SSDRILLPARAMETER {
    StyleLink next;
    // The parameter as written in the sheet, padded with blanks and without a terminator.
    char text[12];
    SSCOLREF column;
};
#pragma pack(pop)

// Reads NAME(parameter ...) and appends an entry to the page block's chain, or accepts NONE. The
// node's drill field ends up as -1 for not given, -2 for NONE, or the entry's number from 0
// upwards.
int16_t Parser::zolexec(SSNODE& node)
{
    const std::string_view text = value(kwZolexec);
    SheetScanner scanner(text, " ()");
    const Token name = scanner.next();
    if (name.kind == TokenKind::word && name.text == "NONE" && scanner.next().kind == TokenKind::end) {
        node.drill = -2;
        return 0;
    }
    if (name.kind != TokenKind::word)
        return invalid();
    const Token open = scanner.next();
    if (open.kind != TokenKind::delimiter || open.delimiter != '(')
        return invalid();
    struct Parameter {
        std::string text;
        SSCOLREF ref;
    };
    // The parameters are collected before anything is allocated, so a syntax error leaves neither
    // a record to release nor a half-built entry in the page block.
    std::vector<Parameter> parameters;
    for (;;) {
        SheetScanner probe = scanner;
        const Token t = probe.next();
        if (t.kind == TokenKind::end)
            return invalid();
        if (t.kind == TokenKind::delimiter && t.delimiter == ')') {
            scanner = probe;
            break;
        }
        Parameter p;
        if (columnReference(scanner, p.ref, false, &p.text) != 0)
            return msg::kInvalidValue;
        // The text must fit the parameter record's 12 characters. A longer one is refused here,
        // and the copy further down relies on this.
        if (p.text.size() > 12)
            return invalid();
        parameters.push_back(std::move(p));
    }
    if (scanner.next().kind != TokenKind::end)
        return invalid();
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    StyleLink link = 0;
    SSDRILL* drill = ssNew<SSDRILL>(link);
    if (drill == nullptr)
        return msg::kNoStyleMemory;
    std::memcpy(drill->name, name.text.data(), std::min<std::size_t>(name.text.size(), sizeof drill->name));
    int16_t number = 0;
    if (page.drills() == 0) {
        page.setDrills(link);
    } else {
        // Walks to the end of the chain and counts on the way, so the number equals the entries
        // already present: with two entries the new one gets number 2.
        SSDRILL* last = styleRecord<SSDRILL>(page.drills());
        ++number;
        while (last->next != 0) {
            last = styleRecord<SSDRILL>(last->next);
            ++number;
        }
        // The entry is chained before its parameters are allocated. Should memory run out in
        // between, ssFreeParse still finds it and the parameters linked so far.
        last->next = link;
    }
    drill->number = number;
    // Points at the link to be filled next, first the head in the entry and then the next field of
    // each parameter, which keeps them in written order. It is held across allocations and so
    // needs arena records to stay where they are.
    StyleLink* tail = &drill->parameters;
    for (const auto& p : parameters) {
        StyleLink plink = 0;
        SSDRILLPARAMETER* parameter = ssNew<SSDRILLPARAMETER>(plink);
        if (parameter == nullptr)
            return msg::kNoStyleMemory;
        std::memset(parameter->text, ' ', sizeof parameter->text);
        std::memcpy(parameter->text, p.text.data(), p.text.size());
        parameter->column = p.ref;
        *tail = plink;
        tail = &parameter->next;
        ++drill->parameterCount;
    }
    node.drill = number;
    return 0;
}

bool equalConditions(StyleLink a, StyleLink b);

// Reads operand, relation and second operand or literal into a condition record. Outside an engine
// run it answers 0 with no condition, which interpret() takes as a dropped declaration, so the
// text of the condition is not examined there.
int16_t Parser::when(SSNODE& node, StyleLink& conditionLink)
{
    // Conditions are resolved against the running request only.
    if (!engineRun() || request_ == nullptr)
        return 0;
    const std::string_view text = value(kwWhen);
    SheetScanner scanner(text, " ()");
    SSOPERAND first{};
    first.item = -1;
    if (columnReference(scanner, first.column, false) != 0)
        return msg::kInvalidValue;
    if (first.column.kind >= 10000)
        return fail(msg::kSpecialColumn, currentValue_);
    // Resolving also supplies the operand's type and length, which decide below how a literal is
    // converted and padded. An operand the request cannot resolve drops the declaration quietly.
    if (!request_->resolveOperand(first))
        return kDropped;
    SheetScanner relScanner(scanner.rest(), " ");
    const Token rel = relScanner.next();
    static constexpr std::string_view kRelations[] = {"EQ", "NE", "GT", "LT", "GE", "LE"};
    // Relations are numbered from 1 for EQ to 6 for LE, which leaves 0 to mean that no relation
    // was recognised.
    int16_t relation = 0;
    if (rel.kind == TokenKind::word && rel.text.size() <= 2)
        for (int16_t i = 0; i < 6; ++i)
            if (rel.text == kRelations[i])
                relation = static_cast<int16_t>(i + 1);
    if (relation == 0)
        return invalid();
    SheetScanner valueScanner(relScanner.rest(), " ()");
    SheetScanner probe = valueScanner;
    const Token literalToken = probe.next();
    std::string literal;
    bool haveLiteral = false;
    SSOPERAND second{};
    second.item = -1;
    // A quoted literal may not be longer than the first operand and is padded with blanks to its
    // length: ABC against 8 characters is stored with five blanks behind it.
    if (literalToken.kind == TokenKind::word && literalToken.quoted) {
        if (literalToken.text.size() > static_cast<std::size_t>(std::max<int16_t>(first.length, 0)))
            return invalid();
        literal = literalToken.text;
        literal.resize(static_cast<std::size_t>(first.length), ' ');
        haveLiteral = true;
        valueScanner = probe;
    } else if (literalToken.kind == TokenKind::integer || literalToken.kind == TokenKind::decimal ||
               literalToken.kind == TokenKind::word) {
        // An unquoted token is tried as a number of the first operand's type: 4 bytes for types 1
        // and 2, 8 bytes for type 3. Type 2 is converted as a double and then narrowed. If the
        // conversion fails, or the type is none of these, the token is read again as a column
        // reference.
        std::byte converted[8] = {};
        const int16_t type = first.type;
        bool ok = false;
        if (type == 1)
            ok = _CCHARCV(1, static_cast<int16_t>(literalToken.text.size()), literalToken.text.data(), converted) == 0;
        if (type == 2 || type == 3) {
            double real = 0;
            ok = _CCHARCV(3, static_cast<int16_t>(literalToken.text.size()), literalToken.text.data(), &real) == 0;
            if (ok && type == 2) {
                const float f = static_cast<float>(real);
                std::memcpy(converted, &f, 4);
            } else if (ok) {
                std::memcpy(converted, &real, 8);
            }
        }
        if (ok) {
            literal.assign(reinterpret_cast<const char*>(converted), static_cast<std::size_t>(type == 3 ? 8 : 4));
            haveLiteral = true;
            valueScanner = probe;
        } else {
            // valueScanner has not moved past the token yet, so the reference is read from its
            // first character.
            if (columnReference(valueScanner, second.column, false) != 0)
                return msg::kInvalidValue;
            if (second.column.kind >= 10000)
                return fail(msg::kSpecialColumn, currentValue_);
            if (!request_->resolveOperand(second))
                return kDropped;
        }
    } else {
        return invalid();
    }
    if (valueScanner.next().kind != TokenKind::end)
        return invalid();
    // The literal is placed in the same block right behind the condition, so one release frees
    // both and the literal must not be freed by itself.
    SSCONDITION* condition = ssNew<SSCONDITION>(conditionLink, static_cast<int32_t>(literal.size()));
    if (condition == nullptr)
        return msg::kNoStyleMemory;
    condition->relation = relation;
    condition->operand[0] = first;
    condition->operand[1] = second;
    if (haveLiteral) {
        condition->literal = conditionLink + static_cast<StyleLink>(sizeof(SSCONDITION));
        condition->literalLength = static_cast<int16_t>(literal.size());
        std::memcpy(ssBytes(condition->literal, condition->literalLength), literal.data(), literal.size());
    }
    // The condition number: that of an earlier node with an equal condition, else the count.
    int16_t number = static_cast<int16_t>(nodeCount_);
    for (StyleLink l = nodes_; l != 0;) {
        const SSNODE* other = styleRecord<SSNODE>(l);
        if (other->condition != 0 && equalConditions(other->condition, conditionLink))
            number = other->selector[kSelCondition];
        l = other->firstChild;
    }
    node.selector[kSelCondition] = number;
    return 0;
}

// Two missing conditions are equal, while a missing and a present one are not. Operands are
// compared by their column references only, not by what the request resolved, and literals by
// their stored bytes.
bool equalConditions(StyleLink a, StyleLink b)
{
    if (a == 0 || b == 0)
        return a == b;
    const SSCONDITION* x = styleRecord<SSCONDITION>(a);
    const SSCONDITION* y = styleRecord<SSCONDITION>(b);
    if (x->relation != y->relation || x->literalLength != y->literalLength || (x->literal == 0) != (y->literal == 0))
        return false;
    for (int i = 0; i < 2; ++i)
        if (std::memcmp(&x->operand[i].column, &y->operand[i].column, sizeof(SSCOLREF)) != 0)
            return false;
    if (x->literal != 0 && std::memcmp(ssBytes(x->literal, x->literalLength), ssBytes(y->literal, y->literalLength),
                                       static_cast<size_t>(x->literalLength)) != 0)
        return false;
    return true;
}

// Handles one keyword and writes either to the node or to the sheet record. What it has written to
// the sheet record remains when a later keyword fails, whereas the node is then discarded by
// interpret().
int16_t Parser::interpretOne(int keyword, SSNODE& node, StyleLink nodeLink)
{
    (void)nodeLink;
    const std::string_view v = value(keyword);
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    SSDRIVER& driver = driverTable();
    switch (keyword) {
        case kwType: {
            const int16_t code = sheetTypeCode(v);
            if (code == -2)
                return invalid();
            node.selector[kSelType] = code;
            return 0;
        }
        case kwImage:
            return image(node);
        case kwObject:
            if (v == "TEXT")
                node.selector[kSelObject] = 1;
            else if (v == "FIELD")
                node.selector[kSelObject] = 2;
            else
                return invalid();
            return 0;
        case kwBy: {
            SheetScanner scanner(v, " ()");
            SSCOLREF ref{};
            if (columnReference(scanner, ref, false) != 0)
                return msg::kInvalidValue;
            if (scanner.next().kind != TokenKind::end)
                return invalid();
            // A plain number and a B column both name a sort level. In an engine run the request
            // translates the number; otherwise it is stored as given.
            if (ref.kind == kRefNumber || ref.kind == kRefSort) {
                node.selector[kSelBy] =
                    engineRun() && request_ != nullptr ? request_->sortLevel(ref.number) : ref.number;
            } else if (ref.kind == kRefField && ref.occurrence == 0 && ref.prefix == 0) {
                // Outside an engine run the field cannot be matched to a level, so the selector
                // keeps its initial kAny.
                if (engineRun() && request_ != nullptr)
                    node.selector[kSelBy] = request_->sortLevelOfField(ref.number);
            } else {
                return invalid();
            }
            return 0;
        }
        case kwLine:
            return positiveInteger(v, node.selector[kSelLine]);
        case kwAcross: {
            SheetScanner scanner(v, " ()");
            SSCOLREF ref{};
            if (columnReference(scanner, ref, false) != 0)
                return msg::kInvalidValue;
            if (scanner.next().kind != TokenKind::end)
                return invalid();
            // Unlike the level of BY, an ACROSS number is used as it stands even in an engine run.
            // Only a field name goes through the request.
            if (ref.kind == kRefNumber)
                node.selector[kSelAcross] = ref.number;
            else if (ref.kind == kRefField && ref.occurrence == 0 && ref.prefix == 0) {
                if (engineRun() && request_ != nullptr)
                    node.selector[kSelAcross] = request_->acrossLevelOfField(ref.number);
            } else {
                return invalid();
            }
            return 0;
        }
        case kwColumn: {
            SheetScanner scanner(v, " ()");
            SSCOLREF ref{};
            if (columnReference(scanner, ref, true) != 0)
                return msg::kInvalidValue;
            if (scanner.next().kind != TokenKind::end)
                return invalid();
            node.column = ref;
            // The special references have codes of their own from 10000 up and use them directly
            // as selectors. They are not entered in the list of column texts.
            if (ref.kind >= 10000) {
                node.selector[kSelColumn] = ref.kind;
                return 0;
            }
            // Each column text is represented by its position in a list that exists only during
            // the parse. Selectors can be compared as numbers, but they cannot be traced back to
            // the text afterwards; the reference kept in the node serves for that.
            const StyleLink entry = ssNameListAdd(sheet_.columnTexts, static_cast<int16_t>(v.size()), v.data());
            if (entry == 0)
                return msg::kNoStyleMemory;
            node.selector[kSelColumn] =
                static_cast<int16_t>(kColumnText + reinterpret_cast<SSNAMEENTRY*>(ssBytes(entry, 8))->position);
            return 0;
        }
        case kwItem:
            if (positiveInteger(v, node.selector[kSelItem]) != 0)
                return msg::kInvalidValue;
            // ITEM without OBJECT gets object code 4, apart from 1 for TEXT, 2 for FIELD and 3 for
            // an image. An OBJECT given in the same declaration has been interpreted already and
            // must not be overwritten.
            if (!decl_.seen[kwObject])
                node.selector[kSelObject] = 4;
            return 0;
        case kwAcrossColumn: {
            SheetScanner scanner(v, " ()");
            SSCOLREF ref{};
            if (columnReference(scanner, ref, false) != 0)
                return msg::kInvalidValue;
            if (scanner.next().kind != TokenKind::end)
                return invalid();
            node.selector[kSelColumn] = kAcrossColumn;
            // P3 and 3 store the same number, and the flag alone records that the first one is a
            // physical position.
            if (ref.kind == kRefPhysical) {
                node.selector[kSelAcrossColumn] = ref.number;
                node.flags |= kFlagAcrossPosition;
            } else if (ref.kind == kRefNumber) {
                node.selector[kSelAcrossColumn] = ref.number;
            } else if (ref.kind == kRefField) {
                node.selector[kSelAcrossColumn] =
                    request_ != nullptr ? request_->acrossPositionOfField(ref.number) : -2;
            } else {
                return invalid();
            }
            // Clears a reference that COLUMN in the same declaration may have left, since
            // ACROSSCOLUMN has just taken over the column selector.
            node.column = SSCOLREF{0, 0, 0, 0};
            return 0;
        }
        case kwSize: {
            if (image_) {
                auto* img = styleRecord<SSIMAGE>(imageLink_);
                int16_t w = 0, h = 0;
                if (pair(v, w, h) != 0)
                    return msg::kInvalidValue;
                img->width = w;
                img->height = h;
                return 0;
            }
            int16_t size = 0;
            if (positiveInteger(v, size) != 0)
                return msg::kInvalidValue;
            // The check command tests the number but does not ask the driver, so sizes, fonts and
            // colours that a driver would refuse raise no error there.
            if (!checkMode()) {
                if (driver.setSize != nullptr)
                    driver.setSize(size, node.text);
                else
                    node.text.size = size;
            }
            return 0;
        }
        case kwStyle:
            return style(v, node);
        case kwFont:
            if (!checkMode() && driver.fontByName != nullptr) {
                char slot[80];
                // The driver gets the name in a fixed field of 80 characters padded with blanks,
                // not as a terminated string.
                std::memset(slot, ' ', sizeof slot);
                std::memcpy(slot, v.data(), std::min<std::size_t>(v.size(), sizeof slot));
                const int32_t error = driver.fontByName(slot, 80, node.text);
                // The unknown PostScript font has a message number of its own and carries no text.
                // Other driver errors are reported as an invalid value.
                if (error != 0)
                    return error == msg::kFontUnknownPs ? fail(msg::kFontUnknownPs, {}) : invalid();
            }
            return 0;
        case kwColor:
            if (!checkMode() && driver.colorByName != nullptr) {
                int32_t colour = 0;
                if (driver.colorByName(v.data(), static_cast<int16_t>(v.size()), colour) != 0)
                    return invalid();
                node.text.textColor = colour;
            }
            return 0;
        case kwSequence:
            if (positiveInteger(v, node.sequence) != 0)
                return msg::kInvalidValue;
            // The sequence is already stored when a special column is refused, which does no harm
            // because the failure discards the node.
            if (node.selector[kSelColumn] >= kAllRowTotals)
                return fail(msg::kSpecialColumn, currentValue_);
            node.marks |= kMarkSequence;
            return 0;
        case kwPosition:
            return position(node);
        case kwRightGap:
        case kwLeftGap: {
            int16_t points = 0;
            if (measurementText(v, points) != 0)
                return msg::kInvalidValue;
            const bool right = keyword == kwRightGap;
            // With COLUMN or ACROSSCOLUMN the gap belongs to that column. Without them it becomes
            // the gap of the whole sheet, and the page mark records that it was given explicitly.
            if (columnLevel()) {
                (right ? node.rightGap : node.leftGap) = points;
                node.marks |= right ? kMarkRightGap : kMarkLeftGap;
            } else {
                (right ? sheet_.rightGap : sheet_.leftGap) = points;
                sheet_.pageMarks =
                    static_cast<int16_t>(sheet_.pageMarks | (right ? kPageRightGapGiven : kPageLeftGapGiven));
            }
            return 0;
        }
        case kwUnits: {
            int16_t units = 0;
            if (unitsOf(v, units) != 0)
                return msg::kInvalidValue;
            declarationUnits_ = units;
            // The units also stay in force for the declarations that follow: after UNITS=IN, a
            // later TOPMARGIN=1 gives 72 points.
            sheet_.units = units;
            return 0;
        }
        case kwSqueeze:
            if (columnLevel()) {
                if (v == "ON") {
                    // ON and OFF each clear the other's mark, so a node carries at most one of
                    // them. A width has its own mark and leaves both alone.
                    node.marks = static_cast<uint16_t>((node.marks | kMarkSqueezeOn) & ~kMarkSqueezeOff);
                } else if (v == "OFF") {
                    node.marks = static_cast<uint16_t>((node.marks | kMarkSqueezeOff) & ~kMarkSqueezeOn);
                } else {
                    int16_t points = 0;
                    if (measurementText(v, points) != 0)
                        return msg::kInvalidValue;
                    node.squeezeWidth = points;
                    node.marks |= kMarkSqueezeWidth;
                }
                return 0;
            }
            if (v == "ON") {
                sheet_.squeeze = 1;
            } else if (v == "OFF") {
                sheet_.squeeze = 0;
            } else {
                int16_t points = 0;
                if (measurementText(v, points) != 0)
                    return msg::kInvalidValue;
                sheet_.squeezeWidth = points;
                sheet_.pageMarks = static_cast<int16_t>(sheet_.pageMarks | kPageSqueezeGiven);
            }
            return 0;
        case kwOrientation:
            if (v == "PORTRAIT")
                sheet_.orientation = 0;
            else if (v == "LANDSCAPE")
                sheet_.orientation = 1;
            else
                return invalid();
            return 0;
        case kwPageSize: {
            const std::string name(v);
            // The lookup takes a terminated string, hence the copy. It answers 0 for an unknown
            // name and otherwise a position from 1, which is stored less one: A4 is found as 13
            // and stored as 12.
            const int16_t index = _LKPPTRARRAY(pageSizeTable(), name.c_str());
            if (index == 0)
                return invalid();
            sheet_.pageSize = static_cast<int16_t>(index - 1);
            return 0;
        }
        case kwTopMargin:
            return measurementText(v, sheet_.topMargin);
        case kwBottomMargin:
            return measurementText(v, sheet_.bottomMargin);
        case kwLeftMargin:
            return measurementText(v, sheet_.leftMargin);
        case kwRightMargin:
            return measurementText(v, sheet_.rightMargin);
        case kwScale: {
            int16_t scale = 0;
            // The percentage must lie between 25 and 400, both included. Whichever test fails, the
            // whole value is reported.
            if (positiveInteger(v, scale) != 0 || scale < 25 || scale > 400)
                return invalid();
            sheet_.scale = scale;
            return 0;
        }
        case kwGrid:
        case kwHGrid:
        case kwVGrid: {
            int16_t grid = 0;
            if (gridValue(v, grid) != 0)
                return msg::kInvalidValue;
            // GRID sets both directions, and HGRID and VGRID come later in keyword order, so they
            // refine it: GRID=ON with HGRID=OFF leaves vertical lines only.
            if (keyword != kwVGrid)
                node.hgrid = grid;
            if (keyword != kwHGrid)
                node.vgrid = grid;
            // The usage marks are only ever set here, not cleared. They say that some declaration
            // asked for lines, not that lines are still in effect.
            if (grid != 0) {
                if (keyword != kwVGrid)
                    sheet_.usageMarks = static_cast<int16_t>(sheet_.usageMarks | kUsesHGrids);
                if (keyword != kwHGrid)
                    sheet_.usageMarks = static_cast<int16_t>(sheet_.usageMarks | kUsesVGrids);
            }
            return 0;
        }
        case kwTopGap:
        case kwBottomGap: {
            int16_t points = 0;
            if (measurementText(v, points) != 0)
                return msg::kInvalidValue;
            // For a column the value is checked, so a bad one is still an error, but it has no
            // effect.
            if (columnLevel())
                return 0;
            if (keyword == kwTopGap) {
                node.topGap = points;
                node.marks |= kMarkTopGap;
            } else {
                node.bottomGap = points;
                node.marks |= kMarkBottomGap;
            }
            return 0;
        }
        case kwBackColor:
            if (checkMode())
                return 0;
            // NONE returns before the usage mark is set, so a sheet that only switches backgrounds
            // off does not count as using background colours.
            if (v == "NONE") {
                node.text.backColor = kNoBackground;
                return 0;
            }
            if (driver.colorByName != nullptr) {
                int32_t colour = 0;
                if (driver.colorByName(v.data(), static_cast<int16_t>(v.size()), colour) != 0)
                    return invalid();
                node.text.backColor = colour;
            }
            sheet_.usageMarks = static_cast<int16_t>(sheet_.usageMarks | kUsesBackColors);
            return 0;
        case kwZolexec:
            return zolexec(node);
        case kwLabel:
            return label(node);
        default:
            (void)page;
            return 0;
    }
}

// Interprets the declaration read into the value slots and keeps its node.
int16_t Parser::interpret()
{
    // Until finish() takes it over, the node belongs to this method, which releases it and the
    // condition on every path that does not keep them.
    StyleLink nodeLink = 0;
    SSNODE* node = ssNew<SSNODE>(nodeLink);
    if (node == nullptr)
        return msg::kNoStyleMemory;
    // kAny in a selector means the declaration does not restrict that property. The keywords
    // overwrite only the selectors they concern.
    for (int16_t& w : node->selector)
        w = kAny;
    node->text = SSTEXTATTR{-1, -1, -1, -1, -1, 0};
    node->drill = -1;
    node->hgrid = -1;
    node->vgrid = -1;
    // The record read last, which is where the declaration ended and not necessarily where it
    // began.
    node->recordNumber = static_cast<int16_t>(sheet_.recordNumber);
    declarationUnits_ = -1;
    image_ = false;
    imageLink_ = 0;
    StyleLink conditionLink = 0;
    bool page = false, element = false, dropped = false;
    int16_t result = 0;
    // Stops at the first error, so the keyword and value left behind for the message belong to the
    // one that failed.
    for (int k = 0; k < kKeywordCount && result == 0; ++k) {
        if (!decl_.seen[static_cast<size_t>(k)])
            continue;
        // Values are upper-cased before they are read, except file names, conditions and
        // procedure parameters.
        std::string& v = decl_.values[static_cast<size_t>(k)];
        // The upper-cased and trimmed text is written back to the slot, because the interpreting
        // methods fetch it from there through value().
        if (k != kwImage && k != kwWhen && k != kwZolexec)
            v = upper(v);
        v = trimmedRight(v);
        currentKeyword_ = k;
        currentValue_ = v;
        std::memset(work_.keyword, ' ', sizeof work_.keyword);
        std::memcpy(work_.keyword, kKeywords[static_cast<size_t>(k)].name.data(),
                    kKeywords[static_cast<size_t>(k)].name.size());
        const char kind = kKeywords[static_cast<size_t>(k)].kind;
        if (kind == 'P' || (k == kwSqueeze && !columnLevel()))
            page = true;
        if ((kind == 'E' && !(k == kwType && v == "REPORT")) || kind == 'A' || k == kwPosition)
            element = true;
        if (k == kwWhen) {
            result = when(*node, conditionLink);
            // No error and no condition means the WHEN was skipped outside an engine run. The
            // remaining keywords are still interpreted so that their errors are found, but the
            // node is not kept.
            if (result == 0 && conditionLink == 0)
                dropped = true;
        } else {
            result = interpretOne(k, *node, nodeLink);
        }
    }
    // A drop ends here as success; kDropped does not reach run(), which would take it for an error
    // number.
    if (result == kDropped) {
        dropped = true;
        result = 0;
    }
    // Page settings and element styling cannot share a declaration: TYPE=DATA with TOPMARGIN is
    // refused, while TYPE=REPORT with TOPMARGIN is accepted because REPORT does not count as an
    // element.
    if (result == 0 && page && element)
        result = fail(msg::kBadKeyword, currentValue_);
    if (result != 0 || dropped || page || !element) {
        // Nothing of the declaration is kept.
        ssFreeMemory(conditionLink);
        freeNode(nodeLink);
        return result;
    }
    // The condition of an image declaration moves to the image record, and the link is cleared so
    // that it has only one owner.
    if (node->image != 0 && conditionLink != 0) {
        styleRecord<SSIMAGE>(node->image)->condition = conditionLink;
        conditionLink = 0;
    }
    node->condition = conditionLink;
    return finish(nodeLink);
}

// Merges the node into an earlier one of the same selector and condition, or keeps it.
int16_t Parser::finish(StyleLink nodeLink)
{
    SSNODE* node = styleRecord<SSNODE>(nodeLink);
    for (StyleLink l = nodes_; l != 0;) {
        SSNODE* other = styleRecord<SSNODE>(l);
        bool same = true;
        for (const int w : {kSelType, kSelBy, kSelLine, kSelAcross, kSelObject, kSelColumn, kSelItem, kSelLabel})
            if (other->selector[w] != node->selector[w])
                same = false;
        // The references are compared as well because headings placed at a column all have the
        // same bare column selector.
        if (same && std::memcmp(&other->column, &node->column, sizeof(SSCOLREF)) == 0 &&
            equalConditions(other->condition, node->condition)) {
            // The earlier node keeps its condition when the two are equal.
            if (node->condition != 0) {
                // Released and cleared before the merge, so the merged node cannot pick up a link
                // to a freed condition.
                freeConditions(node->condition);
                node->condition = 0;
            }
            ssMergeNode(*other, *node);
            // After the merge the image is the earlier node's concern. Clearing the link keeps
            // freeNode from releasing it along with the duplicate.
            node->image = 0;
            freeNode(nodeLink);
            return 0;
        }
        l = other->firstChild;
    }
    // The new node goes to the front, so firstChild serves as the chain link until the tree is
    // built and the list runs from newest to oldest.
    node->firstChild = nodes_;
    nodes_ = nodeLink;
    ++nodeCount_;
    return 0;
}

// Alternates between reading and interpreting until the sheet ends or the first error occurs;
// there is no recovery to look for further errors. On an error the nodes kept so far are released
// and no tree is built.
int16_t Parser::run()
{
    for (;;) {
        bool finished = false;
        int16_t result = readDeclaration(finished);
        if (result == 0 && finished) {
            // Checking needs only the errors, so the nodes are released and the root stays as it
            // was.
            if (checkMode()) {
                freeNodeList(nodes_);
                return 0;
            }
            sheet_.root = ssBuildTree(nodeCount_, nodes_, sheet_);
            return sheet_.root == 0 ? msg::kNoStyleMemory : 0;
        }
        if (result == 0)
            result = interpret();
        if (result != 0) {
            freeNodeList(nodes_);
            return result;
        }
    }
}

}  // namespace

std::string_view sheetKeyword(int index)
{
    return kKeywords[static_cast<size_t>(index)].name;
}
int sheetKeywordWidth(int index)
{
    return kKeywords[static_cast<size_t>(index)].width;
}
// Offset of a keyword's value if the values are laid end to end at their table widths: 0 for TYPE,
// 20 for IMAGE, 100 for OBJECT and 110 for BY. The index is not checked, here or in the two
// functions above.
int sheetKeywordSlot(int index)
{
    int offset = 0;
    for (int i = 0; i < index; ++i)
        offset += kKeywords[static_cast<size_t>(i)].width;
    return offset;
}

// REPORT answers kAny, so it selects the same as leaving TYPE out. The answer -2 means unknown and
// is what TYPE reports as an invalid value.
int16_t sheetTypeCode(std::string_view value)
{
    if (value == "REPORT")
        return kAny;
    for (size_t i = 1; i < kTypeNames.size(); ++i)
        if (!kTypeNames[i].empty() && kTypeNames[i] == value)
            return static_cast<int16_t>(i);
    // ACROSS by itself or followed by a blank and further text counts as ACROSSVALUE. The blank is
    // required, so other words that merely begin with ACROSS are not accepted by this rule.
    if (value == "ACROSS" || value.starts_with("ACROSS "))
        return 11;
    return -2;
}

const char* const* pageSizeTable()
{
    return kPageSizes.data();
}

// Parses the sheet whose file key, mode and starting page settings the caller has put into the
// record. Result, record number and error text are reset first, while page settings are only
// overwritten where the sheet gives them.
int16_t ssParseSheet(SSSHEET& sheet, const SheetRequest* request)
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    sheet.recordNumber = 0;
    sheet.offendingLength = 0;
    sheet.result = 0;
    // The work area remains after the parse because the error text is read from it later;
    // ssFreeParse releases it.
    WorkArea* work = ssNew<WorkArea>(sheet.workArea);
    if (work == nullptr)
        return sheet.result = msg::kNoStyleMemory;
    sheet.recordBuffer = sheet.workArea + static_cast<StyleLink>(offsetof(WorkArea, record));
    sheet.recordLength = kRecordLimit;
    sheet.valueBuffer = sheet.workArea + static_cast<StyleLink>(offsetof(WorkArea, values));
    sheet.keyword = sheet.workArea + static_cast<StyleLink>(offsetof(WorkArea, keyword));
    sheet.offending = sheet.workArea + static_cast<StyleLink>(offsetof(WorkArea, offending));
    // An existing label list is kept and extended, since it belongs to the page block and not to
    // this sheet.
    if (page.labels() == 0)
        page.setLabels(ssNameListNew());
    sheet.columnTexts = ssNameListNew();
    Parser parser(sheet, request, *work);
    const int16_t result = parser.run();
    // The column texts serve only to number the selectors during the parse, so they go on success
    // and failure alike. Clearing the link keeps ssFreeParse from releasing them twice.
    ssNameListFree(sheet.columnTexts);
    sheet.columnTexts = 0;
    sheet.result = result;
    return result;
}

// Records a failure that arises outside the parser in the same fields, so that it is reported in
// the same way. The work area may not exist yet and is then allocated; if that fails, the lack of
// memory replaces the original error.
void ssSheetFailure(SSSHEET& sheet, int16_t number, std::string_view text)
{
    if (sheet.workArea == 0 && ssNew<WorkArea>(sheet.workArea) == nullptr) {
        sheet.result = msg::kNoStyleMemory;
        return;
    }
    auto* work = reinterpret_cast<WorkArea*>(ssBytes(sheet.workArea, sizeof(WorkArea)));
    const auto length = std::min<std::size_t>(text.size(), sizeof work->offending);
    if (length > 0)
        std::memcpy(work->offending, text.data(), length);
    sheet.offendingLength = static_cast<int16_t>(length);
    sheet.offending = sheet.workArea + static_cast<StyleLink>(offsetof(WorkArea, offending));
    sheet.result = number;
}

void ssFreeParse(SSSHEET& sheet)
{
    // The metrics hang on the tree, so they have to be released while it can still be walked.
    ssWinFreeTreeMetrics(sheet.root);
    ssFreeTree(sheet.root);
    sheet.root = 0;
    ssNameListFree(sheet.columnTexts);
    sheet.columnTexts = 0;
    ssFreeMemory(sheet.workArea);
    sheet.workArea = 0;
    sheet.recordBuffer = sheet.valueBuffer = sheet.keyword = sheet.offending = 0;
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // Labels and drill-down procedures are held by the page block, so releasing this parse clears
    // them for whatever else uses that block.
    ssNameListFree(page.labels());
    page.setLabels(0);
    for (StyleLink drill = page.drills(); drill != 0;) {
        SSDRILL* record = styleRecord<SSDRILL>(drill);
        for (StyleLink p = record->parameters; p != 0;) {
            // The link must be read before the record is released.
            const StyleLink next = styleRecord<SSDRILLPARAMETER>(p)->next;
            ssFreeMemory(p);
            p = next;
        }
        const StyleLink next = record->next;
        ssFreeMemory(drill);
        drill = next;
    }
    page.setDrills(0);
}

// Copies the chain into ordinary strings, so the answer remains usable after ssFreeParse. The
// loops end on the null pointer that styleRecord gives for link 0.
std::vector<SheetDrill> ssSheetDrills()
{
    std::vector<SheetDrill> drills;
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    for (const SSDRILL* record = styleRecord<SSDRILL>(page.drills()); record != nullptr;
         record = styleRecord<SSDRILL>(record->next)) {
        SheetDrill drill;
        drill.number = record->number;
        drill.name.assign(record->name, strnlen(record->name, sizeof record->name));
        for (const SSDRILLPARAMETER* p = styleRecord<SSDRILLPARAMETER>(record->parameters); p != nullptr;
             p = styleRecord<SSDRILLPARAMETER>(p->next)) {
            std::string text(p->text, sizeof p->text);
            // For a text of blanks only, the search answers npos, and adding 1 wraps it to 0, so
            // the whole text is erased.
            text.erase(text.find_last_not_of(' ') + 1);
            drill.parameters.emplace_back(std::move(text), p->column);
        }
        drills.push_back(std::move(drill));
    }
    return drills;
}

// Builds the variable part of the message. A bad value in record 12 reads "12  TOPMARGIN=ABC", a
// bad keyword shows the record number and the text, and other errors show the number alone.
std::string ssErrorInsert(const SSSHEET& sheet)
{
    std::string insert;
    const int16_t n = sheet.result;
    // There is no work area if its allocation failed. The offending text is then empty, and the
    // record number can still be reported.
    auto* work = reinterpret_cast<const WorkArea*>(ssBytes(sheet.workArea, sizeof(WorkArea)));
    const std::string_view offending =
        work == nullptr
            ? std::string_view()
            : std::string_view(work->offending, static_cast<size_t>(std::max<int16_t>(sheet.offendingLength, 0)));
    // These two failures do not concern a particular record, so their text stands alone without a
    // number.
    if (n == msg::kSheetNotFound || n == msg::kPaperRefused)
        return std::string(offending);
    insert = std::to_string(sheet.recordNumber) + "  ";
    if (n == msg::kInvalidValue && work != nullptr) {
        insert += trimmedRight(std::string_view(work->keyword, 12)) + "=";
        insert += std::string(offending.substr(0, 80));
    } else if (n == msg::kBadKeyword || n == msg::kSpecialColumn) {
        insert += std::string(offending.substr(0, 80));
    }
    return insert;
}

// Stores the number in the request block before writing the message. A sheet without an error
// changes nothing and writes nothing.
void ssReportSheetError(const SSSHEET& sheet)
{
    if (sheet.result == 0)
        return;
    blockOf<REQSTS>(ENGSLOTS).setMessageNumber(sheet.result);
    rtMessage(sheet.result, ssErrorInsert(sheet));
}

}  // namespace zolva::engine::style
