// Graph requests run by the real engine program under the workbench's engine process: the line
// that names the points opens the chart in a window, prints it, saves its picture, or shows it
// because forms are not here; the bars are the sums of the sales file.
#include "tools/graph_chart.h"
#include "tools/graph_output.h"

#include "platform/engineif/engine_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"
#include "tests/support/test_place.h"
#include "tests/tools/tool_test_owner.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zolva::tools;
using zolva::engineif::EngineProcess;

namespace {

// Sends graph requests to a real engine process and checks where each chart ends up: in a window,
// on a printed page, in a picture file or nowhere. The fixture starts the engine and waits for its
// first answer, after which runGraph() sends one request at a time. Signals bring back the
// results: engineDone counts answers, shellCommandLine collects lines, and graphReady hands the
// points file to ShowGraphFile and keeps the outcome. The tests that expect a chart wait for the
// answer and then for the graph. The last test needs no engine and calls ShowGraphFile on files it
// writes itself.
bool hasTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// The engine program, started as the workbench starts it, whose graph files go to the chart.
class GraphOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(QStringLiteral(ZOLVA_BINDIR "/zavize")).isExecutable())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        engine_ = std::make_unique<EngineProcess>();
        engine_->setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
        engine_->setShellArguments({});
        // The signals are connected before start(), so the first answer cannot be missed.
        QObject::connect(engine_.get(), &EngineProcess::engineDone, [this](int) { ++dones_; });
        QObject::connect(engine_.get(), &EngineProcess::shellCommandLine,
                         [this](const QString& line) { lines_ << line; });
        QObject::connect(engine_.get(), &EngineProcess::graphReady, [this](const QString& path) {
            // The outcome is stored before the count goes up, so a test that sees graphs_ change
            // also finds the outcome that belongs to it.
            outcome_ = ShowGraphFile(path, area_.area);
            ++graphs_;
        });
        ASSERT_TRUE(engine_->start());
        ASSERT_TRUE(engine_->setSearchPath(QStringLiteral(ZOLVA_EXAMPLES)));
        // This waits for the one answer that the start-up steps bring. Left uncollected, it could
        // be taken by runGraph() for the answer to the first graph request.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dones_ == 1; }, 10000));
    }
    void TearDown() override
    {
        // The engine goes first, so no late graph can open a window while the others are being
        // closed. If SetUp stopped before making it, reset() on the empty pointer does nothing.
        engine_.reset();
        // The chooser set by the printing test captures a local path by reference, and that path
        // is gone by now, so the chooser must not stay in place.
        SetGraphPrinterChooser({});
        // subWindowList() returns a list of its own, so closing a window does not disturb the
        // loop.
        for (QMdiSubWindow* child : area_.area->subWindowList())
            child->close();
        flushDeletes();
    }
    // Runs GRAPH FILE SALES with the request's lines in the working folder; true when the
    // engine answered.
    bool runGraph(const QStringList& request)
    {
        // The count is compared with its value before the request and not with a fixed number, so
        // one test can run several requests.
        const int before = dones_;
        // CD makes the scratch folder the working folder, where held and saved pictures then land.
        // A request of SUM UNITS and ACROSS REGION becomes five lines: CD, GRAPH FILE SALES, the
        // two request lines and END.
        QStringList lines{QStringLiteral("CD ") + QString::fromStdString(folder_.str()),
                          QStringLiteral("GRAPH FILE SALES")};
        lines << request << QStringLiteral("END");
        if (!engine_->runLines(lines, QStringLiteral("GRAPHTEST")))
            return false;
        // True says only that the engine answered, not that a graph was made: a refused request is
        // answered too.
        return QTest::qWaitFor([&] { return dones_ > before; }, 20000);
    }
    CGraphChartView* chart() const
    {
        // Null when the outcome has no window, or when the window holds some other widget than a
        // chart.
        return outcome_.window ? qobject_cast<CGraphChartView*>(outcome_.window->widget()) : nullptr;
    }

    ToolArea area_;
    zolva::test::ScratchDir folder_{"graph-output"};
    std::unique_ptr<EngineProcess> engine_;
    int dones_ = 0;
    // Counts graph files and not requests, so it stays at 0 when a request is refused.
    int graphs_ = 0;
    QStringList lines_;
    GraphOutcome outcome_;
};

