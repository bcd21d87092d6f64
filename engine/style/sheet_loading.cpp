// Loading and checking style sheets: the three entries over the sheet reader.
#include "engine/style/sheet_loading.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/driver_table.h"
#include "engine/style/sheet_parser.h"
#include "engine/style/style_tree.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/record_files.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"

namespace zolva::engine::style {
namespace {

// Loads a style sheet by name and offers this through exported C entries. The entries fill in the
// sheet's mode and page settings first; ssLoadSheet() then builds the file key, probes the file,
// parses it and closes it. The outcome is kept in sheet.result, from which errors are reported or
// turned into text. SSCSTY() frees its own sheet, while _SSPGO() leaves the parse in the caller's
// sheet for _FREEPARSE().
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Constants for _SSPGO(), where ssSheetSettingsFromPage() reads the page block. They go in before
// the load, because setting them afterwards would overwrite anything the load stored in these
// fields.
void workbenchDefaults(SSSHEET& sheet)
{
    sheet.units = 1;
    sheet.squeeze = 1;
    sheet.orientation = 0;
    sheet.pageSize = 0;
    sheet.scale = 100;
    sheet.topMargin = sheet.bottomMargin = sheet.leftMargin = sheet.rightMargin = 18;
    sheet.leftGap = 0;
    sheet.rightGap = 18;
}

}  // namespace

void ssSheetSettingsFromPage(SSSHEET& sheet)
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    sheet.units = static_cast<int16_t>(page.units());
    sheet.squeeze = static_cast<int16_t>(page.squeeze());
    sheet.orientation = static_cast<int16_t>(page.orientation());
    sheet.pageSize = static_cast<int16_t>(page.pageSize());
    sheet.scale = page.scale();
    sheet.topMargin = page.topMargin();
    sheet.bottomMargin = page.bottomMargin();
    sheet.leftMargin = page.leftMargin();
    sheet.rightMargin = page.rightMargin();
    // The gaps do not come from the page block; they match the workbench defaults.
    sheet.leftGap = 0;
    sheet.rightGap = 18;
}

int16_t ssLoadSheet(SSSHEET& sheet, std::string_view name, const SheetRequest* request)
{
    sheet.pageMarks = 0;
    // The name is cut or padded to eight characters and upper-cased, so "report" becomes "REPORT"
    // and two blanks.
    std::string padded(name.substr(0, std::min<std::size_t>(name.size(), 8)));
    padded.resize(8, ' ');
    for (char& c : padded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // The padding lets a bare "on" match "ON ", while "ONE" is still taken as a file name. Neither
    // word reads a file, and a check does not build the default root.
    if (padded.starts_with("ON ") || padded.starts_with("OFF ")) {
        if ((sheet.mode & kModeCheck) == 0) {
            sheet.root = ssDefaultRoot();
            if (sheet.root == 0)
                return sheet.result = msg::kNoStyleMemory;
        }
        return sheet.result = 0;
    }
    ssFileKey(padded, "STY", sheet.fileKey);
    char probe[kRecordLimit];
    // Reading one record tests that the file is there. A record too long for the buffer also
    // proves it, so that result goes on to the parser.
    if (ssReadRecord(1, sheet.fileKey, probe) <= 0 &&
        rtReadRec(1, FileKey(sheet.fileKey, kFileKeyLength), std::span<char>(probe)) != kRecordTooLong) {
        int32_t status = 0;
        rtCloseRec(status, FileKey(sheet.fileKey, kFileKeyLength));
        ssSheetFailure(sheet, msg::kSheetNotFound, trimmed(padded) + ".STY");
        return sheet.result;
    }
    const int16_t result = ssParseSheet(sheet, request);
    int32_t status = 0;
    // The close has its own status, so the parser's result is what the caller gets.
    rtCloseRec(status, FileKey(sheet.fileKey, kFileKeyLength));
    return result;
}

}  // namespace zolva::engine::style

using namespace zolva::engine;
using namespace zolva::engine::style;

extern "C" {

__attribute__((visibility("default"))) const char* const* _GETPAGESIZETABLE()
{
    return pageSizeTable();
}

__attribute__((visibility("default"))) void _SSPGO(SSSHEET* sheet)
{
    if (sheet == nullptr)
        return;
    const StyleLink nameLink = sheet->name;
    // A missing or empty name falls back to "ON", which selects the default style instead of a
    // file.
    std::string name = "ON";
    if (const std::byte* bytes = ssBytes(nameLink, 1); bytes != nullptr) {
        const char* text = reinterpret_cast<const char*>(bytes);
        std::string given;
        // Each byte is checked to lie in the arena before it is read; the copy ends at a zero byte
        // or after 80 characters.
        for (int i = 0; i < 80 && arenaBytes(nameLink + i, 1) != nullptr && text[i] != '\0'; ++i)
            given.push_back(text[i]);
        if (!given.empty())
            name = given;
    }
    sheet->mode = kModeWorkbench;
    workbenchDefaults(*sheet);
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // The driver kind must be set before ssdrv(), which fills the driver table for that kind.
    page.setDriverKind(kDriverWindows);
    ssdrv();
    page.setMode(0);
    ssLoadSheet(*sheet, name, nullptr);
    // Puts the caller's name link back, whatever the load did to the field.
    sheet->name = nameLink;
    if (sheet->result != 0)
        ssReportSheetError(*sheet);
}

__attribute__((visibility("default"))) void SSCSTY(int16_t length, const char* name)
{
    StyleLink link = 0;
    SSSHEET* sheet = ssNew<SSSHEET>(link);
    if (sheet == nullptr)
        return;
    sheet->mode = kModeCheckEntry;
    ssSheetSettingsFromPage(*sheet);
    // The name comes with a length and needs no zero at its end. A null name or a length of 0 or
    // less gives an empty name.
    const std::string given =
        name == nullptr || length <= 0 ? std::string() : std::string(name, static_cast<size_t>(length));
    ssLoadSheet(*sheet, given, nullptr);
    if (sheet->result != 0)
        ssReportSheetError(*sheet);
    else
        rtPutText(" NO ERRORS IN STYLESHEET");
    // The parse goes first, because ssFreeParse() still needs the sheet record that the next call
    // releases.
    ssFreeParse(*sheet);
    ssFreeMemory(link);
}

// Returns the text length without the closing zero, or 0 with the buffer untouched when there is
// no error or no room. Longer text is cut: a size of 80 holds at most 79 characters.
__attribute__((visibility("default"))) int32_t _SSERRORTEXT(const SSSHEET* sheet, char* buffer, int32_t size)
{
    if (sheet == nullptr || sheet->result == 0 || buffer == nullptr || size <= 0)
        return 0;
    std::string line = messageLine(sheet->result, ssErrorInsert(*sheet));
    if (!line.empty() && line.front() == ' ')
        line.erase(0, 1);
    const size_t length = std::min(line.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, line.data(), length);
    buffer[length] = '\0';
    return static_cast<int32_t>(length);
}

// Frees what the parse holds but not the sheet record, which stays with the caller.
__attribute__((visibility("default"))) void _FREEPARSE(SSSHEET* sheet)
{
    if (sheet != nullptr)
        ssFreeParse(*sheet);
}

}  // extern "C"
