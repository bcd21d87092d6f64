// The Application Editor: its lists, buttons, combo and comment, and how it loads and saves the
// application through CZOLAPP.
#include "appmgr/app_editor_dialog.h"
#include "appmgr/appmgr_ids.h"

#include "appmgr/app_paths_dialog.h"

#include "shell/shell_ids.h"
#include "shell/shell_strings.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zolva::appmgr {

using zolva::engineif::CDOSFINDFILE;
using zolva::engineif::CZOLAPP;
using zolva::engineif::GETRESSTRING;

namespace {

// The same limit caps what can be typed into the combo and what a save takes from it.
constexpr int kComboTextLimit = 81;
// Counted in characters. Typing and pasting hold the comment to it, and FillControls and
// storeLists cut to it again, so a longer text met on loading is shortened as well.
constexpr int kCommentLimit = 256;
// Only a name to show: an application loaded with an empty name gets it as applicationName_, while
// its CZOLAPP is built without a name.
constexpr auto kUntitled = "untitled.qsn";
constexpr auto kApplicationMask = "*.qsn";

// Shows the hourglass while it lives.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each one set must be restored exactly once. The
    // destructor does that on every way out of the scope, and copying is deleted because a copy
    // would restore a second time.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// An empty list contains nothing, so with no available files fillKind marks every current entry
// with "*".
bool containsNoCase(const QStringList& list, const QString& name)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const QString& entry) { return entry.compare(name, Qt::CaseInsensitive) == 0; });
}

// Row order is kept, which matters for the procedures: row 0 is the one that starting() puts
// first.
QStringList entries(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// The entries of a current list as the application keeps them: without the one leading "*"
// that marks a file not found on the search path.
QStringList storedNames(const QListWidget* list)
{
    // Only one "*" is taken off: "*PAY.ZEX" is stored as "PAY.ZEX", and "**A.ZEX" would become
    // "*A.ZEX". The order of the rows is the order stored.
    QStringList names;
    for (QString text : entries(list)) {
        if (text.startsWith(u'*'))
            text.remove(0, 1);
        names << text;
    }
    return names;
}

// Gives -1 when nothing is selected. The selection is asked rather than the list's current row,
// because a row can stay current after clearSelection.
int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

// The file name of a path without drive, directory and extension.
QString bareName(const QString& name)
{
    // Backslashes are turned first, since QFileInfo takes them as separators only on Windows. The
    // name runs up to its last dot: "C:\APPS\PAY.V2.QSN" gives "PAY.V2".
    return QFileInfo(QString(name).replace(u'\\', u'/')).completeBaseName();
}

QString fileNameOf(const QString& name)
{
    // As bareName, but the extension stays: "C:\APPS\PAY.QSN" gives "PAY.QSN".
    return QFileInfo(QString(name).replace(u'\\', u'/')).fileName();
}

// Compares above "!": not empty and not beginning with a blank or a control character.
bool isNamed(const QString& text)
{
    // The blank itself is excluded, so the lowest first character that passes is "!". Only the
    // first character is looked at; blanks further on are allowed.
    return !text.isEmpty() && text.front().unicode() > u' ';
}

// Another extension is replaced, not added to: "pay.old" becomes "pay.QSN", "pay" becomes
// "pay.QSN", and "pay.qsn" comes back unchanged in its own case.
QString withApplicationExtension(const QString& text)
{
    // A dot before the last separator belongs to a folder, so "dir.v1/pay" becomes
    // "dir.v1/pay.QSN". With neither a dot nor a separator both positions are -1, the test dot >
    // slash fails, and the extension is simply added.
    const int slash = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    const int dot = text.lastIndexOf(u'.');
    if (dot > slash && text.mid(dot).compare(QLatin1StringView(".QSN"), Qt::CaseInsensitive) == 0)
        return text;
    return (dot > slash ? text.left(dot) : text) + QStringLiteral(".QSN");
}

}  // namespace

// --- Controls -----------------------------------------------------------------------------

