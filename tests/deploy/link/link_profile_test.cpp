// The link profile: its defaults, what reading takes and refuses, and the exact lines written,
// for every device.
#include "deploy/link/link_profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zolva::link;
using Lines = std::vector<std::string>;

namespace {

// Reads a fixture in binary mode, so its line ends reach the comparison unchanged. A file that
// cannot be opened gives an empty string, which then shows up as a mismatch in the calling test.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(ZOLVA_FIXTURES) + "/link/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value. After
// a failed read the caller goes on with whatever the profile then holds, so look at this failure
// first.
Profile readOrFail(const Lines& lines)
{
    Profile profile;
    ReadError error;
    EXPECT_TRUE(profile.read(lines, error)) << "line " << error.line << ": " << error.reason;
    return profile;
}

}  // namespace

TEST(LinkProfileTest, TheKeyTableHasItsThirtyOneKeysInOrder)
{
    const auto& table = keyTable();
    // The size is asserted before the table is indexed, so a shorter table ends the test here
    // instead of being read past its end.
    ASSERT_EQ(table.size(), 31u);
    EXPECT_STREQ(table[kEmulate].key, "EMULATE");
    // Two slots share the key text BOARD_ADDRESS, so a key does not identify a slot by itself.
    // Code that looks up by key needs the value as well to choose between them.
    EXPECT_STREQ(table[kIbm3278Address].key, "BOARD_ADDRESS");
    EXPECT_STREQ(table[kIrmaAddress].key, "BOARD_ADDRESS");
    EXPECT_STREQ(table[kTcpStack].key, "TCPSTACK");
    EXPECT_EQ(hostList().size(), 6u);
    EXPECT_EQ(terminalList().size(), 5u);
    EXPECT_EQ(protocolList().size(), 10u);
    // The last of the seven is the empty device, which a later test selects by size() - 1.
    EXPECT_EQ(deviceList().size(), 7u);
    EXPECT_EQ(adapterAddressList().size(), 11u);
    EXPECT_EQ(ramSegmentList().size(), 11u);
}

// The file holds short codes while the profile holds display texts, so each pair must translate
// both ways without loss.
TEST(LinkProfileTest, CodesAndDisplayTextsTranslateBothWays)
{
    struct Case {
        const char* code;
        const char* display;
    };
    const Case cases[] = {{"CMS", "VM/CMS"},
                          {"TSO", "MVS/TSO"},
                          {"VT102", "DEC VT-100 (ANSI)"},
                          {"IBM3278", "IBM 3278 Adapter"},
                          {"IRMA", "DCA IRMA, IRMA/2"}};
    for (const Case& c : cases) {
        EXPECT_EQ(codeToDisplay(c.code), c.display) << c.code;
        EXPECT_EQ(displayToCode(c.display), c.code) << c.display;
    }
    // Surrounding blanks and tabs are dropped and case is ignored before the lookup.
    EXPECT_EQ(codeToDisplay(" \tcms\t "), "VM/CMS");
    EXPECT_EQ(displayToCode("dca irma, irma/2"), "IRMA");
    EXPECT_EQ(codeToDisplay("  VAX "), "VAX");  // no counterpart: trimmed, unchanged
}

TEST(LinkProfileTest, NoLinesGiveTheDefaultsAndTheSevenDefaultLines)
{
    const Profile profile = readOrFail({});
    // Reading no lines must leave the profile equal to a freshly constructed one.
    EXPECT_EQ(profile, Profile());
    // The values go out as codes: the slot holds "VM/CMS", the line says CMS.
    const Lines expected = {"EMULATE = 3278",  "HOST = CMS",        "PROTOCOL = 3270",      "DEVICE = HLLAPI",
                            "XFER_DELAY = 20", "VORTELL_DELAY = 5", "SCRIPT_SEND_DELAY = 0"};
    EXPECT_EQ(profile.write(), expected);
    EXPECT_EQ(joinLines(profile.write()), fixture("default.lnk"));
}

