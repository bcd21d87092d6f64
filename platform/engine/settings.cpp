// The engine's settings: the parameter table of the SET command, its checks,
// the block fields the parameters stand for, and the defaults of both blocks.
#include "platform/engine/message_numbers.h"
#include "platform/engine/settings.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/recprm.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "platform/engine/root_messages.h"
#include "platform/records/set_words.h"
#include "platform/win/names.h"

#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zolva::engine {
namespace {

using Words = std::span<const std::string_view>;

// What a parameter takes, as the SET tool offers it.
enum class Kind {
    word,            // one of the parameter's words
    text,            // any text (a text in quotes loses its quotes)
    integer,         // a whole number, signed or not
    decimal,         // a number with or without a decimal point
    // Whichever form is given, ON/OFF and numbers end up in the same text, so a reader must test
    // for ON and OFF before treating it as a number.
    integerOrOnOff,  // ON, OFF or a whole number
    offOrCharacter,  // OFF, or one character (kept in quotes)
    currency,        // a quoted text of at most 6 characters, or up to 4 unquoted
};

constexpr std::array<std::string_view, 2> kOnOff{"ON", "OFF"};
// The interactive engine's screen colours, plain and intense.
constexpr std::array<std::string_view, 16> kColours{"BLACK", "RED",      "GREEN",  "YELLOW", "BLUE",   "MAGENTA",
                                                    "CYAN",  "WHITE",    "IBLACK", "IRED",   "IGREEN", "IYELLOW",
                                                    "IBLUE", "IMAGENTA", "ICYAN",  "IWHITE"};
constexpr std::array<std::string_view, 3> kAutoOnOff{"AUTO", "ON", "OFF"};
constexpr std::array<std::string_view, 3> kZolvaOnOff{"ZOLVA", "ON", "OFF"};
constexpr std::array<std::string_view, 3> kRetryOnOff{"RETRY", "ON", "OFF"};
constexpr std::array<std::string_view, 3> kPassOnOff{"PASS", "ON", "OFF"};
// This is the order of offering, not the block's numbering. kPageNumberModes has that, so an index
// into this list must not be stored as the mode.
constexpr std::array<std::string_view, 4> kPageNumbers{"NOLEAD", "NOPAGE", "ON", "OFF"};
constexpr std::array<std::string_view, 2> kOldNew{"OLD", "NEW"};
constexpr std::array<std::string_view, 2> kEnterTab{"ENTER", "TAB"};
constexpr std::array<std::string_view, 3> kEnterTabReturn{"ENTER", "TAB", "RETURN"};
// The order matters here: kFormFeed stores the index itself as the output medium, START 0 to NONE
// 3. Moving a word changes what the block number means.
constexpr std::array<std::string_view, 4> kFormFeeds{"START", "END", "BOTH", "NONE"};
constexpr std::array<std::string_view, 2> kPrint{"ONLINE", "OFFLINE"};
constexpr std::array<std::string_view, 3> kSimilar{"LOW", "MEDIUM", "HIGH"};
constexpr std::array<std::string_view, 2> kTalkCase{"MIXED", "UPPER"};
constexpr std::array<std::string_view, 2> kFormats{"STANDARD", "STYLED"};
constexpr std::array<std::string_view, 2> kOrientations{"PORTRAIT", "LANDSCAPE"};
constexpr std::array<std::string_view, 3> kUnits{"INCHES", "CENTIMETERS", "POINTS"};

// Taken anew at each use rather than kept. The put and get functions rely on a write through one
// SETPAR being seen by the next one that setpar() returns.
SETPAR setpar()
{
    return engineBlock<SETPAR>();
}
SETOPT setopt()
{
    return engineBlock<SETOPT>();
}

// A value that passed its parameter's check: the text as it is kept, and for
// numbers and words their number (a word's index in its list).
struct Value {
    std::string text;
    // Stays 0 for texts, decimals and the ON/OFF of integerOrOnOff. PAUSE=OFF and PAUSE=0
    // therefore differ in text only. For a word it is the index in the offered list, which need
    // not be the block's number.
    int32_t number = 0;
};

// A parameter that a block field holds: the value goes there and is read back
// from there, so the block stays the one place of the setting.
struct Held {
    // Both bounds are included. check looks at them for Kind::integer only, and only when put is
    // set, so the 0, 0 of the word parameters refuses nothing.
    int32_t low = 0;  // numbers: the range taken
    int32_t high = 0;
    // put and get must be given together or both left out. check, setCommand and putDefaults test
    // put, while settingValue tests get; with put alone, a setting would go to the block and be
    // read back from the empty kept entry. They are plain function pointers, so their lambdas can
    // capture nothing and fetch the block on each call.
    void (*put)(const Value& value) = nullptr;
    std::string (*get)() = nullptr;
};

// One row of the table. The name and the words must be in upper case, because what the user gives
// is raised to upper case before an exact comparison. An empty held means the value lives in
// keptValues.
struct Parameter {
    std::string_view name;
    Kind kind;
    Words words;
    std::string_view defaultValue;
    Held held;
};

std::string number(int32_t n)
{
    return std::to_string(n);
}
std::string onOff(bool on)
{
    return on ? "ON" : "OFF";
}

// The words a block number stands for; a number no word has comes back as it is.
std::string wordOf(Words words, int32_t n)
{
    // Keeps a block number outside the list visible instead of reading past its end: with
    // kAllByNumber, 2 gives PASS and 7 gives the text 7.
    return n >= 0 && n < static_cast<int32_t>(words.size()) ? std::string(words[static_cast<size_t>(n)]) : number(n);
}

// The word index of the list in the order the block numbers it.
int32_t indexIn(Words words, std::string_view word)
{
    // The comparison is exact, so callers raise the word to upper case first. The lists are short
    // enough for a plain scan, and -1 tells check that the word is not offered.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == word)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// ALL: OFF 0, ON 1, PASS 2.
constexpr std::array<std::string_view, 3> kAllByNumber{"OFF", "ON", "PASS"};
// PAGE-NUM: the page-number modes 0 ... 3.
constexpr std::array<std::string_view, 4> kPageNumberModes{"ON", "OFF", "NOPAGE", "NOLEAD"};

// The number is looked up again by text because the offered list runs PASS, ON, OFF: PASS has
// v.number 0 there, but the block wants 2.
const Held kAll{0, 0, [](const Value& v) { setpar().setAllSetting(indexIn(kAllByNumber, v.text)); },
                [] { return wordOf(kAllByNumber, setpar().allSetting()); }};
// The getter takes a nonzero field as ON, so a value other than 1 put there by other code still
// reads as a valid word.
const Held kEmptyReport{0, 0, [](const Value& v) { setopt().setReportWithoutRecords(v.text == "ON" ? 1 : 0); },
                        [] { return onOff(setopt().reportWithoutRecords() != 0); }};
// Offered list and block numbering are the same here, so one list serves both directions: BOTH is
// stored as 2 and 2 is read back as BOTH.
const Held kFormFeed{
    0, 0, [](const Value& v) { setopt().setOutputMedium(static_cast<int16_t>(indexIn(kFormFeeds, v.text))); },
    [] { return wordOf(kFormFeeds, setopt().outputMedium()); }};
// The range keeps 0 and negative page lengths out of the block; 99999 is the last length taken and
// 100000 is refused.
const Held kLines{1, 99999, [](const Value& v) { setpar().setPageLength(v.number); },
                  [] { return number(setpar().pageLength()); }};
const Held kMessage{0, 0,
                    [](const Value& v) {
                        // The sense is turned round: the block fields are 1 when messages are off.
                        // MESSAGE=OFF writes 1 to all three fields and MESSAGE=ON writes 0 to
                        // them.
                        const int32_t off = v.text == "OFF" ? 1 : 0;
                        SETPAR block = setpar();
                        // The three fields are set together but only this one is read back. Code
                        // that changes one of the others directly will not show in settingValue.
                        block.setMessageSetting(off);
                        block.setMessageSuppression(off);
                        block.setQuiet(off);
                    },
                    [] { return onOff(setpar().messageSetting() == 0); }};
// As with ALL, the text and not v.number decides: NOLEAD is index 0 in the offered list but mode 3
// in the block.
const Held kPageNum{0, 0, [](const Value& v) { setpar().setPageNumberMode(indexIn(kPageNumberModes, v.text)); },
                    [] { return wordOf(kPageNumberModes, setpar().pageNumberMode()); }};
// The range starts at 0, unlike WIDTH, because 0 is the way to take a panel width away again.
const Held kPanel{0, 4090, [](const Value& v) { setpar().setPanelWidth(v.number); },
                  [] { return number(setpar().panelWidth()); }};
const Held kPaper{1, 99999,
                  [](const Value& v) {
                      SETPAR block = setpar();
                      // One PAPER value fills both lines-per-page settings and the screen page, so
                      // they agree after a SET. The getter reads the first setting as the value of
                      // all three.
                      block.setLinesPerPage(1, v.number);
                      block.setLinesPerPage(2, v.number);
                      block.setLinesPerScreen(v.number);
                  },
                  [] { return number(setpar().linesPerPage(1)); }};
// OFFLINE is stored as 1, but the getter answers OFFLINE for whatever is not 0.
const Held kPrintMode{0, 0, [](const Value& v) { setpar().setOfflineState(v.text == "OFFLINE" ? 1 : 0); },
                      [] { return std::string(setpar().offlineState() == 0 ? "ONLINE" : "OFFLINE"); }};
const Held kScreen{0, 0, [](const Value& v) { setpar().setScreenOutput(v.text == "ON" ? 1 : 0); },
                   [] { return onOff(setpar().screenOutput() != 0); }};
// The lower bound is 1, since the width has no "none" value as PANEL has. Reading back goes
// through the same field, so a width changed in the block elsewhere is what settingValue reports.
const Held kWidth{1, 4090, [](const Value& v) { setpar().setHeadingTextWidth(v.number); },
                  [] { return number(setpar().headingTextWidth()); }};
// The ZOL441 state word is 0 while ZOL441 is on.
const Held kZol441{0, 0, [](const Value& v) { setopt().setZol441State(v.text == "OFF" ? 1 : 0); },
                   [] { return onOff(setopt().zol441State() == 0); }};

// In the order of the names: a shortened name takes the first that fits.
const std::vector<Parameter>& parameters()
{
    // A row's position is also its index in keptValues and in a KeptSettings copy, so the table
    // must stay fixed while the process runs. Adding or moving a row can change what a shortened
    // name stands for: S is SCHFIL now, and a new name sorted before it would take S over. A new
    // row needs a default that its own kind accepts.
    static const std::vector<Parameter> table = {
        {"3D", Kind::word, kOnOff, "OFF", {}},
        {"ACCEPTBACK", Kind::word, kColours, "BLUE", {}},
        {"ACCEPTBLANK", Kind::word, kOnOff, "ON", {}},
        {"ACCEPTFORE", Kind::word, kColours, "IWHITE", {}},
        {"ACCEPTMENU", Kind::word, kAutoOnOff, "ON", {}},
        {"ACCEPTRBACK", Kind::word, kColours, "RED", {}},
        {"ACCEPTRFORE", Kind::word, kColours, "IWHITE", {}},
        {"ALL", Kind::word, kPassOnOff, "OFF", kAll},
        {"ASNAMES", Kind::word, kZolvaOnOff, "ZOLVA", {}},
        {"AUTOSTRATEGY", Kind::word, kOnOff, "ON", {}},
        {"BACKCOLOR", Kind::word, kColours, "BLUE", {}},
        {"BACKPATTERN", Kind::offOrCharacter, {}, "~", {}},
        {"BOTTOMMARGIN", Kind::decimal, {}, ".5", {}},
        {"BREAK", Kind::word, kOnOff, "ON", {}},
        // The sort columns every panel repeats (ON all, n the first n); the format set-up
        // reads it for a report laid out in panels.
        {"BYPANEL", Kind::integerOrOnOff, {}, "OFF", {}},
        {"CDN", Kind::word, kOnOff, "OFF", {}},
        {"CHECKPRINT", Kind::word, kRetryOnOff, "ON", {}},
        {"COLOR", Kind::word, kOnOff, "ON", {}},
        {"CREATEMSG", Kind::word, kOnOff, "ON", {}},
        {"CURRENCYSYM", Kind::currency, {}, "'$'", {}},
        {"EDITOR", Kind::text, {}, "WYD", {}},
        {"EMPTYREPORT", Kind::word, kOnOff, "OFF", kEmptyReport},
        {"EXTENDEDCHAR", Kind::word, kOnOff, "OFF", {}},
        {"FIELDNAME", Kind::word, kOldNew, "OLD", {}},
        {"FILENAME", Kind::text, {}, "", {}},
        {"FORECOLOR", Kind::word, kColours, "IYELLOW", {}},
        {"FORMFEED", Kind::word, kFormFeeds, "START", kFormFeed},
        {"FUSE", Kind::text, {}, "FUSE", {}},
        {"GRAPHLOOK", Kind::text, {}, "", {}},
        {"HISTOGRAM", Kind::word, kOnOff, "OFF", {}},
        {"HOLDATTR", Kind::word, kZolvaOnOff, "ZOLVA", {}},
        {"KEYFILE", Kind::text, {}, "ZVKEYSAV.KBD", {}},
        {"KEYPADENTER", Kind::word, kOnOff, "OFF", {}},
        {"LEFTMARGIN", Kind::decimal, {}, ".5", {}},
        {"LINES", Kind::integer, {}, "22", kLines},
        {"MENU", Kind::word, kOnOff, "ON", {}},
        {"MENUBACK", Kind::word, kColours, "BLUE", {}},
        {"MENUFORE", Kind::word, kColours, "IWHITE", {}},
        {"MENUREVBACK", Kind::word, kColours, "RED", {}},
        {"MENUREVFORE", Kind::word, kColours, "IYELLOW", {}},
        {"MERVABACK", Kind::word, kColours, "BLUE", {}},
        {"MERVAENTER", Kind::word, kEnterTab, "ENTER", {}},
        {"MERVAFLDATTR", Kind::word, kOnOff, "ON", {}},
        {"MERVAFORE", Kind::word, kColours, "IYELLOW", {}},
        {"MERVAMSGATTR", Kind::word, kOnOff, "ON", {}},
        {"MERVAREVBACK", Kind::word, kColours, "RED", {}},
        {"MERVAREVFORE", Kind::word, kColours, "IWHITE", {}},
        {"MERVASYSBACK", Kind::word, kColours, "RED", {}},
        {"MERVASYSFORE", Kind::word, kColours, "IWHITE", {}},
        {"MERVATAB", Kind::word, kEnterTabReturn, "TAB", {}},
        {"MESSAGE", Kind::word, kOnOff, "ON", kMessage},
        {"MORE", Kind::word, kOnOff, "ON", {}},
        {"MOUSE", Kind::word, kOnOff, "OFF", {}},
        {"NODATA", Kind::text, {}, ".", {}},
        {"OFFLINE-FMT", Kind::word, kFormats, "STYLED", {}},
        {"OFFPAUSE", Kind::word, kOnOff, "OFF", {}},
        {"ONLINE-FMT", Kind::word, kFormats, "STYLED", {}},
        {"ORIENTATION", Kind::word, kOrientations, "PORTRAIT", {}},
        {"PAGE-NUM", Kind::word, kPageNumbers, "ON", kPageNum},
        {"PAGESIZE", Kind::word, kSetPageSizes, "LETTER", {}},
        // No panel width until one is set: a panel width would let every report up to it
        // pass the width check, whatever WIDTH says.
        {"PANEL", Kind::integer, {}, "0", kPanel},
        {"PAPER", Kind::integer, {}, "24", kPaper},
        {"PASS", Kind::text, {}, "", {}},
        {"PAUSE", Kind::integerOrOnOff, {}, "ON", {}},
        {"PCOMMA", Kind::word, kOnOff, "OFF", {}},
        {"PF01", Kind::word, kSetKeyActions, "RETURN", {}},
        {"PF02", Kind::word, kSetKeyActions, "CANCEL", {}},
        {"PF03", Kind::word, kSetKeyActions, "END", {}},
        {"PF04", Kind::word, kSetKeyActions, "RETURN", {}},
        {"PF05", Kind::word, kSetKeyActions, "RETURN", {}},
        {"PF06", Kind::word, kSetKeyActions, "RETURN", {}},
        {"PF07", Kind::word, kSetKeyActions, "BACKWARD", {}},
        {"PF08", Kind::word, kSetKeyActions, "FORWARD", {}},
        {"PF09", Kind::word, kSetKeyActions, "RETURN", {}},
        {"PF10", Kind::word, kSetKeyActions, "RETURN", {}},
        {"PF11", Kind::word, kSetKeyActions, "RETURN", {}},
        {"PF12", Kind::word, kSetKeyActions, "RETURN", {}},
        {"PFKEY", Kind::word, kOnOff, "ON", {}},
        {"PIE", Kind::word, kOnOff, "OFF", {}},
        {"PLAYKEY", Kind::word, kOnOff, "ON", {}},
        {"POPBACKCOLOR", Kind::word, kColours, "CYAN", {}},
        {"POPFORECOLOR", Kind::word, kColours, "BLACK", {}},
        {"POPREVBACK", Kind::word, kColours, "RED", {}},
        {"POPREVFORE", Kind::word, kColours, "IYELLOW", {}},
        {"PREVIEW", Kind::word, kOnOff, "OFF", {}},
        {"PRINT", Kind::word, kPrint, "ONLINE", kPrintMode},
        {"RIGHTMARGIN", Kind::decimal, {}, ".5", {}},
        {"SCHFIL", Kind::text, {}, "ZOLVA.SCH", {}},
        {"SCHLOG", Kind::text, {}, "SCHEDULE.LOG", {}},
        {"SCREEN", Kind::word, kOnOff, "OFF", kScreen},
        {"SCREENFILE", Kind::text, {}, "ZVSCRSAV.KBD", {}},
        {"SCRIPTBANNER", Kind::word, kOnOff, "ON", {}},
        {"SEQUENCE", Kind::word, kOnOff, "ON", {}},
        {"SIMILAR", Kind::word, kSimilar, "MEDIUM", {}},
        {"SORT", Kind::text, {}, "ENGLISH", {}},
        {"SORTTEMP", Kind::text, {}, "C:.\\", {}},
        {"SQUEEZE", Kind::word, kOnOff, "ON", {}},
        {"STYLESHEET", Kind::text, {}, "", {}},
        {"TALKCASE", Kind::word, kTalkCase, "UPPER", {}},
        {"TEMPDISK", Kind::text, {}, "C:.\\", {}},
        {"TOPMARGIN", Kind::decimal, {}, ".5", {}},
        {"UNITS", Kind::word, kUnits, "INCHES", {}},
        {"VIEWERMAX", Kind::word, kOnOff, "OFF", {}},
        {"VIEWERPAUSE", Kind::word, kOnOff, "OFF", {}},
        {"WIDTH", Kind::integer, {}, "160", kWidth},
        {"ZOL441", Kind::word, kOnOff, "ON", kZol441},
    };
    return table;
}

// The values of the parameters that no block holds, by table position.
std::vector<std::string>& keptValues()
{
    // Empty until putDefaults sizes it to the table, which is why the functions that index it call
    // ensureSettingsDefaults first. The entries of block-held parameters stay empty strings, there
    // only to keep the positions equal.
    static std::vector<std::string> values;
    return values;
}

// The table position of a name, resolved as the SET command resolves it.
std::optional<size_t> resolve(std::string_view given)
{
    // An empty name would be a prefix of all names and so resolve to the first row; it has to be
    // refused here.
    if (given.empty())
        return std::nullopt;
    const auto& table = parameters();
    const std::string name = win::upperCopy(given);
    // Full names are tried before shortened ones, so SCREEN can't be taken by SCREENFILE whatever
    // the order of the rows.
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name)
            return i;
    }
    // The first row that begins with the name wins, and an ambiguous name is no error: PF gives
    // PF01, PF1 gives PF10 and M gives MENU.
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name.starts_with(name))
            return i;
    }
    // Reached only when no name begins with the given text. The aliases must be written in full:
    // MSG is found here, but MS is unknown. A new name beginning with MSG or TAB would hide its
    // alias.
    const std::string_view alias = name == "MSG" ? "MESSAGE" : name == "TAB" ? "MERVATAB" : "";
    for (size_t i = 0; i < table.size() && !alias.empty(); ++i) {
        if (table[i].name == alias)
            return i;
    }
    return std::nullopt;
}

