// The styled column set-up: the ColDesc table, column references, column attributes, title
// widths and groups, and the WHEN conditions of an engine run.
#include "engine/style/column_setup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/value_locator.h"
#include "engine/style/checked_heap.h"
#include "engine/style/driver_table.h"
#include "engine/style/style_tree.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_values.h"
#include "platform/win/names.h"

namespace zolva::engine::style {
namespace {

// ssSetUpColumns and ssApplyStyles turn a request's sort keys, columns and ACROSS values into
// column records with styles, widths and positions. The first copies the ACROSS columns, describes
// keys and columns in the ColDesc table, resolves the sheet's column references against it and
// collects attributes, heights and title widths. The second settles widths, gives the columns
// their x and forms the panels. The steps pass their results on through the page block and the
// column records, so they depend on the order of calls in these two functions. Column records
// count from 1, ColDesc entries and their column word from 0.
constexpr int16_t kDetailVerb = 2;
// A request IN position from 2048 on is relative to the column before.
constexpr int16_t kRelativeInPosition = 2048;
constexpr int32_t kScreenPageSize = 42;
constexpr int16_t kTabFooting = 4;
constexpr int16_t kSubhead = 7;
constexpr int16_t kSubfoot = 8;
constexpr int16_t kAcrossValue = 11;
// The type of a node that can no longer match.
constexpr int16_t kNeverMatches = 999;

// The sort keys and the display columns of verb level j (from 1), as ranges from 1.
struct LevelRange {
    // An empty range has its last number one below its first, for instance 3 to 2, so a loop over
    // it does nothing.
    int32_t firstKey, lastKey, firstColumn, lastColumn;
};

int32_t verbLevels()
{
    // At least one level is reported, so the loops over the levels also run for a request whose
    // count is 0.
    return std::clamp<int32_t>(blockOf<HOLDBLK>(ENGSLOTS).verbLevelCount(), 1, HOLDBLK::kMaxVerbLevels);
}

LevelRange levelRange(int32_t j)
{
    const auto hold = blockOf<HOLDBLK>(ENGSLOTS);
    const auto sorts = blockOf<BRKBLK>(ENGSLOTS);
    const int32_t keys = std::clamp(sorts.sortKeyCount(), 0, BRKBLK::kMaxSortKeys);
    const int32_t columns = std::clamp<int32_t>(hold.dataColumnCount(), 0, HOLDBLK::kMaxColumns);
    if (hold.verbLevelCount() <= 1)
        return {1, keys, 1, columns};
    // The blocks hold running totals per verb, so a level begins one past the total of the level
    // before it. With key totals of 2 and 3, level 1 has the keys 1 to 2 and level 2 the single
    // key 3. The clamps keep a total within the number of keys there are.
    const auto cumulativeKeys = [&](int32_t v) {
        return v == 0 ? 0 : std::clamp<int32_t>(sorts.verbSortCount(v), 0, keys);
    };
    const auto cumulativeColumns = [&](int32_t v) {
        return v == 0 ? 0 : std::clamp<int32_t>(hold.lastColumnOfVerb(v), 0, columns);
    };
    return {cumulativeKeys(j - 1) + 1, cumulativeKeys(j), cumulativeColumns(j - 1) + 1, cumulativeColumns(j)};
}

// The internal counter of a LIST verb: a field named LIST beyond the data fields.
bool listCounter(int16_t field)
{
    const auto fields = blockOf<FLDTAB>(ENGSLOTS);
    if (field <= fields.sourceFieldCount())
        return false;
    // Field names may be padded with blanks or zero bytes; both are cut before the comparison.
    std::string_view name = fields.field(field).name();
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
        name.remove_suffix(1);
    return name == "LIST";
}

void raiseBySelectors(StyleLink link)
{
    for (; link != 0; link = styleRecord<SSNODE>(link)->nextSibling) {
        SSNODE& node = *styleRecord<SSNODE>(link);
        // Selectors of 0 or below name no particular BY field and stay as they are. The walk
        // covers siblings by the loop and children by recursion, so calling it twice would raise
        // the numbers twice.
        if (node.selector[kSelBy] > 0)
            ++node.selector[kSelBy];
        raiseBySelectors(node.firstChild);
    }
}

const SSSHEET* pageSheet()
{
    return styleRecord<SSSHEET>(blockOf<SSPAGEBLOCK>(ENGSLOTS).sheet());
}

SSNODE* findNode(int16_t type, int16_t column)
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const SSSHEET* sheet = pageSheet();
    if (sheet == nullptr || page.root() == 0)
        return nullptr;
    SSNODE query;
    // The query starts from the default selectors, so only the type and the column narrow the
    // search. Callers must accept nullptr, which also comes back when the page has no sheet or no
    // tree.
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelType] = type;
    query.selector[kSelColumn] = column;
    return ssFindNodeFrom(query, page.root(), *sheet);
}

int16_t measure(std::string_view text, SSNODE* node, int16_t what)
{
    SSDRIVER& driver = driverTable();
    // Without a driver function, a node or any text the measure is 0, so callers can pass the
    // result of findNode on without testing it.
    if (driver.measure == nullptr || node == nullptr || text.empty())
        return 0;
    SSMEASURE m{};
    return static_cast<int16_t>(driver.measure(text.data(), static_cast<int16_t>(text.size()), node->text, &m, what));
}

int32_t descCount()
{
    // The count is clamped to the table size so that the loops over the entries stay within the
    // table.
    return std::clamp<int32_t>(blockOf<SSPAGEBLOCK>(ENGSLOTS).descCount(), 0, kMaxColumns);
}

// The entry of the kind and number, from 0; -1 when none.
int16_t entryOf(int16_t kind, int16_t number)
{
    for (int32_t i = 0; i < descCount(); ++i)
        if (ssColDesc(i)->kind == kind && ssColDesc(i)->number == number)
            return static_cast<int16_t>(i);
    return -1;
}

// The occurrence-th entry (1 when 0) of the field and prefix operator, from 0; -1 when none.
int16_t entryOfField(int16_t field, int16_t prefix, int16_t occurrence)
{
    int16_t seen = 0;
    for (int32_t i = 0; i < descCount(); ++i) {
        const ColDesc& d = *ssColDesc(i);
        // A sort object carries no prefix operator, so it counts as operator 0 and is found by a
        // plain field reference.
        const int16_t operatorWord = d.kind == kDescColumn ? d.value2 : 0;
        // The increment stands last, so seen advances only for entries that passed the other
        // tests. With occurrence 2 the first match is passed over and the second returned.
        if (field != 0 && d.value == field && operatorWord == prefix && ++seen == std::max<int16_t>(occurrence, 1))
            return static_cast<int16_t>(i);
    }
    return -1;
}

// A field shown in another format prints from a computed copy in the column right after its
// own, which is not printed; the copy is named as the field was typed (its name, the start of
// it, or its alias). The entry of that printed copy for the field's own entry, else the entry.
int16_t printedEntry(int16_t entry)
{
    if (entry < 0 || entry + 1 >= descCount())
        return entry;
    const ColDesc& own = *ssColDesc(entry);
    const ColDesc& next = *ssColDesc(entry + 1);
    // The pair counts as field and copy only when the own entry has no record, the next one has,
    // the fields differ and the operators agree. Any other neighbour is an ordinary column and the
    // entry is returned unchanged.
    if (own.kind != kDescColumn || own.column >= 0 || next.kind != kDescColumn || next.column < 0 ||
        next.value == own.value || next.value2 != own.value2)
        return entry;
    const auto fields = blockOf<FLDTAB>(ENGSLOTS);
    if (next.value <= 0 || next.value > fields.fieldCount())
        return entry;
    // Typed as the field's name, the start of it, or its alias.
    const std::string_view copy = win::trimBlanks(fields.field(next.value).name());
    const std::string_view name = win::trimBlanks(fields.field(own.value).name());
    // An empty copy name is ruled out first, because every name starts with the empty text.
    const bool named =
        !copy.empty() && (name.starts_with(copy) || win::equalsNoCase(copy, fieldTexts(own.value).alias));
    return named ? static_cast<int16_t>(entry + 1) : entry;
}

// The value type of the operand codes (1 int32, 2 short real, 3 long real, 6 alphanumeric)
// and the internal length of a field.
void typeOfField(int16_t field, SSOPERAND& operand)
{
    const auto f = blockOf<FLDTAB>(ENGSLOTS).field(field);
    const ParsedFormat parsed = rtParseFormat(f.formatText());
    operand.type = parsed.type;
    // When the format yields no length of its own, the field's stored internal length is used.
    operand.length = parsed.internalLength > 0 ? parsed.internalLength : f.internalLength();
}

