// The per-run folder of a test program and the environment that points into it.
#include "tests/support/test_place.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace zolva::test {

namespace fs = std::filesystem;

namespace {

// Points the environment of a test run into one new folder and removes that folder at the end. The
// RunPlace constructor sets runRoot, which root() and the removal share; the removal runs from the
// destructor and again at exit, where a folder already gone is no error.
std::string* runRoot = nullptr;

void removeRunRoot()
{
    if (runRoot == nullptr || runRoot->empty())
        return;
    std::error_code ignored;
    fs::remove_all(*runRoot, ignored);
}

}  // namespace

RunPlace::RunPlace()
{
    // Read before the loop below sets TMPDIR to a folder inside the new one.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zolva-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    root_ = pattern;
    const struct {
        const char* variable;
        const char* folder;
    } places[] = {{"ZOLVA_WINDIR", "windows"}, {"TEMP", "temp"}, {"TMPDIR", "temp"}, {"XDG_CONFIG_HOME", "config"},
                  {"XDG_CACHE_HOME", "cache"}, {"HOME", "home"}};
    for (const auto& place : places) {
        const fs::path folder = fs::path(root_) / place.folder;
        fs::create_directories(folder);
        ::setenv(place.variable, folder.c_str(), 1);
    }
    // The exit handler runs after main's RunPlace and its root_ are gone, so it needs a static
    // copy. Being made before atexit is called, the copy also outlives the handler.
    static std::string kept;
    kept = root_;
    runRoot = &kept;
    // A test that ends the program with exit() still leaves nothing behind.
    static const bool registered = (std::atexit(removeRunRoot), true);
    (void)registered;
}

RunPlace::~RunPlace()
{
    removeRunRoot();
}

const std::string& RunPlace::root()
{
    static const std::string none;
    return runRoot != nullptr ? *runRoot : none;
}

bool underCi()
{
    // An empty value or "0" counts as not set.
    const char* ci = std::getenv("ZOLVA_CI");
    return ci != nullptr && *ci != '\0' && std::string(ci) != "0";
}

}  // namespace zolva::test
