// The painter's button bar: the buttons' faces drawn by the style, their states from the selected
// item, and the verb buttons that latch.
#include "painter/button_bar.h"

#include "painter/report_item.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace zolva::painter {
namespace {

// Builds the row of buttons from one table, sets their looks from the selected item's answers and
// turns clicks into commands. UpdateButtons reduces each answer to a state and hands it to the
// button's SetState, and paintEvent draws from that state. The latched state is also the only
// record of the chosen verb: OnClicked latches the clicked verb button before it emits the
// command, and GetVerbIndex finds the verb by looking for the latch.
struct ButtonSpec {
    int controlId;
    int command;
    const char* face;
    const char* tip;
};

// The faces are the words of the verbs and short names of the inserts.
constexpr ButtonSpec kButtons[] = {
    {CPainterButtonBar::kPrintButton, barcmd::kVerb, "PRINT", "Makes the selected column a PRINT column"},
    {CPainterButtonBar::kSumButton, barcmd::kVerb, "SUM", "Makes the selected column a SUM column"},
    {CPainterButtonBar::kByButton, barcmd::kVerb, "BY", "Makes the selected column a sort (BY) column"},
    {CPainterButtonBar::kAcrossButton, barcmd::kVerb, "ACROSS", "Makes the selected column an ACROSS column"},
    {CPainterButtonBar::kForButton, barcmd::kVerb, "FOR", "Makes the selected column a FOR column"},
    {CPainterButtonBar::kSubheadButton, barcmd::kInsertSubheading, "SubHd",
     "Inserts a sub-heading on the selected sort column"},
    {CPainterButtonBar::kSubtotalButton, barcmd::kInsertSubtotal, "SubTot",
     "Inserts a subtotal on the selected sort column"},
    {CPainterButtonBar::kSubfootButton, barcmd::kInsertSubfooting, "SubFt",
     "Inserts a sub-footing on the selected sort column"},
    {CPainterButtonBar::kFontsButton, barcmd::kFonts, "Fonts", "Chooses the fonts of the selected item"},
};

// Relies on the five verb ids running without a gap from 210 to 214; an id placed between them
// would count as a verb.
bool IsVerbButton(int controlId)
{
    return controlId >= CPainterButtonBar::kPrintButton && controlId <= CPainterButtonBar::kForButton;
}

}  // namespace

// Any type not named here counts as having a font, so a new kind without one must be added to the
// test. No item means no font.
bool ItemHasFont(const CReportItem* item)
{
    if (item == nullptr)
        return false;
    const int type = item->GetItemType();
    return type != kind::kUnderline && type != kind::kSkipline && type != kind::kPagebreak;
}

CPainterButton::CPainterButton(QWidget* parent, int controlId, int command, const QString& face)
    : QAbstractButton(parent),
      controlId_(controlId),
      command_(command)
{
    setText(face);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("PainterButton%1").arg(controlId));
}

void CPainterButton::SetState(int state)
{
    // Runs before the early return, so the widget's enabled flag is set again even when the state
    // is unchanged.
    setEnabled(state != kDisabled);
    if (state == state_)
        return;
    state_ = state;
    repaint();
}

QSize CPainterButton::sizeHint() const
{
    // 33 x 15 dialog units of an 8-point font.
    const QFontMetrics metrics(font());
    // A horizontal dialog unit is a quarter of the average character width, a vertical one an
    // eighth of the height. With an average width of 6 and a height of 16 this gives 49 by 32; a
    // face 45 wide needs 53 and wins.
    return {qMax(metrics.averageCharWidth() * 33 / 4, metrics.horizontalAdvance(text()) + 8),
            metrics.height() * 15 / 8 + 2};
}

void CPainterButton::paintEvent(QPaintEvent*)
{
    ++paints_;
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    // The pressed look is worked out for this paint and not stored, so a latched button still
    // reports kLatched while the mouse holds it.
    const bool held = isDown() && (state_ == kUp || state_ == kLatched);
    const int shown = held ? kPressed : state_;
    if (shown == kPressed || shown == kLatched)
        option.state |= QStyle::State_Sunken;
    if (shown == kLatched)
        option.state |= QStyle::State_On;
    else
        option.state |= QStyle::State_Raised;
    if (shown == kDisabled)
        option.state &= ~QStyle::State_Enabled;
    painter.drawControl(QStyle::CE_PushButton, option);
}

