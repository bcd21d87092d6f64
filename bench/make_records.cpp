// Writes the benchmark's data file: n fixed-format sales lines of 45 characters and a line end
// (region, city, product, quarter, units, amount), from a fixed seed so every run is the same.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_records <count> <file>\n");
        return 2;
    }
    // atoll gives 0 for text that is no number, so such an argument ends in the same message as a
    // count of 0.
    const long long count = std::atoll(argv[1]);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (count <= 0 || !out) {
        std::fprintf(stderr, "make_records: bad count or cannot write %s\n", argv[2]);
        return 1;
    }
    static const char* regions[] = {"EAST ", "WEST ", "NORTH", "SOUTH"};
    static const char* cities[] = {"ALDER BAY   ", "BRANT FORD  ", "CALDER VALE ", "DUNMORE     ",
                                   "ELM CROSS   ", "FENWICK     ", "GARTH       ", "HOLLIS PARK ",
                                   "IVY MOUNT   ", "JARROW      ", "KESTON      ", "LINDEN      "};
    static const char* products[] = {"PAPER1", "PAPER2", "PENS01", "INK001", "STAPLE", "FOLDER", "DESK01", "CHAIR1"};
    std::mt19937_64 random(19950101);
    std::vector<char> buffer;
    buffer.reserve(1 << 20);
    char line[64];
    for (long long i = 0; i < count; ++i) {
        // One draw supplies each field of a line through shifts and remainders, so changing a
        // shift or divisor changes the data of every run.
        const auto r = random();
        const unsigned units = 1 + static_cast<unsigned>((r >> 8) % 999);
        const unsigned cents = 100 + static_cast<unsigned>((r >> 24) % 9900);
        // Held in cents to keep the sum exact; the largest is 999 * 9999 = 9989001, printed as
        // 99890.01.
        const unsigned long long amount = static_cast<unsigned long long>(units) * cents;
        // The widths must add up to the record: 5 + 12 + 6 + 2 + 7 + 13 = 45, then the line end.
        std::snprintf(line, sizeof line, "%s%s%s%02u%7u%10llu.%02llu\n", regions[r % 4], cities[(r >> 2) % 12],
                      products[(r >> 6) % 8], 1 + static_cast<unsigned>((r >> 40) % 4), units, amount / 100,
                      amount % 100);
        // 46 takes the line end and leaves out the terminating null.
        buffer.insert(buffer.end(), line, line + 46);
        // Flushes after 22,794 lines (1,048,524 bytes), still within the reserved 1,048,576, so
        // the buffer does not grow.
        if (buffer.size() > (1u << 20) - 64) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