// The row value locator of ColDesc entry i: the sort objects first, then the columns, in
// the order of the logical columns.
ValueLocator entryLocator(int32_t i)
{
    const ColDesc* d = ssColDesc(i);
    if (d == nullptr)
        return 0;
    const auto sorts = blockOf<BRKBLK>(ENGSLOTS);
    int32_t logical = 0;
    if (d->kind == kDescColumn) {
        // With two sort keys, data column 3 has the logical number 5. Copies for further ACROSS
        // values carry higher numbers in their entries and so reach locators of their own.
        logical = std::clamp(sorts.sortKeyCount(), 0, BRKBLK::kMaxSortKeys) + d->number;
    } else {
        // The entry itself is included in the count, so the first sort object has the logical
        // number 1.
        for (int32_t e = 0; e <= i; ++e)
            if (ssColDesc(e)->kind == kDescSortObject)
                ++logical;
    }
    return logical < 1 || logical > ROWVAL::kMaxLocators ? 0 : blockOf<ROWVAL>(ENGSLOTS).locator(logical);
}

struct Value {
    bool present = false;
    const char* bytes = nullptr;
    int16_t length = 0;
};

Value rowValue(int32_t item, int16_t length)
{
    const ValueLocator locator = entryLocator(item);
    // A value marked as not present gives an empty Value, which makes the conditions that use it
    // fail.
    if (locator == 0 || hasMark(locator, kLocatorNotPresent))
        return {};
    // At least one byte is requested, so a field length of 0 still yields a place to point at.
    const char* bytes = reinterpret_cast<const char*>(arenaBytes(locatorPlace(locator), std::max<int16_t>(length, 1)));
    return bytes == nullptr ? Value{} : Value{true, bytes, length};
}

// A value of the type as a double, for the conversions between the numeric types.
double numberOf(const char* bytes, int16_t type)
{
    // The bytes are copied out because a value in the row need not be aligned for its type.
    if (type == 1) {
        int32_t v = 0;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    if (type == 2) {
        float v = 0;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    double v = 0;
    std::memcpy(&v, bytes, 8);
    return v;
}

bool numericType(int16_t type)
{
    return type == 1 || type == 2 || type == 3;
}

// The comparison of two values by the first's type: negative, 0 or positive; false when the
// two cannot be compared.
bool compare(const SSCONDITION& c, const Value& a, const Value& b, int16_t secondType, int32_t& result)
{
    const int16_t type = c.operand[0].type;
    if (type == 6) {
        const bool literal = c.literal != 0;
        const int16_t common = literal ? a.length : std::min(a.length, b.length);
        result = std::memcmp(a.bytes, b.bytes, static_cast<size_t>(std::max<int16_t>(common, 0)));
        if (result != 0 || literal || a.length == b.length)
            return true;
        // Texts of different length that agree over the shorter one are equal when the rest of the
        // longer is blank: "AB" equals "AB" with two blanks, while "AB" ranks below "ABC".
        const Value& longer = a.length > b.length ? a : b;
        const bool blanks =
            std::all_of(longer.bytes + common, longer.bytes + longer.length, [](char ch) { return ch == ' '; });
        result = blanks ? 0 : (a.length > b.length ? 1 : -1);
        return true;
    }
    if (!numericType(type)) {
        ssTrace("unimplemented match type");
        return false;
    }
    if (!numericType(secondType))
        return false;
    const double x = numberOf(a.bytes, type);
    double y = numberOf(b.bytes, secondType);
    // An integer first operand pulls the second down to an integer, dropping its fraction, so 3
    // compared with 3.7 counts as equal. The first operand's type decides, so swapping the
    // operands can change the outcome.
    if (type == 1) {
        const auto yi = static_cast<int32_t>(y);
        const auto xi = static_cast<int32_t>(x);
        result = xi < yi ? -1 : xi > yi ? 1 : 0;
        return true;
    }
    // The second value is rounded to a short real like the first. Otherwise 0.1 held as a short
    // real would differ from 0.1 held as a long one.
    if (type == 2)
        y = static_cast<float>(y);
    result = x < y ? -1 : x > y ? 1 : 0;
    return true;
}

bool conditionHolds(const SSCONDITION& c, int16_t item)
{
    (void)item;
    const SSOPERAND& first = c.operand[0];
    const Value a = rowValue(first.item, first.length);
    // A missing value fails the condition under every relation, "not equal" included.
    if (!a.present)
        return false;
    Value b;
    // A literal has no type of its own here; it is read in the type of the first operand.
    int16_t secondType = first.type;
    if (c.literal != 0) {
        b = Value{true, reinterpret_cast<const char*>(ssBytes(c.literal, c.literalLength)), c.literalLength};
    } else {
        b = rowValue(c.operand[1].item, c.operand[1].length);
        secondType = c.operand[1].type;
        if (!b.present)
            return false;
        // Text against a number does not compare. The reverse case, a number first and text
        // second, is refused in compare.
        if (first.type == 6 && secondType != 6)
            return false;
    }
    int32_t r = 0;
    if (!compare(c, a, b, secondType, r))
        return false;
    // r is the sign of first against second, so relation 3 holds when the first is greater and 6
    // when it is not greater.
    switch (c.relation) {
        case 1:
            return r == 0;
        case 2:
            return r != 0;
        case 3:
            return r > 0;
        case 4:
            return r < 0;
        case 5:
            return r >= 0;
        case 6:
            return r <= 0;
        default:
            ssTrace("unimplemented relOp");
            return false;
    }
}

// The position of a column's field in the request: the IN word of its sort key or column.
int16_t requestPosition(const SSCOLUMN& c)
{
    const auto sorts = blockOf<BRKBLK>(ENGSLOTS);
    // The field word of a sort column is its key number, that of another column its display column
    // number; the flag decides which table is asked. A number outside the table gives 0, which
    // means no position was requested.
    if ((c.flags & kColField) != 0)
        return c.field >= 1 && c.field <= BRKBLK::kMaxSortKeys ? sorts.keyInPosition(c.field) : 0;
    return c.field >= 1 && c.field <= 96 ? sorts.columnInPosition(c.field) : 0;
}

void resolveTree(SSNODE& node)
{
    // The words from kAllRowTotals on address whole groups of columns and kAny any column; they
    // are matched as such and stay. Other words are replaced by the record number that node.column
    // leads to.
    const int16_t word = node.selector[kSelColumn];
    // A reference to no column gives -2, which no query's column matches.
    if (word != kAny && word < kAllRowTotals)
        node.selector[kSelColumn] = ssColumnFromDesc(node.column);
    for (StyleLink l = node.condition; l != 0; l = styleRecord<SSCONDITION>(l)->next) {
        // A literal on the right side needs no resolving, so the second operand is looked up only
        // without one. The node stays in the tree with its children; its type alone keeps it from
        // matching.
        SSCONDITION& c = *styleRecord<SSCONDITION>(l);
        // A condition on a column the report does not have turns its node off.
        if (!ssResolveOperand(c.operand[0]) || (c.literal == 0 && !ssResolveOperand(c.operand[1])))
            node.selector[kSelType] = kNeverMatches;
    }
    // An image whose condition names no column of the report is dropped from the node. The
    // records are packed: links are read and written by value.
    StyleLink previous = 0;
    for (StyleLink link = node.image; link != 0;) {
        SSIMAGE& image = *styleRecord<SSIMAGE>(link);
        // The following link is saved at once, because the image record may be released further
        // down.
        const StyleLink next = image.next;
        bool resolved = true;
        for (StyleLink l = image.condition; l != 0 && resolved; l = styleRecord<SSCONDITION>(l)->next) {
            SSCONDITION& c = *styleRecord<SSCONDITION>(l);
            resolved = ssResolveOperand(c.operand[0]) && (c.literal != 0 || ssResolveOperand(c.operand[1]));
        }
        // Only an image that stays becomes previous. After a run of dropped images the last kept
        // one is therefore linked straight to the next candidate, and node.image moves on while
        // none has been kept.
        if (resolved) {
            previous = link;
        } else {
            if (previous == 0)
                node.image = next;
            else
                styleRecord<SSIMAGE>(previous)->next = next;
            // The conditions hang on the image record, so they are released before it.
            freeConditions(image.condition);
            ssFreeMemory(link);
        }
        link = next;
    }
    for (StyleLink c = node.firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling)
        resolveTree(*styleRecord<SSNODE>(c));
}

bool acrossLevels();
int32_t acrossValues();

}  // namespace

void ssBuildColDescs(bool styledPass)
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const auto hold = blockOf<HOLDBLK>(ENGSLOTS);
    const auto sorts = blockOf<BRKBLK>(ENGSLOTS);
    int32_t entries = 0, record = 0;
    int16_t print = 0, all = 0;
    // Adds an entry without a column record, marked by column -1. With the table full it returns
    // nullptr and counts nothing, which is why the callers test the result.
    auto add = [&](int16_t kind, int16_t value, int16_t value2, int16_t number) -> ColDesc* {
        ColDesc* d = ssColDesc(entries);
        if (d == nullptr)
            return nullptr;
        ++entries;
        *d = ColDesc{kind, value, value2, -1, number};
        return d;
    };
    // Ties an entry to the next column record in order. d.column counts from 0 while ssColumn
    // counts from 1, so the entry with column 4 belongs to record 5. When no record is left the
    // entry keeps -1 and record does not advance.
    auto takeRecord = [&](ColDesc& d) -> SSCOLUMN* {
        SSCOLUMN* c = ssColumn(record + 1);
        if (c == nullptr)
            return nullptr;
        d.column = static_cast<int16_t>(record++);
        c->allCount = static_cast<int16_t>(all + 1);
        return c;
    };
    bool shifted = false;
    for (int32_t j = 1; j <= verbLevels(); ++j) {
        const LevelRange range = levelRange(j);
        for (int32_t k = range.firstKey; k <= range.lastKey; ++k) {
            const int16_t field = sorts.keyField(k);
            // A key prints when its order code is below 2, except the last key of a detail verb's
            // level, which stays out of the report.
            const bool printed = sorts.keyOrder(k) < 2 && !(hold.verbKind(j) == kDetailVerb && k == range.lastKey);
            if (!printed && listCounter(field)) {
                // A counter that is the only key of the first level gets no entry, and the sheet's
                // BY numbers are shifted later on. As the last key of a detail level it is left
                // out as well, but without the shift.
                const bool alone = j == 1 && range.firstKey == range.lastKey;
                if (alone)
                    shifted = true;
                if (alone || (k == range.lastKey && hold.verbKind(j) == kDetailVerb))
                    continue;
            }
            ColDesc* d = add(kDescSortObject, field, 0, 0);
            if (d != nullptr && printed) {
                // An unprinted key keeps the number 0, yet it advances both counts below. If the
                // first key does not print, the second one still gets the number 2, so BY
                // references keep to the order of the request.
                d->number = static_cast<int16_t>(print + 1);
                if (SSCOLUMN* c = takeRecord(*d); c != nullptr)
                    c->printNumber = d->number;
            }
            ++print;
            ++all;
        }
        for (int32_t i = range.firstColumn; i <= range.lastColumn; ++i) {
            // Unprinted columns are entered too, so a condition can compare a value that the
            // report does not show.
            ColDesc* d = add(kDescColumn, hold.columnField(i), hold.columnOperator(i), static_cast<int16_t>(i));
            if (d != nullptr && !hold.columnNoPrint(i)) {
                // A row total has the across count 0, so a reference by data column number does
                // not hit it.
                if (SSCOLUMN* c = takeRecord(*d); c != nullptr)
                    c->acrossCount = (c->flags & kColRowTotal) != 0 ? 0 : static_cast<int16_t>(i);
            }
            // The count goes on for unprinted columns as well, so allCount follows the order of
            // the request and not that of the printed columns.
            ++all;
        }
    }
    // The columns of the first ACROSS value once more for every further value.
    if (styledPass && blockOf<ACRBLK>(ENGSLOTS).acrossLevels() > 0) {
        const LevelRange inner = levelRange(verbLevels());
        // The entries of the innermost level were added last, so they form the tail of the table
        // and can be found by counting back from its end.
        const int32_t firstEntry = entries - (inner.lastColumn - inner.firstColumn + 1);
        const int32_t perValue = entries - firstEntry;
        const int32_t values = acrossValues();
        for (int32_t k = 2; k <= values; ++k)
            for (int32_t e = firstEntry; e < firstEntry + perValue; ++e) {
                // The entry is taken by value as the pattern. With 2 columns per value, column 5
                // becomes 5 + (3 - 1) * 2 = 9 for the third value.
                const ColDesc from = *ssColDesc(e);
                const int16_t shift = static_cast<int16_t>((k - 1) * perValue);
                ColDesc* d = add(kDescColumn, from.value, from.value2, static_cast<int16_t>(from.number + shift));
                if (d != nullptr && from.column >= 0)
                    if (SSCOLUMN* c = takeRecord(*d); c != nullptr)
                        c->acrossCount = (c->flags & kColRowTotal) != 0 ? 0 : d->number;
                ++all;
            }
    }
    // The counter dropped above still is the first sort key of the engine, so a BY 1 of the sheet
    // has to mean key 2.
    if (shifted && styledPass)
        raiseBySelectors(page.root());
    // An entry of kind 0 closes the table when there is room for it; it is not part of the count.
    if (ColDesc* end = ssColDesc(entries); end != nullptr)
        *end = ColDesc{0, 0, 0, -1, 0};
    page.setDescCount(static_cast<int16_t>(entries));
}

