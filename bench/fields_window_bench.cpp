// The Fields window benchmark: the Define dialog's Fields window filled with 5,000 fields, beside
// CFieldListBox::Fill of the same field list into a plain list box. It prints the times and their
// ratios: the window over a field list already made (a painter's field pane), and the window that
// parses a master file itself beside the parse and Fill. The engine holds a record's field values
// in 6,144 bytes, at least 4 a field, so one master file takes at most 1,536 fields: that master
// holds as many, and the field-pane list all 5,000.
#include <QApplication>
#include <QListWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/ui/message_box.h"
#include "request/define_dlg.h"
#include "request/expr_fields_dlg.h"
#include "shell/field_list.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lets the shown windows lay out and paint.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void writeMaster(const std::filesystem::path& file, int fields)
{
    std::ofstream out(file);
    out << "FILENAME=BIGFLDS, SUFFIX=FIX, $\nSEGNAME=BIGFLDS, SEGTYPE=S0, $\n";
    for (int i = 1; i <= fields; ++i) {
        char line[96];
        // One-character fields, the smallest there are.
        std::snprintf(line, sizeof line, "FIELDNAME=FIELD_%05d, ALIAS=F%05d, USAGE=A1, ACTUAL=A1, $\n", i, i);
        out << line;
    }
}

// The best of the rounds.
template <typename Step>
double best(int rounds, Step step)
{
    double shortest = 1e9;
    for (int i = 0; i < rounds; ++i)
        shortest = std::min(shortest, step());
    return shortest;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

    std::string folder = (std::filesystem::temp_directory_path() / "fields-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        return 2;
    // The most fields one master file can hold.
    const int masterCount = std::min(count, 1536);
    writeMaster(std::filesystem::path(folder) / "BIGFLDS.MAS", masterCount);
    setenv("ZOLPATH", folder.c_str(), 1);

    int status = 0;
    {
        QApplication app(argc, argv);
        int boxes = 0;
        zolva::ui::setMessageBoxHandler([&boxes](const zolva::ui::MessageBoxRequest& box) {
            if (boxes++ == 0)
                std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
            return zolva::ui::IDOK;
        });

        zolva::shell::CFileFieldList master;
        auto start = Clock::now();
        const int parsed = master.FillFieldList(2, QStringLiteral("BIGFLDS"));
        const double parse = seconds(start);
        const int fields = master.fields() != nullptr ? master.fields()->GetCount() : 0;

        // The field pane's list: the master's fields and more of the same kind, to the count.
        zolva::shell::CZolFieldList paneFields;
        for (int i = 1; i <= count; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            paneFields.AddTail(new zolva::shell::CZolField(QStringLiteral("FIELD_") + number,
                                                           QStringLiteral("F") + number, QStringLiteral("A1"),
                                                           QString(), 0, 6, 0));
        }

        // CFieldListBox::Fill of the list into a shown list box.
        const double fill = best(rounds, [&] {
            QListWidget list;
            list.show();
            zolva::shell::CFieldListBox box(&list);
            const auto t = Clock::now();
            box.Fill(&paneFields);
            settle();
            return seconds(t);
        });

        // The Fields window over the same list, standing in for a painter's field pane.
        QWidget pane;
        auto* paneList = new QListWidget(&pane);
        auto* paneBox = new zolva::shell::CFieldListBox(paneList);
        paneBox->setParent(paneList);
        paneBox->Fill(&paneFields);
        zolva::request::CDefineSet set;
        set.SetMode(zolva::request::definemode::Compute);
        set.SetFileName(QStringLiteral("BIGFLDS"));
        zolva::request::CDefineDlg owner(nullptr, &set, nullptr, nullptr, nullptr, 0, 0, 0, 0);
        int shown = 0;
        const double window = best(rounds, [&] {
            const auto t = Clock::now();
            zolva::request::CExprFieldsDlg dialog(&owner, zolva::request::definemode::Compute, 0,
                                                  QStringLiteral("BIGFLDS"), nullptr, &pane, 0);
            settle();
            const double took = seconds(t);
            shown = dialog.list()->count();
            return took;
        });

        // The window that parses the master itself, beside the parse and Fill.
        int ownShown = 0;
        const double ownWindow = best(rounds, [&] {
            const auto t = Clock::now();
            zolva::request::CExprFieldsDlg dialog(&owner, zolva::request::definemode::Compute, 0,
                                                  QStringLiteral("BIGFLDS"), nullptr, nullptr, 0);
            settle();
            const double took = seconds(t);
            ownShown = dialog.list()->count();
            return took;
        });
        const double parseAndFill = best(rounds, [&] {
            const auto t = Clock::now();
            zolva::shell::CFileFieldList again;
            again.FillFieldList(2, QStringLiteral("BIGFLDS"));
            QListWidget list;
            list.show();
            zolva::shell::CFieldListBox box(&list);
            box.Fill(again.fields());
            settle();
            return seconds(t);
        });

        std::printf("master: %d fields parsed in %.3f s (result %d, %d boxes)\n", fields, parse, parsed, boxes);
        std::printf("CFieldListBox::Fill:           %.4f s\n", fill);
        std::printf("Fields window on the list:     %.4f s (%d items)\n", window, shown);
        std::printf("ratio window/Fill: %.2f\n", fill > 0 ? window / fill : 0.0);
        std::printf("parse + Fill:                  %.4f s\n", parseAndFill);
        std::printf("Fields window from the master: %.4f s (%d items)\n", ownWindow, ownShown);
        std::printf("ratio window/(parse + Fill): %.2f\n", parseAndFill > 0 ? ownWindow / parseAndFill : 0.0);
        status = parsed == 0 && fields == masterCount && shown == count && ownShown == masterCount ? 0 : 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
