// The packager benchmark: the dependency scan of an application of 2,000 procedures (each calling
// the next and naming a data description) beside `grep -c` over the same files, and the zip of
// 200 MB of package members beside `zip -6` of the same files.
#include "deploy/packager/package_copy.h"
#include "deploy/packager/package_model.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

double seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Times an outside program from its start to its end, with no time limit. Exit code 1 is accepted
// because grep uses it for "no line matched". A crash or a higher code gives -1, which is below
// any real time, so it stays the minimum in the callers' loops and their ratio prints as 0.0.
double runTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() <= 1 ? seconds(timer) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int procedures = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int megabytes = argc > 3 ? std::atoi(argv[3]) : 200;
    QTemporaryDir place;
    const QDir dir(place.path());

    // The application: procedure i calls i + 1 and reports from SALES.
    QStringList names;
    // Only P0000.ZEX and SALES.MAS are named here. The other procedures can be reached only by
    // following the EX lines from one to the next.
    QByteArray qsn =
        "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"\"\nZOLDATA \"\"\n"
        "TASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nTASK \"P0000.ZEX\"\nDATA \"SALES.MAS\"\nEND\n";
    for (int i = 0; i < procedures; ++i) {
        const QString name = QStringLiteral("P%1.ZEX").arg(i, 4, 10, QLatin1Char('0'));
        names << name;
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        // The remainder closes the chain into a ring: with 2,000 procedures P0000 calls P0001 and
        // P1999 calls P0000 again, so the scan also meets a member it has already visited.
        file.write(QStringLiteral("-* procedure %1\nSET LINES = 60\nTABLE FILE SALES\nSUM UNITS BY REGION\nEND\n"
                                  "EX P%2\n")
                       .arg(i)
                       .arg((i + 1) % procedures, 4, 10, QLatin1Char('0'))
                       .toLatin1());
    }
    QFile master(dir.filePath(QStringLiteral("SALES.MAS")));
    master.open(QIODevice::WriteOnly);
    master.write("FILENAME=SALES, SUFFIX=FIX, $\n");
    // Closed by hand because the object lives until main ends, while the scan and grep need the
    // text on disk; the files made in the loops are closed by their destructors.
    master.close();
    QFile application(dir.filePath(QStringLiteral("BENCH.QSN")));
    application.open(QIODevice::WriteOnly);
    application.write(qsn);
    application.close();

    double scanBest = 1e9;
    int members = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // A new package each round, made inside the timed part, so that no round profits from
        // members found by an earlier one.
        zolva::deploy::CPackage package(dir.filePath(QStringLiteral("BENCH.QSN")));
        package.AddApplicationFiles();
        package.Rebuild(true);
        scanBest = std::min(scanBest, seconds(timer));
        members = package.members().count();
    }
    double grepBest = 1e9;
    // The names are relative and resolve because runTool sets the working folder.
    for (int round = 0; round < rounds; ++round)
        grepBest = std::min(grepBest, runTool(QStringLiteral("grep"), QStringList{"-c", "EX"} + names, dir.path()));
    std::printf("scan of %d procedures: %d members, %.3f s; grep -c over them %.3f s (x%.1f)\n", procedures, members,
                scanBest, grepBest, grepBest > 0 ? scanBest / grepBest : 0.0);

    // The members to zip: half text that compresses, half random bytes that do not.
    const QDir data(dir.filePath(QStringLiteral("data")));
    QDir().mkpath(data.path());
    std::vector<std::string> files;
    // The archive must come before the members. -j stores the files without their folders, and -q
    // keeps zip from printing each one.
    QStringList zipArguments{"-6", "-q", "-j", dir.filePath(QStringLiteral("zip6.zip"))};
    const int count = 10;
    // Sizes are rounded up to whole blocks of 1 MiB: 200 gives 20 blocks a file, but 205 gives
    // 20.5 and so 21 blocks, 210 MB in all.
    const qint64 each = qint64(megabytes) * 1024 * 1024 / count;
    for (int f = 0; f < count; ++f) {
        const QString path = data.filePath(QStringLiteral("PART%1.DAT").arg(f));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        for (qint64 written = 0; written < each; written += block.size()) {
            if (f % 2 == 0) {
                // The text has 32 characters and 7 shares no factor with 32, so each run of 32
                // bytes uses every character once and then repeats. written / 97 shifts the start
                // of each block: the second begins at 10810 % 32 = 26.
                for (int i = 0; i < block.size(); ++i)
                    block[i] = "EAST WEST NORTHSOUTH0123456789 \n"[(i * 7 + written / 97) % 32];
            } else {
                // fillRange counts 32-bit values, not bytes, hence the division by 4. The global
                // generator is not seeded here, so the bytes differ between runs, but both
                // archivers read the same files.
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            }
            file.write(block);
        }
        files.push_back(QFile::encodeName(path).toStdString());
        zipArguments << path;
    }
    double zipBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        zolva::zip::DzipRequest request;
        request.archive = QFile::encodeName(dir.filePath(QStringLiteral("dzip.zip"))).toStdString();
        request.files = files;
        QElapsedTimer timer;
        timer.start();
        // Any result other than 0 ends the whole benchmark, before zip is run.
        if (zolva::zip::DZIP(request) != 0) {
            std::printf("the archive failed\n");
            return 1;
        }
        zipBest = std::min(zipBest, seconds(timer));
    }
    double toolBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        // zip updates an archive that already exists, so the old one is removed to make every
        // round build it from nothing.
        QFile::remove(dir.filePath(QStringLiteral("zip6.zip")));
        toolBest = std::min(toolBest, runTool(QStringLiteral("zip"), zipArguments, dir.path()));
    }
    // The sizes are those of the last round's archives; they show whether a faster time was bought
    // with weaker compression.
    std::printf("zip of %d MB in %d files: %.3f s (%lld bytes); zip -6 %.3f s (%lld bytes) (x%.2f)\n", megabytes, count,
                zipBest, QFileInfo(dir.filePath(QStringLiteral("dzip.zip"))).size(), toolBest,
                QFileInfo(dir.filePath(QStringLiteral("zip6.zip"))).size(), toolBest > 0 ? zipBest / toolBest : 0.0);
    return 0;
}
