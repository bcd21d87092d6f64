// A styled PostScript report is written page by page: its memory does not grow with its rows.
// 300,000 rows run within the address space of a 1,000-row report and less than their
// document's size more.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <fstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

// A file of rows records, a key of three values and a number each; its master and a style sheet
// with a font and a colour on a condition.
void writeRows(const fs::path& directory, int rows)
{
    std::ofstream data(directory / "ROWS.FTM", std::ios::binary);
    std::string line = "A00000\n";
    for (int i = 0; i < rows; ++i) {
        line[0] = "ABC"[i % 3];
        int v = (i * 7919) % 100000;
        for (int d = 5; d >= 1; --d, v /= 10)
            line[static_cast<size_t>(d)] = static_cast<char>('0' + v % 10);
        data << line;
    }
    std::ofstream(directory / "ROWS.MAS", std::ios::binary) << "FILENAME=ROWS, SUFFIX=FIX, $\n"
                                                               "SEGNAME=ROWS, SEGTYPE=S0, $\n"
                                                               "FIELDNAME=K, ALIAS=K, USAGE=A1, ACTUAL=A1, $\n"
                                                               "FIELDNAME=V, ALIAS=V, USAGE=I5, ACTUAL=A5, $\n";
    std::ofstream(directory / "ROWS.STY", std::ios::binary) << "TYPE=REPORT, FONT=HELVETICA, SIZE=9, $\n"
                                                               "TYPE=DATA, COLUMN=V, WHEN=V GT 50000, COLOR=RED, $\n";
}

const std::vector<std::string> kRequest = {"SET PRINT = OFFLINE", "SET STYLESHEET = ROWS", "TABLE FILE ROWS",
                                           "PRINT V BY K", "END"};

// The document ends whole: its trailer, with the page count, and the end mark.
bool whole(const fs::path& document, int& pages)
{
    std::ifstream in(document, std::ios::binary);
    std::string line, last;
    int counted = 0;
    pages = -1;
    while (std::getline(in, line)) {
        if (line.starts_with("%%Page: "))
            ++counted;
        else if (line.starts_with("%%Pages: ") && line != "%%Pages: (atend)")
            pages = std::stoi(line.substr(9));
        last = line;
    }
    return last == "%%EOF" && pages == counted && pages > 0;
}

TEST(StyledMemoryTest, ThreeHundredThousandRowsRunInTheSpaceOfAThousand)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
#endif
    EngineRun engine;
    if (!engine.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const fs::path document = engine.directory() / "OFFLINE.FTM";
    // The least address space (in steps of 2 MiB) a 1,000-row report runs in.
    writeRows(engine.directory(), 1000);
    int pages = 0;
    long low = 16 * 1024, high = 1024 * 1024;
    Outcome small = engine.run(kRequest, {}, high);
    ASSERT_EQ(small.status, 0) << small.output;
    ASSERT_TRUE(whole(document, pages)) << small.output;
    while (high - low > 2048) {
        const long middle = (low + high) / 2;
        fs::remove(document);
        const Outcome o = engine.run(kRequest, {}, middle);
        (o.exited && o.status == 0 && whole(document, pages) ? high : low) = middle;
    }
    // The 300,000 rows make a document of more than 10 MiB, some 5,700 pages; 8 MiB more than
    // the small report is less than the document itself.
    writeRows(engine.directory(), 300000);
    fs::remove(document);
    const Outcome big = engine.run(kRequest, {}, high + 8 * 1024);
    EXPECT_TRUE(big.exited);
    EXPECT_EQ(big.status, 0) << big.output;
    EXPECT_TRUE(big.messages.empty()) << big.output;
    EXPECT_TRUE(whole(document, pages)) << "the document is cut short";
    EXPECT_GT(pages, 5000);
    EXPECT_GT(fs::file_size(document), uintmax_t{10} << 20);
}

}  // namespace
