// The Sort/Group Field List window, its two owner-drawn lists and the row editor.
#include "request/sort_group_wnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/engineif/czolva.h"

namespace zolva::request {

namespace {

// Dialog units of the templates' 8-point font in pixels.
QRect dlu(int x, int y, int w, int h)
{
    // A horizontal unit is 1.5 pixels and a vertical one 1.625. lround takes halves away from
    // zero, so the row of 113 by 12 units, 169.5 by 19.5, becomes 170 by 20 pixels. Position and
    // size are rounded apart: x 5 with width 5 ends at pixel 16, while x 10 starts at 15.
    const auto px = [](double v) { return static_cast<int>(std::lround(v * 1.5)); };
    const auto py = [](double v) { return static_cast<int>(std::lround(v * 1.625)); };
    return {px(x), py(y), px(w), py(h)};
}

const QColor kLightGrey(192, 192, 192);

// A row carries the address of its list node as an integer under Qt::UserRole, put there by
// AddItem. A null item, as item() gives for a row out of range, yields the null position.
POSITION positionOf(const QListWidgetItem* item)
{
    return item != nullptr ? reinterpret_cast<POSITION>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// Paints each row with the list's row editor.
class RowDelegate : public QStyledItemDelegate {
public:
    // The list is also the QObject parent, so the delegate is destroyed with it.
    explicit RowDelegate(CSortListBox* list) : QStyledItemDelegate(list), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto pos = reinterpret_cast<POSITION>(index.data(Qt::UserRole).value<quintptr>());
        // The editor widget serves as the drawing template here: its control geometry gives the
        // cells, so painted rows line up with the live row that lies over the selected one.
        list_->editor()->PaintRow(pos, *painter, option.rect);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), list_->itemHeight()};
    }

private:
    CSortListBox* list_;
};

}  // namespace

// One editor serves a whole list. As a child of the viewport it shares the coordinates of
// visualItemRect, which PlaceEditor uses to lay it over the selected row.
CSortRowEditor::CSortRowEditor(CSortGroupWnd* window, CSortListBox* owner)
    : QWidget(owner->viewport()),
      window_(window),
      owner_(owner)
{
    setObjectName(QString::number(sgw::kRowTemplate));
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, kLightGrey);
    ground.setColor(QPalette::Base, kLightGrey);
    setPalette(ground);
    const QRect size = dlu(0, 0, 113, 12);
    resize(size.size());
    group_ = new QLineEdit(this);
    group_->setObjectName(QString::number(sgw::kGroupEdit));
    group_->setReadOnly(true);
    group_->setGeometry(dlu(0, 0, 16, 12));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QString::number(sgw::kVerbCombo));
    combo_->setGeometry(dlu(16, 0, 35, 12));
    field_ = new QLineEdit(this);
    field_->setObjectName(QString::number(sgw::kFieldEdit));
    field_->setReadOnly(true);
    field_->setGeometry(dlu(51, 0, 52, 12));
    frame_ = new QFrame(this);
    frame_->setObjectName(QString::number(sgw::kRowFrame));
    frame_->setFrameShape(QFrame::Box);
    frame_->setGeometry(dlu(103, 0, 10, 12));
    check_ = new QCheckBox(this);
    check_->setObjectName(QString::number(sgw::kVisibleCheck));
    check_->setGeometry(dlu(104, 2, 8, 9));
    // activated and clicked come from the user's own action, not from setCurrentIndex or
    // setChecked, so LoadRow can fill the controls without starting a verb or visibility change.
    connect(combo_, &QComboBox::activated, this, [this](int) { window_->OnVerbChanged(owner_); });
    connect(check_, &QCheckBox::clicked, this, [this](bool) { window_->OnVisibleChanged(owner_); });
    hide();
}

// A group number is shown where it changes: rows with groups 1, 1, 2 read "1", blank, "2". The
// blank is three spaces, not an empty string, which is kept for a position without an entry.
QString CSortRowEditor::groupText(POSITION pos) const
{
    const POSITION before = CSortEntryList::Prev(pos);
    const CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
    if (entry == nullptr)
        return {};
    // The first row of the lower list always shows its number.
    if (before != nullptr && before != window_->GetDivider() &&
        CSortEntryList::GetAt(before)->GetGroup() == entry->GetGroup())
        return QStringLiteral("   ");
    return QString::number(entry->GetGroup());
}

