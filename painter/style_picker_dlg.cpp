// The Apply Style Sheet dialog.
#include "painter/style_picker_dlg.h"

#include "platform/engineif/czolapp.h"
#include "request/style_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolva::painter {

// An empty result means the sheet parsed, which is the same convention accept() applies to check_.
// Any parse result other than 1 gives a message, with a general reason when the sheet reports
// none.
QString CheckStyleSheetParses(const QString& name)
{
    request::CReportStyleSheet sheet;
    if (sheet.ParseStyleSheetFile(name) == 1)
        return {};
    const QString reason = sheet.GetParseError();
    return QStringLiteral("The style sheet %1 cannot be used: %2.\nThe report keeps the styles it has.")
        .arg(name, reason.isEmpty() ? QStringLiteral("the engine cannot parse it") : reason);
}

// name and styleNone are both input and output: OnInitDialog reads them and accept() writes them,
// so they must outlive the dialog. Cancelling leaves them untouched.
CApplyStyleDlg::CApplyStyleDlg(QWidget* parent, QString* name, const QString& directory, std::int16_t* styleNone,
                               StyleSheetCheck check)
    : ui::CCenteredDialog(applystyleids::Template, parent),
      name_(name),
      directory_(directory),
      styleNone_(styleNone),
      check_(std::move(check))
{
    setWindowTitle(QStringLiteral("Apply Style Sheet"));
    buildControls();
}

CApplyStyleDlg::~CApplyStyleDlg() = default;

QWidget* CApplyStyleDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CApplyStyleDlg::buildControls()
{
    // The decimal control id becomes the object name, which is the key control() searches for.
    auto named = [](auto* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    edit_ = named(new QLineEdit(this), applystyleids::Name);
    edit_->setMaxLength(261);
    list_ = named(new QListWidget(this), applystyleids::List);
    list_->setSortingEnabled(true);
    default_ = named(new QCheckBox(QStringLiteral("Default"), this), applystyleids::Default);
    none_ = named(new QCheckBox(QStringLiteral("None"), this), applystyleids::None);
    ok_ = named(new QPushButton(QStringLiteral("OK"), this), ui::IDOK);
    ok_->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), ui::IDCANCEL);
    cancel->setAutoDefault(false);

    connect(edit_, &QLineEdit::textEdited, this, &CApplyStyleDlg::nameTyped);
    connect(list_, &QListWidget::itemClicked, this, [this] { entryChosen(); });
    // The current row also changes when nameTyped selects a match. Without the focus test, typing
    // the first letter of a name would replace the typed text with the whole entry.
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        if (list_->hasFocus())
            entryChosen();
        updateControls();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // clicked is emitted only for user actions, not for setChecked, so clearing the other box in
    // choiceToggled does not call it again.
    connect(default_, &QCheckBox::clicked, this, [this] { choiceToggled(default_); });
    connect(none_, &QCheckBox::clicked, this, [this] { choiceToggled(none_); });
    connect(ok_, &QPushButton::clicked, this, &CApplyStyleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CApplyStyleDlg::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(edit_);
    left->addWidget(list_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(ok_);
    right->addWidget(cancel);
    right->addSpacing(8);
    right->addWidget(default_);
    right->addWidget(none_);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
}

bool CApplyStyleDlg::OnInitDialog()
{
    ui::CCenteredDialog::OnInitDialog();
    QStringList names;
    engineif::CDOSFINDFILE(QStringLiteral("*.STY"), directory_).GETNEWFILENAMELIST(names);
    // Only the part before the first dot is listed, so ABC.STY appears as ABC.
    for (const QString& file : names)
        list_->addItem(file.section(QLatin1Char('.'), 0, 0));
    none_->setChecked(*styleNone_ != 0);
    if (!name_->isEmpty()) {
        // setText does not emit textEdited, so nameTyped is called directly to select the matching
        // row.
        edit_->setText(*name_);
        nameTyped(*name_);
        edit_->setFocus();
    } else {
        default_->setChecked(!none_->isChecked());
        default_->setFocus();
    }
    updateControls();
    return false;
}

void CApplyStyleDlg::nameTyped(const QString& text)
{
    // While the list has the focus its selection drives the edit field, so the text must not move
    // the selection back.
    if (list_->hasFocus() || list_->count() == 0)
        return;
    if (text.isEmpty()) {
        list_->setCurrentRow(0);
        return;
    }
    // Takes the first entry, in the list's sorted order, that begins with the text, ignoring case.
    // Without a match the earlier selection stays.
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->text().startsWith(text, Qt::CaseInsensitive)) {
            list_->setCurrentRow(row);
            list_->scrollToItem(list_->item(row), QAbstractItemView::PositionAtTop);
            return;
        }
}

void CApplyStyleDlg::entryChosen()
{
    if (QListWidgetItem* item = list_->currentItem())
        edit_->setText(item->text().left(261));
}

void CApplyStyleDlg::choiceToggled(QCheckBox* changed)
{
    // At most one box stays checked; both may be clear, and then the list decides.
    if (changed->isChecked())
        (changed == default_ ? none_ : default_)->setChecked(false);
    updateControls();
}

void CApplyStyleDlg::updateControls()
{
    const bool chosen = default_->isChecked() || none_->isChecked();
    edit_->setEnabled(!chosen);
    list_->setEnabled(!chosen);
    // With neither box checked, OK needs a current row; accept() relies on this when it reads
    // currentItem() without a null test.
    ok_->setEnabled(chosen || list_->currentItem() != nullptr);
}

void CApplyStyleDlg::accept()
{
    // A double click on an entry arrives here without passing through the OK button, so its
    // enabled state is tested again.
    if (!ok_->isEnabled())
        return;
    // There are three outcomes: a chosen entry stores its name and 0, Default clears the name and
    // stores 0, and None stores 1 while leaving the name as it was. The entry comes from the
    // list's current row, not from the typed text: typing ab with ABC selected yields ABC. When
    // the check fails, the dialog stays open and neither output has been written.
    if (!none_->isChecked() && !default_->isChecked()) {
        const QString picked = list_->currentItem()->text();
        // A sheet the engine cannot parse is not taken: the painter keeps its styles.
        if (check_) {
            const QString problem = check_(picked);
            if (!problem.isEmpty()) {
                ui::messageBox(problem, ui::MB_OK | ui::MB_ICONEXCLAMATION, windowTitle());
                return;
            }
        }
        edit_->setText(picked);
        *name_ = picked;
    } else if (!none_->isChecked())
        name_->clear();
    *styleNone_ = none_->isChecked() ? 1 : 0;
    ui::CCenteredDialog::accept();
}

}  // namespace zolva::painter
