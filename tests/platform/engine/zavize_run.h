// Runs the engine program zavize on a procedure in a folder, with ZOLPATH set to that folder:
// its exit status and what it wrote on its standard output and error, in order.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zolva::test {

struct ZavizeRun {
    int status = -2;
    std::string output;
};

inline std::filesystem::path zavizeProgram()
{
    return std::filesystem::path(ZOLVA_BINDIR) / "zavize";
}

inline ZavizeRun runZavize(const std::filesystem::path& folder, const std::string& procedure)
{
    const std::filesystem::path file = folder / "RUN.ZEX";
    const std::filesystem::path out = folder / "run.out";
    std::ofstream(file, std::ios::binary) << procedure;
    const std::string program = zavizeProgram().string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::chdir(folder.c_str()) != 0 ||
            ::setenv("ZOLPATH", folder.c_str(), 1) != 0)
            ::_exit(120);
        ::execl(program.c_str(), program.c_str(), "RUN.ZEX", static_cast<char*>(nullptr));
        ::_exit(122);
    }
    ZavizeRun run;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(file, ignored);
    return run;
}

// The text with every run of blanks made one blank, so that report columns compare as words.
inline std::string squeezeBlanks(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n'))
            continue;
        if (c == '\n' && !out.empty() && out.back() == ' ')
            out.pop_back();
        out += c;
    }
    return out;
}

}  // namespace zolva::test
