// The PostScript driver driven directly: pages of text in fonts and colours, rules, grids,
// backgrounds and an EPS image, read back by Ghostscript (nullpage, txtwrite, pixels); the
// font table, its metrics slots and its limits; the output file's name and its absence.
#include <optional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/blocks/hldnam.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/style/font_map.h"
#include "engine/style/line_items.h"
#include "engine/style/postscript_driver.h"
#include "engine/style/styled_records.h"
#include "platform/engine/message_numbers.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

// Runs a program by its argument vector, its standard output and error into a file; the exit
// status.
int run(const std::vector<std::string>& arguments, const std::string& output)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::FILE* out = std::fopen(output.c_str(), "w");
        if (out != nullptr) {
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int count(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// A page rendered at 72 dpi: RGB pixels from the top-left corner.
struct Picture {
    int width = 0, height = 0;
    std::string pixels;
    bool matches(int x, int y, int r, int g, int b) const
    {
        const auto* p =
            reinterpret_cast<const unsigned char*>(pixels.data()) + 3 * (static_cast<size_t>(y) * width + x);
        return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
    }
    // The number of pixels of a colour in a box.
    int countIn(int x0, int y0, int x1, int y1, int r, int g, int b) const
    {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                n += matches(x, y, r, g, b) ? 1 : 0;
        return n;
    }
};

class PostScriptDriverTest : public StyleTest {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
        page.setDriverKind(kDriverPostScript);
        page.setStyleSheet("SALES   ");
        page.setPageSize(0);
        page.setTopMargin(18);
        page.setBottomMargin(18);
        page.setLeftMargin(18);
        page.setRightMargin(18);
        page.setPageHeight(792 - 36);
        page.setPageWidth(612 - 36);
        ColumnBlockLayout* block = ssNew<ColumnBlockLayout>(cols_);
        for (int i = 0; i < kMaxColumns; ++i)
            block->pointers[i] =
                cols_ + static_cast<StyleLink>(offsetof(ColumnBlockLayout, records) + sizeof(SSCOLUMN) * i);
        page.setCols(cols_);
        panels_ = ssGetMemory(static_cast<int32_t>(sizeof(SSPANEL) * kMaxPanels));
        page.setPanels(panels_);
        page.setColumns(3);
        std::memset(ssPanel(0)->columns, 0xff, sizeof ssPanel(0)->columns);
        blockOf<REQSTS>(ENGSLOTS).setErrorByte(0);
        blockOf<OUTKND>(ENGSLOTS).setOutputKind(1);
        scratch_.emplace("zolva-postscript-pictures");
        pictures_ = scratch_->path();
    }
    void TearDown() override
    {
        if (opened_)
            driverTable().close();
        clearItems();
        ssFreeFontMap(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap());
        auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
        page.setFontMap(0);
        ssFreeMemory(cols_);
        ssFreeMemory(panels_);
        page.setCols(0);
        page.setPanels(0);
        StyleTest::TearDown();
    }
    // The font map, the driver table of kind 2 and the driver's open.
    int32_t open()
    {
        EXPECT_EQ(ssLoadFontMap(), 0);
        ssdrv();
        const int32_t result = driverTable().open();
        opened_ = true;
        return result;
    }
    SSTEXTATTR font(const char* name, int16_t style, int16_t size, const char* colour)
    {
        SSTEXTATTR a{};
        driverTable().defaultAttributes(a);
        a.style = style;
        char slot[80];
        std::memset(slot, ' ', sizeof slot);
        std::memcpy(slot, name, std::strlen(name));
        EXPECT_EQ(driverTable().fontByName(slot, 80, a), 0) << name;
        driverTable().realizeFont(a);
        driverTable().setSize(size, a);
        int32_t c = 0;
        EXPECT_EQ(driverTable().colorByName(colour, static_cast<int16_t>(std::strlen(colour)), c), 0) << colour;
        a.textColor = c;
        return a;
    }
    // Puts one item into a column record: a text, or a rule of the width when text is null.
    void cell(int column, const SSTEXTATTR& a, const char* text, int16_t width, int16_t flags = 0)
    {
        StyleLink link = 0;
        auto* item = ssNew<SSITEM>(link);
        item->fontCopy = a;
        item->flags = flags;
        if (text != nullptr) {
            item->length = static_cast<int16_t>(std::strlen(text));
            item->text = ssGetMemory(item->length + 1);
            std::memcpy(ssBytes(item->text, item->length), text, static_cast<size_t>(item->length));
            SSMEASURE m{};
            driverTable().measure(text, item->length, item->fontCopy, &m, 3);
            item->height = m.height;
            item->ascent = m.ascent;
        } else {
            item->flags = static_cast<int16_t>(item->flags | kItemRule);
        }
        item->width = width;
        item->rightOffset = 12;
        SSCOLUMN* col = ssColumn(column);
        if (col->items == 0) {
            col->items = link;
            return;
        }
        SSITEM* last = styleRecord<SSITEM>(col->items);
        while (last->next != 0)
            last = styleRecord<SSITEM>(last->next);
        last->next = link;
    }
    void clearItems()
    {
        for (int c = 1; c <= kMaxColumns; ++c) {
            SSCOLUMN* col = ssColumn(c);
            if (col == nullptr)
                continue;
            for (StyleLink l = col->items; l != 0;) {
                auto* item = styleRecord<SSITEM>(l);
                const StyleLink next = item->next;
                ssFreeMemory(item->text);
                ssFreeMemory(l);
                l = next;
            }
            col->items = 0;
        }
    }
    // Writes the line of the items placed and hands it on; newPage for the first of a page.
    void line(bool newPage = false)
    {
        blockOf<SSPAGEBLOCK>(ENGSLOTS).setNewPage(newPage ? 1 : 0);
        if (newPage)
            driverTable().skipDown(0, 1);
        const int32_t length = driverTable().writeLine(buffer_, sizeof buffer_, 0, 0, nullptr);
        if (length > 0)
            driverTable().rawOutput(length, buffer_, 5);
        clearItems();
    }
    void rule(int16_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* colour = "BLACK")
    {
        SSGRID grid{flags, x1, y1, x2, y2, -1};
        if (colour != nullptr)
            driverTable().colorByName(colour, static_cast<int16_t>(std::strlen(colour)), grid.backColor);
        const int32_t length = driverTable().drawRule(&grid, buffer_, sizeof buffer_);
        driverTable().rawOutput(length, buffer_, 5);
    }
    void end() { driverTable().rawOutput(0, "", 3); }
    // Ghostscript's view of a file: it must read it without error; then its text and a picture
    // of the first page, and a PNG of every page to look at.
    void checkWithGhostscript(const std::string& file, std::string* text = nullptr, Picture* picture = nullptr)
    {
        const std::string log = (root_ / "gs.log").string();
        ASSERT_EQ(run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", file}, log), 0)
            << slurp(log);
        EXPECT_EQ(slurp(log).find("Error"), std::string::npos) << slurp(log);
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72",
             "-sOutputFile=" + (pictures_ / (name + "-%d.png")).string(), file},
            log);
        if (text != nullptr) {
            const std::string out = (root_ / "text.txt").string();
            ASSERT_EQ(
                run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=" + out, file},
                    log),
                0);
            *text = slurp(out);
        }
        if (picture != nullptr) {
            const std::string out = (root_ / "page.ppm").string();
            ASSERT_EQ(run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r72", "-dFirstPage=1",
                           "-dLastPage=1", "-sOutputFile=" + out, file},
                          log),
                      0);
            const std::string ppm = slurp(out);
            // "P6", comment lines, width and height, the largest value, one blank, the pixels.
            std::vector<std::string> fields;
            size_t at = 0;
            while (fields.size() < 4 && at < ppm.size()) {
                if (ppm[at] == '#') {
                    at = ppm.find('\n', at);
                    continue;
                }
                if (std::isspace(static_cast<unsigned char>(ppm[at])) != 0) {
                    ++at;
                    continue;
                }
                const size_t next = ppm.find_first_of(" \t\n", at);
                fields.push_back(ppm.substr(at, next - at));
                at = next;
            }
            ASSERT_EQ(fields.size(), 4u);
            ASSERT_EQ(fields[0], "P6");
            picture->width = std::stoi(fields[1]);
            picture->height = std::stoi(fields[2]);
            picture->pixels = ppm.substr(at + 1);
            ASSERT_EQ(picture->pixels.size(), static_cast<size_t>(picture->width) * picture->height * 3);
        }
    }

    struct ColumnBlockLayout {
        StyleLink pointers[kMaxColumns];
        SSCOLUMN records[kMaxColumns];
    };
    StyleLink cols_ = 0, panels_ = 0;
    bool opened_ = false;
    char buffer_[8000];
    std::optional<zolva::test::ScratchDir> scratch_;
    std::filesystem::path pictures_;
};

