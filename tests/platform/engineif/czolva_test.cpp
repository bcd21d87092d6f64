// The engine-interface library's handle and helpers: the directory of
// generated procedures, the message texts, variable expansion, and requests
// with no engine to take them.
#include "tests/platform/engine/scoped_variable.h"
#include "platform/engineif/czolva.h"

#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"
#include "test_app.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

using namespace zolva;
using namespace zolva::engineif;

namespace {

using zolva::engine::testing::ScopedVariable;
using zolva::engineif::testing::RecordingApplication;

// Checks the library's helpers without a running engine: where generated procedures are put, which
// texts belong to which numbers, how variables are expanded, and what the handle does when nothing
// can take a request. Tests that depend on the environment set their variables through
// ScopedVariable, and those that replace the message-box handler or the registered shell objects
// put them back before their locals go. Those registrations are shared by the whole process, so a
// leftover would reach later tests.
TEST(CdosenvTest, GeneratedProceduresGoIntoThePrivateDirectoryUnderTemp)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const ScopedVariable variable("TEMP", temp.path().toStdString());
    CDOSENV env(nullptr);
    const QString path = env.PREPENDTEMPDIRPATH(QStringLiteral("zolshell.zex"));
    const QString directory = temp.filePath("zolva-" + QString::number(::geteuid()));
    EXPECT_EQ(path, QDir(directory).filePath("zolshell.zex"));
    EXPECT_TRUE(env.error().isEmpty());
    const QFileInfo info(directory);
    EXPECT_TRUE(info.isDir());
    // Neither the group nor others may read or write here, because the generated procedures belong
    // to one user only.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    // A name must be a single file name. Empty names, ".." and names with either kind of slash
    // give an empty path and set the error, so no procedure lands outside the private directory.
    for (const char* name : {"", "..", "sub/zolshell.zex", "..\\zolshell.zex"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(env.PREPENDTEMPDIRPATH(QString::fromUtf8(name)).isEmpty());
        EXPECT_FALSE(env.error().isEmpty());
    }
}

TEST(CdosenvTest, APrivateDirectoryThatIsALinkIsRefused)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const ScopedVariable variable("TEMP", temp.path().toStdString());
    // The link leads to a real directory of the same user, so a check that followed the link would
    // accept it. It is refused because the entry itself is a link.
    ASSERT_TRUE(QFile::link(temp.path(), temp.filePath("zolva-" + QString::number(::geteuid()))));
    CDOSENV env;
    EXPECT_TRUE(env.PREPENDTEMPDIRPATH(QStringLiteral("zolshell.zex")).isEmpty());
    EXPECT_FALSE(env.error().isEmpty());
}

TEST(ResStringTest, TextsByNumber)
{
    EXPECT_FALSE(GETRESSTRING(20712).isEmpty());
    // Both calls must return a reference to the same stored string, not to a fresh copy.
    EXPECT_EQ(&GETRESSTRING(20712), &GETRESSTRING(20712));
    EXPECT_EQ(GETRESSTRING2(20745), GETRESSTRING(20745));
    // An unknown number gives an empty text, not a failure.
    EXPECT_TRUE(GETRESSTRING(1).isEmpty());
    // The main frame's caption is the title and the view's name after " - ".
    EXPECT_TRUE(GETRESSTRING(20833).startsWith(" - "));
    EXPECT_TRUE(GETRESSTRING(20834).startsWith(" - "));
    EXPECT_FALSE(GETRESSTRING(20810).contains(" - "));
    // A file-dialog filter ends with its separator.
    EXPECT_TRUE(GETRESSTRING(20647).endsWith('|'));
    EXPECT_TRUE(GETRESSTRING(20648).endsWith('|'));
}

