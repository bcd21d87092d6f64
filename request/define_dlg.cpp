// The Define dialog and the modeless Define editor.
#include "request/define_dlg.h"

#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "platform/ui/strings.h"
#include "request/expr_fields_dlg.h"
#include "request/format_dlg.h"
#include "shell/field_list.h"
#include "shell/shell_object.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace zolva::request {

namespace {

// A function-local static is built on its first use, so the hooks can be set from start-up code
// before this unit's own statics exist. The setter and the getter below both reach this one
// instance.
ExpressionAssist& assistHooks()
{
    static ExpressionAssist hooks;
    return hooks;
}

// Removed from a field name as it is typed.
bool IsRemovedNameCharacter(QChar c)
{
    // The set starts with a blank, so blanks go too: "net pay+1" ends up as "NETPAY1" once
    // UpperName has run on the rest.
    return QStringLiteral(" |'\"-+*=/&:,").contains(c);
}

// Only the 26 ASCII letters are raised; an accented letter stays as typed. One character always
// gives one character, so the validator's cursor arithmetic has to count removed characters only.
QChar UpperName(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 'a' + 'A') : c;
}

// The keypad's captions, from 8240 on.
const char* const kKeyCaptions[] = {"U",  "+",   "-",  "*",   "/",    "**",   "LT", "GT", "LE", "GE",   "EQ",
                                    "NE", "AND", "OR", "NOT", "0",    "1",    "2",  "3",  "4",  "5",    "6",
                                    "7",  "8",   "9",  ".",   "(  )", "'  '", "|",  "||", "IF", "THEN", "ELSE"};
// buildControls indexes the table with id - FirstKey across the whole id range. A caption added or
// dropped without moving LastKey stops the build here instead of shifting every later key.
static_assert(std::size(kKeyCaptions) == defineids::LastKey - defineids::FirstKey + 1);

// A text as a message box shows it: "%s" and "%d" take the arguments in order.
QString FormatMessage(const QString& pattern, const QStringList& arguments)
{
    QString text;
    // Index of the next argument. It advances for every placeholder, even when the arguments have
    // run out, in which case the placeholder just disappears: "%s of %d" with the single argument
    // "A" gives "A of ".
    int next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // The bound on i + 1 lets a lone "%" at the very end be copied as it stands. A "%" before
        // any other character is copied too.
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() &&
            (pattern[i + 1] == QLatin1Char('s') || pattern[i + 1] == QLatin1Char('d'))) {
            if (next < arguments.size())
                text += arguments[next];
            ++next;
            ++i;
            continue;
        }
        text += pattern[i];
    }
    // The box's buffer holds 160 characters.
    return text.left(159);
}

// The unselected characters of the lines that hold the edit's selection, as the edit counts
// the length of its current line.
int CurrentLineLength(const QPlainTextEdit* edit)
{
    // Example: the lines "ABC" and "DEFG" with the selection running from "C" to "DE" hold 3 + 4 =
    // 7 characters, 3 of them selected, so the result is 4. With no selection, the result is the
    // full length of the caret's line.
    const QTextCursor cursor = edit->textCursor();
    const QTextDocument* document = edit->document();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    int length = 0;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // A block's length includes its separator, which is not a character of the line.
        length += block.length() - 1;
        if (block == last)
            break;
    }
    // selectedText() marks each line break with a paragraph separator. The loop above left the
    // separators out, so they are removed here as well or the difference would come out too small.
    const int selected = cursor.selectedText().remove(QChar::ParagraphSeparator).size();
    return length - selected;
}

}  // namespace

// Gives "D12.2". It is what showEntry displays for an entry without a format, and hasPendingChange
// needs the same text to see that such an entry was not edited.
QString DefaultDefineFormat()
{
    return QStringLiteral("D%1.%2").arg(12).arg(2);
}

// The validator's filter for a whole string with no cursor to look after. readControls passes
// every name through it, so an entry's name has the same form whether it was typed or set by code.
QString CleanDefineName(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        if (!IsRemovedNameCharacter(c))
            clean += UpperName(c);
    return clean;
}

// Corrects the text in place rather than refusing it, which is why the answer is Acceptable
// whatever was typed. The cursor moves back by the characters removed to its left: "AB C" with the
// cursor at 4 becomes "ABC" with the cursor at 3, while a character removed at or after the cursor
// leaves it alone.
QValidator::State CDefineNameValidator::validate(QString& input, int& pos) const
{
    int removedBefore = 0;
    QString clean;
    clean.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (IsRemovedNameCharacter(input[i])) {
            if (i < pos)
                ++removedBefore;
            continue;
        }
        clean += UpperName(input[i]);
    }
    input = clean;
    pos -= removedBefore;
    return Acceptable;
}

// Replaces both hooks at once. An open dialog looks at them again only when updateAssist runs, so
// they should be set before a dialog opens if its Assist button is to be enabled. OnAssist checks
// them once more when it is clicked.
void setExpressionAssist(ExpressionAssist assist)
{
    assistHooks() = std::move(assist);
}

const ExpressionAssist& expressionAssist()
{
    return assistHooks();
}

CDefineToolConfirm::~CDefineToolConfirm() = default;

// --- Construction ------------------------------------------------------------------

CDefineDlg::CDefineDlg(QWidget* parent, CDefineSet* set, QWidget* fieldPane, const QStringList* names,
                       CExprEditClient* client, std::uint32_t helpContext, std::uint32_t fieldsHelp,
                       std::uint32_t functionsHelp, std::uint32_t formatHelp)
    : CDefineDlg(defineids::DialogTemplate, parent, set, fieldPane, names, client, helpContext, fieldsHelp,
                 functionsHelp, formatHelp)
{
}

