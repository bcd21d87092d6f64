// The install disk set: install.ini's lines, the placing of members on disks, a staged set of the
// sample package checked by unzip, python3's zipfile and its own installer, and the inputs it
// refuses without leaving anything behind.
#include "deploy/install_disks.h"
#include "deploy/packager/package_copy.h"
#include "deploy/packager/package_model.h"
#include "deploy/packager/runtime_maker.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"

#include "tests/deploy/deploy_test_app.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"
#include "tests/support/test_place.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace zolva::deploy;
using zolva::deploy::testing::copySample;
using zolva::deploy::testing::qpath;

namespace {

// Reads in binary so that line ends and archive bytes stay as they are. A file that cannot be
// opened gives an empty string, which then fails a comparison with any real content.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Quotes a path for the shell, which the staging folders need because the case names in them
// contain blanks. The path itself must not contain a single quote.
std::string q(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Returns what the command writes to standard output; a caller that wants the errors too adds
// 2>&1. The status is the exit code, or -1 when the shell did not exit normally. If the pipe
// cannot be opened the status is left alone, which is why callers that test it start from -1 or
// from an earlier result.
std::string run(const std::string& command, int* status = nullptr)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        const int rc = ::pclose(pipe);
        if (status != nullptr)
            *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return output;
}

// Every path under the folder, for "nothing new was made".
std::set<std::string> tree(const fs::path& folder)
{
    // The set holds paths and not contents, so two snapshots are equal when no file or folder was
    // added or removed between them.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.insert(entry.path().string());
    return paths;
}

bool have(const char* tool)
{
    return run(std::string("command -v ") + tool + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

const fs::path kBin(ZOLVA_BINDIR);

// Each test gets its own copy of the sample application and a package built from it, so a test may
// change, move or break the files without touching another. Staging goes through write, which
// fills one request from these members.
class InstallDisksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zolva::test::qtApp();
        // The tests stage and run the built installer, so without it there is nothing to check.
        if (!fs::exists(kBin / "vuvazov.bin"))
            ZOLVA_SKIP_MISSING() << "the installer is not built";
        app_ = copySample(dir_);
        package_ = std::make_unique<CPackage>(qpath(app_ / "SALES.QSN"));
        package_->AddApplicationFiles();
        ASSERT_TRUE(package_->Rebuild(true));
        // The form file is added by hand, after the rebuild that gathers the application's own
        // files.
        package_->AddUserFiles({qpath(app_ / "SALES.FTM")});
        observer_.message = [this](const QString& text, const QString&) { said_.push_back(text); };
    }

    // A capacity of 0 sets no limit and puts the set on one disk. The request only points at the
    // package, which stays with the fixture.
    InstallResult write(const fs::path& staging, std::int64_t capacity, InstallTexts texts = {})
    {
        InstallRequest request;
        request.package = package_.get();
        request.applicationPath = qpath(app_ / "SALES.QSN");
        request.programFolder = qpath(kBin);
        request.stagingDir = qpath(staging);
        request.capacity = capacity;
        request.texts = texts;
        return WriteInstallSet(request, observer_);
    }

    // Gives bare file names because the archives store the members without folders, which makes
    // the two sets comparable.
    std::set<std::string> memberNames()
    {
        std::set<std::string> names;
        for (const CPackageFile* member : package_->CopiedMembers())
            names.insert(fs::path(member->path.toStdString()).filename().string());
        return names;
    }

    // Declared first, so that the folder's object outlives the package whose files lie in it.
    zolva::test::ScratchDir dir_{"install-set"};
    fs::path app_;
    std::unique_ptr<CPackage> package_;
    CopyObserver observer_;
    std::vector<QString> said_;
};

// Three disks of which only 2 and 3 carry an archive, as when the installer leaves no room on disk
// 1. The lines are joined without a final line end, so one is added to match the fixture file.
TEST(InstallIniTest, LinesFollowTheirOrder)
{
    RegisterInstallStrings();
    const InstallTexts texts{"Install SALES", "", "The application is installed.", "SALES", "~/SALES"};
    const QStringList lines = InstallIniLines("SALES", texts, "/apps/SALES.EXE", false, 3, {2, 3});
    const std::string expected = slurp(fs::path(ZOLVA_FIXTURES) / "install" / "install.ini");
    EXPECT_EQ((lines.join(u'\n') + u'\n').toStdString(), expected);
    // Without a runtime program: no settings file and no group.
    const QString bare = InstallIniLines("SALES", texts, {}, false, 1, {1}).join(u'\n');
    EXPECT_FALSE(bare.contains(QStringLiteral("setname=")));
    EXPECT_FALSE(bare.contains(QStringLiteral("[group info]")));
    EXPECT_TRUE(bare.endsWith(QStringLiteral("[file list]\nfile1=disk1.zip,1")));
}

TEST(InstallIniTest, MediaComeFromTheStringTableUpToEnd)
{
    RegisterInstallStrings();
    const QList<Medium> media = MediaTable();
    // An assertion, because the lines below index into the list. The table's end mark is not an
    // entry of its own.
    ASSERT_EQ(media.size(), 5);
    EXPECT_EQ(media[0].text, QStringLiteral("1.44 MB diskette"));
    EXPECT_EQ(media[0].capacity, 1457664);
    // This capacity is more than 32 bits can hold, so the sizes have to stay 64-bit from the table
    // to the request.
    EXPECT_EQ(media[3].capacity, 4700000000LL);
    EXPECT_EQ(media.back().capacity, 0);
}

// Members are tried from the largest down and taken whenever they still fit. With 600, 500, 300
// and 100 in 1000, the first disk takes 600, passes over 500 (1100 would be too much), then takes
// 300 and 100 and is exactly full; 500 goes on the second disk.
TEST(InstallIniTest, EachDiskTakesTheLargestMembersThatStillFit)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> costs;
        std::int64_t room;
        std::vector<std::vector<std::size_t>> disks;
    };
    const Case cases[] = {
        {"700, 500, 400 in 1000", {700, 500, 400}, 1000, {{0}, {1, 2}}},
        {"a member of the whole room goes alone", {1000, 300, 200}, 1000, {{0}, {1, 2}}},
        {"small ones fill the gap", {600, 500, 300, 100}, 1000, {{0, 2, 3}, {1}}},
    };
    for (const Case& c : cases) {
        std::vector<DiskCandidate> candidates;
        for (const std::int64_t cost : c.costs)
            candidates.push_back({cost, false});
        std::vector<std::vector<std::size_t>> disks;
        // Each call fills one disk and marks what it took as placed, which is what ends the loop.
        // A cost above the room could not be placed, so the cases must keep every cost within it.
        while (!std::all_of(candidates.begin(), candidates.end(), [](const DiskCandidate& d) { return d.placed; }))
            disks.push_back(PlanDisk(candidates, c.room));
        EXPECT_EQ(disks, c.disks) << c.name;
    }
}

