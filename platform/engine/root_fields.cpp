// The root run time's field and segment services over FLDTAB and SEGTAB, the texts of the file
// description kept beside them, and the format size and value display services FSIZE and ZVV.
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"

#include "engine/blocks/block_view.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/segtab.h"
#include "platform/engine/root_messages.h"
#include "platform/schema/master_format.h"
#include "platform/win/names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zolva::engine {

namespace {

using win::equalsNoCase;

// rtDefineField cuts a new field's name to this many characters before it stores it in upper case.
constexpr int32_t kNameLength = 12;

// The description texts of the current file, by field and by segment number.
struct FileTexts {
    // Both lists are indexed by the field or segment number itself, so entry 0 stays unused and a
    // list that reaches number n has at least n + 1 entries.
    std::vector<FieldTexts> fields;
    std::vector<std::string> segments;
};

// One set of texts serves the whole process and is built on the first call. The references and
// views that the functions below hand out point into it, so a later set or clear may leave them
// dangling.
FileTexts& fileTexts()
{
    static FileTexts texts;
    return texts;
}

std::string_view dropTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string_view trimBlanksOnly(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return dropTrailingBlanks(text);
}

bool beginsNoCase(std::string_view text, std::string_view start)
{
    // The length test comes first, so the cut text and start have equal length when they are
    // compared. An empty start matches every text.
    return start.size() <= text.size() && equalsNoCase(text.substr(0, start.size()), start);
}

FLDTAB fieldTable()
{
    return engineBlock<FLDTAB>();
}

// FLDTAB +0 within the table's bounds.
int32_t fieldCount()
{
    return std::clamp(fieldTable().fieldCount(), 0, FLDTAB::kMaxFields);
}

// The last field the master describes: the data-source fields and the DEFINE fields after them.
int32_t describedCount()
{
    const FLDTAB table = fieldTable();
    // Negative counts are taken as 0 and the sum is made in 64 bits, since two large int32 counts
    // could overflow. The cut to fieldCount() keeps the answer inside the table: 40 source fields
    // and 5 DEFINE fields under a field count of 43 give 43.
    const int64_t described =
        static_cast<int64_t>(std::max(table.sourceFieldCount(), 0)) + std::max(table.virtualFieldCount(), 0);
    return static_cast<int32_t>(std::min<int64_t>(described, fieldCount()));
}

std::string_view storedName(int32_t field)
{
    return dropTrailingBlanks(fieldTable().field(field).name());
}

bool nameIs(int32_t field, std::string_view name)
{
    return equalsNoCase(storedName(field), name);
}

const std::string& aliasOf(int32_t field)
{
    // An empty string with static lifetime lets the function return a reference for a field
    // without a usable alias. The alias of a record type field is withheld in the same way, so
    // that it cannot match a word in a look-up.
    static const std::string none;
    const FieldTexts& texts = fieldTexts(field);
    return texts.recordType ? none : texts.alias;
}

// The one field among candidates (in field order) that the word names by a prefix of its name
// or alias: several fields of one name count as that name's first field; two names refuse.
template <class NameOf>
int32_t uniquePrefix(const std::vector<int32_t>& candidates, std::string_view word, NameOf nameOf)
{
    // The answer is 0 for no match, -1 for an ambiguous word and otherwise a field number. The
    // word SAL gives -1 when both SALARY and SALES are candidates, but the first SALARY when that
    // name merely occurs twice.
    int32_t found = 0;
    for (int32_t field : candidates) {
        // A name no longer than the word is passed over: equality is the business of the exact
        // steps in resolveAmong, and this test also drops the empty aliases.
        const std::string_view name = nameOf(field);
        if (name.size() <= word.size() || !beginsNoCase(name, word))
            continue;
        if (found == 0)
            found = field;
        else if (!equalsNoCase(nameOf(found), name))
            return -1;
    }
    return found;
}

// Resolves a word among candidates by exact name, exact alias, name prefix, alias prefix.
int32_t resolveAmong(const std::vector<int32_t>& candidates, std::string_view word, bool exactNameDone)
{
    if (!exactNameDone) {
        for (int32_t field : candidates)
            if (nameIs(field, word))
                return field;
    }
    // An empty alias is skipped, so a field without one cannot match an empty word.
    for (int32_t field : candidates)
        if (!aliasOf(field).empty() && equalsNoCase(aliasOf(field), word))
            return field;
    // A result of -1 also ends the search here, so a word that is ambiguous as a name prefix is
    // refused rather than settled by an alias prefix.
    if (const int32_t byName = uniquePrefix(candidates, word, storedName); byName != 0)
        return byName;
    return uniquePrefix(candidates, word, [](int32_t field) { return std::string_view(aliasOf(field)); });
}

// The field reference token: a NUL, then digits (those of 100000 + f after its leading 1).
int32_t tokenField(std::string_view word)
{
    // The answer -1 means that the word is not a token and other readings may be tried; 0 means a
    // token whose number is not a usable field. After the NUL, the digits 00012 give 12.
    if (word.size() < 2 || word.front() != '\0')
        return -1;
    int64_t number = 0;
    for (char c : word.substr(1)) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
        // Leaving as soon as the number passes the table's limit keeps a long run of digits from
        // overflowing; the characters after that point are not looked at.
        if (number > FLDTAB::kMaxFields)
            return 0;
    }
    return static_cast<int32_t>(number);
}