CAppListBox::CAppListBox(int id, QWidget* parent) : QListWidget(parent), id_(id)
{
    setObjectName(QString::number(id));
}

// An empty text passes, as there is no character to fail. The second argument makes no difference
// here, because one character and a whole name obey the same rule: "PAY1" is valid, "PAY-1" is
// not.
bool ValidateApplicationName(const QString& text, bool)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

CAppPathCombo::CAppPathCombo(Validator validator, QWidget* parent) : QComboBox(parent), validator_(validator)
{
    setObjectName(QString::number(appdlg::ApplicationCombo));
    setEditable(true);
    // Without this, Enter would add the typed text to the drop-down list, which is meant to hold
    // just the application files found by LoadApplication.
    setInsertPolicy(QComboBox::NoInsert);
    // A typed name stays as typed: a new application's name may begin like an existing one's.
    setCompleter(nullptr);
    lineEdit()->setMaxLength(kComboTextLimit);
}

int CAppPathCombo::ValidateText()
{
    // With no validator any text is accepted. The validator is asked with true because it gets the
    // complete text.
    if (validator_ == nullptr || validator_(currentText(), true))
        return 1;
    QApplication::beep();
    return 0;
}

bool CAppPathCombo::event(QEvent* event)
{
    // The answer travels in the event's accept flag, so a sender that wants it must send the event
    // and look at the flag afterwards. The return value true says only that the request was
    // handled, even for an invalid text.
    if (ui::PostedEvent::is(event, WM_VALIDATECONTROL)) {
        event->setAccepted(ValidateText() != 0);
        return true;
    }
    return QComboBox::event(event);
}

void CAppPathCombo::focusOutEvent(QFocusEvent* event)
{
    // The base class handles the loss of focus first. onLeave may be empty: the constructor sets
    // it after building the controls, and the dialog's destructor clears it again.
    QComboBox::focusOutEvent(event);
    // Leaving for the combo's own list is not leaving the combo.
    if (onLeave && event->reason() != Qt::PopupFocusReason)
        onLeave();
}

CAppPathEdit::CAppPathEdit(CAppEditorDialog* editor, QWidget* parent) : QPlainTextEdit(parent), editor_(editor)
{
    setObjectName(QString::number(appdlg::Comment));
    // Tab moves on to the next control instead of being typed, so the keyboard can leave the
    // comment.
    setTabChangesFocus(true);
}