// Checks each disk on its own and then the set as a whole: the archives together must hold each
// member exactly once, and the installer must bring the files back with the same bytes and
// permissions.
TEST_F(InstallDisksTest, AStagedSetSpreadsThePackageOverDisksThatEachFitTheirMedium)
{
    if (!have("unzip") || !have("python3"))
        ZOLVA_SKIP_MISSING() << "unzip or python3 is not installed";
    // A member with its execute bits, which every disk's archive keeps.
    fs::permissions(app_ / "REGIONS.ZEX", fs::perms(0755));
    const std::int64_t installer = static_cast<std::int64_t>(fs::file_size(kBin / "vuvazov.bin"));
    struct Case {
        const char* name;
        std::int64_t capacity;
        bool diskOneArchive;
    };
    // The second capacity is worked out from the installer's size, so that 9000 bytes remain for
    // an archive on disk 1 however large the installer gets. In the first case disk 1 gets no
    // archive.
    const Case cases[] = {{"disk 1 full with the installer", 12000, false},
                          {"disk 1 with room for some", installer + 1024 + 9000, true}};
    for (const Case& c : cases) {
        const fs::path staging = dir_ / "staged" / c.name;
        const InstallResult result = write(staging, c.capacity);
        ASSERT_TRUE(result.ok) << c.name << ": " << result.message.toStdString();
        ASSERT_GE(result.disks, 2) << c.name;
        EXPECT_EQ(fs::exists(staging / "disk1" / "disk1.zip"), c.diskOneArchive) << c.name;
        std::set<std::string> stored;
        std::string fileList;
        for (int n = 1; n <= result.disks; ++n) {
            const fs::path disk = staging / ("disk" + std::to_string(n));
            EXPECT_EQ(slurp(disk / "disk.id"), "Disk " + std::to_string(n) + "\n") << c.name << " " << n;
            const fs::path archive = disk / ("disk" + std::to_string(n) + ".zip");
            // A disk without an archive is no error, but it must be absent from the file list too.
            // The entries keep the disk's number, so a list may begin with file2=disk2.zip,2.
            if (!fs::exists(archive))
                continue;
            fileList += "file" + std::to_string(n) + "=disk" + std::to_string(n) + ".zip," + std::to_string(n) + "\n";
            std::int64_t used = static_cast<std::int64_t>(fs::file_size(archive));
            // Disk 1 also carries the installer, so its size and the same 1024 as in the capacity
            // above count against the medium.
            if (n == 1)
                used += static_cast<std::int64_t>(fs::file_size(disk / "install.exe")) + 1024;
            EXPECT_LE(used, c.capacity) << c.name << " " << archive;
            int status = -1;
            run("unzip -tq " + q(archive) + " >/dev/null 2>&1", &status);
            EXPECT_EQ(status, 0) << archive;
            // testzip returns None when the checksums of all members are right; otherwise the
            // assert makes python3 exit with an error, which the status shows. The names come back
            // one to a line.
            const std::string names =
                run("python3 -c 'import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                    "print(\"\\n\".join(z.namelist()))' " +
                        q(archive),
                    &status);
            EXPECT_EQ(status, 0) << archive;
            std::size_t start = 0;
            // print ends its output with a line end, so the last name is found as well. insert
            // reports false for a name already there, which catches a member stored twice, on one
            // disk or on two.
            for (std::size_t end; (end = names.find('\n', start)) != std::string::npos; start = end + 1)
                EXPECT_TRUE(stored.insert(names.substr(start, end - start)).second) << "twice: " << names;
        }
        // Together with the check for duplicates this proves that no member is missing and nothing
        // foreign was stored.
        EXPECT_EQ(stored, memberNames()) << c.name;
        const std::string ini = slurp(staging / "disk1" / "install.ini");
        EXPECT_NE(ini.find("[file list]\n" + fileList), std::string::npos) << ini;

        // The installer unpacks every disk into a folder of its own; the files are the members.
        const fs::path target = dir_ / "installed" / c.name;
        int status = -1;
        // env -i empties the environment, so the installer cannot lean on variables of the build.
        // With /dev/null as its input it gets no answers and cannot wait for one.
        const std::string said = run(
            "env -i PATH=/usr/bin:/bin " + q(staging / "disk1" / "install.exe") + " " + q(target) + " </dev/null 2>&1",
            &status);
        ASSERT_EQ(status, 0) << said;
        for (const CPackageFile* member : package_->CopiedMembers()) {
            const fs::path source = member->path.toStdString();
            EXPECT_EQ(slurp(target / source.filename()), slurp(source)) << source;
            // The execute bits set at the start of the test must have passed through the archive
            // and the installer.
            EXPECT_EQ(fs::status(target / source.filename()).permissions(), fs::status(source).permissions()) << source;
        }
    }
}

// Makes a runtime program, stages and installs it, and then compares the report it prints with the
// fixture. This covers the whole way from the package to a program that runs on its own.
TEST_F(InstallDisksTest, TheInstalledRuntimeProgramRunsTheReportAlone)
{
    const RuntimeRequest request{qpath(app_ / "SALES.QSN"), "SALES.EXE", "REGIONS",
                                 qpath(fs::path(ZOLVA_FIXTURES) / "icons" / "colour4.ico"), qpath(kBin)};
    const RuntimeResult made = MakeRuntimeProgram(request);
    ASSERT_FALSE(made.programPath.isEmpty()) << made.message.toStdString();
    package_->setEngineFolder(qpath(kBin));
    ASSERT_TRUE(package_->Rebuild(true));
    package_->SetRuntimeProgram(made.programPath);
    const fs::path staging = dir_ / "stage";
    const InstallResult result = write(staging, 0, {"Install SALES", "", "", "SALES", "~/SALES"});
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.disks, 1);
    const std::string ini = slurp(staging / "disk1" / "install.ini");
    // The settings file takes its name from the runtime program: SALES.EXE gives SALES.set.
    EXPECT_NE(ini.find("setname=\"SALES.set\"\n"), std::string::npos) << ini;
    // The application folder goes away; the set installs into an empty folder and runs there.
    fs::rename(app_, dir_ / "gone");
    const fs::path target = dir_ / "empty";
    fs::create_directories(target);
    int status = -1;
    const std::string said =
        run("env -i PATH=/usr/bin:/bin " + q(staging / "disk1" / "install.exe") + " " + q(target) + " </dev/null 2>&1",
            &status);
    ASSERT_EQ(status, 0) << said;
    EXPECT_EQ(fs::status(target / "SALES.EXE").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // The program starts in its own folder with an almost empty environment. Its errors go to a
    // file outside that folder, so the output holds nothing but the report and the errors can be
    // shown if the status is wrong.
    const std::string report =
        run("cd " + q(target) + " && env -i PATH=/usr/bin:/bin ./SALES.EXE 2>" + q(dir_ / "errors"), &status);
    EXPECT_EQ(status, 0) << slurp(dir_ / "errors");
    EXPECT_EQ(report, slurp(fs::path(ZOLVA_FIXTURES) / "reports" / "REGIONS.txt"));
    // A second install keeps what is there when nobody can be asked.
    std::ofstream(target / "REGIONS.ZEX", std::ios::binary) << "-* mine\n";
    run("env -i PATH=/usr/bin:/bin " + q(staging / "disk1" / "install.exe") + " " + q(target) + " </dev/null 2>&1",
        &status);
    // Keeping an existing file counts as success, not as an error.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(slurp(target / "REGIONS.ZEX"), "-* mine\n");
}

// Compares the scratch folder before and after each refusal, so a half-made set or a leftover
// folder makes the test fail.
TEST_F(InstallDisksTest, RefusedInputsSayWhyAndLeaveNothingBehind)
{
    // The expected messages are read from the string table while the cases are built, so the
    // strings must be registered first.
    RegisterInstallStrings();
    fs::create_directories(dir_ / "used" / "disk1");
    std::ofstream(dir_ / "used" / "disk1" / "old.txt") << "old\n";
    // A plain file serves two cases: as the staging path itself, and as the parent of a folder
    // that cannot be created below it.
    std::ofstream(dir_ / "plain-file") << "x\n";
    struct Case {
        const char* name;
        fs::path staging;
        InstallTexts texts;
        // Just the first line of the loaded text is expected, as the beginning of the message;
        // what follows it is not compared.
        QString message;  // its beginning
    };
    const Case cases[] = {
        {"a title with a double quote",
         dir_ / "fresh",
         {"Say \"hi\"", "", "", "", ""},
         zolva::ui::loadString(instr::BadText).section(u'\n', 0, 0)},
        {"a message with a line end",
         dir_ / "fresh",
         {"", "one\ntwo", "", "", ""},
         zolva::ui::loadString(instr::BadText).section(u'\n', 0, 0)},
        {"a disk 1 that holds files",
         dir_ / "used",
         {},
         zolva::ui::loadString(instr::DiskNotEmpty).section(u'\n', 0, 0)},
        {"a staging folder that cannot be made",
         dir_ / "plain-file" / "stage",
         {},
         zolva::ui::loadString(instr::CannotCreate).section(u'\n', 0, 0)},
        {"a staging path that is a file",
         dir_ / "plain-file",
         {},
         zolva::ui::loadString(instr::NotADirectory).section(u'\n', 0, 0)},
    };
    for (const Case& c : cases) {
        // The snapshot is taken anew for each case, so each is judged by its own traces alone.
        const std::set<std::string> before = tree(dir_.path());
        const InstallResult result = write(c.staging, 0, c.texts);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.message.startsWith(c.message)) << c.name << ": " << result.message.toStdString();
        EXPECT_EQ(tree(dir_.path()), before) << c.name;
    }
    // A run that fails late (a member larger than the medium) removes what it made.
    const std::set<std::string> before = tree(dir_.path());
    // 600 bytes are too few for at least one member, so the set cannot be completed on any number
    // of disks.
    const InstallResult tooSmall = write(dir_ / "small", 600);
    EXPECT_FALSE(tooSmall.ok);
    EXPECT_TRUE(tooSmall.message.startsWith(zolva::ui::loadString(instr::TooLargeBefore)))
        << tooSmall.message.toStdString();
    EXPECT_EQ(tree(dir_.path()), before);
}

