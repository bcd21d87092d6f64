// The Join dialog: reading a statement, the file and field lists, and composing the statement.
#include "tools/join_dialog.h"

#include "platform/engineif/czolapp.h"
#include "platform/records/field_records.h"
#include "platform/ui/message_box.h"
#include "shell/field_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace zolva::tools {

namespace ui = zolva::ui;

namespace {

// Both fieldsChosen and accept test against this limit, so the two stay in step when it changes.
constexpr int kMostFields = 4;

// The lister lives in a function-local static, built on first use and returned by reference so
// that setFileLister can swap it. It starts empty, and an empty lister makes OnInitDialog read the
// application's data files instead.
CJoinDialog::FileLister& fileLister()
{
    static CJoinDialog::FileLister lister;
    return lister;
}

void sayJoin(const char* text)
{
    ui::messageBox(QString::fromUtf8(text), ui::MB_OK, QStringLiteral("Join"));
}

// The application's data files, each without its extension.
QStringList applicationDataFiles(const QString& applicationPath)
{
    // An empty path takes the default application object rather than opening one by path.
    const zolva::engineif::CZOLAPP application =
        applicationPath.isEmpty() ? zolva::engineif::CZOLAPP() : zolva::engineif::CZOLAPP(applicationPath, 1);
    QString searchPath;
    QString mask;
    application.GETDATASEARCHPATH(searchPath);
    application.GETDATAMASK(mask);
    QStringList names;
    zolva::engineif::CDOSFINDFILE(mask, searchPath).GETNEWFILENAMELIST(names);
    return names;
}

// Commas, tabs and line breaks separate words just as spaces do, and a run of them counts once, so
// a statement spread over several lines reads like one on a single line.
QStringList statementWords(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("[ ,\t\r\n]+")), Qt::SkipEmptyParts);
}

// The match covers the whole text and respects case. The null answer for a missing name has to be
// checked by the caller.
QListWidgetItem* exactItem(QListWidget* list, const QString& text)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text() == text)
            return list->item(row);
    }
    return nullptr;
}

// No selection gives an empty string, which the callers take as "nothing chosen".
QString selectedText(const QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text();
}

}  // namespace

// --- Reading a statement ------------------------------------------------------------------

CJoinSpec ParseJoinStatement(const QString& text)
{
    // The words are read left to right with one cursor, and each early return hands back what was
    // filled so far, so a cut-off statement gives a partial result instead of an error. "JOIN A
    // AND B IN CAR TO ALL C IN SALES AS J1" gives host fields "A AND B", host file CAR, toAll set,
    // cross field C, cross file SALES and join name J1.
    CJoinSpec spec;
    const QStringList words = statementWords(text);
    qsizetype at = 1;  // after the verb
    // The bounds test comes first, so asking about a word past the end is simply false. Keywords
    // must be in upper case to match.
    const auto is = [&](const char* word) { return at < words.size() && words[at] == QLatin1StringView(word); };
    // Takes words up to a stop word but leaves the cursor on it, so the caller can see which one
    // ended the run. With no stop word it runs to the end of the statement. The words are rejoined
    // by single spaces, which drops commas.
    const auto until = [&](std::initializer_list<const char*> stops) {
        QStringList taken;
        while (at < words.size()) {
            bool stop = false;
            for (const char* s : stops)
                stop = stop || words[at] == QLatin1StringView(s);
            if (stop)
                break;
            taken.append(words[at++]);
        }
        return taken.join(u' ');
    };
    if (words.size() < 2)
        return spec;
    spec.hostFields = until({"IN", "WITH"});
    if (is("WITH")) {
        ++at;
        if (at >= words.size())
            return spec;
        spec.withField = words[at++];
    }
    // The second test makes sure a file name follows IN before words[at + 1] is read.
    if (!is("IN") || at + 1 >= words.size())
        return spec;
    spec.hostFile = words[at + 1];
    at += 2;
    if (!is("TO"))
        return spec;
    ++at;
    if (is("ALL")) {
        spec.toAll = true;
        ++at;
    }
    spec.crossFields = until({"IN"});
    if (!is("IN") || at + 1 >= words.size())
        return spec;
    spec.crossFile = words[at + 1];
    at += 2;
    if (is("AS") && at + 1 < words.size())
        spec.joinName = words[at + 1];
    return spec;
}

// Only the first word of each piece between " AND " is kept, so "A AND B" gives A and B, and "A X
// AND B" gives the same two names.
QStringList JoinFieldNames(const QString& text)
{
    QStringList names;
    for (const QString& piece : text.split(QStringLiteral(" AND "))) {
        const QStringList words = piece.split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty())
            names.append(words.front());
    }
    return names;
}

