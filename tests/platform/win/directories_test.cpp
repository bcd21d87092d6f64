// Tests of the Windows, TEMP and private directories and of the safe file writes.
#include "platform/win/directories.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zolva::win {
namespace {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string, not an error, so a comparison with non-empty
// text also catches a missing file. On a named pipe the open blocks until a writer comes and the
// read ends when the last writer closes, which the pipe test uses.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary that is destroyed at the end of the statement, so the text is flushed
// and the file closed before the next line runs. An existing file is truncated, not appended to.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

mode_t modeOf(const fs::path& path)
{
    // lstat describes a link itself rather than the file behind it. The mask drops the file type
    // bits but keeps setuid, setgid and sticky beside the nine permission bits, so an unexpected
    // special bit also fails a comparison.
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted to be compared with a
    // literal list. The order is by bytes, upper case before lower case: "ZAVIZE.INI" comes before
    // "taken". Leftover temporary files appear here too, which is how tests notice them.
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh directory per test with TEMP pointing into it; the variables the
// code reads are put back afterwards.
class DirectoriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // saved runs parallel to touched, index by index. An unset variable is kept as nullopt,
        // because setting it to an empty string afterwards would be a different state. The saving
        // comes before the first assertion, so TearDown finds a full list even when SetUp stops
        // early.
        for (const char* name : touched) {
            const char* value = std::getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The system's temporary directory is asked for before TEMP is redirected below. mkdtemp
        // writes the final name over the XXXXXX in place, so it needs a modifiable string, and
        // that same string then becomes root.
        std::string pattern = (fs::temp_directory_path() / "zolva-dirs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        temp = root / "temp";
        fs::create_directory(temp);
        ::setenv("TEMP", temp.c_str(), 1);
        // The path the code is expected to choose: for effective user id 1000 it is
        // temp/zolva-1000. It is only computed here, so a test can let the code create the
        // directory or put something else in its place first.
        privateDir = temp / ("zolva-" + std::to_string(::geteuid()));
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(touched); ++i) {
            if (saved[i]) {
                ::setenv(touched[i], saved[i]->c_str(), 1);
            } else {
                ::unsetenv(touched[i]);
            }
        }
        // The overload with an error code does not throw for a file system error, so a failed
        // clean-up does not disturb the test result. remove_all deletes links themselves and does
        // not descend into what they point to.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A test that sets another variable must add it here, or its value stays in the process for
    // the tests that run after it.
    static constexpr const char* touched[] = {"ZOLVA_WINDIR", "XDG_CONFIG_HOME", "HOME", "TEMP", "TMPDIR"};
    std::vector<std::optional<std::string>> saved;
    fs::path root;
    fs::path temp;
    fs::path privateDir;
};

TEST_F(DirectoriesTest, WindowsDirectoryComesFromTheEnvironmentAndIsCreated)
{
    struct Case {
        const char* what;
        const char* windir;  // null: unset
        const char* xdg;
        const char* expected;  // below root
    };
    // The rows go down the order of precedence. A relative XDG_CONFIG_HOME is passed over in
    // favour of the home directory, and an empty ZOLVA_WINDIR lets the next variable decide.
    const Case cases[] = {
        {"ZOLVA_WINDIR first", "win", "xdg", "win"},
        {"empty ZOLVA_WINDIR counts as unset", "", "xdg", "xdg/zolva"},
        {"XDG_CONFIG_HOME", nullptr, "xdg", "xdg/zolva"},
        {"relative XDG_CONFIG_HOME is ignored", nullptr, "relative", "home/.config/zolva"},
        {"neither: the home directory", nullptr, nullptr, "home/.config/zolva"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All three possible places are removed before each row, so the directory found at the end
        // was created by this row's call and not left by an earlier one.
        fs::remove_all(root / "win");
        fs::remove_all(root / "xdg");
        fs::remove_all(root / "home");
        ::setenv("HOME", (root / "home").c_str(), 1);
        // The empty string is passed as it is, because root / "" would be a non-empty path and the
        // row would no longer test an empty variable.
        if (c.windir != nullptr) {
            ::setenv("ZOLVA_WINDIR", *c.windir ? (root / c.windir).c_str() : "", 1);
        } else {
            ::unsetenv("ZOLVA_WINDIR");
        }
        if (c.xdg != nullptr) {
            // Only the word "relative" goes in without root in front. The other values become
            // absolute paths inside the test's own directory.
            const std::string xdg = std::string(c.xdg) == "relative" ? "relative" : (root / c.xdg).string();
            ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        const PathResult result = windowsDirectory();
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(result.path, (root / c.expected).string());
        EXPECT_TRUE(fs::is_directory(root / c.expected));
    }
    // The ignored relative value must not have created a directory in the working directory
    // either.
    EXPECT_FALSE(fs::exists("relative"));
}

// Something other than a directory at the chosen place is reported. The lookup does not move on to
// XDG_CONFIG_HOME or HOME when ZOLVA_WINDIR is set but unusable.
TEST_F(DirectoriesTest, WindowsDirectoryThatIsAFileIsAnError)
{
    writeText(root / "plain", "x");
    ::setenv("ZOLVA_WINDIR", (root / "plain").c_str(), 1);
    const PathResult result = windowsDirectory();
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("not a directory"), std::string::npos) << result.error;
}

TEST_F(DirectoriesTest, TempDirectoryIsTempThenTmpdirThenTmp)
{
    struct Case {
        const char* temp;  // null: unset
        const char* tmpdir;
        const char* expected;
    };
    // Empty and unset count alike, and one trailing slash is dropped: "/srv/temp/" gives
    // "/srv/temp". The test creates none of these directories, so the answer comes from the
    // variables without the place having to exist.
    const Case cases[] = {
        {"/srv/temp", "/srv/tmpdir", "/srv/temp"},
        {"/srv/temp/", nullptr, "/srv/temp"},
        {"", "/srv/tmpdir", "/srv/tmpdir"},
        {nullptr, "/srv/tmpdir", "/srv/tmpdir"},
        {nullptr, nullptr, "/tmp"},
        {"", "", "/tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("TEMP ") + (c.temp ? c.temp : "(unset)") + ", TMPDIR " +
                     (c.tmpdir ? c.tmpdir : "(unset)"));
        c.temp ? ::setenv("TEMP", c.temp, 1) : ::unsetenv("TEMP");
        c.tmpdir ? ::setenv("TMPDIR", c.tmpdir, 1) : ::unsetenv("TMPDIR");
        EXPECT_EQ(tempDirectory(), c.expected);
    }
}

TEST_F(DirectoriesTest, PrivateDirectoryIsCreatedForThisUserOnly)
{
    // With the mask at 0 nothing is taken away from the mode the code asks for, so the 0700 below
    // must come from the code itself. The old mask is put back before the first assertion, which
    // could leave the test early.
    const mode_t oldMask = ::umask(0);
    const PathResult first = privateDirectory();
    ::umask(oldMask);
    ASSERT_TRUE(first) << first.error;
    EXPECT_EQ(first.path, privateDir.string());
    struct stat status {};
    ASSERT_EQ(::lstat(privateDir.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(status.st_uid, ::geteuid());

    // A second call meets the directory the first one made and must accept it, since it has the
    // right owner and mode.
    const PathResult again = privateDirectory();
    EXPECT_TRUE(again) << again.error;
    EXPECT_EQ(again.path, first.path);
}

TEST_F(DirectoriesTest, PlantedLinkIsRefusedAndNotFollowed)
{
    // A link to a directory that would pass every check, and a dangling one.
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directory(elsewhere);
    // The permissions are set outright because create_directory is subject to the umask. With
    // exactly 0700 and the right owner, the only thing left to refuse is the link.
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
    for (const fs::path& target : {elsewhere, root / "nowhere"}) {
        SCOPED_TRACE(target.string());
        // This removes the link from the previous round and not its target. In the first round
        // there is nothing to remove, which is not an error for fs::remove.
        fs::remove(privateDir);
        fs::create_directory_symlink(target, privateDir);

        const PathResult result = privateDirectory();
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find("symbolic link"), std::string::npos) << result.error;
        // Every way into the private directory is tried, as each has to refuse the link on its own
        // and not only when privateDirectory was asked first.
        EXPECT_FALSE(createPrivateFile("zolshell.zex"));
        EXPECT_FALSE(createUniquePrivateFile("wyd"));
        EXPECT_FALSE(writePrivateFile("zolshell.zex", "TABLE FILE X\n"));
        EXPECT_FALSE(privatePath("zolshell.zex"));

        // The refusal must leave no trace: the link still stands, nothing was written through it,
        // and the missing target of the dangling link was not created.
        EXPECT_TRUE(fs::is_symlink(privateDir));
        EXPECT_TRUE(namesIn(elsewhere).empty());
        EXPECT_FALSE(fs::exists(root / "nowhere"));
    }
}

TEST_F(DirectoriesTest, OpenOrForeignDirectoryIsRefusedAndLeftAlone)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool foreign;
        const char* reason;
    };
    // Group access alone is enough for a refusal: 0750 gives others nothing, yet fails with the
    // same reason as 0777. The third row has the correct mode 0700, so only the owner can be the
    // cause.
    const Case cases[] = {
        {"open to everyone", 0777, false, "open to other users"},
        {"readable by the group", 0750, false, "open to other users"},
        {"another user's", 0700, true, "another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.foreign && ::geteuid() != 0) {
            // Only root can give a directory to someone else.
            continue;
        }
        fs::remove_all(privateDir);
        ASSERT_EQ(::mkdir(privateDir.c_str(), 0700), 0);
        // mkdir cuts its mode by the umask, so 0777 could end up as 0755. chmod sets the exact
        // mode of the row.
        ASSERT_EQ(::chmod(privateDir.c_str(), c.mode), 0);
        if (c.foreign) {
            ASSERT_EQ(::chown(privateDir.c_str(), 65534, 65534), 0);
        }

        const PathResult result = privateDirectory();
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        EXPECT_FALSE(createPrivateFile("zolshell.zex"));
        EXPECT_FALSE(writePrivateFile("zolshell.zex", "x"));

        // The directory must not be repaired on the way: mode and owner are still those the row
        // set up, and no file was created inside.
        struct stat status {};
        ASSERT_EQ(::lstat(privateDir.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(status.st_uid, c.foreign ? 65534u : ::geteuid());
        EXPECT_TRUE(namesIn(privateDir).empty());
    }
}

TEST_F(DirectoriesTest, FileAtThePlaceOfThePrivateDirectoryIsRefused)
{
    // A plain file takes the name, so the directory cannot be made. The file must keep its text,
    // which shows that it was not removed to make room.
    writeText(privateDir, "not a directory");
    const PathResult result = privateDirectory();
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("not a directory"), std::string::npos) << result.error;
    EXPECT_EQ(readText(privateDir), "not a directory");
}

// Only the last part of the path is created. TEMP itself has to exist, otherwise the call fails
// instead of building the missing parents.
TEST_F(DirectoriesTest, MissingTempIsAClearError)
{
    ::setenv("TEMP", (root / "no-such-temp").c_str(), 1);
    const PathResult result = privateDirectory();
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("cannot create the private directory"), std::string::npos) << result.error;
}

TEST_F(DirectoriesTest, OnlyPlainFileNamesArePrivatePaths)
{
    // The name is a std::string so that a NUL inside it survives. The last row gives the length 3
    // explicitly, because a plain literal would end at "a" and be an acceptable name.
    struct Case {
        std::string name;
        bool accepted;
    };
    // A leading dot is fine, and so is "..x"; only the exact names "." and ".." are refused. A
    // backslash counts as a separator as well, although Linux would allow it in a file name.
    const Case cases[] = {
        {"zolshell.zex", true},
        {"D_WHERE.FTM", true},
        {".hidden", true},
        {"..x", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"../zolshell.zex", false},
        {"..\\zolshell.zex", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        const PathResult path = privatePath(c.name);
        EXPECT_EQ(static_cast<bool>(path), c.accepted) << path.error;
        if (c.accepted) {
            EXPECT_EQ(path.path, (privateDir / c.name).string());
        } else {
            EXPECT_NE(path.error.find("not a plain file name"), std::string::npos) << path.error;
            // The functions that create files must apply the same rule as privatePath, so the
            // refused names are given to them too.
            EXPECT_FALSE(createPrivateFile(c.name));
            EXPECT_FALSE(writePrivateFile(c.name, "x"));
        }
    }
    // Nothing but the private directory lies in temp, so a name such as "../zolshell.zex" did not
    // get out of it. The directory itself is there because privatePath creates it, but asking for
    // a path creates no file.
    EXPECT_EQ(namesIn(temp), std::vector<std::string>{privateDir.filename().string()});
    EXPECT_TRUE(namesIn(privateDir).empty());
}

TEST_F(DirectoriesTest, CreatedFileIsNewAndPrivate)
{
    PrivateFile file = createPrivateFile("zolshell.zex");
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file.path(), (privateDir / "zolshell.zex").string());
    EXPECT_TRUE(file.write("TABLE FILE SALES\n"));
    EXPECT_TRUE(file.write("END\n"));
    EXPECT_TRUE(file.close());
    // A closed file tests false, just like one that could not be created, so the truth value means
    // that it is open for writing.
    EXPECT_FALSE(file);
    EXPECT_EQ(readText(privateDir / "zolshell.zex"), "TABLE FILE SALES\nEND\n");
    EXPECT_EQ(modeOf(privateDir / "zolshell.zex"), 0600u);

    // A name already taken, by a file or by a planted link, is not opened.
    const PrivateFile again = createPrivateFile("zolshell.zex");
    EXPECT_FALSE(again);
    EXPECT_NE(again.error().find("exists"), std::string::npos) << again.error();
    const fs::path victim = root / "victim";
    writeText(victim, "precious");
    // The link points to an existing file, so opening it without insisting on a new name would
    // reach the victim. Its text is compared afterwards to show that it was neither truncated nor
    // written.
    fs::create_symlink(victim, privateDir / "reduduv2.zex");
    EXPECT_FALSE(createPrivateFile("reduduv2.zex"));
    EXPECT_EQ(readText(victim), "precious");
    EXPECT_EQ(readText(privateDir / "zolshell.zex"), "TABLE FILE SALES\nEND\n");
}

TEST_F(DirectoriesTest, UniqueFilesGetFreshNames)
{
    PrivateFile first = createUniquePrivateFile("wyd");
    PrivateFile second = createUniquePrivateFile("wyd");
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(first.path(), second.path());
    // The list holds addresses, so the two open files are not copied.
    for (const auto* file : {&first, &second}) {
        const fs::path path = file->path();
        EXPECT_EQ(path.parent_path(), privateDir);
        // rfind with position 0 can match only at the start, so this asks whether the name begins
        // with "wyd".
        EXPECT_EQ(path.filename().string().rfind("wyd", 0), 0u);
        // Three characters of prefix and six generated ones make 9.
        EXPECT_EQ(path.filename().string().size(), 9u);
        EXPECT_EQ(modeOf(path), 0600u);
    }
    // The prefix is held to the plain-name rule too, or the file could be created beside the
    // private directory.
    EXPECT_FALSE(createUniquePrivateFile("../wyd"));
}

TEST_F(DirectoriesTest, WritingAPrivateFileReplacesItWithoutFollowingLinks)
{
    // Unlike createPrivateFile, this call accepts a name that is taken: the second write leaves
    // only "second\n", with nothing of the first text.
    ASSERT_TRUE(writePrivateFile("zolshell.zex", "first\n"));
    const PathResult second = writePrivateFile("zolshell.zex", "second\n");
    ASSERT_TRUE(second) << second.error;
    EXPECT_EQ(second.path, (privateDir / "zolshell.zex").string());
    EXPECT_EQ(readText(privateDir / "zolshell.zex"), "second\n");
    EXPECT_EQ(modeOf(privateDir / "zolshell.zex"), 0600u);

    const fs::path victim = root / "victim";
    writeText(victim, "precious");
    // The link is replaced by a regular file of the same name and its target stays as it was.
    // writeFileReplacing treats links the other way round and writes to their target.
    fs::create_symlink(victim, privateDir / "zoltool3.zex");
    ASSERT_TRUE(writePrivateFile("zoltool3.zex", "procedure\n"));
    EXPECT_EQ(readText(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(privateDir / "zoltool3.zex"));
    EXPECT_EQ(readText(privateDir / "zoltool3.zex"), "procedure\n");
    // The exact list also shows that no temporary file stayed behind after the three writes.
    EXPECT_EQ(namesIn(privateDir), (std::vector<std::string>{"zolshell.zex", "zoltool3.zex"}));
}

TEST_F(DirectoriesTest, ReplacingAFileKeepsItsModeAndFailsWithoutDamage)
{
    const fs::path file = root / "ZAVIZE.INI";
    writeText(file, "old\n");
    // 0640 differs from the 0600 of private files, so the check after the write can tell a mode
    // taken over from the old file from a default one.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const PathResult written = writeFileReplacing(file.string(), "new\n");
    ASSERT_TRUE(written) << written.error;
    EXPECT_EQ(readText(file), "new\n");
    EXPECT_EQ(modeOf(file), 0640u);

    // A directory in the way of the name: the rename fails, nothing is left over.
    fs::create_directory(root / "taken");
    writeText(root / "taken" / "inside", "x");
    const PathResult blocked = writeFileReplacing((root / "taken").string(), "new\n");
    EXPECT_FALSE(blocked);
    EXPECT_EQ(readText(root / "taken" / "inside"), "x");

    // A parent that is a file.
    const PathResult underFile = writeFileReplacing((file / "x.ini").string(), "new\n");
    EXPECT_FALSE(underFile);
    EXPECT_NE(underFile.error.find("cannot write"), std::string::npos) << underFile.error;

    // A path that ends in a slash has no file name to write to. The listing that follows shows
    // that no "dir" was created.
    EXPECT_FALSE(writeFileReplacing((root / "dir/").string(), "x"));
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"ZAVIZE.INI", "taken", "temp"}));
    EXPECT_EQ(readText(file), "new\n");
}

