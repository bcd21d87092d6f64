// The procedure runner: which lines it carries out, what it hands on, and the
// messages and results of what it refuses.
#include "tests/support/test_place.h"
#include "tests/support/scratch_dir.h"
#include "platform/engine/message_numbers.h"
#include "tests/platform/engine/recording_terminal.h"
#include "platform/engine/procedure.h"
#include "platform/engine/procedure_library.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "platform/engine/dummy_hot.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/settings.h"
#include "platform/engine/wlib.h"
#include "platform/win/environment.h"
#include "platform/win/modules.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

using zolva::engine::testing::RecordingTerminal;

// Stands in for the shell and keeps the lines it is sent in order of arrival. Tests read commands
// directly, so a line sent twice shows up twice.
struct RecordingShell : ShellChannel {
    // The argument is only a view, so emplace_back builds an owned string from it. The record
    // stays readable after the sender's buffer has gone.
    void sendShellCommand(std::string_view line) override { commands.emplace_back(line); }
    std::vector<std::string> commands;
};

// Takes the place of the report library. It records a request before answering, so a request that
// is answered with kRunFailed still appears in got.
struct FakeRequests : RequestRunner {
    int runTable(const TableRequest& request) override
    {
        got.push_back(request);
        return answer;
    }
    std::vector<TableRequest> got;
    // The status handed back for a request. Tests change it to kRunFailed to see how the procedure
    // runner treats a failing request.
    int answer = kRunSucceeded;
};

// The same arrangement for SET, FILEDEF and USE: the command is recorded first and then answered
// with a status the test can choose.
struct FakeCommands : CommandRunner {
    int runCommand(const EngineCommand& command) override
    {
        got.push_back(command);
        return answer;
    }
    std::vector<EngineCommand> got;
    int answer = kRunSucceeded;
};

using Lines = std::vector<std::string>;

// Each test runs in a directory of its own, made the working directory, with
// ZOLPATH unset; both are put back afterwards.
class ProcedureTest : public ::testing::Test {
protected:
    // The old working directory and ZOLPATH are saved before either is changed, because TearDown
    // has no other record of them. The tests use relative names, so the change into root_ decides
    // which files they find.
    void SetUp() override
    {
        saved_ = fs::current_path();
        savedZolpath_ = zolva::win::environmentVariable(zolva::win::env::ZOLPATH);
        zolva::win::unsetEnvironmentVariable(zolva::win::env::ZOLPATH);
        // emplace destroys a scratch directory object left from an earlier SetUp before making the
        // new one. By then TearDown has already moved the process out of that directory.
        scratch_.emplace("zolva-procedure");
        root_ = scratch_->path();
        fs::create_directories(root_);
        fs::current_path(root_);
    }
    void TearDown() override
    {
        fs::current_path(saved_);
        // An empty optional means ZOLPATH was not set at all, which is not the same as being set
        // to an empty text, so the two cases are put back differently.
        if (savedZolpath_)
            zolva::win::setEnvironmentVariable(zolva::win::env::ZOLPATH, *savedZolpath_);
        else
            zolva::win::unsetEnvironmentVariable(zolva::win::env::ZOLPATH);
    }

    // An empty directory and no records, for the next case of a table.
    void freshStart()
    {
        // TearDown has to come first. Calling SetUp alone would save the previous case's scratch
        // directory and its ZOLPATH as the state to restore, and the real ones would be lost.
        TearDown();
        SetUp();
        terminal_ = {};
        shell_ = {};
        // Assigning a fresh object clears the recorded requests and also puts answer back to
        // kRunSucceeded through its member initializer. The same holds for commands_ on the next
        // line.
        requests_ = {};
        commands_ = {};
    }

