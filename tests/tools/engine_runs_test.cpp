// What the SET and USE tools write, run by the engine program: every setting at its default
// is taken without a message, and a file on the USE line itself is checked like any other.
#include "tools/set_table.h"
#include "tools/use_tool.h"

#include "tests/support/scratch_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

using namespace zolva::tools;

namespace {

struct EngineRun {
    int status = -1;
    QString out;
    QString err;
};

EngineRun runEngine(const zolva::test::ScratchDir& folder, const std::string& procedure, const QStringList& lines)
{
    folder.write(procedure + ".zex", lines.join(u'\n').toStdString() + "\n");
    QProcess engine;
    engine.setWorkingDirectory(QString::fromStdString(folder.str()));
    engine.start(QStringLiteral(ZOLVA_BINDIR "/zavize"), {QString::fromStdString(procedure)});
    EngineRun run;
    if (!engine.waitForFinished(30000))
        return run;
    run.status = engine.exitCode();
    run.out = QString::fromLocal8Bit(engine.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(engine.readAllStandardError());
    return run;
}

TEST(EngineRuns, EverySettingAtItsDefaultIsTaken)
{
    ASSERT_TRUE(std::filesystem::exists(ZOLVA_BINDIR "/zavize"));
    zolva::test::ScratchDir folder("set-defaults");
    const SetTable table;
    QStringList names;
    QMap<QString, QString> values;
    for (int n = 0; n < table.size(); ++n) {
        if (table.row(n).defaultValue.isEmpty())
            continue;
        names.append(table.row(n).name);
        values.insert(table.row(n).name, table.row(n).defaultValue);
    }
    const EngineRun run = runEngine(folder, "defaults", WriteSetLines(names, values, {}));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // A name the engine does not know is refused: the run above checked every name.
    const EngineRun unknown = runEngine(folder, "unknown", {QStringLiteral("SET NOSUCHNAME = 1")});
    EXPECT_NE(unknown.status, 0);
}

TEST(EngineRuns, AFileOnTheUseLineIsChecked)
{
    zolva::test::ScratchDir folder("use-line");
    struct Case {
        const char* name;
        QStringList lines;
    };
    const Case cases[] = {{"on the USE line", {"USE ADD NOSUCH.FTM", "END"}},
                          {"on a line of its own", {"USE ADD", "NOSUCH.FTM", "END"}}};
    for (const Case& c : cases) {
        // The tool reads the block as the engine does: NOSUCH.FTM is its first file.
        const UseReadResult read = ReadUseRequest(c.lines);
        ASSERT_TRUE(read.request) << c.name;
        ASSERT_EQ(read.request->entries.size(), 1u) << c.name;
        const EngineRun run = runEngine(folder, "use", c.lines);
        EXPECT_NE(run.status, 0) << c.name;
        EXPECT_TRUE(run.err.contains(QStringLiteral("USE FILE NOT FOUND"))) << c.name << ": " << run.err.toStdString();
    }
}

}  // namespace
