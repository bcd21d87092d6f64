// The engine's printer: a virtual one whose options, orientation and paper are kept in the
// [Printer] section of ZAVIZE.INI, where the workbench and the report libraries change them.
#pragma once

#include <cstdint>
#include <vector>

namespace zolva::engine {

// Orientation codes of the printer settings.
inline constexpr int16_t kPortrait = 1;
inline constexpr int16_t kLandscape = 2;
// The printer's resolution in dots per inch.
inline constexpr int16_t kPrinterDpi = 300;

#pragma pack(push, 2)
// The printer options record that wlPrinterOptions fills: 68 bytes.
struct PrinterOptions {
    char deviceName[32];  // blank-padded
    int16_t orientation;  // 1 portrait, 2 landscape
    int16_t paperSize;    // the Windows paper-size code
    int16_t paperLength;  // in tenths of a millimetre
    int16_t paperWidth;   // in tenths of a millimetre
    int16_t scale;        // per cent
    int16_t copies;
    int16_t printQuality;  // dots per inch
    int16_t yResolution;   // dots per inch
    char reserved[20];
};
#pragma pack(pop)
static_assert(sizeof(PrinterOptions) == 68);

// The paper of a Windows paper-size code in points, upright (width below height for most);
// false for a code the printer does not have.
bool paperPoints(int16_t paperCode, int16_t& width, int16_t& height);
// The Windows paper-size codes the printer has, in ascending order.
std::vector<int16_t> paperCodes();

// wlPrinterOptions: fills the record from ZAVIZE.INI [Printer] (Orientation, PaperSize;
// portrait letter when not set). 1 when filled, 0 when the settings cannot be read.
int16_t wlPrinterOptions(PrinterOptions& options);

// The set-orientation call: code 1 portrait or 2 landscape kept as [Printer] Orientation.
// 1 when kept, 0 for another code or when the file cannot be written.
int16_t wlSetOrientation(int16_t orientationCode);

// The set-paper-size call: a paper-size code the printer has, kept as [Printer] PaperSize.
// 1 when kept, 0 for a paper it does not have or when the file cannot be written.
int16_t wlSetPaperSize(int16_t paperCode);

}  // namespace zolva::engine
