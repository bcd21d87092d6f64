// The painter's printer context over the virtual printer and the style font tables.
#include "painter/printer_dc.h"

#include "platform/styletab/font_table.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>
#include <cstring>

namespace zolva::painter {
namespace {

void Put16(std::uint8_t* out, std::int16_t value)
{
    const auto bits = static_cast<std::uint16_t>(value);
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
}
std::int16_t Get16(const std::uint8_t* in)
{
    return static_cast<std::int16_t>(in[0] | (in[1] << 8));
}

int MulDiv(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return 0;
    const long long product = static_cast<long long>(value) * numerator;
    // Rounded half away from zero, as the device conversions round.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

QString LOGFONT::face() const
{
    const auto end = std::find(faceName.begin(), faceName.end(), '\0');
    return QString::fromLatin1(faceName.data(), static_cast<int>(end - faceName.begin()));
}

void LOGFONT::setFace(const QString& face)
{
    faceName.fill('\0');
    const QByteArray bytes = face.left(31).toLatin1();
    std::memcpy(faceName.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::array<std::uint8_t, LOGFONT::kBytes> LOGFONT::pack() const
{
    std::array<std::uint8_t, kBytes> out{};
    Put16(&out[0], height);
    Put16(&out[2], width);
    Put16(&out[4], escapement);
    Put16(&out[6], orientation);
    Put16(&out[8], weight);
    const std::uint8_t bytes[] = {italic,       underline,     strikeOut, charSet,
                                  outPrecision, clipPrecision, quality,   pitchAndFamily};
    std::copy(std::begin(bytes), std::end(bytes), out.begin() + 10);
    std::copy(faceName.begin(), faceName.end(), out.begin() + 18);
    return out;
}

LOGFONT LOGFONT::unpack(std::span<const std::uint8_t, kBytes> in)
{
    LOGFONT font;
    font.height = Get16(&in[0]);
    font.width = Get16(&in[2]);
    font.escapement = Get16(&in[4]);
    font.orientation = Get16(&in[6]);
    font.weight = Get16(&in[8]);
    font.italic = in[10];
    font.underline = in[11];
    font.strikeOut = in[12];
    font.charSet = in[13];
    font.outPrecision = in[14];
    font.clipPrecision = in[15];
    font.quality = in[16];
    font.pitchAndFamily = in[17];
    std::copy(in.begin() + 18, in.end(), font.faceName.begin());
    // A face read from outside always ends inside its 32 bytes.
    font.faceName[31] = '\0';
    return font;
}

LOGFONT PrinterFont(const QString& face, int points, bool bold, bool italic)
{
    LOGFONT font;
    font.height = static_cast<std::int16_t>(-MulDiv(points, CPrinterDC::kDpi, 72));
    font.weight = bold ? 700 : 400;
    font.italic = italic ? 1 : 0;
    font.pitchAndFamily = LOGFONT::kTrueType;
    font.setFace(face);
    return font;
}

CPrinterDC::CPrinterDC(int screenDpi) : screenDpi_(screenDpi > 0 ? screenDpi : 96)
{
    SelectFont(PrinterFont(QStringLiteral("Courier"), 10));
}

void CPrinterDC::SetZoom(int numerator, int denominator)
{
    zoomNum_ = numerator > 0 ? numerator : 1;
    zoomDen_ = denominator > 0 ? denominator : 1;
}

int CPrinterDC::PrinterToScreenX(int printerUnits) const
{
    return MulDiv(printerUnits, screenDpi_ * zoomNum_, kDpi * zoomDen_);
}

int CPrinterDC::PrinterToScreenY(int printerUnits) const
{
    return PrinterToScreenX(printerUnits);
}

QString CPrinterDC::ResolvedFace(const LOGFONT& font)
{
    const std::string face = font.face().toStdString();
    const std::int16_t number = styletab::DGETFONTNUM(face, 0);
    if (number < 0)
        return {};
    const styletab::StyleFont* resolved = styletab::SGETFONTFROMNUM(number);
    return resolved != nullptr ? QString::fromStdString(resolved->family) : QString();
}

bool CPrinterDC::HasFace(const QString& face)
{
    const QStringList families = QFontDatabase::families();
    if (families.contains(face, Qt::CaseInsensitive))
        return true;
    // "Family Bold": a family with a style of that name.
    for (const QString& family : families) {
        if (!face.startsWith(family + QLatin1Char(' '), Qt::CaseInsensitive))
            continue;
        const QString style = face.mid(family.size() + 1);
        if (QFontDatabase::styles(family).contains(style, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QFont CPrinterDC::CreateFont(const LOGFONT& font)
{
    QString family = ResolvedFace(font);
    if (family.isEmpty())
        family = font.face();
    QFont out(family);
    out.setPixelSize(std::max(1, std::abs(static_cast<int>(font.height))));
    out.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    out.setItalic(font.italic != 0);
    out.setUnderline(font.underline != 0);
    out.setStrikeOut(font.strikeOut != 0);
    return out;
}

void CPrinterDC::SelectFont(const LOGFONT& font)
{
    selected_ = font;
    font_ = CreateFont(font);
}

int CPrinterDC::TextExtent(const QString& text) const
{
    return QFontMetrics(font_).horizontalAdvance(text);
}

TextMetrics CPrinterDC::GetTextMetrics() const
{
    const QFontMetrics metrics(font_);
    TextMetrics out;
    out.height = metrics.height();
    out.ascent = metrics.ascent();
    out.internalLeading = std::max(0, metrics.height() - font_.pixelSize());
    out.externalLeading = metrics.leading();
    return out;
}

}  // namespace zolva::painter
