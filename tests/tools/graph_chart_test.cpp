// The chart of a graph's points: the points file, the looks, bars and pies, the picture file
// read back by ImageMagick, the printed page read back by pdftotext, and the drawing time.
#include "tools/graph_chart.h"

#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"
#include "tests/support/test_place.h"
#include "tests/tools/tool_test_owner.h"

#include <QElapsedTimer>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace zolva::tools;

namespace {

// SUM UNITS REVENUE ACROSS REGION over SALES.FTM, as the engine's graph file gives it.
QByteArray salesPoints(const char* extra = "")
{
    // The map keeps the regions sorted by name, which fixes the order of the points as EAST,
    // NORTH, SOUTH, WEST. Money is added up in whole cents, so no rounding gathers before
    // centsText makes text of each total.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> sums;
    for (const auto& sale : zolva::engine::testing::salesLines()) {
        sums[sale.region].first += sale.units;
        sums[sale.region].second += sale.cents;
    }
    QByteArray x = "X\tREGION";
    QByteArray units = "SERIES\tUnits";
    QByteArray revenue = "SERIES\tRevenue";
    for (const auto& [region, sum] : sums) {
        x += "\t" + QByteArray::fromStdString(region);
        units += "\t" + QByteArray::number(static_cast<qlonglong>(sum.first));
        revenue += "\t" + QByteArray::fromStdString(zolva::engine::testing::centsText(sum.second));
    }
    // Fields are split by tabs: the X line has the field's name and then the regions, and a SERIES
    // line has its title and then one value per region. The extra text goes last, so a test can
    // add a line such as PIE.
    return "ZOLVA GRAPH 1\nHEADING\tUnits and revenue by region\nFOOTING\tJanuary to June\nORIENT\tACROSS\n" + x +
           "\n" + units + "\n" + revenue + "\n" + extra;
}

// findExecutable searches the PATH and returns an empty string when it finds nothing, which lets
// the tests tell a missing helper program from a wrong result.
bool hasTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

TEST(GraphChart, PointsFilesAreReadOrRefused)
{
    const GraphPointsRead read = ParseGraphPoints(salesPoints("PIE\tON\n"));
    ASSERT_TRUE(read.points) << read.error.toStdString();
    EXPECT_EQ(read.points->x, (QStringList{"EAST", "NORTH", "SOUTH", "WEST"}));
    ASSERT_EQ(read.points->series.size(), 2u);
    EXPECT_TRUE(read.points->pie);
    struct Case {
        const char* name;
        QByteArray text;
    };
    // The short series is well formed line by line: its X line names the points A and B, but the
    // series has the single value 1. Only a check of one line against the other finds that.
    const Case bad[] = {{"not a graph file", "TABLE\n"},
                        {"an unknown line", "ZOLVA GRAPH 1\nCOLOUR\tRED\n"},
                        {"a short series", "ZOLVA GRAPH 1\nX\tR\tA\tB\nSERIES\tS\t1\n"}};
    for (const Case& c : bad) {
        const GraphPointsRead r = ParseGraphPoints(c.text);
        EXPECT_FALSE(r.points) << c.name;
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
    }
}

TEST(GraphChart, LooksAreReadAndABadLineIsNamed)
{
    zolva::test::ScratchDir folder("looks");
    folder.write("DARK.tdl", "# a look\nbackground = #000000\nforeground = white\ngrid = off\n");
    // The first line is good and asks for black. Since the second is bad, even the good line is
    // dropped, as the white background below shows.
    folder.write("BROKEN.tdl", "background = #000000\ncolours = red, nosuchcolour\n");
    // The look is asked for in lower case while its file is DARK.tdl, so the lookup must bring the
    // two together.
    const GraphLookRead dark = LookOfName(QStringLiteral("dark"), QString::fromStdString(folder.str()));
    EXPECT_TRUE(dark.error.isEmpty()) << dark.error.toStdString();
    EXPECT_EQ(dark.look.background, QColor(Qt::black));
    EXPECT_FALSE(dark.look.grid);
    const GraphLookRead broken = LookOfName(QStringLiteral("BROKEN"), QString::fromStdString(folder.str()));
    EXPECT_EQ(broken.error, QStringLiteral("BROKEN.tdl, line 2: colours = red, nosuchcolour"));
    // The chart is then drawn with the standard look.
    EXPECT_EQ(broken.look.background, QColor(Qt::white));
    // The two shipped looks lie beside the engine program and read cleanly.
    for (const char* name : {"STANDARD", "PLAIN"}) {
        const GraphLookRead shipped = LookOfName(QString::fromLatin1(name), QStringLiteral(ZOLVA_BINDIR));
        EXPECT_TRUE(shipped.error.isEmpty()) << name << ": " << shipped.error.toStdString();
    }
}

TEST(GraphChart, BarsAndPiesAreDrawn)
{
    // Qt needs an application object before it can paint text, so this stands ahead of the
    // drawing.
    testApp();
    GraphPoints points = *ParseGraphPoints(salesPoints()).points;
    const GraphLook look;
    const QImage up = GraphPicture(points, look);
    EXPECT_GT(zolva::test::drawnPixels(up), 10000);
    zolva::test::saveShot(up, QStringLiteral("graph_bars_across.png"));
    // The first series' colour fills bars: many pixels of it.
    const auto count = [](const QImage& image, QColor colour) {
        // Only exact matches are counted, so pixels blended at an edge are left out. The limits
        // below are therefore loose lower bounds and not exact areas.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    };
    EXPECT_GT(count(up, look.colours[0]), 2000);
    points.horizontal = true;
    const QImage across = GraphPicture(points, look);
    zolva::test::saveShot(across, QStringLiteral("graph_bars_by.png"));
    EXPECT_NE(up, across);
    // A pie gives a colour to each point where bars give one to each series, so the four regions
    // need the first four colours. The horizontal setting from the step before is still on.
    points.pie = true;
    const QImage pie = GraphPicture(points, look);
    zolva::test::saveShot(pie, QStringLiteral("graph_pie.png"));
    // Four slices, one colour each.
    for (int n = 0; n < 4; ++n)
        EXPECT_GT(count(pie, look.colours[static_cast<std::size_t>(n)]), 1000) << n;
}

TEST(GraphChart, ThePictureIsAPngAndAFailedWriteLeavesNothing)
{
    testApp();
    zolva::test::ScratchDir folder("picture");
    const GraphPoints points = *ParseGraphPoints(salesPoints()).points;
    const QString path = QString::fromStdString((folder / "MYFILE.PIC").string());
    // An empty result means success; otherwise the text gives the reason. The name ends in PIC, so
    // the PNG format that identify reports cannot come from the extension.
    EXPECT_TRUE(SaveGraphPicture(points, GraphLook(), path).isEmpty());
    if (hasTool("identify")) {
        QProcess identify;
        identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
        ASSERT_TRUE(identify.waitForFinished(20000));
        EXPECT_EQ(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(), QStringLiteral("PNG 800 600"));
    } else {
        ZOLVA_SKIP_MISSING() << "ImageMagick's identify is not installed";
    }
    // The folder named missing is not created, so the file cannot be opened for writing.
    const QString nowhere = QString::fromStdString((folder / "missing" / "MYFILE.PIC").string());
    EXPECT_FALSE(SaveGraphPicture(points, GraphLook(), nowhere).isEmpty());
    // The walk counts folders as well as files, so 1 stands for MYFILE.PIC alone. A leftover
    // partial file or a newly made missing folder would raise it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(GraphChart, ThePrintedPageHoldsTheHeadingAndTheRegions)
{
    testApp();
    if (!hasTool("pdftotext"))
        ZOLVA_SKIP_MISSING() << "pdftotext is not installed";
    zolva::test::ScratchDir folder("printed");
    const QString pdf = QString::fromStdString((folder / "graph.pdf").string());
    // PDF output goes to a file, so the test needs no real printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_TRUE(PrintGraph(*ParseGraphPoints(salesPoints()).points, GraphLook(), printer));
    QProcess text;
    // The dash makes pdftotext write to its standard output, where the test reads it.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* word : {"Units and revenue by region", "January to June", "EAST", "NORTH", "SOUTH", "WEST"})
        EXPECT_TRUE(printed.contains(QString::fromLatin1(word))) << word << " in " << printed.toStdString();
}

TEST(GraphChart, ManyPointsAreDrawnQuickly)
{
    testApp();
    GraphPoints points;
    for (int n = 0; n < 128; ++n)
        points.x.append(QStringLiteral("P%1").arg(n));
    for (int s = 0; s < 40; ++s) {
        // The formula spreads the values between 0 and 999 and is the same on each run: point 1 of
        // series 1 is 37 + 11 = 48. With 40 series of 128 points the chart has 5120 values.
        GraphSeries series;
        series.title = QStringLiteral("Series %1").arg(s);
        for (int n = 0; n < 128; ++n)
            series.values.push_back((n * 37 + s * 11) % 1000);
        points.series.push_back(series);
    }
    // The clock starts after the points are built, so only the drawing is timed. The pixel count
    // afterwards makes sure that a quick picture is not an empty one.
    QElapsedTimer timer;
    timer.start();
    const QImage picture = GraphPicture(points, GraphLook(), QSize(1280, 960));
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_GT(zolva::test::drawnPixels(picture), 10000);
}

}  // namespace