// For callers without a list of names: the Fields window is then created with a null names
// pointer.
CDefineDlg::CDefineDlg(QWidget* parent, CDefineSet* set, QWidget* fieldPane, CExprEditClient* client,
                       std::uint32_t helpContext, std::uint32_t fieldsHelp, std::uint32_t functionsHelp,
                       std::uint32_t formatHelp)
    : CDefineDlg(defineids::DialogTemplate, parent, set, fieldPane, nullptr, client, helpContext, fieldsHelp,
                 functionsHelp, formatHelp)
{
}

// The other constructors end up here. A null set is allowed; OnInitDialog then closes the dialog
// at once. The controls are only built here, and the entries are loaded into them in OnInitDialog.
CDefineDlg::CDefineDlg(unsigned templateId, QWidget* parent, CDefineSet* set, QWidget* fieldPane,
                       const QStringList* names, CExprEditClient* client, std::uint32_t helpContext,
                       std::uint32_t fieldsHelp, std::uint32_t functionsHelp, std::uint32_t formatHelp)
    : ui::CCenteredDialog(templateId, parent, helpContext),
      parent_(parent),
      set_(set),
      fieldPane_(fieldPane),
      names_(names),
      client_(client),
      fieldsHelp_(fieldsHelp),
      functionsHelp_(functionsHelp),
      formatHelp_(formatHelp)
{
    // Comes before the first ui::loadString call of this class, which looks up captions, key texts
    // and messages by number.
    RegisterDefineStrings();
    // The dialog keeps no working copy: New, Delete, a list choice and the final store all change
    // the entries in the list handed out by the set.
    if (set_ != nullptr)
        entries_ = set_->GetFieldList();
    setWindowTitle(QStringLiteral("Define "));
    buildControls(templateId);
}

CDefineDlg::~CDefineDlg()
{
    // The painter's field pane takes the Fields window's place and list state back.
    if (fieldPane_ != nullptr) {
        // Only a list that is a direct child of the pane counts. Without one the pane is left as
        // it is, with nothing to restore.
        auto* paneList = fieldPane_->findChild<QListWidget*>(QString(), Qt::FindDirectChildrenOnly);
        if (paneList != nullptr) {
            if (fieldsDlg_ != nullptr && fieldsDlg_->list() != nullptr) {
                fieldPane_->setGeometry(fieldsDlg_->geometry());
                QListWidget* own = fieldsDlg_->list();
                // The item at point (2, 2) is the topmost one in view. Its row number is then
                // looked up in the pane's list, so this relies on both lists having the same rows
                // in the same order.
                if (QListWidgetItem* top = own->itemAt(2, 2))
                    if (QListWidgetItem* same = paneList->item(own->row(top)))
                        paneList->scrollToItem(same, QAbstractItemView::PositionAtTop);
                paneList->setCurrentRow(own->currentRow());
            }
            // OnInitDialog switched the pane's updates off; without this call it would be shown
            // but never repainted.
            fieldPane_->setUpdatesEnabled(true);
            fieldPane_->show();
        }
    }
    // The sub-windows go last because the block above still reads the Fields window's geometry and
    // list.
    delete formatDlg_;
    delete functionsDlg_;
    delete fieldsDlg_;
}

// Both templates share every control except the bottom row. The editor has Exit, Run and Fields,
// and the plain dialog has OK and Cancel.
void CDefineDlg::buildControls(unsigned templateId)
{
    const bool editor = templateId == defineids::EditorTemplate;
    // The decimal control id becomes the object name, which is the key that control() searches by.
    auto named = [](QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    auto button = [&](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press whichever one has the focus.
        b->setAutoDefault(false);
        named(b, id);
        // Every button goes through OnCommand with its id, so a new button needs a case there or
        // it does nothing.
        connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        return b;
    };

    fieldLabel_ = static_cast<QLabel*>(named(new QLabel(QStringLiteral("&Field:"), this), defineids::FieldLabel));
    fieldCombo_ = static_cast<QComboBox*>(named(new QComboBox(this), defineids::FieldCombo));
    fieldCombo_->setEditable(true);
    // By default, Enter in an editable combo adds the typed text as a new row. That would break
    // the match between row i of the combo and entry i of the list.
    fieldCombo_->setInsertPolicy(QComboBox::NoInsert);
    // The built-in completer would finish a new name with the name of an existing entry.
    fieldCombo_->setCompleter(nullptr);
    fieldCombo_->setMinimumContentsLength(16);
    fieldCombo_->lineEdit()->setValidator(new CDefineNameValidator(fieldCombo_));
    fieldLabel_->setBuddy(fieldCombo_);
    // textEdited fires for typing only, not for text set by code. nameText_ therefore still holds
    // what the user typed after a list choice has overwritten the edit, and OnChoose depends on
    // that.
    connect(fieldCombo_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { nameText_ = text; });
    // activated fires for a choice made by the user and not for setCurrentIndex, so the many calls
    // that move the index from code do not run OnChoose again.
    connect(fieldCombo_, &QComboBox::activated, this, [this](int index) { OnChoose(fieldCombo_, index); });
    fieldCombo_->installEventFilter(this);

    addCheck_ = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("&Add"), this), defineids::AddCheck));
    connect(addCheck_, &QCheckBox::clicked, this, [this] { OnCommand(defineids::AddCheck); });

    formatLabel_ = static_cast<QLabel*>(named(new QLabel(QStringLiteral("For&mat:"), this), defineids::FormatLabel));
    formatEdit_ = static_cast<QLineEdit*>(named(new QLineEdit(this), defineids::FormatEdit));
    formatLabel_->setBuddy(formatEdit_);
    formatButton_ = button(defineids::Format, QStringLiteral("F&ormat..."));

    expressionLabel_ =
        static_cast<QLabel*>(named(new QLabel(QStringLiteral("&Expression:"), this), defineids::ExpressionLabel));
    expressionCombo_ = static_cast<QComboBox*>(named(new QComboBox(this), defineids::ExpressionCombo));
    expressionCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    expressionCombo_->setMinimumContentsLength(30);
    connect(expressionCombo_, &QComboBox::activated, this, [this](int index) { OnChoose(expressionCombo_, index); });
    expressionCombo_->installEventFilter(this);
    assistButton_ = button(defineids::Assist, QStringLiteral("A&ssist..."));

    expressionEdit_ = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(this), defineids::ExpressionEdit));
    expressionLabel_->setBuddy(expressionEdit_);
    // Tab moves to the next control instead of putting a tab character into the expression.
    expressionEdit_->setTabChangesFocus(true);
    expressionEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    expressionEdit_->setMinimumSize(expressionEdit_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30,
                                    expressionEdit_->fontMetrics().lineSpacing() * 4);

    auto* keypad = new QGridLayout;
    keypad->setSpacing(2);
    for (int id = defineids::FirstKey; id <= defineids::LastKey; ++id) {
        auto* key = button(id, QString::fromLatin1(kKeyCaptions[id - defineids::FirstKey]));
        // A click on the keypad leaves the keyboard focus where it was; OnKey then puts it in the
        // expression.
        key->setFocusPolicy(Qt::NoFocus);
        // Keys as narrow as their longest caption, not a dialog button's width.
        key->setFixedWidth(key->fontMetrics().horizontalAdvance(QStringLiteral("THEN")) + 18);
        // Eleven keys to a row: the parenthesis key has index 26 and lands in row 2, column 4,
        // both counted from 0.
        const int index = id - defineids::FirstKey;
        keypad->addWidget(key, index / 11, index % 11);
    }

    newButton_ = button(defineids::New, QStringLiteral("&New"));
    deleteButton_ = button(defineids::Delete, QStringLiteral("&Delete"));
    auto* functions = button(defineids::Functions, QStringLiteral("F&unctions..."));
    auto* ok = button(defineids::Ok, editor ? QStringLiteral("E&xit") : QStringLiteral("OK"));
    // In the editor no button is the default, so Enter does not trigger Exit.
    ok->setDefault(!editor);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(fieldLabel_);
    fieldRow->addWidget(fieldCombo_, 1);
    fieldRow->addWidget(addCheck_);
    fieldRow->addWidget(formatLabel_);
    fieldRow->addWidget(formatEdit_);
    fieldRow->addWidget(formatButton_);
    auto* expressionRow = new QHBoxLayout;
    expressionRow->addWidget(expressionLabel_);
    expressionRow->addWidget(expressionCombo_, 1);
    expressionRow->addWidget(assistButton_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    if (!editor)
        buttons->addWidget(button(defineids::Cancel, QStringLiteral("Cancel")));
    buttons->addWidget(newButton_);
    buttons->addWidget(deleteButton_);
    buttons->addWidget(functions);
    if (editor) {
        buttons->addWidget(button(defineids::Run, QStringLiteral("&Run")));
        buttons->addWidget(button(defineids::Fields, QStringLiteral("F&ields...")));
    }
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fieldRow);
    layout->addLayout(expressionRow);
    layout->addWidget(expressionEdit_, 1);
    layout->addLayout(keypad);
    layout->addLayout(buttons);
}