// --- The dialog ---------------------------------------------------------------------------

CJoinDialog::FileLister CJoinDialog::setFileLister(FileLister lister)
{
    // The previous lister is returned so that a caller can put it back later.
    return std::exchange(fileLister(), std::move(lister));
}

// Only builds and connects the controls; OnInitDialog fills them. The result pointer is kept, read
// for the opening statement and written by accept, so it must outlive the dialog. It may be null.
CJoinDialog::CJoinDialog(QWidget* parent, QString* result, const QString& applicationPath)
    : CHelpDialog(joindlg::Id, parent, joindlg::Id),
      result_(result),
      application_(applicationPath)
{
    setWindowTitle(QStringLiteral("Join"));
    // The control's numeric id becomes its object name, so a control can be found by id.
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    hostFiles_ = new QListWidget(this);
    named(hostFiles_, joindlg::HostFile);
    hostFiles_->setSortingEnabled(true);
    crossFiles_ = new QListWidget(this);
    named(crossFiles_, joindlg::CrossFile);
    crossFiles_->setSortingEnabled(true);
    hostFieldEdit_ = new QLineEdit(this);
    named(hostFieldEdit_, joindlg::HostFieldEdit);
    drop_ = new QToolButton(this);
    named(drop_, joindlg::DropButton);
    drop_->setArrowType(Qt::DownArrow);
    hostFieldList_ = new QListWidget(this);
    named(hostFieldList_, joindlg::HostFieldList);
    hostFieldList_->setSortingEnabled(true);
    // In this mode a click toggles one row and leaves the others alone, so several fields can be
    // picked without holding a key.
    hostFieldList_->setSelectionMode(QAbstractItemView::MultiSelection);
    withLabel_ = new QLabel(QStringLiteral("&WITH"), this);
    named(withLabel_, joindlg::WithLabel);
    withCombo_ = new QComboBox(this);
    named(withCombo_, joindlg::WithCombo);
    withLabel_->setBuddy(withCombo_);
    crossFieldList_ = new QListWidget(this);
    named(crossFieldList_, joindlg::CrossFieldList);
    crossFieldList_->setSortingEnabled(true);
    crossFieldList_->setSelectionMode(QAbstractItemView::MultiSelection);
    crossFieldEdit_ = new QLineEdit(this);
    named(crossFieldEdit_, joindlg::CrossFieldEdit);
    // This box only mirrors the cross-referenced list. The host box stays editable because a typed
    // name that is not in the list is accepted together with a WITH field.
    crossFieldEdit_->setReadOnly(true);
    joinName_ = new QLineEdit(this);
    named(joinName_, joindlg::JoinName);
    toAll_ = new QCheckBox(QStringLiteral("&To ALL"), this);
    named(toAll_, joindlg::ToAll);

    auto* layout = new QGridLayout(this);
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setBuddy(buddy);
        return l;
    };
    layout->addWidget(label("&Host File:", hostFiles_), 0, 0);
    layout->addWidget(hostFiles_, 1, 0, 4, 1);
    layout->addWidget(label("Host &Field(s):", hostFieldEdit_), 0, 1, 1, 2);
    layout->addWidget(hostFieldEdit_, 1, 1);
    layout->addWidget(drop_, 1, 2);
    layout->addWidget(hostFieldList_, 2, 1, 3, 2);
    layout->addWidget(withLabel_, 5, 1);
    layout->addWidget(withCombo_, 6, 1, 1, 2);
    layout->addWidget(label("&Cross-referenced File:", crossFiles_), 7, 0);
    layout->addWidget(crossFiles_, 8, 0, 4, 1);
    layout->addWidget(label("Cross-referenced F&ield(s):", crossFieldList_), 7, 1, 1, 2);
    layout->addWidget(crossFieldList_, 8, 1, 3, 2);
    layout->addWidget(crossFieldEdit_, 11, 1, 1, 2);
    layout->addWidget(label("&Join Name:", joinName_), 12, 0);
    layout->addWidget(joinName_, 13, 0);
    layout->addWidget(toAll_, 13, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CJoinDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CJoinDialog::reject);
    layout->addWidget(buttons, 14, 0, 1, 3);

    // The loading_ guard, here and in the next three handlers, keeps changes made by the code
    // itself from reloading lists or rewriting the edits as if the user had clicked.
    connect(hostFiles_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!loading_)
            loadHostFields();
    });
    connect(crossFiles_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!loading_)
            loadCrossFields();
    });
    connect(hostFieldList_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!loading_)
            fieldsChosen(hostFieldList_, hostFields_, hostFieldEdit_);
    });
    connect(crossFieldList_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!loading_)
            fieldsChosen(crossFieldList_, crossFields_, crossFieldEdit_);
    });
    connect(drop_, &QToolButton::clicked, this, [this] { dropClicked(); });
    // The edit is watched for losing focus, the two lists for key presses; eventFilter tells them
    // apart by the watched object.
    hostFieldEdit_->installEventFilter(this);
    hostFieldList_->installEventFilter(this);
    crossFieldList_->installEventFilter(this);
}