int16_t ssColumnFromDesc(const SSCOLREF& ref)
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const int32_t columns = std::min<int32_t>(page.columns(), kMaxColumns);
    // Returns the first record that passes the test. The order from 1 upwards matters to the
    // row-total test below, which counts its matches while it runs.
    auto recordWhere = [&](auto test) -> int16_t {
        for (int16_t n = 1; n <= columns; ++n)
            if (test(*ssColumn(n)))
                return n;
        return kNoColumn;
    };
    // Translates an entry to its record number, adding 1 because the entry counts from 0. An entry
    // that has no record, such as an unprinted column, gives kNoColumn.
    auto recordOfEntry = [](int16_t entry) -> int16_t {
        return entry < 0 || ssColDesc(entry)->column < 0 ? kNoColumn
                                                         : static_cast<int16_t>(ssColDesc(entry)->column + 1);
    };
    switch (ref.kind) {
        case kRefPhysical:
            return ref.number;
        case kRefNumber:
            // allCount includes what does not print: if the second of three columns is unprinted,
            // number 3 finds record 2 and number 2 finds nothing.
            return recordWhere([&](const SSCOLUMN& c) { return c.allCount == ref.number; });
        case kRefSort:
            return recordWhere(
                [&](const SSCOLUMN& c) { return (c.flags & kColField) != 0 && c.printNumber == ref.number; });
        case kRefData:
            return recordWhere(
                [&](const SSCOLUMN& c) { return (c.flags & kColField) == 0 && c.acrossCount == ref.number; });
        case kRefRowTotal: {
            // With ACROSS the n-th column of the row-total group; without, a row total is the last.
            if (!acrossLevels())
                return page.rowTotal() > 0 && ref.number == 1 ? static_cast<int16_t>(columns) : kNoColumn;
            int16_t seen = 0;
            return recordWhere(
                [&](const SSCOLUMN& c) { return (c.flags & kColRowTotal) != 0 && ++seen == ref.number; });
        }
        case kRefField:
            // A reference by field name goes first to the field's own entry and from there to the
            // printed copy, so that a reformatted field is styled where it is visible.
            return recordOfEntry(printedEntry(entryOfField(ref.number, ref.prefix, ref.occurrence)));
        case kRefFieldRowTotal:
            return kNoColumn;
        case kAllRowTotals:
        case kAllSortColumns:
        case kAllDataColumns:
            return ref.kind;
        default:
            ssTrace("Unknown ColDesc type");
            return kNoColumn;
    }
}

bool ssResolveOperand(SSOPERAND& operand)
{
    const auto hold = blockOf<HOLDBLK>(ENGSLOTS);
    const SSCOLREF& ref = operand.column;
    int16_t item = -1;
    switch (ref.kind) {
        case kRefSort:
            item = entryOf(kDescSortObject, ref.number);
            break;
        case kRefData:
            // Numbers beyond the request's data columns are refused, so a condition cannot name
            // one of the copies made for further ACROSS values.
            if (ref.number <= hold.dataColumnCount())
                item = entryOf(kDescColumn, ref.number);
            break;
        case kRefField:
        case kRefFieldRowTotal:
            // A field name compares the field's first column of the report; a field the report does
            // not show names nothing.
            item = entryOfField(ref.number, ref.prefix, ref.occurrence);
            break;
        default:
            ssTrace("resolvCondition(): unimplemented type");
            return false;
    }
    if (item < 0)
        return false;
    // The item is an entry number, not a column record, so conditions also work on columns that
    // have no record. Type and length are stored with it for the comparison at each row.
    operand.item = item;
    typeOfField(ssColDesc(item)->value, operand);
    return true;
}

void ssResolveNodeColumns(SSNODE& node)
{
    resolveTree(node);
}

