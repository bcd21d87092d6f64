// The shell's settings in ZAVIZE.INI: the file a fresh installation gets, values
// read back, bad values, keys never written, the reading second instance, and
// saved window positions with the MDI child that opens at them.
#include "shell/shell_settings.h"

#include "platform/engineif/czolva.h"
#include "platform/win/environment.h"
#include "platform/win/profile.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using zolva::shell::CShellSettings;

namespace {

namespace win = zolva::win;

// The program's one QApplication: the shell tests make theirs before the
// first test; only when none exists is one made here, and it is destroyed
// after the last test, before the exit handlers run.
std::unique_ptr<QApplication>& ownApp()
{
    // Stays empty when another test file has made the application, and resetting it then does
    // nothing.
    static std::unique_ptr<QApplication> app;
    return app;
}

// gtest runs TearDown of a global environment after the last test and before RUN_ALL_TESTS
// returns, which is ahead of the destruction of static objects.
class OwnAppCleanup : public ::testing::Environment {
public:
    void TearDown() override { ownApp().reset(); }
};

// The variable exists only for its initializer, which registers the environment before main runs.
// gtest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const ownAppCleanup = ::testing::AddGlobalTestEnvironment(new OwnAppCleanup);

void ensureApp()
{
    // Qt allows one application object per process, so an existing one is used as it is.
    if (QApplication::instance() != nullptr)
        return;
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and not locals that end with this call.
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    ownApp() = std::make_unique<QApplication>(argc, argv);
}

// Every test gets a Windows directory of its own.
class ShellSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(windows.isValid());
        // The old value is read before it is replaced, so that TearDown can put it back.
        saved = win::environmentVariable("ZOLVA_WINDIR");
        win::setEnvironmentVariable("ZOLVA_WINDIR", windows.path().toStdString());
    }
    // The variable is process-wide. An empty optional means it was not set before, and then it is
    // removed again rather than set to an empty string, so later tests meet the environment as it
    // was.
    void TearDown() override
    {
        if (saved)
            win::setEnvironmentVariable("ZOLVA_WINDIR", *saved);
        else
            win::unsetEnvironmentVariable("ZOLVA_WINDIR");
    }
    QString iniPath() const { return windows.path() + QStringLiteral("/ZAVIZE.INI"); }
    // Gives the raw bytes, comments and line order included, for tests that check that the file
    // did not change at all.
    QByteArray fileText() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes the text directly, not through the profile functions, so a test can lay down
    // comments, foreign sections and odd values exactly as a user might have typed them. It must
    // run before the CShellSettings under test is made, because the values are loaded then.
    void writeFile(const QByteArray& text) const
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Reads the file as it stands now, not what an instance holds. "<missing>" tells an absent key
    // from one that is present with an empty value, which gives "".
    static std::string value(std::string_view section, std::string_view key)
    {
        return win::profileString("ZAVIZE.INI", section, key).value_or("<missing>");
    }

    // The directory is removed with the fixture object. gtest makes a new one for each test, so no
    // ZAVIZE.INI carries over.
    QTemporaryDir windows;
    std::optional<std::string> saved;
};

using Getter = std::int16_t (CShellSettings::*)() const;
using Setter = void (CShellSettings::*)(std::int16_t);

// Every integer setting with its place in the file and its default.
struct IntKey {
    // Needed beside the key, because FontSize stands in both [Shell] and [Table] with different
    // defaults, 14 and 0.
    const char* section;
    const char* key;
    // A member pointer, called on an instance as (settings.*k.get)().
    Getter get;
    Setter set;
    std::int16_t defaultValue;
};

