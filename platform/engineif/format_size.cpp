// CZOLVA's format-size routine: the engine library's FSIZE, loaded once from the program's
// directory by its path.
#include "platform/engineif/czolva.h"

#include "platform/win/modules.h"

#include <string>

namespace zolva::engineif {
namespace {

using FsizeFn = void (*)(const char*, std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*);

struct FormatSizeEntry {
    FsizeFn fsize = nullptr;
    std::string error;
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
        std::string error;
        out.fsize = reinterpret_cast<FsizeFn>(win::GetProcAddress(module.handle, "FSIZE", &error));
        if (out.fsize == nullptr)
            out.error = error.empty() ? std::string("FSIZE is missing") : error;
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
    return library.fsize != nullptr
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

void CZOLVA::CSETKXFLAG()
{
    ++kxCount();
}

int kxFlagCount()
{
    return kxCount();
}

}  // namespace zolva::engineif
