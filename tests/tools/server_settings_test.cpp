// Server Settings: the command lines per interface, the profile in ZAVIZE.INI, the ODBC data
// sources of a private driver-manager set-up, and the dialog driven by keys.
#include "tools/server_settings.h"

#include "tools/server_profile.h"

#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"
#include "tests/tools/tool_test_owner.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zolva::tools;
namespace sk = zolva::tools::serverkind;

namespace {

TEST(ServerLines, EachInterfaceGivesItsLines)
{
    // The values stand in the order server, database, user id, password, ODBC source, as the cases
    // below show; the name is only printed on failure.
    struct Case {
        const char* name;
        std::int16_t kind;
        ServerValues values;
        QStringList lines;
    };
    // An empty value gives no line of its own. Some interfaces pack several values into one line:
    // Oracle turns SRV, ME and PW into ME/PW@SRV, Teradata writes ME,PW. For ZDX the place of the
    // server depends on the user: with ME it goes into SET USER as SRV/ME,PW, and alone it gets a
    // SET SERVER line ahead of REMOTE DESTINATION.
    const Case cases[] = {
        {"SQL Server",
         sk::SqlServer,
         {"SRV", "", "ME", "PW", ""},
         {"SQL SQLSYB SET SERVER SRV", "SQL SQLSYB SET USER ME", "SQL SQLSYB SET PASSWORD PW"}},
        {"DB2/2, all fields",
         sk::Db2,
         {"SRV", "DB", "ME", "PW", ""},
         {"SQL SQLDBM SET SERVER SRV", "SQL SQLDBM SET DATABASE DB", "SQL SQLDBM SET USER ME",
          "SQL SQLDBM SET PASSWORD PW"}},
        {"DB2/2, a user id only", sk::Db2, {"", "", "ME", "", ""}, {"SQL SQLDBM SET USER ME"}},
        {"Oracle", sk::Oracle, {"SRV", "", "ME", "PW", ""}, {"SQL SQLORA SET USER ME/PW@SRV"}},
        {"Oracle with a database",
         sk::Oracle,
         {"", "DB", "ME", "", ""},
         {"SQL SQLORA SET DBSPACE DB", "SQL SQLORA SET USER ME"}},
        {"Teradata", sk::Teradata, {"", "", "ME", "PW", ""}, {"SQL SQLDBC SET DBCLOGON ME,PW"}},
        {"ZDX, all",
         sk::Zdx,
         {"SRV", "", "ME", "PW", ""},
         {"REMOTE DESTINATION = SRV", "REMOTE USERID = ME", "REMOTE USERPASS = PW", "SQL ZDX SET USER SRV/ME,PW"}},
        {"ZDX, a server only",
         sk::Zdx,
         {"SRV", "", "", "", ""},
         {"SQL ZDX SET SERVER SRV", "REMOTE DESTINATION = SRV"}},
        {"ZDX, no server",
         sk::Zdx,
         {"", "", "ME", "PW", ""},
         {"REMOTE USERID = ME", "REMOTE USERPASS = PW", "SQL ZDX SET USER ME,PW"}},
        {"ODBC",
         sk::Odbc,
         {"", "", "ME", "PW", "SALESDB"},
         {"SQL SQLODBC SET SOURCE SALESDB", "SQL SQLODBC SET USER ME", "SQL SQLODBC SET PASSWORD PW"}},
        {"nothing given", sk::Odbc, {}, {}},
    };
    // Whole lists are compared, so the order of the lines counts as much as their text.
    for (const Case& c : cases)
        EXPECT_EQ(BuildServerLines(c.kind, c.values), c.lines) << c.name;
}

TEST(ServerProfile, AnEmptyFileGetsTwelveKeysAndNoPassword)
{
    // The test place is set up before testApp(), and the ini file that the script reads further
    // down is the one this place names.
    ShellTestPlace place;
    testApp();
    {
        // The inner block ends this profile before the next one is built, so the second cannot
        // lean on anything still held in this object.
        CServerProfile profile;
        EXPECT_TRUE(profile.GetOdbcSource().isEmpty());
        profile.SetOdbcSource(QStringLiteral("SALESDB"));
        profile.SetOdbcUserId(QStringLiteral("ME"));
    }
    {
        // A second profile sees what the first confirmed.
        CServerProfile again;
        EXPECT_EQ(again.GetOdbcSource(), QStringLiteral("SALESDB"));
    }
    // Reads the file with Python's parser rather than the profile's own code, so an error shared
    // by its reader and writer would show. Interpolation is off so that a percent sign is plain
    // text, and optionxform=str keeps the case of the keys. It prints the number of keys over all
    // sections, whether one is called password in any case, and the source: "12 False SALESDB".
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "keys=[(s,k) for s in c.sections() for k in c[s]]\n"
        "print(len(keys), any(k.lower()=='password' for s,k in keys), c['ODBC']['Source'])\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, place.iniPath()});
    // A python3 that is missing or hangs stops the test here instead of showing up as a wrong
    // output.
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("12 False SALESDB"))
        << python.readAllStandardError().toStdString();
}