    // Names may hold directories, as in lib/HELPER.Zex, so the parents are made first.
    void write(const std::string& name, const std::string& text)
    {
        const fs::path path = root_ / name;
        fs::create_directories(path.parent_path());
        // Binary mode keeps CR, LF and Ctrl-Z as the test wrote them. The unnamed stream is closed
        // at the end of this statement, so the text is complete in the file before a run reads it.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Builds a new runner for the call, so nothing kept inside a runner passes from one run to the
    // next. The recorders belong to the fixture and go on collecting.
    int run(const std::string& name)
    {
        ProcedureRunner runner(requests_, commands_, terminal_, shell_);
        return runner.runFile(name);
    }

    // Every message holds its expected part, in order, and there are no others.
    void expectMessages(const Lines& expected)
    {
        // The size is checked first because the loop indexes messages by the positions of
        // expected. A failed ASSERT leaves only this helper, so the calling test goes on after it.
        ASSERT_EQ(terminal_.messages.size(), expected.size())
            << "messages: " << ::testing::PrintToString(terminal_.messages);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NE(terminal_.messages[i].find(expected[i]), std::string::npos)
                << "message " << i << ": " << terminal_.messages[i] << "\nexpected: " << expected[i];
    }

    // Optional so that SetUp can replace the directory for every case of a table within a single
    // test.
    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path root_;
    fs::path saved_;
    std::optional<std::string> savedZolpath_;
    RecordingTerminal terminal_;
    RecordingShell shell_;
    FakeRequests requests_;
    FakeCommands commands_;
};

// Runs a table of small procedures, each in a fresh directory, and compares the status with what
// reached the terminal, the request runner, the command runner and the shell. Checking the empty
// lists too shows that a line did not also go somewhere it should not.
TEST_F(ProcedureTest, RunsAndHandsOnTheLinesOfSmallProcedures)
{
    // Holds the two parts of a request that the table compares. Its line number, procedure name
    // and file phrase end have a test of their own below.
    struct Request {
        std::string fileName;
        Lines lines;
    };
    struct Command {
        std::string verb;
        Lines lines;
    };
    struct Case {
        const char* name;
        std::string target;  // the procedure run
        // Name and text of the files written before the run. The list is empty in the case where
        // the procedure itself is missing.
        std::vector<std::pair<std::string, std::string>> files;
        // Empty leaves ZOLPATH unset, as SetUp made it. Relative entries such as one;two are
        // looked up from the scratch directory, which is the working directory.
        std::string zolpath;
        int status;
        // What -TYPE puts out: one blank after the word is dropped and further ones stay, so
        // "-type  two blanks" gives " two blanks" and a bare -TYPE gives an empty line.
        Lines typed;
        std::vector<Request> requests;
        std::vector<Command> commands;
        // The lines as the shell gets them, without the word ZOLSHELL and the blanks after it.
        // Blanks further on, including one at the end, are kept.
        Lines shell;
        // Parts of the expected messages in order of issue, compared by expectMessages and so
        // without their numbers.
        Lines messages;
    };
    // Entries are filled by position, so the order follows the fields of Case, and an empty {}
    // fits several neighbouring fields. For an example, the CR LF case sends six lines: the
    // comment vanishes, -TYPE is carried out at once, and the request gets "TABLE FILE SALES",
    // "PRINT UNITS", "" and "end", with the blank line and the letter case of end kept.
    const std::vector<Case> cases = {
        {"comments and -TYPE",
         "P.ZEX",
         {{"P.ZEX", "-* a comment\n-*no blank\n   -* indented\n-TYPE hello\n-type  two blanks\n-TYPE\n"}},
         "",
         kRunSucceeded,
         {"hello", " two blanks", ""},
         {},
         {},
         {},
         {}},
        {"a request up to END, CR LF lines, dialogue lines inside",
         "P.ZEX",
         {{"P.ZEX", "TABLE FILE SALES\r\n-* note\r\nPRINT UNITS\r\n-TYPE inside\r\n\r\nend\r\n"}},
         "",
         kRunSucceeded,
         {"inside"},
         {{"SALES", {"TABLE FILE SALES", "PRINT UNITS", "", "end"}}},
         {},
         {},
         {}},
        {"two requests, the first ended by RUN",
         "P.ZEX",
         {{"P.ZEX",
           "table file sales print units\nBY REGION\nRUN\n-TYPE between\nTABLE FILE Products\n"
           "PRINT *\nEND\n"}},
         "",
         kRunSucceeded,
         {"between"},
         {{"sales", {"table file sales print units", "BY REGION", "RUN"}},
          {"Products", {"TABLE FILE Products", "PRINT *", "END"}}},
         {},
         {},
         {}},
        {"a request without END at the end of the file",
         "P.ZEX",
         {{"P.ZEX", "-TYPE before\nTABLE FILE SALES\nPRINT UNITS\n"}},
         "",
         kRunFailed,
         {"before"},
         {},
         {},
         {},
         {"TABLE REQUEST WITHOUT END OR RUN (LINE 2 OF P.ZEX)"}},
        {"a request without its file name is skipped whole",
         "P.ZEX",
         {{"P.ZEX", "TABLE SALES\nEX NOSUCH\nEND\n-TYPE after\n"}},
         "",
         kRunFailed,
         {"after"},
         {},
         {},
         {},
         {"TABLE REQUEST WITHOUT FILE NAME (LINE 1 OF P.ZEX)"}},
        {"-RUN inside a request drops it",
         "P.ZEX",
         {{"P.ZEX", "TABLE FILE SALES\nPRINT UNITS\n-RUN\nTABLE FILE SALES\nEND\n"}},
         "",
         kRunFailed,
         {},
         {{"SALES", {"TABLE FILE SALES", "END"}}},
         {},
         {},
         {"TABLE REQUEST WITHOUT END OR RUN BEFORE -RUN (LINE 1 OF P.ZEX)"}},
        {"unknown commands fail the run, which goes on",
         "P.ZEX",
         {{"P.ZEX", "-TYPE one\nFROB X\n-TYPE two\n-FROB X\nEND\n"}},
         "",
         kRunFailed,
         {"one", "two"},
         {},
         {},
         {},
         {"UNKNOWN COMMAND: FROB (LINE 2 OF P.ZEX)", "UNKNOWN COMMAND: -FROB (LINE 4 OF P.ZEX)",
          "UNKNOWN COMMAND: END (LINE 5 OF P.ZEX)"}},
        {"SET, FILEDEF and USE go to the command runner",
         "P.ZEX",
         {{"P.ZEX", "set page=off\nFILEDEF OUT DISK out.dat\nUse\nsales.dat AS SALES\n-* x\nEND\n"}},
         "",
         kRunSucceeded,
         {},
         {},
         {{"SET", {"set page=off"}},
          {"FILEDEF", {"FILEDEF OUT DISK out.dat"}},
          {"USE", {"Use", "sales.dat AS SALES", "END"}}},
         {},
         {}},
        {"USE without END",
         "P.ZEX",
         {{"P.ZEX", "USE\nsales.dat\n"}},
         "",
         kRunFailed,
         {},
         {},
         {},
         {},
         {"USE WITHOUT END (LINE 1 OF P.ZEX)"}},
        {"EX of nested procedures, names without regard to case",
         "MAIN.ZEX",
         {{"MAIN.ZEX", "-TYPE main\nEX sub\nEX lib/helper\nEX \"two words.zex\"\n-TYPE back\n"},
          {"sub.zex", "-TYPE sub\n"},
          {"lib/HELPER.Zex", "-TYPE helper\n"},
          {"Two Words.ZEX", "-TYPE quoted\n"}},
         "",
         kRunSucceeded,
         {"main", "sub", "helper", "quoted", "back"},
         {},
         {},
         {},
         {}},
        {"EX along ZOLPATH",
         "MAIN.ZEX",
         {{"MAIN.ZEX", "EX FAR\n"}, {"one/x.txt", ""}, {"two/far.zex", "-TYPE far\n"}},
         "one;two",
         kRunSucceeded,
         {"far"},
         {},
         {},
         {},
         {}},
        {"EX recursion is refused",
         "A.ZEX",
         {{"A.ZEX", "-TYPE a\nEX B\n-TYPE a again\n"}, {"B.ZEX", "EX ./a.zex\n-TYPE b\n"}},
         "",
         kRunFailed,
         {"a", "b", "a again"},
         {},
         {},
         {},
         {"EX REFUSED: PROCEDURE IS ALREADY RUNNING: ./A.ZEX (LINE 1 OF B.ZEX)"}},
        {"EX of a missing procedure",
         "P.ZEX",
         {{"P.ZEX", "EX NOSUCH\n-TYPE after\nEX\n"}},
         "",
         kRunFailed,
         {"after"},
         {},
         {},
         {},
         {"PROCEDURE NOT FOUND: NOSUCH (LINE 1 OF P.ZEX)", "EX WITHOUT A PROCEDURE NAME (LINE 3 OF P.ZEX)"}},
        {"EX parameters are the procedure's variables",
         "P.ZEX",
         {{"P.ZEX", "EX SUB A=1\n"}, {"SUB.ZEX", "-TYPE sub &A\n"}},
         "",
         kRunSucceeded,
         {"sub 1"},
         {},
         {},
         {},
         {}},
        {"indented lines of a request that begin with a negative number are request text",
         "P.ZEX",
         {{"P.ZEX", "TABLE FILE LEDGER\nSUM AMOUNT\nWHERE AMOUNT EQ 5 OR\n   -5 OR\n\t-.5\n-TYPE dialogue\nEND\n"}},
         "",
         kRunSucceeded,
         {"dialogue"},
         {{"LEDGER", {"TABLE FILE LEDGER", "SUM AMOUNT", "WHERE AMOUNT EQ 5 OR", "   -5 OR", "\t-.5", "END"}}},
         {},
         {},
         {}},
        {"ZOLSHELL lines reach the shell channel",
         "P.ZEX",
         {{"P.ZEX",
           "ZOLSHELL OUTPUT SHOW\nzolshell   STATBAR  two  blanks \nZOLSHELL\n"
           "ZOLSHELL ENGINE DONE 0\nZOLSHELL engine,DONE 0\n"}},
         "",
         kRunFailed,
         {},
         {},
         {},
         {"OUTPUT SHOW", "STATBAR  two  blanks "},
         {"ZOLSHELL LINE WITHOUT A SHELL COMMAND (LINE 3 OF P.ZEX)",
          "ZOLSHELL LINE REFUSED: ENGINE LINES COME FROM THE ENGINE PROGRAM ONLY (LINE 4 OF P.ZEX)",
          "ZOLSHELL LINE REFUSED: ENGINE LINES COME FROM THE ENGINE PROGRAM ONLY (LINE 5 OF P.ZEX)"}},
        {"a request in lone-CR lines",
         "P.ZEX",
         {{"P.ZEX", "TABLE FILE SALES\rPRINT UNITS\rEND\r-TYPE after\r"}},
         "",
         kRunSucceeded,
         {"after"},
         {{"SALES", {"TABLE FILE SALES", "PRINT UNITS", "END"}}},
         {},
         {},
         {}},
        {"a last line needs no line end",
         "P.ZEX",
         {{"P.ZEX", "-TYPE a\r\n-TYPE b"}},
         "",
         kRunSucceeded,
         {"a", "b"},
         {},
         {},
         {},
         {}},
        {"nothing after Ctrl-Z runs",
         "P.ZEX",
         {{"P.ZEX", "-TYPE a\r\n\x1A-TYPE b\r\nFROB\r\n"}},
         "",
         kRunSucceeded,
         {"a"},
         {},
         {},
         {},
         {}},
        {"a missing procedure file", "NOSUCH", {}, "", kRunFailed, {}, {}, {}, {}, {"PROCEDURE NOT FOUND: NOSUCH"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshStart();
        for (const auto& [name, text] : c.files)
            write(name, text);
        // Comes after freshStart, which unsets the variable. The TearDown that follows, from the
        // next freshStart or from the end of the test, puts the saved value back.
        if (!c.zolpath.empty())
            zolva::win::setEnvironmentVariable(zolva::win::env::ZOLPATH, c.zolpath);

        // EXPECT rather than ASSERT, so that a wrong status still lets the records below be
        // compared and show which line went astray.
        EXPECT_EQ(run(c.target), c.status);
        EXPECT_EQ(terminal_.lines, c.typed);
        // The loop indexes got by the positions of the expected requests, so the sizes must agree
        // first. A failure here leaves the whole test, and later cases of the table do not run.
        ASSERT_EQ(requests_.got.size(), c.requests.size());
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            EXPECT_EQ(requests_.got[i].fileName, c.requests[i].fileName);
            EXPECT_EQ(requests_.got[i].lines, c.requests[i].lines);
        }
        ASSERT_EQ(commands_.got.size(), c.commands.size());
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            EXPECT_EQ(commands_.got[i].verb, c.commands[i].verb);
            EXPECT_EQ(commands_.got[i].lines, c.commands[i].lines);
        }
        EXPECT_EQ(shell_.commands, c.shell);
        expectMessages(c.messages);
    }
}

TEST_F(ProcedureTest, ARequestCarriesWhereItStandsAndWhereItsFilePhraseEnds)
{
    write("P.ZEX", "-* first\n  TABLE  FILE  SALES  PRINT UNITS\nEND\n");
    // The name is given in small letters and without its extension, yet the request below reports
    // P.ZEX.
    EXPECT_EQ(run("p"), kRunSucceeded);
    ASSERT_EQ(requests_.got.size(), 1u);
    const TableRequest& request = requests_.got[0];
    EXPECT_EQ(request.procedure, "P.ZEX");
    EXPECT_EQ(request.firstLine, 2);
    // filePhraseEnd is an offset into the first line, just past the file name. Here that is 20:
    // two blanks, TABLE, two blanks, FILE, two blanks and SALES. The blanks before PRINT belong to
    // the rest.
    EXPECT_EQ(request.lines[0].substr(request.filePhraseEnd), "  PRINT UNITS");
}

TEST_F(ProcedureTest, FailuresOfTheRunnersFailTheRunAndItGoesOn)
{
    // The failing lines come first and a good -TYPE last, so the test sees both that the run goes
    // on and that a later success does not wipe out the failure.
    write("P.ZEX", "TABLE FILE SALES\nEND\nSET PAGE=OFF\n-TYPE still here\n");
    requests_.answer = kRunFailed;
    commands_.answer = kRunFailed;
    EXPECT_EQ(run("P.ZEX"), kRunFailed);
    EXPECT_EQ(requests_.got.size(), 1u);
    EXPECT_EQ(commands_.got.size(), 1u);
    EXPECT_EQ(terminal_.lines, Lines{"still here"});
}

TEST_F(ProcedureTest, DelRemovesOnePlainFileAndSaysWhatItRefuses)
{
    // The name is in small letters here and in capitals in the DEL line, so the deletion also
    // shows that DEL finds files without regard to case.
    write("junk.dat", "x");
    write("with blank.dat", "x");
    write("other blank.dat", "x");
    write("keep.dat", "x");
    fs::create_directory(root_ / "sub");
    // The link points at a file that must survive. If DEL followed links, keep.dat would go; if it
    // removed links, link.dat would.
    fs::create_symlink(root_ / "keep.dat", root_ / "link.dat");
    write("P.ZEX",
          "DEL JUNK.DAT\nDEL \"with blank.dat\"\nDEL other blank.dat\nDEL sub\nDEL link.dat\n"
          "DEL nosuch.dat\nDEL *.dat\nDEL\nDEL \"keep.dat\" extra\nDEL P.ZEX\n");
    EXPECT_EQ(run("P.ZEX"), kRunFailed);
    expectMessages(
        {"DEL REFUSED: A DIRECTORY: sub (LINE 4 OF P.ZEX)", "DEL REFUSED: A LINK: link.dat (LINE 5 OF P.ZEX)",
         "DEL REFUSED: NO SUCH FILE: nosuch.dat (LINE 6 OF P.ZEX)",
         "DEL REFUSED: ONE FILE NAME, NOT A MASK: *.dat (LINE 7 OF P.ZEX)", "DEL WITHOUT A PATH (LINE 8 OF P.ZEX)",
         "DEL REFUSED: TEXT AFTER THE QUOTED PATH (LINE 9 OF P.ZEX)"});
    EXPECT_FALSE(fs::exists(root_ / "junk.dat"));
    EXPECT_FALSE(fs::exists(root_ / "with blank.dat"));
    EXPECT_FALSE(fs::exists(root_ / "other blank.dat"));
    EXPECT_FALSE(fs::exists(root_ / "P.ZEX")) << "a procedure may delete itself last";
    EXPECT_TRUE(fs::is_directory(root_ / "sub"));
    // is_symlink looks at the link itself, whereas exists would follow it to keep.dat.
    EXPECT_TRUE(fs::is_symlink(root_ / "link.dat"));
    // Three lines could have removed this file: the one naming the link, the mask *.dat, and the
    // quoted path with text after it.
    EXPECT_TRUE(fs::exists(root_ / "keep.dat"));
}

TEST_F(ProcedureTest, CdChangesTheDirectoryThatLaterLinesSee)
{
    // The directory is Work and the procedure says CD work, so a directory too is found without
    // regard to case. inner.zex exists only there, and EX INNER can succeed only after the change.
    write("Work/inner.zex", "-TYPE inner\n");
    // The first CD fails and must leave the directory alone, or the second, which is relative,
    // would not find work.
    write("P.ZEX", "CD nosuch\nCD work\nEX INNER\nCD\n");
    EXPECT_EQ(run("P.ZEX"), kRunFailed);
    EXPECT_EQ(terminal_.lines, Lines{"inner"});
    expectMessages({"CD REFUSED: NO SUCH DIRECTORY: nosuch (LINE 1 OF P.ZEX)", "CD WITHOUT A PATH (LINE 4 OF P.ZEX)"});
    // The change outlasts the run, because it is made to the working directory of the process.
    // canonical resolves links in the scratch path, since the system may report the current
    // directory in resolved form. TearDown moves back out.
    EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "Work"));
}

