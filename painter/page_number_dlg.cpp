// The Page Number dialog.
#include "painter/page_number_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zolva::painter {

// The choice belongs to the caller and must outlive the dialog. Only accept() writes it, so Cancel
// leaves it as it was.
CPageNumberDlg::CPageNumberDlg(QWidget* parent, std::int16_t* choice)
    : ui::CHelpDialog(pagenumberids::Template, parent),
      choice_(choice)
{
    setWindowTitle(QStringLiteral("Page Number"));
    // The order matters: the button at index i stands for the choice i + 1, in OnInitDialog and in
    // accept().
    const std::pair<int, const char*> radios[3] = {{pagenumberids::On, "&ON"},
                                                   {pagenumberids::Off, "O&FF"},
                                                   {pagenumberids::Current, "&Use current ZOLVA setting"}};
    auto* choices = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new QRadioButton(QString::fromLatin1(radios[i].second), this);
        // The object name is the id in decimal, which is how control() finds the button.
        buttons_[i]->setObjectName(QString::number(radios[i].first));
        choices->addWidget(buttons_[i]);
    }
    auto* ok = new QPushButton(QStringLiteral("O&K"), this);
    ok->setObjectName(QString::number(ui::IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QString::number(ui::IDCANCEL));
    // Otherwise Cancel would become the default button when it has the focus, and Enter would
    // press it.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CPageNumberDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPageNumberDlg::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(choices, 1);
    layout->addLayout(buttons);
}

CPageNumberDlg::~CPageNumberDlg() = default;

QWidget* CPageNumberDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

bool CPageNumberDlg::OnInitDialog()
{
    ui::CHelpDialog::OnInitDialog();
    // A choice of 2 gives index 1. Values outside 1 to 3 give index 2, and OK then stores them as
    // 3.
    const int index = *choice_ == kPageNumbersOn ? 0 : *choice_ == kPageNumbersOff ? 1 : 2;
    buttons_[index]->setChecked(true);
    return true;
}

void CPageNumberDlg::accept()
{
    // Radio buttons of one parent exclude each other, so at most one index matches.
    for (int i = 0; i < 3; ++i)
        if (buttons_[i]->isChecked())
            *choice_ = static_cast<std::int16_t>(i + 1);
    ui::CHelpDialog::accept();
}

}  // namespace zolva::painter