TEST_F(PostScriptDriverTest, PagesOfTextRulesGridsAndAnImageReadBackByGhostscript)
{
    ASSERT_EQ(open(), 0);
    SSIMAGE logo{};
    const std::string logoPath = std::string(ZOLVA_EXAMPLES) + "/LOGO.EPS";
    std::memcpy(logo.path, logoPath.c_str(), logoPath.size());
    logo.x = 450;
    logo.y = 20;
    logo.width = 100;
    logo.height = 40;
    ASSERT_EQ(driverTable().prepareImage(logo), 0);
    ASSERT_EQ(driverTable().prepareImage(logo), 0);  // the same file again: embedded once

    const SSTEXTATTR title = font("HELVETICA", 1, 16, "BLUE");
    const SSTEXTATTR body = font("TIMES NEW ROMAN", 0, 11, "BLACK");
    const SSTEXTATTR red = font("ARIAL", 0, 11, "RED");
    const SSTEXTATTR oem = font("COURIER", 0, 11, "BLACK");
    // Page 1: the image, a title, a grey band behind the totals with a grid rule, two red cells.
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setNewPage(1);
    driverTable().skipDown(0, 1);
    int32_t length = driverTable().drawImage(logo, buffer_, sizeof buffer_);
    driverTable().rawOutput(length, buffer_, 5);
    cell(1, title, "Sales by region", 200);
    line(false);
    cell(1, body, "North (A) \\ B", 150);
    cell(2, red, "1,234", 60);
    cell(3, red, "5,678", 60);
    line();
    rule(kGridFill, 18, 120, 400, 160, "LIGHT GREY");
    rule(kGridHorizontal | kGridHeavy, 18, 160, 400, 160);
    cell(1, body, "Total", 150);
    cell(2, body, "6,912", 60);
    cell(3, body, nullptr, 60);
    line();
    cell(1, oem, "Z\x81rich M\x84rz", 150);  // code page 437 letters
    cell(2, font("HELVETICA", 4, 11, "BLACK"), "underlined", 80);
    line();
    // Page 2.
    cell(1, body, "Second page", 150);
    line(true);
    end();

    const std::string ps = slurp("PSOUT.PS");
    ASSERT_FALSE(ps.empty());
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(ps.find("%%Title: PSOUT.PS\n"), std::string::npos);
    EXPECT_NE(ps.find("%%BoundingBox:   18  18 594 774\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Page: 1 1\nSV\n"), std::string::npos);
    EXPECT_NE(ps.find("RS SP\n%%Page: 2 2\nSV\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Trailer\n%%Pages: 2\n%%EOF\n"), std::string::npos);
    EXPECT_EQ(count(ps, "/EPSF_1 {%def"), 1);
    EXPECT_EQ(count(ps, "/EPSF_2"), 0);
    EXPECT_NE(ps.find("(North \\(A\\) \\\\ B) SH"), std::string::npos);
    // Two red cells side by side: one colour change.
    EXPECT_EQ(count(ps, "0.996     0     0  setrgbcolor"), 1);
    EXPECT_NE(ps.find("16 /NimbusSans-Bold ff"), std::string::npos);
    EXPECT_NE(ps.find("11 /NimbusRoman-Regular ff"), std::string::npos);
    EXPECT_NE(ps.find("0.656 0.656 0.656  setrgbcolor\n/ULX 18 def"), std::string::npos);
    EXPECT_NE(ps.find("2 SLW\n"), std::string::npos);
    EXPECT_NE(ps.find("(underlined) lshow\n"), std::string::npos);

    std::string text;
    Picture picture;
    checkWithGhostscript("PSOUT.PS", &text, &picture);
    // The texts in order, the code page 437 letters as themselves.
    // (txtwrite reads the page by lines: the logo beside the first row.)
    std::vector<std::string> order = {
        "Sales by region",           "North (A) \\ B", "1,234",      "5,678", "LOGO", "Total", "6,912",
        "Z\xc3\xbcrich M\xc3\xa4rz", "underlined",     "Second page"};
    size_t at = 0;
    for (const auto& piece : order) {
        const auto found = text.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece << " in\n" << text;
        if (found != std::string::npos)
            at = found;
    }
    // Red figures, the grey band, the logo's blue.
    EXPECT_GT(picture.countIn(150, 40, 400, 110, 255, 0, 0), 20);
    EXPECT_GT(picture.countIn(18, 120, 400, 160, 167, 167, 167), 2000);
    EXPECT_GT(picture.countIn(450, 20, 550, 60, 0, 102, 204), 2000);
}

