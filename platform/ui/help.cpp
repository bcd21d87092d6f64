// The help window in place of WinHelp, and the search for the shell's help
// file along the ZOLHELP directories.
#include "platform/ui/help.h"

#include "platform/win/codepage.h"
#include "platform/win/dos_find.h"
#include "platform/win/environment.h"
#include "platform/win/profile.h"
#include "platform/ui/message_box.h"

#include "platform/ui/help_file.h"

#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace zolva::ui {

namespace {

// Answers help requests by finding a help file and showing one of its topics in a single reusable
// window. winHelp() and showHelp() end in request(), which resolves the file through
// findHelpFile(), records what was asked in last(), then creates, reparents or reuses the window
// held by openWindow() and hands it to showTopic(). showTopic() loads the file and picks a topic;
// showFileTopic() renders it, as it also does for link clicks and Back. showTopic() rewrites the
// status line, so a note has to be added after it.
struct LastRequest {
    unsigned context = 0;
    unsigned command = 0;
    QString file;
};

LastRequest& last()
{
    static LastRequest request;
    return request;
}

// Tracks the window without owning it. The window deletes itself when closed, and the QPointer
// then reads as null, so the next request builds a new one.
QPointer<HelpWindow>& openWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

// The file name, found without regard to case in its directory; the name as
// given when there is no such file.
QString existingFile(const QString& path, bool* exists)
{
    const QFileInfo info(path);
    const std::string directory = info.path().toStdString();
    const std::string name = info.fileName().toStdString();
    if (auto found = zolva::win::findNameNoCase(directory, name)) {
        const QString resolved = QString::fromStdString(zolva::win::joinPath(directory, *found));
        if (QFileInfo(resolved).isFile()) {
            *exists = true;
            // QFileInfo gives "." as the directory of a bare name. For such a name the spelling
            // found on disk is returned alone: "zolshell.hlp" may come back as "ZOLSHELL.HLP",
            // while "./zolshell.hlp" gets the joined path.
            return info.path() == QStringLiteral(".") && !path.startsWith(QStringLiteral("./"))
                       ? QString::fromStdString(*found)
                       : resolved;
        }
    }
    *exists = false;
    return path;
}

bool helpFileExists(const QString& path)
{
    // Qt resource paths begin with ":" and are not on disk, so they go to QFileInfo instead of the
    // directory search.
    if (path.startsWith(QLatin1Char(':')))
        return QFileInfo(path).isFile();
    bool exists = false;
    existingFile(path, &exists);
    return exists;
}

}  // namespace

// Copies plain stretches and replaced references in turn. With X standing for 1, "a%X%b" gives
// "a", then "1", then "b"; "50% off" has no second "%" and is copied whole. An empty name, as in
// "%%", is passed to value like any other.
std::optional<QString> replaceReferences(const QString& text, const ReferenceValue& value)
{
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
        if (!replacement)
            return std::nullopt;
        result += *replacement;
        // Scanning goes on behind the closing "%" of the source text, so a "%" inside an inserted
        // value is not expanded again.
        at = close + 1;
    }
    return result;
}

QString expandEnvironment(const QString& text)
{
    return replaceReferences(text,
                             [](const QString& name) -> std::optional<QString> {
                                 const auto value = zolva::win::environmentVariable(name.toStdString());
                                 if (!value || value->empty())
                                     return std::nullopt;
                                 return QString::fromLocal8Bit(value->data(), static_cast<qsizetype>(value->size()));
                             })
        .value_or(QString());
}

QString findHelpFile(const QString& fileName, const EnvironmentExpander& expand)
{
    std::array<char, 257> buffer{};
    zolva::win::GetPrivateProfileString("MISC", "ZOLHELP", "", buffer.data(), buffer.size(), "ZAVIZE.INI");
    QString value = QString::fromStdString(zolva::win::ansiToUtf8(buffer.data()));
    // A setting that names a variable is that variable's value; without a
    // value, the ZOLHELP variable's.
    if (value.size() > 2 && value.startsWith(QLatin1Char('%')) && value.endsWith(QLatin1Char('%')))
        value = expand(value);
    if (value.isEmpty())
        value = expand(QStringLiteral("%ZOLHELP%"));

    QString candidate = fileName;
    // An empty value still splits into one empty entry, so the bare fileName is tried in the
    // working directory. With "/a;/b/" the candidates are "/a/" and "/b/" followed by fileName; an
    // entry "C:" gets no slash.
    for (const QString& entry : value.split(QLatin1Char(';'))) {
        QString directory = QString::fromStdString(zolva::win::toForwardSlashes(entry.toStdString()));
        if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char(':')))
            directory += QLatin1Char('/');
        bool exists = false;
        candidate = existingFile(directory + fileName, &exists);
        if (exists)
            return candidate;
    }
    const QString builtIn = QString::fromLatin1(kBuiltInHelp) + fileName.toLower();
    if (QFileInfo(builtIn).isFile())
        return builtIn;
    return candidate;
}

