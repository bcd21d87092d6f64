// Tests of the private initialisation files: the Windows reading rules, the
// buffer rules of the calls, and writes that keep everything else in the file.
#include "platform/win/profile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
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
using namespace std::string_literals;

// A fresh Windows directory per test (not yet created: the first call makes it).
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setenv may free or move the string that getenv points to, so the old value is copied
        // before the variable is changed below. An unset variable is kept as nullopt and a
        // variable set to nothing as an empty string, because TearDown has to put back one or the
        // other.
        const char* value = std::getenv("ZOLVA_WINDIR");
        savedWindir = value ? std::optional<std::string>(value) : std::nullopt;
        std::string pattern = (fs::temp_directory_path() / "zolva-profile-XXXXXX").string();
        // mkdtemp writes the unique name over the six X's in place, so it needs the string's own
        // writable buffer. The finished path is read from the same string on the next line.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Only the path is chosen here. Tests that start with a file go through writeIni, which
        // makes the directory; the others leave that to the call under test.
        windir = root / "windows";
        ::setenv("ZOLVA_WINDIR", windir.c_str(), 1);
    }
    void TearDown() override
    {
        if (savedWindir) {
            ::setenv("ZOLVA_WINDIR", savedWindir->c_str(), 1);
        } else {
            ::unsetenv("ZOLVA_WINDIR");
        }
        // A test that stops early may leave the Windows directory without write permission, and
        // then its entries could not be removed. The owner's rights are therefore added back
        // first. Both calls take an error_code, so a directory that was never made does not throw
        // out of TearDown.
        std::error_code ignored;
        fs::permissions(windir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }

    // Replaces the whole file. Binary mode keeps CR, LF and the 0x1A byte just as the case gives
    // them. The stream is a temporary that closes at the end of the statement, so the bytes are on
    // file before the next call reads them.
    void writeIni(const std::string& text, const std::string& name = "ZAVIZE.INI")
    {
        fs::create_directories(windir);
        std::ofstream(windir / name, std::ios::binary) << text;
    }
    // Gives the file byte for byte, so line ends and blanks take part in the comparisons. A file
    // that is missing or cannot be opened gives an empty string, not an error.
    std::string readIni(const std::string& name = "ZAVIZE.INI") const
    {
        std::ifstream in(windir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Sorted, because directory_iterator promises no order. Tests compare the full list to show
    // that a call left no temporary file and no second spelling of the name. The iterator throws
    // if the directory does not exist.
    std::vector<std::string> windirNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(windir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // nullopt when the variable was not set before the test.
    std::optional<std::string> savedWindir;
    fs::path root;
    fs::path windir;
};

TEST_F(ProfileTest, ValuesAreReadByTheWindowsRules)
{
    // A value of nullopt means the key must not be found, while "" means it is found and empty.
    // The second half of the loop depends on this: a missing key gives the fallback "(none)", an
    // empty one gives a count of 0.
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // The two cases with [S], [T] and [s] belong together. [s] is the same name as [S] without
    // case, but only the first of them is searched: A reads as 1, not 2, and C, which stands only
    // in the later copy, is not found at all.
    const Case cases[] = {
        {"section and key without case", "[Shell]\nHmenu=0\n", "SHELL", "hMENU", "0"},
        {"blanks around names and value", "  [ Shell ]  \n\t Hmenu  =  0 \t\n", " Shell ", "Hmenu ", "0"},
        {"blanks inside the value stay", "[S]\nFontName= Swiss  Mono \n", "S", "FontName", "Swiss  Mono"},
        {"double quotes kept", "[S]\nName=\"a b\"\n", "S", "Name", "\"a b\""},
        {"single quotes kept", "[S]\nName='a'\n", "S", "Name", "'a'"},
        {"first of two keys", "[S]\nK=1\nk=2\n", "S", "K", "1"},
        {"only the first of two sections", "[S]\nA=1\n[T]\nB=9\n[s]\nA=2\nC=3\n", "S", "C", std::nullopt},
        {"first section's value", "[S]\nA=1\n[T]\nB=9\n[s]\nA=2\nC=3\n", "s", "A", "1"},
        {"CR LF line ends", "[S]\r\nK=v\r\n[T]\r\n", "S", "K", "v"},
        {"lone CR line ends", "[S]\rA=1\rK=v\r[T]\rK=w\r", "S", "K", "v"},
        {"lone CR, key of the later section", "[S]\rK=v\r[T]\rJ=w\r", "T", "J", "w"},
        {"end-of-file byte is no line", "[S]\r\nK=v\r\n\x1A", "S", "K", "v"},
        {"last line without line end", "[S]\nK=v", "S", "K", "v"},
        {"value holding =", "[S]\nK=a=b\n", "S", "K", "a=b"},
        {"semicolon inside a value kept", "[S]\nK=1 ; note\n", "S", "K", "1 ; note"},
        {"empty value", "[S]\nK=\n", "S", "K", ""},
        {"comment is no key", "[S]\n;K=1\n  ; K=2\n", "S", "K", std::nullopt},
        {"line without = is no key", "[S]\nK\n", "S", "K", std::nullopt},
        {"key before any section", "K=1\n[S]\n", "S", "K", std::nullopt},
        {"header with text after it", "[S] ; shell\nK=1\n", "S", "K", "1"},
        {"key of another section", "[S]\n[T]\nK=1\n", "S", "K", std::nullopt},
        {"missing section", "[S]\nK=1\n", "T", "K", std::nullopt},
        {"bytes kept as they are", "[S]\nK=\x82\xe9\x94\n", "S", "K", "\x82\xe9\x94"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(c.file);
        EXPECT_EQ(profileString("ZAVIZE.INI", c.section, c.key), c.value);

        char buffer[64];
        // The count leaves out the terminating NUL. The text is built from the count and not from
        // the NUL, so a count that is too long or too short fails the comparison even when the
        // buffer itself is right.
        const auto count = GetPrivateProfileString(c.section, c.key, "(none)", buffer, sizeof buffer, "ZAVIZE.INI");
        const std::string expected = c.value.value_or("(none)");
        EXPECT_EQ(std::string(buffer, count), expected);
        EXPECT_EQ(buffer[count], '\0');
    }
}

TEST_F(ProfileTest, MissingFileReadsAsDefaultsAndTheWindowsDirectoryIsMade)
{
    // The buffer starts with other text, so a call that returned without copying the default could
    // not pass. The default has 16 characters, which is the count expected.
    char buffer[32] = "junk";
    EXPECT_EQ(GetPrivateProfileString("FONT", "NAME", "Swiss Monospaced", buffer, sizeof buffer, "ZAVIZE.INI"), 16u);
    EXPECT_STREQ(buffer, "Swiss Monospaced");
    EXPECT_EQ(GetPrivateProfileInt("Shell", "FontSize", 14, "ZAVIZE.INI"), 14);
    EXPECT_EQ(GetPrivateProfileInt16("Shell", "FontSize", -3, "ZAVIZE.INI"), -3);
    EXPECT_EQ(profileString("ZAVIZE.INI", "Shell", "Hmenu"), std::nullopt);
    EXPECT_TRUE(profileSectionNames("ZAVIZE.INI").empty());
    // Reading makes the directory but not the file: the directory must exist and still be empty
    // after all these calls.
    EXPECT_TRUE(fs::is_directory(windir));
    EXPECT_TRUE(windirNames().empty());
}

TEST_F(ProfileTest, CallsCopyWithTheWindowsBufferRules)
{
    // The file holds a second "name" key and a second "[shell]" section on purpose. Lists give
    // each name once, in its first spelling, and keys come from the first section only, so neither
    // "name" nor "Later" may appear.
    writeIni("[Shell]\nName=Swiss\nSize=14\nname=dup\n\n[FONT]\nNAME=x\n[shell]\nLater=1\n");
    struct Case {
        const char* what;
        const char* section;  // null: list the sections
        const char* key;      // null: list the keys
        const char* fallback;
        std::size_t size;
        // The cases use the s suffix because the expected bytes contain NULs; a plain literal
        // would be cut at the first one.
        std::string bytes;  // what the buffer starts with
        std::size_t count;
    };
    // A single value is cut to size - 1 characters and one NUL. A list ends in two NULs, so it is
    // cut to size - 2. The full section list is 6 + 5 = 11 bytes and one closing NUL, which just
    // fits in 12. With size 11 only 9 bytes stay, "Shell", NUL and "FON", followed by two NULs.
    // With size 8 the cut falls after the first name's own NUL, so three NULs stand in a row and
    // the count is 6.
    const Case cases[] = {
        {"value that fits", "Shell", "Name", nullptr, 6, "Swiss\0"s, 5},
        {"value cut to size - 1", "Shell", "Name", nullptr, 4, "Swi\0"s, 3},
        {"size 1", "Shell", "Name", nullptr, 1, "\0"s, 0},
        {"default, trailing blanks dropped", "Shell", "None", "dflt  ", 16, "dflt\0"s, 4},
        {"default cut", "Shell", "None", "default", 4, "def\0"s, 3},
        {"null default", "Shell", "None", nullptr, 16, "\0"s, 0},
        {"sections, room to spare", nullptr, "ignored", nullptr, 64, "Shell\0FONT\0\0"s, 11},
        {"sections, exact fit", nullptr, nullptr, nullptr, 12, "Shell\0FONT\0\0"s, 11},
        {"sections cut one short", nullptr, nullptr, nullptr, 11, "Shell\0FON\0\0"s, 9},
        {"sections cut after a name", nullptr, nullptr, nullptr, 8, "Shell\0\0\0"s, 6},
        {"sections in two bytes", nullptr, nullptr, nullptr, 2, "\0\0"s, 0},
        {"sections in one byte", nullptr, nullptr, nullptr, 1, "\0"s, 0},
        {"keys of the first section only", "SHELL", nullptr, nullptr, 64, "Name\0Size\0\0"s, 10},
        {"keys cut", "Shell", nullptr, nullptr, 7, "Name\0\0\0"s, 5},
        {"keys of a missing section", "None", nullptr, "default", 64, "\0\0"s, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Four extra bytes after the size told to the call keep their X if the call respects its
        // limit.
        std::vector<char> buffer(c.size + 4, 'X');
        const auto count = GetPrivateProfileString(c.section, c.key, c.fallback, buffer.data(), c.size, "ZAVIZE.INI");
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(std::string(buffer.data(), c.bytes.size()), c.bytes);
        // Nothing is written beyond the size given.
        EXPECT_EQ(std::string(buffer.data() + c.size, 4), "XXXX");
    }
    // With size 0 there is no room even for the terminator, so the call must return 0 and leave
    // the byte alone.
    char untouched = 'X';
    EXPECT_EQ(GetPrivateProfileString("Shell", "Name", nullptr, &untouched, 0, "ZAVIZE.INI"), 0u);
    EXPECT_EQ(untouched, 'X');
    EXPECT_EQ(profileKeyNames("ZAVIZE.INI", "shell"), (std::vector<std::string>{"Name", "Size"}));
}

TEST_F(ProfileTest, IntegersTakeASignAndTheLeadingDigits)
{
    struct Case {
        std::optional<std::string> value;  // none: the key is missing
        int number;
        std::int16_t word;
    };
    // The default 99 is used only when the key is missing; an empty value or one without leading
    // digits gives 0. A sign counts only directly before a digit, so "- 5" is 0. Large numbers
    // wrap: 4294967297 is 2^32 + 1 and gives 1. The 16-bit call keeps the low word, so 70000 -
    // 65536 = 4464, and 65535 becomes -1.
    const Case cases[] = {
        {"14", 14, 14},
        {"   -5", -5, -5},
        {"+7", 7, 7},
        {"12abc", 12, 12},
        {"1 2 3", 1, 1},
        {"0x10", 0, 0},
        {"abc", 0, 0},
        {"-", 0, 0},
        {"", 0, 0},
        {"- 5", 0, 0},
        {std::nullopt, 99, 99},
        {"70000", 70000, 4464},
        {"65535", 65535, -1},
        {"-32768", -32768, -32768},
        {"4294967297", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? "value \"" + *c.value + "\"" : "missing key");
        // For the missing key the section is still there with another key, so the default comes
        // from the key's absence and not from the section's.
        writeIni(c.value ? "[S]\nK=" + *c.value + "\n" : "[S]\nOther=1\n");
        EXPECT_EQ(GetPrivateProfileInt("S", "K", 99, "ZAVIZE.INI"), c.number);
        EXPECT_EQ(GetPrivateProfileInt16("S", "K", 99, "ZAVIZE.INI"), c.word);
        EXPECT_EQ(profileInt("ZAVIZE.INI", "s", "k", 99), c.number);
    }
}

TEST_F(ProfileTest, WritesKeepEveryOtherLine)
{
    // A null value deletes the key, and a null key deletes the section. An empty value is
    // different from both: the key stays with nothing after its equals sign.
    struct Case {
        const char* what;
        std::string before;  // empty: no file
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    const std::string settings = "; written by hand\n[Shell]\nHmenu = 1\n; toolbar\nIconic=1\n\n[Table]\nFontSize=0\n";
    // Writing and deleting treat copies differently. A write changes the first matching key of the
    // first matching section and leaves later copies, while a delete removes every copy, since a
    // later one would otherwise become the value that is read. Blank lines at the end of a section
    // are part of it: a new key goes before them, and deleting the section takes them away. A new
    // line takes the line end the file already uses, and goes before a closing 0x1A byte.
    const Case cases[] = {
        {"value replaced in place, spelling and spacing kept", settings, "shell", "HMENU", "0",
         "; written by hand\n[Shell]\nHmenu = 0\n; toolbar\nIconic=1\n\n[Table]\nFontSize=0\n"},
        {"empty value", "[S]\nK = old\n", "S", "K", "", "[S]\nK =\n"},
        {"quotes written as given", "[S]\nK=1\n", "S", "K", "\"a b\"", "[S]\nK=\"a b\"\n"},
        {"first of two keys written", "[S]\nK=1\nK=2\n", "S", "K", "3", "[S]\nK=3\nK=2\n"},
        {"first of two sections written", "[S]\nA=1\n[s]\nA=2\n", "S", "B", "x", "[S]\nA=1\nB=x\n[s]\nA=2\n"},
        {"new key before the section's trailing blank lines", "[A]\nk=1\n\n\n[B]\nm=2\n", "A", "n", "3",
         "[A]\nk=1\nn=3\n\n\n[B]\nm=2\n"},
        {"new key after a comment at the end of the section", "[A]\nk=1\n; end of A\n[B]\n", "A", "n", "3",
         "[A]\nk=1\n; end of A\nn=3\n[B]\n"},
        {"new key in the last section", "[A]\nk=1\n", "a", "n", "3", "[A]\nk=1\nn=3\n"},
        {"new key in an empty section", "[A]\n\n[B]\n", "A", "k", "1", "[A]\nk=1\n\n[B]\n"},
        {"new section at the end", "[A]\nk=1\n", "B", "m", "2", "[A]\nk=1\n\n[B]\nm=2\n"},
        {"new section after a blank last line", "[A]\nk=1\n\n", "B", "m", "2", "[A]\nk=1\n\n[B]\nm=2\n"},
        {"new file", "", "MinOnRun", "WinFormEdit", "0", "[MinOnRun]\nWinFormEdit=0\n"},
        {"names trimmed when written", "", " Shell ", " Hmenu ", "1", "[Shell]\nHmenu=1\n"},
        {"lines before the first section kept", "top=1\n[A]\nk=1\n", "A", "k", "2", "top=1\n[A]\nk=2\n"},
        {"CR LF kept", "[A]\r\nk=1\r\n; c\r\n", "A", "k", "2", "[A]\r\nk=2\r\n; c\r\n"},
        {"CR LF kept for a new key and section", "[A]\r\nk=1\r\n", "B", "m", "2", "[A]\r\nk=1\r\n\r\n[B]\r\nm=2\r\n"},
        {"lone CR: the key replaced, not added", "[A]\rk=1\r[B]\rk=5\r", "A", "k", "2", "[A]\rk=2\r[B]\rk=5\r"},
        {"lone CR kept for a new key", "[A]\rk=1\r", "A", "j", "2", "[A]\rk=1\rj=2\r"},
        {"end-of-file byte kept at the end", "[A]\r\nk=1\r\n\x1A", "A", "j", "2", "[A]\r\nk=1\r\nj=2\r\n\x1A"},
        {"delete a key of a CR LF file", "[A]\r\nk=1\r\nj=2\r\n", "A", "k", nullptr, "[A]\r\nj=2\r\n"},
        {"last line gets its line end", "[A]\nk=1", "A", "j", "2", "[A]\nk=1\nj=2\n"},
        {"delete a key and its later copies", "[A]\nk=1\nj=2\nK=3\n[B]\nk=4\n", "a", "k", nullptr,
         "[A]\nj=2\n[B]\nk=4\n"},
        {"delete a missing key", "[A]\nk=1\n", "A", "x", nullptr, "[A]\nk=1\n"},
        {"delete a section and its copies", "; top\n[A]\nk=1\n\n[B]\nm=2\n[a]\nz=1\n", "A", nullptr, nullptr,
         "; top\n[B]\nm=2\n"},
        {"delete a missing section", "[A]\nk=1\n", "C", nullptr, nullptr, "[A]\nk=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the case before, or the cases that start without one would add to
        // it. In the first round the directory does not exist yet, which remove reports as false
        // without throwing.
        fs::remove(windir / "ZAVIZE.INI");
        if (!c.before.empty()) {
            writeIni(c.before);
        }
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "ZAVIZE.INI"));
        EXPECT_EQ(readIni(), c.after);
        EXPECT_EQ(windirNames(), std::vector<std::string>{"ZAVIZE.INI"});
    }
}

TEST_F(ProfileTest, WrittenValuesReadBack)
{
    // The two section names share their first word. Both must be listed afterwards, in the order
    // they were written, so the second write has to compare whole names and not take the longer
    // section for its own.
    ASSERT_TRUE(WritePrivateProfileString("Shell Window Positions", "SavePosMainWindow", "0 0 640 480", "ZAVIZE.INI"));
    ASSERT_TRUE(writeProfileString("ZAVIZE.INI", "Shell", "FontSize", "-14"));
    EXPECT_EQ(profileString("ZAVIZE.INI", "shell window positions", "savePosMainWindow"), "0 0 640 480");
    EXPECT_EQ(GetPrivateProfileInt16("Shell", "FontSize", 0, "ZAVIZE.INI"), -14);
    EXPECT_EQ(profileSectionNames("ZAVIZE.INI"), (std::vector<std::string>{"Shell Window Positions", "Shell"}));
}

TEST_F(ProfileTest, NamesAndValuesThatWouldBreakTheFileAreRefused)
{
    struct Case {
        const char* what;
        std::string section;
        std::string key;
        std::string value;
    };
    // Each of these would read back as something else. "a=b" would become key a with value "b=1",
    // ";k" a comment, and the value "1\n[T]" would open a new section. "S]x" would read as section
    // S, because text after the bracket is ignored. The key of two blanks is empty once trimmed.
    const Case cases[] = {
        {"key with =", "S", "a=b", "1"},
        {"key with a line end", "S", "a\nb", "1"},
        {"key starting a comment", "S", ";k", "1"},
        {"key starting a header", "S", "[k", "1"},
        {"empty key", "S", "  ", "1"},
        {"value with a line end", "S", "k", "1\n[T]"},
        {"value with CR", "S", "k", "1\r"},
        {"section with ]", "S]x", "k", "1"},
        {"section with a line end", "S\nk=2", "k", "1"},
        {"empty section", "", "k", "1"},
    };
    const std::string before = "[S]\nk=0\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so a refused call that changed the file fails its own case
        // and not the following ones.
        writeIni(before);
        EXPECT_FALSE(WritePrivateProfileString(c.section.c_str(), c.key.c_str(), c.value.c_str(), "ZAVIZE.INI"));
        EXPECT_EQ(readIni(), before);
    }
}

TEST_F(ProfileTest, DeletingFromAMissingFileCreatesNothing)
{
    // Deleting what is not there counts as done, also with section, key and value all null. The
    // three calls after that fail because they have something to write but lack a section or a
    // file name.
    EXPECT_TRUE(WritePrivateProfileString("S", "K", nullptr, "ZAVIZE.INI"));
    EXPECT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, "ZAVIZE.INI"));
    EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "ZAVIZE.INI"));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "K", "v", "ZAVIZE.INI"));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", nullptr));
    EXPECT_FALSE(writeProfileString("", "S", "K", "v"));
    EXPECT_TRUE(windirNames().empty());
}

