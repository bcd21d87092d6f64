// The Grid Options and Grid Settings dialogs and their drawn samples.
#include "painter/grid_dlgs.h"

#include "platform/ui/strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zolva::painter {
namespace {

// Length in pixels of a drawn line, and the least width that sizeHint allows for before its
// margin.
constexpr int kSampleLength = 40;
// A row that follows the report's setting is drawn in dark gray.
const QColor kFollowingColor(64, 64, 64);

// The static's initializer runs once, so later dialogs register nothing again. The Grid Options
// dialog calls this before OnInitDialog loads the strings.
void registerGridStrings()
{
    static const bool registered = [] {
        ui::registerStrings({{gridids::BothText, "Horizontal & Vertical"},
                             {gridids::HorizontalText, "Horizontal"},
                             {gridids::VerticalText, "Vertical"}});
        return true;
    }();
    (void)registered;
}

// OK and Cancel beside the dialog's controls.
void addButtons(QDialog* dialog, QLayout* controls)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    // The control id in decimal is the object name, which is how control(id) finds a widget.
    ok->setObjectName(QString::number(ui::IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QString::number(ui::IDCANCEL));
    // Without this, Cancel would become the default button when it has the focus, and Enter would
    // press it.
    cancel->setAutoDefault(false);
    // The slots are virtual, so these connections reach the dialogs' own overrides: accept in Grid
    // Options, reject in Grid Settings.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(dialog);
    layout->addLayout(controls);
    layout->addLayout(buttons);
}

}  // namespace

GridItem::~GridItem() = default;

GridSample::GridSample(int grid, QRadioButton* radio, QWidget* parent) : QWidget(parent), grid_(grid), radio_(radio)
{
    setObjectName(QStringLiteral("sample%1").arg(grid));
}

// Repaints only on a real change, as updateControls sets the color of all samples each time it
// runs.
void GridSample::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

QSize GridSample::sizeHint() const
{
    // Wide enough for the line or the word, whichever is longer: a word of 28 pixels gives 40 + 4
    // = 44.
    return {std::max(kSampleLength, fontMetrics().horizontalAdvance(QStringLiteral("None"))) + 4,
            fontMetrics().height() + 2};
}

void GridSample::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int middle = height() / 2;
    if (grid_ == 0) {
        painter.setPen(color_);
        painter.drawText(rect().adjusted(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("None"));
        return;
    }
    // A thin line is one pixel high, a heavy one three.
    const int thickness = grid_ == 1 ? 1 : 3;
    // Integer division centers the line: at height 16 the middle is 8, so a heavy line starts at 8
    // - 1 = 7 and covers rows 7 to 9, while a thin one covers row 8 alone.
    painter.fillRect(0, middle - thickness / 2, kSampleLength, thickness, color_);
}

// A click on the sample acts as one on its radio button, and the button group reports it in the
// same way. A disabled radio makes its sample inert too.
void GridSample::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && radio_ != nullptr && radio_->isEnabled())
        radio_->click();
}

// --- Grid Options -------------------------------------------------------------------