int32_t writeText(std::string_view text, std::span<char> out)
{
    // The text is cut to the room in out and the answer is the count written. No NUL is added and
    // the rest of out is left as it was.
    const size_t n = std::min(text.size(), out.size());
    std::copy_n(text.begin(), n, out.begin());
    return static_cast<int32_t>(n);
}

bool isField(int32_t field)
{
    return field >= 1 && field <= fieldCount();
}

void failRequest(int32_t message, std::string_view insert)
{
    // The error byte marks the request as failed besides the message. The callers here then answer
    // 0 in place of a field number.
    engineBlock<REQSTS>().setErrorByte(1);
    rtMessage(message, insert);
}

}  // namespace

// ---- The description texts ----

void clearFileTexts()
{
    fileTexts().fields.clear();
    fileTexts().segments.clear();
}

void setFieldTexts(int32_t field, FieldTexts texts)
{
    // The number is checked before the list grows, so a wild field number is dropped instead of
    // forcing a huge allocation.
    if (field < 1 || field > FLDTAB::kMaxFields)
        return;
    auto& fields = fileTexts().fields;
    // The list must reach the index equal to the field number: storing field 5 in an empty list
    // makes 6 entries, and those in between hold empty texts.
    if (fields.size() <= static_cast<size_t>(field))
        fields.resize(static_cast<size_t>(field) + 1);
    fields[static_cast<size_t>(field)] = std::move(texts);
}

const FieldTexts& fieldTexts(int32_t field)
{
    // A number without texts answers this shared empty entry, so callers can read its members
    // without a test. A reference into the list itself lasts until the list is next grown or
    // cleared.
    static const FieldTexts none;
    const auto& fields = fileTexts().fields;
    if (field < 1 || static_cast<size_t>(field) >= fields.size())
        return none;
    return fields[static_cast<size_t>(field)];
}

void setSegmentName(int32_t segment, std::string_view name)
{
    if (segment < 1 || segment > SEGTAB::kMaxSegments)
        return;
    auto& segments = fileTexts().segments;
    if (segments.size() <= static_cast<size_t>(segment))
        segments.resize(static_cast<size_t>(segment) + 1);
    segments[static_cast<size_t>(segment)] = win::upperCopy(name);
}

std::string_view segmentName(int32_t segment)
{
    const auto& segments = fileTexts().segments;
    if (segment < 1 || static_cast<size_t>(segment) >= segments.size())
        return {};
    return segments[static_cast<size_t>(segment)];
}

std::string_view fieldDefineExpression(int32_t field)
{
    return fieldTexts(field).expression;
}

// ---- Entries ----

bool fieldFlag(int32_t field, int32_t bit)
{
    // The flags sit in the two bytes at offset 28 of the entry. setFieldFlag must name the same
    // span, or a flag set there would not be seen here.
    return testBit(fieldTable().field(field).bytes(28, 2), bit);
}

void setFieldFlag(int32_t field, int32_t bit, bool on)
{
    changeBit(fieldTable().field(field).bytes(28, 2), bit, on);
}

void setFieldFormat(int32_t field, std::string_view format, const ParsedFormat& parsed)
{
    FLDTAB::Field entry = fieldTable().field(field);
    // The stored format text is cut to 8 characters, while the type, lengths and date code come
    // from parsed. The caller must therefore pass the parse of this same format and have checked
    // that it is valid.
    entry.setFormatText(win::upperCopy(format.substr(0, std::min<size_t>(format.size(), 8))));
    entry.setDataType(parsed.type);
    entry.setInternalLength(parsed.internalLength);
    entry.setInternalUnits(static_cast<int16_t>(internalWords(parsed.internalLength)));
    entry.setDisplayLength(parsed.displayLength);
    entry.setDateFormatCode(parsed.isDate() ? static_cast<uint8_t>(parsed.dateCode()) : 0);
    // Both date flags are written in either case, on or off, so giving a former date field a plain
    // format also clears its date marks.
    setFieldFlag(field, kFlagDateDisplay, parsed.isDate());
    setFieldFlag(field, kFlagIntegerDate, parsed.isDate() && parsed.type == kTypeInteger);
}

int32_t valueSlotBytes(const ParsedFormat& parsed)
{
    // A slot is counted in 4-byte words, the unit that setFieldFormat stores in the entry and
    // freeValueOffset multiplies back to bytes.
    return 4 * internalWords(parsed.internalLength);
}

