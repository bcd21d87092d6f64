// The Application Viewer benchmark: an application of 2,000 procedures opened in a viewer with
// its frame, switched to the tabular style and sorted by date and time, beside `ls -l` of the
// application's folder (which reads the same names, dates and sizes).
#include "appmgr/app_viewer.h"
#include "appmgr/app_viewer_window.h"
#include "platform/engineif/czolapp.h"
#include "shell/shell_settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using zolva::appmgr::CAppViewer;
using zolva::appmgr::ViewerFrameMaker;

using zolva::shell::CShellObject;
using zolva::shell::CShellSettings;
using zolva::shell::CToolDocument;
using zolva::shell::setShellSettings;

namespace {

// The document handed to every viewer as its opener. It answers true to each closing, so nothing
// in the benchmark asks before a viewer goes.
class Manager : public CToolDocument {
public:
    bool ToolClosing(CShellObject*) override { return true; }
};

// Works from nanoseconds to keep the fraction: 1,500,000 ns gives 1.5, where the timer's own
// millisecond count would give 1.
double milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int procedures = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir place;
    // Set before the settings object below is made, so that the settings folder is the temporary
    // one.
    qputenv("ZOLVA_WINDIR", place.path().toLocal8Bit());
    const QString folder = place.filePath(QStringLiteral("bench"));
    QDir().mkpath(folder);
    zolva::engineif::ApplicationFileContent content;
    content.zolvaOrigin = folder;
    for (int i = 0; i < procedures; ++i) {
        // The number is padded to five digits, so procedure 7 becomes P00007.ZEX.
        const QString name = QStringLiteral("P%1.ZEX").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("TABLE FILE SALES\nPRINT *\nEND\n");
        content.tasks << name;
    }
    content.data << QStringLiteral("SALES.MAS");
    QFile application(place.filePath(QStringLiteral("BENCH.QSN")));
    if (!application.open(QIODevice::WriteOnly))
        return 1;
    application.write(zolva::engineif::formatApplicationFile(content).toLatin1());
    // Closed here because the viewer opens the file by name and must find all its bytes on disk.
    application.close();

    CShellSettings settings("ZAVIZE.INI", false);
    settings.SetIconic(1);
    setShellSettings(&settings);
    QMainWindow main;
    // Declared after the main window, so it is destroyed first and leaves its parent; the window
    // then has no stack object to delete.
    QMdiArea area;
    main.setCentralWidget(&area);
    main.resize(1000, 700);
    main.show();
    CAppViewer::SetWindowMaker(ViewerFrameMaker(&area));
    Manager manager;

    std::printf("%d procedures, best of %d rounds\n", procedures, rounds);
    double open = 1e9, tabular = 1e9, sort = 1e9, total = 1e9, ls = 1e9;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        // One timer runs through all three steps and the parts are differences: readings of 120,
        // 150 and 190 ms give open 120, tabular 30 and sort 40.
        timer.start();
        auto* viewer = new CAppViewer(&manager, application.fileName());
        // Posted layout and paint work runs here, so that it counts in the step that caused it.
        QApplication::processEvents();
        const double opened = milliseconds(timer);
        viewer->OnCommand(nullptr, 20532, 0);
        QApplication::processEvents();
        const double switched = milliseconds(timer);
        viewer->OnCommand(nullptr, 20561, 0);
        QApplication::processEvents();
        const double sorted = milliseconds(timer);
        open = std::min(open, opened);
        tabular = std::min(tabular, switched - opened);
        sort = std::min(sort, sorted - switched);
        // Each best is taken on its own, perhaps from different rounds, so the printed parts need
        // not add up to the total.
        total = std::min(total, sorted);
        viewer->Close();
        QApplication::processEvents();

        timer.restart();
        QProcess list;
        // The listing is discarded, so no terminal or pipe slows the command; starting its process
        // is still part of the time.
        list.setStandardOutputFile(QProcess::nullDevice());
        list.start(QStringLiteral("ls"), {QStringLiteral("-l"), folder});
        list.waitForFinished();
        ls = std::min(ls, milliseconds(timer));
    }
    std::printf("open %.1f ms, tabular %.1f ms, date sort %.1f ms: %.1f ms in all\n", open, tabular, sort, total);
    std::printf("ls -l of the folder: %.1f ms (x%.1f)\n", ls, total / ls);
    // The maker and the settings pointer refer to locals of this function, so both are cleared
    // before those go.
    CAppViewer::SetWindowMaker({});
    setShellSettings(nullptr);
    return total < 1000.0 ? 0 : 2;
}