CGridOptionsDlg::CGridOptionsDlg(QWidget* parent, std::int16_t* horizontal, std::int16_t* vertical)
    : ui::CHelpDialog(gridids::OptionsTemplate, parent),
      horizontal_(horizontal),
      vertical_(vertical)
{
    registerGridStrings();
    setWindowTitle(QStringLiteral("Grid Options"));
    direction_ = new QComboBox(this);
    direction_->setObjectName(QString::number(gridids::Direction));
    auto* label = new QLabel(QStringLiteral("&Grid:"), this);
    label->setBuddy(direction_);
    auto* styles = new QGroupBox(QStringLiteral("LineStyles"), this);
    auto* stylesLayout = new QGridLayout(styles);
    values_ = new QButtonGroup(this);
    for (int value = 0; value < 3; ++value) {
        auto* radio = new QRadioButton(styles);
        radio->setObjectName(QString::number(gridids::OptionNone + value));
        // The group id equals the control id here, so the handler subtracts OptionNone to get back
        // the grid value 0, 1 or 2.
        values_->addButton(radio, gridids::OptionNone + value);
        stylesLayout->addWidget(radio, 0, value * 2);
        stylesLayout->addWidget(new GridSample(value, radio, styles), 0, value * 2 + 1);
    }
    // Both signals come from user actions only. Checking a radio or setting the combo box's index
    // from code does not call the handlers, so showing a value never changes the working ones.
    connect(values_, &QButtonGroup::idClicked, this, [this](int id) { valueChosen(id - gridids::OptionNone); });
    connect(direction_, &QComboBox::activated, this, &CGridOptionsDlg::directionChosen);
    auto* controls = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(direction_, 1);
    controls->addLayout(row);
    controls->addWidget(styles);
    addButtons(this, controls);
}

CGridOptionsDlg::~CGridOptionsDlg() = default;

QWidget* CGridOptionsDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

bool CGridOptionsDlg::OnInitDialog()
{
    ui::CHelpDialog::OnInitDialog();
    // The order fixes the entry numbers that valueChosen and directionChosen test: 0 both, 1
    // horizontal, 2 vertical.
    for (int id : {gridids::BothText, gridids::HorizontalText, gridids::VerticalText})
        direction_->addItem(ui::loadString(id));
    // Edits go to these copies, and the caller's values stay untouched until accept.
    workingH_ = *horizontal_;
    workingV_ = *vertical_;
    // Differing values open on the horizontal entry: 1 and 2 select entry 1 with the thin line
    // checked, while 2 and 2 select entry 0 with the heavy one. A value without a radio leaves
    // none checked.
    direction_->setCurrentIndex(workingH_ != workingV_ ? 1 : 0);
    if (QAbstractButton* radio = values_->button(gridids::OptionNone + workingH_))
        radio->setChecked(true);
    return true;
}

// Writes the value to each direction the entry covers. With 1 and 2 as working values, choosing 0
// under the vertical entry gives 1 and 0.
void CGridOptionsDlg::valueChosen(int value)
{
    const int entry = direction_->currentIndex();
    if (entry == 0 || entry == 1)
        workingH_ = value;
    if (entry == 0 || entry == 2)
        workingV_ = value;
}

// Only shows a value and stores nothing. For both directions with differing values None is
// checked, yet OK still writes the two differing values unless a radio is clicked first.
void CGridOptionsDlg::directionChosen(int entry)
{
    int value = 0;
    if (entry == 1)
        value = workingH_;
    else if (entry == 2)
        value = workingV_;
    else
        value = workingH_ == workingV_ ? workingH_ : 0;
    if (QAbstractButton* radio = values_->button(gridids::OptionNone + value))
        radio->setChecked(true);
}

// The only place where the caller's values are written, so Cancel needs no undo in this dialog.
void CGridOptionsDlg::accept()
{
    *horizontal_ = static_cast<std::int16_t>(workingH_);
    *vertical_ = static_cast<std::int16_t>(workingV_);
    ui::CHelpDialog::accept();
}

// --- Grid Settings ------------------------------------------------------------------

