// The painter's paper-size table: every paper a page set-up can name, with its Windows paper
// code and whether the printer has it, and the paper's size through Qt's page sizes.
#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace zolva::painter {

// One row of the table. A paper is named everywhere by its row index.
struct PaperSizeRow {
    char name[30];           // upper case, zero-padded
    std::int16_t code;       // Windows paper code (256: user-defined)
    std::int16_t available;  // 1 when the printer last examined has the paper
};

inline constexpr int kPaperRowCount = 42;
// The user-defined paper code that A0, A1 and A2 share.
inline constexpr std::int16_t kUserPaperCode = 256;

// The 42 rows followed by a row whose name is empty. The available flags are shared by every
// painter; all start as 1.
std::array<PaperSizeRow, kPaperRowCount + 1>& PaperSizeTable();

// The row's name; empty for an index outside the table.
QString GetPaperName(int row);
// The row's paper code; 0 for an index outside the table.
std::int16_t GetPaperCode(int row);
bool IsPaperAvailable(int row);
// The first available row; 0 when none is.
int FirstAvailablePaper();

// Marks the rows from a printer's paper codes: every row unavailable, then for each code the
// first row (in table order) with that code available.
void MarkAvailablePapers(std::span<const std::int16_t> codes);
// Marks the rows from the papers of the engine's printer (the painter's printer).
void MarkPrinterPapers();
// Every row available again.
void ResetPaperAvailability();

// A paper code a printer may be asked for: 1 to 41, or 256.
bool IsValidPaperCode(std::int16_t code);

// The row's paper as a Qt page size (the engine printer's size for its code, Qt's own for the
// sizes it has by name); invalid for an index outside the table.
QPageSize PaperPageSize(int row);
// The row's page in the orientation with the four margins in inches.
QPageLayout PaperPageLayout(int row, bool landscape, double leftInches, double topInches, double rightInches,
                            double bottomInches);

}  // namespace zolva::painter