std::optional<int32_t> wholeNumber(std::string_view text)
{
    // std::from_chars takes a minus sign but no plus sign, so the plus is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be used up: 12x stops at the x and is refused. A number too large for 32
    // bits comes back as an error and is refused too, not cut down.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

bool decimalNumber(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    // Only the first point splits the text. In 1.2.3 the second part is 2.3, whose point is no
    // digit, so the text is refused.
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view part = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    auto digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
    // One side of the point may be empty but not both: .5 and 5. pass, while a lone point, a lone
    // sign and an empty text do not. No range is checked.
    return !(whole.empty() && part.empty()) && digits(whole) && digits(part);
}

bool quoted(std::string_view text)
{
    // The length test keeps a single quote character from counting as both the opening and the
    // closing quote.
    return text.size() >= 2 && text.front() == '\'' && text.back() == '\'';
}

// Checks value for the parameter; nothing when the parameter refuses it.
std::optional<Value> check(const Parameter& parameter, std::string_view value)
{
    // Used for words and ON/OFF only. Texts, single characters and currency symbols are taken from
    // value itself, so their case is kept.
    const std::string upper = win::upperCopy(value);
    switch (parameter.kind) {
        case Kind::word:
            if (indexIn(parameter.words, upper) < 0)
                return std::nullopt;
            return Value{upper, indexIn(parameter.words, upper)};
        case Kind::text:
            // Takes off one pair of quotes, so '' becomes an empty text. Without quotes the text
            // is kept as it stands, and no length or content is refused.
            return Value{std::string(quoted(value) ? value.substr(1, value.size() - 2) : value), 0};
        case Kind::integer: {
            const auto n = wholeNumber(value);
            // For example, LINES=0 is a whole number but lies below its low bound of 1, so it is
            // refused like a text that is no number.
            if (!n || (parameter.held.put && (*n < parameter.held.low || *n > parameter.held.high)))
                return std::nullopt;
            // The text is rebuilt from the number, which gives one spelling for equal values: +030
            // and 30 are both kept as 30.
            return Value{number(*n), *n};
        }
        case Kind::decimal:
            if (!decimalNumber(value))
                return std::nullopt;
            return Value{std::string(value), 0};
        case Kind::integerOrOnOff:
            // Tested before the number, since wholeNumber would refuse these words. A number here
            // has no range check, so negative ones pass as well.
            if (upper == "ON" || upper == "OFF")
                return Value{upper, 0};
            if (const auto n = wholeNumber(value))
                return Value{number(*n), *n};
            return std::nullopt;
        case Kind::offOrCharacter:
            if (upper == "OFF")
                return Value{upper, 0};
            // The character is stored in quotes, which keeps it apart from the word OFF: x and 'x'
            // both become 'x'.
            if (value.size() == 1)
                return Value{"'" + std::string(value) + "'", 0};
            if (value.size() == 3 && quoted(value))
                return Value{std::string(value), 0};
            return std::nullopt;
        case Kind::currency:
            // The limit of 6 counts the quotes, so up to four characters stand between them. The
            // unquoted branch has the limit 4 for the same reason: ABCD becomes 'ABCD', six
            // characters long.
            if (quoted(value) && value.size() <= 6)
                return Value{std::string(value), 0};
            if (!value.empty() && value.size() <= 4 && value.find('\'') == std::string_view::npos)
                return Value{"'" + std::string(value) + "'", 0};
            return std::nullopt;
    }
    // Each case above returns; this is reached only by a Kind that has no case.
    return std::nullopt;
}

// One "name = value" of the command.
struct Pair {
    // The value is still raw here: quotes are kept, because check needs them to tell a quoted text
    // from an unquoted one.
    std::string name;
    std::string value;
    // Tells a value left empty on purpose (FILENAME=) from a name with no value at all (FILENAME),
    // which parse refuses.
    bool equals = false;
};

struct Parse {
    std::vector<Pair> pairs;
    std::string problem;  // the text not understood; empty when all was read
};

bool isBlank(char c)
{
    // A line break is no blank here, so inside the command it becomes part of the name or value
    // next to it.
    return c == ' ' || c == '\t';
}

// Reads from left to right with one position, at, that the lambdas share. SET LINE=30, MSG OFF $
// gives the pairs LINE with 30 and MSG with OFF, and the $ ends the list. Names and values are not
// judged here; resolve and check do that in setCommand. When problem is set, the pairs read so far
// are not to be used.
Parse parse(std::string_view text)
{
    Parse out;
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && isBlank(text[at]))
            ++at;
    };
    auto stop = [&](std::string_view why) {
        // Without a reason given, the unread rest is reported. If that is blank, as after a bare
        // SET, the whole command is reported instead, so that the message has something to show.
        out.problem = std::string(win::trimBlanks(why.empty() ? text.substr(at) : why));
        if (out.problem.empty())
            out.problem = std::string(win::trimBlanks(text));
        return out;
    };
    skipBlanks();
    // The command word, when the text still has it.
    if (text.size() - at >= 3 && win::equalsNoCase(text.substr(at, 3), "SET") &&
        (text.size() - at == 3 || isBlank(text[at + 3]))) {
        // Skipped only when a blank or the end follows, so a name that merely begins with SET is
        // left whole.
        at += 3;
    }
    while (true) {
        skipBlanks();
        // Also the way out after a trailing comma: LINES=30,$ comes back here with the $ next and
        // ends normally.
        if (at >= text.size() || text[at] == '$')
            break;
        const size_t nameStart = at;
        while (at < text.size() && !isBlank(text[at]) && text[at] != '=' && text[at] != ',' && text[at] != '$')
            ++at;
        Pair pair;
        pair.name = std::string(text.substr(nameStart, at - nameStart));
        // Happens when a comma or an equals sign stands where a name should, as in
        // LINES=30,,WIDTH=80; the report starts at that character.
        if (pair.name.empty())
            return stop({});
        skipBlanks();
        if (at < text.size() && text[at] == '=') {
            pair.equals = true;
            ++at;
            skipBlanks();
        }
        const size_t valueStart = at;
        if (at < text.size() && text[at] == '\'') {
            // The closing quote is the next one found; there is no way to write a quote inside a
            // quoted text. Commas, blanks and $ before it belong to the value.
            const size_t close = text.find('\'', at + 1);
            if (close == std::string_view::npos)
                return stop(text.substr(nameStart));
            at = close + 1;
        } else {
            // A $ ends an unquoted value, so a currency sign must be given in quotes to be part of
            // one. An equals sign does not end it.
            while (at < text.size() && !isBlank(text[at]) && text[at] != ',' && text[at] != '$')
                ++at;
        }
        pair.value = std::string(text.substr(valueStart, at - valueStart));
        if (pair.value.empty() && !pair.equals)
            return stop(pair.name);
        out.pairs.push_back(std::move(pair));
        skipBlanks();
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        if (at < text.size() && text[at] != '$')
            return stop({});
    }
    if (at < text.size()) {
        // After the "$" that ends the list nothing but blanks may follow.
        const size_t end = at;
        ++at;
        skipBlanks();
        if (at < text.size()) {
            // Goes back to the $ so that the report shows it together with the text that wrongly
            // follows.
            at = end;
            return stop({});
        }
    }
    if (out.pairs.empty())
        return stop({});
    return out;
}

