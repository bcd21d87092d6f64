// A private PostgreSQL cluster for a test run: initdb and pg_ctl of the installed package run as
// the postgres user (initdb refuses root), data and socket folders of mode 0700 made here, on
// 127.0.0.1 at a free port, its one user with a random password. Stopped and removed at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/odbc_sources.h"

namespace zolva::test {

// start() finds the installed programs, makes the folders, runs initdb and then pg_ctl, each step
// building on the ones before; the first that fails ends it with false and a reason. What was made
// by then stays until stop(), which the destructor also calls. folder_ and running_ tell stop()
// what there is to undo, so each is set as soon as its step may have left something behind.
class PgCluster {
public:
    ~PgCluster() { stop(); }

    // Starts the cluster; false with why it could not.
    bool start(std::string& error)
    {
        // No shell runs here, so dpkg-query itself gets ${Depends}. A first dependency such as
        // "postgresql-NN (...)" is cut at the blank to "postgresql-NN". No output leaves the name
        // empty, and the search falls back to "postgresql" itself.
        const std::string depends = commandOutput({"dpkg-query", "-W", "-f=${Depends}", "postgresql"});
        const std::string package = depends.substr(0, depends.find_first_of(" ,("));
        const auto initdb = packageFile(package.empty() ? "postgresql" : package, "/bin/initdb");
        if (!initdb) {
            error = "initdb of the postgresql package is not installed";
            return false;
        }
        bin_ = std::filesystem::path(*initdb).parent_path().string();
        const passwd* postgres = ::getpwnam("postgres");
        if (postgres == nullptr) {
            error = "there is no postgres user";
            return false;
        }
        // Under /tmp and not $TMPDIR: RunPlace points that into a folder mkdtemp made for the
        // running user alone, which the postgres user could not pass through.
        std::string pattern = "/tmp/zolva-pg-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "no cluster folder";
            return false;
        }
        folder_ = pattern;
        const auto own = [&](const std::string& path) {
            return ::chown(path.c_str(), postgres->pw_uid, postgres->pw_gid) == 0 && ::chmod(path.c_str(), 0700) == 0;
        };
        const std::string data = folder_ + "/data", socket = folder_ + "/socket";
        // Each folder is made before it is given away, and the short circuit stops at the first
        // failure.
        if (!own(folder_) || ::mkdir(data.c_str(), 0700) != 0 || !own(data) || ::mkdir(socket.c_str(), 0700) != 0 ||
            !own(socket)) {
            error = "the cluster folders cannot be given to postgres";
            return false;
        }
        password_ = randomPassword();
        // initdb reads the password from a file of the cluster's folder, removed straight after.
        const std::string passwordFile = folder_ + "/pw";
        {
            std::ofstream(passwordFile) << password_ << "\n";
        }
        own(passwordFile);
        int status = runCommand({"runuser", "-u", "postgres", "--", bin_ + "/initdb", "-D", data, "-U", user_,
                                 "--auth=scram-sha-256", "--pwfile=" + passwordFile, "-E", "UTF8", "--locale=C"});
        // Removed before the status is looked at, so that a failed initdb leaves no password file
        // either.
        std::filesystem::remove(passwordFile);
        if (status != 0) {
            error = "initdb failed";
            return false;
        }
        // Chosen as late as possible: freePort() has let go of the port, and pg_ctl fails if
        // another program takes it first.
        port_ = freePort();
        status = runCommand({"runuser", "-u", "postgres", "--", bin_ + "/pg_ctl", "-D", data, "-w", "-t", "60", "-l",
                             folder_ + "/log", "-o",
                             "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " + socket, "start"});
        // Stopped from here on whatever happens, so that no server outlives the run.
        running_ = true;
        if (status != 0) {
            error = "pg_ctl start failed: " + slurpText(folder_ + "/log");
            return false;
        }
        return true;
    }

    // Waits for the server to end (-w) before its folder goes. A second call does nothing, since
    // running_ is false and folder_ empty by then.
    void stop()
    {
        if (running_)
            runCommand({"runuser", "-u", "postgres", "--", bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast",
                        "-w", "stop"});
        running_ = false;
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }

    // True from the attempt to start until stop(), even where pg_ctl failed and start() answered
    // false.
    bool running() const { return running_; }
    int port() const { return port_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    const std::string& folder() const { return folder_; }

private:
    static std::string randomPassword()
    {
        // Letters and digits only, without the look-alikes I, O, l, 0 and 1. The array holds 57 of
        // them and a closing null, which the - 1 below keeps out of the draw.
        static constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        std::random_device device;
        std::string out;
        for (int i = 0; i < 24; ++i)
            out += kLetters[device() % (sizeof kLetters - 1)];
        return out;
    }
    static int freePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 here, which asks the system for any free one; getsockname then tells
        // which it gave. A failure of either call answers 0.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(s);
        return port;
    }
    static std::string slurpText(const std::string& path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string bin_, folder_, password_, user_ = "zolva";
    int port_ = 0;
    bool running_ = false;
};

}  // namespace zolva::test
