// The edit pane: system colours, deletion on close and the font choice of the text pane.
#include "editor/edit_pane.h"

#include "platform/win/codepage.h"
#include "platform/win/profile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QPalette>
#include <QScreen>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

namespace zolva::editor {

namespace {
constexpr const char* kProfileFile = "ZAVIZE.INI";
}  // namespace

QString defaultFontFace()
{
    char face[32] = {};
    zolva::win::GetPrivateProfileString(kFontSection, kFontNameKey, kDefaultFontFace, face, sizeof face, kProfileFile);
    return QString::fromStdString(zolva::win::ansiToUtf8(face));
}

int defaultFontSize()
{
    return zolva::win::GetPrivateProfileInt(kFontSection, kFontSizeKey, 0, kProfileFile);
}

namespace {

// The LOGFONT height of a font: minus its character height in pixels.
int logicalHeight(const QFont& font)
{
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    if (font.pointSizeF() > 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        return -static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0));
    }
    return 0;
}

}  // namespace

TWpEditPane::TWpEditPane(QWidget* parent, const QRect& rectangle, TWpPaneSizer* sizer, bool autoSize,
                         std::uint32_t style)
    : TWpPane(parent, rectangle, 1, sizer, autoSize, style,
              QApplication::palette().color(QPalette::Active, QPalette::Text),
              QApplication::palette().color(QPalette::Active, QPalette::Base),
              QApplication::palette().color(QPalette::Active, QPalette::HighlightedText),
              QApplication::palette().color(QPalette::Active, QPalette::Highlight))
{
    setAttribute(Qt::WA_DeleteOnClose);
}

TWpEditPane::~TWpEditPane() = default;

QString installedFontFamily(const QString& faceName, bool fixed)
{
    if (QFontDatabase::hasFamily(faceName))
        return faceName;
    // A Windows face ("Swiss Monospaced", "Courier New") that this machine
    // lacks: fontconfig's choice for the generic family of the asked pitch.
    // QFont's own match for an unknown name is whatever font is near in name
    // (a proportional URW face for "Swiss ..."), whatever its pitch.
    // fontconfig's families for the generic name, best first; the first that
    // Qt can draw with the asked pitch wins (fontconfig's first monospace face
    // may lack the spacing mark that Qt reads the pitch from).
    const auto fits = [fixed](const QString& family) {
        return QFontDatabase::hasFamily(family) && (!fixed || QFontDatabase::isFixedPitch(family));
    };
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(fixed ? "monospace" : "sans-serif"))) {
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        QString found;
        for (int i = 0; fonts != nullptr && i < fonts->nfont && found.isEmpty(); ++i) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr) {
                const QString family = QString::fromUtf8(reinterpret_cast<const char*>(name));
                if (fits(family))
                    found = family;
            }
        }
        if (fonts != nullptr)
            FcFontSetDestroy(fonts);
        FcPatternDestroy(pattern);
        if (!found.isEmpty())
            return found;
    }
    const QString system =
        QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
    if (fits(system))
        return system;
    for (const QString& family : QFontDatabase::families())
        if (fits(family))
            return family;
    return system;
}

QFont TWpEditPane::makeFont(const QString& faceName, int height, bool fixed, int weight, bool italic)
{
    // The settings keep the face the user chose; the font drawn is an installed one.
    QFont font(installedFontFamily(faceName, fixed));
    if (height != 0)
        font.setPixelSize(std::abs(height));
    if (weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    // A face this system lacks falls back to a font of the asked pitch.
    if (fixed) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    } else {
        font.setStyleHint(QFont::AnyStyle);
        font.setFixedPitch(false);
    }
    return font;
}

int TWpEditPane::SetPaneFont(const QString& faceName, int height, bool fixed, int weight, bool italic)
{
    QString face = faceName;
    if (face.isEmpty()) {
        face = defaultFontFace();
        fixed = true;
    }
    const QFont font = face.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                      : makeFont(face, height, fixed, weight, italic);
    faceName_ = face;
    fontWeight_ = weight;
    fontItalic_ = italic;
    fontHeight_ = height;
    fontFixed_ = fixed;
    setPaneFontObject(font);
    return 1;
}

void TWpEditPane::UseDefaultFont(bool fixed)
{
    if (SetPaneFont(QString(), 0, fixed, 0, false))
        RefreshMetrics();
}

bool TWpEditPane::SetFont(const QFont& font, int flag1, int flag2)
{
    if (flag1 != 0 || flag2 != 0)
        return false;
    if (!SetPaneFont(font.family(), logicalHeight(font), QFontInfo(font).fixedPitch(), font.weight(), font.italic()))
        return false;
    MeasureFont();
    FitToLines();
    RefreshMetrics();
    return true;
}

void TWpEditPane::ChooseFont()
{
    QFontDialog dialog(paneFont());
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QFont chosen = dialog.selectedFont();
    if (!SetPaneFont(chosen.family(), logicalHeight(chosen), QFontInfo(chosen).fixedPitch(), chosen.weight(),
                     chosen.italic()))
        return;
    RefreshMetrics();
    MoveCaretToLine(caretLine() + 1);
}

void TWpEditPane::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the pane: it is deleted once the close is done.
    TWpPane::closeEvent(event);
}

}  // namespace zolva::editor
