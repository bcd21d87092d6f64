// Tests of DOS masks, directory listings, case-insensitive look-up and paths.
#include "platform/win/dos_find.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zolva::win {
namespace {

namespace fs = std::filesystem;

// The test's folder (the run's scratch folder), with files and folders added by name.
class FindFolder {
public:
    const std::string& path() const { return path_; }
    void addFile(const std::string& name, std::string_view contents = "x") const
    {
        std::ofstream(fs::path(path_) / name) << contents;
    }
    void addDirectory(const std::string& name) const { fs::create_directory(fs::path(path_) / name); }

private:
    // dir_ must stay above path_: members are initialised in the order of their declaration, and
    // path_ is taken from dir_.
    zolva::test::ScratchDir dir_{"dosfind"};
    std::string path_ = dir_.str();
};

std::vector<std::string> names(const DosListing& listing)
{
    // The order of the listing is kept, so comparing the result with a list checks the sorting as
    // well.
    std::vector<std::string> result;
    for (const auto& entry : listing.entries) {
        result.push_back(entry.name);
    }
    return result;
}

TEST(DosMask, MatchesWithTheDosMeaning)
{
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    // The mask has to cover the whole name: "*.mas" does not match "sales.master". A star may run
    // across dots, so "*.c" matches "a.b.c" with the star standing for "a.b", and it may stand for
    // nothing, as the empty name against "*" shows. An empty mask matches no name here.
    const Case cases[] = {
        {"SALES.MAS", "*.*", true},
        {"README", "*.*", true},  // no dot, still every name
        {"archive.tar.gz", "*.*", true},
        {"README", "*", true},
        {"README", "*.", true},  // no extension
        {"sales.mas", "*.", false},
        {"SALES.MAS", "*.mas", true},  // case does not matter
        {"sales.mas", "*.MAS", true},
        {"sales.master", "*.mas", false},
        {"sales.mas", "SALES.MAS", true},
        {"sales.mas", "?ALES.MAS", true},
        {"SALES.MAS", "SALES.MA?", true},
        {"SALES.MA", "SALES.MA?", false},  // "?" is exactly one character
        {"A.TXT", "??.TXT", false},
        {"report.zex", "rep*.zex", true},
        {"report.zex", "*port*", true},
        {"REPORT", "REPORT.*", true},  // NAME.* includes NAME itself
        {"REPORT.ZEX", "REPORT.*", true},
        {"REPORTS", "REPORT.*", false},
        {"a.b.c", "*.c", true},
        {"a.b.c", "a.*", true},
        {"x", "", false},
        {"", "*", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesDosMask(c.name, c.mask), c.matches) << c.name << " against " << c.mask;
    }
}

TEST(DosFind, ListsMatchingFilesSortedWithoutRegardToCase)
{
    FindFolder dir;
    ASSERT_FALSE(dir.path().empty());
    dir.addFile("sales.mas", "12345");
    dir.addFile("EMPLOYEE.MAS");
    dir.addFile("Product.mas");
    dir.addFile("notes");
    // The mask fits this name, yet it is missing from both listings below: names that begin with a
    // dot are left out whatever the mask.
    dir.addFile(".hidden.mas");
    // This directory fits "*.MAS" as well, but by default only files are listed. It appears once
    // FilesAndDirectories is asked for.
    dir.addDirectory("DATA.MAS");

    const DosListing masters = listDirectory(dir.path(), "*.MAS");
    ASSERT_TRUE(masters.ok()) << masters.error;
    EXPECT_EQ(names(masters), (std::vector<std::string>{"EMPLOYEE.MAS", "Product.mas", "sales.mas"}));
    // The entry is sales.mas, which was written with the five bytes "12345".
    EXPECT_EQ(masters.entries[2].size, 5u);
    EXPECT_FALSE(masters.entries[2].isDirectory);
    EXPECT_GT(masters.entries[2].modified, 0);

    const DosListing all = listDirectory(dir.path(), "*.*", DosFindKinds::FilesAndDirectories);
    ASSERT_TRUE(all.ok()) << all.error;
    // The position of "notes" shows that case is ignored in sorting: in byte order the capital P
    // of "Product.mas" would come first.
    EXPECT_EQ(names(all), (std::vector<std::string>{"DATA.MAS", "EMPLOYEE.MAS", "notes", "Product.mas", "sales.mas"}));
    EXPECT_TRUE(all.entries[0].isDirectory);

    EXPECT_EQ(names(listDirectory(dir.path(), "*.")), (std::vector<std::string>{"notes"}));
}

TEST(DosFind, AMissingDirectoryIsAnError)
{
    FindFolder dir;
    const DosListing listing = listDirectory(dir.path() + "/absent", "*.*");
    EXPECT_FALSE(listing.ok());
    // The message names the directory that could not be read, and the listing stays empty instead
    // of being half filled.
    EXPECT_NE(listing.error.find("absent"), std::string::npos) << listing.error;
    EXPECT_TRUE(listing.entries.empty());
}

TEST(DosFind, LooksNamesUpWithoutRegardToCase)
{
    FindFolder dir;
    ASSERT_FALSE(dir.path().empty());
    dir.addFile("sales.mas");
    // Three spellings of one name can stand side by side only where the file system tells case
    // apart, so the test needs such a file system.
    dir.addFile("Sales.Fix");
    dir.addFile("SALES.FIX");
    dir.addFile("sales.fix");
    dir.addDirectory("Data");

    struct Case {
        const char* name;
        std::optional<std::string> found;
    };
    // "sales.FIX" has no exact match among the three spellings. "SALES.FIX" wins because a capital
    // A comes before a small a in byte order. Names with a separator and ".." give nothing, since
    // the look-up stays within one directory, and directories are found just like files.
    const Case cases[] = {
        {"SALES.MAS", "sales.mas"},
        {"sales.mas", "sales.mas"},
        {"Sales.Fix", "Sales.Fix"},  // the exact case wins
        {"sales.FIX", "SALES.FIX"},  // otherwise the first in byte order
        {"DATA", "Data"},
        {"Data", "Data"},
        {"missing.mas", std::nullopt},
        {"", std::nullopt},
        {"..", std::nullopt},
        {"sub/sales.mas", std::nullopt},
        {"sub\\sales.mas", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findNameNoCase(dir.path(), c.name), c.found) << c.name;
    }
    // A directory that cannot be read gives the same answer as a name that is not there, without
    // an error.
    EXPECT_EQ(findNameNoCase(dir.path() + "/absent", "sales.mas"), std::nullopt);
}

TEST(DosPath, SplitsLikeSplitpath)
{
    struct Case {
        const char* path;
        PathParts parts;
    };
    // Each part keeps its punctuation: the colon with the drive, the last separator with the
    // directory, the dot with the extension. The extension starts at the last dot of the file
    // name, so "archive.tar.gz" gives ".gz", while the dot in "dir.d\\file" belongs to the
    // directory and gives none.
    const Case cases[] = {
        {"C:\\DIR\\NAME.EXT", {"C:", "\\DIR\\", "NAME", ".EXT"}},
        {"C:NAME.EXT", {"C:", "", "NAME", ".EXT"}},
        {"/home/u/apps/sales.mas", {"", "/home/u/apps/", "sales", ".mas"}},
        {"apps\\data/SALES.MAS", {"", "apps\\data/", "SALES", ".MAS"}},
        {"archive.tar.gz", {"", "", "archive.tar", ".gz"}},
        {"README", {"", "", "README", ""}},
        {"NAME.", {"", "", "NAME", "."}},
        {"dir.d\\file", {"", "dir.d\\", "file", ""}},
        {"\\", {"", "\\", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const PathParts parts = splitPath(c.path);
        EXPECT_EQ(parts.drive, c.parts.drive);
        EXPECT_EQ(parts.directory, c.parts.directory);
        EXPECT_EQ(parts.baseName, c.parts.baseName);
        EXPECT_EQ(parts.extension, c.parts.extension);
    }
}

TEST(DosPath, JoinsAndTurnsBackslashes)
{
    EXPECT_EQ(makePath({"", "/apps/", "sales", ".mas"}), "/apps/sales.mas");
    // A missing separator and a missing dot are filled in, but neither is doubled when it is
    // already there, as the line above shows.
    EXPECT_EQ(makePath({"", "/apps", "sales", "mas"}), "/apps/sales.mas");
    // The drive letter gets its colon, and the directory keeps its backslashes because makePath
    // does not convert them.
    EXPECT_EQ(makePath({"C", "\\DIR\\", "NAME", "BAK"}), "C:\\DIR\\NAME.BAK");
    EXPECT_EQ(makePath({"", "", "NAME", ""}), "NAME");
    // Splitting and making again gives the path back.
    for (const char* path : {"C:\\DIR\\NAME.EXT", "/a/b.c/d.e", "plain", "dir/"}) {
        EXPECT_EQ(makePath(splitPath(path)), path);
    }

    EXPECT_EQ(joinPath("/apps", "SALES.MAS"), "/apps/SALES.MAS");
    EXPECT_EQ(joinPath("/apps/", "SALES.MAS"), "/apps/SALES.MAS");
    // A closing backslash already counts as a separator, so no slash is added after it.
    EXPECT_EQ(joinPath("apps\\", "SALES.MAS"), "apps\\SALES.MAS");
    EXPECT_EQ(joinPath("", "SALES.MAS"), "SALES.MAS");

    EXPECT_EQ(toForwardSlashes("apps\\data\\SALES.MAS"), "apps/data/SALES.MAS");
    EXPECT_EQ(toForwardSlashes("/already/fine"), "/already/fine");
}

TEST(DosPath, FullPathResolvesDotsByText)
{
    struct Case {
        const char* path;
        const char* base;
        std::optional<std::string> full;
    };
    // The steps for "./a/./b/../c" from "/x": the dots are dropped, "b" is cancelled by the ".."
    // after it, and "/x/a/c" remains. Going up stops at the root, so four steps from "/x/y" give
    // "/". A drive letter in the path or the base gives no result, nor does an empty path.
    const Case cases[] = {
        {"sales.mas", "/home/u/apps", "/home/u/apps/sales.mas"},
        {"data\\sales.mas", "/home/u/apps/", "/home/u/apps/data/sales.mas"},
        {"..\\sales.mas", "/home/u/apps", "/home/u/sales.mas"},
        {"./a/./b/../c", "/x", "/x/a/c"},
        {"/abs//dir/./f", "/x", "/abs/dir/f"},
        {"../../../..", "/x/y", "/"},
        {"sub\\", "/x", "/x/sub/"},  // a trailing separator stays
        {"\\top", "/x", "/top"},
        {".", "/x", "/x"},
        {"", "/x", std::nullopt},
        {"C:\\DIR\\NAME.EXT", "/x", std::nullopt},
        {"f", "C:\\DIR", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fullPath(c.path, c.base), c.full) << c.path << " from " << c.base;
    }
}

TEST(DosPath, FullPathStartsFromTheCurrentDirectory)
{
    const std::string current = fs::current_path().string();
    // In the root directory current is "/" and would make the expected text "//name.txt", so it is
    // left out there.
    EXPECT_EQ(fullPath("name.txt"), (current == "/" ? "" : current) + "/name.txt");
    // A relative base is itself taken from the current directory.
    EXPECT_EQ(fullPath("name.txt", "rel"), (current == "/" ? "" : current) + "/rel/name.txt");
}

}  // namespace
}  // namespace zolva::win
