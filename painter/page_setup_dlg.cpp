// The Page Setup dialog.
#include "painter/page_setup_dlg.h"

#include "painter/paper_sizes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zolva::painter {
namespace {

// Both factors are per inch, so points go to centimetres by way of inches.
constexpr double kCentimetresPerInch = 2.54;
constexpr double kPointsPerInch = 72.0;

// These are the numbers kept in CPageSettings::units. The dialog has buttons for the first two
// only.
enum Unit : std::int16_t { kInches = 0, kCentimetres = 1, kPoints = 2 };

// The four margins of the settings in the order of their edits.
float* marginOf(CPageSettings& settings, int index)
{
    // Gives an address inside the settings, so callers both read and write through it. The index
    // must be 0 to 3 and is not checked; the order is that of the edits table in buildControls.
    float* const margins[4] = {&settings.topMargin, &settings.leftMargin, &settings.bottomMargin,
                               &settings.rightMargin};
    return margins[index];
}

}  // namespace

// 5.08 centimetres give 2 inches and 36 points give 0.5. A unit outside the three counts as
// inches.
double MarginInInches(double value, const CPageSettings& settings)
{
    if (settings.units == kCentimetres)
        return value / kCentimetresPerInch;
    // A loaded request may bring points; taken as inches they would make the margins huge.
    if (settings.units == kPoints)
        return value / kPointsPerInch;
    return value;
}

bool ReadMargin(const QString& text, float& value)
{
    // Tied to the start of the text but not to its end: " 1.5cm" gives 1.5 and "1,5" gives 1,
    // while "abc" has no match.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    // The C locale keeps the point as the decimal sign whatever the user's settings. A number too
    // large for a float fails here, and value then keeps what it had.
    const float read = QLocale::c().toFloat(match.captured(1), &ok);
    if (ok)
        value = read;
    return ok;
}

// The dialog works directly on the caller's settings while it is open, so the copy in saved_ is
// taken before anything can change them. The settings must outlive the dialog.
CPageSetupDlg::CPageSetupDlg(QWidget* parent, CPageSettings* settings)
    : ui::CHelpDialog(pagesetupids::Template, parent),
      settings_(settings),
      saved_(*settings)
{
    setWindowTitle(QStringLiteral("Page Setup"));
    buildControls();
}

CPageSetupDlg::~CPageSetupDlg() = default;

QWidget* CPageSetupDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CPageSetupDlg::buildControls()
{
    // Gives a widget its id as object name, for control() to find, and returns it with its own
    // type so that it can be assigned in one step.
    auto named = [](auto* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    paper_ = named(new QComboBox(this), pagesetupids::Paper);
    auto* paperLabel = new QLabel(QStringLiteral("Pape&r:"), this);
    paperLabel->setBuddy(paper_);

    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    portrait_ = named(new QRadioButton(QStringLiteral("&Portrait"), orientation), pagesetupids::Portrait);
    landscape_ = named(new QRadioButton(QStringLiteral("La&ndscape"), orientation), pagesetupids::Landscape);
    auto* orientationLayout = new QVBoxLayout(orientation);
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape_);

    auto* squeezeGroup = new QGroupBox(QStringLiteral("Squeeze"), this);
    squeeze_ = named(new QCheckBox(QStringLiteral("&Squeeze On"), squeezeGroup), pagesetupids::Squeeze);
    (new QVBoxLayout(squeezeGroup))->addWidget(squeeze_);

    auto* units = new QGroupBox(QStringLiteral("Units"), this);
    inches_ = named(new QRadioButton(QStringLiteral("&Inches"), units), pagesetupids::Inches);
    centimeters_ = named(new QRadioButton(QStringLiteral("Centi&meters"), units), pagesetupids::Centimeters);
    auto* unitsLayout = new QVBoxLayout(units);
    unitsLayout->addWidget(inches_);
    unitsLayout->addWidget(centimeters_);
    // Bound to clicked, which setChecked does not emit. OnInitDialog and defaults() can therefore
    // set the buttons without starting a conversion.
    connect(inches_, &QRadioButton::clicked, this, [this] { unitChosen(kInches); });
    connect(centimeters_, &QRadioButton::clicked, this, [this] { unitChosen(kCentimetres); });

    auto* marginsGroup = new QGroupBox(QStringLiteral("Margins"), this);
    auto* marginsLayout = new QGridLayout(marginsGroup);
    const std::pair<int, const char*> edits[4] = {{pagesetupids::TopMargin, "&Top"},
                                                  {pagesetupids::LeftMargin, "&Left"},
                                                  {pagesetupids::BottomMargin, "&Bottom"},
                                                  {pagesetupids::RightMargin, "R&ight"}};
    // Two pairs of label and edit to a row: index 1 (left) goes to row 0, columns 2 and 3, and
    // index 2 (bottom) to row 1, columns 0 and 1.
    for (int i = 0; i < 4; ++i) {
        margins_[i] = named(new QLineEdit(marginsGroup), edits[i].first);
        auto* label = new QLabel(QString::fromLatin1(edits[i].second), marginsGroup);
        label->setBuddy(margins_[i]);
        marginsLayout->addWidget(label, i / 2, (i % 2) * 2);
        marginsLayout->addWidget(margins_[i], i / 2, (i % 2) * 2 + 1);
    }

    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), ui::IDOK);
    ok->setDefault(true);
    auto* defaultsButton = named(new QPushButton(QStringLiteral("&Defaults"), this), pagesetupids::Defaults);
    defaultsButton->setAutoDefault(false);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), ui::IDCANCEL);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CPageSetupDlg::accept);
    connect(defaultsButton, &QPushButton::clicked, this, &CPageSetupDlg::defaults);
    connect(cancel, &QPushButton::clicked, this, &CPageSetupDlg::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(paperLabel);
    top->addWidget(paper_, 1);
    auto* groups = new QGridLayout;
    groups->addWidget(orientation, 0, 0);
    groups->addWidget(squeezeGroup, 0, 1);
    groups->addWidget(units, 0, 2);
    groups->addWidget(marginsGroup, 1, 0, 1, 3);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(defaultsButton);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addLayout(groups);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
}

