// DOS-style masks, directory listings, case-insensitive look-up and path
// splitting, joining and completion.
#include "platform/win/dos_find.h"

#include "platform/win/names.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace zolva::win {
namespace {

// Plain wildcard match: '*' any run, '?' one character, no case.
bool globMatch(std::string_view name, std::string_view mask)
{
    // After a mismatch, only the last '*' is tried again, taking one more character. With mask
    // "*ab" and name "aab", the star first takes nothing, 'b' fails against the second 'a', the
    // star then takes one character and "ab" matches.
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || lowerAscii(mask[m]) == lowerAscii(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            // Resume just after the star; starName moves forward on each retry, so the loop ends.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so the rest of the mask may only be stars, which match an empty run.
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

bool isSeparator(char c)
{
    // A backslash counts as a separator even though Linux allows it inside a file name.
    return c == '/' || c == '\\';
}

bool hasDrive(std::string_view path)
{
    // Whatever stands before the ':' is accepted, so a Linux name such as "a:b" counts as having a
    // drive too.
    return path.size() >= 2 && path[1] == ':';
}

std::optional<std::string> currentDirectory()
{
    std::error_code error;
    // The error_code overload reports a failure, such as a removed working directory, without
    // throwing.
    auto current = std::filesystem::current_path(error);
    if (error) {
        return std::nullopt;
    }
    return current.string();
}

}  // namespace

bool matchesDosMask(std::string_view name, std::string_view mask)
{
    if (mask.empty()) {
        return false;
    }
    if (globMatch(name, mask)) {
        return true;
    }
    // The shortened masks below are for names without a dot only; otherwise "*." would become "*"
    // and match "a.txt".
    const bool nameHasDot = name.find('.') != std::string_view::npos;
    if (nameHasDot) {
        return false;
    }
    // "NAME.*" and "NAME." both stand for NAME with no extension as well.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*") {
        return globMatch(name, mask.substr(0, mask.size() - 2));
    }
    if (mask.back() == '.') {
        return globMatch(name, mask.substr(0, mask.size() - 1));
    }
    return false;
}

DosListing listDirectory(const std::string& directory, std::string_view mask, DosFindKinds kinds)
{
    DosListing listing;
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    if (error) {
        listing.error = "cannot read the directory " + directory + ": " + error.message();
        return listing;
    }
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // The name is tested before stat, so entries that do not match cost no system call.
        if (name.empty() || name.front() == '.' || !matchesDosMask(name, mask)) {
            continue;
        }
        struct stat info {};
        if (::stat(it->path().c_str(), &info) != 0) {
            continue;  // a dangling link or an entry removed meanwhile
        }
        const bool isDirectory = S_ISDIR(info.st_mode);
        // A directory passes only when directories were asked for; anything else must be a regular
        // file, which drops devices, sockets and pipes.
        if (isDirectory ? kinds != DosFindKinds::FilesAndDirectories : !S_ISREG(info.st_mode)) {
            continue;
        }
        listing.entries.push_back(DosFileEntry{
            std::move(name), isDirectory, isDirectory ? 0 : static_cast<std::uintmax_t>(info.st_size), info.st_mtime});
    }
    // A failed increment also turns the iterator into the end, so only error tells a broken read
    // from a finished one. The partial list is dropped.
    if (error) {
        listing.entries.clear();
        listing.error = "cannot read the directory " + directory + ": " + error.message();
        return listing;
    }
    // The iterator gives entries in no specified order.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DosFileEntry& a, const DosFileEntry& b) { return lessNoCase(a.name, b.name); });
    return listing;
}

