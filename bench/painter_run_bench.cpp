// The painter's Run benchmark: a request over the benchmark's records opened in a report painter
// and run through the workbench's engine program, timed from the Run command to the report shown
// in a report window, against the engine program running the same procedure from the command
// line. Each side runs several times; the shortest times are compared.
// Usage: painter_run_bench <folder with BENCH.MAS and BENCH.FTM> [runs]
#include "painter/painter_window.h"
#include "platform/engineif/engine_process.h"
#include "platform/engineif/report_window.h"
#include "platform/ui/message_box.h"
#include "shell/shell_object.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using zolva::engineif::EngineProcess;
using zolva::engineif::ReportWindow;

// The painter's opener: nothing to save, no questions.
class BenchHost : public zolva::shell::CToolDocument {
public:
    // Lets the painter close at once; together with the fixed IDNO of Confirm, nothing in this
    // host waits for a user.
    bool ToolClosing(zolva::shell::CShellObject*) override { return true; }
    void ToolClosed(zolva::shell::CShellObject*) override {}
    int Confirm(std::int16_t, QWidget*, zolva::shell::CShellObject*, unsigned) override { return zolva::ui::IDNO; }
    QString GetPath() const override { return {}; }
};

struct Request {
    const char* name;
    QStringList lines;
};

