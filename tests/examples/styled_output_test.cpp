// Styled reports through the engine program: the sample procedure under its style sheet printed
// offline and held as PostScript, read back by Ghostscript as text and as pixels.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/examples/engine_run.h"

namespace zolva::examples {
namespace {

// Runs a program by its argument vector, both its streams into a file; the exit status.
int runProgram(const std::vector<std::string>& arguments, const fs::path& output)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The pointers borrow the strings of the argument vector, which stay alive until execvp
        // replaces the process. The list has to end with a null pointer for execvp to find its
        // end.
        std::vector<char*> argv;
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Opening with "w" empties the file, so a log holds only its latest run. Both descriptors
        // share one open file and therefore one write position, which keeps normal output and
        // errors from overwriting each other. If execvp returns, _exit leaves at once with 127,
        // without flushing buffers copied from the parent or running its exit handlers.
        if (std::FILE* out = std::fopen(output.c_str(), "w"); out != nullptr) {
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A program ended by a signal has no exit status and gives -1; one that could not be started
    // gives 127. Callers that compare with 0 treat both as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// When gs is not on the PATH the child ends with 127, so a missing program and a failing one both
// give false.
bool ghostscriptAvailable()
{
    return runProgram({"gs", "--version"}, "/dev/null") == 0;
}

// The first page at 72 dpi, RGB from the top-left corner.
struct Picture {
    // Pixels lie row after row with three bytes each and no padding, so a full picture holds width
    // * height * 3 bytes; readBack checks that. With the default zero sizes the loops below do not
    // run at all.
    int width = 0, height = 0;
    std::string pixels;
    // Each channel may differ by up to 39, which absorbs rounding and soft edges: a wanted 167
    // accepts 128 to 206. There is no bounds check, so x and y must lie inside the picture.
    bool is(int x, int y, int r, int g, int b) const
    {
        // The bytes are read as unsigned because a plain char may be signed and would turn 255
        // into -1. In a picture 600 wide, pixel (10, 2) starts at byte 3 * (2 * 600 + 10) = 3630.
        const auto* p =
            reinterpret_cast<const unsigned char*>(pixels.data()) + 3 * (static_cast<size_t>(y) * width + x);
        return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
    }
    int count(int r, int g, int b) const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += is(x, y, r, g, b) ? 1 : 0;
        return n;
    }
    // The box of the pixels that are not white: left, top, right, bottom.
    std::array<int, 4> inkBox() const
    {
        // The box starts inside out, so the first inked pixel sets all four sides. A blank page
        // keeps right and bottom at -1. The tolerance of is() makes a pixel white when every
        // channel is 216 or more.
        std::array<int, 4> box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!is(x, y, 255, 255, 255))
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        return box;
    }
    // The longest run of dark pixels on row y.
    int darkRun(int y) const
    {
        int best = 0;
        for (int x = 0, run = 0; x < width; ++x) {
            // Any pixel that is not near black ends the run, so coloured or grey ink does not
            // lengthen it; only channels below 40 count as dark.
            run = is(x, y, 0, 0, 0) ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    }
    // The longest run of inked pixels (a thin line drawn grey included) down column x.
    int darkColumnRun(int x) const
    {
        int best = 0;
        for (int y = 0, run = 0; y < height; ++y) {
            const auto* p =
                reinterpret_cast<const unsigned char*>(pixels.data()) + 3 * (static_cast<size_t>(y) * width + x);
            // The limit of 180 is much looser than the 40 of is(), because a thin upright line may
            // be spread over neighbouring pixels as grey. All three channels must be below it, so
            // pure red with its 255 does not count as ink here.
            run = p[0] < 180 && p[1] < 180 && p[2] < 180 ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    }
    // The longest run of dark pixels on one row.
    int longestDarkRow() const
    {
        int best = 0;
        // The run is declared in the inner loop and starts at 0 on each row, so a rule that
        // reaches the right edge is not joined to ink at the left edge of the next row.
        for (int y = 0; y < height; ++y)
            for (int x = 0, run = 0; x < width; ++x) {
                run = is(x, y, 0, 0, 0) ? run + 1 : 0;
                best = std::max(best, run);
            }
        return best;
    }
};

// Ghostscript's reading of a PostScript file: it must read it without error; its text; its first
// page's pixels; and PNGs of its pages into $ZOLVA_SHOTS when it is set, to look at.
struct Reading {
    // The text is taken from every page of the document, while the picture shows the first page
    // only.
    std::string text;
    Picture picture;
};
Reading readBack(const fs::path& file, const std::string& name)
{
    Reading reading;
    const fs::path dir = file.parent_path();
    const fs::path log = dir / "gs.log";
    // The nullpage device makes Ghostscript interpret every page without drawing, which tests the
    // document on its own before anything is extracted. The checks are EXPECT because the fatal
    // ASSERT forms need a function that returns void.
    EXPECT_EQ(runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", file.string()}, log), 0)
        << slurp(log);
    // The log is searched as well as the exit status. It has to be read here, since the next
    // program run empties the same file.
    EXPECT_EQ(slurp(log).find("Error"), std::string::npos) << slurp(log);
    // PNGs of the pages only where asked for, to look at.
    if (const char* shots = std::getenv("ZOLVA_SHOTS"); shots != nullptr && *shots != '\0') {
        const fs::path pictures = shots;
        fs::create_directories(pictures);
        // Ghostscript replaces %d by the page number, so the name bands gives bands-1.png,
        // bands-2.png and so on. The status is ignored: these pictures play no part in the test's
        // result.
        runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72",
                    "-sOutputFile=" + (pictures / (name + "-%d.png")).string(), file.string()},
                   log);
    }
    runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                "-sOutputFile=" + (dir / "text.txt").string(), file.string()},
               log);
    reading.text = slurp(dir / "text.txt");
    // At 72 dots per inch one pixel is one point, so the pixel thresholds in the tests can be read
    // as lengths in points.
    runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r72", "-dFirstPage=1",
                "-dLastPage=1", "-sOutputFile=" + (dir / "page.ppm").string(), file.string()},
               log);
    const std::string ppm = slurp(dir / "page.ppm");
    // "P6", comment lines, width, height, the largest value, one blank, the pixels.
    std::vector<std::string> fields;
    size_t at = 0;
    // The loop stops as soon as it has four fields and must not skip further blanks, because the
    // first pixel bytes may themselves have the value of a blank or a newline. A header of P6, 600
    // 800 and 255 gives exactly these four words.
    while (fields.size() < 4 && at < ppm.size()) {
        if (ppm[at] == '#') {
            // The position is left on the newline, which the blank test then steps over. A comment
            // without a newline sets it to npos and ends the loop.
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
    // The position now stands on the single blank after the largest value, so the pixels begin one
    // byte further on. An incomplete header leaves the picture at its zero sizes.
    if (fields.size() == 4 && at < ppm.size()) {
        reading.picture.width = std::stoi(fields[1]);
        reading.picture.height = std::stoi(fields[2]);
        reading.picture.pixels = ppm.substr(at + 1);
    }
    EXPECT_EQ(reading.picture.pixels.size(), static_cast<size_t>(reading.picture.width) * reading.picture.height * 3);
    return reading;
}

// The words of the plain report's detail and total lines, line by line.
std::vector<std::vector<std::string>> reportRows(const std::string& output, const std::vector<std::string>& firsts)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : linesOf(output)) {
        const std::vector<std::string> words = wordsOf(line);
        // Only the first word decides, which drops headings, titles and rules. A plain report
        // leaves a repeated sort value blank, so a caller that wants each detail row must also
        // list the words of the next sort column.
        if (!words.empty() && std::find(firsts.begin(), firsts.end(), words[0]) != firsts.end())
            rows.push_back(words);
    }
    return rows;
}

