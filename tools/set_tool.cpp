// The SET tool's page and window.
#include "tools/set_tool.h"
#include "tools/tool_texts.h"

#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zolva::tools {

namespace {

// Edits a procedure's SET lines in a tool window. The window parses the lines into a SetRequest
// before its page is made, and the page turns them into a list of used names and values_, a map
// from name to value that starts with the table's defaults. Selecting a used name fills the value
// box, and a picked or accepted typed value goes back into values_. SetLines then combines the
// list's order with the map. Edits set the page's changed flag, which the window reports through
// IsModified, and filling_ keeps a refill of the value box from counting as an edit.
CommandToolShape setShape()
{
    CommandToolShape shape;
    shape.kind = 10;
    shape.pageId = setpage::Id;
    shape.helpContext = 0x45000000u;
    shape.minimumPage = QSize(350, 250);
    shape.startClient = QSize(600, 440);
    shape.fitAroundPage = false;
    shape.closeBoxOnWindowClose = 0x0003;  // Yes, No and Cancel in every mode
    return shape;
}

QPushButton* button(QWidget* parent, int id, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::number(id));
    // In a dialog an auto-default button takes Enter while it has the focus; with this off, Enter
    // stays with the one default button, Exit.
    b->setAutoDefault(false);
    return b;
}

// Null counts as outside, which covers focusChanged reporting no widget. The equality test is
// needed because isAncestorOf does not count a widget as its own ancestor; it also stops at window
// borders, so a separate window is outside even when the container is its parent.
bool inside(const QWidget* widget, const QWidget* container)
{
    return widget != nullptr && container != nullptr && (widget == container || container->isAncestorOf(widget));
}

}  // namespace

// --- Value box ----------------------------------------------------------------------------

CSetValueBox::CSetValueBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(setpage::Value));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QLineEdit(this);
    list_ = new QListWidget(this);
    layout->addWidget(edit_);
    layout->addWidget(list_, 1);
}

// --- Page ---------------------------------------------------------------------------------

CSetToolPage::CSetToolPage(CSetToolWnd* frame, const SetRequest& request)
    : CCommandToolPage(frame, frame->shape().helpContext),
      request_(request)
{
    RegisterSetHelpTexts();
    usedLabel_ = new QLabel(QStringLiteral("&Used Settings"), this);
    valueLabel_ = new QLabel(QStringLiteral("&Current Value"), this);
    availableLabel_ = new QLabel(QStringLiteral("Available &Settings"), this);
    helpLabel_ = new QLabel(QStringLiteral("Set &Help"), this);
    used_ = new QListWidget(this);
    used_->setObjectName(QString::number(setpage::Used));
    available_ = new QListWidget(this);
    available_->setObjectName(QString::number(setpage::Available));
    available_->setFlow(QListView::TopToBottom);
    available_->setWrapping(true);
    available_->setResizeMode(QListView::Adjust);
    value_ = new CSetValueBox(this);
    help_ = new QPlainTextEdit(this);
    help_->setObjectName(QString::number(setpage::Help));
    help_->setReadOnly(true);
    usedLabel_->setBuddy(used_);
    // The buddy is the inner edit, since the surrounding box is a plain widget that takes no focus
    // itself.
    valueLabel_->setBuddy(value_->edit());
    availableLabel_->setBuddy(available_);
    helpLabel_->setBuddy(help_);
    add_ = button(this, setpage::Add, "&Add");
    delete_ = button(this, setpage::Delete, "&Delete");
    run_ = button(this, setpage::Run, "&Run");
    exit_ = button(this, setpage::Exit, "E&xit");
    exit_->setDefault(true);
    moves_[0] = button(this, setpage::ToTop, "To &Top");
    moves_[1] = button(this, setpage::Up, "U&p");
    moves_[2] = button(this, setpage::Down, "Do&wn");
    moves_[3] = button(this, setpage::ToBottom, "To &Bottom");

    connect(used_, &QListWidget::currentRowChanged, this, [this] { usedSelectionChanged(); });
    connect(available_, &QListWidget::currentRowChanged, this, [this] { availableSelectionChanged(); });
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] { addSelected(); });
    // Picking an entry, with the mouse or the arrow keys, stores it at once.
    connect(value_->list(), &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!filling_)
            valuePicked(item);
    });
    // Clicking the entry that is already current changes no current item, so this second signal
    // lets such a click replace typed text. A click on another entry runs valuePicked twice with
    // the same value.
    connect(value_->list(), &QListWidget::itemClicked, this, &CSetToolPage::valuePicked);
    value_->list()->installEventFilter(this);
    value_->edit()->installEventFilter(this);
    connect(add_, &QPushButton::clicked, this, [this] { addSelected(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    for (QPushButton* move : moves_) {
        // The id comes back from the object name that button() set, and moveSelected switches on
        // it.
        const int id = move->objectName().toInt();
        connect(move, &QPushButton::clicked, this, [this, id] { moveSelected(id); });
    }
    connect(run_, &QPushButton::clicked, this, [this] { this->frame()->Run(); });
    connect(exit_, &QPushButton::clicked, this, [this] { this->frame()->CloseTool(CCommandToolWnd::CloseMode::Exit); });
    // The application-wide signal shows both ends of a focus change, so going from the edit to the
    // list of the same box does not count as leaving it. With the page as context, the connection
    // ends when the page is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (inside(old, value_) && !inside(now, value_))
            valueLeft(now);
    });
    used_->installEventFilter(this);
    available_->installEventFilter(this);
}

