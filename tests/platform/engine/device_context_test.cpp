// The engine's device contexts and its virtual printer: resolutions, printable areas from
// ZAVIZE.INI [Printer], fonts measured through FreeType, and the printer settings kept.
#include <optional>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/engine/debug_output.h"
#include "tests/support/scratch_dir.h"
#include "platform/engine/device_context.h"
#include "platform/engine/virtual_printer.h"

namespace zolva::engine {
namespace {

// Checks the engine's device contexts, fonts, printer settings and debug output against a settings
// directory of the test's own. Each test points ZOLVA_WINDIR at a scratch directory, so the
// [Printer] section the engine sees is the one the test wrote. Printer contexts take their paper
// and orientation from that file, and the setters write back to it, so the printer tests go in
// steps: write the file, call the engine, then look at the device or the file again.
class DeviceContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_.emplace("zolva-dc");
        dir_ = scratch_->path();
        ::setenv("ZOLVA_WINDIR", dir_.c_str(), 1);
    }
    // The variable belongs to the whole process, so it is cleared here, before scratch_ is
    // destroyed with the fixture.
    void TearDown() override { ::unsetenv("ZOLVA_WINDIR"); }
    // The stream is a temporary that closes at the end of the statement, so the engine's next read
    // sees the whole text. Each call replaces the former file.
    void ini(const std::string& text) const { std::ofstream(dir_ / "ZAVIZE.INI") << text; }
    // A file that is not there reads as an empty string, not as a failure.
    std::string iniText() const
    {
        std::ifstream in(dir_ / "ZAVIZE.INI");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::optional<zolva::test::ScratchDir> scratch_;
    std::filesystem::path dir_;
};

TEST_F(DeviceContextTest, TheScreenAndThePrintersPrintableArea)
{
    const HDC screen = GetDC(0);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 768);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    // Only the combined result is fixed here: 768 lines less 56 for the rest leaves 712.
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN) - GetSystemMetrics(SM_CYMENU) - GetSystemMetrics(SM_CYHSCROLL), 712);
    // The screen's context is given back with ReleaseDC; DeleteDC refuses it and is for contexts
    // such as the printer's.
    EXPECT_FALSE(DeleteDC(screen));
    EXPECT_EQ(ReleaseDC(0, screen), 1);
    struct Case {
        const char* ini;
        int horizontal, vertical;
    } cases[] = {
        {"", 2550, 3300},
        {"[Printer]\nPaperSize=9\n", 2480, 3509},
        {"[Printer]\nPaperSize=9\nOrientation=2\n", 3509, 2480},
        {"[Printer]\nPaperSize=999\n", 2550, 3300},  // a paper it has not: letter
    };
    for (const auto& c : cases) {
        // The file has to be written before the context is made, as each row expects its own
        // paper. Letter is 8.5 by 11 inches, so 300 dots an inch give 2550 by 3300; Orientation=2
        // swaps the two sides.
        ini(c.ini);
        const HDC printer = wlPrinterDC(1);
        ASSERT_NE(printer, 0) << c.ini;
        EXPECT_NE(printer, screen);
        EXPECT_EQ(GetDeviceCaps(printer, HORZRES), c.horizontal) << c.ini;
        EXPECT_EQ(GetDeviceCaps(printer, VERTRES), c.vertical) << c.ini;
        EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 300);
        EXPECT_TRUE(DeleteDC(printer));
        // A deleted handle is no longer known, and an unknown handle answers 0.
        EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 0);
    }
}

TEST_F(DeviceContextTest, AFontMeasuresInTheDevicesUnits)
{
    const HDC printer = wlPrinterDC(1);
    const HDC screen = GetDC(0);
    struct Measured {
        TEXTMETRIC metrics{};
        int16_t widths[256] = {};
    } onPrinter, onScreen;
    for (auto [dc, out, dpi] : {std::tuple{printer, &onPrinter, 300}, std::tuple{screen, &onScreen, 96}}) {
        LOGFONT font{};
        // A negative height asks for the em and not the whole cell. Ten points are 10 * 300 / 72 =
        // 41.67, so -42 on the printer, and 13.33, so -13 on the screen.
        font.lfHeight = static_cast<int16_t>(-MulDiv(10, dpi, 72));
        font.lfWeight = 400;
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Nimbus Roman");
        const HFONT handle = CreateFontIndirect(font);
        ASSERT_NE(handle, 0);
        // SelectObject returns the font selected before: 0 at first, and the handle itself when 0
        // is selected below. The font is deselected before it is deleted.
        EXPECT_EQ(SelectObject(dc, handle), 0);
        ASSERT_TRUE(GetTextMetrics(dc, out->metrics));
        ASSERT_TRUE(GetCharWidth(dc, 0, 255, out->widths));
        EXPECT_EQ(SelectObject(dc, 0), handle);
        EXPECT_TRUE(DeleteObject(handle));
        // With no font selected there is nothing to measure. The checks below still read these
        // metrics, so the failed call must leave them as they were.
        EXPECT_FALSE(GetTextMetrics(dc, out->metrics));
    }
    const TEXTMETRIC& p = onPrinter.metrics;
    EXPECT_EQ(p.tmHeight, p.tmAscent + p.tmDescent);
    EXPECT_GE(p.tmHeight, 42);  // at least the em of 10 points at 300 dpi
    // Internal leading is the part of the cell beyond the em, and 42 is the em asked for above.
    EXPECT_EQ(p.tmInternalLeading, p.tmHeight - 42);
    // "W" is wider than "i", and the same font is about 300/96 as wide on the printer.
    EXPECT_GT(onPrinter.widths['W'], onPrinter.widths['i']);
    int printer10 = 0, screen10 = 0;
    for (const char c : std::string("Rabbit W i")) {
        // Plain char may be signed, so the cast keeps characters above 0x7F from giving a negative
        // index.
        printer10 += onPrinter.widths[static_cast<unsigned char>(c)];
        screen10 += onScreen.widths[static_cast<unsigned char>(c)];
    }
    // The tolerance covers rounding: the printer's em of 42 scales to 13.44 against the screen's
    // 13, and ten widths are each whole units.
    EXPECT_NEAR(printer10 * 96.0 / 300.0, screen10, 6.0);
    // Characters of code page 1252 above 0x7F: the euro sign and e acute.
    EXPECT_GT(onPrinter.widths[0x80], 0);
    EXPECT_GT(onPrinter.widths[0xE9], 0);
    EXPECT_TRUE(DeleteDC(printer));
}

