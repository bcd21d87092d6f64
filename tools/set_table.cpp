// The SET tool's stored table, the value kinds and the SET lines' reader and writer.
#include "tools/set_table.h"
#include "tools/tool_texts.h"

#include "platform/records/set_words.h"
#include "platform/ui/strings.h"

#include <algorithm>
#include <cstring>

namespace zolva::tools {

namespace {

// Packs the engine's settings into fixed-size byte records, unpacks such records into rows, and
// turns SET command lines into name and value pairs and back. SetTableResource builds the bytes
// from kSettings; a SetTable made from such bytes looks settings up by full or shortened name. The
// kind number in a row ties the parts together: OfferedValues, KindAllowsTyping and CheckSetValue
// each switch on it, so a new kind has to be considered in all three. ReadSetRequest splits lines
// with Tokens and sets aside those it cannot read through, and WriteSetLines puts such lines after
// the ones it composes.
struct Setting {
    const char* name;
    std::uint16_t kind;
    const char* defaultValue;
};

// The settings in ascending order of name.
constexpr Setting kSettings[kSetRecordCount] = {
    {"3D", 0, "OFF"},
    {"ACCEPTBACK", 1, "BLUE"},
    {"ACCEPTBLANK", 0, "ON"},
    {"ACCEPTFORE", 1, "IWHITE"},
    {"ACCEPTMENU", 13, "ON"},
    {"ACCEPTRBACK", 1, "RED"},
    {"ACCEPTRFORE", 1, "IWHITE"},
    {"ALL", 16, "OFF"},
    {"ASNAMES", 14, "ZOLVA"},
    {"AUTOSTRATEGY", 0, "ON"},
    {"BACKCOLOR", 1, "BLUE"},
    {"BACKPATTERN", 12, "~"},
    {"BOTTOMMARGIN", 6, ".5"},
    {"BREAK", 0, "ON"},
    {"BYPANEL", 18, "OFF"},
    {"CDN", 0, "OFF"},
    {"CHECKPRINT", 15, "ON"},
    {"COLOR", 0, "ON"},
    {"CREATEMSG", 0, "ON"},
    {"CURRENCYSYM", 21, "'$'"},
    {"EDITOR", 2, "WYD"},
    {"EMPTYREPORT", 0, "OFF"},
    {"EXTENDEDCHAR", 0, "OFF"},
    {"FIELDNAME", 20, "OLD"},
    {"FILENAME", 2, ""},
    {"FORECOLOR", 1, "IYELLOW"},
    {"FORMFEED", 9, "START"},
    {"FUSE", 2, "FUSE"},
    {"GRAPHLOOK", 2, ""},
    {"HISTOGRAM", 0, "OFF"},
    {"HOLDATTR", 14, "ZOLVA"},
    {"KEYFILE", 2, "ZVKEYSAV.KBD"},
    {"KEYPADENTER", 0, "OFF"},
    {"LEFTMARGIN", 6, ".5"},
    {"LINES", 5, "22"},
    {"MENU", 0, "ON"},
    {"MENUBACK", 1, "BLUE"},
    {"MENUFORE", 1, "IWHITE"},
    {"MENUREVBACK", 1, "RED"},
    {"MENUREVFORE", 1, "IYELLOW"},
    {"MERVABACK", 1, "BLUE"},
    {"MERVAENTER", 9, "ENTER"},
    {"MERVAFLDATTR", 0, "ON"},
    {"MERVAFORE", 1, "IYELLOW"},
    {"MERVAMSGATTR", 0, "ON"},
    {"MERVAREVBACK", 1, "RED"},
    {"MERVAREVFORE", 1, "IWHITE"},
    {"MERVASYSBACK", 1, "RED"},
    {"MERVASYSFORE", 1, "IWHITE"},
    {"MERVATAB", 9, "TAB"},
    {"MESSAGE", 0, "ON"},
    {"MORE", 0, "ON"},
    {"MOUSE", 0, "OFF"},
    {"NODATA", 10, "."},
    {"OFFLINE-FMT", 9, "STYLED"},
    {"OFFPAUSE", 0, "OFF"},
    {"ONLINE-FMT", 9, "STYLED"},
    {"ORIENTATION", 9, "PORTRAIT"},
    {"PAGE-NUM", 17, "ON"},
    {"PAGESIZE", 19, "LETTER"},
    {"PANEL", 5, "160"},
    {"PAPER", 5, "24"},
    {"PASS", 10, ""},
    {"PAUSE", 18, "ON"},
    {"PCOMMA", 0, "OFF"},
    {"PF01", 11, "RETURN"},
    {"PF02", 11, "CANCEL"},
    {"PF03", 11, "END"},
    {"PF04", 11, "RETURN"},
    {"PF05", 11, "RETURN"},
    {"PF06", 11, "RETURN"},
    {"PF07", 11, "BACKWARD"},
    {"PF08", 11, "FORWARD"},
    {"PF09", 11, "RETURN"},
    {"PF10", 11, "RETURN"},
    {"PF11", 11, "RETURN"},
    {"PF12", 11, "RETURN"},
    {"PFKEY", 0, "ON"},
    {"PIE", 0, "OFF"},
    {"PLAYKEY", 0, "ON"},
    {"POPBACKCOLOR", 1, "CYAN"},
    {"POPFORECOLOR", 1, "BLACK"},
    {"POPREVBACK", 1, "RED"},
    {"POPREVFORE", 1, "IYELLOW"},
    {"PREVIEW", 0, "OFF"},
    {"PRINT", 9, "ONLINE"},
    {"RIGHTMARGIN", 6, ".5"},
    {"SCHFIL", 2, "ZOLVA.SCH"},
    {"SCHLOG", 2, "SCHEDULE.LOG"},
    {"SCREEN", 0, "ON"},
    {"SCREENFILE", 2, "ZVSCRSAV.KBD"},
    {"SCRIPTBANNER", 0, "ON"},
    {"SEQUENCE", 0, "ON"},
    {"SIMILAR", 9, "MEDIUM"},
    {"SORT", 2, "ENGLISH"},
    {"SORTTEMP", 4, "C:.\\"},
    {"SQUEEZE", 0, "ON"},
    {"STYLESHEET", 10, ""},
    {"TALKCASE", 9, "UPPER"},
    {"TEMPDISK", 4, "C:.\\"},
    {"TOPMARGIN", 6, ".5"},
    {"UNITS", 9, "INCHES"},
    {"VIEWERMAX", 0, "OFF"},
    {"VIEWERPAUSE", 0, "OFF"},
    {"WIDTH", 5, "160"},
};

// One field of a record: the text, a NUL, then blanks to the field's end.
void putField(std::uint8_t* field, int size, const char* text)
{
    // One byte stays reserved for the NUL, so a field of 15 bytes holds at most 14 characters and
    // a longer text is cut there without notice.
    const std::size_t length = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(size - 1));
    // The blanks go in first because the text and its NUL are then written over them: "3D" in 15
    // bytes becomes 3, D, NUL and 12 blanks.
    std::memset(field, ' ', static_cast<std::size_t>(size));
    std::memcpy(field, text, length);
    field[length] = 0;
}

// A field's text: up to its first NUL (a name also to its first blank).
QString fieldText(const std::uint8_t* field, int size, bool cutAtBlank)
{
    int length = 0;
    // The length test comes first so that a field filled to its end without a NUL is read to size
    // and no further.
    while (length < size && field[length] != 0 && !(cutAtBlank && field[length] == ' '))
        ++length;
    return QString::fromLatin1(reinterpret_cast<const char*>(field), length);
}

// The sign of the result steers the binary search in find, so the rows have to ascend under this
// comparison, not merely under plain byte order.
int compareNoCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// These are the plain names only; stored defaults such as IWHITE and IYELLOW are not among them.
const char* const kColours[] = {"BLACK", "RED", "GREEN", "YELLOW", "BLUE", "MAGENTA", "CYAN", "WHITE"};

// Takes the array by reference so that N is deduced and the loop needs neither a count nor an end
// mark.
template <std::size_t N>
QStringList listOf(const char* const (&words)[N])
{
    QStringList list;
    for (const char* word : words)
        list.append(QString::fromLatin1(word));
    return list;
}

// A string_view need not end in a NUL, so its size is passed along with the pointer.
template <std::size_t N>
QStringList listOf(const std::array<std::string_view, N>& words)
{
    QStringList list;
    for (std::string_view word : words)
        list.append(QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size())));
    return list;
}

