// Font maps: reading the declarations of a font map file into its entry list, and the list's
// release.
#include "engine/style/font_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/blocks/reqsts.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/declaration_reader.h"
#include "engine/style/driver_table.h"
#include "engine/style/sheet_parser.h"
#include "engine/style/sheet_scanner.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/record_files.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::style {
namespace {

// Loads the font map of the page block's driver kind into a linked list of font entries and
// releases such a list. ssLoadFontMap finds the file by a key built from the driver's map name,
// lets MapParser turn declaration after declaration into entries, and hands the list to the page
// block only when the whole file was read without error. Within MapParser, run alternates between
// readDeclaration, which fills the slots of decl_, and apply, which checks them and inserts an
// entry. Error details travel through the map record, where fail notes the offending text for the
// message.
enum MapKeyword {
    kwFont,
    kwStyle,
    kwSize,
    kwName,
    kwMetricsFile,
    kwFontFile,
    kwPrtName,
    kwMetricsDir,
    kwDefaultPrt,
    kwFontDir,
    kMapKeywords
};
struct KeywordEntry {
    std::string_view name;
    int width;
    bool upper;
};
// Indexed by MapKeyword, so both lists must keep the same order. The width cuts the value while it
// is read; upper makes apply fold it to capitals, while file and directory names keep their case.
// SIZE keeps 4 characters, so its number is at most 9999 and fits int16_t.
constexpr std::array<KeywordEntry, kMapKeywords> kKeywords = {{
    {"FONT", 40, true},
    {"STYLE", 80, true},
    {"SIZE", 4, false},
    {"NAME", 40, true},
    {"METRICSFILE", 80, false},
    {"FONTFILE", 80, false},
    {"PRTNAME", 80, true},
    {"METRICSDIR", 80, false},
    {"DEFAULT-PRT", 80, true},
    {"FONTDIR", 80, false},
}};

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string trimmedRight(std::string_view text)
{
    const auto end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// Pads with blanks and cuts what exceeds the width; no terminating zero is written, so readers
// need the width.
void fill(char* slot, size_t width, std::string_view value)
{
    std::memset(slot, ' ', width);
    std::memcpy(slot, value.data(), std::min(width, value.size()));
}

class MapParser {
public:
    MapParser(SSFONTMAP& map, int16_t driverKind) : map_(map), driverKind_(driverKind) {}
    int16_t run();

private:
    int16_t readDeclaration(bool& finished);
    bool nextRecord(int16_t& error);
    int16_t apply();
    // Keeps as much of the text as the map's field holds and answers the number unchanged, so
    // callers can return it directly; an empty text resets the length to 0.
    int16_t fail(int16_t number, std::string_view offending)
    {
        const size_t length = std::min(offending.size(), sizeof map_.offending);
        if (length > 0)
            std::memcpy(map_.offending, offending.data(), length);
        map_.offendingLength = static_cast<int16_t>(length);
        return number;
    }
    void insert(StyleLink link);

    SSFONTMAP& map_;
    int16_t driverKind_;
    // decl_ only points into this buffer, which each read overwrites; pairs from earlier records
    // survive because their values are copied strings.
    char record_[kRecordLimit] = {};
    DeclarationState decl_{kMapKeywords};
};

bool MapParser::nextRecord(int16_t& error)
{
    error = 0;
    std::memset(record_, ' ', sizeof record_);
    const int32_t number = map_.recordNumber + 1;
    const int16_t length = ssReadRecord(number, map_.fileKey, record_);
    if (length == kRecordTooLong) {
        // The number moves on although the read failed, so that the message names the record that
        // is too long.
        map_.recordNumber = number;
        error = fail(msg::kBadKeyword, {});
        return false;
    }
    // The error stays 0 here, which the reader takes as the regular end of the file.
    if (length <= 0)
        return false;
    map_.recordNumber = number;
    decl_.record = record_;
    decl_.recordLength = length;
    decl_.recordPos = 0;
    decl_.haveRecord = true;
    return true;
}

// One declaration into the value slots, as the style sheets' reader reads them: keyword,
// "=", value, then "," for another pair; "$" starts a comment.
int16_t MapParser::readDeclaration(bool& finished)
{
    const DeclarationRules rules{
        [](std::string_view name) {
            for (int i = 0; i < kMapKeywords; ++i)
                if (kKeywords[static_cast<size_t>(i)].name == name)
                    return i;
            return -1;
        },
        [](int k) { return static_cast<std::size_t>(kKeywords[static_cast<std::size_t>(k)].width); },
        [this](int16_t& error) { return nextRecord(error); },
        [this](int16_t number, std::string_view offending) { return fail(number, offending); },
    };
    // The namespace is needed: the member of the same name hides the free function.
    return style::readDeclaration(decl_, rules, finished);
}

// Builds an entry from the slots in the order of the keyword table, not of the file, so with a bad
// STYLE and a bad SIZE the STYLE is reported. The entry stays unlinked until all slots have
// passed, which lets an error release it alone.
int16_t MapParser::apply()
{
    StyleLink link = 0;
    auto* entry = ssNew<SSFONTMAPENTRY>(link);
    if (entry == nullptr)
        return msg::kNoStyleMemory;
    std::memset(entry->fontName, ' ', sizeof entry->fontName);
    std::memset(entry->deviceName, ' ', sizeof entry->deviceName);
    std::memset(entry->fontFile, ' ', sizeof entry->fontFile);
    // Without SIZE the entry counts as size 12 and can replace an earlier one declared with
    // SIZE=12.
    entry->size = 12;
    for (int k = 0; k < kMapKeywords; ++k) {
        if (!decl_.seen[static_cast<size_t>(k)])
            continue;
        const KeywordEntry& kw = kKeywords[static_cast<size_t>(k)];
        std::string value = trimmedRight(decl_.values[static_cast<size_t>(k)]);
        if (kw.upper)
            value = upper(value);
        fill(map_.keyword, sizeof map_.keyword, kw.name);
        // Called only to note the value, before any check, so that an invalid one can be shown as
        // keyword=value.
        fail(0, value);
        int16_t error = 0;
        switch (k) {
            case kwFont:
                fill(entry->fontName, sizeof entry->fontName, value);
                break;
            case kwName:
                fill(entry->deviceName, sizeof entry->deviceName, value);
                break;
            case kwStyle: {
                SheetScanner scanner(value, " +");
                bool expectWord = true;
                for (Token token = scanner.next(); token.kind != TokenKind::end; token = scanner.next()) {
                    if (token.kind == TokenKind::delimiter) {
                        if (expectWord && token.delimiter != '+')
                            error = msg::kInvalidValue;
                        expectWord = true;
                        continue;
                    }
                    const int32_t bits = ssStyleBits(token.text.c_str(), static_cast<int16_t>(token.text.size()));
                    if (bits < 0 || token.kind != TokenKind::word) {
                        error = msg::kInvalidValue;
                        break;
                    }
                    // BOLD+ITALIC sets both marks; NORMAL, UNDERLINE and OUTLINE are valid words
                    // but set neither.
                    if ((bits & 1) != 0)
                        entry->bold = 1;
                    if ((bits & 2) != 0)
                        entry->italic = 1;
                    expectWord = false;
                }
                break;
            }
            case kwSize: {
                const bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c)) != 0;
                });
                // The digit test comes first because stoi throws on text without a number; empty,
                // signed or other text becomes 0 and fails below.
                const int size = digits ? std::stoi(value) : 0;
                if (size < 1)
                    error = msg::kInvalidValue;
                entry->size = static_cast<int16_t>(size);
                break;
            }
            case kwMetricsFile: {
                std::string name = value.substr(0, 80);
                // A name without a dot gets the driver's ending, so "helv" becomes "helv.afm" for
                // PostScript; for the Windows kind it stays as it is.
                if (name.find('.') == std::string::npos) {
                    if (driverKind_ == kDriverPostScript)
                        name += ".afm";
                    if (driverKind_ == 5)
                        name += ".tfm";
                }
                std::memset(entry->metricsFile, 0, sizeof entry->metricsFile);
                std::memcpy(entry->metricsFile, name.data(), name.size());
                break;
            }
            case kwFontFile:
                fill(entry->fontFile, sizeof entry->fontFile, value);
                break;
            case kwMetricsDir:
                fill(map_.metricsDir, sizeof map_.metricsDir, value);
                break;
            case kwFontDir:
                fill(map_.fontDir, sizeof map_.fontDir, value);
                break;
            default:
                break;  // PRTNAME, DEFAULT-PRT: accepted, no effect
        }
        if (error != 0) {
            ssFreeMemory(link);
            return error;
        }
    }
    insert(link);
    return 0;
}

