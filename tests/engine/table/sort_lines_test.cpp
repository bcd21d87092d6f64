// Printed lines of a sorted report through the engine program: 70,000 records in a shuffled
// order, many of them equal in their keys, sorted through several loads and the work file, come
// out in key order with records of equal keys in file order, for alpha, integer, packed and date
// keys, ascending and descending, on one level and on several.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

constexpr int kRecords = 70000;

struct Line {
    int sequence = 0;  // the record's number in the file, from 1
    std::string name;  // A3
    int number = 0;    // I5
    int cents = 0;     // P7.2, in hundredths
    int day = 0;       // I8YYMD, as yyyymmdd
};

std::vector<Line> makeLines()
{
    static const char* const names[] = {"ANT", "BEE", "COW", "DOG", "EEL", "FOX", "GNU", "HEN", "   "};
    std::vector<Line> lines;
    uint32_t r = 12345;
    for (int i = 1; i <= kRecords; ++i) {
        r = r * 1664525u + 1013904223u;
        Line l;
        l.sequence = i;
        l.name = names[(r >> 8) % 9];
        l.number = static_cast<int>((r >> 12) % 101) - 50;
        l.cents = static_cast<int>((r >> 4) % 61) * 25 - 750;
        l.day = 20260101 + static_cast<int>((r >> 20) % 28) + 100 * static_cast<int>((r >> 16) % 3);
        lines.push_back(l);
    }
    return lines;
}

void writeFiles(const fs::path& dir, const std::vector<Line>& lines)
{
    std::ofstream(dir / "LINES.MAS") << "FILENAME=LINES, SUFFIX=FIX, $\n"
                                        "SEGNAME=LINES, SEGTYPE=S0, $\n"
                                        "FIELDNAME=SEQ, ALIAS=SEQ, USAGE=A7, ACTUAL=A7, $\n"
                                        "FIELDNAME=NAME, ALIAS=NAME, USAGE=A3, ACTUAL=A3, $\n"
                                        "FIELDNAME=NUM, ALIAS=NUM, USAGE=I5, ACTUAL=A5, $\n"
                                        "FIELDNAME=AMT, ALIAS=AMT, USAGE=P7.2, ACTUAL=A8, $\n"
                                        "FIELDNAME=DAY, ALIAS=DAY, USAGE=I8YYMD, ACTUAL=A8, $\n";
    std::ofstream data(dir / "LINES.FTM");
    char text[64];
    for (const Line& l : lines) {
        std::snprintf(text, sizeof text, "R%06d%s%5d%8.2f%08d\n", l.sequence, l.name.c_str(), l.number, l.cents / 100.0,
                      l.day);
        data << text;
    }
}

// The record numbers of the report's lines, in the order printed.
std::vector<int> printedSequence(const std::string& output)
{
    std::vector<int> sequence;
    for (const std::string& line : linesOf(output))
        for (const std::string& word : wordsOf(line))
            if (word.size() == 7 && word[0] == 'R' &&
                std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; }))
                sequence.push_back(std::stoi(word.substr(1)));
    return sequence;
}

TEST(SortLinesTest, PrintedLinesFollowTheirKeysWithEqualKeysInFileOrder)
{
    if (!EngineRun().available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    EngineRun engine;
    const std::vector<Line> lines = makeLines();
    writeFiles(engine.directory(), lines);

    // A key: negative, 0 or positive as a orders before, equal to or after b.
    using Compare = int (*)(const Line&, const Line&);
    const Compare byName = [](const Line& a, const Line& b) { return a.name.compare(b.name); };
    const Compare byNumber = [](const Line& a, const Line& b) { return (a.number > b.number) - (a.number < b.number); };
    const Compare byCents = [](const Line& a, const Line& b) { return (a.cents > b.cents) - (a.cents < b.cents); };
    const Compare byDay = [](const Line& a, const Line& b) { return (a.day > b.day) - (a.day < b.day); };
    struct Key {
        Compare compare;
        bool descending;
    };
    struct Case {
        const char* name;
        std::vector<std::string> by;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"alpha", {"BY NAME"}, {{byName, false}}},
        {"alpha, descending", {"BY HIGHEST NAME"}, {{byName, true}}},
        {"integer, then alpha", {"BY NUM", "BY NAME"}, {{byNumber, false}, {byName, false}}},
        {"packed", {"BY AMT"}, {{byCents, false}}},
        {"date, descending, then alpha", {"BY HIGHEST DAY", "BY NAME"}, {{byDay, true}, {byName, false}}},
        {"alpha, packed, integer",
         {"BY NAME", "BY AMT", "BY HIGHEST NUM"},
         {{byName, false}, {byCents, false}, {byNumber, true}}},
        {"date, integer, alpha", {"BY DAY", "BY NUM", "BY NAME"}, {{byDay, false}, {byNumber, false}, {byName, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> request = {"SET LINES = 66", "TABLE FILE LINES", "PRINT SEQ"};
        request.insert(request.end(), c.by.begin(), c.by.end());
        request.push_back("END");
        const Outcome outcome = engine.run(request);
        ASSERT_TRUE(outcome.exited);
        ASSERT_EQ(outcome.status, 0) << outcome.output.substr(0, 2000);
        EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
        // More records than one load holds: the lines went through strings of the work file.
        size_t strings = 0;
        for (size_t at = outcome.output.find("MERGE:"); at != std::string::npos;
             at = outcome.output.find("MERGE:", at + 1))
            ++strings;
        EXPECT_GE(strings, 2u) << outcome.output.substr(0, 2000);

        std::vector<Line> expected = lines;
        std::stable_sort(expected.begin(), expected.end(), [&](const Line& a, const Line& b) {
            for (const Key& k : c.keys)
                if (const int order = k.compare(a, b); order != 0)
                    return k.descending ? order > 0 : order < 0;
            return false;
        });
        std::vector<int> want;
        for (const Line& l : expected)
            want.push_back(l.sequence);
        const std::vector<int> got = printedSequence(outcome.output);
        ASSERT_EQ(got.size(), want.size());
        const auto differs = std::mismatch(got.begin(), got.end(), want.begin());
        EXPECT_TRUE(differs.first == got.end()) << "line " << (differs.first - got.begin()) << " is R" << *differs.first
                                                << ", R" << *differs.second << " expected";
    }
}

}  // namespace