int32_t freeValueOffset(int32_t last)
{
    const FLDTAB table = fieldTable();
    // The answer is the highest end of the slots in use, so the fields need not be in offset order
    // and gaps are not filled. With one field 8 bytes into the area and 2 units long, the next
    // free offset is 16 bytes into it.
    int32_t next = FORVAL::kRecordValueArea;
    last = std::min(last, FLDTAB::kMaxFields);
    for (int32_t f = 1; f <= last; ++f) {
        const FLDTAB::Field entry = table.field(f);
        const int32_t offset = entry.valueOffset();
        // Offsets below the value area belong to fields without a slot in it and do not move the
        // end.
        if (offset >= FORVAL::kRecordValueArea)
            next = std::max(next, offset + 4 * std::max<int32_t>(entry.internalUnits(), 0));
    }
    return next;
}

// ---- Look-ups ----

namespace {

// A DEFINE field named again by a later DEFINE (DEFINE FILE over a master DEFINE, or ADD over an
// earlier DEFINE FILE field) is meant in its latest definition, as the DEFINE expressions
// themselves take it; data fields and the request's own internal fields keep the first match.
int32_t latestDefinition(int32_t first, std::string_view word)
{
    const int32_t source = std::max(fieldTable().sourceFieldCount(), 0);
    const int32_t described = describedCount();
    // With 10 source fields and 3 DEFINE fields, a name first found at 11 and again at 13 answers
    // 13. A name first found at 4 keeps 4, even if a DEFINE repeats it.
    if (first <= source || first > described)
        return first;
    for (int32_t f = described; f > first; --f)
        if (nameIs(f, word))
            return f;
    return first;
}

}  // namespace

int32_t rtFieldLookup(std::string_view text, int32_t position, int32_t /*mode*/)
{
    // The position counts from 1, and a lower one is taken as 1. The word is all the text from
    // there to the end with its outer blanks removed, not just the part up to the next blank.
    const size_t from = static_cast<size_t>(std::max(position, 1) - 1);
    if (from >= text.size())
        return 0;
    const std::string_view word = trimBlanksOnly(text.substr(from));
    if (word.empty())
        return 0;

    const int32_t count = fieldCount();
    // Exact names are sought over the whole table, including the internal fields behind the
    // described ones. The later steps for aliases and prefixes see described fields alone, so an
    // internal field cannot make a user's abbreviation ambiguous.
    for (int32_t f = 1; f <= count; ++f)
        if (nameIs(f, word))
            return latestDefinition(f, word);

    // Once the word has the token's form the answer is final: a number outside the table gives 0
    // and is not tried as an alias or prefix.
    if (const int32_t token = tokenField(word); token >= 0)
        return isField(token) ? token : 0;

    const int32_t described = describedCount();
    // The word is split at its first dot. If the part before it is no segment name, the whole
    // word, dot included, goes on to the unqualified search below.
    if (const size_t dot = word.find('.'); dot != std::string_view::npos && dot > 0) {
        if (const int32_t segment = rtSegmentFind(word.substr(0, dot)); segment > 0) {
            std::vector<int32_t> own;
            for (int32_t f = 1; f <= described; ++f)
                if (fieldTable().field(f).segment() == segment)
                    own.push_back(f);
            // A known segment settles where to look, so a miss does not fall back to other
            // segments. Exact names must be tried here because the loop above compared the word
            // with its qualifier, not the part after the dot.
            return resolveAmong(own, word.substr(dot + 1), false);
        }
    }

    std::vector<int32_t> all(static_cast<size_t>(described));
    for (int32_t f = 1; f <= described; ++f)
        all[static_cast<size_t>(f - 1)] = f;
    return resolveAmong(all, word, true);
}

int32_t rtFieldFind(std::string_view name, int32_t from)
{
    const std::string_view wanted = dropTrailingBlanks(name);
    const int32_t count = fieldCount();
    // The search starts after from, so passing 0 finds the first match and passing the previous
    // answer steps through further fields of the same name.
    for (int32_t f = std::max(from, 0) + 1; f <= count; ++f)
        if (nameIs(f, wanted))
            return f;
    return 0;
}

int32_t rtFieldByName(std::string_view name, int32_t first, int32_t last)
{
    const std::string_view wanted = dropTrailingBlanks(name);
    const int32_t low = std::max(first, 1);
    // The range is walked downward, so of several fields with this name the highest within first
    // to last is answered, unlike rtFieldFind, which takes the lowest. Both ends are included and
    // are cut to the table.
    for (int32_t f = std::min(last, fieldCount()); f >= low; --f)
        if (nameIs(f, wanted))
            return f;
    return 0;
}

