// What the workbench does with the points of a graph that the engine sent: the chart shown in
// a window of the frame, printed, saved as a picture, or shown because forms are not here.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QPrinter;
class QWidget;

namespace zolva::tools {

// What came of a graph file.
struct GraphOutcome {
    QMdiSubWindow* window = nullptr;  // the chart window opened, if one was
    QString status;                   // what to say in the status bar
    QString error;                    // what could not be done, for a box; empty when all went
};

// Shows the graph of the engine's file at path by the output it names: Screen opens the chart
// in a new window of area; Printer prints it on one page; File writes the picture (PNG) to the
// file named, through a temporary file and a rename; a form (GRAPHOUT) is not available here,
// so the chart is shown in a window instead. The file has served once read: it is removed. A
// look that cannot be read is told, and the chart drawn in the standard look.
GraphOutcome ShowGraphFile(const QString& path, QMdiArea* area);

// The printer a printed graph goes to. Without one set: the system's default printer when it
// has a printer queue, else a PDF file the user chooses. Answers the chooser set before.
using GraphPrinterChooser = std::function<std::unique_ptr<QPrinter>(QWidget* parent)>;
GraphPrinterChooser SetGraphPrinterChooser(GraphPrinterChooser chooser);

}  // namespace zolva::tools
