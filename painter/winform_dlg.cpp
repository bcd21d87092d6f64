// The Attach To Winform dialog.
#include "painter/winform_dlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolva::painter {
namespace {

// Asks for a form name and a control name and returns both through the two QString pointers given
// by the caller. OnInitDialog fills the fields from those strings, and accept writes them back
// only when both fields hold text, so a cancelled dialog leaves them as they were. The dialog
// keeps the pointers, so the strings have to live as long as it is in use.
constexpr int kNameLength = 80;

}  // namespace

CAttachWinformDlg::CAttachWinformDlg(QWidget* parent, QString* formName, QString* controlName)
    : ui::CCenteredDialog(winformids::Template, parent),
      formName_(formName),
      controlName_(controlName)
{
    setWindowTitle(QStringLiteral("Attach To Winform"));
    form_ = new QLineEdit(this);
    // The object name carries the numeric id, which is how control() finds the field: 102 gives
    // this one, 103 the control name.
    form_->setObjectName(QString::number(winformids::FormName));
    control_ = new QLineEdit(this);
    control_->setObjectName(QString::number(winformids::ControlName));
    for (QLineEdit* edit : {form_, control_})
        edit->setMaxLength(kNameLength);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Form Name"), form_);
    fields->addRow(QStringLiteral("Co&ntrol Name"), control_);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QString::number(ui::IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QString::number(ui::IDCANCEL));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CAttachWinformDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAttachWinformDlg::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
}

CAttachWinformDlg::~CAttachWinformDlg() = default;

QWidget* CAttachWinformDlg::control(int id) const
{
    // The search includes nested children and gives null when none bears the id.
    return findChild<QWidget*>(QString::number(id));
}

bool CAttachWinformDlg::OnInitDialog()
{
    ui::CCenteredDialog::OnInitDialog();
    // Neither pointer may be null: both are dereferenced here and again in accept.
    form_->setText(*formName_);
    control_->setText(*controlName_);
    return true;
}

void CAttachWinformDlg::accept()
{
    const QString form = form_->text().left(kNameLength);
    const QString control = control_->text().left(kNameLength);
    if (form.isEmpty() || control.isEmpty()) {
        // The dialog stays open; the user is told what is missing.
        ui::messageBox(QStringLiteral("Give both the form name and the name of its control."),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, windowTitle());
        (form.isEmpty() ? form_ : control_)->setFocus();
        // Leaves before either string is written, so the caller does not get one new name beside
        // an old one.
        return;
    }
    *formName_ = form;
    *controlName_ = control;
    ui::CCenteredDialog::accept();
}

}  // namespace zolva::painter