// An empty list gives 0.0, because min_element would then return the end, which must not be
// dereferenced. main skips requests without times before it divides by this result.
double shortest(const std::vector<double>& times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

// The engine program alone: the procedure run from the command line, its report on a file.
bool runAlone(const QString& zavize, const QString& folder, const QStringList& lines, double& seconds)
{
    // Written into the folder that is also the engine's working folder, so the bare name passed to
    // the program finds it.
    const QString procedure = QDir(folder).filePath(QStringLiteral("PAINTRUN.ZEX"));
    QFile file(procedure);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write((lines.join(u'\n') + u'\n').toLatin1());
    file.close();
    QProcess engine;
    engine.setWorkingDirectory(folder);
    // The report goes straight to a file, so the time holds no reading of a pipe by this process.
    // Each run replaces the file, and the size test at the end therefore sees this run's report.
    engine.setStandardOutputFile(QDir(folder).filePath(QStringLiteral("alone.txt")));
    QElapsedTimer timer;
    timer.start();
    engine.start(zavize, {QStringLiteral("PAINTRUN.ZEX")});
    // The limit is ten minutes. On a timeout or a non-zero exit code the caller's seconds is left
    // unchanged.
    if (!engine.waitForFinished(600000) || engine.exitCode() != 0)
        return false;
    // Read before the clean-up, so that deleting the procedure does not count.
    seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    QFile::remove(procedure);
    return QFileInfo(QDir(folder).filePath(QStringLiteral("alone.txt"))).size() > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: painter_run_bench <folder with BENCH.MAS and BENCH.FTM> [runs]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // The engine program is expected in the same folder as this benchmark, and both sides of the
    // comparison use it.
    const QString zavize = QCoreApplication::applicationDirPath() + QStringLiteral("/zavize");
    // Set before any engine is started, since a child process takes over the environment as it
    // stands at its start.
    qputenv("ZOLPATH", folder.toLocal8Bit());
    QDir::setCurrent(folder);

    EngineProcess engine;
    engine.setProgram(zavize);
    engine.setShellArguments({});
    // done and report are how the engine's signals reach the loops below: the slots write them
    // while qWaitFor runs the event loop, and the conditions read them.
    int done = 0;
    QString report;
    QObject::connect(&engine, &EngineProcess::engineDone, [&](int) { ++done; });
    QObject::connect(&engine, &EngineProcess::reportReady, [&](const QString& path) { report = path; });
    // The first engineDone, awaited for up to 20 s after the search path is sent, marks the engine
    // as ready.
    if (!engine.start() || !engine.setSearchPath(folder) || !QTest::qWaitFor([&] { return done == 1; }, 20000)) {
        std::fprintf(stderr, "painter_run_bench: the engine program did not start: %s\n",
                     qPrintable(engine.lastError()));
        return 1;
    }
    (void)QTest::qWaitFor([&] { return !engine.busy(); }, 20000);

    const Request requests[] = {
        {"SUM BY REGION BY CITY",
         {QStringLiteral("TABLE FILE BENCH"), QStringLiteral("SUM UNITS AMOUNT"), QStringLiteral("BY REGION"),
          QStringLiteral("BY CITY"), QStringLiteral("END")}},
        {"SUM BY PRODUCT ACROSS QUARTER",
         {QStringLiteral("TABLE FILE BENCH"), QStringLiteral("SUM UNITS"), QStringLiteral("BY PRODUCT"),
          QStringLiteral("ACROSS QUARTER"), QStringLiteral("END")}},
    };
    int failures = 0;
    for (const Request& request : requests) {
        // Declared before the painter so that it outlives it; lines is a copy for the same reason,
        // and because the painter takes a pointer it may write through.
        BenchHost host;
        QStringList lines = request.lines;
        zolva::painter::CQueryWnd painter(&lines, &host, nullptr, QStringLiteral("PAINTRUN"), QString(), nullptr);
        if (!painter.Open()) {
            std::fprintf(stderr, "painter_run_bench: the painter did not open %s\n", request.name);
            return 1;
        }
        std::vector<double> painted, alone;
        for (int i = 0; i < runs; ++i) {
            // Must be emptied before Run, or the last round's path would end the wait at once.
            report.clear();
            // done keeps counting over all rounds and requests, so only a rise above this value
            // belongs to the present run.
            const int before = done;
            QElapsedTimer timer;
            timer.start();
            painter.Run(false);
            // The painter is not handed the engine here; the loop relies on the report arriving
            // through its signals. If done goes from 4 to 5 while report is still empty, the run
            // ended without a report, and the wait stops there instead of lasting ten minutes.
            if (!QTest::qWaitFor([&] { return !report.isEmpty() || done > before; }, 600000) || report.isEmpty()) {
                std::fprintf(stderr, "painter_run_bench: no report for %s\n", request.name);
                // Gives up on this request only. Times from its earlier rounds are still printed,
                // but the exit status becomes 1.
                ++failures;
                break;
            }
            // An intermediate reading: the timer runs on until the window is shown.
            const double ready = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            if (std::getenv("PAINTER_RUN_BENCH_DETAIL") != nullptr)
                std::fprintf(stderr, "  report ready after %.3f s\n", ready);
            ReportWindow window;
            if (!window.openFile(report, ReportWindow::isEngineReportFile(report))) {
                std::fprintf(stderr, "painter_run_bench: the report could not be read: %s\n",
                             qPrintable(window.error()));
                ++failures;
                break;
            }
            window.show();
            // show alone only queues the drawing; handling the events here brings it into the
            // time.
            QCoreApplication::processEvents();
            painted.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            (void)QTest::qWaitFor([&] { return !engine.busy(); }, 20000);

            // The wait above gives the workbench's engine time to become idle, so the two engine
            // programs do not compete for the machine.
            double seconds = 0;
            // The procedure the painter ran, run by the engine program from the command line.
            QFile ran(painter.lastRunFile());
            // Reads back what the painter really ran, which need not match request.lines, so both
            // sides do the same work. A file that cannot be opened gives an empty list and counts
            // as a failure.
            const QStringList ranLines = ran.open(QIODevice::ReadOnly)
                                             ? QString::fromLatin1(ran.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                             : QStringList();
            if (ranLines.isEmpty() || !runAlone(zavize, folder, ranLines, seconds)) {
                std::fprintf(stderr, "painter_run_bench: the engine program alone failed on %s\n", request.name);
                ++failures;
                break;
            }
            alone.push_back(seconds);
        }
        QFile::remove(QDir(folder).filePath(QStringLiteral("alone.txt")));
        // A failure in the first round leaves alone empty, and the ratio would then divide by 0.0.
        if (painted.empty() || alone.empty())
            continue;
        std::printf("%-32s painter Run to report shown %.3f s, zavize alone %.3f s: x%.2f\n", request.name,
                    shortest(painted), shortest(alone), shortest(painted) / shortest(alone));
    }
    engine.stop();
    return failures == 0 ? 0 : 1;
}