// Only membership is tested, not the form of a number: the empty text passes, and the position of
// a sign or point plays no part.
bool onlyCharacters(const QString& text, QLatin1StringView allowed)
{
    return std::all_of(text.begin(), text.end(), [&](QChar c) { return allowed.contains(c); });
}

// One character in quotes, or three characters with a quote first and third.
std::optional<QString> quotedCharacter(const QString& text)
{
    // The quotes are added here, so ~ comes back as '~' and the caller must go on with the
    // returned text rather than the one typed.
    if (text.size() == 1)
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    // An already quoted character passes unchanged, so checking a value a second time adds no
    // further quotes.
    if (text.size() == 3 && text[0] == u'\'' && text[2] == u'\'')
        return text;
    return std::nullopt;
}

// The reader's tokens: strtok's rules over the rest of a line.
class Tokens {
public:
    explicit Tokens(QString text) : text_(std::move(text)) {}
    // The next token delimited by any of the characters, the delimiter after it consumed;
    // none when only delimiters are left.
    std::optional<QString> next(QLatin1StringView delimiters)
    {
        // Skipping a whole run of delimiters means that an empty token is never returned; two
        // commas in a row count as one.
        while (at_ < text_.size() && delimiters.contains(text_[at_]))
            ++at_;
        // Tested after the skip, so a rest made up of delimiters alone ends the reading just as an
        // empty rest does.
        if (at_ >= text_.size())
            return std::nullopt;
        const qsizetype start = at_;
        while (at_ < text_.size() && !delimiters.contains(text_[at_]))
            ++at_;
        QString token = text_.mid(start, at_ - start);
        // Exactly one delimiter is passed over. This matters because the next call may use another
        // set: after a name ended by a blank, the = that follows is still there for the value's
        // call to skip.
        if (at_ < text_.size())
            ++at_;
        return token;
    }

private:
    QString text_;
    // Index of the first unread character. It only grows, and each token returned moves it by at
    // least one, so a loop over next comes to an end.
    qsizetype at_ = 0;
};

