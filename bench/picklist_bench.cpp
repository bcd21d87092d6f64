// The pick-list benchmark (not a test): the Expression Builder's Values for a field of the data
// description given, run by the engine program as the workbench runs it, timed from the press to
// the values in the combo box. Prints the seconds and the number of values.
// Usage: picklist_bench <engine program> <data description> <field>  (ZOLPATH names its folder)
#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "shell/field_list.h"
#include "tools/where_assistant.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: picklist_bench <engine program> <data description> <field>\n");
        return 2;
    }
    zolva::engineif::EngineProcess engine;
    engine.setProgram(QString::fromLocal8Bit(argv[1]));
    engine.setShellArguments({});
    if (!engine.start()) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(engine.lastError()));
        return 1;
    }
    zolva::shell::CFileFieldList fields;
    if (fields.FillFieldList(0, QString::fromLocal8Bit(argv[2])) != 0) {
        std::fprintf(stderr, "bench: the data description does not parse\n");
        return 1;
    }
    QString expression;
    zolva::tools::CExprBuilderDlg builder(zolva::tools::whereids::FullBuilder, nullptr, &fields, &expression, 0, 1);
    builder.show();
    const auto pick = [](QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        list->setCurrentItem(found.first());
        return true;
    };
    if (!pick(builder.fieldList(), QString::fromLocal8Bit(argv[3])) ||
        !pick(builder.relationList(), QStringLiteral("Is EQUAL to"))) {
        std::fprintf(stderr, "bench: no such field\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(builder.valuesButton(), Qt::LeftButton);
    while (builder.waiting() && clock.elapsed() < 60000)
        QTest::qWait(5);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const int values = builder.pickBox()->count();
    builder.reject();
    engine.stop();
    QFile::remove(zolva::engineif::CDOSENV().PREPENDTEMPDIRPATH(QStringLiteral("D_WHERE.FTM")));
    std::printf("%.3f %d\n", seconds, values);
    return values > 0 ? 0 : 1;
}