// Finds the widget by the object name given in buildControls. The result is null for an id that no
// widget carries, so callers must test it.
QWidget* CDefineDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// --- Opening -----------------------------------------------------------------------

bool CDefineDlg::OnInitDialog()
{
    ui::CCenteredDialog::OnInitDialog();
    if (set_ == nullptr) {
        // Nothing to edit and no result to give; the owner never deletes it.
        EndDialog(0);
        deleteLater();
        return false;
    }
    // True when CreateModeless has made this a child of the tool window; it then sits in the
    // owner's top left corner.
    if (!isWindow())
        move(0, 0);
    const std::int16_t mode = set_->GetMode();
    // The caption strings must be numbered in the order of the mode values, starting at
    // FirstCaption. ShowMessage uses the same sum for the title of its boxes.
    QString caption = ui::loadString(defineids::FirstCaption + mode);
    if (mode == definemode::MasterDefine)
        caption += QStringLiteral(" in Segment ") + set_->GetFileName();
    setWindowTitle(caption);

    // The pane stops painting while the Fields window stands in for it, until the destructor turns
    // updates on again.
    if (fieldPane_ != nullptr)
        fieldPane_->setUpdatesEnabled(false);
    // Passed false because the combo has no rows yet, so there are no names to hand over. The Add
    // box has not been set yet either, so the set's own flag decides what the window loads.
    openFieldsWindow(false);
    // Applies to the window opened here. One that OnFieldsButton opens later gets no such call.
    if (fieldsDlg_ != nullptr)
        fieldsDlg_->SetClosable(false);

    const int count = entries_->GetCount();
    if (IsExpressionMode(mode)) {
        for (QWidget* w : std::initializer_list<QWidget*>{fieldLabel_, fieldCombo_, addCheck_, formatLabel_,
                                                          formatEdit_, formatButton_})
            w->hide();
        // WHEN has a single expression: there is nothing to add, delete or choose from, so the
        // combo is hidden and stays unfilled below.
        if (mode == definemode::When) {
            deleteButton_->setEnabled(false);
            newButton_->setEnabled(false);
            expressionCombo_->hide();
        }
        if (count > 0) {
            if (mode == definemode::Where) {
                for (int i = 0; i < count; ++i)
                    expressionCombo_->addItem(entries_->GetField(i)->GetExpression());
                expressionCombo_->setCurrentIndex(initialIndex_);
            }
            currentIndex_ = initialIndex_;
            if (const CDefineField* entry = entries_->GetField(currentIndex_))
                if (!entry->GetExpression().isEmpty()) {
                    expressionEdit_->setPlainText(entry->GetExpression());
                    // OnOK reads this flag, and a text that was only loaded must not count as
                    // typing.
                    expressionEdit_->document()->setModified(false);
                }
        } else
            deleteButton_->setEnabled(false);
        updateAssist();
        return true;
    }

    // Only Define mode offers the Add box. It is hidden rather than left out because
    // openFieldsWindow and StoreCurrentField read its state in every mode.
    if (mode != definemode::Define)
        addCheck_->hide();
    expressionLabel_->hide();
    expressionCombo_->hide();
    assistButton_->hide();
    // setChecked does not emit clicked, so OnAddCheck does not run and modified_ stays as it was.
    if (set_->GetAddFlag() != 0)
        addCheck_->setChecked(true);
    for (int i = 0; i < count; ++i)
        fieldCombo_->addItem(entries_->GetField(i)->GetName());
    if (count > 0) {
        currentIndex_ = initialIndex_;
        fieldCombo_->setCurrentIndex(currentIndex_);
        // Selecting the row fills the edit but does not emit textEdited, so nameText_ has to be
        // set here or a later list choice would compare against a stale name.
        setNameText(entries_->GetField(currentIndex_)->GetName());
        const CDefineField* entry = entries_->GetField(currentIndex_);
        showEntry(entry->GetFormat(), entry->GetExpression());
    } else {
        setNameText(QString());
        showEntry(QString(), QString());
        deleteButton_->setEnabled(false);
    }
    ApplyHelpId();
    return true;
}