int16_t ssColumnAttributes()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    for (int16_t n = 1; n <= std::min<int32_t>(page.columns(), kMaxColumns); ++n) {
        SSCOLUMN& c = *ssColumn(n);
        // Any type is accepted here, so this is the node for the whole column rather than for its
        // data or its title.
        SSNODE* node = findNode(kAny, n);
        const uint16_t marks = node == nullptr ? 0 : node->marks;
        // A gap set in the sheet wins, even one of 0; the mark and not the value tells whether it
        // was set.
        c.rightGap = (marks & kMarkRightGap) != 0 ? node->rightGap : ssDefaultGap(n);
        if ((marks & kMarkLeftGap) != 0)
            c.leftGap = node->leftGap;
        // Setting reordered makes ssApplyStyles place the columns by the sheet instead of by the
        // request. A relative position remains an offset until positionedColumns adds it up.
        if ((marks & kMarkPosition) != 0) {
            c.position = node->position;
            page.setReordered(1);
            c.flags = static_cast<int16_t>(c.flags | ((marks & kMarkRelative) != 0 ? kColRelative : kColAbsolute));
        }
        // The three squeeze marks are handled in this order, so a switch-off or an explicit width
        // overrides a switch-on. The page's squeeze word is set by the first and not taken back by
        // the others.
        if ((marks & kMarkSqueezeOn) != 0) {
            c.flags = static_cast<int16_t>(c.flags | kColSqueeze);
            c.squeezeWidth = 0;
            page.setSqueeze(1);
        }
        if ((marks & kMarkSqueezeOff) != 0) {
            c.flags = static_cast<int16_t>(c.flags & ~kColSqueeze);
            c.squeezeWidth = 0;
        }
        if ((marks & kMarkSqueezeWidth) != 0) {
            c.squeezeWidth = node->squeezeWidth;
            c.flags = static_cast<int16_t>(c.flags & ~kColSqueeze);
        }
        if ((marks & kMarkSequence) != 0) {
            // With HOLD lines per group the columns of the innermost level repeat line by line.
            const bool repeated =
                ssHoldLinesPerGroup() && (c.flags & kColAcross) != 0 && c.field >= levelRange(verbLevels()).firstColumn;
            // Records up to firstAcross precede the ACROSS group, so a record number above it is
            // one of the repeated columns. The set-up ends here, leaving the later columns without
            // attributes.
            if ((acrossLevels() && n > page.firstAcross()) || repeated) {
                // The print pass issues the message it is given back.
                blockOf<REQSTS>(ENGSLOTS).setMessageNumber(msg::kSequenceOnAcross);
                return msg::kSequenceOnAcross;
            }
            c.sequence = node->sequence;
        }
    }
    return 0;
}

int16_t ssDefaultGap(int16_t n)
{
    // The gap is as wide as two letters W in the column's own style, so it grows with the font.
    return measure("WW", findNode(1, n), 4);
}

void ssRowTotalTitle()
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // With ACROSS the row totals form a group under the ACROSS titles, so the fixed title is for
    // reports without it.
    if (page.rowTotal() <= 0 || acrossLevels())
        return;
    SSCOLUMN* c = ssColumn(std::min<int32_t>(page.columns(), kMaxColumns));
    if (c == nullptr || page.columns() < 1)
        return;
    static constexpr std::string_view kTotal = "TOTAL    ";
    // The new piece is allocated before the old one is released, so a failure leaves the record
    // with the title it had.
    const StyleLink piece = ssGetMemory(static_cast<int32_t>(kTotal.size()));
    if (piece == 0)
        return;
    std::memcpy(ssBytes(piece, static_cast<int32_t>(kTotal.size())), kTotal.data(), kTotal.size());
    // A positive count means the record owns its pieces and the first may be released. A count of
    // 0 or below owns nothing, and releasing a shared piece here would pull it from under the
    // other records.
    if (c->titleCount > 0) {
        ssFreeMemory(c->titleTexts[0]);
    } else {
        // A shared or missing title: the record gets a piece of its own.
        for (auto& t : c->titleTexts)
            t = 0;
        c->titleCount = 1;
    }
    c->titleTexts[0] = piece;
    // The piece's length counts the word, the column title the whole text.
    c->titleLens[0] = 5;
    // The two lengths differ on purpose: 5 for the word TOTAL and 9 with its four blanks.
    c->titleLen = static_cast<int16_t>(kTotal.size());
    c->flags = static_cast<int16_t>(c->flags | kColRowTotal);
}

void ssTitleWidths()
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    ssRowTotalTitle();
    for (int16_t n = 1; n <= std::min<int32_t>(page.columns(), kMaxColumns); ++n) {
        SSCOLUMN& c = *ssColumn(n);
        SSNODE* node = findNode(2, n);
        if (node == nullptr)
            continue;
        // An ACROSS copy shares the pieces of its first record (negative count).
        const SSCOLUMN& owner = c;
        const int32_t pieces = std::min<int32_t>(std::abs(owner.titleCount), kMaxTitlePieces);
        int16_t widest = 0;
        for (int32_t p = 0; p < pieces; ++p) {
            const char* text =
                reinterpret_cast<const char*>(ssBytes(owner.titleTexts[p], std::max<int16_t>(owner.titleLens[p], 1)));
            if (text == nullptr || owner.titleLens[p] <= 0)
                continue;
            const std::string_view piece(text, static_cast<size_t>(owner.titleLens[p]));
            // Each piece is measured on its own and the widest decides, so pieces of 40 and 55
            // need 55 and not 95.
            int16_t w = measure(piece, node, 1);
            // The children that can style this title too (a condition may select them).
            for (StyleLink l = node->firstChild; l != 0; l = styleRecord<SSNODE>(l)->nextSibling) {
                SSNODE& child = *styleRecord<SSNODE>(l);
                const int16_t type = child.selector[kSelType], column = child.selector[kSelColumn];
                // A child counts when its type is any or 2 and its column any or this one. Its
                // condition is not evaluated, so room is kept for a style that may apply to only
                // some titles.
                if ((type == kAny || type == 2) && (column == kAny || column == n))
                    w = std::max(w, measure(piece, &child, 1));
            }
            widest = std::max(widest, w);
        }
        // Widths are raised and not lowered. From groupStart on only the minimum is raised here
        // and the width itself keeps its value.
        c.minWidth = std::max(c.minWidth, widest);
        if (page.groupStart() <= 0 || n < page.groupStart())
            c.width = std::max(c.width, widest);
    }
}

int16_t ssColumnOfField(int16_t flagMask, int16_t field)
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // Any one flag of the mask is enough, and the first matching column from the left is returned.
    for (int16_t n = 1; n <= std::min<int32_t>(page.columns(), kMaxColumns); ++n)
        if ((ssColumn(n)->flags & flagMask) != 0 && ssColumn(n)->fieldKey == field)
            return n;
    return kNoColumn;
}

namespace {
bool acrossLevels();
int32_t acrossValues();
std::vector<std::vector<int16_t>> lineGroups();
}  // namespace

void ssAcrossGroups()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const auto hold = blockOf<HOLDBLK>(ENGSLOTS);
    const LevelRange range = levelRange(verbLevels());
    // The page starts as having one column per group; a group with two printed columns or more
    // takes that back below.
    page.setOneAcrossCol(1);
    page.setAcrossGroups(0);
    page.setAcrossStride(0);
    int16_t groups = 0, printedInGroup = 0;
    bool firstOfGroup = true;
    for (int32_t i = range.firstColumn; i <= range.lastColumn; ++i) {
        if (!hold.columnNoPrint(i)) {
            // The record of display column i: the one whose A count is i.
            int16_t record = kNoColumn;
            for (int16_t r = 1; r <= std::min<int32_t>(page.columns(), kMaxColumns); ++r)
                if ((ssColumn(r)->flags & kColAcross) != 0 && ssColumn(r)->acrossCount == i)
                    record = r;
            // The first printed column of a second or later line group is marked as a start, which
            // later sets x back to 0. With both HOLD lines and ACROSS the marks are set per copy
            // further down instead.
            if (record > 0 && firstOfGroup && groups > 0 && !(ssHoldLinesPerGroup() && acrossLevels()))
                ssColumn(record)->flags =
                    static_cast<int16_t>(ssColumn(record)->flags | kColGroupStart | kColRepeatStart);
            if (record > 0) {
                ++printedInGroup;
                firstOfGroup = false;
            }
        }
        // A group closes before a column that starts a new line and after the last column. Groups
        // without a printed column are not counted, and firstOfGroup waits for the next printed
        // one.
        if (hold.columnStartsLine(i + 1) || i == range.lastColumn) {
            if (printedInGroup > 0)
                ++groups;
            if (printedInGroup > 1)
                page.setOneAcrossCol(0);
            printedInGroup = 0;
            firstOfGroup = true;
        }
    }
    page.setAcrossGroups(groups);
    const int32_t columns = std::min<int32_t>(page.columns(), kMaxColumns);
    if (ssHoldLinesPerGroup()) {
        // The repeated field groups start at the first column of the innermost level.
        page.setGroupStart(0);
        // The loop ends with the first match because groupStart is then no longer 0; it stays 0
        // when no column qualifies.
        for (int16_t n = 1; n <= columns && page.groupStart() == 0; ++n)
            if ((ssColumn(n)->flags & kColAcross) != 0 && ssColumn(n)->field >= range.firstColumn) {
                ssColumn(n)->flags = static_cast<int16_t>(ssColumn(n)->flags | kColRepeatStart);
                page.setGroupStart(n);
            }
    }
    if (!acrossLevels())
        return;
    const int32_t first = page.firstAcross();
    const int32_t values = acrossValues();
    if (ssHoldLinesPerGroup()) {
        // Line group after line group, each ACROSS value's copy of it: its first and last column.
        int32_t record = first;
        bool later = false;
        for (const auto& group : lineGroups()) {
            const auto size = static_cast<int32_t>(group.size());
            // record stands on the last column of the previous copy. With first at 2, a group of 3
            // and two values, the copies are the records 3 to 5 and 6 to 8. A copy that would pass
            // the last column is not marked.
            for (int32_t k = 0; k < values && record + size <= columns; ++k, record += size) {
                SSCOLUMN& head = *ssColumn(record + 1);
                // Only the first value's copy in a later group starts a new line; the copies of
                // the other values stand beside it.
                head.flags = static_cast<int16_t>(head.flags | kColAcrossFirst |
                                                  (later && k == 0 ? kColGroupStart | kColRepeatStart : 0));
                ssColumn(record + size)->flags = static_cast<int16_t>(ssColumn(record + size)->flags | kColAcrossLast);
            }
            later = true;
        }
        // The stride is the size of the first copy: if record 5 is the first one marked as last
        // and first is 2, it is 3.
        for (int32_t n = first + 1; n <= columns; ++n)
            if ((ssColumn(n)->flags & kColAcrossLast) != 0) {
                page.setAcrossStride(static_cast<int16_t>(n - first));
                break;
            }
        return;
    }
    // Each ACROSS value's copy of the group: its first and its last column.
    const int32_t perValue = (std::min<int32_t>(page.columns(), kMaxColumns) - first) / std::max(values, 1);
    if (perValue <= 0)
        return;
    for (int32_t k = 0; k < values; ++k) {
        SSCOLUMN& head = *ssColumn(first + k * perValue + 1);
        SSCOLUMN& tail = *ssColumn(first + (k + 1) * perValue);
        head.flags = static_cast<int16_t>(head.flags | kColAcrossFirst);
        tail.flags = static_cast<int16_t>(tail.flags | kColAcrossLast);
    }
    page.setAcrossStride(static_cast<int16_t>(perValue));
}