void putDefaults()
{
    SETPAR par = setpar();
    SETOPT opt = setopt();
    // Clearing must come before the lines below and the loop, or it would wipe what they put.
    par.clear();
    opt.clear();
    par.setFileMode("A");
    par.setReadRoutine("");
    par.setWorkLineLength(130);
    par.setBatch(1);
    opt.setViewerMode(-1);
    opt.setLineWidth(2048);
    opt.setOverLineEnd("~");
    opt.setFormControlName("");
    engineBlock<RECPRM>().setRecordLength(2048);

    const auto& table = parameters();
    auto& kept = keptValues();
    kept.assign(table.size(), {});
    for (size_t i = 0; i < table.size(); ++i) {
        const Parameter& p = table[i];
        if (p.held.put) {
            // Defaults go through check like a user's value, because put needs the number as well
            // as the text: the 22 of LINES arrives as the number 22. A default that check refused
            // would leave the field as clear() left it.
            if (const auto v = check(p, p.defaultValue))
                p.held.put(*v);
        } else {
            kept[i] = std::string(p.defaultValue);
        }
    }
}

}  // namespace

void putSettingsDefaults()
{
    putDefaults();
}

void ensureSettingsDefaults()
{
    // The initialiser of a function-local static runs once, even with several threads calling. A
    // putSettingsDefaults made earlier does not count as that one run, so the first call here
    // still puts the defaults.
    static const bool put = [] {
        putDefaults();
        return true;
    }();
    (void)put;
}