TEST_F(ProfileTest, FileNamesFindTheirPlace)
{
    // A bare name is in the Windows directory, found there without case; a
    // name with a directory is used as it is.
    writeIni("[S]\nK=lower\n", "zavize.ini");
    EXPECT_EQ(profileString("ZAVIZE.INI", "S", "K"), "lower");
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "changed", "ZAVIZE.INI"));
    // Still one name: the write went to the file found under the other spelling and did not create
    // ZAVIZE.INI beside it.
    EXPECT_EQ(windirNames(), std::vector<std::string>{"zavize.ini"});
    EXPECT_EQ(readIni("zavize.ini"), "[S]\nK=changed\n");

    // Lies outside the Windows directory, so the call must take the path as given to read back the
    // 3.
    const fs::path elsewhere = root / "layout.ini";
    ASSERT_TRUE(WritePrivateProfileString("GRIDS", "Count", "3", elsewhere.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("GRIDS", "Count", 0, elsewhere.c_str()), 3);
    EXPECT_TRUE(fs::exists(elsewhere));
    // The path carries the spelling found on disk when a file matches, and the caller's own
    // spelling when none does.
    EXPECT_EQ(profileFilePath("ZAVIZE.INI").path, (windir / "zavize.ini").string());
    EXPECT_EQ(profileFilePath("NEW.INI").path, (windir / "NEW.INI").string());
}

