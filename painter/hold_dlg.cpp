// The Hold dialog.
#include "painter/hold_dlg.h"

#include "platform/ui/help.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zolva::painter {

using request::CHoldSpec;

// Lets the user edit a CHoldSpec through radio buttons, a name edit and an Append box. Two static
// tables tie button ids to format codes and kinds, and the lookup functions translate both ways,
// falling back to the first row or to HOLD. The constructor builds the widgets and OnInitDialog
// loads them from the spec; after that, clicks run through applyKind and formatChosen, which keep
// the default name, the format buttons and Append in step with the kind. The spec is written only
// by accept and deleteHold, so Cancel leaves it as it was.
const std::array<HoldFormatButton, 28> kHoldFormatButtons = {{
    {120, 0, false},
    {121, 1, false},
    {122, 2, false},
    {123, 3, false},
    {124, 4, false},
    {125, 5, false},
    {126, 6, false},
    {127, 7, false},
    {149, 28, false},
    {150, 29, false},
    {151, 30, false},
    {128, 8, false},
    {129, 9, false},
    {130, 10, false},
    {131, 11, false},
    {132, 12, false},
    {133, 13, false},
    {134, 14, false},
    {135, 15, false},
    {152, 31, false},
    {153, 32, false},
    {154, 33, false},
    {136, 16, true},
    {137, 17, true},
    {138, 18, true},
    {139, 19, true},
    {140, 20, true},
    // A database file like the server tables beside it, so it may be appended to as they are.
    {141, 21, true},
}};

namespace {

struct KindButton {
    int button;
    std::int16_t kind;
};
// The radio buttons are created in this order, so it is also their order from top to bottom.
constexpr KindButton kKindButtons[4] = {{holdids::Hold, CHoldSpec::kHold},
                                        {holdids::PcHold, CHoldSpec::kPcHold},
                                        {holdids::Save, CHoldSpec::kSave},
                                        {holdids::Savb, CHoldSpec::kSavb}};

}  // namespace

// The codes do not follow the table order (code 28 stands between 7 and 8), so a row is found by
// search and never by using the code as an index.
const HoldFormatButton& HoldFormatRowOfCode(int code)
{
    for (const HoldFormatButton& row : kHoldFormatButtons)
        if (row.code == code)
            return row;
    return kHoldFormatButtons[0];
}

const HoldFormatButton& HoldFormatRowOfButton(int button)
{
    for (const HoldFormatButton& row : kHoldFormatButtons)
        if (row.button == button)
            return row;
    // The result is always a real row, even for the -1 a button group gives when nothing is
    // checked. That row has append false, which accept relies on for SAVB.
    return kHoldFormatButtons[0];
}

int HoldKindButton(int kind)
{
    for (const KindButton& k : kKindButtons)
        if (k.kind == kind)
            return k.button;
    return holdids::Hold;
}

std::int16_t HoldKindOfButton(int button)
{
    for (const KindButton& k : kKindButtons)
        if (k.button == button)
            return k.kind;
    return CHoldSpec::kHold;
}

QString HoldDefaultName(int kind)
{
    return request::GetHoldKindWord(kind);
}

// The spec is kept by pointer and not owned; it must outlive the dialog, since accept and
// deleteHold write through it.
CHoldDlg::CHoldDlg(QWidget* parent, CHoldSpec* spec) : ui::CCenteredDialog(holdids::Template, parent), spec_(spec)
{
    setWindowTitle(QStringLiteral("Hold"));
    buildControls();
}

CHoldDlg::~CHoldDlg() = default;

// Finds a widget by the object name buildControls gave it, the id in decimal. The search is
// recursive, so radio buttons inside the group boxes are found too; an id without a widget gives
// null.
QWidget* CHoldDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CHoldDlg::buildControls()
{
    auto named = [](auto* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    name_ = named(new QLineEdit(this), holdids::FileName);
    auto* nameLabel = new QLabel(QStringLiteral("&Filename:"), this);
    nameLabel->setBuddy(name_);

    auto* type = new QGroupBox(QStringLiteral("Type"), this);
    auto* typeLayout = new QVBoxLayout(type);
    kinds_ = new QButtonGroup(this);
    for (const KindButton& k : kKindButtons) {
        auto* radio = named(new QRadioButton(HoldDefaultName(k.kind), type), k.button);
        // The group id is the button's own id, so idClicked and checkedId give a value the lookup
        // functions take directly.
        kinds_->addButton(radio, k.button);
        typeLayout->addWidget(radio);
    }
    typeLayout->addStretch(1);
    // idClicked comes from user clicks and not from setChecked, which is why OnInitDialog has to
    // call applyKind itself.
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { applyKind(HoldKindOfButton(id), false); });

    // The formats by the request's words for them, which are the engine's own.
    auto* format = new QGroupBox(QStringLiteral("Format"), this);
    auto* formatLayout = new QGridLayout(format);
    formats_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < kHoldFormatButtons.size(); ++i) {
        const HoldFormatButton& row = kHoldFormatButtons[i];
        auto* radio = named(new QRadioButton(request::GetHoldFormatWord(row.code), format), row.button);
        formats_->addButton(radio, row.button);
        const int index = static_cast<int>(i);
        // Fills the grid column by column, 11 rows each: index 8 (button 149) lands in row 8 of
        // column 0, index 11 (button 128) in row 0 of column 1, and index 27 (button 141) in row 5
        // of column 2. Moving a table row moves its button.
        formatLayout->addWidget(radio, index % 11, index / 11);
    }
    connect(formats_, &QButtonGroup::idClicked, this, [this](int) { formatChosen(); });

    append_ = named(new QCheckBox(QStringLiteral("&Append"), this), holdids::Append);

    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), ui::IDOK);
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), ui::IDCANCEL);
    auto* remove = named(new QPushButton(QStringLiteral("&Delete"), this), holdids::Delete);
    auto* help = named(new QPushButton(QStringLiteral("&Help"), this), holdids::Help);
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter would
    // press whichever of these has the focus instead of OK.
    for (QPushButton* button : {cancel, remove, help})
        button->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CHoldDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CHoldDlg::reject);
    connect(remove, &QPushButton::clicked, this, &CHoldDlg::deleteHold);
    connect(help, &QPushButton::clicked, this, [this] { ui::showHelp(ui::kDialogHelpBit | templateId()); });

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_, 1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(type);
    groups->addWidget(format, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(nameRow);
    left->addLayout(groups);
    left->addWidget(append_);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {ok, cancel, remove, help})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
}

