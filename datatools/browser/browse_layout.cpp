// The browser's layout file and settings, through the private-profile functions.
#include "datatools/browser/browse_layout.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <cmath>

namespace zolva::datatools {
namespace {

// Reads and writes the browser's layout file, with its view, filter and grid sections, and the
// browser's section of the settings file. SetFiles ties a layout to a file and reads the view and
// filters at once; Save writes them back with the grid lines its caller passes. Grid placements
// are not kept in the layout, so ReadGridPlacement opens the file for each title asked for. The
// settings keep the font as separate values, which are turned into a Qt font or a font dialog's
// choice, and back from that choice.
constexpr char kView[] = "VIEW";
constexpr char kFilters[] = "FILTERS";
constexpr char kGrids[] = "GRIDS";
constexpr char kBrowser[] = "BROWSER";
// Pixels per inch of the font heights the settings keep.
constexpr int kFontDpi = 96;

std::string key(const QString& text)
{
    return text.toStdString();
}

}  // namespace

QString defaultBrowserFontName()
{
    return QStringLiteral("Monospace");
}

// The order must match the indexes in read. Save adds a tenth number, the grid's layout value,
// behind these nine.
QString BrowsePlacement::text() const
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
        .arg(show)
        .arg(minX)
        .arg(minY)
        .arg(maxX)
        .arg(maxY)
        .arg(left)
        .arg(top)
        .arg(right)
        .arg(bottom);
}

// Returns how many numbers were read; missing ones become 0 and valid needs at least nine.
// "1,0,0,-1,-1,10,20,x" stops at the x with seven, so left is 10, top is 20, right and bottom are
// 0, and valid is false.
int BrowsePlacement::read(const QString& text, int* tenth)
{
    *this = BrowsePlacement{};
    const QStringList parts = text.split(QLatin1Char(','));
    int values[10] = {};
    int count = 0;
    for (const QString& part : parts) {
        if (count == 10)
            break;
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok)
            break;  // numbers are read up to the first that is not one
        values[count++] = value;
    }
    // A negative number would turn into a huge one as unsigned, so it is raised to 0 first.
    show = static_cast<unsigned>(std::max(values[0], 0));
    minX = values[1];
    minY = values[2];
    maxX = values[3];
    maxY = values[4];
    left = values[5];
    top = values[6];
    right = values[7];
    bottom = values[8];
    valid = count > 8;
    // Filled only from a full ten numbers; text with nine still gives a valid placement and a 0
    // here.
    if (tenth)
        *tenth = count == 10 ? values[9] : 0;
    return count;
}

void CBrowseLayout::SetFiles(const QString& masterName, const QString& layoutFile)
{
    master = masterName;
    fileName = layoutFile;
    open_ = true;
    ReadView();
}

void CBrowseLayout::Reset()
{
    master.clear();
    fileName.clear();
    filters.clear();
    open_ = false;
}

void CBrowseLayout::ReadView()
{
    filters.clear();
    // An empty name and a file that does not exist are treated alike: the fallbacks below apply,
    // the description is empty and there are no filters.
    const bool none = fileName.isEmpty() || !QFileInfo::exists(fileName);
    CBrowseFile file(none ? std::string() : fileName.toStdString());
    const auto number = [&](const char* name, int fallback) {
        return none ? fallback : static_cast<int>(file.GetInt(kView, name, static_cast<std::int16_t>(fallback)));
    };
    multiRecordViewer = number("MultiRecordViewer", 1);
    readOnly = number("ReadOnly", 0);
    autoLoad = number("AutoLoad", 0);
    // A value outside the three kinds reads as the default.
    if (autoLoad < 0 || autoLoad > 2)
        autoLoad = 0;
    description = none ? QString() : file.GetString(kView, "Description");
    if (none)
        return;
    // Empty entries are skipped, so filters can end up shorter than count.
    const int count = file.GetInt(kFilters, "count", 0);
    for (int i = 0; i < count; ++i) {
        const QString line = file.GetString(kFilters, key(QStringLiteral("_Filter_%1").arg(i)));
        if (!line.isEmpty())
            filters.append(line);
    }
}

bool CBrowseLayout::Save(const std::vector<BrowseGridLine>& grids)
{
    if (fileName.isEmpty())
        return false;
    CBrowseFile file(fileName.toStdString());
    file.WriteString(kView, "MasterFile", master);
    file.WriteInt(kView, "MultiRecordViewer", multiRecordViewer);
    file.WriteInt(kView, "ReadOnly", readOnly);
    file.WriteInt(kView, "AutoLoad", autoLoad);
    file.WriteString(kView, "Description", description);
    // The count bounds what ReadView reads. If two filters are saved over five, entries numbered 2
    // to 4 that remain in the file are ignored.
    file.WriteInt(kFilters, "count", static_cast<int>(filters.size()));
    for (int i = 0; i < filters.size(); ++i)
        file.WriteString(kFilters, key(QStringLiteral("_Filter_%1").arg(i)), filters[i]);
    for (const BrowseGridLine& grid : grids) {
        // A copy, so that storing 0 as the show value of a hidden grid leaves the caller's line as
        // it was.
        BrowsePlacement placement = grid.placement;
        if (grid.hidden)
            placement.show = 0;
        file.WriteString(kGrids, key(grid.title), placement.text() + QStringLiteral(",%1").arg(grid.layoutValue));
    }
    return true;
}

// layoutValue is 0 on each early return, while placement is changed only once an entry is found.
// From then on it holds the values read, even when the result is false.
bool CBrowseLayout::ReadGridPlacement(const QString& title, BrowsePlacement& placement, int& layoutValue) const
{
    layoutValue = 0;
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    CBrowseFile file(fileName.toStdString());
    const QString value = file.GetString(kGrids, key(title));
    if (value.isEmpty())
        return false;
    placement.read(value, &layoutValue);
    return placement.applies();
}

