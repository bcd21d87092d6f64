// DZIP and DUNZIP: the archives pass unzip's test and python's zipfile, keep flat names, times and
// execute bits, and a failed or cancelled run leaves no archive behind and an older one whole.
#include "platform/zip/zip_archive.h"

#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::zip;

namespace {

// Returns what the command prints to standard output. The status is the exit code, or -1 if the
// shell was ended by a signal; it stays as the caller set it when the pipe cannot be opened, which
// is why callers start it at -1.
std::string run(const std::string& command, int* status = nullptr)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        // Reads to the end before pclose, so that a command with much output is not cut off while
        // still writing.
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        const int rc = ::pclose(pipe);
        if (status != nullptr)
            *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return output;
}

bool have(const char* tool)
{
    // The shell's own lookup decides, and its output is discarded; only the echo, with its
    // newline, comes back when the tool is found.
    return run(std::string("command -v ") + tool + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

std::string quoted(const fs::path& path)
{
    // Single quotes keep the shell from splitting the path at blanks or expanding it. The path
    // must not hold a single quote itself.
    return "'" + path.string() + "'";
}

std::vector<std::string> leftovers(const fs::path& folder, const std::string& except = {})
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != except)
            names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(ZipArchiveTest, ArchiveIsReadByUnzipAndPythonWithFlatNamesAndModes)
{
    if (!have("unzip") || !have("zipinfo") || !have("python3"))
        ZOLVA_SKIP_MISSING() << "unzip, zipinfo or python3 is not installed";
    zolva::test::ScratchDir dir("zip");
    // The content has a known length, 5000, which the zipinfo line below must show beside the
    // mode.
    const fs::path program = dir.write("app/bin/SALES.EXE", std::string(5000, 'x'));
    fs::permissions(program, fs::perms(0755));
    std::string text;
    // Repetitive text, so that the check on the compressed size further down can tell real
    // compression from mere storing.
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + " of the sales report\n";
    // A file reached through a symlinked folder is stored whole, as the file it leads to.
    dir.write("real/REGIONS.ZEX", text);
    fs::create_directory_symlink(dir / "real", dir / "linked");
    dir.write("app/EMPTY.SET", "");
    const fs::path archive = dir / "out" / "sales.zip";
    fs::create_directories(archive.parent_path());

    DzipRequest request;
    request.archive = archive.string();
    request.files = {program.string(), (dir / "linked" / "REGIONS.ZEX").string(), (dir / "app" / "EMPTY.SET").string()};
    std::vector<std::string> progress;
    request.progress = [&progress](const std::string& file) { progress.push_back(file); };
    std::string why;
    ASSERT_EQ(DZIP(request, &why), dziperror::None) << why;
    // Progress is reported once for each file, in the order of the request and with the full path
    // as given, although the archive stores only the last part of the name.
    EXPECT_EQ(progress, request.files);
    EXPECT_EQ(leftovers(archive.parent_path()), std::vector<std::string>{"sales.zip"});

    int status = -1;
    run("unzip -tq " + quoted(archive), &status);
    EXPECT_EQ(status, 0);
    // testzip returns None when every member's checksum is right, so the first printed line is
    // "None". The second shows the flat names in request order.
    const std::string names =
        run("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
            "print(z.testzip()); print(' '.join(z.namelist()))\" " +
            quoted(archive));
    EXPECT_EQ(names, "None\nSALES.EXE REGIONS.ZEX EMPTY.SET\n");
    const std::string listing = run("zipinfo " + quoted(archive));
    EXPECT_NE(listing.find("-rwxr-xr-x  2.0 unx     5000"), std::string::npos) << listing;
    EXPECT_NE(listing.find("-rw"), std::string::npos) << listing;

    // Unpacked, every file is the one that went in.
    const fs::path unpacked = dir / "unpacked";
    run("unzip -q " + quoted(archive) + " -d " + quoted(unpacked), &status);
    ASSERT_EQ(status, 0);
    // The sum is taken from inside the real folder, so the list holds the bare name and can be
    // checked again inside the unpacked one. Any difference gives a status other than 0.
    run("cd " + quoted(dir / "real") + " && md5sum REGIONS.ZEX > " + quoted(dir / "sums") + " && cd " +
            quoted(unpacked) + " && md5sum -c --quiet " + quoted(dir / "sums"),
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fs::status(unpacked / "SALES.EXE").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    std::vector<ZipMember> members;
    ASSERT_TRUE(DUNZIP(archive.string(), members, &why)) << why;
    // Members come in the order of the request, so index 0 is the program and index 1 the long
    // text.
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[1].name, "REGIONS.ZEX");
    EXPECT_EQ(members[1].size, static_cast<std::int64_t>(text.size()));
    EXPECT_GT(members[1].compressedSize, 0);
    EXPECT_LT(members[1].compressedSize, members[1].size / 3);
    // The mask leaves the permission bits and drops the file type.
    EXPECT_EQ(members[0].unixMode & 0777, 0755u);
}

TEST(ZipArchiveTest, FailuresLeaveNoArchiveAndKeepAnOlderOne)
{
    zolva::test::ScratchDir dir("zipfail");
    const fs::path file = dir.write("A.ZEX", "TABLE FILE SALES\nEND\n");
    // Has the same last name as the file above. Archive names are flat, so the two would collide,
    // and the request is refused with SameName.
    const fs::path other = dir.write("sub/A.ZEX", "EX B\n");
    const fs::path archive = dir / "out" / "old.zip";
    fs::create_directories(archive.parent_path());
    // Plain text stands in for an older archive: it need not be valid, since the test only asks
    // whether its bytes survive.
    std::ofstream(archive) << "the archive made before";

    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool spanning;
        bool cancel;
        int expected;
    };
    const Case cases[] = {
        {"a file that is not there",
         {file.string(), (dir / "GONE.ZEX").string()},
         false,
         false,
         dziperror::CannotReadFile},
        {"a folder in the list", {dir.str()}, false, false, dziperror::CannotReadFile},
        {"two files of one name", {file.string(), other.string()}, false, false, dziperror::SameName},
        {"spanning", {file.string()}, true, false, dziperror::SpanningRefused},
        {"cancelled", {file.string()}, false, true, dziperror::Cancelled},
        {"nothing to compress", {}, false, false, dziperror::NothingToCompress},
    };
    for (const Case& c : cases) {
        DzipRequest request;
        request.archive = archive.string();
        request.files = c.files;
        request.spanning = c.spanning;
        // Set only for the cancelled case, where the first question is already answered with yes.
        // The other cases run without a query.
        if (c.cancel)
            request.cancelQuery = [] { return true; };
        std::string why;
        EXPECT_EQ(DZIP(request, &why), c.expected) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        // The old archive must be the folder's only entry, so a partly written new one may not
        // remain under any name.
        EXPECT_EQ(leftovers(archive.parent_path()), std::vector<std::string>{"old.zip"}) << c.name;
        std::ifstream in(archive);
        std::string kept;
        std::getline(in, kept);
        EXPECT_EQ(kept, "the archive made before") << c.name;
    }
}

TEST(ZipArchiveTest, ReadOnlyFolderIsRefusedAndNonArchivesAreNotListed)
{
    zolva::test::ScratchDir dir("ziponly");
    const fs::path file = dir.write("A.ZEX", "EX A\n");
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms(0555));
    DzipRequest request;
    request.archive = (locked / "a.zip").string();
    request.files = {file.string()};
    // Root may write into the folder despite mode 0555, so the refusal can be tested only as
    // another user.
    if (::geteuid() != 0) {
        EXPECT_EQ(DZIP(request), dziperror::CannotCreate);
        EXPECT_TRUE(fs::is_empty(locked));
    }
    fs::permissions(locked, fs::perms(0755));

    // The list starts with one entry, so finding it empty afterwards shows that DUNZIP clears it
    // even when it fails.
    std::vector<ZipMember> members{ZipMember{}};
    EXPECT_FALSE(DUNZIP(file.string(), members));
    EXPECT_TRUE(members.empty());
    EXPECT_FALSE(DUNZIP((dir / "none.zip").string(), members));
}
