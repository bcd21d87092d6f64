// A private ODBC set-up for one test: odbcinst.ini and odbc.ini in a scratch folder (ODBCSYSINI,
// ODBCINI; no trace) with a SQLite-ODBC data source, the driver found from its installed package.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/scratch_dir.h"

namespace zolva::test {

// The files a Debian package installed, one a line, by dpkg -L (no shell between).
inline std::string packageFiles(const std::string& package)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "dpkg", option = "-L", name = package;
    char* argv[] = {program.data(), option.data(), name.data(), nullptr};
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "dpkg", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; started == 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    if (started == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return out;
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
        driver_ = *driver;
        dir_.write("odbcinst.ini", "[ODBC]\nTrace=No\n\n[ZSQLite3]\nDriver=" + driver_ + "\n");
        databasePath_ = (dir_ / database).string();
        dir_.write("odbc.ini", "[" + source + "]\nDriver=ZSQLite3\nDatabase=" + databasePath_ + "\n");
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

    bool ready() const { return ready_; }
    const std::string& databasePath() const { return databasePath_; }
    const ScratchDir& dir() const { return dir_; }

private:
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
    std::string driver_, databasePath_;
    std::optional<std::string> savedSysIni_, savedIni_;
    bool ready_ = false;
};

}  // namespace zolva::test
