// SQL kw SET through the engine program on a private SQLite-ODBC data source: the answer says
// connected or gives the driver's refusal, and the password appears nowhere.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/examples/engine_run.h"
#include "tests/support/odbc_sources.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/test_place.h"

namespace zolva::examples {
namespace {

namespace fs = std::filesystem;

// Whether any file under the folder holds the text.
bool foundUnder(const fs::path& folder, const std::string& text)
{
    // Filesystem failures go into this error_code, which is not read afterwards: an empty path, a
    // missing folder or one that cannot be opened for listing counts as holding nothing.
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return false;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file(error) && slurp(entry.path()).find(text) != std::string::npos)
            return true;
    return false;
}

TEST(ServerSettingsTest, SetLinesConnectAndThePasswordIsNeverShown)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    test::OdbcSources sources;
    if (!sources.ready())
        ZOLVA_SKIP_MISSING() << "libsqliteodbc is not installed";
    // The semicolon and the closing brace are the characters that end a value in an ODBC
    // connection string, so this password would be cut short if it were passed on unquoted.
    const std::string password = "Xq7-Secret;}pw";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> messages;  // the beginnings of the message lines, in order
    };
    // Each SET line with a known word gets its own answer, so the first case expects three
    // messages. The second sets the password before any source, and its first refusal therefore
    // names SQLODBC in the source's place. IM002 is ODBC's state for a data source name that is
    // not found. In the third, the refused lines themselves carry the password, and the -IF jumps
    // past the -TYPE line only if &RETCODE holds 10720 after the refused command.
    const std::vector<Case> cases = {
        {"a data source connects",
         {"SQL SQLODBC SET SOURCE ZTEST", "SQL SQLODBC SET USER ann", "SQL SQLODBC SET PASSWORD " + password},
         {"(ZOL10718) SERVER CONNECTED: SQLODBC ZTEST", "(ZOL10718) SERVER CONNECTED: SQLODBC ZTEST",
          "(ZOL10718) SERVER CONNECTED: SQLODBC ZTEST"}},
        {"an unknown source gives the driver's refusal",
         {"SQL SQLODBC SET PASSWORD " + password, "SQL SQLODBC SET SOURCE NOSUCH"},
         {"(ZOL10719) SERVER NOT CONNECTED: SQLODBC SQLODBC: IM002",
          "(ZOL10719) SERVER NOT CONNECTED: SQLODBC NOSUCH: IM002"}},
        {"unknown words are refused",
         {"SQL SQLODBC SET COLOUR " + password, "SQL SQLODBC EXPLAIN " + password,
          "-IF &RETCODE EQ 10720 GOTO REFUSED;", "-TYPE NOT REFUSED", "-REFUSED"},
         {"(ZOL10721) SQL SET WORD NOT KNOWN: SQLODBC COLOUR", "(ZOL10720) SQL COMMAND NOT AVAILABLE"}},
    };
    for (const Case& c : cases) {
        const Outcome o = run.run(c.lines);
        // The count has to stop the test on a mismatch, because the loop below indexes o.messages
        // by the expected messages.
        ASSERT_EQ(o.messages.size(), c.messages.size()) << c.name << "\n" << o.output;
        // rfind with position 0 matches only at the start, so the rest of a message, such as the
        // driver's own wording, may vary.
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(o.messages[i].rfind(c.messages[i], 0), 0u) << c.name << "\n" << o.messages[i];
        // Only the last case can print this text, and it does so when &RETCODE was not 10720 and
        // the jump was not taken.
        EXPECT_EQ(o.output.find("NOT REFUSED"), std::string::npos) << c.name;
        EXPECT_EQ(o.output.find(password), std::string::npos) << c.name;
        // The password's first characters are searched for as well: a piece cut at the semicolon,
        // "Xq7-Secret", would pass the search for the whole password but is caught here.
        EXPECT_EQ(o.output.find("Xq7"), std::string::npos) << c.name;
    }
    // Nor in a file: the run's folder (its procedure aside), the Windows directory and TEMP.
    fs::remove(run.directory() / "P.ZEX");
    EXPECT_FALSE(foundUnder(run.directory(), password));
    // A variable that is not set is passed over.
    for (const char* variable : {"ZOLVA_WINDIR", "TEMP"}) {
        if (const char* folder = std::getenv(variable)) {
            EXPECT_FALSE(foundUnder(folder, password)) << variable;
        }
    }
    EXPECT_FALSE(foundUnder(sources.dir().path(), password));
}

