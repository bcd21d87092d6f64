// The layout canvas's benchmark: a request of 200 columns under 5 BY and 3 ACROSS levels opened
// in a canvas at Repetitions 2, each recalculation (the layout pass) and each paint of the whole
// canvas timed, against the engine program running the same request on the sample's SALES.
// Usage: canvas_bench <examples folder> [rounds]
#include "painter/column_items.h"
#include "painter/report_wnd.h"
#include "platform/ui/message_box.h"
#include "request/table_request.h"
#include "shell/field_list.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// An empty list gives 0, since there is no smallest element to dereference.
double shortest(const std::vector<double>& times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

double mean(const std::vector<double>& times)
{
    double sum = 0;
    for (double t : times)
        sum += t;
    return times.empty() ? 0.0 : sum / static_cast<double>(times.size());
}

// Sums under 5 BY and up to 3 ACROSS levels: 192 sums and 3 levels make 200 columns.
QStringList benchRequest(int sums = 192, int acrossLevels = 3)
{
    // The sums alternate between UNITS and REVENUE and are titled C1, C2 and so on, which keeps
    // the titles distinct although only two fields are used.
    QStringList lines{QStringLiteral("TABLE FILE SALES")};
    QString verbs = QStringLiteral("SUM ");
    for (int i = 0; i < sums; ++i) {
        if (i > 0)
            verbs += QStringLiteral(" AND ");
        verbs +=
            (i % 2 == 0 ? QStringLiteral("UNITS") : QStringLiteral("REVENUE")) + QStringLiteral(" AS 'C%1'").arg(i + 1);
        // Starts a new line after every six sums; the next line then begins with AND, which
        // carries the verb on. 192 sums fill 32 lines exactly, while 56 leave two sums for the
        // line added after the loop.
        if (i % 6 == 5) {
            lines << verbs;
            verbs.clear();
        }
    }
    if (!verbs.isEmpty())
        lines << verbs;
    lines << QStringLiteral("BY REGION") << QStringLiteral("BY CITY") << QStringLiteral("BY STORE_CODE")
          << QStringLiteral("BY PRODUCT") << QStringLiteral("BY SALE_DATE");
    const char* levels[] = {"ACROSS CATEGORY", "ACROSS RETURNS", "ACROSS UNIT_PRICE"};
    // The second bound keeps a larger acrossLevels from reading past the three entries of the
    // array.
    for (int i = 0; i < acrossLevels && i < 3; ++i)
        lines << QLatin1String(levels[i]);
    lines << QStringLiteral("END");
    return lines;
}

}  // namespace

