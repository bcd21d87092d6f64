// A run of the engine program that cannot get the memory it needs stops with a message and an
// exit status, never by a signal, at every limit below the one it runs in; a HOLD file it was to
// replace is left as it was.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <fstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

TEST(MemoryLimitsTest, ARunShortOfMemoryStopsWithAMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
#endif
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const std::vector<std::string> request = {"TABLE FILE SALES", "PRINT UNITS BY REGION", "ON TABLE HOLD AS KEPT",
                                              "END"};
    const fs::path held = engine.directory() / "KEPT.FTM";
    int failed = 0;
    bool ran = false;
    // Address space in steps of 1 MiB, up to the first limit the run succeeds in.
    for (long limit = 8 * 1024; limit <= 512 * 1024 && !ran; limit += 1024) {
        std::ofstream(held, std::ios::binary) << "OLD\n";
        const Outcome o = engine.run(request, {}, limit);
        ASSERT_TRUE(o.exited) << "ended by a signal under " << limit << " KiB:\n" << o.output;
        if (o.status == 0) {
            ran = true;
            break;
        }
        ++failed;
        EXPECT_FALSE(o.output.empty()) << "no message under " << limit << " KiB";
        EXPECT_EQ(slurp(held), "OLD\n") << "the HOLD file changed under " << limit << " KiB";
    }
    EXPECT_TRUE(ran) << "the request never ran";
    EXPECT_GT(failed, 0) << "no limit was low enough to fail";
}

}  // namespace
