// ENCRYPT and DECRYPT: the encoding gives the exact bytes back and carries the marks the
// workbench reads; the commands replace the file, refuse what they cannot do, and encrypted
// procedures run and encrypted master files read as if they were plain.
#include "platform/engine/file_encryption.h"
#include "tests/support/scratch_dir.h"

#include "tests/platform/engine/recording_terminal.h"
#include "platform/engine/procedure.h"
#include "platform/schema/master_file.h"

#include <optional>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

// ProcedureRunner needs a shell channel; this one drops what it is sent.
struct NoShell : ShellChannel {
    void sendShellCommand(std::string_view) override {}
};
// Keeps a copy of each TABLE request instead of running it, so a test can tell how many requests
// of a procedure got through.
struct NotedRequests : RequestRunner {
    int runTable(const TableRequest& request) override
    {
        got.push_back(request);
        return kRunSucceeded;
    }
    std::vector<TableRequest> got;
};
// Reports success for any engine command without doing anything.
struct NoCommands : CommandRunner {
    int runCommand(const EngineCommand&) override { return kRunSucceeded; }
};

class FileEncryptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = fs::current_path();
        scratch_.emplace("zolva-encryption");
        root_ = scratch_->path();
        fs::create_directories(root_);
        // The tests name their files without a directory, so the scratch directory has to be the
        // working directory.
        fs::current_path(root_);
    }
    void TearDown() override { fs::current_path(saved_); }
    // Binary mode on both the write and the read side keeps line ends and control bytes as they
    // are, which the comparisons of exact bytes depend on.
    static void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Each call builds a new runner, so no runner state passes from one command to the next, while
    // messages and requests gather in the shared members.
    int command(const std::string& line)
    {
        ProcedureRunner runner(requests_, commands_, terminal_, shell_);
        return runner.runCommandLine(line);
    }

    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path root_;
    fs::path saved_;
    zolva::engine::testing::RecordingTerminal terminal_;
    NoShell shell_;
    NotedRequests requests_;
    NoCommands commands_;
};

