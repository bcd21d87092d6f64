// SQL kw SET through the engine program on a private SQLite-ODBC data source: the answer says
// connected or gives the driver's refusal, and the password appears nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/examples/engine_run.h"
#include "tests/support/odbc_sources.h"
#include "tests/support/test_place.h"

namespace zolva::examples {
namespace {

namespace fs = std::filesystem;

// Whether any file under the folder holds the text.
bool foundUnder(const fs::path& folder, const std::string& text)
{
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
    const std::string password = "Xq7-Secret;}pw";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> messages;  // the beginnings of the message lines, in order
    };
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
         {"SQL SQLODBC SET COLOUR " + password, "SQL SQLODBC DESCRIBE " + password,
          "-IF &RETCODE EQ 10720 GOTO REFUSED;", "-TYPE NOT REFUSED", "-REFUSED"},
         {"(ZOL10721) SQL SET WORD NOT KNOWN: SQLODBC COLOUR", "(ZOL10720) SQL COMMAND NOT AVAILABLE"}},
    };
    for (const Case& c : cases) {
        const Outcome o = run.run(c.lines);
        ASSERT_EQ(o.messages.size(), c.messages.size()) << c.name << "\n" << o.output;
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(o.messages[i].rfind(c.messages[i], 0), 0u) << c.name << "\n" << o.messages[i];
        EXPECT_EQ(o.output.find("NOT REFUSED"), std::string::npos) << c.name;
        EXPECT_EQ(o.output.find(password), std::string::npos) << c.name;
        EXPECT_EQ(o.output.find("Xq7"), std::string::npos) << c.name;
    }
    // Nor in a file: the run's folder (its procedure aside), the Windows directory and TEMP.
    fs::remove(run.directory() / "P.ZEX");
    EXPECT_FALSE(foundUnder(run.directory(), password));
    for (const char* variable : {"ZOLVA_WINDIR", "TEMP"}) {
        if (const char* folder = std::getenv(variable)) {
            EXPECT_FALSE(foundUnder(folder, password)) << variable;
        }
    }
    EXPECT_FALSE(foundUnder(sources.dir().path(), password));
}

}  // namespace
}  // namespace zolva::examples
