// The Field Options dialog and its list of accepted values.
#include "datatools/filetool/field_options_dlg.h"

#include "datatools/filetool/field_grid.h"

#include "platform/schema/master_accepts.h"
#include "platform/schema/master_field.h"
#include "platform/ui/message_box.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zolva::datatools {

using schema::CACCEPTS;

// Builds a dialog that edits the attributes of one master field, together with the widget that
// lists its accepted values. OnInitDialog loads the texts and flags through the grid's Get and the
// acceptance rule straight from the field; accept writes them back the same two ways, and neither
// is written before OK. In between, applyLayout follows the chosen radio button, and onGroup
// blanks and locks the inputs that are off for a group. The changed flags tell accept whether an
// empty text was emptied by the user or was left untouched.
CComboCell::CComboCell(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("12552"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    list_ = new QListWidget(this);
    layout->addWidget(edit_);
    layout->addWidget(list_);
    // Key presses go to the child that has the focus, so the cell sees them by filtering both
    // children.
    edit_->installEventFilter(this);
    list_->installEventFilter(this);
}

QStringList CComboCell::values() const
{
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        out << list_->item(i)->text();
    return out;
}

void CComboCell::setValues(const QStringList& values)
{
    list_->clear();
    list_->addItems(values);
}

void CComboCell::removeSelected()
{
    // The current item can be unselected, so both are tested. takeItem hands the item over to the
    // caller, and without the delete it would leak.
    if (QListWidgetItem* item = list_->currentItem(); item != nullptr && item->isSelected())
        delete list_->takeItem(list_->row(item));
}

// Returning true keeps the event from the watched child; false lets the child handle it as usual.
bool CComboCell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == edit_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Enter adds the value, and does not end the dialog.
            if (!edit_->text().trimmed().isEmpty())
                list_->addItem(edit_->text());
            edit_->clear();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            removeSelected();
            // Delete pressed in the list is consumed here. Pressed in the edit it goes on, so the
            // edit also removes the character after its cursor.
            return watched == list_;
        }
    }
    return QWidget::eventFilter(watched, event);
}

