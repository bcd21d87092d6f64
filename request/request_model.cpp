// The request model's records: heading elements and the ON TABLE output phrase with its words.
#include "request/request_model.h"

#include <array>
#include <string_view>

#include "platform/qnparse/request_words.h"

namespace zolva::request {

// Leaves the style members at their defaults in the class (size 10, text colour 0, white
// background, no grid), so an element split from request text starts unstyled. The flag is stored
// as 1 or 0.
CHeadingElement::CHeadingElement(std::int16_t line, std::int16_t item, const QString& mark, const QString& text,
                                 bool isField)
    : line(line),
      item(item),
      mark(mark),
      text(text),
      isField(isField ? 1 : 0)
{
}

CHeadingElement::CHeadingElement(const LogFont& font, std::uint32_t textColor, std::int16_t size, std::int16_t hGrid,
                                 std::int16_t vGrid, std::uint32_t backColor, std::int16_t line, std::int16_t item,
                                 const QString& mark, const QString& text, bool isField)
    : font(font),
      textColor(textColor),
      size(size),
      hGrid(hGrid),
      vGrid(vGrid),
      backColor(backColor),
      line(line),
      item(item),
      mark(mark),
      text(text),
      isField(isField ? 1 : 0)
{
}

namespace {

// The word is a view, not a copy, so it must point at storage that outlives the table, such as a
// literal or the shared HOLD table. Codes may repeat: DBASE3, DBASEIII and DBASE all have 5.
struct HoldFormatRow {
    std::string_view word;
    int code;
};

// The engine's word of one of its statistics formats, from the shared HOLD table.
std::string_view engineHoldWord(std::string_view word)
{
    for (const auto& entry : qnparse::kHoldFormats)
        if (entry.word == word)
            return entry.word;
    // A word the shared table lacks leaves its row with an empty word, which both lookups have to
    // cope with.
    return {};
}

// The HOLD format words and codes, searched in this order: the first row with a matching word
// or code wins, so codes 4, 5 and 6 give DBASE2, DBASE3 and DBASE4. The statistics and
// worksheet formats 28-33 take the engine's words.
const std::array<HoldFormatRow, 38>& holdFormatRows()
{
    static const std::array<HoldFormatRow, 38> rows{{
        {"ALPHA", 0},
        {"DIF", 1},
        {"WP", 2},
        {"COMMA", 3},
        {"DBASE2", 4},
        {"DBASE3", 5},
        {"DBASE4", 6},
        {"DBASEII", 4},
        {"DBASEIII", 5},
        {"DBASEIV", 6},
        {"DBASE", 5},
        {"EXCEL", 7},
        {"WKS", 8},
        {"WK1", 9},
        {"WRK", 10},
        {"WR1", 11},
        {"CALC", 12},
        {"ZOLVA", 13},
        {"RTF", 14},
        {"CLIP", 15},
        {"SQLSYB", 16},
        {"SQLORA", 17},
        {"SQLDBM", 18},
        {"SQLDBC", 19},
        {"SQLODBC", 20},
        {"BTRIEVE", 21},
        {"BINARY", 22},
        {"LOTUS", 23},
        {"SYLK", 24},
        {"INFORMIX", 25},
        {"INGRES", 26},
        {"TERADATA", 27},
        {engineHoldWord("PARADOX"), 28},
        {engineHoldWord("SAS"), 29},
        {engineHoldWord("STATA"), 30},
        {engineHoldWord("QUATTRO"), 31},
        {engineHoldWord("SPSS"), 32},
        {engineHoldWord("SYSTAT"), 33},
    }};
    return rows;
}

}  // namespace

int GetHoldFormatCode(const QString& word)
{
    // The view below points into this array, so the array must stay alive through the search.
    const QByteArray bytes = word.toLatin1();
    const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    // Rows with an empty word are skipped, or an empty argument would match one of them and answer
    // its code instead of -1.
    for (const auto& row : holdFormatRows())
        if (!row.word.empty() && row.word == text)
            return row.code;
    return -1;
}

QString GetHoldFormatWord(int code)
{
    // Several words share a code, so a word may come back changed: DBASEIV gives 6, and 6 gives
    // DBASE4.
    for (const auto& row : holdFormatRows())
        if (row.code == code)
            return QString::fromLatin1(row.word.data(), static_cast<qsizetype>(row.word.size()));
    return {};
}

QString GetHoldKindWord(int kind)
{
    switch (kind) {
        case CHoldSpec::kHold:
            return QStringLiteral("HOLD");
        case CHoldSpec::kPcHold:
            return QStringLiteral("PCHOLD");
        case CHoldSpec::kSave:
            return QStringLiteral("SAVE");
        case CHoldSpec::kSavb:
            return QStringLiteral("SAVB");
        // kNone and unknown kinds give an empty word, which GetRequestText takes as the sign that
        // there is no phrase to write.
        default:
            return {};
    }
}

void CHoldSpec::Reset()
{
    kind = kNone;
    format = 0;
    name.clear();
    append = 0;
}

// Builds the phrase in a fixed order: kind, AS name, FORMAT, APPEND. Kind kHold with name SALES,
// format 7 and append 1 gives "ON TABLE HOLD AS SALES FORMAT EXCEL APPEND".
QString CHoldSpec::GetRequestText() const
{
    const QString kindWord = GetHoldKindWord(kind);
    const QString formatWord = GetHoldFormatWord(format);
    // A format code without a word drops the whole phrase rather than leaving FORMAT with nothing
    // after it. This holds for SAVB too, although SAVB never writes its format.
    if (kindWord.isEmpty() || (format != 0 && formatWord.isEmpty()))
        return {};
    QString text = QStringLiteral("ON TABLE ") + kindWord;
    // A name equal to the kind word, such as HOLD for a HOLD phrase, is left out of the text.
    if (!name.isEmpty() && name != kindWord)
        text += QStringLiteral(" AS ") + name;
    // Code 0 (ALPHA) is not written, so a phrase without FORMAT stands for it.
    if (format != 0 && kind != kSavb)
        text += QStringLiteral(" FORMAT ") + formatWord;
    if (append != 0)
        text += QStringLiteral(" APPEND");
    return text;
}

}  // namespace zolva::request