TEST_F(GraphOutputTest, TheChartOpensOnTheLineWithTheSumsOfTheSales)
{
    struct Case {
        const char* name;
        QStringList request;
        bool horizontal;
        bool pie;
        const char* shot;
    };
    // The sort word decides the direction: ACROSS gives upright bars and BY gives horizontal ones.
    // The pie comes from a setting inside the request, not from the sort.
    const Case cases[] = {
        {"bars up",
         {"SUM UNITS AS 'Units' REVENUE", "ACROSS REGION", "HEADING", "\"Units and revenue\""},
         false,
         false,
         "graph-output-bars.png"},
        {"bars across", {"SUM UNITS AS 'Units' REVENUE", "BY REGION"}, true, false, "graph-output-bars-across.png"},
        {"pie",
         {"SUM UNITS AS 'Units' REVENUE", "ACROSS REGION", "ON GRAPH SET PIE ON"},
         false,
         true,
         "graph-output-pie.png"},
    };
    for (const Case& c : cases) {
        // Without this, the window of the case before would end the wait below at once, and the
        // old chart would be checked again.
        outcome_ = {};
        ASSERT_TRUE(runGraph(c.request)) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome_.window != nullptr; }, 5000)) << c.name;
        CGraphChartView* view = chart();
        ASSERT_NE(view, nullptr) << c.name;
        // The sums of SALES.FTM per region, as awk gives them.
        EXPECT_EQ(view->points().x, (QStringList{"EAST", "NORTH", "SOUTH", "WEST"})) << c.name;
        ASSERT_EQ(view->points().series.size(), 2u) << c.name;
        EXPECT_EQ(view->points().series[0].title, QStringLiteral("Units")) << c.name;
        // NORTH and SOUTH both have 4230 units, so this series alone would not notice the two
        // being swapped. Their revenues, 21602.05 and 19565.10, tell them apart.
        EXPECT_EQ(view->points().series[0].values, (std::vector<double>{3701, 4230, 4230, 4848})) << c.name;
        EXPECT_EQ(view->points().series[1].values, (std::vector<double>{18294.45, 21602.05, 19565.10, 25380.15}))
            << c.name;
        EXPECT_EQ(view->points().horizontal, c.horizontal) << c.name;
        EXPECT_EQ(view->points().pie, c.pie) << c.name;
        EXPECT_TRUE(outcome_.error.isEmpty()) << c.name << ": " << outcome_.error.toStdString();
        zolva::test::settle();
        const QImage shot = outcome_.window->grab().toImage();
        EXPECT_GT(zolva::test::drawnPixels(shot), 5000) << c.name;
        EXPECT_TRUE(zolva::test::saveShot(shot, QString::fromLatin1(c.shot))) << c.name;
    }
    // The chart is the graph's only window: no report of the rows, no notice of their file.
    EXPECT_EQ(graphs_, 3);
    // lines_ is not emptied between cases, so this loop covers the output of all three requests.
    for (const QString& line : lines_) {
        EXPECT_FALSE(line.contains(QStringLiteral("HOLDING"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("OUTPUT WRITE REPORT FILE"))) << line.toStdString();
    }
    // This matches a whole line, blanks included. The 4 is one line for each region.
    EXPECT_TRUE(lines_.contains(QStringLiteral("SHELL STATBAR  RECORDS=       432  LINES=         4")))
        << lines_.join(u'\n').toStdString();
}

TEST_F(GraphOutputTest, TwoSortLevelsGiveTheMessageAndNoChart)
{
    // The engine answers here as well, so runGraph() returns true, and the refusal is found only
    // among the collected lines.
    ASSERT_TRUE(runGraph({"SUM UNITS", "BY REGION", "BY CITY"}));
    EXPECT_EQ(graphs_, 0);
    EXPECT_TRUE(area_.area->subWindowList().isEmpty());
    EXPECT_TRUE(lines_.join(u'\n').contains(QStringLiteral("(ZOL10623)"))) << lines_.join(u'\n').toStdString();
}