// Strips the space character only, unlike QString::trimmed, which takes all white space. A leading
// tab therefore survives, and ReadSetRequest relies on that when it looks at a value's first
// character.
QString trimBlanks(const QString& text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && text[a] == u' ')
        ++a;
    while (b > a && text[b - 1] == u' ')
        --b;
    return text.mid(a, b - a);
}

}  // namespace

// The array has room for one record more than there are settings. That last one stays all zero and
// is the end mark the SetTable constructor looks for.
const std::array<std::uint8_t, (kSetRecordCount + 1) * kSetRecordSize>& SetTableResource()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference or to a span over it.
    static const auto records = [] {
        // The braces zero every byte; without them the end record would hold arbitrary values.
        std::array<std::uint8_t, (kSetRecordCount + 1) * kSetRecordSize> bytes{};
        for (int n = 0; n < kSetRecordCount; ++n) {
            std::uint8_t* record = bytes.data() + n * kSetRecordSize;
            // A record is laid out as the name in bytes 0 to 14, the kind in 15 and 16, and the
            // default value in 17 to 31. The SetTable constructor reads the same offsets, so both
            // have to change together.
            putField(record, 15, kSettings[n].name);
            // The kind is stored low byte first, whatever the byte order of the machine.
            record[15] = static_cast<std::uint8_t>(kSettings[n].kind & 0xFF);
            record[16] = static_cast<std::uint8_t>(kSettings[n].kind >> 8);
            putField(record + 17, 15, kSettings[n].defaultValue);
        }
        return bytes;
    }();
    return records;
}