void CDefineDlg::openFieldsWindow(bool withNames)
{
    // A ticked box wins over the set's flag, which StoreCurrentField brings up to date only when
    // the entry is stored.
    fieldsDlg_ = new CExprFieldsDlg(this, set_->GetMode(), addCheck_->isChecked() ? 1 : set_->GetAddFlag(),
                                    set_->GetFileName(), names_, fieldPane_, fieldsHelp_);
    // A failed parse has told the user and closed the window; its closing notice deletes it.
    if (withNames && fieldsDlg_->IsWindow())
        addNamesBefore(0, currentIndex_);
    // Runs for each newly opened Fields window, as OnAssist takes its field list from there.
    updateAssist();
}

// Covers from up to but not including to, so the Fields window offers the names that stand before
// the current entry: 0 to 2 adds rows 0 and 1. Nothing is added when from is not below to. The
// names come from the combo, whose rows must therefore be up to date first.
void CDefineDlg::addNamesBefore(int from, int to)
{
    if (fieldsDlg_ == nullptr)
        return;
    for (int i = from; i < to && i < fieldCombo_->count(); ++i)
        fieldsDlg_->AddName(fieldCombo_->itemText(i));
}

void CDefineDlg::updateAssist()
{
    const ExpressionAssist& hooks = expressionAssist();
    // Both hooks are required, since an empty expression goes through the builder and then the
    // list.
    assistButton_->setEnabled(hooks.runBuilder && hooks.runList);
}

// --- Entries -----------------------------------------------------------------------

void CDefineDlg::setNameText(const QString& text)
{
    // Kept in step by hand because setEditText does not emit textEdited.
    nameText_ = text;
    fieldCombo_->setEditText(text);
}

// Takes a snapshot of the controls and changes nothing. typedName replaces the combo's text where
// the combo already shows another entry, as in OnChoose. In the expression modes only the
// expression is filled in, so name and format must not be relied on there.
CDefineField CDefineDlg::readControls(const QString* typedName) const
{
    CDefineField reading;
    reading.SetExpression(expressionEdit_->toPlainText());
    if (IsExpressionMode(GetMode()))
        return reading;
    reading.SetName(CleanDefineName(typedName != nullptr ? *typedName : fieldCombo_->currentText()));
    reading.SetFormat(formatEdit_->text());
    return reading;
}

void CDefineDlg::showEntry(const QString& format, const QString& expression)
{
    // An entry without a format is shown with "D12.2", though its stored format remains empty.
    // hasPendingChange allows for this.
    formatEdit_->setText(format.isEmpty() ? DefaultDefineFormat() : format);
    expressionEdit_->setPlainText(expression);
    expressionEdit_->document()->setModified(false);
}

QComboBox* CDefineDlg::modeCombo() const
{
    // Row i of this combo stands for entry i, so code that adds, removes or replaces an entry must
    // change both in the same step. WHEN is the exception: its combo is hidden and not filled from
    // existing entries.
    return GetMode() == definemode::Where || GetMode() == definemode::When ? expressionCombo_ : fieldCombo_;
}

QString CDefineDlg::comboText(const CDefineField& field) const
{
    return IsExpressionMode(GetMode()) ? field.GetExpression() : field.GetName();
}

// Compares the controls with the stored current entry. Any difference it finds also sets
// modified_, and IsModified calls it for that effect alone. It must run before currentIndex_
// moves, or it would compare with the wrong entry.
bool CDefineDlg::hasPendingChange(const QString* typedName)
{
    const CDefineField reading = readControls(typedName);
    // With no entries there is nothing to compare with, so typing a first entry is not reported
    // here. OnOK catches a typed expression through the document's own flag.
    if (entries_ == nullptr || entries_->IsEmpty())
        return false;
    const CDefineField* stored = entries_->GetField(currentIndex_);
    // An index without an entry counts as a pending change but leaves modified_ alone.
    if (currentIndex_ < 0 || stored == nullptr)
        return true;
    if (reading.GetExpression() != stored->GetExpression()) {
        modified_ = true;
        return true;
    }
    if (IsExpressionMode(GetMode()))
        return false;
    if (reading.GetName() != stored->GetName()) {
        modified_ = true;
        return true;
    }
    // A stored empty format and a shown "D12.2" are the same thing. Stored "" and read "I5" is a
    // change, and so is stored "D12.2" and read "".
    if (reading.GetFormat() != stored->GetFormat() &&
        (!stored->GetFormat().isEmpty() || reading.GetFormat() != DefaultDefineFormat())) {
        modified_ = true;
        return true;
    }
    return false;
}