// What stands at the path is kept: a link stays a link and its target file is
// replaced (relative links, chains and a link to a name not there yet alike), a
// pipe is written into for its reader, a full device reports the failure.
TEST_F(DirectoriesTest, ReplacingFollowsLinksAndWritesIntoPipesAndDevices)
{
    fs::create_directory(root / "data");
    writeText(root / "data" / "REPORT.PRN", "old\n");
    struct Case {
        const char* name;
        fs::path link;
        // A relative target is resolved from the directory of the link, not from the working
        // directory: "data/REPORT.PRN" in root/rel.prn means root/data/REPORT.PRN.
        fs::path linkTarget;  // as the link holds it
        fs::path target;      // the file written
    };
    // The order of the rows matters: the chain points to rel.prn, which the row before it created.
    // Following it takes two steps, chain.prn to rel.prn to data/REPORT.PRN.
    const Case cases[] = {
        {"absolute link", root / "abs.prn", root / "data" / "REPORT.PRN", root / "data" / "REPORT.PRN"},
        {"relative link", root / "rel.prn", "data/REPORT.PRN", root / "data" / "REPORT.PRN"},
        {"chain", root / "chain.prn", "rel.prn", root / "data" / "REPORT.PRN"},
        {"target not there yet", root / "new.prn", "data/NEW.PRN", root / "data" / "NEW.PRN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.linkTarget, c.link);
        // The text is the name of the row. Three rows write the same REPORT.PRN, so a fixed text
        // could be left from an earlier row and hide a write that did nothing.
        const PathResult written = writeFileReplacing(c.link.string(), std::string(c.name) + "\n");
        ASSERT_TRUE(written) << written.error;
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.linkTarget);
        EXPECT_EQ(readText(c.target), std::string(c.name) + "\n");
    }
    // The listing is of the target's directory and shows that no temporary file is left there.
    EXPECT_EQ(namesIn(root / "data"), (std::vector<std::string>{"NEW.PRN", "REPORT.PRN"}));

    // Two links that point to each other have no file at the end. The call must give up with an
    // error and must not replace loop1 by a regular file.
    fs::create_symlink("loop2", root / "loop1");
    fs::create_symlink("loop1", root / "loop2");
    const PathResult looped = writeFileReplacing((root / "loop1").string(), "x");
    EXPECT_FALSE(looped);
    EXPECT_TRUE(fs::is_symlink(root / "loop1"));

    const fs::path pipe = root / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    // The reader needs a thread of its own: its open waits for a writer, and the writer in turn
    // can finish 200000 bytes only while someone empties the pipe.
    std::thread reader([&] { received = readText(pipe); });
    const std::string report(200000, 'r');  // more than a pipe holds at once
    const PathResult piped = writeFileReplacing(pipe.string(), report);
    // A non-blocking open for writing succeeds only while someone has the pipe open for reading or
    // is waiting to. After a normal write the reader has usually gone and the open just fails; a
    // reader still waiting gets the end of file from the close.
    if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
        ::close(fd);  // lets the reader go should the write not have opened the pipe
    }
    // The join comes before the first assertion that can leave the test, because destroying a
    // thread that was not joined ends the program. It also makes received ready to be read here.
    reader.join();
    ASSERT_TRUE(piped) << piped.error;
    EXPECT_EQ(received, report);
    struct stat status {};
    ASSERT_EQ(::lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // On Linux every write to /dev/full fails with "no space left", so the error must come back to
    // the caller. The node must still be a character device afterwards, not a regular file put in
    // its place.
    const PathResult full = writeFileReplacing("/dev/full", "report\n");
    EXPECT_FALSE(full);
    EXPECT_NE(full.error.find("cannot write /dev/full"), std::string::npos) << full.error;
    ASSERT_EQ(::lstat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    ASSERT_TRUE(writeFileReplacing("/dev/null", "report\n"));
    ASSERT_EQ(::lstat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// A write that the system cuts short (here the file size limit) leaves the
// earlier file whole and no temporary file beside it.
TEST_F(DirectoriesTest, AFailedWriteLeavesTheEarlierFile)
{
    const fs::path file = root / "OFFLINE.PRN";
    writeText(file, "earlier report\n");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a file grows past the limit. Once it is ignored,
    // the write fails with an error that the code can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges. Of the 10000 bytes written below at most 4096 fit.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const PathResult written = writeFileReplacing(file.string(), std::string(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal handling are restored before anything is checked, so the test
    // framework's own output is not affected by them.
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_NE(written.error.find("cannot write " + file.string()), std::string::npos) << written.error;
    EXPECT_EQ(readText(file), "earlier report\n");
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"OFFLINE.PRN", "temp"}));
}

