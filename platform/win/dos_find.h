// DOS-style file finding and path names on Linux: masks with * and ?,
// directory listings by mask, case-insensitive name look-up, and the
// _splitpath/_makepath/_fullpath family for paths written with \ or /.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::win {

// True when name matches mask, letters compared without regard to case.
// "*" matches any run of characters, "?" exactly one; a mask ending in ".*"
// also matches names without a dot ("*.*" matches every name), and a mask
// ending in "." matches only names without a dot ("*." lists the names that
// have no extension). An empty mask matches nothing.
bool matchesDosMask(std::string_view name, std::string_view mask);

struct DosFileEntry {
    std::string name;  // as it is on disk
    bool isDirectory = false;
    std::uintmax_t size = 0;  // 0 for a directory
    std::time_t modified = 0;
};

struct DosListing {
    std::vector<DosFileEntry> entries;
    std::string error;  // empty when the directory could be read
    bool ok() const { return error.empty(); }
};

enum class DosFindKinds { FilesOnly, FilesAndDirectories };

// The entries of directory that match mask, sorted by name without regard to
// case (ties in byte order). Hidden entries (names starting with ".") are
// left out, as DOS leaves out hidden files; links are followed.
DosListing listDirectory(const std::string& directory, std::string_view mask,
                         DosFindKinds kinds = DosFindKinds::FilesOnly);

// The name, as it is on disk, of the entry of directory called name without
// regard to case (SALES.MAS finds sales.mas). An entry of exactly that case
// wins; among several others the first in byte order. Nothing when there is
// none, or when name is empty, ".", ".." or holds a path separator.
std::optional<std::string> findNameNoCase(const std::string& directory, std::string_view name);

// The parts of a path as _splitpath gives them: drive "C:" when the second
// character is ':'; directory up to and including the last \ or /; base
// name; extension from the last dot of the file name on, dot included.
struct PathParts {
    std::string drive;
    std::string directory;
    std::string baseName;
    std::string extension;
};
PathParts splitPath(std::string_view path);

// Joins parts as _makepath does: ':' after a drive letter given alone, a
// separator ('/') after a directory that lacks one, a dot before an
// extension that lacks one.
std::string makePath(const PathParts& parts);

// directory and name with one '/' between them; name alone when directory is empty.
std::string joinPath(std::string_view directory, std::string_view name);

// Every \ turned into /.
std::string toForwardSlashes(std::string_view path);

// The absolute path of path as _fullpath forms it, taken from base (made
// absolute from the current directory first) or from the current directory:
// separators turned into '/', "." and ".." resolved by the text alone (no
// links followed; ".." at the root stays at the root), a trailing separator
// kept. Nothing when path is empty, carries a drive ("C:"), which a Linux
// path cannot, or the current directory cannot be read.
std::optional<std::string> fullPath(std::string_view path);
std::optional<std::string> fullPath(std::string_view path, std::string_view base);

}  // namespace zolva::win