// A new integer setting needs a row here to be covered by the default and the round-trip tests.
// SaveZexes is left out because the file holds it as ON or OFF, not as a number.
const std::vector<IntKey>& intKeys()
{
    static const std::vector<IntKey> keys = {
        {"MinOnRun", "WinFormEdit", &CShellSettings::GetMinOnWinFormEdit, &CShellSettings::SetMinOnWinFormEdit, 0},
        {"MinOnRun", "WinFormRun", &CShellSettings::GetMinOnWinFormRun, &CShellSettings::SetMinOnWinFormRun, 0},
        {"MinOnRun", "WinZexRun", &CShellSettings::GetMinOnWinZexRun, &CShellSettings::SetMinOnWinZexRun, 0},
        {"Shell", "Hmenu", &CShellSettings::GetHmenu, &CShellSettings::SetHmenu, 1},
        {"Shell", "Iconic", &CShellSettings::GetIconic, &CShellSettings::SetIconic, 1},
        {"HSTable", "FrmViaPrt", &CShellSettings::GetFrmViaPrt, &CShellSettings::SetFrmViaPrt, 1},
        {"Shell Window Positions", "UseSavedPositions", &CShellSettings::GetUseSavedPositions,
         &CShellSettings::SetUseSavedPositions, 1},
        {"Shell Window Positions", "MaximizeOnStartup", &CShellSettings::GetMaximizeOnStartup,
         &CShellSettings::SetMaximizeOnStartup, 1},
        {"Shell Window Positions", "SaveWindowPositions", &CShellSettings::GetSaveWindowPositions,
         &CShellSettings::SetSaveWindowPositions, 1},
        {"Shell", "Browser", &CShellSettings::GetBrowser, &CShellSettings::SetBrowser, 0},
        {"Shell", "ShowOutput", &CShellSettings::GetShowOutput, &CShellSettings::SetShowOutput, 0},
        {"Shell", "TblCont", &CShellSettings::GetTblCont, &CShellSettings::SetTblCont, 0},
        {"Shell", "EmrOn", &CShellSettings::GetEmrOn, &CShellSettings::SetEmrOn, 0},
        {"Shell", "SSMBWyd", &CShellSettings::GetSSMBWyd, &CShellSettings::SetSSMBWyd, 0},
        {"Shell", "SSMBWinform", &CShellSettings::GetSSMBWinform, &CShellSettings::SetSSMBWinform, 1},
        {"Shell", "SSMBLink", &CShellSettings::GetSSMBLink, &CShellSettings::SetSSMBLink, 1},
        {"Shell", "SSMBMaster", &CShellSettings::GetSSMBMaster, &CShellSettings::SetSSMBMaster, 1},
        {"Shell", "SSMBTable", &CShellSettings::GetSSMBTable, &CShellSettings::SetSSMBTable, 1},
        {"Shell", "SSMBDefine", &CShellSettings::GetSSMBDefine, &CShellSettings::SetSSMBDefine, 1},
        {"Shell", "SSMBGraph", &CShellSettings::GetSSMBGraph, &CShellSettings::SetSSMBGraph, 1},
        {"Shell", "SSMBBrowse", &CShellSettings::GetSSMBBrowse, &CShellSettings::SetSSMBBrowse, 1},
        {"Shell", "SSMBFiledef", &CShellSettings::GetSSMBFiledef, &CShellSettings::SetSSMBFiledef, 0},
        {"Shell", "SSMBJoin", &CShellSettings::GetSSMBJoin, &CShellSettings::SetSSMBJoin, 1},
        {"Shell", "SSMBSet", &CShellSettings::GetSSMBSet, &CShellSettings::SetSSMBSet, 1},
        {"Shell", "SSMBUse", &CShellSettings::GetSSMBUse, &CShellSettings::SetSSMBUse, 0},
        {"Shell", "SSMBLet", &CShellSettings::GetSSMBLet, &CShellSettings::SetSSMBLet, 0},
        {"Shell", "SSMBQuery", &CShellSettings::GetSSMBQuery, &CShellSettings::SetSSMBQuery, 1},
        {"Shell", "SSMBZDX", &CShellSettings::GetSSMBZDX, &CShellSettings::SetSSMBZDX, 1},
        {"Shell", "OpenLastApplication", &CShellSettings::GetOpenLastApplication,
         &CShellSettings::SetOpenLastApplication, 1},
        {"Shell", "SortedFieldList", &CShellSettings::GetSortedFieldList, &CShellSettings::SetSortedFieldList, 0},
        {"Shell", "AdhocView", &CShellSettings::GetAdhocView, &CShellSettings::SetAdhocView, 0},
        {"Shell", "AppViewZolexec", &CShellSettings::GetAppViewZolexec, &CShellSettings::SetAppViewZolexec, 1},
        {"Shell", "AppViewMaster", &CShellSettings::GetAppViewMaster, &CShellSettings::SetAppViewMaster, 1},
        {"Shell", "FontSize", &CShellSettings::GetFontSize, &CShellSettings::SetFontSize, 14},
        {"Shell", "FontAttrib", &CShellSettings::GetFontAttrib, &CShellSettings::SetFontAttrib, 2},
        {"Shell", "Experience", &CShellSettings::GetExperience, &CShellSettings::SetExperience, 0},
        {"Table", "FontSize", &CShellSettings::GetTableFontSize, &CShellSettings::SetTableFontSize, 0},
        {"Table", "FontStyle", &CShellSettings::GetTableFontStyle, &CShellSettings::SetTableFontStyle, 0},
    };
    return keys;
}