// Swaps in a copy of the reading and updates the combo row to match. The reading must not be a
// reference to the stored entry itself, since that object is deleted here. A bad index or an equal
// reading changes nothing, modified_ included.
void CDefineDlg::replaceEntry(int index, const CDefineField& reading)
{
    const CDefineField* old = entries_ != nullptr ? entries_->GetField(index) : nullptr;
    if (index < 0 || old == nullptr)
        return;
    // The formats are compared as plain text here, without hasPendingChange's allowance, so an
    // empty stored format is replaced by the "D12.2" on show.
    const bool differs = IsExpressionMode(GetMode())
                             ? reading.GetExpression() != old->GetExpression()
                             : reading.GetName() != old->GetName() || reading.GetFormat() != old->GetFormat() ||
                                   reading.GetExpression() != old->GetExpression();
    if (!differs)
        return;
    // ReplaceAt hands back the previous entry, which is deleted on the spot. old is dangling from
    // here on, so the comparison has to be finished before.
    delete entries_->ReplaceAt(index, new CDefineField(reading));
    modeCombo()->setItemText(index, comboText(reading));
    modified_ = true;
}

bool CDefineDlg::IsModified()
{
    // Called for its effect on modified_; the result is not needed.
    hasPendingChange();
    return modified_;
}

// Writes the controls into the list and the Add box into the set. With entries present it replaces
// the current one. With an empty list it creates the first one only if the reading is complete:
// Define modes need a name and an expression, so a name "X" without an expression is dropped,
// while WHERE needs just the expression.
void CDefineDlg::StoreCurrentField()
{
    if (set_ == nullptr)
        return;
    const CDefineField reading = readControls();
    if (!entries_->IsEmpty()) {
        replaceEntry(currentIndex_, reading);
    } else {
        const bool keep = GetMode() == definemode::Where
                              ? !reading.GetExpression().isEmpty()
                              : !reading.GetName().isEmpty() && !reading.GetExpression().isEmpty();
        // A WHEN condition is one expression too: it is kept like a WHERE test, where it used to be
        // dropped for want of a name.
        const bool keepWhen = GetMode() == definemode::When && !reading.GetExpression().isEmpty();
        if (keep || keepWhen) {
            entries_->AddTail(new CDefineField(reading));
            modeCombo()->addItem(comboText(reading));
            currentIndex_ = 0;
            modeCombo()->setCurrentIndex(0);
            if (!IsExpressionMode(GetMode()))
                setNameText(reading.GetName());
        }
    }
    // Saved even when no entry was kept above.
    set_->SetAddFlag(addCheck_->isChecked() ? 1 : 0);
}

void CDefineDlg::OnNew()
{
    // The current entry is about to be stored and left, so it needs a name first. The expression
    // modes have no names and skip this.
    if (!IsExpressionMode(GetMode()) && fieldCombo_->currentText().isEmpty()) {
        ShowMessage(ui::MB_OK, GetMode(), defineids::NotLegalName);
        fieldCombo_->setFocus();
        return;
    }
    StoreCurrentField();
    // Read after the store, which may set the index to 0, and before it moves to the new entry;
    // the Fields window update below needs the old position.
    const int oldIndex = currentIndex_;
    modified_ = true;
    // The empty entry exists at once, so the list and the combo stay equally long while the user
    // fills it in.
    entries_->AddTail(new CDefineField);
    modeCombo()->addItem(QString());
    currentIndex_ = entries_->GetCount() - 1;
    modeCombo()->setCurrentIndex(currentIndex_);
    if (!IsExpressionMode(GetMode()))
        setNameText(QString());
    showEntry(QString(), QString());
    // Names before the old position were offered already. From entry 1 of three, New moves to
    // index 3 and adds the names of rows 1 and 2.
    if (fieldsDlg_ != nullptr && !IsExpressionMode(GetMode()))
        addNamesBefore(oldIndex, currentIndex_);
    deleteButton_->setEnabled(true);
    if (IsExpressionMode(GetMode()))
        expressionEdit_->setFocus();
    else
        fieldCombo_->setFocus();
}

void CDefineDlg::OnDelete()
{
    QComboBox* combo = modeCombo();
    const int selected = combo->currentIndex();
    // Also covers an empty list, where the combo has no current row.
    if (selected < 0 || selected >= entries_->GetCount())
        return;
    modified_ = true;
    delete entries_->RemoveAt(selected);
    combo->removeItem(selected);
    if (entries_->IsEmpty()) {
        deleteButton_->setEnabled(false);
        combo->setCurrentIndex(-1);
        if (combo == fieldCombo_)
            setNameText(QString());
        showEntry(QString(), QString());
        currentIndex_ = 0;
        return;
    }
    // The following entry moves up into the gap and becomes current; after the last one is
    // deleted, the one before it does. Of three entries, deleting index 0 stays at 0 and deleting
    // index 2 goes to 1.
    currentIndex_ = selected < entries_->GetCount() ? selected : entries_->GetCount() - 1;
    combo->setCurrentIndex(currentIndex_);
    const CDefineField* entry = entries_->GetField(currentIndex_);
    if (combo == fieldCombo_)
        setNameText(entry->GetName());
    showEntry(entry->GetFormat(), entry->GetExpression());
}

void CDefineDlg::OnChoose(QComboBox* combo, int index)
{
    if (index < 0 || entries_ == nullptr || entries_->GetField(index) == nullptr)
        return;
    // The typing in the edits is stored before another entry is shown; it used to be lost unless
    // the list had been opened first.
    if (index != currentIndex_ && combo == modeCombo() && hasPendingChange(&nameText_))
        replaceEntry(currentIndex_, readControls(&nameText_));
    // Fetched only after the store above, which deletes and replaces an entry object.
    const CDefineField* entry = entries_->GetField(index);
    if (combo == fieldCombo_)
        setNameText(entry->GetName());
    if (fieldsDlg_ != nullptr && combo == fieldCombo_) {
        // Keeps the Fields window at the names before the current entry. Going from 3 to 1 removes
        // 2 and then 1, highest first so that the remaining indexes still fit; going from 1 to 3
        // adds 1 and 2.
        if (currentIndex_ > index) {
            for (int i = currentIndex_ - 1; i >= index; --i)
                fieldsDlg_->RemoveName(i);
        } else
            addNamesBefore(currentIndex_, index);
    }
    // Moved last: both the store and the name update above need the old position.
    currentIndex_ = index;
    showEntry(entry->GetFormat(), entry->GetExpression());
}

