// The edit pane: the text pane that owners create, in the system's window colours, closing
// deletes it, with a font chosen by face, size and style (by default the [FONT] face of ZAVIZE.INI).
#pragma once

#include "editor/text_pane.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>

namespace zolva::editor {

// The [FONT] section of ZAVIZE.INI, which the program only reads.
inline constexpr const char* kFontSection = "FONT";
inline constexpr const char* kFontNameKey = "NAME";
inline constexpr const char* kFontSizeKey = "SIZE";
inline constexpr const char* kDefaultFontFace = "Swiss Monospaced";

// The [FONT] NAME face (at most 31 characters; "Swiss Monospaced" when the key is missing, empty
// when the value is empty) and the [FONT] SIZE value (0 when missing).
QString defaultFontFace();
int defaultFontSize();
// The family a face resolves to on this machine: the face when it is
// installed, else fontconfig's monospace (fixed) or sans-serif family.
QString installedFontFamily(const QString& faceName, bool fixed);

class TWpEditPane : public TWpPane {
    Q_OBJECT
public:
    // Control id 1; colours are the application palette's text, base, highlighted-text and
    // highlight colours at construction. A null sizer gives the default one.
    TWpEditPane(QWidget* parent, const QRect& rectangle, TWpPaneSizer* sizer = nullptr, bool autoSize = false,
                std::uint32_t style = 0);
    ~TWpEditPane() override;

    // Makes and sets the pane's font. An empty face takes the [FONT] NAME face with fixed pitch;
    // when that is empty too the system's variable-pitch font is used. height is the character
    // height in pixels as a LOGFONT has it (negative or positive; 0 the default size), weight
    // 0-1000 (0 normal). Answers 1 when a font was made and set, else 0 and nothing changes.
    int SetPaneFont(const QString& faceName, int height, bool fixed, int weight, bool italic);
    // The [FONT] NAME face with fixed pitch, the default height and weight; then the view refresh.
    void UseDefaultFont(bool fixed);
    bool SetFont(const QFont& font, int flag1, int flag2) override;
    // Asks for a font in the font dialog, starting from the pane's font; on OK the font is set and
    // the caret goes to column 0 of its own line.
    void ChooseFont();

    // What the pane's last font was made from; the frame stores these in its settings.
    const QString& fontFaceName() const { return faceName_; }
    int fontHeight() const { return fontHeight_; }
    int fontWeight() const { return fontWeight_; }
    bool fontItalic() const { return fontItalic_; }
    bool fontFixed() const { return fontFixed_; }

    // The font description of a LOGFONT-like set of values, as SetPaneFont makes it.
    static QFont makeFont(const QString& faceName, int height, bool fixed, int weight, bool italic);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString faceName_;
    int fontHeight_ = 0;
    int fontWeight_ = 0;
    bool fontItalic_ = false;
    bool fontFixed_ = true;
};

}  // namespace zolva::editor
