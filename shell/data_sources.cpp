// Look-ups in the data-source table.
#include "shell/data_sources.h"

#include <algorithm>
#include <cctype>

namespace zolva::shell {

namespace {
// Checked at compile time: a row out of order, or a text longer than its limit, stops the build.
// SQLSYB, the fourth row, must therefore carry index 3.
static_assert([] {
    for (std::size_t i = 0; i < kDataSources.size(); ++i) {
        const DataSourceRecord& r = kDataSources[i];
        if (r.index != std::int16_t(i) || r.suffix.size() > 15 || r.autoName.size() > 19 || r.displayName.size() > 31)
            return false;
    }
    return true;
}());
}  // namespace

const DataSourceRecord* findDataSource(std::string_view suffix)
{
    const auto same = [suffix](const DataSourceRecord& r) {
        return std::ranges::equal(r.suffix, suffix, [](char a, char b) {
            // The casts keep toupper defined for bytes above 127, which a plain char may hold as
            // negative numbers.
            return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        });
    };
    const auto found = std::ranges::find_if(kDataSources, same);
    return found == kDataSources.end() ? nullptr : &*found;
}

}  // namespace zolva::shell
