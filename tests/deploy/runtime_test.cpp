// Copy Files, the zipped package and the runtime program: copies that keep bits and never leave a
// partial file, Make EXE's stub patch, icon and settings file, the icon files it reads and the
// 16-bit icon patch, and a package unzipped into an empty folder that runs the sample report.
#include "deploy/packager/fuzz/icon_fuzz_input.h"
#include "deploy/packager/icon_file.h"
#include "deploy/packager/make_exe_dialog.h"
#include "deploy/packager/package_copy.h"
#include "deploy/packager/package_model.h"
#include "deploy/packager/runtime_maker.h"

#include "tests/deploy/deploy_test_app.h"
#include "tests/support/test_place.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::deploy;
using zolva::deploy::testing::copySample;
using zolva::deploy::testing::qpath;

namespace {

// Passes the command to the shell and collects its standard output; error output is caught only if
// the command redirects it. status is written only when the pipe opened, so a caller that sets it
// to -1 first can tell a command that never started from one that ended with 0.
std::string run(const std::string& command, int* status = nullptr)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        // The bytes are appended by count, so a NUL in the output does not cut it short.
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        // pclose waits for the command to end and gives a wait status, not the exit code. A
        // command killed by a signal has no exit code and is reported as -1.
        const int rc = ::pclose(pipe);
        if (status != nullptr)
            *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return output;
}

