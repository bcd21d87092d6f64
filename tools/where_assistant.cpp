// The record-selection dialogs and the value pick-list.
#include "tools/where_assistant.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "shell/field_list.h"

#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include <string>

namespace zolva::tools {

using shell::CFieldListBox;
using shell::CFileFieldList;
using shell::CZolField;

namespace {

// Builds record-selection conditions as text, through three nested dialogs. CWhereAssistantDlg
// lists whole statements; CExprListDlg splits one into comparisons and the AND/OR words between
// them; CExprBuilderDlg edits a single comparison of field, relation and value. Each dialog works
// on its own copy and writes through the caller's pointer only on OK, so cancelling at one level
// leaves the level above unchanged. The relation table drives both the parsing and the writing of
// a comparison. The builder can also fetch a field's values by sending the engine a request and
// watching it with a timer until the extract file can be read.
constexpr Relation kRelations[] = {
    {25414, "Is EQUAL to", "EQ", true, true},
    {25415, "Is NOT EQUAL to", "NE", true, true},
    {25416, "Is GREATER THAN", "GT", false, true},
    {25417, "Is LESS THAN", "LT", false, true},
    {25418, "Is GREATER THAN or EQUAL to", "GE", false, true},
    {25419, "Is LESS THAN or EQUAL to", "LE", false, true},
    {25420, "CONTAINS the characters", "CONTAINS", true, true},
    {25421, "OMITS the characters", "OMITS", true, true},
    {25422, "INCLUDES a list of literals", "INCLUDES", true, true},
    {25423, "EXCLUDES a list of literals", "EXCLUDES", true, true},
    {25424, "Is MISSING", "EQ MISSING", false, false},
    {25425, "Is NOT MISSING", "NE MISSING", false, false},
};
// Fields of this type have their values written in quotes. Other types are treated as numbers
// unless isSpecialFormat picks them out.
constexpr int kAlphanumeric = 6;
// Both texts have to equal their entries in the relation table. OnFieldSelected adds and removes
// list rows by them, and selectedRelation finds a row's relation by its text.
const char* const kContains = "CONTAINS the characters";
const char* const kOmits = "OMITS the characters";
const QString kWhereError = QStringLiteral("Where Error");
const QString kCannotParse = QStringLiteral("Cannot parse this expression");

// One set of hooks shared by all builder dialogs. For busy, runTool and run, an empty hook means
// that the engine itself is used.
PickListEngine& pickEngine()
{
    static PickListEngine engine;
    return engine;
}

template <typename W>
W* named(W* widget, int id)
{
    // The numeric id becomes the object name, by which a widget can be found.
    widget->setObjectName(QString::number(id));
    return widget;
}

QPushButton* button(QWidget* parent, int id, const char* text)
{
    auto* b = named(new QPushButton(QString::fromUtf8(text), parent), id);
    b->setAutoDefault(false);
    return b;
}

QPushButton* okCancel(QDialog* dialog, QBoxLayout* row)
{
    QPushButton* ok = button(dialog, 1, "OK");
    ok->setDefault(true);
    QPushButton* cancel = button(dialog, 2, "Cancel");
    // accept and reject are virtual, so these connections reach the overrides of whichever dialog
    // is passed in.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    return ok;
}

// Only digits, full stops and blanks: what a numeric field's value may hold.
bool numericText(const QString& text)
{
    // Empty text passes, so callers deal with it themselves: AddValue returns before asking, and
    // an unquoted word from nextWord has at least one character.
    for (const QChar c : text)
        if (!(c.isDigit() || c == u'.' || c == u' '))
            return false;
    return true;
}

QString quoteLiteral(const QString& text)
{
    // O'Brien becomes 'O''Brien'; nextWord undoes this when the text is read back.
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// Upper case as it is typed.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Changes the input in place and accepts it, so typing is never refused, only raised to
        // upper case.
        input = input.toUpper();
        return Acceptable;
    }
};

// The builder's scanner: a single-quoted word runs to its closing quote (a doubled quote inside
// stands for one), any other word to the next blank; at most 79 characters are kept.
struct Word {
    QString text;
    bool quoted = false;
};

bool nextWord(const QString& s, int& pos, Word& word)
{
    // Returns false only when nothing but blanks is left, and then leaves the word untouched. A
    // literal without its closing quote runs to the end of the text.
    while (pos < s.size() && s[pos] == u' ')
        ++pos;
    if (pos >= s.size())
        return false;
    word = {};
    if (s[pos] == u'\'') {
        word.quoted = true;
        ++pos;
        while (pos < s.size()) {
            if (s[pos] == u'\'') {
                // In 'O''Brien' the quote after O is followed by another, so one quote is kept and
                // the scan goes on. The last quote stands alone and ends the word.
                if (pos + 1 < s.size() && s[pos + 1] == u'\'') {
                    word.text += u'\'';
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            word.text += s[pos++];
        }
    } else {
        while (pos < s.size() && s[pos] != u' ')
            word.text += s[pos++];
    }
    // Only the kept text is shortened. The position is already past the whole word, so the next
    // call starts at the next word and not in the middle of this one.
    word.text.truncate(79);
    return true;
}

}  // namespace

const Relation* relationTable(int* count)
{
    *count = static_cast<int>(std::size(kRelations));
    // The table has static storage, so the pointer stays valid for the whole run.
    return kRelations;
}

const Relation* relationByText(const QString& text)
{
    for (const Relation& r : kRelations)
        if (text == QLatin1String(r.text))
            return &r;
    return nullptr;
}

const Relation* relationByOperator(const QString& op)
{
    // The whole operator is compared, so "EQ" does not match "EQ MISSING". The caller has to join
    // the two words before asking.
    for (const Relation& r : kRelations)
        if (op == QLatin1String(r.op))
            return &r;
    return nullptr;
}

QStringList PickListRequest(const QString& dataName, const QString& field, const QString& extractPath)
{
    // Grouping by the field and taking its maximum in each group yields each value once, while
    // NOPRINT keeps the group column out of the output. The first line ties the name D_WHERE to
    // the extract path, so it has to come before the line that saves under that name. The record
    // limit bounds the fetch, so the list for a larger file may lack some values.
    return {QStringLiteral("FILEDEF D_WHERE DISK ") + extractPath,
            QStringLiteral("TABLE FILE ") + dataName,
            QStringLiteral("SUM MAX.") + field + QStringLiteral(" BY ") + field + QStringLiteral(" NOPRINT"),
            QStringLiteral("ON TABLE SAVE AS D_WHERE"),
            QStringLiteral("ON TABLE SET MSG OFF"),
            QStringLiteral("IF RECORDLIMIT EQ 5000"),
            QStringLiteral("END")};
}

PickListEngine setPickListEngine(PickListEngine engine)
{
    // Returns the hooks that were set before, so a caller can restore them.
    PickListEngine before = pickEngine();
    pickEngine() = std::move(engine);
    return before;
}

// ---- the progress box -------------------------------------------------------------------------

CRetrievingDlg::CRetrievingDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(whereids::Retrieving));
    setWindowTitle(QStringLiteral("Where"));
    // The box must not block: OnValues goes on to send the request, and the builder's timer runs
    // while the box is up.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(named(new QLabel(QStringLiteral("Retrieving data for field"), this), whereids::RetrievingText));
    auto* row = new QHBoxLayout;
    QPushButton* cancel = button(this, 2, "Cancel");
    connect(cancel, &QPushButton::clicked, this, &CRetrievingDlg::reject);
    row->addStretch();
    row->addWidget(cancel);
    layout->addLayout(row);
}