// History holds topic names rather than pointers, so a step back looks the name up in the loaded
// file. An empty optional means that no file is loaded, and the topic accessors check for that.
struct HelpWindow::Content {
    std::optional<HelpFile> file;
    std::vector<QString> history;
};

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), content_(std::make_unique<Content>())
{
    setWindowTitle(QStringLiteral("Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    backButton_ = new QPushButton(QStringLiteral("&Back"), this);
    backButton_->setEnabled(false);
    buttons->addWidget(contents);
    buttons->addWidget(backButton_);
    buttons->addStretch(1);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->hide();
    body_ = new QTextBrowser(this);
    // The browser must not follow links by itself, since topic links are not documents it could
    // load. The anchorClicked handler below turns "topic:NAME" into showNamedTopic(NAME) and
    // ignores other schemes.
    body_->setOpenLinks(false);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    layout->addWidget(body_, 1);
    resize(520, 560);

    connect(contents, &QPushButton::clicked, this,
            [this] { showNamedTopic(QString::fromLatin1(HelpFile::kContentsTopic)); });
    connect(backButton_, &QPushButton::clicked, this, &HelpWindow::back);
    connect(body_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("topic"))
            showNamedTopic(url.path());
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// Defined here because the unique_ptr needs the complete Content type to destroy it, and the
// header only declares that type.
HelpWindow::~HelpWindow() = default;

// An empty text hides the label, so it takes no room above the topic.
void HelpWindow::setStatus(const QString& text)
{
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

// Starts afresh for each request: file, history and topic name are cleared first, so Back never
// leads into another file and a failed load leaves no old topic behind. On failure it returns with
// a status text and an empty body; hasHelpFile() then tells a missing file (false) from one that
// could not be read (true).
void HelpWindow::showTopic(const QString& helpFile, unsigned command, std::uint32_t data, const QString& key)
{
    bool exists = false;
    const bool builtIn = helpFile.startsWith(QLatin1Char(':'));
    helpFile_ = builtIn ? helpFile : existingFile(helpFile, &exists);
    hasFile_ = builtIn ? QFileInfo(helpFile_).isFile() : exists;
    content_->file.reset();
    content_->history.clear();
    backButton_->setEnabled(false);
    topicName_.clear();
    body_->clear();
    setWindowTitle(QStringLiteral("Help"));
    // The file's name as the user knows it; a copy built in has no place to name.
    const QString shownName = builtIn ? QFileInfo(helpFile_).fileName().toUpper() : helpFile_;

    if (!hasFile_) {
        setStatus(QStringLiteral("There is no help file \"%1\". The ZOLHELP setting (section MISC of "
                                 "ZAVIZE.INI) or the ZOLHELP environment variable names the directories "
                                 "that hold the help files.")
                      .arg(shownName));
        return;
    }
    QString error;
    content_->file = HelpFile::load(helpFile_, &error);
    if (!content_->file) {
        setStatus(QStringLiteral("The help file \"%1\" cannot be shown: %2.").arg(shownName, error));
        return;
    }

    const HelpFile& file = *content_->file;
    const HelpFile::Topic* topic = nullptr;
    QString note;
    switch (command) {
        case HELP_CONTEXT:
            // A context no topic claims shows the contents: never the bare number.
            topic = file.topicForContext(data);
            break;
        case HELP_HELPONHELP:
            topic = file.topic(QString::fromLatin1(HelpFile::kUsingHelpTopic));
            break;
        case HELP_KEY:
        case HELP_PARTIALKEY:
            // A blank word shows the contents without a note, since nothing was looked up.
            if (!key.trimmed().isEmpty()) {
                topic = file.topicForKeyword(key, command == HELP_PARTIALKEY);
                if (topic == nullptr)
                    note = QStringLiteral("No help topic tells of \"%1\"; here are the contents.").arg(key.trimmed());
            }
            break;
        default:
            break;
    }
    if (topic == nullptr)
        topic = &file.contents();
    showFileTopic(topic->name, false);
    setStatus(note);
}

// Used for links and the Contents button. An unknown name changes nothing: topic, status and
// history stay as they are.
bool HelpWindow::showNamedTopic(const QString& name)
{
    if (!content_->file || content_->file->topic(name) == nullptr)
        return false;
    showFileTopic(name, true);
    setStatus(QString());
    return true;
}

void HelpWindow::showFileTopic(const QString& name, bool remember)
{
    const HelpFile& file = *content_->file;
    const HelpFile::Topic* topic = file.topic(name);
    if (topic == nullptr)
        return;
    // Showing the same topic again adds no history entry. Going from A to B to C leaves A, B; Back
    // then shows B and leaves A, because back() passes remember as false.
    if (remember && !topicName_.isEmpty() && topicName_ != name)
        content_->history.push_back(topicName_);
    topicName_ = name;
    backButton_->setEnabled(!content_->history.empty());
    body_->setHtml(file.toHtml(*topic));
    setWindowTitle(QStringLiteral("Help - %1").arg(topic->title));
}

void HelpWindow::back()
{
    if (content_->history.empty())
        return;
    // Copied before pop_back() destroys the entry.
    const QString previous = content_->history.back();
    content_->history.pop_back();
    showFileTopic(previous, false);
    setStatus(QString());
}

void HelpWindow::addNote(const QString& note)
{
    // With "S" on the line, the note "N" gives "N S".
    setStatus(status_->text().isEmpty() ? note : note + QLatin1Char(' ') + status_->text());
}

QString HelpWindow::statusText() const
{
    return status_->text();
}

QString HelpWindow::bodyText() const
{
    if (!content_->file || topicName_.isEmpty())
        return {};
    // topicName_ is set only after the lookup in showFileTopic() succeeded, and showTopic() clears
    // it together with the file, so the name belongs to the file loaded now.
    return content_->file->toPlainText(*content_->file->topic(topicName_));
}

QString HelpWindow::topicTitle() const
{
    if (!content_->file || topicName_.isEmpty())
        return {};
    return content_->file->topic(topicName_)->title;
}

void HelpWindow::placeBeside(const QWidget* owner)
{
    const QWidget* frame = owner != nullptr ? owner->window() : nullptr;
    const QScreen* screen = frame != nullptr ? frame->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const int width = std::min(520, area.width() / 2);
    if (frame == nullptr || !frame->isVisible()) {
        setGeometry(area.right() - width + 1, area.top(), width, std::min(560, area.height()));
        return;
    }
    const QRect outer = frame->frameGeometry();
    // The owner's decoration stands for this window's, which is not shown yet.
    const int decorationWidth = std::max(0, outer.width() - frame->geometry().width());
    const int decorationHeight = std::max(0, outer.height() - frame->geometry().height());
    const int outerWidth = width + decorationWidth;
    // resize() takes the size without decoration while move() places the frame, so the decoration
    // is taken off here and added in outerWidth.
    const int height = std::min(outer.height(), area.height()) - decorationHeight;
    const int roomRight = area.right() - outer.right();
    const int roomLeft = outer.left() - area.left();
    // For a screen ending at pixel 1919 and a frame ending at 1299, roomRight is 620; an
    // outerWidth of 520 fits, and the window starts at 1300.
    if (roomRight >= outerWidth) {
        move(outer.right() + 1, std::max(outer.top(), area.top()));
        resize(width, height);
    } else if (roomLeft >= outerWidth) {
        move(outer.left() - outerWidth, std::max(outer.top(), area.top()));
        resize(width, height);
    } else if (qobject_cast<const QMainWindow*>(frame) == nullptr) {
        // A dialog stays uncovered: the largest free place beside, below or above it, narrower
        // or lower than the window would be. On a screen with no such place the window ends
        // above the dialog's foot, where its buttons are.
        constexpr int kSmallest = 120;
        constexpr int kButtonRow = 64;
        const int tall = std::min(outer.height(), area.height()) - decorationHeight;
        // Right, left, below, above, in that order. The sizes are already without decoration and
        // can be negative where the dialog reaches the area's edge. Below and above, x starts at
        // the dialog's left edge and is pulled left until the outer width fits, but not past the
        // area's left edge.
        const QRect places[] = {
            QRect(outer.right() + 1, std::max(outer.top(), area.top()), roomRight - decorationWidth, tall),
            QRect(outer.left() - roomLeft, std::max(outer.top(), area.top()), roomLeft - decorationWidth, tall),
            QRect(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outerWidth)), outer.bottom() + 1,
                  width, area.bottom() - outer.bottom() - decorationHeight),
            QRect(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outerWidth)), area.top(), width,
                  outer.top() - area.top() - decorationHeight),
        };
        const QRect* best = nullptr;
        for (const QRect& place : places) {
            // Also drops negative sizes, since two of them would multiply to a positive area.
            if (place.width() < kSmallest || place.height() < kSmallest)
                continue;
            // Compares areas: 300 by 700 (210000) beats 520 by 250 (130000). On a tie the earlier
            // place stays.
            if (best == nullptr || place.width() * place.height() > best->width() * best->height())
                best = &place;
        }
        if (best != nullptr) {
            move(best->topLeft());
            resize(std::min(best->width(), width), best->height());
        } else {
            move(area.right() + 1 - outerWidth, area.top());
            // With the dialog's bottom at 899, the area's top at 0 and 30 of decoration, the
            // height is 899 - 64 - 0 - 30 = 805; it does not fall below 120.
            resize(width, std::max(kSmallest, outer.bottom() - kButtonRow - area.top() - decorationHeight));
        }
    } else {
        // No room beside it: at the screen's right edge, below the frame's menu
        // bar, so that the workbench's menus stay in reach.
        int top = outer.top();
        if (const auto* mainWindow = qobject_cast<const QMainWindow*>(frame)) {
            if (const QWidget* menu = mainWindow->menuWidget())
                top = menu->mapToGlobal(QPoint(0, menu->height())).y();
        }
        top = std::max(top, area.top());
        move(area.right() + 1 - outerWidth, top);
        resize(width, std::max(200, area.bottom() + 1 - top - decorationHeight));
    }
}

