// The help-aware dialog bases and the character-filter edits.
#include "platform/ui/help_dialog.h"

#include "platform/ui/message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>

namespace zolva::ui {

namespace {

// Keeps the program's current help id in step with the dialog in use, runs dialogs with their
// initialisation, and refuses certain characters in edits. The App...() calls go through
// applicationHelpHooks(): the object set here, else the application object if it implements the
// interface; with neither, they do nothing. CHelpDialog and CModelessHelpDialog set the id on
// activation and end it on deactivation, and setDialogHelpId() does the same for another QDialog
// through an event filter. OnInitDialog() is reached from DoModal(), the show event or Create().
// This pointer is not owned, so its object must outlive its use.
ApplicationHelpHooks* setHooks = nullptr;

}  // namespace

ApplicationHelpHooks::~ApplicationHelpHooks() = default;

void setApplicationHelpHooks(ApplicationHelpHooks* hooks)
{
    setHooks = hooks;
}

ApplicationHelpHooks* applicationHelpHooks()
{
    if (setHooks != nullptr)
        return setHooks;
    return dynamic_cast<ApplicationHelpHooks*>(QCoreApplication::instance());
}

void AppSetHelpContext(std::uint32_t context)
{
    if (ApplicationHelpHooks* hooks = applicationHelpHooks())
        hooks->SetHelpContext(context);
}

void AppSetHelpId(unsigned id, std::uint32_t context)
{
    if (ApplicationHelpHooks* hooks = applicationHelpHooks())
        hooks->SetHelpId(id, context);
}

void AppEndHelpId()
{
    if (ApplicationHelpHooks* hooks = applicationHelpHooks())
        hooks->EndHelpId();
}

namespace {

class DialogHelpId : public QObject {
public:
    // Owned by the dialog through the QObject parent, so it goes with it. The id is cut to 16
    // bits: 0x12345 becomes 0x2345.
    DialogHelpId(QDialog* dialog, unsigned id) : QObject(dialog), id_(id & 0xFFFFu)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            AppSetHelpId(id_, 0);
        else if (event->type() == QEvent::WindowDeactivate)
            AppEndHelpId();
        return false;
    }

private:
    unsigned id_;
};

}  // namespace

void setDialogHelpId(QDialog* dialog, unsigned id)
{
    new DialogHelpId(dialog, id);
}

// With a layout the size follows the layout's hint; without one the current size is frozen.
void keepDialogSize(QDialog* dialog)
{
    if (dialog->minimumSize() == dialog->maximumSize())
        return;  // sized already
    // At once, not when the layout next runs: the window manager reads the size limits when
    // the window is mapped.
    if (QLayout* layout = dialog->layout()) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->activate();
    } else
        dialog->setFixedSize(dialog->size());
}

// --- CHelpDialog -------------------------------------------------------------------

CHelpDialog::CHelpDialog(unsigned templateId, QWidget* parent, std::uint32_t helpContext)
    : QDialog(parent),
      templateId_(templateId & 0xFFFFu),
      helpContext_(helpContext != 0 ? helpContext : templateId_)
{
    setObjectName(QString::number(templateId_));
}

CHelpDialog::~CHelpDialog() = default;

bool CHelpDialog::OnInitDialog()
{
    return true;
}

// done() stores the code as result(). Ending during OnInitDialog() is remembered, because exec()
// has not started yet and DoModal() must skip it.
void CHelpDialog::EndDialog(int code)
{
    if (initialising_)
        endedInInit_ = true;
    done(code);
}

void CHelpDialog::accept()
{
    EndDialog(IDOK);
}

void CHelpDialog::reject()
{
    EndDialog(IDCANCEL);
}

bool CHelpDialog::initialiseOnce()
{
    if (initialised_)
        return !endedInInit_;
    // Set before OnInitDialog() runs, so that a show from inside it does not start it a second
    // time.
    initialised_ = true;
    initialising_ = true;
    const bool takesFocus = OnInitDialog();
    initialising_ = false;
    if (!takesFocus)
        setAttribute(Qt::WA_ShowWithoutActivating);
    return !endedInInit_;
}

// The id is set before initialisation and ended once the result is known, on both paths. exec()
// leads to showEvent(), where initialiseOnce() finds its work done. If initialisation ended the
// dialog, the code given to EndDialog() comes back from result().
int CHelpDialog::DoModal()
{
    AppSetHelpId(helpContext_ & 0xFFFFu, 0);
    // A dialog that ends itself while it starts is never shown.
    const int code = initialiseOnce() ? exec() : result();
    AppEndHelpId();
    return code;
}

void CHelpDialog::ApplyHelpId()
{
    AppSetHelpId(templateId_, helpContext_);
}

void CHelpDialog::showEvent(QShowEvent* event)
{
    // Opened with open() or show() rather than DoModal.
    initialiseOnce();
    keepDialogSize(this);
    QDialog::showEvent(event);
}

bool CHelpDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        ApplyHelpId();
    else if (event->type() == QEvent::WindowDeactivate)
        AppEndHelpId();
    return QDialog::event(event);
}

// --- CCenteredDialog ---------------------------------------------------------------

CCenteredDialog::CCenteredDialog(unsigned templateId, QWidget* parent, std::uint32_t helpContext)
    : CHelpDialog(templateId, parent, helpContext)
{
}

CCenteredDialog::~CCenteredDialog() = default;

void CCenteredDialog::SetCaption(const QString& caption)
{
    caption_ = caption;
    hasCaption_ = true;
    setWindowTitle(caption);
}

bool CCenteredDialog::OnInitDialog()
{
    if (hasCaption_)
        setWindowTitle(caption_);
    // Sized first, since the centring needs the final size. On a screen 1920 wide, a dialog 400
    // wide goes (1920 - 400) / 2 = 760 from the left edge.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QSize size = frameGeometry().size();
        move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
    }
    return true;
}

