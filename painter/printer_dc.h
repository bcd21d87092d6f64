// The painter's printer context: the engine's virtual printer at its resolution, with the canvas
// zoom, the printer-to-screen conversions and the fonts made and measured in printer units.
#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace zolva::painter {

// A logical font as the painter keeps and archives it: 50 bytes, little-endian.
struct LOGFONT {
    std::int16_t height = 0;  // printer units; negative: the character height
    std::int16_t width = 0;
    std::int16_t escapement = 0;
    std::int16_t orientation = 0;
    std::int16_t weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<char, 32> faceName{};  // NUL-terminated

    static constexpr int kBytes = 50;
    static constexpr std::uint8_t kTrueType = 0x04;  // pitch-and-family bit of a TrueType font

    QString face() const;
    void setFace(const QString& face);  // cut to 31 characters
    std::array<std::uint8_t, kBytes> pack() const;
    static LOGFONT unpack(std::span<const std::uint8_t, kBytes> bytes);
    bool operator==(const LOGFONT& other) const { return pack() == other.pack(); }
};

// A font of the face and point size on the printer: height minus points * 300 / 72.
LOGFONT PrinterFont(const QString& face, int points, bool bold = false, bool italic = false);

struct TextMetrics {
    int height = 0;
    int ascent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
};

class CPrinterDC {
public:
    static constexpr int kDpi = 300;  // the engine's virtual printer
    explicit CPrinterDC(int screenDpi = 96);

    int screenDpi() const { return screenDpi_; }
    void SetZoom(int numerator, int denominator);
    int zoomNumerator() const { return zoomNum_; }
    int zoomDenominator() const { return zoomDen_; }

    // Printer units to screen pixels at the zoom, horizontally and vertically (the virtual
    // printer is square, so both are the same rule).
    int PrinterToScreenX(int printerUnits) const;
    int PrinterToScreenY(int printerUnits) const;

    // The font as Qt draws it on the printer: the family that the style tables resolve for the
    // face (the one the engine's styled run measures with), its pixel size in printer units.
    static QFont CreateFont(const LOGFONT& font);
    // The face the printer has for the font: the family the style tables resolve, or the face
    // asked when they know it; empty when no installed font answers it.
    static QString ResolvedFace(const LOGFONT& font);
    // True when an installed family carries a face of that name (" Bold"/" Italic" probes).
    static bool HasFace(const QString& face);

    // Selects the font into the context; extents and metrics are then in printer units.
    void SelectFont(const LOGFONT& font);
    const LOGFONT& selectedFont() const { return selected_; }
    int TextExtent(const QString& text) const;
    TextMetrics GetTextMetrics() const;

private:
    int screenDpi_;
    int zoomNum_ = 1;
    int zoomDen_ = 1;
    LOGFONT selected_;
    QFont font_;
};

}  // namespace zolva::painter