void ssLevelHeights()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    ssSubtotalHeights();
    const auto sorts = blockOf<BRKBLK>(ENGSLOTS);
    // The TABFOOTING lines: those of the sub-heading entry the table footing names.
    const int16_t entry = sorts.tableFootingEntry();
    // The entry number can be negative, so its absolute value selects the sub-heading entry; 0
    // means there is no table footing.
    const int32_t lines = entry == 0 ? 0 : sorts.subheadEntry(std::abs(entry)).count();
    int32_t height = 0;
    for (int16_t line = 1; line <= std::min<int32_t>(lines, 99); ++line)
        height += ssTypeHeight(kTabFooting, kAny, line);
    page.setTabFootHeight(static_cast<int16_t>(std::min(height, 32767)));
    // Per sort level the heights of its sub-heading and its sub-footing lines.
    if (page.levelHeights() == 0) {
        // Two words per level, one for the heading and one for the footing. The block is allocated
        // once and then kept by the page, so a later call reuses it and has to clear it first.
        const StyleLink link = ssGetMemory(static_cast<int32_t>(sizeof(int16_t) * 2 * kLevelHeightLevels));
        if (link == 0)
            return;
        page.setLevelHeights(link);
    }
    auto* heights = reinterpret_cast<int16_t*>(ssBytes(page.levelHeights(), sizeof(int16_t) * 2 * kLevelHeightLevels));
    std::fill(heights, heights + 2 * kLevelHeightLevels, int16_t{0});
    for (int32_t n = 1; n <= std::min<int32_t>(sorts.subheadCount(), 9); ++n) {
        const auto e = sorts.subheadEntry(n);
        const int16_t level = static_cast<int16_t>(std::abs(e.level()));
        if (level < 1 || level > 32)
            continue;
        const bool footing = e.level() < 0;
        int32_t sum = 0;
        for (int16_t line = 1; line <= std::min<int16_t>(e.count(), 99); ++line)
            sum += ssTypeHeight(footing ? kSubfoot : kSubhead, level, line);
        // Level 3 keeps its heading height at index 6 and its footing height at index 7; a
        // negative level in the entry means footing. Sums are capped at 32767 to fit the word.
        heights[2 * level + (footing ? 1 : 0)] = static_cast<int16_t>(std::min(sum, 32767));
    }
}

namespace {

bool acrossLevels()
{
    return blockOf<ACRBLK>(ENGSLOTS).acrossLevels() > 0;
}

// The number of ACROSS values laid out: the values found and the extra (row-total) group.
int32_t acrossValues()
{
    // At least one value is assumed even when none was found, so the result is 1 or more. The
    // row-total group counts as one further value: 3 found values and row totals make 4.
    const int32_t found = std::max<int32_t>(blockOf<ACRBLK>(ENGSLOTS).layoutValueCount(), 1);
    return found + (blockOf<HOLDBLK>(ENGSLOTS).rowTotalFlag() != 0 ? 1 : 0);
}

// The printed columns (HOLDBLK numbers) of each line group of the innermost level.
std::vector<std::vector<int16_t>> lineGroups()
{
    const auto hold = blockOf<HOLDBLK>(ENGSLOTS);
    const LevelRange range = levelRange(verbLevels());
    std::vector<std::vector<int16_t>> groups(1);
    for (int32_t i = range.firstColumn; i <= range.lastColumn; ++i) {
        if (!hold.columnNoPrint(i))
            groups.back().push_back(static_cast<int16_t>(i));
        // A new group is opened only when the current one has a column, so a line made of
        // unprinted columns leaves no empty group behind. For columns 1 to 4, with 3 starting a
        // line and 4 unprinted, the result is {1, 2} and {3}.
        if (hold.columnStartsLine(i + 1) && i < range.lastColumn && !groups.back().empty())
            groups.emplace_back();
    }
    // The last group can still be empty, for instance when no column prints; the result is then an
    // empty list.
    if (groups.back().empty())
        groups.pop_back();
    return groups;
}

// With HOLD lines per group the ACROSS records lie group after group, every ACROSS value's
// copy of a group next to the others; record (from 1) of value k (from 0) at place p (from 0)
// of the engine's numbering, value after value; kNoColumn past the last column.
int16_t physicalColumn(int32_t k, int32_t p)
{
    const int32_t values = acrossValues();
    int32_t record = blockOf<SSPAGEBLOCK>(ENGSLOTS).firstAcross();
    for (const auto& group : lineGroups()) {
        const auto size = static_cast<int32_t>(group.size());
        // Example: firstAcross 2, groups of 2 and 1 columns, 3 values. Place 2 of value 1 lies
        // past the first group, so record moves to 2 + 2 * 3 = 8 and p to 0, and the answer is 8 +
        // 1 * 1 + 0 + 1 = 10.
        if (p < size)
            return static_cast<int16_t>(record + k * size + p + 1);
        p -= size;
        record += size * values;
    }
    return kNoColumn;
}

}  // namespace

bool ssHoldLinesPerGroup()
{
    return blockOf<HOLDBLK>(ENGSLOTS).overCount() != 0;
}

