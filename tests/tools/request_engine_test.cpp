// What the JOIN and LET tools write, run by the engine program on the sample's SALES: the join's
// sums by supplier equal sqlite3's join of SALES and PRODUCTS (the engine joins to the fixed
// records of SUPPLY, the products' codes and suppliers), a cleared join is gone, and a LET request
// reports as its expansion does.
#include "tools/join_tool.h"
#include "tools/let_tool.h"

#include "tests/support/scratch_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace zolva::tools;

namespace {

struct EngineRun {
    // Stays -1 until the engine has finished, so a run that never started or took too long cannot
    // pass for exit code 0.
    int status = -1;
    QString out;
    QString err;
};

// Writes the lines to run.zex in the folder, starts the engine there with the argument "run", and
// waits for it to end. The data files have to be in the folder beforehand, since the folder is
// also the engine's working directory.
EngineRun runEngine(const zolva::test::ScratchDir& folder, const QStringList& lines)
{
    folder.write("run.zex", lines.join(u'\n').toStdString() + "\n");
    QProcess engine;
    engine.setWorkingDirectory(QString::fromStdString(folder.str()));
    engine.start(QStringLiteral(ZOLVA_BINDIR "/zavize"), {QStringLiteral("run")});
    EngineRun run;
    // waitForFinished is false both on a timeout and when the program could not be started; the
    // caller then gets the default status and empty texts.
    if (!engine.waitForFinished(60000))
        return run;
    run.status = engine.exitCode();
    run.out = QString::fromLocal8Bit(engine.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(engine.readAllStandardError());
    return run;
}

// copy_file throws when the target exists, so this is called once for each fresh folder, before
// the first run.
void copySample(const zolva::test::ScratchDir& folder)
{
    for (const char* name : {"SALES.MAS", "SALES.FTM", "PRODUCTS.MAS", "PRODUCTS.FTM"})
        std::filesystem::copy_file(std::filesystem::path(ZOLVA_EXAMPLES) / name, folder / name);
    for (const char* name : {"SUPPLY.MAS", "SUPPLY.FTM"})
        std::filesystem::copy_file(std::filesystem::path(ZOLVA_FIXTURES) / "join" / name, folder / name);
}

// sqlite3's sums of UNITS by SUPPLIER over SALES joined to PRODUCTS on the product code.
std::map<QString, long> sqliteSums(const zolva::test::ScratchDir& folder)
{
    // The table p exists before its import, so each CSV row goes in as data and none is taken for
    // column names. A SALES record stays whole in the one column of s and is cut by position:
    // substr counts from 1, so the product code is characters 22 to 24 and the units are
    // characters 41 to 45.
    const QString script = QStringLiteral(
        "CREATE TABLE p(code, name, category, price, cost, supplier, reorder);\n"
        ".import --csv PRODUCTS.FTM p\n"
        "CREATE TABLE s(line);\n"
        ".mode tabs\n"
        ".import SALES.FTM s\n"
        ".mode list\n"
        ".separator |\n"
        "SELECT p.supplier, SUM(CAST(trim(substr(s.line, 41, 5)) AS INTEGER)) FROM s JOIN p "
        "ON substr(s.line, 22, 3) = p.code GROUP BY p.supplier;\n");
    QProcess sqlite;
    sqlite.setWorkingDirectory(QString::fromStdString(folder.str()));
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral(":memory:")});
    sqlite.write(script.toUtf8());
    // End of input is what makes sqlite3 leave; without it the wait below would run to its limit.
    sqlite.closeWriteChannel();
    std::map<QString, long> sums;
    if (!sqlite.waitForFinished(30000))
        return sums;
    for (const QString& line : QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // The sum follows the last bar, so a bar inside a supplier's name does no harm: "ACME|120"
        // gives the key ACME and 120. Lines without a bar, or with nothing before it, are passed
        // over.
        const qsizetype bar = line.lastIndexOf(u'|');
        if (bar > 0)
            sums[line.left(bar)] = line.mid(bar + 1).toLong();
    }
    return sums;
}