// The numbers follow the order of kSettings, starting at 20900 for its first row: PF01 is the 66th
// row, at index 65, and its text is 20965. A setting inserted in the middle shifts the number of
// every text after it.
void RegisterSetHelpTexts()
{
    // The static's initialiser runs once, so later calls register nothing again.
    static const bool registered = [] {
        RegisterToolTexts({
            {20900, "Draws the screens of the run-time with raised, three-dimensional frames."},
            {20901, "Background colour of the fields of an accept screen."},
            {20902, "Whether a blank reply is accepted on an accept screen."},
            {20903, "Foreground colour of the fields of an accept screen."},
            {20904, "Whether accept screens offer a menu of the allowed values (AUTO decides by their number)."},
            {20905, "Background colour of the selected field of an accept screen."},
            {20906, "Foreground colour of the selected field of an accept screen."},
            {20907, "Keeps parent records without child records in the report (ON), or only with PASS."},
            {20908, "How AS names become field names of HOLD files."},
            {20909, "Stops the retrieval as soon as no further record can qualify."},
            {20910, "Background colour of the run-time screens."},
            {20911, "The character that fills the background of the screens, or OFF."},
            {20912, "Margin at the foot of a printed page, in the units of UNITS."},
            {20913, "Whether the break key interrupts a running request."},
            {20914, "Repeats the BY fields on every panel of a wide report, or a number of them."},
            {20915, "Continental decimal notation: a comma as decimal point and points between thousands."},
            {20916, "Checks that the printer is ready before a report is printed (RETRY asks again)."},
            {20917, "Shows the run-time screens in colour."},
            {20918, "Shows a message when a file is created."},
            {20919, "The currency symbol of money formats: up to four characters."},
            {20920, "The editor that the engine calls for its files."},
            {20921, "Writes a report even when no record qualifies."},
            {20922, "Accepts characters beyond the ASCII set in names and values."},
            {20923, "The rules for field names: OLD (short names) or NEW (long names)."},
            {20924, "The default data description of later requests."},
            {20925, "Foreground colour of the run-time screens."},
            {20926, "Where page feeds go in a printed report: at the START, the END, BOTH or NONE."},
            {20927, "The name of the FUSE menu file."},
            {20928, "The look file with which graphs are drawn."},
            {20929, "Draws graphs as histograms."},
            {20930, "Which titles a HOLD file keeps as field titles."},
            {20931, "The file in which recorded keys are kept."},
            {20932, "Whether the Enter key of the keypad acts as Enter."},
            {20933, "Left margin of a printed page, in the units of UNITS."},
            {20934, "Lines on a report page of the screen."},
            {20935, "Shows the menus of the run-time."},
            {20936, "Background colour of the menus."},
            {20937, "Foreground colour of the menus."},
            {20938, "Background colour of the selected menu item."},
            {20939, "Foreground colour of the selected menu item."},
            {20940, "Background colour of the data entry screens."},
            {20941, "The key that moves to the next field of a data entry screen: ENTER or TAB."},
            {20942, "Shows the attributes of the fields of a data entry screen."},
            {20943, "Foreground colour of the data entry screens."},
            {20944, "Shows the messages of a data entry screen in their own colours."},
            {20945, "Background colour of the current field of a data entry screen."},
            {20946, "Foreground colour of the current field of a data entry screen."},
            {20947, "Background colour of the system line of a data entry screen."},
            {20948, "Foreground colour of the system line of a data entry screen."},
            {20949, "The key that moves between the fields of a data entry screen."},
            {20950, "Shows the engine's informational messages."},
            {20951, "Pauses the screen output at every full page."},
            {20952, "Lets the mouse work in the run-time screens."},
            {20953, "The text shown for a missing value."},
            {20954, "The form of printed reports: STANDARD or STYLED."},
            {20955, "Pauses before each printed page."},
            {20956, "The form of reports on the screen: STANDARD or STYLED."},
            {20957, "The orientation of printed pages: PORTRAIT or LANDSCAPE."},
            {20958, "Numbers the report pages (NOLEAD and NOPAGE change the first page and the form)."},
            {20959, "The paper size of printed reports."},
            {20960, "The width of a report panel in characters."},
            {20961, "Lines on a printed page."},
            {20962, "The password with which the engine reads protected data descriptions."},
            {20963, "Pauses the screen output (ON, OFF or a number of seconds)."},
            {20964, "Reads a comma-delimited file with its fields in quotes."},
            {20965, "The action of function key 1."},
            {20966, "The action of function key 2."},
            {20967, "The action of function key 3."},
            {20968, "The action of function key 4."},
            {20969, "The action of function key 5."},
            {20970, "The action of function key 6."},
            {20971, "The action of function key 7."},
            {20972, "The action of function key 8."},
            {20973, "The action of function key 9."},
            {20974, "The action of function key 10."},
            {20975, "The action of function key 11."},
            {20976, "The action of function key 12."},
            {20977, "Shows the line of function keys."},
            {20978, "Draws graphs as pie charts."},
            {20979, "Plays the recorded keys back."},
            {20980, "Background colour of the pop-up windows."},
            {20981, "Foreground colour of the pop-up windows."},
            {20982, "Background colour of the selected line of a pop-up window."},
            {20983, "Foreground colour of the selected line of a pop-up window."},
            {20984, "Shows a printed report on the screen first."},
            {20985, "Where reports go: ONLINE (the screen) or OFFLINE (the printer)."},
            {20986, "Right margin of a printed page, in the units of UNITS."},
            {20987, "The file of scheduled procedures."},
            {20988, "The log file of scheduled procedures."},
            {20989, "Shows the screen output of the requests."},
            {20990, "The file in which saved screens are kept."},
            {20991, "Shows the banner of a script while it runs."},
            {20992, "Checks the sequence of the keys in a data file."},
            {20993, "How closely a name must match to be offered: LOW, MEDIUM or HIGH."},
            {20994, "The sort order of the alphanumeric values."},
            {20995, "The directory of the sort's work files."},
            {20996, "Fits the columns of a report to their widest values."},
            {20997, "The style sheet of styled reports."},
            {20998, "The case of the typed dialogue: MIXED or UPPER."},
            {20999, "The directory of the engine's work files."},
            {21000, "Margin at the head of a printed page, in the units of UNITS."},
            {21001, "The units of the margins: INCHES, CENTIMETERS or POINTS."},
            {21002, "Opens the report viewer maximised."},
            {21003, "Pauses the report viewer at every page."},
            {21004, "Characters on a report line."},
        });
        return true;
    }();
    (void)registered;
}