bool CHoldDlg::OnInitDialog()
{
    ui::CCenteredDialog::OnInitDialog();
    // No kind (or one no button has) opens as HOLD.
    const std::int16_t kind = HoldKindOfButton(HoldKindButton(spec_->kind));
    // The comparison uses the kind after the fallback, so a spec with an unknown kind and the name
    // HOLD also opens with an empty edit.
    if (spec_->name != HoldDefaultName(kind))
        name_->setText(spec_->name);
    kinds_->button(HoldKindButton(kind))->setChecked(true);
    // A format code that no row has checks the first button, so exactly one format is checked
    // before applyKind runs.
    formats_->button(HoldFormatRowOfCode(spec_->format).button)->setChecked(true);
    append_->setChecked(spec_->append != 0);
    formatChosen();
    // SAVB is applied as a change from HOLD, so that its formats are put out of reach.
    lastKind_ = CHoldSpec::kHold;
    applyKind(kind, true);
    return true;
}

std::int16_t CHoldDlg::checkedKind() const
{
    return HoldKindOfButton(kinds_->checkedId());
}

// Example: after opening HOLD with an empty edit, a click on PCHOLD fills in PCHOLD and remembers
// it in shownDefault_; a click on SAVE finds that same text and replaces it with SAVE. If the user
// types another name in between, shownDefault_ is cleared and later clicks leave the name alone.
void CHoldDlg::applyKind(std::int16_t kind, bool opening)
{
    // On opening the edit shows the request's own name, and stays empty for the kind's default
    // name; OK writes the default for an empty edit.
    if (!opening) {
        if (!name_->text().isEmpty() && !shownDefault_.isEmpty()) {
            if (name_->text() == shownDefault_)
                name_->clear();
            else
                shownDefault_.clear();
        }
        if (name_->text().isEmpty()) {
            shownDefault_ = HoldDefaultName(kind);
            name_->setText(shownDefault_);
        }
    }
    // Comparing with lastKind_ limits the work to entering or leaving SAVB. Changes among the
    // other three kinds keep the chosen format.
    if (kind == CHoldSpec::kSavb && lastKind_ != CHoldSpec::kSavb) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // the buttons are cleared. Afterwards checkedId gives -1.
        formats_->setExclusive(false);
        for (QAbstractButton* button : formats_->buttons()) {
            button->setChecked(false);
            button->setEnabled(false);
        }
        formats_->setExclusive(true);
    } else if (kind != CHoldSpec::kSavb && lastKind_ == CHoldSpec::kSavb) {
        for (QAbstractButton* button : formats_->buttons())
            button->setEnabled(true);
        // Nothing is checked after SAVB and the earlier choice is not remembered, so the first
        // format is selected.
        formats_->button(kHoldFormatButtons[0].button)->setChecked(true);
    }
    lastKind_ = kind;
    formatChosen();
}

// With SAVB no format is checked and the id is -1, so Append is disabled. Its tick is left as it
// is and comes back into force if a format that may append is chosen later.
void CHoldDlg::formatChosen()
{
    // Append can be changed only for a format that may append.
    const int checked = formats_->checkedId();
    append_->setEnabled(checked >= 0 && HoldFormatRowOfButton(checked).append);
}

void CHoldDlg::accept()
{
    const std::int16_t kind = checkedKind();
    spec_->kind = kind;
    spec_->name = name_->text().isEmpty() ? HoldDefaultName(kind) : name_->text();
    const HoldFormatButton& row = HoldFormatRowOfButton(formats_->checkedId());
    // SAVB has no format selected, so the spec keeps the code it had; storing the fallback row
    // would overwrite it with the first format.
    if (kind != CHoldSpec::kSavb)
        spec_->format = row.code;
    // A disabled Append box can still be ticked, so the row is asked too: ticking it with button
    // 141 and then choosing button 120 stores 0. For SAVB the fallback row also gives 0.
    spec_->append = row.append && append_->isChecked() ? 1 : 0;
    ui::CCenteredDialog::accept();
}

void CHoldDlg::deleteHold()
{
    // The reset spec is the result, so the dialog closes as accepted and whatever the controls
    // show is dropped.
    spec_->Reset();
    ui::CCenteredDialog::accept();
}

}  // namespace zolva::painter
