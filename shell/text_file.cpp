// CTextFile, the OEM/ANSI conversion of line lists, dispatching popup menus and
// the printing of line lists with a Cancel dialog, and the tab expansion of
// the lines they print.
#include "shell/text_file.h"

#include "shell/shell_ids.h"

#include "platform/engineif/print_target.h"
#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

#include <optional>

namespace zolva::shell {

namespace ui = zolva::ui;
namespace engineif = zolva::engineif;

// --- CTextFile ------------------------------------------------------------------------

CTextFile::CTextFile(const QString& path) : path_(path) {}

CTextFile::~CTextFile() = default;

// Reads the whole file and splits it into lines, returning 1, or 0 when it cannot be opened;
// lines_ is empty then. Each byte becomes one Latin-1 character, so Save gets the same bytes back.
// An end after the last line adds no empty line: "a\nb" and "a\nb\n" both load as two lines.
int CTextFile::Load()
{
    lines_.clear();
    // Stays in force for a file without a line end.
    lineEnd_ = "\n";
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    // A line ends at LF, CR LF or a lone CR; the file's first line end is the one Save writes.
    bool firstEnd = true;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        lines_.append(QString::fromLatin1(bytes.constData() + start, end - start));
        // The last line has no end of its own, so there is nothing to step over.
        if (end == bytes.size())
            break;
        // CR LF counts as one end of two bytes, or each such line would be followed by an empty
        // one. The test on end + 1 comes before the access, so a CR as the last byte is not read
        // past.
        const qsizetype endLength = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        // With "a\r\nb\nc" the end kept is CR LF, and Save then writes it after all three lines.
        if (firstEnd)
            lineEnd_ = QByteArray(bytes.constData() + end, endLength);
        firstEnd = false;
        start = end + endLength;
    }
    return 1;
}

// Writes each line followed by lineEnd_, the last one included. QSaveFile collects the data in a
// temporary file and puts it in place at commit, so a failure leaves the existing file as it was.
// Lines have to hold characters up to U+00FF, which are the ones Latin-1 can write.
int CTextFile::Save()
{
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    for (const QString& line : lines_) {
        file.write(line.toLatin1());
        file.write(lineEnd_);
    }
    // The results of write need no check above: QSaveFile remembers a write error and commit then
    // fails.
    return file.commit() ? 1 : 0;
}

// path_ changes first because Save writes to it. The object keeps the new path afterwards, also
// when 0 is returned.
int CTextFile::SaveAs(const QString& path)
{
    path_ = path;
    return Save();
}

// Prints the lines held in memory, with changes not yet saved, under the file name without its
// directory.
void CTextFile::Print()
{
    PrintStringArray(QFileInfo(path_).fileName(), lines_);
}

// --- Character sets -------------------------------------------------------------------

int StringArrayOemToAnsi(QStringList& lines)
{
    // Before the call each character stands for one OEM byte, which toLatin1 recovers; afterwards
    // the line is real Unicode text. Converting the same list twice would garble it.
    for (QString& line : lines)
        line = QString::fromStdString(zolva::win::oemToUtf8(line.toLatin1().toStdString()));
    return static_cast<int>(lines.size());
}

int StringArrayAnsiToOem(QStringList& lines)
{
    // The reverse way: the OEM bytes are stored one to a character, the form that CTextFile::Save
    // writes out unchanged.
    for (QString& line : lines) {
        const std::string oem = zolva::win::utf8ToOem(line.toStdString());
        line = QString::fromLatin1(oem.data(), static_cast<qsizetype>(oem.size()));
    }
    return static_cast<int>(lines.size());
}

namespace {

// Notes the press that closes a popup menu from outside it.
class OutsidePressWatch : public QObject {
public:
    // The filter has to be in place before the menu runs. QObject removes it when the watch is
    // destroyed, so the watch can live on the stack.
    explicit OutsidePressWatch(QMenu* menu) : menu_(menu) { menu->installEventFilter(this); }

    // Empty until a press outside is seen. Global coordinates, because the menu is gone by the
    // time the position is used.
    std::optional<QPoint> where;
    Qt::MouseButton button = Qt::NoButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An open popup receives mouse presses outside its own area too, with positions that lie
        // outside rect().
        if (watched == menu_ && event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!menu_->rect().contains(mouse->position().toPoint())) {
                where = mouse->globalPosition().toPoint();
                button = mouse->button();
            }
        }
        // The press is passed on, so the menu still closes as usual.
        return false;
    }

private:
    QMenu* menu_;
};

}  // namespace