SetTable::SetTable(std::span<const std::uint8_t> records)
{
    // Comparing the end of the record with the size leaves out an incomplete record at the tail
    // instead of reading past the span.
    for (std::size_t at = 0; at + kSetRecordSize <= records.size(); at += kSetRecordSize) {
        const std::uint8_t* record = records.data() + at;
        // Every byte has to be zero for this to be the end mark. A setting with an empty default,
        // such as PASS, still has its name and the blanks of its fields, so it does not stop the
        // reading.
        if (std::all_of(record, record + kSetRecordSize, [](std::uint8_t b) { return b == 0; }))
            break;
        SetRow row;
        row.name = fieldText(record, 15, true);
        row.kind = record[15];  // only the low byte of the word counts
        // Not cut at blanks, since a value may contain them; only the NUL ends it.
        row.defaultValue = fieldText(record + 17, 15, false);
        rows_.push_back(row);
        // Caps the rows even when the bytes handed in have no zero record after the last setting.
        if (static_cast<int>(rows_.size()) == kSetRecordCount)
            break;
    }
}

// Binary search without regard to case, giving the row's index or -1. It depends on the rows
// ascending by name. With the 105 settings above, PAUSE is found by way of rows 52 (MOUSE), 78
// (PIE), 65 (PF01), 58 (PAGE-NUM) and 61 (PAPER) at row 63.
int SetTable::find(const QString& name) const
{
    int low = 0;
    // An empty table gives -1 here, so the loop is skipped and the answer is -1.
    int high = size() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = compareNoCase(name, rows_[static_cast<std::size_t>(middle)].name);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

// Completes a shortened name to the first row that begins with it, so among several matches table
// order decides: PAGE gives PAGE-NUM, not PAGESIZE. In an ascending table a full name comes before
// its longer relatives, so SCREEN stays SCREEN and does not become SCREENFILE. An empty name
// matches the first row.
QString SetTable::resolve(const QString& name) const
{
    for (const SetRow& row : rows_) {
        // Case counts here, unlike in find: "pause" is not completed and comes back as given, yet
        // find still locates it.
        if (row.name.size() >= name.size() && row.name.startsWith(name, Qt::CaseSensitive))
            return row.name;
    }
    // The two short forms are no beginnings of a setting's name, so the loop above cannot complete
    // them; they are tried only after it has failed.
    if (compareNoCase(name, QStringLiteral("MSG")) == 0)
        return QStringLiteral("MESSAGE");
    if (compareNoCase(name, QStringLiteral("TAB")) == 0)
        return QStringLiteral("MERVATAB");
    // An unknown name is handed back unchanged, so the result alone does not tell whether the
    // setting exists; find does.
    return name;
}

// The values to choose from for a kind. An empty list means there is nothing to pick, which for
// the typed kinds, such as file names and numbers, is the normal case. Only kind 9 looks at the
// name.
QStringList OfferedValues(int kind, const QString& name)
{
    switch (kind) {
        case 0:
            return {QStringLiteral("ON"), QStringLiteral("OFF")};
        case 1:
            return listOf(kColours);
        case 7:
            return {};
        // Settings of this kind share a number but not a list, so the name selects it. A new
        // setting of kind 9 needs a branch here: without one its list is empty, and
        // KindAllowsTyping refuses typing for the kind as well.
        case 9: {
            const QString upper = name.toUpper();
            if (upper == u"MERVAENTER")
                return {QStringLiteral("ENTER"), QStringLiteral("TAB")};
            if (upper == u"MERVATAB")
                return {QStringLiteral("ENTER"), QStringLiteral("TAB"), QStringLiteral("RETURN")};
            if (upper == u"FORMFEED")
                return {QStringLiteral("START"), QStringLiteral("END"), QStringLiteral("BOTH"), QStringLiteral("NONE")};
            if (upper == u"PRINT")
                return {QStringLiteral("ONLINE"), QStringLiteral("OFFLINE")};
            if (upper == u"SIMILAR")
                return {QStringLiteral("LOW"), QStringLiteral("MEDIUM"), QStringLiteral("HIGH")};
            if (upper == u"TALKCASE")
                return {QStringLiteral("MIXED"), QStringLiteral("UPPER")};
            if (upper == u"ONLINE-FMT" || upper == u"OFFLINE-FMT")
                return {QStringLiteral("STANDARD"), QStringLiteral("STYLED")};
            if (upper == u"ORIENTATION")
                return {QStringLiteral("PORTRAIT"), QStringLiteral("LANDSCAPE")};
            if (upper == u"UNITS")
                return {QStringLiteral("INCHES"), QStringLiteral("CENTIMETERS"), QStringLiteral("POINTS")};
            return {};
        }
        case 11:
            return listOf(engine::kSetKeyActions);
        // OFF is the only fixed choice; the other values are single characters, which the user
        // types and CheckSetValue quotes.
        case 12:
            return {QStringLiteral("OFF")};
        case 13:
            return {QStringLiteral("AUTO"), QStringLiteral("ON"), QStringLiteral("OFF")};
        case 14:
            return {QStringLiteral("ZOLVA"), QStringLiteral("ON"), QStringLiteral("OFF")};
        case 15:
            return {QStringLiteral("RETRY"), QStringLiteral("ON"), QStringLiteral("OFF")};
        case 16:
            return {QStringLiteral("PASS"), QStringLiteral("ON"), QStringLiteral("OFF")};
        case 17:
            return {QStringLiteral("NOLEAD"), QStringLiteral("NOPAGE"), QStringLiteral("ON"), QStringLiteral("OFF")};
        case 18:
            return {QStringLiteral("ON"), QStringLiteral("OFF")};
        case 19:
            return listOf(engine::kSetPageSizes);
        case 20:
            return {QStringLiteral("OLD"), QStringLiteral("NEW")};
        default:
            return {};
    }
}

// Kinds 12 and 18 are both typed and listed, because a free value stands beside fixed words. The
// kinds refused here depend wholly on the list from OfferedValues.
bool KindAllowsTyping(int kind)
{
    switch (kind) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 10:
        case 12:
        case 18:
        case 21:
            return true;
        default:
            return false;
    }
}