int32_t rtSegmentFind(std::string_view name)
{
    const std::string_view wanted = trimBlanksOnly(name);
    // A segment whose name was not set reads as an empty name, so an empty wanted name would match
    // it; it answers 0 instead.
    if (wanted.empty())
        return 0;
    const int32_t count = std::clamp(engineBlock<SEGTAB>().segmentCount(), 0, SEGTAB::kMaxSegments);
    for (int32_t s = 1; s <= count; ++s)
        if (equalsNoCase(segmentName(s), wanted))
            return s;
    return 0;
}

// ---- Internal fields ----

int32_t rtDefineField(std::string_view name, std::string_view format, int32_t segment, int32_t kind)
{
    // The format and the room are both checked before the table is written, so a refused
    // definition leaves the table as it was and answers 0.
    const ParsedFormat parsed = rtParseFormat(format);
    if (!parsed.valid()) {
        failRequest(msg::kFormatNotRecognized, trimBlanksOnly(format));
        return 0;
    }
    FLDTAB table = fieldTable();
    const int32_t field = fieldCount() + 1;
    const int32_t offset = freeValueOffset(field - 1);
    // The new slot may end exactly at kRecordValueEnd but not beyond it. Running out of entries
    // and running out of value space give the same message.
    if (field > FLDTAB::kMaxFields || offset + valueSlotBytes(parsed) > kRecordValueEnd) {
        failRequest(msg::kNoWorkSpace, dropTrailingBlanks(name));
        return 0;
    }
    FLDTAB::Field entry = table.field(field);
    // The entry is cleared first because it may still hold values of a field that had this number
    // before; the setters below fill just part of it.
    entry.zeroBytes(FLDTAB::Field::kLow, FLDTAB::Field::kHigh - FLDTAB::Field::kLow);
    entry.setName(win::upperCopy(name.substr(0, std::min<size_t>(name.size(), kNameLength))));
    // The new field starts with its own number as its present bit; rtDefineCount later replaces
    // this with that of the counted field.
    entry.setPresentBit(field);
    setFieldFormat(field, format, parsed);
    entry.setSegment(static_cast<int16_t>(segment));
    entry.setValueOffset(static_cast<int16_t>(offset));
    entry.setKind(static_cast<uint8_t>(kind));
    // Texts left under this number would otherwise give the new field a foreign alias, title or
    // expression.
    setFieldTexts(field, {});
    // The count is raised last, when the entry is complete. Until then isField refuses the number,
    // so a title can be set only after this call has returned.
    table.setFieldCount(field);
    return field;
}

int32_t rtDefineCount(int32_t countedField)
{
    return rtDefineCount(countedField, "I5");
}

int32_t rtDefineCount(int32_t countedField, std::string_view format)
{
    if (!isField(countedField))
        return 0;
    const FLDTAB table = fieldTable();
    const FLDTAB::Field counted = table.field(countedField);
    // The counter takes the name and segment of the field it counts. It is added at the end of the
    // table, so an exact look-up from the front still meets the counted field first.
    const int32_t field = rtDefineField(counted.name(), format, counted.segment(), 1);
    if (field == 0)
        return 0;
    // A count is an int32 whatever numeric FORMAT shows it (CNT.N/I11, CNT.N/P9): the type is
    // its value's, the FORMAT only edits it.
    if (FLDTAB::Field entry = table.field(field); entry.dataType() >= kTypeSingle && entry.dataType() <= kTypePacked) {
        // The range test relies on the type codes from kTypeSingle to kTypePacked being
        // consecutive. With the units set to 1, freeValueOffset counts 4 bytes for this field, so
        // the next defined field may start right after the integer.
        entry.setDataType(static_cast<int16_t>(kTypeInteger));
        entry.setInternalLength(4);
        entry.setInternalUnits(1);
    }
    // The count takes the counted field's present bit and value-list head along.
    const auto from = counted.bytes(-4, 12);
    const auto to = table.field(field).bytes(-4, 12);
    // This must follow rtDefineField, which clears the entry and gives it a present bit of its
    // own; an earlier copy would be lost.
    std::copy(from.begin(), from.end(), to.begin());
    return field;
}

// ---- Names and titles ----

int32_t rtFieldName(int32_t field, std::span<char> out)
{
    // A number that is no field is written as its digits, so a message built from it still shows
    // what was asked for.
    if (!isField(field))
        return writeText(std::to_string(field), out);
    return writeText(storedName(field), out);
}

int32_t rtFieldName2(int32_t field, std::span<char> out)
{
    if (!isField(field))
        return writeText(std::to_string(field), out);
    const std::string_view segment = segmentName(fieldTable().field(field).segment());
    // Without a segment name the plain field name is given, with no leading dot.
    if (segment.empty())
        return writeText(storedName(field), out);
    std::string qualified(segment);
    qualified += '.';
    qualified += storedName(field);
    return writeText(qualified, out);
}

int32_t rtFieldNameEnd(int32_t field, std::span<char> out)
{
    if (!isField(field))
        return writeText(std::to_string(field), out);
    // The stored alias is written as it is, also for a record type field, whose alias the look-ups
    // ignore.
    return writeText(fieldTexts(field).alias, out);
}