void CAppPathEdit::keyPressEvent(QKeyEvent* event)
{
    // The comment keeps at most its limit of characters.
    const QString text = event->text();
    // Only keys that would add a character count. Enter has to be named by its key, because the
    // text it carries is a control character and not printable; arrows, Backspace and the like go
    // through even at the limit.
    const bool adds =
        !text.isEmpty() && (text.front().isPrint() || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
    // With a selection the key replaces text, so the length does not grow and the key is let
    // through.
    if (adds && !textCursor().hasSelection() && toPlainText().size() >= kCommentLimit) {
        QApplication::beep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CAppPathEdit::insertFromMimeData(const QMimeData* source)
{
    // Selected text is about to be replaced, so its length counts as free. With 250 characters of
    // which 10 are selected, room is 256 - 250 + 10 = 16, and the rest of a longer paste is
    // dropped.
    const int room = kCommentLimit - int(toPlainText().size()) + int(textCursor().selectedText().size());
    // The lower bound of 0 is needed: QString::left with a negative count returns the whole text.
    const QString text = source->text().left(std::max(room, 0));
    if (!text.isEmpty())
        insertPlainText(text);
}

// --- The dialog ---------------------------------------------------------------------------

CAppEditorDialog::CAppEditorDialog(unsigned templateId, QWidget* parent, const QString& applicationName)
    : CHelpDialog(templateId, parent)
{
    shell::registerShellStrings();
    setWindowTitle(QStringLiteral("Application Editor"));

    combo_ = new CAppPathCombo(ValidateApplicationName, this);
    auto* availableTasks = new CAppListBox(appdlg::AvailableTasks, this);
    auto* availableData = new CAppListBox(appdlg::AvailableData, this);
    auto* currentTasks = new CAppListBox(appdlg::CurrentTasks, this);
    auto* currentData = new CAppListBox(appdlg::CurrentData, this);
    for (CAppListBox* available : {availableTasks, availableData}) {
        // Sorted lists put an entry handed back by remove() into its place by themselves. The
        // current lists are left unsorted, because their order is the user's and is saved.
        available->setSortingEnabled(true);
        // Several available entries can be added at once; add() walks through all the selected
        // ones.
        available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // One row at most, which is what selectedRow, remove() and starting() count on.
    for (CAppListBox* current : {currentTasks, currentData})
        current->setSelectionMode(QAbstractItemView::SingleSelection);
    comment_ = new CAppPathEdit(this, this);
    comment_->setFixedHeight(comment_->fontMetrics().lineSpacing() * 3 + 12);

    // Each button is entered in controls_ under its id, so control(id) finds it.
    auto button = [this](int id, const char* text) {
        auto* made = new QPushButton(QString::fromUtf8(text), this);
        made->setObjectName(QString::number(id));
        // An auto-default button becomes the default when it gets the focus. Switched off, OK
        // stays the one that Enter triggers.
        made->setAutoDefault(false);
        controls_[id] = made;
        return made;
    };
    add_ = button(appdlg::Add, "&Add>>");
    remove_ = button(appdlg::Remove, "<<&Remove");
    starting_ = button(appdlg::Starting, "&Starting >>");
    saveAs_ = button(appdlg::SaveAs, "&Save as...");
    paths_ = button(appdlg::Paths, "&Paths...");
    ok_ = button(appdlg::Ok, "&OK");
    cancel_ = button(appdlg::Cancel, "&Cancel");
    ok_->setDefault(true);

    // Every list must be entered before LoadApplication and FillControls are used: list(id) gives
    // null for an unknown id, and its callers use the result without a test.
    controls_[appdlg::ApplicationCombo] = combo_;
    for (CAppListBox* list : {availableTasks, availableData, currentTasks, currentData})
        controls_[list->id()] = list;
    controls_[appdlg::Comment] = comment_;

    auto* comboLabel = new QLabel(QStringLiteral("Current Application:"), this);
    comboLabel->setBuddy(combo_);
    auto label = [this](int id, const char* text, QWidget* buddy) {
        auto* made = new QLabel(QString::fromUtf8(text), this);
        made->setBuddy(buddy);
        // Id 0 stands for a plain caption, which gets no object name and cannot be found through
        // control().
        if (id != 0) {
            made->setObjectName(QString::number(id));
            controls_[id] = made;
        }
        return made;
    };

    auto* grid = new QGridLayout;
    grid->addWidget(label(0, "Available ZOLEXECs", availableTasks), 0, 0);
    grid->addWidget(availableTasks, 1, 0);
    grid->addWidget(label(0, "Current ZOLEXEC List", currentTasks), 0, 2);
    grid->addWidget(currentTasks, 1, 2);
    grid->addWidget(label(0, "Available Data", availableData), 2, 0);
    grid->addWidget(availableData, 3, 0);
    grid->addWidget(label(0, "Current Data List", currentData), 2, 2);
    grid->addWidget(currentData, 3, 2);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(add_);
    moves->addWidget(remove_);
    moves->addSpacing(12);
    moves->addWidget(starting_);
    moves->addStretch();
    // The button column stands in grid column 1 and spans rows 1 to 3, so the stretches centre the
    // buttons between the upper and the lower pair of lists.
    grid->addLayout(moves, 1, 1, 3, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(comboLabel);
    top->addWidget(combo_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(label(appdlg::NotInPathNote, "* file not in current path", nullptr));
    buttons->addStretch();
    for (QPushButton* made : {ok_, cancel_, saveAs_, paths_})
        buttons->addWidget(made);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addWidget(label(appdlg::CommentLabel, "Comment Text", comment_));
    layout->addWidget(comment_);
    layout->addLayout(buttons);

    // The keyboard goes through the controls as they stand.
    QWidget* order[] = {combo_,      availableTasks, add_, remove_, starting_, currentTasks, availableData,
                        currentData, comment_,       ok_,  cancel_, saveAs_,   paths_};
    // The order is built as a chain of neighbouring pairs, so they must be linked from first to
    // last.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // A double-click needs no row of its own: its first press has already selected the entry, and
    // add() and remove() work on the selection.
    for (CAppListBox* list : {availableTasks, availableData, currentTasks, currentData}) {
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list] { onSelectionChanged(list); });
        const bool available = list == availableTasks || list == availableData;
        connect(list, &QListWidget::itemDoubleClicked, this, [this, available] { available ? add() : remove(); });
    }
    connect(add_, &QPushButton::clicked, this, &CAppEditorDialog::add);
    connect(remove_, &QPushButton::clicked, this, &CAppEditorDialog::remove);
    connect(starting_, &QPushButton::clicked, this, &CAppEditorDialog::starting);
    connect(ok_, &QPushButton::clicked, this, &CAppEditorDialog::ok);
    connect(cancel_, &QPushButton::clicked, this, &CAppEditorDialog::reject);
    connect(saveAs_, &QPushButton::clicked, this, &CAppEditorDialog::saveAs);
    connect(paths_, &QPushButton::clicked, this, &CAppEditorDialog::paths);
    // textEdited comes only from the user's typing. The dialog's own setEditText calls do not send
    // it, so they cannot switch OK off through comboEdited; activated, below, likewise reports
    // only a choice by the user.
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this, &CAppEditorDialog::comboEdited);
    connect(combo_, &QComboBox::activated, this, &CAppEditorDialog::comboChosen);
    // Typing, pasting or cutting in the comment is a change (the fill sets it unnoticed).
    connect(comment_, &QPlainTextEdit::textChanged, this, &CAppEditorDialog::commentTyped);
    combo_->onLeave = [this] { comboLeft(); };

    // This loads the data only; the controls are filled later, in OnInitDialog.
    LoadApplication(applicationName);
}

CAppEditorDialog::~CAppEditorDialog()
{
    // The controls go after this part of the dialog: what they report on the way (the combo
    // losing the focus, lists losing their selection) must not reach it.
    combo_->onLeave = {};
    // The search takes in children of children. That is needed because the combo's line edit,
    // which is connected to this dialog, is a child of the combo.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

int CAppEditorDialog::DoModal()
{
    return CHelpDialog::DoModal();
}

QWidget* CAppEditorDialog::control(int id) const
{
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// Mask and search path come from application_, which must therefore exist. The names go into the
// member list, and the screen changes only when FillControls runs.
void CAppEditorDialog::listAvailable(bool tasks)
{
    QString mask;
    QString path;
    if (tasks) {
        application_->GETTASKMASK(mask);
        application_->GETTASKSEARCHPATH(path);
        CDOSFINDFILE(mask, path).GETNEWFILENAMELIST(availableTasks_);
    } else {
        application_->GETDATAMASK(mask);
        application_->GETDATASEARCHPATH(path);
        CDOSFINDFILE(mask, path).GETNEWFILENAMELIST(availableData_);
    }
}

// Replaces application_ and the three lists of names but leaves the controls as they are, so a
// caller with the dialog on screen must call FillControls next, as comboChosen does.
void CAppEditorDialog::LoadApplication(const QString& name)
{
    const BusyCursor busy;
    applicationName_ = name;
    if (name.isEmpty()) {
        applicationName_ = QString::fromLatin1(kUntitled);
        application_ = std::make_unique<CZOLAPP>();
    } else {
        application_ = std::make_unique<CZOLAPP>(name, 1);
    }
    // Both listings follow the creation of the application, since they use its masks and search
    // paths. The application files below come from the application folder whichever application is
    // loaded.
    listAvailable(true);
    listAvailable(false);
    CDOSFINDFILE(QString::fromLatin1(kApplicationMask), engineif::GETQSNPATH()).GETNEWFILENAMELIST(applicationFiles_);
}

bool CAppEditorDialog::OnInitDialog()
{
    FillControls();
    return CHelpDialog::OnInitDialog();
}

// Shares the names out so that each shows once. Current {A.ZEX, B.ZEX} with found {b.zex, C.ZEX}
// shows "*A.ZEX" and "B.ZEX" as current and only "C.ZEX" as available.
void CAppEditorDialog::fillKind(CAppListBox* current, CAppListBox* available, const QStringList& currentNames,
                                const QStringList& availableNames)
{
    current->clear();
    available->clear();
    for (const QString& name : currentNames) {
        // Marked where it is: a current file that the search path does not find.
        current->addItem(containsNoCase(availableNames, name) ? name : QStringLiteral("*") + name);
    }
    for (const QString& name : availableNames) {
        if (!containsNoCase(currentNames, name))
            available->addItem(name);
    }
}

void CAppEditorDialog::FillControls()
{
    // setPlainText would otherwise report a change, and commentTyped would mark a freshly loaded
    // application as modified.
    const QSignalBlocker blockComment(comment_);
    // Clearing the lists can change their selections; the flag makes onSelectionChanged ignore
    // that until the fill is done.
    adjusting_ = true;
    comment_->setPlainText(application_->GETCOMMENT().left(kCommentLimit));
    QStringList tasks;
    QStringList data;
    application_->GETTASKLIST(tasks);
    application_->GETDATALIST(data);
    fillKind(list(appdlg::CurrentTasks), list(appdlg::AvailableTasks), tasks, availableTasks_);
    fillKind(list(appdlg::CurrentData), list(appdlg::AvailableData), data, availableData_);

    combo_->clear();
    combo_->addItems(applicationFiles_);
    // Sorted before the search below, because the index found there must still be right
    // afterwards.
    combo_->model()->sort(0);
    const QString base = bareName(applicationName_);
    int chosen = -1;
    for (int i = 0; i < combo_->count() && chosen < 0; ++i) {
        // The first entry in sort order that begins with the base name is chosen, ignoring case.
        // The test for an empty base is needed because every text begins with an empty one.
        // Without a match the file name is shown as edit text.
        if (!base.isEmpty() && combo_->itemText(i).startsWith(base, Qt::CaseInsensitive))
            chosen = i;
    }
    if (chosen >= 0)
        combo_->setCurrentIndex(chosen);
    else
        combo_->setEditText(fileNameOf(applicationName_));
    adjusting_ = false;

    // A filled dialog starts as unchanged with the buttons off. ApplyPaths, which fills while
    // there may be unsaved work, calls UpdateState afterwards for this reason.
    modified_ = false;
    for (QPushButton* button : {remove_, saveAs_, add_, ok_, starting_})
        button->setEnabled(false);
}

void CAppEditorDialog::UpdateState()
{
    // Any entry in a current list is enough: modified_ then ends true even if it was false on
    // entry. With both lists empty, only an earlier change keeps it so.
    if (list(appdlg::CurrentTasks)->count() > 0 || list(appdlg::CurrentData)->count() > 0 || modified_) {
        // While Save as is enabled the combo holds a typed name, and comboEdited has switched OK
        // off. OK is then left alone, so a typed name is not saved through it.
        if (!saveAs_->isEnabled())
            ok_->setEnabled(true);
        modified_ = true;
    } else {
        saveAs_->setEnabled(false);
        ok_->setEnabled(false);
    }
}

void CAppEditorDialog::commentTyped()
{
    // Only the first change after modified_ was cleared has work to do; further keystrokes return
    // at once.
    if (!modified_) {
        modified_ = true;
        ok_->setEnabled(true);
    }
}

// Add, Remove and Starting follow what is selected: Add while an available entry is, Remove
// while a current one is, Starting while a current procedure below the first is.
void CAppEditorDialog::refreshButtons()
{
    const bool availableSelected = !list(appdlg::AvailableTasks)->selectedItems().isEmpty() ||
                                   !list(appdlg::AvailableData)->selectedItems().isEmpty();
    const bool currentSelected =
        selectedRow(list(appdlg::CurrentTasks)) >= 0 || selectedRow(list(appdlg::CurrentData)) >= 0;
    add_->setEnabled(availableSelected);
    remove_->setEnabled(currentSelected);
    // Above 0 rules out both no selection (-1) and the first row (0), which is already the
    // starting procedure.
    starting_->setEnabled(selectedRow(list(appdlg::CurrentTasks)) > 0);
}

void CAppEditorDialog::onSelectionChanged(CAppListBox* changed)
{
    // Set while the dialog itself moves or clears entries. Code that sets it must call
    // refreshButtons afterwards, because the signals it swallowed would have done so.
    if (adjusting_)
        return;
    // A selection in one list takes it from the three others.
    adjusting_ = true;
    // An emptied selection leaves the other lists alone. Otherwise each clearSelection below sends
    // its own signal back to this method, and adjusting_ stops that from running in circles.
    if (!changed->selectedItems().isEmpty()) {
        for (int id : {appdlg::AvailableTasks, appdlg::AvailableData, appdlg::CurrentTasks, appdlg::CurrentData}) {
            if (id != changed->id())
                list(id)->clearSelection();
        }
    }
    adjusting_ = false;
    refreshButtons();
}

void CAppEditorDialog::add()
{
    struct Pair {
        int available;
        int current;
    };
    bool moved = false;
    adjusting_ = true;
    for (const Pair pair :
         {Pair{appdlg::AvailableTasks, appdlg::CurrentTasks}, Pair{appdlg::AvailableData, appdlg::CurrentData}}) {
        CAppListBox* from = list(pair.available);
        CAppListBox* to = list(pair.current);
        QList<int> rows;
        // The rows are collected before anything moves, since taking an item out changes both the
        // selection and the rows after it.
        for (QListWidgetItem* item : from->selectedItems())
            rows << from->row(item);
        if (rows.isEmpty())
            continue;
        // selectedItems promises no order; sorting the rows makes the entries arrive in the order
        // in which they were shown.
        std::sort(rows.begin(), rows.end());
        for (int row : rows) {
            to->addItem(from->item(row)->text());
            // Each entry added is selected in turn, and as the list allows one selection, the last
            // stays selected.
            to->setCurrentRow(to->count() - 1);
        }
        // Removed from the bottom up: taking row 2 first would turn row 5 into row 4. takeItem
        // hands the item over to the caller, so it must be deleted here.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            delete from->takeItem(*row);
        moved = true;
    }
    list(appdlg::AvailableTasks)->clearSelection();
    list(appdlg::AvailableData)->clearSelection();
    adjusting_ = false;
    if (!moved)
        return;
    modified_ = true;
    // The buttons are worked out by hand, as adjusting_ held the selection signals back during the
    // move.
    refreshButtons();
    UpdateState();
}

void CAppEditorDialog::remove()
{
    struct Pair {
        int current;
        int available;
    };
    bool moved = false;
    adjusting_ = true;
    for (const Pair pair :
         {Pair{appdlg::CurrentTasks, appdlg::AvailableTasks}, Pair{appdlg::CurrentData, appdlg::AvailableData}}) {
        CAppListBox* from = list(pair.current);
        // At most one row per list can be selected here, so there is no loop over rows as in
        // add().
        const int row = selectedRow(from);
        if (row < 0)
            continue;
        // The entry goes back as it is shown, its "*" with it.
        list(pair.available)->addItem(from->item(row)->text());
        delete from->takeItem(row);
        moved = true;
    }
    // All four selections are cleared, including a neighbour that the list may have selected in
    // place of the removed row. Add, Remove and Starting are therefore off afterwards.
    list(appdlg::CurrentTasks)->clearSelection();
    list(appdlg::CurrentData)->clearSelection();
    list(appdlg::AvailableTasks)->clearSelection();
    list(appdlg::AvailableData)->clearSelection();
    adjusting_ = false;
    if (!moved)
        return;
    modified_ = true;
    refreshButtons();
    UpdateState();
}

void CAppEditorDialog::starting()
{
    CAppListBox* tasks = list(appdlg::CurrentTasks);
    const int row = selectedRow(tasks);
    // Covers no selection and the row that is already first.
    if (row <= 0)
        return;
    adjusting_ = true;
    // The item is taken out before it is inserted, and the others keep their order: with A, B, C
    // and C selected, the result is C, A, B.
    tasks->insertItem(0, tasks->takeItem(row));
    // The moved entry stays selected, so Remove remains possible while Starting goes off for row
    // 0.
    tasks->setCurrentRow(0);
    list(appdlg::AvailableTasks)->clearSelection();
    adjusting_ = false;
    refreshButtons();
    modified_ = true;
    UpdateState();
}

void CAppEditorDialog::storeLists()
{
    // This changes the application in memory only; saveTo writes the file. ApplyPaths uses the
    // same step just to carry unsaved changes over a refill.
    application_->SETCOMMENT(comment_->toPlainText().left(kCommentLimit));
    const QStringList data = storedNames(list(appdlg::CurrentData));
    application_->SETDATALIST(data, int(data.size()));
    const QStringList tasks = storedNames(list(appdlg::CurrentTasks));
    application_->SETTASKLIST(tasks, int(tasks.size()));
}

bool CAppEditorDialog::SaveApplication()
{
    QString name = combo_->currentText().left(kComboTextLimit);
    // With nothing in the combo the loaded application's name is used, and the focus goes to the
    // combo.
    if (name.isEmpty()) {
        combo_->setFocus();
        name = applicationName_;
    }
    return saveTo(name);
}

bool CAppEditorDialog::saveTo(QString name)
{
    // The lists and the comment must be in the application before SAVE. After it, a name equal to
    // the current file name is replaced by the full path: with "D:/OLD/PAY.QSN" loaded, "pay.qsn"
    // is written back to D:/OLD.
    storeLists();
    // The application's own name is its own file, wherever that lies.
    if (!application_->GETFILENAME().isEmpty() && name.compare(currentFileName(), Qt::CaseInsensitive) == 0)
        name = application_->GETFILENAME();
    // A save that cannot write is told, and the dialog stays open so that nothing typed is lost.
    if (application_->SAVE(name) == 0) {
        ui::messageBox(shell::shellText(shell::str::ApplicationNotSaved).arg(application_->error()),
                       ui::MB_OK | ui::MB_ICONSTOP, GETRESSTRING(appmgr::str::ApplicationEditorCaption));
        return false;
    }
    // Cleared first, then UpdateState works out the flag and the buttons again from the lists.
    modified_ = false;
    UpdateState();
    return true;
}

void CAppEditorDialog::ok()
{
    if (!ok_->isEnabled())
        return;
    // After a failed save the dialog stays open with everything as typed.
    if (SaveApplication())
        EndDialog(kAppEditorSaved);
}

void CAppEditorDialog::reject()
{
    EndDialog(kAppEditorCancelled);
}

// An application that has no file yet goes by applicationName_. Folders are left out, so the
// result can be compared with the combo's entries.
QString CAppEditorDialog::currentFileName() const
{
    return fileNameOf(application_->GETFILENAME().isEmpty() ? applicationName_ : application_->GETFILENAME());
}

// The combo's text with the extension ".QSN", shown so.
QString CAppEditorDialog::completedComboText()
{
    const QString text = combo_->currentText();
    if (!isNamed(text))
        return text;
    // The completed text is put back into the combo, because SaveApplication reads the combo again
    // instead of taking this result. An unnamed text is returned as it stands.
    const QString completed = withApplicationExtension(text);
    if (completed != text)
        combo_->setEditText(completed);
    return completed;
}

void CAppEditorDialog::saveAs()
{
    if (!saveAs_->isEnabled())
        return;
    const QString name = completedComboText().left(kComboTextLimit);
    if (!isNamed(name))
        return;
    // The question is asked where SAVE writes (a bare name goes into the application folder),
    // not in the current directory, which SAVE never writes to.
    const QString normal = QString(name).replace(u'\\', u'/');
    // "PAY.QSN" is looked for in the application folder, "D:\X\PAY.QSN" in D:/X.
    const QString folder = normal.contains(u'/') ? QFileInfo(normal).absolutePath() : engineif::GETQSNPATH();
    if (CDOSFINDFILE(QFileInfo(normal).fileName(), folder).COUNT() > 0 &&
        ui::messageBox(GETRESSTRING(appmgr::str::ApplicationExistsReplaceQuestion), ui::MB_OKCANCEL | ui::MB_ICONSTOP,
                       GETRESSTRING(appmgr::str::ApplicationEditorCaption)) == ui::IDCANCEL)
        return;
    if (!SaveApplication())
        return;
    // Read after the save, because it must name the file that was just written; EditEntry uses it
    // as the new entry's label.
    savedAsPath_ = application_->GETFILENAME();
    EndDialog(kAppEditorSavedAs);
}

void CAppEditorDialog::paths()
{
    CAppPathsDialog dialog(pathsdlg::PathsTemplate, this);
    if (dialog.DoModal() != 0)
        UpdateState();
}

void CAppEditorDialog::ApplyPaths(const QString& taskOrigin, const QString& dataOrigin, const QString& zolvaOrigin)
{
    // The lists and the comment as the user has them: the fill below starts from the
    // application, and changes not saved yet must survive it.
    storeLists();
    // Origins are set before the listing that depends on them: first for the procedures, then for
    // the data.
    application_->SETRESOLVEDTASKORIGIN(taskOrigin);
    application_->SETRESOLVEDZOLVAORIGIN(zolvaOrigin);
    listAvailable(true);
    application_->SETRESOLVEDDATAORIGIN(dataOrigin);
    application_->SETRESOLVEDZOLVAORIGIN(zolvaOrigin);
    listAvailable(false);
    // FillControls sets the combo from the loaded application's name, so a name typed but not
    // saved yet is kept here and put back.
    const QString comboText = combo_->currentText();
    FillControls();
    if (comboText != combo_->currentText())
        combo_->setEditText(comboText);
    UpdateState();
}

void CAppEditorDialog::comboEdited(const QString& text)
{
    // A typed name is meant for Save as, so OK is off while it is being typed. A text that is
    // empty or begins with a blank enables neither button.
    saveAs_->setEnabled(isNamed(text));
    ok_->setEnabled(false);
}

void CAppEditorDialog::comboLeft()
{
    // Leaving completes the name. With PAY.QSN loaded, a typed "pay" turns into "pay.QSN", equals
    // the current name apart from case, and Save as goes off.
    const QString text = completedComboText();
    if (isNamed(text) && text.compare(withApplicationExtension(currentFileName()), Qt::CaseInsensitive) == 0)
        saveAs_->setEnabled(false);
}

void CAppEditorDialog::comboChosen(int index)
{
    // A copy, so it outlives the combo's list, which FillControls clears.
    const QString chosen = combo_->itemText(index);
    // The combo already shows the new choice when this method runs, so staying with the old
    // application means putting its name back. MatchFixedString compares the whole text without
    // regard to case.
    auto reselect = [this] {
        const int current = combo_->findText(currentFileName(), Qt::MatchFixedString);
        if (current >= 0)
            combo_->setCurrentIndex(current);
        else
            combo_->setEditText(currentFileName());
    };
    // Cancel and a failed save keep the current application; No goes on and drops the changes.
    if (modified_) {
        const int answer = ui::messageBox(GETRESSTRING(appmgr::str::ApplicationChangedSaveQuestion),
                                          ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION,
                                          GETRESSTRING(appmgr::str::ApplicationEditorCaption));
        if (answer == ui::IDCANCEL) {
            reselect();
            return;
        }
        if (answer == ui::IDYES) {
            // Saved under the application's own name, not the one just chosen.
            if (!saveTo(currentFileName())) {
                reselect();
                return;
            }
        }
    }
    LoadApplication(chosen);
    FillControls();
}

}  // namespace zolva::appmgr