// Runs the menu until it closes and returns the chosen action, or null when there is no menu or
// nothing was chosen. exec already triggers the action, so the caller must not trigger it again.
QAction* TrackPopupAndDispatch(QMenu* menu, const QPoint& globalPos)
{
    if (menu == nullptr)
        return nullptr;
    OutsidePressWatch watch(menu);
    QAction* chosen = menu->exec(globalPos);
    // A click on a menu bar that closes the menu also opens the bar's menu, as one click. Where the
    // platform hands the press on itself, a popup is up by the time the check runs.
    if (chosen == nullptr && watch.where && watch.button == Qt::LeftButton) {
        // Copied because watch no longer exists when the timer's function runs.
        const QPoint at = *watch.where;
        // Waits for the event loop, so that the closing of this menu is finished before the widget
        // under the position is looked up.
        QTimer::singleShot(0, qApp, [at] {
            auto* bar = qobject_cast<QMenuBar*>(QApplication::widgetAt(at));
            // With a popup already up, a second press on the bar would close it again.
            if (bar == nullptr || QApplication::activePopupWidget() != nullptr || !bar->isEnabled())
                return;
            const QPointF local = bar->mapFromGlobal(QPointF(at));
            // The event needs new, as postEvent takes ownership of it.
            QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, local, QPointF(at),
                                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        });
    }
    return chosen;
}

// --- Printers -------------------------------------------------------------------------

namespace {
// Holds the replaceable source of printers; an empty one means the system's default printer is
// used.
PrinterSource& printerSource()
{
    static PrinterSource source;
    return source;
}
QPointer<CPrintAbortDlg>& currentAbortDialog()
{
    static QPointer<CPrintAbortDlg> dialog;
    return dialog;
}
}  // namespace

// Returns the source in force before, so that a caller can put it back later.
PrinterSource setPrinterSource(PrinterSource source)
{
    return std::exchange(printerSource(), std::move(source));
}

// Returns the printer of the installed source, else the system's default one, and fills in the two
// names for the abort dialog. On null the names are left untouched.
std::unique_ptr<QPrinter> GetDefaultPrinter(QString& deviceName, QString& portName)
{
    std::unique_ptr<QPrinter> printer;
    // An installed source decides alone: when it returns null, the system's printer is not tried.
    if (printerSource()) {
        printer = printerSource()();
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (!info.isNull()) {
            printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
            printer->setPageLayout(engineif::printerSettingsLayout());
        }
    }
    if (printer == nullptr)
        return nullptr;
    deviceName = printer->printerName();
    // The "port" is the output file, which is empty when the printer does not write to one.
    portName = printer->outputFileName();
    if (deviceName.isEmpty())
        deviceName = printer->outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF") : QString();
    return printer;
}

// Only does the arithmetic of line positions; drawing and page feeds are the caller's. The title
// takes two line heights, its own and a blank one, and a line height of at least 1 makes sure that
// y_ advances.
PrintLinePlacer::PrintLinePlacer(int lineHeight, int pageHeight, bool hasTitle)
    : lineHeight_(std::max(lineHeight, 1)),
      pageHeight_(pageHeight),
      y_(hasTitle ? 2 * lineHeight_ : 0)
{
}

// With line height 20, page height 100 and a title, lines go at 40, 60 and 80; the last ends
// exactly at 100 and still fits. Then y_ is 100 and a new page is due. Later pages, without a
// title, hold five lines.
bool PrintLinePlacer::NeedsNewPage() const
{
    // A line taller than the page still gets a page of its own.
    return y_ > 0 && y_ + lineHeight_ > pageHeight_;
}

void PrintLinePlacer::NewPage()
{
    ++pages_;
    y_ = 0;
}

// Returns the top of the line. drawText wants the baseline, hence the ascent that the caller adds.
int PrintLinePlacer::TakeLine()
{
    const int y = y_;
    y_ += lineHeight_;
    return y;
}

