// The [Printer] page of the workbench's printouts and the PDF file that stands in for a printer.
#include "platform/engineif/print_target.h"

#include "platform/ui/file_dialog.h"
#include "platform/win/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace zolva::engineif {

// Gives a printout its page and, where a PDF file is wanted, its destination. A caller can ask
// hasPrinterQueue() first and, without a queue, pass proposedPdfPath() to choosePdfPrinter(),
// which puts the page of printerSettingsLayout() on the new printer. After printing,
// printedMessage() reads the destination back from the printer itself.
QPageLayout printerSettingsLayout()
{
    constexpr const char* kProfile = "ZAVIZE.INI";
    constexpr const char* kSection = "Printer";
    constexpr int kLetter = 1;
    constexpr int kLandscape = 2;
    const int code = win::profileInt16(kProfile, kSection, "PaperSize", kLetter);
    QPageSize paper(QPageSize::id(code));
    // A code that matches no known paper maps to Custom, which has no dimensions of its own here,
    // so Letter takes its place.
    if (!paper.isValid() || paper.id() == QPageSize::Custom)
        paper = QPageSize(QPageSize::id(kLetter));
    const bool landscape = win::profileInt16(kProfile, kSection, "Orientation", 1) == kLandscape;
    // The layout's unit is the point, 72 to the inch, hence 36.
    constexpr qreal kHalfInch = 36;
    return QPageLayout(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(kHalfInch, kHalfInch, kHalfInch, kHalfInch), QPageLayout::Point);
}

bool hasPrinterQueue()
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

QString proposedPdfPath(const QString& name)
{
    // Drops the directory and the last suffix only: sales.east.fex gives sales.east.pdf. A name
    // like .fex has an empty base and becomes report.pdf.
    QString base = QFileInfo(name).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("report");
    return QDir::current().absoluteFilePath(base + QStringLiteral(".pdf"));
}

std::unique_ptr<QPrinter> choosePdfPrinter(QWidget* parent, const QString& proposedPath)
{
    const QString chosen = ui::chooseFilePath(parent, QStringLiteral("Print to PDF"), proposedPath,
                                              QStringLiteral("PDF files (*.pdf)"), true);
    if (chosen.isEmpty())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(chosen);
    printer->setPageLayout(printerSettingsLayout());
    return printer;
}

QString printedMessage(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return QStringLiteral("Printed to %1").arg(QDir::toNativeSeparators(printer.outputFileName()));
    return QStringLiteral("Printed on %1").arg(printer.printerName());
}

}  // namespace zolva::engineif
