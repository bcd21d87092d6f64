// The data browser's record routines on bench/BENCH.MAS's data: the first screen (60 records),
// the last page (the records from n - 60 on), every record paged through, and one saved update.
// Usage: browse_bench <folder with BENCH.MAS and BENCH.FTM> [first]
// With "first" only the first screen is read (for strace). Prints one "name seconds" line each,
// then the peak resident memory in KiB.
#include "platform/records/browse_blocks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kScreen = 60;
constexpr int kLength = 45;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Browse {
    BrowseFcb fcb{};
    BrowseRequest request{};
    int32_t rc = 0;

    bool read(int16_t code, int32_t skip = 0)
    {
        request.put32(BrowseRequest::kSegment, 1);
        request.put32(BrowseRequest::kSkip, skip);
        QMFINT(&rc, code, &request, &fcb);
        return rc == 0 && request.get32(BrowseRequest::kEnd) == 0;
    }
    // Records from n on, at most count of them, copied as the grid would; answers how many.
    long page(int32_t n, long count)
    {
        char record[kLength];
        if (!read(browseblock::kPositionFirst) || !read(browseblock::kReadNext, n))
            return 0;
        long got = 0;
        do {
            QMFGETREC(&fcb, 0, record, kLength);
            ++got;
        } while (got < count && read(browseblock::kReadNext));
        return got;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || ::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: browse_bench <folder> [first]\n");
        return 2;
    }
    ::setenv("ZOLPATH", ".", 1);
    const bool firstOnly = argc > 2 && std::strcmp(argv[2], "first") == 0;
    Browse browse;
    std::memset(browse.fcb.bytes.data(), ' ', 88);
    std::memcpy(browse.fcb.bytes.data(), "BENCH   ", 8);
    std::memcpy(browse.fcb.bytes.data() + BrowseFcb::kNameAgain, "BENCH   ", 8);

    double start = now();
    QMFOPN(&browse.rc, &browse.fcb, 0);
    if (browse.rc != 0) {
        std::fprintf(stderr, "browse_bench: %s\n", QMFMESSAGE(&browse.fcb));
        return 1;
    }
    if (browse.page(0, kScreen) != kScreen)
        return 1;
    std::printf("first_screen %.6f\n", now() - start);
    if (!firstOnly) {
        // The last page: the whole file is passed once to find its end (Ctrl+End), then the page.
        start = now();
        long total = 0;
        browse.read(browseblock::kPositionFirst);
        while (browse.read(browseblock::kReadNext, 1 << 30)) {
        }
        int32_t complete = 0;
        total = QMFCOUNT(&browse.fcb, 0, &complete);
        const long last = browse.page(static_cast<int32_t>(total - kScreen), kScreen);
        std::printf("last_page %.6f\n", now() - start);
        if (last != kScreen || !complete)
            return 1;
        start = now();
        const long all = browse.page(0, total);
        std::printf("page_all %.6f\n", now() - start);
        if (all != total)
            return 1;
        // One record changed and saved.
        browse.page(static_cast<int32_t>(total / 2), 1);
        char record[kLength];
        QMFGETREC(&browse.fcb, 0, record, kLength);
        std::memcpy(record + 25, "0000001", 7);
        QMFPUTREC(&browse.fcb, 0, record, kLength);
        browse.request.bytes.fill(0);
        browse.request.put32(BrowseRequest::kSetSize, 1);
        browse.request.setBit(BrowseRequest::kFieldSets, 5);  // UNITS
        start = now();
        browse.request.put32(BrowseRequest::kSegment, 1);
        QMFINT(&browse.rc, browseblock::kUpdate, &browse.request, &browse.fcb);
        std::printf("update %.6f\n", now() - start);
        if (browse.rc != 0) {
            std::fprintf(stderr, "browse_bench: %s\n", QMFMESSAGE(&browse.fcb));
            return 1;
        }
        std::printf("records %ld\n", total);
    }
    QMFCLO(&browse.rc, &browse.fcb);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_kib %ld\n", usage.ru_maxrss);
    return 0;
}