// The private PostgreSQL cluster through its ODBC driver: the right password connects, a wrong
// one gives the driver's refusal without it, and with the server down a message comes at once.
TEST(ServerSettingsTest, APostgreSqlServerConnectsOnlyWithItsPassword)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    test::OdbcSources sources;
    if (!sources.ready())
        ZOLVA_SKIP_MISSING() << "libsqliteodbc is not installed";
    const auto driver = test::packageFile("odbc-postgresql", "/psqlodbcw.so");
    // The driver's path is dereferenced when the source is added, so the test cannot go on without
    // it.
    ASSERT_TRUE(driver) << "odbc-postgresql is not installed";
    test::PgCluster cluster;
    std::string error;
    // A cluster that does not start fails the run: it is never skipped.
    ASSERT_TRUE(cluster.start(error)) << error;
    // The entry carries the cluster's port, so it is added once the cluster has started.
    sources.addSource(
        "ZPG", "ZPostgreSQL", *driver,
        "Servername=127.0.0.1\nPort=" + std::to_string(cluster.port()) + "\nDatabase=postgres\nSSLmode=disable\n");
    const std::string logon = "SQL SQLODBC SET USER " + cluster.user();
    struct Case {
        const char* name;
        std::string password;
        const char* message;
    };
    // The wrong password is the right one with an "x" added, so a search for the right one finds
    // either of them in the output.
    const std::vector<Case> cases = {
        {"its password", cluster.password(), "(ZOL10718) SERVER CONNECTED: SQLODBC ZPG"},
        {"a wrong password", cluster.password() + "x", "(ZOL10719) SERVER NOT CONNECTED: SQLODBC ZPG:"},
    };
    for (const Case& c : cases) {
        const Outcome o = run.run({"SQL SQLODBC SET SOURCE ZPG", logon, "SQL SQLODBC SET PASSWORD " + c.password});
        // One message per SET line; only the third is compared, since the password is not set
        // until then.
        ASSERT_EQ(o.messages.size(), 3u) << c.name << "\n" << o.output;
        EXPECT_EQ(o.messages[2].rfind(c.message, 0), 0u) << c.name << "\n" << o.messages[2];
        EXPECT_EQ(o.output.find(cluster.password()), std::string::npos) << c.name;
    }
    fs::remove(run.directory() / "P.ZEX");
    EXPECT_FALSE(foundUnder(run.directory(), cluster.password()));
    EXPECT_FALSE(foundUnder(sources.dir().path(), cluster.password()));
    EXPECT_FALSE(foundUnder(cluster.folder(), cluster.password()));
    for (const char* variable : {"ZOLVA_WINDIR", "TEMP"}) {
        if (const char* folder = std::getenv(variable)) {
            EXPECT_FALSE(foundUnder(folder, cluster.password())) << variable;
        }
    }
    // The cluster is stopped only after the file searches, and ZPG still points to its port, where
    // the server no longer answers.
    cluster.stop();
    const auto started = std::chrono::steady_clock::now();
    const Outcome down =
        run.run({"SQL SQLODBC SET SOURCE ZPG", logon, "SQL SQLODBC SET PASSWORD " + cluster.password()});
    // The limit covers the whole engine run, with its start and all three SET lines, not just one
    // connection attempt.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ASSERT_EQ(down.messages.size(), 3u) << down.output;
    EXPECT_EQ(down.messages[2].rfind("(ZOL10719) SERVER NOT CONNECTED: SQLODBC ZPG:", 0), 0u) << down.messages[2];
    EXPECT_EQ(down.output.find(cluster.password()), std::string::npos);
}

}  // namespace
}  // namespace zolva::examples