// Keeps the list free of two entries with the same name, size, bold and italic, so the search can
// stop at the first match; a new combination goes to the end.
void MapParser::insert(StyleLink link)
{
    auto* entry = styleRecord<SSFONTMAPENTRY>(link);
    for (StyleLink l = map_.first; l != 0; l = styleRecord<SSFONTMAPENTRY>(l)->next) {
        auto* old = styleRecord<SSFONTMAPENTRY>(l);
        if (std::memcmp(old->fontName, entry->fontName, sizeof entry->fontName) != 0 || old->size != entry->size ||
            old->bold != entry->bold || old->italic != entry->italic)
            continue;
        // The later declaration takes the earlier one's place in the list.
        entry->previous = old->previous;
        entry->next = old->next;
        if (old->previous != 0)
            styleRecord<SSFONTMAPENTRY>(old->previous)->next = link;
        else
            map_.first = link;
        if (old->next != 0)
            styleRecord<SSFONTMAPENTRY>(old->next)->previous = link;
        else
            map_.last = link;
        // Freed only now that its neighbours, or the ends of the list, point to the new entry.
        ssFreeMemory(l);
        return;
    }
    entry->previous = map_.last;
    if (map_.last != 0)
        styleRecord<SSFONTMAPENTRY>(map_.last)->next = link;
    else
        map_.first = link;
    map_.last = link;
}

