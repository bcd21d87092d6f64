// The style sheet's name and the writing of its file.
#include "request/style_sheet.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "platform/engineif/czolva.h"
#include "platform/win/codepage.h"

namespace zolva::request {

CReportStyleSheet::CReportStyleSheet() = default;
CReportStyleSheet::~CReportStyleSheet()
{
    // The object owns its parse and cannot be copied, so the parse is released once.
    FreeParse();
}

namespace {

// An empty directory gives the bare file name, which is relative to the current directory. Only a
// forward slash counts as a closing separator.
QString joined(const QString& directory, const QString& file)
{
    if (directory.isEmpty())
        return file;
    return directory.endsWith(QLatin1Char('/')) ? directory + file : directory + QLatin1Char('/') + file;
}

bool writeSheet(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // After a short write the temporary file is dropped, so an existing sheet keeps its old
    // content.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

int CReportStyleSheet::SaveStyleSheet(const QString& text, const QString& directory)
{
    // CR LF line ends whatever the text holds.
    QString lines = text;
    // The order of the three steps matters. Pairs are reduced first, so that a CR LF does not turn
    // into two line ends; then lone CRs; then every LF is widened. "a\r\nb\rc" thus becomes
    // "a\r\nb\r\nc".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const std::string oem = win::utf8ToOem(lines.toStdString());
    const QByteArray bytes(oem.data(), static_cast<qsizetype>(oem.size()));

    if (name_.isEmpty())
        return writeSheet(joined(directory, QStringLiteral("temp.sty")), bytes) ? 1 : 0;
    const QString file = name_ + QStringLiteral(".sty");
    // If the engine names no search path, or the write there fails, control falls through to the
    // caller's directory below.
    if (name_.compare(QLatin1String("zolshell"), Qt::CaseInsensitive) == 0) {
        QString first;
        if (engineif::CZOLVA().GETFIRSTSEARCHPATH(QStringLiteral("*.*"), first) != 0 &&
            writeSheet(joined(first, file), bytes))
            return 1;
    }
    return writeSheet(joined(directory, file), bytes) ? 1 : 0;
}

void CReportStyleSheet::AppendFixed(QString& text, double value, int decimals)
{
    // The text is cut at 63 characters; 2.5 with two decimals gives "2.50".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    text += QString::fromLatin1(buffer);
}

void CReportStyleSheet::AppendInteger(QString& text, std::int16_t value)
{
    text += QString::number(value);
}

}  // namespace zolva::request

namespace zolva::request {

using engine::style::SSNODE;

// Clearing the pointer makes a repeated call harmless, which the destructor and
// RefreshPrinterNames rely on. A pointer taken from GetParse before the call must not be used
// after it.
void CReportStyleSheet::FreeParse()
{
    if (parse_ != nullptr)
        engineif::CZOLVA().SFREEPARSE(parse_);
    parse_ = nullptr;
}

void CReportStyleSheet::RefreshPrinterNames()
{
    FreeParse();
    engineif::CZOLVA engine;
    engine.GETZOLVAPRINTERDRIVERNAME(driver_);
    engine.GETZOLVAPRINTERDEVICENAME(device_);
    engine.GETZOLVAPRINTERPORTNAME(port_);
    if (driver_.isEmpty())
        device_ = QStringLiteral("PRINTER");
    device_.truncate(255);
    driver_.truncate(255);
    port_.truncate(255);
}

// RefreshPrinterNames has already released the old parse, so the assignment below loses nothing.
// The sheet is created first and then run, and its outcome is read from the result field. The
// member name_ is not changed.
int CReportStyleSheet::ParseStyleSheetFile(const QString& name)
{
    RefreshPrinterNames();
    engineif::CZOLVA engine;
    parse_ = engine.SSNEWSHEET(name);
    if (parse_ == nullptr)
        return 0;
    engine.SSSPGO(parse_);
    return parse_->result == 0 ? 1 : 0;
}

QString CReportStyleSheet::GetParseError() const
{
    // Without a sheet there is no result to read, so the engine's last message stands in.
    if (parse_ == nullptr)
        return engineif::lastStyleMessage();
    if (parse_->result == 0)
        return {};
    const QString text = engineif::CZOLVA().SSERRORTEXT(parse_);
    return text.isEmpty() ? QStringLiteral("error %1").arg(parse_->result) : text;
}

float CReportStyleSheet::PointsToPageUnits(float points, std::int16_t units)
{
    if (units == 0)
        return points / 72.0f;
    if (units == 1)
        return points / 28.35f;
    return points;
}

CStyleSelector::CStyleSelector(const CReportStyleSheet* sheet, std::int16_t type) : sheet_(sheet)
{
    Reset(type);
}

void CStyleSelector::Reset(std::int16_t type)
{
    // Starting from a new node also drops a column reference set for an earlier query. TYPE is set
    // last so that the engine's defaults do not overwrite it.
    query_ = SSNODE{};
    engineif::CZOLVA().SSSDEFAULTSELECTORS(&query_);
    query_.selector[engine::style::kSelType] = type;
}

void CStyleSelector::SetColumnReference(std::int16_t kind, std::int16_t number)
{
    query_.column.kind = kind;
    query_.column.number = number;
}

// A null result leaves the Read methods' outputs untouched. Otherwise a caller cannot tell a match
// from the root fallback except by looking into the node, as ReadColumnStyle does with the column.
const SSNODE* CStyleSelector::FindNode() const
{
    if (sheet_ == nullptr || sheet_->GetParse() == nullptr)
        return nullptr;
    engineif::CZOLVA engine;
    const SSNODE* node = engine.SFINDNODE(sheet_->GetParse(), &query_);
    return node != nullptr ? node : engine.SSNODEAT(sheet_->GetParse()->root);
}

namespace {

LogFont fontOf(const SSNODE& node)
{
    LogFont font;
    const int16_t size = node.text.size;
    // Size 10 becomes height -10, the negative form that stands for character height; a size of
    // zero or below gives 0.
    font.height = size > 0 ? -size : 0;
    const int16_t style = node.text.style;
    // Bit 1 is bold, 2 italic and 4 underline, so style 5 is bold and underlined. The sign is
    // tested first because -1 has all bits set and would otherwise switch on all three.
    font.weight = style >= 0 && (style & 1) != 0 ? 700 : 400;
    font.italic = style >= 0 && (style & 2) != 0 ? 1 : 0;
    font.underline = style >= 0 && (style & 4) != 0 ? 1 : 0;
    font.faceName = engineif::CZOLVA().SFONTNAME(node.text.font);
    return font;
}

// A negative value means that the sheet sets no colour; text then becomes black (0) and a
// background white.
std::uint32_t colourOf(int32_t value, std::uint32_t fallback)
{
    return value < 0 ? fallback : static_cast<std::uint32_t>(value);
}

}  // namespace

void CStyleSelector::ReadFontColor(CFontColor& font) const
{
    if (const SSNODE* node = FindNode()) {
        font.font = fontOf(*node);
        font.color = colourOf(node->text.textColor, 0);
    }
}

void CStyleSelector::ReadFontColorSize(LogFont& font, std::uint32_t& color, std::int16_t& size) const
{
    if (const SSNODE* node = FindNode()) {
        font = fontOf(*node);
        color = colourOf(node->text.textColor, 0);
        // The size is passed on raw, negative values included, whereas the font's height has
        // already turned them into 0.
        size = node->text.size;
    }
}

void CStyleSelector::ReadStyle(CFontColor& font, CBackColor& back) const
{
    ReadFontColor(font);
    ReadGridBackground(back);
}

void CStyleSelector::ReadGridBackground(CBackColor& back) const
{
    if (const SSNODE* node = FindNode()) {
        back.hGrid = node->hgrid;
        back.vGrid = node->vgrid;
        back.color = colourOf(node->text.backColor, kWhite);
    }
}

}  // namespace zolva::request
