// The Make EXE dialog and its icon chooser.
#include "deploy/packager/make_exe_dialog.h"

#include "deploy/packager/packager_ids.h"
#include "deploy/packager/runtime_maker.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

namespace zolva::deploy {
namespace {

// Lets the user choose an output name, a starting procedure and an icon, and has a runtime program
// made from them. ShowFolder reads a folder's icon files into records_, one decoded picture per
// list row, and the delegate paints straight from that vector, so list and vector must hold the
// same icons in the same order. A selection goes through ChooseIcon, which sets the icon path and
// enables OK; OK hands the request to deploy::MakeRuntimeProgram. The path of a finished program
// is kept in result_, which Run returns once the dialog has closed.
constexpr int kIconSize = 32;

// The control number becomes the object name in decimal, so a widget can be looked up by its
// number. Returning the widget with its own type lets creation, naming and assignment stand in one
// expression.
template <typename W>
W* named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// The icon list's entries: the icon at 4, 4 and its file name word-wrapped beside it, a frame one
// pixel inside the entry (black when selected), a dotted one three pixels inside for the caret.
class IconDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference, not a copy, so that a folder change in the dialog shows without telling
    // the delegate. The vector must outlive the painting.
    IconDelegate(const std::vector<IconRecord>& records, QObject* parent)
        : QStyledItemDelegate(parent),
          records_(records)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height is 40: the 32-pixel picture with 4 pixels above and below. A width of 160
        // stands in while the view has not given the entry one.
        return {option.rect.width() > 0 ? option.rect.width() : 160, kIconSize + 8};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        painter->fillRect(r, option.palette.base());
        const auto row = static_cast<std::size_t>(index.row());
        // ShowFolder replaces the records before it refills the list, so a row may briefly have no
        // record; it then gets its background and frame but no picture.
        if (row < records_.size()) {
            painter->drawImage(QRect(r.left() + 4, r.top() + 4, kIconSize, kIconSize), records_[row].picture);
            painter->setPen(option.palette.text().color());
            painter->drawText(QRect(r.left() + kIconSize + 8, r.top() + 4, r.width() - kIconSize - 8, r.height() - 4),
                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, records_[row].fileName);
        }
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // An unselected entry gets the same frame in the background colour, which makes it
        // invisible.
        painter->setPen(selected ? Qt::black : option.palette.base().color());
        // drawRect with a one-pixel pen paints one pixel further right and down than the
        // rectangle's size, hence -2 for an inset of 1: in a 160-pixel entry the frame covers
        // columns 1 to 158.
        painter->drawRect(r.adjusted(1, 1, -2, -2));
        if ((option.state & QStyle::State_HasFocus) != 0) {
            QPen dotted(Qt::black, 1, Qt::DotLine);
            painter->setPen(dotted);
            painter->drawRect(r.adjusted(3, 3, -4, -4));
        }
    }

private:
    const std::vector<IconRecord>& records_;
};