TEST_F(ProcedureTest, MessagesAreNumberedAndTheirTextsAreInTheMessageFile)
{
    // Goes through the numbers one by one with both ends included, so the message numbers from the
    // first to the last constant must be consecutive. A gap in the message file fails with the
    // missing number shown.
    for (int32_t number = msg::kProcedureNotFound; number <= msg::kEngineRequestNotKnown; ++number)
        EXPECT_TRUE(hasMessage(number)) << number;
    // The path problems of DEL and CD stand in the same order after each
    // command's first path message.
    write("P.ZEX", "DEL \"a\nCD \"a\" b\nCD \"\"\nZOLSHELL engine DONE\nUSE\n-RUN\n");
    EXPECT_EQ(run("P.ZEX"), kRunFailed);
    // Compares whole messages with their numbers, which expectMessages leaves out. This ties a
    // problem to its number as well as to its wording.
    EXPECT_EQ(terminal_.messages,
              (Lines{"(ZOL10414) DEL REFUSED: CLOSING QUOTE MISSING (LINE 1 OF P.ZEX)",
                     "(ZOL10424) CD REFUSED: TEXT AFTER THE QUOTED PATH (LINE 2 OF P.ZEX)",
                     "(ZOL10422) CD WITHOUT A PATH (LINE 3 OF P.ZEX)",
                     "(ZOL10428) ZOLSHELL LINE REFUSED: ENGINE LINES COME FROM THE ENGINE PROGRAM ONLY"
                     " (LINE 4 OF P.ZEX)",
                     "(ZOL10410) USE WITHOUT END BEFORE -RUN (LINE 5 OF P.ZEX)"}));
}

