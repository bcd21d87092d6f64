// The help window in place of WinHelp, and the search for the shell's help
// file along the ZOLHELP directories.
#include "platform/ui/help.h"

#include "platform/win/codepage.h"
#include "platform/win/dos_find.h"
#include "platform/win/environment.h"
#include "platform/win/profile.h"
#include "platform/ui/message_box.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

#include <array>

namespace zolva::ui {

namespace {

// A help file larger than this is not read into the window.
constexpr qint64 kMaxShownBytes = 4 * 1024 * 1024;

struct LastRequest {
    unsigned context = 0;
    unsigned command = 0;
    QString file;
};

LastRequest& last() {
    static LastRequest request;
    return request;
}

QPointer<HelpWindow>& openWindow() {
    static QPointer<HelpWindow> window;
    return window;
}

QString hex(std::uint32_t value) { return QString::number(value, 16).toUpper(); }

// The file name, found without regard to case in its directory; the name as
// given when there is no such file.
QString existingFile(const QString& path, bool* exists) {
    const QFileInfo info(path);
    const std::string directory = info.path().toStdString();
    const std::string name = info.fileName().toStdString();
    if (auto found = zolva::win::findNameNoCase(directory, name)) {
        const QString resolved = QString::fromStdString(zolva::win::joinPath(directory, *found));
        if (QFileInfo(resolved).isFile()) {
            *exists = true;
            return info.path() == QStringLiteral(".") && !path.startsWith(QStringLiteral("./"))
                       ? QString::fromStdString(*found)
                       : resolved;
        }
    }
    *exists = false;
    return path;
}

}  // namespace

std::optional<QString> replaceReferences(const QString& text, const ReferenceValue& value) {
    QString result;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('%'), at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0) {
            result += text.mid(at);
            break;
        }
        result += text.mid(at, open - at);
        const std::optional<QString> replacement = value(text.mid(open + 1, close - open - 1));
        if (!replacement) return std::nullopt;
        result += *replacement;
        at = close + 1;
    }
    return result;
}

QString expandEnvironment(const QString& text) {
    return replaceReferences(text, [](const QString& name) -> std::optional<QString> {
               const auto value = zolva::win::environmentVariable(name.toStdString());
               if (!value || value->empty()) return std::nullopt;
               return QString::fromLocal8Bit(value->data(), static_cast<qsizetype>(value->size()));
           })
        .value_or(QString());
}

QString findHelpFile(const QString& fileName, const EnvironmentExpander& expand) {
    std::array<char, 257> buffer{};
    zolva::win::GetPrivateProfileString("MISC", "ZOLHELP", "", buffer.data(), buffer.size(),
                                        "ZAVIZE.INI");
    QString value = QString::fromStdString(zolva::win::ansiToUtf8(buffer.data()));
    // A setting that names a variable is that variable's value; without a
    // value, the ZOLHELP variable's.
    if (value.size() > 2 && value.startsWith(QLatin1Char('%')) && value.endsWith(QLatin1Char('%')))
        value = expand(value);
    if (value.isEmpty()) value = expand(QStringLiteral("%ZOLHELP%"));

    QString candidate = fileName;
    for (const QString& entry : value.split(QLatin1Char(';'))) {
        QString directory = QString::fromStdString(zolva::win::toForwardSlashes(entry.toStdString()));
        if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/')) &&
            !directory.endsWith(QLatin1Char(':')))
            directory += QLatin1Char('/');
        bool exists = false;
        candidate = existingFile(directory + fileName, &exists);
        if (exists) return candidate;
    }
    return candidate;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_ = new QPlainTextEdit(this);
    body_->setReadOnly(true);
    layout->addWidget(status_);
    layout->addWidget(body_, 1);
    resize(560, 420);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::showTopic(const QString& helpFile, unsigned command, std::uint32_t data,
                           const QString& key) {
    bool exists = false;
    helpFile_ = existingFile(helpFile, &exists);
    hasFile_ = exists;
    setWindowTitle(QStringLiteral("Help - %1").arg(QFileInfo(helpFile_).fileName()));

    QString topic;
    switch (command) {
    case HELP_CONTEXT:
        topic = QStringLiteral("context %1 [0x%2]").arg(data).arg(hex(data));
        break;
    case HELP_INDEX:
        topic = QStringLiteral("the contents");
        break;
    case HELP_HELPONHELP:
        topic = QStringLiteral("how to use help");
        break;
    case HELP_KEY:
    case HELP_PARTIALKEY:
        topic = key.isEmpty() ? QStringLiteral("the contents") : QStringLiteral("the word \"%1\"").arg(key);
        break;
    default:
        topic = QStringLiteral("request %1").arg(command);
        break;
    }

    if (!hasFile_) {
        status_->setText(QStringLiteral("There is no help file to show %2: \"%1\" does not exist. "
                                        "The ZOLHELP setting (section MISC of ZAVIZE.INI) or the "
                                        "ZOLHELP environment variable names the directories that "
                                        "hold the help files.")
                             .arg(helpFile_, topic));
        body_->clear();
        return;
    }

    status_->setText(QStringLiteral("Help file \"%1\", showing %2.").arg(helpFile_, topic));

    QFile file(helpFile_);
    if (!file.open(QIODevice::ReadOnly)) {
        body_->setPlainText(QStringLiteral("The help file cannot be read: %1").arg(file.errorString()));
        return;
    }
    if (file.size() > kMaxShownBytes) {
        body_->setPlainText(QStringLiteral("The help file is too large to be shown here."));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0')) {
        body_->setPlainText(QStringLiteral("The help file is not a text file and cannot be shown here."));
        return;
    }
    body_->setPlainText(QString::fromUtf8(bytes));
}

QString HelpWindow::statusText() const { return status_->text(); }

QString HelpWindow::bodyText() const { return body_->toPlainText(); }

namespace {

bool request(QWidget* owner, const QString& helpFile, unsigned command, std::uint32_t data,
             const QString& key) {
    switch (command) {
    case HELP_QUIT:
        last().command = command;
        if (HelpWindow* window = openWindow().data()) window->close();
        return true;
    case HELP_CONTEXT:
    case HELP_INDEX:
    case HELP_HELPONHELP:
    case HELP_KEY:
    case HELP_PARTIALKEY:
        break;
    default:
        return false;
    }

    const QString file = helpFile.isEmpty() ? findHelpFile() : helpFile;
    last().command = command;
    last().file = file;
    if (command == HELP_CONTEXT) last().context = data;

    HelpWindow* window = openWindow().data();
    if (window == nullptr) {
        // Parented to the asking window so that it goes with the frame, as
        // WinHelp's window went when the program quit help.
        window = new HelpWindow(owner);
        openWindow() = window;
    }
    window->showTopic(file, command, data, key);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace

bool winHelp(QWidget* owner, const QString& helpFile, unsigned command, std::uint32_t data) {
    return request(owner, helpFile, command, data, {});
}

bool winHelp(QWidget* owner, const QString& helpFile, unsigned command, const QString& key) {
    return request(owner, helpFile, command, 0, key);
}

void showHelp(unsigned context, const QString& helpFile) {
    winHelp(messageBoxOwner(), helpFile, HELP_CONTEXT, context);
}

HelpWindow* helpWindow() { return openWindow().data(); }

unsigned lastHelpContext() { return last().context; }

unsigned lastHelpCommand() { return last().command; }

QString lastHelpFile() { return last().file; }

}  // namespace zolva::ui
