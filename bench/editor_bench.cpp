// The editor benchmark: opens a large procedure file in the document store, changes one line in
// the middle and saves it, timing each step against cp of the same file and noting peak memory.
//
//   editor_bench [file] [megabytes]
//
// Without a file it generates one of the given size (200 MB by default) in a directory of its
// own under TMPDIR (or /tmp), and removes that directory at the end.
#include "editor/document_store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

using zolva::editor::TWpFile;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Procedure-like lines of 20 to 100 characters, CR LF ended, with a final end mark.
void generate(const std::string& path, long long bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::string line;
    long long written = 0;
    for (long long n = 0; written < bytes; ++n) {
        line = "-* line " + std::to_string(n) + " TABLE FILE SALES SUM UNITS BY REGION ";
        line.resize(20 + static_cast<std::size_t>(n * 37 % 81), 'x');
        line += "\r\n";
        out << line;
        written += static_cast<long long>(line.size());
    }
    out << '\x1A';
}

}  // namespace

int main(int argc, char** argv)
{
    const long long megabytes = argc > 2 ? std::atoll(argv[2]) : 200;
    const char* tmp = std::getenv("TMPDIR");
    std::string directory = std::string(tmp != nullptr ? tmp : "/tmp") + "/editor_bench.XXXXXX";
    if (::mkdtemp(directory.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string source = directory + "/BENCH.ZEX";
    if (argc > 1 && argv[1][0] != '\0') {
        std::filesystem::copy_file(argv[1], source);
    } else {
        generate(source, megabytes * 1000 * 1000);
    }
    const auto fileBytes = static_cast<long long>(std::filesystem::file_size(source));
    std::printf("file: %lld bytes\n", fileBytes);
    const long baseKiB = peakKiB();

    // cp of the same file, on paths made here. Each timed step starts with no dirty pages
    // waiting to be written, so that one step's writes do not slow the next one down.
    const std::string copy = directory + "/COPY.ZEX";
    ::sync();
    auto start = Clock::now();
    const std::string command = "cp '" + source + "' '" + copy + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cp failed\n");
        return 1;
    }
    const double cpSeconds = secondsSince(start);
    ::sync();
    start = Clock::now();
    const std::string synced = "cp '" + source + "' '" + copy + "2' && sync '" + copy + "2'";
    if (std::system(synced.c_str()) != 0) {
        std::fprintf(stderr, "cp failed\n");
        return 1;
    }
    const double cpSyncSeconds = secondsSince(start);
    std::filesystem::remove(copy);
    std::filesystem::remove(copy + "2");
    ::sync();

    double openSeconds = 0;
    double changeSeconds = 0;
    double saveSeconds = 0;
    {
        TWpFile document;
        start = Clock::now();
        if (!document.Load(source, false)) {
            std::fprintf(stderr, "cannot open %s\n", source.c_str());
            return 1;
        }
        openSeconds = secondsSince(start);
        const long afterOpenKiB = peakKiB();

        start = Clock::now();
        const std::int32_t middle = document.GetLineCount() / 2;
        std::string changed = *document.GoToLine(middle);
        changed.insert(0, "-* changed ");
        document.ReplaceLine(middle, changed);
        changeSeconds = secondsSince(start);

        ::sync();
        start = Clock::now();
        if (!document.Save()) {
            std::fprintf(stderr, "save failed: %s\n", document.lastError().c_str());
            return 1;
        }
        saveSeconds = secondsSince(start);
        std::printf("lines: %d, chunks: %d, chunks in memory after save: %d\n", document.GetLineCount(),
                    document.chunkCount(), document.chunksInMemory());
        std::printf("peak memory before open: %.1f MiB, after open: %.1f MiB\n", baseKiB / 1024.0,
                    afterOpenKiB / 1024.0);
    }
    const long peak = peakKiB();
    std::printf("open:        %8.3f s\n", openSeconds);
    std::printf("change line: %8.6f s\n", changeSeconds);
    std::printf("save:        %8.3f s (written to a new file, synced, renamed; old file kept as .BAK)\n", saveSeconds);
    std::printf("cp:          %8.3f s\n", cpSeconds);
    std::printf("cp + sync:   %8.3f s\n", cpSyncSeconds);
    std::printf("open + save: x%.2f cp, x%.2f cp + sync\n", (openSeconds + saveSeconds) / cpSeconds,
                (openSeconds + saveSeconds) / cpSyncSeconds);
    std::printf("peak memory: %.1f MiB (%.1f %% of the file)\n", peak / 1024.0,
                100.0 * peak * 1024.0 / static_cast<double>(fileBytes));
    std::filesystem::remove_all(directory);
    return 0;
}
