// Generated procedures and the keyboard command lines that name a procedure
// file: names that would change the command are quoted or refused.
#include "shell_test_app.h"

#include "shell/generated_procedure.h"

#include "platform/win/directories.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace sh = zolva::shell;

// The tests compare command lines built from file paths with their exact expected text. A blank or
// comma in a path puts it in quotes, while a quote mark or line break in it gives no command at
// all. The last test writes a generated procedure over a symbolic link and reads back both files.
// The escape character held here begins the exec lines, but not the WYD or query lines.
const QString kEsc{QChar(27)};

TEST(GeneratedProcedureTest, ExecLinesByTheFilesExtension)
{
    struct Case {
        const char* path;
        bool remote;
        std::optional<QString> line;
    };
    // The extension picks the command whatever its case. Only the ZEX lines change with the remote
    // flag; a ZCM line is the same either way and carries the base name without folder or
    // extension.
    const Case cases[] = {
        {"/apps/SALES.ZEX", false, kEsc + "EX /apps/SALES.ZEX"},
        {"/apps/sales.zex", true, kEsc + "REMOTE EX /apps/sales.zex"},
        {"/apps/DAILY.ZCM", false, kEsc + "RUN DAILY"},
        {"/apps/daily.zcm", true, kEsc + "RUN daily"},
        {"/apps/LOGON.scr", false, kEsc + "SCRIPT /apps/LOGON.scr"},
        {"/my apps/SALES.ZEX", false, kEsc + "EX \"/my apps/SALES.ZEX\""},
        {"/apps/a,b.ZEX", false, kEsc + "EX \"/apps/a,b.ZEX\""},
        {"/apps/say\"hi\".ZEX", false, std::nullopt},
        {"/apps/two\nlines.ZEX", false, std::nullopt},
        {"/apps/odd name.ZCM", false, kEsc + "RUN \"odd name\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sh::execCommandLine(QString::fromUtf8(c.path), c.remote), c.line);
    }
}

TEST(GeneratedProcedureTest, WydLineQuotesOrRefusesLikeExec)
{
    EXPECT_EQ(sh::wydCommandLine(QStringLiteral("/a/B.ZEX")), QStringLiteral("WYD /a/B.ZEX"));
    EXPECT_EQ(sh::wydCommandLine(QStringLiteral("/a b/B.ZEX")), QStringLiteral("WYD \"/a b/B.ZEX\""));
    EXPECT_EQ(sh::wydCommandLine(QStringLiteral("/a\rb")), std::nullopt);
}

TEST(GeneratedProcedureTest, QueryWithADirectoryChangesToItQuoted)
{
    const sh::ProcedureLines plain = sh::queryProcedure(QStringLiteral("? SET"), {}, {});
    EXPECT_EQ(plain.lines, (QStringList{"ZOLSHELL OUTPUT SHOW", "? SET"}));
    const sh::ProcedureLines refused =
        sh::queryProcedure(QStringLiteral("? FILE X"), QStringLiteral("/a\"b"), QStringLiteral("A:"));
    // One unusable directory refuses the whole procedure, so the query cannot run without its
    // change of directory.
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.lines.isEmpty());
}

TEST(GeneratedProcedureTest, TheFileIsOemWithLineFeedsAndReplacesALinkInsteadOfFollowingIt)
{
    ShellTestPlace place;
    const QString victim = QDir(place.tempDir()).filePath(QStringLiteral("victim.txt"));
    {
        // The inner block closes the file, so its text is on disk before the link is made.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me\n");
    }
    const zolva::win::PathResult where = zolva::win::privatePath("zolshell.zex");
    ASSERT_TRUE(where) << where.error;
    // The link sits exactly where the procedure will be written. A writer that simply opened this
    // path would follow it and overwrite the victim file.
    ASSERT_EQ(::symlink(victim.toLocal8Bit().constData(), where.path.c_str()), 0);

    const sh::ProcedureFile written =
        sh::writeGeneratedProcedure("zolshell.zex", {QStringLiteral("-TYPE Grüße"), QString()});
    ASSERT_TRUE(written) << written.error.toStdString();
    QFile file(written.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // In the OEM code page ü is 81 and ß is E1 in hexadecimal. The literal is split because a hex
    // escape takes in every hex digit after it, including the "e". The empty second entry becomes
    // an empty line, hence two line feeds.
    EXPECT_EQ(file.readAll(), QByteArray("-TYPE Gr\x81\xe1"
                                         "e\n\n"));
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me\n"));
}

}  // namespace
