// IMPORT in zavize: inputs made by their own programs in the test (gnumeric's ssconvert,
// LibreOffice, R, readstat) and by our own DBF HOLD format become NAME.MAS and NAME.FTM that
// reports read back; bad input gives its message and leaves no file behind.
#include "platform/engine/import_files.h"

#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"
#include "zavize_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

// The CSV every input is made from: alpha, integer, decimal and date columns, a missing value.
constexpr const char* kCsv = "PRODUCT,UNITS,PRICE\nP1,10,2.5\nP2,20,3.75\nP3,,9.99\n";
// The report lines of PRINT * over an import of it, blanks squeezed.
const std::vector<std::string> kRows = {"\nP1 10 2.50\n", "\nP2 20 3.75\n", "\nP3 9.99\n"};

// Asks the shell, whose command -v gives 0 for a program it can find. The name goes into the
// command line unquoted, so it must be a plain word.
bool onPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the caller and not as an exception.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test has a folder of its own holding s.csv, in which both the outside programs and zavize
// run. What one run leaves for the next, such as OURS.DBF, passes through files in that folder.
class ImportFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip comes before the folder is made, so scratch_ stays empty in a skipped test.
        if (!fs::exists(zolva::test::zavizeProgram()))
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        scratch_.emplace("zolva-import");
        root_ = scratch_->path();
        scratch_->write("s.csv", kCsv);
    }
    zolva::test::ZavizeRun run(const std::string& procedure) { return zolva::test::runZavize(root_, procedure); }
    // The program's run in the folder, its output thrown away; true when it exited with 0.
    bool shell(const std::string& command)
    {
        // The redirection binds to the last part of the command line, so command should be a
        // single program call.
        return std::system(("cd '" + root_.string() + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
    }
    // zeroed: the writer stores the missing UNITS as 0 (LibreOffice's DBF writer does).
    void expectImported(const std::string& input, const std::string& name, const std::string& options = "",
                        bool zeroed = false)
    {
        // Import and report go through one procedure, so the report can only succeed if the new
        // master and data are usable at once.
        const auto result =
            run("IMPORT " + input + " AS " + name + options + "\nEND\nTABLE FILE " + name + "\nPRINT *\nEND\n");
        const std::string report = zolva::test::squeezeBlanks(result.output);
        EXPECT_EQ(result.status, 0) << input << "\n" << result.output;
        std::vector<std::string> rows = kRows;
        // The last row is P3, whose UNITS is missing in the CSV. Missing, it leaves nothing in the
        // squeezed row, P3 9.99; stored as zero, it gives P3 0 9.99.
        if (zeroed)
            rows.back() = "\nP3 0 9.99\n";
        for (const std::string& row : rows)
            EXPECT_NE(report.find(row), std::string::npos) << input << ": " << row << "\n" << report;
        const std::string master = slurp(root_ / (name + ".MAS"));
        EXPECT_NE(master.find("SUFFIX=FIX"), std::string::npos) << master;
        // The closing $ is part of the text looked for: right after ACTUAL=A2 it shows that the
        // field is not marked as missing, which is what a zeroed input must give. The width 2
        // comes from the values 10 and 20.
        const std::string units =
            std::string("FIELDNAME=UNITS, ALIAS=F2, USAGE=I2, ACTUAL=A2, ") + (zeroed ? "$" : "MISSING=ON, $");
        EXPECT_NE(master.find(units), std::string::npos) << input << "\n" << master;
    }
    // The files of the folder that were not there before.
    std::set<std::string> newFiles(const std::set<std::string>& before)
    {
        // Files are compared by name alone, so one that is rewritten in place does not count as
        // new.
        std::set<std::string> now;
        for (const auto& entry : fs::directory_iterator(root_))
            if (!before.contains(entry.path().filename().string()))
                now.insert(entry.path().filename().string());
        return now;
    }
    // Taken before a run, this is the set that newFiles compares with.
    std::set<std::string> files()
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::optional<zolva::test::ScratchDir> scratch_;
    fs::path root_;
};

TEST_F(ImportFilesTest, OurOwnDbfHoldFileComesBack)
{
    // UNITS has MISSING=ON, and the third record holds a point for it. The value must still be
    // missing after the way through DBF, since expectImported is called here without zeroed.
    scratch_->write("S.MAS",
                    "FILENAME=S, SUFFIX=COM, $\nSEGNAME=S, SEGTYPE=S0, $\n"
                    "FIELDNAME=PRODUCT, USAGE=A2, ACTUAL=A2, $\n"
                    "FIELDNAME=UNITS, USAGE=I2, ACTUAL=A2, MISSING=ON, $\n"
                    "FIELDNAME=PRICE, USAGE=D4.2, ACTUAL=A4, $\n");
    scratch_->write("S.FTM", "P1,10,2.5\nP2,20,3.75\nP3,.,9.99\n");
    const auto held = run("TABLE FILE S\nPRINT PRODUCT UNITS PRICE\nON TABLE HOLD AS OURS FORMAT DBASE\nEND\n");
    ASSERT_EQ(held.status, 0) << held.output;
    ASSERT_TRUE(fs::exists(root_ / "OURS.DBF")) << held.output;
    // The import goes to BACK and not to S, so the report cannot read the original data by
    // mistake.
    expectImported("OURS.DBF", "BACK");
}

TEST_F(ImportFilesTest, FilesOfOtherProgramsComeIn)
{
    // One absent program skips the whole test, as the inputs are made together and one of them is
    // made from another.
    if (!onPath("ssconvert") || !onPath("soffice") || !onPath("Rscript") || !onPath("readstat"))
        ZOLVA_SKIP_MISSING() << "ssconvert, soffice, Rscript and readstat are installed by scripts/setup.sh";
    ASSERT_TRUE(shell("ssconvert s.csv s.xls"));
    // LibreOffice keeps its profile in the folder, not in the user's.
    ASSERT_TRUE(
        shell("soffice -env:UserInstallation=file://" + root_.string() + "/profile --headless --convert-to dbf s.csv"));
    ASSERT_TRUE(
        shell("Rscript -e 'library(foreign); d <- read.csv(\"s.csv\", stringsAsFactors=FALSE); "
              "d$UNITS <- as.integer(d$UNITS); write.dta(d, \"s.dta\")'"));
    // This converts the file that R has just written, so it has to come after the Rscript call.
    ASSERT_TRUE(shell("readstat s.dta s.xpt"));
    struct Case {
        const char* input;
        const char* name;
        const char* options;
        bool zeroed;
    };
    // The worksheet needs LABELS 1 to say that its first row holds the names; the other kinds
    // carry their field names in the file.
    const Case cases[] = {
        {"s.xls", "SXLS", " LABELS 1", false},
        {"s.dbf", "SDBF", "", true},
        {"s.dta", "SDTA", "", false},
        {"s.xpt", "SXPT", "", false},
    };
    for (const Case& c : cases)
        expectImported(c.input, c.name, c.options, c.zeroed);
}

TEST_F(ImportFilesTest, AWorksheetByColumnsAndRange)
{
    if (!onPath("ssconvert"))
        ZOLVA_SKIP_MISSING() << "ssconvert is installed by scripts/setup.sh";
    // The table lies on its side: each record is a column. B1..E3 leaves out column A and row 4,
    // which hold filler. Column B then gives the names, C gives P1, 10, 2.5, and E gives P3, an
    // empty cell and 9.99, the same rows as s.csv.
    scratch_->write("t.csv", "x,PRODUCT,P1,P2,P3\nx,UNITS,10,20,\nx,PRICE,2.5,3.75,9.99\nx,y,y,y,y\n");
    ASSERT_TRUE(shell("ssconvert t.csv t.xls"));
    expectImported("t.xls", "TURNED", " OVERWRITE COLUMNS RANGE B1..E3 LABELS 1");
}

TEST_F(ImportFilesTest, AnExistingMasterIsReplacedOnlyWithOverwrite)
{
    scratch_->write("S.MAS",
                    "FILENAME=S, SUFFIX=COM, $\nSEGNAME=S, SEGTYPE=S0, $\n"
                    "FIELDNAME=PRODUCT, USAGE=A2, ACTUAL=A2, $\n"
                    "FIELDNAME=UNITS, USAGE=I2, ACTUAL=A2, MISSING=ON, $\n"
                    "FIELDNAME=PRICE, USAGE=D4.2, ACTUAL=A4, $\n");
    scratch_->write("S.FTM", "P1,10,2.5\nP2,20,3.75\nP3,.,9.99\n");
    ASSERT_EQ(run("TABLE FILE S\nPRINT PRODUCT UNITS PRICE\nON TABLE HOLD AS OURS FORMAT DBASE\nEND\n").status, 0);
    // A master without fields is enough, since only its presence and its unchanged bytes matter.
    const std::string kept = "FILENAME=KEEP, SUFFIX=FIX, $\n";
    scratch_->write("KEEP.MAS", kept);
    const auto refused = run("IMPORT OURS.DBF AS KEEP\nEND\n");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("(ZOL10743) MASTER FILE EXISTS AND OVERWRITE IS NOT GIVEN"), std::string::npos)
        << refused.output;
    // A refusal must leave the old master byte for byte and must not write the data file either.
    EXPECT_EQ(slurp(root_ / "KEEP.MAS"), kept);
    EXPECT_FALSE(fs::exists(root_ / "KEEP.FTM"));
    // The same import with OVERWRITE goes through, and the field lines checked in KEEP.MAS can
    // only come from the new master.
    expectImported("OURS.DBF", "KEEP", " OVERWRITE");

    // HOLD: the files are HOLD files, which the query lists.
    const auto held = run("IMPORT OURS.DBF AS HELD HOLD\nEND\n? HOLD\n");
    EXPECT_EQ(held.status, 0) << held.output;
    EXPECT_TRUE(slurp(root_ / "HELD.MAS").starts_with("$ HELD FILE: written by HOLD\n"));
    EXPECT_NE(held.output.find("\n  HELD\n"), std::string::npos) << held.output;
}