// Brings the list and the combo rows up to date before the user sees them in the opened list. It
// stores, removes or creates the current entry depending on what the controls hold.
void CDefineDlg::OnDropDown()
{
    if (currentIndex_ < 0)
        return;
    const CDefineField reading = readControls();
    QComboBox* combo = modeCombo();
    // An entry with neither name nor expression is removed rather than listed as a blank row.
    // Expression modes read no name, so there an empty expression is enough.
    if (reading.GetName().isEmpty() && reading.GetExpression().isEmpty()) {
        if (CDefineField* current = entries_->RemoveAt(currentIndex_)) {
            delete current;
            combo->removeItem(currentIndex_);
            if (entries_->IsEmpty())
                deleteButton_->setEnabled(false);
            // Keeps the index inside the shortened list: removing index 2 of three gives 1, and
            // removing the only entry gives 0 rather than -1.
            currentIndex_ = std::min(currentIndex_, std::max(0, entries_->GetCount() - 1));
        }
        return;
    }
    // Here a name or an expression alone is enough to create the first entry, unlike in
    // StoreCurrentField, which wants both outside the expression modes.
    if (entries_->IsEmpty()) {
        entries_->AddTail(new CDefineField(reading));
        combo->addItem(comboText(reading));
        currentIndex_ = 0;
        combo->setCurrentIndex(0);
        modified_ = true;
        deleteButton_->setEnabled(true);
        return;
    }
    replaceEntry(currentIndex_, reading);
    combo->setItemText(currentIndex_, comboText(*entries_->GetField(currentIndex_)));
    combo->setCurrentIndex(currentIndex_);
}

void CDefineDlg::OnAddCheck()
{
    // clicked arrives after the box has toggled, so this is already the new state.
    const bool add = addCheck_->isChecked();
    if (fieldsDlg_ != nullptr) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // After a successful reload the names before the current entry are added again, since they
        // come from this dialog and not from the master.
        const bool loaded = fieldsDlg_->LoadFromMaster(add ? 1 : 0);
        QApplication::restoreOverrideCursor();
        if (loaded)
            addNamesBefore(0, currentIndex_);
    }
    modified_ = true;
}

// --- Commands ----------------------------------------------------------------------

void CDefineDlg::OnCommand(int id)
{
    // The keypad ids form one unbroken range and are handled together, ahead of the single
    // commands.
    if (id >= defineids::FirstKey && id <= defineids::LastKey) {
        OnKey(id);
        return;
    }
    switch (id) {
        case defineids::New:
            OnNew();
            break;
        case defineids::Delete:
            OnDelete();
            break;
        case defineids::AddCheck:
            OnAddCheck();
            break;
        case defineids::Functions:
            OnFunctions();
            break;
        case defineids::Fields:
            OnFieldsButton();
            break;
        case defineids::Format:
            OnFormat();
            break;
        case defineids::Assist:
            OnAssist();
            break;
        // The posted call captures the parent pointer and not this dialog, so it does not depend
        // on the editor still existing when it runs. A parent that is not a CommandTarget ignores
        // it.
        case defineids::Run:
            // The tool window's File Run, as a posted command.
            if (QWidget* target = parent_)
                ui::postCall(target, [target] {
                    if (auto* commands = dynamic_cast<ui::CommandTarget*>(target))
                        commands->onCommand(defineids::FileRunCommand);
                });
            break;
        case defineids::Ok:
            OnOK();
            break;
        case defineids::Cancel:
            OnCancel();
            break;
        default:
            break;
    }
}

void CDefineDlg::OnKey(int id)
{
    QTextCursor cursor = expressionEdit_->textCursor();
    // Both ends are noted before any insertion, because each insertion moves the cursor.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QString text = ui::loadString(id);
    if (id == defineids::ParenKey || id == defineids::QuoteKey) {
        // The length of the opening part, " ( " or " '". Without a selection the caret goes that
        // far into the inserted text, between the two signs. With a selection from 5 to 8, the
        // opening goes in at 5 and pushes the end to 8 + 3 = 11, where the closing " ) " follows.
        const int inside = id == defineids::ParenKey ? 3 : 2;
        if (start == end) {
            cursor.insertText(text);
            cursor.setPosition(start + inside);
        } else {
            // Setting the position drops the selection, so the insertion goes in front of the
            // selected text instead of replacing it.
            cursor.setPosition(start);
            cursor.insertText(id == defineids::ParenKey ? QStringLiteral(" ( ") : QStringLiteral(" '"));
            cursor.setPosition(end + inside);
            cursor.insertText(id == defineids::ParenKey ? QStringLiteral(" ) ") : QStringLiteral("' "));
        }
    } else if (id == defineids::UpperKey) {
        const QString selected = cursor.selectedText();
        if (!selected.isEmpty()) {
            cursor.insertText(selected.toUpper());
            // Inserting leaves the cursor behind the text with nothing selected. These two steps
            // select the same range again, so the key can be followed by another action on it.
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        }
    } else
        cursor.insertText(text);
    // textCursor() returned a copy. The text has changed already, but the visible caret and
    // selection move only when the copy is set back.
    expressionEdit_->setTextCursor(cursor);
    expressionEdit_->setFocus();
    modified_ = true;
}

void CDefineDlg::OnFunctions()
{
    // At most one Functions window exists. The pointer stays set until OnSubWindowClosed clears
    // it, and only then is a new one made.
    if (functionsDlg_ != nullptr) {
        functionsDlg_->activateWindow();
        functionsDlg_->raise();
        return;
    }
    functionsDlg_ = new CExprFunctionsDlg(this, GetMode(), functionsHelp_);
}