CPainterButtonBar::CPainterButtonBar(QWidget* parent, bool forRowPainter)
    : QWidget(parent),
      forRowPainter_(forRowPainter)
{
    setObjectName(QStringLiteral("PainterButtonBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (const ButtonSpec& spec : kButtons) {
        auto* button = new CPainterButton(this, spec.controlId, spec.command, QString::fromLatin1(spec.face));
        button->setToolTip(QString::fromLatin1(spec.tip));
        row->addWidget(button);
        // The bar is the parent and deletes the buttons; this list only points at them.
        buttons_.push_back(button);
        // The FOR button is made even when unused, so looking it up still finds it, but it stays
        // hidden.
        if (spec.controlId == kForButton && !forRowPainter_)
            button->hide();
        connect(button, &QAbstractButton::clicked, this, [this, button] { OnClicked(button); });
    }
    row->addStretch(1);
}

CPainterButtonBar::~CPainterButtonBar() = default;

// Gives null for an unknown id. The callers below use the result unchecked, so each id they pass
// needs a row in kButtons.
CPainterButton* CPainterButtonBar::button(int controlId) const
{
    for (CPainterButton* b : buttons_)
        if (b->controlId() == controlId)
            return b;
    return nullptr;
}

void CPainterButtonBar::UpdateButtons(CReportItem* item)
{
    ButtonBarSource source;
    if (item != nullptr) {
        // Holds the bare item pointer, which is fine because the source is used up before this
        // call returns.
        source.commandState = [item](int command) { return item->GetCommandState(command); };
        source.hasFont = ItemHasFont(item);
    } else {
        // 3 is grayed plus disabled, which turns off the verbs and inserts; hasFont turns off
        // Fonts.
        source.commandState = [](int) { return 3; };
        source.hasFont = false;
    }
    UpdateButtons(source);
}

void CPainterButtonBar::UpdateButtons(const ButtonBarSource& item)
{
    // A source without a function answers 0, which leaves the buttons up.
    auto stateOf = [&](int command) { return item.commandState ? item.commandState(command) : 0; };
    for (int id = kPrintButton; id <= kForButton; ++id) {
        if (id == kForButton && !forRowPainter_)
            continue;
        // The buttons share one command when clicked but are asked about one by one: BY, id 212,
        // asks for 3101 + 2 = 3103.
        const int answer = stateOf(barcmd::kVerbPrint + (id - kPrintButton));
        // Checked wins over disabled: 9 gives latched, 2 gives disabled, 0 gives up.
        const int state = (answer & 8) != 0   ? CPainterButton::kLatched
                          : (answer & 3) != 0 ? CPainterButton::kDisabled
                                              : CPainterButton::kUp;
        button(id)->SetState(state);
    }
    const std::pair<int, int> inserts[] = {{kSubheadButton, barcmd::kInsertSubheading},
                                           {kSubtotalButton, barcmd::kInsertSubtotal},
                                           {kSubfootButton, barcmd::kInsertSubfooting}};
    // Inserts act once and do not latch, so the checked bit is ignored.
    for (const auto& [id, command] : inserts)
        button(id)->SetState((stateOf(command) & 3) != 0 ? CPainterButton::kDisabled : CPainterButton::kUp);
    button(kFontsButton)->SetState(item.hasFont ? CPainterButton::kUp : CPainterButton::kDisabled);
}

int CPainterButtonBar::GetVerbIndex() const
{
    const int last = forRowPainter_ ? kForButton : kAcrossButton;
    for (int id = kPrintButton; id <= last; ++id)
        if (button(id)->GetState() == CPainterButton::kLatched)
            return id - kPrintButton;
    // One past the last verb: 213 - 210 + 1 = 4, or 5 with FOR.
    return last - kPrintButton + 1;
}

void CPainterButtonBar::OnClicked(CPainterButton* clicked)
{
    if (IsVerbButton(clicked->controlId())) {
        // Disabled verbs are left alone, since setting them up would enable them again.
        for (CPainterButton* b : buttons_)
            if (IsVerbButton(b->controlId()) && b != clicked && b->GetState() != CPainterButton::kDisabled)
                b->SetState(CPainterButton::kUp);
        clicked->SetState(CPainterButton::kLatched);
    }
    // Sent after the latch has moved, because the verb buttons send the same command and the
    // receiver tells them apart by GetVerbIndex.
    emit commandChosen(clicked->command());
}

}  // namespace zolva::painter