namespace {

bool request(QWidget* owner, const QString& helpFile, unsigned command, std::uint32_t data, const QString& key)
{
    switch (command) {
        case HELP_QUIT:
            last().command = command;
            if (HelpWindow* window = openWindow().data())
                window->close();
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

    // A bare file name is looked for where the shell's help is.
    QString file = helpFile.isEmpty()                    ? findHelpFile()
                   : helpFile.contains(QLatin1Char('/')) ? helpFile
                                                         : findHelpFile(helpFile);
    // Recorded before the fallback below, so lastHelpFile() names the file asked for and not the
    // shell's help shown in its place.
    last().file = file;
    QString note;
    if (!helpFile.isEmpty() && !helpFileExists(file)) {
        // Another help file that is not installed (the language reference):
        // the workbench's help rather than an empty window.
        const QString shellHelp = findHelpFile();
        // If the shell's help is missing too, file keeps the requested one, and showTopic()
        // reports that name.
        if (helpFileExists(shellHelp)) {
            note = QStringLiteral("There is no help file \"%1\": the workbench's help is shown instead.")
                       .arg(QFileInfo(helpFile).fileName());
            file = shellHelp;
        }
    }
    last().command = command;
    if (command == HELP_CONTEXT)
        last().context = data;

    HelpWindow* window = openWindow().data();
    // Parented to the asking window so that it goes with the frame, as
    // WinHelp's window went when the program quit help; while a modal dialog
    // runs, to the dialog, since it would block every other window.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* parent = modal != nullptr ? modal : owner;
    // A window that is already open keeps its parent and place unless a modal dialog other than
    // its parent is running.
    if (window == nullptr) {
        window = new HelpWindow(parent);
        openWindow() = window;
        window->placeBeside(modal != nullptr ? modal : owner != nullptr ? owner : parent);
    } else if (modal != nullptr && window->parentWidget() != modal) {
        // Help asked in a dialog goes beside the dialog, wherever it stood before.
        window->setParent(modal, Qt::Window);
        // setParent() with flags hides the window; show() further down brings it back.
        window->placeBeside(modal);
    }
    window->showTopic(file, command, data, key);
    if (!note.isEmpty())
        window->addNote(note);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace

// No key word goes along, so HELP_KEY through this overload shows the contents.
bool winHelp(QWidget* owner, const QString& helpFile, unsigned command, std::uint32_t data)
{
    return request(owner, helpFile, command, data, {});
}

bool winHelp(QWidget* owner, const QString& helpFile, unsigned command, const QString& key)
{
    return request(owner, helpFile, command, 0, key);
}

void showHelp(unsigned context, const QString& helpFile)
{
    winHelp(messageBoxOwner(), helpFile, HELP_CONTEXT, context);
}

HelpWindow* helpWindow()
{
    return openWindow().data();
}

unsigned lastHelpContext()
{
    return last().context;
}

unsigned lastHelpCommand()
{
    return last().command;
}

QString lastHelpFile()
{
    return last().file;
}

}  // namespace zolva::ui
