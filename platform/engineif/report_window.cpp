// The read-only window over a report file of the engine's viewer.
#include "platform/engineif/report_window.h"

#include "platform/win/codepage.h"
#include "platform/win/directories.h"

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
}

ReportWindow::~ReportWindow() = default;

bool ReportWindow::openFile(const QString& path, bool removeAfterRead)
{
    path_ = path;
    error_.clear();
    setWindowTitle("Report - " + QFileInfo(path).fileName());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("The report file %1 cannot be read: %2").arg(path, file.errorString());
    } else if (file.size() > kMaxReportBytes) {
        error_ = QStringLiteral("The report file %1 is too large to be shown (%2 bytes)")
                     .arg(path)
                     .arg(file.size());
    } else {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            error_ = QStringLiteral("The report file %1 cannot be read: %2").arg(path, file.errorString());
        } else {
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
    return QWidget::eventFilter(watched, event);
}

QSize ReportWindow::sizeHint() const
{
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
    return view_->toPlainText();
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
    return QDir(info.absolutePath()).canonicalPath() ==
           QDir(QString::fromStdString(directory.path)).canonicalPath();
}

}  // namespace zolva::engineif
