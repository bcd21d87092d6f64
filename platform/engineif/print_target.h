// Where the workbench's printouts go: the paper and orientation of ZAVIZE.INI [Printer], and a
// PDF file when the system has no printer queue.
#pragma once

#include <QPageLayout>
#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace zolva::engineif {

// The page of ZAVIZE.INI [Printer], the settings the engine lays its pages out on: PaperSize, a
// Windows paper code (1, Letter, when missing or not known), and Orientation (2 landscape, any
// other value portrait); half an inch of margin all round.
QPageLayout printerSettingsLayout();

// True when the system's print service has a printer queue.
bool hasPrinterQueue();

// The PDF file proposed for a printout of name: its base name with ".pdf", in the working
// directory.
QString proposedPdfPath(const QString& name);

// A printer that writes a PDF file on the [Printer] page: a save dialog asks for the file,
// proposed as proposedPath. Null when the user cancels.
std::unique_ptr<QPrinter> choosePdfPrinter(QWidget* parent, const QString& proposedPath);

// What a finished printout is said with in a status bar: the PDF file written, or the printer.
QString printedMessage(const QPrinter& printer);

}  // namespace zolva::engineif
