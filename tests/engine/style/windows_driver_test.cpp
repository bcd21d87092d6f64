// The Windows driver: defaults from ZAVIZE.INI, the printer exports, measuring with the
// printer's font metrics, page sizes, and the bytes of the display lines the viewer gets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/style/line_items.h"
#include "engine/style/postscript_driver.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "engine/style/windows_driver.h"
#include "platform/engine/debug_output.h"
#include "platform/engine/device_context.h"
#include "platform/engine/dummy_hot.h"
#include "platform/styletab/colour_table.h"
#include "platform/styletab/font_table.h"
#include "style_fixture.h"

// What reaches the viewer: every ADDTOHOT line's bytes and words, and the HSEOR calls.
namespace {
// The lines and words run in parallel: entry i of both belongs to the same ADDTOHOT call.
struct ViewerCalls {
    std::vector<std::string> lines;
    std::vector<std::pair<int16_t, int16_t>> words;
    int ends = 0;
};
ViewerCalls& viewer()
{
    // One record shared by the two hooks below and the tests; SetUp puts an empty one in its
    // place, so no test sees the calls of another.
    static ViewerCalls calls;
    return calls;
}
}  // namespace

namespace zolva::engine {
void ADDTOHOT(int32_t length, const char* line, int16_t a, int16_t b)
{
    // Copied by length, because the control records are full of zero bytes that would end a C
    // string.
    viewer().lines.emplace_back(line, static_cast<size_t>(length));
    viewer().words.emplace_back(a, b);
}
void HSEOR()
{
    ++viewer().ends;
}
}  // namespace zolva::engine

