// The sample procedures run through the engine program zavize: their commands run without a
// message, and each TABLE request runs to its report.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::examples;

namespace {

std::string firstWord(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    return word;
}

// The messages but the notice between the passes of a multi-pass request, which is no fault.
std::vector<std::string> faultsOf(const std::vector<std::string>& messages)
{
    std::vector<std::string> faults;
    for (const std::string& m : messages)
        if (m != "(ZOL10225) THE NEXT PASS OF THE REQUEST FOLLOWS")
            faults.push_back(m);
    return faults;
}

// A procedure cut into its TABLE requests (from TABLE to END or RUN) and the other lines.
struct Part {
    bool table = false;
    std::vector<std::string> lines;
};

std::vector<Part> partsOf(const std::vector<std::string>& lines)
{
    std::vector<Part> parts;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (firstWord(lines[i]) == "TABLE") {
            Part request{true, {}};
            for (; i < lines.size(); ++i) {
                request.lines.push_back(lines[i]);
                const std::string word = firstWord(lines[i]);
                if (request.lines.size() > 1 && (word == "END" || word == "RUN"))
                    break;
            }
            parts.push_back(std::move(request));
            continue;
        }
        if (parts.empty() || parts.back().table)
            parts.push_back({false, {}});
        parts.back().lines.push_back(lines[i]);
    }
    return parts;
}

class SampleProceduresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        for (const auto& entry : fs::directory_iterator(ZOLVA_EXAMPLES))
            if (entry.path().extension() == ".ZEX")
                procedures_.push_back(entry.path());
        std::sort(procedures_.begin(), procedures_.end());
    }
    Outcome run(const std::vector<std::string>& lines, const std::string& parameters = {}) const
    {
        return engine_.run(lines, parameters);
    }

    EngineRun engine_;
    std::vector<fs::path> procedures_;
};

TEST_F(SampleProceduresTest, CommandsOtherThanTheRequestsRunWithoutAMessage)
{
    ASSERT_FALSE(procedures_.empty());
    for (const fs::path& path : procedures_) {
        SCOPED_TRACE(path.filename().string());
        std::vector<std::string> commands;
        size_t requests = 0;
        for (const Part& part : partsOf(linesOf(slurp(path)))) {
            if (part.table)
                ++requests;
            else
                commands.insert(commands.end(), part.lines.begin(), part.lines.end());
        }
        EXPECT_GT(requests, 0u) << "a sample procedure without a TABLE request";
        const Outcome outcome = run(commands);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(faultsOf(outcome.messages), std::vector<std::string>{});
    }
}

// Each request runs after the commands that come before it in its procedure, to its report,
// without a message.
TEST_F(SampleProceduresTest, EveryRequestRunsToItsReport)
{
    ASSERT_FALSE(procedures_.empty());
    for (const fs::path& path : procedures_) {
        std::vector<std::string> before;
        int request = 0;
        for (const Part& part : partsOf(linesOf(slurp(path)))) {
            if (!part.table) {
                before.insert(before.end(), part.lines.begin(), part.lines.end());
                continue;
            }
            ++request;
            SCOPED_TRACE(path.filename().string() + " request " + std::to_string(request) + ": " + part.lines.front());
            std::vector<std::string> lines = before;
            lines.insert(lines.end(), part.lines.begin(), part.lines.end());
            const Outcome outcome = run(lines, sampleParameters(path));
            ASSERT_TRUE(outcome.exited) << "zavize did not end by itself";
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(faultsOf(outcome.messages), std::vector<std::string>{});
            EXPECT_NE(outcome.output.find("RECORDS="), std::string::npos) << outcome.output;
        }
    }
}

// The whole procedure, its DEFINE FILE blocks and their CLEAR among the requests.
TEST_F(SampleProceduresTest, EachProcedureRunsWhole)
{
    ASSERT_FALSE(procedures_.empty());
    for (const fs::path& path : procedures_) {
        SCOPED_TRACE(path.filename().string());
        const Outcome outcome = run(linesOf(slurp(path)), sampleParameters(path));
        ASSERT_TRUE(outcome.exited) << "zavize did not end by itself";
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(faultsOf(outcome.messages), std::vector<std::string>{});
    }
}

// The requests that name DEFINE FILE fields need the blocks before them: without those they
// are refused in their parse, so the runs above show that the blocks' fields reached them.
TEST_F(SampleProceduresTest, RequestsNeedTheirDefineFileBlocks)
{
    struct Case {
        const char* procedure;
        int request;  // from 1
    };
    const Case cases[] = {{"NETSALES.ZEX", 1}, {"PAYROLL.ZEX", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        int request = 0;
        std::vector<std::string> lines;
        for (const Part& part : partsOf(linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / c.procedure))))
            if (part.table && ++request == c.request)
                lines = part.lines;
        ASSERT_FALSE(lines.empty());
        const Outcome outcome = run(lines);
        ASSERT_TRUE(outcome.exited) << "zavize did not end by itself";
        EXPECT_EQ(outcome.status, 1);
        ASSERT_FALSE(outcome.messages.empty());
        EXPECT_TRUE(outcome.messages.front().starts_with("(ZOL003) FIELDNAME IS NOT RECOGNIZED"))
            << outcome.messages.front();
    }
}

}  // namespace