TEST_F(PostScriptDriverTest, ALandscapePageIsTurned)
{
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setOrientation(1);
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setPageHeight(612 - 36);
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setPageWidth(792 - 36);
    ASSERT_EQ(open(), 0);
    int16_t size[6] = {};
    driverTable().pageSize(size);
    EXPECT_EQ(size[0], 612);
    EXPECT_EQ(size[1], 792);
    cell(1, font("HELVETICA", 0, 24, "BLACK"), "A long line along the long side of the paper", 600);
    line(true);
    end();
    const std::string ps = slurp("PSOUT.PS");
    EXPECT_NE(ps.find("SV\n90 rt\n0 -612 tr\n"), std::string::npos);
    Picture picture;
    checkWithGhostscript("PSOUT.PS", nullptr, &picture);
    // The paper stays upright; the line runs up its left edge.
    EXPECT_EQ(picture.width, 612);
    EXPECT_EQ(picture.height, 792);
    EXPECT_GT(picture.countIn(0, 200, 60, 792, 0, 0, 0), 300);
    EXPECT_EQ(picture.countIn(100, 0, 612, 792, 0, 0, 0), 0);
}

TEST_F(PostScriptDriverTest, OutputFileByRequest)
{
    const struct {
        int16_t outputKind;
        int16_t psHold;
        const char* holdName;
        const char* file;
        const char* title;
    } cases[] = {
        {1, 0, "", "PSOUT.PS", "%%Title: PSOUT.PS"},
        {2, 0, "", "OFFLINE.FTM", "%%Title: OFFLINE.FTM"},
        {1, 1, "SALESPS", "SALESPS.PS", "%%Title: SALESPS.PS"},
        {2, 1, "", "HOLD.PS", "%%Title: HOLD.PS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        blockOf<OUTKND>(ENGSLOTS).setOutputKind(c.outputKind);
        blockOf<SSPAGEBLOCK>(ENGSLOTS).setPsHoldPending(c.psHold);
        blockOf<HLDNAM>(ENGSLOTS).setHoldName(c.holdName);
        ASSERT_EQ(open(), 0);
        cell(1, font("COURIER", 0, 10, "BLACK"), "text", 40);
        line(true);
        end();
        driverTable().close();
        opened_ = false;
        ssFreeFontMap(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap());
        const std::string ps = slurp(c.file);
        EXPECT_NE(ps.find(c.title), std::string::npos);
        checkWithGhostscript(c.file);
        std::filesystem::remove(c.file);
    }
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setPsHoldPending(0);
}

TEST_F(PostScriptDriverTest, NoStyledTextOrAFailedReportLeavesNoFile)
{
    // Nothing written: no header, no file.
    ASSERT_EQ(open(), 0);
    cell(1, font("COURIER", 0, 10, "BLACK"), "   ", 40);  // blanks only write nothing
    line(true);
    end();
    driverTable().close();
    EXPECT_FALSE(std::filesystem::exists("PSOUT.PS"));
    // A report that fails keeps the file of the run before as it was.
    write("PSOUT.PS", "before\n");
    ssFreeFontMap(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap());
    ASSERT_EQ(open(), 0);
    cell(1, font("COURIER", 0, 10, "BLACK"), "half a report", 40);
    line(true);
    blockOf<REQSTS>(ENGSLOTS).setErrorByte(1);
    end();
    EXPECT_EQ(slurp("PSOUT.PS"), "before\n");
    // Closed without an end at all: the same.
    blockOf<REQSTS>(ENGSLOTS).setErrorByte(0);
    driverTable().close();
    ssFreeFontMap(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap());
    ASSERT_EQ(open(), 0);
    cell(1, font("COURIER", 0, 10, "BLACK"), "cut short", 40);
    line(true);
    driverTable().close();
    opened_ = false;
    EXPECT_EQ(slurp("PSOUT.PS"), "before\n");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator("."))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"PSOUT.PS"});
}