namespace zolva::engine::style::testing {
namespace {

// Low byte first. Negative values wrap to their 16-bit pattern: -98 becomes 9E FF, which the line
// test needs for a right-aligned text.
std::string le16(int v)
{
    const auto u = static_cast<uint16_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}
// The low word comes first and is itself low byte first, so the colour 0x00FF00 becomes 00 FF 00
// 00.
std::string le32(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return le16(static_cast<int16_t>(u & 0xFFFF)) + le16(static_cast<int16_t>(u >> 16));
}
// A control record is byte 6, the subtype and then 16-bit words; with five values it has 12 bytes.
// The fill record, subtype 1, is put together by hand in the tests because its colour takes four
// bytes.
std::string control(int subtype, std::initializer_list<int> values)
{
    std::string out{static_cast<char>(6), static_cast<char>(subtype)};
    for (const int v : values)
        out += le16(v);
    return out;
}

// Calls the Windows driver's functions directly through driver(). What the driver emits is caught
// in three places: the viewer record, the debug output in debug_ and the messages in lines_.
// Settings come from a ZAVIZE.INI that a test writes itself.
class WindowsDriverTest : public StyleTest {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        ::setenv("ZOLVA_WINDIR", root_.c_str(), 1);
        // The sink holds this object, so TearDown has to take it out before the object goes away.
        setDebugOutputSink([this](std::string_view t) { debug_.emplace_back(t); });
        viewer() = ViewerCalls{};
        // With viewer output off, open() would turn the page to plain text mode.
        blockOf<SETPAR>(ENGSLOTS).setViewerOutput(1);
        page().setDriverKind(kDriverWindows);
    }
    void TearDown() override
    {
        setDebugOutputSink(nullptr);
        ::unsetenv("ZOLVA_WINDIR");
        StyleTest::TearDown();
    }
    static SSPAGEBLOCK page() { return blockOf<SSPAGEBLOCK>(ENGSLOTS); }
    const SSDRIVER& driver() const { return windowsDriver(); }
    static void ini(const std::string& text) { write("ZAVIZE.INI", text); }
    // Reads the file back from disk, to show what the driver's setters have written into it.
    static std::string iniText()
    {
        std::ifstream in("ZAVIZE.INI");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The driver open for a test's life.
    struct Opened {
        // Closing in the destructor also covers a test that an ASSERT ends early. Declare it
        // before a MeasuredNode: the node is then measured while the driver is open and destroyed
        // before the driver closes.
        const SSDRIVER& d;
        explicit Opened(const SSDRIVER& driver) : d(driver) { EXPECT_EQ(d.open(), 0); }
        ~Opened() { d.close(); }
    };
    // A node of the heap with the attributes given and its font metrics.
    struct MeasuredNode {
        StyleLink link = 0;
        SSNODE* node = nullptr;
        MeasuredNode(const char* font, int16_t size, int16_t style = 0)
        {
            node = ssNew<SSNODE>(link);
            node->text.font = styletab::DGETFONTNUM(font, 0);
            node->text.size = size;
            node->text.style = style;
            // The node is a tree of one, so this gives metrics to it alone.
            ssWinTreeMetrics(link);
        }
        ~MeasuredNode()
        {
            // The metrics hang on the node, so they are freed while the node still exists.
            ssWinFreeTreeMetrics(link);
            ssFreeMemory(link);
        }
        const WinFontMetrics& metrics() const { return *styleRecord<WinFontMetrics>(node->text.fontMetrics); }
        // A sum in device units, not in points. The cast to unsigned keeps characters above 0x7F
        // from indexing before the table.
        int32_t units(std::string_view text) const
        {
            int32_t sum = 0;
            for (const char c : text)
                sum += metrics().widths[static_cast<unsigned char>(c)];
            return sum;
        }
        // The conversion is done once on the whole sum, and MulDiv rounds to the nearest: at 300
        // dpi 104 units are 24.96, so 25 points. Adding up rounded characters would give other
        // widths.
        int16_t points(int32_t units) const { return static_cast<int16_t>(MulDiv(units, 72, metrics().horizontalDpi)); }
    };
    std::vector<std::string> debug_;
};

TEST_F(WindowsDriverTest, TheTableOfKindFourIsTheWindowsDriversWithItsEmptyEntries)
{
    // With nothing registered for the kind, ssdrv() takes the built-in driver.
    ssRegisterDriver(kDriverWindows, nullptr);
    ssdrv();
    // A reference to the one table in use. The later calls of ssdrv() fill it anew, and the checks
    // after them read it through the same name.
    const SSDRIVER& d = driverTable();
    EXPECT_EQ(d.open, driver().open);
    EXPECT_EQ(d.sendLine, driver().sendLine);
    EXPECT_EQ(d.drawRule, driver().drawRule);
    EXPECT_EQ(d.realizeFont, nullptr);
    EXPECT_EQ(d.entry16, nullptr);
    EXPECT_EQ(d.pageStart, nullptr);
    EXPECT_EQ(d.rawOutput, nullptr);
    EXPECT_EQ(d.entry19, nullptr);
    EXPECT_EQ(d.prepareImage, nullptr);
    EXPECT_TRUE(lines_.empty());
    // The PostScript driver after it: no entry of the Windows driver is left.
    page().setDriverKind(kDriverPostScript);
    ssdrv();
    EXPECT_EQ(d.open, postScriptDriver().open);
    // The Windows driver has a sendLine and the PostScript driver has none, so an entry left over
    // from before would show here.
    EXPECT_EQ(d.sendLine, nullptr);
    page().setDriverKind(kDriverWindows);
    ssdrv();
    EXPECT_EQ(d.rawOutput, nullptr);
    EXPECT_EQ(d.open, driver().open);
}

TEST_F(WindowsDriverTest, DefaultAttributesComeFromZavizeIni)
{
    const int16_t times = styletab::DGETFONTNUM("TIMES NEW ROMAN", 0);
    const int16_t arial = styletab::DGETFONTNUM("ARIAL", 0);
    const int16_t courier = styletab::DGETFONTNUM("COURIER", 0);
    // Checked first, because two failed lookups would compare equal further down.
    ASSERT_GE(times, 0);
    ASSERT_GE(arial, 0);
    ASSERT_GE(courier, 0);
    // Sizes 0 and 100 are refused and give 10, while 72 is taken. Font names match in lower case
    // too. Colours have red in the low byte, so Red is 0x0000FF, and an unknown colour name gives
    // 0.
    struct Case {
        const char* ini;
        int16_t mode;
        int16_t font, size, style;
        int32_t colour;
    } cases[] = {
        {"", 0, times, 10, 0, 0},
        {"[Table]\nFontSize=0\n", 0, times, 10, 0, 0},
        {"[Table]\nFontSize=100\n", 0, times, 10, 0, 0},
        {"[Table]\nFontSize=72\nFontName=arial\nFontStyle=3\nFontColor=Red\n", 0, arial, 72, 3, 0x0000FF},
        {"[Table]\nFontColor=Chartreuse\n", 0, times, 10, 0, 0},
        // STYLE OFF: Courier 12 whatever the file says.
        {"[Table]\nFontSize=20\nFontName=ARIAL\n", 5, courier, 12, 0, 0},
    };
    for (const auto& c : cases) {
        ini(c.ini);
        page().setMode(c.mode);
        SSTEXTATTR a{};
        // A value the call has to overwrite; -1 afterwards means no background.
        a.backColor = 7;
        EXPECT_EQ(driver().defaultAttributes(a), 0);
        EXPECT_EQ(a.font, c.font) << c.ini;
        EXPECT_EQ(a.size, c.size) << c.ini;
        EXPECT_EQ(a.style, c.style) << c.ini;
        const int32_t colour = a.textColor, background = a.backColor;
        EXPECT_EQ(colour, c.colour) << c.ini;
        EXPECT_EQ(background, -1) << c.ini;
    }
}

TEST_F(WindowsDriverTest, ColoursAndFontsByNameOrThreeTwoOhTwo)
{
    int32_t colour = -5;
    EXPECT_EQ(driver().colorByName("NAVY BLUE", 9, colour), 0);
    // The table lookup counts from 1 and the index from 0, hence the minus one.
    EXPECT_EQ(colour, styletab::GETRGBFROMINDEX(static_cast<int16_t>(styletab::COLORTABLELKP("NAVY BLUE") - 1)));
    EXPECT_EQ(driver().colorByName("CHARTREUSE", 10, colour), 3202);
    std::string value = "ARIAL";
    // The font name is handed over as a field of 80 characters filled up with blanks, not as a C
    // string.
    value.resize(80, ' ');
    SSTEXTATTR a{};
    EXPECT_EQ(driver().fontByName(value.data(), 80, a), 0);
    EXPECT_EQ(a.font, styletab::DGETFONTNUM("ARIAL", 0));
    value = "NO SUCH FONT ANYWHERE";
    value.resize(80, ' ');
    EXPECT_EQ(driver().fontByName(value.data(), 80, a), 3202);
}

TEST_F(WindowsDriverTest, PrinterOptionsGiveThePageSizeAndOrientation)
{
    // Papers 9 and 10 both give index 12, so the way from paper to index cannot simply be turned
    // round. Orientation is 1 or 2 in the file and 0 or 1 in the page block, where 1 is landscape.
    struct Case {
        int paper, orientation;
        int16_t index;
        int32_t landscape;
    } cases[] = {
        {17, 1, 13, 0}, {10, 1, 12, 0}, {9, 2, 12, 1}, {5, 1, 1, 0}, {8, 2, 11, 1}, {41, 1, 41, 0},
    };
    for (const auto& c : cases) {
        ini("[Printer]\nPaperSize=" + std::to_string(c.paper) + "\nOrientation=" + std::to_string(c.orientation) +
            "\n");
        // Index 0 stands for the printer's own page; the call replaces it with the index it found,
        // so it has to be set again for the next case.
        page().setPageSize(0);
        EXPECT_EQ(_SSWIN_GETPRINTEROPTIONS(), c.index) << "paper " << c.paper;
        EXPECT_EQ(page().pageSize(), c.index) << "paper " << c.paper;
        EXPECT_EQ(page().orientation(), c.landscape) << "paper " << c.paper;
    }
    // The screen page keeps its size and turns portrait.
    page().setPageSize(42);
    page().setOrientation(1);
    EXPECT_EQ(_SSWIN_GETPRINTEROPTIONS(), 0);
    EXPECT_EQ(page().pageSize(), 42);
    EXPECT_EQ(page().orientation(), 0);
}

TEST_F(WindowsDriverTest, SetPageSizeRefusesPapersThePrinterHasNot)
{
    ini("[Printer]\nPaperSize=1\n");
    // The rows build on one another, since an accepted index changes the file. The refused ones
    // come first and leave PaperSize=1. Index 42 is accepted without a change, 12 writes 9, 13
    // writes 3, and 0 brings back 1.
    struct Case {
        int16_t index, result;
        const char* paperAfter;
    } cases[] = {
        {3, 3227, "PaperSize=1"}, {8, 3227, "PaperSize=1"}, {-1, 3227, "PaperSize=1"}, {43, 3227, "PaperSize=1"},
        {42, 0, "PaperSize=1"},   {12, 0, "PaperSize=9"},   {13, 0, "PaperSize=3"},    {0, 0, "PaperSize=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_SSWIN_SETPAGESIZE(c.index), c.result) << "index " << c.index;
        EXPECT_NE(iniText().find(c.paperAfter), std::string::npos) << "index " << c.index << "\n" << iniText();
    }
    // The file's value is one above the argument: 1 writes Orientation=2 and 0 writes
    // Orientation=1. The result is 1 both times.
    EXPECT_EQ(_SSWIN_SETORIENTATION(1), 1);
    EXPECT_NE(iniText().find("Orientation=2"), std::string::npos);
    EXPECT_EQ(_SSWIN_SETORIENTATION(0), 1);
    EXPECT_NE(iniText().find("Orientation=1"), std::string::npos);
}

TEST_F(WindowsDriverTest, PageSizeOfThePrinterTheScreenAndAFormControl)
{
    // The record has the height first, then the width, in points. Pixels become points by 72 / 96,
    // so the screen page is (748 - 19 - 17) * 72 / 96 = 534 high. Its width is the largest 16-bit
    // number.
    struct Case {
        const char* ini;
        int32_t pageSize;
        int16_t height, width;
    } cases[] = {
        {"[Printer]\nPaperSize=1\n", 0, 792, 612},
        {"[Printer]\nPaperSize=9\nOrientation=2\n", 12, 595, 842},
        {"[Printer]\nPaperSize=9\n[HSTable]\nFrmViaPrt=0\n", 12, 576, 768},
        {"", 42, (748 - 19 - 17) * 72 / 96, 32767},
    };
    for (const auto& c : cases) {
        ini(c.ini);
        page().setPageSize(c.pageSize);
        // Filled with -1 to show that the four words behind height and width are really set to 0.
        int16_t record[6] = {-1, -1, -1, -1, -1, -1};
        EXPECT_EQ(driver().pageSize(record), 0);
        EXPECT_EQ(record[0], c.height) << c.ini;
        EXPECT_EQ(record[1], c.width) << c.ini;
        for (int i = 2; i < 6; ++i)
            EXPECT_EQ(record[i], 0);
    }
    // A form control cannot be found here: said in the debug output, then the printer's page.
    ini("");
    page().setPageSize(0);
    blockOf<SETOPT>(ENGSLOTS).setFormControlName("ORDERS.GRID1");
    int16_t record[6] = {};
    driver().pageSize(record);
    EXPECT_EQ(record[0], 792);
    ASSERT_EQ(debug_.size(), 1u);
    EXPECT_EQ(debug_[0], "SSWIN Error: VUZEZA.DLL not found");
    // The name sits in an engine block and not in the fixture, so the test takes it out again.
    blockOf<SETOPT>(ENGSLOTS).setFormControlName("");
}

TEST_F(WindowsDriverTest, MeasuringWidthsHeightsAndFits)
{
    Opened opened(driver());
    MeasuredNode n("TIMES NEW ROMAN", 10);
    const StyleLink metrics = n.node->text.fontMetrics;
    ASSERT_NE(metrics, 0);
    EXPECT_EQ(n.metrics().horizontalDpi, 300);  // the printer measures
    SSTEXTATTR& a = n.node->text;
    SSMEASURE m{};
    // The last argument chooses what is measured: 1 gives the width and leaves the height alone, 2
    // also fills in height, ascent and descent.
    EXPECT_EQ(driver().measure("Rabbit", 6, a, &m, 1), n.points(n.units("Rabbit")));
    EXPECT_GT(m.width, 20);
    EXPECT_EQ(m.height, 0);
    EXPECT_EQ(driver().measure("W", 1, a, &m, 2), n.points(n.units("W")));
    EXPECT_EQ(m.height, n.metrics().height);
    EXPECT_GE(m.height, 10);
    EXPECT_EQ(m.ascent + m.descent, m.height);
    // The first character repeated.
    EXPECT_EQ(driver().measure("Mxyz", 4, a, &m, 4), n.points(4 * n.units("M")));
    EXPECT_EQ(driver().measure("", 0, a, &m, 1), 0);

    // Eight characters into the width of three: in mode 6 the two that fit together with "!".
    const std::string text = "ABCDEFGH";
    const int16_t three = n.points(n.units("ABC"));
    // The room in points is turned back into units, as three was rounded. Counting asterisks from
    // the exact width of ABC could come out one off.
    const int32_t threeUnits = MulDiv(three, 300, 72);
    // No more than 8, because the text has eight characters to replace.
    const int16_t stars = static_cast<int16_t>(std::min(threeUnits / n.units("*"), 8));
    // When the text does not fit, mode 6 keeps what fits together with a closing "!" and counts
    // the mark, so AB! is 3. Mode 0 fills the room with asterisks. A count of -1 means the whole
    // text fits, and with no room at all the "!" still stands.
    struct Case {
        int16_t available, mode;
        int16_t count, width;
    } cases[] = {
        {three, 6, 3, n.points(n.units("AB!"))},
        {three, 0, stars, n.points(stars * n.units("*"))},
        {200, 6, -1, n.points(n.units(text))},
        {0, 6, 1, n.points(n.units("!"))},
    };
    for (const auto& c : cases) {
        // Cleared for the next case, so that a count or width left from the one before cannot pass
        // for a result.
        m = SSMEASURE{};
        m.available = c.available;
        m.fitMode = c.mode;
        driver().measure(text.data(), 8, a, &m, 9);
        EXPECT_EQ(m.fitCount, c.count) << "available " << c.available << " mode " << c.mode;
        EXPECT_EQ(m.width, c.width) << "available " << c.available << " mode " << c.mode;
    }
}

TEST_F(WindowsDriverTest, LongTextsAreMeasuredInTheFontsCharacterSetToo)
{
    Opened opened(driver());
    MeasuredNode n("TIMES NEW ROMAN", 10);
    // OEM 0x82 is e acute, which the fonts have at 0xE9; 0x82 there is a low quote.
    ASSERT_NE(n.metrics().widths[0xE9], n.metrics().widths[0x82]);
    // The lengths lie on both sides of 256, so short and long texts are held to the same
    // conversion.
    for (const int length : {10, 256, 257, 300}) {
        const std::string text(static_cast<size_t>(length), '\x82');
        // Without a measure record the function still returns the width.
        EXPECT_EQ(driver().measure(text.data(), static_cast<int16_t>(length), n.node->text, nullptr, 1),
                  n.points(length * n.metrics().widths[0xE9]))
            << length;
    }
}

TEST_F(WindowsDriverTest, MeasuringWithoutMetricsSaysSoAndMeasuresNothing)
{
    // Zeroed attributes have no metrics record.
    SSTEXTATTR a{};
    SSMEASURE m{};
    // The 9 has to survive: without metrics the measure record is left as it was.
    m.width = 9;
    EXPECT_EQ(driver().measure("ABC", 3, a, &m, 1), 0);
    EXPECT_EQ(m.width, 9);
    ASSERT_EQ(debug_.size(), 1u);
    EXPECT_EQ(debug_[0], "ERROR: measureText(): no fontInfo!");
}

TEST_F(WindowsDriverTest, OpenTakesThePrinterOrTheScreenAndWithoutTheViewerWritesPlainText)
{
    // Plain text, mode 1, follows when the viewer is off or a page length is set; otherwise the
    // mode stays. Whether the screen or the printer measures depends on screenMeasure alone.
    struct Case {
        int32_t viewer;
        int16_t pageLength, modeBefore;
        int32_t screenMeasure;
        int16_t modeAfter, isScreen;
    } cases[] = {
        {1, 0, 0, 0, 0, 0}, {1, 0, 5, 1, 5, 1}, {0, 0, 0, 0, 1, 0}, {1, 60, 0, 0, 1, 0}, {0, 0, 5, 0, 1, 0},
    };
    for (const auto& c : cases) {
        blockOf<SETPAR>(ENGSLOTS).setViewerOutput(c.viewer);
        page().setPageLength(c.pageLength);
        page().setMode(c.modeBefore);
        page().setScreenMeasure(c.screenMeasure);
        ASSERT_EQ(driver().open(), 0);
        EXPECT_EQ(page().mode(), c.modeAfter) << c.viewer << " " << c.pageLength;
        // The device state is a heap block reached through the page block. Its second 16-bit word
        // tells the screen from the printer, so four bytes are asked for.
        const auto* state = reinterpret_cast<const int16_t*>(ssBytes(page().winDevice(), 4));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state[1], c.isScreen);
        // STYLE OFF stays Courier 12 after the mode became plain text.
        SSTEXTATTR a{};
        driver().defaultAttributes(a);
        // The last case shows the point: open() turns mode 5 into 1, and the defaults still have
        // to be those of STYLE OFF. The driver must have noted the old mode.
        EXPECT_EQ(a.size, c.modeBefore == 5 ? 12 : 10);
        driver().close();
        EXPECT_EQ(page().winDevice(), 0);
    }
    EXPECT_EQ(viewer().ends, 0);  // no line was sent
}

TEST_F(WindowsDriverTest, SentLinesReachTheViewerAndItsEndAsTheyAreWithATraceDump)
{
    ASSERT_EQ(driver().open(), 0);
    // Twelve bytes of control record and four of text, among them a 01 that cannot be printed.
    const std::string line = control(3, {14, 0, 12, 0, 0}) + "AB\x01~";
    driver().sendLine(static_cast<int32_t>(line.size()), line.data(), 1, 0);
    EXPECT_TRUE(debug_.empty());
    // Flag 1 turns on the dump. The first line went out without it and left the debug output
    // empty.
    page().setFlags(1);
    driver().sendLine(static_cast<int32_t>(line.size()), line.data(), 1, 0);
    page().setFlags(0);
    // The count is read before close().
    EXPECT_EQ(ssWinLinesSent(), 2);
    driver().close();
    ASSERT_EQ(viewer().lines.size(), 2u);
    EXPECT_EQ(viewer().lines[0], line);
    EXPECT_EQ(viewer().lines[1], line);
    EXPECT_EQ(viewer().words[0], std::make_pair(int16_t{1}, int16_t{0}));
    // The end is reported once, by close(), and not after each line.
    EXPECT_EQ(viewer().ends, 1);
    ASSERT_EQ(debug_.size(), 1u);
    // First the bytes in hex, then the same sixteen as characters, with a dot for those that
    // cannot be printed. The twelve control bytes become dots, and so does the 01 between B and ~.
    EXPECT_EQ(debug_[0],
              "06 03 0e 00 00 00 0c 00 00 00 00 00 41 42 01 7e     ......"
              "......AB.~");
}

TEST_F(WindowsDriverTest, YdebugWritesTheTraceAndReturns)
{
    _YDEBUG("ssFreeMemory: bad checkid");
    // A null text is passed over, so there is still just one line in the debug output.
    _YDEBUG(nullptr);
    ASSERT_EQ(debug_.size(), 1u);
    EXPECT_EQ(debug_[0], "ssFreeMemory: bad checkid");
}

TEST_F(WindowsDriverTest, ImagesAreCutToThePageAndRulesCarryTheirThickness)
{
    ini("[Printer]\nPaperSize=1\n");
    page().setPageSize(0);
    // Called without a record: the driver keeps the page's size, here 612 wide, and drawImage()
    // cuts to it.
    driver().pageSize(nullptr);
    SSIMAGE image{};
    std::memset(image.name, ' ', sizeof image.name);
    std::strcpy(image.path, "/data/LOGO.BMP");
    image.x = 500;
    image.y = 700;
    image.width = 200;
    image.height = 50;
    char buffer[100] = {};
    // From x 500 there are 612 - 500 = 112 points left of the 200 asked for. The path follows with
    // its closing zero, 15 bytes behind the 12 of the control record.
    int32_t n = driver().drawImage(image, buffer, 100);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)),
              control(6, {500, 700, 112, 50, 0}) + std::string("/data/LOGO.BMP\0", 15));
    image.x = 700;
    // An image that starts beyond the edge is moved to it and keeps no width: x 612, width 0.
    n = driver().drawImage(image, buffer, 100);
    EXPECT_EQ(std::string(buffer, 12), control(6, {612, 700, 0, 50, 0}));
    // The record needs 12 + 15 = 27 bytes. With room for 20 nothing is returned, not a record with
    // half a path.
    EXPECT_EQ(driver().drawImage(image, buffer, 20), 0);  // no room for the path

    // The last word of the rule record is the thickness: 2 for a heavy rule, 1 for the others.
    SSGRID grid{kGridHorizontal | kGridHeavy, 10, 20, 300, 20, 0};
    n = driver().drawRule(&grid, buffer, 100);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), control(7, {10, 20, 300, 20, 2}));
    grid = SSGRID{kGridVertical, 10, 20, 10, 40, 0};
    n = driver().drawRule(&grid, buffer, 100);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), control(7, {10, 20, 10, 40, 1}));
    // A fill becomes a background record with its width, 300 - 10 = 290, its x and its colour; the
    // y values are not part of it.
    grid = SSGRID{kGridFill, 10, 20, 300, 40, 0x00FF00};
    n = driver().drawRule(&grid, buffer, 100);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)),
              std::string("\x06\x01", 2) + le16(290) + le16(10) + le32(0x00FF00) + le16(0));
}