// True when the words stand in the text in this order.
bool inOrder(const std::string& text, const std::vector<std::string>& words, size_t& at)
{
    // The position is both input and output: it moves past each word found, so a caller can carry
    // it from row to row. With EAST 10 WEST and the words EAST and WEST it goes from 0 to 4 to 12.
    // On failure it stays after the last word found. Words match as substrings, without a check of
    // their borders.
    for (const std::string& w : words) {
        const size_t found = text.find(w, at);
        if (found == std::string::npos)
            return false;
        at = found + w.size();
    }
    return true;
}

// Drops every line that contains the piece anywhere, which turns a styled procedure into its plain
// counterpart when the piece is STYLESHEET.
std::vector<std::string> withoutLines(const std::vector<std::string>& lines, std::string_view piece)
{
    std::vector<std::string> kept;
    for (const auto& l : lines)
        if (l.find(piece) == std::string::npos)
            kept.push_back(l);
    return kept;
}

// The lines are taken by value, so the caller's procedure stays as it was. The additions go before
// the first line that is exactly END, keeping them inside the request; without such a line they
// are appended.
std::vector<std::string> beforeEnd(std::vector<std::string> lines, const std::vector<std::string>& more)
{
    const auto end = std::find(lines.begin(), lines.end(), "END");
    lines.insert(end, more.begin(), more.end());
    return lines;
}

// Googletest builds a new fixture for each test, so each one gets its own EngineRun, and the
// sheets and documents a test writes are found through that object's directory. Both outside
// programs are looked for before the sample procedure is loaded.
class StyledOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        if (!ghostscriptAvailable())
            ZOLVA_SKIP_MISSING() << "Ghostscript (gs) is not installed";
        styled_ = linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "STYLED.ZEX"));
    }
    EngineRun engine_;
    std::vector<std::string> styled_;
};

// The unstyled run is the reference. Its region rows supply the values that each of the three
// PostScript documents must show in the same order, so the expected figures are not written into
// the test.
TEST_F(StyledOutputTest, TheStyledProcedurePrintedOfflineOrHeldAsPostScriptReadsAsThePlainReport)
{
    const Outcome plain = engine_.run(withoutLines(styled_, "STYLESHEET"));
    ASSERT_EQ(plain.status, 0) << plain.output;
    const auto rows = reportRows(plain.output, {"EAST", "NORTH", "SOUTH", "WEST"});
    ASSERT_EQ(rows.size(), 4u) << plain.output;
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* file;
    } cases[] = {
        {"offline",
         [&] {
             // The setting goes to the very front because it has to be in force before the
             // procedure's request runs.
             std::vector<std::string> l = styled_;
             l.insert(l.begin(), "SET PRINT = OFFLINE");
             return l;
         }(),
         "OFFLINE.FTM"},
        {"hold-ps", beforeEnd(styled_, {"ON TABLE HOLD AS UNITSPS FORMAT PS"}), "UNITSPS.PS"},
        {"hold-post", beforeEnd(styled_, {"ON TABLE HOLD FORMAT POST"}), "ZOL$HOLD.PS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Documents left by the previous case are removed first. Otherwise the existence check
        // below could be met by an old file.
        for (const auto& old : fs::directory_iterator(engine_.directory()))
            if (old.path().extension() == ".PS" || old.path().extension() == ".FTM")
                fs::remove(old.path());
        const Outcome run = engine_.run(c.lines);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.messages.empty()) << run.output;
        const fs::path file = engine_.directory() / c.file;
        ASSERT_TRUE(fs::exists(file)) << run.output;
        // Searching backwards from position 0 can only match at the start, so the result 0 means
        // the file begins with the PostScript header line.
        EXPECT_EQ(slurp(file).rfind("%!PS-Adobe-3.0\n", 0), 0u);
        const Reading r = readBack(file, c.name);
        // The page is landscape: its lines run up the upright sheet, so Ghostscript reads each
        // column as a line of its own, in the report's order.
        for (size_t column = 0; column < 2; ++column) {
            std::vector<std::string> values;
            for (const auto& row : rows)
                values.push_back(row[column]);
            // The search starts afresh for each column, because the turned page is read one whole
            // column after another.
            size_t at = 0;
            EXPECT_TRUE(inOrder(r.text, values, at)) << r.text;
        }
        size_t at = 0;
        EXPECT_TRUE(inOrder(r.text, {"Kestrel", "Office", "Supply:", "units", "by", "region"}, at)) << r.text;
        // Red values, the title rules, and the ink of a turned page: taller than wide.
        EXPECT_GT(r.picture.count(255, 0, 0), 20);
        // On the upright sheet the report's width runs vertically, so the ink must be taller than
        // wide. A page that was not turned would be expected to show the opposite.
        const auto box = r.picture.inkBox();
        EXPECT_GT(box[3] - box[1], box[2] - box[0]);
    }
}