TEST_F(PostScriptDriverTest, TheSixteenthFontEvictsTheFirstLoadedAfterCourier)
{
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(psSlotEntry(0), 0);
    EXPECT_EQ(psFontName(0), "NimbusMonoPS-Regular");
    std::vector<int16_t> loaded;
    const char* families[] = {"COURIER", "COURIER NEW", "HELVETICA", "ARIAL"};
    for (const char* family : families)
        for (int16_t style = 0; style < 4; ++style) {
            if (std::string(family) == "COURIER" && style == 0)
                continue;
            SSTEXTATTR a = font(family, style, 10, "BLACK");
            driverTable().measure("W", 1, a, nullptr, 1);
            loaded.push_back(a.font);
        }
    ASSERT_EQ(loaded.size(), 15u);
    // Courier and the 15 others: the 16th distinct font took slot 14, the first after Courier
    // gave way, and Courier kept slot 0.
    EXPECT_EQ(psSlotEntry(0), 0);
    EXPECT_EQ(psSlotEntry(1), loaded[1]);
    EXPECT_EQ(psSlotEntry(14), loaded[14]);
    // The one evicted is loaded again when needed, evicting the next.
    SSTEXTATTR again{};
    again.font = loaded[0];
    again.size = 10;
    EXPECT_EQ(driverTable().measure("W", 1, again, nullptr, 1), 6);
    EXPECT_EQ(psSlotEntry(14), loaded[0]);
    EXPECT_EQ(psSlotEntry(1), loaded[2]);
}

