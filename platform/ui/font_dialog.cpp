// The program's font dialog.
#include "platform/ui/font_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace zolva::ui {
namespace {

// Shows a modal font chooser with a live sample. The constructor fills the lists from the starting
// choice, and from then on the widgets themselves hold the state: choice() reads them back
// whenever the sample, the Apply handler or the final result needs it. The constructor's way of
// encoding style and colour must therefore match how choice() decodes them.
struct NamedColour {
    const char* name;
    QColor colour;
};

const NamedColour kColours[] = {
    {"Black", QColor(0, 0, 0)},       {"Maroon", QColor(128, 0, 0)},    {"Green", QColor(0, 128, 0)},
    {"Olive", QColor(128, 128, 0)},   {"Navy", QColor(0, 0, 128)},      {"Purple", QColor(128, 0, 128)},
    {"Teal", QColor(0, 128, 128)},    {"Gray", QColor(128, 128, 128)},  {"Silver", QColor(192, 192, 192)},
    {"Red", QColor(255, 0, 0)},       {"Lime", QColor(0, 255, 0)},      {"Yellow", QColor(255, 255, 0)},
    {"Blue", QColor(0, 0, 255)},      {"Fuchsia", QColor(255, 0, 255)}, {"Aqua", QColor(0, 255, 255)},
    {"White", QColor(255, 255, 255)},
};

// MatchFixedString compares the whole text without regard to case. When nothing matches, the first
// row is chosen only if the list has no current item, so an existing selection stays.
void SelectText(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchFixedString);
    if (!found.isEmpty())
        list->setCurrentItem(found.front());
    else if (list->count() > 0 && list->currentItem() == nullptr)
        list->setCurrentRow(0);
}

}  // namespace