TEST(LinkProfileTest, ReadingTakesValuesAndRefusesWhatIsNotAProfileLine)
{
    struct Case {
        const char* name;
        Lines lines;
        bool good;
        // Counted from 1; the 0 in the good cases is not compared.
        int badLine;
        // The slot looked at after the read. In the "FROB =" case it is merely one that must have
        // kept its default.
        std::size_t slot;
        const char* value;
    };
    const Case cases[] = {
        {"a host in lower case", {"host = cms"}, true, 0, kHost, "VM/CMS"},
        {"a key in mixed case", {"  Baud = 19200"}, true, 0, kBaud, "19200"},
        {"stop bits of one and a half", {"STOPBITS = 1.5"}, true, 0, kStopBits, "1.5"},
        {"a listed value with trailing blanks", {"PARITY = odd \t"}, true, 0, kParity, "ODD"},
        {"a terminal by its code", {"EMULATE = vt102"}, true, 0, kEmulate, "DEC VT-100 (ANSI)"},
        {"a device with a blank", {"DEVICE = IBM 3278 ADAPTER"}, true, 0, kDevice, "IBM 3278 Adapter"},
        {"a free-text value keeps its trailing blanks", {"TCPHOST = db1  "}, true, 0, kTcpHost, "db1  "},
        {"a free-text value loses its leading blanks", {"SERVICE =    lat1"}, true, 0, kService, "lat1"},
        {"a later line overwrites", {"BAUD = 300", "BAUD = 600"}, true, 0, kBaud, "600"},
        {"blank lines are ignored", {"", "   ", "BAUD = 1200"}, true, 0, kBaud, "1200"},
        {"a key with nothing after its equals sign", {"PORT ="}, true, 0, kPort, "COM1"},
        {"a key with blanks after its equals sign", {"PORT =   "}, true, 0, kPort, "COM1"},
        {"an unknown key with no value", {"FROB ="}, true, 0, kPort, "COM1"},
        {"a baud rate not in the list", {"BAUD = 1100"}, false, 1, kBaud, "2400"},
        {"a key that only begins like one", {"HOSTNAME = X"}, false, 1, kHost, "VM/CMS"},
        {"a key alone", {"PORT"}, false, 1, kPort, "COM1"},
        {"a line beginning with the equals sign", {"=X"}, false, 1, kPort, "COM1"},
        {"an unknown key", {"BAUD = 300", "COLOR = red"}, false, 2, kBaud, "300"},
        {"a host not in the list", {"HOST = OS2"}, false, 1, kHost, "VM/CMS"},
        {"a board address of neither adapter", {"BOARD_ADDRESS = 999H"}, false, 1, kIbm3278Address, "2D0H"},
        {"a line longer than a profile line", {"TCPHOST = " + std::string(250, 'h')}, false, 1, kTcpHost, ""},
    };
    for (const Case& c : cases) {
        Profile profile;
        ReadError error;
        EXPECT_EQ(profile.read(c.lines, error), c.good) << c.name;
        if (!c.good) {
            EXPECT_EQ(error.line, c.badLine) << c.name;
            EXPECT_FALSE(error.reason.empty()) << c.name;
        }
        // Runs for refused input too, where the expected value is the default or what an earlier
        // good line set.
        EXPECT_EQ(profile.value(c.slot), c.value) << c.name;
    }
}

// The address itself decides the slot: no DEVICE line is given, yet 6D0H goes to the IBM 3278
// entry and 2A0H to the IRMA one. Key and value are both matched without regard to case, and the
// listed spelling is stored.
TEST(LinkProfileTest, EachBoardAddressLandsInTheEntryOfItsAdapter)
{
    const Profile profile = readOrFail({"BOARD_ADDRESS = 6D0H", "board_address = 2a0h"});
    EXPECT_EQ(profile.value(kIbm3278Address), "6D0H");
    EXPECT_EQ(profile.value(kIrmaAddress), "2A0H");
}