CJoinDialog::~CJoinDialog() = default;

bool CJoinDialog::OnInitDialog()
{
    loading_ = true;
    hostFiles_->clear();
    crossFiles_->clear();
    const QStringList files = fileLister() ? fileLister()(application_) : applicationDataFiles(application_);
    for (const QString& file : files) {
        // The name is cut at its first dot, so "CAR.MAS" is listed as "CAR", the form a
        // statement's file name is compared with.
        const QString name = file.section(u'.', 0, 0);
        hostFiles_->addItem(name);
        crossFiles_->addItem(name);
    }
    loading_ = false;
    const CJoinSpec spec = ParseJoinStatement(result_ != nullptr ? *result_ : QString());
    if (!spec.hostFile.isEmpty()) {
        if (QListWidgetItem* item = exactItem(hostFiles_, spec.hostFile)) {
            // Selecting under the guard keeps the handler quiet, so the fields are loaded once, by
            // the explicit call below.
            loading_ = true;
            item->setSelected(true);
            hostFiles_->setCurrentItem(item);
            loading_ = false;
            loadHostFields();
        }
        // Must come after loadHostFields, which clears this edit. The statement's text is shown
        // even when its host file is not in the list.
        hostFieldEdit_->setText(spec.hostFields);
        selectNames(hostFieldList_, spec.hostFields, hostFields_);
    }
    // Loading the host fields shows the list, so it is hidden again here and the dialog opens with
    // it folded.
    hostFieldList_->hide();
    if (!spec.crossFile.isEmpty()) {
        if (QListWidgetItem* item = exactItem(crossFiles_, spec.crossFile)) {
            loading_ = true;
            item->setSelected(true);
            crossFiles_->setCurrentItem(item);
            loading_ = false;
            loadCrossFields();
        }
        crossFieldEdit_->setText(spec.crossFields);
        selectNames(crossFieldList_, spec.crossFields, crossFields_);
    }
    // This has to follow the host file's loading, which fills the WITH box and hides it. A field
    // that is not found leaves the box without a choice, and accept then asks for one.
    if (!spec.withField.isEmpty()) {
        showWith(true);
        const int at = withCombo_->findText(spec.withField);
        if (at >= 0)
            withCombo_->setCurrentIndex(at);
    } else {
        showWith(false);
    }
    // The limit is set before the text, so a longer name from the statement is cut to eight
    // characters.
    joinName_->setMaxLength(8);
    if (!spec.joinName.isEmpty())
        joinName_->setText(spec.joinName);
    toAll_->setChecked(spec.toAll);
    return true;
}

// Marks the statement's fields in the list and records them in statement order. Names the list
// lacks are skipped. The guard keeps fieldsChosen from running after each one and replacing the
// edit's text.
void CJoinDialog::selectNames(QListWidget* list, const QString& text, QStringList& chosen)
{
    loading_ = true;
    for (const QString& name : JoinFieldNames(text)) {
        if (QListWidgetItem* item = exactItem(list, name)) {
            item->setSelected(true);
            if (!chosen.contains(name))
                chosen.append(name);
        }
    }
    loading_ = false;
}

void CJoinDialog::showWith(bool show)
{
    withLabel_->setVisible(show);
    withCombo_->setVisible(show);
}