void CRetrievingDlg::reject()
{
    // Cancel only hides the box. The fetch goes on and its values still arrive; the builder
    // deletes the box when the fetch ends or the dialog closes.
    hide();
}

// ---- the Expression Builder -------------------------------------------------------------------

CExprBuilderDlg::CExprBuilderDlg(unsigned templateId, QWidget* parent, CFileFieldList* fields, QString* expression,
                                 std::uint32_t helpContext, std::int16_t allowMixedCase)
    : ui::CHelpDialog(templateId, parent, helpContext),
      fields_(fields),
      expression_(expression),
      allowMixedCase_(allowMixedCase)
{
    build();
}

CExprBuilderDlg::CExprBuilderDlg(unsigned templateId, QWidget* parent, CFileFieldList* fields, QString* expression,
                                 const QStringList&, std::uint32_t helpContext, std::int16_t allowMixedCase)
    : CExprBuilderDlg(templateId, parent, fields, expression, helpContext, allowMixedCase)
{
}

CExprBuilderDlg::~CExprBuilderDlg()
{
    // Covers a dialog destroyed without passing through accept or reject.
    StopFetch();
}

void CExprBuilderDlg::build()
{
    // The pick box, the compare group, the value list with its buttons and the timer are made only
    // in the full form. Code that also runs in the short form therefore tests these pointers
    // before using them.
    setWindowTitle(QStringLiteral("Expression Builder"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Fields:"), this), 0, 0);
    fieldList_ = named(new QListWidget(this), whereids::FieldList);
    top->addWidget(fieldList_, 1, 0);
    relationLabel_ = named(new QLabel(QStringLiteral("Relation:"), this), whereids::RelationLabel);
    top->addWidget(relationLabel_, 0, 1);
    relations_ = named(new QListWidget(this), whereids::Relations);
    top->addWidget(relations_, 1, 1);
    layout->addLayout(top);

    auto* valueRow = new QHBoxLayout;
    valueLabel_ = named(new QLabel(QStringLiteral("Value:"), this), whereids::ValueLabel);
    valueEdit_ = named(new QLineEdit(this), whereids::ValueEdit);
    valueRow->addWidget(valueLabel_);
    valueRow->addWidget(valueEdit_, 1);
    if (fullForm()) {
        pickBox_ = named(new QComboBox(this), whereids::PickBox);
        pickBox_->setEditable(false);
        valueRow->addWidget(pickBox_, 1);
        values_ = button(this, whereids::Values, "&Values");
        valueRow->addWidget(values_);
    }
    layout->addLayout(valueRow);

    if (fullForm()) {
        auto* middle = new QHBoxLayout;
        group_ = named(new QGroupBox(QStringLiteral("Compare with"), this), whereids::CompareGroup);
        auto* radios = new QVBoxLayout(group_);
        valueMode_ = named(new QRadioButton(QStringLiteral("Value"), group_), whereids::ValueMode);
        // A doubled ampersand in a button text shows as one; a single one would mark a shortcut
        // key.
        parameterMode_ =
            named(new QRadioButton(QStringLiteral("Parameter (&& Variable)"), group_), whereids::ParameterMode);
        fieldMode_ = named(new QRadioButton(QStringLiteral("Another Field"), group_), whereids::FieldMode);
        radios->addWidget(valueMode_);
        radios->addWidget(parameterMode_);
        radios->addWidget(fieldMode_);
        middle->addWidget(group_);
        valueList_ = named(new QListWidget(this), whereids::ValueList);
        middle->addWidget(valueList_, 1);
        auto* valueButtons = new QVBoxLayout;
        add_ = button(this, whereids::AddValue, "&Add");
        delete_ = button(this, whereids::DeleteValue, "&Delete");
        change_ = button(this, whereids::ChangeValue, "C&hange");
        valueButtons->addWidget(add_);
        valueButtons->addWidget(delete_);
        valueButtons->addWidget(change_);
        valueButtons->addStretch();
        middle->addLayout(valueButtons);
        layout->addLayout(middle);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    ok_ = okCancel(this, bottom);
    layout->addLayout(bottom);

    connect(fieldList_, &QListWidget::itemSelectionChanged, this, &CExprBuilderDlg::OnFieldSelected);
    connect(relations_, &QListWidget::itemSelectionChanged, this, &CExprBuilderDlg::OnRelationSelected);
    // textChanged also reports text set from code, so filling the box while an expression is
    // loaded enables OK as typing does.
    connect(valueEdit_, &QLineEdit::textChanged, this, &CExprBuilderDlg::OnValueTextChanged);
    if (fullForm()) {
        connect(pickBox_, &QComboBox::currentIndexChanged, this, &CExprBuilderDlg::OnPickChanged);
        // activated reports only the user's own choice, which goes straight into the value list.
        // currentIndexChanged also fires when code fills or resets the box, and must not add
        // anything.
        connect(pickBox_, &QComboBox::activated, this, [this] {
            OnPickChanged();
            AddValue();
        });
        connect(valueList_, &QListWidget::itemSelectionChanged, this, &CExprBuilderDlg::OnValueListChanged);
        connect(add_, &QPushButton::clicked, this, [this] { AddValue(); });
        connect(delete_, &QPushButton::clicked, this, &CExprBuilderDlg::OnDeleteValue);
        connect(change_, &QPushButton::clicked, this, &CExprBuilderDlg::OnChangeValue);
        connect(valueMode_, &QRadioButton::clicked, this, &CExprBuilderDlg::OnValueMode);
        connect(parameterMode_, &QRadioButton::clicked, this, &CExprBuilderDlg::OnParameterMode);
        connect(fieldMode_, &QRadioButton::clicked, this, &CExprBuilderDlg::OnFieldMode);
        connect(values_, &QPushButton::clicked, this, &CExprBuilderDlg::OnValues);
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &CExprBuilderDlg::OnTimer);
    }
}

bool CExprBuilderDlg::OnInitDialog()
{
    // The list starts with the full table. CONTAINS and OMITS are removed later if the chosen
    // field is numeric.
    for (const Relation& r : kRelations)
        relations_->addItem(QString::fromLatin1(r.text));
    fieldBox_ = std::make_unique<CFieldListBox>(fieldList_);
    if (fields_ != nullptr)
        fieldBox_->Fill(fields_->fields());
    if (fullForm()) {
        pickBox_->hide();
        valueMode_->setChecked(true);
        group_->setEnabled(false);
    }
    // The controls open up in sequence: a field enables the relations, a relation enables the
    // value, and a value enables OK.
    valueEdit_->setEnabled(false);
    valueLabel_->setEnabled(false);
    if (allowMixedCase_ == 0)
        valueEdit_->setValidator(new UpperCaseValidator(valueEdit_));
    relations_->setEnabled(false);
    relationLabel_->setEnabled(false);
    for (QPushButton* b : {add_, delete_, change_, values_})
        if (b != nullptr)
            b->setEnabled(false);
    ok_->setEnabled(false);
    // Has to come after the lists are filled and the controls disabled, because parsing selects
    // rows and enables controls again. Only the first 256 characters are read. If they do not
    // parse, the dialog ends with 0, which callers take as cancelled.
    if (expression_ != nullptr && !expression_->isEmpty() && !ParseExpression(expression_->left(256), true)) {
        ui::messageBox(kCannotParse, ui::MB_OK | ui::MB_ICONERROR, kWhereError);
        EndDialog(0);
        return false;
    }
    return true;
}

bool CExprBuilderDlg::isSpecialFormat(const QString& format) const
{
    // The format is passed as exactly eight characters, so a three-character format gets five
    // blanks. It counts as special when FSIZE reports a type other than 0 and a negative number of
    // decimals.
    std::string padded = format.left(8).toStdString();
    padded.resize(8, ' ');
    std::int16_t type = 0, internal = 0, width = 0, display = 0, decimals = 0;
    engineif::CZOLVA().FSIZE(padded.c_str(), &type, &internal, &width, &display, &decimals);
    return type != 0 && decimals < 0;
}

void CExprBuilderDlg::SetFieldKind(const QString& format, std::int16_t type)
{
    // special_ marks formats that are not alphanumeric but still take quoted values, so special_
    // implies quoted_. The two flags decide quoting, the numeric check and which fields can be
    // compared.
    special_ = type != kAlphanumeric && isSpecialFormat(format);
    quoted_ = type == kAlphanumeric || special_;
}

const Relation* CExprBuilderDlg::selectedRelation() const
{
    const QListWidgetItem* item = relations_->currentItem();
    // A list can have a current row that is not selected, so both are tested. Null means that no
    // relation is chosen.
    return item != nullptr && item->isSelected() ? relationByText(item->text()) : nullptr;
}

bool CExprBuilderDlg::relationInList(const QString& text) const
{
    return !relations_->findItems(text, Qt::MatchExactly).isEmpty();
}

void CExprBuilderDlg::OnFieldSelected()
{
    const QListWidgetItem* item = fieldList_->currentItem();
    if (item == nullptr || !item->isSelected() || fields_ == nullptr)
        return;
    relations_->setEnabled(true);
    relationLabel_->setEnabled(true);
    const CZolField* field = fields_->FindField(item->text());
    if (field == nullptr)
        return;
    currentField_ = item->text();
    // The old kind is kept to see below whether the list of comparable fields still fits.
    const bool wasQuoted = quoted_, wasSpecial = special_;
    SetFieldKind(field->GetFormat(), field->GetType());

    std::string padded = field->GetFormat().left(8).toStdString();
    padded.resize(8, ' ');
    std::int16_t type = 0, internal = 0, width = 0, display = 0, decimals = 0;
    engineif::CZOLVA().FSIZE(padded.c_str(), &type, &internal, &width, &display, &decimals);
    // The value box takes as many characters as the field displays, but at least 1, and 20 for a
    // special format. If the format yields no type, the former limit stays.
    if (type != 0)
        valueEdit_->setMaxLength(special_ ? 20 : std::max<int>(1, display));

    if ((quoted_ != wasQuoted || special_ != wasSpecial) && fieldMode_ != nullptr && fieldMode_->isChecked())
        FillCompareFields();
    // The fetched values belong to the previous field, so the pick list is dropped and the edit
    // box returns.
    if (pickMode_ && valueMode_ != nullptr && valueMode_->isChecked()) {
        LeavePickMode();
        valueEdit_->show();
        pickBox_->hide();
        pickBox_->clear();
    }
    if (quoted_) {
        // The two relations are added and removed together, so looking for one is enough. They
        // come back at the end of the list, which is why a row is matched to its relation by text
        // and not by position.
        if (!relationInList(QString::fromLatin1(kContains))) {
            relations_->addItem(QString::fromLatin1(kContains));
            relations_->addItem(QString::fromLatin1(kOmits));
        }
    } else {
        for (const char* text : {kContains, kOmits})
            for (QListWidgetItem* found : relations_->findItems(QString::fromLatin1(text), Qt::MatchExactly))
                delete found;
    }
}

void CExprBuilderDlg::OnRelationSelected()
{
    const Relation* relation = selectedRelation();
    if (relation == nullptr)
        return;
    // Only relations that take several values show the value list and its buttons. The pointers
    // are null in the short form.
    for (QWidget* w : std::initializer_list<QWidget*>{add_, delete_, change_, valueList_})
        if (w != nullptr)
            w->setVisible(relation->multi);
    if (relation->value) {
        valueLabel_->setEnabled(true);
        valueLabel_->show();
        if (pickMode_ && pickBox_ != nullptr) {
            pickBox_->show();
            pickBox_->setEnabled(true);
            valueEdit_->hide();
        } else {
            valueEdit_->show();
            valueEdit_->setEnabled(true);
            if (pickBox_ != nullptr)
                pickBox_->hide();
        }
        // A new relation needs its value confirmed again, so OK waits for the value box, the pick
        // box or the list to enable it.
        ok_->setEnabled(false);
        if (group_ != nullptr) {
            group_->setEnabled(true);
            values_->show();
            values_->setEnabled(true);
        }
    } else {
        valueLabel_->hide();
        valueEdit_->hide();
        // IS MISSING and IS NOT MISSING need no value, so the comparison is already complete.
        ok_->setEnabled(true);
        if (group_ != nullptr) {
            group_->setEnabled(false);
            values_->hide();
            values_->setEnabled(false);
            pickBox_->hide();
        }
    }
}

void CExprBuilderDlg::OnValueTextChanged()
{
    if (add_ != nullptr)
        add_->setEnabled(true);
    ok_->setEnabled(true);
    if (valueList_ != nullptr && valueList_->currentItem() != nullptr && valueList_->currentItem()->isSelected()) {
        delete_->setEnabled(true);
        // Change moves a value back into the edit box, which is hidden in pick mode, so it is not
        // offered then.
        if (!pickMode_)
            change_->setEnabled(true);
    }
}

void CExprBuilderDlg::OnPickChanged()
{
    ok_->setEnabled(true);
    // In field mode the box holds field names, and choosing one only completes the comparison. In
    // value mode it counts as a new value, so Add is enabled too.
    if (valueMode_->isChecked())
        OnValueTextChanged();
}

void CExprBuilderDlg::OnValueListChanged()
{
    if (valueList_->currentItem() != nullptr && valueList_->currentItem()->isSelected()) {
        delete_->setEnabled(true);
        if (!pickMode_)
            change_->setEnabled(true);
    }
}

void CExprBuilderDlg::OnDeleteValue()
{
    // Deleting an item takes it out of its list, and deleting null does nothing, so no test for a
    // current item is needed.
    delete valueList_->currentItem();
    if (valueList_->count() > 0) {
        ok_->setEnabled(true);
    } else {
        delete_->setEnabled(false);
        change_->setEnabled(false);
    }
}

void CExprBuilderDlg::OnChangeValue()
{
    QListWidgetItem* item = valueList_->currentItem();
    if (item == nullptr)
        return;
    // The text is copied before the item is deleted. The value is then out of the list until it is
    // added again, which Add does, as does OK for a relation with several values. It returns at
    // the end of the list.
    valueEdit_->setText(item->text());
    delete item;
}

QString CExprBuilderDlg::valueBoxText() const
{
    // In field mode pickMode_ is false, so the field names in the pick box are never returned here
    // as values.
    return pickMode_ && pickBox_ != nullptr ? pickBox_->currentText() : valueEdit_->text();
}

bool CExprBuilderDlg::AddValue()
{
    QWidget* box = pickMode_ && pickBox_ != nullptr ? static_cast<QWidget*>(pickBox_) : valueEdit_;
    const QString text = valueBoxText().left(255);
    // Nothing to add counts as success. False is returned only for text that fails the numeric
    // check, so that writeExpression can keep the dialog open.
    if (!box->isEnabled() || text.isEmpty())
        return true;
    if (!quoted_ && !numericText(text)) {
        ui::messageBox(QStringLiteral("Data must be numeric"), ui::MB_OK | ui::MB_ICONERROR, kWhereError);
        return false;
    }
    if (valueList_ != nullptr)
        valueList_->addItem(text);
    if (pickMode_ && pickBox_ != nullptr)
        pickBox_->setCurrentIndex(-1);
    else
        valueEdit_->clear();
    box->setFocus();
    ok_->setEnabled(true);
    // Has to come after the box is emptied: that sends a change signal whose handler switches Add
    // on again.
    if (add_ != nullptr)
        add_->setEnabled(false);
    return true;
}

void CExprBuilderDlg::LeavePickMode()
{
    pickMode_ = false;
    // OnValues skips a field whose values it has already asked for. Forgetting the name lets the
    // next press fetch again.
    valuesField_.clear();
}

void CExprBuilderDlg::OnValueMode()
{
    pickBox_->hidePopup();
    pickBox_->hide();
    pickBox_->clear();
    // Comes before the edit box is used, so that valueBoxText reads from it again.
    LeavePickMode();
    valueEdit_->show();
    values_->show();
    const Relation* relation = selectedRelation();
    if (relation == nullptr || relation->multi)
        for (QWidget* w : std::initializer_list<QWidget*>{add_, delete_, change_, valueList_})
            w->show();
    valueLabel_->setText(QStringLiteral("Value:"));
}

void CExprBuilderDlg::OnParameterMode()
{
    valueEdit_->show();
    // Shortens the box for a parameter name; the ampersand is not typed but put in front by
    // writeExpression.
    valueEdit_->setMaxLength(12);
    values_->hide();
    LeavePickMode();
    pickBox_->hidePopup();
    pickBox_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{add_, delete_, change_, valueList_})
        w->hide();
    valueLabel_->setText(QStringLiteral("Parameter:"));
}

void CExprBuilderDlg::OnFieldMode()
{
    valueEdit_->hide();
    values_->hide();
    // The pick box is about to hold field names, so pick mode has to end first or they would be
    // read as values.
    LeavePickMode();
    for (QWidget* w : std::initializer_list<QWidget*>{add_, delete_, change_, valueList_})
        w->hide();
    FillCompareFields();
    pickBox_->show();
    pickBox_->setEnabled(true);
    // ParseExpression gets here while the dialog is still being set up, when there is no visible
    // window to open the list over.
    if (isVisible())
        pickBox_->showPopup();
    valueLabel_->setText(QStringLiteral("Field:"));
}

void CExprBuilderDlg::FillCompareFields()
{
    pickBox_->clear();
    if (fields_ == nullptr)
        return;
    const shell::CZolFieldList* list = fields_->fields();
    // Fields are numbered from 1, so the count itself is a valid index.
    for (int n = 1; n <= list->GetCount(); ++n) {
        const CZolField* field = list->GetField(n);
        const bool alpha = field->GetType() == kAlphanumeric;
        // A special field is offered only other special fields, an alphanumeric one only
        // alphanumeric fields, and a numeric one whatever is not alphanumeric.
        const bool fits = special_ ? (!alpha && isSpecialFormat(field->GetFormat())) : (quoted_ ? alpha : !alpha);
        if (fits)
            pickBox_->addItem(field->GetName());
    }
}

bool CExprBuilderDlg::writeExpression()
{
    const Relation* relation = selectedRelation();
    if (relation == nullptr || currentField_.isEmpty())
        return false;  // nothing to write: the dialog stays open
    // The operator of a MISSING relation already contains that word, so such a comparison ends
    // here, with a trailing blank.
    QString text = currentField_ + u' ' + QLatin1String(relation->op) + u' ';
    if (relation->value) {
        // The short form has no mode buttons and takes only values.
        const bool value = valueMode_ == nullptr || valueMode_->isChecked();
        if (value) {
            if (valueList_ == nullptr || !relation->multi) {
                const QString v = valueBoxText();
                text += quoted_ ? quoteLiteral(v) : v;
            } else {
                // Text still in the box is added as if Add had been pressed, and a value that
                // fails the numeric check stops the writing. For an alphanumeric field NAME, EQ
                // with A in the list and B in the box gives NAME EQ 'A' OR 'B'.
                if (!valueBoxText().isEmpty() && !AddValue())
                    return false;
                QStringList parts;
                for (int n = 0; n < valueList_->count(); ++n)
                    parts.append(quoted_ ? quoteLiteral(valueList_->item(n)->text()) : valueList_->item(n)->text());
                text += parts.join(QStringLiteral(" OR "));
            }
        } else if (fieldMode_->isChecked()) {
            text += pickBox_->currentText();
        } else {
            // The name CITY becomes '&CITY' for a quoted field and &CITY for a numeric one. The
            // ampersand is what ParseExpression later recognizes a parameter by.
            const QString p = u'&' + valueEdit_->text();
            text += quoted_ ? quoteLiteral(p) : p;
        }
    }
    // Reached only once every check has passed, so a refused OK leaves the caller's text as it
    // was.
    if (expression_ != nullptr)
        *expression_ = text;
    return true;
}

void CExprBuilderDlg::accept()
{
    // Writing comes first: if it is refused the dialog stays open, and a running fetch must go on
    // being watched.
    if (!writeExpression())
        return;
    StopFetch();
    EndDialog(1);
}

void CExprBuilderDlg::reject()
{
    StopFetch();
    ui::CHelpDialog::reject();
}

void CExprBuilderDlg::StopFetch()
{
    // May be called again after the fetch has ended, as the destructor does after accept. Stopping
    // an idle timer and deleting null do nothing.
    if (timer_ != nullptr)
        timer_->stop();
    waiting_ = false;
    delete progress_.data();
}

bool CExprBuilderDlg::ParseExpression(const QString& text, bool select)
{
    // Reads field, operator and value in turn. With select set the parts also go into the
    // controls; without it the text is only checked, although the field's kind is still set. Blank
    // text counts as valid.
    int pos = 0;
    Word word;
    if (!nextWord(text, pos, word))
        return true;
    const QString fieldName = word.text;
    if (select) {
        if (fields_ == nullptr || fields_->FindField(fieldName) == nullptr)
            return false;
        const QList<QListWidgetItem*> found = fieldList_->findItems(fieldName, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        fieldList_->setCurrentItem(found.first());
        // Called directly because selecting a row that is already selected sends no signal. It has
        // to run before the value is judged, since it sets quoted_ and the list of allowed
        // relations.
        OnFieldSelected();
    } else if (fields_ != nullptr) {
        if (const CZolField* field = fields_->FindField(fieldName))
            SetFieldKind(field->GetFormat(), field->GetType());
    }
    if (!nextWord(text, pos, word))
        return false;
    QString op = word.text.left(20);
    Word third;
    if (!nextWord(text, pos, third))
        return false;
    // The third word is needed to tell the operators apart: NAME EQ MISSING uses "EQ MISSING",
    // while NAME EQ 'MISSING' compares with that word as a value.
    if (third.text == QLatin1String("MISSING") && !third.quoted)
        op += QStringLiteral(" MISSING");
    const Relation* relation = relationByOperator(op);
    if (relation == nullptr)
        return false;
    if (select) {
        const QList<QListWidgetItem*> found =
            relations_->findItems(QString::fromLatin1(relation->text), Qt::MatchExactly);
        // The relation may exist in the table but not in the list, as CONTAINS does for a numeric
        // field; the expression is then refused.
        if (found.isEmpty())
            return false;
        relations_->setCurrentItem(found.first());
        OnRelationSelected();
    }
    if (!relation->value)
        return true;

    // Decides between value, parameter and field. For a quoted field 'PARIS' is a value, '&TOWN' a
    // parameter and an unquoted TOWN another field. For a numeric field 12.5 is a value, &MAX a
    // parameter and COST a field.
    const bool isValue = quoted_ ? (third.quoted && !third.text.contains(u'&')) : numericText(third.text);
    if (!isValue) {
        const bool parameter = third.text.contains(u'&');
        if (select && group_ != nullptr) {
            (parameter ? parameterMode_ : fieldMode_)->setChecked(true);
            if (parameter) {
                OnParameterMode();
                valueEdit_->setText(third.text.mid(third.text.indexOf(u'&') + 1));
            } else {
                // Fills the pick box with the comparable fields, so it has to run before the name
                // is looked up. A name that is missing there fails the whole expression.
                OnFieldMode();
                const int at = pickBox_->findText(third.text);
                if (at < 0)
                    return false;
                pickBox_->setCurrentIndex(at);
            }
        } else if (select) {
            valueEdit_->setText(third.text);
        }
        return true;
    }
    if (select && valueMode_ != nullptr) {
        valueMode_->setChecked(true);
        OnValueMode();
    }
    if (relation->multi && valueList_ != nullptr) {
        if (select)
            valueList_->addItem(third.text);
        // Further values have to come in pairs of an unquoted OR and a value; other words, or an
        // OR at the end, make the text invalid.
        while (nextWord(text, pos, word)) {
            if (word.text != QLatin1String("OR") || word.quoted)
                return false;
            Word value;
            if (!nextWord(text, pos, value))
                return false;
            if (select)
                valueList_->addItem(value.text);
        }
        if (select)
            ok_->setEnabled(valueList_->count() > 0);
    } else if (select) {
        valueEdit_->setText(third.text);
    }
    return true;
}

// ---- the value pick-list ----------------------------------------------------------------------

bool CExprBuilderDlg::startTimer(int milliseconds)
{
    // With timersFail set, the callers take the same path as when no timer can be had.
    if (pickEngine().timersFail)
        return false;
    timer_->start(milliseconds);
    return true;
}

void CExprBuilderDlg::OnValues()
{
    // A fetch being watched goes on: a second press does nothing.
    if (waiting_)
        return;
    if (parameterMode_->isChecked())
        return;
    // The values of this field have already been asked for, so they are not fetched twice.
    if (valuesField_ == currentField_)
        return;
    valuesField_ = currentField_;
    pickBox_->clear();
    valueEdit_->show();
    pickBox_->hide();
    pickMode_ = false;

    engineif::CZOLVA zolva;
    const int busy = pickEngine().busy ? pickEngine().busy() : zolva.GETBUSYFLAG();
    const int runTool = pickEngine().runTool ? pickEngine().runTool() : zolva.GETRUNTOOLFLAG();
    // A busy engine refuses the request unless its run-tool flag is 1. OnTimer uses the same pair
    // of tests to decide whether a fetch is still running.
    if (busy != 0 && runTool != 1) {
        ui::messageBox(engineif::GETRESSTRING(20504), ui::MB_OK | ui::MB_ICONERROR, engineif::GETRESSTRING(20501));
        return;
    }
    delete progress_.data();
    progress_ = new CRetrievingDlg(this);
    progress_->show();

    const QString extract = engineif::CDOSENV().PREPENDTEMPDIRPATH(QStringLiteral("D_WHERE.FTM"));
    // An extract left from an earlier fetch has to go first; otherwise a request that writes
    // nothing would present the old field's values as this one's.
    if (!extract.isEmpty())
        QFile::remove(extract);
    const QString dataName =
        fields_ != nullptr && fields_->GetFileInfo() != nullptr ? fields_->GetFileInfo()->GetName() : QString();
    const QStringList request = PickListRequest(dataName, currentField_, extract);
    if (pickEngine().run)
        pickEngine().run(request);
    else
        zolva.EXECUTEZEXFROMARRAY(request);
    // The engine interface counts a request as running from the moment it is sent until the
    // engine answers it: seen busy now, an idle engine at a later tick has finished the fetch.
    takenUp_ = (pickEngine().busy ? pickEngine().busy() : zolva.GETBUSYFLAG()) != 0;

    // Phase 0 looks every 100 ms for a sign that the engine has started. The state is set right
    // after the start, before a tick can be delivered.
    if (startTimer(100)) {
        waiting_ = true;
        phase_ = 0;
        ticks_ = 0;
    } else {
        ui::messageBox(engineif::GETRESSTRING(20709), ui::MB_OK, QStringLiteral("Where"));
        zolva.CSETKXFLAG();
        // Leaves the builder with its edit box and lets a later press of Values try again.
        LeavePickMode();
    }
}

void CExprBuilderDlg::OnTimer()
{
    if (!waiting_)
        return;
    pickBox_->hidePopup();
    engineif::CZOLVA zolva;
    const int busy = pickEngine().busy ? pickEngine().busy() : zolva.GETBUSYFLAG();
    const int runTool = pickEngine().runTool ? pickEngine().runTool() : zolva.GETRUNTOOLFLAG();
    // A short request may be over before the first tick: then the values are read at once.
    const bool overAlready = takenUp_ && busy == 0 && runTool <= 1;
    // Phase 0 ends when the engine looks busy, its run-tool flag is above 1, or it has stayed idle
    // too long. Six idle ticks raise ticks_ from 0 to 6, and the seventh, after about 0.7 seconds,
    // finds 6 > 5 and moves on. Phase 1 then looks every 500 ms for the end.
    if (phase_ == 0 && !overAlready) {
        if (busy != 0 || runTool > 1 || ticks_ > 5) {
            phase_ = 1;
            timer_->stop();
            if (!startTimer(500)) {
                // The fetch is left to the engine and not watched.
                waiting_ = false;
                ui::messageBox(QStringLiteral("No Timers Available"), ui::MB_OK, QStringLiteral("Where"));
                zolva.CSETKXFLAG();
                LeavePickMode();
            }
        } else {
            ++ticks_;
        }
        // The tick that changes phase reads nothing; the first look for the end comes with the
        // next tick.
        return;
    }
    if (busy != 0 && runTool != 1)
        return;
    // Cleared before the values are read, so that the fetch is over whatever the file holds.
    waiting_ = false;
    delete progress_.data();
    timer_->stop();

    const QString extract = engineif::CDOSENV().PREPENDTEMPDIRPATH(QStringLiteral("D_WHERE.FTM"));
    QFile file(extract);
    if (!extract.isEmpty() && file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            // A line ending in CR and LF loses both, one per pass. The cut to 255 that follows
            // counts bytes in the OEM code page, before the conversion to UTF-8.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            line.truncate(255);
            pickBox_->addItem(QString::fromStdString(win::oemToUtf8(line.toStdString())));
        }
    }
    // Pick mode starts only with at least one value. A missing or empty extract brings back the
    // edit box, and the same field may be fetched again.
    if (pickBox_->count() > 0) {
        valueEdit_->hide();
        pickBox_->show();
        pickBox_->setEnabled(true);
        pickBox_->setFocus();
        if (isVisible())
            pickBox_->showPopup();
        pickMode_ = true;
    } else {
        valueEdit_->show();
        pickBox_->hide();
        valueEdit_->setFocus();
        LeavePickMode();
    }
}

// ---- the expression list ----------------------------------------------------------------------

CExprListDlg::CExprListDlg(unsigned templateId, QWidget* parent, CFileFieldList* fields, QString* expression)
    : ui::CHelpDialog(templateId, parent, 0),
      fields_(fields),
      expression_(expression)
{
    // The two lists run side by side: connector n joins comparisons n and n + 1.
    setWindowTitle(QStringLiteral("Expression Builder"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Expressions:"), this), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("And/Or"), this), 0, 1);
    comparisons_ = named(new QListWidget(this), whereids::Comparisons);
    connectors_ = named(new QListWidget(this), whereids::Connectors);
    layout->addWidget(comparisons_, 1, 0);
    layout->addWidget(connectors_, 1, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* andAnother = button(this, whereids::AndAnother, "&AND another expression");
    QPushButton* orAnother = button(this, whereids::OrAnother, "&OR another expression");
    change_ = button(this, whereids::ChangeComparison, "&Change");
    delete_ = button(this, whereids::DeleteComparison, "&Delete");
    toggle_ = button(this, whereids::Toggle, "And/O&r");
    for (QPushButton* b : {andAnother, orAnother, change_, delete_, toggle_})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    okCancel(this, bottom);
    layout->addLayout(bottom, 2, 0, 1, 3);

    connect(andAnother, &QPushButton::clicked, this, [this] { OnAnother(QStringLiteral("AND")); });
    connect(orAnother, &QPushButton::clicked, this, [this] { OnAnother(QStringLiteral("OR")); });
    // Change and a double click share one handler.
    connect(change_, &QPushButton::clicked, this, &CExprListDlg::OnChange);
    connect(comparisons_, &QListWidget::itemDoubleClicked, this, &CExprListDlg::OnChange);
    connect(delete_, &QPushButton::clicked, this, &CExprListDlg::OnDelete);
    connect(toggle_, &QPushButton::clicked, this, &CExprListDlg::OnToggle);
    connect(comparisons_, &QListWidget::itemSelectionChanged, this, &CExprListDlg::OnComparisonChanged);
    connect(connectors_, &QListWidget::itemSelectionChanged, this, [this] { toggle_->setEnabled(true); });
}

CExprListDlg::CExprListDlg(unsigned templateId, QWidget* parent, CFileFieldList* fields, QString* expression,
                           const QStringList&)
    : CExprListDlg(templateId, parent, fields, expression)
{
}

bool CExprListDlg::SplitStatement(const QString& statement, QStringList& comparisons, QStringList& connectors)
{
    // Reads what JoinStatement writes. "( X EQ 1) AND (Y EQ 2) " gives the comparisons X EQ 1 and
    // Y EQ 2 and the connector AND. Only the first 1024 characters are looked at, and a blank
    // statement gives two empty lists.
    const QString s = statement.left(1024);
    const int n = static_cast<int>(s.size());
    // The first position from i on that holds the character, passing single-quoted literals whole.
    const auto scanTo = [&](int i, QChar wanted) {
        while (i < n) {
            if (s[i] == wanted)
                return i;
            // Looks at the next character and not the current one, because a jump lands on the
            // closing quote, which must not be taken for an opening one. In 'O''Brien' the doubled
            // quote simply reads as two literals side by side.
            if (i + 1 < n && s[i + 1] == u'\'') {
                const int close = static_cast<int>(s.indexOf(u'\'', i + 2));
                if (close < 0)
                    return -1;
                i = close;
                continue;
            }
            ++i;
        }
        return -1;
    };
    int pos = 0;
    for (;;) {
        while (pos < n && s[pos] == u' ')
            ++pos;
        if (pos >= n)
            return true;
        // A statement without brackets is one single comparison, so an opening bracket further on
        // outside a literal makes it invalid.
        if (s[pos] != u'(') {
            if (scanTo(pos, u'(') >= 0)
                return false;
            comparisons.append(s.mid(pos));
            return true;
        }
        ++pos;
        while (pos < n && s[pos] == u' ')
            ++pos;
        const int close = scanTo(pos, u')');
        if (close < 0)
            return false;
        comparisons.append(s.mid(pos, close - pos));
        pos = close + 1;
        while (pos < n && s[pos] == u' ')
            ++pos;
        if (pos >= n)
            return true;
        if (s.mid(pos).startsWith(QLatin1String("AND"))) {
            connectors.append(QStringLiteral("AND"));
            // Passes the word and the blank that JoinStatement puts after it.
            pos += 4;
        } else if (s.mid(pos).startsWith(QLatin1String("OR"))) {
            connectors.append(QStringLiteral("OR"));
            pos += 3;
        } else {
            return false;
        }
    }
}

QString CExprListDlg::JoinStatement(const QStringList& comparisons, const QStringList& connectors)
{
    const int n = static_cast<int>(comparisons.size());
    if (n == 0)
        return {};
    // A lone comparison is written without brackets, which SplitStatement accepts as its plain
    // form.
    if (n == 1)
        return comparisons.first();
    // The comparisons A, B and C with AND and OR give "( A) AND (B) OR (C) ". Each round closes
    // its own bracket and opens the one for the next comparison, except after the last.
    QString text = QStringLiteral("( ");
    for (int i = 0; i < n; ++i) {
        if (comparisons[i].isEmpty())
            continue;
        text += comparisons[i] + QStringLiteral(") ");
        if (i < n - 1)
            text += connectors.value(i) + QStringLiteral(" (");
    }
    return text;
}

bool CExprListDlg::OnInitDialog()
{
    change_->setEnabled(false);
    delete_->setEnabled(false);
    toggle_->setEnabled(false);
    if (expression_ == nullptr || expression_->isEmpty())
        return true;
    QStringList comparisons, connectors;
    // Ending with 0 makes the caller keep its statement unchanged.
    if (!SplitStatement(*expression_, comparisons, connectors)) {
        ui::messageBox(kCannotParse, ui::MB_OK | ui::MB_ICONERROR, kWhereError);
        EndDialog(0);
        return false;
    }
    comparisons_->addItems(comparisons);
    connectors_->addItems(connectors);
    return true;
}

void CExprListDlg::OnAnother(const QString& connector)
{
    // The connector is shown while the builder is open and taken off again if the builder is
    // cancelled, so it does not stay without its comparison.
    connectors_->addItem(connector);
    QString built;
    CExprBuilderDlg builder(whereids::FullBuilder, this, fields_, &built, 0, 1);
    if (builder.DoModal() == 1)
        comparisons_->addItem(built);
    else
        delete connectors_->takeItem(connectors_->count() - 1);
}

void CExprListDlg::OnChange()
{
    QListWidgetItem* item = comparisons_->currentItem();
    if (item == nullptr)
        return;
    // The builder edits a copy, so cancelling it leaves the row as it was.
    QString text = item->text();
    CExprBuilderDlg builder(whereids::FullBuilder, this, fields_, &text, 0, 1);
    if (builder.DoModal() == 1)
        item->setText(text);
}

void CExprListDlg::OnDelete()
{
    const int a = comparisons_->currentRow();
    if (a < 0)
        return;
    // In A AND B OR C, deleting B (row 1) also removes connector 0, the AND, and leaves A OR C.
    // Deleting A removes the same AND and leaves B OR C.
    delete comparisons_->takeItem(a);
    // The comparison goes with the connector that joined it to the one before; the first takes
    // the connector after it, so no connector is left without two comparisons to join.
    if (a > 0)
        delete connectors_->takeItem(a - 1);
    else if (connectors_->count() > 0)
        delete connectors_->takeItem(0);
    // Taking a row out can move the current row, so the buttons are set afresh from what is
    // selected now.
    change_->setEnabled(comparisons_->currentItem() != nullptr && comparisons_->currentItem()->isSelected());
    delete_->setEnabled(change_->isEnabled());
}

void CExprListDlg::OnToggle()
{
    QListWidgetItem* item = connectors_->currentItem();
    if (item == nullptr)
        return;
    // Whatever is not AND becomes AND.
    item->setText(item->text() == QLatin1String("AND") ? QStringLiteral("OR") : QStringLiteral("AND"));
}

void CExprListDlg::OnComparisonChanged()
{
    const bool selected = comparisons_->currentItem() != nullptr && comparisons_->currentItem()->isSelected();
    change_->setEnabled(selected);
    delete_->setEnabled(selected);
}

void CExprListDlg::accept()
{
    QStringList comparisons, connectors;
    for (int n = 0; n < comparisons_->count(); ++n)
        comparisons.append(comparisons_->item(n)->text());
    for (int n = 0; n < connectors_->count(); ++n)
        connectors.append(connectors_->item(n)->text());
    // With every comparison deleted this writes empty text, which CWhereAssistantDlg::OnChange
    // takes as removing the statement.
    if (expression_ != nullptr)
        *expression_ = JoinStatement(comparisons, connectors);
    EndDialog(1);
}

// ---- the Where Assistant ----------------------------------------------------------------------

CWhereAssistantDlg::CWhereAssistantDlg(unsigned templateId, QWidget* parent, CFileFieldList* fields, QStringList* lines,
                                       std::uint32_t helpContext)
    : ui::CHelpDialog(templateId, parent, helpContext),
      fields_(fields),
      lines_(lines)
{
    setWindowTitle(QStringLiteral("Where Assistant"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Where Statements:"), this));
    list_ = named(new QListWidget(this), whereids::Statements);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    change_ = button(this, whereids::Change, "&Change");
    QPushButton* add = button(this, whereids::New, "&New");
    delete_ = button(this, whereids::Delete, "&Delete");
    row->addWidget(change_);
    row->addWidget(add);
    row->addWidget(delete_);
    row->addStretch();
    ok_ = okCancel(this, row);
    layout->addLayout(row);
    resize(520, 300);

    connect(change_, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnChange(); });
    connect(add, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(delete_, &QPushButton::clicked, this, &CWhereAssistantDlg::OnDelete);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CWhereAssistantDlg::OnSelChange);
}

bool CWhereAssistantDlg::OnInitDialog()
{
    change_->setEnabled(false);
    delete_->setEnabled(false);
    // OK stays off until a statement is added, changed or deleted.
    ok_->setEnabled(false);
    // The list is a working copy; the caller's lines are not touched before accept.
    if (lines_ != nullptr)
        list_->addItems(*lines_);
    RefreshExtent();
    return true;
}

void CWhereAssistantDlg::RefreshExtent()
{
    // Takes the longest statement as if it were all W, a wide letter, so the estimate tends to be
    // generous: 40 characters at 10 pixels give 400. Every row gets that width, which lets the
    // list scroll sideways to the end of a long statement.
    int longest = 0;
    for (int n = 0; n < list_->count(); ++n)
        longest = std::max(longest, static_cast<int>(list_->item(n)->text().size()));
    if (longest == 0)
        return;
    const int extent = longest * QFontMetrics(list_->font()).horizontalAdvance(u'W');
    const int height = QFontMetrics(list_->font()).height() + 2;
    for (int n = 0; n < list_->count(); ++n)
        list_->item(n)->setSizeHint(QSize(extent, height));
}

void CWhereAssistantDlg::EnableOk()
{
    ok_->setEnabled(true);
}

void CWhereAssistantDlg::OnNew()
{
    QString built;
    // A new statement goes through two dialogs, first the builder for one comparison and then the
    // list where more can be joined to it. Cancelling either one adds nothing.
    CExprBuilderDlg builder(whereids::FullBuilder, this, fields_, &built, 0, 1);
    if (builder.DoModal() != 1)
        return;
    // Put into brackets so that SplitStatement reads it as the first comparison of a statement.
    QString statement = QStringLiteral("( ") + built + QStringLiteral(" )");
    CExprListDlg joined(whereids::ExpressionList, this, fields_, &statement);
    if (joined.DoModal() != 1)
        return;
    list_->addItem(statement);
    RefreshExtent();
    EnableOk();
}

void CWhereAssistantDlg::OnChange()
{
    const int row = list_->currentRow();
    if (row < 0 || !list_->currentItem()->isSelected())
        return;
    QString text = list_->currentItem()->text();
    CExprListDlg joined(whereids::ExpressionList, this, fields_, &text);
    if (joined.DoModal() != 1)
        return;
    // The old row is removed in any case and the new text goes in at the same place. Empty text is
    // not inserted, so a statement emptied in the dialog disappears.
    delete list_->takeItem(row);
    if (!text.isEmpty())
        list_->insertItem(row, text);
    RefreshExtent();
    EnableOk();
}

void CWhereAssistantDlg::OnDelete()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    delete list_->takeItem(row);
    RefreshExtent();
    // Deleting counts as a change, even when it leaves the list empty; OK then hands back no
    // lines.
    EnableOk();
}

void CWhereAssistantDlg::OnSelChange()
{
    const bool selected = list_->currentItem() != nullptr && list_->currentItem()->isSelected();
    change_->setEnabled(selected);
    delete_->setEnabled(selected);
}

void CWhereAssistantDlg::accept()
{
    if (lines_ != nullptr) {
        // The caller's lines are replaced as a whole, in list order and without empty statements.
        // Cancel never gets here, so it keeps the old ones.
        lines_->clear();
        for (int n = 0; n < list_->count(); ++n)
            if (!list_->item(n)->text().isEmpty())
                lines_->append(list_->item(n)->text());
    }
    EndDialog(1);
}

}  // namespace zolva::tools