// A driver-manager set-up of the test's own, naming the SQLite and PostgreSQL drivers.
class PrivateOdbc {
public:
    // Writes both files first and then points the driver manager at them: ODBCSYSINI names the
    // folder that holds odbcinst.ini, ODBCINI the file with the user's sources. An object of this
    // class must exist before the sources are listed.
    PrivateOdbc()
    {
        scratch_.write("odbcinst.ini",
                       "[SQLite3]\nDriver=libsqlite3odbc.so\n\n[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n");
        // The SQLite database does not have to exist: the tests want the names of the sources, not
        // a connection.
        scratch_.write("odbc.ini",
                       "[SALESDB]\nDriver=SQLite3\nDatabase=/nonexistent/sales.db\n\n"
                       "[LEDGERPG]\nDriver=PostgreSQL Unicode\nServername=localhost\nDatabase=ledger\n");
        keep("ODBCSYSINI", scratch_.str());
        keep("ODBCINI", (scratch_ / "odbc.ini").string());
    }
    // Puts each variable back, or removes it if it was not set before. The body of a destructor
    // runs before the members go, so the variables no longer point into scratch_ when that is
    // destroyed.
    ~PrivateOdbc()
    {
        for (const auto& [name, old] : kept_) {
            if (old)
                setenv(name.c_str(), old->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    // Remembers the old value of the variable and sets the new one. The old text is copied before
    // setenv, because the pointer from getenv may not outlive a change to the environment.
    void keep(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        // nullopt marks a variable that was not set, which is different from one set to an empty
        // text: the destructor unsets the first and restores the second.
        kept_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    zolva::test::ScratchDir scratch_{"odbc"};
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST(ServerSettings, TheDriverManagerListsThePrivateSources)
{
    PrivateOdbc odbc;
    const QStringList sources = ListOdbcSources();
    EXPECT_TRUE(sources.contains(QStringLiteral("SALESDB"))) << sources.join(u',').toStdString();
    EXPECT_TRUE(sources.contains(QStringLiteral("LEDGERPG"))) << sources.join(u',').toStdString();
}

// An engine that has every interface, with its current values empty.
class EveryInterface : public ServerEngine {
public:
    int popups = -1;
    // Ignores which interface is asked for and returns 1 with a cleared record, so each type the
    // dialog offers counts as present and brings no values into the fields.
    int ServerInfo(std::int32_t, ServerInfoRecord& record) override
    {
        record = {};
        return 1;
    }
    void SetPopup(int flag) override { popups = flag; }
};

struct ServerDialogTest : ::testing::Test {
    ShellTestPlace place;
    // The members are built before this body runs, so place is ready when testApp() is called, the
    // same order as in the tests without a fixture.
    ServerDialogTest() { testApp(); }
};

TEST_F(ServerDialogTest, OdbcByKeysHandsOverTheLines)
{
    // Declared before the dialog, so the private sources are in force while the dialog fills its
    // list and until after it is gone.
    PrivateOdbc odbc;
    // The engine is shared by the whole program; the call hands back the one it replaces, which is
    // kept here to be put back at the end.
    auto previous = setServerEngine(std::make_unique<EveryInterface>());
    QStringList lines;
    int result = 0;
    {
        CServerSettingsDlg dialog(nullptr, &lines);
        // DoModal does not return until the dialog is closed, so the steps are queued first and
        // run from the dialog's own event loop. A zero delay means as soon as that loop turns.
        QTimer::singleShot(0, &dialog, [&] {
            // OK is grey until a type with a working interface has been chosen.
            EXPECT_FALSE(dialog.okButton()->isEnabled());
            // Btrieve is never listed.
            EXPECT_EQ(dialog.typeBox()->findText(QStringLiteral("Btrieve")), -1);
            EXPECT_EQ(dialog.typeBox()->count(), 7);
            dialog.chooseType(QStringLiteral("ODBC"));
            EXPECT_TRUE(dialog.okButton()->isEnabled());
            QComboBox* sources = dialog.odbcBox();
            EXPECT_TRUE(sources->isVisible());
            sources->setCurrentIndex(sources->findText(QStringLiteral("SALESDB")));
            // The dialog's fields carry their control number, as text, for an object name.
            auto* user = dialog.findChild<QLineEdit*>(QString::number(serverdlg::UserId));
            auto* password = dialog.findChild<QLineEdit*>(QString::number(serverdlg::Password));
            user->setFocus();
            // Typed as keys rather than with setText, which would go past the handling of single
            // keystrokes.
            QTest::keyClicks(user, QStringLiteral("ME"));
            password->setFocus();
            // Values are limited to 20 characters.
            QTest::keyClicks(password, QStringLiteral("Secret-7f3a9c-0123456789"));
            // 24 characters are typed and the last four, 6789, do not get in, so the password line
            // expected below ends in 012345.
            EXPECT_EQ(password->text().size(), 20);
            zolva::test::saveShot(dialog.grab(), QStringLiteral("server_settings_odbc.png"));
            // This click ends the modal loop, so the steps queued here must all come before it.
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        });
        result = dialog.DoModal();
    }
    EXPECT_EQ(result, zolva::ui::IDOK);
    // Nothing was entered for a server or a database, so only the source, the user id and the
    // password give lines.
    const QStringList expected = {"SQL SQLODBC SET SOURCE SALESDB", "SQL SQLODBC SET USER ME",
                                  "SQL SQLODBC SET PASSWORD Secret-7f3a9c-012345"};
    EXPECT_EQ(lines, expected);
    // The profile keeps the source and the user id, never the password.
    QFile ini(place.iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("Source=SALESDB"));
    // Looks for the beginning of the typed password, so one that had been cut short would be found
    // as well.
    EXPECT_FALSE(text.contains("Secret"));
    auto* engine = static_cast<EveryInterface*>(setServerEngine(std::move(previous)).get());
    (void)engine;
}

TEST_F(ServerDialogTest, WithoutTheInterfaceTheSetUpWarnsAndOkStaysGrey)
{
    // With no engine set, no interface can be reported as present.
    auto previous = setServerEngine(nullptr);
    QStringList lines;
    int result = 0;
    {
        CServerSettingsDlg dialog(nullptr, &lines);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.chooseType(QStringLiteral("Oracle"));
            // Choosing the type has already brought up the warning; the dialog stays open, but
            // with nothing to confirm.
            EXPECT_FALSE(dialog.okButton()->isEnabled());
            zolva::test::saveShot(dialog.grab(), QStringLiteral("server_settings_oracle.png"));
            // Nothing else closes this dialog, so without the reject DoModal would not come back.
            dialog.reject();
        });
        result = dialog.DoModal();
    }
    EXPECT_EQ(result, zolva::ui::IDCANCEL);
    EXPECT_TRUE(lines.isEmpty());
    // The message box does not appear on screen: the test place records its text, caption and
    // style, in the order the boxes were asked for.
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, QStringLiteral("The engine has no interface for Oracle."));
    // ZDX: the middleware does not start; its message carries the status.
    place.boxes.clear();
    {
        CServerSettingsDlg dialog(nullptr, &lines);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.chooseType(QStringLiteral("ZDX"));
            dialog.reject();
        });
        dialog.DoModal();
    }
    ASSERT_GE(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].caption, QStringLiteral("ZDX"));
    // Only the end of the text is checked, the blank and the status, since the words before it are
    // not what matters here.
    EXPECT_TRUE(place.boxes[0].text.endsWith(QStringLiteral(" -1"))) << place.boxes[0].text.toStdString();
    // The profile is written on Cancel too.
    EXPECT_TRUE(QFile::exists(place.iniPath()));
    setServerEngine(std::move(previous));
}

TEST(ServerSettings, TheRequiredFieldMessage)
{
    ShellTestPlace place;
    testApp();
    RequiredFieldMessage(QStringLiteral("Rebuild"));
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, QStringLiteral("A required field has not been completed"));
    // The style is compared as a whole, so an extra flag or a different set of buttons would fail
    // too.
    EXPECT_EQ(place.boxes[0].style, zolva::ui::MB_ICONERROR | zolva::ui::MB_RETRYCANCEL);
}

}  // namespace