void CDefineDlg::OnFieldsButton()
{
    if (fieldsDlg_ != nullptr) {
        fieldsDlg_->activateWindow();
        fieldsDlg_->raise();
        return;
    }
    openFieldsWindow(true);
}

void CDefineDlg::OnFormat()
{
    // The pointer is set only while DoModal below is running, so this branch is reached by a
    // second call during that time.
    if (formatDlg_ != nullptr) {
        formatDlg_->activateWindow();
        formatDlg_->raise();
        return;
    }
    const QString before = formatEdit_->text();
    formatDlg_ = new CFormatDlg(this, before, false, formatHelp_);
    const int code = formatDlg_->DoModal();
    if (code == ui::IDOK) {
        const QString built = formatDlg_->GetFormat();
        formatEdit_->setText(built);
        // OK on an unchanged format does not mark the set as modified.
        if (built != before)
            modified_ = true;
    }
    delete formatDlg_;
    formatDlg_ = nullptr;
}

void CDefineDlg::OnAssist()
{
    const ExpressionAssist& hooks = expressionAssist();
    // The field list belongs to the Fields window. Without that window, or without either hook,
    // Assist does nothing.
    shell::CFileFieldList* fields = fieldsDlg_ != nullptr ? fieldsDlg_->GetFileFieldList() : nullptr;
    if (!hooks.runBuilder || !hooks.runList || fields == nullptr)
        return;
    QString text = expressionEdit_->toPlainText();
    if (text.isEmpty()) {
        QString built;
        // A result of zero or less from either hook ends the command before anything is stored.
        // Otherwise the built text is put in parentheses: "A EQ 1" becomes "( A EQ 1 )".
        if (hooks.runBuilder(this, fields, &built, defineids::BuilderHelpContext) <= 0)
            return;
        text = QStringLiteral("( ") + built + QStringLiteral(" )");
    } else {
        // Line ends become blanks: the list reads one statement.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        // The pairs were replaced first, so "A\r\nB" has one blank between the letters and not
        // two. What is left for these two lines is a return or a line feed on its own.
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    // The list edits the text in place, and what it leaves there is the new expression.
    if (hooks.runList(this, fields, &text) <= 0)
        return;
    // Name and format stay empty, which fits because the Assist button is hidden outside the
    // expression modes.
    CDefineField entry(QString(), QString(), text);
    if (entries_->IsEmpty()) {
        entries_->AddTail(new CDefineField(entry));
        expressionCombo_->addItem(text);
        currentIndex_ = 0;
        expressionCombo_->setCurrentIndex(0);
        // WHEN keeps Delete disabled, as OnInitDialog set it.
        deleteButton_->setEnabled(GetMode() != definemode::When);
    } else {
        replaceEntry(currentIndex_, entry);
        expressionCombo_->setItemText(currentIndex_, text);
        expressionCombo_->setCurrentIndex(currentIndex_);
    }
    expressionEdit_->setPlainText(text);
    modified_ = true;
}

// --- Sub-windows -------------------------------------------------------------------

void CDefineDlg::OnToolText(int kind, const QString& text)
{
    // Selected characters are not counted, since the insertion replaces them. A text that does not
    // fit is refused as a whole and never cut.
    if (text.size() + CurrentLineLength(expressionEdit_) > defineids::MaxLineLength) {
        ShowMessage(ui::MB_OK, GetMode(), defineids::LineTooLong);
        expressionEdit_->setFocus();
        return;
    }
    // Text from the Fields window gets a blank on each side so that it cannot run into its
    // neighbours: "PAY" is inserted as " PAY ". Text from the Functions window goes in unchanged.
    const QString inserted = kind == exprids::FromFields ? QLatin1Char(' ') + text + QLatin1Char(' ') : text;
    expressionEdit_->textCursor().insertText(inserted);
    expressionEdit_->setFocus();
    modified_ = true;
}

// The sub-windows are deleted here, on their posted notice. Clearing the pointer lets the
// Functions and Fields commands open a new window. Any kind other than FromFunctions is taken as
// the Fields window.
void CDefineDlg::OnSubWindowClosed(int kind)
{
    if (kind == exprids::FromFunctions) {
        delete functionsDlg_;
        functionsDlg_ = nullptr;
    } else {
        delete fieldsDlg_;
        fieldsDlg_ = nullptr;
    }
}

bool CDefineDlg::event(QEvent* event)
{
    // Sub-windows report through posted events: this one carries the sender's kind and the chosen
    // text, the next one only the kind of the window that closed.
    if (ui::PostedEvent::is(event, WM_TOOLTEXT)) {
        const auto* posted = static_cast<ui::PostedEvent*>(event);
        OnToolText(static_cast<int>(posted->wParam()), posted->text());
        event->accept();
        return true;
    }
    if (ui::PostedEvent::is(event, shell::WM_TOOLNOTIFY)) {
        OnSubWindowClosed(static_cast<int>(static_cast<ui::PostedEvent*>(event)->wParam()));
        event->accept();
        return true;
    }
    return ui::CCenteredDialog::event(event);
}

bool CDefineDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A combo's list opening commits the current entry first.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        auto* combo = qobject_cast<QComboBox*>(watched);
        bool opens = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // F4 and Alt with an up or down arrow open a combo's list from the keyboard.
            opens = key->key() == Qt::Key_F4 ||
                    ((key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
        }
        if (combo != nullptr && opens && combo == modeCombo())
            OnDropDown();
    }
    // The event is passed on, so the list still opens, now with the committed rows.
    return ui::CCenteredDialog::eventFilter(watched, event);
}

void CDefineDlg::showEvent(QShowEvent* event)
{
    ui::CCenteredDialog::showEvent(event);
    // A window that closed itself (a master that could not be read) waits for its notice.
    for (ui::CModelessHelpDialog* window : std::initializer_list<ui::CModelessHelpDialog*>{fieldsDlg_, functionsDlg_})
        if (window != nullptr && window->IsWindow()) {
            // The sub-windows appear along with the dialog but leave the activation with it.
            window->setAttribute(Qt::WA_ShowWithoutActivating);
            window->show();
        }
}