void ssReplicateAcross()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const auto hold = blockOf<HOLDBLK>(ENGSLOTS);
    if (!acrossLevels())
        return;
    auto acr = blockOf<ACRBLK>(ENGSLOTS);
    // The value count is stored first because acrossValues reads it back from the block. It is
    // limited to 255, the most the byte can hold.
    acr.setLayoutValueCount(static_cast<uint8_t>(std::clamp<int32_t>(acr.valueCombinations(), 0, 255)));
    const int32_t first = page.firstAcross();
    // At this point the page holds only the columns of the first value behind firstAcross; their
    // number is the size of the pattern that gets copied. A second call would take the copies for
    // part of it.
    const int32_t registered = std::clamp<int32_t>(page.columns() - first, 0, kMaxColumns);
    page.setAcrossRegistered(static_cast<int16_t>(registered));
    const int32_t levelFirst = levelRange(verbLevels()).firstColumn;
    // Here the records lie by line group rather than by value, so they are rebuilt from the
    // request and the copying below does not apply.
    if (ssHoldLinesPerGroup()) {
        ssAcrossFromFields();
        return;
    }
    for (int32_t i = 0; i < registered; ++i) {
        SSCOLUMN& c = *ssColumn(first + i + 1);
        // acrossSeq is the column's place in its verb level, counting unprinted columns, while
        // acrossOffset is its place among the registered ones. If the second of three does not
        // print, the third has 3 and 2.
        c.acrossSeq = static_cast<int16_t>(c.field - levelFirst + 1);
        c.acrossOffset = static_cast<int16_t>(i + 1);
    }
    const bool extra = hold.rowTotalFlag() != 0;
    const int32_t values = acrossValues();
    int32_t next = page.columns();
    // The first value is the registered records themselves, so the copies begin at 2. With first
    // 1, 2 registered columns and 3 values, the records 2 and 3 are followed by 4, 5 and 6, 7.
    // Copying stops at the end of the column table.
    for (int32_t k = 2; k <= values && registered > 0; ++k)
        for (int32_t i = 0; i < registered && next < kMaxColumns; ++i) {
            const SSCOLUMN& from = *ssColumn(first + i + 1);
            SSCOLUMN& to = *ssColumn(++next);
            to.fieldFormat = from.fieldFormat;
            to.fieldKey = from.fieldKey;
            to.field = from.field;
            to.acrossSeq = from.acrossSeq;
            to.acrossOffset = from.acrossOffset;
            // The row-total group is laid out as the last value, so only its copies carry the
            // row-total flag.
            to.flags = static_cast<int16_t>(kColAcross | kColReplicated | (extra && k == values ? kColRowTotal : 0));
            if (page.acrossCols() > 1) {
                to.minWidth = from.minWidth;
                to.width = std::max(to.width, to.minWidth);
                to.titlePos = from.titlePos;
                to.titleLen = from.titleLen;
                // The pieces stay the first value's: a negative count frees them once.
                const int32_t pieces = std::min<int32_t>(std::abs(from.titleCount), kMaxTitlePieces);
                for (int32_t p = 0; p < pieces; ++p) {
                    to.titleTexts[p] = from.titleTexts[p];
                    to.titleLens[p] = from.titleLens[p];
                }
                to.titleCount = static_cast<int16_t>(-pieces);
            }
        }
    // The row totals that are no ACROSS group of their own follow the last column.
    const int32_t rowTotals = hold.rowTotalColumns() - (extra ? 1 : 0);
    for (int32_t k = 1; k <= rowTotals && next < kMaxColumns; ++k) {
        const int32_t column = hold.dataColumnCount() + k;
        SSCOLUMN& to = *ssColumn(++next);
        to.field = static_cast<int16_t>(column);
        // A total's column number can lie beyond the table of request columns; its field and
        // operator are then left at 0 instead of being read.
        to.fieldKey = column <= HOLDBLK::kMaxColumns ? hold.columnField(column) : 0;
        to.fieldFormat = column <= HOLDBLK::kMaxColumns ? hold.columnOperator(column) : 0;
        to.flags = static_cast<int16_t>(kColAcross | kColReplicated);
    }
    page.setColumns(next);
    // This word counts from 0, so for 7 columns it is 6.
    page.setLastAcrossCol(static_cast<int16_t>(next - 1));
}

void ssAcrossFromFields()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const auto hold = blockOf<HOLDBLK>(ENGSLOTS);
    const int32_t first = page.firstAcross();
    const int32_t registered = std::clamp<int32_t>(page.columns() - first, 0, kMaxColumns - first);
    // The registered records keep the titles of their columns; each rebuilt record takes the
    // title of its column, shared by every further copy.
    std::vector<SSCOLUMN> kept;
    // The records are copied out first because the rebuilding below writes over the same places.
    for (int32_t i = 1; i <= registered; ++i)
        kept.push_back(*ssColumn(first + i));
    std::vector<bool> owned(kept.size(), false);
    const bool extra = hold.rowTotalFlag() != 0;
    const int32_t values = acrossValues();
    const int32_t levelFirst = levelRange(verbLevels()).firstColumn;
    int32_t next = first;
    for (const auto& group : lineGroups())
        for (int32_t k = 1; k <= values; ++k) {
            int16_t offset = 0;
            for (const int16_t i : group) {
                if (next >= kMaxColumns)
                    break;
                SSCOLUMN& to = *ssColumn(++next);
                // The whole record is cleared before it is filled, so nothing of the registered
                // column that stood here is left, its title links in particular. Those survive in
                // kept.
                to = SSCOLUMN{};
                to.field = i;
                to.fieldKey = hold.columnField(i);
                to.fieldFormat = hold.columnOperator(i);
                to.flags = static_cast<int16_t>(kColAcross | (extra && k == values ? kColRowTotal : 0));
                to.acrossSeq = static_cast<int16_t>(i - levelFirst + 1);
                // The offset starts again with each copy of a group, unlike acrossSeq, which
                // follows the verb level.
                to.acrossOffset = ++offset;
                for (size_t r = 0; r < kept.size(); ++r) {
                    const SSCOLUMN& from = kept[r];
                    // Only a record that owns its title is a source. The search stops at the first
                    // one for the column, so the copies of a column share one title.
                    if (from.field != i || from.titleCount <= 0)
                        continue;
                    to.titlePos = from.titlePos;
                    to.titleLen = from.titleLen;
                    to.minWidth = from.minWidth;
                    for (int32_t p = 0; p < std::min<int32_t>(from.titleCount, kMaxTitlePieces); ++p) {
                        to.titleTexts[p] = from.titleTexts[p];
                        to.titleLens[p] = from.titleLens[p];
                    }
                    // The first taker gets the positive count and with it the duty to release the
                    // pieces; later takers get the negative count and only read them. Two positive
                    // counts would lead to a double release.
                    to.titleCount = static_cast<int16_t>(owned[r] ? -from.titleCount : from.titleCount);
                    owned[r] = true;
                    break;
                }
            }
        }
    // Titles of registered records that no rebuilt record took, and records left over.
    for (size_t r = 0; r < kept.size(); ++r)
        if (!owned[r])
            for (int32_t p = 0; p < std::min<int32_t>(kept[r].titleCount, kMaxTitlePieces); ++p)
                ssFreeMemory(kept[r].titleTexts[p]);
    // When fewer records are rebuilt than were registered, those left over are cleared, so they
    // hold no links to pieces that now belong to another record or were released.
    for (int32_t n = next + 1; n <= first + registered; ++n)
        *ssColumn(n) = SSCOLUMN{};
    page.setColumns(next);
    page.setLastAcrossCol(static_cast<int16_t>(next - 1));
}

void ssPhysicalColumns()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // In the other layouts the engine's numbers and the records agree, so there is nothing to
    // translate. The translation must run once: a second pass would map numbers that are already
    // mapped.
    if (!ssHoldLinesPerGroup() || !acrossLevels())
        return;
    const int32_t first = page.firstAcross();
    const int32_t columns = std::min<int32_t>(page.columns(), kMaxColumns);
    const int32_t values = std::max(acrossValues(), 1);
    const int32_t perValue = (columns - first) / values;
    // map[n]: the record of the engine's column n (from 1).
    std::vector<int16_t> map(static_cast<size_t>(columns) + 1, kNoColumn);
    for (int32_t n = 1; n <= columns; ++n) {
        if (n <= first || perValue <= 0) {
            map[static_cast<size_t>(n)] = static_cast<int16_t>(n);
            continue;
        }
        // The engine numbers value after value. With first 2 and 3 columns per value, column 7 is
        // (7 - 3) / 3 = 1, the second value, and (7 - 3) % 3 = 1, its second place.
        const int32_t k = (n - first - 1) / perValue, p = (n - first - 1) % perValue;
        const int16_t record = k < values ? physicalColumn(k, p) : kNoColumn;
        if (record == kNoColumn || record > columns)
            ssTrace("physCol past last column");
        map[static_cast<size_t>(n)] = record > columns ? kNoColumn : record;
    }
    // The lambda receives itself as a parameter so that it can descend into the children; siblings
    // are handled by the loop.
    auto renumber = [&](auto& self, StyleLink link) -> void {
        for (; link != 0; link = styleRecord<SSNODE>(link)->nextSibling) {
            SSNODE& node = *styleRecord<SSNODE>(link);
            int16_t& word = node.selector[kSelColumn];
            // Negative words such as those for column groups, and numbers past the last column,
            // are not in the map and stay as they are.
            if (word >= 1 && word <= 10000 && word <= columns)
                word = map[static_cast<size_t>(word)];
            self(self, node.firstChild);
        }
    };
    renumber(renumber, page.root());
    // The column entries name the same records as the selectors.
    for (int32_t i = 0; i < descCount(); ++i) {
        ColDesc& d = *ssColDesc(i);
        if (d.column >= 0 && d.column < columns) {
            const int16_t record = map[static_cast<size_t>(d.column + 1)];
            // The entry counts from 0 and the map from 1, hence the two shifts by one. An entry
            // whose column has no record becomes -1, as for an unprinted column.
            d.column = static_cast<int16_t>(record > 0 ? record - 1 : -1);
        }
    }
}

