// What the FILEDEF tool writes, run by the engine program: every form of the line is taken.
#include "tools/filedef_tool.h"

#include "tests/support/scratch_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

using namespace zolva::tools;

namespace {

// Takes six FILEDEF lines through the tool's reader and writer, then gives the written lines to
// the engine program as a procedure in a scratch folder. It passes only when the engine exits with
// 0 and prints nothing on its error stream, so a form that the tool writes and the engine refuses
// fails here.
TEST(FiledefEngine, EveryLineTheToolWritesIsTaken)
{
    ASSERT_TRUE(std::filesystem::exists(ZOLVA_BINDIR "/zavize"));
    zolva::test::ScratchDir folder("filedef-lines");
    folder.write("my data/IN.DAT", "A\n");
    const FiledefRead read = ReadFiledefLines({
        "FILEDEF OUT DISK OUT.DAT RECFM F LRECL 80 APPEND",
        "FILEDEF VAR DISK VAR.DAT RECFM VB LRECL 200",
        "FILEDEF IN DISK \"my data/IN.DAT\"",
        "FI SHOW TERM LOWER",
        "FILEDEF P PRINTER",
        "FILEDEF OUT CLEAR",
    });
    ASSERT_FALSE(read.failedLine.has_value());
    const QStringList lines = WriteFiledefLines(read.entries);
    // The engine would take a shorter file just as quietly, so this count is what notices an entry
    // lost in writing.
    ASSERT_EQ(lines.size(), 6);
    folder.write("filedefs.zex", lines.join(u'\n').toStdString() + "\n");
    QProcess engine;
    engine.setWorkingDirectory(QString::fromStdString(folder.str()));
    engine.start(QStringLiteral(ZOLVA_BINDIR "/zavize"), {QStringLiteral("filedefs")});
    ASSERT_TRUE(engine.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(engine.readAllStandardError());
    EXPECT_EQ(engine.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

}  // namespace