// Appends to the given lists without clearing them, so the callers clear first. The WITH box may
// be null. False means the fields could not be read.
bool CJoinDialog::loadFields(const QString& file, QListWidget* list, QComboBox* with, bool indexedOnlyForZol)
{
    zolva::shell::CFileFieldList fields;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int code = fields.FillFieldList(0, file);
    // Override cursors stack, so the set above needs exactly one restore, done before a message
    // box can appear.
    QApplication::restoreOverrideCursor();
    if (code != 0) {
        static const char* const kCodes[] = {"Can not find master file", "Error on master file",
                                             " ZOLVA is busy, try it later", "Wrong password",
                                             "Error on permanent define"};
        // Codes count from 1 and the table from 0, so code 1 shows "Can not find master file".
        // Other nonzero codes fail without a message.
        if (code >= 1 && code <= 5)
            sayJoin(kCodes[code - 1]);
        return false;
    }
    const zolva::shell::CFileInfo* header = fields.GetFileInfo();
    // For a file whose suffix is ZOL, in either case, a caller that asks for it gets only the
    // fields whose mark is 1. The host list does not ask for this, the cross-referenced list does.
    const bool indexedOnly = indexedOnlyForZol && header != nullptr &&
                             header->GetSuffix().trimmed().compare(QLatin1StringView("ZOL"), Qt::CaseInsensitive) == 0;
    loading_ = true;
    const int count = fields.fields() != nullptr ? fields.fields()->GetCount() : 0;
    for (int n = 0; n < count; ++n) {
        const zolva::shell::CZolField* field = fields.GetField(n);
        if (field == nullptr || (indexedOnly && field->GetMark() != 1))
            continue;
        list->addItem(field->GetName());
        if (with != nullptr)
            with->addItem(field->GetName());
    }
    if (with != nullptr) {
        // The lists sort themselves, but the combo box holds its items in file order until sorted
        // here. The index is reset last because a combo box makes its first added item current on
        // its own.
        with->model()->sort(0);
        // No WITH field is chosen until the user picks one.
        with->setCurrentIndex(-1);
    }
    loading_ = false;
    return true;
}

void CJoinDialog::loadHostFields()
{
    const QString file = selectedText(hostFiles_);
    if (file.isEmpty())
        return;
    // Clearing a list with selected rows can signal a selection change, so it is done under the
    // guard. The guard is lowered again before loadFields, which raises and lowers it itself.
    loading_ = true;
    hostFieldList_->clear();
    withCombo_->clear();
    loading_ = false;
    if (!loadFields(file, hostFieldList_, withCombo_, false))
        return;
    hostFieldEdit_->clear();
    hostFieldList_->show();
    showWith(false);
}

// Works like loadHostFields, but with no WITH box to fill and with the restriction for ZOL files
// switched on.
void CJoinDialog::loadCrossFields()
{
    const QString file = selectedText(crossFiles_);
    if (file.isEmpty())
        return;
    loading_ = true;
    crossFieldList_->clear();
    loading_ = false;
    if (!loadFields(file, crossFieldList_, nullptr, true))
        return;
    crossFieldEdit_->clear();
}

// Keeps the fields in the order they were picked, not the sorted order of the list. Picking C and
// then A gives "C AND A"; dropping C and picking it again gives "A AND C".
void CJoinDialog::fieldsChosen(QListWidget* list, QStringList& chosen, QLineEdit* edit)
{
    QStringList selected;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected())
            selected.append(list->item(row)->text());
    }
    if (selected.size() > kMostFields) {
        sayJoin("Can't select more than four fields");
        // The selection goes back to the fields chosen before.
        loading_ = true;
        // The chosen list has not been touched yet at this point, so it still holds the last
        // accepted set.
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setSelected(chosen.contains(list->item(row)->text()));
        loading_ = false;
        return;
    }
    // Walking backwards keeps the remaining indexes right while entries are removed.
    for (qsizetype n = chosen.size() - 1; n >= 0; --n) {
        if (!selected.contains(chosen[n]))
            chosen.removeAt(n);
    }
    for (const QString& name : selected) {
        if (!chosen.contains(name))
            chosen.append(name);
    }
    // The whole edit is replaced, so a host field typed by hand is lost once a row is picked or
    // dropped.
    edit->setText(chosen.join(QStringLiteral(" AND ")));
}