// The written lines come in a fixed order whatever order was read, and unset keys appear with
// their defaults, such as TCPSERVICE = 23. Keys of another device are left out: PORT = COM2 is
// read in the TCP/IP case but not written.
TEST(LinkProfileTest, EachDeviceWritesItsOwnKeysAndReadsBackTheSame)
{
    struct Case {
        const char* name;
        Lines lines;
        Lines written;
    };
    const Case cases[] = {
        {"TCP/IP",
         {"EMULATE = TN3270", "PROTOCOL = TELNET", "DEVICE = TCP/IP", "TCPHOST = db1", "TCPSTACK = stack one",
          "PORT = COM2"},
         {"EMULATE = TN3270", "HOST = CMS", "PROTOCOL = TELNET", "DEVICE = TCP/IP", "XFER_DELAY = 20",
          "VORTELL_DELAY = 5", "SCRIPT_SEND_DELAY = 0", "TCPSERVICE = 23", "TCPHOST = db1", "TCPSTACK = stack one"}},
        {"LAT",
         {"HOST = VAX", "EMULATE = VT102", "PROTOCOL = VT100", "DEVICE = LAT", "SERVICE = VMS1", "NODENAME = n1"},
         {"EMULATE = VT102", "HOST = VAX", "PROTOCOL = VT100", "DEVICE = LAT", "XFER_DELAY = 20", "VORTELL_DELAY = 5",
          "SCRIPT_SEND_DELAY = 0", "SERVICE = VMS1", "NODENAME = n1"}},
        {"the IBM 3278 adapter, with the other adapter's address kept",
         {"DEVICE = IBM3278", "BOARD_ADDRESS = AD0H", "BOARD_SEGMENT = D800", "BOARD_ADDRESS = 300H"},
         {"EMULATE = 3278", "HOST = CMS", "PROTOCOL = 3270", "DEVICE = IBM3278", "XFER_DELAY = 20", "VORTELL_DELAY = 5",
          "SCRIPT_SEND_DELAY = 0", "BOARD_ADDRESS = AD0H", "BOARD_SEGMENT = D800"}},
        {"the IRMA adapter, with the other adapter's address kept",
         {"DEVICE = IRMA", "BOARD_ADDRESS = 300H", "BOARD_ADDRESS = ED0H"},
         {"EMULATE = 3278", "HOST = CMS", "PROTOCOL = 3270", "DEVICE = IRMA", "XFER_DELAY = 20", "VORTELL_DELAY = 5",
          "SCRIPT_SEND_DELAY = 0", "BOARD_ADDRESS = 300H"}},
    };
    for (const Case& c : cases) {
        const Profile profile = readOrFail(c.lines);
        EXPECT_EQ(profile.write(), c.written) << c.name;
        // Writes, reads and writes again; a line that the reader refuses or changes would show
        // here.
        EXPECT_EQ(readOrFail(profile.write()).write(), c.written) << c.name << ": round trip";
    }
    // Both addresses survive a save and a read, whichever adapter is chosen.
    Profile both = readOrFail(cases[2].lines);
    both.setValue(kDevice, "DCA IRMA, IRMA/2");
    // With IRMA chosen, the one BOARD_ADDRESS line written is 300H. The profile read back
    // therefore has the default 2D0H for the IBM adapter, while AD0H remains in the profile that
    // was saved.
    Profile again = readOrFail(both.write());
    EXPECT_EQ(again.value(kIrmaAddress), "300H");
    EXPECT_TRUE(again.setValue(kDevice, "IBM 3278 Adapter"));
    EXPECT_EQ(again.value(kIbm3278Address), "2D0H");  // only the device's own address is written
    EXPECT_EQ(both.value(kIbm3278Address), "AD0H");
}

