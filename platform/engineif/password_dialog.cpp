// The password dialog of the engine's PASS command.
#include "platform/engineif/password_dialog.h"

#include "platform/ui/help_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zolva::engineif {

// Asks for a password in a modal dialog and hands the typed text over once. ask() keeps the dialog
// on its stack, runs it and, after OK, gets the text through takePassword(), which empties the
// edit; after Cancel the text is dropped by the destructor.
PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent), edit_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Password"));
    edit_->setEchoMode(QLineEdit::Password);
    // Echo mode governs only what the edit draws; these hints ask the input method not to predict
    // or store the text.
    edit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    edit_->setContextMenuPolicy(Qt::NoContextMenu);
    auto* label = new QLabel(QStringLiteral("&Password for secured files:"), this);
    // The buddy lets the label's mnemonic, Alt+P, move the focus to the edit.
    label->setBuddy(edit_);
    auto* note = new QLabel(QStringLiteral("The ZOLVA engine keeps it in memory for this session only. "
                                           "Leave it empty to clear the password."),
                            this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(note);
    layout->addWidget(buttons);
    edit_->setFocus();
    ui::keepDialogSize(this);
}

PasswordDialog::~PasswordDialog()
{
    // The child edit is deleted by the base class after this body, so edit_ is still valid here.
    edit_->clear();
}

QString PasswordDialog::takePassword()
{
    QString password = edit_->text();
    edit_->clear();
    return password;
}

std::optional<QString> PasswordDialog::ask(QWidget* parent)
{
    PasswordDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.takePassword();
}

}  // namespace zolva::engineif