// Finds a printer, then draws line by line while a modeless Cancel dialog is up. The loop handles
// events itself, which is how a click on Cancel gets through in the middle of the run.
PrintResult PrintStringArray(const QString& title, const QStringList& lines)
{
    PrintResult result;
    QString device;
    QString port;
    std::unique_ptr<QPrinter> printer = GetDefaultPrinter(device, port);
    // The PDF way is for a system without any queue. Queues without a default printer lead to the
    // message below instead, and so does an installed source that returned null.
    if (printer == nullptr && !printerSource() && !engineif::hasPrinterQueue()) {
        // No printer queue: the lines go into a PDF file, as a report window's do.
        printer = engineif::choosePdfPrinter(ui::messageBoxOwner(), engineif::proposedPdfPath(title));
        if (printer == nullptr)
            return result;
        device = QStringLiteral("PDF");
        port = printer->outputFileName();
    }
    if (printer == nullptr) {
        // Printers on Linux are CUPS's: the advice says where to add one.
        ui::messageBox(QStringLiteral("There is no default printer.\nAdd a printer in the system's printer "
                                      "settings (CUPS: system-config-printer, or http://localhost:631)\n"
                                      "and print again."),
                       ui::MB_OK, QStringLiteral("Error"));
        return result;
    }

    // Since events are handled during printing, the main window is disabled to keep the user from
    // working in it or starting another print.
    QWidget* mainWindow = ui::messageBoxOwner();
    if (mainWindow != nullptr)
        mainWindow->setEnabled(false);
    auto dialog = std::make_unique<CPrintAbortDlg>(title, device, port);
    currentAbortDialog() = dialog.get();
    dialog->show();

    printer->setDocName(title);
    QPainter painter;
    bool completed = false;
    if (painter.begin(printer.get())) {
        // Measured after begin, so the font's sizes are in the printer's units, the same as the
        // page's.
        const int lineHeight = painter.fontMetrics().height();
        const int pageHeight = painter.device()->height();
        const int pageWidth = painter.device()->width();
        const int ascent = painter.fontMetrics().ascent();
        PrintLinePlacer placer(lineHeight, pageHeight, !title.isEmpty());
        if (!title.isEmpty())
            painter.drawText((pageWidth - painter.fontMetrics().horizontalAdvance(title)) / 2, ascent, title);
        bool stopped = false;
        for (const QString& line : lines) {
            QCoreApplication::processEvents();
            if (dialog->aborted()) {
                stopped = true;
                break;
            }
            if (placer.NeedsNewPage()) {
                // The placer starts its page after the printer has done so, which keeps its count
                // in step with the real pages.
                if (!printer->newPage()) {
                    stopped = true;
                    break;
                }
                placer.NewPage();
            }
            painter.drawText(0, placer.TakeLine() + ascent, ExpandTabs(line, 8));
        }
        // A last look for a click on Cancel made while the final line was drawn.
        QCoreApplication::processEvents();
        if (stopped || dialog->aborted()) {
            // Abort has to come before end, which would otherwise finish the job and let it print.
            printer->abort();
            painter.end();
        } else {
            completed = painter.end();
        }
        result.pages = placer.pages();
    }
    result.printed = completed;
    if (completed)
        result.message = engineif::printedMessage(*printer);

    // Enabled before the dialog goes, so that the main window can become active again.
    if (mainWindow != nullptr)
        mainWindow->setEnabled(true);
    currentAbortDialog() = nullptr;
    dialog.reset();
    // Also reached after Cancel and when the painter could not begin.
    if (!result.printed)
        ui::messageBox(QStringLiteral("Nothing Printed"), ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("Error"));
    return result;
}

// --- Abort dialog ---------------------------------------------------------------------

CPrintAbortDlg::CPrintAbortDlg(const QString& title, const QString& device, const QString& port)
    : title_(new QLabel(title, this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Print"));
    setObjectName(QString::number(ved::PrintAbortDialog));
    // Modeless, as the printing loop has to go on running while the dialog is shown.
    setModal(false);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Printing"), this), 0, 0);
    layout->addWidget(title_, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("on the"), this), 1, 0);
    layout->addWidget(new QLabel(device, this), 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("on"), this), 2, 0);
    layout->addWidget(new QLabel(port, this), 2, 1);
    layout->addWidget(cancel_, 3, 0, 1, 2, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, &CPrintAbortDlg::reject);
    ui::keepDialogSize(this);
}

// Null while nothing is being printed.
CPrintAbortDlg* CPrintAbortDlg::current()
{
    return currentAbortDialog();
}

// Leaves out the base class's reject, so the dialog stays until the loop has seen the flag. Escape
// ends up here as well.
void CPrintAbortDlg::reject()
{
    // Cancel marks the run; the printing loop ends it and closes the dialog.
    aborted_ = true;
}

// --- Tabs ----------------------------------------------------------------------------------

QString ExpandTabs(const QString& line, int tabSize)
{
    QString destination;
    // A tab size of 0 or less gives an empty string, whatever the line holds, and so never reaches
    // the modulo below.
    if (line.isEmpty() || tabSize <= 0)
        return destination;
    if (!LineHasTab(line))
        return line;
    destination.reserve(line.size() + tabSize);
    for (QChar c : line) {
        if (c == u'\t') {
            // Fills up to the next multiple of tabSize, counted in the expanded text. With size 8,
            // "ab\tc" gets 6 blanks and c lands in column 8; a tab standing at column 8 adds a
            // full 8.
            const qsizetype blanks = tabSize - destination.size() % tabSize;
            destination.append(QString(blanks, u' '));
        } else {
            destination.append(c);
        }
    }
    return destination;
}

// The result is built before it is assigned, so destination and line may be the same string.
void ExpandTabs(QString& destination, const QString& line, int tabSize)
{
    destination = ExpandTabs(line, tabSize);
}

bool LineHasTab(const QString& line)
{
    return line.contains(u'\t');
}

}  // namespace zolva::shell