CSetToolPage::~CSetToolPage() = default;

// Defaults go into values_ first so that the request's values replace them. A name that the table
// cannot resolve is still listed as written, and so is written back.
bool CSetToolPage::OnInitDialog()
{
    for (int n = 0; n < table_.size(); ++n) {
        const SetRow& row = table_.row(n);
        available_->addItem(row.name);
        values_.insert(row.name, row.defaultValue);
    }
    for (const QString& pair : request_.usedPairs) {
        // Only the first comma separates, so a value may hold commas itself: in "ABC,1,2" the
        // comma is at 3, which gives the name ABC and the value "1,2".
        const qsizetype comma = pair.indexOf(u',');
        const QString name = table_.resolve(pair.left(comma));
        used_->addItem(name);
        values_.insert(name, pair.mid(comma + 1));
    }
    add_->setEnabled(false);
    delete_->setEnabled(false);
    // No row is current yet, so the move buttons only show that there is something to reorder;
    // moveSelected returns until a row is selected.
    const bool moves = used_->count() > 1;
    setMoves(moves, moves, moves, moves);
    used_->setCurrentRow(-1);
    available_->setCurrentRow(-1);
    value_->edit()->clear();
    value_->list()->clear();
    // resizeEvent skips the layout until this flag is set, so the first layout has to be called
    // here.
    initialised_ = true;
    layoutControls();
    return true;
}

// The list widget is the only holder of the order, so moving or deleting a row changes the written
// order with no other bookkeeping.
QStringList CSetToolPage::usedNames() const
{
    QStringList names;
    for (int n = 0; n < used_->count(); ++n)
        names.append(used_->item(n)->text());
    return names;
}

// values_ also holds the defaults of unused settings and the values of deleted ones; the used
// names decide which of them are written.
QStringList CSetToolPage::SetLines() const
{
    return WriteSetLines(usedNames(), values_, request_.keptLines);
}

void CSetToolPage::resizeEvent(QResizeEvent* event)
{
    CCommandToolPage::resizeEvent(event);
    if (initialised_)
        layoutControls();
}

