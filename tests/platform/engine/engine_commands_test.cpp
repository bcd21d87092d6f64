// The engine commands of a procedure: FILEDEF into the file table, USE into
// the USE table, SET through the settings, and what the runner refuses.
#include "platform/engine/message_numbers.h"
#include "tests/support/scratch_dir.h"
#include "tests/platform/engine/recording_terminal.h"
#include "platform/engine/engine_commands.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "platform/engine/dummy_hot.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/settings.h"

#include <optional>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

using zolva::engine::testing::RecordingTerminal;

using Lines = std::vector<std::string>;

// Each test runs in a directory of its own, made the working directory.
class EngineCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working directory belongs to the whole process, so the old one is kept before the
        // change and put back in TearDown.
        saved_ = fs::current_path();
        scratch_.emplace("zolva-commands");
        root_ = scratch_->path();
        fs::create_directories(root_ / "data");
        // The commands name files relative to the working directory, and the tests expect full
        // paths that begin with root_, so the two have to be the same place.
        fs::current_path(root_);
        // The settings and the USE list live in the engine, outside the fixture. Each test starts
        // from the defaults and an empty list, and a failed clear, which gives back a text that is
        // not empty, stops the test at once.
        putSettingsDefaults();
        ASSERT_EQ(runUseCommand(Lines{"USE CLEAR", "END"}), "");
    }
    void TearDown() override
    {
        runUseCommand(Lines{"USE CLEAR", "END"});
        // The whole list is released after each test, whether or not the test defined the names. A
        // test that defines another ddname has to add it here, or the definition stays in force
        // for the tests that follow in the same process.
        for (const char* dd : {"SALES", "OUT", "ZOLSML", "TERMDD", "PRT"})
            releaseFile(dd);
        putSettingsDefaults();
        // The process leaves the scratch directory while scratch_ still exists, since members are
        // destroyed only after TearDown.
        fs::current_path(saved_);
    }

    // The stream is a temporary, so the file is written and closed by the end of the statement.
    // The USE tests need only that the file exists.
    static void touch(const fs::path& path) { std::ofstream(path) << "x\n"; }

    int run(const std::string& verb, const Lines& lines)
    {
        return runner_.runCommand(EngineCommand{verb, lines, "X.ZEX", 4});
    }

    // Held as an optional so that SetUp decides when the directory is made.
    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path root_;
    fs::path saved_;
    RecordingTerminal terminal_;
    // Built from terminal_, which must stay declared above it because members are constructed in
    // the order of their declaration.
    EngineCommandRunner runner_{terminal_};
};

