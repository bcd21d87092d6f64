// The AFM reader: the format's edge cases as small files, the system's URW metrics, the limits
// of its stores, and the seed corpus of its fuzz target.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "engine/style/afm_reader.h"
#include "engine/style/fuzz/afm_fuzz_input.h"
#include "engine/style/postscript_driver.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

const std::filesystem::path kAfmFixtures = std::filesystem::path(ZOLVA_FIXTURES) / "afm";

class AfmReaderTest : public StyleTest {
public:
    // Reads a file or a text; the font stays until the test's end.
    int16_t read(const std::string& text, int16_t flags)
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
            ::fmemopen(const_cast<char*>(text.data()), text.size(), "r"), std::fclose);
        const int16_t result = afmRead(stream.get(), font_, flags);
        return result;
    }
    int16_t readFile(const std::filesystem::path& path, int16_t flags)
    {
        std::ifstream in(path, std::ios::binary);
        text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return read(text_, flags);
    }
    void TearDown() override
    {
        afmFree(font_);
        StyleTest::TearDown();
    }
    AfmFont* font() const { return styleRecord<AfmFont>(font_); }
    AfmGlobals* globals() const { return font() == nullptr ? nullptr : styleRecord<AfmGlobals>(font()->globals); }
    int16_t width(int code) const { return reinterpret_cast<int16_t*>(ssBytes(font()->widths, 512))[code]; }
    StyleLink font_ = 0;
    std::string text_;
};

