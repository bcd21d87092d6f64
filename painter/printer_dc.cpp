// The painter's printer context over the virtual printer and the style font tables.
#include "painter/printer_dc.h"

#include "painter/paper_sizes.h"
#include "request/request_model.h"
#include "platform/styletab/font_table.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolva::painter {
namespace {

// Keeps the printer settings, page size, zoom and selected font against which the painter
// measures, and converts printer units to screen pixels. Setting changes collect in one settings
// block and are compared with a copy of those last applied; a difference, or another driver or
// device, makes the context notify its registered observers. LoadDevMode has to succeed before
// SelectPrinter, which otherwise falls back to the display. Fonts travel as a packed little-endian
// record and become Qt fonts through the style font tables.
void Put16(std::uint8_t* out, std::int16_t value)
{
    const auto bits = static_cast<std::uint16_t>(value);
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
}
// The cast restores the sign: bytes F3 FF join to 65523, which becomes -13.
std::int16_t Get16(const std::uint8_t* in)
{
    return static_cast<std::int16_t>(in[0] | (in[1] << 8));
}

// The product is taken in 64 bits so that it cannot overflow before the division. The rounding
// expects a positive denominator; zero gives 0. For example, 11 points at 96 dpi is 1056 / 72, and
// (1056 + 36) / 72 gives 15.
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
    // A name that fills the array without a zero is still read no further than its end.
    const auto end = std::find(faceName.begin(), faceName.end(), '\0');
    return QString::fromLatin1(faceName.data(), static_cast<int>(end - faceName.begin()));
}

