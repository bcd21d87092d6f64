// The procedure target's seeds, and each crash it found (crash-<name>), run through the engine
// program: every one ends with a status, never by a signal.
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::examples;

namespace {

TEST(ProcedureCorpusTest, EveryProcedureEndsWithAStatus)
{
    const fs::path corpus = fs::path(ZOLVA_FIXTURES) / "engine" / "procedure_corpus";
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus))
        files.push_back(entry.path());
    ASSERT_FALSE(files.empty()) << corpus;
    for (const fs::path& file : files) {
        EngineRun run;
        if (!run.available())
            GTEST_SKIP() << "zavize is not built";
        const Outcome outcome = run.run(linesOf(slurp(file)));
        EXPECT_TRUE(outcome.exited) << file.filename() << "\n" << outcome.output;
        EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << file.filename() << "\n" << outcome.output;
    }
}

}  // namespace
