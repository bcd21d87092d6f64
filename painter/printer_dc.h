// The painter's printer context: the engine's virtual printer at its resolution, with the canvas
// zoom, the printer-to-screen conversions and the fonts made and measured in printer units.
#pragma once

#include <QFont>
#include <QString>

#include <QSize>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engineif/czolva.h"

namespace zolva::request {
struct CPageSettings;
}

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

// A font of the face and point size on a printer of dpi pixels per inch (the engine's printer
// has 300): height minus points * dpi / 72.
LOGFONT PrinterFont(const QString& face, int points, bool bold = false, bool italic = false, int dpi = 300);

struct TextMetrics {
    int height = 0;
    int ascent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
};

class CPrinterDC;

// What depends on the printer's geometry: told when the printer set-up changes.
class CPrinterObserver {
public:
    CPrinterObserver() = default;
    virtual ~CPrinterObserver();
    CPrinterObserver(const CPrinterObserver&) = delete;
    CPrinterObserver& operator=(const CPrinterObserver&) = delete;
    virtual void OnPrinterChanged() = 0;

private:
    friend class CPrinterDC;
    CPrinterDC* registeredWith_ = nullptr;
};

class CPrinterDC {
public:
    static constexpr int kDpi = 300;  // the engine's virtual printer
    // The name the printer is examined under when the engine printer's settings cannot be read:
    // the screen stands in for it.
    static constexpr const char* kDisplayDriver = "DISPLAY";
    explicit CPrinterDC(int screenDpi = 96);
    ~CPrinterDC();
    CPrinterDC(const CPrinterDC&) = delete;
    CPrinterDC& operator=(const CPrinterDC&) = delete;

    // The engine printer's settings record from the engine interface; false (and the screen in
    // its place at the next SelectPrinter) when they cannot be read.
    bool LoadDevMode();
    // The engine printer's names from the engine interface; an empty driver is "DISPLAY".
    bool SelectPrinter(bool markPapers = true);
    // Takes the printer: marks the papers it has, reads its resolution and page size, and tells
    // the observers when the printer or its settings changed.
    bool SetPrinter(const QString& driver, const QString& device, const QString& port, bool markPapers = true);
    // One field of the settings: a paper code the printer has (1-41 or 256), an orientation 1
    // portrait or 2 landscape; false, the settings kept, for anything else.
    bool SetPaperSize(std::int16_t code);
    bool SetOrientation(std::int16_t orientation);
    // The paper and orientation of a page setup; the observers are told when they changed.
    bool ApplyPageSetup(const request::CPageSettings& settings);
    const engineif::DEVMODE& settings() const { return settings_; }
    const QString& driverName() const { return driver_; }
    bool IsDisplay() const { return driver_ == QLatin1String(kDisplayDriver); }
    // The printer's pixels per inch, and its page in screen pixels at the zoom.
    int GetResolution() const { return printerDpi_; }
    QSize GetPageExtent() const;
    // The printer's page in its own pixels.
    QSize PrinterPageSize() const { return printerPage_; }

    // Observers, in the order they registered; an observer is in one printer's list at most.
    void RegisterObserver(CPrinterObserver* observer, bool add);
    void NotifyObservers(CPrinterObserver* observer = nullptr);
    const std::vector<CPrinterObserver*>& observers() const { return observers_; }

    int screenDpi() const { return screenDpi_; }
    void SetZoom(int numerator, int denominator);
    int zoomNumerator() const { return zoomNum_; }
    int zoomDenominator() const { return zoomDen_; }

    // Printer units to screen pixels at the zoom, horizontally and vertically (the virtual
    // printer is square, so both are the same rule).
    int PrinterToScreenX(int printerUnits) const;
    int PrinterToScreenY(int printerUnits) const;
    int ScreenToPrinterX(int screenPixels) const;
    int ScreenToPrinterY(int screenPixels) const;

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
    // The page of the settings' paper and orientation, in printer pixels.
    void MeasurePage();

    int screenDpi_;
    int printerDpi_ = kDpi;
    engineif::DEVMODE settings_{};
    engineif::DEVMODE applied_{};
    bool settingsRead_ = false;
    QString driver_, device_, port_;
    QSize printerPage_{2550, 3300};  // Letter at 300 dpi
    std::vector<CPrinterObserver*> observers_;
    int zoomNum_ = 1;
    int zoomDen_ = 1;
    LOGFONT selected_;
    QFont font_;
};

}  // namespace zolva::painter