TEST(ScanEnvTest, ExpandsVariableReferences)
{
    const ScopedVariable home("ZOLTESTDIR", std::string("/srv/zolva"));
    // Made to be absent even if the surrounding environment defines it, so that the cases for an
    // unset variable hold.
    const ScopedVariable none("ZOLTESTNONE", std::nullopt);
    struct Case {
        const char* text;
        const char* expanded;
    };
    // A name between percent signs is replaced, by nothing if it is unset, and "%%" becomes one
    // percent sign. A percent sign without a partner stays as written. A text with no percent sign
    // at all is taken as a variable name itself, so "ZOLTESTDIR" gives its value and "ZOLTESTNONE"
    // gives nothing.
    const Case cases[] = {
        {"%ZOLTESTDIR%\\help.hlp", "/srv/zolva\\help.hlp"},
        {"a%ZOLTESTNONE%b", "ab"},
        {"100%% sure", "100% sure"},
        {"%ZOLTESTDIR%%ZOLTESTDIR%", "/srv/zolva/srv/zolva"},
        {"left %open", "left %open"},
        {"ZOLTESTDIR", "/srv/zolva"},
        {"ZOLTESTNONE", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CZOLVA().ZOLVASCANENV(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded));
    }
}

TEST(CzolvaTest, WithoutAnEngineRequestsAreRefusedWithABoxAndFlagsReadZero)
{
    // The rest relies on this: with an engine present, the requests would be sent and no box
    // shown.
    ASSERT_EQ(EngineProcess::instance(), nullptr);
    QStringList boxes;
    const ui::MessageBoxHandler previous = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
        boxes << request.text;
        return ui::IDOK;
    });
    CZOLVA zolva;
    zolva.EXECUTEZEX(QStringLiteral("/tmp/zolshell.zex"));
    zolva.EXECUTEZEXFROMARRAY({"-TYPE x"}, QStringLiteral("SERVERS"));
    zolva.KEYBOARDCOMMAND(QStringLiteral("PASS"));
    // One box for each request, in the order of the calls. This is an ASSERT because the lines
    // below index into the list.
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes[0].contains("EX /tmp/zolshell.zex"));
    EXPECT_TRUE(boxes[2].contains("PASS"));
    // The lines of an array are not shown: they may hold a password.
    EXPECT_FALSE(boxes[1].contains("-TYPE x"));
    zolva.BREAKKEY(nullptr);
    EXPECT_EQ(zolva.GETBUSYFLAG(), 0);
    EXPECT_EQ(zolva.GETRUNTOOLFLAG(), 0);
    // A non-null marker that is never dereferenced. It lets the null check below prove that the
    // call cleared the pointer.
    QObject* window = reinterpret_cast<QObject*>(&zolva);
    EXPECT_EQ(zolva.GETTOPBACKENDWINDOW(&window), 0);
    EXPECT_EQ(window, nullptr);
    // The handler refers to the local list of boxes, so it must not outlive this test.
    ui::setMessageBoxHandler(previous);
}

TEST(CzolvaTest, TheShellsApplicationAndWindowAreRegistered)
{
    RecordingApplication application;
    setShellApplication(&application);
    EXPECT_EQ(shellApplication(), &application);
    EXPECT_EQ(shellApplicationHooks(), &application);
    setShellApplication(nullptr);
    EXPECT_EQ(shellApplicationHooks(), nullptr);

    // An object without the hooks interface may still be registered: it is returned as the
    // application, while the hooks read as null.
    QObject plain;
    setShellApplication(&plain);
    EXPECT_EQ(shellApplication(), &plain);
    EXPECT_EQ(shellApplicationHooks(), nullptr);
    setShellApplication(nullptr);

    {
        QWidget frame;
        REGISTERSHELLWINDOW(&frame);
        EXPECT_EQ(registeredShellWindow(), &frame);
    }
    // A window that is gone is withdrawn with it.
    EXPECT_EQ(registeredShellWindow(), nullptr);
    EXPECT_EQ(GETANALYSEHWND(), nullptr);

    // The flag is set through a temporary handle and read after that handle is gone, so it is kept
    // outside the CZOLVA object.
    CZOLVA().SETSERVERFLAG(1);
    EXPECT_EQ(serverFlag(), 1);
}

}  // namespace