TEST_F(ImportFilesTest, BadInputGivesItsMessageAndWritesNothing)
{
    // A good DBF of our own, then cut and broken copies of it.
    scratch_->write("S.MAS",
                    "FILENAME=S, SUFFIX=COM, $\nSEGNAME=S, SEGTYPE=S0, $\n"
                    "FIELDNAME=PRODUCT, USAGE=A2, ACTUAL=A2, $\nFIELDNAME=UNITS, USAGE=I2, ACTUAL=A2, $\n");
    scratch_->write("S.FTM", "P1,10\nP2,20\nP3,30\n");
    ASSERT_EQ(run("TABLE FILE S\nPRINT PRODUCT UNITS\nON TABLE HOLD AS OURS FORMAT DBASE\nEND\n").status, 0);
    const std::string good = slurp(root_ / "OURS.DBF");
    // The copies below cut six bytes off the end and change bytes 8 to 10. On a very short file
    // the unsigned subtraction would wrap and the indexes would fall outside.
    ASSERT_GT(good.size(), 100u);
    // Six bytes are more than an end-of-file mark, so the cut reaches into the records.
    scratch_->write("cut.dbf", good.substr(0, good.size() - 6));
    // The fixed part of a DBF header has 32 bytes, so 20 stop inside it.
    scratch_->write("head.dbf", good.substr(0, 20));
    std::string broken = good;
    // Bytes 8 and 9 hold the header length, low byte first, so this header claims to be 1 byte
    // long.
    broken[8] = '\x01';  // a header length shorter than the header itself
    broken[9] = '\0';
    scratch_->write("broken.dbf", broken);
    std::string wrongLength = good;
    // Byte 10 is the low byte of the record length. Three more than before no longer equals the
    // deletion mark plus the widths of the fields.
    wrongLength[10] = static_cast<char>(wrongLength[10] + 3);  // records longer than their fields
    scratch_->write("length.dbf", wrongLength);
    // The blank after the last escape is needed: c is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    scratch_->write("cut.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 cut short");
    scratch_->write("data.sys", "systat");
    scratch_->write("data.db", "paradox");
    scratch_->write("data.ibm", "mainframe");
    scratch_->write("bad.dta", "not stata at all");
    // A folder with a fitting extension exists but is no plain file, which must be told apart from
    // none.dbf, which does not exist.
    fs::create_directories(root_ / "folder.dbf");
    struct Case {
        const char* input;
        const char* message;
    };
    // Number 10741 refuses a kind of file as such; 10744 is for a kind the engine does read, where
    // this one file fails.
    const Case cases[] = {
        {"cut.dbf", "(ZOL10744) FILE TO IMPORT CANNOT BE READ: DBF FILE CUT SHORT"},
        {"head.dbf", "(ZOL10744) FILE TO IMPORT CANNOT BE READ: DBF HEADER CUT SHORT"},
        {"broken.dbf", "(ZOL10744) FILE TO IMPORT CANNOT BE READ: NOT A DBF FILE"},
        {"length.dbf", "(ZOL10744) FILE TO IMPORT CANNOT BE READ: DBF FIELD DESCRIPTIONS DO NOT FIT"},
        {"cut.xls", "(ZOL10744) FILE TO IMPORT CANNOT BE READ: WORKSHEET CANNOT BE READ"},
        {"data.sys", "(ZOL10741) FILE KIND CANNOT BE IMPORTED BY THIS ENGINE: SYSTAT FILE"},
        {"data.db", "(ZOL10741) FILE KIND CANNOT BE IMPORTED BY THIS ENGINE: PARADOX TABLE"},
        {"data.ibm", "(ZOL10741) FILE KIND CANNOT BE IMPORTED BY THIS ENGINE: ZOLVA FILE OF AN IBM MAINFRAME"},
        {"bad.dta", "(ZOL10744) FILE TO IMPORT CANNOT BE READ: STATISTICS FILE CANNOT BE READ"},
        {"folder.dbf", "(ZOL10744) FILE TO IMPORT CANNOT BE READ: NOT A PLAIN FILE"},
        {"none.dbf", "(ZOL10744) FILE TO IMPORT CANNOT BE READ: NO SUCH FILE"},
    };
    for (const Case& c : cases) {
        // The worksheet message is expected only where ssconvert is installed.
        if (std::string(c.input) == "cut.xls" && !onPath("ssconvert"))
            continue;
        // The listing is taken anew for each case, so a file left by one case is not blamed on the
        // next.
        const std::set<std::string> before = files();
        const auto result = run(std::string("IMPORT ") + c.input + " AS OUT\nEND\n");
        EXPECT_NE(result.status, 0) << c.input;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.input << "\n" << result.output;
        EXPECT_TRUE(newFiles(before).empty()) << c.input << ": a file was left";
    }
    // In turn: no input, AS without a name, a label count that is no number, a name that is too
    // long, and a block without END. An import without AS takes its name from the input, so
    // OURS.MAS is the file that a wrongly accepted line would leave.
    for (const char* text : {"IMPORT\nEND\n", "IMPORT OURS.DBF AS\nEND\n", "IMPORT OURS.DBF LABELS X\nEND\n",
                             "IMPORT OURS.DBF AS TOO_LONG_NAME\nEND\n", "IMPORT OURS.DBF\n"}) {
        const auto result = run(text);
        EXPECT_NE(result.status, 0) << text;
        EXPECT_FALSE(fs::exists(root_ / "OURS.MAS")) << text;
    }
}

TEST(ImportParseTest, ReadsTheWordsTheImportDialogWrites)
{
    // The doubled blanks between the words must not matter.
    const ImportCommand c = parseImport("IMPORT data/SALES.XLS AS SALES OVERWRITE  COLUMNS  RANGE A1..D20 LABELS 1");
    EXPECT_TRUE(c.error.empty()) << c.error;
    EXPECT_EQ(c.input, "data/SALES.XLS");
    EXPECT_EQ(c.name, "SALES");
    EXPECT_TRUE(c.overwrite);
    EXPECT_TRUE(c.columns);
    EXPECT_EQ(c.range, "A1..D20");
    EXPECT_EQ(c.labels, 1);
    const ImportCommand held = parseImport("IMPORT x.dbf OVERWRITE  HOLD ");
    EXPECT_TRUE(held.hold);
    // Without AS the name is the input's, without its extension and in upper case: x.dbf gives X.
    EXPECT_EQ(held.name, "X");
    EXPECT_FALSE(parseImport("IMPORT x.dbf SOMETHING").error.empty());
}

}  // namespace
