// The engine program's files at their edges: printer output into whatever stands at the
// FILEDEF's path, data files of every shape, and the sort work file of a run that is killed.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::examples;

namespace {

bool mentions(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Lets a reader still waiting on the pipe go (with nothing read), should the writer never
// have opened it.
void releaseReader(const fs::path& pipe)
{
    if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
        ::close(fd);
}

mode_t typeOf(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

class EngineFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    }

    // A report of the sample sales written to the printer file at path.
    Outcome printTo(const fs::path& path) const
    {
        return engine_.run({"FILEDEF OFFLINE DISK " + path.string(), "SET PRINT = OFFLINE", "TABLE FILE SALES",
                            "PRINT UNITS BY REGION BY CITY", "END"});
    }

    EngineRun engine_;
};

// A pipe, a device or a link at the printer file's path stays what it is: the report goes into
// the pipe and the device, and into the file the link names.
TEST_F(EngineFilesTest, PrinterOutputGoesIntoWhatStandsAtItsPath)
{
    const fs::path dir = engine_.directory();
    const fs::path pipe = dir / "report.pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = slurp(pipe); });
    const Outcome piped = printTo(pipe);
    releaseReader(pipe);
    reader.join();
    EXPECT_EQ(piped.status, 0) << piped.output;
    EXPECT_TRUE(mentions(received, "PAGE     1")) << received;
    EXPECT_TRUE(mentions(received, "CALDER VALE")) << received;
    EXPECT_EQ(typeOf(pipe), S_IFIFO);

    fs::create_directory(dir / "reports");
    std::ofstream(dir / "reports" / "REPORT.PRN") << "earlier\n";
    fs::create_symlink("reports/REPORT.PRN", dir / "report.lnk");
    const Outcome linked = printTo(dir / "report.lnk");
    EXPECT_EQ(linked.status, 0) << linked.output;
    EXPECT_EQ(typeOf(dir / "report.lnk"), S_IFLNK);
    EXPECT_EQ(slurp(dir / "reports" / "REPORT.PRN"), received);

    const Outcome null = printTo("/dev/null");
    EXPECT_EQ(null.status, 0) << null.output;
    EXPECT_EQ(typeOf("/dev/null"), S_IFCHR);
}

// A printer file that cannot be written says so and ends the run with an error status: a full
// device, and a plain file cut short by the file size limit, which keeps what it held.
TEST_F(EngineFilesTest, AFailedPrinterFileIsReportedAndLeavesTheEarlierFile)
{
    const Outcome full = printTo("/dev/full");
    EXPECT_NE(full.status, 0) << full.output;
    EXPECT_TRUE(mentions(full.output, "(ZOL10610) PRINTER FILE CANNOT BE WRITTEN: cannot write /dev/full"))
        << full.output;
    EXPECT_EQ(typeOf("/dev/full"), S_IFCHR);

    const fs::path file = engine_.directory() / "REPORT.PRN";
    std::ofstream(file) << "earlier report\n";
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 2048;  // the report is larger; the run's messages are not
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Outcome cut = printTo(file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(cut.status, 0) << cut.output;
    EXPECT_TRUE(mentions(cut.output, "(ZOL10610) PRINTER FILE CANNOT BE WRITTEN: cannot write " + file.string()))
        << cut.output;
    EXPECT_EQ(slurp(file), "earlier report\n");
    for (const auto& entry : fs::directory_iterator(engine_.directory()))
        EXPECT_EQ(entry.path().filename().string().find(".REPORT.PRN."), std::string::npos) << entry.path();
}

// A reader that goes away before the report ends: the engine is not killed, it says which file
// could not be written and ends with an error status. Its standard output a closed pipe, the
// same.
TEST_F(EngineFilesTest, AReaderThatStopsEarlyFailsTheWriteWithoutKillingTheEngine)
{
    const fs::path pipe = engine_.directory() / "report.pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        const int fd = ::open(pipe.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        std::array<char, 100> buffer{};
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0)
            received.assign(buffer.data(), static_cast<size_t>(got));
        ::close(fd);
    });
    // A report of some 76 KB, more than a pipe holds.
    const Outcome cut = engine_.run({"FILEDEF OFFLINE DISK " + pipe.string(), "SET PRINT = OFFLINE", "TABLE FILE SALES",
                                     "PRINT UNITS UNIT_PRICE STORE_CODE CATEGORY RETURNS REVENUE NET_REVENUE",
                                     "CITY PRODUCT SALE_DATE", "BY REGION BY CITY BY SALE_DATE BY PRODUCT", "END"});
    releaseReader(pipe);
    reader.join();
    EXPECT_FALSE(received.empty());
    ASSERT_TRUE(cut.exited) << cut.output;
    EXPECT_NE(cut.status, 0) << cut.output;
    EXPECT_TRUE(mentions(cut.output, "PRINTER FILE CANNOT BE WRITTEN") ||
                mentions(cut.output, "REPORT LINE NOT WRITTEN"))
        << cut.output;
    EXPECT_TRUE(mentions(cut.output, pipe.string())) << cut.output;
    EXPECT_EQ(typeOf(pipe), S_IFIFO);

    // Standard output a pipe whose reader has closed it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    std::ofstream(engine_.directory() / "P.ZEX") << "TABLE FILE SALES\nPRINT UNITS BY REGION BY CITY\nEND\n";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (engine_.directory() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, engine_.directory().c_str());
    const std::string program = (fs::path(ZOLVA_BINDIR) / "zavize").string();
    const std::string zolpath = std::string("ZOLPATH=") + ZOLVA_EXAMPLES;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("P.ZEX"), nullptr};
    char* envp[] = {const_cast<char*>(zolpath.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string errors = slurp(engine_.directory() / "err");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << errors;
    EXPECT_NE(WEXITSTATUS(status), 0) << errors;
    EXPECT_TRUE(mentions(errors, "cannot write to standard output")) << errors;
}

// Data files the reader once read wrong: a file of one segment with a cross-referenced one (a
// job code without a match among them), a segment's RECTYPE field named in the request, a file
// of lone CR line ends, an endless file without line ends.
TEST_F(EngineFilesTest, DataFilesOfEveryShapeAreReadWhole)
{
    const std::string records = std::string(ZOLVA_FIXTURES) + "/engine/records";
    fs::copy_file(records + "/STAFF.MAS", engine_.directory() / "STAFF.MAS");
    {
        std::string sales = slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM");
        for (char& c : sales)
            if (c == '\n')
                c = '\r';
        std::ofstream(engine_.directory() / "CR.FTM", std::ios::binary) << sales;
    }
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> shown;  // parts of the output, the first the record count
        std::string message;             // a message the run gives, or empty for none
    };
    const Case cases[] = {
        {"one segment and a cross-referenced one",
         {"FILEDEF STAFF DISK " + records + "/STAFF.FTM", "TABLE FILE STAFF", "PRINT LAST_NAME JOB_DESC BY EMP_ID",
          "END"},
         {"RECORDS=         4", "10001   Sowerby          Bookkeeper", "10002   Pratt\n",
          "10004   Lindqvist        Clerk"},
         ""},
        {"RECTYPE printed",
         {"TABLE FILE EMPLOYEE", "PRINT EMP_ID EMPLOYEE.RECTYPE", "IF RECORDLIMIT EQ 3", "END"},
         {"RECORDS=         3", " 10013     E\n", " 10072     E\n"},
         ""},
        {"RECTYPE sorted on",
         {"TABLE FILE EMPLOYEE", "COUNT EMP_ID BY EMPLOYEE.RECTYPE", "END"},
         {"RECORDS=        42"},
         ""},
        {"lone CR line ends",
         {"FILEDEF SALES DISK CR.FTM", "TABLE FILE SALES", "COUNT REGION BY CATEGORY", "END"},
         {"RECORDS=       432"},
         ""},
        {"no line ends",
         {"FILEDEF SALES DISK /dev/zero", "TABLE FILE SALES", "COUNT REGION", "IF READLIMIT EQ 3000", "END"},
         {"RECORDS=      3000"},
         "(ZOL10558) RECORD LONGER THAN ITS LENGTH IS CUT THERE, RECORD NUMBER 1, LENGTH 55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = engine_.run(c.lines);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        for (const std::string& part : c.shown)
            EXPECT_TRUE(mentions(outcome.output, part)) << part << "\n" << outcome.output;
        EXPECT_FALSE(mentions(outcome.output, "(ZOL10553)")) << outcome.output;
        if (!c.message.empty()) {
            EXPECT_TRUE(mentions(outcome.output, c.message)) << outcome.output;
        }
    }
}

// A run ended by SIGTERM or SIGINT in the middle of its sort leaves no work file in the private
// directory.
TEST_F(EngineFilesTest, AKilledRunLeavesNoWorkFile)
{
    const fs::path dir = engine_.directory();
    {
        const std::vector<std::string> lines = linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM"));
        std::ofstream big(dir / "BIG.FTM", std::ios::binary);
        for (size_t i = 0; i < 600000; ++i) {
            std::string line = lines[i % lines.size()];
            std::string city = "C" + std::to_string(i * 7919 % 600000);
            city.resize(12, ' ');
            line.replace(9, 12, city);
            big << line << '\n';
        }
    }
    {
        std::ofstream(dir / "P.ZEX") << "FILEDEF SALES DISK " << (dir / "BIG.FTM").string()
                                     << "\nTABLE FILE SALES\nSUM UNITS BY CITY\nEND\n";
    }
    const fs::path temp = dir / "temp";
    fs::create_directory(temp);
    std::vector<std::string> environment{"ZOLPATH=" + std::string(ZOLVA_EXAMPLES), "TEMP=" + temp.string()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string v = *variable;
        if (v.rfind("ZOLPATH=", 0) != 0 && v.rfind("TEMP=", 0) != 0)
            environment.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const fs::path program = fs::path(ZOLVA_BINDIR) / "zavize";
    const fs::path privateDir = temp / ("zolva-" + std::to_string(::geteuid()));

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        std::string programPath = program.string();
        std::string procedure = "P.ZEX";
        char* argv[] = {programPath.data(), procedure.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Wait until the run holds its work file open and has taken its name away (between the
        // open and the unlink the name still stands for a few system calls).
        const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
        bool working = false;
        for (int tries = 0; tries < 2000 && !working; ++tries) {
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(fds, ignored)) {
                const std::string target = fs::read_symlink(entry.path(), ignored).string();
                if (mentions(target, "zolwork") && mentions(target, "(deleted)"))
                    working = true;
            }
            if (!working)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(working) << "the run made no work file";
        EXPECT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(fs::is_directory(privateDir));
        for (const auto& entry : fs::directory_iterator(privateDir))
            ADD_FAILURE() << "left behind: " << entry.path();
    }
}

}  // namespace
