// Modules loaded by their Windows name ("ZVTABLE", "zvtable.dll") from the
// program's own directory as lib<name>.so, and their entry points by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zolva::win {

// A loaded module; the dlopen handle behind it. Null means none.
using HMODULE = struct ModuleHandle*;

// The directory of the running program (from /proc/self/exe), without a
// trailing separator; nothing when the link cannot be read.
std::optional<std::string> programDirectory();

// The file name a module name stands for: the base name in lower case with
// "lib" in front and ".so" after, whatever extension was given ("RAROZOZA.DLL"
// and "rarozoza" are both "librarozoza.so"). Nothing for a name that could
// reach another directory or is no DOS module name: empty, holding a path
// separator, a drive, "..", more than one dot, or a character other than
// letters, digits, "_", "-", "$" and "~".
std::optional<std::string> moduleFileName(std::string_view moduleName);

// A handle, or the reason there is none.
struct ModuleLoad {
    HMODULE handle = nullptr;
    std::string error;  // the dlerror text, or why the name was refused

    explicit operator bool() const { return handle != nullptr; }
};

// Loads the module from directory (the program's directory when empty) by its
// absolute path only, never along a search path. Each load counts a
// reference that FreeLibrary gives back.
ModuleLoad LoadLibrary(std::string_view moduleName, std::string_view directory = {});

// The module when it is loaded in this process already (by LoadLibrary or as
// a library the program was linked with), without counting a reference;
// null otherwise.
HMODULE GetModuleHandle(std::string_view moduleName, std::string_view directory = {});

// The address of the entry point of that name, or null; error (when given)
// receives the dlerror text.
void* GetProcAddress(HMODULE module, std::string_view entryName, std::string* error = nullptr);

// Gives back one reference of LoadLibrary. False for a null handle or when
// dlclose fails.
bool FreeLibrary(HMODULE module);

}  // namespace zolva::win