TEST_F(PostScriptDriverTest, MeasuresWithTheMetricsByGlyphName)
{
    ASSERT_EQ(open(), 0);
    SSTEXTATTR helvetica = font("HELVETICA", 0, 100, "BLACK");
    SSMEASURE m{};
    const struct {
        const char* text;
        int16_t what;
        int32_t width;
    } cases[] = {
        {"A", 1, 66},      // NimbusSans-Regular: A 667
        {"\x82", 1, 55},   // code page 437 e acute: eacute 556
        {"\x9b", 1, 55},   // cent 556
        {"'", 1, 19},      // quotesingle 191, not quoteright
        {"AAA", 1, 200},   // 3 x 667
        {"A", 4 | 1, 66},  // repeated by the length of 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(driverTable().measure(c.text, static_cast<int16_t>(std::strlen(c.text)), helvetica, &m, c.what),
                  c.width)
            << c.text;
    // Heights from the font box, rounded.
    driverTable().measure("A", 1, helvetica, &m, 2);
    EXPECT_EQ(m.height, 137);  // FontBBox -210 -299 1032 1075: 137.4
    EXPECT_EQ(m.ascent, 108);
    // Fitting: eight characters in the room of three, with the "!" of a cut.
    SSTEXTATTR courier = font("COURIER", 0, 10, "BLACK");
    m.available = 18;
    m.fitMode = 6;
    driverTable().measure("ABCDEFGH", 8, courier, &m, 1 | 8);
    EXPECT_EQ(m.fitCount, 3);  // two kept and the "!"
    EXPECT_EQ(m.width, 18);
    m.available = 1000;
    driverTable().measure("ABCDEFGH", 8, courier, &m, 1 | 8);
    EXPECT_EQ(m.fitCount, -1);
}

