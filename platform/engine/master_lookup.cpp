// Finding a master file by name along the engine's search path.
#include "platform/engine/master_lookup.h"

#include "platform/win/dos_find.h"
#include "platform/win/environment.h"
#include "platform/win/names.h"

namespace zolva::engine {

// Builds the list of directories and looks a master file up in it. findMasterFile takes the first
// directory that holds the name, so the order given by masterSearchPath decides between files of
// the same name.
std::vector<std::string> masterSearchPath()
{
    std::vector<std::string> directories{"."};
    if (const auto path = win::environmentVariable(win::env::ZOLPATH)) {
        for (auto& directory : win::splitSearchPath(*path))
            directories.push_back(std::move(directory));
    }
    return directories;
}

std::optional<std::string> findMasterFile(std::string_view name, const std::vector<std::string>& directories)
{
    if (name.empty())
        return std::nullopt;
    const std::string path = win::toForwardSlashes(name);
    const auto slash = path.rfind('/');
    // A "/" or the extension .MAS switches the search off: "DATA/CAR" is looked for as CAR in
    // DATA/ with no extension added, while "CAR" becomes CAR.MAS along the directories.
    if (slash != std::string::npos || win::endsWithNoCase(path, ".MAS")) {
        const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
        if (const auto found = win::findNameNoCase(directory, fileName))
            return slash == std::string::npos ? *found : directory + *found;
        return std::nullopt;
    }
    const std::string fileName = path + ".MAS";
    for (const auto& directory : directories) {
        // A hit in the working directory is given as the bare name, without "./" in front.
        if (const auto found = win::findNameNoCase(directory, fileName))
            return directory == "." ? *found : win::joinPath(directory, *found);
    }
    return std::nullopt;
}

}  // namespace zolva::engine