int16_t MapParser::run()
{
    for (;;) {
        bool finished = false;
        if (const int16_t error = readDeclaration(finished); error != 0)
            return error;
        if (finished)
            return 0;
        if (const int16_t error = apply(); error != 0)
            return error;
    }
}

}  // namespace

// Names are padded to eight characters; an empty one tells ssLoadFontMap that the kind has no map.
std::string_view ssFontMapName(int16_t driverKind)
{
    switch (driverKind) {
        case kDriverPostScript:
            return "PSCRIPT ";
        case kDriverWindows:
            return "WINDOWS ";
        case 5:
            return "PCL     ";
        default:
            return {};
    }
}

SSFONTMAPENTRY* ssFontMapFirst(StyleLink map)
{
    auto* record = styleRecord<SSFONTMAP>(map);
    return record == nullptr ? nullptr : styleRecord<SSFONTMAPENTRY>(record->first);
}

SSFONTMAPENTRY* ssFontMapNext(const SSFONTMAPENTRY& entry)
{
    return styleRecord<SSFONTMAPENTRY>(entry.next);
}

// The page block's own link is left alone, so a caller releasing the current map has to reset it.
void ssFreeFontMap(StyleLink map)
{
    auto* record = styleRecord<SSFONTMAP>(map);
    if (record == nullptr)
        return;
    for (StyleLink l = record->first; l != 0;) {
        // Read before the release, since the link lies in the record being freed.
        const StyleLink next = styleRecord<SSFONTMAPENTRY>(l)->next;
        ssFreeMemory(l);
        l = next;
    }
    ssFreeMemory(map);
}

int16_t ssLoadFontMap()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // Cleared first, so that every early return leaves the page without a map.
    page.setFontMap(0);
    const std::string_view name = ssFontMapName(page.driverKind());
    if (name.empty())
        return 0;
    StyleLink link = 0;
    auto* map = ssNew<SSFONTMAP>(link);
    if (map == nullptr)
        return msg::kNoStyleMemory;
    map->flags = 16;
    std::memset(map->metricsDir, ' ', sizeof map->metricsDir);
    std::memset(map->fontDir, ' ', sizeof map->fontDir);
    ssFileKey(name, "FMP     ", map->fileKey);
    char probe[kRecordLimit];
    int32_t status = 0;
    // A file without a readable first record is no error: the run then has no font map.
    if (ssReadRecord(1, map->fileKey, probe) <= 0) {
        rtCloseRec(status, FileKey(map->fileKey, kFileKeyLength));
        ssFreeMemory(link);
        return 0;
    }
    MapParser parser(*map, page.driverKind());
    map->result = parser.run();
    rtCloseRec(status, FileKey(map->fileKey, kFileKeyLength));
    if (map->result != 0) {
        const int16_t number = map->result;
        // SIZE=0 in a declaration ending in record 7 gives "7  SIZE=0"; an unknown keyword shows
        // its text alone after the number, and other errors show the number only.
        std::string insert = std::to_string(map->recordNumber) + "  ";
        const std::string_view offending(map->offending,
                                         static_cast<size_t>(std::max<int16_t>(map->offendingLength, 0)));
        if (number == msg::kInvalidValue)
            insert += trimmedRight(std::string_view(map->keyword, sizeof map->keyword)) + "=" + std::string(offending);
        else if (number == msg::kBadKeyword)
            insert += std::string(offending);
        blockOf<REQSTS>(ENGSLOTS).setMessageNumber(number);
        rtMessage(number, insert);
        ssFreeFontMap(link);
        return number;
    }
    page.setFontMap(link);
    return 0;
}

}  // namespace zolva::engine::style
