// CZOLVA::CLEARJOINSANDDEFINES against a real zavize whose procedure waits for the workbench:
// the engine forgets the file's DEFINE FILE fields before the procedure goes on.
#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"
#include "test_app.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

using namespace zolva;
using namespace zolva::engineif;
using zolva::engineif::testing::waitUntil;

// Runs one request per case that defines GAIN on SALES, pauses for the workbench and then sums
// GAIN in a report. The clear is sent during the pause, so the request's final status shows
// whether the engine still knew the field: 0 when GAIN survived, 1 when it was forgotten. Each
// case starts its own engine, so no definition carries over from the case before.
TEST(ClearJoinsAndDefines, TakesEffectWhileAProcedureWaitsForTheShell)
{
    QStringList boxes;
    const ui::MessageBoxHandler previous = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
        boxes << request.text;
        return ui::IDOK;
    });
    struct Case {
        const char* name;
        std::optional<QString> clear;  // the name given, none for no call
        int status;                    // of the request that uses the field after the pause
    };
    const Case cases[] = {
        {"not cleared", std::nullopt, 0},
        {"cleared, the name's case not counted", QStringLiteral("sales"), 1},
        {"a name that is not one word is not sent", QStringLiteral("SALES X"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        engine.setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
        engine.setShellArguments({});
        QStringList reports;
        QObject::connect(&engine, &EngineProcess::shellCommandLine, [&](const QString& line) {
            if (line.startsWith("OUTPUT WRITE REPORT FILE "))
                reports << line.mid(QStringLiteral("OUTPUT WRITE REPORT FILE ").size());
        });
        ASSERT_TRUE(QFileInfo(engine.program()).isExecutable());
        ASSERT_TRUE(engine.start());
        ASSERT_TRUE(engine.setSearchPath(QStringLiteral(ZOLVA_EXAMPLES)));
        ASSERT_TRUE(
            engine.runLines({"DEFINE FILE SALES", "GAIN/I5 = UNITS - RETURNS;", "END", "ZOLSHELL WORKBENCH REPORT EDIT",
                             "TABLE FILE SALES", "SUM GAIN", "BY REGION", "END"},
                            QStringLiteral("WORK")));
        // A flag of 1 means the procedure has passed the DEFINE and is now waiting. Clearing any
        // earlier could come before there was a field to forget.
        ASSERT_TRUE(waitUntil([&] { return engine.runToolFlag() == 1; }));
        CZOLVA zolva;
        if (c.clear)
            zolva.CLEARJOINSANDDEFINES(*c.clear);
        // Setting the flag to 2 lets the paused procedure go on to its TABLE request, so the clear
        // has to be sent before this line.
        zolva.SETRUNTOOLFLAG(2);
        ASSERT_TRUE(waitUntil([&] { return !engine.busy(); }));
        EXPECT_EQ(engine.lastStatus(), c.status);
        for (const QString& report : reports)
            QFile::remove(report);
    }
    // The name that is not one word is dropped silently too: it raises no box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    ui::setMessageBoxHandler(previous);
}
