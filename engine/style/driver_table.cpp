// The output driver table and its filling by driver kind.
#include "engine/style/driver_table.h"

#include <array>
#include <string_view>

#include "engine/blocks/sspageblock.h"
#include "engine/style/postscript_driver.h"
#include "engine/style/windows_driver.h"
#include "engine/library_frame.h"
#include "platform/engine/root_terminal.h"

namespace zolva::engine::style {
namespace {

std::array<const SSDRIVER*, 6>& registered()
{
    static std::array<const SSDRIVER*, 6> drivers = [] {
        std::array<const SSDRIVER*, 6> d{};
        d[kDriverPostScript] = &postScriptDriver();
        d[kDriverWindows] = &windowsDriver();
        return d;
    }();
    return drivers;
}

}  // namespace

SSDRIVER& driverTable()
{
    static SSDRIVER table;
    return table;
}

void ssRegisterDriver(int16_t kind, const SSDRIVER* table)
{
    // Withdrawing a PostScript driver puts the built-in one back.
    if (kind == kDriverPostScript && table == nullptr)
        table = &postScriptDriver();
    if (kind >= 0 && kind < static_cast<int16_t>(registered().size()))
        registered()[static_cast<size_t>(kind)] = table;
}

bool ssHasDriver(int16_t kind)
{
    return (kind == kDriverPostScript || kind == kDriverWindows) && registered()[static_cast<size_t>(kind)] != nullptr;
}

void ssdrv()
{
    driverTable() = SSDRIVER{};
    const int16_t kind = blockOf<SSPAGEBLOCK>(ENGSLOTS).driverKind();
    const SSDRIVER* driver =
        (kind == kDriverPostScript || kind == kDriverWindows) ? registered()[static_cast<size_t>(kind)] : nullptr;
    // The PostScript driver fills the table for kind 2 unless another one is registered; runs
    // take it once it is registered for them (ssHasDriver).
    if (driver == nullptr && kind == kDriverPostScript)
        driver = &postScriptDriver();
    if (driver == nullptr && kind == kDriverWindows)
        driver = &windowsDriver();
    if (driver == nullptr) {
        rtPutText(" ssdrv: unknown driver");
        return;
    }
    driverTable() = *driver;
    driverTable().entry0 = nullptr;
}

int32_t ssStyleBits(const char* word, int16_t length)
{
    const std::string_view w(word, static_cast<size_t>(length < 0 ? 0 : length));
    if (w == "NORMAL")
        return 0;
    if (w == "BOLD")
        return 1;
    if (w == "ITALIC")
        return 2;
    if (w == "UNDERLINE")
        return 4;
    if (w == "OUTLINE")
        return 8;
    return -1;
}

}  // namespace zolva::engine::style