SetOutcome setCommand(std::string_view text)
{
    ensureSettingsDefaults();
    const Parse parsed = parse(text);
    if (!parsed.problem.empty())
        return {msg::kSetNotUnderstood, parsed.problem};

    // Two passes: the first resolves and checks all pairs and gathers them in taken, the second
    // stores them. Nothing may be stored in the first pass, or a bad later pair would leave the
    // command half done.
    const auto& table = parameters();
    struct Taken {
        size_t index;
        Value value;
    };
    std::vector<Taken> taken;
    for (const Pair& pair : parsed.pairs) {
        const auto index = resolve(pair.name);
        if (!index)
            return {msg::kSetParameterUnknown, pair.name};
        const auto value = check(table[*index], pair.value);
        // The report gives the full name from the table with the value as typed: line=abc is
        // reported as LINES=abc, which shows how the shortened name was understood.
        if (!value)
            return {msg::kSetValueNotValid, std::string(table[*index].name) + "=" + pair.value};
        taken.push_back({*index, *value});
    }
    auto& kept = keptValues();
    // Stored in the order given, so when a parameter appears twice the last value stays: LINES=30,
    // LINES=40 leaves 40.
    for (const Taken& t : taken) {
        const Parameter& p = table[t.index];
        if (p.held.put)
            p.held.put(t.value);
        else
            kept[t.index] = t.value.text;
    }
    return {};
}

