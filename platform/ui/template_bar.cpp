// Template control bars: the template registry, the control wrappers and the
// bar that builds them from a template and forwards by control id.
#include "platform/ui/template_bar.h"

#include "platform/ui/docking_frame.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>

#include <map>

namespace zolva::ui {

namespace {

// Built on first use, so a module may register templates from its own static initialisers whatever
// order they run in. A map keeps its entries in place as others are added, and findBarTemplate
// relies on that when it hands out pointers into it.
std::map<int, BarTemplate>& templates()
{
    static std::map<int, BarTemplate> table;
    return table;
}

// GetWindowText into the bars' buffer of 100 characters, with the count the
// control passes: 99 leaves 98 characters, 100 leaves 99.
QString boundedText(const QString& text, int count)
{
    // One place of count goes to the null that would end a C string. The QString result carries no
    // such null, and a shorter text comes back whole.
    return text.left(count - 1);
}

QRect screenRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The parent must be set first: geometry is relative to it, and setParent hides the widget, so
// each Create sets the visibility after this call. The object name is the id in decimal, by which
// a control can be found among the bar's children.
void placeControl(QWidget* control, const QRect& rect, QWidget* parent, int id)
{
    control->setParent(parent);
    control->setGeometry(rect);
    control->setObjectName(QString::number(id));
}

bool visibleStyle(std::uint32_t style)
{
    return (style & WS_VISIBLE) != 0;
}

}  // namespace

void registerBarTemplate(int templateId, BarTemplate barTemplate)
{
    // A second registration of an id assigns into the same entry, so a pointer got earlier from
    // findBarTemplate then sees the new contents.
    templates()[templateId] = std::move(barTemplate);
}

const BarTemplate* findBarTemplate(int templateId)
{
    const auto found = templates().find(templateId);
    // Null means the id was never registered. The pointer stays the registry's, so callers must
    // not delete it.
    return found == templates().end() ? nullptr : &found->second;
}

QSize dialogBaseUnits()
{
    const QFontMetrics metrics(QApplication::font());
    // The floor of 1 keeps a zero from the font metrics from turning every converted coordinate
    // into 0.
    return QSize(std::max(1, metrics.averageCharWidth()), std::max(1, metrics.height()));
}

QRect dialogUnitsToPixels(int x, int y, int cx, int cy, QSize baseUnits)
{
    const int bx = baseUnits.width();
    const int by = baseUnits.height();
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height:
    // with base units 8 x 16, x 10 gives 20 pixels and cy 14 gives 28. Multiplying before dividing
    // keeps the precision: x 5 at width 7 gives 35 / 4 = 8, whereas dividing first would give 5.
    // Position and size are rounded down separately, so two items that touch in the template may
    // end up a pixel apart.
    const int left = x * bx / 4;
    const int top = y * by / 8;
    return QRect(left, top, cx * bx / 4, cy * by / 8);
}

// --- CBarItemHandler ---------------------------------------------------------------

CBarItemHandler::~CBarItemHandler() = default;
// The event methods do nothing here, so a handler overrides just those it needs.
void CBarItemHandler::OnClick(int) {}
void CBarItemHandler::OnTextChange(int, const QString&) {}
void CBarItemHandler::OnSelChange(int, int) {}
QString CBarItemHandler::GetInitialText(int, const QString& templateText)
{
    return templateText;
}
std::uint32_t CBarItemHandler::GetStyle(int)
{
    // No extra style: effectiveStyle still adds WS_CHILD and WS_VISIBLE, so a control whose
    // template style is 0 comes up visible.
    return 0;
}
const QStringList* CBarItemHandler::GetList(int)
{
    // Null means no list, and the combo box then starts empty.
    return nullptr;
}
std::int16_t CBarItemHandler::GetType(int)
{
    return kBarStatic;
}

// --- CBarControl -------------------------------------------------------------------

CBarControl::CBarControl(CBarItemHandler* handler, std::int16_t typeCode, int id)
    : handler_(handler),
      typeCode_(typeCode),
      id_(id)
{
}

CBarControl::~CBarControl() = default;

// Reached when an operation is called on a control type that does not override it, such as SetList
// on a button. It reports the id and the operation in a message box and then returns, so the
// caller goes on with a neutral answer.
void CBarControl::notDerived(const char* operation) const
{
    const QString text =
        QStringLiteral("Called #%1 with nonderived function %2").arg(id_).arg(QLatin1String(operation));
    messageBox(text.left(100), MB_ICONHAND, QStringLiteral("Toolbar Error"));
}

std::uint32_t CBarControl::effectiveStyle(std::uint32_t style) const
{
    // A nonzero template style is taken as it stands: without WS_VISIBLE in it, the control is
    // created hidden. Only a style of 0 asks the handler, and that answer always gains the child
    // and visible bits.
    if (style != 0)
        return style;
    return (handler_ != nullptr ? handler_->GetStyle(id_) : 0) | WS_CHILD | WS_VISIBLE;
}

void CBarControl::SetText(const QString&)
{
    notDerived("SetText");
}
void CBarControl::SetBitmap(const QString&)
{
    notDerived("SetBitmap");
}
void CBarControl::SetList(const QStringList&)
{
    notDerived("SetList");
}
void CBarControl::AddListString(const QString&)
{
    notDerived("AddListString");
}
void CBarControl::InsertListString(int, const QString&)
{
    notDerived("InsertListString");
}
// The box names the single-string operation here too.
void CBarControl::AddList(const QStringList&)
{
    notDerived("AddListString");
}
void CBarControl::DeleteListString(int)
{
    notDerived("DeleteListString");
}
QString CBarControl::GetText()
{
    notDerived("GetText");
    return {};
}
int CBarControl::GetCurSel()
{
    notDerived("GetCurSel");
    // The same answer as a combo box with nothing selected, so callers need one test for both.
    return -1;
}
int CBarControl::GetSel(int)
{
    notDerived("GetSel");
    return 0;
}
QString CBarControl::GetListText(int)
{
    notDerived("GetListText");
    return {};
}

// --- CBarButton --------------------------------------------------------------------

CBarButton::CBarButton(CBarItemHandler* handler, int id) : CBarControl(handler, kBarButton, id) {}

bool CBarButton::Create(const QString& text, const QRect& rect, QWidget* parent, std::uint32_t style)
{
    style = effectiveStyle(style);
    // The handler has the last word on the caption; its base version returns the template's text
    // unchanged.
    setText(handler_ != nullptr ? handler_->GetInitialText(GetId(), text) : text);
    // The low four bits hold the button's kind as one number, not as separate flags, so they are
    // compared as a whole.
    setDefault((style & 0x0Fu) == BS_DEFPUSHBUTTON);
    placeControl(this, rect, parent, GetId());
    // Has to follow placeControl, whose change of parent hides the widget.
    setVisible(visibleStyle(style));
    return true;
}
void CBarButton::SetText(const QString& text)
{
    setText(text);
}
QString CBarButton::GetText()
{
    return boundedText(text(), 99);
}
void CBarButton::Disable()
{
    setEnabled(false);
}
void CBarButton::Enable()
{
    setEnabled(true);
}
void CBarButton::Show()
{
    show();
}
void CBarButton::Hide()
{
    hide();
}
QRect CBarButton::GetWindowRect() const
{
    return screenRect(this);
}

// --- CBarEdit ----------------------------------------------------------------------

CBarEdit::CBarEdit(CBarItemHandler* handler, int id) : CBarControl(handler, kBarEdit, id) {}

bool CBarEdit::Create(const QString&, const QRect& rect, QWidget* parent, std::uint32_t style)
{
    style = effectiveStyle(style);
    placeControl(this, rect, parent, GetId());
    // The template's own text is not used for an edit: the handler is offered an empty text.
    // Setting text from code emits no textEdited, so this does not come back as OnTextChange.
    setText(handler_ != nullptr ? handler_->GetInitialText(GetId(), QString()) : QString());
    setVisible(visibleStyle(style));
    return true;
}
void CBarEdit::SetText(const QString& text)
{
    setText(text);
}
QString CBarEdit::GetText()
{
    return boundedText(text(), 99);
}
void CBarEdit::Disable()
{
    setEnabled(false);
}
void CBarEdit::Enable()
{
    setEnabled(true);
}
void CBarEdit::Show()
{
    show();
}
void CBarEdit::Hide()
{
    hide();
}
QRect CBarEdit::GetWindowRect() const
{
    return screenRect(this);
}

// --- CBarStatic --------------------------------------------------------------------

CBarStatic::CBarStatic(CBarItemHandler* handler, int id) : CBarControl(handler, kBarStatic, id) {}

bool CBarStatic::Create(const QString& text, const QRect& rect, QWidget* parent, std::uint32_t style)
{
    style = effectiveStyle(style);
    // The low five bits hold the static's kind as one number. For a grey rectangle the handler is
    // not asked for a text.
    if ((style & 0x1Fu) == SS_GRAYRECT) {
        // A grey rectangle under the bar: no text, the frame's shadow colour.
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Mid);
    } else {
        setText(handler_ != nullptr ? handler_->GetInitialText(GetId(), text) : text);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    placeControl(this, rect, parent, GetId());
    setVisible(visibleStyle(style));
    return true;
}
void CBarStatic::SetText(const QString& text)
{
    setText(text);
}
QString CBarStatic::GetText()
{
    return boundedText(text(), 100);
}
void CBarStatic::Show()
{
    show();
}
void CBarStatic::Hide()
{
    hide();
}
QRect CBarStatic::GetWindowRect() const
{
    return screenRect(this);
}

// --- CBarComboBox ------------------------------------------------------------------

CBarComboBox::CBarComboBox(CBarItemHandler* handler, int id) : CBarControl(handler, kBarComboBox, id) {}

bool CBarComboBox::Create(const QString&, const QRect& rect, QWidget* parent, std::uint32_t style)
{
    style = effectiveStyle(style);
    // CBS_DROPDOWN (2) has an edit field; CBS_DROPDOWNLIST (3) and CBS_SIMPLE do not here.
    setEditable((style & 0x03u) == 0x02u);
    placeControl(this, rect, parent, GetId());
    if (const QStringList* list = handler_ != nullptr ? handler_->GetList(GetId()) : nullptr)
        SetList(*list);
    // Filling the list selects nothing, so the combo box comes up without a current item.
    setVisible(visibleStyle(style));
    return true;
}
void CBarComboBox::SetText(const QString& text)
{
    // An editable box takes any text into its field. Otherwise the text must match an item
    // exactly, case included; when none does, findText gives -1 and the selection is cleared.
    // Neither way emits activated, so the handler gets no OnSelChange.
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(findText(text));
}
void CBarComboBox::SetList(const QStringList& list)
{
    clear();
    AddList(list);
}
// Adding items selects nothing (Qt would select the first one added).
void CBarComboBox::AddListString(const QString& text)
{
    // On an empty list the index is -1; Qt moves it to 0 as the first item goes in, and setting it
    // back to -1 undoes that.
    const int selected = currentIndex();
    addItem(text);
    setCurrentIndex(selected);
}
void CBarComboBox::InsertListString(int index, const QString& text)
{
    // A null text stands for no selection. The selection is remembered by text because an insert
    // shifts the indexes behind it: with A and B in the list and B selected, inserting C at 0 puts
    // B at 2, which findText then finds.
    const QString selected = currentIndex() >= 0 ? currentText() : QString();
    // A negative index appends at the end.
    insertItem(index < 0 ? count() : index, text);
    setCurrentIndex(selected.isNull() ? -1 : findText(selected));
}
void CBarComboBox::AddList(const QStringList& list)
{
    // Adding one by one sends each text through AddListString, which keeps the selection as it
    // was.
    for (const QString& text : list)
        AddListString(text);
}
void CBarComboBox::DeleteListString(int index)
{
    // Qt ignores an index outside the list, and it updates the current index when the selected
    // item is the one removed.
    removeItem(index);
}
QString CBarComboBox::GetText()
{
    // For an editable box this is what stands in the field, which need not be an item of the list.
    return boundedText(currentText(), 99);
}
int CBarComboBox::GetCurSel()
{
    return currentIndex();
}
QString CBarComboBox::GetListText(int index)
{
    if (index < 0 || index >= count())
        return {};
    return boundedText(itemText(index), 100);
}
void CBarComboBox::Disable()
{
    setEnabled(false);
}
void CBarComboBox::Enable()
{
    setEnabled(true);
}
void CBarComboBox::Show()
{
    show();
}
void CBarComboBox::Hide()
{
    hide();
}
QRect CBarComboBox::GetWindowRect() const
{
    return screenRect(this);
}

// --- CBarBitmapButton --------------------------------------------------------------

CBarBitmapButton::CBarBitmapButton(CBarItemHandler* handler, int id) : CBarControl(handler, kBarBitmapButton, id) {}

bool CBarBitmapButton::Create(const QString& text, const QRect& rect, QWidget* parent, std::uint32_t style)
{
    parent_ = parent;
    // For this control the text is not a caption but the base name of its pictures.
    bitmapName_ = handler_ != nullptr ? handler_->GetInitialText(GetId(), text) : text;
    // Placing comes before loading because loadBitmaps resizes the button to its picture. The
    // template then decides the position, and its size remains only when there is no picture.
    placeControl(this, rect, parent, GetId());
    loadBitmaps();
    setVisible(visibleStyle(effectiveStyle(style)));
    return true;
}

void CBarBitmapButton::loadBitmaps()
{
    const QString base = QStringLiteral(":/bitmaps/") + bitmapName_;
    // The suffix U, D or F picks the face: the name OPEN is looked up as :/bitmaps/OPENU, OPEND
    // and OPENF. Only the U face is required; without it the button shows the name as text, and
    // the icon of an earlier name is removed.
    const QPixmap up(base + QLatin1Char('U'));
    hasBitmaps_ = !up.isNull();
    if (!hasBitmaps_) {
        setIcon(QIcon());
        setText(bitmapName_);
        return;
    }
    QIcon faces(up);
    const QPixmap down(base + QLatin1Char('D'));
    if (!down.isNull())
        faces.addPixmap(down, QIcon::Active);
    const QPixmap focused(base + QLatin1Char('F'));
    if (!focused.isNull())
        faces.addPixmap(focused, QIcon::Selected);
    // Clears the name that an earlier load without pictures may have left as text.
    setText(QString());
    setIcon(faces);
    // Without this the icon would be drawn at the style's default size, and a larger picture would
    // be scaled down.
    setIconSize(up.size());
    setFlat(true);
    resize(up.size());
}

void CBarBitmapButton::SetBitmap(const QString& name)
{
    bitmapName_ = name;
    // The new picture also sets the button's size, so a change of name can change the space it
    // takes on the bar.
    loadBitmaps();
    update();
}
void CBarBitmapButton::Disable()
{
    setEnabled(false);
}
void CBarBitmapButton::Enable()
{
    setEnabled(true);
}
void CBarBitmapButton::Show()
{
    show();
}
void CBarBitmapButton::Hide()
{
    hide();
}
QRect CBarBitmapButton::GetWindowRect() const
{
    return screenRect(this);
}

// --- CTemplateBar ------------------------------------------------------------------

CTemplateBar::CTemplateBar(CBarItemHandler* handler) : handler_(handler)
{
    setObjectName(QString::number(kWindowId));
    // A plain child widget does not paint a background of its own unless this is set.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

CTemplateBar::~CTemplateBar()
{
    // The controls are Qt children of the bar as well as owned by their slots. Deleting them here
    // takes them off the bar's child list, so that QWidget's destructor finds none to delete a
    // second time.
    for (auto& control : controls_)
        control.reset();
}

// Makes the wrapper and connects its user signal to the bar, with the id copied into the lambda.
// The edit uses textEdited and the combo box activated, which Qt emits for the user's actions and
// not for changes made from code, so a handler may call SetText or SetList without being called
// back.
std::unique_ptr<CBarControl> CTemplateBar::makeControl(std::int16_t typeCode, int id)
{
    switch (typeCode) {
        case kBarButton: {
            auto button = std::make_unique<CBarButton>(handler_, id);
            connect(button.get(), &QPushButton::clicked, this, [this, id] { onClicked(id); });
            return button;
        }
        case kBarBitmapButton: {
            auto button = std::make_unique<CBarBitmapButton>(handler_, id);
            connect(button.get(), &QPushButton::clicked, this, [this, id] { onClicked(id); });
            return button;
        }
        case kBarEdit: {
            auto edit = std::make_unique<CBarEdit>(handler_, id);
            connect(edit.get(), &QLineEdit::textEdited, this,
                    [this, id](const QString& text) { onTextChange(id, text); });
            return edit;
        }
        case kBarComboBox: {
            auto combo = std::make_unique<CBarComboBox>(handler_, id);
            connect(combo.get(), &QComboBox::activated, this, [this, id](int index) { onSelChange(id, index); });
            return combo;
        }
        default:
            // Every other type code becomes a static, which has no signal to forward.
            return std::make_unique<CBarStatic>(handler_, id);
    }
}

bool CTemplateBar::Create(int templateId, QWidget* parent, std::int16_t side)
{
    setParent(parent);
    const BarTemplate* found = findBarTemplate(templateId);
    if (found == nullptr) {
        // Without a template the bar is still shown under its parent, empty and with no place
        // worked out; the answer tells the caller.
        show();
        return false;
    }
    const QSize units = dialogBaseUnits();
    QRect rect = dialogUnitsToPixels(found->x, found->y, found->cx, found->cy, units);
    const QRect client = parent != nullptr ? parent->rect() : QRect();

    // A wide template on a vertical side, or a tall one on a horizontal side,
    // is turned: the edges exchange x and y.
    const bool horizontal = side == DOCK_TOP || side == DOCK_BOTTOM;
    const bool vertical = side == DOCK_LEFT || side == DOCK_RIGHT;
    // A template of 300 x 40 docked left becomes 40 x 300, while at the top it stays as it is. A
    // square one is never turned, since both comparisons are strict.
    rotated_ = (horizontal && rect.height() > rect.width()) || (vertical && rect.height() < rect.width());
    if (rotated_)
        rect = QRect(rect.y(), rect.x(), rect.height(), rect.width());
    // Edges as exclusive coordinates.
    int left = rect.x(), top = rect.y(), right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    // The bar spans the whole docked side, and its thickness runs from the parent's edge to the
    // template's far edge. In an 800 x 600 parent, a template at y 5 with height 40 has bottom 45:
    // at the top it covers 0 to 45, at the bottom 555 to 600. The order inside the cases matters,
    // as top and left are worked out from the template's bottom and right before those are
    // overwritten. Any other side keeps the template's own rectangle.
    switch (side) {
        case DOCK_TOP:
            left = 0, top = 0, right = client.width();
            break;
        case DOCK_BOTTOM:
            top = client.height() - bottom, left = 0, right = client.width(), bottom = client.height();
            break;
        case DOCK_LEFT:
            left = 0, top = 0, bottom = client.height();
            break;
        case DOCK_RIGHT:
            left = client.width() - right, top = 0, right = client.width(), bottom = client.height();
            break;
        default:
            break;
    }
    setGeometry(left, top, right - left, bottom - top);
    // The bar is visible before its controls exist. Qt does not show a child added to a visible
    // parent by itself, so each control's Create must set its own visibility.
    show();

    bool created = true;
    for (const BarTemplateItem& item : found->items) {
        if (!created)
            break;
        // The id is the index into controls_, so an item with an id outside the slots, such as -1,
        // is left out without making Create fail.
        if (item.id < 0 || item.id >= kBarControlSlots)
            continue;
        std::int16_t typeCode = 0;
        switch (item.classAtom) {
            case kClassButton:
                // The template's style alone decides here; the handler's GetStyle is asked later
                // and cannot turn a plain button into a bitmap button.
                typeCode = (item.style & 0x0Fu) == BS_OWNERDRAW ? kBarBitmapButton : kBarButton;
                break;
            case kClassEdit:
                typeCode = kBarEdit;
                break;
            case kClassStatic:
                typeCode = kBarStatic;
                break;
            case kClassComboBox:
                typeCode = kBarComboBox;
                break;
            default:
                // List boxes and scroll bars have no bar control.
                continue;
        }
        auto& slot = controls_[static_cast<std::size_t>(item.id)];
        // Of two items with the same id the later one stays: the earlier control is destroyed
        // before its successor is made.
        slot.reset();
        slot = makeControl(typeCode, item.id);
        QRect itemRect = dialogUnitsToPixels(item.x, item.y, item.cx, item.cy, units);
        // On a turned bar only the position is exchanged and the size is kept, so that captions
        // stay readable: an item at (100, 5) of 40 x 20 moves to (5, 100), still 40 x 20.
        if (rotated_)
            itemRect = QRect(itemRect.y(), itemRect.x(), itemRect.width(), itemRect.height());
        // The first control that fails ends the loop; those already built stay in their slots.
        created = slot->Create(item.text, itemRect, this, item.style);
        // Only what the user types is a text change, as with the edit.
        if (auto* combo = dynamic_cast<CBarComboBox*>(slot.get()); combo != nullptr && combo->lineEdit() != nullptr) {
            // This connection cannot be made in makeControl: the line edit exists only once the
            // control's Create has made the combo box editable.
            const int id = item.id;
            connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                    [this, id](const QString& text) { onTextChange(id, text); });
        }
    }
    return created;
}

CBarControl* CTemplateBar::control(int id) const
{
    // Null both for an id outside the slots and for an empty slot; the forwarding methods below
    // test for it. The bar keeps ownership, so the pointer is good only until the slot is refilled
    // or the bar goes.
    if (id < 0 || id >= kBarControlSlots)
        return nullptr;
    return controls_[static_cast<std::size_t>(id)].get();
}

void CTemplateBar::onClicked(int id)
{
    if (handler_ != nullptr)
        handler_->OnClick(id);
}

void CTemplateBar::onSelChange(int id, int index)
{
    if (handler_ != nullptr)
        handler_->OnSelChange(id, index);
}

void CTemplateBar::onTextChange(int id, const QString& text)
{
    // The handler gets at most the first 48 characters; GetText on the same control gives up to
    // 98.
    if (handler_ != nullptr)
        handler_->OnTextChange(id, text.left(48));
}

void CTemplateBar::SetText(int id, const QString& text)
{
    // An id without a control is silently ignored, here and in the other forwarding methods,
    // whereas a control that lacks the operation reports it through notDerived.
    if (CBarControl* c = control(id))
        c->SetText(text);
}
void CTemplateBar::SetBitmap(int id, const QString& name)
{
    if (CBarControl* c = control(id))
        c->SetBitmap(name);
}
void CTemplateBar::SetList(int id, const QStringList& list)
{
    if (CBarControl* c = control(id))
        c->SetList(list);
}
void CTemplateBar::AddListString(int id, const QString& text)
{
    if (CBarControl* c = control(id))
        c->AddListString(text);
}
void CTemplateBar::InsertListString(int id, int index, const QString& text)
{
    if (CBarControl* c = control(id))
        c->InsertListString(index, text);
}
void CTemplateBar::AddList(int id, const QStringList& list)
{
    if (CBarControl* c = control(id))
        c->AddList(list);
}
void CTemplateBar::DeleteListString(int id, int index)
{
    if (CBarControl* c = control(id))
        c->DeleteListString(index);
}
QString CTemplateBar::GetText(int id)
{
    CBarControl* c = control(id);
    // An empty answer can mean no such control as well as an empty text; control(id) tells the two
    // apart.
    return c != nullptr ? c->GetText() : QString();
}
int CTemplateBar::GetCurSel(int id)
{
    CBarControl* c = control(id);
    return c != nullptr ? c->GetCurSel() : -1;
}
int CTemplateBar::GetSel(int id, int index)
{
    CBarControl* c = control(id);
    // Here the answer for a missing control is 0, as in the base GetSel, and not the -1 of
    // GetCurSel.
    return c != nullptr ? c->GetSel(index) : 0;
}
QString CTemplateBar::GetListText(int id, int index)
{
    CBarControl* c = control(id);
    return c != nullptr ? c->GetListText(index) : QString();
}
void CTemplateBar::Disable(int id)
{
    if (CBarControl* c = control(id))
        c->Disable();
}
void CTemplateBar::Enable(int id)
{
    if (CBarControl* c = control(id))
        c->Enable();
}
void CTemplateBar::Show(int id)
{
    if (CBarControl* c = control(id))
        c->Show();
}
void CTemplateBar::Hide(int id)
{
    // The control stays in its slot with its contents, so its text can still be read and set while
    // it is hidden.
    if (CBarControl* c = control(id))
        c->Hide();
}

}  // namespace zolva::ui