void LOGFONT::setFace(const QString& face)
{
    faceName.fill('\0');
    // Cutting to 31 characters, one byte each in Latin-1, leaves the last zero of the fill in
    // place as terminator.
    const QByteArray bytes = face.left(31).toLatin1();
    std::memcpy(faceName.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Layout: five 16-bit values at offsets 0 to 8, eight single bytes at 10 to 17, then the face from
// 18. unpack reads the same offsets, so the two must change together.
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

LOGFONT PrinterFont(const QString& face, int points, bool bold, bool italic, int dpi)
{
    LOGFONT font;
    // A negative height asks for the character height without internal leading; 10 points at 96
    // dpi gives -13.
    font.height = static_cast<std::int16_t>(-MulDiv(points, dpi > 0 ? dpi : CPrinterDC::kDpi, 72));
    font.weight = bold ? 700 : 400;
    font.italic = italic ? 1 : 0;
    font.pitchAndFamily = LOGFONT::kTrueType;
    font.setFace(face);
    return font;
}

// Leaving the list here keeps the context from calling an observer that no longer exists.
CPrinterObserver::~CPrinterObserver()
{
    if (registeredWith_ != nullptr)
        registeredWith_->RegisterObserver(this, false);
}

CPrinterDC::CPrinterDC(int screenDpi) : screenDpi_(screenDpi > 0 ? screenDpi : 96)
{
    SelectFont(PrinterFont(QStringLiteral("Courier"), 10));
    settings_.dmSize = static_cast<std::int16_t>(sizeof(engineif::DEVMODE));
    settings_.dmOrientation = 1;
    settings_.dmPaperSize = 1;
    settings_.dmPrintQuality = kDpi;
    settings_.dmYResolution = kDpi;
    applied_ = settings_;
}

CPrinterDC::~CPrinterDC()
{
    // Each call removes the last entry and clears that observer's back pointer, so the loop ends
    // and observers that outlive the context do not reach back to it.
    while (!observers_.empty())
        RegisterObserver(observers_.back(), false);
}

bool CPrinterDC::LoadDevMode()
{
    engineif::DEVMODE read{};
    settingsRead_ = engineif::CZOLVA().GETZOLVAPRINTERDEVMODE(read) != 0;
    if (settingsRead_) {
        settings_ = read;
        // These two fields are set to fixed values so that they do not count as differences in the
        // later byte comparisons of settings.
        settings_.dmSize = static_cast<std::int16_t>(sizeof(engineif::DEVMODE));
        settings_.dmDriverExtra = 0;
        applied_ = settings_;
    }
    return settingsRead_;
}

bool CPrinterDC::SelectPrinter(bool markPapers)
{
    engineif::CZOLVA engine;
    QString driver, device, port;
    engine.GETZOLVAPRINTERDRIVERNAME(driver);
    engine.GETZOLVAPRINTERDEVICENAME(device);
    engine.GETZOLVAPRINTERPORTNAME(port);
    // Without the settings the screen stands in for the printer.
    if (driver.isEmpty() || !settingsRead_)
        driver = QLatin1String(kDisplayDriver);
    return SetPrinter(driver, device, port, markPapers);
}

bool CPrinterDC::SetPrinter(const QString& driver, const QString& device, const QString& port, bool markPapers)
{
    // The whole settings block is compared, so edits made through SetPaperSize or SetOrientation
    // since the last apply count as a change. The port is left out: a new port is stored and the
    // page measured again, but observers are not told.
    const bool changed =
        driver != driver_ || device != device_ || std::memcmp(&settings_, &applied_, sizeof(engineif::DEVMODE)) != 0;
    const bool display = driver == QLatin1String(kDisplayDriver);
    // The papers are the engine printer's own (no driver is loaded by name).
    if (!display && markPapers)
        MarkPrinterPapers();
    if (!changed && port == port_)
        return true;
    settings_.dmDriverExtra = 0;
    applied_ = settings_;
    driver_ = driver;
    device_ = device;
    port_ = port;
    if (display) {
        printerDpi_ = screenDpi_;
    } else {
        // The resolution must be settled before MeasurePage, which multiplies by it.
        printerDpi_ = settings_.dmPrintQuality > 0 ? settings_.dmPrintQuality : kDpi;
    }
    MeasurePage();
    if (changed)
        NotifyObservers();
    return true;
}

// Turns the current paper and orientation into printer units. The first row with the code is used,
// or row 0 (LETTER) when none has it. A paper of 8.5 by 11 inches at 600 dpi gives 5100 by 6600,
// and landscape swaps the two.
void CPrinterDC::MeasurePage()
{
    int row = 0;
    for (int i = 0; i < kPaperRowCount; ++i) {
        if (GetPaperCode(i) == settings_.dmPaperSize) {
            row = i;
            break;
        }
    }
    QSizeF inches = PaperPageSize(row).size(QPageSize::Inch);
    if (settings_.dmOrientation == 2)
        inches.transpose();
    printerPage_ = QSize(static_cast<int>(std::lround(inches.width() * printerDpi_)),
                         static_cast<int>(std::lround(inches.height() * printerDpi_)));
}

bool CPrinterDC::SetPaperSize(std::int16_t code)
{
    if (!IsValidPaperCode(code))
        return false;
    if (code == settings_.dmPaperSize)
        return true;
    // The printer keeps a paper it has; it refuses one it lacks.
    bool has = IsDisplay();
    for (int i = 0; i < kPaperRowCount && !has; ++i)
        has = GetPaperCode(i) == code && IsPaperAvailable(i);
    if (!has)
        return false;
    settings_.dmPaperSize = code;
    settings_.dmFields |= engineif::DM_PAPERSIZE;
    return true;
}

bool CPrinterDC::SetOrientation(std::int16_t orientation)
{
    if (orientation != 1 && orientation != 2)
        return false;
    settings_.dmOrientation = orientation;
    settings_.dmFields |= engineif::DM_ORIENTATION;
    return true;
}

bool CPrinterDC::ApplyPageSetup(const request::CPageSettings& page)
{
    // The earlier settings are copied because applied_ is overwritten before the comparison below.
    const engineif::DEVMODE saved = applied_;
    // A paper row outside the table yields code 0, which is refused; the old paper then stays
    // while the orientation still takes effect.
    const bool paper = SetPaperSize(GetPaperCode(page.paper));
    const bool orientation = SetOrientation(page.landscape ? 2 : 1);
    if (!paper && !orientation)
        return false;
    MeasurePage();
    applied_ = settings_;
    // The page is measured and the settings recorded before this, so observers that query the
    // context see the new page. A newly set dmFields bit alone also counts as a difference.
    if (std::memcmp(&saved, &settings_, sizeof(engineif::DEVMODE)) != 0)
        NotifyObservers();
    return true;
}

// printerPage_ is kept without zoom; the conversion applies it on each call, so a zoom change
// needs no new measuring.
QSize CPrinterDC::GetPageExtent() const
{
    return QSize(PrinterToScreenX(printerPage_.width()), PrinterToScreenY(printerPage_.height()));
}

// An observer belongs to at most one context, and registeredWith_ mirrors its place in the list.
// Adding it elsewhere first removes it from the old context, and adding it twice does nothing. A
// null observer with add false empties the list; with add true it is ignored.
void CPrinterDC::RegisterObserver(CPrinterObserver* observer, bool add)
{
    if (observer == nullptr) {
        if (!add) {
            for (CPrinterObserver* each : observers_)
                each->registeredWith_ = nullptr;
            observers_.clear();
        }
        return;
    }
    if (add) {
        if (observer->registeredWith_ == this)
            return;
        if (observer->registeredWith_ != nullptr)
            observer->registeredWith_->RegisterObserver(observer, false);
        observer->registeredWith_ = this;
        observers_.push_back(observer);
        return;
    }
    std::erase(observers_, observer);
    if (observer->registeredWith_ == this)
        observer->registeredWith_ = nullptr;
}

void CPrinterDC::NotifyObservers(CPrinterObserver* observer)
{
    if (observer != nullptr) {
        observer->OnPrinterChanged();
        return;
    }
    // The loop runs over a copy because a callback may register or remove observers, which would
    // invalidate iteration over the list itself. One added meanwhile is not called in this round.
    const std::vector<CPrinterObserver*> told = observers_;
    for (CPrinterObserver* each : told)
        each->OnPrinterChanged();
}

void CPrinterDC::SetZoom(int numerator, int denominator)
{
    zoomNum_ = numerator > 0 ? numerator : 1;
    zoomDen_ = denominator > 0 ? denominator : 1;
}

// Resolution and zoom go into one division, so rounding happens once. With a 96 dpi screen, a 600
// dpi printer and zoom 1/2, 300 units give 300 * 96 / 1200 = 24 pixels.
int CPrinterDC::PrinterToScreenX(int printerUnits) const
{
    return MulDiv(printerUnits, screenDpi_ * zoomNum_, printerDpi_ * zoomDen_);
}

int CPrinterDC::ScreenToPrinterX(int screenPixels) const
{
    return MulDiv(screenPixels, printerDpi_ * zoomNum_, screenDpi_ * zoomDen_);
}

int CPrinterDC::ScreenToPrinterY(int screenPixels) const
{
    return ScreenToPrinterX(screenPixels);
}

// One resolution serves both axes, so the horizontal conversion holds here too.
int CPrinterDC::PrinterToScreenY(int printerUnits) const
{
    return PrinterToScreenX(printerUnits);
}

// Looks up the face's number in the style font tables, then the family for that number. An empty
// result means the tables do not know the face, and CreateFont then uses the face as given.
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
        // The added space demands a whole-word prefix. "Courier Bold" with family "Courier" leaves
        // the style "Bold". A family lacking the style does not end the search, since a longer
        // family name may still fit.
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
    // The sign of the height is dropped, and at least 1 is passed because Qt rejects a pixel size
    // of 0.
    out.setPixelSize(std::max(1, std::abs(static_cast<int>(font.height))));
    // Weights are reduced to two: 600 and above is bold, anything lower normal.
    out.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    out.setItalic(font.italic != 0);
    out.setUnderline(font.underline != 0);
    out.setStrikeOut(font.strikeOut != 0);
    return out;
}

// The Qt font is built once here and reused by the measuring methods, so selected_ and font_ must
// change together.
void CPrinterDC::SelectFont(const LOGFONT& font)
{
    selected_ = font;
    font_ = CreateFont(font);
}

// Measures at the font's own pixel size; the zoom plays no part.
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
    // The part of the line height beyond the character size, such as 16 - 13 = 3; held at 0 for
    // fonts whose height is smaller than their pixel size.
    out.internalLeading = std::max(0, metrics.height() - font_.pixelSize());
    out.externalLeading = metrics.leading();
    return out;
}

}  // namespace zolva::painter
