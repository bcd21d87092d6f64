// The sort benchmark's engine side: runs one TABLE request over BENCH.MAS through the request
// parser, the set-up and the sort of libzvtable (the print pass is not timed), or the same
// aggregate as a plain one-pass C++ hash over the fixed columns for comparison. It prints the
// records per second and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/work_pool.h"
#include "engine/entry_points.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"

namespace {

using namespace zolva::engine;

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The request of a benchmark kind: "sum" a few dozen groups, "print" every record by two keys.
std::vector<std::string> requestOf(const std::string& kind)
{
    if (kind == "sum")
        return {"TABLE FILE BENCH", "SUM UNITS AMOUNT", "BY REGION", "BY PRODUCT", "END"};
    return {"TABLE FILE BENCH", "PRINT UNITS AMOUNT", "BY REGION", "BY CITY", "END"};
}

int runEngine(const std::string& kind)
{
    std::vector<std::string> lines = requestOf(kind);
    engineBlock<FLDTAB>().setFileName("BENCH");
    engineBlock<OUTKND>().setOutputKind(OUTKND::kScreen);
    const size_t column = lines.front().size();
    setRequestText(std::move(lines), 0, column);
    const auto start = std::chrono::steady_clock::now();
    REQCTL();
    if (engineBlock<REQSTS>().errorByte() == 0)
        SETSRT();
    if (engineBlock<REQSTS>().errorByte() == 0)
        GOSORT();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (engineBlock<REQSTS>().errorByte() != 0) {
        std::fprintf(stderr, "sort_bench: the request failed (see the engine's messages above)\n");
        return 1;
    }
    const auto counts = engineBlock<RETCNT>();
    const double records = counts.recordsRetrieved();
    std::printf("engine %s: %.0f records, %d lines, %.3f s, %.0f records/s, peak %ld KiB\n", kind.c_str(), records,
                counts.reportLines(), seconds, records / seconds, peakKilobytes());
    return 0;
}

// The plain pass: sum of units and amount by region and product, read in 1 MiB pieces.
int runPlain(const char* path)
{
    std::FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::fprintf(stderr, "sort_bench: cannot read %s\n", path);
        return 1;
    }
    struct Sums {
        long long units = 0;
        double amount = 0;
    };
    std::unordered_map<std::string, Sums> groups;
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> buffer(1 << 20);
    std::string carry;
    long long records = 0;
    std::string key;
    auto take = [&](const char* line) {
        key.assign(line, 5);
        key.append(line + 17, 6);
        Sums& sums = groups[key];
        sums.units += std::strtoll(std::string(line + 25, 7).c_str(), nullptr, 10);
        sums.amount += std::strtod(std::string(line + 32, 13).c_str(), nullptr);
        ++records;
    };
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        size_t at = 0;
        if (!carry.empty()) {
            const size_t need = 46 - carry.size();
            carry.append(buffer.data(), std::min(need, got));
            at = std::min(need, got);
            if (carry.size() == 46) {
                take(carry.data());
                carry.clear();
            }
        }
        for (; at + 46 <= got; at += 46)
            take(buffer.data() + at);
        carry.append(buffer.data() + at, got - at);
    }
    std::fclose(in);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::map<std::string, Sums> sorted(groups.begin(), groups.end());
    std::printf("plain sum: %lld records, %zu groups, %.3f s, %.0f records/s, peak %ld KiB\n", records, sorted.size(),
                seconds, records / seconds, peakKilobytes());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: sort_bench sum|print   (ZOLPATH names the folder of BENCH.MAS"
                     " and BENCH.FTM)\n       sort_bench plain <BENCH.FTM>\n");
        return 2;
    }
    const std::string kind = argv[1];
    if (kind == "plain" && argc == 3)
        return runPlain(argv[2]);
    if (kind != "sum" && kind != "print")
        return 2;
    setTerminalDestination(TerminalKind::standardOutput);
    rtPoolReset();
    return runEngine(kind);
}