void CDefineDlg::hideEvent(QHideEvent* event)
{
    // The sub-windows disappear together with the dialog, as when EndWithCode hides the editor,
    // and showEvent brings them back.
    for (QWidget* window : std::initializer_list<QWidget*>{fieldsDlg_, functionsDlg_})
        if (window != nullptr)
            window->hide();
    ui::CCenteredDialog::hideEvent(event);
}

// --- Ending ------------------------------------------------------------------------

int CDefineDlg::ShowMessage(unsigned type, std::int16_t mode, int stringId, const QStringList& arguments)
{
    return ui::messageBox(FormatMessage(ui::loadString(stringId), arguments), type | ui::MB_TASKMODAL,
                          ui::loadString(defineids::FirstCaption + mode));
}

// A modal dialog stores and closes without asking. The modeless editor closes silently if nothing
// changed; otherwise Yes stores, No ends without storing the controls, and any other answer leaves
// it open.
void CDefineDlg::OnOK()
{
    // A second OK after the dialog has ended would report to the owner twice.
    if (ended_ || set_ == nullptr)
        return;
    if (!IsExpressionMode(GetMode()) && fieldCombo_->currentText().isEmpty() && modified_ && !entries_->IsEmpty()) {
        ShowMessage(ui::MB_OK, GetMode(), defineids::NotLegalName);
        fieldCombo_->setFocus();
        return;
    }
    if (modal_) {
        StoreCurrentField();
        EndWithCode(defineend::Accepted);
        return;
    }
    // Three signs of a change are needed: modified_ for commands already carried out, the
    // document's flag for an expression typed into an empty list, and the comparison for name and
    // format edits not yet stored.
    if (!modified_ && !expressionEdit_->document()->isModified() && !hasPendingChange()) {
        EndWithCode(defineend::Unchanged);
        return;
    }
    const int question = GetMode() == definemode::Define ? defineids::UpdateQuestion : defineids::AcceptQuestion;
    switch (ShowMessage(ui::MB_YESNOCANCEL, GetMode(), question)) {
        case ui::IDYES:
            StoreCurrentField();
            EndWithCode(defineend::Updated);
            break;
        case ui::IDNO:
            EndWithCode(defineend::Discarded);
            break;
        default:
            break;
    }
}

void CDefineDlg::OnCancel()
{
    if (ended_)
        return;
    EndWithCode(defineend::Cancelled);
    // The dialog's members can still be read here because EndWithCode only schedules the deletion.
    if (parent_ != nullptr)
        parent_->window()->activateWindow();
}

// The one way out of an edited set. It reports to the client if there is one and otherwise to the
// parent, which gets 1 or 0 and the set's pointer, and then closes. The owner must keep no pointer
// to the dialog beyond this, as it deletes itself.
void CDefineDlg::EndWithCode(int code)
{
    // Set before anyone is told, so a receiver that calls back into OK or Cancel finds the dialog
    // already ended.
    ended_ = true;
    const bool accepted = code == defineend::Accepted || code == defineend::Updated;
    if (client_ != nullptr) {
        const int status = accepted                       ? exprstatus::Accepted
                           : code == defineend::Unchanged ? exprstatus::Unchanged
                                                          : exprstatus::Cancelled;
        client_->Done(status, set_);
    } else if (parent_ != nullptr) {
        ui::sendMessage(parent_, shell::WM_TOOLNOTIFY, accepted ? 1 : 0, reinterpret_cast<std::intptr_t>(set_));
    }
    if (modal_)
        done(code == defineend::Accepted ? ui::IDOK : ui::IDCANCEL);
    else
        hide();
    // Released once the modal run (or the event in hand) has returned to the owner.
    deleteLater();
}

// --- The modeless editor -----------------------------------------------------------

CDefineEditorDlg::CDefineEditorDlg(QWidget* owner, CDefineSet* set, QWidget* fieldPane, const QStringList* names,
                                   CExprEditClient* client)
    : CDefineDlg(defineids::EditorTemplate, owner, set, fieldPane, names, client, 0, 0, 0, 0),
      owner_(owner)
{
}

CDefineEditorDlg::CDefineEditorDlg(QWidget* owner, CDefineSet* set, QWidget* fieldPane, CExprEditClient* client)
    : CDefineEditorDlg(owner, set, fieldPane, nullptr, client)
{
}

CDefineEditorDlg::~CDefineEditorDlg() = default;

// Turns the dialog into a child widget of the owner and shows it. The modal state is settled first
// because the ending code branches on it.
bool CDefineEditorDlg::CreateModeless()
{
    setModalFlag(false);
    // A child of the tool window, without a caption of its own.
    setParent(owner_, Qt::Widget);
    move(0, 0);
    // Changing the parent hides a widget, so it has to be shown explicitly afterwards.
    show();
    // A child of an owner that is not on screen cannot be visible yet, and that counts as success.
    // The result is false only when the owner is visible and the editor is not.
    return isVisible() || owner_ == nullptr || !owner_->isVisible();
}

// Lets an owner that implements CDefineToolConfirm ask the closing question itself. Its answer
// goes straight back to OnOK, so it must be one of the message box codes: IDYES stores, IDNO
// discards and anything else keeps the editor open. All other messages take the usual box.
int CDefineEditorDlg::ShowMessage(unsigned type, std::int16_t mode, int stringId, const QStringList& arguments)
{
    if ((type & ui::MB_TYPEMASK) == ui::MB_YESNOCANCEL &&
        (stringId == defineids::UpdateQuestion || stringId == defineids::AcceptQuestion))
        if (auto* confirm = dynamic_cast<CDefineToolConfirm*>(owner_))
            return confirm->ConfirmUpdate(type);
    return CDefineDlg::ShowMessage(type, mode, stringId, arguments);
}

}  // namespace zolva::request
