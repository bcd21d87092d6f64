// The read-only window over a report file of the engine's viewer: plain text or styled pages,
// printing, and the drill-down of styled cells.
#include "platform/engineif/report_window.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/print_target.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "platform/win/directories.h"

#include <QAction>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QtMath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace zolva::engineif {
namespace {

// The report's text as shown: OEM decoded, CR LF as LF, each form feed (a new
// page) as a line of dashes of its own.
QString shownText(const QByteArray& bytes)
{
    QString text = QString::fromStdString(win::oemToUtf8(bytes.toStdString()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString rule = QString(40, QLatin1Char('-'));
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\f')) {
            if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
                out += QLatin1Char('\n');
            if (!out.isEmpty())
                out += rule + QLatin1Char('\n');
            continue;
        }
        out += c;
    }
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

ReportWindow::PrinterChooser& printerChooser()
{
    static ReportWindow::PrinterChooser chooser;
    return chooser;
}

ReportWindow::DrillRunner& drillRunner()
{
    static ReportWindow::DrillRunner runner;
    return runner;
}

constexpr int kPageGap = 12;  // pixels around and between the sheets

// The sheets of a styled report, one under the other on a grey ground, at the
// screen's scale; a double click on a cell hands it to the window.
class PagesView final : public QWidget {
public:
    PagesView(const StyledReportPages& pages, qreal scale, std::function<void(StyledCell)> doubleClicked,
              QWidget* parent)
        : QWidget(parent),
          pages_(pages),
          scale_(scale),
          doubleClicked_(std::move(doubleClicked))
    {
        const QSizeF sheet = pages_.pageSize() * scale_;
        sheet_ = QSize(qCeil(sheet.width()), qCeil(sheet.height()));
        setFixedSize(sheet_.width() + 2 * kPageGap,
                     std::max(1, pages_.pageCount()) * (sheet_.height() + kPageGap) + kPageGap);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QPoint origin(int page) const { return {kPageGap, kPageGap + page * (sheet_.height() + kPageGap)}; }

    // The page under a point of the widget and the point in the page's points.
    std::optional<std::pair<int, QPointF>> pagePoint(QPoint at) const
    {
        const int page = (at.y() - kPageGap) / (sheet_.height() + kPageGap);
        if (at.y() < kPageGap || page >= pages_.pageCount())
            return std::nullopt;
        const QPoint corner = origin(page);
        return std::make_pair(page, QPointF(at - corner) / scale_);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(128, 128, 128));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (int page = 0; page < pages_.pageCount(); ++page) {
            const QRect sheet(origin(page), sheet_);
            if (!sheet.intersects(event->rect()))
                continue;
            painter.fillRect(sheet, Qt::white);
            painter.save();
            painter.translate(sheet.topLeft());
            painter.scale(scale_, scale_);
            pages_.paintPage(painter, page);
            painter.restore();
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        setCursor(drillCell(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QWidget::mouseMoveEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (const auto at = pagePoint(event->position().toPoint()))
            if (const auto cell = pages_.cellAt(at->first, at->second))
                doubleClicked_(*cell);
        QWidget::mouseDoubleClickEvent(event);
    }

private:
    bool drillCell(QPoint at) const
    {
        const auto where = pagePoint(at);
        if (!where)
            return false;
        const auto cell = pages_.cellAt(where->first, where->second);
        return cell && pages_.drillAt(*cell);
    }

    const StyledReportPages& pages_;
    qreal scale_;
    QSize sheet_;
    std::function<void(StyledCell)> doubleClicked_;
};

// A name that goes into an engine command line as it is: letters, digits and the few marks
// that names of procedures and columns use.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$#@][A-Za-z0-9_$#@.-]*$"));
    return plain.match(name).hasMatch();
}

// The sheet as a page layout: the paper upright and the orientation, no printer margins (the
// report's margins are on the sheet).
QPageLayout sheetLayout(QSizeF sheet)
{
    const bool landscape = sheet.width() > sheet.height();
    const QSizeF upright = landscape ? sheet.transposed() : sheet;
    return QPageLayout(QPageSize(upright, QPageSize::Point, QString(), QPageSize::FuzzyOrientationMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

}  // namespace

ReportWindow::ReportWindow(QWidget* parent) : QWidget(parent), view_(new QPlainTextEdit(this))
{
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setWindowTitle(QStringLiteral("Report"));
    setFocusProxy(view_);
    view_->installEventFilter(this);
    auto* printAction = new QAction(QStringLiteral("Print"), this);
    printAction->setShortcut(QKeySequence::Print);
    printAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(printAction, &QAction::triggered, this, &ReportWindow::print);
    addAction(printAction);
}

ReportWindow::~ReportWindow() = default;

bool ReportWindow::openFile(const QString& path, bool removeAfterRead)
{
    path_ = path;
    error_.clear();
    if (name_.isEmpty())
        setWindowTitle("Report - " + QFileInfo(path).fileName());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("The report file %1 cannot be read: %2").arg(path, file.errorString());
    } else if (file.size() > kMaxReportBytes) {
        error_ = QStringLiteral("The report file %1 is too large to be shown (%2 bytes)").arg(path).arg(file.size());
    } else {
        const QByteArray bytes = file.readAll();
        const std::string_view content(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (file.error() != QFileDevice::NoError) {
            error_ = QStringLiteral("The report file %1 cannot be read: %2").arg(path, file.errorString());
        } else if (engine::isStyledReport(content)) {
            engine::StyledReportRead read = engine::readStyledReport(content);
            if (!read.error.empty()) {
                // A broken file is kept for whoever looks into it.
                error_ = QStringLiteral("The report file %1 cannot be shown: %2")
                             .arg(path, QString::fromStdString(read.error));
            } else {
                showStyled(std::move(read.report));
                if (removeAfterRead)
                    file.remove();
                return true;
            }
        } else {
            plainText_ = QString::fromStdString(win::oemToUtf8(bytes.toStdString()));
            view_->setPlainText(shownText(bytes));
            longestLine_ = 0;
            int longestLength = 0;
            for (QTextBlock block = view_->document()->firstBlock(); block.isValid(); block = block.next()) {
                if (block.length() > longestLength) {
                    longestLength = block.length();
                    longestLine_ = block.blockNumber();
                }
            }
            layOutLongestLine();
            if (removeAfterRead)
                file.remove();
            return true;
        }
    }
    view_->setPlainText(error_);
    return false;
}

void ReportWindow::layOutLongestLine()
{
    // The view lays lines out as they come into sight, and its sideways range
    // grows with them; laying the longest line out lets the scroll bar reach
    // its end from the start.
    const QTextBlock longest = view_->document()->findBlockByNumber(longestLine_);
    if (longest.isValid())
        view_->document()->documentLayout()->blockBoundingRect(longest);
}

bool ReportWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A new size lays the view out again from the lines in sight.
    if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, &ReportWindow::layOutLongestLine, Qt::QueuedConnection);
    if (event->type() != QEvent::KeyPress || (watched != view_ && watched != pagesArea_))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool control = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    // Ctrl+End in the plain view: the cursor to the report's end and the view to the bottom of
    // its range, where the last line shows whole. The view's own key stops where the last line
    // touches the window's edge, which is a line short of the bottom or not as the font's line
    // height falls.
    if (watched == view_ && control && key->key() == Qt::Key_End) {
        view_->moveCursor(QTextCursor::End);
        view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
        view_->ensureCursorVisible();
        return true;
    }
    // The sheets take the plain view's Ctrl+Home and Ctrl+End; the scroll area pages and
    // scrolls with the other keys itself.
    if (watched == pagesArea_ && control && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
        QScrollBar* down = pagesArea_->verticalScrollBar();
        down->setValue(key->key() == Qt::Key_Home ? down->minimum() : down->maximum());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QSize ReportWindow::sizeHint() const
{
    if (pagesArea_ != nullptr && pagesView() != nullptr) {
        // A sheet's width, and its height up to what the screen shows of it.
        const QSize sheets = pagesView()->size();
        const int frame = 2 * pagesArea_->frameWidth();
        const int scrollBar = pagesArea_->verticalScrollBar()->sizeHint().width();
        const int oneSheet = pageOrigin(1).y() - pageOrigin(0).y() + kPageGap;
        return {sheets.width() + frame + scrollBar, std::min(oneSheet, 800) + frame};
    }
    const QFontMetrics metrics(view_->font());
    int longest = 0;
    for (QTextBlock block = view_->document()->firstBlock(); block.isValid(); block = block.next())
        longest = std::max(longest, metrics.horizontalAdvance(block.text()));
    const int frame = 2 * view_->frameWidth() + 2 * static_cast<int>(view_->document()->documentMargin());
    const int scrollBar = view_->verticalScrollBar()->sizeHint().width();
    return {longest + frame + scrollBar + metrics.averageCharWidth(), 40 * metrics.lineSpacing() + frame};
}

QString ReportWindow::text() const
{
    return pages_ ? pages_->text() : view_->toPlainText();
}

void ReportWindow::showStyled(engine::StyledReport report)
{
    pages_ = std::make_unique<StyledReportPages>(std::move(report));
    delete pagesArea_;
    pagesArea_ = new QScrollArea(this);
    pagesArea_->setBackgroundRole(QPalette::Dark);
    pagesArea_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pagesArea_->setWidget(new PagesView(
        *pages_, screenScale(), [this](StyledCell cell) { runDrill(cell); }, pagesArea_));
    layout()->addWidget(pagesArea_);
    view_->hide();
    setFocusProxy(pagesArea_);
    pagesArea_->installEventFilter(this);
}

QWidget* ReportWindow::pagesView() const
{
    return pagesArea_ != nullptr ? pagesArea_->widget() : nullptr;
}

QPoint ReportWindow::pageOrigin(int page) const
{
    const auto* view = static_cast<const PagesView*>(pagesView());
    return view != nullptr ? view->origin(page) : QPoint();
}

qreal ReportWindow::screenScale() const
{
    return logicalDpiX() / 72.0;
}

ReportWindow::PrinterChooser ReportWindow::setPrinterChooser(PrinterChooser chooser)
{
    return std::exchange(printerChooser(), std::move(chooser));
}

ReportWindow::DrillRunner ReportWindow::setDrillRunner(DrillRunner runner)
{
    return std::exchange(drillRunner(), std::move(runner));
}

bool ReportWindow::printOn(QPrinter& printer)
{
    printer.setFullPage(true);
    printer.setDocName(windowTitle());
    if (pages_)
        printer.setPageLayout(sheetLayout(pages_->pageSize()));
    QPainter painter;
    if (!painter.begin(&printer)) {
        error_ = QStringLiteral("The report cannot be printed: the printer %1 does not start")
                     .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName());
        return false;
    }
    if (pages_) {
        const QSizeF sheet = pages_->pageSize();
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        // A screen report wider than the paper is made to fit it.
        const qreal scale = std::min(paper.width() / sheet.width(), paper.height() / sheet.height());
        for (int page = 0; page < pages_->pageCount(); ++page) {
            if (page > 0)
                printer.newPage();
            painter.save();
            painter.scale(scale, scale);
            pages_->paintPage(painter, page);
            painter.restore();
        }
        return painter.end();
    }
    // A plain report: its lines in the fixed font, a new sheet at each page of the report
    // and wherever the sheet is full.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    painter.setFont(font);
    const QFontMetricsF metrics(painter.font());
    const QRectF body = printer.pageRect(QPrinter::DevicePixel);
    const qreal margin = printer.resolution() / 2.0;  // half an inch round the lines
    const QRectF area = body.adjusted(margin, margin, -margin, -margin);
    qreal y = area.top();
    bool pageUsed = false;
    QStringList pages = plainText_.split(QLatin1Char('\f'));
    // The report's pages each begin with a form feed; what stands before the first one is what
    // the engine said before the report began (DEFAULT FILEDEF ..., RECORDS= ...), which the
    // window shows but a printout leaves out.
    if (pages.size() > 1)
        pages.removeFirst();
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (p > 0 && pageUsed) {
            printer.newPage();
            y = area.top();
            pageUsed = false;
        }
        QString page = pages[p];
        page.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList lines = page.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i == lines.size() - 1 && lines[i].isEmpty())
                break;
            if (pageUsed && y + metrics.height() > area.bottom()) {
                printer.newPage();
                y = area.top();
            }
            painter.drawText(QPointF(area.left(), y + metrics.ascent()), lines[i]);
            y += metrics.height();
            pageUsed = true;
        }
    }
    return painter.end();
}

void ReportWindow::print()
{
    std::unique_ptr<QPrinter> printer;
    if (printerChooser()) {
        printer = printerChooser()(*this);
    } else if (hasPrinterQueue()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPageLayout(pages_ ? sheetLayout(pages_->pageSize()) : printerSettingsLayout());
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            printer.reset();
    } else {
        // No printer queue: the report goes into a PDF file.
        printer = choosePdfPrinter(this, proposedPdfPath(name_.isEmpty() ? path_ : name_));
    }
    if (printer == nullptr)
        return;
    if (!printOn(*printer)) {
        ui::messageBox(error_, ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("Print"));
        return;
    }
    emit printed(printedMessage(*printer));
}

void ReportWindow::setReportName(const QString& name)
{
    name_ = name;
    setWindowTitle(QStringLiteral("Report - ") + name);
}

QString ReportWindow::drillCommandLine(const DrillCall& call, QString* refusal)
{
    const auto refuse = [refusal](const QString& why) {
        if (refusal != nullptr)
            *refusal = why;
        return QString();
    };
    if (!isPlainName(call.procedure))
        return refuse(QStringLiteral("The drill-down procedure \"%1\" is not a procedure name.").arg(call.procedure));
    QStringList parameters;
    for (const auto& [name, value] : call.parameters) {
        if (!isPlainName(name))
            return refuse(QStringLiteral("The drill-down parameter \"%1\" is not a name.").arg(name));
        for (const QChar c : value)
            if (c.category() == QChar::Other_Control)
                return refuse(
                    QStringLiteral("The value of the drill-down parameter %1 holds a control character.").arg(name));
        // Quoted, a quote doubled: the value stays one value of the command whatever it holds.
        QString quoted = value;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        parameters << name.toUpper() + QStringLiteral("='") + quoted + QLatin1Char('\'');
    }
    QString line = QStringLiteral("EX ") + call.procedure.toUpper();
    if (!parameters.isEmpty())
        line += QLatin1Char(' ') + parameters.join(QLatin1Char(','));
    return line;
}

bool ReportWindow::runDrill(StyledCell cell)
{
    if (!pages_)
        return false;
    const std::optional<DrillCall> call = pages_->drillAt(cell);
    if (!call)
        return false;
    QString refusal;
    const QString line = drillCommandLine(*call, &refusal);
    if (line.isEmpty()) {
        ui::messageBox(refusal, ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("Drill-down"));
        return false;
    }
    if (drillRunner())
        drillRunner()({line}, call->procedure);
    else
        CZOLVA().EXECUTEZEXFROMARRAY({line}, call->procedure);
    return true;
}

bool ReportWindow::onCommand(int id)
{
    if (id != kPrintCommand)
        return false;
    print();
    return true;
}

bool ReportWindow::onUpdateCommand(ui::CommandUpdate& update)
{
    if (update.id != kPrintCommand)
        return false;
    update.enabled = !path_.isEmpty() && error_.isEmpty();
    return true;
}

bool ReportWindow::isEngineReportFile(const QString& path)
{
    static const QRegularExpression name(QStringLiteral("^report-[^/]{6}$"));
    const QFileInfo info(path);
    if (!info.isAbsolute() || info.isSymLink() || !info.isFile() || !name.match(info.fileName()).hasMatch())
        return false;
    const win::PathResult directory = win::privateDirectory();
    if (!directory)
        return false;
    return QDir(info.absolutePath()).canonicalPath() == QDir(QString::fromStdString(directory.path)).canonicalPath();
}

}  // namespace zolva::engineif