TEST_F(DeviceContextTest, FontsThatCannotBeMadeAndHandlesThatAreNone)
{
    LOGFONT font{};
    font.lfHeight = -40;
    // No font has been selected and there is no buffer, so the call must fail without writing.
    EXPECT_FALSE(GetCharWidth(GetDC(0), 0, 255, nullptr));
    EXPECT_EQ(SelectObject(GetDC(0), 999), 0);
    EXPECT_FALSE(DeleteObject(999));
    EXPECT_FALSE(DeleteDC(0));
    EXPECT_EQ(GetDeviceCaps(123, HORZRES), 0);
    const HFONT any = CreateFontIndirect(font);  // no family: fontconfig's default face
    // A machine without a usable font may give 0, so either outcome passes; only a real handle is
    // deleted.
    if (any != 0) {
        EXPECT_TRUE(DeleteObject(any));
    }
}

TEST_F(DeviceContextTest, MulDivRoundsHalfAwayFromZero)
{
    // 15 / 2 = 7.5 gives 8 and -7.5 gives -8, while 720 / 300 = 2.4 goes down to 2. A zero divisor
    // gives -1.
    struct Case {
        int a, b, c, result;
    } cases[] = {{10, 72, 300, 2},
                 {5, 3, 2, 8},
                 {-5, 3, 2, -8},
                 {7, 1, 2, 4},
                 {1, 1, 3, 0},
                 {1, 1, 0, -1},
                 {1000000, 1000, 7, 142857143}};
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " " << c.b << " " << c.c;
}

TEST_F(DeviceContextTest, ThePrinterKeepsItsOrientationAndPaperInZavizeIni)
{
    PrinterOptions options{};
    // No file has been written yet, so these are the defaults. The paper is in tenths of a
    // millimetre: 2159 is 8.5 inches and 2794 is 11.
    ASSERT_EQ(wlPrinterOptions(options), 1);
    EXPECT_EQ(options.orientation, kPortrait);
    EXPECT_EQ(options.paperSize, 1);
    EXPECT_EQ(options.paperWidth, 2159);
    EXPECT_EQ(options.paperLength, 2794);
    EXPECT_EQ(options.printQuality, 300);
    ini("; the printer\n[Printer]\nPaperSize=9\n");
    // The rows build on one another through the file, so their order matters. A refused value
    // returns 0 and leaves the last accepted one: after 17 is kept, -1 and 42 still leave
    // PaperSize=17. The first row also has to add a key the file lacks.
    struct Case {
        int16_t (*call)(int16_t);
        int16_t value, result;
        const char* kept;
    } cases[] = {
        {wlSetOrientation, 2, 1, "Orientation=2"}, {wlSetOrientation, 3, 0, "Orientation=2"},
        {wlSetPaperSize, 17, 1, "PaperSize=17"},   {wlSetPaperSize, -1, 0, "PaperSize=17"},
        {wlSetPaperSize, 42, 0, "PaperSize=17"},   {wlSetOrientation, 1, 1, "Orientation=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(c.value), c.result) << c.value;
        EXPECT_NE(iniText().find(c.kept), std::string::npos) << c.value << "\n" << iniText();
    }
    EXPECT_EQ(iniText().rfind("; the printer", 0), 0u);  // the rest of the file stays
    ASSERT_EQ(wlPrinterOptions(options), 1);
    EXPECT_EQ(options.paperSize, 17);
    EXPECT_EQ(options.orientation, kPortrait);
}

TEST_F(DeviceContextTest, DebugLinesGoToTheSinkOrStandardErrorWithZolvaDebug)
{
    std::vector<std::string> lines;
    // The sink holds a reference to lines, so it must be removed before lines goes out of scope.
    // The text is copied because the view need not outlive the call.
    setDebugOutputSink([&](std::string_view t) { lines.emplace_back(t); });
    OutputDebugString("one\r\n");
    // A message box becomes one line, caption first, and the line end of the text above is
    // dropped.
    MessageBox("VUZEZA.DLL not found", "SSWIN Error");
    setDebugOutputSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "SSWIN Error: VUZEZA.DLL not found"}));
    // Both values are tried in one process, so the variable must be looked up anew and not
    // remembered from the first call. "0" counts as off though it is set.
    for (const char* value : {"1", "0"}) {
        ::setenv("ZOLVA_DEBUG", value, 1);
        ::testing::internal::CaptureStderr();
        OutputDebugString("trace line");
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(written, std::string(value) == "1" ? "trace line\n" : "") << value;
    }
    ::unsetenv("ZOLVA_DEBUG");
}

}  // namespace
}  // namespace zolva::engine