TEST_F(PostScriptDriverTest, TheFontTableAtOpen)
{
    const struct {
        const char* map;
        const char* styleSheet;
        int32_t result;
        int16_t fonts;
        const char* courierName;
    } cases[] = {
        // The Courier entry is found whatever the case of its name.
        {"FONT=courier, METRICSFILE=NimbusMonoPS-Regular, $\nFONT=HELVETICA, METRICSFILE=NimbusSans-Regular, $\n",
         "SALES   ", 0, 2, "NimbusMonoPS-Regular"},
        // Courier's metrics missing: 3223.
        {"FONT=COURIER, METRICSFILE=NoSuchFont, $\n", "SALES   ", 3223, 1, "Courier"},
        // STYLE OFF and ON: Courier alone, at 600 a character.
        {"FONT=COURIER, METRICSFILE=NimbusMonoPS-Regular, $\nFONT=A, $\n", "OFF     ", 0, 1, "Courier"},
        {"FONT=COURIER, METRICSFILE=NimbusMonoPS-Regular, $\nFONT=A, $\n", "ON      ", 0, 1, "Courier"},
        // Courier's metrics too big for the reader's storage: 3205, and Courier at 600.
        {"FONT=COURIER, METRICSFILE=BIG, $\n", "SALES   ", 3205, 1, "Courier"},
        // No Courier in the map: a Courier of 600 a character ahead of the others.
        {"FONT=A, METRICSFILE=NimbusSans-Regular, $\n", "SALES   ", 0, 2, "Courier"},
    };
    write("BIG.afm", "FontName Big\nStartCharMetrics 30000\nEndCharMetrics\nEndFontMetrics\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        write("PSCRIPT.FMP", c.map);
        blockOf<SSPAGEBLOCK>(ENGSLOTS).setStyleSheet(c.styleSheet);
        EXPECT_EQ(open(), c.result);
        EXPECT_EQ(psFontCount(), c.fonts);
        EXPECT_EQ(psFontName(0), c.courierName);
        if (c.courierName == std::string("Courier")) {
            SSTEXTATTR courier{};
            courier.font = 0;
            courier.size = 10;
            EXPECT_EQ(driverTable().measure("ABC", 3, courier, nullptr, 1), 18);
        }
        driverTable().close();
        opened_ = false;
        ssFreeFontMap(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap());
        blockOf<SSPAGEBLOCK>(ENGSLOTS).setFontMap(0);
    }
    // A 101st font is refused; the table holds 100.
    std::string many = "FONT=COURIER, METRICSFILE=NimbusMonoPS-Regular, $\n";
    for (int i = 0; i < 120; ++i)
        many += "FONT=F" + std::to_string(i) + ", METRICSFILE=NimbusSans-Regular, $\n";
    write("PSCRIPT.FMP", many);
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setStyleSheet("SALES   ");
    traces_.clear();
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(psFontCount(), 100);
    EXPECT_FALSE(traces_.empty());
    // Landscape is not turned with STYLE OFF.
    driverTable().close();
    ssFreeFontMap(blockOf<SSPAGEBLOCK>(ENGSLOTS).fontMap());
    write("PSCRIPT.FMP", "FONT=COURIER, METRICSFILE=NimbusMonoPS-Regular, $\n");
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setStyleSheet("OFF     ");
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setOrientation(1);
    ASSERT_EQ(open(), 0);
    cell(1, font("COURIER", 0, 10, "BLACK"), "upright", 40);
    line(true);
    end();
    EXPECT_EQ(slurp("PSOUT.PS").find(" rt\n"), std::string::npos);
    checkWithGhostscript("PSOUT.PS");
}