std::optional<std::string> findNameNoCase(const std::string& directory, std::string_view name)
{
    // These names would let the lstat below succeed for something that is not an entry of
    // directory.
    if (name.empty() || name == "." || name == ".." || std::any_of(name.begin(), name.end(), isSeparator)) {
        return std::nullopt;
    }
    // The name as written wins, and is found without reading the whole directory.
    struct stat info {};
    // lstat sees a dangling link as present. An empty directory is skipped because joinPath would
    // then give the bare name, which means the working directory.
    if (!directory.empty() && ::lstat(joinPath(directory, name).c_str(), &info) == 0) {
        return std::string(name);
    }
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    if (error) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        std::string candidate = it->path().filename().string();
        if (candidate == name) {
            return candidate;
        }
        // Keeping the smallest candidate makes the answer independent of reading order: for
        // "sales.mas", "SALES.mas" wins over "sales.MAS".
        if (equalsNoCase(candidate, name) && (!best || candidate < *best)) {
            best = std::move(candidate);
        }
    }
    // After a failed read a better candidate may have gone unseen, so best is not returned.
    return error ? std::nullopt : best;
}

// Cuts from the front: drive, then directory, then the last dot of what is left.
// "C:\DATA\SALES.MAS" gives "C:", "\DATA\", "SALES" and ".MAS".
PathParts splitPath(std::string_view path)
{
    PathParts parts;
    if (hasDrive(path)) {
        parts.drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    const auto lastSeparator = path.find_last_of("/\\");
    if (lastSeparator != std::string_view::npos) {
        parts.directory = path.substr(0, lastSeparator + 1);
        path.remove_prefix(lastSeparator + 1);
    }
    // The directory is already cut off, so "a.b/c" has no extension. A name like ".profile" is all
    // extension, with an empty base name.
    const auto lastDot = path.rfind('.');
    if (lastDot != std::string_view::npos) {
        parts.extension = path.substr(lastDot);
        path = path.substr(0, lastDot);
    }
    parts.baseName = path;
    return parts;
}

// Parts that came from splitPath already carry their ':', separator and dot, so nothing is added
// and the original text comes back.
std::string makePath(const PathParts& parts)
{
    std::string path = parts.drive;
    if (path.size() == 1) {
        path += ':';
    }
    path += parts.directory;
    if (!parts.directory.empty() && !isSeparator(parts.directory.back())) {
        path += '/';
    }
    path += parts.baseName;
    if (!parts.extension.empty() && parts.extension.front() != '.') {
        path += '.';
    }
    path += parts.extension;
    return path;
}

std::string joinPath(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    // A closing backslash counts as a separator as well. The start of name is not looked at, so
    // "a" and "/b" give "a//b".
    if (!path.empty() && !isSeparator(path.back())) {
        path += '/';
    }
    path += name;
    return path;
}

std::string toForwardSlashes(std::string_view path)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::optional<std::string> fullPath(std::string_view path)
{
    auto current = currentDirectory();
    if (!current) {
        return std::nullopt;
    }
    return fullPath(path, *current);
}

std::optional<std::string> fullPath(std::string_view path, std::string_view base)
{
    if (path.empty() || hasDrive(path)) {
        return std::nullopt;
    }
    std::string combined = toForwardSlashes(path);
    // Tested after the slashes are converted, so "\data" counts as absolute and base is not used.
    if (combined.front() != '/') {
        std::optional<std::string> absoluteBase;
        if (!base.empty() && isSeparator(base.front()) && !hasDrive(base)) {
            absoluteBase = toForwardSlashes(base);
        } else {
            // A relative base is itself resolved first: "data" under the current directory "/srv"
            // becomes "/srv/data".
            absoluteBase = base.empty() ? currentDirectory() : fullPath(base);
        }
        if (!absoluteBase) {
            return std::nullopt;
        }
        combined = *absoluteBase + '/' + combined;
    }
    // Noted now because the split below drops empty parts, and a closing slash with them.
    const bool trailingSeparator = combined.back() == '/';

    // These views point into combined, which must stay unchanged until result is built.
    // "/srv/zol/../data/" keeps "srv" and "data" and gives "/srv/data/".
    std::vector<std::string_view> kept;
    std::string_view rest(combined);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(part);
    }
    std::string result;
    for (const auto part : kept) {
        result += '/';
        result += part;
    }
    // With no parts left the path is the root, and a single '/' serves both cases.
    if (result.empty() || trailingSeparator) {
        result += '/';
    }
    return result;
}

}  // namespace zolva::win