// A file written piece by piece: the old file stands until the commit; a replacement dropped
// uncommitted, or one whose write failed, leaves the old file and no temporary file.
TEST_F(DirectoriesTest, APieceByPieceReplacementTakesEffectOnlyWhenCommitted)
{
    const fs::path file = root / "OFFLINE.PRN";
    writeText(file, "earlier report\n");
    {
        // The inner block ends the object's life without a commit, so its destructor has to remove
        // the temporary file.
        FileReplacement dropped = FileReplacement::begin(file.string());
        ASSERT_TRUE(dropped) << dropped.error();
        EXPECT_TRUE(dropped.write("half a rep"));
        // The three names are OFFLINE.PRN, temp and the temporary file.
        EXPECT_EQ(namesIn(root).size(), 3u);  // the temporary file beside it
    }
    EXPECT_EQ(readText(file), "earlier report\n");
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"OFFLINE.PRN", "temp"}));

    FileReplacement written = FileReplacement::begin(file.string());
    for (int piece = 0; piece < 3; ++piece)
        EXPECT_TRUE(written.write("line " + std::to_string(piece) + "\n"));
    // All three pieces are written, yet the old text is still what a reader of the name sees. Only
    // the commit below puts the new file there.
    EXPECT_EQ(readText(file), "earlier report\n");
    const PathResult committed = written.commit();
    ASSERT_TRUE(committed) << committed.error;
    EXPECT_EQ(readText(file), "line 0\nline 1\nline 2\n");
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"OFFLINE.PRN", "temp"}));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    // The replacement is begun before the limit is lowered, so the failure can only come from the
    // writes.
    FileReplacement failing = FileReplacement::begin(file.string());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool first = failing.write(std::string(3000, 'x'));
    // The first 3000 bytes fit below 4096, but 6000 in total do not, so this piece fails after an
    // earlier one succeeded.
    const bool second = failing.write(std::string(3000, 'y'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    // The limit has been lifted by now, so this small write would fit. It fails because the first
    // error sticks; otherwise the file could be committed with a hole in its contents.
    EXPECT_FALSE(failing.write("more"));
    const PathResult refused = failing.commit();
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("cannot write " + file.string()), std::string::npos) << refused.error;
    EXPECT_EQ(readText(file), "line 0\nline 1\nline 2\n");
    // The failing object is still alive here, so the temporary file was already removed by the
    // failed write or the refused commit, without waiting for the destructor.
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"OFFLINE.PRN", "temp"}));
}

}  // namespace
}  // namespace zolva::win
