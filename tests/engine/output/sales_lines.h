// The sample file SALES.FTM read by the tests themselves, without the engine, so that the
// reports' values can be checked against the data.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zolva::engine::testing {

inline std::string trimmedText(std::string s)
{
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string{} : s.substr(a, b - a + 1);
}

// One sale line, its fields at the columns SALES.MAS gives them; cents is the revenue
// (units x unit price, as the master's REVENUE), returns nullopt when blank (missing).
struct SaleLine {
    std::string region, store, city, product, category;
    int64_t units = 0;
    int64_t cents = 0;
    std::optional<int64_t> returns;
};

inline const std::vector<SaleLine>& salesLines()
{
    static const std::vector<SaleLine> all = [] {
        std::vector<SaleLine> v;
        std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
        for (std::string line; std::getline(in, line);) {
            if (line.size() < 52)
                continue;
            SaleLine s;
            s.region = trimmedText(line.substr(0, 5));
            s.store = trimmedText(line.substr(5, 4));
            s.city = trimmedText(line.substr(9, 12));
            s.product = line.substr(21, 3);
            s.category = trimmedText(line.substr(24, 8));
            s.units = std::stoll(line.substr(40, 5));
            s.cents = s.units * std::llround(100 * std::stod(line.substr(45, 7)));
            const std::string r = line.size() >= 55 ? trimmedText(line.substr(52, 3)) : std::string{};
            if (!r.empty())
                s.returns = std::stoll(r);
            v.push_back(s);
        }
        return v;
    }();
    return all;
}

}  // namespace zolva::engine::testing