// The shell prints yes only when command -v finds the tool, so the exact text stands for success
// and an empty answer for a missing tool.
bool have(const char* tool)
{
    return run(std::string("command -v ") + tool + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

// Quotes a path for the shell, so blanks and dollar signs stay literal. The path itself must hold
// no single quote, which would end the quoting early.
std::string q(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// A file that cannot be opened reads as an empty string, so the tests check a missing file with
// fs::exists instead.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytesOf(const fs::path& path)
{
    const std::string text = readFile(path);
    return {text.begin(), text.end()};
}

fs::path icons()
{
    return fs::path(ZOLVA_FIXTURES) / "icons";
}

// Runs the step in a child process whose files may not grow past limit bytes, as on a full
// disk; answers the step's result.
int withFileLimit(rlim_t limit, const std::function<int()>& step)
{
    // RLIMIT_FSIZE holds for a whole process, and this one could not raise its hard limit again
    // without privilege. The fork keeps the limit in the child, while the files the child leaves
    // on disk can still be examined by the parent.
    const pid_t child = ::fork();
    // With SIGXFSZ ignored, a write past the limit fails with an error, as on a full disk, instead
    // of killing the child. _exit then skips the test program's exit handlers and buffered output,
    // which belong to the parent. Only the low eight bits of the step's result come back; its
    // changes to captured variables are lost.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::_exit(step());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed answers -1, so a test expecting 0 for a refused copy does not take a
    // crash for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A 16-bit program image with an icon resource of length bytes at 256, for the patch.
std::vector<std::uint8_t> neProgram(int expectedVersion, bool withIcon, std::uint16_t iconUnits, int shift = 4)
{
    // The old MZ header starts at 0, the NE header at 64, the resource table at 128 and the icon
    // data at 256. The remaining bytes stay zero, and a patched image can be compared at 256.
    std::vector<std::uint8_t> image(256 + 4096, 0);
    // Values in these headers are little-endian: 0x30A is stored as 0A 03.
    auto put16 = [&image](std::size_t at, std::uint16_t v) {
        image[at] = v & 0xFF;
        image[at + 1] = v >> 8;
    };
    image[0] = 'M';
    image[1] = 'Z';
    // The offset of the NE header is a wider field, but 64 fits in its lowest byte and the others
    // are already zero.
    image[60] = 64;
    image[64] = 'N';
    image[65] = 'E';
    image[64 + 54] = 2;
    put16(64 + 62, static_cast<std::uint16_t>(expectedVersion));
    put16(64 + 36, 64);  // the resource table at 128
    std::size_t at = 128;
    // Resource positions and lengths are stored in units of 1 << shift bytes. With shift 4 the
    // icon's position 256 is written as 16, and an iconUnits of 48 means 768 bytes.
    put16(at, static_cast<std::uint16_t>(shift));
    at += 2;
    // The high bit marks a numbered resource type. Type 3 is an icon; without an icon the table
    // still holds one entry, of another type, so the search has something to pass over.
    put16(at, withIcon ? 0x8003 : 0x8002);
    put16(at + 2, 1);
    at += 8;
    put16(at, static_cast<std::uint16_t>(256 >> shift));
    put16(at + 2, iconUnits);
    at += 12;
    // A type of zero ends the resource table.
    put16(at, 0);
    return image;
}

}  // namespace

TEST(PackageCopyTest, CopiesKeepBitsSkipTheSourceAndLeaveNoPartialFile)
{
    zolva::test::ScratchDir dir("copy");
    const auto app = copySample(dir);
    // A file of exactly one buffer, and a program with its execute bits.
    dir.write("app/EXACT.DAT", std::string(kCopyBufferSize, 'e'));
    // The execute bits are set on the source, so finding them on the copy shows that the mode was
    // carried over and not just the content.
    fs::permissions(app / "REGIONS.ZEX", fs::perms(0755));
    CPackage package(qpath(app / "SALES.QSN"));
    package.AddApplicationFiles();
    ASSERT_TRUE(package.Rebuild(true));
    package.AddUserFiles({qpath(app / "EXACT.DAT")});
    // One list collects the messages of the plain copy and of both copies onto the source, so the
    // later check for an empty list covers them together.
    std::vector<QString> messages;
    CopyObserver observer;
    observer.message = [&messages](const QString& text, const QString&) { messages.push_back(text); };

    const auto target = dir / "copy";
    fs::create_directories(target);
    ASSERT_TRUE(CopyPackageFiles(package, qpath(target), observer)) << messages.size();
    EXPECT_EQ(readFile(target / "EXACT.DAT"), readFile(app / "EXACT.DAT"));
    EXPECT_EQ(readFile(target / "SALES.MAS"), readFile(app / "SALES.MAS"));
    EXPECT_EQ(fs::status(target / "REGIONS.ZEX").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // A target folder with or without a closing slash gives exactly one slash before the file
    // name.
    EXPECT_EQ(CopyDestination(QStringLiteral("/a/b/"), QStringLiteral("/x/Y.ZEX")), "/a/b/Y.ZEX");
    EXPECT_EQ(CopyDestination(QStringLiteral("/a/b"), QStringLiteral("/x/Y.ZEX")), "/a/b/Y.ZEX");

    // Into its own folder, spelt another way: each file is skipped, none is cut short.
    std::vector<char> buffer;
    const std::string before = readFile(app / "SALES.MAS");
    // Source and target are one file here. Opening the target for writing would empty the source
    // before it was read, so the copy has to notice this and still answer 1. The symbolic link
    // below does the same for a whole package, where the folder names have nothing in common.
    EXPECT_EQ(CopyFileWithBuffer(qpath(app / "SALES.MAS"), qpath(app / "." / "SALES.MAS"), buffer, observer), 1);
    fs::create_directory_symlink(app, dir / "again");
    EXPECT_TRUE(CopyPackageFiles(package, qpath(dir / "again"), observer));
    EXPECT_EQ(readFile(app / "SALES.MAS"), before);
    EXPECT_TRUE(messages.empty());

    // A full disk: the copy that fails leaves no partial file and the run stops.
    const auto full = dir / "full";
    fs::create_directories(full);
    // The bool is turned into 1 or 0 because the answer travels as an exit code. The child has its
    // own copy of package but writes into the same folder on disk.
    const int copied = withFileLimit(16 * 1024, [&] {
        CopyObserver quiet;
        return CopyPackageFiles(package, qpath(full), quiet) ? 1 : 0;
    });
    EXPECT_EQ(copied, 0);
    // Files finished before the limit was met may stay, provided they equal their sources; a short
    // one would differ here.
    for (const auto& entry : fs::directory_iterator(full)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.front(), '.') << name;  // no temporary file left
        EXPECT_EQ(readFile(entry.path()), readFile(app / name)) << name;
    }
    // The cancel flag lives outside the copy calls, so it is put back to zero before the next one
    // starts.
    packagerCancelFlag() = 0;

    // A source that cannot be read is said so.
    messages.clear();
    EXPECT_EQ(CopyFileWithBuffer(qpath(app / "NONE.ZEX"), qpath(target / "NONE.ZEX"), buffer, observer), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Could not open file: ")) << messages[0].toStdString();
    EXPECT_FALSE(fs::exists(target / "NONE.ZEX"));
}

TEST(PackageCopyTest, FullDiskLeavesNoPartialArchive)
{
    zolva::test::ScratchDir dir("zipfull");
    const auto app = copySample(dir);
    CPackage package(qpath(app / "SALES.QSN"));
    package.AddApplicationFiles();
    package.AddUserFiles({qpath(app / "SALES.FTM"), qpath(app / "EMPLOYEE.FTM"), qpath(app / "LEDGER.FTM")});
    const auto out = dir / "out";
    fs::create_directories(out);
    // ZipPackage already answers with an int, which passes through the exit code unchanged. The
    // folder must be empty afterwards, which rules out a temporary file as well as a short
    // archive.
    const int zipped = withFileLimit(4 * 1024, [&] {
        CopyObserver quiet;
        return ZipPackage(package, false, {}, qpath(out / "SALES.ZIP"), quiet);
    });
    EXPECT_EQ(zipped, 0);
    EXPECT_TRUE(fs::is_empty(out));
    std::vector<QString> messages;
    CopyObserver observer;
    observer.message = [&messages](const QString& text, const QString&) { messages.push_back(text); };
    // Asking for an archive over several disks is refused with a single message, and nothing is
    // written.
    EXPECT_EQ(ZipPackage(package, true, {}, qpath(out / "SALES.ZIP"), observer), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("several disks"));
    EXPECT_TRUE(fs::is_empty(out));
}

TEST(RuntimeMakerTest, OutputNamesMarkerAndMissingStub)
{
    struct NameCase {
        const char* typed;
        const char* name;
    };
    // The name loses its extension, stops at a colon, drops a leading slash and is cut to eight
    // characters: the nine of LONGNAMES become LONGNAME. Input of dots alone, or none, gives an
    // empty name.
    const NameCase names[] = {{"SALES.EXE", "SALES"},    {"c:sales", "c"}, {"/north", "north"},
                              {"LONGNAMES", "LONGNAME"}, {"...", ""},      {"", ""}};
    for (const NameCase& c : names)
        EXPECT_EQ(OutputNameOf(QString::fromLatin1(c.typed)), QString::fromLatin1(c.name)) << c.typed;
    // The length 19 is given because the text ends in a NUL that belongs to it: nine characters up
    // to SALES, nine for SALES.SET and the NUL. Without the length the string would stop before
    // it.
    EXPECT_EQ(MarkerAreaText("SALES"), std::string("ZVPDS \b\t SALES.SET\0", 19));

    // 29 characters of the marker are enough; 28 are not.
    struct MarkerCase {
        std::string image;
        std::optional<std::size_t> at;
    };
    const std::string padding(40, '.');
    // The full marker has 30 characters. ELX differs in the last one, leaving 29 that match, and
    // EXX in the last two, leaving 28. The 40 dots in front give the position 40. An image that is
    // nothing but the marker gives no position.
    const MarkerCase markers[] = {
        {padding + "PIKE_AND_HERON_AND_OWL_AND_ELK" + padding, 40},
        {padding + "PIKE_AND_HERON_AND_OWL_AND_ELX" + padding, 40},
        {padding + "PIKE_AND_HERON_AND_OWL_AND_EXX" + padding, std::nullopt},
        {"PIKE_AND_HERON_AND_OWL_AND_ELK", std::nullopt},
    };
    for (const MarkerCase& c : markers) {
        const std::vector<std::uint8_t> bytes(c.image.begin(), c.image.end());
        EXPECT_EQ(FindMarker(bytes), c.at) << c.image;
    }

    zolva::test::ScratchDir dir("nostub");
    const auto app = copySample(dir);
    RuntimeRequest request{qpath(app / "SALES.QSN"), "SALES", "REGIONS", qpath(icons() / "colour4.ico"),
                           qpath(dir / "nowhere")};
    RuntimeResult made = MakeRuntimeProgram(request);
    EXPECT_TRUE(made.programPath.isEmpty());
    EXPECT_TRUE(made.message.contains("vud.bin")) << made.message.toStdString();
    EXPECT_FALSE(fs::exists(app / "SALES.EXE"));
    EXPECT_FALSE(fs::exists(app / "SALES.SET"));
    // A stub without its marker.
    dir.write("stub/vud.bin", "an unmarked program");
    request.stubFolder = qpath(dir / "stub");
    made = MakeRuntimeProgram(request);
    EXPECT_TRUE(made.programPath.isEmpty());
    EXPECT_EQ(made.message, "Not found.");
    EXPECT_FALSE(fs::exists(app / "SALES.EXE"));
    // The stub is still the unmarked one, yet the message is about the name: an output name that
    // comes out empty is refused before the stub's marker matters.
    request.outputName = "..";
    EXPECT_EQ(MakeRuntimeProgram(request).message, "Missing output file name");
}

TEST(RuntimeMakerTest, IconFilesAreListedOrSkippedAndNameIcoIsReadByItsReaders)
{
    // The expected list fixes both which files are accepted and their order, by file name, with
    // the kind found for each. A newly accepted fixture therefore has to be added to it.
    const std::vector<IconRecord> records = LoadIconRecords(qpath(icons()));
    QStringList listed;
    for (const IconRecord& record : records)
        listed << record.fileName + ":" + QString::number(record.layout.kind);
    // A 48-pixel first image, 32-bit and PNG images, and a file cut short are skipped.
    EXPECT_EQ(listed, (QStringList{"colour4.ico:3", "colour8.ico:6", "large64.ico:5", "mono32.ico:2", "wide16.ico:1"}));
    const QImage& picture = records[0].picture;
    EXPECT_EQ(picture.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(picture.pixel(0, 31)), 255);

    // The checks above need no outside program, so they run even where these tools are missing.
    if (!have("identify") || !have("icotool"))
        ZOLVA_SKIP_MISSING() << "ImageMagick or icoutils is not installed";
    zolva::test::ScratchDir dir("ico");
    for (const char* source : {"colour4.ico", "mono32.ico", "large64.ico"}) {
        const auto image = ReadIconImage((icons() / source).string());
        ASSERT_TRUE(image) << source;
        const auto layout = ClassifyIconImage(*image);
        ASSERT_TRUE(layout) << source;
        // The file is rebuilt from the bare image and its layout and then read by two independent
        // programs, so a wrong header field shows up even if the project's own reader would accept
        // it.
        const auto bytes = IconFileBytes(*image, *layout);
        const auto out = dir.write("NAME.ICO", std::string(bytes.begin(), bytes.end()));
        int status = -1;
        const std::string identified = run("identify " + q(out) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << identified;
        EXPECT_NE(identified.find(std::to_string(layout->width) + "x" + std::to_string(layout->height)),
                  std::string::npos)
            << identified;
        const std::string listed2 = run("icotool -l " + q(out));
        EXPECT_NE(listed2.find("--width=" + std::to_string(layout->width) + " --height=" +
                               std::to_string(layout->height) + " --bit-depth=" + std::to_string(layout->bits)),
                  std::string::npos)
            << source << ": " << listed2;
    }
}

TEST(RuntimeMakerTest, IconPatchOfSixteenBitPrograms)
{
    zolva::test::ScratchDir dir("patch");
    const auto icon = icons() / "colour4.ico";
    const auto image = ReadIconImage(icon.string());
    ASSERT_TRUE(image);
    // Rounds the length up to whole units of 16 bytes, to match the default shift of 4. An image
    // of 766 bytes would need (766 + 15) / 16 = 48 units, or 768 bytes.
    const auto units = static_cast<std::uint16_t>((image->size() + 15) / 16);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> program;
        int expected;
    };
    std::vector<std::uint8_t> shiftTooLarge = neProgram(0x30A, true, units, 17);
    std::vector<std::uint8_t> notMz = neProgram(0x30A, true, units);
    notMz[0] = 'X';
    std::vector<std::uint8_t> cut = neProgram(0x30A, true, units);
    // The table's type entry begins at 130 and takes eight bytes, so an end at 136 falls inside
    // it.
    cut.resize(136);
    // 0x30A is accepted and 0x30B refused, which fixes the upper version bound. The program
    // without icons has version 0x300 and gets as far as the icon search. One unit less than
    // needed leaves too little room for the image, and it is refused rather than cut.
    const Case cases[] = {
        {"fits", neProgram(0x30A, true, units), iconpatch::Patched},
        {"too new", neProgram(0x30B, true, units), iconpatch::UnsupportedVersion},
        {"too old", neProgram(0x200, true, units), iconpatch::UnsupportedVersion},
        {"no icons", neProgram(0x300, false, units), iconpatch::NoIcons},
        {"too long", neProgram(0x30A, true, static_cast<std::uint16_t>(units - 1)), iconpatch::ImageTooLong},
        {"shift above 16", shiftTooLarge, iconpatch::InvalidResourceTable},
        {"not a program", notMz, iconpatch::NotExecutable},
        {"table cut short", cut, iconpatch::ReadOrSeek},
    };
    for (const Case& c : cases) {
        const auto path = dir.write(std::string(c.name) + ".EXE", std::string(c.program.begin(), c.program.end()));
        EXPECT_EQ(PatchProgramIcon(path.string(), icon.string()), c.expected) << c.name;
        const std::vector<std::uint8_t> after = bytesOf(path);
        // A patch overwrites the icon in place and keeps the file's length. After a refusal the
        // program must be unchanged to the last byte, so the checks have to come before the first
        // write.
        if (c.expected == iconpatch::Patched) {
            EXPECT_TRUE(std::equal(image->begin(), image->end(), after.begin() + 256)) << c.name;
            EXPECT_EQ(after.size(), c.program.size()) << c.name;
        } else {
            EXPECT_EQ(after, c.program) << c.name;
        }
    }
    const auto fits = dir / "fits.EXE";
    EXPECT_EQ(PatchProgramIcon(fits.string(), (icons() / "cut_short.ico").string()), iconpatch::IconUnreadable);
    EXPECT_EQ(PatchProgramIcon((dir / "none.EXE").string(), icon.string()), iconpatch::Open);
}

TEST(RuntimeMakerTest, FuzzCorpusReadsCleanly)
{
    // The inputs' results are not compared with anything: a bad read shows as a crash or a
    // sanitizer report. The prefixes grow in steps of seven bytes from zero. The count at the end
    // keeps the test from passing on a nearly empty folder.
    int inputs = 0;
    for (const auto& entry : fs::directory_iterator(icons())) {
        const std::vector<std::uint8_t> bytes = bytesOf(entry.path());
        fuzz::runIconInput(bytes.data(), bytes.size());
        // Every prefix too: each cut is refused, never read past.
        for (std::size_t n = 0; n < bytes.size(); n += 7)
            fuzz::runIconInput(bytes.data(), n);
        ++inputs;
    }
    EXPECT_GE(inputs, 10);
}

TEST(RuntimeMakerTest, ZippedPackageRunsFromAnEmptyFolder)
{
    if (!have("unzip") || !have("zipinfo"))
        ZOLVA_SKIP_MISSING() << "unzip is not installed";
    const fs::path bin(ZOLVA_BINDIR);
    if (!fs::exists(bin / "vud.bin") || !fs::exists(bin / "zavize"))
        ZOLVA_SKIP_MISSING() << "the runtime stub or the engine program is not built";
    zolva::test::ScratchDir dir("runtime");
    const auto app = copySample(dir);
    RuntimeRequest request{qpath(app / "SALES.QSN"), "SALES.EXE", "REGIONS", qpath(icons() / "colour4.ico"),
                           qpath(bin)};
    const RuntimeResult made = MakeRuntimeProgram(request);
    ASSERT_EQ(made.programPath, qpath(app / "SALES.EXE")) << made.message.toStdString();
    EXPECT_EQ(made.caption, "ZOLVA Runtime Utility");
    EXPECT_EQ(readFile(app / "SALES.SET"), "SET ZOLEX=\nSET ZOLDATA=\nSET ZOLPATH=\nEX REGIONS\n");
    // The mode is compared in full, not just for the execute bit, because the zip listing below
    // expects the same rwxr-xr-x.
    EXPECT_EQ(fs::status(app / "SALES.EXE").permissions() & fs::perms(0777), fs::perms(0755));
    EXPECT_TRUE(fs::exists(app / "SALES.ICO"));

    CPackage package(qpath(app / "SALES.QSN"));
    package.setEngineFolder(qpath(bin));
    package.AddApplicationFiles();
    ASSERT_TRUE(package.Rebuild(true));
    package.SetRuntimeProgram(made.programPath);
    package.AddUserFiles({qpath(app / "SALES.FTM")});
    // The archive lies outside the application folder, so renaming that folder later does not move
    // it.
    const auto archive = dir / "out" / "SALES.ZIP";
    fs::create_directories(archive.parent_path());
    std::vector<QString> messages;
    CopyObserver observer;
    observer.message = [&messages](const QString& text, const QString&) { messages.push_back(text); };
    ASSERT_EQ(ZipPackage(package, false, {}, qpath(archive), observer), 1)
        << (messages.empty() ? std::string() : messages[0].toStdString());
    const std::string listing = run("zipinfo " + q(archive));
    for (const char* name : {"SALES.EXE", "zavize"}) {
        // Finds the line that ends in the file's name, goes back to the line break before it and
        // takes the next ten characters, where zipinfo prints the mode. On the first line rfind
        // gives npos, and adding 1 wraps it to 0.
        const auto line = listing.find(std::string(" ") + name + "\n");
        ASSERT_NE(line, std::string::npos) << name << "\n" << listing;
        EXPECT_EQ(listing.substr(listing.rfind('\n', line) + 1, 10), "-rwxr-xr-x") << name;
    }

    // The application folder goes away; the package runs alone from an empty folder.
    fs::rename(app, dir / "gone");
    const auto unpacked = dir / "empty";
    fs::create_directories(unpacked);
    int status = -1;
    run("unzip -q " + q(archive) + " -d " + q(unpacked), &status);
    ASSERT_EQ(status, 0);
    // env -i leaves just PATH, so no setting from the tester's environment can help the program
    // find its files. Errors go to a file beside the unpacked folder and are shown if the exit
    // code is not 0.
    const std::string report =
        run("cd " + q(unpacked) + " && env -i PATH=/usr/bin:/bin ./SALES.EXE 2>" + q(dir / "errors"), &status);
    EXPECT_EQ(status, 0) << readFile(dir / "errors");
    EXPECT_EQ(report, readFile(fs::path(ZOLVA_FIXTURES) / "reports" / "REGIONS.txt"));

    // The bare stub says what it is.
    const std::string bare = run(q(bin / "vud.bin") + " 2>&1", &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(bare.find("bare runtime stub"), std::string::npos);
}