// Calls parseFiledef directly, so nothing here enters the file table; the test looks only at the
// parsed result.
TEST_F(EngineCommandsTest, ReadsTheFormsOfFiledef)
{
    // The name on disk has mixed case while the first row asks for SALES.FTM. The expected path
    // carries the spelling on disk, so an existing file is found whatever the case. Files that do
    // not exist, such as out.dat, keep the spelling of the command.
    touch(root_ / "data" / "Sales.ftm");
    struct Case {
        const char* line;
        const char* ddname;
        FileDevice device;
        std::string path;
        bool fixed;
        // Stays 0 when the command gives no LRECL.
        int32_t recordLength;
        bool append;
        bool lower;
        bool clear;
    };
    const std::string here = root_.string();
    // FI is the short form of FILEDEF, and verbs and ddnames may be in lower case. RECFM FB counts
    // as fixed and V does not. Quotes keep a blank inside a name, a backslash becomes a slash, and
    // the words ZOLSML FTM are joined to ZOLSML.FTM. Terminal, printer and CLEAR rows have an
    // empty path.
    const std::vector<Case> cases = {
        {"FILEDEF sales DISK data/SALES.FTM", "SALES", FileDevice::disk, here + "/data/Sales.ftm", false, 0, false,
         false, false},
        {"FI OUT DISK out.dat RECFM FB LRECL 80 APPEND", "OUT", FileDevice::disk, here + "/out.dat", true, 80, true,
         false, false},
        {"FILEDEF OUT DISK \"my file.dat\" RECFM V", "OUT", FileDevice::disk, here + "/my file.dat", false, 0, false,
         false, false},
        {"FILEDEF ZOLSML DISK ZOLSML FTM A RECFM F LRECL 512 ????????", "ZOLSML", FileDevice::disk,
         here + "/ZOLSML.FTM", true, 512, false, false, false},
        {"FILEDEF OUT DISK data\\x.dat", "OUT", FileDevice::disk, here + "/data/x.dat", false, 0, false, false, false},
        {"FI TERMDD TERM LOWER", "TERMDD", FileDevice::terminal, "", false, 0, false, true, false},
        {"filedef prt printer", "PRT", FileDevice::printer, "", false, 0, false, false, false},
        {"FILEDEF OUT CLEAR", "OUT", FileDevice::disk, "", false, 0, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const FiledefCommand command = parseFiledef(c.line);
        // A refused command has no definition worth comparing, so the test stops here and shows
        // the parser's error.
        ASSERT_TRUE(command) << command.error;
        EXPECT_EQ(command.definition.ddname, c.ddname);
        EXPECT_EQ(command.definition.device, c.device);
        EXPECT_EQ(command.definition.path, c.path);
        EXPECT_EQ(command.definition.fixed, c.fixed);
        EXPECT_EQ(command.definition.recordLength, c.recordLength);
        EXPECT_EQ(command.definition.append, c.append);
        EXPECT_EQ(command.definition.lower, c.lower);
        EXPECT_EQ(command.clear, c.clear);
    }
}

TEST_F(EngineCommandsTest, RefusesFiledefsItCannotRead)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // LONGDDNAME has 10 characters, two over the limit. LRECL 0 is just below the range, and 8O
    // ends in the letter O, so the whole word must be a number and not only its start. A path with
    // a drive letter and one that ends in a slash are both refused.
    const std::vector<Case> cases = {
        {"FILEDEF", "FILEDEF WITHOUT A DDNAME"},
        {"FILEDEF LONGDDNAME DISK X", "DDNAME LONGER THAN 8 CHARACTERS: LONGDDNAME"},
        {"FILEDEF OUT", "FILEDEF WITHOUT A DEVICE: OUT"},
        {"FILEDEF OUT TAPE", "FILEDEF DEVICE NOT KNOWN: TAPE"},
        {"FILEDEF OUT DISK", "FILEDEF DISK WITHOUT A FILE: OUT"},
        {"FILEDEF OUT DISK X.DAT BLKSIZE 80", "FILEDEF OPTION NOT KNOWN: BLKSIZE"},
        {"FILEDEF OUT DISK X.DAT RECFM U", "RECFM MUST BE F, FB, V OR VB: OUT"},
        {"FILEDEF OUT DISK X.DAT LRECL", "LRECL MUST BE A NUMBER FROM 1 TO 65535: OUT"},
        {"FILEDEF OUT DISK X.DAT LRECL 0", "LRECL MUST BE A NUMBER FROM 1 TO 65535: OUT"},
        {"FILEDEF OUT DISK X.DAT LRECL 8O", "LRECL MUST BE A NUMBER FROM 1 TO 65535: OUT"},
        {"FILEDEF OUT DISK C:\\DATA\\OUT.DAT", "FILE PATH CANNOT BE USED: C:\\DATA\\OUT.DAT"},
        {"FILEDEF OUT DISK data/", "FILE PATH CANNOT BE USED: data/"},
        {"DEFINE OUT DISK X", "NOT A FILEDEF COMMAND: DEFINE OUT DISK X"},
    };
    for (const auto& c : cases) {
        const FiledefCommand command = parseFiledef(c.line);
        EXPECT_EQ(command.error, c.error) << c.line;
    }
}

TEST_F(EngineCommandsTest, FiledefKeepsOneDefinitionPerDdname)
{
    EXPECT_EQ(run("FILEDEF", {"FILEDEF sales DISK one.dat"}), kRunSucceeded);
    // SALES and sales are one ddname, so this definition takes the place of the first instead of
    // standing beside it.
    EXPECT_EQ(run("FILEDEF", {"FILEDEF SALES DISK two.dat LRECL 40 RECFM F"}), kRunSucceeded);
    // The lookup ignores case and trailing blanks, so a name padded to eight characters finds the
    // same definition.
    const auto defined = fileDefinition("sales   ");
    ASSERT_TRUE(defined);
    EXPECT_EQ(defined->path, (root_ / "two.dat").string());
    EXPECT_EQ(defined->recordLength, 40);
    // A refused FILEDEF keeps the definition in force.
    EXPECT_EQ(run("FILEDEF", {"FILEDEF SALES DISK three.dat LRECL X"}), kRunFailed);
    EXPECT_EQ(fileDefinition("SALES")->path, (root_ / "two.dat").string());
    // The whole message list is compared, which also shows that the two accepted commands wrote
    // nothing.
    EXPECT_EQ(terminal_.messages, Lines{"LRECL MUST BE A NUMBER FROM 1 TO 65535: SALES (LINE 4 OF X.ZEX)"});
    EXPECT_EQ(run("FILEDEF", {"FILEDEF SALES CLEAR"}), kRunSucceeded);
    EXPECT_FALSE(fileDefinition("SALES"));
    // Releasing a ddname that has no definition is no error.
    EXPECT_EQ(run("FILEDEF", {"FILEDEF SALES CLEAR"}), kRunSucceeded);
}

