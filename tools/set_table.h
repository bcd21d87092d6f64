// The SET tool's settings: the stored table of the 105 settings the tool knows (name, value
// kind, default), the values each kind offers and the check of a typed value, and the reader
// and writer of a procedure's SET lines.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zolva::tools {

// The stored table: records of 32 bytes (a name of 15, the kind as a 16-bit little-endian word,
// a default of 15), in ascending order of name, the last one all zero bytes.
inline constexpr int kSetTableId = 20799;
inline constexpr int kSetRecordSize = 32;
inline constexpr int kSetRecordCount = 105;
const std::array<std::uint8_t, (kSetRecordCount + 1) * kSetRecordSize>& SetTableResource();

// The help texts of the settings: this id plus the setting's place in the list of names.
inline constexpr int kSetHelpFirst = 20900;
// Registers the help texts with the string table (once).
void RegisterSetHelpTexts();

struct SetRow {
    QString name;
    int kind = 0;
    QString defaultValue;
};

// The table as read from the stored records.
class SetTable {
public:
    explicit SetTable(std::span<const std::uint8_t> records = SetTableResource());

    int size() const { return static_cast<int>(rows_.size()); }
    const SetRow& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    // The row of the name (case-insensitive binary search); -1 when the table lacks it.
    int find(const QString& name) const;
    // A name as a request writes it, in the table's spelling: the first row that begins with
    // it (case counts), else MESSAGE for MSG and MERVATAB for TAB (any case), else as written.
    QString resolve(const QString& name) const;

private:
    std::vector<SetRow> rows_;
};

// What the value box offers for a kind (the setting's own list for kind 9), and whether its
// value may be typed.
QStringList OfferedValues(int kind, const QString& name);
bool KindAllowsTyping(int kind);
// A typed value as it is stored (quoted where the kind asks), or none when the kind refuses it.
std::optional<QString> CheckSetValue(int kind, const QString& text);

// What a request's lines give: the settings in order as "name,value" and the lines the tool
// does not edit, kept whole to be written after the SET lines.
struct SetRequest {
    QStringList usedPairs;
    QStringList keptLines;
};
SetRequest ReadSetRequest(const QStringList& lines);
// "SET name = value" for each used name in order (its value from values, empty when it has
// none), then the kept lines.
QStringList WriteSetLines(const QStringList& usedNames, const QMap<QString, QString>& values,
                          const QStringList& keptLines);

}  // namespace zolva::tools