TEST_F(GraphOutputTest, PrintedSavedAndFormGraphs)
{
    const QString pdf = QString::fromStdString((folder_ / "graph.pdf").string());
    // This stands in for asking the user: each call makes a new PDF printer and hands it over to
    // the caller.
    SetGraphPrinterChooser([&](QWidget*) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    struct Case {
        const char* name;
        QStringList request;
        bool window;
        const char* status;
        const char* error;
    };
    // A folder takes the very name that SAVE AS TAKEN needs once PIC is added, so that save has to
    // fail.
    std::filesystem::create_directory(folder_ / "TAKEN.PIC");
    const Case cases[] = {
        {"printer",
         {"SUM UNITS", "ACROSS REGION", "HEADING", "\"Printed units\"", "ON GRAPH SET PRINT OFFLINE"},
         false,
         "Printed to",
         ""},
        {"picture file", {"SUM UNITS", "ACROSS REGION", "ON GRAPH HOLD AS MYFILE"}, false, "saved as", ""},
        {"picture over a folder",
         {"SUM UNITS", "ACROSS REGION", "ON GRAPH SAVE AS TAKEN"},
         false,
         "",
         "cannot be saved"},
        {"form", {"SUM UNITS", "ACROSS REGION", "ON GRAPH SET GRAPHOUT SALESFRM.CHART"}, true, "Forms are not", ""},
    };
    for (const Case& c : cases) {
        outcome_ = {};
        const int before = graphs_;
        ASSERT_TRUE(runGraph(c.request)) << c.name;
        // Some of these cases open no window, so the wait watches the count of graphs and not the
        // window as the test above does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return graphs_ > before; }, 5000)) << c.name;
        EXPECT_EQ(outcome_.window != nullptr, c.window) << c.name;
        EXPECT_TRUE(outcome_.status.contains(QString::fromLatin1(c.status)))
            << c.name << ": " << outcome_.status.toStdString();
        // The expected text is also a flag: where it has no characters the outcome must carry no
        // error, and where it has some, the wording is checked as well.
        EXPECT_EQ(outcome_.error.isEmpty(), *c.error == 0) << c.name << ": " << outcome_.error.toStdString();
        if (*c.error != 0) {
            EXPECT_TRUE(outcome_.error.contains(QString::fromLatin1(c.error))) << c.name;
        }
    }
    // The printed page holds the heading and the regions.
    if (hasTool("pdftotext")) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(20000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* word : {"Printed units", "EAST", "NORTH", "SOUTH", "WEST"})
            EXPECT_TRUE(printed.contains(QString::fromLatin1(word))) << word << " in " << printed.toStdString();
    } else {
        ZOLVA_SKIP_MISSING() << "pdftotext is not installed";
    }
    // The picture is a PNG for ImageMagick; nothing else is left beside it.
    if (hasTool("identify")) {
        QProcess identify;
        identify.start(QStringLiteral("identify"), {QString::fromStdString((folder_ / "MYFILE.PIC").string())});
        ASSERT_TRUE(identify.waitForFinished(20000));
        EXPECT_TRUE(QString::fromUtf8(identify.readAllStandardOutput()).contains(QStringLiteral(" PNG 800x600")));
    } else {
        ZOLVA_SKIP_MISSING() << "identify is not installed";
    }
    // The filter lists plain files, so the TAKEN.PIC folder does not appear, and it includes
    // hidden ones, so a temporary file left by the failed save would.
    QStringList left = QDir(QString::fromStdString(folder_.str())).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"MYFILE.PIC", "graph.pdf"}));
    // The failed save must not have put anything inside the folder either.
    EXPECT_TRUE(QDir(QString::fromStdString((folder_ / "TAKEN.PIC").string())).isEmpty());
}

}  // namespace

namespace {

// Graph files the chart cannot use as they are: the reason is told, and the file has served.
TEST(GraphOutput, WhatCannotBeUsedIsTold)
{
    ToolArea area;
    zolva::test::ScratchDir folder("graph-files");
    struct Case {
        const char* name;
        QByteArray text;
        bool window;
        const char* error;
    };
    // Two points and one series with two values, without the first line of a graph file. Each case
    // that uses it adds that line and a LOOK line in front.
    const QByteArray points = "X\tREGION\tEAST\tWEST\nSERIES\tUNITS\t3701\t4848\n";
    const Case cases[] = {
        {"not a graph file", "TABLE FILE SALES\n", false, "cannot be shown"},
        {"a series short of points", "ZOLVA GRAPH 1\nX\tREGION\tEAST\tWEST\nSERIES\tUNITS\t1\n", false,
         "cannot be shown"},
        {"a look that is not there", "ZOLVA GRAPH 1\nLOOK\tNOSUCH\n" + points, true, "standard look"},
        {"a good look", "ZOLVA GRAPH 1\nLOOK\tPLAIN\n" + points, true, ""},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = folder.write("points", c.text.toStdString());
        const GraphOutcome outcome = ShowGraphFile(QString::fromStdString(file.string()), area.area);
        // A window and an error do not exclude each other: with an unknown look the chart still
        // opens, and the error tells that the standard look was used.
        EXPECT_EQ(outcome.window != nullptr, c.window) << c.name;
        EXPECT_TRUE(outcome.error.contains(QString::fromLatin1(c.error)))
            << c.name << ": " << outcome.error.toStdString();
        EXPECT_EQ(outcome.error.isEmpty(), *c.error == 0) << c.name;
        // The points file is removed whether it was shown or refused, so the caller must not count
        // on reading it again.
        EXPECT_FALSE(std::filesystem::exists(file)) << c.name;
        if (outcome.window)
            outcome.window->close();
    }
    // A path with no file behind it gives an outcome with an error text and no window.
    const GraphOutcome missing = ShowGraphFile(QString::fromStdString((folder / "none").string()), area.area);
    EXPECT_EQ(missing.window, nullptr);
    EXPECT_FALSE(missing.error.isEmpty());
    flushDeletes();
}

}  // namespace