CFieldOptionsDlg::CFieldOptionsDlg(CFieldGrid* grid, schema::CMASTERFIELD* field, QWidget* parent)
    : CHelpDialog(kFieldOptionsTemplate, parent != nullptr ? parent : grid, kFieldOptionsTemplate),
      grid_(grid),
      field_(field)
{
    setWindowTitle(QStringLiteral("FileTool : Field Options"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    title_ = new QPlainTextEdit(this);
    title_->setObjectName(QStringLiteral("12545"));
    title_->setFixedHeight(title_->fontMetrics().height() * 3 + 10);
    help_ = new QLineEdit(this);
    help_->setObjectName(QStringLiteral("12546"));
    help_->setMaxLength(78);
    description_ = new QLineEdit(this);
    description_->setObjectName(QStringLiteral("12547"));
    description_->setMaxLength(44);
    form->addRow(QStringLiteral("&Title :"), title_);
    form->addRow(QStringLiteral("&Help Message :"), help_);
    form->addRow(QStringLiteral("&Description : "), description_);
    layout->addLayout(form);
    conditions_ = new QGroupBox(QStringLiteral("&Conditions for Acceptable Values of the Field"), this);
    conditions_->setObjectName(QStringLiteral("12564"));
    auto* conditionLayout = new QFormLayout(conditions_);
    none_ = new QRadioButton(QStringLiteral("None"), conditions_);
    list_ = new QRadioButton(QStringLiteral("List"), conditions_);
    range_ = new QRadioButton(QStringLiteral("Range"), conditions_);
    find_ = new QRadioButton(QStringLiteral("Find"), conditions_);
    values_ = new CComboCell(conditions_);
    from_ = new QLineEdit(conditions_);
    to_ = new QLineEdit(conditions_);
    lookupField_ = new QLineEdit(conditions_);
    lookupFile_ = new QLineEdit(conditions_);
    asField_ = new QLineEdit(conditions_);
    conditionLayout->addRow(none_);
    conditionLayout->addRow(list_, values_);
    conditionLayout->addRow(range_);
    conditionLayout->addRow(QStringLiteral("from :"), from_);
    conditionLayout->addRow(QStringLiteral("to :"), to_);
    conditionLayout->addRow(find_);
    conditionLayout->addRow(QStringLiteral("field :"), lookupField_);
    conditionLayout->addRow(QStringLiteral("in file :"), lookupFile_);
    conditionLayout->addRow(QStringLiteral("as field :"), asField_);
    layout->addWidget(conditions_);
    group_ = new QCheckBox(QStringLiteral("Group"), this);
    group_->setObjectName(QStringLiteral("12563"));
    missing_ = new QCheckBox(QStringLiteral("Missing"), this);
    missing_->setObjectName(QStringLiteral("12567"));
    layout->addWidget(group_);
    layout->addWidget(missing_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(ui::IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(ui::IDCANCEL));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFieldOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFieldOptionsDlg::reject);
    // clicked reports the user's clicks and not setChecked, so OnInitDialog and onGroup call
    // applyLayout themselves after checking a button.
    for (QRadioButton* radio : {none_, list_, range_, find_})
        connect(radio, &QRadioButton::clicked, this, [this] { applyLayout(); });
    connect(group_, &QCheckBox::toggled, this, [this](bool checked) { onGroup(checked); });
    // textEdited fires for typing but not for setText or clear. Loading the dialog therefore
    // leaves the flags alone, and onGroup has to set them by hand when it clears the edits.
    connect(help_, &QLineEdit::textEdited, this, [this] { helpChanged_ = true; });
    connect(description_, &QLineEdit::textEdited, this, [this] { descriptionChanged_ = true; });
    // Unlike textEdited, textChanged also fires for setPlainText, which is why OnInitDialog blocks
    // the signal while it loads the title.
    connect(title_, &QPlainTextEdit::textChanged, this, [this] {
        titleChanged_ = true;
        // At most 64 characters.
        if (const QString text = title_->toPlainText(); text.size() > 64) {
            // Without the blocker setPlainText would run this handler again from inside itself. It
            // also puts the cursor at the start, so the cursor is moved back to the end. Pasting
            // 70 characters into an empty title keeps the first 64, line breaks included in the
            // count.
            const QSignalBlocker block(title_);
            title_->setPlainText(text.left(64));
            title_->moveCursor(QTextCursor::End);
        }
    });
}

bool CFieldOptionsDlg::OnInitDialog()
{
    {
        const QSignalBlocker block(title_);
        // A comma in the stored title separates its lines: "NET,PAY" is shown as NET above PAY.
        title_->setPlainText(grid_->Get(*field_, fieldattr::Title).replace(u',', u'\n'));
    }
    // For a group the stored help, description and acceptance rule are not loaded. The box is
    // checked with its signal blocked, so that onGroup runs once, from here.
    if (grid_->Get(*field_, fieldattr::Group) == QStringLiteral("1")) {
        const QSignalBlocker block(group_);
        group_->setChecked(true);
        onGroup(true);
        // onGroup(true) has just marked both texts as changed. Resetting the flags means that OK
        // on an untouched group does not overwrite the stored help and description with empty
        // texts.
        helpChanged_ = descriptionChanged_ = false;
    } else {
        help_->setText(grid_->Get(*field_, fieldattr::Help));
        description_->setText(grid_->Get(*field_, fieldattr::Description));
        const CACCEPTS* accepts = field_->GETACCEPTS();
        QRadioButton* checked = none_;
        if (accepts != nullptr && accepts->GETFORMAT() == CACCEPTS::LIST) {
            QStringList values;
            // The loop has no count: it ends at the first index for which GETAT gives a null
            // pointer, and it keeps the stored order.
            for (std::size_t i = 0; const std::string* value = accepts->GETAT(i); ++i)
                values << QString::fromStdString(*value);
            values_->setValues(values);
            checked = list_;
        } else if (accepts != nullptr && accepts->GETFORMAT() == CACCEPTS::RANGE) {
            from_->setText(QString::fromStdString(accepts->GETFROM()));
            to_->setText(QString::fromStdString(accepts->GETTO()));
            checked = range_;
        } else if (accepts != nullptr && accepts->GETFORMAT() == CACCEPTS::FIND) {
            lookupField_->setText(QString::fromStdString(accepts->GETFIELD()));
            lookupFile_->setText(QString::fromStdString(accepts->GETFILE()));
            asField_->setText(QString::fromStdString(accepts->GETASFIELD()));
            checked = find_;
        }
        checked->setChecked(true);
        applyLayout();
    }
    missing_->setChecked(grid_->Get(*field_, fieldattr::Missing) == QStringLiteral("1"));
    // Loading is not an edit, so an empty title that the user leaves alone is not written by
    // accept.
    titleChanged_ = false;
    return true;
}

// Enables the inputs of the chosen condition and disables the others without clearing them. A user
// who goes from Range to List and back finds the limits still there, and accept reads just the
// chosen condition's inputs.
void CFieldOptionsDlg::applyLayout()
{
    values_->setEnabled(list_->isChecked());
    from_->setEnabled(range_->isChecked());
    to_->setEnabled(range_->isChecked());
    for (QLineEdit* edit : {lookupField_, lookupFile_, asField_})
        edit->setEnabled(find_->isChecked());
    if (list_->isChecked())
        values_->edit()->setFocus();
    else if (range_->isChecked())
        from_->setFocus();
    else if (find_->isChecked())
        lookupField_->setFocus();
}

void CFieldOptionsDlg::onGroup(bool checked)
{
    help_->setEnabled(!checked);
    description_->setEnabled(!checked);
    conditions_->setEnabled(!checked);
    if (checked) {
        for (QLineEdit* edit : {help_, description_, from_, to_, asField_, lookupField_, lookupFile_})
            edit->clear();
        values_->setValues({});
        // clear does not raise textEdited, so the flags are set here; accept then writes the empty
        // texts over the stored ones.
        helpChanged_ = descriptionChanged_ = true;
        for (QRadioButton* radio : {none_, list_, range_, find_}) {
            // A checked auto-exclusive button refuses to be unchecked directly, so exclusivity is
            // lifted for the moment. With no button checked, accept builds no acceptance rule for
            // the group.
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
    } else {
        // Leaving group mode starts from None with blank inputs; the texts cleared on the way in
        // are not brought back.
        none_->setChecked(true);
        applyLayout();
    }
}

void CFieldOptionsDlg::accept()
{
    const QString title = title_->toPlainText();
    // An empty first line counts as no title, unless the title was edited; then even an empty text
    // is written.
    if (!title.section(u'\n', 0, 0).isEmpty() || titleChanged_)
        grid_->Set(*field_, fieldattr::Title, title);
    grid_->Set(*field_, fieldattr::Group, group_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    grid_->Set(*field_, fieldattr::Missing, missing_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    if (!help_->text().isEmpty() || helpChanged_)
        grid_->Set(*field_, fieldattr::Help, help_->text());
    if (!description_->text().isEmpty() || descriptionChanged_)
        grid_->Set(*field_, fieldattr::Description, description_->text());
    // Stays null for None and for a group. SETACCEPTS is called regardless, so the earlier rule is
    // replaced even when there is no new one.
    std::unique_ptr<CACCEPTS> accepts;
    if (list_->isChecked()) {
        accepts = std::make_unique<CACCEPTS>(field_);
        for (const QString& value : values_->values())
            accepts->ADD(value.toStdString());
    } else if (range_->isChecked()) {
        accepts = std::make_unique<CACCEPTS>(field_, from_->text().toStdString(), to_->text().toStdString());
    } else if (find_->isChecked()) {
        accepts = std::make_unique<CACCEPTS>(field_, lookupField_->text().toStdString(),
                                             lookupFile_->text().toStdString(), asField_->text().toStdString());
    }
    field_->SETACCEPTS(std::move(accepts));
    CHelpDialog::accept();
    if (grid_ != nullptr)
        grid_->setFocus();
}

}  // namespace zolva::datatools
