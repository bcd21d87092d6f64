// Tests of module loading by Windows name.
#include "tests/support/test_place.h"
#include "tests/support/scratch_dir.h"
#include "platform/win/modules.h"

#include <optional>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace zolva::win {
namespace {

namespace fs = std::filesystem;

TEST(Modules, WindowsNamesMapToLibrariesBesideTheProgram)
{
    struct Case {
        const char* name;
        std::optional<std::string> file;
    };
    // The name is lowered, a ".dll", ".drv" or bare final dot is removed, and the rest goes
    // between "lib" and ".so": "PSCRIPT.DRV" gives "libpscript.so". Letters, digits, "_" and "-"
    // pass; separators, colons, blanks, stars and further dots give no file name, so a module name
    // cannot carry a path.
    const Case cases[] = {
        {"ZVTABLE", "libzvtable.so"},
        {"zvtable.dll", "libzvtable.so"},
        {"RAROZOZA.DLL", "librarozoza.so"},
        {"ZVWLIB.DLL", "libzvwlib.so"},
        {"PSCRIPT.DRV", "libpscript.so"},
        {"zv_root-2", "libzv_root-2.so"},
        {"ZVTABLE.", "libzvtable.so"},
        {"", std::nullopt},
        {".dll", std::nullopt},
        {"..", std::nullopt},
        {"../zvtable", std::nullopt},
        {"lib/zvtable", std::nullopt},
        {"sub\\zvtable.dll", std::nullopt},
        {"/usr/lib/libc.so", std::nullopt},
        {"C:ZVTABLE.DLL", std::nullopt},
        {"zvtable.so.1", std::nullopt},
        {"zv table", std::nullopt},
        {"zv*", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(moduleFileName(c.name), c.file) << c.name;
    }
}

TEST(Modules, TheProgramDirectoryIsThatOfTheRunningProgram)
{
    const auto directory = programDirectory();
    ASSERT_TRUE(directory.has_value());
    std::error_code error;
    // equivalent compares the directories themselves and not their spelling, so a link in either
    // path does not matter. It holds because the test program is run from ZOLVA_BINDIR.
    EXPECT_TRUE(fs::equivalent(*directory, ZOLVA_BINDIR, error)) << *directory;
}

TEST(Modules, RefusedNamesAndDirectoriesLoadNothing)
{
    for (const char* name : {"../zvroot", "/lib/x86_64-linux-gnu/libm.so.6", "m.so.6", ""}) {
        const ModuleLoad load = LoadLibrary(name);
        EXPECT_FALSE(load) << name;
        // The word "refused" tells a name turned down beforehand from a library that the loader
        // looked for and did not find.
        EXPECT_NE(load.error.find("refused"), std::string::npos) << load.error;
        EXPECT_EQ(GetModuleHandle(name), nullptr) << name;
    }
    // A relative directory would be taken from the working directory.
    const ModuleLoad relative = LoadLibrary("ZVROOT", "bin");
    EXPECT_FALSE(relative);
    EXPECT_NE(relative.error.find("absolute"), std::string::npos) << relative.error;
}

TEST(Modules, AMissingModuleGivesTheLoaderMessage)
{
    const ModuleLoad load = LoadLibrary("NOSUCHMD.DLL");
    EXPECT_FALSE(load);
    // The name is acceptable, so the request gets as far as the loader, whose message contains the
    // converted file name and not the Windows one.
    EXPECT_NE(load.error.find("libnosuchmd.so"), std::string::npos) << load.error;
    EXPECT_EQ(GetModuleHandle("NOSUCHMD.DLL"), nullptr);
    // A null handle is answered with a failure, and GetProcAddress also fills in the error text,
    // so a caller may pass on the result of a failed load.
    EXPECT_FALSE(FreeLibrary(nullptr));
    std::string error;
    EXPECT_EQ(GetProcAddress(nullptr, "cos", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// A real library under a module name of its own: a copy of the maths library
// this program already uses, in a fresh directory.
class CopiedModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dl_info info{};
        // cos is overloaded in <cmath>. The pointer's type picks the version for double, whose
        // address then leads dladdr to the file of the library that contains it.
        double (*cosine)(double) = &::cos;
        ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
        ASSERT_NE(info.dli_fname, nullptr);
        scratch_.emplace("modules");
        directory_ = scratch_->str();
        std::error_code error;
        // The copy gets the file name that "ZVMATHS" is converted to, so the module is found by
        // its Windows name in this directory.
        fs::copy_file(info.dli_fname, fs::path(directory_) / "libzvmaths.so", error);
        ASSERT_FALSE(error) << error.message();
    }
    // Being optional, the folder is made in SetUp and not when the fixture is constructed.
    std::optional<zolva::test::ScratchDir> scratch_;
    std::string directory_;
};

TEST_F(CopiedModule, LoadFindEntriesAndFree)
{
    // Asking for a handle does not load anything: the file is there, but the module is not loaded
    // yet.
    EXPECT_EQ(GetModuleHandle("ZVMATHS", directory_), nullptr);

    const ModuleLoad load = LoadLibrary("ZVMATHS.DLL", directory_);
    ASSERT_TRUE(load) << load.error;
    // Both spellings lead to the same file, so the handle is the same one.
    EXPECT_EQ(GetModuleHandle("zvmaths", directory_), load.handle);

    std::string error;
    auto* cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(load.handle, "cos", &error));
    ASSERT_NE(cosine, nullptr) << error;
    // Calling the entry shows that the address is really that of the cosine and not just some
    // non-null value.
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(load.handle, "NO_SUCH_ENTRY", &error), nullptr);
    EXPECT_NE(error.find("NO_SUCH_ENTRY"), std::string::npos) << error;

    // A second load counts a second reference.
    const ModuleLoad again = LoadLibrary("zvmaths", directory_);
    ASSERT_TRUE(again) << again.error;
    // Two loads need two frees. After this one a reference is left, so the module can still be
    // found under the same handle.
    EXPECT_TRUE(FreeLibrary(again.handle));
    EXPECT_EQ(GetModuleHandle("ZVMATHS", directory_), load.handle);
    EXPECT_TRUE(FreeLibrary(load.handle));
}

TEST(Modules, TheEngineRunTimeLoadsFromTheBuildWhenBuilt)
{
    std::error_code error;
    // The library is a separate build product, so its absence skips the test instead of failing
    // it. The error code keeps exists from throwing.
    if (!fs::exists(fs::path(ZOLVA_BINDIR) / "libzvroot.so", error)) {
        ZOLVA_SKIP_MISSING() << "libzvroot.so is not built";
    }
    const ModuleLoad load = LoadLibrary("ZVROOT", ZOLVA_BINDIR);
    ASSERT_TRUE(load) << load.error;
    EXPECT_NE(GetModuleHandle("ZVROOT.DLL", ZOLVA_BINDIR), nullptr);
    EXPECT_TRUE(FreeLibrary(load.handle));
}

}  // namespace
}  // namespace zolva::win
