// The engine printer's settings as the workbench reads them: the same values the engine takes
// from ZAVIZE.INI [Printer], in the 68-byte settings record, and the papers the printer has.
#include "platform/engineif/czolva.h"
#include "platform/records/virtual_printer.h"
#include "tests/platform/engine/scoped_variable.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using zolva::engine::testing::ScopedVariable;
using zolva::engineif::CZOLVA;
using zolva::engineif::DEVMODE;

// Recognised by its address and not by its text, so the table and the comparison must both use
// this constant.
constexpr const char* kUnreadable = "(a folder)";

TEST(PrinterSettings, TheRecordHoldsWhatTheEngineReads)
{
    struct Case {
        const char* name;
        const char* ini;  // nullptr: no ZAVIZE.INI; kUnreadable: one that cannot be read
        int answer;
        int orientation, paper, length, width;
    };
    // Lengths and widths are in tenths of a millimetre: 2794 by 2159 is Letter, 279.4 by 215.9 mm.
    // Landscape does not swap them: A4 keeps 2970 by 2099 and only the orientation becomes 2.
    const Case cases[] = {
        {"no settings file: portrait letter", nullptr, 1, 1, 1, 2794, 2159},
        {"settings that cannot be read", kUnreadable, 0, 0, 0, 0, 0},
        {"empty file: portrait letter", "", 1, 1, 1, 2794, 2159},
        {"A4 landscape", "[Printer]\nPaperSize=9\nOrientation=2\n", 1, 2, 9, 2970, 2099},
        {"an orientation it has not", "[Printer]\nOrientation=7\nPaperSize=5\n", 1, 1, 5, 3556, 2159},
        {"a paper it has not: no size", "[Printer]\nPaperSize=256\n", 1, 1, 256, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no ZAVIZE.INI of the case before is found.
        zolva::test::ScratchDir dir("zolva-devmode");
        const ScopedVariable windir("ZOLVA_WINDIR", dir.str());
        // A folder with the file's name cannot be read as a file whatever rights the test runs
        // with, which a file without read permission would not ensure.
        if (c.ini == kUnreadable)
            std::filesystem::create_directory(dir / "ZAVIZE.INI");
        else if (c.ini != nullptr)
            dir.write("ZAVIZE.INI", c.ini);
        DEVMODE settings;
        // Filled with a byte other than zero, so that a field the call leaves unwritten cannot
        // pass for a zero it set.
        std::memset(&settings, 0x5A, sizeof settings);
        EXPECT_EQ(CZOLVA().GETZOLVAPRINTERDEVMODE(settings), c.answer);
        EXPECT_EQ(settings.dmOrientation, c.orientation);
        EXPECT_EQ(settings.dmPaperSize, c.paper);
        EXPECT_EQ(settings.dmPaperLength, c.length);
        EXPECT_EQ(settings.dmPaperWidth, c.width);
        EXPECT_EQ(settings.dmDriverExtra, 0);
        if (c.answer == 0) {
            const DEVMODE zero{};
            // Compares the whole record, so the fields without a check of their own count too.
            EXPECT_EQ(std::memcmp(&settings, &zero, sizeof settings), 0) << "all zero when unread";
            continue;
        }
        EXPECT_EQ(settings.dmSize, 68);
        EXPECT_STREQ(settings.dmDeviceName, "ZOLVA virtual printer");
        EXPECT_EQ(settings.dmScale, 100);
        EXPECT_EQ(settings.dmCopies, 1);
        EXPECT_EQ(settings.dmPrintQuality, 300);
        EXPECT_EQ(settings.dmYResolution, 300);
        // The two size bits go together: both set when the paper's size is known, both clear for
        // paper 256, whose length and width are 0.
        const std::uint32_t sizeBits = zolva::engineif::DM_PAPERLENGTH | zolva::engineif::DM_PAPERWIDTH;
        EXPECT_EQ(settings.dmFields & sizeBits, c.length != 0 ? sizeBits : 0u);
        EXPECT_NE(settings.dmFields & zolva::engineif::DM_ORIENTATION, 0u);
        EXPECT_NE(settings.dmFields & zolva::engineif::DM_PAPERSIZE, 0u);

        // The engine's own record of the same file says the same.
        zolva::engine::PrinterOptions engine{};
        // ZOLVA_WINDIR still names this case's folder here, so the engine reads the same file, or
        // finds none, as the call above did.
        ASSERT_EQ(zolva::engine::wlPrinterOptions(engine), 1);
        EXPECT_EQ(engine.orientation, settings.dmOrientation);
        EXPECT_EQ(engine.paperSize, settings.dmPaperSize);
        EXPECT_EQ(engine.paperLength, settings.dmPaperLength);
        EXPECT_EQ(engine.paperWidth, settings.dmPaperWidth);
    }
}

TEST(PrinterSettings, ThePapersAreTheEnginePrintersCodes)
{
    const std::vector<std::int16_t> codes = CZOLVA().GETZOLVAPRINTERPAPERS();
    ASSERT_EQ(codes.size(), 41u);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The codes run from 1 to 41 without a gap, code i + 1 at index i.
        EXPECT_EQ(codes[i], static_cast<std::int16_t>(i + 1));
        std::int16_t width = 0, height = 0;
        EXPECT_TRUE(zolva::engine::paperPoints(codes[i], width, height)) << codes[i];
    }
    std::int16_t width = 0, height = 0;
    // 256 is the code that the settings above keep as the paper's number but give no size, so it
    // must not be among the papers with one.
    EXPECT_FALSE(zolva::engine::paperPoints(256, width, height));
}

}  // namespace
