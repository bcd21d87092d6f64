// Tests of the engine's block work file: blocks round-trip by number, the file lives in the
// private directory and is gone after the request ends.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/engine/work_file.h"
#include "platform/win/directories.h"

namespace zolva::engine {
namespace {

constexpr int32_t kBlock = 4096;

std::vector<std::byte> filled(size_t bytes, int seed)
{
    std::vector<std::byte> v(bytes);
    for (size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<std::byte>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
    return v;
}

class WorkFileTest : public ::testing::Test {
protected:
    void TearDown() override { endRequestWorkFile(); }
};

TEST_F(WorkFileTest, BlocksComeBackByNumberInAnyOrder)
{
    const auto a = filled(kBlock, 1), b = filled(kBlock, 2), c = filled(kBlock, 3);
    ASSERT_EQ(rtBlockWrite(1, 7, b), kWorkFileOk);
    ASSERT_EQ(rtBlockWrite(1, 2, a), kWorkFileOk);
    ASSERT_EQ(rtBlockWrite(1, 7, c), kWorkFileOk);  // rewritten in place
    std::vector<std::byte> in(kBlock);
    ASSERT_EQ(rtBlockRead(1, 2, in), kWorkFileOk);
    EXPECT_EQ(in, a);
    ASSERT_EQ(rtBlockRead(1, 7, in), kWorkFileOk);
    EXPECT_EQ(in, c);
    // A block in the hole between them reads as zeros.
    ASSERT_EQ(rtBlockRead(1, 4, in), kWorkFileOk);
    EXPECT_EQ(in, std::vector<std::byte>(kBlock));
    EXPECT_EQ(workFileState().fileBytes, 7 * kBlock);
}

// Under a file-size limit (ulimit -f) a block write or an extension past the limit is refused
// with a status, the process goes on (it is not ended by SIGXFSZ), and the blocks within the
// limit stay good. The limit is set in a child process, which answers with its exit status.
TEST_F(WorkFileTest, AFileSizeLimitRefusesTheWriteAndTheProcessGoesOn)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{8 * kBlock, 8 * kBlock};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(10);
        const auto a = filled(kBlock, 1);
        if (rtBlockWrite(1, 8, a) != kWorkFileOk)
            ::_exit(11);  // the last block within the limit
        if (rtBlockWrite(1, 9, a) != kWorkFileIoError)
            ::_exit(12);  // past it
        if (rtBlockWrite(1, 70000, a) != kWorkFileIoError)
            ::_exit(13);  // far past it
        if (rtBlockExtend(20, kBlock) != kWorkFileIoError)
            ::_exit(14);
        std::vector<std::byte> in(kBlock);
        if (rtBlockRead(1, 8, in) != kWorkFileOk || in != a)
            ::_exit(15);
        endRequestWorkFile();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) - 10 << " answered otherwise";
}

TEST_F(WorkFileTest, SeveralBlocksMoveInOneCall)
{
    const auto two = filled(2 * kBlock, 5);
    ASSERT_EQ(rtBlockWrite(2, 3, two), kWorkFileOk);
    std::vector<std::byte> in(kBlock);
    ASSERT_EQ(rtBlockRead(1, 4, in), kWorkFileOk);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), two.begin() + kBlock));
}

TEST_F(WorkFileTest, BadRequestsAreRefusedAndChangeNothing)
{
    std::vector<std::byte> in(kBlock);
    ASSERT_EQ(rtBlockWrite(1, 1, filled(kBlock, 9)), kWorkFileOk);
    struct Case {
        const char* name;
        int32_t count;
        int32_t block;
        size_t bytes;
        int32_t status;
    };
    const Case cases[] = {
        {"block 0", 1, 0, kBlock, kWorkFileBadArgument},
        {"negative block", 1, -3, kBlock, kWorkFileBadArgument},
        {"count 0", 0, 1, kBlock, kWorkFileBadArgument},
        {"another block size", 1, 1, kBlock / 2, kWorkFileBadArgument},
        {"buffer not count blocks", 2, 1, kBlock + 1, kWorkFileBadArgument},
        {"beyond the end", 1, 50, kBlock, kWorkFileNotWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> buffer(c.bytes);
        EXPECT_EQ(rtBlockRead(c.count, c.block, buffer), c.status);
    }
    EXPECT_EQ(workFileState().fileBytes, kBlock);
}

TEST_F(WorkFileTest, ExtendingGrowsTheFileWithZeroBlocks)
{
    ASSERT_EQ(rtBlockExtend(5, kBlock), kWorkFileOk);
    EXPECT_EQ(workFileState().fileBytes, 5 * kBlock);
    ASSERT_EQ(rtBlockExtend(3, kBlock), kWorkFileOk);  // never shrinks
    EXPECT_EQ(workFileState().fileBytes, 5 * kBlock);
    std::vector<std::byte> in(kBlock, std::byte{1});
    ASSERT_EQ(rtBlockRead(1, 5, in), kWorkFileOk);
    EXPECT_EQ(in, std::vector<std::byte>(kBlock));
}

// The file is made in the private directory and its name removed at once, so that a run
// killed in the middle leaves no file behind; the open file goes on working.
TEST_F(WorkFileTest, TheFileIsPrivateAndNamelessWhileInUse)
{
    ASSERT_EQ(rtBlockWrite(1, 1, filled(kBlock, 4)), kWorkFileOk);
    const WorkFileState state = workFileState();
    ASSERT_TRUE(state.open);
    const auto dir = win::privateDirectory();
    ASSERT_TRUE(dir);
    EXPECT_EQ(state.path.rfind(dir.path + "/", 0), 0u) << state.path;
    struct stat info {};
    EXPECT_NE(::lstat(state.path.c_str(), &info), 0);
    ASSERT_EQ(rtBlockWrite(1, 3, filled(kBlock, 5)), kWorkFileOk);
    std::vector<std::byte> in(kBlock);
    ASSERT_EQ(rtBlockRead(1, 1, in), kWorkFileOk);
    EXPECT_EQ(in, filled(kBlock, 4));

    endRequestWorkFile();
    EXPECT_FALSE(workFileState().open);
    EXPECT_NE(::stat(state.path.c_str(), &info), 0);
    endRequestWorkFile();  // twice is harmless

    // The next request starts a new file, with a block size of its own.
    std::vector<std::byte> small(kBlock / 4);
    EXPECT_EQ(rtBlockWrite(1, 1, small), kWorkFileOk);
    EXPECT_EQ(workFileState().blockBytes, kBlock / 4);
}

}  // namespace
}  // namespace zolva::engine
