// Drives an extract writer as the HOLD output pass does: a real request over the sample files is
// parsed, retrieved and sorted, the HOLD format and name are set, and the writer is called once
// per row that SORTT delivers (phase 0) and once at the end (phase -1). The extract lands in a
// scratch directory of the test; the readers run there as child programs without a shell.
#pragma once

#include <optional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/output/hold/extract_writers.h"
#include "engine/output/output_passes.h"
#include "platform/engine/work_file.h"
#include "tests/engine/table/request_fixture.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();
extern "C" void FORSET();

namespace zolva::engine::testing {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error, in the order written
};

// Runs a program by its argument vector in a directory; nothing goes through a shell.
inline ProgramRun runProgram(const std::vector<std::string>& arguments, const fs::path& directory)
{
    ProgramRun run;
    const fs::path out = directory / ".program-output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(out);
    return run;
}

// Whether a program is on the PATH.
inline bool haveProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

inline std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HeldExtractTest : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        output::resetOutputPasses();
        previous_ = fs::current_path();
        scratch_.emplace("held-extract");
        directory_ = scratch_->path();
        fs::current_path(directory_);
    }
    void TearDown() override
    {
        fs::current_path(previous_);
        RequestFixture::TearDown();
    }

    // Parses, retrieves and sorts "TABLE FILE SALES", the lines, "END", held in the format of
    // the code (as the HOLD options leave it in HOLDBLK); false with the terminal's text as the
    // failure when a phase refused the request.
    ::testing::AssertionResult prepareRequest(std::vector<std::string> lines, int16_t formatCode,
                                              const std::string& file = "SALES")
    {
        lines.insert(lines.begin(), "TABLE FILE " + file);
        lines.emplace_back("END");
        endRequestWorkFile();
        prepare(std::move(lines));
        // The order of the request driver: the format set-up before the sort, or after it when
        // the request has ACROSS levels.
        REQCTL();
        engineBlock<HOLDBLK>().setHoldFormatCode(formatCode);
        const bool across = engineBlock<ACRBLK>().acrossLevels() > 0;
        if (error() == 0 && !across)
            FORSET();
        if (error() == 0)
            SETSRT();
        if (error() == 0)
            GOSORT();
        if (error() == 0 && across)
            FORSET();
        if (error() != 0)
            return ::testing::AssertionFailure() << terminalText();
        return ::testing::AssertionSuccess();
    }

    struct Driven {
        int32_t status = 0;  // the first nonzero status a writer left, else 0
        int32_t rows = 0;    // rows handed to the writer
    };

    // Holds the prepared request with the writer under the HOLD name:  the line loop of the HOLD pass and its trailer call.
    Driven hold(output::ExtractWriter writer, const std::string& name = "HELD")
    {
        engineBlock<HLDNAM>().setHoldName(name);
        Driven driven;
        int32_t context = 0, status = 0, phase = 0;
        const auto pag = engineBlock<PAGCNT>();
        for (;;) {
            output::SORTT();
            if (pag.headingLevel() == 0)
                break;
            status = 0;
            phase = 0;
            writer(context, status, phase);
            ++driven.rows;
            if (status != 0) {
                driven.status = status;
                return driven;
            }
            if (pag.footingLevel() == 0)
                break;
        }
        status = 0;
        phase = -1;
        writer(context, status, phase);
        driven.status = status;
        return driven;
    }

    const fs::path& directory() const { return directory_; }

private:
    std::optional<zolva::test::ScratchDir> scratch_;
    fs::path previous_, directory_;
};

}  // namespace zolva::engine::testing