void setFieldTitle(int32_t field, std::string_view title)
{
    if (!isField(field))
        return;
    // The whole entry is copied, changed and stored again, so the field's alias and expression
    // survive a new title.
    FieldTexts texts = fieldTexts(field);
    texts.title = std::string(title);
    setFieldTexts(field, std::move(texts));
}

int32_t rtFieldTitle(int32_t field, std::span<char> out)
{
    if (!isField(field))
        return 0;
    return writeText(fieldTexts(field).title, out);
}

// ---- Dates ----

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // The year is taken to start in March, which puts the leap day at its end; January and
    // February therefore count to the year before. For 1900-12-31 the era is 4, the year of era
    // 300 and the day of year 305, which gives -25203.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to land in the era
    // below.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // From March on, five months in a row have 153 days together, and this integer formula yields
    // the days before each month without a table: 0 for March, 275 for December.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(int64_t z)
{
    // The shift moves day 0 to 0000-03-01, the start of an era. For 1970-01-01 it gives era 4, day
    // of era 135080, year of era 369 and day of year 306, which is month index 10, day 1.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The leap days are taken out before dividing by 365; otherwise the last days of a long cycle
    // would fall into the following year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    return {static_cast<int32_t>(era * 400 + yoe + (m <= 2)), static_cast<int32_t>(m), static_cast<int32_t>(d)};
}

// Day 0 of the engine's count.
const int64_t kDayCountBase = daysFromCivil(1900, 12, 31);

}  // namespace

CivilDate civilFromDayCount(int32_t days)
{
    // Day 0 is 1900-12-31, so day 1 is 1901-01-01. The sum is made in 64 bits and does not
    // overflow at the ends of the int32 range.
    return civilFromDays(kDayCountBase + days);
}

int32_t dayCountFromCivil(CivilDate date)
{
    // The date is not checked: a day past the month's end runs on into the next month, so 31
    // February 1901 counts as 3 March 1901.
    return static_cast<int32_t>(daysFromCivil(date.year, date.month, date.day) - kDayCountBase);
}

// ---- Value display ----

namespace {

// The components of a date order (YYMD: YY, M, D) with their digit counts.
struct DateOrder {
    std::vector<std::string> components;
    int32_t digits = 0;
};

DateOrder dateOrderOf(std::string_view letters)
{
    DateOrder order;
    for (size_t i = 0; i < letters.size();) {
        size_t n = 1;
        // Two Y letters in a row form one four-digit year; a single Y is a two-digit one. YYMD
        // thus gives three components and 8 digits, MDY three and 6.
        if (letters[i] == 'Y' && i + 1 < letters.size() && letters[i + 1] == 'Y')
            n = 2;
        order.components.emplace_back(letters.substr(i, n));
        order.digits += order.components.back() == "YY" ? 4 : 2;
        i += n;
    }
    return order;
}

// A format of date letters alone (YYMD, MDY), checked by the master file's USAGE grammar.
bool isDateLetters(std::string_view text, DateOrder& order)
{
    // The empty text is refused on its own because all_of holds for an empty range.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c == 'Y' || c == 'M' || c == 'D'; }))
        return false;
    order = dateOrderOf(text);
    // The grammar takes date letters after an integer format, so YYMD is checked as I8YYMD, with
    // the digit count taken from the letters.
    const std::string usage = "I" + std::to_string(order.digits) + std::string(text);
    const schema::FormatCheck check = schema::checkUsage(usage);
    return check.ok && !check.info.dateFormat.empty();
}

std::string twoDigits(int64_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value % 100));
    return text;
}

// The engine shows a date's components with a slash between them: 1995/01/15.
std::string joinDate(const std::vector<std::string>& parts)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    return out;
}

std::string dateFromDayCount(int32_t days, const DateOrder& order)
{
    // Day count 34348 is 1995-01-15 and shows as 1995/01/15 under YYMD and as 01/15/95 under MDY.
    const CivilDate date = civilFromDayCount(days);
    std::vector<std::string> parts;
    for (const std::string& c : order.components) {
        if (c == "YY") {
            char year[16];
            std::snprintf(year, sizeof year, "%04d", date.year);
            parts.emplace_back(year);
        } else if (c == "Y") {
            parts.push_back(twoDigits(date.year));
        } else if (c == "M") {
            parts.push_back(twoDigits(date.month));
        } else {
            parts.push_back(twoDigits(date.day));
        }
    }
    return joinDate(parts);
}

// A date held as its digits: the digit text cut into the order's components.
std::string dateFromDigits(std::string_view digits, const DateOrder& order)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (const std::string& c : order.components) {
        const size_t n = c == "YY" ? 4 : 2;
        // The start is held to the text's length because substr throws beyond it; digits that run
        // out leave a short or empty component.
        parts.emplace_back(digits.substr(std::min(at, digits.size()), n));
        at += n;
    }
    return joinDate(parts);
}

