// The Application Manager benchmark: a folder of applications (2,000 unless told) listed at
// start-up, built as tabular rows and sorted by date, beside `ls -l` of the same folder; each
// time the best of its rounds (three unless told).
// Usage: manager_bench [rounds] [applications]
#include "appmgr/app_manager.h"
#include "appmgr/viewer_frames.h"

#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_object.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

using zolva::workbench::CShellFrame;

using zolva::appmgr::CAppManager;

using zolva::shell::CShellServices;

namespace {

// Runs the work the given number of times and keeps the shortest wall time in seconds. The 1e9 is
// only a start value that a real time replaces, so rounds must be at least 1, which main ensures.
double bestOf(int rounds, const std::function<void()>& run)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform while QApplication is constructed, so this has to come first; a
    // platform already set by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    const int applications = std::max(1, argc > 2 ? std::atoi(argv[2]) : 2000);
    QTemporaryDir root;
    // The closing slash matters: file names are appended to this string directly.
    const QString apps = root.filePath(QStringLiteral("apps")) + QLatin1Char('/');
    QDir(root.path()).mkpath(QStringLiteral("apps"));
    QDir(root.path()).mkpath(QStringLiteral("windows"));
    for (int i = 0; i < applications; ++i) {
        QFile file(apps + QStringLiteral("APP%1.QSN").arg(i, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(
            "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"\"\nZOLDATA \"\"\n"
            "TASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nEND\n");
        file.close();
        // Setting a file's time needs an open file. Reopening after the close means the contents
        // are already written and cannot renew the time, and ReadWrite does not truncate them.
        file.open(QIODevice::ReadWrite);
        // Scatters the dates so that they do not follow the names: file 1 is 7919 s old, file 2
        // 15838 s, file 13 only 2947 s (102947 % 100000).
        file.setFileTime(QDateTime::currentDateTime().addSecs(-((i * 7919) % 100000)),
                         QFileDevice::FileModificationTime);
    }
    QFile ini(QDir(root.filePath(QStringLiteral("windows"))).filePath(QStringLiteral("ZAVIZE.INI")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Shell]\nQSNPath=%1\nOpenLastApplication=0\n").arg(apps).toUtf8());
    ini.close();
    // Set before the services, the frame and the managers are constructed, with the INI file
    // already closed on disk.
    qputenv("ZOLVA_WINDIR", root.filePath(QStringLiteral("windows")).toLocal8Bit());
    // Answers every message box at once, so none waits for a user in the middle of a timing.
    zolva::ui::setMessageBoxHandler([](const zolva::ui::MessageBoxRequest&) { return zolva::ui::IDOK; });

    CShellServices services;
    CShellFrame frame(nullptr);
    frame.resize(1200, 800);
    frame.show();

    // The manager is destroyed as the lambda ends, before bestOf reads the clock, so each round
    // covers construction, the pending events and the teardown.
    const double startup = bestOf(rounds, [&] {
        auto manager = std::make_unique<CAppManager>(frame.mdiArea());
        QCoreApplication::processEvents();
    });
    CAppManager manager(frame.mdiArea());
    // Going back to ICONIC lets every round start from the same view; the figure is therefore for
    // both switches together.
    const double tabular = bestOf(rounds, [&] {
        manager.ExecuteCommand("VIEW", "TABULAR", {});
        manager.ExecuteCommand("VIEW", "ICONIC", {});
    });
    // The rounds above end in ICONIC, so the rows are brought back before the sort is timed.
    manager.ExecuteCommand("VIEW", "TABULAR", {});
    const double sort = bestOf(rounds, [&] { manager.SortByDate(); });
    // The time includes starting the process, and the output is discarded so that no terminal
    // slows it.
    const double ls = bestOf(rounds, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("ls"), {QStringLiteral("-l"), apps});
        process.waitForFinished();
    });
    std::printf("applications         %d (%d entries listed)\n", applications, manager.elements().GetSize());
    std::printf("start-up listing     %.3f s\n", startup);
    std::printf("tabular + iconic     %.3f s\n", tabular);
    std::printf("date sort            %.3f s\n", sort);
    std::printf("ls -l of the folder  %.3f s\n", ls);
    return 0;
}