CGridSettingsDlg::CGridSettingsDlg(QWidget* parent, GridItem* item)
    : ui::CHelpDialog(gridids::SettingsTemplate, parent),
      item_(item)
{
    setWindowTitle(QStringLiteral("Grid Settings"));
    // In these arrays and in the members, row 0 is the horizontal grid and row 1 the vertical.
    const char* titles[2] = {"Horizontal grid line", "Vertical grid line"};
    const char* follows[2] = {"Use REPORT HGRID setting", "Use REPORT VGRID setting"};
    const int firstIds[2] = {gridids::HorizontalNone, gridids::VerticalNone};
    const int followIds[2] = {gridids::FollowHorizontal, gridids::FollowVertical};
    auto* controls = new QVBoxLayout;
    for (int row = 0; row < 2; ++row) {
        auto* group = new QGroupBox(QString::fromLatin1(titles[row]), this);
        auto* layout = new QGridLayout(group);
        rows_[row] = new QButtonGroup(this);
        for (int value = 0; value < 3; ++value) {
            auto* radio = new QRadioButton(group);
            radio->setObjectName(QString::number(firstIds[row] + value));
            // The group id is the plain grid value here, unlike in Grid Options; only the object
            // name carries the control id.
            rows_[row]->addButton(radio, value);
            samples_[row][value] = new GridSample(value, radio, group);
            layout->addWidget(radio, 0, value * 2);
            layout->addWidget(samples_[row][value], 0, value * 2 + 1);
        }
        follow_[row] = new QCheckBox(QString::fromLatin1(follows[row]), group);
        follow_[row]->setObjectName(QString::number(followIds[row]));
        // Spans the six columns taken by the three pairs of radio and sample.
        layout->addWidget(follow_[row], 1, 0, 1, 6);
        controls->addWidget(group);
        // Choices go straight into the item, not into working copies; reject puts the old values
        // back.
        connect(rows_[row], &QButtonGroup::idClicked, this, [this, row](int value) {
            if (row == 0)
                item_->SetOwnHGrid(value);
            else
                item_->SetOwnVGrid(value);
            updateControls();
        });
        const std::uint16_t flag = row == 0 ? GridItem::kFollowHGrid : GridItem::kFollowVGrid;
        // The handler flips only this row's bit. It listens to clicked rather than toggled because
        // updateControls calls setChecked, which would otherwise flip the bit again.
        connect(follow_[row], &QCheckBox::clicked, this, [this, flag] {
            item_->SetFlags(item_->flags() ^ flag);
            updateControls();
        });
    }
    addButtons(this, controls);
}

CGridSettingsDlg::~CGridSettingsDlg() = default;

QWidget* CGridSettingsDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

bool CGridSettingsDlg::OnInitDialog()
{
    ui::CHelpDialog::OnInitDialog();
    // Must be taken before the user can change anything, since reject restores from these.
    savedH_ = item_->GetOwnHGrid();
    savedV_ = item_->GetOwnVGrid();
    savedFlags_ = item_->flags();
    updateControls();
    return true;
}

// Derives every control's state from the item, so it is called after each change to it. While a
// row follows the report, its radios are disabled and keep their last check; once it stops, the
// check is read from the item again.
void CGridSettingsDlg::updateControls()
{
    for (int row = 0; row < 2; ++row) {
        const std::uint16_t flag = row == 0 ? GridItem::kFollowHGrid : GridItem::kFollowVGrid;
        const bool following = (item_->flags() & flag) != 0;
        follow_[row]->setChecked(following);
        for (QAbstractButton* radio : rows_[row]->buttons())
            radio->setEnabled(!following);
        if (!following) {
            const int grid = row == 0 ? item_->GetHGrid() : item_->GetVGrid();
            if (QAbstractButton* radio = rows_[row]->button(grid))
                radio->setChecked(true);
        }
        for (GridSample* sample : samples_[row])
            sample->setColor(following ? kFollowingColor : QColor(Qt::black));
    }
}

// Undoes the edits already made in the item. Escape ends here as well as Cancel.
void CGridSettingsDlg::reject()
{
    item_->SetOwnHGrid(savedH_);
    item_->SetOwnVGrid(savedV_);
    const std::uint16_t both = GridItem::kFollowHGrid | GridItem::kFollowVGrid;
    // Takes only the two follow bits from the saved flags and leaves the other bits as they are
    // now, so a change made to them meanwhile survives.
    item_->SetFlags(static_cast<std::uint16_t>((item_->flags() & ~both) | (savedFlags_ & both)));
    ui::CHelpDialog::reject();
}

}  // namespace zolva::painter