// A portrait sheet with totals, grids and a band behind the grand total.
constexpr const char* kBandsSheet =
    "ORIENTATION=PORTRAIT, SQUEEZE=ON, $\n"
    "TYPE=REPORT, FONT=HELVETICA, SIZE=10, $\n"
    "TYPE=TITLE, STYLE=BOLD, HGRID=ON, $\n"
    "TYPE=DATA, COLUMN=UNITS, WHEN=UNITS GT 400, COLOR=RED, $\n"
    "TYPE=GRANDTOTAL, BACKCOLOR=LIGHT GREY, STYLE=BOLD, $\n";

// The same request is run plain and under the sheet. In portrait the text comes out line by line,
// so whole rows can be compared in order, while colours and rules are checked on the picture.
TEST_F(StyledOutputTest, TotalsRulesAndABandInPortrait)
{
    std::ofstream(engine_.directory() / "BANDS.STY") << kBandsSheet;
    const std::vector<std::string> request = {"TABLE FILE SALES", "SUM UNITS BY REGION BY CATEGORY",
                                              "ON REGION SUBTOTAL", "WHERE REGION EQ 'EAST' OR REGION EQ 'WEST'",
                                              "END"};
    const Outcome plain = engine_.run(request);
    ASSERT_EQ(plain.status, 0) << plain.output;
    std::vector<std::string> styled = request;
    styled.insert(styled.begin(), {"SET STYLESHEET = BANDS", "SET PRINT = OFFLINE"});
    const Outcome run = engine_.run(styled);
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path file = engine_.directory() / "OFFLINE.FTM";
    ASSERT_TRUE(fs::exists(file)) << run.output;
    const Reading r = readBack(file, "bands");
    // Every value and total of the plain report, row after row.
    const auto rows =
        reportRows(plain.output, {"EAST", "WEST", "COMPUTER", "DESK", "FILING", "PAPER", "WRITING", "*TOTAL", "TOTAL"});
    // Ten category rows, a subtotal for each of the two regions and one grand total make 13.
    ASSERT_GE(rows.size(), 13u) << plain.output;
    // One position serves all the rows and is not reset, so the rows must also follow each other
    // in the plain report's order.
    size_t at = 0;
    for (const auto& row : rows)
        EXPECT_TRUE(inOrder(r.text, row, at)) << "row " << row[0] << " in\n" << r.text;
    EXPECT_GT(r.picture.count(255, 0, 0), 20);       // the red values
    EXPECT_GT(r.picture.count(167, 167, 167), 300);  // the band behind the grand total
    EXPECT_GT(r.picture.longestDarkRow(), 40);       // a rule under the titles
}

// Counts the logo's definition and its uses in the PostScript source itself, then checks the drawn
// result on page one. The request prints enough rows for several pages, which also lets the second
// page be read on its own.
TEST_F(StyledOutputTest, TheLogoIsEmbeddedOnceAndDrawnOnEveryPage)
{
    std::ofstream(engine_.directory() / "LOGOS.STY")
        << "UNITS=PTS, $\nTYPE=REPORT, FONT=HELVETICA, SIZE=10, $\nTYPE=REPORT, IMAGE=LOGO, POSITION=(450 30), "
           "SIZE=(100 40), $\n";
    const Outcome run = engine_.run({"SET PRINT = OFFLINE", "SET STYLESHEET = LOGOS", "TABLE FILE SALES",
                                     "PRINT UNITS BY REGION BY CATEGORY", "END"});
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path file = engine_.directory() / "OFFLINE.FTM";
    ASSERT_TRUE(fs::exists(file)) << run.output;
    const std::string ps = slurp(file);
    const auto count = [&ps](const std::string& piece) {
        size_t n = 0;
        // The blank in the searched page mark keeps it apart from the comment that gives the
        // number of pages, which has an s before the colon.
        for (size_t at = ps.find(piece); at != std::string::npos; at = ps.find(piece, at + 1))
            ++n;
        return n;
    };
    const size_t pages = count("%%Page: ");
    // With at least three pages the number of uses cannot be mistaken for the single definition,
    // and page 2 is sure to exist for the last check.
    ASSERT_GT(pages, 2u);
    EXPECT_EQ(count("/EPSF_1 {%def"), 1u);
    // The newlines around the name match only a line that uses the image; the definition has a
    // slash in front and a brace behind.
    EXPECT_EQ(count("\nEPSF_1\nEndEPSF\n"), pages);
    const Reading r = readBack(file, "logo");
    // With UNITS=PTS the image measures 100 by 40 points, 4000 pixels at this resolution, so 1500
    // leaves room for the parts of the logo in other colours.
    EXPECT_GT(r.picture.count(0, 102, 204), 1500);  // the logo's blue
    // A page that starts inside a sort group shows its sort values again.
    const fs::path second = engine_.directory() / "second.txt";
    runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-dFirstPage=2", "-dLastPage=2",
                "-sOutputFile=" + second.string(), file.string()},
               engine_.directory() / "gs.log");
    std::vector<std::string> rows;
    // A detail row has a number in it, which column titles lack; the page number line has one too
    // and is dropped by its word PAGE.
    for (const std::string& line : linesOf(slurp(second)))
        if (line.find_first_of("0123456789") != std::string::npos && line.find("PAGE") == std::string::npos)
            rows.push_back(line);
    ASSERT_FALSE(rows.empty());
    // Region, category and units make at least three words. If the page did not repeat the region,
    // the row could have as few as two.
    EXPECT_GE(wordsOf(rows.front()).size(), 3u) << rows.front();
}

