// Environment variables as the DOS programs used them: reading and setting by
// exact name, and splitting a search-path variable into its directories.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::win {

// The variables the system reads. DOS kept them in upper case; on Linux a
// look-up is exact, so "zoldata" is another variable.
namespace env {
inline constexpr std::string_view ZOLDATA = "ZOLDATA";
inline constexpr std::string_view ZOLEX = "ZOLEX";
inline constexpr std::string_view ZOLPATH = "ZOLPATH";
inline constexpr std::string_view ZOLHELP = "ZOLHELP";
inline constexpr std::string_view TEMP = "TEMP";
}  // namespace env

// The value of a variable, or none when it is not set (or the name could not
// be a variable's: empty, or holding "=" or a NUL).
std::optional<std::string> environmentVariable(std::string_view name);

// Sets a variable for this process and the programs it starts. False when the
// name could not be a variable's or the value holds a NUL.
bool setEnvironmentVariable(std::string_view name, std::string_view value);

// Removes a variable. Removing one that is not set succeeds.
bool unsetEnvironmentVariable(std::string_view name);

// The directories of a search-path value in their order: separated by ";" as
// on DOS, or by ":" when the value holds no ";". Blanks around an entry are
// dropped, and so are empty entries.
std::vector<std::string> splitSearchPath(std::string_view value);

}  // namespace zolva::win