TEST_F(ShellSettings, AFreshInstallationGetsEverySavedKeyInOrder)
{
    {
        // Nothing is set and Save is not called: the destructor alone writes the full set of
        // defaults.
        CShellSettings settings;
    }
    ASSERT_TRUE(QFile::exists(iniPath()));

    using Names = std::vector<std::string>;
    // The names are compared as ordered lists, so a key that is added, dropped or moved in the
    // saving code fails here.
    EXPECT_EQ(win::profileSectionNames("ZAVIZE.INI"),
              (Names{"MinOnRun", "Shell", "HSTable", "Shell Window Positions", "Table", "AutoSave"}));
    EXPECT_EQ(win::profileKeyNames("ZAVIZE.INI", "MinOnRun"), (Names{"WinFormEdit", "WinFormRun", "WinZexRun"}));
    EXPECT_EQ(win::profileKeyNames("ZAVIZE.INI", "Shell"), (Names{"Hmenu",           "Browser",
                                                                  "Iconic",          "FontName",
                                                                  "FontSize",        "FontAttrib",
                                                                  "TblCont",         "ShowOutput",
                                                                  "EmrOn",           "Experience",
                                                                  "SSMBWyd",         "SSMBWinform",
                                                                  "SSMBLink",        "SSMBMaster",
                                                                  "SSMBTable",       "SSMBDefine",
                                                                  "SSMBGraph",       "SSMBBrowse",
                                                                  "SSMBFiledef",     "SSMBJoin",
                                                                  "SSMBSet",         "SSMBUse",
                                                                  "SSMBLet",         "SSMBQuery",
                                                                  "SSMBZDX",         "OpenLastApplication",
                                                                  "SortedFieldList", "AppViewZolexec",
                                                                  "AppViewMaster",   "LastApplication",
                                                                  "AdhocView",       "MasterSuffix",
                                                                  "RetrievalLimit"}));
    EXPECT_EQ(win::profileKeyNames("ZAVIZE.INI", "HSTable"), (Names{"FrmViaPrt"}));
    EXPECT_EQ(win::profileKeyNames("ZAVIZE.INI", "Shell Window Positions"),
              (Names{"MaximizeOnStartup", "SaveWindowPositions", "UseSavedPositions", "SavePosMainWindow",
                     "SavePosAppManager", "SavePosAppViewer", "SavePosTaskViewer", "SavePosTool", "SaveCommentTool",
                     "SavePosBrowserTool"}));
    EXPECT_EQ(win::profileKeyNames("ZAVIZE.INI", "Table"), (Names{"FontName", "FontSize", "FontStyle", "FontColor"}));
    EXPECT_EQ(win::profileKeyNames("ZAVIZE.INI", "AutoSave"), (Names{"SaveZexes"}));

    // The table gives the default that each key must have in the file. The string settings and
    // SaveZexes follow one by one.
    for (const IntKey& k : intKeys()) {
        SCOPED_TRACE(std::string(k.section) + "/" + k.key);
        EXPECT_EQ(value(k.section, k.key), std::to_string(k.defaultValue));
    }
    // This default comes from a string resource, so the test asks for the same resource instead of
    // repeating its text.
    EXPECT_EQ(value("Shell", "FontName"), zolva::engineif::GETRESSTRING2(20533).toStdString());
    EXPECT_EQ(value("Shell", "LastApplication"), "SESSION");
    EXPECT_EQ(value("Shell", "MasterSuffix"), "ZOL");
    // An empty string setting is still written as a key with no value. Were it left out, this
    // would be "<missing>".
    EXPECT_EQ(value("Shell", "RetrievalLimit"), "");
    EXPECT_EQ(value("Table", "FontName"), "");
    EXPECT_EQ(value("Table", "FontColor"), "");
    EXPECT_EQ(value("Shell Window Positions", "SavePosMainWindow"), "0 0 0 0");
    EXPECT_EQ(value("Shell Window Positions", "SavePosBrowserTool"), "0 0 0 0");
    EXPECT_EQ(value("AutoSave", "SaveZexes"), "OFF");
    // Read on load, never written.
    EXPECT_EQ(value("Shell", "HelpContext"), "<missing>");
    EXPECT_EQ(value("Shell", "Maintain"), "<missing>");
    EXPECT_EQ(value("Shell", "SSMMaintain"), "<missing>");
}