// No row has this region, so the request succeeds with status 0 but has nothing to print. Neither
// of the two document names may then exist, so an empty PostScript file would fail the test.
TEST_F(StyledOutputTest, AReportWithoutRowsLeavesNoPostScriptFile)
{
    std::vector<std::string> lines = beforeEnd(styled_, {"WHERE REGION EQ 'NOWHERE'"});
    lines.insert(lines.begin(), "SET PRINT = OFFLINE");
    const Outcome run = engine_.run(lines);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(engine_.directory() / "OFFLINE.FTM")) << run.output;
    EXPECT_FALSE(fs::exists(engine_.directory() / "PSOUT.PS")) << run.output;
}

// Ghostscript's PDF of a PostScript file read by pdftotext -layout: the page laid out in text,
// each text at its place.
std::vector<std::string> layoutLines(const fs::path& file)
{
    // The extension is replaced on a copy of the path, so FORPS.PS yields FORPS.pdf and FORPS.txt
    // beside it. Both conversions must succeed before the text is read.
    const fs::path pdf = fs::path(file).replace_extension(".pdf");
    const fs::path log = file.parent_path() / "ps2pdf.log";
    EXPECT_EQ(runProgram({"ps2pdf", file.string(), pdf.string()}, log), 0) << slurp(log);
    const fs::path text = fs::path(file).replace_extension(".txt");
    // The -layout option keeps the horizontal places of the text by filling with blanks. That is
    // what lets the tests compare character positions on a line as if they were positions on the
    // page.
    EXPECT_EQ(runProgram({"pdftotext", "-layout", pdf.string(), text.string()}, log), 0) << slurp(log);
    return linesOf(slurp(text));
}

// Where a word ends on a line (one past its last character), npos when it is not there.
size_t endOf(const std::string& line, const std::string& word)
{
    // A blank is added to both strings so that a word at the very end of the line is found too. In
    // EAST Total the word Total is found at 5 and ends at 10. Only the border after the word is
    // checked, not the one before it.
    const size_t at = (line + " ").find(word + " ");
    return at == std::string::npos ? at : at + word.size();
}

// The plain report gives the expected values and the laid-out page the positions. Rows are
// recognised by their labels, because the branch is not on every row and the number of words
// before the values varies.
TEST_F(StyledOutputTest, ForRowsAreStyledCellByCellInTheirColumns)
{
    std::ofstream(engine_.directory() / "FORS.STY") << "ORIENTATION=PORTRAIT, SQUEEZE=ON, $\n"
                                                       "TYPE=REPORT, FONT=HELVETICA, SIZE=10, $\n"
                                                       "TYPE=TITLE, STYLE=BOLD, $\n"
                                                       "TYPE=DATA, LABEL=SALES, COLOR=RED, $\n"
                                                       "TYPE=FREETEXT, STYLE=ITALIC, $\n";
    const std::vector<std::string> request{"TABLE FILE LEDGER",
                                           "SUM AMOUNT QUANTITY",
                                           "BY BRANCH",
                                           "FOR ACCOUNT",
                                           "\"Income\" OVER",
                                           "4010 AS 'Sales' LABEL SALES OVER",
                                           "4020 AS 'Service' LABEL SERV OVER",
                                           "BAR OVER",
                                           "RECAP INCOME = SALES + SERV; AS 'Total' OVER",
                                           "RECAP SHARE/F8.1 = 100 * SERV / INCOME; AS 'Share'",
                                           "END"};
    const Outcome plain = engine_.run(request);
    ASSERT_EQ(plain.status, 0) << plain.output;
    std::vector<std::string> held = request;
    held.insert(held.begin(), "SET STYLESHEET = FORS");
    // END is the last line, so inserting one place before it puts the HOLD inside the request.
    held.insert(held.end() - 1, "ON TABLE HOLD AS FORPS FORMAT PS");
    const Outcome styled = engine_.run(held);
    ASSERT_EQ(styled.status, 0) << styled.output;
    const fs::path file = engine_.directory() / "FORPS.PS";
    ASSERT_TRUE(fs::exists(file)) << styled.output;
    const std::vector<std::string> page = layoutLines(file);
    // Every values line of the plain report stands on the page with the same words, and each
    // number ends where the column's first number ends.
    std::vector<std::vector<std::string>> plainRows, styledRows;
    for (const std::string& line : linesOf(plain.output))
        for (const char* label : {"Sales", "Service", "Total", "Share"})
            if (endOf(line, label) != std::string::npos) {
                std::vector<std::string> words = wordsOf(line);
                // The amount and the quantity are the last two words of a row, whatever branch and
                // label stand before them.
                plainRows.push_back(std::vector<std::string>(words.end() - 2, words.end()));
            }
    // The value npos means that the column has no end yet; the first row found sets it and the
    // later rows are measured against it.
    std::array<size_t, 2> ends{std::string::npos, std::string::npos};
    for (const std::string& line : page)
        for (const char* label : {"Sales", "Service", "Total", "Share"})
            if (endOf(line, label) != std::string::npos) {
                std::vector<std::string> words = wordsOf(line);
                // A label and two values are the least a row can have. Stopping here also keeps
                // the step back of two words inside the vector.
                ASSERT_GE(words.size(), 3u) << line;
                styledRows.push_back(std::vector<std::string>(words.end() - 2, words.end()));
                // The search starts after the label and then after each value found. Two equal
                // values on one row are therefore located at their own places instead of both at
                // the first.
                size_t from = endOf(line, label);
                for (size_t c = 0; c < 2; ++c) {
                    const std::string& value = styledRows.back()[c];
                    const size_t end = line.find(value, from) + value.size();
                    from = end;
                    if (ends[c] == std::string::npos)
                        ends[c] = end;
                    // A number of its own FORMAT is measured on its own: a character either way.
                    EXPECT_LE(std::max(end, ends[c]) - std::min(end, ends[c]), 1u) << line;
                }
            }
    EXPECT_EQ(styledRows, plainRows);
    // Three branches with four labelled rows each make 12; the three Income lines checked below
    // come from the same three branches.
    ASSERT_EQ(styledRows.size(), 12u);
    // The text rows are cells of their own, in the row-label column, and the SALES rows red.
    size_t incomes = 0;
    for (const std::string& line : page)
        incomes += wordsOf(line) == std::vector<std::string>{"Income"} ? 1 : 0;
    EXPECT_EQ(incomes, 3u);
    const Reading r = readBack(file, "for-styled");
    EXPECT_GT(r.picture.count(255, 0, 0), 20);
}