// Fills the controls from the entry and overwrites what they held, so a value still to be kept
// must go through SaveRow first.
void CSortRowEditor::LoadRow(POSITION pos)
{
    const CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
    if (entry == nullptr)
        return;
    group_->setText(groupText(pos));
    field_->setText(entry->GetFieldName());
    combo_->clear();
    QStringList choices = VerbChoices(entry->GetVerbCode());
    // "For" is offered just for the last sort field or for an entry that already is a FOR field,
    // and not at all when the code has no choices.
    if (!choices.isEmpty() && (window_->IsLastSortField(entry) || entry->GetVerbCode() == verb::kFor))
        choices << QStringLiteral("For");
    combo_->addItems(choices);
    const QString shown = VerbDisplayWord(entry->GetVerbCode());
    int selected = -1;
    // The first choice that begins with the display word is selected. A code without a word must
    // not enter the loop, because every string starts with the empty one; its index stays -1 and
    // the combo shows no selection.
    for (int i = 0; i < choices.size() && !shown.isEmpty(); ++i)
        if (choices[i].startsWith(shown)) {
            selected = i;
            break;
        }
    combo_->setCurrentIndex(selected);
    check_->setChecked(entry->IsVisible());
}

// Writes the controls straight into the entry, without asking CanChangeVerb or moving the entry. A
// refused verb must therefore be taken off the combo before the row is stored.
void CSortRowEditor::SaveRow(POSITION pos)
{
    CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
    if (entry == nullptr)
        return;
    // Code 0 stands for a word that is not a verb, an empty combo included; the entry then keeps
    // the code it has.
    const std::int16_t code = VerbCodeFromWord(combo_->currentText().left(19));
    if (code != 0)
        entry->SetVerbCode(code);
    entry->SetVisible(check_->isChecked());
}

void CSortRowEditor::PaintRow(POSITION pos, QPainter& painter, const QRect& item) const
{
    const CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
    if (entry == nullptr)
        return;
    painter.save();
    painter.fillRect(item, Qt::white);
    painter.setPen(Qt::black);
    // Control geometry is relative to the editor, so adding the row's top left corner gives the
    // cell: in a row at y 40, a control at x 24, y 0 is painted at x 24, y 40.
    const auto cell = [&](const QWidget* control) { return control->geometry().translated(item.topLeft()); };
    const QString texts[] = {groupText(pos), entry->GetFieldName(), VerbDisplayWord(entry->GetVerbCode())};
    const QWidget* controls[] = {group_, field_, combo_};
    for (int i = 0; i < 3; ++i) {
        const QRect r = cell(controls[i]);
        // drawRect with a one pixel pen covers one pixel more than the rectangle's width and
        // height, so the right and bottom are drawn in by one to stay inside the cell.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts[i]);
    }
    const QRect box = cell(frame_);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 13, 13);
    option.rect.moveCenter(box.center());
    option.state = QStyle::State_Enabled | (entry->IsVisible() ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    painter.restore();
}

// The arrows and Delete that reach the editor go to its list, so the selection can be moved while
// the editor has the focus. The list in turn passes Delete on to the window, where OnDelete runs.
void CSortRowEditor::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Delete:
            QApplication::sendEvent(owner_, event);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

CSortListBox::CSortListBox(CSortGroupWnd* window, int id) : QListWidget(window), window_(window)
{
    setObjectName(QString::number(id));
    setItemDelegate(new RowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    // The editor has to exist before the item height is read, since a row is as tall as the editor
    // that covers it.
    editor_ = new CSortRowEditor(window, this);
    itemHeight_ = editor_->height();
    connect(this, &QListWidget::itemSelectionChanged, window, [this] { window_->OnSelectionChanged(this); });
    // Scrolling moves the rows under the viewport, so the editor is placed again over the selected
    // one.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceEditor(); });
}

// Appends a row that refers to the node itself, not to a copy. After a change that takes out or
// replaces nodes, the rows have to be rebuilt before their positions are used again.
void CSortListBox::AddItem(POSITION pos)
{
    auto* item = new QListWidgetItem(this);
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(pos)));
    item->setSizeHint(QSize(viewport()->width(), itemHeight_));
}

POSITION CSortListBox::PositionAt(int row) const
{
    return positionOf(item(row));
}

// Compares addresses without following them, so it can also be asked about a position that has
// left the list; the answer is then -1.
int CSortListBox::RowOf(POSITION pos) const
{
    for (int row = 0; row < count(); ++row)
        if (PositionAt(row) == pos)
            return row;
    return -1;
}

POSITION CSortListBox::SelectedPosition() const
{
    const auto selected = selectedItems();
    return selected.isEmpty() ? nullptr : positionOf(selected.first());
}

