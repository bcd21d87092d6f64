// The Task Viewer benchmark: a procedure of 10,000 chunks opened in a Task Viewer (read, cut into
// chunks, elements made and laid out in its window) beside the same file opened in WYD, each the
// shortest of a few rounds.
//
//   task_viewer_bench [chunks] [rounds]
//
// It runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise, in a directory of
// its own under TMPDIR (or /tmp) that it removes at the end.
#include "appmgr/task_viewer.h"
#include "editor/editor_frame.h"
#include "shell/shell_settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace taskviewer = zolva::appmgr::taskviewer;
using zolva::appmgr::CTaskViewer;
using zolva::appmgr::OpenTaskViewer;

using zolva::editor::CEditorFrame;
using zolva::editor::OpenEditorWindow;

using zolva::shell::CShellObject;
using zolva::shell::CShellSettings;
using zolva::shell::CToolDocument;
using zolva::shell::setShellSettings;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Requests, defines and commands in turn, each with a comment line in front.
QByteArray procedure(int chunks)
{
    QByteArray text = "-* The benchmark's procedure\n\n";
    for (int n = 0; n < chunks; ++n) {
        const QByteArray number = QByteArray::number(n);
        text += "-* chunk " + number + "\n";
        switch (n % 4) {
            case 0:
                text += "TABLE FILE SALES\nSUM UNITS BY REGION\nIF UNITS GT " + number + "\nEND\n";
                break;
            case 1:
                text += "SET PAGE=" + number + "\n";
                break;
            case 2:
                text += "DEFINE FILE SALES\nMARGIN/D8=REVENUE-COST-" + number + ";\nEND\n";
                break;
            default:
                text += "EX REPORT" + number + "\n";
                break;
        }
    }
    return text;
}

// The opener of the viewers: it lets them go.
class Opener : public CToolDocument {
public:
    bool ToolClosing(CShellObject*) override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int chunks = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    QApplication app(argc, argv);
    QTemporaryDir place;
    qputenv("ZOLVA_WINDIR", place.path().toLocal8Bit());
    QDir(place.path()).mkpath(QStringLiteral("procs"));
    const QString application = place.filePath(QStringLiteral("BENCH.QSN"));
    QFile qsn(application);
    if (!qsn.open(QIODevice::WriteOnly))
        return 1;
    qsn.write(
        "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"procs\"\nZOLDATA \"procs\"\n"
        "TASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nEND\n");
    qsn.close();
    const QString path = place.filePath(QStringLiteral("procs/BENCH.ZEX"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    const QByteArray bytes = procedure(chunks);
    file.write(bytes);
    file.close();
    std::printf("procedure: %d chunks, %lld bytes\n", chunks, static_cast<long long>(bytes.size()));

    CShellSettings settings("ZAVIZE.INI", false);
    setShellSettings(&settings);
    QMainWindow window;
    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    window.resize(1000, 700);
    window.show();
    taskviewer::setMdiArea(area);
    Opener opener;
    opener.SetPath(application);

    double viewerBest = 1e9, editorBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        CShellObject* viewer = OpenTaskViewer(path, &opener);
        QApplication::processEvents();
        const double viewerTime = secondsSince(start);
        if (viewer == nullptr) {
            std::fprintf(stderr, "the Task Viewer did not open\n");
            return 1;
        }
        const int elements = static_cast<CTaskViewer*>(viewer)->elements().GetSize();
        delete viewer;
        QApplication::processEvents();

        start = Clock::now();
        CEditorFrame* editor = OpenEditorWindow(path, area);
        QApplication::processEvents();
        const double editorTime = secondsSince(start);
        if (editor == nullptr) {
            std::fprintf(stderr, "WYD did not open\n");
            return 1;
        }
        delete editor;
        QApplication::processEvents();
        std::printf("round %d: Task Viewer %.3f s (%d elements), WYD %.3f s\n", round + 1, viewerTime, elements,
                    editorTime);
        viewerBest = std::min(viewerBest, viewerTime);
        editorBest = std::min(editorBest, editorTime);
    }
    std::printf("best: Task Viewer %.3f s, WYD %.3f s, ratio x%.2f\n", viewerBest, editorBest, viewerBest / editorBest);
    taskviewer::setMdiArea(nullptr);
    setShellSettings(nullptr);
    return 0;
}