TEST_F(EngineCommandsTest, UseListsFillTheUseTable)
{
    // The names on disk differ in case from those in the commands below. BUS.FOC exists from the
    // start but is left out of the first list.
    touch(root_ / "data" / "car.zol");
    touch(root_ / "TRUCKS.ZOL");
    touch(root_ / "BUS.FOC");
    EXPECT_EQ(run("USE", {"USE", "data/CAR.ZOL AS CARS", "trucks.zol READ", "END"}), kRunSucceeded);
    ASSERT_EQ(useFiles().size(), 2u);
    EXPECT_EQ(useFiles()[0].path, (root_ / "data" / "car.zol").string());
    EXPECT_TRUE(useFiles()[1].readOnly);

    // Taken once and read again after the later commands. The changing searchEnd values show that
    // it follows the live table and is not a snapshot.
    const USETAB table = engineBlock<USETAB>();
    EXPECT_EQ(table.searchEnd(), 2);
    EXPECT_EQ(table.partCount(), 2);
    // Entries count from 1, so a position of 0 points at none of them.
    EXPECT_EQ(table.currentPosition(), 0);
    EXPECT_EQ(engineBlock<USEIDX>().currentEntry(), 0);
    struct Entry {
        int32_t j;
        const char* key;
        const char* file;
        const char* suffix;
    };
    // With AS the key is the new name while the file name stays: CARS stands for CAR. Without AS
    // the key is the file name. Names are padded with blanks to eight characters, so CAR gets
    // five.
    for (const Entry& e : {Entry{1, "CARS    ", "CAR     ", "ZOL"}, Entry{2, "TRUCKS  ", "TRUCKS  ", "ZOL"}}) {
        SCOPED_TRACE(e.j);
        EXPECT_EQ(table.entry(e.j).usable(), 1);
        EXPECT_EQ(table.entry(e.j).key(), e.key);
        EXPECT_EQ(table.entry(e.j).fileName(), e.file);
        EXPECT_EQ(table.entry(e.j).databaseName(), e.file);
        EXPECT_EQ(table.entry(e.j).accessSuffix(), e.suffix);
    }
    EXPECT_EQ(rtSessionQuery(), 1);
    // The query goes by the file name, in either case: the entry's key is CARS, yet car finds it.
    // BUS is on disk but not in the list, so it gives 0.
    EXPECT_EQ(rtUseQuery("car     "), 1);
    EXPECT_EQ(rtUseQuery("BUS"), 0);

    // ADD appends; REPLACE takes the place of the entry of the same key.
    EXPECT_EQ(run("USE", {"USE ADD", "bus.foc", "END"}), kRunSucceeded);
    EXPECT_EQ(table.searchEnd(), 3);
    // CARS is the key of entry 1, so that entry now names TRUCKS and the count stays at 3. NEW1
    // matches no key and is appended, which makes 4. NEW allows a file that does not exist yet.
    EXPECT_EQ(run("USE", {"USE REPLACE", "trucks.zol AS CARS", "new1.zol NEW", "END"}), kRunSucceeded);
    EXPECT_EQ(table.searchEnd(), 4);
    EXPECT_EQ(table.entry(1).fileName(), "TRUCKS  ");
    EXPECT_EQ(table.entry(4).key(), "NEW1    ");
    EXPECT_EQ(table.entry(4).accessSuffix(), "ZOL");

    // A server master's table needs no file: it is found by its master's name on the source.
    EXPECT_EQ(run("USE", {"USE ADD", "staff AS people ON ZPG", "END"}), kRunSucceeded);
    ASSERT_EQ(useFiles().size(), 5u);
    // For an entry on a server the path holds the master's name in upper case, not a place on
    // disk.
    EXPECT_EQ(useFiles().back().path, "STAFF");
    EXPECT_EQ(useFiles().back().key, "PEOPLE");
    EXPECT_EQ(useFiles().back().server, "ZPG");

    // A bare USE with the file on its own line replaces the list.
    EXPECT_EQ(run("USE", {"USE bus.foc", "END"}), kRunSucceeded);
    EXPECT_EQ(table.searchEnd(), 1);
    EXPECT_EQ(table.entry(1).accessSuffix(), "FOC");
    EXPECT_EQ(run("USE", {"USE CLEAR", "END"}), kRunSucceeded);
    EXPECT_EQ(table.searchEnd(), 0);
    EXPECT_EQ(rtSessionQuery(), 0);
    EXPECT_TRUE(terminal_.messages.empty());
}

