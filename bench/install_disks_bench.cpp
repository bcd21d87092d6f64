// The install disk set benchmark: a package of 200 MB of members staged onto 50 MB media beside
// zip's own split archive (`zip -6 -s 50m`) of the same files.
#include "deploy/install_disks.h"
#include "deploy/packager/package_copy.h"
#include "deploy/packager/package_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 200;
    const int medium = argc > 3 ? std::atoi(argv[3]) : 50;
    zolva::deploy::RegisterInstallStrings();
    // The application file, members, stage and split archive all live in this folder, which its
    // destructor removes on each return from main.
    QTemporaryDir place;
    const QDir dir(place.path());
    QFile application(dir.filePath(QStringLiteral("BENCH.QSN")));
    application.open(QIODevice::WriteOnly);
    application.write(
        "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"\"\nZOLDATA \"\"\n"
        "TASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nEND\n");
    // Closing flushes the text to disk before CPackage is given the same path.
    application.close();

    // The members: half text that compresses, half random bytes that do not.
    const QDir data(dir.filePath(QStringLiteral("data")));
    QDir().mkpath(data.path());
    QStringList paths;
    const int count = 10;
    // Widened before the multiplication, so that sizes of 2,048 MB and more do not overflow an
    // int. With 200 MB each member gets 20,971,520 bytes, exactly 20 blocks.
    const qint64 each = qint64(megabytes) * 1024 * 1024 / count;
    for (int f = 0; f < count; ++f) {
        const QString path = data.filePath(QStringLiteral("PART%1.DAT").arg(f));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        // Whole blocks are written, so a share that is not a full number of MiB is rounded up: 25
        // MB in all gives 2.5 MiB a member and 3 blocks written.
        for (qint64 written = 0; written < each; written += block.size()) {
            if (f % 2 == 0) {
                // The pattern has 32 characters and the step of 7 visits all of them before
                // repeating. The start shifts with the block: the first begins at index 0, the
                // second at 1048576 / 97 % 32 = 26.
                for (int i = 0; i < block.size(); ++i)
                    block[i] = "EAST WEST NORTHSOUTH0123456789 \n"[(i * 7 + written / 97) % 32];
            } else {
                // New random bytes for every block, so the compressor finds no earlier block to
                // refer back to.
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            }
            file.write(block);
        }
        paths << path;
    }
    zolva::deploy::CPackage package(dir.filePath(QStringLiteral("BENCH.QSN")));
    package.AddUserFiles(paths);

    double stageBest = 1e9;
    int disks = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString staging = dir.filePath(QStringLiteral("stage"));
        // The last round's stage is removed before the timer starts, so the deletion is not
        // counted.
        QDir(staging).removeRecursively();
        zolva::deploy::InstallRequest request;
        request.package = &package;
        request.applicationPath = dir.filePath(QStringLiteral("BENCH.QSN"));
        request.programFolder = QCoreApplication::applicationDirPath();
        request.stagingDir = staging;
        request.capacity = qint64(medium) * 1024 * 1024;
        QElapsedTimer timer;
        timer.start();
        const zolva::deploy::InstallResult result = zolva::deploy::WriteInstallSet(request, {});
        if (!result.ok) {
            std::printf("the set failed: %s\n", qPrintable(result.message));
            return 1;
        }
        stageBest = std::min(stageBest, seconds(timer));
        // The number comes from the last round; the package and capacity are the same in all of
        // them.
        disks = result.disks;
    }
    double zipBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const QString split = dir.filePath(QStringLiteral("split"));
        // zip updates an archive it finds in place, so each round starts with an empty folder,
        // again prepared outside the measured time.
        QDir(split).removeRecursively();
        QDir().mkpath(split);
        QProcess zip;
        zip.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        // The capacity in MB is passed on as the split size, 50m by default, so both sides fill
        // media of the same size. The time includes starting the process.
        zip.start(QStringLiteral("zip"), QStringList{"-6", "-q", "-j", "-s", QStringLiteral("%1m").arg(medium),
                                                     split + QStringLiteral("/set.zip")} +
                                             paths);
        // The -1 lifts the default limit of 30 seconds, which a large set could pass.
        zip.waitForFinished(-1);
        if (zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0) {
            std::printf("zip -s failed\n");
            return 1;
        }
        zipBest = std::min(zipBest, seconds(timer));
    }
    // The factor is staging time over zip time, so 2.00 means that staging took twice as long.
    std::printf("staging %d MB on %d MB media: %.3f s, %d disks; zip -6 -s %dm %.3f s (x%.2f)\n", megabytes, medium,
                stageBest, disks, medium, zipBest, zipBest > 0 ? stageBest / zipBest : 0.0);
    return 0;
}
