// The per-run folder of a test program: ZOLVA_WINDIR, TEMP, TMPDIR, XDG_CONFIG_HOME and HOME point
// into it while the tests run, and it is removed when the program ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zolva::test {

class RunPlace {
public:
    RunPlace();
    ~RunPlace();
    RunPlace(const RunPlace&) = delete;
    RunPlace& operator=(const RunPlace&) = delete;

    // The folder itself, under the temporary directory the program was started with.
    static const std::string& root();

private:
    std::string root_;
};

// Whether the run is the continuous-integration run (ZOLVA_CI set), where every outside tool the
// tests use is installed, so a test that would skip for a missing one fails instead.
bool underCi();

}  // namespace zolva::test

// Skips the current test for a missing outside tool or a program not built beside the tests; under
// CI, where scripts/setup.sh installed every tool and the whole tree is built, it fails instead.
// Takes a message as GTEST_SKIP() does: ZOLVA_SKIP_MISSING() << "readstat is not installed";
#define ZOLVA_SKIP_MISSING()                                                                                           \
    return ::testing::internal::AssertHelper(                                                                          \
               ::zolva::test::underCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip, \
               __FILE__, __LINE__, "missing under CI") = ::testing::Message()