// A number as its sign, integer digits and the given count of fraction digits.
struct DecimalText {
    bool negative = false;
    std::string integer;  // without leading zeros, "0" for none
    std::string fraction;
    bool valid = true;
};

DecimalText notANumber()
{
    DecimalText number;
    number.valid = false;
    return number;
}

bool allZero(const DecimalText& number)
{
    return std::all_of(number.integer.begin(), number.integer.end(), [](char c) { return c == '0'; }) &&
           std::all_of(number.fraction.begin(), number.fraction.end(), [](char c) { return c == '0'; });
}

DecimalText fromDigits(bool negative, std::string digits, int32_t decimals)
{
    DecimalText number;
    // Zeros are put in front until at least one integer digit stands before the fraction: digits 5
    // with 2 decimals become 005, then integer 0 and fraction 05.
    if (static_cast<int32_t>(digits.size()) < decimals + 1)
        digits.insert(0, static_cast<size_t>(decimals + 1) - digits.size(), '0');
    number.fraction = digits.substr(digits.size() - static_cast<size_t>(decimals));
    number.integer = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    const size_t first = number.integer.find_first_not_of('0');
    number.integer = first == std::string::npos ? "0" : number.integer.substr(first);
    // A value whose shown digits are all zero loses its sign, so -0.004 at 2 decimals shows as
    // 0.00.
    number.negative = negative && !allZero(number);
    return number;
}

DecimalText fromReal(double value, int32_t decimals)
{
    if (!std::isfinite(value))
        return notANumber();
    // The largest double has 309 integer digits, so 400 characters beyond the decimals leave room
    // for the point and the closing NUL.
    std::vector<char> text(static_cast<size_t>(400 + decimals));
    std::snprintf(text.data(), text.size(), "%.*f", decimals, std::fabs(value));
    std::string digits;
    // Keeping digits alone drops the decimal separator whatever character the C locale uses;
    // fromDigits finds its place again from decimals.
    for (const char* c = text.data(); *c; ++c)
        if (*c >= '0' && *c <= '9')
            digits += *c;
    return fromDigits(value < 0, digits, decimals);
}

// Packed decimal: two digits a byte, the last nibble the sign (D or B negative).
DecimalText fromPacked(std::span<const std::byte> bytes, int32_t decimals)
{
    std::string digits;
    bool negative = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = std::to_integer<unsigned>(bytes[i]);
        const unsigned high = b >> 4, low = b & 0x0F;
        // The high nibble is a digit in every byte, the last included. Bytes 12 34 5D with 2
        // decimals read as -123.45; a nibble above 9 in a digit's place makes the value invalid.
        if (high > 9)
            return notANumber();
        digits += static_cast<char>('0' + high);
        if (i + 1 < bytes.size()) {
            if (low > 9)
                return notANumber();
            digits += static_cast<char>('0' + low);
        } else {
            negative = low == 0x0D || low == 0x0B;
        }
    }
    return fromDigits(negative, digits, decimals);
}

// Zoned digits: the low nibble of each byte, the last byte's zone D (or B) marks a negative.
DecimalText fromZoned(std::span<const std::byte> bytes, int32_t decimals)
{
    std::string digits;
    bool negative = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = std::to_integer<unsigned>(bytes[i]);
        // The zone is ignored except in the last byte, so F1 F2 D3 reads as -123.
        if ((b & 0x0F) > 9)
            return notANumber();
        digits += static_cast<char>('0' + (b & 0x0F));
        if (i + 1 == bytes.size())
            negative = (b >> 4) == 0x0D || (b >> 4) == 0x0B;
    }
    return fromDigits(negative, digits, decimals);
}

std::string withCommas(const std::string& integer)
{
    std::string out;
    for (size_t i = 0; i < integer.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: 1234567 gets one before the
        // 2 and one before the 5.
        if (i > 0 && (integer.size() - i) % 3 == 0)
            out += ',';
        out += integer[i];
    }
    return out;
}

bool hasOption(std::string_view options, char option)
{
    return options.find(option) != std::string_view::npos;
}

