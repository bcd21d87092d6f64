// The painter's printer context over the engine's printer: its settings from ZAVIZE.INI, the
// screen standing in when they cannot be read, the page setup applied, and the observers told.
#include "painter/column_items.h"
#include "painter/paper_sizes.h"
#include "painter/printer_dc.h"
#include "painter/rulers.h"
#include "tests/painter/canvas_fixture.h"
#include "request/request_model.h"
#include "tests/platform/engine/scoped_variable.h"
#include "tests/support/qt_app.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace zolva::painter {
namespace {

using zolva::engine::testing::ScopedVariable;

// Counts its notifications, so a test can tell one call from none or two.
struct CountingObserver : CPrinterObserver {
    void OnPrinterChanged() override { ++told; }
    int told = 0;
};

TEST(PrinterDC, TheEnginePrintersSettingsGiveThePage)
{
    zolva::test::qtApp();
    // The sizes are inches times 96. Letter is 8.5 by 11, so 816 by 1056, and legal is 14 inches
    // long, so 1344. PaperSize holds a paper code (9 is A4, 5 is LEGAL), and Orientation=2 puts
    // A4's long side across.
    struct Case {
        const char* name;
        const char* profile;
        QSize page;  // in screen pixels at 96 dpi
    } const cases[] = {
        {"letter portrait when not set", "[Printer]\n", QSize(816, 1056)},
        {"A4 landscape", "[Printer]\nPaperSize=9\nOrientation=2\n", QSize(1123, 794)},
        {"legal", "[Printer]\nPaperSize=5\n", QSize(816, 1344)},
    };
    for (const auto& c : cases) {
        zolva::test::ScratchDir dir("zolva-printer");
        // The variable must point at the scratch folder before LoadDevMode looks for the settings.
        // Being declared after the folder, it is also destroyed before it.
        const ScopedVariable windir("ZOLVA_WINDIR", dir.str());
        dir.write("ZAVIZE.INI", c.profile);
        CPrinterDC dc(96);
        ASSERT_TRUE(dc.LoadDevMode()) << c.name;
        ASSERT_TRUE(dc.SelectPrinter()) << c.name;
        EXPECT_FALSE(dc.IsDisplay()) << c.name;
        EXPECT_EQ(dc.GetResolution(), 300) << c.name;
        // The extent is in screen pixels although the printer works at 300 dpi: letter is 816 wide
        // here, not 8.5 * 300 = 2550.
        EXPECT_NEAR(dc.GetPageExtent().width(), c.page.width(), 1) << c.name;
        EXPECT_NEAR(dc.GetPageExtent().height(), c.page.height(), 1) << c.name;
        // The zoom is a fraction, numerator first. Half of 1123 is not whole, and the tolerance of
        // one pixel takes up the rounding.
        dc.SetZoom(1, 2);
        EXPECT_NEAR(dc.GetPageExtent().width(), c.page.width() / 2, 1) << c.name << " at 50 %";
    }
    // The availability flags are shared by the whole test program, and the paper-size tests expect
    // to start with every row available.
    ResetPaperAvailability();
}

TEST(PrinterDC, WithoutReadableSettingsTheScreenStandsInAsDisplay)
{
    zolva::test::qtApp();
    zolva::test::ScratchDir dir("zolva-printer");
    const ScopedVariable windir("ZOLVA_WINDIR", dir.str());
    // A folder where the settings file should be: it cannot be read.
    std::filesystem::create_directories(dir / "ZAVIZE.INI");
    CPrinterDC dc(96);
    EXPECT_FALSE(dc.LoadDevMode());
    // A failed load does not stop the selection: SelectPrinter still succeeds, with the screen as
    // its device.
    ASSERT_TRUE(dc.SelectPrinter());
    EXPECT_TRUE(dc.IsDisplay());
    EXPECT_EQ(dc.driverName(), QLatin1String("DISPLAY"));
    EXPECT_EQ(dc.GetResolution(), 96) << "the screen's own resolution";
    // Both sides are at 96 dpi now, so the conversion changes nothing. At 300 dpi, 300 printer
    // units would make the same 96 pixels.
    EXPECT_EQ(dc.PrinterToScreenX(96), 96);
}

TEST(PrinterDC, APageSetupChangesThePaperAndTellsTheObserversOnce)
{
    zolva::test::qtApp();
    zolva::test::ScratchDir dir("zolva-printer");
    const ScopedVariable windir("ZOLVA_WINDIR", dir.str());
    dir.write("ZAVIZE.INI", "[Printer]\n");
    CPrinterDC dc(96);
    dc.LoadDevMode();
    dc.SelectPrinter();
    // These are declared after dc and so destroyed before it. That order matters because a
    // destroyed observer takes itself off the context's list, which must still exist then.
    CountingObserver first, second;
    dc.RegisterObserver(&first, true);
    dc.RegisterObserver(&second, true);
    // Registering the same observer again must not add a second entry, or it would be told twice
    // for each change.
    dc.RegisterObserver(&first, true);
    EXPECT_EQ(dc.observers().size(), 2u) << "registered once";

    request::CPageSettings page;
    page.landscape = true;
    ASSERT_TRUE(dc.ApplyPageSetup(page));
    EXPECT_EQ(first.told, 1);
    EXPECT_EQ(second.told, 1);
    EXPECT_GT(dc.GetPageExtent().width(), dc.GetPageExtent().height());
    // The result says that the setup is in force, not that something changed: the same page again
    // still gives true, but no notification.
    ASSERT_TRUE(dc.ApplyPageSetup(page));
    EXPECT_EQ(first.told, 1) << "nothing changed: nobody told";

    struct Case {
        const char* name;
        std::int16_t code;
        bool taken;
    } const papers[] = {{"letter", 1, true}, {"legal", 5, true}, {"code 42", 42, false}, {"code 0", 0, false}};
    // Refusal shows in the return value alone. Codes 42 and 0 are the ones IsValidPaperCode also
    // turns down.
    for (const auto& c : papers)
        EXPECT_EQ(dc.SetPaperSize(c.code), c.taken) << c.name;
    EXPECT_FALSE(dc.SetOrientation(3));
    {
        // The list holds plain pointers, so an observer that ended without leaving it would be
        // called after its lifetime at the next change.
        CountingObserver gone;
        dc.RegisterObserver(&gone, true);
    }
    EXPECT_EQ(dc.observers().size(), 2u) << "a destroyed observer leaves the list";
    // False as the second argument takes the observer off the list, which leaves first alone on
    // it.
    dc.RegisterObserver(&second, false);
    EXPECT_EQ(dc.observers().size(), 1u);
    ResetPaperAvailability();
}

TEST(PrinterDC, TheCanvasSizesItsFontsForThePrinterItLaysOutOn)
{
    request::test::RequestPlace place;
    struct Case {
        const char* name;
        bool readable;
        int resolution;
    } const cases[] = {
        {"the engine's printer", true, 300},
        {"the screen standing in", false, 96},
    };
    // An alpha, an integer, a date and a packed column.
    const QString text = QStringLiteral(
        "TABLE FILE SALES\nPRINT CITY AND UNITS AND SALE_DATE AND UNIT_PRICE\n"
        "ON TABLE NOTOTAL\nEND");
    // Filled by the first case and compared in the second, so the readable printer has to stay
    // first in the table.
    std::vector<int> onScreen;  // the columns' screen font heights on the engine's printer
    for (const auto& c : cases) {
        zolva::test::ScratchDir dir("zolva-printer");
        const ScopedVariable windir("ZOLVA_WINDIR", dir.str());
        if (c.readable)
            dir.write("ZAVIZE.INI", "[Printer]\n");
        else
            std::filesystem::create_directories(dir / "ZAVIZE.INI");
        // The canvas is built only after the settings file, or the folder in its place, exists,
        // because its resolution and fonts follow from what is found there.
        test::CanvasOf shown(text);
        ASSERT_TRUE(shown.ok()) << c.name << ": " << place.texts().toStdString();
        const CPrinterDC& dc = shown.canvas->GetPrinterDC();
        EXPECT_EQ(dc.IsDisplay(), !c.readable) << c.name;
        EXPECT_EQ(dc.GetResolution(), c.resolution) << c.name;
        // A negative height asks for the character height without the internal leading. MulDiv
        // rounds to the nearest whole number: 10 * 300 / 72 gives 42, and 10 * 96 / 72 gives 13.
        EXPECT_EQ(shown.canvas->DefaultFont().height, -MulDiv(10, c.resolution, 72)) << c.name << ": 10 points";
        const std::vector<CColumnItem*>& columns = shown.canvas->DefaultColumns();
        ASSERT_EQ(columns.size(), 4u) << c.name;
        for (size_t i = 0; i < columns.size(); ++i) {
            const QString field = columns[i]->GetFieldName();
            EXPECT_EQ(columns[i]->GetFont().height, shown.canvas->DefaultFont().height)
                << c.name << ": " << field.toStdString();
            const int screen = std::abs(columns[i]->GetScreenFont().height);
            // Ten points are about 13 pixels at 96 dpi. A height already in screen pixels that was
            // scaled by 96 / 300 once more would drop to about 4 and fail here.
            EXPECT_GT(screen, 8) << c.name << ": " << field.toStdString();
            if (c.readable) {
                onScreen.push_back(screen);
            } else if (i < onScreen.size()) {
                EXPECT_NEAR(screen, onScreen[i], 1)
                    << c.name << ": " << field.toStdString() << " looks as on the engine's printer";
            }
        }
    }
    ResetPaperAvailability();
}

}  // namespace
}  // namespace zolva::painter
