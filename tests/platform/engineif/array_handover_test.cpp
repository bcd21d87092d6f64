// CZOLVA::EXECUTEZEXFROMARRAY while a procedure of a real zavize waits for the workbench: the
// lines are handed to the paused procedure, which runs them in place and goes on.
#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"
#include "platform/win/directories.h"
#include "test_app.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace zolva;
using namespace zolva::engineif;
using zolva::engineif::testing::waitUntil;

TEST(ExecuteZexFromArray, WhileAProcedureWaitsTheLinesAreHandedToIt)
{
    QStringList boxes;
    const ui::MessageBoxHandler previous = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
        boxes << request.text;
        return ui::IDOK;
    });
    EngineProcess engine;
    engine.setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
    engine.setShellArguments({});
    QStringList written;
    QObject::connect(&engine, &EngineProcess::shellCommandLine, [&](const QString& line) {
        if (line.startsWith("OUTPUT WRITE "))
            written << line.mid(QStringLiteral("OUTPUT WRITE ").size());
    });
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(engine.runLines({"-TYPE before", "ZOLSHELL WORKBENCH REPORT EDIT", "-TYPE after"}, "WORK"));
    ASSERT_TRUE(waitUntil([&] { return engine.runToolFlag() == 1; }));
    CZOLVA().EXECUTEZEXFROMARRAY({"-TYPE handed é"}, QStringLiteral("SERVERS"));
    EXPECT_EQ(engine.runToolFlag(), 3);
    ASSERT_TRUE(waitUntil([&] { return !engine.busy(); }));
    EXPECT_EQ(engine.lastStatus(), 0);
    EXPECT_EQ(written, QStringList({"before", "handed é", "after"}));
    // The lines may hold a password: their run file is gone once they ran.
    const win::PathResult file = win::privatePath(kArrayRunFile);
    ASSERT_TRUE(file);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file.path)));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    ui::setMessageBoxHandler(previous);
}
