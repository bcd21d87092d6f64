// The file tool's benchmark: a generated master of many segments and fields opened in the file
// tool to its first painted grid, one title changed and saved through the checked save (the
// master reader and the engine's parse read the text back), each timed against `zavize --fields`
// listing the same file.
//
//     filetool_bench [segments [fields [rounds]]]     (default 64 segments, 2,000 fields, 5 rounds)
#include "datatools/filetool/field_grid.h"
#include "datatools/filetool/file_tool_frame.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// FIX segments in a tree (each segment's parent is an earlier one), the fields spread evenly:
// mostly one-letter alpha fields, every fifth an integer, some packed and some dates, every
// tenth with a title. The fields stay small: the engine takes at most 6,144 bytes of values.
std::string masterText(int segments, int fields)
{
    auto usage = [](int n) -> std::pair<const char*, const char*> {
        if (n % 100 == 0)
            return {"P3", "A3"};
        if (n % 50 == 25)
            return {"I6YMD", "A6"};
        if (n % 5 == 2)
            return {"I1", "A1"};
        return {"A1", "A1"};
    };
    std::string text = "FILENAME=BIGMAS, SUFFIX=FIX, $\n";
    int made = 0;
    for (int s = 0; s < segments; ++s) {
        text += "SEGNAME=SEG" + std::to_string(s) + ", SEGTYPE=S1";
        if (s > 0)
            text += ", PARENT=SEG" + std::to_string((s - 1) / 2);
        text += ", $\n";
        const int here = fields / segments + (s < fields % segments ? 1 : 0);
        for (int f = 0; f < here; ++f, ++made) {
            const auto [format, actual] = usage(made);
            text += "FIELDNAME=F" + std::to_string(made) + ", ALIAS=A" + std::to_string(made) + ", USAGE=" + format +
                    ", ACTUAL=" + actual;
            if (made % 10 == 0)
                text += ", TITLE='Field," + std::to_string(made) + "'";
            text += ", $\n";
        }
    }
    return text;
}

double zavizeFields(const QString& folder, const QString& file)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zavize");
    const std::string command = "cd '" + folder.toStdString() + "' && '" + program.toStdString() + "' --fields '" +
                                file.toStdString() + "' > /dev/null";
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int segments = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64;
    const int fields = argc > 2 ? std::max(segments, std::atoi(argv[2])) : 2000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    // A box would wait for a click: its text is kept (a refused save says why) and answered OK.
    static QString lastBox;
    zolva::ui::setMessageBoxHandler([](const zolva::ui::MessageBoxRequest& request) {
        lastBox = request.text;
        return zolva::ui::IDOK;
    });

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "filetool_bench: no temporary folder\n");
        return 1;
    }
    const QString path = folder.filePath(QStringLiteral("BIGMAS.MAS"));
    const std::string text = masterText(segments, fields);

    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    QCoreApplication::processEvents();

    std::vector<double> open, save, listing;
    bool refused = false;
    for (int round = 0; round < rounds; ++round) {
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << text;
        QStringList lines;
        for (const std::string& line : zolva::schema::CMASTERFILE::splitLines(text))
            lines << QString::fromStdString(line);

        // Opening: the parse, the windows and the diagram, up to the grid's first paint.
        Clock::time_point start = Clock::now();
        QPointer<zolva::datatools::CFileToolFrame> tool =
            new zolva::datatools::CFileToolFrame(&lines, nullptr, path, &area);
        if (!tool->Open()) {
            std::fprintf(stderr, "filetool_bench: the master did not open: %s\n", lastBox.toLocal8Bit().constData());
            return 1;
        }
        (void)tool->grid()->grab();
        open.push_back(seconds(start));

        // Saving: one title changed, the text read back by the master reader and the engine.
        zolva::schema::CMASTERFIELD* field = tool->master()->findField("F1");
        field->SETTITLE("Changed,Title");
        start = Clock::now();
        // A master beyond the engine's limits is refused after the whole read-back: that is timed.
        refused = !tool->Save();
        save.push_back(seconds(start));
        delete tool.data();

        listing.push_back(zavizeFields(folder.path(), QStringLiteral("BIGMAS.MAS")));
        if (listing.back() < 0) {
            std::fprintf(stderr, "filetool_bench: zavize --fields failed\n");
            return 1;
        }
    }
    auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%d segments, %d fields, %zu bytes, best / median of %d rounds\n", segments, fields, text.size(),
                rounds);
    std::printf("open to the first painted grid  %.3f s / %.3f s\n", best(open), median(open));
    std::printf("save with the engine read-back  %.3f s / %.3f s%s\n", best(save), median(save),
                refused ? " (refused by the engine)" : "");
    if (refused)
        std::printf("  %s\n", lastBox.toLocal8Bit().constData());
    std::printf("zavize --fields                 %.3f s / %.3f s\n", best(listing), median(listing));
    std::printf("save against zavize --fields    x%.2f\n", median(save) / median(listing));
    return 0;
}