TEST_F(PostScriptDriverTest, WithoutAFontMapTheFontListFileGivesTheFonts)
{
    // Pairs of records: the metrics file, then the name in columns 1-40 with the bold flag in
    // column 41 and the italic flag in column 46.
    write("ZOLFONT.TXT", "NimbusSans-Bold.afm\n" + std::string("helvetica").append(31, ' ') + "X\n" +
                             "NimbusMonoPS-Regular.afm\nCourier\n");
    ssdrv();
    ASSERT_EQ(driverTable().open(), 0);
    opened_ = true;
    EXPECT_EQ(psFontCount(), 2);
    EXPECT_EQ(psFontName(0), "NimbusMonoPS-Regular");
    SSTEXTATTR bold{};
    bold.style = 1;
    EXPECT_EQ(driverTable().fontByName("HELVETICA", 9, bold), 0);
    EXPECT_EQ(bold.font, 1);
    bold.size = 10;
    EXPECT_EQ(driverTable().measure("A", 1, bold, nullptr, 1), 7);  // NimbusSans-Bold A 722
    EXPECT_EQ(psFontName(1), "NimbusSans-Bold");
    SSTEXTATTR plain{};
    plain.style = 0;
    EXPECT_EQ(driverTable().fontByName("HELVETICA", 9, plain), msg::kFontUnknownPs);
    driverTable().close();
    // A first record that cannot be read: 3222.
    write("ZOLFONT.TXT", std::string(300, 'x') + "\n");
    EXPECT_EQ(driverTable().open(), 3222);
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_.back(), "(ZOL3222) FONT LIST FILE CANNOT BE READ");
}

TEST_F(PostScriptDriverTest, TheProlog)
{
    // The shipped prolog defines the operators the driver writes and re-encodes to the same
    // code page 437 names the widths are taken by.
    const std::string prolog = slurp(std::string(ZOLVA_BINDIR) + "/PSHDR.PS");
    for (const char* op : {"/M ", "/L ", "/S ", "/SH ", "/lshow ", "/ff ", "/SLW ", "/SV ", "/RS ", "/SP ", "/rt ",
                           "/tr ", "/BeginEPSF ", "/EndEPSF "})
        EXPECT_NE(prolog.find(op), std::string::npos) << op;
    const auto begin = prolog.find("/CP437Encoding [");
    const auto end = prolog.find("] def", begin);
    ASSERT_NE(begin, std::string::npos);
    std::vector<std::string> names;
    std::string vector = prolog.substr(begin + 16, end - begin - 16);
    for (auto at = vector.find('/'); at != std::string::npos; at = vector.find('/', at + 1))
        names.push_back(vector.substr(at + 1, vector.find_first_of(" \n", at) - at - 1));
    ASSERT_EQ(names.size(), 256u);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(names[static_cast<size_t>(c)], cp437GlyphName(c)) << c;
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

class DriverTableTest : public StyleTest {};

TEST_F(DriverTableTest, TheTableHoldsOneDriverByKind)
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // Kind 2: the PostScript driver, every entry but 12, 16 and 19 (and 17, whose landscape turn
    // goes with the page marks).
    page.setDriverKind(kDriverPostScript);
    ssdrv();
    SSDRIVER& d = driverTable();
    EXPECT_EQ(d.open, postScriptDriver().open);
    EXPECT_NE(d.writeLine, nullptr);
    EXPECT_NE(d.drawImage, nullptr);
    EXPECT_EQ(d.sendLine, nullptr);
    EXPECT_EQ(d.entry16, nullptr);
    EXPECT_EQ(d.entry19, nullptr);
    // Kind 4 after it: nothing of the PostScript driver is left.
    page.setDriverKind(kDriverWindows);
    ssdrv();
    EXPECT_EQ(d.open, nullptr);  // the test driver has none
    EXPECT_EQ(d.realizeFont, nullptr);
    EXPECT_EQ(d.rawOutput, nullptr);
    EXPECT_EQ(d.prepareImage, nullptr);
    EXPECT_EQ(d.fontByName, testDriver().fontByName);
    // Kind 3: empty, and said so.
    lines_.clear();
    page.setDriverKind(3);
    ssdrv();
    EXPECT_EQ(d.defaultAttributes, nullptr);
    EXPECT_EQ(d.measure, nullptr);
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_.back(), "ssdrv: unknown driver");  // its first blank is the carriage control
    // The PostScript driver is the runs' own; withdrawing another puts it back.
    EXPECT_TRUE(ssHasDriver(kDriverPostScript));
    ssRegisterDriver(kDriverPostScript, &testDriver());
    ssRegisterDriver(kDriverPostScript, nullptr);
    page.setDriverKind(kDriverPostScript);
    ssdrv();
    EXPECT_EQ(driverTable().open, postScriptDriver().open);
}

}  // namespace
}  // namespace zolva::engine::style::testing