// Answers -1 for an empty text or several words without AND, 1 when a word matches no listed field
// and a WITH field is needed, and 0 when all words are known. "A B" gives -1, and "A AND B" gives
// 0 when both are listed.
int CJoinDialog::CheckHostFields() const
{
    const QString text = hostFieldEdit_->text().trimmed();
    if (text.isEmpty())
        return -1;
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // AND must be in upper case: "a and b" counts as three words without it and gives -1.
    const bool hasAnd = words.contains(QStringLiteral("AND"));
    if (!hasAnd && words.size() > 1)
        return -1;
    const auto known = [this](const QString& word) {
        for (int row = 0; row < hostFieldList_->count(); ++row) {
            // A word counts as known when a listed name begins with it, whatever the case, so a
            // shortened field name passes.
            if (hostFieldList_->item(row)->text().startsWith(word, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    for (const QString& word : words) {
        if (word != u"AND" && !known(word))
            return 1;
    }
    return 0;
}

bool CJoinDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == hostFieldEdit_ && event->type() == QEvent::FocusOut)
        hostEditLeft();
    // In the field lists, typing finds a field by its first letters without choosing it; Space
    // chooses it (a field list's selection is the fields chosen).
    if ((watched == hostFieldList_ || watched == crossFieldList_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Space, control characters and Ctrl or Alt combinations are left to the list's own
        // handling.
        if (!text.isEmpty() && text[0].isPrint() && text[0] != u' ' &&
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
            auto* list = static_cast<QListWidget*>(watched);
            // Letters typed within the system's keyboard interval build up one search text: C and
            // then A quickly looks for "CA", while a pause starts afresh. The time runs from the
            // latest key.
            if (!searchTime_.isValid() || searchTime_.elapsed() > QApplication::keyboardInputInterval())
                search_.clear();
            search_ += text;
            searchTime_.start();
            for (int row = 0; row < list->count(); ++row) {
                if (list->item(row)->text().startsWith(search_, Qt::CaseInsensitive)) {
                    // NoUpdate moves the current row without touching the selection, so the chosen
                    // fields stay as they are.
                    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                                            QItemSelectionModel::NoUpdate);
                    list->scrollToItem(list->item(row));
                    break;
                }
            }
            // The key is consumed even when nothing matched; otherwise the list's own keyboard
            // search would run and could change the selection.
            return true;
        }
    }
    return CHelpDialog::eventFilter(watched, event);
}

void CJoinDialog::hostEditLeft()
{
    // An empty edit is excluded first because CheckHostFields answers -1 for it, which would bring
    // up the WITH box before anything was entered.
    if (!hostFieldEdit_->text().isEmpty() && CheckHostFields() != 0) {
        hostFieldList_->hide();
        showWith(true);
    }
}

// The field list and the WITH box take turns: opening the list hides the box, and closing it
// brings the box back only when a typed name is not a listed field.
void CJoinDialog::dropClicked()
{
    if (hostFieldList_->isVisible()) {
        hostFieldList_->hide();
        drop_->setArrowType(Qt::DownArrow);
        if (CheckHostFields() == 1)
            showWith(true);
    } else {
        showWith(false);
        hostFieldList_->show();
        drop_->setArrowType(Qt::UpArrow);
    }
}

// Checks and composes in statement order. Each failed check shows its message and returns with the
// dialog still open and the caller's text untouched.
void CJoinDialog::accept()
{
    const int check = CheckHostFields();
    if (hostFieldEdit_->text().trimmed().isEmpty() || check == -1) {
        sayJoin("Not a legal host field name");
        return;
    }
    QString text = QStringLiteral("JOIN ") + hostFieldEdit_->text().trimmed();
    // With a check of 0 the WITH box is ignored, even if it is visible and has a choice.
    if (check == 1) {
        if (withCombo_->currentIndex() < 0 || withCombo_->currentText().isEmpty()) {
            sayJoin("Select a WITH field name");
            hostFieldList_->hide();
            showWith(true);
            return;
        }
        text += QStringLiteral(" WITH ") + withCombo_->currentText();
    }
    const QString host = selectedText(hostFiles_);
    if (host.isEmpty()) {
        sayJoin("Select a host file name");
        return;
    }
    // Both forms end in a space, since the cross-referenced fields are appended directly.
    text += QStringLiteral(" IN ") + host + (toAll_->isChecked() ? QStringLiteral(" TO ALL ") : QStringLiteral(" TO "));
    const int crossCount = static_cast<int>(crossFieldList_->selectedItems().size());
    if (crossCount == 0) {
        sayJoin("Select a  cross-referenced field name");
        return;
    }
    if (crossCount > kMostFields) {
        sayJoin("Can't select more than four fields");
        return;
    }
    // The names come from the pick-order list kept by fieldsChosen, while the count above comes
    // from the list's selection, so the two must be kept in step.
    text += crossFields_.join(QStringLiteral(" AND ")) + QStringLiteral(" IN ");
    const QString cross = selectedText(crossFiles_);
    if (cross.isEmpty()) {
        sayJoin("Select a cross-referenced file name");
        return;
    }
    text += cross;
    if (!joinName_->text().isEmpty())
        text += QStringLiteral(" AS ") + joinName_->text();
    // Written only once all checks have passed. Without a result pointer the dialog still closes
    // with OK, and the statement is dropped.
    if (result_ != nullptr)
        *result_ = text;
    EndDialog(ui::IDOK);
}

}  // namespace zolva::tools
