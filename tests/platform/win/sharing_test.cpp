// Tests of the file-sharing test of start-up.
#include "platform/win/sharing.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zolva::win {
namespace {

namespace fs = std::filesystem;

class SharingInDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The optional lets the directory be made here, at the start of each test, and not when
        // the fixture is constructed.
        scratch_.emplace("sharing");
        directory_ = scratch_->str();
    }
    std::optional<zolva::test::ScratchDir> scratch_;
    std::string directory_;
};

TEST_F(SharingInDirectory, LocksAndLeavesNothingBehind)
{
    const SharingTest result = testFileSharing(directory_);
    EXPECT_TRUE(result.present) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(fs::is_empty(directory_));
}

TEST_F(SharingInDirectory, NoScratchFileIsAFailureNotSharing)
{
    // The folder "absent" is never created, so no scratch file can be made in it. The message must
    // name the path, or the user could not tell which directory was meant.
    const SharingTest result = testFileSharing(directory_ + "/absent");
    EXPECT_FALSE(result.present);
    EXPECT_NE(result.error.find("absent"), std::string::npos) << result.error;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // Keeps the name pointer without copying it, so the name must outlive the object; the tests
    // pass literals. The old value is copied, because setenv may invalidate what getenv returned.
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    // Empty when the variable was not set, in which case the destructor unsets it.
    std::optional<std::string> old_;
};

TEST_F(SharingInDirectory, TheDefaultIsTheTempDirectory)
{
    {
        // The block ends the change to TEMP before the second one starts.
        ScopedVariable temp("TEMP", directory_);
        const SharingTest result = testFileSharing();
        EXPECT_TRUE(result.present) << result.error;
    }
    {
        ScopedVariable temp("TEMP", directory_ + "/absent");
        const SharingTest result = testFileSharing();
        EXPECT_FALSE(result.present);
        EXPECT_NE(result.error.find("absent"), std::string::npos) << result.error;
    }
}

}  // namespace
}  // namespace zolva::win