TEST_F(ShellSettings, ASecondInstanceReadsBackWhatTheFirstSaved)
{
    {
        CShellSettings settings;
        // Each setting gets a number of its own, counted up from 100 in table order: WinFormEdit
        // 100, WinFormRun 101, and so on. Two settings that share a key or a field by mistake
        // would then show, which equal values would hide.
        std::int16_t next = 100;
        for (const IntKey& k : intKeys())
            (settings.*k.set)(next++);
        settings.SetSaveZexes(1);
        settings.SetFontName(QStringLiteral("Courier New"));
        settings.SetLastApplication(QStringLiteral("SALES"));
        settings.SetMasterSuffix(QStringLiteral("FIX"));
        settings.SetRetrievalLimit(QStringLiteral("500"));
        // The é is two bytes in UTF-8, C3 A9, one character in the QString and the single byte E9
        // in the file.
        settings.SetTableFontName(QString::fromUtf8("Caf\xc3\xa9"));
        settings.SetTableFontColor(QStringLiteral("RED"));
    }
    EXPECT_EQ(value("AutoSave", "SaveZexes"), "ON");
    EXPECT_EQ(value("Table", "FontName"), "Caf\xe9") << "kept in the Windows character set";

    // Made only after the first instance has ended and saved, so it loads the finished file.
    CShellSettings again;
    // Must start at the same number and walk the same table as the setting loop, or each
    // comparison is off.
    std::int16_t next = 100;
    for (const IntKey& k : intKeys()) {
        SCOPED_TRACE(std::string(k.section) + "/" + k.key);
        EXPECT_EQ((again.*k.get)(), next);
        // The file is checked as well as the getter: a key wrong in both loading and saving would
        // still read back correctly.
        EXPECT_EQ(value(k.section, k.key), std::to_string(next));
        ++next;
    }
    EXPECT_EQ(again.GetSaveZexes(), 1);
    EXPECT_EQ(again.GetFontName(), QStringLiteral("Courier New"));
    QString text;
    // This form fills the caller's string. The form without an argument, used further down,
    // returns it.
    again.GetLastApplication(text);
    EXPECT_EQ(text, QStringLiteral("SALES"));
    EXPECT_EQ(again.GetMasterSuffix(), QStringLiteral("FIX"));
    EXPECT_EQ(again.GetRetrievalLimit(), QStringLiteral("500"));
    EXPECT_EQ(again.GetTableFontName(), QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(again.GetTableFontColor(), QStringLiteral("RED"));
}

TEST_F(ShellSettings, BadOrMissingValuesGiveTheDefaultsOrWhatTheTextStartsWith)
{
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* text;  // null: key left out
        Getter get;
        std::int16_t expected;
    };
    // Numbers are read as far as the text goes: "12pt" gives 12, while "abc" and empty text give 0
    // and not the default, which is kept for a missing key. Values are then cut to 16 bits, so
    // 70000 becomes 70000 - 65536 = 4464. SaveZexes takes 1, "yes" and "On" as on, and the other
    // texts tried here as off.
    const std::vector<Case> cases = {
        {"missing key: default", "Shell", "Hmenu", nullptr, &CShellSettings::GetHmenu, 1},
        {"not a number: 0", "Shell", "Hmenu", "abc", &CShellSettings::GetHmenu, 0},
        {"empty: 0", "Shell", "Iconic", "", &CShellSettings::GetIconic, 0},
        {"leading number", "Shell", "FontSize", "12pt", &CShellSettings::GetFontSize, 12},
        {"negative", "Shell", "Experience", "-5", &CShellSettings::GetExperience, -5},
        {"beyond 16 bits wraps", "HSTable", "FrmViaPrt", "70000", &CShellSettings::GetFrmViaPrt, 4464},
        {"SaveZexes yes", "AutoSave", "SaveZexes", "yes", &CShellSettings::GetSaveZexes, 1},
        {"SaveZexes On", "AutoSave", "SaveZexes", "On", &CShellSettings::GetSaveZexes, 1},
        {"SaveZexes 1", "AutoSave", "SaveZexes", "1", &CShellSettings::GetSaveZexes, 1},
        {"SaveZexes TRUE", "AutoSave", "SaveZexes", "TRUE", &CShellSettings::GetSaveZexes, 0},
        {"SaveZexes Y", "AutoSave", "SaveZexes", "Y", &CShellSettings::GetSaveZexes, 0},
        {"SaveZexes 2", "AutoSave", "SaveZexes", "2", &CShellSettings::GetSaveZexes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the key of the case before would still be in the file, and a case that
        // leaves its key out would not test a missing key.
        QFile::remove(iniPath());
        if (c.text != nullptr) {
            ASSERT_TRUE(win::writeProfileString("ZAVIZE.INI", c.section, c.key, c.text));
        }
        // The false makes a reader, which does not write its values back when it ends.
        CShellSettings settings("ZAVIZE.INI", false);
        EXPECT_EQ((settings.*c.get)(), c.expected);
    }
}

TEST_F(ShellSettings, TheViewerShowsProceduresWhenBothKindsAreOff)
{
    // With both kinds off the viewer would have nothing to list, so loading turns the first one on
    // and leaves the second off.
    writeFile("[Shell]\nAppViewZolexec=0\nAppViewMaster=0\n");
    {
        CShellSettings settings;
        EXPECT_EQ(settings.GetAppViewZolexec(), 1);
        EXPECT_EQ(settings.GetAppViewMaster(), 0);
    }
    // The corrected value is saved when the instance ends, so the file no longer has both at 0.
    EXPECT_EQ(value("Shell", "AppViewZolexec"), "1");
}

TEST_F(ShellSettings, StringsAreCutAndTheFontKeysDefaultToWhatIsHeld)
{
    // One string longer than the limit, and one key present without a value. The other keys are
    // left out, so their defaults show beside these two.
    writeFile("[Shell]\nLastApplication=" + QByteArray(300, 'A') + "\nFontSize=\n");
    CShellSettings settings("ZAVIZE.INI", false);
    // 300 characters go in and the first 259 are kept.
    EXPECT_EQ(settings.GetLastApplication().size(), 259);
    EXPECT_EQ(settings.GetFontSize(), 0) << "present but empty reads as 0";
    // FontAttrib is missing from the file and so gets its default of 2, while the empty FontSize
    // above gives 0 and not 14.
    EXPECT_EQ(settings.GetFontAttrib(), 2);
    EXPECT_EQ(settings.GetFontName(), zolva::engineif::GETRESSTRING2(20533));
    EXPECT_EQ(settings.GetMasterSuffix(), QStringLiteral("ZOL"));
}

TEST_F(ShellSettings, KeysThatAreNeverWrittenStayAsTyped)
{
    writeFile("[Shell]\nHelpContext=1\nMaintain=1\nSSMMaintain=1\n");
    // The second round is the real test: had the first instance written its zeros when it ended,
    // the three getters would now give 0.
    for (int round = 0; round < 2; ++round) {
        CShellSettings settings;
        EXPECT_EQ(settings.GetHelpContext(), 1);
        EXPECT_EQ(settings.GetMaintain(), 1);
        EXPECT_EQ(settings.GetSSMMaintain(), 1);
        // The setters change only what the instance holds; saving passes these three keys by.
        settings.SetHelpContext(0);
        settings.SetMaintain(0);
        settings.SetSSMMaintain(0);
    }
    EXPECT_EQ(value("Shell", "HelpContext"), "1");
    EXPECT_EQ(value("Shell", "Maintain"), "1");
    EXPECT_EQ(value("Shell", "SSMMaintain"), "1");
}

TEST_F(ShellSettings, SavingKeepsOtherSectionsAndOverwritesHandChanges)
{
    // The note and the foreign section stand first, so the last check can see that saving neither
    // drops nor reorders them.
    writeFile("; the user's notes\n[zvved]\nTabs=4\n[Shell]\nHmenu=0\n");
    {
        CShellSettings settings;
        // Save writes what the instance loaded, not what the file says now: Hmenu was read as 0,
        // so the 1 put in here is overwritten.
        win::writeProfileString("ZAVIZE.INI", "Shell", "Hmenu", "1");  // by hand while the shell runs
        // Save returns 1 when it has written and 0 in an instance that does not write back.
        EXPECT_EQ(settings.Save(), 1);
    }
    EXPECT_EQ(value("Shell", "Hmenu"), "0");
    EXPECT_EQ(value("zvved", "Tabs"), "4");
    EXPECT_TRUE(fileText().startsWith("; the user's notes\n[zvved]\n"));
}

TEST_F(ShellSettings, AReadingSecondInstanceLeavesTheFileAlone)
{
    {
        CShellSettings shellWide;
        shellWide.SetEmrOn(1);
        // Puts EmrOn=1 in the file before the reader is made, since the reader loads from the file
        // and not from the other instance.
        shellWide.Save();
        const QByteArray before = fileText();
        {
            CShellSettings reader;  // made while the shell-wide one lives
            // Nothing was passed to make it a reader. It is one because an instance that writes
            // the same file is still alive.
            EXPECT_FALSE(reader.WritesBack());
            EXPECT_EQ(reader.GetEmrOn(), 1);
            reader.SetEmrOn(0);
            reader.SetHmenu(0);
            // The changed values stay in the reader. Neither this call nor its destructor a line
            // later touches the file.
            EXPECT_EQ(reader.Save(), 0);
        }
        EXPECT_EQ(fileText(), before);
        // Set after the reader has gone, so Browser=1 in the file proves that the first instance
        // still saves at its end.
        shellWide.SetBrowser(1);
    }
    // The shell-wide instance's final save is not undone by the reader.
    EXPECT_EQ(value("Shell", "EmrOn"), "1");
    EXPECT_EQ(value("Shell", "Hmenu"), "1");
    EXPECT_EQ(value("Shell", "Browser"), "1");

    // A reader by choice writes nothing either, even alone.
    const QByteArray before = fileText();
    {
        // Here no other instance lives: the false alone decides.
        CShellSettings reader("ZAVIZE.INI", false);
        reader.SetBrowser(0);
    }
    EXPECT_EQ(fileText(), before);
    // Once no instance lives, a new one writes again.
    CShellSettings next;
    EXPECT_TRUE(next.WritesBack());
}

TEST_F(ShellSettings, AReaderNeverKeepsALaterShellWideInstanceFromSaving)
{
    struct Case {
        const char* name;
        bool readerByChoice;  // else a reader because a writer lived when it was made
    };
    const std::vector<Case> cases = {
        {"a reader made before the shell-wide instance", true},
        {"a reader that outlives the writer it was made beside", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(iniPath());
        // Declared outside the blocks below, so the reader is alive while the shell-wide instance
        // is made, used and destroyed.
        std::unique_ptr<CShellSettings> reader;
        if (c.readerByChoice) {
            reader = std::make_unique<CShellSettings>("ZAVIZE.INI", false);
        } else {
            // This writer ends with the else block while the reader made beside it lives on. The
            // reader does not take over the writer's role.
            CShellSettings first;
            reader = std::make_unique<CShellSettings>();
            ASSERT_FALSE(reader->WritesBack());
        }
        {
            CShellSettings shellWide;
            // Only living writers count. If readers did too, this instance would not save and the
            // shell's settings would be lost.
            EXPECT_TRUE(shellWide.WritesBack());
            shellWide.SetEmrOn(1);
        }
        EXPECT_EQ(value("Shell", "EmrOn"), "1");
        // Ends the reader now, so that its destructor runs before the last check. It still holds
        // EmrOn as 0, so a write would show.
        reader.reset();
        EXPECT_EQ(value("Shell", "EmrOn"), "1") << "the reader wrote nothing";
    }
}

// The instance notes its file when it is made. If it looked the path up again at its end, it would
// sign off for the file in the other directory, the first file would seem to have a writer for
// good, and the last instance here would be only a reader.
TEST_F(ShellSettings, AWriterCountsForTheFileItWasMadeOn)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    {
        CShellSettings first;
        ASSERT_TRUE(first.WritesBack());
        // The Windows directory moves while the instance lives.
        win::setEnvironmentVariable("ZOLVA_WINDIR", elsewhere.path().toStdString());
    }
    // The writer ended while the variable pointed elsewhere. Going back makes the next instance
    // use the first file again.
    win::setEnvironmentVariable("ZOLVA_WINDIR", windows.path().toStdString());
    CShellSettings next;
    EXPECT_TRUE(next.WritesBack());
}

TEST_F(ShellSettings, PositionTextsFillTheLeadingFields)
{
    struct Case {
        const char* text;
        bool saved;
        QRect rect;
    };
    // Up to four numbers fill x, y, width and height in turn, the rest stay 0 and a fifth is
    // ignored. Blanks and tabs separate them, a comma does not: "10,20,30,40" stops after 10 and
    // gives 10, 0, 0, 0. Four zeros mean that no position is saved, which is also how an empty or
    // unreadable text ends up.
    const std::vector<Case> cases = {
        {"10 20 300 200", true, QRect(10, 20, 300, 200)},
        {"  -4   8\t640 480 99", true, QRect(-4, 8, 640, 480)},
        {"10 20", true, QRect(10, 20, 0, 0)},
        {"10,20,30,40", true, QRect(10, 0, 0, 0)},
        {"0 0 0 0", false, {}},
        {"", false, {}},
        {"junk", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(QByteArray("[Shell Window Positions]\nSaveCommentTool=") + c.text + "\n");
        CShellSettings settings("ZAVIZE.INI", false);
        // Values that no case expects, so the check below can tell a rectangle left alone from one
        // that was filled.
        QRect rect(1, 2, 3, 4);
        EXPECT_EQ(settings.GetCommentToolPos(rect) != 0, c.saved);
        EXPECT_EQ(rect, c.saved ? c.rect : QRect(1, 2, 3, 4));
    }
}

TEST_F(ShellSettings, WindowPositionsAreRecordedAndGivenByTheSwitches)
{
    ensureApp();
    QWidget window;
    // The window is never shown with show(). Its position and size can be set and read all the
    // same.
    window.move(30, 40);
    window.resize(320, 240);

    CShellSettings settings;
    settings.SaveMainWindowPos(&window);
    QRect rect;
    ASSERT_NE(settings.GetMainWindowPos(rect), 0);
    EXPECT_EQ(rect, QRect(30, 40, 320, 240));

    // This switch governs only the giving of positions: the getter returns 0 and leaves the
    // caller's rectangle as it was, while the recorded place is kept for later.
    settings.SetUseSavedPositions(0);
    QRect untouched(1, 1, 1, 1);
    EXPECT_EQ(settings.GetMainWindowPos(untouched), 0);
    EXPECT_EQ(untouched, QRect(1, 1, 1, 1));
    settings.SetUseSavedPositions(1);

    // This switch governs only the recording: the window moves to 50, 60, but the place held stays
    // at 30, 40.
    settings.SetSaveWindowPositions(0);
    window.move(50, 60);
    settings.SaveMainWindowPos(&window);
    settings.GetMainWindowPos(rect);
    EXPECT_EQ(rect.topLeft(), QPoint(30, 40));
    settings.SetSaveWindowPositions(1);

    // A maximized or minimized window does not have the place the user would want back, so the
    // calls below leave the last normal one in force.
    window.setWindowState(Qt::WindowMaximized);
    settings.SaveMainWindowPos(&window);
    window.setWindowState(Qt::WindowMinimized);
    settings.SaveMainWindowPos(&window);
    settings.GetMainWindowPos(rect);
    EXPECT_EQ(rect, QRect(30, 40, 320, 240));

    settings.SaveAppViewerPos(&window);  // a minimized window is not recorded
    // Nothing was ever recorded for this window, so the result is 0, where the main window still
    // has its earlier place.
    EXPECT_EQ(settings.GetAppViewerPos(rect), 0);
    settings.Save();
    // The four numbers are x, y, width and height, separated by blanks, as the position texts are
    // read.
    EXPECT_EQ(value("Shell Window Positions", "SavePosMainWindow"), "30 40 320 240");
    EXPECT_EQ(value("Shell Window Positions", "SavePosAppViewer"), "0 0 0 0");
}

// A frame that keeps its place as the Comment View does.
class CommentFrame : public CSavedPosMDIChild {
public:
    explicit CommentFrame(CShellSettings& settings) : settings_(settings) {}
    // The base class calls this when the frame is moved or sized. The frame only says under which
    // key its place is kept.
    void SavePlacement() override { settings_.SaveCommentToolPos(this); }
    // Create asks this for the place to open at. A result of 0 means there is none, and then the
    // caller's rectangle is used.
    int RestorePlacement(QRect& rect) override { return settings_.GetCommentToolPos(rect); }

private:
    CShellSettings& settings_;
};

class SavedPosChild : public ShellSettings {
protected:
    void SetUp() override
    {
        // First, so that the Windows directory is the test's own before any settings are made. The
        // widgets need the application, so ensureApp comes before them.
        ShellSettings::SetUp();
        ensureApp();
        frame = std::make_unique<QMainWindow>();
        // The area belongs to the frame and goes with it, so a plain pointer is enough.
        area = new QMdiArea(frame.get());
        frame->setCentralWidget(area);
        frame->resize(800, 600);
        frame->show();
        // The area gets its real size when the window is shown, so the children are placed only
        // after that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override
    {
        // The frame takes the area and its children with it while the test's Windows directory is
        // still in force. The base then restores the variable.
        frame.reset();
        ShellSettings::TearDown();
    }
    std::unique_ptr<QMainWindow> frame;
    QMdiArea* area = nullptr;
};

TEST_F(SavedPosChild, OpensAtTheSavedPlaceAndRecordsMovesAndSizes)
{
    writeFile("[Shell Window Positions]\nSaveCommentTool=15 25 300 200\n");
    CShellSettings settings;
    auto* child = new CommentFrame(settings);
    // The rectangle asked for is 0, 0, 100, 100. The saved 15, 25, 300, 200 wins over it.
    ASSERT_TRUE(child->Create(QStringLiteral("Comment"), QRect(0, 0, 100, 100), area));
    EXPECT_EQ(child->geometry(), QRect(15, 25, 300, 200));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Comment"));

    // No save is called here: the moves and sizes themselves bring the frame to record its place.
    child->move(40, 50);
    child->resize(260, 180);
    QRect rect;
    ASSERT_NE(settings.GetCommentToolPos(rect), 0);
    EXPECT_EQ(rect, QRect(40, 50, 260, 180));

    // Maximized, the frame's moves and sizes are not recorded.
    child->showMaximized();
    // Lets the pending state and size events arrive, so that a wrongly recorded size would be seen
    // by the check.
    QCoreApplication::processEvents();
    settings.GetCommentToolPos(rect);
    EXPECT_EQ(rect, QRect(40, 50, 260, 180));
    child->showNormal();
    QCoreApplication::processEvents();

    // A plain QMdiSubWindow base records nothing and opens where asked.
    auto* plain = new CSavedPosMDIChild;
    ASSERT_TRUE(plain->Create(QStringLiteral("Plain"), QRect(5, 6, 200, 150), area));
    EXPECT_EQ(plain->geometry(), QRect(5, 6, 200, 150));
    // Without an area to open in, Create fails and returns false.
    EXPECT_FALSE(CSavedPosMDIChild().Create(QStringLiteral("none"), {}, nullptr));
}

TEST_F(SavedPosChild, OpensWhereTheCallerSaysWhenSavedPlacesAreNotUsed)
{
    // A place is saved and valid, but the switch is off, so the getter behind RestorePlacement
    // returns 0 and the caller's rectangle stands.
    writeFile("[Shell Window Positions]\nUseSavedPositions=0\nSaveCommentTool=15 25 300 200\n");
    CShellSettings settings;
    auto* child = new CommentFrame(settings);
    ASSERT_TRUE(child->Create(QStringLiteral("Comment"), QRect(70, 80, 240, 160), area));
    EXPECT_EQ(child->geometry(), QRect(70, 80, 240, 160));
}

}  // namespace
