// Finding master files by name, without regard to case, along the search path.
#include "platform/engine/master_lookup.h"
#include "tests/support/scratch_dir.h"

#include <optional>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;
using zolva::engine::findMasterFile;

namespace {

// Checks findMasterFile against real files whose names differ in case, spread over two
// directories. SetUp lays the files out afresh for each test, so a result shows both which
// directory was chosen and that the name comes back as it is spelled on disk.
class MasterLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_.emplace("zolva-lookup");
        root_ = scratch_->path();
        fs::create_directories(root_ / "first");
        fs::create_directories(root_ / "second");
        touch(root_ / "first" / "sales.mas");
        touch(root_ / "second" / "SALES.MAS");
        touch(root_ / "second" / "Jobs.Mas");
    }

    static void touch(const fs::path& path) { std::ofstream(path) << "FILENAME=X, $\n"; }
    std::string dir(const char* name) const { return (root_ / name).string(); }

    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path root_;
};

TEST_F(MasterLookupTest, PlainNameSearchesTheDirectoriesInOrder)
{
    const std::vector<std::string> path{dir("first"), dir("second")};
    // Both directories hold a SALES master, and the earlier one in the path wins.
    EXPECT_EQ(findMasterFile("SALES", path), dir("first") + "/sales.mas");
    EXPECT_EQ(findMasterFile("jobs", path), dir("second") + "/Jobs.Mas");
    EXPECT_EQ(findMasterFile("NOSUCH", path), std::nullopt);
    EXPECT_EQ(findMasterFile("", path), std::nullopt);
}

TEST_F(MasterLookupTest, PathsAreTakenAsGivenWithTheFileNameFoundWithoutCase)
{
    // With an empty search path the directory can come only from the name itself. A backslash
    // separates it as a slash does, and the result has a slash.
    EXPECT_EQ(findMasterFile(dir("second") + "/jobs.mas", {}), dir("second") + "/Jobs.Mas");
    EXPECT_EQ(findMasterFile(dir("second") + "\\sales.mas", {}), dir("second") + "/SALES.MAS");
    // Jobs.Mas is in the other directory, which is not tried.
    EXPECT_EQ(findMasterFile(dir("first") + "/JOBS.MAS", {}), std::nullopt);
}

}  // namespace
