// HOLDIO: created files take their place only when closed, failures leave the old file.
#include "engine/output/hold/extract_writers.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Drives HOLDIO through call(), which hands the same handle variable from step to step, so a
// create or open comes first and a close or discard last. The first two tests compare the target's
// bytes, read by readAll, around that final step in a scratch directory; the last one writes to a
// device that has no room. A result of 0 is success and any other value a failure.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int16_t call(const std::string& path, int16_t operation, const std::string& bytes, int16_t& handle)
{
    // Starts away from 0, so a result that HOLDIO never set cannot pass the checks for success.
    int16_t result = -99;
    HOLDIO(path.c_str(), &operation, bytes.data(), &handle, &result);
    return result;
}

class HoldioTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = scratch_.path(); }
    zolva::test::ScratchDir scratch_{"holdio"};
    fs::path dir_;
};

TEST_F(HoldioTest, CreatedFileAppearsAtCloseAndHeaderIsRewrittenInPlace)
{
    const std::string path = (dir_ / "X.DBF").string();
    {
        std::ofstream(path) << "old contents";
    }
    int16_t handle = 0;
    ASSERT_EQ(call(path, kHoldioCreate, "", handle), 0);
    EXPECT_GT(handle, 0);
    ASSERT_EQ(call(path, 5, "HEAD0", handle), 0);
    ASSERT_EQ(call(path, 4, "rows", handle), 0);
    EXPECT_EQ(readAll(path), "old contents") << "nothing replaces the old file before the close";
    ASSERT_EQ(call(path, kHoldioClose, "", handle), 0);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(readAll(path), "HEAD0rows");

    ASSERT_EQ(call(path, kHoldioOpen, "", handle), 0);
    // HEAD9 is as long as HEAD0, so only the first five bytes change and "rows" must survive both
    // the open and the rewrite.
    ASSERT_EQ(call(path, 5, "HEAD9", handle), 0);
    ASSERT_EQ(call(path, kHoldioClose, "", handle), 0);
    EXPECT_EQ(readAll(path), "HEAD9rows");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "no temporary file is left beside the file";
}

TEST_F(HoldioTest, DiscardAndFailuresKeepTheOldFile)
{
    const std::string path = (dir_ / "Y.WK1").string();
    {
        std::ofstream(path) << "kept";
    }
    int16_t handle = 0;
    ASSERT_EQ(call(path, kHoldioCreate, "", handle), 0);
    ASSERT_EQ(call(path, 3, "new", handle), 0);
    ASSERT_EQ(call(path, kHoldioDiscard, "", handle), 0);
    EXPECT_EQ(readAll(path), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    int16_t none = 0;
    // The parent directory does not exist, so the create must fail and leave the handle at 0.
    EXPECT_NE(call((dir_ / "missing" / "Z.DBF").string(), kHoldioCreate, "", none), 0);
    EXPECT_EQ(none, 0);
    int16_t stale = 777;
    EXPECT_NE(call(path, 3, "abc", stale), 0) << "a handle that was never opened is refused";
    EXPECT_NE(call(path, kHoldioClose, "", stale), 0);
}

TEST_F(HoldioTest, FullDiskFailsTheWriteAndTheClose)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    int16_t handle = 0;
    ASSERT_EQ(call("/dev/full", kHoldioOpen, "", handle), 0);
    EXPECT_NE(call("/dev/full", 3, "abc", handle), 0);
    // The close has to report the failure too, not only the write before it.
    EXPECT_NE(call("/dev/full", kHoldioClose, "", handle), 0);
}

}  // namespace