// A number edited by the options into width characters, or asterisks when it does not fit.
std::string editNumber(const DecimalText& number, std::string_view options, int32_t width, std::string exponent = {})
{
    const std::string stars(static_cast<size_t>(width), '*');
    if (!number.valid)
        return stars;
    // Option S blanks a zero. In exponent form the number passed in carries just the sign and
    // would look like zero, so that form is left out.
    if (hasOption(options, 'S') && allZero(number) && exponent.empty())
        return std::string(static_cast<size_t>(width), ' ');
    std::string body;
    if (!exponent.empty()) {
        body = exponent;
    } else {
        body = hasOption(options, 'C') ? withCommas(number.integer) : number.integer;
        if (!number.fraction.empty())
            body += "." + number.fraction;
    }
    if (hasOption(options, '%'))
        body += '%';
    std::string before, after;
    if (number.negative) {
        // Brackets (B) win over CR (R), and a plain minus is used when neither is given.
        if (hasOption(options, 'B')) {
            before = "(";
            after = ")";
        } else if (hasOption(options, 'R')) {
            after = "CR";
        } else {
            before = "-";
        }
    }
    // M puts the currency sign directly before the number, after a minus or bracket; N fixes it at
    // the left edge, with the fill between. At width 12 with C, 1234.50 becomes three blanks and
    // $1,234.50 under M, but $, three blanks and 1,234.50 under N.
    if (hasOption(options, 'M'))
        before += '$';
    const std::string fixed = hasOption(options, 'N') ? "$" : "";
    int64_t used = static_cast<int64_t>(fixed.size() + before.size() + body.size() + after.size());
    // This test must come before the fills below, whose lengths width - used would otherwise be
    // negative.
    if (used > width)
        return stars;
    if (hasOption(options, 'L') && exponent.empty()) {
        // The zeros go into the body, behind the sign: -42 at width 5 shows as -0042.
        body.insert(0, static_cast<size_t>(width - used), '0');
        used = width;
    }
    return fixed + std::string(static_cast<size_t>(width - used), ' ') + before + body + after;
}

std::string exponentText(double value, int32_t decimals)
{
    char text[64];
    // The clamp keeps the longest result well inside the 64 characters. The sign is left off
    // because editNumber places it.
    std::snprintf(text, sizeof text, "%.*E", std::clamp(decimals, 0, 31), std::fabs(value));
    return text;
}

}  // namespace

std::string formatFieldValue(std::string_view format, std::span<const std::byte> value)
{
    const std::string text = win::upperCopy(trimBlanksOnly(format));
    DateOrder order;
    // Letters alone mean a day count and are tested before the ordinary formats. A date with a
    // type and width, such as I8YYMD, holds its digits instead and is handled further down.
    if (isDateLetters(text, order)) {
        if (value.size() < 4)
            return {};
        return dateFromDayCount(loadLittle<int32_t>(value.data()), order);
    }
    const ParsedFormat parsed = rtParseFormat(text);
    if (!parsed.valid())
        return {};
    const bool zoned = !text.empty() && text.front() == 'Z';
    // Z formats are checked by the ACTUAL grammar and the rest by the USAGE grammar; both supply
    // the edit options in the same form.
    const schema::FormatCheck check = zoned ? schema::checkActual(text) : schema::checkUsage(text);
    const std::string& options = check.info.editOptions;
    const int32_t width = parsed.displayLength;
    const int32_t decimals = parsed.decimals;
    const std::string stars(static_cast<size_t>(width), '*');

    if (parsed.isDate()) {
        order = dateOrderOf(check.info.dateFormat);
        if (parsed.type == kTypeInteger) {
            if (value.size() < 4)
                return {};
            const int32_t number = loadLittle<int32_t>(value.data());
            std::string digits = std::to_string(number);
            // A negative number or one with too many digits cannot be cut into components. The
            // test also keeps the fill length below from going negative. Under I6YMD, 1231 is
            // filled to 001231 and shows as 00/12/31.
            if (number < 0 || static_cast<int32_t>(digits.size()) > parsed.formatWidth)
                return stars;
            digits.insert(0, static_cast<size_t>(parsed.formatWidth) - digits.size(), '0');
            return dateFromDigits(digits, order);
        }
        if (value.size() < static_cast<size_t>(parsed.formatWidth))
            return {};
        return dateFromDigits(
            std::string_view(reinterpret_cast<const char*>(value.data()), static_cast<size_t>(parsed.formatWidth)),
            order);
    }

    switch (parsed.type) {
        case kTypeInteger: {
            if (value.size() < 4)
                return {};
            // The value is widened so that negating the lowest int32 does not overflow.
            const int64_t number = loadLittle<int32_t>(value.data());
            if (number == kIntegerOverflow)
                return stars;
            return editNumber(fromDigits(number < 0, std::to_string(number < 0 ? -number : number), 0), options, width);
        }
        case kTypeSingle:
        case kTypeDouble:
        case kTypeShort: {
            // Of the three types here, kTypeSingle alone is read as a 4-byte float; the other two
            // are read as 8-byte doubles.
            const bool single = parsed.type == kTypeSingle;
            if (value.size() < (single ? 4u : 8u))
                return {};
            const double real =
                single ? static_cast<double>(loadLittle<float>(value.data())) : loadLittle<double>(value.data());
            if (hasOption(options, 'E')) {
                if (!std::isfinite(real))
                    return stars;
                // This carries just the sign to editNumber; the digits come from exponentText.
                DecimalText sign;
                sign.negative = real < 0;
                return editNumber(sign, options, width, exponentText(real, decimals));
            }
            return editNumber(fromReal(real, decimals), options, width);
        }
        case kTypePacked: {
            // The engine's value slots hold packed numbers in 8 or 16 bytes, right-aligned; a value
            // of the file's own length ((width + 2) / 2 bytes) is read as it stands.
            const auto internal = static_cast<size_t>(formatInternalLength(kTypePacked, parsed.formatWidth));
            const auto compact = static_cast<size_t>(std::min((parsed.formatWidth + 2) / 2, 16));
            // The internal length is used when the value is long enough for it, otherwise the
            // compact one: a width of 7 takes (7 + 2) / 2 = 4 bytes. A slot must be passed at its
            // full length, or its leading bytes would be read as the whole number.
            const size_t bytes = value.size() >= internal ? internal : compact;
            if (value.size() < bytes)
                return {};
            return editNumber(fromPacked(value.first(bytes), decimals), options, width);
        }
        case kTypeZoned: {
            const size_t bytes = static_cast<size_t>(std::min<int32_t>(parsed.formatWidth, 16));
            if (value.size() < bytes)
                return {};
            return editNumber(fromZoned(value.first(bytes), decimals), options, width);
        }
        default: {
            // Text is shown as stored, trailing blanks included; a value shorter than the display
            // width answers an empty string.
            if (value.size() < static_cast<size_t>(width))
                return {};
            return std::string(reinterpret_cast<const char*>(value.data()), static_cast<size_t>(width));
        }
    }
}

}  // namespace zolva::engine