bool CPageSetupDlg::OnInitDialog()
{
    ui::CHelpDialog::OnInitDialog();
    // Points are shown in centimetres, the nearer of the dialog's two units.
    if (settings_->units == kPoints) {
        // 72 points become 2.54. This must come before showMargins(), which prints the numbers as
        // they stand.
        for (int i = 0; i < 4; ++i)
            *marginOf(*settings_, i) =
                static_cast<float>(*marginOf(*settings_, i) / kPointsPerInch * kCentimetresPerInch);
        // The change is made in the caller's settings: OK keeps the centimetres, Cancel brings the
        // points back.
        settings_->units = kCentimetres;
    }
    showMargins();
    // Each entry carries its paper row as data, since the two numbers part once a row is left out:
    // without row 1, row 2 is entry 1.
    for (int row = 0; row < kPaperRowCount; ++row)
        if (IsPaperAvailable(row))
            paper_->addItem(GetPaperName(row), row);
    // Looked up by the data for that reason. A paper that is not in the list shows as the first
    // entry.
    const int entry = paper_->findData(static_cast<int>(settings_->paper));
    paper_->setCurrentIndex(entry >= 0 ? entry : 0);
    squeeze_->setChecked(settings_->squeeze);
    (settings_->units == kInches ? inches_ : centimeters_)->setChecked(true);
    (settings_->landscape ? landscape_ : portrait_)->setChecked(true);
    return true;
}

// Six decimals with a point, so 0.25 shows as 0.250000, a form that ReadMargin takes back.
void CPageSetupDlg::showMargins()
{
    for (int i = 0; i < 4; ++i)
        margins_[i]->setText(QString::asprintf("%f", static_cast<double>(*marginOf(*settings_, i))));
}

int CPageSetupDlg::checkedUnit() const
{
    return inches_->isChecked() ? kInches : kCentimetres;
}

void CPageSetupDlg::unitChosen(int unit)
{
    // A click on the unit already in use must not convert the margins again.
    if (unit == settings_->units)
        return;
    // What was typed is kept and converted with the rest.
    for (int i = 0; i < 4; ++i)
        ReadMargin(margins_[i]->text(), *marginOf(*settings_, i));
    // 2 inches become 5.08 centimetres. An edit without a number has left its margin at the last
    // good value, which is converted and shown again.
    for (int i = 0; i < 4; ++i) {
        float& margin = *marginOf(*settings_, i);
        margin = static_cast<float>(unit == kInches ? margin / kCentimetresPerInch : margin * kCentimetresPerInch);
    }
    settings_->units = static_cast<std::int16_t>(unit);
    showMargins();
}

// The paper and squeeze change only in their controls until OK, while the unit, orientation and
// margins are set in the settings too. Cancel still undoes it all.
void CPageSetupDlg::defaults()
{
    paper_->setCurrentIndex(0);
    for (QLineEdit* edit : margins_)
        edit->setText(QStringLiteral("0.25000"));
    squeeze_->setChecked(true);
    portrait_->setChecked(true);
    inches_->setChecked(true);
    // Set by hand because setChecked does not call unitChosen. With the old unit left here, the
    // next click on Centimeters could be taken for no change.
    settings_->units = kInches;
    settings_->landscape = false;
    for (int i = 0; i < 4; ++i)
        *marginOf(*settings_, i) = 0.25f;
}

void CPageSetupDlg::accept()
{
    // The index is -1 when the list is empty, and the paper then stays as it was.
    if (paper_->currentIndex() >= 0)
        settings_->paper = static_cast<std::int16_t>(paper_->currentData().toInt());
    // The edits are already in the checked unit, because each change of unit also rewrites them,
    // so nothing is converted here.
    settings_->units = static_cast<std::int16_t>(checkedUnit());
    settings_->landscape = !portrait_->isChecked();
    settings_->squeeze = squeeze_->isChecked();
    // A text that is not a number leaves that margin at its last value, and the dialog closes all
    // the same.
    for (int i = 0; i < 4; ++i)
        ReadMargin(margins_[i]->text(), *marginOf(*settings_, i));
    ui::CHelpDialog::accept();
}

// Also runs for Escape. It takes back unit conversions and defaults as well, including the change
// from points made on opening.
void CPageSetupDlg::reject()
{
    *settings_ = saved_;
    ui::CHelpDialog::reject();
}

}  // namespace zolva::painter