// Finds the title line on the laid-out page, notes where each number title ends, and then measures
// the four numbers of every region row against those ends.
TEST_F(StyledOutputTest, AcrossTitlesAndEveryValueGroupsTitlesStandOverTheirValues)
{
    std::ofstream(engine_.directory() / "PLAIN.STY") << "ORIENTATION=PORTRAIT, SQUEEZE=ON, $\n"
                                                        "TYPE=REPORT, FONT=HELVETICA, SIZE=10, $\n";
    const std::vector<std::string> request{"TABLE FILE SALES", "SUM UNITS RETURNS BY REGION ACROSS CATEGORY",
                                           "WHERE CATEGORY EQ 'DESK' OR CATEGORY EQ 'PAPER'", "END"};
    const Outcome plain = engine_.run(request);
    ASSERT_EQ(plain.status, 0) << plain.output;
    std::vector<std::string> held = request;
    held.insert(held.begin(), "SET STYLESHEET = PLAIN");
    // The last two lines are WHERE and END, so the HOLD line lands between the SUM line and the
    // WHERE line, still inside the request.
    held.insert(held.end() - 2, "ON TABLE HOLD AS ACROSSPS FORMAT PS");
    const Outcome styled = engine_.run(held);
    ASSERT_EQ(styled.status, 0) << styled.output;
    const std::vector<std::string> page = layoutLines(engine_.directory() / "ACROSSPS.PS");
    // The ACROSS field's title, its values, and each value's column titles over its numbers:
    // a number ends where its title ends.
    const auto lineWith = [&](const std::vector<std::string>& words) {
        // The position is new for each line, so all the words must stand on one line and in the
        // given order. When no line fits, the empty string is returned, which the callers compare
        // against.
        for (const std::string& line : page) {
            size_t at = 0;
            if (inOrder(line, words, at))
                return line;
        }
        return std::string();
    };
    EXPECT_NE(lineWith({"CATEGORY"}), "");
    EXPECT_NE(lineWith({"DESK", "PAPER"}), "");
    const std::string titles = lineWith({"REGION", "Sold", "RETURNS", "Sold", "RETURNS"});
    // The streamed lambda runs only when the assertion fails; it joins the page into one text for
    // the message.
    ASSERT_NE(titles, "") << [&] {
        std::string all;
        for (const auto& l : page)
            all += l + "\n";
        return all;
    }();
    std::vector<size_t> titleEnds;
    for (size_t at = titles.find_first_not_of(' '); at != std::string::npos; at = titles.find_first_not_of(' ', at)) {
        // For the last word find gives npos, the largest value, and min turns that into the length
        // of the line.
        const size_t end = std::min(titles.find(' ', at), titles.size());
        const std::string word = titles.substr(at, end - at);
        // REGION heads the sort column and is left out, so four ends remain: two titles under each
        // of the two categories.
        if (word == "Sold" || word == "RETURNS")
            titleEnds.push_back(end);
        at = end;
    }
    ASSERT_EQ(titleEnds.size(), 4u) << titles;
    size_t rows = 0;
    for (const std::string& plainLine : linesOf(plain.output)) {
        const std::vector<std::string> words = wordsOf(plainLine);
        // A region and two measures for each of two categories make five words. The count and the
        // region name together pass over titles and headings.
        if (words.size() != 5 ||
            (words[0] != "EAST" && words[0] != "NORTH" && words[0] != "SOUTH" && words[0] != "WEST"))
            continue;
        const std::string line = lineWith(words);
        ASSERT_NE(line, "") << plainLine;
        // Starting after the region and moving on past each number keeps equal numbers on one row
        // from being found at the same place.
        size_t from = line.find(words[0]) + words[0].size();
        for (size_t c = 0; c < 4; ++c) {
            const size_t end = line.find(words[c + 1], from) + words[c + 1].size();
            // One character of difference is allowed, since the text layout has to round positions
            // in points to whole characters.
            EXPECT_LE(std::max(end, titleEnds[c]) - std::min(end, titleEnds[c]), 1u) << line << "\n" << titles;
            from = end;
        }
        ++rows;
    }
    // Without this count a plain report whose rows were not recognised would leave the loop
    // without a single comparison.
    EXPECT_EQ(rows, 4u);
}