void CSetToolPage::layoutControls()
{
    const int W = width();
    const int H = height();
    const int L = usedLabel_->sizeHint().height();
    // The eight buttons share the largest size hint, so that both columns stay even whatever the
    // font or text.
    int BW = 0;
    int BH = 0;
    for (QPushButton* b : {add_, delete_, run_, exit_, moves_[0], moves_[1], moves_[2], moves_[3]}) {
        BW = std::max(BW, b->sizeHint().width());
        BH = std::max(BH, b->sizeHint().height());
    }
    const int HH = fontMetrics().lineSpacing() * 3 + 8;
    // The minimums keep the lists usable in a small window. At 600 by 440 the used list is 200
    // wide and 110 high, and the move buttons start 110 / 4 = 27 pixels apart.
    const int usedWidth = std::max(W / 3, 75);
    const int usedHeight = std::max(H / 4, 75);
    usedLabel_->setGeometry(10, 10, usedWidth, L);
    used_->setGeometry(10, 10 + L + 5, usedWidth, usedHeight);
    const int moveX = 10 + usedWidth + 5;
    for (int n = 0; n < 4; ++n)
        moves_[n]->setGeometry(moveX, 10 + L + 5 + n * (usedHeight / 4), BW, BH);
    // The second term keeps room for the move buttons. When the first one wins, the value box ends
    // where the available list ends: with W = 900 and BW = 80 it starts at 10 + 300 + 190 = 500
    // and ends at 800, and the list runs from 10 for 790.
    const int valueX = 10 + usedWidth + std::max(W / 3 - 30 - BW, BW + 10);
    valueLabel_->setGeometry(valueX, 10, usedWidth, L);
    value_->setGeometry(valueX, 10 + L + 5, usedWidth, usedHeight);
    const int belowValue = 10 + L + 5 + usedHeight + 5;
    const int listWidth = std::max(W - 30 - BW, 200);
    const int listHeight = std::max(H / 2 - HH, 100);
    availableLabel_->setGeometry(10, belowValue, listWidth, L);
    available_->setGeometry(10, belowValue + L + 5, listWidth, listHeight);
    const int belowList = belowValue + L + 5 + listHeight + 5;
    helpLabel_->setGeometry(10, belowList, listWidth, L);
    help_->setGeometry(10, belowList + L + 5, listWidth, HH);
    // The right column is placed from Exit upwards in steps of BH + 10. With H = 440 and BH = 25,
    // Exit is at 285, Run at 250, Delete at 215 and Add at 180.
    const int exitY = H / 2 + 2 * BH + 15;
    exit_->setGeometry(W - BW - 10, exitY, BW, BH);
    run_->setGeometry(W - BW - 10, exitY - (BH + 10), BW, BH);
    delete_->setGeometry(W - BW - 10, exitY - 2 * (BH + 10), BW, BH);
    add_->setGeometry(W - BW - 10, exitY - 3 * (BH + 10), BW, BH);
}

bool CSetToolPage::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the value list takes the entry; it is not the page's Exit.
    // and Enter in the value edit checks the typed value as leaving the box does.
    if ((watched == value_->list() || watched == value_->edit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // valueLeft gets the edit itself as the new focus. That lies inside the frame, so a
            // refused value beeps and the focus stays in the edit.
            if (watched == value_->list())
                valuePicked(value_->list()->currentItem());
            else
                valueLeft(value_->edit());
            return true;
        }
    }
    // The list that takes the focus decides whether Add or Delete applies. The event is not
    // consumed, so the list still handles its focus normally.
    if (event->type() == QEvent::FocusIn) {
        if (watched == used_) {
            delete_->setEnabled(used_->count() > 0);
            add_->setEnabled(false);
        } else if (watched == available_) {
            add_->setEnabled(true);
            delete_->setEnabled(false);
        }
    }
    return CCommandToolPage::eventFilter(watched, event);
}

void CSetToolPage::setMoves(bool top, bool up, bool down, bool bottom)
{
    moves_[0]->setEnabled(top);
    moves_[1]->setEnabled(up);
    moves_[2]->setEnabled(down);
    moves_[3]->setEnabled(bottom);
}

// With fewer than two rows the buttons are already off and stay so. With three rows, row 0 leaves
// only Down and To Bottom enabled, and row 1 enables all four.
void CSetToolPage::updateMoveButtons(int row)
{
    if (used_->count() < 2)
        return;
    const bool first = row == 0;
    const bool last = row == used_->count() - 1;
    setMoves(!first, !first, !last, !last);
}

void CSetToolPage::usedSelectionChanged()
{
    const int row = used_->currentRow();
    if (row < 0)
        return;
    updateMoveButtons(row);
    const QString name = used_->item(row)->text();
    const int found = table_.find(name);
    if (found < 0) {
        ToolBeep();
        return;
    }
    fillValueBox(table_.row(found).kind, name);
    // OnInitDialog filled the available list in table order, so the position n is also the offset
    // of the help text: position 4 reads id 20904.
    for (int n = 0; n < available_->count(); ++n) {
        if (available_->item(n)->text().startsWith(name, Qt::CaseInsensitive)) {
            help_->setPlainText(ToolText(kSetHelpFirst + n));
            break;
        }
    }
    add_->setEnabled(false);
    // The available list loses its current row, so a later addSelected needs a new choice there.
    const QSignalBlocker quiet(available_);
    available_->setCurrentRow(-1);
    available_->clearSelection();
}

void CSetToolPage::availableSelectionChanged()
{
    const int row = available_->currentRow();
    if (row >= 0)
        help_->setPlainText(ToolText(kSetHelpFirst + row));
}

