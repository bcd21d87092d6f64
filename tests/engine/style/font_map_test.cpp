// Font maps: entries, their identity and order, the errors of a declaration, the driver kinds
// without a map, and the map the PostScript driver ships with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/blocks/reqsts.h"
#include "engine/style/font_map.h"
#include "engine/style/postscript_driver.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

class FontMapTest : public StyleTest {
protected:
    int16_t load(int16_t kind)
    {
        auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
        page.setDriverKind(kind);
        return ssLoadFontMap();
    }
    void TearDown() override
    {
        ssFreeFontMap(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap());
        blockOf<SSPAGEBLOCK>(ENGSLOTS).setFontMap(0);
        StyleTest::TearDown();
    }
    static std::string name(const char (&text)[40])
    {
        std::string n(text, 40);
        return n.erase(n.find_last_not_of(' ') + 1);
    }
    std::vector<SSFONTMAPENTRY*> entries() const
    {
        std::vector<SSFONTMAPENTRY*> list;
        for (auto* e = ssFontMapFirst(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap()); e != nullptr; e = ssFontMapNext(*e))
            list.push_back(e);
        return list;
    }
};

TEST_F(FontMapTest, EntriesTheirIdentityAndOrder)
{
    struct Case {
        const char* text;
        int16_t kind;
        std::vector<std::string> expected;  // font name, size, bold, italic, metrics file, device name
    };
    const Case cases[] = {
        {"FONT=HELVETICA, METRICSFILE=HELV, STYLE=BOLD, $\n", 2, {"HELVETICA 12 1 0 HELV.afm "}},
        // The same font, size and style twice: one entry, the later values, the first place.
        {"FONT=A, METRICSFILE=a1.afm, $\nFONT=B, METRICSFILE=b.afm, $\nFONT=A, METRICSFILE=a2.afm, NAME=Dev, $\n",
         2,
         {"A 12 0 0 a2.afm DEV", "B 12 0 0 b.afm "}},
        // Different sizes and styles are different entries.
        {"FONT=A, SIZE=10, $\nFONT=A, SIZE=12, $\nFONT=a, STYLE=BOLD+ITALIC, $\n",
         2,
         {"A 10 0 0  ", "A 12 0 0  ", "A 12 1 1  "}},
        // The extension of the printer driver's metrics; a name with a period is kept.
        {"FONT=LINE, METRICSFILE=lp, $\nFONT=ROMAN, METRICSFILE=roman.tfx, PRTNAME=x, DEFAULT-PRT=y, $\n",
         5,
         {"LINE 12 0 0 lp.tfm ", "ROMAN 12 0 0 roman.tfx "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string file(ssFontMapName(c.kind));
        write(file.erase(file.find_last_not_of(' ') + 1) + ".FMP", c.text);
        ASSERT_EQ(load(c.kind), 0);
        std::vector<std::string> got;
        for (auto* e : entries())
            got.push_back(name(e->fontName) + " " + std::to_string(e->size) + " " + std::to_string(e->bold) + " " +
                          std::to_string(e->italic) + " " + e->metricsFile + " " + name(e->deviceName));
        EXPECT_EQ(got, c.expected);
        ssFreeFontMap(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap());
    }
}

TEST_F(FontMapTest, BadDeclarationsFailWithTheirMessage)
{
    const struct {
        const char* text;
        int16_t message;
        const char* line;
    } cases[] = {
        {"FONT=A, $\nFONT=B, SIZE=0, $\n", 3202, "(ZOL3202) STYLESHEET: INVALID VALUE AT RECORD 2  SIZE=0"},
        {"FONT=A, STYLE=HEAVY, $\n", 3202, "(ZOL3202) STYLESHEET: INVALID VALUE AT RECORD 1  STYLE=HEAVY"},
        {"FONT=A, COLOR=RED, $\n", 3209,
         "(ZOL3209) STYLESHEET: KEYWORD NOT RECOGNIZED OR COMMA MISSING AT RECORD 1  COLOR"},
        {"FONT=A, FONT=B, $\n", 3201, nullptr},
        {"FONT=A,\n", 3208, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write("PSCRIPT.FMP", c.text);
        lines_.clear();
        EXPECT_EQ(load(2), c.message);
        EXPECT_EQ(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap(), 0);
        EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).messageNumber(), c.message);
        ASSERT_FALSE(lines_.empty());
        if (c.line != nullptr) {
            EXPECT_EQ(lines_.back(), c.line);
        }
    }
}

TEST_F(FontMapTest, KindsWithoutAMapAndMissingFilesLoadNothing)
{
    write("PSCRIPT.FMP", "FONT=A, $\n");
    for (const int16_t kind : {int16_t{0}, int16_t{1}, int16_t{3}}) {
        EXPECT_EQ(load(kind), 0) << kind;
        EXPECT_EQ(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap(), 0) << kind;
    }
    // No WINDOWS.FMP anywhere on the search path.
    EXPECT_EQ(load(4), 0);
    EXPECT_EQ(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap(), 0);
}

TEST_F(FontMapTest, TheShippedPostScriptMapNamesTheUrwMetrics)
{
    // Nothing in the working directory: the map beside the libraries is the one found.
    ASSERT_EQ(load(2), 0);
    const auto list = entries();
    ASSERT_EQ(list.size(), 24u);
    for (const char* family : {"COURIER", "COURIER NEW", "HELVETICA", "ARIAL", "TIMES", "TIMES NEW ROMAN"})
        for (int style = 0; style < 4; ++style) {
            int found = 0;
            for (auto* e : list)
                if (name(e->fontName) == family && e->bold == (style & 1) && e->italic == (style >> 1)) {
                    ++found;
                    const auto path = std::filesystem::path(kSystemMetricsDirectory) / e->metricsFile;
                    EXPECT_TRUE(std::filesystem::exists(path)) << path;
                }
            EXPECT_EQ(found, 1) << family << " " << style;
        }
}

}  // namespace
}  // namespace zolva::engine::style::testing
