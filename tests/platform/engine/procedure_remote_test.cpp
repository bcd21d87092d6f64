// A -REMOTE block in a procedure run by zavize: this engine has no remote server, so the block
// gets one message and none of its lines run; what stands around it runs as ever.
#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as the program wrote them, so exact comparison holds; a file that
// can't be opened reads as an empty string.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(ProcedureRemoteTest, ARemoteBlockGetsOneMessageAndRunsNothing)
{
    const fs::path program = fs::path(ZOLVA_BINDIR) / "zavize";
    if (!fs::exists(program))
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    zolva::test::ScratchDir scratch("zolva-remote");
    struct Case {
        const char* name;
        const char* procedure;
        // Null means the output is not compared whole, only searched for its record count.
        const char* out;  // standard output exactly
        int status;
        // Counted over both output streams together, one for each block or stray end: two blocks
        // give 2.
        std::size_t messages;
    };
    const Case cases[] = {
        {"a block with a request",
         "-TYPE before\n-REMOTE BEGIN\nTABLE FILE SALES\nPRINT UNITS\nEND\n-TYPE inside\n-REMOTE END\n-TYPE after\n",
         "before\nafter\n", 1, 1},
        {"lower case, blanks in front",
         "  -remote begin\nTABLE FILE SALES\nSUM UNITS\nON TABLE SET WIDTH 320\nEND\n  -Remote End\n-TYPE after\n",
         "after\n", 1, 1},
        {"a block without its end runs nothing to the end", "-TYPE a\n-REMOTE BEGIN\n-TYPE hidden\nEX NOSUCH\n", "a\n",
         1, 1},
        {"an end alone", "-REMOTE END\n-TYPE after\n", "after\n", 1, 1},
        {"two blocks", "-REMOTE BEGIN\n-TYPE one\n-REMOTE END\n-REMOTE BEGIN\n-TYPE two\n-REMOTE END\n-TYPE end\n",
         "end\n", 1, 2},
        {"no block", "TABLE FILE SALES\nSUM UNITS\nEND\n", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.write("remote.zex", c.procedure);
        // The cd lets "remote" name the file just written and puts out and err in the scratch
        // directory. ZOLPATH is set for this one command, and /dev/null gives end of input at once
        // instead of a wait on the terminal.
        const std::string command = "cd '" + scratch.str() + "' && ZOLPATH='" ZOLVA_EXAMPLES "' '" + program.string() +
                                    "' remote > out 2> err < /dev/null";
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, and WEXITSTATUS means something only after a normal
        // exit, so anything else ends the test here.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        const std::string out = slurp(scratch / "out");
        const std::string err = slurp(scratch / "err");
        if (c.out != nullptr)
            EXPECT_EQ(out, c.out) << err;
        else
            EXPECT_NE(out.find("RECORDS=       432"), std::string::npos) << out << err;
        EXPECT_EQ(count(out + err, "(ZOL10498)"), c.messages) << out << err;
        // 10405 is the unknown command message; a line of a skipped block taken for a command
        // would bring it up.
        EXPECT_EQ(count(out + err, "10405"), 0u) << out << err;
        EXPECT_EQ(out.find("inside"), std::string::npos);
    }
}

}  // namespace