TEST_F(AfmReaderTest, EdgeCasesOfTheFormat)
{
    struct Case {
        const char* file;
        int16_t flags;
        int16_t result;
        std::function<void(const AfmReaderTest&)> check;
    };
    const Case cases[] = {
        // Globals followed directly by the end: no character section, no widths.
        {"no_char_metrics.afm", 3, 0,
         [](const AfmReaderTest& t) {
             EXPECT_STREQ(afmText(t.globals()->fontName), "Tiny-Regular");
             EXPECT_EQ(t.globals()->ury, 800);
             EXPECT_EQ(t.font()->widths, 0);
         }},
        // C -1 stores nothing, whatever its WX.
        {"unencoded.afm", 3, 0,
         [](const AfmReaderTest& t) {
             EXPECT_EQ(t.width(65), 500);
             for (int c = 0; c < 256; ++c) {
                 if (c != 65) {
                     EXPECT_EQ(t.width(c), 0) << c;
                 }
             }
         }},
        // Kerning pairs and composites are scanned, not stored, with flags 3.
        {"kern_composites.afm", 3, 0,
         [](const AfmReaderTest& t) {
             EXPECT_EQ(t.font()->pairs, 0);
             EXPECT_EQ(t.font()->composites, 0);
             EXPECT_EQ(t.width(65), 500);
         }},
        // ... and stored when asked.
        {"kern_composites.afm", 1 | 4 | 8 | 32, 0,
         [](const AfmReaderTest& t) {
             ASSERT_EQ(t.font()->pairCount, 2);
             const auto* pairs = reinterpret_cast<const AfmPair*>(ssBytes(t.font()->pairs, 1));
             EXPECT_STREQ(afmText(pairs[1].second), "B");
             EXPECT_EQ(pairs[1].x, -10);
             EXPECT_EQ(pairs[1].y, 5);
             const auto* composite = reinterpret_cast<const AfmComposite*>(ssBytes(t.font()->composites, 1));
             ASSERT_EQ(composite->pieceCount, 2);
             EXPECT_EQ(reinterpret_cast<const AfmPiece*>(ssBytes(composite->pieces, 1))[1].y, 150);
         }},
        // Notice is skipped like Comment; "false" gives a fixed pitch of 0.
        {"notice.afm", 3, 0,
         [](const AfmReaderTest& t) {
             EXPECT_STREQ(afmText(t.globals()->fontName), "Tiny-Regular");
             EXPECT_EQ(t.globals()->fixedPitch, 0);
         }},
        // Three characters declared, two given.
        {"short_chars.afm", 1 | 4, -1,
         [](const AfmReaderTest& t) {
             const auto* chars = reinterpret_cast<const AfmCharEntry*>(ssBytes(t.font()->chars, 1));
             EXPECT_EQ(chars[1].xWidth, 550);
             EXPECT_STREQ(afmText(chars[1].name), "B");
         }},
        // A later format's keyword in the globals: -1, and the widths are read all the same.
        {"later_keyword.afm", 3, -1, [](const AfmReaderTest& t) { EXPECT_EQ(t.width(65), 500); }},
        // Cut off inside the character section.
        {"cut_off.afm", 3, -2, [](const AfmReaderTest& t) { EXPECT_EQ(t.width(65), 500); }},
        {"cut_off.afm", 5, -2, [](const AfmReaderTest&) {}},
        // A code beyond the width table is refused; nothing is written outside it.
        {"code_over_255.afm", 3, -1, [](const AfmReaderTest& t) { EXPECT_EQ(t.width(65), 500); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " flags " + std::to_string(c.flags));
        afmFree(font_);
        EXPECT_EQ(readFile(kAfmFixtures / c.file, c.flags), c.result);
        ASSERT_NE(font(), nullptr);
        c.check(*this);
    }
}

TEST_F(AfmReaderTest, IsFixedPitchIsZeroOnlyForFalse)
{
    const struct {
        const char* value;
        int16_t pitch;
    } cases[] = {{"false", 0}, {"true", 1}, {"no", 1}, {"False", 1}};
    for (const auto& c : cases) {
        afmFree(font_);
        EXPECT_EQ(read(std::string("IsFixedPitch ") + c.value + "\nEndFontMetrics\n", 1), 0) << c.value;
        EXPECT_EQ(globals()->fixedPitch, c.pitch) << c.value;
    }
}

TEST_F(AfmReaderTest, TheLimitsOfTheStoresAreRefusedWithoutOverrun)
{
    // A token beyond 4,095 bytes: read to its end, kept no further, reported.
    const std::string longName(9000, 'x');
    EXPECT_EQ(read("FontName " + longName + "\nStartCharMetrics 0\nEndCharMetrics\nEndFontMetrics\n", 3), -1);
    EXPECT_EQ(std::string(afmText(globals()->fontName)).size(), static_cast<size_t>(kAfmTokenLimit));
    // An array beyond the checked heap's largest block: no storage, -3, and what was built is
    // still released by afmFree.
    afmFree(font_);
    EXPECT_EQ(read("FontName A\nStartCharMetrics 30000\nC 1 ; WX 2 ;\nEndCharMetrics\nEndFontMetrics\n", 5), -3);
    ASSERT_NE(font(), nullptr);
    EXPECT_STREQ(afmText(globals()->fontName), "A");
    afmFree(font_);
    font_ = 0;
    EXPECT_EQ(ssLiveBlocks(), liveAtStart_);
}

TEST_F(AfmReaderTest, TheSystemsUrwMetricsRead)
{
    const std::filesystem::path directory(kSystemMetricsDirectory);
    ASSERT_TRUE(std::filesystem::is_directory(directory)) << "fonts-urw-base35 is not installed";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() != ".afm")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        for (const int16_t flags : {int16_t{3}, int16_t{1 | 4 | 8 | 16 | 32}}) {
            afmFree(font_);
            const int16_t result = readFile(entry.path(), flags);
            EXPECT_TRUE(result == 0 || result == -1) << result;
            ASSERT_NE(globals(), nullptr);
            EXPECT_EQ(entry.path().stem().string(), afmText(globals()->fontName));
            EXPECT_GT(globals()->ury, globals()->lly);
        }
        // The space is encoded in every one of them.
        EXPECT_GT(font()->charCount, 0);
        ++files;
    }
    EXPECT_EQ(files, 35);
}

TEST_F(AfmReaderTest, EverySeedOfTheFuzzCorpusReadsAndReleasesWhatItTook)
{
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kAfmFixtures / "corpus")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const int16_t result = fuzz::runAfmInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_GE(result, -3);
        EXPECT_LE(result, 1);
        EXPECT_EQ(ssLiveBlocks(), liveAtStart_);
        ++inputs;
    }
    EXPECT_GE(inputs, 16);
}

}  // namespace
}  // namespace zolva::engine::style::testing
