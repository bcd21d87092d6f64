// The forms library's scan entry ScanFrmFile: what the forms of a .frm file run and use, written
// as two files beside each other in the private directory for the packager to read.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace zolva::forms {

inline constexpr const char* kScanFrmFileEntry = "ScanFrmFile";

// Answers of ScanFrmFile.
namespace formscan {
inline constexpr std::int16_t Written = 0;         // base.inf and base.ext were written
inline constexpr std::int16_t Unreadable = 1;      // the form file cannot be read
inline constexpr std::int16_t CannotWrite = 2;     // the two files could not be written
inline constexpr std::int16_t Cancelled = 3;       // the progress callback asked to stop
inline constexpr std::int16_t PainterRunning = 4;  // the form is open in the form painter
}  // namespace formscan

// Told the text of the form being read; answers the caller's cancel flag (nonzero stops).
using FormScanProgress = std::function<int(const QString& text)>;

// A form's lines, after its FORM line, that carry what the packager needs:
//   ACTION <procedure line>   a line the form runs, such as "EX REGIONS";
//   USES <file>               a file the form reads, such as SALES.FTM or PICKS.ZEX.
// ScanFrmFile writes the ACTION lines, one a line, as <base>.inf (procedure text) and the USES
// names as <base>.ext, both in the private directory (their paths in infPath and extPath); the
// caller reads and removes them. Lines are kept in the file's own bytes.
std::int16_t ScanFrmFile(const QString& formPath, const FormScanProgress& progress, QString* infPath, QString* extPath);

// Marks a form file as open in the form painter (ScanFrmFile then answers PainterRunning).
void setFormFileInPainter(const QString& formPath, bool open);

}  // namespace zolva::forms