// Gives the text to use, which may differ from the one passed in by added quotes, or nothing when
// the kind does not admit it. Words are accepted in either case and returned as typed.
std::optional<QString> CheckSetValue(int kind, const QString& text)
{
    switch (kind) {
        case 5:
            return onlyCharacters(text, QLatin1StringView("+-0123456789")) ? std::optional(text) : std::nullopt;
        // Kind 6 differs from kind 5 by the decimal point alone: .5 is accepted here and refused
        // there, and 2,5 is refused by both.
        case 6:
            return onlyCharacters(text, QLatin1StringView("+-.0123456789")) ? std::optional(text) : std::nullopt;
        case 8:
            return quotedCharacter(text);
        case 12:
            // OFF has to be recognised first, since quotedCharacter would refuse three characters
            // without quotes.
            if (compareNoCase(text, QStringLiteral("OFF")) == 0)
                return text;
            return quotedCharacter(text);
        case 18:
            if (compareNoCase(text, QStringLiteral("ON")) == 0 || compareNoCase(text, QStringLiteral("OFF")) == 0)
                return text;
            return onlyCharacters(text, QLatin1StringView("+-0123456789")) ? std::optional(text) : std::nullopt;
        case 21:
            // The quoted form is tested before the length below; otherwise '$', three characters
            // long, would get a second pair of quotes. Six characters are four plus the quotes,
            // and the minimum of two keeps a lone quote from counting as both the opening and the
            // closing one.
            if (text.size() <= 6 && text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
                return text;
            // Up to four characters without quotes get them here: EUR becomes 'EUR', while five
            // characters are refused.
            if (text.size() <= 4)
                return QLatin1Char('\'') + text + QLatin1Char('\'');
            return std::nullopt;
        // The remaining kinds are not checked, so any text passes, even an empty one.
        default:
            return text;
    }
}

// Sorts the lines into pairs and kept lines. For "SET PAUSE = ON, LINES = 22" the name PAUSE ends
// at the blank, the value call skips the = and reads up to the comma, and the same again gives the
// pairs "PAUSE,ON" and "LINES,22". Names are stored as written; completing them is left to
// resolve.
SetRequest ReadSetRequest(const QStringList& lines)
{
    SetRequest request;
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(QLatin1StringView("SET"));
        // Only blanks may stand before the keyword, which must be in capitals. A line with "RESET"
        // finds SET at position 2, but the RE before it sends the line to the kept ones.
        if (at < 0 || !trimBlanks(line.left(at)).isEmpty()) {
            request.keptLines.append(line);
            continue;
        }
        // The keyword runs to the first blank; the pairs follow it.
        const qsizetype blank = line.indexOf(u' ', at);
        // With no blank after the keyword there is nothing to split. The loop then ends at once
        // with whole still true, so a bare SET goes into neither list.
        Tokens tokens(blank < 0 ? QString() : line.mid(blank + 1));
        bool whole = true;
        while (true) {
            // Blank and tab end a name, but they do not end the value below, which may therefore
            // contain blanks.
            const std::optional<QString> name = tokens.next(QLatin1StringView("= \t"));
            if (!name)
                break;
            const QString trimmedName = trimBlanks(*name);
            // Turns away the name 0 and names that begin with a character sorting before it, such
            // as a hyphen or a quote. The setting 3D passes, as 3 sorts after 0.
            if (QString::compare(trimmedName, QStringLiteral("0"), Qt::CaseSensitive) <= 0) {
                whole = false;
                break;
            }
            // A SET USING line is no name and value pair and is kept unread, in whatever case
            // USING is written.
            if (compareNoCase(trimmedName, QStringLiteral("USING")) == 0) {
                whole = false;
                break;
            }
            const std::optional<QString> value = tokens.next(QLatin1StringView("=,"));
            const QString trimmedValue = value ? trimBlanks(*value) : QString();
            // The test for emptiness has to come first, because index 0 of an empty string is out
            // of range. A value that begins with a control character, such as a tab, counts as
            // unreadable.
            if (trimmedValue.isEmpty() || trimmedValue[0].unicode() < 0x20) {
                whole = false;
                break;
            }
            // The value was cut at a comma and cannot contain one, so the last comma of the entry
            // parts name from value. Pairs stored before a later part of the line fails stay in
            // the list, although the whole line is then kept too.
            request.usedPairs.append(trimmedName + u',' + trimmedValue);
        }
        // A line the tool cannot read to its end is kept as it stands, after the SET lines.
        if (!whole)
            request.keptLines.append(line);
    }
    return request;
}

// Writes one setting to a line in the order of usedNames, so settings read from one line come out
// on several. ReadSetRequest can read the result back: "SET LINES = 22" gives "LINES,22" again.
QStringList WriteSetLines(const QStringList& usedNames, const QMap<QString, QString>& values,
                          const QStringList& keptLines)
{
    QStringList lines;
    for (const QString& name : usedNames)
        lines.append(QStringLiteral("SET ") + name + QStringLiteral(" = ") + values.value(name));
    // Kept lines retain their order among themselves but lose their place between the SET lines.
    lines.append(keptLines);
    return lines;
}

}  // namespace zolva::tools