TEST_F(FileEncryptionTest, TheEncodingCarriesTheMarksAndGivesTheExactBytesBack)
{
    struct Case {
        const char* name;
        std::string plain;
        bool description;
        // The mark tells the kind of text: 0x8B for a file description, 0x8A for anything else.
        unsigned char mark;
    };
    const Case cases[] = {
        {"empty", "", false, 0x8A},
        {"procedure", "TABLE FILE SALES\r\nPRINT *\r\nEND\r\n\x1A", false, 0x8A},
        {"description", "FILENAME=SALES,SUFFIX=FIX\nSEGNAME=SALES,$\n", true, 0x8B},
        {"every byte",
         [] {
             // The cast keeps the low eight bits, so 512 rounds give each byte value twice: 0 and
             // 256 both become a zero byte.
             std::string s;
             for (int i = 0; i < 512; ++i)
                 s += static_cast<char>(i);
             return s;
         }(),
         false, 0x8A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string encrypted = encryptText(c.plain, c.description);
        // The highest offset read below is 62, so at least 63 bytes must be there, even for the
        // empty text.
        ASSERT_GE(encrypted.size(), 63u);
        // Offsets 56 and 21 hold the same mark for both kinds of text; offsets 62 and 36 hold the
        // mark of the kind.
        for (const auto& [offset, mark] :
             {std::pair<int, unsigned char>{56, 0x8C}, {21, 0x8C}, {62, c.mark}, {36, c.mark}})
            EXPECT_EQ(static_cast<unsigned char>(encrypted[static_cast<std::size_t>(offset)]), mark) << offset;
        EXPECT_TRUE(isEncryptedText(encrypted));
        EXPECT_FALSE(isEncryptedText(c.plain));
        // Searching for an empty string succeeds at position 0, so the empty case would fail this
        // check and is left out.
        if (c.plain.size() > 8) {
            EXPECT_EQ(encrypted.find(c.plain.substr(0, 8)), std::string::npos) << "the text is not readable";
        }
        EXPECT_EQ(decryptText(encrypted), c.plain);
    }
    // A damaged file is refused, never given back wrong.
    std::string damaged = encryptText("TABLE FILE SALES\n", false);
    // Offset 70 lies behind the last mark at 62, so the marks stay whole and a single changed bit
    // in the rest has to be noticed.
    damaged[70] = static_cast<char>(damaged[70] ^ 1);
    EXPECT_EQ(decryptText(damaged), std::nullopt);
    EXPECT_EQ(decryptText(damaged.substr(0, damaged.size() - 1)), std::nullopt);
}

TEST_F(FileEncryptionTest, EncryptAndDecryptReplaceTheFileAndRefuseWhatTheyCannotDo)
{
    const std::string plain = "TABLE FILE SALES\nPRINT UNITS\nEND\n";
    write("REGIONS.ZEX", plain);
    // ENCRYPT replaces the file, so these permissions are set first to see that the replacement
    // carries them over.
    fs::permissions("REGIONS.ZEX", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(command("ENCRYPT regions.zex"), kRunSucceeded);
    EXPECT_TRUE(isEncryptedText(read("REGIONS.ZEX")));
    EXPECT_EQ(fs::status("REGIONS.ZEX").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Refused because the file is encrypted by now. The quoted full path comes back in the message
    // as it was given.
    EXPECT_EQ(command("ENCRYPT \"" + (root_ / "REGIONS.ZEX").string() + "\""), kRunFailed);

    // The encrypted procedure runs as its plain text.
    ProcedureRunner runner(requests_, commands_, terminal_, shell_);
    EXPECT_EQ(runner.runFile("REGIONS.ZEX"), kRunSucceeded);
    // The plain text holds one TABLE request, so exactly one must reach the request runner.
    ASSERT_EQ(requests_.got.size(), 1u);

    EXPECT_EQ(command("DECRYPT REGIONS.ZEX"), kRunSucceeded);
    EXPECT_EQ(read("REGIONS.ZEX"), plain);
    EXPECT_EQ(command("DECRYPT REGIONS.ZEX"), kRunFailed);
    EXPECT_EQ(command("ENCRYPT"), kRunFailed);
    EXPECT_EQ(command("DECRYPT nosuch.zex"), kRunFailed);
    // Only the file itself is left: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);

    // One message for each of the six ENCRYPT and DECRYPT commands above, in the order they ran;
    // running the procedure in between adds none.
    const std::vector<std::string> expected = {
        "(ZOL10488) FILE ENCRYPTED: REGIONS.ZEX",
        "(ZOL10484) FILE IS ENCRYPTED ALREADY: " + (root_ / "REGIONS.ZEX").string(),
        "(ZOL10489) FILE DECRYPTED: REGIONS.ZEX",
        "(ZOL10485) FILE IS NOT ENCRYPTED: REGIONS.ZEX",
        "(ZOL10480) ENCRYPT WITHOUT A FILE NAME",
        "(ZOL10483) FILE TO ENCRYPT OR DECRYPT NOT FOUND: nosuch.zex",
    };
    ASSERT_EQ(terminal_.messages.size(), expected.size()) << ::testing::PrintToString(terminal_.messages);
    // rfind from position 0 finds a match only at the start, so this compares beginnings and lets
    // a message go on after the expected text.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(terminal_.messages[i].rfind(expected[i], 0), 0u) << terminal_.messages[i];
}

TEST_F(FileEncryptionTest, AnEncryptedMasterFileReadsAsIfPlain)
{
    const std::string master =
        "FILENAME=SALES,SUFFIX=FIX,$\nSEGNAME=SALES,SEGTYPE=S0,$\n"
        "FIELDNAME=REGION,ALIAS=R,USAGE=A8,ACTUAL=A8,$\n";
    write("SALES.MAS", master);
    EXPECT_EQ(command("ENCRYPT SALES.MAS"), kRunSucceeded);
    // The command is not told what kind of file it gets; the mark at offset 62 shows that it took
    // this one for a description.
    EXPECT_EQ(static_cast<unsigned char>(read("SALES.MAS")[62]), 0x8B);
    // Opened while still encrypted, with no DECRYPT before it, so the reader itself has to decode
    // the text.
    zolva::schema::CMASTERFILE plainFile(fs::path("SALES.MAS"));
    ASSERT_NE(plainFile.GETROOTSEG(), nullptr);
    EXPECT_EQ(plainFile.GETROOTSEG()->GETSEGNAME(), "SALES");
}

}  // namespace