int16_t ssSetUpColumns()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    page.setPass(3);
    ssReplicateAcross();
    // The ACROSS copies must exist by now, because the entries are tied to the column records in
    // order and take their row-total flags into account.
    ssBuildColDescs(true);
    if (SSNODE* root = styleRecord<SSNODE>(page.root()); root != nullptr) {
        // Every node takes the attributes it leaves unset from its parent before it is measured.
        ssInheritTree(*root, nullptr);
        // The references are looked up in the ColDesc table just built. Until this is done, the
        // searches by column number in the steps below would not match the nodes meant.
        ssResolveNodeColumns(*root);
    }
    // A result other than 0 is a message number; the set-up stops with it and the remaining steps
    // are not run.
    if (const int16_t result = ssColumnAttributes(); result != 0)
        return result;
    ssLevelHeights();
    ssTitleWidths();
    if (const int16_t result = ssSequenceOrder(); result != 0)
        return result;
    ssAcrossGroups();
    ssPhysicalColumns();
    return 0;
}

int16_t ssEntryOfColumn(int16_t n)
{
    // The descriptions lie in one table: it is looked up once.
    const int32_t count = descCount();
    const ColDesc* table = count > 0 ? ssColDesc(0) : nullptr;
    if (table == nullptr)
        return -1;
    // The table counts records from 0, so column n is looked up as n - 1. An entry without a
    // record holds -1 and cannot match a column from 1 on.
    for (int32_t i = 0; i < count; ++i)
        if (table[i].column == n - 1)
            return static_cast<int16_t>(i);
    return -1;
}

int16_t ssConditionsHold(int16_t item, StyleLink chain)
{
    // The conditions are joined by "and": the first that fails ends the test. An empty chain
    // holds, so an unconditional node applies.
    for (StyleLink l = chain; l != 0; l = styleRecord<SSCONDITION>(l)->next)
        if (!conditionHolds(*styleRecord<SSCONDITION>(l), item))
            return 0;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Style application.

namespace {

void sortByPosition()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const int32_t columns = std::min<int32_t>(page.columns(), kMaxColumns);
    int16_t pairs[kMaxColumns][2];
    for (int32_t n = 1; n <= columns; ++n) {
        // Each pair holds the x and the column number, so that the number travels with its
        // position through the sort.
        pairs[n - 1][0] = ssColumn(n)->x;
        pairs[n - 1][1] = static_cast<int16_t>(n);
    }
    ssSortPairs(columns, pairs, 2);
    // The order table may still be the column table itself. It then gets a block of its own, since
    // writing the sorted links into the shared one would destroy the column numbering read below.
    if (page.order() == page.cols() || page.order() == 0) {
        const StyleLink order = ssGetMemory(static_cast<int32_t>(sizeof(StyleLink) * kMaxColumns));
        if (order == 0)
            return;
        page.setOrder(order);
    }
    auto* links = reinterpret_cast<StyleLink*>(ssBytes(page.order(), sizeof(StyleLink) * kMaxColumns));
    const auto* cols = reinterpret_cast<const StyleLink*>(ssBytes(page.cols(), sizeof(StyleLink) * kMaxColumns));
    for (int32_t i = 0; i < columns; ++i) {
        links[i] = cols[pairs[i][1] - 1];
        // The column also learns its place from the left, from 0. With x values of 300, 0 and 150
        // the columns 1, 2 and 3 get the places 2, 0 and 1.
        ssColumn(pairs[i][1])->displayIndex = static_cast<int16_t>(i);
    }
}

void sequentialPositions()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const int32_t columns = std::min<int32_t>(page.columns(), kMaxColumns);
    int32_t x = 0;
    bool positioned = false;
    int16_t previousGap = 0;
    for (int16_t n = 1; n <= columns; ++n) {
        SSCOLUMN& c = *ssColumn(n);
        // The line groups stand below one another, so each starts again at the left edge.
        if ((c.flags & kColGroupStart) != 0)
            x = 0;
        const int16_t p = requestPosition(c);
        if (p > 0) {
            SSNODE* node = findNode(1, n);
            if (p < kRelativeInPosition) {
                // The first three positions count as the left edge: a request position of 13
                // becomes the width of 10 letters W, and one below 3 becomes 0. The column is also
                // marked absolute, so the found place is kept in its record.
                x = measure(std::string(static_cast<size_t>(std::max<int16_t>(p, 3) - 3), 'W'), node, 4);
                c.flags = static_cast<int16_t>(c.flags | kColAbsolute);
                c.position = static_cast<int16_t>(x);
            } else {
                // A relative position counts from the end of the previous column, so the gap
                // already added is taken off again: 2050 places the column 2 letters W behind it.
                // The result does not go left of 0.
                x = std::max(0, x - previousGap +
                                    measure(std::string(static_cast<size_t>(p - kRelativeInPosition), 'W'), node, 4));
            }
            positioned = true;
            page.setReordered(1);
        }
        c.x = static_cast<int16_t>(x);
        x += c.width + c.rightGap;
        previousGap = c.rightGap;
    }
    // Columns in request order already lie from left to right; the sort is needed only after a
    // position moved one.
    if (positioned)
        sortByPosition();
}

void positionedColumns()
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    int32_t x = 0;
    for (int16_t n = 1; n <= std::min<int32_t>(page.columns(), kMaxColumns); ++n) {
        SSCOLUMN& c = *ssColumn(n);
        // Columns without a position follow the one before them, so an absolute column also
        // carries along those behind it.
        if ((c.flags & kColAbsolute) != 0)
            x = c.position;
        if ((c.flags & kColRelative) != 0) {
            // The offset is added to the running x and the flag changed to absolute, so with x at
            // 200 an offset of 20 becomes the position 220. Left relative, it would be added again
            // on another pass.
            c.position = static_cast<int16_t>(x + c.position);
            c.flags = static_cast<int16_t>((c.flags & ~kColRelative) | kColAbsolute);
            x = c.position;
        }
        c.x = static_cast<int16_t>(x);
        x += c.leftGap + c.width + c.rightGap;
    }
    sortByPosition();
}

void squeezeWidths()
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const auto fields = blockOf<FLDTAB>(ENGSLOTS);
    for (int16_t n = 1; n <= std::min<int32_t>(page.columns(), kMaxColumns); ++n) {
        SSCOLUMN& c = *ssColumn(n);
        if ((c.flags & kColSqueeze) == 0)
            continue;
        // A squeezed column has to hold the number and its sign, whose widths are kept separately.
        c.width = std::max<int16_t>(c.width, static_cast<int16_t>(c.numberWidth + c.signWidth));
        const std::string_view format = fields.field(c.fieldKey).formatText();
        // A format with the letter N gets room for a dollar sign in the column's own font, in the
        // number width as well as in the column.
        if (format.find('N') != std::string_view::npos) {
            const int16_t dollar = measure("$", findNode(1, n), 1);
            c.width = static_cast<int16_t>(c.width + dollar);
            c.numberWidth = static_cast<int16_t>(c.numberWidth + dollar);
        }
    }
}

bool sheetPositions()
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // Reordered can also be set by the position step itself, so the flags of the columns tell
    // whether there is a position to apply.
    for (int16_t n = 1; n <= std::min<int32_t>(page.columns(), kMaxColumns); ++n)
        if ((ssColumn(n)->flags & (kColAbsolute | kColRelative)) != 0)
            return true;
    return false;
}

void nodeColumnPositions(SSNODE& node)
{
    if ((node.marks & kMarkAtColumn) != 0) {
        const int16_t n = ssColumnFromDesc(node.column);
        if (const SSCOLUMN* c = ssColumn(n); c != nullptr) {
            // The column's x becomes the node's own position. The column selector is then opened,
            // because the node only borrowed the column's place and is not meant to be limited to
            // it.
            node.position = c->x;
            node.selector[kSelColumn] = kAny;
        }
    }
    for (StyleLink l = node.firstChild; l != 0; l = styleRecord<SSNODE>(l)->nextSibling)
        nodeColumnPositions(*styleRecord<SSNODE>(l));
}

// The widest ACROSS value: as many "W" as each level field's display length in its
// ACROSSVALUE node.
void acrossValueWidth()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const auto acr = blockOf<ACRBLK>(ENGSLOTS);
    const SSSHEET* sheet = pageSheet();
    int16_t widest = 0;
    for (int32_t i = 1; sheet != nullptr && i <= std::min<int32_t>(acr.acrossLevels(), ACRBLK::kMaxLevels); ++i) {
        SSNODE query;
        _SSDEFAULTSELECTORS(&query);
        query.selector[kSelType] = kAcrossValue;
        query.selector[kSelAcross] = static_cast<int16_t>(i);
        SSNODE* node = ssFindNodeFrom(query, page.root(), *sheet);
        const int16_t length = blockOf<FLDTAB>(ENGSLOTS).field(acr.levelField(i)).displayLength();
        // A letter W stands for each character, as a wide letter, so the estimate is made from the
        // field's display length before the values are known.
        widest =
            std::max(widest, measure(std::string(static_cast<size_t>(std::max<int16_t>(length, 0)), 'W'), node, 4));
    }
    page.setAcrossTitleWidth(widest);
}

constexpr int16_t kLineTitleGap = 18;
constexpr int16_t kGroupTitleGap = 12;

