// Finding a master file by name: NAME.MAS looked up without regard to case in
// the working directory and then along the search path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// The directories searched for master files, in order: the working directory,
// then the directories of ZOLPATH.
std::vector<std::string> masterSearchPath();

// The path of the master file for name. A name with a directory or with the
// extension .MAS is taken as a path (its file name still found without regard
// to case); a plain name becomes NAME.MAS searched along directories.
std::optional<std::string> findMasterFile(std::string_view name, const std::vector<std::string>& directories);

}  // namespace zolva::engine