TEST_F(ProcedureTest, CommandLinesAndLinesRunLikeProcedures)
{
    write("SUB.ZEX", "-TYPE sub\n");
    // A single runner serves the calls below, so they also show that a failed command line does
    // not make a later call fail.
    ProcedureRunner runner(requests_, commands_, terminal_, shell_);
    // The escape character before EX is skipped. The literal is split because a hexadecimal escape
    // takes in as many hexadecimal digits as follow, and the E of EX is one.
    EXPECT_EQ(runner.runCommandLine("\x1B"
                                    "EX sub"),
              kRunSucceeded);
    EXPECT_EQ(runner.runCommandLine("FROB"), kRunFailed);
    // Outside a session there is nobody to ask for a password.
    EXPECT_EQ(runner.runCommandLine("PASS"), kRunFailed);
    // HELP goes to the request runner, and one without the report library has none.
    EXPECT_EQ(runner.runCommandLine("HELP"), kRunFailed);
    const Lines lines{"-TYPE one", "TABLE FILE SALES", "END"};
    // Returns success although the three calls before it failed: the status belongs to the one
    // call. The name passed here becomes the request's procedure name and need not be a file.
    EXPECT_EQ(runner.runLines(lines, "EDITOR"), kRunSucceeded);
    EXPECT_EQ(terminal_.lines, (Lines{"sub", "one"}));
    ASSERT_EQ(requests_.got.size(), 1u);
    EXPECT_EQ(requests_.got[0].procedure, "EDITOR");
    expectMessages({"UNKNOWN COMMAND: FROB (LINE 1 OF COMMAND LINE)",
                    "PASSWORD NOT CHANGED: NO WORKBENCH TO ASK FOR IT (LINE 1 OF COMMAND LINE)",
                    "COMMAND NOT AVAILABLE IN THIS ENGINE PROGRAM: HELP (LINE 1 OF COMMAND LINE)"});
}