CFontDialog::CFontDialog(const FontChoice& start, QWidget* parent, ApplyHandler apply, FontLimits limits)
    : QDialog(parent),
      faces_(new QListWidget(this)),
      style_(new QComboBox(this)),
      sizes_(new QListWidget(this)),
      underline_(new QCheckBox(QStringLiteral("&Underline"), this)),
      color_(new QComboBox(this)),
      sample_(new QLabel(QStringLiteral("AaBbYyZz"), this)),
      apply_(std::move(apply))
{
    setWindowTitle(QStringLiteral("Font"));
    setObjectName(QStringLiteral("FontDialog%1").arg(kTemplateId));
    faces_->addItems(QFontDatabase::families());
    // A face that is not installed is still listed, at the top, so confirming the dialog unchanged
    // does not swap it for another font.
    if (!start.face.isEmpty() && faces_->findItems(start.face, Qt::MatchFixedString).isEmpty())
        faces_->insertItem(0, start.face);
    SelectText(faces_, start.face);
    style_->addItems(
        {QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"), QStringLiteral("Bold Italic")});
    // The index is 2 for bold plus 1 for italic, so bold italic gives 3, the last entry. The order
    // of the four texts above must keep to this.
    style_->setCurrentIndex((start.bold ? 2 : 0) + (start.italic ? 1 : 0));
    const int smallest = std::clamp(limits.minPoints, kMinPoints, kMaxPoints);
    // The lower bound is the smallest size already found, so reversed limits still leave one size:
    // with a minimum of 20 and a maximum of 10, both within the dialog's own range, the list holds
    // just 20.
    const int largest = std::clamp(limits.maxPoints, smallest, kMaxPoints);
    for (int points = smallest; points <= largest; ++points)
        sizes_->addItem(QString::number(points));
    // The starting size is clamped to the listed range, so its text is found. A start of 30 with a
    // largest size of 24 selects 24.
    SelectText(sizes_, QString::number(std::clamp(start.points, smallest, largest)));
    underline_->setChecked(start.underline);
    int colourIndex = -1;
    for (const NamedColour& c : kColours) {
        color_->addItem(QString::fromLatin1(c.name), c.colour);
        if (c.colour == start.color)
            colourIndex = color_->count() - 1;
    }
    // A colour outside the table gets an entry of its own after the 16 named ones, at index 16, so
    // it too survives an unchanged confirmation.
    if (colourIndex < 0) {
        color_->addItem(QStringLiteral("Custom"), start.color);
        colourIndex = color_->count() - 1;
    }
    color_->setCurrentIndex(colourIndex);
    sample_->setMinimumHeight(48);
    sample_->setFrameShape(QFrame::Box);
    sample_->setAlignment(Qt::AlignCenter);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply hands over the current choice and leaves the dialog open. A later Cancel does not undo
    // what the handler did with it.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
        if (apply_)
            apply_(choice());
    });

    auto* layout = new QGridLayout(this);
    // Each label's letter takes the keyboard to its list.
    const auto labelFor = [this](const char* text, QWidget* buddy) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setBuddy(buddy);
        return label;
    };
    layout->addWidget(labelFor("&Font:", faces_), 0, 0);
    layout->addWidget(labelFor("Font st&yle:", style_), 0, 1);
    layout->addWidget(labelFor("&Size:", sizes_), 0, 2);
    layout->addWidget(faces_, 1, 0);
    layout->addWidget(style_, 1, 1, Qt::AlignTop);
    layout->addWidget(sizes_, 1, 2);
    layout->addWidget(underline_, 2, 0);
    // This label is kept in a variable so that it can be hidden together with its list.
    QLabel* colorLabel = labelFor("&Color:", color_);
    layout->addWidget(colorLabel, 3, 0);
    layout->addWidget(color_, 3, 1);
    if (!limits.effects) {
        // Without effects the choice keeps the start's underline and colour.
        underline_->hide();
        colorLabel->hide();
        color_->hide();
    }
    layout->addWidget(sample_, 4, 0, 1, 3);
    layout->addWidget(buttons, 5, 0, 1, 3);

    // The signals are connected only after the lists are filled, so filling them does not redraw
    // the sample at each step; the single call at the end draws the first one.
    connect(faces_, &QListWidget::currentRowChanged, this, &CFontDialog::UpdateSample);
    connect(sizes_, &QListWidget::currentRowChanged, this, &CFontDialog::UpdateSample);
    connect(style_, &QComboBox::currentIndexChanged, this, &CFontDialog::UpdateSample);
    connect(color_, &QComboBox::currentIndexChanged, this, &CFontDialog::UpdateSample);
    connect(underline_, &QCheckBox::toggled, this, &CFontDialog::UpdateSample);
    UpdateSample();
}

FontChoice CFontDialog::choice() const
{
    FontChoice out;
    if (faces_->currentItem() != nullptr)
        out.face = faces_->currentItem()->text();
    // With no size selected the choice falls back to 10 points.
    out.points = sizes_->currentItem() != nullptr ? sizes_->currentItem()->text().toInt() : 10;
    // This undoes the index from the constructor: 3 is at least 2, so bold, and odd, so italic; 1
    // is italic only.
    out.bold = style_->currentIndex() >= 2;
    out.italic = style_->currentIndex() % 2 == 1;
    out.underline = underline_->isChecked();
    // The colour comes from the data stored with the entry, not from its name, so the custom entry
    // needs no special case.
    out.color = color_->currentData().value<QColor>();
    return out;
}

void CFontDialog::UpdateSample()
{
    const FontChoice c = choice();
    QFont font(c.face);
    font.setPointSize(c.points);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    font.setUnderline(c.underline);
    sample_->setFont(font);
    QPalette palette = sample_->palette();
    // QLabel draws its text in the WindowText role. The palette is copied from the label and
    // changed in that role, so its other colours stay.
    palette.setColor(QPalette::WindowText, c.color);
    sample_->setPalette(palette);
}

bool CFontDialog::ChooseFont(FontChoice& choice, QWidget* parent, ApplyHandler apply, FontLimits limits)
{
    // The dialog works on its own widgets, so the caller's choice is written only after OK and
    // stays as it was on Cancel, even if Apply was used in between.
    CFontDialog dialog(choice, parent, std::move(apply), limits);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.choice();
    return true;
}

}  // namespace zolva::ui
