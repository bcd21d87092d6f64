// The sample procedures run through the engine program zavize: their commands run without a
// message, and each TABLE request is read as far as the engine goes without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The refusal of a request phase this engine does not have yet.
constexpr std::string_view kPhaseNotAvailable = "(ZOL9001) REQUEST PHASE NOT AVAILABLE IN THIS ENGINE: ";

// The phases that the request driver runs once the request is parsed. A stop at another one
// (the HOLD options, a style sheet) means the request was not read to its end.
constexpr std::string_view kPhasesAfterTheParse[] = {"FORSET", "SETSRT", "GOSORT", "DMINIT", "TABPRT", "TABACT"};

// The message is the stop of a request that was read whole, at a phase not there yet.
bool stopsAfterTheParse(const std::string& message)
{
    if (!message.starts_with(kPhaseNotAvailable)) return false;
    const std::string_view phase = std::string_view(message).substr(kPhaseNotAvailable.size());
    return std::find(std::begin(kPhasesAfterTheParse), std::end(kPhasesAfterTheParse), phase) !=
           std::end(kPhasesAfterTheParse);
}

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string firstWord(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    return word;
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
                if (request.lines.size() > 1 && (word == "END" || word == "RUN")) break;
            }
            parts.push_back(std::move(request));
            continue;
        }
        if (parts.empty() || parts.back().table) parts.push_back({false, {}});
        parts.back().lines.push_back(lines[i]);
    }
    return parts;
}

struct Outcome {
    bool exited = false;  // ended by exit, not by a signal
    int status = -1;
    std::vector<std::string> messages;  // the engine's message lines, in order, from either stream
};

// The lines of the output that are engine messages: " (ZOLnnn) text" from the run time, and
// "(ZOLnnn) text" from the procedure runner.
std::vector<std::string> messagesOf(const std::string& output)
{
    std::vector<std::string> messages;
    for (const std::string& line : linesOf(output)) {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, 4, "(ZOL") == 0) messages.push_back(line.substr(start));
    }
    return messages;
}

class SampleProceduresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = fs::path(ZOLVA_BINDIR) / "zavize";
        if (!fs::exists(program_)) GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
        root_ = fs::temp_directory_path() / ("zolva-samples-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        for (const auto& entry : fs::directory_iterator(ZOLVA_EXAMPLES))
            if (entry.path().extension() == ".ZEX") procedures_.push_back(entry.path());
        std::sort(procedures_.begin(), procedures_.end());
    }
    void TearDown() override
    {
        if (!root_.empty()) fs::remove_all(root_);
    }

    // Runs the lines as a procedure in a directory of its own, the masters found along ZOLPATH.
    Outcome run(const std::vector<std::string>& lines)
    {
        {
            std::ofstream out(root_ / "P.ZEX", std::ios::binary);
            for (const std::string& line : lines) out << line << "\n";
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (root_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both streams into one file, so that the messages keep their order.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "ZOLPATH=", 8) != 0) environment.emplace_back(*variable);
        environment.push_back(std::string("ZOLPATH=") + ZOLVA_EXAMPLES);
        std::vector<char*> envp;
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string programPath = program_.string();
        std::string procedure = "P.ZEX";
        char* argv[] = {programPath.data(), procedure.data(), nullptr};
        pid_t pid = 0;
        Outcome outcome;
        const int started = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) return outcome;
        int status = 0;
        ::waitpid(pid, &status, 0);
        outcome.exited = WIFEXITED(status);
        outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.messages = messagesOf(slurp(root_ / "out"));
        return outcome;
    }

    fs::path program_;
    fs::path root_;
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
        EXPECT_EQ(outcome.messages, std::vector<std::string>{});
    }
}

// Each request runs after the commands that come before it in its procedure. It runs
// without a message, or is read to its end and then stops at a phase this engine does not
// have yet; any other message is a fault of the request.
TEST_F(SampleProceduresTest, EveryRequestGetsAsFarAsTheEngineGoes)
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
            const Outcome outcome = run(lines);
            ASSERT_TRUE(outcome.exited) << "zavize did not end by itself";
            if (outcome.messages.empty()) {
                EXPECT_EQ(outcome.status, 0);
                continue;
            }
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.messages.size(), 1u) << outcome.messages.back();
            EXPECT_TRUE(stopsAfterTheParse(outcome.messages.front())) << outcome.messages.front();
        }
    }
}

// The whole procedure, its DEFINE FILE blocks and their CLEAR among the requests: nothing but
// the stop of each request after its parse.
TEST_F(SampleProceduresTest, EachProcedureRunsWhole)
{
    ASSERT_FALSE(procedures_.empty());
    for (const fs::path& path : procedures_) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<std::string> lines = linesOf(slurp(path));
        const auto parts = partsOf(lines);
        const auto requests = static_cast<size_t>(
            std::count_if(parts.begin(), parts.end(), [](const Part& part) { return part.table; }));
        const Outcome outcome = run(lines);
        ASSERT_TRUE(outcome.exited) << "zavize did not end by itself";
        if (outcome.messages.empty()) {
            EXPECT_EQ(outcome.status, 0);
            continue;
        }
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.messages.size(), requests);
        for (const std::string& message : outcome.messages) EXPECT_TRUE(stopsAfterTheParse(message)) << message;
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
            if (part.table && ++request == c.request) lines = part.lines;
        ASSERT_FALSE(lines.empty());
        const Outcome outcome = run(lines);
        ASSERT_TRUE(outcome.exited) << "zavize did not end by itself";
        EXPECT_EQ(outcome.status, 1);
        ASSERT_FALSE(outcome.messages.empty());
        EXPECT_TRUE(outcome.messages.front().starts_with("(ZOL003) FIELDNAME IS NOT RECOGNIZED")) <<
            outcome.messages.front();
    }
}

}  // namespace
