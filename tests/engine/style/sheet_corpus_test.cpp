// The fuzz harness's seed corpus (and every crash it found, kept beside the seeds) run through
// the same entry as the fuzzer: each input parses or fails cleanly and releases what it took.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/style/fuzz/sheet_fuzz_input.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

class SheetCorpusTest : public StyleTest {};

TEST_F(SheetCorpusTest, EverySeedAndKeptCrashParsesOrFailsCleanly)
{
    const std::filesystem::path corpus = std::filesystem::path(ZOLVA_FIXTURES) / "style" / "corpus";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        fuzz::runSheetInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(ssLiveBlocks(), liveAtStart_);
        ++inputs;
    }
    EXPECT_GE(inputs, 20);
}

}  // namespace
}  // namespace zolva::engine::style::testing