TEST(RequestToolsInTheEngine, TheJoinsSumsEqualSqlitesJoinAndAClearedJoinIsGone)
{
    ASSERT_TRUE(std::filesystem::exists(ZOLVA_BINDIR "/zavize"));
    zolva::test::ScratchDir folder("join-run");
    copySample(folder);
    const QStringList report = {"TABLE FILE SALES", "SUM UNITS BY SUPPLIER", "END"};
    const QStringList joined = CollectJoinLines({QStringLiteral("JOIN PRODUCT IN SALES TO PROD_CODE IN SUPPLY AS J1")});
    // Pins the tool's own output first, so a failure in the run below is not the tool's wording.
    ASSERT_EQ(joined, QStringList{"JOIN PRODUCT IN SALES TO PROD_CODE IN SUPPLY AS J1"});
    const EngineRun run = runEngine(folder, joined + report);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const std::map<QString, long> expected = sqliteSums(folder);
    // An empty map, as from a missing sqlite3, would let the loop below pass without comparing
    // anything.
    ASSERT_GE(expected.size(), 2u);
    for (const auto& [supplier, sum] : expected) {
        bool found = false;
        for (const QString& line : run.out.split(u'\n')) {
            // simplified() folds the column blanks to single ones, so the sum is the last word.
            // The blank added to the name in the test below keeps a supplier from matching a
            // longer name that merely begins the same way.
            const QStringList words = line.simplified().split(u' ');
            // The supplier field holds 18 characters of the name.
            if (line.simplified().startsWith(supplier.left(18).trimmed() + u' ') &&
                words.back() == QString::number(sum))
                found = true;
        }
        EXPECT_TRUE(found) << supplier.toStdString() << " " << sum << " in:\n" << run.out.toStdString();
    }

    // After the tool's JOIN CLEAR of J1 the supplier is no field of SALES.
    const QStringList cleared = CollectJoinLines(
        {QStringLiteral("JOIN PRODUCT IN SALES TO PROD_CODE IN SUPPLY AS J1"), QStringLiteral("JOIN CLEAR J1")});
    // The same folder and report are used again, so only the JOIN lines differ from the run that
    // succeeded.
    const EngineRun after = runEngine(folder, cleared + report);
    EXPECT_NE(after.status, 0) << after.out.toStdString();
}

TEST(RequestToolsInTheEngine, ALetRequestReportsAsItsExpansionDoes)
{
    ASSERT_TRUE(std::filesystem::exists(ZOLVA_BINDIR "/zavize"));
    zolva::test::ScratchDir folder("let-run");
    copySample(folder);
    CLetList entries;
    entries.append(new CLetEntry(QStringLiteral("HOWMANY"), QStringLiteral("SUM UNITS AND RETURNS"), false));
    entries.append(new CLetEntry(QStringLiteral("GROUPING"), QStringLiteral("BY REGION\r\nBY CATEGORY"), false));
    // An entry of one line becomes a single LET line. The CR LF in GROUPING's text makes it a
    // block instead: LET on its own, the text over two lines with a semicolon after the last, then
    // END.
    const QStringList let = WriteLetLines(entries);
    EXPECT_EQ(let, (QStringList{"LET HOWMANY = SUM UNITS AND RETURNS", "LET", "GROUPING = BY REGION", "BY CATEGORY;",
                                "END"}));
    const EngineRun substituted =
        runEngine(folder, let + QStringList{"TABLE FILE SALES", "HOWMANY", "GROUPING", "END"});
    const EngineRun expanded =
        runEngine(folder, {"TABLE FILE SALES", "SUM UNITS AND RETURNS", "BY REGION", "BY CATEGORY", "END"});
    ASSERT_EQ(expanded.status, 0) << expanded.err.toStdString();
    EXPECT_EQ(substituted.status, 0) << substituted.err.toStdString();
    // Two empty outputs would be equal too, so the report must have some length before the
    // comparison means anything.
    EXPECT_GT(expanded.out.size(), 100);
    EXPECT_EQ(substituted.out, expanded.out);
}

}  // namespace