// Reads four bytes, lowest first: 10 20 30 00 (hex) gives 0x00302010. The caller makes sure that
// at + 3 lies inside b. The last byte is widened before the shift, as a value from 0x80 up would
// not fit a signed int.
std::uint32_t dwordAt(std::span<const std::uint8_t> b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

// The layout must be the one ClassifyIconImage returned for these very bytes, since no offset is
// checked again here. For 32 x 32 at 4 bits with a 64-byte colour table, the colour bits start at
// 104 (16 bytes a row) and the mask at 616 (4 bytes a row).
QImage IconPicture(std::span<const std::uint8_t> image, const IconImageLayout& layout)
{
    QImage picture(layout.width, layout.height, QImage::Format_ARGB32);
    const std::size_t table = 40;
    const std::size_t colours = table + layout.colourTableBytes;
    const std::size_t mask = colours + layout.colourBitsBytes;
    const std::size_t colourRow = layout.colourBitsBytes / static_cast<std::size_t>(layout.height);
    const std::size_t maskRow = layout.maskBytes / static_cast<std::size_t>(layout.height);
    for (int y = 0; y < layout.height; ++y) {
        // Rows are stored bottom-up.
        const std::size_t row = static_cast<std::size_t>(layout.height - 1 - y);
        for (int x = 0; x < layout.width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(layout.bits);
            const std::uint8_t byte = image[colours + row * colourRow + bit / 8];
            // The leftmost pixel lies in the highest bits of its byte. At 4 bits, x = 4 starts at
            // bit 16 and is shifted by 4, while x = 5 starts at bit 20 and is shifted by 0.
            const int shift = 8 - layout.bits - static_cast<int>(bit % 8);
            const std::uint32_t entry = (byte >> shift) & ((1u << layout.bits) - 1);
            // A table entry holds blue, green, red and a spare byte, so the value read is already
            // in QImage's 0xRRGGBB order; the spare byte is masked off below and full opacity put
            // in its place.
            const std::uint32_t bgr = dwordAt(image, table + entry * 4);
            const bool transparent =
                ((image[mask + row * maskRow + static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1) != 0;
            picture.setPixel(x, y, transparent ? 0u : (0xFF000000u | (bgr & 0xFFFFFFu)));
        }
    }
    return picture;
}

std::vector<IconRecord> LoadIconRecords(const QString& folder)
{
    std::vector<IconRecord> records;
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (!name.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive))
            continue;
        // A file that cannot be read or whose image is not supported is passed over without a
        // message, so the list can be shorter than the folder's count of .ico files.
        const auto image = ReadIconImage(QFile::encodeName(dir.filePath(name)).toStdString());
        if (!image)
            continue;
        const auto layout = ClassifyIconImage(*image);
        if (!layout)
            continue;
        records.push_back({name, *layout, IconPicture(*image, *layout)});
    }
    return records;
}

// The widgets come first, then the connections, then the procedures, and ShowFolder last, because
// it writes to the path label, both lists, the chosen label and the OK button.
CMakeExeDialog::CMakeExeDialog(const QString& applicationPath, const QString& stubFolder, QWidget* parent)
    : QDialog(parent),
      applicationPath_(applicationPath),
      stubFolder_(stubFolder)
{
    setObjectName(QStringLiteral("ICONEX"));
    setWindowTitle(QStringLiteral("Make EXE File"));
    auto* grid = new QGridLayout(this);
    const QString base = QFileInfo(applicationPath).completeBaseName();
    grid->addWidget(new QLabel(QStringLiteral("Application name:"), this), 0, 0);
    grid->addWidget(named(new QLabel(base, this), pkctl::ApplicationName), 0, 1);
    auto* outputLabel = new QLabel(QStringLiteral("Output &filename:"), this);
    output_ = named(new QLineEdit(base, this), pkctl::OutputName);
    // Cuts the text already there too: an application called INVENTORY is offered as INVENTOR.
    output_->setMaxLength(8);
    outputLabel->setBuddy(output_);
    grid->addWidget(outputLabel, 1, 0);
    grid->addWidget(output_, 1, 1);
    auto* procedureLabel = new QLabel(QStringLiteral("&Starting Zolexec:"), this);
    procedures_ = named(new QComboBox(this), pkctl::StartingProcedure);
    procedureLabel->setBuddy(procedures_);
    grid->addWidget(procedureLabel, 2, 0);
    grid->addWidget(procedures_, 2, 1);
    auto* pathLabel = new QLabel(QStringLiteral("&Path:"), this);
    path_ = named(new QLabel(this), pkctl::DirectoryPath);
    grid->addWidget(pathLabel, 3, 0);
    grid->addWidget(path_, 3, 1);
    directories_ = named(new QListWidget(this), pkctl::DirectoryList);
    pathLabel->setBuddy(directories_);
    icons_ = named(new QListWidget(this), pkctl::IconList);
    // The list does not take ownership of a delegate set on it; the parent given here does.
    icons_->setItemDelegate(new IconDelegate(records_, icons_));
    icons_->setUniformItemSizes(true);
    grid->addWidget(directories_, 4, 0);
    grid->addWidget(icons_, 4, 1);
    auto* iconLabel = new QLabel(QStringLiteral("&Icon:"), this);
    iconLabel->setBuddy(icons_);
    chosen_ = named(new QLabel(QStringLiteral("-none-"), this), pkctl::ChosenIcon);
    grid->addWidget(iconLabel, 5, 0);
    grid->addWidget(chosen_, 5, 1);
    auto* buttons = new QHBoxLayout;
    ok_ = named(new QPushButton(QStringLiteral("&OK"), this), pkctl::MakeOk);
    auto* cancel = named(new QPushButton(QStringLiteral("&Cancel"), this), pkctl::MakeCancel);
    ok_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 6, 0, 1, 2);
    resize(520, 420);

    // OK does not accept the dialog by itself, so that a failed attempt leaves it open with its
    // entries.
    connect(ok_, &QPushButton::clicked, this, &CMakeExeDialog::MakeRuntimeProgram);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(icons_, &QListWidget::itemSelectionChanged, this, &CMakeExeDialog::ChooseIcon);
    connect(directories_, &QListWidget::itemActivated, this, &CMakeExeDialog::EnterDirectory);
    connect(procedures_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // A name of 13 characters or more is not taken; the choice before stays.
        if (!text.isEmpty() && text.size() < 13)
            startingProcedure_ = text;
    });

    const engineif::CZOLAPP application(applicationPath, 1);
    QStringList tasks;
    application.GETTASKLIST(tasks);
    for (const QString& task : tasks)
        procedures_->addItem(QFileInfo(task).completeBaseName());
    // Set by hand, because choosing index 0 sends no signal when it is current already. A first
    // name of 12 characters is taken; one of 13 leaves the starting procedure empty.
    if (procedures_->count() > 0) {
        procedures_->setCurrentIndex(0);
        startingProcedure_ = procedures_->currentText().size() < 13 ? procedures_->currentText() : QString();
    }
    // The icons of the application's folder first.
    ShowFolder(QFileInfo(applicationPath).absolutePath());
}

