// The host link profile's key table, value lists, code translation, reader and writer.
#include "deploy/link/link_profile.h"

#include <algorithm>

namespace zolva::link {
namespace {

constexpr const char* kHosts[] = {"VM/CMS", "MVS/TSO", "VAX", "UNIX", "GCOS7", "GCOS8"};
constexpr const char* kTerminals[] = {"3278", "DEC VT-100 (ANSI)", "BULL", "TELNET", "TN3270"};
// The empty last entry makes blank a valid choice for the key. write() leaves out the line of a
// slot that holds it.
constexpr const char* kProtocols[] = {"VT100", "SIM3278", "DATALYNX", "IBM7171", "TTY",
                                      "3270",  "P200",    "VIP7800",  "TELNET",  ""};
// A device with an entry in kCodes is named by its code in the key table's device strings
// ("IBM3278", "IRMA"). The others stand there under their own text, such as "SERIAL" or "TCP/IP".
constexpr const char* kDevices[] = {"SERIAL", "LAT", "IBM 3278 Adapter", "DCA IRMA, IRMA/2", "HLLAPI", "TCP/IP", ""};
constexpr const char* kExitOptions[] = {"NO_DISCONNECT", "DISCONNECT"};
constexpr const char* kEchoes[] = {"NO", "YES"};
constexpr const char* kPorts[] = {"COM1", "COM2"};
constexpr const char* kBauds[] = {"110", "300", "600", "1200", "2400", "4800", "9600", "19200"};
constexpr const char* kDataBitsValues[] = {"5", "6", "7", "8"};
constexpr const char* kStopBitsValues[] = {"1", "1.5", "2"};
constexpr const char* kParities[] = {"NONE", "ODD", "EVEN", "MARK", "SPACE", "ZERO"};
constexpr const char* kIbm3278Addresses[] = {"2D0H", "6D0H", "AD0H", "ED0H"};
constexpr const char* kIrmaAddresses[] = {"280H", "220H", "2A0H", "2C0H", "300H", "320H", "200H"};
constexpr const char* kAdapterAddresses[] = {"280H", "220H", "2A0H", "2C0H", "300H", "320H",
                                             "200H", "2D0H", "6D0H", "AD0H", "ED0H"};
constexpr const char* kRamSegments[] = {"CA00", "CC00", "CE00", "D000", "D200", "D400",
                                        "D600", "D800", "DA00", "DC00", "DE00"};

// The two BOARD_ADDRESS entries hold their own adapter's addresses: the lists are disjoint, so a
// line's address says which entry it belongs to.
const std::array<KeyDef, kKeyCount> kTable = {{
    {"EMULATE", "3278", kTerminals, nullptr},
    {"HOST", "VM/CMS", kHosts, nullptr},
    {"PROTOCOL", "3270", kProtocols, nullptr},
    {"DEVICE", "HLLAPI", kDevices, nullptr},
    {"DIRECTORY", nullptr, {}, nullptr},
    {"EXIT_OPTION", "NO_DISCONNECT", kExitOptions, "SERIAL,LANDRVR"},
    {"XFER_DELAY", "20", {}, nullptr},
    {"VORTELL_DELAY", "5", {}, nullptr},
    {"SCRIPT_SEND_DELAY", "0", {}, nullptr},
    {"BOARD_ADDRESS", "2D0H", kIbm3278Addresses, "IBM3278"},
    {"BOARD_SEGMENT", "CE00", kRamSegments, "IBM3278"},
    {"BOARD_ADDRESS", "220H", kIrmaAddresses, "IRMA"},
    {"MULTILAN_SYSTEM", nullptr, {}, "LANDRVR"},
    {"MULTILAN_RESOURCE", nullptr, {}, "LANDRVR"},
    {"MULTILAN_SESSION", nullptr, {}, "LANDRVR"},
    {"MULTILAN_WINDOW", nullptr, {}, "LANDRVR"},
    {"SERVICE", nullptr, {}, "LAT"},
    {"NODENAME", nullptr, {}, "LAT"},
    {"PORT", "COM1", kPorts, "SERIAL"},
    {"BAUD", "2400", kBauds, "SERIAL"},
    {"PARITY", "NONE", kParities, "SERIAL"},
    {"DATABITS", "8", kDataBitsValues, "SERIAL"},
    {"STOPBITS", "1", kStopBitsValues, "SERIAL"},
    {"ECHO", "NO", kEchoes, "SERIAL"},
    {"NUMBER", nullptr, {}, "SERIAL"},
    {"DPREFIX", nullptr, {}, "SERIAL"},
    {"DSUFFIX", nullptr, {}, "SERIAL"},
    {"HANG_UP", nullptr, {}, "SERIAL"},
    {"TCPSERVICE", "23", {}, "TCP/IP"},
    {"TCPHOST", nullptr, {}, "TCP/IP"},
    {"TCPSTACK", nullptr, {}, "TCP/IP"},
}};

struct CodePair {
    const char* code;
    const char* display;
};
// Each display text must match its entry in kHosts, kTerminals or kDevices, because read()
// translates a code first and then looks the result up in the key's list. The device codes must
// also match the key table's device strings, which write() searches.
constexpr CodePair kCodes[] = {
    {"CMS", "VM/CMS"},
    {"TSO", "MVS/TSO"},
    {"VT102", "DEC VT-100 (ANSI)"},
    {"IBM3278", "IBM 3278 Adapter"},
    {"IRMA", "DCA IRMA, IRMA/2"},
};

// Changes only a to z, whatever the locale. Any other byte, accented letters included, has to
// match exactly.
char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanksAndTabs(std::string_view text)
{
    while (!text.empty() && isBlankOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// Leading blanks stay, so findInList matches "COM1 " but not " COM1".
std::string_view trimTrailing(std::string_view text)
{
    while (!text.empty() && isBlankOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes off blanks only: a leading tab stays and counts as text.
std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// Decides which array holds a slot's value: index_ for a key with a value list, text_ for a
// free-text key.
bool isListed(std::size_t slot)
{
    return !kTable[slot].values.empty();
}

// The index of the list's entry equal to text (without regard to case, trailing blanks and tabs
// dropped), or the list's size.
std::size_t findInList(std::span<const char* const> list, std::string_view text)
{
    // For example, "2400 " in kBauds gives 4. Text of nothing but blanks matches an empty entry
    // where the list has one; otherwise the answer is the size, which callers must test before
    // using it as an index.
    const std::string_view wanted = trimTrailing(text);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (equalsNoCase(list[i], wanted))
            return i;
    return list.size();
}

}  // namespace

// The entries must stay in the order of the Slot enum, since the slot numbers index this table
// directly.
const std::array<KeyDef, kKeyCount>& keyTable()
{
    return kTable;
}

// This and the list functions below return views of static arrays, so the spans stay valid for the
// whole run. Where a list belongs to a table entry, a position in it is the number that
// valueIndex() and setValueIndex() use. Files hold texts, not positions.
std::span<const char* const> hostList()
{
    return kHosts;
}
std::span<const char* const> terminalList()
{
    return kTerminals;
}
std::span<const char* const> protocolList()
{
    return kProtocols;
}
std::span<const char* const> deviceList()
{
    return kDevices;
}
std::span<const char* const> exitOptionList()
{
    return kExitOptions;
}
std::span<const char* const> echoList()
{
    return kEchoes;
}
std::span<const char* const> portList()
{
    return kPorts;
}
std::span<const char* const> baudList()
{
    return kBauds;
}
std::span<const char* const> dataBitsList()
{
    return kDataBitsValues;
}
std::span<const char* const> stopBitsList()
{
    return kStopBitsValues;
}
std::span<const char* const> parityList()
{
    return kParities;
}
std::span<const char* const> ibm3278AddressList()
{
    return kIbm3278Addresses;
}
std::span<const char* const> irmaAddressList()
{
    return kIrmaAddresses;
}
// No table entry uses this joined list, so its positions are not slot indices: "2D0H" is 7 here
// but 0 in the list of kIbm3278Address.
std::span<const char* const> adapterAddressList()
{
    return kAdapterAddresses;
}
std::span<const char* const> ramSegmentList()
{
    return kRamSegments;
}

std::string codeToDisplay(std::string_view value)
{
    // A display text has no match among the codes and comes back as it is, so a file may say "HOST
    // = CMS" or "HOST = VM/CMS".
    const std::string_view trimmed = trimBlanksAndTabs(value);
    for (const CodePair& pair : kCodes)
        if (equalsNoCase(pair.code, trimmed))
            return pair.display;
    return std::string(trimmed);
}

std::string displayToCode(std::string_view value)
{
    const std::string_view trimmed = trimBlanksAndTabs(value);
    for (const CodePair& pair : kCodes)
        if (equalsNoCase(pair.display, trimmed))
            return pair.code;
    return std::string(trimmed);
}

Profile::Profile()
{
    // Each listed key needs a default that is in its own list. A null one could not be compared,
    // and one not found would leave an index past the list's end for value() to read.
    for (std::size_t slot = 0; slot < kKeyCount; ++slot) {
        const KeyDef& def = kTable[slot];
        if (isListed(slot))
            index_[slot] = findInList(def.values, def.defaultValue);
        else if (def.defaultValue != nullptr)
            text_[slot] = def.defaultValue;
    }
}

std::string Profile::value(std::size_t slot) const
{
    // The index is not checked here. The constructor, read(), setValue() and setValueIndex() store
    // only positions inside the list; the caller must keep slot below kKeyCount.
    if (isListed(slot))
        return kTable[slot].values[index_[slot]];
    return text_[slot];
}

bool Profile::setValue(std::size_t slot, std::string_view text)
{
    if (isListed(slot)) {
        // Only display texts match here, since codes are not translated: "CMS" is refused for
        // kHost although read() accepts it.
        const std::size_t found = findInList(kTable[slot].values, text);
        if (found == kTable[slot].values.size())
            return false;
        index_[slot] = found;
        return true;
    }
    // A line end inside the text would break the slot's one line in two when the profile is
    // written.
    if (text.size() > kMaxLineLength || text.find_first_of("\r\n") != std::string_view::npos)
        return false;
    text_[slot] = std::string(text);
    return true;
}

void Profile::setValueIndex(std::size_t slot, std::size_t index)
{
    // An index outside the list, or a free-text slot, is ignored without notice.
    if (isListed(slot) && index < kTable[slot].values.size())
        index_[slot] = index;
}

bool Profile::read(std::span<const std::string> lines, ReadError& error)
{
    *this = Profile();
    for (std::size_t number = 0; number < lines.size(); ++number) {
        // Always returns false, so that a check can fill in the error and leave read() in one
        // statement.
        auto refuse = [&](std::string reason) {
            error = {static_cast<int>(number + 1), std::move(reason)};
            return false;
        };
        const std::string_view line = skipBlanks(lines[number]);
        if (line.empty())
            continue;
        // Measures the line as it stands, leading blanks included. A line of blanks alone has
        // already been passed over, whatever its length.
        if (lines[number].size() > kMaxLineLength)
            return refuse("the line is longer than " + std::to_string(kMaxLineLength) + " characters");
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return refuse("no \"=\" in the line");
        if (equals == 0)
            return refuse("the line begins with \"=\"");
        // Only the first "=" separates, so a value may contain further ones.
        const std::string_view value = skipBlanks(line.substr(equals + 1));
        // A line without a value changes nothing: the slot keeps its default or what an earlier
        // line gave it.
        if (value.empty())
            continue;
        // The key is the whole word before "=": HOSTNAME is not HOST.
        const std::string_view key = trimBlanksAndTabs(line.substr(0, equals));
        bool known = false;
        bool taken = false;
        // "BOARD_ADDRESS = 2A0H" first meets slot 9, whose list lacks the address, and goes on to
        // slot 11, where it is stored as index 2. The loop ends once a slot has taken the value.
        for (std::size_t slot = 0; slot < kKeyCount && !taken; ++slot) {
            if (!equalsNoCase(kTable[slot].key, key))
                continue;
            known = true;
            if (!isListed(slot)) {
                // Free text keeps its trailing blanks and is not translated from a code.
                text_[slot] = std::string(value);
                taken = true;
                continue;
            }
            // A key that occurs twice (BOARD_ADDRESS) goes to the entry whose list holds the value.
            const std::size_t found = findInList(kTable[slot].values, codeToDisplay(value));
            if (found < kTable[slot].values.size()) {
                index_[slot] = found;
                taken = true;
            }
        }
        if (!known)
            return refuse("unknown key " + std::string(key));
        // The key exists, but no entry under that name lists the value.
        if (!taken)
            return refuse("\"" + std::string(trimTrailing(value)) + "\" is not a value of " + std::string(key));
    }
    return true;
}

std::vector<std::string> Profile::write() const
{
    std::vector<std::string> lines;
    // The key table names devices by code, so "IBM 3278 Adapter" has to become "IBM3278" before
    // the search below.
    const std::string deviceCode = displayToCode(value(kDevice));
    for (std::size_t slot = 0; slot < kKeyCount; ++slot) {
        const KeyDef& def = kTable[slot];
        const std::string text = isListed(slot) ? displayToCode(value(slot)) : value(slot);
        if (text.find_first_not_of(' ') == std::string::npos)
            continue;
        // An empty code would be found in every string, so it is tested first: without a device,
        // no device-bound key is written. The search is for a substring, so no device code may be
        // part of another. As the two BOARD_ADDRESS entries belong to different devices, at most
        // one of them is written. Keys left out here come back as defaults when the file is read.
        if (def.devices != nullptr &&
            (deviceCode.empty() || std::string_view(def.devices).find(deviceCode) == std::string_view::npos))
            continue;
        lines.push_back(std::string(def.key) + " = " + text);
    }
    return lines;
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Takes off one CR, the one that belongs to a CR LF end.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        // The last line had no LF, so nothing is left to split.
        if (end == std::string_view::npos)
            break;
        // After a final LF the text is empty and the loop ends without an extra line: "A\r\nB\r\n"
        // gives two lines. Empty lines in between are kept, so the line numbers in ReadError agree
        // with the file.
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string joinLines(std::span<const std::string> lines)
{
    std::string text;
    // The last line gets its CR LF too, and no lines give an empty text.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::string describe(const Profile& profile)
{
    const std::string device = profile.value(kDevice);
    return "HOST " + profile.value(kHost) + " DEVICE " + (device.empty() ? std::string("(NONE)") : device);
}

}  // namespace zolva::link