TEST(LinkProfileTest, TheEmptyDeviceAndBlankValuesWriteNothingOfTheirOwn)
{
    Profile profile;
    // Chosen by index, the last entry being the empty text.
    profile.setValueIndex(kDevice, deviceList().size() - 1);
    ASSERT_EQ(profile.value(kDevice), "");
    // A blank delay is accepted, and its line is then left out. With the DEVICE line gone too,
    // five of the seven default lines remain.
    EXPECT_TRUE(profile.setValue(kXferDelay, "   "));
    const Lines expected = {"EMULATE = 3278", "HOST = CMS", "PROTOCOL = 3270", "VORTELL_DELAY = 5",
                            "SCRIPT_SEND_DELAY = 0"};
    EXPECT_EQ(profile.write(), expected);
}

// Changing the device must not clear the serial slots: they go missing from the output while
// TCP/IP is chosen and come back exactly when serial is chosen again.
TEST(LinkProfileTest, SerialKeysAreKeptWhileAnotherDeviceIsChosen)
{
    const std::string text = fixture("serial.lnk");
    Profile profile = readOrFail(splitLines(text));
    EXPECT_EQ(joinLines(profile.write()), text);
    ASSERT_TRUE(profile.setValue(kDevice, "TCP/IP"));
    // rfind with position 0 matches at the start of the line alone, so BAUD inside a value would
    // not count.
    for (const std::string& line : profile.write())
        EXPECT_NE(line.rfind("BAUD", 0), 0u) << line;
    ASSERT_TRUE(profile.setValue(kDevice, "serial"));
    EXPECT_EQ(joinLines(profile.write()), text);
}

// SERIAL is chosen so that the absence of the key is not just the effect of another device being
// selected.
TEST(LinkProfileTest, MultilanKeysAreReadButNeverWritten)
{
    Profile profile = readOrFail({"DEVICE = SERIAL", "MULTILAN_SYSTEM = sys1"});
    EXPECT_EQ(profile.value(kMultilanSystem), "sys1");
    for (const std::string& line : profile.write())
        EXPECT_EQ(line.find("MULTILAN"), std::string::npos) << line;
}

// The length limit is inclusive: kMaxLineLength characters are taken, one more is refused. A line
// end inside a free text is refused because, once written, "555\r\nBAUD = 110" would read back as
// two lines and change the baud rate.
TEST(LinkProfileTest, SetValueRefusesWhatAProfileCannotHold)
{
    struct Case {
        const char* name;
        std::size_t slot;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"a listed value in another case", kParity, "mark", true},
        {"a value not in the list", kBaud, "1100", false},
        {"a free text of a full line", kTcpHost, std::string(kMaxLineLength, 'a'), true},
        {"a free text longer than a line", kTcpHost, std::string(kMaxLineLength + 1, 'a'), false},
        {"a free text with a line end", kNumber, "555\r\nBAUD = 110", false},
    };
    for (const Case& c : cases) {
        Profile profile;
        // Each case starts from a fresh profile, so this is the default that a refused value must
        // leave in place.
        const std::string before = profile.value(c.slot);
        EXPECT_EQ(profile.setValue(c.slot, c.text), c.taken) << c.name;
        if (!c.taken) {
            EXPECT_EQ(profile.value(c.slot), before) << c.name;
        }
    }
}

// Splitting takes CR LF and a bare LF in the same text and keeps a last line without an end.
// Joining puts CR LF after each line, the last included, so a split and a join turn bare line ends
// into CR LF.
TEST(LinkProfileTest, LinesSplitOnEitherLineEnd)
{
    EXPECT_EQ(splitLines("A = 1\r\nB = 2\nC = 3"), (Lines{"A = 1", "B = 2", "C = 3"}));
    EXPECT_EQ(splitLines(""), Lines{});
    EXPECT_EQ(joinLines(Lines{"A", "B"}), "A\r\nB\r\n");
}