// Reads the one value without loading a layout, and gives an empty string for a missing file.
QString CBrowseLayout::MasterOf(const QString& layoutFile)
{
    if (layoutFile.isEmpty() || !QFileInfo::exists(layoutFile))
        return {};
    CBrowseFile file(layoutFile.toStdString());
    return file.GetString(kView, "MasterFile");
}

void BrowserSettings::Read(const shell::CIniFile& file)
{
    editKeyFields = file.GetInt(kBrowser, "EditKeyFields", 0);
    allowMixedCase = file.GetInt(kBrowser, "AllowMixedCase", 0);
    chooser.read(file.GetString(kBrowser, "chooser"));
    fontName = file.GetString(kBrowser, "fontname", defaultBrowserFontName());
    fontSize = file.GetInt(kBrowser, "fontsize", 0);
    fontUnderline = file.GetInt(kBrowser, "fontunderline", 0);
    fontStrikeOut = file.GetInt(kBrowser, "fontstrikeout", 0);
    fontStyleName = file.GetString(kBrowser, "fontstylename", QStringLiteral("Regular"));
    const QString colour = file.GetString(kBrowser, "fontcolor", QStringLiteral("0000FF"));
    bool okRed = false, okGreen = false, okBlue = false;
    const int red = colour.mid(0, 2).toInt(&okRed, 16);
    const int green = colour.mid(2, 2).toInt(&okGreen, 16);
    const int blue = colour.mid(4, 2).toInt(&okBlue, 16);
    // The length is tested too, because short text can still parse: "0000F" would give a blue of
    // 15. Text that is not six hex digits falls back to blue.
    textColour = okRed && okGreen && okBlue && colour.size() == 6 ? QColor(red, green, blue) : QColor(0, 0, 255);
}

void BrowserSettings::Write(shell::CIniFile& file) const
{
    file.WriteInt(kBrowser, "EditKeyFields", editKeyFields);
    file.WriteInt(kBrowser, "AllowMixedCase", allowMixedCase);
    file.WriteString(kBrowser, "fontname", fontName);
    file.WriteString(kBrowser, "fontstylename", fontStyleName);
    file.WriteInt(kBrowser, "fontsize", fontSize);
    file.WriteInt(kBrowser, "fontunderline", fontUnderline);
    file.WriteInt(kBrowser, "fontstrikeout", fontStrikeOut);
    file.WriteString(kBrowser, "chooser", chooser.text());
    // Each part is padded to two digits, as Read cuts the text at fixed places: a red of 10 must
    // be written as "0A".
    file.WriteString(kBrowser, "fontcolor",
                     QStringLiteral("%1%2%3")
                         .arg(textColour.red(), 2, 16, QLatin1Char('0'))
                         .arg(textColour.green(), 2, 16, QLatin1Char('0'))
                         .arg(textColour.blue(), 2, 16, QLatin1Char('0'))
                         .toUpper());
}

QFont BrowserSettings::GridFont() const
{
    // The grid's own fixed-pitch font when the settings name no face or size.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!fontName.trimmed().isEmpty())
        font.setFamily(fontName.trimmed());
    // The stored size is a pixel height that may be negative, as TakeFontChoice writes it, so the
    // sign is dropped. 0 keeps the system font's size.
    if (fontSize != 0)
        font.setPixelSize(std::abs(fontSize));
    // The style is searched for words, so "Bold Italic" sets both and "Regular" neither.
    const QString style = fontStyleName.toLower();
    font.setBold(style.contains(QStringLiteral("bold")));
    font.setItalic(style.contains(QStringLiteral("italic")) || style.contains(QStringLiteral("oblique")));
    font.setUnderline(fontUnderline != 0);
    font.setStrikeOut(fontStrikeOut != 0);
    return font;
}

ui::FontChoice BrowserSettings::FontChoice() const
{
    const QFont font = GridFont();
    ui::FontChoice choice;
    choice.face = fontName.trimmed().isEmpty() ? font.family() : fontName.trimmed();
    // A stored -16 gives 16 * 72 / 96 = 12 points. Without a stored size the font's own is used,
    // or 10 when Qt has no point size for it, as with a font set in pixels.
    choice.points = fontSize != 0 ? static_cast<int>(std::lround(std::abs(fontSize) * 72.0 / kFontDpi))
                                  : (font.pointSize() > 0 ? font.pointSize() : 10);
    choice.bold = font.bold();
    choice.italic = font.italic();
    choice.underline = fontUnderline != 0;
    choice.color = textColour;
    return choice;
}

void BrowserSettings::TakeFontChoice(const ui::FontChoice& choice)
{
    fontName = choice.face;
    // The reverse of FontChoice: 12 points are kept as -16. 10 points round to -13, which reads
    // back as 9.75 and so as 10 again.
    fontSize = -static_cast<int>(std::lround(choice.points * static_cast<double>(kFontDpi) / 72.0));
    fontUnderline = choice.underline ? 1 : 0;
    fontStyleName = choice.bold ? (choice.italic ? QStringLiteral("Bold Italic") : QStringLiteral("Bold"))
                                : (choice.italic ? QStringLiteral("Italic") : QStringLiteral("Regular"));
    // An invalid colour keeps the old one. Rebuilding from red, green and blue drops any
    // transparency, which the six stored digits could not hold.
    if (choice.color.isValid())
        textColour = QColor(choice.color.red(), choice.color.green(), choice.color.blue());
}

}  // namespace zolva::datatools
