// The paper-size table and its marking from the printer's papers.
#include "painter/paper_sizes.h"

#include "platform/engineif/czolva.h"
#include "platform/records/virtual_printer.h"

#include <QMarginsF>

#include <algorithm>
#include <cstring>

namespace zolva::painter {
namespace {

// Builds one shared table of papers on first use and answers by row index for names, codes,
// availability and Qt page sizes. Rows are bounds-checked, so an index outside the table gives an
// empty, zero, false or invalid answer. Marking rewrites the availability flags in place, and the
// change shows at once to each reader of the table. Page sizes come from the engine first and from
// Qt only when the engine has none for the code.
struct PaperName {
    const char* name;
    std::int16_t code;
};

// The rows in table order; the names are the engine's page-size words (several share a code:
// A with LETTER, B with TABLOID, A0-A2 with the user-defined code).
constexpr PaperName kPapers[kPaperRowCount] = {
    {"LETTER", 1},
    {"LEGAL", 5},
    {"LEDGER", 4},
    {"A", 1},
    {"B", 3},
    {"C", 24},
    {"D", 25},
    {"E", 26},
    {"A0", kUserPaperCode},
    {"A1", kUserPaperCode},
    {"A2", kUserPaperCode},
    {"A3", 8},
    {"A4", 9},
    {"TABLOID", 3},
    {"STATEMENT", 6},
    {"EXECUTIVE", 7},
    {"A5", 11},
    {"B4", 12},
    {"B5", 13},
    {"FOLIO", 14},
    {"QUARTO", 15},
    {"10X14", 16},
    {"ENVELOPE-9", 19},
    {"ENVELOPE-10", 20},
    {"ENVELOPE-11", 21},
    {"ENVELOPE-12", 22},
    {"ENVELOPE-14", 23},
    {"ENVELOPE-DL", 27},
    {"ENVELOPE-C3", 29},
    {"ENVELOPE-C4", 30},
    {"ENVELOPE-C5", 28},
    {"ENVELOPE-C6", 31},
    {"ENVELOPE-C65", 32},
    {"ENVELOPE-B4", 33},
    {"ENVELOPE-B5", 34},
    {"ENVELOPE-B6", 35},
    {"ENVELOPE-ITALY", 36},
    {"ENVELOPE-MONARCH", 37},
    {"ENVELOPE-PERSONAL", 38},
    {"US-STANDARD-FANFOLD", 39},
    {"GERMAN-STANDARD-FANFOLD", 40},
    {"GERMAN-LEGAL-FANFOLD", 41},
};

// The table starts zeroed, so the extra last row keeps an empty name and code 0, and copying at
// most one byte less than the name field leaves each name terminated.
std::array<PaperSizeRow, kPaperRowCount + 1> makeTable()
{
    std::array<PaperSizeRow, kPaperRowCount + 1> table{};
    for (int i = 0; i < kPaperRowCount; ++i) {
        std::strncpy(table[i].name, kPapers[i].name, sizeof table[i].name - 1);
        table[i].code = kPapers[i].code;
        table[i].available = 1;
    }
    return table;
}

// The empty closing row, index 42, counts as outside.
bool inTable(int row)
{
    return row >= 0 && row < kPaperRowCount;
}

// The A sizes that share the user-defined code, by Qt's names for them.
QPageSize::PageSizeId userSizeId(int row)
{
    const QString name = GetPaperName(row);
    if (name == QLatin1String("A0"))
        return QPageSize::A0;
    if (name == QLatin1String("A1"))
        return QPageSize::A1;
    return QPageSize::A2;
}

}  // namespace

std::array<PaperSizeRow, kPaperRowCount + 1>& PaperSizeTable()
{
    static std::array<PaperSizeRow, kPaperRowCount + 1> table = makeTable();
    return table;
}

QString GetPaperName(int row)
{
    return inTable(row) ? QString::fromLatin1(PaperSizeTable()[row].name) : QString();
}

std::int16_t GetPaperCode(int row)
{
    return inTable(row) ? PaperSizeTable()[row].code : std::int16_t(0);
}

bool IsPaperAvailable(int row)
{
    return inTable(row) && PaperSizeTable()[row].available != 0;
}

int FirstAvailablePaper()
{
    for (int row = 0; row < kPaperRowCount; ++row)
        if (IsPaperAvailable(row))
            return row;
    return 0;
}

void MarkAvailablePapers(std::span<const std::int16_t> codes)
{
    auto& table = PaperSizeTable();
    for (int row = 0; row < kPaperRowCount; ++row)
        table[row].available = 0;
    // Rows that share a code are not all marked: code 3 marks B and leaves TABLOID unavailable,
    // and code 256 marks A0 but not A1 or A2.
    for (const std::int16_t code : codes) {
        // The search stops before the closing row, whose code 0 would otherwise match a 0 in the
        // list.
        const auto found = std::find_if(table.begin(), table.begin() + kPaperRowCount,
                                        [code](const PaperSizeRow& row) { return row.code == code; });
        if (found != table.begin() + kPaperRowCount)
            found->available = 1;
    }
}

void MarkPrinterPapers()
{
    // An empty list from the engine leaves every row unavailable.
    const std::vector<std::int16_t> codes = engineif::CZOLVA().GETZOLVAPRINTERPAPERS();
    MarkAvailablePapers(codes);
}

void ResetPaperAvailability()
{
    for (int row = 0; row < kPaperRowCount; ++row)
        PaperSizeTable()[row].available = 1;
}

bool IsValidPaperCode(std::int16_t code)
{
    // The range is wider than the table: 2, 10, 17 and 18 pass here although no row carries them.
    return (code > 0 && code <= 41) || code == kUserPaperCode;
}

QPageSize PaperPageSize(int row)
{
    if (!inTable(row))
        return {};
    const std::int16_t code = GetPaperCode(row);
    std::int16_t width = 0, height = 0;
    // The engine printer's own size where it has the paper, so that a painted page is the page
    // the engine prints.
    if (engine::paperPoints(code, width, height))
        return QPageSize(QSizeF(width, height), QPageSize::Point, GetPaperName(row), QPageSize::ExactMatch);
    // Code 256 does not tell A0, A1 and A2 apart, so the row's name decides.
    if (code == kUserPaperCode)
        return QPageSize(userSizeId(row));
    return QPageSize(QPageSize::id(code));
}

QPageLayout PaperPageLayout(int row, bool landscape, double leftInches, double topInches, double rightInches,
                            double bottomInches)
{
    // The page size goes in upright; the orientation makes Qt swap its sides for landscape.
    return QPageLayout(PaperPageSize(row), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(leftInches, topInches, rightInches, bottomInches), QPageLayout::Inch);
}

}  // namespace zolva::painter
