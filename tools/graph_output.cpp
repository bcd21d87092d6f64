// The chart of the engine's graph file, by the graph's output.
#include "tools/graph_output.h"

#include "platform/engineif/print_target.h"
#include "tools/graph_chart.h"
#include "tools/graph_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>

#include <algorithm>
#include <utility>

namespace zolva::tools {

namespace {

// Takes a graph file from its path to its output: read it, remove it, find its look, then show,
// print or save the chart. ShowGraphFile runs these steps in that order and gathers window, status
// and error in one GraphOutcome. The printer chooser is a single static shared by the whole
// program; SetGraphPrinterChooser swaps it and graphPrinter asks it first at each print.
GraphPrinterChooser& printerChooser()
{
    static GraphPrinterChooser chooser;
    return chooser;
}

// Tries the chooser that was set, then the printer queue, then a PDF file. The caller must expect
// null and print nothing then.
std::unique_ptr<QPrinter> graphPrinter(QWidget* parent)
{
    if (printerChooser())
        return printerChooser()(parent);
    if (engineif::hasPrinterQueue()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPageLayout(engineif::printerSettingsLayout());
        return printer;
    }
    return engineif::choosePdfPrinter(parent, engineif::proposedPdfPath(QStringLiteral("graph")));
}

// The sub-window takes ownership of the view, and with delete-on-close both go when the user
// closes it. Pointers to the child are not valid after that.
QMdiSubWindow* openChart(const GraphPoints& points, const GraphLook& look, QMdiArea* area)
{
    auto* view = new CGraphChartView(points, look);
    view->setObjectName(QStringLiteral("graphChart"));
    const QString title = points.heading.isEmpty() ? QStringLiteral("Graph")
                                                   : QStringLiteral("Graph: %1").arg(points.heading.front().trimmed());
    view->setWindowTitle(title);
    QMdiSubWindow* child = area->addSubWindow(view);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->resize(view->size());
    // Wholly within the area, at its top right, where the tool that ran it is least covered.
    const QSize room = area->viewport()->size();
    // Shrunk before it is placed, since the position needs the final width: a child 720 wide in an
    // area of 1000 lands at 280. The lower bound of 0 keeps the left edge in view if the child
    // stays wider than the area.
    child->resize(child->size().boundedTo(room));
    child->move(std::max(0, room.width() - child->width()), 0);
    child->show();
    area->setActiveSubWindow(child);
    return child;
}

}  // namespace

// Handing back the former chooser lets the caller put it back later. An empty one returns
// graphPrinter to its own choice.
GraphPrinterChooser SetGraphPrinterChooser(GraphPrinterChooser chooser)
{
    return std::exchange(printerChooser(), std::move(chooser));
}

GraphOutcome ShowGraphFile(const QString& path, QMdiArea* area)
{
    GraphOutcome outcome;
    const GraphPointsRead read = ReadGraphPoints(path);
    // Removed before the result is looked at, so a file that could not be understood goes too. The
    // points are already in memory.
    QFile::remove(path);
    if (!read.points) {
        outcome.error = QStringLiteral("The graph cannot be shown: %1").arg(read.error);
        return outcome;
    }
    const GraphPoints& points = *read.points;
    const GraphLookRead look = LookOfName(points.look, GraphLookDirectory());
    // Not a reason to stop: the look returned beside the error is the standard one, and the chart
    // is still put out.
    if (!look.error.isEmpty())
        outcome.error =
            QStringLiteral("The graph look cannot be used (%1): the standard look is drawn").arg(look.error);
    switch (points.output) {
        case GraphPoints::Output::Screen:
            outcome.window = openChart(points, look.look, area);
            break;
        case GraphPoints::Output::Form:
            outcome.status = QStringLiteral("Forms are not available here: the graph for %1 is shown in a window")
                                 .arg(points.target);
            outcome.window = openChart(points, look.look, area);
            break;
        case GraphPoints::Output::Printer: {
            std::unique_ptr<QPrinter> printer = graphPrinter(area);
            // No printer is reported as a status, not as an error.
            if (printer == nullptr) {
                outcome.status = QStringLiteral("The graph was not printed");
                break;
            }
            printer->setDocName(QStringLiteral("Graph"));
            // On failure the message names the output file if the printer writes to one, else the
            // printer.
            if (PrintGraph(points, look.look, *printer))
                outcome.status = engineif::printedMessage(*printer);
            else
                outcome.error =
                    QStringLiteral("The graph cannot be printed: the printer %1 does not start")
                        .arg(printer->outputFileName().isEmpty() ? printer->printerName() : printer->outputFileName());
            break;
        }
        case GraphPoints::Output::File: {
            const QString why = SaveGraphPicture(points, look.look, points.target);
            // An empty text means the picture was written.
            if (why.isEmpty())
                outcome.status =
                    QStringLiteral("The graph is saved as %1").arg(QDir::toNativeSeparators(points.target));
            else
                outcome.error = QStringLiteral("The graph cannot be saved as %1: %2")
                                    .arg(QDir::toNativeSeparators(points.target), why);
            break;
        }
    }
    return outcome;
}

}  // namespace zolva::tools