// &name is replaced in every line before it is read: request lines, -TYPE and EX lines; the
// value comes from the EX that ran the procedure, or the user is asked once for it when a
// line first needs it. A question not answered, or a value holding a line end, stops the
// procedure there; a comment names variables without asking for them.
TEST_F(ProcedureTest, VariablesAreReplacedInEveryLineAndAskedForWhenNotGiven)
{
    using Outcome = ValueAnswer::Outcome;
    // One procedure, the one it may call, the answers waiting at the terminal and what should come
    // of them.
    struct Case {
        const char* name;
        std::string main;  // P.ZEX
        // Written even when empty. Cases that do not call SUB ignore it.
        std::string sub;   // SUB.ZEX
        // The answers the terminal has ready for questions. With none, the outcome is that there
        // is nobody to ask, which has a message different from that of a cancelled question.
        std::vector<ValueAnswer> answers;
        int status;
        Lines typed;
        // Empty means that no request may have reached the request runner, as when a variable
        // stops the procedure in the middle of one.
        Lines request;  // the lines of the one request, if any
        // Names as they are asked for, without the &. A name is recorded even if nobody answers,
        // and appears once however often the procedure uses it.
        Lines asked;
        Lines messages;
    };
    // In the first case R, F and T come from the EX line, so nothing is asked, and &NOTASKED
    // stands in a comment. && gives a single &, so "R&&D &R" is typed as "R&D EAST". Where SUB is
    // stopped by a cancelled question, its caller goes on and reads the message number 10490 from
    // &RETCODE; after a good call it reads 0.
    const std::vector<Case> cases = {
        {"EX with one, two and quoted parameters",
         "EX SUB R=EAST, F=CITY T='Units by city'\n",
         "-* &NOTASKED in a comment\nTABLE FILE SALES\nHEADING\n\"&T of &R\"\nSUM UNITS BY &F\n"
         "WHERE REGION EQ '&R'\nEND\n-TYPE R&&D &R\n",
         {},
         kRunSucceeded,
         {"R&D EAST"},
         {"TABLE FILE SALES", "HEADING", "\"Units by city of EAST\"", "SUM UNITS BY CITY", "WHERE REGION EQ 'EAST'",
          "END"},
         {},
         {}},
        {"a caller's variables pass on only as parameters",
         "EX SUB R=&X\n-TYPE back &X &RETCODE\n",
         "-TYPE sub &R\n-TYPE again &R\n",
         {{Outcome::given, "WEST"}},
         kRunSucceeded,
         {"sub WEST", "again WEST", "back WEST 0"},
         {},
         {"X"},
         {}},
        {"asked once a name, inside a request too",
         "TABLE FILE SALES\nSUM UNITS\nWHERE REGION EQ '&R' OR '&R'\nEND\n-TYPE &R\n",
         "",
         {{Outcome::given, "NORTH"}},
         kRunSucceeded,
         {"NORTH"},
         {"TABLE FILE SALES", "SUM UNITS", "WHERE REGION EQ 'NORTH' OR 'NORTH'", "END"},
         {"R"},
         {}},
        {"a cancelled question stops the procedure",
         "-TYPE before\nTABLE FILE SALES\nWHERE REGION EQ '&R'\nEND\n-TYPE after\n",
         "",
         {{Outcome::cancelled, {}}},
         kRunFailed,
         {"before"},
         {},
         {"R"},
         {"(ZOL10490) NO VALUE GIVEN FOR &R: THE PROCEDURE STOPS (LINE 3 OF P.ZEX)"}},
        {"nobody to ask",
         "-TYPE &R\n-TYPE after\n",
         "",
         {},
         kRunFailed,
         {},
         {},
         {"R"},
         {"(ZOL10491) NO VALUE FOR &R AND NOBODY TO ASK FOR ONE: THE PROCEDURE STOPS (LINE 1 OF P.ZEX)"}},
        {"an answer holding a line end is refused",
         "-TYPE &R\n-TYPE after\n",
         "",
         {{Outcome::given, "EAST\nDEL P.ZEX"}},
         kRunFailed,
         {},
         {},
         {"R"},
         {"(ZOL10492) VALUE FOR &R REFUSED: IT HOLDS A LINE END (LINE 1 OF P.ZEX)"}},
        {"a called procedure stopped by a variable lets its caller go on",
         "EX SUB\n-TYPE caller &RETCODE\n",
         "-TYPE &Q\n-TYPE not run\n",
         {{Outcome::cancelled, {}}},
         kRunFailed,
         {"caller 10490"},
         {},
         {"Q"},
         {"(ZOL10490) NO VALUE GIVEN FOR &Q: THE PROCEDURE STOPS (LINE 1 OF SUB.ZEX)"}},
        {"parameters not understood",
         "EX SUB A='open\nEX SUB B=O'K\n",
         "-TYPE sub\n",
         {},
         kRunFailed,
         {},
         {},
         {},
         {"(ZOL10412) EX PARAMETERS NOT UNDERSTOOD: A='open (LINE 1 OF P.ZEX)",
          "(ZOL10412) EX PARAMETERS NOT UNDERSTOOD: B=O'K (LINE 2 OF P.ZEX)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshStart();
        write("P.ZEX", c.main);
        write("SUB.ZEX", c.sub);
        // Must follow freshStart, which replaces terminal_ and would drop the answers.
        terminal_.answers = c.answers;
        EXPECT_EQ(run("P.ZEX"), c.status);
        EXPECT_EQ(terminal_.lines, c.typed);
        // Without this branch a request that was sent by mistake would go unnoticed in the cases
        // that expect none.
        if (c.request.empty()) {
            EXPECT_TRUE(requests_.got.empty());
        } else {
            ASSERT_EQ(requests_.got.size(), 1u);
            EXPECT_EQ(requests_.got[0].lines, c.request);
        }
        EXPECT_EQ(terminal_.asked, c.asked);
        EXPECT_EQ(terminal_.messages, c.messages);
    }
}

// A session's EX request: the path holds blanks, parameters may follow it.
TEST_F(ProcedureTest, ASessionsExTakesParametersAfterAPathWithBlanks)
{
    // The bar between the variables shows where the value of A ends and that B keeps its inner
    // blank.
    write("my dir/Two Words.zex", "-TYPE &A|&B\n");
    ProcedureRunner runner(requests_, commands_, terminal_, shell_);
    const std::string path = (root_ / "my dir" / "Two Words.zex").string();
    // The path itself holds blanks, so a blank alone cannot mark where the parameters begin. The
    // expected output "1|x y" shows that the file was found and that both values were read, with
    // the comma after A's value left out.
    EXPECT_EQ(runner.runFileWithParameters(path + " A=1, B='x y'"), kRunSucceeded);
    // A lone CR counts as a line end in a value too. The message has no line suffix, because no
    // procedure line made this call.
    EXPECT_EQ(runner.runFileWithParameters(path + " A=1 B='2\r3'"), kRunFailed);
    EXPECT_EQ(runner.runFileWithParameters(path + " A=1 B"), kRunFailed);
    // One line for three calls: the two refused ones stopped before their -TYPE was carried out.
    EXPECT_EQ(terminal_.lines, Lines{"1|x y"});
    EXPECT_EQ(terminal_.messages, (Lines{"(ZOL10492) VALUE FOR &B REFUSED: IT HOLDS A LINE END",
                                         "(ZOL10412) EX PARAMETERS NOT UNDERSTOOD: B"}));
}

// The procedures are all different, so the check for one already running cannot stop the chain and
// only the depth limit can. With a limit of 16, P0 to P15 run and P15's call of P16 is refused.
TEST_F(ProcedureTest, NestingHasALimit)
{
    // A chain of distinct procedures, each calling the next, deeper than allowed.
    for (int i = 0; i <= kMaxProcedureDepth; ++i)
        write("P" + std::to_string(i) + ".ZEX", "EX P" + std::to_string(i + 1) + "\n");
    // The last link of the chain, which would type a line if the limit let the chain through. The
    // test expects no typed line.
    write("P" + std::to_string(kMaxProcedureDepth + 1) + ".ZEX", "-TYPE bottom\n");
    EXPECT_EQ(run("P0"), kRunFailed);
    EXPECT_TRUE(terminal_.lines.empty());
    // The limit is written out in this text while the chain is built from kMaxProcedureDepth, so a
    // change of the constant needs a change here.
    expectMessages({"EX REFUSED: PROCEDURES NESTED DEEPER THAN 16: P16"});
}

TEST(ProcedureText, SplitsAtLineEndsAndStopsAtCtrlZ)
{
    // CR LF is one line end, and CR or LF alone is one as well, so "a\r\rb\r" has an empty line in
    // the middle. A line end at the very end starts no further line, and a Ctrl-Z at the start of
    // a line leaves no empty line behind.
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"a\nb\r\n\r\nc", {"a", "b", "", "c"}},
        {"a\r\n\x1A\r\n", {"a"}},
        {"a\rb\n", {"a", "b"}},
        {"a\r\rb\r", {"a", "", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
    };
    for (const auto& [text, lines] : cases) {
        EXPECT_EQ(splitProcedureText(text), lines) << text;
    }
}

// The runner over libzvtable.so never reports a request as run while the
// library cannot run it.
class LibraryRunnerTest : public ::testing::Test {
protected:
    TableRequest request() const
    {
        TableRequest r;
        r.fileName = "SALES";
        r.lines = {"TABLE FILE SALES", "PRINT UNITS", "END"};
        // The length of "TABLE FILE SALES": 5 + 1 + 4 + 1 + 5. The file phrase fills the whole
        // first line, so the words of the request proper start on the second. A test that changes
        // the file name must keep this offset right.
        r.filePhraseEnd = 16;
        r.procedure = "X.ZEX";
        r.firstLine = 3;
        return r;
    }
    RecordingTerminal terminal_;
};

// Points the runner at an empty directory. Only the start and the end of the message are compared,
// since the reason in between comes from the attempt to load.
TEST_F(LibraryRunnerTest, RefusesWhenTheLibraryIsMissing)
{
    const zolva::test::ScratchDir scratch("zolva-nolib");
    const std::filesystem::path empty = scratch.path();
    LibraryRequestRunner runner(terminal_, empty.string());
    EXPECT_EQ(runner.runTable(request()), kRunFailed);
    // The second request must fail and report like the first: one failed load may not leave the
    // runner believing that it has a library.
    EXPECT_EQ(runner.runTable(request()), kRunFailed);
    ASSERT_EQ(terminal_.messages.size(), 2u);
    EXPECT_TRUE(terminal_.messages[0].starts_with("(ZOL10430) TABLE REQUEST NOT RUN: libzvtable.so CANNOT BE LOADED: "))
        << terminal_.messages[0];
    EXPECT_TRUE(terminal_.messages[0].ends_with(" (LINE 3 OF X.ZEX)")) << terminal_.messages[0];
}

TEST_F(LibraryRunnerTest, RefusesALibraryWithoutItsEntryPoints)
{
    if (!fs::exists(fs::path(ZOLVA_BINDIR) / "libzvtable.so"))
        ZOLVA_SKIP_MISSING() << "libzvtable.so is not built in " << ZOLVA_BINDIR;
    // Loads the library once just to see which entry points it has, because the case under test
    // exists only for a library that lacks one.
    const auto probe = zolva::win::LoadLibrary("ZVTABLE", ZOLVA_BINDIR);
    ASSERT_TRUE(probe) << probe.error;
    const bool hasEntries = zolva::win::GetProcAddress(probe.handle, "TABCTL") != nullptr &&
                            zolva::win::GetProcAddress(probe.handle, "ZVTABLE") != nullptr;
    // Gives back the probe's handle before the runner makes its own attempt at loading.
    zolva::win::FreeLibrary(probe.handle);
    if (hasEntries)
        GTEST_SKIP() << "libzvtable.so has its entry points";

    LibraryRequestRunner library(terminal_, ZOLVA_BINDIR);
    FakeCommands commands;
    DiscardingShellChannel shell;
    ProcedureRunner runner(library, commands, terminal_, shell);
    const Lines lines{"TABLE FILE SALES", "PRINT UNITS", "END"};
    EXPECT_EQ(runner.runLines(lines, "X.ZEX"), kRunFailed);
    ASSERT_EQ(terminal_.messages.size(), 1u);
    const std::string& message = terminal_.messages[0];
    EXPECT_TRUE(message.starts_with("TABLE REQUEST NOT RUN: libzvtable.so HAS NO ENTRY POINT")) << message;
    EXPECT_TRUE(message.ends_with(" (LINE 1 OF X.ZEX)")) << message;
}

// A library of the test's own: its table registered as the real one's is at
// load, its TABCTL the body a test gives.
struct FakeLibrary {
    static inline EngSlotTable table{};
    static inline std::function<void()> body;
    static int32_t zvtable(int16_t a, int16_t b) { return wlModuleCall(kEngSlotTableBytes, a, b, table); }
    static void tabctl()
    {
        // Calling an empty std::function throws, so a test that gives no body gets a TABCTL that
        // does nothing.
        if (body)
            body();
    }
};

class LibraryRequestTest : public LibraryRunnerTest {
protected:
    void SetUp() override
    {
        putSettingsDefaults();
        // The table is cleared before it is registered. In the other order the assignment would
        // wipe out the registration, which is how a later test makes an unregistered table.
        FakeLibrary::table = {};
        wlRegisterModule(FakeLibrary::table);
        FakeLibrary::body = nullptr;
    }
    // Puts back what outlives a test object: settings, the channel pointers, the terminal's
    // destination and the error byte. It also runs when a failed ASSERT has left a test early,
    // before the test's own clearing up.
    void TearDown() override
    {
        // The lambda refers to local variables of a test that has ended, so it must not stay
        // callable.
        FakeLibrary::body = nullptr;
        setShellChannel(nullptr);
        setTerminalForwarding(nullptr);
        closeTerminalDestination();
        engineBlock<REQSTS>().setErrorByte(0);
        putSettingsDefaults();
    }
    // Built with two entry points and no HELPCT, which the HELP test relies on. terminal_ belongs
    // to the base class and so exists before the runner that is given it.
    LibraryRequestRunner runner_{terminal_, LibraryEntries{FakeLibrary::zvtable, FakeLibrary::tabctl}};
};

TEST_F(LibraryRequestTest, PreparesTheRequestCallsTabctlAndReadsTheErrorByte)
{
    struct Seen {
        std::string fileName;
        int16_t outputKind = 0;
        // Starts at -1 so that the expected 0 can only come from the block and not from a body
        // that never ran.
        int8_t errorByte = -1;
        std::string firstWord;
        std::string myName;
    };
    Seen seen;
    // Captured by reference, so setting it between two runs changes what the same body leaves
    // behind.
    int8_t leave = 0;
    FakeLibrary::body = [&] {
        seen.fileName = std::string(engineBlock<FLDTAB>().fileName());
        seen.outputKind = engineBlock<OUTKND>().outputKind();
        // status is a local object, but it works on the engine's block: the error byte set through
        // it at the end of the body decides what runTable returns.
        REQSTS status = engineBlock<REQSTS>();
        seen.errorByte = status.errorByte();
        // The next word is PRINT and not TABLE, because the runner has placed the reading position
        // behind the file phrase, at offset 16 of the first line.
        rtNextWord();
        const auto length = static_cast<size_t>(status.wordLength());
        // The current word is cut to its reported length, so that whatever follows it in the text
        // does not enter the comparison.
        seen.firstWord = std::string(status.currentWord().substr(0, length));
        std::array<char, 9> name{};
        MYNAME(name);
        seen.myName = std::string(name.data(), name.size());
        status.setErrorByte(leave);
    };
    TableRequest r = request();
    // The name is in small letters here and in the first line. It has as many letters as before,
    // so filePhraseEnd stays right.
    r.fileName = "sales";
    r.lines[0] = "TABLE FILE sales";
    // Without this the byte might be 0 anyway, and the check that the runner clears it before
    // calling TABCTL would prove nothing.
    engineBlock<REQSTS>().setErrorByte(1);  // left by an earlier request
    EXPECT_EQ(runner_.runTable(r), kRunSucceeded);
    // The block holds the name in capitals, filled with blanks to eight characters.
    EXPECT_EQ(seen.fileName, "SALES   ");
    EXPECT_EQ(seen.outputKind, 1);
    EXPECT_EQ(seen.errorByte, 0);
    EXPECT_EQ(seen.firstWord, "PRINT");
    // The procedure's name without its extension, filled with blanks to the nine characters of the
    // array.
    EXPECT_EQ(seen.myName, "X        ");

    // A request that fails in the library fails the run; the library issued
    // its own message.
    leave = 1;
    EXPECT_EQ(runner_.runTable(r), kRunFailed);
    // The runner adds no message for a failure inside the library, as the user would otherwise be
    // told twice.
    EXPECT_TRUE(terminal_.messages.empty());
}

TEST_F(LibraryRequestTest, RefusesWhatItCannotHandTheLibrary)
{
    int calls = 0;
    FakeLibrary::body = [&] { ++calls; };
    TableRequest longName = request();
    // Nine characters, one more than a file name may have.
    longName.fileName = "SALESDATA";
    EXPECT_EQ(runner_.runTable(longName), kRunFailed);
    // Overwrites the table that SetUp registered, so the runner finds no sign of a registration.
    FakeLibrary::table = {};  // a table the library never registered
    EXPECT_EQ(runner_.runTable(request()), kRunFailed);
    // Both refusals must come before TABCTL is entered, not after it.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(terminal_.messages,
              (Lines{"(ZOL10430) TABLE REQUEST NOT RUN: FILE NAME MUST HAVE 1 TO 8 CHARACTERS: SALESDATA"
                     " (LINE 3 OF X.ZEX)",
                     "(ZOL10430) TABLE REQUEST NOT RUN: libzvtable.so HAS NOT REGISTERED ITS BLOCK TABLE"
                     " (LINE 3 OF X.ZEX)"}));
}

TEST_F(LibraryRequestTest, HelpHandsTheWordsAfterHelpToTheLibrary)
{
    // Static because helpct has to become a plain function pointer, which only a lambda without
    // captures can, and such a lambda may still use static variables. They keep their values
    // between runs of the test, hence the clear below.
    static std::vector<std::string> words;
    static int8_t leave = 0;
    words.clear();
    const auto helpct = [] {
        // The bound ends the loop even if the reader never reports the end of the words, so a
        // fault shows as a wrong list and not as a hanging test.
        for (int guard = 0; guard < 5; ++guard) {
            rtNextWord();
            // A word of length 0 marks the end of the line's words.
            if (engineBlock<REQSTS>().wordLength() == 0)
                break;
            words.emplace_back(engineBlock<REQSTS>().word());
        }
        engineBlock<REQSTS>().setErrorByte(leave);
    };
    LibraryRequestRunner runner{terminal_, LibraryEntries{FakeLibrary::zvtable, FakeLibrary::tabctl, helpct}};
    // Blanks stand before and after the verb to show that it is skipped as a word and not by a
    // fixed offset. The remaining words reach the library in capitals: SALES and 12.
    const EngineCommand help{"HELP", {"  help  sales 12"}, "X", 4};
    EXPECT_EQ(runner.runHelp(help), kRunSucceeded);
    EXPECT_EQ(words, (std::vector<std::string>{"SALES", "12"}));
    // A help text the library could not show fails the command.
    leave = 1;
    EXPECT_EQ(runner.runHelp(help), kRunFailed);
    // runHelp has read the failure and cleared the byte, so it cannot be taken for the result of a
    // later request.
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0);
    leave = 0;
    // A library without HELPCT has no HELP: the procedure runner says so.
    EXPECT_EQ(runner_.runHelp(help), kHelpNotAvailable);
    EXPECT_TRUE(terminal_.messages.empty());
}

