// The data browser's settings: a layout file (.BRW) with the master, the viewer kind, read-only
// and AutoLoad, a description, the filter lines and each grid window's placement; and the
// BROWSER section of ZAVIZE.INI with the editing flags, the grid font and colour and the
// segment chooser's placement.
#pragma once

#include "platform/ui/font_dialog.h"
#include "shell/shell_settings.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace zolva::datatools {

// A window placement as the files keep it: show command, minimised and maximised positions and
// the normal rectangle (right and bottom exclusive, as the files write them).
struct BrowsePlacement {
    unsigned show = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool valid = false;

    QRect normal() const { return QRect(left, top, right - left, bottom - top); }
    // A placement that places nothing: no numbers were read, or the rectangle is empty (as the
    // nine zeros written for a window never shown).
    bool applies() const { return valid && right > left && bottom > top; }
    QString text() const;  // "%u,%d,%d,%d,%d,%d,%d,%d,%d"
    // Reads the nine numbers; answers how many were read.
    int read(const QString& text, int* tenth = nullptr);
};

// A layout file, and ZAVIZE.INI, read and written by key; their own load and save do nothing.
class CBrowseFile : public shell::CIniFile {
public:
    using shell::CIniFile::CIniFile;
    int Load() override { return 1; }
    int Save() override { return 1; }
};

// One grid window as the layout saves it.
struct BrowseGridLine {
    QString title;  // a blank and the segment name
    BrowsePlacement placement;
    bool hidden = false;
    int layoutValue = 0;
};

class CBrowseLayout {
public:
    // Both names; reads VIEW and FILTERS of the layout file (defaults for an empty name or a
    // file that does not exist).
    void SetFiles(const QString& master, const QString& layoutFile);
    void Reset();
    bool IsOpen() const { return open_; }
    void ReadView();
    // Writes VIEW, FILTERS and one GRIDS line per grid; false when there is no layout file name.
    bool Save(const std::vector<BrowseGridLine>& grids);
    // The GRIDS line of a view: true with a placement that applies (ten numbers give the layout
    // value, nine give 0).
    bool ReadGridPlacement(const QString& title, BrowsePlacement& placement, int& layoutValue) const;
    // The MasterFile of a layout file.
    static QString MasterOf(const QString& layoutFile);

    QString master;
    QString fileName;
    int multiRecordViewer = 1;
    int readOnly = 0;
    int autoLoad = 0;
    QString description;
    QStringList filters;

private:
    bool open_ = false;
};

// The BROWSER section of ZAVIZE.INI.
struct BrowserSettings {
    int editKeyFields = 0;
    int allowMixedCase = 0;
    BrowsePlacement chooser;
    QString fontName;
    int fontSize = 0;
    int fontUnderline = 0;
    int fontStrikeOut = 0;
    QString fontStyleName = QStringLiteral("Regular");
    QColor textColour = QColor(0, 0, 255);

    void Read(const shell::CIniFile& file);
    void Write(shell::CIniFile& file) const;

    // The grid font the settings describe: the face, the height (a negative height is the
    // characters' pixel height, 0 the grid's own size), the style name's weight and slant,
    // underline and strike-out.
    QFont GridFont() const;
    // What the font dialog starts from, and the settings made from its choice (strike-out kept).
    ui::FontChoice FontChoice() const;
    void TakeFontChoice(const ui::FontChoice& choice);
};

// The face name the grid font has when the settings name none.
QString defaultBrowserFontName();

}  // namespace zolva::datatools
