// The chart drawing benchmark (not a test): a graph of 128 X values by 40 series drawn as bars
// and as a pie into an 800 by 600 picture, each the shortest of five draws. Prints the seconds
// against the goal of half a second.
#include "tools/graph_chart.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zolva::tools::GraphPoints points;
    points.heading = {QStringLiteral("128 values by 40 series")};
    points.xTitle = QStringLiteral("X");
    for (int x = 0; x < 128; ++x)
        points.x << QStringLiteral("V%1").arg(x, 3, 10, QLatin1Char('0'));
    for (int s = 0; s < 40; ++s) {
        zolva::tools::GraphSeries series;
        series.title = QStringLiteral("SERIES%1").arg(s);
        for (int x = 0; x < 128; ++x)
            series.values.push_back(((x * 37 + s * 11) % 101) + 1.5 * s);
        points.series.push_back(std::move(series));
    }
    const zolva::tools::GraphLook look;
    int failed = 0;
    for (const bool pie : {false, true}) {
        points.pie = pie;
        qint64 best = -1;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            const QImage picture = zolva::tools::GraphPicture(points, look);
            const qint64 took = timer.nsecsElapsed();
            if (picture.isNull()) {
                std::fprintf(stderr, "bench: no picture drawn\n");
                return 1;
            }
            best = best < 0 ? took : std::min(best, took);
        }
        const double seconds = best / 1e9;
        std::printf("  %s, 128 X values by 40 series: %.3f s (goal 0.5 s or less)\n", pie ? "pie" : "bars", seconds);
        failed += seconds > 0.5 ? 1 : 0;
    }
    return failed == 0 ? 0 : 3;
}