// HOLD lines per group with one column per ACROSS value: every value column as wide as the
// widest of them and the ACROSS value; the title area before each line's first column.
void lineTitlesOneColumn()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const int32_t columns = std::min<int32_t>(page.columns(), kMaxColumns);
    page.setAcrossGap(kLineTitleGap);
    int16_t sub = 0, wide = 0;
    for (int32_t n = page.firstAcross() + 1; n <= columns; ++n) {
        sub = std::max(sub, ssColumn(n)->subWidth);
        wide = std::max(wide, ssColumn(n)->width);
    }
    // One common width is used, so a value column stands exactly below its ACROSS title in each
    // line.
    const auto span = std::max<int16_t>(wide, page.acrossTitleWidth());
    page.setAcrossTitleSpan(span);
    int32_t record = page.firstAcross();
    for (const auto& group : lineGroups())
        for (int32_t k = 0; k < acrossValues(); ++k)
            for (size_t p = 0; p < group.size() && record < columns; ++p) {
                SSCOLUMN& c = *ssColumn(++record);
                const bool lead = k == 0 && p == 0;
                c.subWidth = lead ? sub : 0;
                // With titles 40 wide, columns 60 and an ACROSS value of 72, the span is 72. The
                // first column of each line is 72 + 40 + 18 = 130 wide and the others 72.
                c.width = static_cast<int16_t>(lead ? span + sub + kLineTitleGap : span);
            }
    page.setAcrossHeadHeight(static_cast<int16_t>(sub + kLineTitleGap));
}

// HOLD lines per group with ACROSS levels and several columns per value: the copies of a
// place of a line group equally wide with their title area; every copy as wide as the widest
// group or the ACROSS value.
void lineTitlesSeveralColumns()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const int32_t columns = std::min<int32_t>(page.columns(), kMaxColumns);
    const int32_t values = acrossValues();
    page.setAcrossGap(kGroupTitleGap);
    struct Copy {
        int32_t first, size;
    };
    std::vector<Copy> copies;
    int32_t record = page.firstAcross();
    for (const auto& group : lineGroups()) {
        const auto size = static_cast<int32_t>(group.size());
        // A group whose copies do not fit in the remaining records ends the work, so the loops
        // below read no record past the last column.
        if (record + size * values > columns)
            break;
        for (int32_t p = 0; p < size; ++p) {
            int16_t sub = 0, wide = 0;
            for (int32_t k = 0; k < values; ++k) {
                const SSCOLUMN& c = *ssColumn(record + k * size + p + 1);
                sub = std::max(sub, c.subWidth);
                wide = std::max(wide, c.width);
            }
            for (int32_t k = 0; k < values; ++k) {
                SSCOLUMN& c = *ssColumn(record + k * size + p + 1);
                c.subWidth = sub;
                // The same place gets the same width in every copy: a title of 30 and a widest
                // column of 50 make 12 + 30 + 50 = 92.
                c.width = static_cast<int16_t>(kGroupTitleGap + sub + wide);
            }
        }
        for (int32_t k = 0; k < values; ++k)
            copies.push_back({record + k * size, size});
        record += size * values;
    }
    auto copyWidth = [](const Copy& c) {
        int32_t w = 0;
        for (int32_t p = 1; p <= c.size; ++p) {
            const SSCOLUMN& col = *ssColumn(c.first + p);
            // The gap after the last column lies between two copies and is not part of the width.
            w += col.leftGap + col.width + (p < c.size ? col.rightGap : 0);
        }
        return w;
    };
    int32_t widest = 0;
    for (const Copy& c : copies)
        widest = std::max(widest, copyWidth(c));
    const int32_t titleWidth = page.acrossTitleWidth();
    page.setExtraWidth(static_cast<int16_t>(widest < titleWidth ? titleWidth - widest : 0));
    const int32_t span = std::max(widest, titleWidth);
    page.setAcrossTitleSpan(static_cast<int16_t>(span));
    for (const Copy& c : copies) {
        SSCOLUMN& last = *ssColumn(c.first + c.size);
        // The missing width goes into the gap after the copy's last column, so the next copy
        // begins at the same distance in every line. A copy of 180 under a span of 200 gets 20
        // more.
        last.rightGap = static_cast<int16_t>(last.rightGap + span - copyWidth(c));
    }
}

// HOLD lines per group without ACROSS: the repeated columns equally wide, with their titles
// beside them.
void lineTitlesWithoutAcross()
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const int32_t columns = std::min<int32_t>(page.columns(), kMaxColumns);
    if (page.groupStart() <= 0)
        return;
    int16_t sub = 0, wide = 0;
    for (int32_t n = page.groupStart(); n <= columns; ++n) {
        sub = std::max(sub, ssColumn(n)->subWidth);
        wide = std::max(wide, ssColumn(n)->width);
    }
    for (int32_t n = page.groupStart(); n <= columns; ++n) {
        SSCOLUMN& c = *ssColumn(n);
        c.subWidth = sub;
        c.width = wide;
        // The gap is added only when there is a title to set beside the column; without one the
        // columns are simply as wide as the widest.
        if (c.subWidth > 0)
            c.width = static_cast<int16_t>(c.width + c.subWidth + kGroupTitleGap);
    }
}

// The ACROSS value groups: the columns at the same place in every group equally wide, and each
// group at least as wide as the widest ACROSS value over it.
void acrossTitles()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    if (ssHoldLinesPerGroup()) {
        // The one-column layout applies when no line group has more than one printed column, which
        // ssAcrossGroups recorded in oneAcrossCol.
        if (!acrossLevels())
            lineTitlesWithoutAcross();
        else if (page.oneAcrossCol() != 0)
            lineTitlesOneColumn();
        else
            lineTitlesSeveralColumns();
        return;
    }
    if (!acrossLevels())
        return;
    const int32_t first = page.firstAcross();
    const int32_t values = acrossValues();
    const int32_t perValue = (std::min<int32_t>(page.columns(), kMaxColumns) - first) / std::max(values, 1);
    if (perValue <= 0)
        return;
    int32_t groupWidth = 0;
    for (int32_t off = 0; off < perValue; ++off) {
        int16_t widest = 0;
        // The widest column at a place is found over the ACROSS values before any width is
        // changed. With widths of 50, 70 and 60 at the first place, the three all become 70.
        for (int32_t k = 0; k < values; ++k)
            widest = std::max(widest, ssColumn(first + k * perValue + off + 1)->width);
        for (int32_t k = 0; k < values; ++k)
            ssColumn(first + k * perValue + off + 1)->width = widest;
        // One copy is enough for the sum of the widths, as they are now equal in the others; its
        // gaps stand for theirs.
        const SSCOLUMN& c = *ssColumn(first + off + 1);
        groupWidth += c.leftGap + widest + (off + 1 < perValue ? c.rightGap : 0);
    }
    const int32_t titleWidth = page.acrossTitleWidth();
    // A group of 180 under an ACROSS value of 200 gets 20 more after its last column, in every
    // copy, and the title spans 200. The columns themselves keep their widths.
    if (groupWidth < titleWidth) {
        page.setExtraWidth(static_cast<int16_t>(titleWidth - groupWidth));
        for (int32_t k = 0; k < values; ++k) {
            SSCOLUMN& last = *ssColumn(first + (k + 1) * perValue);
            last.rightGap = static_cast<int16_t>(last.rightGap + titleWidth - groupWidth);
        }
        page.setAcrossTitleSpan(static_cast<int16_t>(titleWidth));
    } else {
        page.setExtraWidth(0);
        page.setAcrossTitleSpan(static_cast<int16_t>(groupWidth));
    }
}

}  // namespace

int16_t ssApplyStyles()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // With squeezing the ACROSS value width is not estimated here and the page keeps the one it
    // has.
    if (page.squeeze() != 0)
        squeezeWidths();
    else if (acrossLevels())
        acrossValueWidth();
    ssColumnWidths();
    // The ACROSS groups are evened out after the single widths are known and before positions are
    // given, since each x adds up the widths in front of it.
    acrossTitles();
    // Without positions from the sheet the columns follow the request. When reordered is set but
    // no column has a position, neither step runs and the x values are left alone.
    if (page.reordered() == 0)
        sequentialPositions();
    else if (sheetPositions())
        positionedColumns();
    if (const int16_t result = ssPanels(); result != 0)
        return result;
    if (page.pageSize() == kScreenPageSize && ssPanel(0) != nullptr)
        page.setPageWidth(ssPanel(0)->width);
    // Nodes placed at a column read its x, so they are resolved only after the columns have been
    // positioned.
    if (SSNODE* root = styleRecord<SSNODE>(page.root()); root != nullptr)
        nodeColumnPositions(*root);
    for (int16_t n = 1; n <= std::min<int32_t>(page.columns(), kMaxColumns); ++n)
        ssColumn(n)->lastNode = ssColumn(n)->prevNode = 0;
    return 0;
}

}  // namespace zolva::engine::style