int32_t runSetCommand(std::string_view text)
{
    const SetOutcome outcome = setCommand(text);
    // An outcome converts to true when it holds no message, so true means carried out.
    if (outcome)
        return 0;
    rtMessage(outcome.message, outcome.insert);
    return 1;
}

std::optional<std::string> settingValue(std::string_view name)
{
    ensureSettingsDefaults();
    const auto index = resolve(name);
    if (!index)
        return std::nullopt;
    const Parameter& p = parameters()[*index];
    // Block-held parameters are read from the block on each call, so changes made there without a
    // SET command are seen as well.
    if (p.held.get)
        return p.held.get();
    return keptValues()[*index];
}

std::vector<std::string> settingNames()
{
    // Needs no defaults, since it reads only the fixed table.
    std::vector<std::string> names;
    for (const Parameter& p : parameters())
        names.emplace_back(p.name);
    return names;
}

KeptSettings keptSettings()
{
    ensureSettingsDefaults();
    // A copy of the whole list. The block-held parameters have only empty entries in it, so their
    // values must be saved with the blocks.
    return {keptValues()};
}

// A list of another size, such as a default-made KeptSettings, is ignored and the current values
// stay. Positions are not checked beyond the size.
void restoreKeptSettings(const KeptSettings& kept)
{
    // Only a copy taken from this table fits it.
    if (kept.values.size() == parameters().size())
        keptValues() = kept.values;
}

}  // namespace zolva::engine