TEST_F(WindowsDriverTest, SkippingDownWritesBlankLinesOfTheRootsHeight)
{
    Opened opened(driver());
    MeasuredNode root("TIMES NEW ROMAN", 10);
    root.node->topGap = 1;
    root.node->bottomGap = 2;
    page().setRoot(root.link);
    // An arbitrary type that has to be the same after the blank lines are written.
    page().setElemType(7);
    // A blank line takes the root's two gaps and its font height. The number of lines is rounded
    // down: if a line were 15 points, 100 points would give 6 lines and leave 10 over.
    const int32_t line = 1 + 2 + root.metrics().height;
    struct Case {
        int16_t height, flag;
        size_t blanks;
    } cases[] = {
        {100, 0, static_cast<size_t>(100 / line)}, {static_cast<int16_t>(line - 1), 0, 0}, {100, 1, 0}, {-5, 0, 0}};
    for (const auto& c : cases) {
        lines_.clear();
        driver().skipDown(c.height, c.flag);
        EXPECT_EQ(lines_.size(), c.blanks) << c.height << " " << c.flag;
        EXPECT_EQ(page().elemType(), 7);
    }
    // The page block must let go of the node before the destructor of root frees it.
    page().setRoot(0);
}

TEST_F(WindowsDriverTest, TheWorkbenchReadsTheSampleSheetWithTheWindowsDriver)
{
    ssRegisterDriver(kDriverWindows, nullptr);
    std::filesystem::copy_file(std::filesystem::path(ZOLVA_EXAMPLES) / "SALES.STY", "SALES.STY");
    Parsed parsed("SALES");
    ASSERT_EQ(parsed.sheet->result, 0) << parsed.insert;
    const SSNODE* root = parsed.root();
    ASSERT_NE(root, nullptr);
    // TYPE=REPORT, FONT=ARIAL, SIZE=9, COLOR=BLACK.
    const auto report = children(root);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report[0]->text.font, styletab::DGETFONTNUM("ARIAL", 0));
    EXPECT_EQ(report[0]->text.size, 9);
    const int32_t colour = report[0]->text.textColor;
    EXPECT_EQ(colour, 0);
    // The nodes with one font, size and style share one metrics record; freeing the parse
    // frees them (the fixture checks that no block of the heap is left).
    ssWinTreeMetrics(parsed.sheet->root);
    const StyleLink first = report[0]->text.fontMetrics;
    EXPECT_NE(first, 0);
    int shared = 0, own = 0;
    for (const SSNODE* node : report) {
        // An unset style is negative and counts as plain, so -1 and 0 share one record.
        const bool same = node->text.font == report[0]->text.font && node->text.size == report[0]->text.size &&
                          std::max<int16_t>(node->text.style, 0) == std::max<int16_t>(report[0]->text.style, 0);
        const StyleLink metrics = node->text.fontMetrics;
        EXPECT_NE(metrics, 0);
        if (same) {
            EXPECT_EQ(metrics, first);
            ++shared;
        } else {
            EXPECT_NE(metrics, first);
            ++own;
        }
    }
    // The first node is compared with itself and counts as one, so 2 proves that a second node
    // really shares its record.
    EXPECT_GE(shared, 2);
    EXPECT_GE(own, 1);
}