TEST_F(EngineCommandsTest, RefusedUseCommandsChangeNothing)
{
    touch(root_ / "CAR.ZOL");
    // One entry is in force before the refusals, so a command that cleared or extended the list
    // before failing would change the counts checked below.
    ASSERT_EQ(run("USE", {"USE", "CAR.ZOL", "END"}), kRunSucceeded);
    // Twenty files added to the one in the list would make 21, one over the limit. NEW keeps the
    // missing files from being the reason for the refusal.
    Lines many{"USE ADD"};
    for (int i = 0; i < 20; ++i)
        many.push_back("F" + std::to_string(i) + ".ZOL NEW");
    many.push_back("END");
    struct Case {
        Lines lines;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"USE", "MISSING.ZOL", "END"}, "USE FILE NOT FOUND: MISSING.ZOL"},
        {{"USE", "CAR.ZOL ON SRV1", "END"},
         "USE ON A SERVER NAMES A MASTER OF 1 TO 8 CHARACTERS, WITHOUT NEW: CAR.ZOL"},
        {{"USE", "CARS NEW ON SRV1", "END"}, "USE ON A SERVER NAMES A MASTER OF 1 TO 8 CHARACTERS, WITHOUT NEW: CARS"},
        {{"USE", "CARS AS TOOLONGNAME ON SRV1", "END"}, "USE AS NAME LONGER THAN 8 CHARACTERS: TOOLONGNAME"},
        {{"USE", "CAR.ZOL AS TOOLONGNAME", "END"}, "USE AS NAME LONGER THAN 8 CHARACTERS: TOOLONGNAME"},
        {{"USE", "CARSANDTRUCKS.ZOL NEW", "END"}, "USE FILE NAME MUST HAVE 1 TO 8 CHARACTERS: CARSANDTRUCKS.ZOL"},
        {{"USE", "CAR.ZOL NEW READ", "END"}, "USE FILE CANNOT BE BOTH NEW AND READ: CAR.ZOL"},
        {{"USE", "CAR.ZOL SHARED", "END"}, "USE OPTION NOT KNOWN: SHARED"},
        {many, "MORE THAN 20 FILES IN THE USE LIST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The terminal gathers messages for the whole test, and the check below compares the full
        // list, so each case starts with an empty one.
        terminal_.messages.clear();
        EXPECT_EQ(run("USE", c.lines), kRunFailed);
        EXPECT_EQ(terminal_.messages, Lines{c.message + " (LINE 4 OF X.ZEX)"});
        EXPECT_EQ(engineBlock<USETAB>().searchEnd(), 1);
        EXPECT_EQ(useFiles().size(), 1u);
    }
}

TEST_F(EngineCommandsTest, SetCommandsChangeTheSettings)
{
    EXPECT_EQ(run("SET", {"SET LINES = 60, PAGE-NUM = OFF"}), kRunSucceeded);
    EXPECT_EQ(engineBlock<SETPAR>().pageLength(), 60);
    // LINES = 61 is valid and comes before the unknown COLOUR, yet the page length stays 60: a SET
    // command with one bad part changes nothing.
    EXPECT_EQ(run("SET", {"SET LINES = 61, COLOUR = RED"}), kRunFailed);
    EXPECT_EQ(engineBlock<SETPAR>().pageLength(), 60);
    // The message line's first character is dropped because the terminal records the text without
    // it.
    EXPECT_EQ(terminal_.messages,
              Lines{messageLine(msg::kSetParameterUnknown, "COLOUR").substr(1) + " (LINE 4 OF X.ZEX)"});
}

TEST_F(EngineCommandsTest, OtherCommandsAreRefused)
{
    EXPECT_EQ(run("JOIN", {"JOIN A IN X TO B IN Y"}), kRunFailed);
    EXPECT_EQ(terminal_.messages,
              Lines{"(ZOL10429) COMMAND NOT AVAILABLE IN THIS ENGINE PROGRAM: JOIN (LINE 4 OF X.ZEX)"});
}

}  // namespace
