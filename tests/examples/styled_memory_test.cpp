// A styled PostScript report is written as it is made: a report of 300,000 rows comes out
// whole in an address space far smaller than the document.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

// Generates a fixed-width data file with its description and a conditional style sheet, then
// prints it offline with an address space limit handed to the engine run. The document is read
// back line by line, so the test does not hold it whole either. Page comments are counted on the
// way and compared with the trailer, and the last line must be the end mark, which a document cut
// short would lack.
TEST(StyledMemoryTest, ALargeStyledReportIsWrittenInBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    EngineRun engine;
    const fs::path dir = engine.directory();
    std::ofstream(dir / "ROWS.MAS") << "FILENAME=ROWS, SUFFIX=FIX, $\n"
                                       "SEGNAME=ROWS, SEGTYPE=S0, $\n"
                                       "FIELDNAME=REGION, ALIAS=R, USAGE=A5, ACTUAL=A5, $\n"
                                       "FIELDNAME=CITY, ALIAS=C, USAGE=A12, ACTUAL=A12, $\n"
                                       "FIELDNAME=UNITS, ALIAS=U, USAGE=I7, ACTUAL=A7, $\n";
    std::ofstream(dir / "ROWS.STY") << "TYPE=REPORT, FONT=HELVETICA, SIZE=9, $\n"
                                       "TYPE=DATA, COLUMN=UNITS, WHEN=UNITS GT 500, COLOR=RED, $\n";
    constexpr int kRows = 300000;
    {
        const char* regions[] = {"EAST ", "NORTH", "SOUTH", "WEST "};
        std::ofstream data(dir / "ROWS.FTM", std::ios::binary);
        char line[32];
        for (int i = 0; i < kRows; ++i) {
            // Each record is 5 + 12 + 7 = 24 characters and a newline, matching the ACTUAL lengths
            // above and fitting the 32-byte buffer. The factor 7919 shares no divisor with 1000,
            // so the cities come out of order and the engine has to sort: rows 1 and 2 get 919 and
            // 838.
            std::snprintf(line, sizeof line, "%sCITY%08d%7d\n", regions[i % 4], (i % 1000) * 7919 % 1000, i % 1000);
            data << line;
        }
    }
    // The document is some 7 MB; held whole with its lines it took more than 120 MiB.
    const Outcome outcome = engine.run(
        {"SET PRINT = OFFLINE", "SET STYLESHEET = ROWS", "TABLE FILE ROWS", "PRINT UNITS BY REGION BY CITY", "END"}, {},
        120 * 1024);
    ASSERT_TRUE(outcome.exited) << outcome.output;
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(outcome.messages.empty()) << outcome.output;
    std::ifstream document(dir / "OFFLINE.FTM");
    ASSERT_TRUE(document) << "no document was written";
    std::string line, last;
    // The -1 can never equal a page count, so a document without a trailer count fails the
    // comparison below.
    int pages = 0, counted = -1;
    long lines = 0;
    while (std::getline(document, line)) {
        ++lines;
        if (line.starts_with("%%Page: "))
            ++pages;
        // The header only says that the count comes at the end, and stoi would throw on that text.
        // The prefix is 9 characters long, hence substr(9).
        if (line.starts_with("%%Pages: ") && line != "%%Pages: (atend)")
            counted = std::stoi(line.substr(9));
        last = line;
    }
    EXPECT_GT(lines, kRows) << "every row is in the document";
    EXPECT_GT(pages, 1000);
    EXPECT_EQ(counted, pages) << "the trailer counts the pages";
    EXPECT_EQ(last, "%%EOF");
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "a temporary file stayed: " << entry.path();
}

}  // namespace
