// Runs the engine program zavize on procedure lines in a directory of its own, the sample
// masters found along ZOLPATH, and gives back its output and its message lines.
#pragma once

#include "tests/support/scratch_dir.h"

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

namespace zolva::examples {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The blank-separated words of a report line.
inline std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The lines of the output that are engine messages: " (ZOLnnn) text" from the run time, and
// "(ZOLnnn) text" from the procedure runner.
inline std::vector<std::string> messagesOf(const std::string& output)
{
    std::vector<std::string> messages;
    for (const std::string& line : linesOf(output)) {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, 4, "(ZOL") == 0)
            messages.push_back(line.substr(start));
    }
    return messages;
}

struct Outcome {
    bool exited = false;  // ended by exit, not by a signal
    int status = -1;
    std::string output;                 // both streams, in the order written
    std::vector<std::string> messages;  // the engine's message lines, in order, from either stream
};

// The parameters a sample procedure is run with in the tests (examples/README.md); none for most.
inline std::string sampleParameters(const fs::path& procedure)
{
    return procedure.filename() == "ONEREGION.ZEX" ? "REGION=SOUTH" : "";
}

// A scratch directory for one test, removed with it.
class EngineRun {
public:
    EngineRun() : program_(fs::path(ZOLVA_BINDIR) / "zavize"), root_(scratch_.path()) {}
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    bool available() const { return fs::exists(program_); }
    const fs::path& directory() const { return root_; }

    // Runs the lines as the procedure P.ZEX; with parameters, through "EX P parameters"; with a
    // memory limit, under that limit of address space (KiB, the shell's ulimit -v).
    Outcome run(const std::vector<std::string>& lines, const std::string& parameters = {},
                long memoryLimitKib = 0) const
    {
        {
            std::ofstream out(root_ / "P.ZEX", std::ios::binary);
            for (const std::string& line : lines)
                out << line << "\n";
        }
        if (!parameters.empty())
            std::ofstream(root_ / "CALL.ZEX", std::ios::binary) << "EX P " << parameters << "\n";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (root_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both streams into one file, so that the messages keep their order.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "ZOLPATH=", 8) != 0)
                environment.emplace_back(*variable);
        environment.push_back(std::string("ZOLPATH=") + ZOLVA_EXAMPLES);
        std::vector<char*> envp;
        for (auto& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string programPath = program_.string();
        std::string procedure = parameters.empty() ? "P.ZEX" : "CALL.ZEX";
        std::string shell = "/bin/sh", dashC = "-c";
        std::string limited = "ulimit -v " + std::to_string(memoryLimitKib) + " && exec \"$0\" \"$1\"";
        char* direct[] = {programPath.data(), procedure.data(), nullptr};
        char* throughShell[] = {shell.data(),       dashC.data(),     limited.data(),
                                programPath.data(), procedure.data(), nullptr};
        char** argv = memoryLimitKib > 0 ? throughShell : direct;
        const std::string spawned = memoryLimitKib > 0 ? shell : programPath;
        pid_t pid = 0;
        Outcome outcome;
        const int started = posix_spawn(&pid, spawned.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0)
            return outcome;
        int status = 0;
        ::waitpid(pid, &status, 0);
        outcome.exited = WIFEXITED(status);
        outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.output = slurp(root_ / "out");
        outcome.messages = messagesOf(outcome.output);
        return outcome;
    }

private:
    fs::path program_;
    zolva::test::ScratchDir scratch_{"zolva-run"};
    fs::path root_;
};

}  // namespace zolva::examples
