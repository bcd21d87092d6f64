// Environment variables as the DOS programs used them: reading and setting by
// exact name, and splitting a search-path variable into its directories.
#include "platform/win/environment.h"
#include "platform/win/names.h"

#include <cstdlib>

namespace zolva::win {

namespace {

// Each call goes straight to the process environment through the C library, with no copy kept
// here. This check runs first in reading, setting and removing, because '=' ends a name in the
// environment and a NUL would cut it short. Splitting a search path works on the text passed in
// and does not touch the environment.
bool isVariableName(std::string_view name)
{
    return !name.empty() && name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> environmentVariable(std::string_view name)
{
    if (!isVariableName(name)) {
        return std::nullopt;
    }
    // The view need not end in a NUL, so a temporary string supplies one. The result is copied
    // below, since a later change may overwrite getenv's storage.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

bool setEnvironmentVariable(std::string_view name, std::string_view value)
{
    if (!isVariableName(name) || value.find('\0') != std::string_view::npos) {
        return false;
    }
    return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

bool unsetEnvironmentVariable(std::string_view name)
{
    if (!isVariableName(name)) {
        return false;
    }
    return ::unsetenv(std::string(name).c_str()) == 0;
}

std::vector<std::string> splitSearchPath(std::string_view value)
{
    // Chosen once for the whole value: in "C:/a;/b" the colon stays part of the first entry.
    const char separator = value.find(';') != std::string_view::npos ? ';' : ':';
    std::vector<std::string> directories;
    while (true) {
        const auto end = value.find(separator);
        const auto entry = trimBlanks(value.substr(0, end));
        if (!entry.empty()) {
            directories.emplace_back(entry);
        }
        // The last entry has no separator after it, so the end is tested only once that entry is
        // stored.
        if (end == std::string_view::npos) {
            break;
        }
        value.remove_prefix(end + 1);
    }
    return directories;
}

}  // namespace zolva::win
