// The start-up benchmark: the time from the start of a process to a usable
// workbench frame (shown, active, and a key handled), beside the same for a
// bare Qt main window. Each run is a process of its own with a fresh settings folder.
#include "shell/workbench/shell_app.h"
#include "shell/workbench/shell_frame.h"
#include "shell/workbench/workbench_tools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using zolva::workbench::CShellApp;
using zolva::workbench::RegisterWorkbenchTools;

namespace {

// Milliseconds on the monotonic clock, comparable between processes.
double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Waits until the window is shown and active, then has it handle a key.
bool usable(QWidget* window)
{
    if (!QTest::qWaitFor([window] { return window->isVisible() && window->isActiveWindow(); }, 10000))
        return false;
    QTest::keyClick(window, Qt::Key_Escape);
    return true;
}

int child(const std::string& kind, int argc, char** argv)
{
    if (kind == "bare") {
        QApplication app(argc, argv);
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"));
        window.resize(800, 600);
        window.show();
        return usable(&window) ? 0 : 1;
    }
    RegisterWorkbenchTools();
    CShellApp app(argc, argv);
    if (!app.InitInstance())
        return 1;
    const bool ok = usable(app.mainFrame());
    app.ExitInstance();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const int status = child(argv[2], argc, argv);
        // The moment the frame was usable, for the parent to subtract its start from.
        std::printf("%.3f\n", nowMs());
        return status;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("%-8s %10s %10s %10s   (ms from process start to a usable window, %d runs)\n", "window", "best",
                "median", "worst", runs);
    for (const char* kind : {"bare", "zolshell"}) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            // Every run starts from a settings folder of its own, empty, as on a first start.
            QTemporaryDir settings;
            if (!settings.isValid()) {
                std::fprintf(stderr, "startup_bench: no temporary settings folder\n");
                return 1;
            }
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZOLVA_WINDIR"), settings.path());
            QProcess process;
            process.setProcessEnvironment(environment);
            const double start = nowMs();
            process.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--child"), QString::fromLatin1(kind)});
            if (!process.waitForFinished(30000) || process.exitCode() != 0) {
                std::fprintf(stderr, "startup_bench: the %s run failed: %s\n", kind,
                             process.readAllStandardError().constData());
                return 1;
            }
            const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
            times.push_back(lines.last().toDouble() - start);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-8s %10.0f %10.0f %10.0f\n", kind, times.front(), times[times.size() / 2], times.back());
    }
    return 0;
}