TEST_F(LibraryRequestTest, NeverEntersTabctlWhileItRuns)
{
    int calls = 0;
    // Neither status is assumed beforehand: -1 would remain if the inner call were not made.
    int inner = -1;
    FakeLibrary::body = [&] {
        // Only the first entry calls the runner again. If the inner request did get through, the
        // body would run a second time and return, and calls would be 2 instead of the test
        // recursing without end.
        if (++calls == 1)
            inner = runner_.runTable(request());
    };
    EXPECT_EQ(runner_.runTable(request()), kRunSucceeded);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(inner, kRunFailed);
    EXPECT_EQ(terminal_.messages,
              Lines{"(ZOL10430) TABLE REQUEST NOT RUN: A TABLE REQUEST IS RUNNING ALREADY (LINE 3 OF X.ZEX)"});
}

TEST_F(LibraryRequestTest, AnOnTableSetOfAKeptParameterLastsForItsRequest)
{
    std::optional<std::string> during;
    FakeLibrary::body = [&] {
        // A failed ASSERT leaves only the lambda. during then stays empty, and the comparison
        // after the run fails as well.
        ASSERT_TRUE(setCommand("NODATA          =       -               ,$"));
        during = settingValue("NODATA");
    };
    EXPECT_EQ(runner_.runTable(request()), kRunSucceeded);
    EXPECT_EQ(during, std::string("-"));
    // The setting made inside the request is gone and the earlier value "." is back, so one
    // report's SET cannot change the next.
    EXPECT_EQ(settingValue("NODATA"), std::string("."));
}

