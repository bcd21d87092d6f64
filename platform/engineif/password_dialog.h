// The password dialog: asks the user for the password that the engine's PASS
// command wants, with the typed characters hidden.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace zolva::engineif {

class PasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit PasswordDialog(QWidget* parent = nullptr);
    ~PasswordDialog() override;

    // The edit, in password echo mode: nothing typed is shown or copied.
    QLineEdit* edit() const { return edit_; }
    // The text typed; the edit is emptied once it is taken.
    QString takePassword();

    // Runs the dialog modally over parent; the password on OK (empty to clear
    // it), none on Cancel.
    static std::optional<QString> ask(QWidget* parent);

private:
    QLineEdit* edit_;
};

}  // namespace zolva::engineif