// Times the canvas first, in this process, and then the engine as a child process. Returns 2 for
// missing arguments, and 1 when the request is not taken, there is no work folder or the engine
// runs no form.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: canvas_bench <examples folder> [rounds]\n");
        return 2;
    }
    // Has to precede the QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Made absolute because the engine later runs in another working directory and inherits
    // ZOLPATH from this process.
    const QString examples = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Text that is no number reads as 0 and is raised to 1, so the lists of times are never empty.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    qputenv("ZOLPATH", examples.toLocal8Bit());
    // Prints a message box's text and answers OK, so that no box waits for a click during the run.
    zolva::ui::setMessageBoxHandler([](const zolva::ui::MessageBoxRequest& box) {
        std::fprintf(stderr, "canvas_bench: message: %s\n", qPrintable(box.text));
        return zolva::ui::IDOK;
    });

    const QStringList lines = benchRequest();
    zolva::shell::CFileFieldList fields;
    // Keeps a pointer to the field list, which is declared first and so outlives it; the canvas
    // below relies on the request in the same way.
    zolva::request::CTableRequest request(lines, &fields);
    if (request.ParseTableRequest() != 1) {
        std::fprintf(stderr, "canvas_bench: the request was not taken\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    zolva::painter::CReportWnd canvas(&request);
    canvas.noStyle = true;
    canvas.BuildCanvasFromRequest();
    canvas.SetRepetitions(2);
    // Called before the clock is read, so its work counts in the time printed as open and first
    // layout.
    canvas.FlushRecalc();
    const double opened = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("columns %zu, repetitions %d, parts %zu, panels %d, canvas %dx%d\n", canvas.DefaultColumns().size(),
                canvas.GetRepetitions(), canvas.Parts().size(), canvas.PanelCount(), canvas.width(), canvas.height());

    // A paint is of what a painter window shows: the canvas's first 1600 pixels across.
    const QRect view(0, 0, std::min(canvas.width(), 1600), std::min(canvas.height(), 1200));
    std::vector<double> layouts, paints;
    // Allocated once, outside the timed part, so the paint times do not include it.
    QImage picture(view.size(), QImage::Format_RGB32);
    for (int i = 0; i < rounds; ++i) {
        timer.restart();
        canvas.Recalc();
        layouts.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        {
            // The inner block ends the painter before the clock is read, so finishing the paint is
            // timed as well.
            QPainter painter(&picture);
            canvas.render(&painter, QPoint(), QRegion(view));
        }
        paints.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }

    // The engine program on the same request; it takes at most 64 report columns and fewer
    // ACROSS values than SALES gives three levels, so it falls back to the largest form it runs.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "canvas_bench: no work folder\n");
        return 1;
    }
    const QString procedure = work.filePath(QStringLiteral("CANVAS.ZEX"));
    const QString zavize = QCoreApplication::applicationDirPath() + QStringLiteral("/zavize");
    // Writes the request over the procedure file, runs the engine on it and times the whole
    // process, its start included. Answers false, leaving seconds alone, when the file cannot be
    // opened, the run does not finish within 600,000 ms (ten minutes) or the exit code is not 0.
    const auto runEngine = [&](const QStringList& text, double& seconds) {
        QFile file(procedure);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write((text.join(u'\n') + u'\n').toLatin1());
        // Closed before the engine starts, so that the text is on file when it is read.
        file.close();
        QProcess run;
        run.setWorkingDirectory(work.path());
        run.setStandardOutputFile(work.filePath(QStringLiteral("report.txt")));
        QElapsedTimer clock;
        clock.start();
        run.start(zavize, {procedure});
        if (!run.waitForFinished(600000) || run.exitCode() != 0)
            return false;
        seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        return true;
    };
    // Ordered from the largest form down: the loop stops at the first one that runs, so a smaller
    // form placed earlier would hide a larger one.
    const struct {
        int sums, levels;
    } forms[] = {{192, 3}, {192, 1}, {56, 1}, {30, 1}, {8, 1}, {2, 1}};
    std::vector<double> engine;
    int ranSums = 0, ranLevels = 0;
    for (const auto& form : forms) {
        double seconds = 0;
        if (!runEngine(benchRequest(form.sums, form.levels), seconds))
            continue;
        ranSums = form.sums;
        ranLevels = form.levels;
        engine.push_back(seconds);
        // Up to four more runs, five timings at most: 10 rounds give five, 1 round gives just the
        // first. A repeat that fails is left out.
        for (int i = 1; i < std::min(rounds, 5); ++i)
            if (runEngine(benchRequest(form.sums, form.levels), seconds))
                engine.push_back(seconds);
        break;
    }
    if (engine.empty()) {
        std::fprintf(stderr, "canvas_bench: zavize ran no form of the request\n");
        return 1;
    }
    // Each run truncates the output file, so this is the size of the last run's report and not a
    // sum.
    const qint64 reportBytes = QFileInfo(work.filePath(QStringLiteral("report.txt"))).size();

    std::printf("open and first layout   %.4f s\n", opened);
    std::printf("recalculation           shortest %.4f s, mean %.4f s (%d rounds)\n", shortest(layouts), mean(layouts),
                rounds);
    std::printf("paint of the canvas     shortest %.4f s, mean %.4f s\n", shortest(paints), mean(paints));
    std::printf("zavize, %d sums under 5 BY and %d ACROSS: shortest %.4f s (%lld bytes of report)\n", ranSums,
                ranLevels, shortest(engine), static_cast<long long>(reportBytes));
    // The canvas times are for 192 sums and 3 levels, whatever form the engine ran, so the ratios
    // compare equal requests only if the line above shows the same numbers.
    const double anchor = shortest(engine);
    if (anchor > 0)
        std::printf("ratio recalculation/zavize x%.2f, paint/zavize x%.2f\n", shortest(layouts) / anchor,
                    shortest(paints) / anchor);
    return 0;
}