void CMakeExeDialog::ShowFolder(const QString& folder)
{
    // EnterDirectory passes paths such as /apps/icons/.. here; cleaned, this becomes /apps, so the
    // path does not grow with each step up.
    iconFolder_ = QDir::cleanPath(folder);
    path_->setText(iconFolder_);
    directories_->clear();
    const QDir dir(iconFolder_);
    if (!dir.isRoot())
        directories_->addItem(QStringLiteral("[..]"));
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        directories_->addItem(QStringLiteral("[%1]").arg(sub));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    records_ = LoadIconRecords(iconFolder_);
    // Without the block, clearing and filling could call ChooseIcon on a half-filled list. It is
    // called once at the end instead, which drops the old choice and disables OK.
    icons_->blockSignals(true);
    icons_->clear();
    for (const IconRecord& record : records_)
        icons_->addItem(record.fileName);
    icons_->blockSignals(false);
    // The first entry is the caret's; highlighting chooses nothing.
    if (icons_->count() > 0)
        icons_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QApplication::restoreOverrideCursor();
    ChooseIcon();
}

void CMakeExeDialog::EnterDirectory()
{
    QListWidgetItem* item = directories_->currentItem();
    if (item == nullptr)
        return;
    // The text is copied before ShowFolder clears the list and deletes the item. Taking off the
    // brackets turns [..] into .. and [ICONS] into ICONS.
    QString name = item->text();
    name = name.mid(1, name.size() - 2);
    ShowFolder(QDir(iconFolder_).absoluteFilePath(name));
}

// Starts from no choice, so an emptied selection leaves neither an icon path nor an enabled OK
// button.
void CMakeExeDialog::ChooseIcon()
{
    chosen_->setText(QStringLiteral("-none-"));
    chosenIcon_.clear();
    const QList<QListWidgetItem*> selected = icons_->selectedItems();
    if (!selected.isEmpty()) {
        chosen_->setText(selected.front()->text());
        chosenIcon_ = QDir(iconFolder_).filePath(selected.front()->text());
    }
    // OK only with an icon.
    ok_->setEnabled(!chosenIcon_.isEmpty());
}

void CMakeExeDialog::MakeRuntimeProgram()
{
    RuntimeRequest request;
    request.applicationPath = applicationPath_;
    request.outputName = output_->text();
    request.startingProcedure = startingProcedure_;
    request.iconPath = chosenIcon_;
    request.stubFolder = stubFolder_;
    // The qualifier is needed: the method of the same name hides the free function inside this
    // class.
    const RuntimeResult made = deploy::MakeRuntimeProgram(request);
    if (made.programPath.isEmpty()) {
        ui::messageBox(made.message, ui::MB_OK | ui::MB_ICONSTOP, made.caption);
        // When no usable output name comes out of the field, the focus goes there, ready for
        // another try.
        if (OutputNameOf(output_->text()).isEmpty()) {
            output_->setFocus();
            return;
        }
        return;
    }
    // A result with a program path may still carry the caption ERROR. It then gets the stop icon,
    // but the dialog closes and returns the path all the same.
    ui::messageBox(made.message,
                   ui::MB_OK | (made.caption == QLatin1String("ERROR") ? ui::MB_ICONSTOP : ui::MB_ICONINFORMATION),
                   made.caption);
    result_ = made.programPath;
    accept();
}

// The old result is cleared first, so that cancelling a second run does not return the program of
// the first.
QString CMakeExeDialog::Run()
{
    result_.clear();
    exec();
    return result_;
}

}  // namespace zolva::deploy