// Each OVER line is recognised by its title. The words must equal the plain report's, and the
// places where titles start and numbers end may spread over no more than one character.
TEST_F(StyledOutputTest, EachOverLineStandsInTheColumnsOfTheFirst)
{
    std::ofstream(engine_.directory() / "PLAIN.STY") << "ORIENTATION=PORTRAIT, SQUEEZE=ON, $\n"
                                                        "TYPE=REPORT, FONT=HELVETICA, SIZE=10, $\n";
    // Two sort columns and OVER lines of one width; one sort column and OVER lines whose
    // FORMATs differ (integer, missing-capable integer, double).
    struct Case {
        std::string verb, where;
        std::vector<std::string> titles;
        size_t lines;
    };
    // The line counts follow from the groups: ten region and category rows with two OVER lines
    // each make 20, four regions with three OVER lines each make 12.
    const std::vector<Case> cases{
        {"SUM UNITS OVER RETURNS BY REGION BY CATEGORY",
         "WHERE REGION EQ 'EAST' OR REGION EQ 'WEST'",
         {"Units Sold", "RETURNS"},
         20},
        {"SUM UNITS OVER RETURNS OVER UNIT_PRICE BY REGION", "", {"Units Sold", "RETURNS", "Unit Price"}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        std::vector<std::string> request{"TABLE FILE SALES", c.verb};
        if (!c.where.empty())
            request.push_back(c.where);
        request.push_back("END");
        const Outcome plain = engine_.run(request);
        ASSERT_EQ(plain.status, 0) << plain.output;
        // The styled request is built anew with the same verb and WHERE, adding only the sheet in
        // front and the HOLD line.
        std::vector<std::string> held{"SET STYLESHEET = PLAIN", "TABLE FILE SALES", c.verb,
                                      "ON TABLE HOLD AS OVERPS FORMAT PS"};
        if (!c.where.empty())
            held.push_back(c.where);
        held.push_back("END");
        const Outcome styled = engine_.run(held);
        ASSERT_EQ(styled.status, 0) << styled.output;
        const std::vector<std::string> page = layoutLines(engine_.directory() / "OVERPS.PS");
        // The plain report's OVER lines, in order, each on a line of the page with the same
        // words: a sort value only on its group's first row, every title starting and every
        // number ending in one place.
        const auto titleAt = [&](const std::string& line) {
            // Since npos is the largest size_t, a title that is not on the line never wins the
            // minimum. The result stays npos only when no title is there, which marks a line to
            // pass over.
            size_t at = std::string::npos;
            for (const std::string& t : c.titles)
                at = std::min(at, line.find(t));
            return at;
        };
        std::vector<std::vector<std::string>> plainLines, styledLines;
        for (const std::string& line : linesOf(plain.output))
            if (titleAt(line) != std::string::npos)
                plainLines.push_back(wordsOf(line));
        // The sets are ordered, so the last element minus the first is the whole spread of the
        // positions. Positions 20, 20 and 21 give 1, which passes.
        std::set<size_t> titleStarts, numberEnds;
        for (const std::string& line : page) {
            const size_t title = titleAt(line);
            if (title == std::string::npos)
                continue;
            styledLines.push_back(wordsOf(line));
            titleStarts.insert(title);
            // The number is the last thing on an OVER line, so it ends one past the last character
            // that is not blank.
            numberEnds.insert(line.find_last_not_of(' ') + 1);
        }
        EXPECT_EQ(styledLines, plainLines);
        ASSERT_EQ(plainLines.size(), c.lines);
        ASSERT_FALSE(titleStarts.empty());
        EXPECT_LE(*titleStarts.rbegin() - *titleStarts.begin(), 1u);
        ASSERT_FALSE(numberEnds.empty());
        EXPECT_LE(*numberEnds.rbegin() - *numberEnds.begin(), 1u);
    }
}

// Compares everything below the title line, word for word, between the plain report and the page,
// then measures only the value lines against the ends of their titles.
TEST_F(StyledOutputTest, AFoldedRowPutsItsFixedPartOnALineOfItsOwnAndItsValuesUnderTheirTitles)
{
    std::ofstream(engine_.directory() / "PLAIN.STY") << "ORIENTATION=PORTRAIT, SQUEEZE=ON, $\n"
                                                        "TYPE=REPORT, FONT=HELVETICA, SIZE=10, $\n";
    // Panels of 30 characters with the BY columns as their fixed part: FOLD-LINE on REGION
    // prints the fixed part once a region, the values of every row on lines below it.
    const std::vector<std::string> request{"SET BYPANEL = ON",
                                           "SET PANEL = 30",
                                           "TABLE FILE SALES",
                                           "SUM UNITS RETURNS BY REGION FOLD-LINE BY CITY",
                                           "WHERE REGION EQ 'EAST' OR REGION EQ 'WEST'",
                                           "END"};
    const Outcome plain = engine_.run(request);
    ASSERT_EQ(plain.status, 0) << plain.output;
    std::vector<std::string> held = request;
    held.insert(held.begin(), "SET STYLESHEET = PLAIN");
    held.insert(held.end() - 2, "ON TABLE HOLD AS FOLDPS FORMAT PS");
    const Outcome styled = engine_.run(held);
    ASSERT_EQ(styled.status, 0) << styled.output;
    const std::vector<std::string> page = layoutLines(engine_.directory() / "FOLDPS.PS");
    // Blank lines and dashed rules are left out, because the plain report may draw with characters
    // what the page shows as space or lines.
    const auto body = [](const std::vector<std::string>& lines, size_t from) {
        std::vector<std::vector<std::string>> words;
        for (size_t i = from; i < lines.size(); ++i)
            if (!wordsOf(lines[i]).empty() && lines[i].find("-----") == std::string::npos)
                words.push_back(wordsOf(lines[i]));
        return words;
    };
    const std::vector<std::string> plainLines = linesOf(plain.output);
    // The body begins after the first line that names REGION. Both iterators are checked before
    // use, since the index computed from them is only meaningful when the title line was found.
    const auto plainTitles = std::find_if(plainLines.begin(), plainLines.end(),
                                          [](const std::string& l) { return l.find("REGION") != std::string::npos; });
    const auto styledTitles = std::find_if(page.begin(), page.end(),
                                           [](const std::string& l) { return l.find("REGION") != std::string::npos; });
    ASSERT_NE(plainTitles, plainLines.end());
    ASSERT_NE(styledTitles, page.end());
    // The same lines, word for word: "EAST DUNMORE BAY", then its rows' values, ...
    const auto expected = body(plainLines, static_cast<size_t>(plainTitles - plainLines.begin()) + 1);
    const auto printed = body(page, static_cast<size_t>(styledTitles - page.begin()) + 1);
    EXPECT_EQ(printed, expected);
    // One fixed line for each of the two regions and six rows of values make 8, which agrees with
    // the six value lines counted at the end.
    ASSERT_EQ(expected.size(), 8u);
    // Each value ends where its column's title ends.
    const std::string& titles = *styledTitles;
    const size_t soldEnd = endOf(titles, "Sold"), returnsEnd = endOf(titles, "RETURNS");
    ASSERT_NE(soldEnd, std::string::npos) << titles;
    size_t values = 0;
    for (auto line = styledTitles + 1; line != page.end(); ++line) {
        const std::vector<std::string> words = wordsOf(*line);
        // A values line is two words of which the first is all digits. A fixed part such as EAST
        // DUNMORE BAY fails this, so its words are not measured as numbers.
        if (words.size() != 2 || words[0].find_first_not_of("0123456789") != std::string::npos)
            continue;
        const size_t units = line->find(words[0]) + words[0].size();
        // The search for the second value starts where the first ends, so equal units and returns
        // are still found apart.
        const size_t returns = line->find(words[1], units) + words[1].size();
        EXPECT_LE(std::max(units, soldEnd) - std::min(units, soldEnd), 1u) << *line;
        EXPECT_LE(std::max(returns, returnsEnd) - std::min(returns, returnsEnd), 1u) << *line;
        ++values;
    }
    EXPECT_EQ(values, 6u);
}

// Strips the sign from each negative value and collects where the digits end. If a sign pushed the
// digits to the left, negative and positive values would end in different places and the spread
// would exceed one character.
TEST_F(StyledOutputTest, ACreditSignOrBracketStandsOutsideTheDigits)
{
    std::ofstream(engine_.directory() / "PLAIN.STY") << "ORIENTATION=PORTRAIT, SQUEEZE=ON, $\n"
                                                        "TYPE=REPORT, FONT=HELVETICA, SIZE=10, $\n";
    // The ledger's credit notes are negative: their digits end where the others' do, the sign
    // after them, for packed and double values.
    struct Case {
        std::string format, sign;
    };
    // Each format is paired with what follows the digits of a negative value. CR comes after a
    // blank and so forms a word of its own, while the bracket is attached to the number.
    const std::vector<Case> cases{{"P15.2CR", " CR"}, {"P15.2B", ")"}, {"D15.2CR", " CR"}, {"D15.2B", ")"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Outcome styled =
            engine_.run({"SET STYLESHEET = PLAIN", "TABLE FILE LEDGER", "PRINT AMOUNT/" + c.format + " BY BRANCH",
                         "ON TABLE HOLD AS SIGNPS FORMAT PS", "IF ENTRY_DATE LT 19950110", "END"});
        ASSERT_EQ(styled.status, 0) << styled.output;
        std::set<size_t> digitEnds;
        size_t negatives = 0, values = 0;
        for (const std::string& line : layoutLines(engine_.directory() / "SIGNPS.PS")) {
            const std::vector<std::string> words = wordsOf(line);
            if (words.empty())
                continue;
            // When the line ends in CR the number is the word before it. The size test comes
            // first, so the step back stays inside the vector.
            const std::string& number =
                words.size() >= 2 && words.back() == "CR" ? words[words.size() - 2] : words.back();
            // The formats have two decimals, so a last word without a point belongs to a title or
            // another line that is not a value.
            if (number.find('.') == std::string::npos)
                continue;
            std::string trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
            if (trimmed.ends_with(c.sign)) {
                // For a line ending in 12.50 CR the last three characters go and the length is
                // then the place where the digits end, the same measure that an unsigned value
                // gives without cutting.
                trimmed.resize(trimmed.size() - c.sign.size());
                ++negatives;
            }
            digitEnds.insert(trimmed.size());
            ++values;
        }
        // At least one negative value is required, as positive ones alone would line up without
        // testing the sign.
        EXPECT_GE(negatives, 1u);
        EXPECT_GE(values, 4u);
        ASSERT_FALSE(digitEnds.empty());
        EXPECT_LE(*digitEnds.rbegin() - *digitEnds.begin(), 1u);
    }
}

// Four sheets switch the two grids on separately and together, so each rule has a case where it
// must appear and one where it must not. Both signs are looked for on the picture of the first
// page.
TEST_F(StyledOutputTest, AHeadingGridBoxesTheHeadingAndATitleGridPutsAHeavyRuleAboveTheTitles)
{
    struct Case {
        const char* name;
        std::string sheet;
        bool box, heavy;
    };
    const std::string base = "ORIENTATION=PORTRAIT, SQUEEZE=ON, $\nTYPE=REPORT, FONT=HELVETICA, SIZE=10, $\n";
    const std::vector<Case> cases{
        {"no grid", base, false, false},
        {"heading grid", base + "TYPE=HEADING, HGRID=ON, VGRID=ON, $\n", true, false},
        {"title grid", base + "TYPE=TITLE, HGRID=ON, $\n", false, true},
        {"both", base + "TYPE=HEADING, HGRID=ON, VGRID=ON, $\nTYPE=TITLE, HGRID=ON, $\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The four cases share one sheet name, so the old content is emptied before the next is
        // written and nothing of a longer sheet remains.
        std::ofstream(engine_.directory() / "BOX.STY", std::ios::trunc) << c.sheet;
        const Outcome run =
            engine_.run({"SET STYLESHEET = BOX", "TABLE FILE SALES", "HEADING", "\"Kestrel Office Supply\"",
                         "\"Units by region\"", "SUM UNITS BY REGION", "ON TABLE HOLD AS BOXPS FORMAT PS", "END"});
        ASSERT_EQ(run.status, 0) << run.output;
        const Reading r = readBack(engine_.directory() / "BOXPS.PS", std::string("box-") + c.name);
        // The heavy rule: two rows on end, each dark across most of the report; a plain rule
        // is one row.
        bool heavy = false;
        // The bound on y + 1 keeps the second row inside the picture, and the loop ends at the
        // first pair found. A rule one pixel high does not pass, because its neighbouring row is
        // not dark.
        for (int y = 0; y + 1 < r.picture.height && !heavy; ++y)
            heavy = r.picture.darkRun(y) >= 80 && r.picture.darkRun(y + 1) >= 80;
        EXPECT_EQ(heavy, c.heavy);
        // The box's sides: inked columns as tall as a heading line (the text's strokes are
        // shorter).
        int sides = 0;
        for (int x = 0; x < r.picture.width; ++x)
            sides += r.picture.darkColumnRun(x) >= 13 ? 1 : 0;
        // A box has a left and a right side, so two tall columns are asked for. A side drawn over
        // two pixels counts twice, hence at least two and not exactly two.
        EXPECT_EQ(sides >= 2, c.box) << sides;
    }
}

// The words of a text line, blanks of any length between them.
std::vector<std::string> wordsOf(const std::string& line)
{
    // Extraction from a stream skips blanks before each word and stops at the end, so an empty or
    // blank line gives an empty vector. Callers therefore test for empty before they take the
    // first word.
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A RECAP line styled shows its value, as the plain report does, for every type of value, with
// and without ACROSS.
TEST_F(StyledOutputTest, ARecapLineShowsItsValueAsThePlainReportDoes)
{
    struct Case {
        const char* name;
        std::vector<std::string> request;
    };
    const std::string where = "WHERE REGION EQ 'EAST' OR REGION EQ 'WEST'";
    // Four cases vary only the type of the computed value. The last puts the regions across the
    // page and uses a RECAP on the whole table, without the WHERE line.
    const std::vector<Case> cases{
        {"integer", {"SUM UNITS BY REGION BY CATEGORY", "ON REGION RECAP RU/I8 = UNITS * 2;", where}},
        {"double", {"SUM UNITS BY REGION BY CATEGORY", "ON REGION RECAP RD/D12.2 = UNITS / 4;", where}},
        {"packed", {"SUM UNITS BY REGION BY CATEGORY", "ON REGION RECAP RP/P10.2 = UNITS * 1.5;", where}},
        {"alpha", {"SUM UNITS BY REGION BY CATEGORY", "ON REGION RECAP RA/A6 = 'DONE';", where}},
        {"across", {"SUM UNITS ACROSS REGION BY CATEGORY", "ON TABLE RECAP TR/D12.2 = UNITS / 4;"}},
    };
    std::ofstream(engine_.directory() / "RECAPS.STY", std::ios::trunc)
        << "ORIENTATION=PORTRAIT, $\nTYPE=REPORT, FONT=HELVETICA, SIZE=10, $\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> request = {"TABLE FILE SALES"};
        request.insert(request.end(), c.request.begin(), c.request.end());
        request.push_back("END");
        const Outcome plain = engine_.run(request);
        ASSERT_EQ(plain.status, 0) << plain.output;
        std::vector<std::vector<std::string>> expected;
        // Lines whose first word is two asterisks are taken as the RECAP lines. The initialiser in
        // the condition lets the words be tested for empty before front() is used.
        for (const std::string& line : linesOf(plain.output))
            if (const auto words = wordsOf(line); !words.empty() && words.front() == "**")
                expected.push_back(words);
        ASSERT_FALSE(expected.empty()) << plain.output;
        // The marks, a name and a value make at least three words. Without this check two reports
        // that both lacked the value could compare equal.
        ASSERT_GE(expected.front().size(), 3u) << "the plain RECAP line has its value\n" << plain.output;
        request.insert(request.begin(), "SET STYLESHEET = RECAPS");
        // The sheet goes to the front and the HOLD line just before END, so the request between
        // them is the one that made the plain report.
        request.insert(request.end() - 1, "ON TABLE HOLD AS RECAPS FORMAT PS");
        const Outcome styled = engine_.run(request);
        ASSERT_EQ(styled.status, 0) << styled.output;
        std::vector<std::vector<std::string>> got;
        for (const std::string& line : layoutLines(engine_.directory() / "RECAPS.PS"))
            if (const auto words = wordsOf(line); !words.empty() && words.front() == "**")
                got.push_back(words);
        EXPECT_EQ(got, expected);
    }
}

// The rule above a RECAP line is the rule the cells of the line before it have: under a heavy
// DATA grid a heavy rule closes the rows above each RECAP line.
TEST_F(StyledOutputTest, ARecapLineTakesTheHeavyRuleOfTheRowsAboveIt)
{
    std::ofstream(engine_.directory() / "HEAVY.STY", std::ios::trunc)
        << "ORIENTATION=PORTRAIT, $\nTYPE=REPORT, FONT=HELVETICA, SIZE=10, $\nTYPE=DATA, HGRID=HEAVY, $\n";
    // The heavy rules of the page: runs of two or more dark rows, each dark across 40 points.
    const auto heavyRules = [&](const std::string& recap, const std::string& name) {
        std::vector<std::string> request = {"SET STYLESHEET = HEAVY", "TABLE FILE SALES",
                                            "SUM UNITS BY REGION BY CATEGORY",
                                            "WHERE REGION EQ 'EAST' OR REGION EQ 'WEST'"};
        // An empty text leaves the RECAP out, which gives the same request with only the rows' own
        // rules as a reference.
        if (!recap.empty())
            request.push_back(recap);
        request.insert(request.end(), {"ON TABLE HOLD AS HEAVYPS FORMAT PS", "END"});
        const Outcome run = engine_.run(request);
        EXPECT_EQ(run.status, 0) << run.output;
        const Reading r = readBack(engine_.directory() / "HEAVYPS.PS", name);
        int rules = 0;
        for (int y = 0, run = 0; y < r.picture.height; ++y) {
            run = r.picture.darkRun(y) >= 40 ? run + 1 : 0;
            // A rule is counted at the moment its run reaches 2, so one that is three rows thick
            // counts once and a single row not at all. Dark flags of 1, 1, 1, 0, 1 give runs of 1,
            // 2, 3, 0, 1 and so one rule.
            rules += run == 2 ? 1 : 0;
        }
        return rules;
    };
    // The count without a RECAP is measured first and only the difference is tested, so other
    // heavy rules on the page do not have to be known exactly.
    const int without = heavyRules("", "heavy-plain");
    EXPECT_GE(without, 10) << "a heavy rule above each of the ten rows";
    EXPECT_EQ(heavyRules("ON REGION RECAP RU/I8 = UNITS * 2;", "heavy-recap"), without + 2)
        << "one more above each of the two RECAP lines";
}

}  // namespace
}  // namespace zolva::examples