// Keeps the editor on the selected row, with current_ naming the row it holds. Without a selection
// the editor hides and nothing is saved.
void CSortListBox::PlaceEditor()
{
    const POSITION pos = SelectedPosition();
    if (pos == nullptr) {
        editor_->hide();
        current_ = nullptr;
        return;
    }
    // The row being left is stored before the next one is loaded. It must still have a row here,
    // because its node may have been removed in the meantime, and SaveRow would follow the
    // pointer.
    if (current_ != nullptr && current_ != pos && RowOf(current_) >= 0)
        editor_->SaveRow(current_);
    // For an unchanged selection this simply reloads the entry, which is how a repaint request
    // brings new values into the live row.
    current_ = pos;
    editor_->LoadRow(pos);
    editor_->move(visualItemRect(item(RowOf(pos))).topLeft());
    editor_->show();
}

// Tab and Delete are handled by the window, not by the list view; other keys, the arrows among
// them, keep their usual list behaviour.
void CSortListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Delete) {
        QApplication::sendEvent(window_, event);
        return;
    }
    QListWidget::keyPressEvent(event);
}

// The window starts without a peer and its lists start empty; rows appear once Attach finds a
// store. The heights set here are starting values that Layout later adjusts by differences.
CSortGroupWnd::CSortGroupWnd() : ui::CModelessHelpDialog(0), CSortGroupList(nullptr)
{
    setWindowTitle(QStringLiteral("Sort/Group Field List"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    resize(dlu(0, 0, 127, 89).size());
    upperLabel_ = new QLabel(QStringLiteral("A&ggregates"), this);
    upperLabel_->setObjectName(QString::number(sgw::kUpperLabel));
    upperLabel_->setAlignment(Qt::AlignCenter);
    upperLabel_->setGeometry(dlu(0, 2, 124, 10));
    columnsLabel_ = new QLabel(QStringLiteral("Group   Type        Field      Visible"), this);
    columnsLabel_->setObjectName(QString::number(sgw::kColumnsLabel));
    columnsLabel_->setGeometry(dlu(2, 11, 123, 9));
    upper_ = new CSortListBox(this, sgw::kUpperList);
    upper_->setGeometry(dlu(2, 22, 122, 12));
    lowerLabel_ = new QLabel(QStringLiteral("D&etail"), this);
    lowerLabel_->setObjectName(QString::number(sgw::kLowerLabel));
    lowerLabel_->setAlignment(Qt::AlignCenter);
    lowerLabel_->setGeometry(dlu(2, 39, 123, 8));
    lower_ = new CSortListBox(this, sgw::kLowerList);
    lower_->setGeometry(dlu(2, 53, 122, 12));
    upperLabel_->setBuddy(upper_);
    lowerLabel_->setBuddy(lower_);
    const auto makeButton = [this](int id, const char* text, QRect place) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::number(id));
        b->setGeometry(place);
        // Qt makes push buttons inside a QDialog auto-default unless told otherwise, and Enter
        // could then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    up_ = makeButton(sgw::kUp, "&Up", dlu(2, 73, 23, 12));
    down_ = makeButton(sgw::kDown, "&Down", dlu(27, 73, 23, 12));
    to_ = makeButton(sgw::kTo, "&To Detail", dlu(55, 73, 40, 12));
    delete_ = makeButton(sgw::kDelete, "De&lete", dlu(98, 73, 27, 12));
    connect(up_, &QPushButton::clicked, this, [this] { OnUp(); });
    connect(down_, &QPushButton::clicked, this, [this] { OnDown(); });
    connect(to_, &QPushButton::clicked, this, [this] { OnTo(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    // Qt sends HoverEnter and HoverMove just to widgets with this attribute; event() needs them to
    // renew the cursor while the mouse moves inside the window.
    setAttribute(Qt::WA_Hover);
    // Both calls touch the labels, lists and buttons, so they come after the last control is made.
    fitTitle();
    UpdateButtons();
}

void CSortGroupWnd::fitTitle()
{
    // The title bar's font is the desktop's, often bold; its buttons and the window icon take
    // about four squares of the bar's height.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int bar = metrics.height() + 12;
    // With a font 18 pixels high, bar is 30. A title of 160 pixels and an average character of 7
    // then want 160 + 120 + 28 = 308; from a width of 191 that gives an extra of 117. The lists
    // grow by 117 and the buttons move right by 58.
    const int wanted = metrics.horizontalAdvance(windowTitle()) + 4 * bar + 4 * metrics.averageCharWidth();
    const int extra = wanted - width();
    if (extra <= 0)
        return;
    resize(wanted, height());
    for (QWidget* w : std::initializer_list<QWidget*>{upperLabel_, columnsLabel_, lowerLabel_, upper_, lower_})
        w->resize(w->width() + extra, w->height());
    // The buttons stay together, in the middle under the lists.
    for (QPushButton* b : {up_, down_, to_, delete_})
        b->move(b->x() + extra / 2, b->y());
}

void CSortGroupWnd::showEvent(QShowEvent* event)
{
    ui::CModelessHelpDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored, and must not move the window.
    if (placed_ || event->spontaneous())
        return;
    // Set before the checks below, so a first show without a usable owner also counts, and later
    // shows leave the position alone.
    placed_ = true;
    // The first time it shows, the window stands at the bottom right of the workbench, clear of
    // the canvas's left edge where the columns begin, and grows upwards from there as rows come;
    // after that it stays where the user puts it.
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (owner == nullptr || owner->geometry().isEmpty())
        return;
    const QScreen* screen = owner->screen();
    const QRect area = owner->geometry();
    const int margin = fontMetrics().height() * 2;
    QPoint at(area.right() - frameGeometry().width() - margin, area.bottom() - frameGeometry().height() - margin);
    if (screen != nullptr) {
        const QRect avail = screen->availableGeometry();
        // std::clamp needs a lower bound no greater than the upper one. If the window is wider
        // than the screen, say 900 on a screen from 0 to 799, the upper bound would be -101; max
        // lifts it to 0 and the left edge stays visible. The next line does the same for the
        // height.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - frameGeometry().width())));
        at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - frameGeometry().height())));
    }
    move(at);
}

CSortGroupWnd::~CSortGroupWnd()
{
    // The peer keeps its store; it only stops talking to a window that is gone.
    if (peer_ != nullptr)
        peer_->ForgetPeer(this);
}

bool CSortGroupWnd::Create(QWidget* parent)
{
    const bool made = ui::CModelessHelpDialog::Create(sgw::kTemplate, parent);
    // Creating the window must not show it; it stays hidden until something else shows it.
    hide();
    return made;
}

QPushButton* CSortGroupWnd::button(int id) const
{
    switch (id) {
        case sgw::kUp:
            return up_;
        case sgw::kDown:
            return down_;
        case sgw::kTo:
            return to_;
        case sgw::kDelete:
            return delete_;
        default:
            return nullptr;
    }
}

// Gives null for the divider as well as for the null position, as neither has a row.
CSortListBox* CSortGroupWnd::listOf(POSITION pos) const
{
    if (pos == nullptr || isDivider(pos))
        return nullptr;
    return IsUpper(pos) ? upper_ : lower_;
}

// Carries out the update noted in the store and resets it to 0, so callers set pendingUpdate just
// before calling. The select argument matters for a rebuild alone; a repaint keeps the selection
// as it is.
void CSortGroupWnd::Refill(POSITION select)
{
    if (!store_)
        return;
    if (store_->pendingUpdate == 1) {
        upper_->viewport()->update();
        lower_->viewport()->update();
        upper_->PlaceEditor();
        lower_->PlaceEditor();
    } else if (store_->pendingUpdate == 2) {
        // While filling_ is set, OnSelectionChanged returns at once. Otherwise clear() and
        // setCurrentRow would report passing selections to the peer and overwrite the store's
        // current position.
        filling_ = true;
        upper_->setUpdatesEnabled(false);
        lower_->setUpdatesEnabled(false);
        upper_->ForgetCurrent();
        lower_->ForgetCurrent();
        upper_->clear();
        lower_->clear();
        CSortListBox* list = upper_;
        for (POSITION pos = store_->entries.GetHeadPosition(); pos != nullptr; pos = CSortEntryList::Next(pos)) {
            // The divider gets no row of its own; it switches the target, so nodes before it fill
            // the upper list and nodes after it the lower one.
            if (isDivider(pos)) {
                list = lower_;
                continue;
            }
            list->AddItem(pos);
            if (pos == select)
                list->setCurrentRow(list->count() - 1);
        }
        filling_ = false;
        // With redrawing off, the lists stay frozen and unsized here; SetRedraw(true) makes up for
        // both.
        if (redraw_) {
            upper_->setUpdatesEnabled(true);
            lower_->setUpdatesEnabled(true);
            Layout();
        }
        upper_->PlaceEditor();
        lower_->PlaceEditor();
    }
    store_->pendingUpdate = 0;
}

// The upper selection is looked at first, the lower one if there is none. Row indexes are -1
// without a selection, which leaves the buttons disabled.
void CSortGroupWnd::UpdateButtons()
{
    const int nu = upper_->count();
    const int nl = lower_->count();
    const int su = upper_->SelectedPosition() != nullptr ? upper_->RowOf(upper_->SelectedPosition()) : -1;
    const int sl = lower_->SelectedPosition() != nullptr ? lower_->RowOf(lower_->SelectedPosition()) : -1;
    // An ACROSS field in the first lower row is what marks the lower section as a matrix.
    const auto lowerStartsAcross = [this] {
        return lower_->count() > 0 && verb::isAcross(CSortEntryList::GetAt(lower_->PositionAt(0))->GetVerbCode());
    };
    if (nu > 0 && su >= 0) {
        to_->setEnabled(true);
        delete_->setEnabled(true);
        const int code = CSortEntryList::GetAt(upper_->PositionAt(su))->GetVerbCode();
        // This text is also state: IsToAggr reads it back, so a change to the "&To Aggr" wording
        // has to be made there too.
        to_->setText(lowerStartsAcross() || verb::isSort(code) ? QStringLiteral("&To Matrix")
                                                               : QStringLiteral("&To Detail"));
        up_->setEnabled(su != 0);
        down_->setEnabled(su != nu - 1);
    } else if (nl > 0 && sl >= 0) {
        to_->setEnabled(true);
        delete_->setEnabled(true);
        to_->setText(QStringLiteral("&To Aggr"));
        // Within the lower list the row index is not enough, and the list rules in CanMoveUp and
        // CanMoveDown decide as well. In the upper list the first and last row are the sole
        // limits.
        up_->setEnabled(sl != 0 && CanMoveUp(lower_->PositionAt(sl)));
        down_->setEnabled(sl != nl - 1 && CanMoveDown(lower_->PositionAt(sl)));
    } else {
        up_->setEnabled(false);
        down_->setEnabled(false);
        to_->setEnabled(false);
        delete_->setEnabled(false);
    }
    lowerLabel_->setText(lowerStartsAcross() ? QStringLiteral("Matr&ix") : QStringLiteral("Deta&il"));
}

// Sizes the lists to their rows, then shifts what lies below by the difference. Since it works
// from current heights, running it again without new rows changes nothing.
void CSortGroupWnd::Layout()
{
    if (isMinimized())
        return;
    const int h = upper_->itemHeight();
    // Each list may use five rows plus what the other leaves free of its five. With rows of 20
    // pixels, 2 upper and 7 lower rows, 60 pixels are spare above, so the heights are 40 + 3 and
    // 140 + 3. With 8 and 9 rows nothing is spare; both get 103 and scroll. An empty list still
    // takes one row.
    const int rows = 5 * h;
    const int cu = std::max(upper_->count() * h, h);
    const int cl = std::max(lower_->count() * h, h);
    const int pu = std::max(0, rows - cu);
    const int pl = std::max(0, rows - cl);
    const int newUpper = std::min(cu, rows + pl) + 3;
    const int newLower = std::min(cl, rows + pu) + 3;
    // d gathers the shift on the way down: the upper list's growth moves the lower list and its
    // label, and both growths together move the buttons and the window's top edge.
    int d = newUpper - upper_->height();
    upper_->resize(upper_->width(), newUpper);
    lowerLabel_->move(lowerLabel_->x(), lowerLabel_->y() + d);
    const int lowerChange = newLower - lower_->height();
    lower_->setGeometry(lower_->x(), lower_->y() + d, lower_->width(), newLower);
    d += lowerChange;
    for (QPushButton* b : {up_, down_, to_, delete_})
        b->move(b->x(), b->y() + d);
    // The window keeps its bottom edge.
    const QRect frame = geometry();
    setGeometry(frame.x(), frame.y() - d, frame.width(), frame.height() + d);
    upper_->viewport()->update();
    lower_->viewport()->update();
}

// A plain flag, not a counter: a second false changes nothing, and one true turns drawing on again
// and catches up on the layout.
void CSortGroupWnd::SetRedraw(bool redraw)
{
    if (redraw == redraw_)
        return;
    redraw_ = redraw;
    upper_->setUpdatesEnabled(redraw);
    lower_->setUpdatesEnabled(redraw);
    if (redraw)
        Layout();
}

bool CSortGroupWnd::IsToAggr() const
{
    // The comparison includes the mnemonic's ampersand, because text() returns it.
    return to_->text() == QLatin1String("&To Aggr");
}

void CSortGroupWnd::NotifyListChanged()
{
    if (peer_ != nullptr)
        peer_->OnListChanged();
}

// Appends to names, without clearing it, the fields of the aggregates and prints that follow the
// first FOR entry. Other entries in that stretch, such as the divider or ACROSS fields, are passed
// over.
void CSortGroupWnd::ForVerbFieldNames(QStringList& names) const
{
    if (!store_)
        return;
    POSITION pos = store_->entries.GetHeadPosition();
    while (pos != nullptr && CSortEntryList::GetAt(pos)->GetVerbCode() != verb::kFor)
        pos = CSortEntryList::Next(pos);
    for (pos = CSortEntryList::Next(pos); pos != nullptr; pos = CSortEntryList::Next(pos)) {
        const CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
        if (verb::isAggregate(entry->GetVerbCode()) || verb::isPrint(entry->GetVerbCode()))
            names << entry->GetFieldName();
    }
}

// Shows a selection made elsewhere. The peer is not told from here, and filling_ silences the
// lists' signals, so a selection that OnSelectionChanged sends to the peer cannot run in circles
// through this method.
void CSortGroupWnd::SetCurrent(POSITION pos)
{
    CSortGroupList::SetCurrent(pos);
    filling_ = true;
    CSortListBox* list = listOf(pos);
    upper_->clearSelection();
    lower_->clearSelection();
    // A position without a row, such as null or the divider, leaves both lists unselected and
    // their editors hidden.
    if (list != nullptr && list->RowOf(pos) >= 0)
        list->item(list->RowOf(pos))->setSelected(true);
    filling_ = false;
    upper_->PlaceEditor();
    lower_->PlaceEditor();
    UpdateButtons();
}

// Binds the window to a peer's store, or empties and hides it when there is no peer or no store.
std::shared_ptr<CSortGroupStore> CSortGroupWnd::Attach(CSortGroupList* peer)
{
    if (store_) {
        // Scroll positions and selection are noted in the old store before the base call, as
        // store_ is looked at afresh after it. Attaching to that store again can then bring the
        // same view back.
        store_->topUpper = static_cast<std::int16_t>(upper_->verticalScrollBar()->value());
        store_->topLower = static_cast<std::int16_t>(lower_->verticalScrollBar()->value());
        POSITION current = upper_->SelectedPosition();
        if (current == nullptr)
            current = lower_->SelectedPosition();
        store_->current = current;
    }
    CSortGroupList::Attach(peer);
    if (peer != nullptr && store_) {
        store_->pendingUpdate = 2;
        Refill(store_->current);
        // The scroll bars are set after Refill, because their range depends on the rows. A value
        // of -1 means that none has been noted yet.
        if (store_->topUpper >= 0)
            upper_->verticalScrollBar()->setValue(store_->topUpper);
        if (store_->topLower >= 0)
            lower_->verticalScrollBar()->setValue(store_->topLower);
    } else {
        filling_ = true;
        upper_->ForgetCurrent();
        lower_->ForgetCurrent();
        upper_->clear();
        lower_->clear();
        filling_ = false;
        upper_->PlaceEditor();
        lower_->PlaceEditor();
        hide();
    }
    UpdateButtons();
    return store_;
}

POSITION CSortGroupWnd::AddEntry(CSortGroupEntry* entry)
{
    const POSITION placed = CSortGroupList::AddEntry(entry);
    // A refused entry stays the caller's, and neither the store's flags nor the rows are touched.
    if (placed == nullptr)
        return nullptr;
    store_->pendingUpdate = 2;
    Refill(store_->current);
    Layout();
    UpdateButtons();
    return placed;
}

POSITION CSortGroupWnd::InsertEntryAfter(POSITION pos, CSortGroupEntry* entry)
{
    const POSITION placed = CSortGroupList::InsertEntryAfter(pos, entry);
    if (placed == nullptr)
        return nullptr;
    store_->pendingUpdate = 2;
    Refill(store_->current);
    Layout();
    UpdateButtons();
    return placed;
}

void CSortGroupWnd::RemoveEntry(POSITION pos)
{
    if (!store_ || pos == nullptr)
        return;
    // Remembered before PrepareRemove, so that the later test sees a change of the current
    // position made by either step. Just the addresses are compared, so it does not matter that
    // the old node may be gone.
    const POSITION before = store_->current;
    PrepareRemove(pos);
    upper_->ForgetCurrent();
    lower_->ForgetCurrent();
    CSortGroupList::RemoveEntry(pos);
    store_->pendingUpdate = 2;
    Refill(store_->current);
    if (store_->current != before && peer_ != nullptr)
        peer_->SetCurrent(store_->current);
    Layout();
    UpdateButtons();
}

void CSortGroupWnd::ChangeVerb(POSITION& pos, std::int16_t code)
{
    CSortGroupList::ChangeVerb(pos, code);
    if (!store_)
        return;
    // This is read before Refill, which resets the flag to 0.
    if (store_->pendingUpdate == 2 && peer_ != nullptr)
        peer_->OnListChanged();
    // A repaint is raised to a rebuild because Refill selects pos in a rebuild alone; the base
    // call takes pos by reference and may have changed it.
    if (store_->pendingUpdate == 1)
        store_->pendingUpdate = 2;
    Refill(pos);
    UpdateButtons();
}

void CSortGroupWnd::SetFieldName(POSITION pos, const QString& name)
{
    CSortGroupList::SetFieldName(pos, name);
    if (store_) {
        store_->pendingUpdate = 1;
        Refill(store_->current);
    }
}

void CSortGroupWnd::SetVisible(POSITION pos, bool visible)
{
    CSortGroupList::SetVisible(pos, visible);
    if (store_) {
        store_->pendingUpdate = 1;
        Refill(store_->current);
    }
}

void CSortGroupWnd::Renumber()
{
    if (!store_)
        return;
    // Renumbering can alter the group shown in many rows, so both lists are rebuilt.
    store_->pendingUpdate = 2;
    CSortGroupList::Renumber();
    Refill(store_->current);
    Layout();
    UpdateButtons();
}

// Moves the selected entry across the divider; the list that holds the selection gives the
// direction.
void CSortGroupWnd::OnTo()
{
    POSITION pos = upper_->SelectedPosition();
    const bool fromUpper = pos != nullptr;
    if (!fromUpper)
        pos = lower_->SelectedPosition();
    if (pos == nullptr)
        return;
    upper_->ForgetCurrent();
    lower_->ForgetCurrent();
    const POSITION moved = MoveBetweenSections(pos, fromUpper);
    if (peer_ != nullptr)
        peer_->OnListChanged();
    // The current position and the flag are set after the move and the peer's handler, since those
    // work on the same shared store.
    store_->current = moved;
    store_->pendingUpdate = 2;
    Refill(moved);
    UpdateButtons();
}

// The position to select next is taken from the store after the removal, not from pos, whose node
// is gone by then.
void CSortGroupWnd::OnDelete()
{
    POSITION pos = upper_->SelectedPosition();
    if (pos == nullptr)
        pos = lower_->SelectedPosition();
    if (pos == nullptr || !store_)
        return;
    store_->current = pos;
    PrepareRemove(pos);
    upper_->ForgetCurrent();
    lower_->ForgetCurrent();
    // Either the peer or the base class takes the node out, not both: they share one store, so a
    // second call would get a dead position. The qualified call passes by the window's own
    // RemoveEntry, which would run PrepareRemove again.
    if (peer_ != nullptr)
        peer_->RemoveEntry(pos);
    else
        CSortGroupList::RemoveEntry(pos);
    store_->pendingUpdate = 2;
    Refill(store_->current);
    if (peer_ != nullptr)
        peer_->SetCurrent(store_->current);
    UpdateButtons();
}

void CSortGroupWnd::OnUp()
{
    // The lower list is tried first, and a selection in row 0 does not count. An entry therefore
    // leaves its section through OnTo, not through this button.
    CSortListBox* list = lower_->SelectedPosition() != nullptr && lower_->RowOf(lower_->SelectedPosition()) > 0 ? lower_
                         : upper_->SelectedPosition() != nullptr && upper_->RowOf(upper_->SelectedPosition()) > 0
                             ? upper_
                             : nullptr;
    if (list == nullptr)
        return;
    list->ForgetCurrent();
    const POSITION moved = MoveUp(list->SelectedPosition());
    store_->current = moved;
    // The canvas follows the new order, so that its columns and request stay as the list shows.
    if (peer_ != nullptr)
        peer_->OnListChanged();
    store_->pendingUpdate = 2;
    Refill(moved);
    UpdateButtons();
}

void CSortGroupWnd::OnDown()
{
    // True for a selection that has a row below it: of three rows, 0 and 1 qualify and 2 does not.
    const auto belowLast = [](CSortListBox* l) {
        const POSITION pos = l->SelectedPosition();
        return pos != nullptr && l->RowOf(pos) < l->count() - 1;
    };
    CSortListBox* list = belowLast(lower_) ? lower_ : belowLast(upper_) ? upper_ : nullptr;
    if (list == nullptr)
        return;
    list->ForgetCurrent();
    const POSITION moved = MoveDown(list->SelectedPosition());
    store_->current = moved;
    if (peer_ != nullptr)
        peer_->OnListChanged();
    store_->pendingUpdate = 2;
    Refill(moved);
    UpdateButtons();
}

// Keeps a single selection across both lists, moves the editor to it and passes it to the peer.
void CSortGroupWnd::OnSelectionChanged(CSortListBox* list)
{
    if (filling_)
        return;
    const POSITION pos = list->SelectedPosition();
    if (pos != nullptr) {
        // Clearing the other list would signal here again with an empty selection and send the
        // peer a null position, so the flag covers that step.
        filling_ = true;
        (list == upper_ ? lower_ : upper_)->clearSelection();
        filling_ = false;
        (list == upper_ ? lower_ : upper_)->PlaceEditor();
    }
    list->PlaceEditor();
    UpdateButtons();
    // An emptied selection leaves the store's current position as it was, although the peer is
    // still given null.
    if (store_ && pos != nullptr)
        store_->current = pos;
    if (peer_ != nullptr)
        peer_->SetCurrent(pos);
}

void CSortGroupWnd::OnVisibleChanged(CSortListBox* owner)
{
    const POSITION pos = owner->SelectedPosition();
    if (pos == nullptr)
        return;
    const bool visible = owner->editor()->visibleCheck()->isChecked();
    if (peer_ != nullptr)
        peer_->SetVisible(pos, visible);
    else
        CSortGroupList::SetVisible(pos, visible);
    // The window's override follows in both cases, since it is what asks for the repaint and
    // reloads the row.
    SetVisible(pos, visible);
}

void CSortGroupWnd::OnVerbChanged(CSortListBox* owner)
{
    POSITION pos = owner->SelectedPosition();
    if (pos == nullptr || !store_)
        return;
    const std::int16_t code = VerbCodeFromWord(owner->editor()->verbCombo()->currentText());
    // The peer, when there is one, both judges and makes the change, so its rules decide which
    // verbs are accepted.
    CSortGroupList* changer = peer_ != nullptr ? peer_ : this;
    if (!changer->CanChangeVerb(pos, code)) {
        // The row shows the entry's code again, so that storing the row keeps it.
        owner->editor()->LoadRow(pos);
        return;
    }
    upper_->ForgetCurrent();
    lower_->ForgetCurrent();
    // Set to 1 as a starting value, so that a 2 found afterwards comes from the change itself and
    // means the peer must rebuild as well.
    store_->pendingUpdate = 1;
    if (peer_ != nullptr)
        peer_->ChangeVerb(pos, code);
    else
        CSortGroupList::ChangeVerb(pos, code);
    if (store_->pendingUpdate == 2 && peer_ != nullptr)
        peer_->OnListChanged();
    store_->current = pos;
    store_->pendingUpdate = 2;
    Refill(pos);
    UpdateButtons();
}

bool CSortGroupWnd::event(QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::HoverMove || event->type() == QEvent::HoverEnter) {
        engineif::CZOLVA engine;
        // The busy cursor needs the busy flag set and the run tool flag other than 1. It is worked
        // out anew at each such event, so a change of the flags shows at the next mouse movement.
        setCursor(engine.GETBUSYFLAG() != 0 && engine.GETRUNTOOLFLAG() != 1 ? Qt::BusyCursor : Qt::ArrowCursor);
    }
    return ui::CModelessHelpDialog::event(event);
}

void CSortGroupWnd::keyPressEvent(QKeyEvent* event)
{
    // The beep sounds for each key press that gets this far, Delete included.
    QApplication::beep();
    // Holding Delete down removes one row, not a run of them; the repeats go to the base class.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        OnDelete();
        return;
    }
    ui::CModelessHelpDialog::keyPressEvent(event);
}

void CSortGroupWnd::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window.
    hide();
    event->ignore();
}

void CSortGroupWnd::changeEvent(QEvent* event)
{
    ui::CModelessHelpDialog::changeEvent(event);
    // Layout does nothing while the window is minimized, so rows that came or went in that time
    // are fitted in when it is restored.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        Layout();
}

}  // namespace zolva::request
