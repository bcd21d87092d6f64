// Message boxes in the Windows shapes over QMessageBox, owned by the main frame.
#include "platform/ui/message_box.h"

#include "platform/ui/strings.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace zolva::ui {

namespace {

QPointer<QWidget>& owner()
{
    static QPointer<QWidget> window;
    return window;
}

QString& title()
{
    static QString text;
    return text;
}

MessageBoxHandler& handler()
{
    static MessageBoxHandler installed;
    return installed;
}

struct Button {
    QMessageBox::StandardButton qt;
    int answer;
};

// The buttons of a style, in their Windows order.
std::vector<Button> buttonsOf(unsigned style)
{
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

// What closing the box without a button answers.
int closeAnswer(const std::vector<Button>& buttons)
{
    for (const Button& b : buttons)
        if (b.answer == IDCANCEL)
            return IDCANCEL;
    if (buttons.size() == 2 && buttons[1].answer == IDNO)
        return IDNO;
    return buttons.front().answer;
}

QMessageBox::Icon iconOf(unsigned style)
{
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

std::size_t defaultIndex(unsigned style)
{
    switch (style & MB_DEFMASK) {
        case MB_DEFBUTTON2:
            return 1;
        case MB_DEFBUTTON3:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

void setMessageBoxOwner(QWidget* window)
{
    owner() = window;
}

QWidget* messageBoxOwner()
{
    return owner().data();
}

void setMessageBoxTitle(const QString& text)
{
    title() = text;
}

QString messageBoxTitle()
{
    return title().isEmpty() ? QGuiApplication::applicationDisplayName() : title();
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler newHandler)
{
    MessageBoxHandler previous = std::move(handler());
    handler() = std::move(newHandler);
    return previous;
}

// The width a title bar takes beside its text: the window's icon and its three buttons.
constexpr int kTitleDecoration = 140;

int messageBox(const QString& text, unsigned style, const QString& caption)
{
    if (handler())
        return handler()(MessageBoxRequest{text, caption, style});

    const std::vector<Button> buttons = buttonsOf(style);
    // Every box of the program carries the same title; the caption a caller
    // gives ("Engine Command", "Error") heads the text instead.
    const QString boxTitle = messageBoxTitle();
    const bool heading = !caption.isEmpty() && caption != boxTitle;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        // No window system to show it on: the text still reaches the user.
        const QString where = heading ? boxTitle + QStringLiteral(": ") + caption : boxTitle;
        std::fprintf(stderr, "%s: %s\n", where.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return buttons[defaultIndex(style) < buttons.size() ? defaultIndex(style) : 0].answer;
    }

    QMessageBox box(iconOf(style), boxTitle, heading ? caption : text, QMessageBox::NoButton, owner().data());
    if (heading)
        box.setInformativeText(text);
    std::vector<QAbstractButton*> made;
    for (const Button& b : buttons)
        made.push_back(box.addButton(b.qt));
    const std::size_t first = defaultIndex(style);
    if (first < made.size()) {
        if (auto* push = qobject_cast<QPushButton*>(made[first]))
            box.setDefaultButton(push);
    }
    const int onClose = closeAnswer(buttons);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].answer == onClose)
            box.setEscapeButton(made[i]);
    // A box with a short text is at least as wide as its title with the window manager's
    // icon and buttons beside it, so that the title is not cut.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont titleFont = box.font();
        titleFont.setBold(true);
        const int wanted = QFontMetrics(titleFont).horizontalAdvance(boxTitle) + kTitleDecoration;
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (made[i] == clicked)
            return buttons[i].answer;
    return onClose;
}

int messageBoxById(int stringId, unsigned style, const QString& caption)
{
    return messageBox(loadString(stringId), style, caption);
}

}  // namespace zolva::ui