// In a session a report on the screen goes to the viewer's report file, which
// the shell is told of once the request has ended; a request that wrote no
// line leaves no file and tells nothing; lines bound for a printer file stay
// there; without a session they stay on the terminal.
TEST_F(LibraryRequestTest, InASessionAReportOnTheScreenGoesToAReportFileTheShellIsToldOf)
{
    // Captured by reference and changed between the runs. An empty text stands for a request that
    // writes no line.
    std::string body = " REPORT LINE";
    FakeLibrary::body = [&] {
        if (body.empty())
            return;
        rtPutText(body);
        rtMessage(10003);
    };
    // The first character of a line does not appear in the file: " REPORT LINE" arrives without
    // its blank, and substr(1) takes the first character off the message in the same way. The
    // message belongs to the report file too.
    const std::string lines = "REPORT LINE\n" + messageLine(10003).substr(1) + "\n";
    const auto readFile = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };

    // Outside a session: the terminal's destination, no file.
    {
        // Runs before a shell channel is set, so it shows the behaviour without a session.
        EXPECT_EQ(runner_.runTable(request()), kRunSucceeded);
        EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);
    }
    RecordingShell shell;
    setShellChannel(&shell);
    setTerminalForwarding(&terminal_);
    EXPECT_EQ(runner_.runTable(request()), kRunSucceeded);
    // The message is evaluated only when the check fails, that is when lines has at least one
    // entry, so front() is not called on an empty list.
    EXPECT_TRUE(terminal_.lines.empty()) << terminal_.lines.front();
    ASSERT_EQ(shell.commands.size(), 1u);
    const std::string told = "OUTPUT WRITE REPORT FILE ";
    ASSERT_TRUE(shell.commands[0].starts_with(told)) << shell.commands[0];
    // The report's path is known only from the command, as whatever follows the fixed words.
    const std::string path = shell.commands[0].substr(told.size());
    EXPECT_EQ(readFile(path), lines);
    EXPECT_EQ(terminalDestination(), TerminalKind::sink) << "the lines after the request go to the session";
    fs::remove(path);

    // Nothing written: nothing to show.
    body.clear();
    // Counts the entries of the directory that held the report file. The earlier report has been
    // removed already, so the count taken next does not include it.
    const auto count = [&] {
        return std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator());
    };
    const auto files = count();
    EXPECT_EQ(runner_.runTable(request()), kRunSucceeded);
    // Still 1 from the first report: the shell was not told of the empty one.
    EXPECT_EQ(shell.commands.size(), 1u);
    EXPECT_EQ(count(), files) << "the empty report file is removed";

    // A printer file keeps the report.
    body = " REPORT LINE";
    const zolva::test::ScratchDir scratch("zolva-printed");
    const std::filesystem::path printed = scratch / "report.prn";
    // A destination chosen by the user has precedence over the session's report file, so the shell
    // gets no command for this run.
    ASSERT_TRUE(setTerminalDestination(TerminalKind::printerFile, printed.string()));
    EXPECT_EQ(runner_.runTable(request()), kRunSucceeded);
    EXPECT_EQ(shell.commands.size(), 1u);
    // Moves the terminal off the printer file before that file is read back and removed.
    ASSERT_TRUE(setTerminalDestination(TerminalKind::sink));
    EXPECT_NE(readFile(printed.string()).find("REPORT LINE"), std::string::npos);
    fs::remove(printed);
    // shell is a local variable, so the channel must stop pointing at it before the test returns.
    setShellChannel(nullptr);
}

}  // namespace
