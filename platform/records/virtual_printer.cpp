// The virtual printer and its settings in ZAVIZE.INI [Printer].
#include "platform/records/virtual_printer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/win/profile.h"

namespace zolva::engine {
namespace {

// Keeps no printer state in memory: wlPrinterOptions reads two profile keys on each call and fills
// the other fields from constants and the paper table. wlSetOrientation and wlSetPaperSize write
// those same keys, so a change shows in the next record filled. Each setter checks its code before
// writing, and paperPoints is the lookup shared by the paper setter and the reader.
constexpr const char* kProfile = "ZAVIZE.INI";
constexpr const char* kSection = "Printer";
constexpr std::string_view kDeviceName = "ZOLVA virtual printer";

struct Paper {
    int16_t code, width, height;
};
// The papers by Windows paper-size code, in points.
constexpr std::array<Paper, 41> kPapers = {{
    {1, 612, 792},    {2, 612, 792},    {3, 792, 1224},  {4, 1224, 792},  {5, 612, 1008},  {6, 396, 612},
    {7, 522, 756},    {8, 842, 1191},   {9, 595, 842},   {10, 595, 842},  {11, 420, 595},  {12, 729, 1032},
    {13, 516, 729},   {14, 612, 936},   {15, 610, 780},  {16, 720, 1008}, {17, 792, 1224}, {18, 612, 792},
    {19, 279, 639},   {20, 297, 684},   {21, 324, 747},  {22, 342, 792},  {23, 360, 828},  {24, 1224, 1584},
    {25, 1584, 2448}, {26, 2448, 3168}, {27, 312, 624},  {28, 459, 649},  {29, 918, 1298}, {30, 649, 918},
    {31, 323, 459},   {32, 323, 649},   {33, 709, 1001}, {34, 499, 709},  {35, 499, 354},  {36, 312, 652},
    {37, 279, 540},   {38, 261, 468},   {39, 1071, 792}, {40, 612, 864},  {41, 612, 936},
}};

// There are 254 tenths of a millimetre and 72 points to an inch: 612 points give 2159. The table's
// longest side, 3168 points, gives 11176, well inside int16.
int16_t tenthsOfMillimetre(int16_t points)
{
    return static_cast<int16_t>(std::lround(points * 254.0 / 72.0));
}

}  // namespace

bool paperPoints(int16_t paperCode, int16_t& width, int16_t& height)
{
    // The outputs are written only on a match, so callers set them beforehand if they read them
    // after a miss.
    for (const Paper& paper : kPapers)
        if (paper.code == paperCode) {
            width = paper.width;
            height = paper.height;
            return true;
        }
    return false;
}

std::vector<int16_t> paperCodes()
{
    // Ascending order comes from the order of kPapers itself; nothing is sorted here.
    std::vector<int16_t> codes;
    codes.reserve(kPapers.size());
    for (const Paper& paper : kPapers)
        codes.push_back(paper.code);
    return codes;
}

int16_t wlPrinterOptions(PrinterOptions& options)
{
    // Cleared before the profile is read, so a return of 0 leaves an all-zero record.
    std::memset(&options, 0, sizeof options);
    const auto profile = win::loadProfile(kProfile);
    if (!profile)
        return 0;
    // The name fills 21 of the 32 bytes; the other 11 stay blank and no NUL ends it.
    std::memset(options.deviceName, ' ', sizeof options.deviceName);
    std::memcpy(options.deviceName, kDeviceName.data(), kDeviceName.size());
    const int16_t orientation = win::profileInt16(kProfile, kSection, "Orientation", kPortrait);
    options.orientation = orientation == kLandscape ? kLandscape : kPortrait;
    options.paperSize = win::profileInt16(kProfile, kSection, "PaperSize", 1);
    int16_t width = 0, height = 0;
    // A stored code outside the table stays in paperSize with both measures zero. Landscape does
    // not swap the measures.
    if (paperPoints(options.paperSize, width, height)) {
        options.paperWidth = tenthsOfMillimetre(width);
        options.paperLength = tenthsOfMillimetre(height);
    }
    options.scale = 100;
    options.copies = 1;
    options.printQuality = kPrinterDpi;
    options.yResolution = kPrinterDpi;
    return 1;
}

int16_t wlSetOrientation(int16_t orientationCode)
{
    if (orientationCode != kPortrait && orientationCode != kLandscape)
        return 0;
    return win::writeProfileString(kProfile, kSection, "Orientation", std::to_string(orientationCode)) ? 1 : 0;
}

int16_t wlSetPaperSize(int16_t paperCode)
{
    int16_t width = 0, height = 0;
    if (!paperPoints(paperCode, width, height))
        return 0;
    return win::writeProfileString(kProfile, kSection, "PaperSize", std::to_string(paperCode)) ? 1 : 0;
}

}  // namespace zolva::engine