TEST_F(ProfileTest, ABatchOfChangesIsWrittenOnce)
{
    writeIni("; mine\n[Shell]\nHmenu=1\n");
    // The profile is a copy in memory. setValue changes only that copy, so the file must still
    // hold its old text until saveProfile writes all the changes together.
    auto profile = loadProfile("ZAVIZE.INI");
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->setValue("Shell", "Hmenu", "0"));
    EXPECT_TRUE(profile->setValue("Shell", "Iconic", "1"));
    EXPECT_TRUE(profile->setValue("AutoSave", "SaveZexes", "OFF"));
    // A refused change returns false and leaves the earlier ones in place: the save below still
    // writes those three.
    EXPECT_FALSE(profile->setValue("Shell", "bad=key", "1"));
    EXPECT_EQ(readIni(), "; mine\n[Shell]\nHmenu=1\n");
    ASSERT_TRUE(saveProfile("ZAVIZE.INI", *profile));
    EXPECT_EQ(readIni(), "; mine\n[Shell]\nHmenu=0\nIconic=1\n\n[AutoSave]\nSaveZexes=OFF\n");
}

TEST_F(ProfileTest, RewriteKeepsTheFileMode)
{
    writeIni("[S]\nK=1\n");
    // 0640 is neither the 0600 that mkstemp gives nor the 0644 of a new file under the common
    // umask 022, so a rewrite that did not carry the mode over would show.
    ASSERT_EQ(::chmod((windir / "ZAVIZE.INI").c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "2", "ZAVIZE.INI"));
    struct stat status {};
    ASSERT_EQ(::stat((windir / "ZAVIZE.INI").c_str(), &status), 0);
    // The mask drops the file-type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(ProfileTest, FailedWriteKeepsTheOldFileAndSaysSo)
{
    const std::string before = "; keep me\n[Shell]\nHmenu=1\n";
    writeIni(before);

    // The file-size limit stops the write part-way; root is bound by it too.
    // The write runs in a child process so that the limit stays there.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // In the child, SIGXFSZ has to be ignored first: by default it ends the process at the limit,
    // while ignored it lets write fail with EFBIG, which is the error the call must report. The
    // child leaves through _exit, so that it does not run the rest of the tests or flush output
    // buffers copied from the parent.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The old file has 26 bytes and is under the limit; the new text, with a value of 1000
        // characters, is far over it.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The exit status is turned round: 0 means the call reported the failure, 1 that it
        // claimed success.
        const bool written = WritePrivateProfileString("Shell", "Hmenu", std::string(1000, 'x').c_str(), "ZAVIZE.INI");
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as done";
    EXPECT_EQ(readIni(), before);
    // The partly written temporary file must be gone too.
    EXPECT_EQ(windirNames(), std::vector<std::string>{"ZAVIZE.INI"});

    // A file under a "directory" that is a file cannot be written at all.
    const fs::path underFile = windir / "ZAVIZE.INI" / "X.INI";
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", underFile.c_str()));
    EXPECT_EQ(readIni(), before);

    // A name that is a directory is neither read nor replaced.
    fs::create_directory(windir / "DIR.INI");
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", "DIR.INI"));
    EXPECT_TRUE(fs::is_directory(windir / "DIR.INI"));
}

TEST_F(ProfileTest, PermissionFailuresKeepTheOldFile)
{
    // Root passes permission checks, so the writes below would succeed and the expectations would
    // fail for no fault of the calls.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root is not bound by file permissions";
    }
    const std::string before = "[Shell]\nHmenu=1\n";
    writeIni(before);

    // A directory that cannot take the temporary file.
    fs::permissions(windir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    // ZAVIZE.INI itself is still writable here. The write fails because the new text goes to a
    // temporary file first, and the directory takes no new entry.
    EXPECT_FALSE(WritePrivateProfileString("Shell", "Hmenu", "0", "ZAVIZE.INI"));
    // Given back before the next part, so that only the file's own mode can cause the failures
    // there.
    fs::permissions(windir, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(readIni(), before);

    // A file that cannot be read is not written over: that would lose it.
    fs::permissions(windir / "ZAVIZE.INI", fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_FALSE(WritePrivateProfileString("Shell", "Iconic", "0", "ZAVIZE.INI"));
    // An unreadable file gives nullopt and not an empty profile: saving an empty one would drop
    // everything the file holds. The integer call has no way to report this and falls back to its
    // default, 7, though the file says 1.
    EXPECT_EQ(loadProfile("ZAVIZE.INI"), std::nullopt);
    EXPECT_EQ(GetPrivateProfileInt("Shell", "Hmenu", 7, "ZAVIZE.INI"), 7);
    // Needed before readIni, which would return an empty string for a file it cannot open.
    fs::permissions(windir / "ZAVIZE.INI", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_EQ(readIni(), before);
    EXPECT_EQ(windirNames(), std::vector<std::string>{"ZAVIZE.INI"});
}

}  // namespace
}  // namespace zolva::win
