// The engine's session window: its log and its command line.
#include "platform/engineif/session_window.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zolva::engineif {
namespace {

// The QPointer turns null by itself when the window is destroyed, for instance along with its
// parent. After that, instance() answers null and showSession() makes a new window instead of
// touching a dead one.
QPointer<SessionWindow>& theWindow()
{
    static QPointer<SessionWindow> window;
    return window;
}

}  // namespace

SessionWindow::SessionWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      log_(new QPlainTextEdit(this)),
      command_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("ZOLVA Session"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setFont(fixed);
    // Once the log holds this many lines, each new one drops the oldest, so a long session cannot
    // grow it without end.
    log_->setMaximumBlockCount(EngineProcess::kSessionLineLimit);
    log_->setFocusPolicy(Qt::ClickFocus);
    command_->setFont(fixed);
    auto* label = new QLabel(QStringLiteral("&Command:"), this);
    label->setBuddy(command_);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(command_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log_, 1);
    layout->addLayout(row);
    connect(command_, &QLineEdit::returnPressed, this, &SessionWindow::sendCommand);
    setFocusProxy(command_);
    const QFontMetrics metrics(fixed);
    resize(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 25);
    follow(EngineProcess::instance());
}

SessionWindow::~SessionWindow() = default;

SessionWindow* SessionWindow::instance()
{
    return theWindow().data();
}

SessionWindow* SessionWindow::showSession()
{
    QPointer<SessionWindow>& window = theWindow();
    if (!window)
        window = new SessionWindow(registeredShellWindow());
    // The engine object may have been made again since.
    window->follow(EngineProcess::instance());
    window->show();
    window->raise();
    window->activateWindow();
    window->command_->setFocus();
    return window;
}

QStringList SessionWindow::lines() const
{
    // Splitting an empty text would give a list with one empty line, so an empty log is answered
    // as an empty list.
    const QString text = log_->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void SessionWindow::follow(EngineProcess* engine)
{
    // A null engine does not return here even when none was followed before: the log is cleared
    // and the notice written anew, so it stands there once however often the window is shown.
    if (engine == engine_.data() && engine != nullptr)
        return;
    // An engine still alive must be let go first, or its lines would mix with those of the new
    // one.
    if (engine_)
        disconnect(engine_, nullptr, this, nullptr);
    engine_ = engine;
    log_->clear();
    if (!engine_) {
        append(QStringLiteral("The ZOLVA engine is not running."));
        return;
    }
    // The lines already written are copied first and only later ones come through the signal.
    for (const QString& line : engine_->sessionLines())
        append(line);
    connect(engine_, &EngineProcess::sessionLine, this, &SessionWindow::append);
}

void SessionWindow::append(const QString& line)
{
    QScrollBar* bar = log_->verticalScrollBar();
    // This has to be read before the line is added, because adding it can raise the bar's maximum.
    const bool atEnd = bar->value() == bar->maximum();
    log_->appendPlainText(line);
    // The newest line stays in sight unless the user scrolled back.
    if (atEnd)
        bar->setValue(bar->maximum());
}

void SessionWindow::sendCommand()
{
    const QString line = command_->text().trimmed();
    if (line.isEmpty())
        return;
    // A refused command stays in the line, to be mended; the box says why.
    if (!EngineProcess::instance() || !EngineProcess::instance()->running()) {
        CZOLVA().KEYBOARDCOMMAND(line);
        return;
    }
    command_->clear();
    CZOLVA().KEYBOARDCOMMAND(line);
}

void SessionWindow::keyPressEvent(QKeyEvent* event)
{
    // The window is only hidden: it keeps its log and its connection, and goes on gathering lines
    // until showSession() shows it again.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zolva::engineif
