// The host link profile: the fixed table of its 31 keys, their allowed values, the short codes
// of the file against the display texts, and the reading and writing of a profile file of lines
// "KEY = value" (plain C++, read by the workbench's link tool and by the engine alike).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::link {

// One entry of the key table. An entry without values is a free-text key; one without devices
// belongs to every device; devices holds device codes separated by commas.
struct KeyDef {
    const char* key;
    const char* defaultValue;  // null: none
    std::span<const char* const> values;
    const char* devices;  // null: every device
};

inline constexpr std::size_t kKeyCount = 31;
// The slots of the table, in its order (the writing order and the order of lookup).
enum Slot : std::size_t {
    kEmulate = 0,
    kHost = 1,
    kProtocol = 2,
    kDevice = 3,
    kDirectory = 4,
    kExitOption = 5,
    kXferDelay = 6,
    kVortellDelay = 7,
    kScriptSendDelay = 8,
    kIbm3278Address = 9,
    kBoardSegment = 10,
    kIrmaAddress = 11,
    kMultilanSystem = 12,
    kMultilanResource = 13,
    kMultilanSession = 14,
    kMultilanWindow = 15,
    kService = 16,
    kNodeName = 17,
    kPort = 18,
    kBaud = 19,
    kParity = 20,
    kDataBits = 21,
    kStopBits = 22,
    kEcho = 23,
    kNumber = 24,
    kDialPrefix = 25,
    kDialSuffix = 26,
    kHangUp = 27,
    kTcpService = 28,
    kTcpHost = 29,
    kTcpStack = 30,
};

const std::array<KeyDef, kKeyCount>& keyTable();

// The value lists, in the order the dialogs show them.
std::span<const char* const> hostList();      // 6
std::span<const char* const> terminalList();  // 5
std::span<const char* const> protocolList();  // 10, the last one empty
std::span<const char* const> deviceList();    // 7, the last one empty
std::span<const char* const> exitOptionList();
std::span<const char* const> echoList();
std::span<const char* const> portList();
std::span<const char* const> baudList();
std::span<const char* const> dataBitsList();
std::span<const char* const> stopBitsList();
std::span<const char* const> parityList();
std::span<const char* const> ibm3278AddressList();
std::span<const char* const> irmaAddressList();
std::span<const char* const> adapterAddressList();  // the IRMA addresses, then the IBM 3278 ones
std::span<const char* const> ramSegmentList();

// The five values with a short code in the file: code to display text and back. Blanks and tabs
// around the value go; letters compare without regard to case; a value without a counterpart
// passes unchanged (trimmed).
std::string codeToDisplay(std::string_view value);
std::string displayToCode(std::string_view value);

// The longest line of a profile file, and so the longest free-text value.
inline constexpr std::size_t kMaxLineLength = 255;

// Why reading stopped: the line (1-based) and what is wrong with it.
struct ReadError {
    int line = 0;
    std::string reason;
};

// The 31 slots of one profile. A listed key holds the index of its value in its list; a free-text
// key holds its text. Two profiles compare equal when every slot holds the same value.
class Profile {
public:
    Profile();  // the defaults

    // Fills the slots from the defaults and then from the lines. Later lines overwrite earlier
    // ones; keys absent keep their defaults. False, with the line at fault in error, on a
    // non-blank line without "=" or beginning with it, an unknown key, a value not in the key's
    // list or a line longer than kMaxLineLength; the slots read so far keep their values.
    bool read(std::span<const std::string> lines, ReadError& error);

    // The file's lines: "KEY = value" per non-blank slot in table order, listed values as their
    // codes, device-bound keys only for the profile's device.
    std::vector<std::string> write() const;

    // The slot's text (a listed key's display text).
    std::string value(std::size_t slot) const;
    // A listed key's index in its list.
    std::size_t valueIndex(std::size_t slot) const { return index_[slot]; }
    // Sets a listed key to its list's entry equal to text (without regard to case): false when
    // the list holds no such entry. Sets a free-text key to text: false when it is longer than
    // kMaxLineLength or holds a line end. A refused value leaves the slot as it was.
    bool setValue(std::size_t slot, std::string_view text);
    void setValueIndex(std::size_t slot, std::size_t index);

    bool operator==(const Profile& other) const = default;

private:
    std::array<std::size_t, kKeyCount> index_{};
    std::array<std::string, kKeyCount> text_{};
};

// The lines of a file's text (LF or CR LF ends), and the file's text of lines (each ended by
// CR LF, as profiles are written).
std::vector<std::string> splitLines(std::string_view text);
std::string joinLines(std::span<const std::string> lines);

// The host and device a profile names, for messages: "HOST VM/CMS DEVICE TCP/IP".
std::string describe(const Profile& profile);

}  // namespace zolva::link
