// The painter's Fields pane and the busy cursor of its shared panes.
#include "painter/field_pane.h"

#include "platform/engineif/czolva.h"
#include "shell/field_list.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zolva::painter {
namespace {

// Holds the one probe that PainterEngineBusy reads and SetPainterBusyProbe replaces. It is
// returned by reference so that an assignment reaches the stored function itself. It starts empty,
// which means the engine is asked.
std::function<bool()>& busyProbe()
{
    static std::function<bool()> probe;
    return probe;
}

// Follows the engine's busy state whenever the mouse is over a watched widget.
class CBusyCursor : public QObject {
public:
    using QObject::QObject;

protected:
    // The cursor is set only when the mouse enters or moves, so a busy state that changes under a
    // resting pointer shows at the next movement. The event is passed on, never swallowed, and the
    // widget still handles it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Enter || type == QEvent::MouseMove || type == QEvent::HoverMove) {
            if (auto* widget = qobject_cast<QWidget*>(watched))
                widget->setCursor(PainterEngineBusy() ? Qt::BusyCursor : Qt::ArrowCursor);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

bool PainterEngineBusy()
{
    if (busyProbe())
        return busyProbe()();
    engineif::CZOLVA engine;
    return engine.GETBUSYFLAG() != 0 && engine.GETRUNTOOLFLAG() != 1;
}

void SetPainterBusyProbe(std::function<bool()> probe)
{
    busyProbe() = std::move(probe);
}

// One filter serves the widget and all its descendants and is owned by the widget, so it goes when
// the widget does. Only children that exist at the call are watched. Mouse tracking is needed
// because Qt otherwise sends move events only while a button is held.
void InstallBusyCursor(QWidget* widget)
{
    auto* filter = new CBusyCursor(widget);
    widget->installEventFilter(filter);
    widget->setMouseTracking(true);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->installEventFilter(filter);
        child->setMouseTracking(true);
    }
}

CPainterListPane::CPainterListPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FieldsPane"));
    setWindowTitle(QStringLiteral("Fields"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("FieldList"));
    layout->addWidget(list_);
    box_ = std::make_unique<shell::CFieldListBox>(list_);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item == nullptr || painter_ == nullptr)
            return;
        // The signal carries no modifiers, so Shift is read from the application while the
        // double-click is being handled.
        const bool shift = (QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
        emit fieldChosen(painter_, box_->FieldAt(list_->row(item)), item->text(), shift);
    });
    // This comes last because it watches only the children already created, here the list and its
    // viewport.
    InstallBusyCursor(this);
}

// Defined here, where CFieldListBox is a complete type, as the unique_ptr needs that to delete it.
CPainterListPane::~CPainterListPane() = default;

// Saves the live position into the shown painter's existing entry and creates none. It does
// nothing once the painter is destroyed, because the QPointer is then null.
void CPainterListPane::KeepPlace()
{
    if (painter_ == nullptr)
        return;
    const auto found = states_.find(painter_);
    if (found == states_.end())
        return;
    // The item just inside the corner of the viewport is the top row. With no item there, the
    // scroll bar's value stands in.
    const QListWidgetItem* top = list_->itemAt(QPoint(2, 2));
    found->second.topIndex = top != nullptr ? list_->row(top) : list_->verticalScrollBar()->value();
    found->second.selectedIndex = list_->currentRow();
}

void CPainterListPane::ShowFields(QObject* painter, shell::CFileFieldList* fields)
{
    // Must run before painter_ changes and the list is refilled, since it reads the old rows.
    // Showing the same painter again therefore keeps its place too.
    KeepPlace();
    auto found = states_.find(painter);
    if (found == states_.end())
        found = states_.emplace(painter, CFieldPaneState{painter, fields, 0, -1}).first;
    found->second.fields = fields;
    painter_ = painter;

    list_->setUpdatesEnabled(false);
    box_->Fill(fields != nullptr ? fields->fields() : nullptr);
    list_->addItem(QString::fromLatin1(kPageNumberField));
    int widest = 0;
    const QFontMetrics metrics(list_->font());
    // Five blanks pad each text, and the widest sets the minimum width up to a cap: 180 pixels
    // gives 180, 520 gives 400.
    for (int row = 0; row < list_->count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(list_->item(row)->text() + QStringLiteral("     ")));
    list_->setMinimumWidth(std::min(widest, 400));
    const int last = list_->count() - 1;
    // The fields may have become fewer since the place was kept: a saved row 9 in a list of 5
    // entries selects row 4. A saved -1 stays -1.
    const int selected = std::min(found->second.selectedIndex, last);
    list_->setCurrentRow(selected);
    if (selected < 0)
        list_->clearSelection();
    // The scroll position is restored after the current row, because making a row current can
    // itself scroll the view.
    const int top = std::min(found->second.topIndex, last);
    if (top >= 0)
        list_->scrollToItem(list_->item(top), QAbstractItemView::PositionAtTop);
    list_->setUpdatesEnabled(true);
    list_->update();
    const shell::CFileInfo* info = fields != nullptr ? fields->GetFileInfo() : nullptr;
    setWindowTitle(info != nullptr ? info->GetName() : QStringLiteral("Fields"));
}

// The pointer serves only as a key and is not dereferenced. With painter_ null, the next KeepPlace
// has nothing to save, so the erased entry does not come back.
void CPainterListPane::ForgetPainter(QObject* painter)
{
    states_.erase(painter);
    if (painter_ == painter) {
        painter_ = nullptr;
        box_->Fill(nullptr);
        list_->clear();
    }
}

// The pointer stays valid until ForgetPainter erases that entry. For the shown painter the rows
// are those of the last KeepPlace, not the live ones.
const CFieldPaneState* CPainterListPane::StateOf(QObject* painter) const
{
    const auto found = states_.find(painter);
    return found == states_.end() ? nullptr : &found->second;
}

shell::CZolField* CPainterListPane::GetSelectedField() const
{
    // Both tests are needed, as Qt can keep a current row while nothing is selected.
    const int row = list_->currentRow();
    return row >= 0 && !list_->selectedItems().isEmpty() ? box_->FieldAt(row) : nullptr;
}

// An empty text with a null field means no selection; the page-number row gives its text with a
// null field.
shell::CZolField* CPainterListPane::GetSelectedText(QString& text) const
{
    const int row = list_->currentRow();
    text = row >= 0 && !list_->selectedItems().isEmpty() ? list_->item(row)->text() : QString();
    return GetSelectedField();
}

// The pane's minimum width is measured with the list's font in ShowFields, so a new font affects
// it only at the next ShowFields.
void CPainterListPane::SetPaneFont(const QFont& font)
{
    QFont normal = font;
    normal.setWeight(QFont::Normal);
    setFont(normal);
    list_->setFont(normal);
}

}  // namespace zolva::painter
