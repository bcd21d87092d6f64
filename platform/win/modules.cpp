// Module loading by Windows name over dlopen: the name becomes one absolute
// path in a known directory, so no search path or working directory is used.
#include "platform/win/modules.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace zolva::win {
namespace {

// A module name passes through a strict filter, becomes a lib*.so file name and is joined to an
// absolute directory before dlopen sees it. Loading and probing share that path building, so the
// same name and directory lead to the same file in both. The handle given out is dlopen's own
// pointer under another type, and the dynamic loader keeps the reference counts. A handle from a
// load must be given back once, after the last use of addresses looked up through it.
bool isModuleNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '$' || c == '~';
}

void* rawHandle(HMODULE module)
{
    return static_cast<void*>(module);
}

HMODULE fromRaw(void* handle)
{
    return static_cast<HMODULE>(handle);
}

std::string lastDlError(const char* fallback)
{
    // dlerror hands out its text once and clears it, so it is read a single time and copied into
    // the returned string.
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

// The absolute path a module name stands for in directory, or why there is none.
struct ModulePath {
    // Empty exactly when error is set; callers test this field.
    std::string path;
    std::string error;
};

ModulePath modulePath(std::string_view moduleName, std::string_view directory)
{
    const auto fileName = moduleFileName(moduleName);
    if (!fileName) {
        return {{}, "the module name \"" + std::string(moduleName) + "\" is refused"};
    }
    std::string base;
    if (directory.empty()) {
        auto own = programDirectory();
        if (!own) {
            return {{}, "the program's directory cannot be read from /proc/self/exe"};
        }
        base = std::move(*own);
    } else {
        base = std::string(directory);
    }
    // A relative directory would be taken from the working directory.
    if (base.empty() || base.front() != '/') {
        return {{}, "the module directory \"" + base + "\" is not an absolute path"};
    }
    if (base.back() != '/') {
        base += '/';
    }
    // base now ends in '/', and the checked file name holds none, so the result stays directly
    // inside base.
    return {base + *fileName, {}};
}

}  // namespace

std::optional<std::string> programDirectory()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) {
        return std::nullopt;
    }
    return program.parent_path().string();
}

std::optional<std::string> moduleFileName(std::string_view moduleName)
{
    // More than one dot is refused, which also rules out "..".
    const auto dots = std::count(moduleName.begin(), moduleName.end(), '.');
    if (dots > 1) {
        return std::nullopt;
    }
    const std::string_view base = moduleName.substr(0, moduleName.find('.'));
    // The extension is checked but not used further, so "ZVTABLE", "zvtable.dll" and "ZVTABLE."
    // all give "libzvtable.so".
    const std::string_view extension = dots == 0 ? std::string_view{} : moduleName.substr(moduleName.find('.') + 1);
    if (base.empty() || !std::all_of(base.begin(), base.end(), isModuleNameChar) ||
        !std::all_of(extension.begin(), extension.end(), isModuleNameChar)) {
        return std::nullopt;
    }
    std::string fileName = "lib";
    std::transform(base.begin(), base.end(), std::back_inserter(fileName),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    fileName += ".so";
    return fileName;
}

ModuleLoad LoadLibrary(std::string_view moduleName, std::string_view directory)
{
    const ModulePath where = modulePath(moduleName, directory);
    if (where.path.empty()) {
        return {nullptr, where.error};
    }
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL keeps
    // the module's symbols from resolving references in libraries loaded after it.
    void* handle = dlopen(where.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return {nullptr, lastDlError("the module cannot be loaded")};
    }
    return {fromRaw(handle), {}};
}

HMODULE GetModuleHandle(std::string_view moduleName, std::string_view directory)
{
    const ModulePath where = modulePath(moduleName, directory);
    if (where.path.empty()) {
        return nullptr;
    }
    // RTLD_NOLOAD returns a handle only if the file is already loaded, so this never brings a
    // module in.
    void* handle = dlopen(where.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        dlerror();  // clear the error the probe left
        return nullptr;
    }
    // The probe counted a reference of its own; the module stays loaded by
    // whoever loaded it, so the handle remains valid.
    dlclose(handle);
    return fromRaw(handle);
}

void* GetProcAddress(HMODULE module, std::string_view entryName, std::string* error)
{
    if (module == nullptr) {
        if (error != nullptr) {
            *error = "no module";
        }
        return nullptr;
    }
    const std::string name(entryName);
    // Clears any older error, so that text read after dlsym belongs to this look-up.
    dlerror();
    void* address = dlsym(rawHandle(module), name.c_str());
    // A symbol may exist with a null address, in which case dlerror has no text and the fallback
    // is used. On success the caller's string is left as it was.
    if (address == nullptr && error != nullptr) {
        *error = lastDlError("the entry point has no address");
    }
    return address;
}

bool FreeLibrary(HMODULE module)
{
    if (module == nullptr) {
        return false;
    }
    if (dlclose(rawHandle(module)) != 0) {
        // Drops the pending text, so a later dlerror does not report this failure.
        dlerror();
        return false;
    }
    return true;
}

}  // namespace zolva::win