// Adds an active layout with three columns and hand-made items to the Windows fixture. The layout
// runs on the test driver in the PostScript slot, while the lines are written by the Windows
// driver called directly.
class WindowsLineTest : public WindowsDriverTest {
protected:
    void SetUp() override
    {
        WindowsDriverTest::SetUp();
        ssRegisterDriver(kDriverPostScript, &testDriver());
        page().setStyleSheet("OFF");
        page().setActive(1);
        page().setDriverKind(kDriverPostScript);
        ssActivate();
        ASSERT_EQ(page().active(), 1);
        ssClearColumns();
        for (int16_t c = 1; c <= 3; ++c)
            ssAddFieldColumn(c, c, 0);
        page().setColumns(3);
        page().setLeftMargin(36);
    }
    void TearDown() override
    {
        for (StyleLink link : items_)
            ssFreeMemory(link);
        // The columns still point at the items freed above; the links are cleared before the
        // request is released.
        for (int16_t c = 1; c <= 3; ++c)
            ssColumn(c)->items = 0;
        ssReleaseStyledRequest();
        ssRegisterDriver(kDriverPostScript, nullptr);
        WindowsDriverTest::TearDown();
    }
    SSITEM& item(int16_t column, std::string_view text, int16_t width, int16_t flags = 0)
    {
        StyleLink link = 0;
        SSITEM* it = ssNew<SSITEM>(link, static_cast<int32_t>(text.size()));
        items_.push_back(link);
        // The text lies behind the record in the same block, so freeing the item frees it too. An
        // empty text has link 0 and no bytes.
        it->text = text.empty() ? 0 : link + static_cast<StyleLink>(sizeof(SSITEM));
        if (!text.empty())
            std::memcpy(ssBytes(it->text, static_cast<int32_t>(text.size())), text.data(), text.size());
        it->length = static_cast<int16_t>(text.size());
        it->width = width;
        it->height = 12;
        it->ascent = 9;
        it->flags = flags;
        // Font 3, size 10, style 1, red, no background and no metrics; the expected text records
        // repeat the first four.
        it->fontCopy = SSTEXTATTR{3, 10, 1, 0x0000FF, -1, 0};
        // The new item goes to the front of the column's list.
        it->next = ssColumn(column)->items;
        ssColumn(column)->items = link;
        return *it;
    }
    std::vector<StyleLink> items_;
};