int CCenteredDialog::DoModal()
{
    QWidget* mainWindow = messageBoxOwner();
    QWidget* owner = parentWidget();
    // isAncestorOf() looks only within one window, so an owner inside another dialog does not
    // count, even if that dialog is a child of the main window.
    const bool underMain =
        owner == nullptr || (mainWindow != nullptr && (owner == mainWindow || mainWindow->isAncestorOf(owner)));
    if (!underMain)
        return CHelpDialog::DoModal();

    // The program's other windows stay still while the dialog runs. Only
    // visible top-level windows count: Qt's hidden ones (menus, tips) are not
    // windows of the program in this sense.
    std::vector<QPointer<QWidget>> disabled;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Windows already disabled are left out, so the loop after the dialog does not enable
        // them.
        if (window == mainWindow || window == this || !window->isVisible() || !window->isEnabled())
            continue;
        window->setEnabled(false);
        // A QPointer, because a window may be destroyed while the dialog runs; the loop below then
        // skips it.
        disabled.emplace_back(window);
    }
    const int code = CHelpDialog::DoModal();
    for (auto it = disabled.rbegin(); it != disabled.rend(); ++it) {
        if (*it)
            (*it)->setEnabled(true);
    }
    return code;
}

// --- CModelessHelpDialog -----------------------------------------------------------

CModelessHelpDialog::CModelessHelpDialog(std::uint32_t helpContext) : QDialog(nullptr), helpContext_(helpContext)
{
    setModal(false);
}

CModelessHelpDialog::~CModelessHelpDialog() = default;

bool CModelessHelpDialog::OnInitDialog()
{
    return true;
}

bool CModelessHelpDialog::Create(unsigned templateId, QWidget* parent)
{
    dialogId_ = templateId & 0xFFFFu;
    if (helpContext_ == 0)
        helpContext_ = dialogId_;
    setObjectName(QString::number(dialogId_));
    // Qt::Dialog keeps it a window of its own; setParent() without window flags would embed it in
    // the parent.
    if (parent != parentWidget())
        setParent(parent, windowFlags() | Qt::Dialog);
    if (!OnInitDialog())
        setAttribute(Qt::WA_ShowWithoutActivating);
    // Set before show(), so that a close during it clears the flag and Create() answers false.
    exists_ = true;
    show();
    return exists_;
}

void CModelessHelpDialog::ApplyHelpId()
{
    AppSetHelpId(dialogId_, helpContext_);
    active_ = true;
}

void CModelessHelpDialog::EndHelpId()
{
    AppEndHelpId();
    active_ = false;
}

bool CModelessHelpDialog::event(QEvent* event)
{
    switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::FocusIn:
            ApplyHelpId();
            break;
        case QEvent::WindowDeactivate:
        case QEvent::FocusOut:
            EndHelpId();
            break;
        default:
            break;
    }
    return QDialog::event(event);
}

void CModelessHelpDialog::closeEvent(QCloseEvent* event)
{
    exists_ = false;
    QDialog::closeEvent(event);
}

CPaneDialog::CPaneDialog(std::uint32_t helpContext) : CModelessHelpDialog(helpContext) {}

CPaneDialog::~CPaneDialog() = default;

bool CPaneDialog::OnInitDialog()
{
    return false;
}

CHidingPaneDialog::CHidingPaneDialog(std::uint32_t helpContext) : CPaneDialog(helpContext) {}

CHidingPaneDialog::~CHidingPaneDialog() = default;

void CHidingPaneDialog::closeEvent(QCloseEvent* event)
{
    // The base closeEvent() is not called, so exists_ stays true and the pane can be shown again.
    hide();
    event->ignore();
}

// --- Character-filter edits --------------------------------------------------------

CCharFilterEdit::CCharFilterEdit(QWidget* parent) : QLineEdit(parent) {}

CCharFilterEdit::~CCharFilterEdit() = default;

bool CCharFilterEdit::acceptsCharacter(QChar c) const
{
    if (c.isLetter() && c.unicode() < 0x80)
        return false;
    return !QStringLiteral(" */:;<=>?\\|").contains(c);
}

void CCharFilterEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool dialogKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                           event->key() == Qt::Key_Escape || event->key() == Qt::Key_Tab ||
                           event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Delete;
    const bool shortcut = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    // These go straight to QLineEdit: Return, Escape and Tab, for instance, carry control
    // characters as their text, which the character test is not meant to judge.
    if (text.isEmpty() || dialogKey || shortcut) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The whole text is tested before it is inserted: with one refused character none of it goes
    // in, and refused_ grows by one for the key press, not per character.
    for (const QChar c : text) {
        if (!acceptsCharacter(c)) {
            ++refused_;
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

CFileNameEdit::CFileNameEdit(QWidget* parent) : CCharFilterEdit(parent) {}

CFileNameEdit::~CFileNameEdit() = default;

bool CFileNameEdit::acceptsCharacter(QChar c) const
{
    // Replaces the base rule instead of adding to it: letters pass, while "." does not, so no
    // extension can be typed.
    return !QStringLiteral(" *+,./:;<=>?[\\]|").contains(c);
}

CDigitEdit::CDigitEdit(QWidget* parent) : CCharFilterEdit(parent) {}

CDigitEdit::~CDigitEdit() = default;

bool CDigitEdit::acceptsCharacter(QChar c) const
{
    // Backspace arrives as the text "\b" and is tested like a character, so it has to be listed or
    // the key would be refused. The range test, unlike isDigit(), keeps out digits of other
    // scripts.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('\b');
}

}  // namespace zolva::ui