void CSetToolPage::fillValueBox(int kind, const QString& name)
{
    QLineEdit* edit = value_->edit();
    QListWidget* list = value_->list();
    // Clearing the list and setting its row emit currentItemChanged, which would store an entry as
    // if the user had picked it. The rollback resets the flag on the early returns too.
    const QScopedValueRollback<bool> quiet(filling_, true);
    list->clear();
    edit->clear();
    edit->setModified(false);
    // valueLeft checks typed text against this kind, so it must change together with the setting
    // shown.
    kind_ = kind;
    const QStringList offered = OfferedValues(kind, name);
    list->addItems(offered);
    edit->setEnabled(KindAllowsTyping(kind));
    list->setEnabled(kind == 7 || !offered.isEmpty());
    const QString value = values_.value(name);
    // An empty value is a prefix of every entry and would select the first one, so the box stays
    // blank instead.
    if (value.isEmpty())
        return;
    for (int n = 0; n < list->count(); ++n) {
        // The first entry that begins with the stored value is shown, whatever the case: if OFF is
        // offered, a stored "of" displays OFF. Only the display changes; values_ keeps "of" until
        // the user picks or types.
        if (list->item(n)->text().startsWith(value, Qt::CaseInsensitive)) {
            list->setCurrentRow(n);
            edit->setText(list->item(n)->text());
            edit->setModified(false);
            return;
        }
    }
    edit->setText(value);
    edit->setModified(false);
}

// The item is null when the list has no current entry, and without a used row there is no setting
// to store under. Clearing the modified mark keeps valueLeft from checking the picked text again.
void CSetToolPage::valuePicked(QListWidgetItem* item)
{
    const int row = used_->currentRow();
    if (item == nullptr || row < 0)
        return;
    values_.insert(used_->item(row)->text(), item->text());
    value_->edit()->setText(item->text());
    value_->edit()->setModified(false);
    changed = true;
}