// Drives the dialog as a user would: it checks the values filled in beforehand, is refused once
// over a bad title, corrects it and then stages the set.
TEST_F(InstallDisksTest, ThePackageDialogStagesTheSet)
{
    RegisterInstallStrings();
    std::vector<QString> boxes;
    // The handler answers each message box with OK, so none waits for a user, and keeps its text.
    // It refers to the local list, so the former handler is put back before the test ends.
    const auto previous = zolva::ui::setMessageBoxHandler([&](const zolva::ui::MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return zolva::ui::IDOK;
    });
    CPackageDlg dialog(nullptr, qpath(app_ / "SALES.QSN"), package_.get(), qpath(kBin));
    // open returns at once, unlike a modal loop, so the test can go on to drive the dialog from
    // here.
    dialog.open();
    zolva::test::settle();
    // Staging is ticked and cannot be unticked, and there are no floppy drives to choose from.
    EXPECT_TRUE(dialog.stageBox()->isChecked());
    EXPECT_FALSE(dialog.stageBox()->isEnabled());
    EXPECT_EQ(dialog.floppyBox()->count(), 0);
    EXPECT_EQ(dialog.mediaBox()->currentText(), QStringLiteral("1.44 MB diskette"));
    // Title and group name are derived from the application file, SALES.QSN, and the staging
    // folder starts as the current directory.
    EXPECT_EQ(dialog.edit(inctl::Title)->text(), QStringLiteral("Install SALES"));
    EXPECT_EQ(dialog.edit(inctl::GroupName)->text(), QStringLiteral("SALES"));
    EXPECT_EQ(dialog.edit(inctl::StagingDir)->text(), QDir::currentPath());
    QLineEdit* staging = dialog.edit(inctl::StagingDir);
    // Selecting the text first makes the typing replace the suggested folder instead of adding to
    // it. The new name has blanks, which the staging must cope with.
    staging->selectAll();
    QTest::keyClicks(staging, qpath(dir_ / "Set Of Sales"));
    zolva::test::saveShot(dialog.grab(), QStringLiteral("install_package.png"));
    // A quote in the title is refused and the dialog stays.
    QLineEdit* title = dialog.edit(inctl::Title);
    QTest::keyClicks(title, QStringLiteral("\""));
    // The button is looked up by its object name, "1".
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(dialog.isVisible());
    // The refusal must come before anything is written, so not even the staging folder exists yet.
    EXPECT_FALSE(fs::exists(dir_ / "Set Of Sales"));
    // Backspace takes away just the quote; the rest of the input has survived the refusal and is
    // used for the second try.
    QTest::keyClick(title, Qt::Key_Backspace);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    zolva::test::settle();
    // The second box comes with the finished set, after which the dialog closes by itself.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(dialog.result().ok) << boxes.back().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(fs::exists(dir_ / "Set Of Sales" / "disk1" / "disk1.zip"));
    EXPECT_TRUE(fs::exists(dir_ / "Set Of Sales" / "disk1" / "install.exe"));
    zolva::ui::setMessageBoxHandler(previous);
}

}  // namespace