namespace {

// A FORMAT text given by address: at most limit characters, ended early by a NUL.
std::string_view formatAt(const char* text, size_t limit)
{
    if (text == nullptr)
        return {};
    size_t n = 0;
    // The limit is tested before the character is read, so a fixed-length format that fills its
    // field needs no closing NUL.
    while (n < limit && text[n] != '\0')
        ++n;
    return {text, n};
}

}  // namespace

extern "C" void FSIZE(const char* format, int16_t* type, int16_t* internalLength, int16_t* formatWidth,
                      int16_t* displayLength, int16_t* decimals)
{
    using namespace zolva::engine;
    const ParsedFormat parsed = rtParseFormat(formatAt(format, 8));
    // Type 0 is the sign of an unrecognized format; the other outputs are then left unchanged, so
    // the caller must test the type first. Each output may be null when it is not wanted.
    if (type != nullptr)
        *type = parsed.valid() ? parsed.type : 0;
    if (!parsed.valid())
        return;
    if (internalLength != nullptr)
        *internalLength = parsed.internalLength;
    if (formatWidth != nullptr)
        *formatWidth = parsed.formatWidth;
    if (displayLength != nullptr)
        *displayLength = parsed.displayLength;
    if (decimals != nullptr) {
        uint16_t word = static_cast<uint16_t>(parsed.decimals);
        // A date has no decimals, so the word carries marks instead: 0xC000 for a date held as an
        // integer, 0x4000 for one held otherwise. Working in uint16_t keeps the top bit out of
        // signed arithmetic.
        if (parsed.isDate())
            word = static_cast<uint16_t>(0x4000 | (parsed.type == kTypeInteger ? 0x8000 : 0));
        *decimals = static_cast<int16_t>(word);
    }
}

extern "C" void ZVV(const int32_t* count, const void* value, int32_t* outLength, char* outText,
                    const char* conversionFormat, const int32_t* /*count2*/)
{
    using namespace zolva::engine;
    if (outLength == nullptr)
        return;
    *outLength = 0;
    // The length is already 0 here, so a refused call reads as an empty text. The count is just
    // tested for at least 1; one value is shown whatever it says.
    if (count == nullptr || *count < 1 || value == nullptr || outText == nullptr)
        return;
    // "(" format ")": the format between the parentheses.
    std::string_view text = formatAt(conversionFormat, 16);
    // Both parentheses are optional, and whatever follows the closing one is ignored.
    if (!text.empty() && text.front() == '(')
        text.remove_prefix(1);
    if (const size_t close = text.find(')'); close != std::string_view::npos)
        text = text.substr(0, close);
    // The value holds the format's internal value: its internal length (the text of an
    // alphanumeric format), or the 4-byte day count of a date's letters. Nothing past it is read.
    const ParsedFormat parsed = rtParseFormat(text);
    // The 4 bytes stand when rtParseFormat does not accept the text. For alphanumeric formats the
    // larger of internal length and width is taken, so that the whole text is covered.
    size_t valueBytes = 4;
    if (parsed.valid())
        valueBytes = static_cast<size_t>(
            std::max<int32_t>(parsed.internalLength, parsed.type == kTypeAlpha ? parsed.formatWidth : 0));
    const std::string shown = formatFieldValue(text, std::span(static_cast<const std::byte*>(value), valueBytes));
    // The caller's buffer must hold the format's full display length, since its size is not passed
    // in. No NUL is added; the length is reported through outLength.
    std::memcpy(outText, shown.data(), shown.size());
    *outLength = static_cast<int32_t>(shown.size());
}