// The value is stored under the current used row. When another used name is clicked, the focus
// moves before the list handles the press, so that row is still the old one.
void CSetToolPage::valueLeft(QWidget* now)
{
    QLineEdit* edit = value_->edit();
    const int row = used_->currentRow();
    // Only a typed value is checked and stored; a value picked from the list is stored at once.
    if (row < 0 || !edit->isEnabled() || !edit->isModified())
        return;
    const std::optional<QString> checked = CheckSetValue(kind_, edit->text());
    if (checked) {
        values_.insert(used_->item(row)->text(), *checked);
        edit->setText(*checked);
        edit->setModified(false);
        changed = true;
        return;
    }
    // A refused value is not stored. Within the frame the focus is sent back to the edit, queued
    // because the current focus change is still under way. Outside it nothing happens, and the
    // text stays modified, so the next leaving checks it again.
    if (inside(now, frame())) {
        ToolBeep();
        QMetaObject::invokeMethod(
            edit, [edit] { edit->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    }
}

void CSetToolPage::addSelected()
{
    const int row = available_->currentRow();
    const QString name = row >= 0 ? available_->item(row)->text() : QString();
    const int found = row >= 0 ? table_.find(name) : -1;
    if (found < 0) {
        ToolBeep();
        return;
    }
    int at = -1;
    // A setting that is already used is selected rather than added again, in whatever case it is
    // spelled.
    for (int n = 0; n < used_->count(); ++n) {
        if (QString::compare(used_->item(n)->text(), name, Qt::CaseInsensitive) == 0)
            at = n;
    }
    if (at >= 0) {
        used_->setCurrentRow(at);
    } else {
        used_->addItem(name);
        {
            // Unblocked, the selection would run usedSelectionChanged, which disables Add and
            // clears the choice in the available list. The value box is therefore filled directly
            // at the end, with the default or the value kept from an earlier use.
            const QSignalBlocker quiet(used_);
            used_->setCurrentRow(used_->count() - 1);
        }
        if (used_->count() >= 2) {
            moves_[0]->setEnabled(true);
            moves_[1]->setEnabled(true);
        }
        // The new row is the last one, so it can only move up.
        moves_[2]->setEnabled(false);
        moves_[3]->setEnabled(false);
    }
    fillValueBox(table_.row(found).kind, name);
    changed = true;
    delete_->setEnabled(true);
}

void CSetToolPage::selectUsed(int row)
{
    used_->setCurrentRow(row);
    usedSelectionChanged();
}

void CSetToolPage::deleteSelected()
{
    const int row = used_->currentRow();
    if (row < 0)
        return;
    changed = true;
    {
        // Taking out the current row makes the list select a neighbour, and its signal would
        // refill the value box halfway through. takeItem hands over ownership, so the item is
        // deleted here; its value stays in values_ for a later add.
        const QSignalBlocker quiet(used_);
        delete used_->takeItem(row);
        used_->setCurrentRow(-1);
    }
    if (used_->count() < 2)
        setMoves(false, false, false, false);
    if (used_->count() == 0) {
        const QScopedValueRollback<bool> quiet(filling_, true);
        value_->edit()->clear();
        value_->list()->clear();
        delete_->setEnabled(false);
        return;
    }
    // The row that slid into the gap is selected, or the new last one: of four rows, deleting row
    // 1 selects row 1, and deleting row 3 selects min(3, 2) = 2.
    const int next = std::min(row, used_->count() - 1);
    {
        const QSignalBlocker quiet(used_);
        used_->setCurrentRow(next);
    }
    // The selection was made with signals blocked, so its handler is called by hand.
    usedSelectionChanged();
    if (used_->count() >= 2) {
        if (next == 0) {
            moves_[0]->setEnabled(false);
            moves_[1]->setEnabled(false);
        }
        if (next == used_->count() - 1) {
            moves_[2]->setEnabled(false);
            moves_[3]->setEnabled(false);
        }
    }
}

void CSetToolPage::moveSelected(int id)
{
    const int row = used_->currentRow();
    if (row < 0)
        return;
    const int last = used_->count() - 1;
    int target = row;
    // The cases first enable the directions that the move may open, and the checks at the end
    // switch off those the new place rules out. Moving row 1 of three down enables all four, then
    // target 2 is the last row and turns off Down and To Bottom.
    switch (id) {
        case setpage::Up:
            setMoves(true, true, true, true);
            target = row > 0 ? row - 1 : row;
            break;
        case setpage::Down:
            setMoves(true, true, true, true);
            target = row < last ? row + 1 : row;
            break;
        case setpage::ToTop:
            moves_[2]->setEnabled(true);
            moves_[3]->setEnabled(true);
            target = 0;
            changed = true;
            break;
        case setpage::ToBottom:
            moves_[0]->setEnabled(true);
            moves_[1]->setEnabled(true);
            target = last;
            changed = true;
            break;
        default:
            return;
    }
    if (target != row) {
        // The target also fits the list after the removal: moving row 0 of three to the bottom
        // takes it out and inserts it at 2, behind the two left. The value box needs no refill, as
        // the same setting stays current.
        const QSignalBlocker quiet(used_);
        QListWidgetItem* item = used_->takeItem(row);
        used_->insertItem(target, item);
        used_->setCurrentRow(target);
        changed = true;
    }
    if (target == 0) {
        moves_[0]->setEnabled(false);
        moves_[1]->setEnabled(false);
    }
    if (target == last) {
        moves_[2]->setEnabled(false);
        moves_[3]->setEnabled(false);
    }
}

// --- Window -------------------------------------------------------------------------------

CSetToolWnd::CSetToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                         CCommentChunk* chunk, QMdiArea* area)
    : CCommandToolWnd(setShape(), lines, owner, procedure, application, chunk),
      request_(ReadSetRequest(lines != nullptr ? *lines : QStringList()))
{
    const QString title = adhocView() ? QStringLiteral("Set") : QStringLiteral("Set: ") + procedure;
    // This call belongs in this constructor's body: only here is request_ filled and do virtual
    // calls reach this class's makePage. Null lines have given an empty request by then.
    createTool(title, area);
}

CSetToolWnd::~CSetToolWnd() = default;

bool CSetToolWnd::IsModified()
{
    return page() != nullptr && page()->changed;
}

CCommandToolPage* CSetToolWnd::makePage()
{
    // setPage casts page() to CSetToolPage without a check, so this must keep returning that type.
    return new CSetToolPage(this, request_);
}

QStringList CSetToolWnd::runLines()
{
    return setPage() != nullptr ? setPage()->SetLines() : QStringList();
}

void CSetToolWnd::afterAnswer(int answer)
{
    CCommandToolWnd::afterAnswer(answer);
    // After No, IsModified stops reporting the edits, while the page's list and values stay as
    // they are.
    if (answer == zolva::ui::IDNO && page() != nullptr)
        page()->changed = false;
}

}  // namespace zolva::tools
