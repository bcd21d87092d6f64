// CZOLVA's format services: the engine library's FSIZE and ZVV, loaded once from the program's
// directory by its path.
#include "platform/engineif/czolva.h"

#include "platform/win/modules.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zolva::engineif {
namespace {

using FsizeFn = void (*)(const char*, std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*);
using ZvvFn = void (*)(const std::int32_t*, const void*, std::int32_t*, char*, const char*, const std::int32_t*);

struct FormatSizeEntry {
    FsizeFn fsize = nullptr;
    ZvvFn zvv = nullptr;
    std::string error;  // why the library or an entry is missing
};

const FormatSizeEntry& entry()
{
    static const FormatSizeEntry loaded = [] {
        FormatSizeEntry out;
        const win::ModuleLoad module = win::LoadLibrary("ZVROOT");
        if (!module) {
            out.error = module.error;
            return out;
        }
        const auto find = [&](const char* name) {
            std::string error;
            void* address = win::GetProcAddress(module.handle, name, &error);
            if (address == nullptr && out.error.empty())
                out.error = error.empty() ? std::string(name) + " is missing" : error;
            return address;
        };
        out.fsize = reinterpret_cast<FsizeFn>(find("FSIZE"));
        out.zvv = reinterpret_cast<ZvvFn>(find("ZVV"));
        // The library stays loaded for the program's life.
        return out;
    }();
    return loaded;
}

int& kxCount()
{
    static int count = 0;
    return count;
}

}  // namespace

QString lastFormatSizeMessage()
{
    const FormatSizeEntry& library = entry();
    return library.fsize != nullptr && library.zvv != nullptr
               ? QString()
               : QStringLiteral("The engine library cannot be used: %1").arg(QString::fromStdString(library.error));
}

void CZOLVA::FSIZE(const char* format, std::int16_t* type, std::int16_t* internalLength, std::int16_t* formatWidth,
                   std::int16_t* displayLength, std::int16_t* decimals)
{
    const FormatSizeEntry& library = entry();
    if (library.fsize == nullptr) {
        *type = 0;
        return;
    }
    library.fsize(format, type, internalLength, formatWidth, displayLength, decimals);
}

int CZOLVA::ZVV(const void* value, const char* format, char* text, int capacity)
{
    const FormatSizeEntry& library = entry();
    if (library.zvv == nullptr || value == nullptr || format == nullptr || text == nullptr || capacity <= 0)
        return 0;
    // The display text is at most the format's display length: write it into a buffer of that
    // size at least, then copy what the caller has room for.
    std::int16_t type = 0, internalLength = 0, formatWidth = 0, displayLength = 0, decimals = 0;
    std::string padded(format);
    padded.resize(std::max<size_t>(padded.size(), 8), ' ');
    if (library.fsize != nullptr)
        library.fsize(padded.c_str(), &type, &internalLength, &formatWidth, &displayLength, &decimals);
    std::string shown(static_cast<size_t>(std::max<int>(displayLength, 0)) + 64, '\0');
    const std::string conversion = "(" + std::string(format) + ")";
    const std::int32_t one = 1;
    std::int32_t length = 0;
    library.zvv(&one, value, &length, shown.data(), conversion.c_str(), &one);
    length = std::clamp<std::int32_t>(length, 0, capacity);
    std::memcpy(text, shown.data(), static_cast<size_t>(length));
    return length;
}

void CZOLVA::CSETKXFLAG()
{
    ++kxCount();
}

int kxFlagCount()
{
    return kxCount();
}

}  // namespace zolva::engineif
