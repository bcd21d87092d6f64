// The sample files SALES.FTM and LEDGER.FTM read by the tests themselves, without the engine, so
// that the reports' values can be checked against the data.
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
    std::string region, store, city, product, category, date;
    int64_t units = 0;
    int64_t priceCents = 0;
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
            s.date = line.substr(32, 8);
            s.units = std::stoll(line.substr(40, 5));
            s.priceCents = std::llround(100 * std::stod(line.substr(45, 7)));
            s.cents = s.units * s.priceCents;
            const std::string r = line.size() >= 55 ? trimmedText(line.substr(52, 3)) : std::string{};
            if (!r.empty())
                s.returns = std::stoll(r);
            v.push_back(s);
        }
        return v;
    }();
    return all;
}

// One entry of LEDGER.FTM, its fields at the columns LEDGER.MAS gives them; cents is AMOUNT in
// cents, signed.
struct LedgerEntry {
    std::string branch, account, date;
    int64_t quantity = 0;
    int64_t cents = 0;
};

inline const std::vector<LedgerEntry>& ledgerEntries()
{
    static const std::vector<LedgerEntry> all = [] {
        std::vector<LedgerEntry> v;
        std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/LEDGER.FTM");
        for (std::string line; std::getline(in, line);) {
            if (line.size() < 38)
                continue;
            LedgerEntry e;
            e.branch = trimmedText(line.substr(0, 8));
            e.account = line.substr(8, 4);
            e.date = line.substr(12, 8);
            e.quantity = std::stoll(line.substr(20, 5));
            e.cents = std::llround(100 * std::stod(trimmedText(line.substr(25, 13))));
            v.push_back(e);
        }
        return v;
    }();
    return all;
}

// Cents as the reports' money figures without commas: "-1234.50".
inline std::string centsText(int64_t cents)
{
    const int64_t whole = cents < 0 ? -cents : cents;
    return (cents < 0 ? "-" : "") + std::to_string(whole / 100) + '.' + (whole % 100 < 10 ? "0" : "") +
           std::to_string(whole % 100);
}

}  // namespace zolva::engine::testing