TEST_F(WindowsLineTest, ALineIsItsLineRecordMovesTextsAndBackgrounds)
{
    SSITEM& first = item(1, "Sales", 40);
    // Column 1 ends at 40 + 18 = 58. Column 2 starts 10 further on, at 68, and its 30 points end
    // at 98, which is also where the box of column 3 begins.
    first.rightOffset = 18;
    SSITEM& number = item(2, "1,234", 30, kItemRightAligned | kItemNumeric);
    number.xOffset = 10;
    SSITEM& box = item(3, "", 25);
    box.fontCopy.backColor = 0x00C0C0;
    // The tallest item sets the line: 14 plus the gaps 2 and 3 is the height, and 14 + 2 is the
    // second figure of the line record.
    box.height = 14;
    StyleLink nodeLink = 0;
    SSNODE* node = ssNew<SSNODE>(nodeLink);
    node->drill = -2;
    node->topGap = 2;
    node->bottomGap = 3;
    // Assigned and not added, so that the flags word in the text record is exactly this one.
    ssColumn(1)->flags = kColField;
    char buffer[8000];
    const int32_t n = driver().writeLine(buffer, 8000, 0, 0, node);
    // Right-aligned text is placed by its end, written as a negative number, here -98. Moves and
    // texts count from the line's start, while the background has the left margin in it: 98 + 36 =
    // 134. An item without text writes no text record.
    const std::string expected =
        control(3, {14 + 2 + 3, 0, 14 + 2, 0, 0}) +
        // Column 1: move, text, then its right gap.
        control(2, {0, 0, 0, 0, 0}) + std::string("\x08\x00", 2) + le16(3) + le16(10) + le16(1) + le32(0x0000FF) +
        le16(0) + le16(5) + le16(0) + le16(kColField) + le16(-2) + "Sales" + control(2, {58, 0, 0, 0, 0}) +
        // Column 2: right-aligned at its end, negative.
        control(2, {68, 0, 0, 0, 0}) + std::string("\x08\x00", 2) + le16(3) + le16(10) + le16(1) + le32(0x0000FF) +
        le16(-98) + le16(5) + le16(kItemRightAligned | kItemNumeric) + le16(ssColumn(2)->flags) + le16(-2) + "1,234" +
        // Column 3: a box with its background, at the page's left margin.
        std::string("\x06\x01", 2) + le16(25) + le16(98 + 36) + le32(0x00C0C0) + le16(0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), expected);
    // Sent, the viewer gets the line's bytes as they are.
    ASSERT_EQ(driver().open(), 0);
    driver().sendLine(n, buffer, 1, 0);
    driver().close();
    ASSERT_EQ(viewer().lines.size(), 1u);
    EXPECT_EQ(viewer().lines[0], expected);
    EXPECT_EQ(viewer().ends, 1);
    // Too little room: the line record and what fits, never past the room.
    const int32_t cut = driver().writeLine(buffer, 40, 0, 0, node);
    EXPECT_LE(cut, 40);
    // The line record and the first move take 24 bytes. The text record with Sales needs 27 more,
    // which is over the 40 allowed, so the check stops at 24.
    EXPECT_EQ(std::string(buffer, 24), expected.substr(0, 24));
    EXPECT_FALSE(traces_.empty());
    // The node was taken from the heap by hand, and the fixture checks that no block is left.
    ssFreeMemory(nodeLink);
}

}  // namespace
}  // namespace zolva::engine::style::testing
