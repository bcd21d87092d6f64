// A private ODBC set-up for one test: odbcinst.ini and odbc.ini in a scratch folder (ODBCSYSINI,
// ODBCINI; no trace) with a SQLite-ODBC data source, the driver found from its installed package.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/scratch_dir.h"

namespace zolva::test {

// What a program writes on its standard output, run with its argument vector (no shell); its
// exit status goes to status.
inline std::string commandOutput(std::vector<std::string> argv, int* status = nullptr)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; started == 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int code = -1;
    if (started == 0) {
        int waited = 0;
        ::waitpid(pid, &waited, 0);
        code = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    }
    if (status != nullptr)
        *status = code;
    return out;
}

// Runs a program with its argument vector (no shell), its output thrown away, and answers its
// exit status. For programs that leave a process behind (pg_ctl start): that process keeps no
// pipe of ours open.
inline int runCommand(std::vector<std::string> argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int waited = 0;
    ::waitpid(pid, &waited, 0);
    return WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
}

// The files a Debian package installed, one a line (dpkg -L).
inline std::string packageFiles(const std::string& package)
{
    return commandOutput({"dpkg", "-L", package});
}

// The installed file of a package whose path ends with name; nothing when it is not installed.
inline std::optional<std::string> packageFile(const std::string& package, const std::string& name)
{
    const std::string files = packageFiles(package);
    size_t at = 0;
    while (at < files.size()) {
        size_t end = files.find('\n', at);
        if (end == std::string::npos)
            end = files.size();
        const std::string line = files.substr(at, end - at);
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            return line;
        at = end + 1;
    }
    return std::nullopt;
}

class OdbcSources {
public:
    // A data source `source` over the SQLite database file `database` in the scratch folder.
    explicit OdbcSources(const std::string& source = "ZTEST", const std::string& database = "odbc.db")
    {
        const auto driver = packageFile("libsqliteodbc", "/libsqlite3odbc.so");
        if (!driver)
            return;
        drivers_ = "[ZSQLite3]\nDriver=" + *driver + "\n";
        databasePath_ = (dir_ / database).string();
        sources_ = "[" + source + "]\nDriver=ZSQLite3\nDatabase=" + databasePath_ + "\n";
        write();
        keep("ODBCSYSINI", savedSysIni_);
        keep("ODBCINI", savedIni_);
        ::setenv("ODBCSYSINI", dir_.str().c_str(), 1);
        ::setenv("ODBCINI", (dir_ / "odbc.ini").c_str(), 1);
        ready_ = true;
    }
    ~OdbcSources()
    {
        if (!ready_)
            return;
        restore("ODBCSYSINI", savedSysIni_);
        restore("ODBCINI", savedIni_);
    }
    OdbcSources(const OdbcSources&) = delete;
    OdbcSources& operator=(const OdbcSources&) = delete;

    // One more data source, of a driver named and found by its path; attributes are lines
    // "Key=value". No password goes into the files.
    void addSource(const std::string& source, const std::string& driverName, const std::string& driverPath,
                   const std::string& attributes)
    {
        drivers_ += "\n[" + driverName + "]\nDriver=" + driverPath + "\n";
        sources_ += "\n[" + source + "]\nDriver=" + driverName + "\n" + attributes;
        write();
    }

    bool ready() const { return ready_; }
    const std::string& databasePath() const { return databasePath_; }
    const ScratchDir& dir() const { return dir_; }

private:
    void write() const
    {
        dir_.write("odbcinst.ini", "[ODBC]\nTrace=No\n\n" + drivers_);
        dir_.write("odbc.ini", sources_);
    }
    static void keep(const char* name, std::optional<std::string>& saved)
    {
        if (const char* v = std::getenv(name))
            saved = v;
    }
    static void restore(const char* name, const std::optional<std::string>& saved)
    {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ScratchDir dir_{"odbc"};
    std::string drivers_, sources_, databasePath_;
    std::optional<std::string> savedSysIni_, savedIni_;
    bool ready_ = false;
};

}  // namespace zolva::test
