// The Report Images dialog and the image editor it starts.
#include "painter/report_images_dlg.h"

#include "painter/page_setup_dlg.h"
#include "platform/ui/file_dialog.h"
#include "platform/win/profile.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zolva::painter {
namespace {

// Edits the report's images as rows of a sorted list box and writes them back to the caller's list
// only when OK is pressed. A row keeps the file name as its text and four floats, x, y, width and
// height, under kRecordRole. Selecting a row fills the edits; an edit that loses focus passes
// through eventFilter to commitName or commitNumbers, which store its content in the row. The
// pending_ flag decides whether a typed name renames the selected row or makes a new one. A double
// click with Ctrl starts the external editor on the row's file.
constexpr int kNameLength = 80;
constexpr int kNumberLength = 8;
constexpr int kRecordRole = Qt::UserRole;

}  // namespace

// A key that is present but blank trims to an empty string and is returned so, without falling
// back to xdg-open; StartImageEditor answers that with a message.
QString ImageEditorProgram()
{
    const auto value = win::profileString("ZAVIZE.INI", "Painter", "ImageEditor");
    return value ? QString::fromStdString(*value).trimmed() : QStringLiteral("xdg-open");
}

bool StartImageEditor(const QString& file)
{
    const QString program = ImageEditorProgram();
    if (program.isEmpty()) {
        ui::messageBox(QStringLiteral("No image editor is set. Name one as ImageEditor in the [Painter] section "
                                      "of ZAVIZE.INI."),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("Report Images"));
        return false;
    }
    // The file is the program's one argument, as a full path, so that no name is read as an option.
    const QString path = QFileInfo(file).absoluteFilePath();
    // The program text is passed whole and not split at spaces, so arguments written after the
    // name in the setting would count as part of the name. Success means only that the process
    // started; whether the file exists is not checked here.
    if (!QProcess::startDetached(program, {path})) {
        ui::messageBox(QStringLiteral("The image editor \"%1\" could not be started.").arg(program),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("Report Images"));
        return false;
    }
    return true;
}

// The image list is borrowed and must outlive the dialog. The controls exist once the constructor
// returns, but the rows are filled in by OnInitDialog.
CReportImagesDlg::CReportImagesDlg(QWidget* parent, CReportImageList* images, const QString& units)
    : ui::CCenteredDialog(imageids::Template, parent),
      images_(images),
      units_(units)
{
    setWindowTitle(QStringLiteral("Report Images"));
    buildControls();
}

CReportImagesDlg::~CReportImagesDlg() = default;

// Looks for the object name that buildControls made from the id, such as "1000" for the list. The
// search covers nested children, so the edits inside the group boxes are found too; an unknown id
// gives null.
QWidget* CReportImagesDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CReportImagesDlg::buildControls()
{
    auto named = [](auto* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    name_ = named(new QLineEdit(this), imageids::FileName);
    name_->setMaxLength(kNameLength);
    name_->installEventFilter(this);
    list_ = named(new QListWidget(this), imageids::List);
    list_->setSortingEnabled(true);
    // An item view gets its mouse events on the viewport, so the filter for the double click has
    // to sit there and not on the list itself.
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    unitsLabel_ = named(new QLabel(this), imageids::Units);

    auto* position = new QGroupBox(QStringLiteral("Position"), this);
    auto* size = new QGroupBox(QStringLiteral("Size"), this);
    // This order must stay that of the record, because showSelected and commitNumbers pair edit
    // and value by index.
    const int ids[4] = {imageids::X, imageids::Y, imageids::Width, imageids::Height};
    for (int i = 0; i < 4; ++i) {
        QGroupBox* group = i < 2 ? position : size;
        numbers_[i] = named(new QLineEdit(group), ids[i]);
        numbers_[i]->setMaxLength(kNumberLength);
        numbers_[i]->installEventFilter(this);
    }
    auto* positionLayout = new QGridLayout(position);
    auto* sizeLayout = new QGridLayout(size);
    // The index gives both places: the width, i = 2, goes to the size group because 2 is not below
    // 2, and to row 0 because 2 % 2 is 0.
    for (int i = 0; i < 4; ++i) {
        QGridLayout* layout = i < 2 ? positionLayout : sizeLayout;
        layout->addWidget(
            new QLabel(i % 2 == 0 ? QStringLiteral("X:") : QStringLiteral("Y:"), numbers_[i]->parentWidget()), i % 2,
            0);
        layout->addWidget(numbers_[i], i % 2, 1);
    }

    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), ui::IDOK);
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), ui::IDCANCEL);
    auto* add = named(new QPushButton(QStringLiteral("&New"), this), imageids::New);
    auto* browse = named(new QPushButton(QStringLiteral("&Browse..."), this), imageids::Browse);
    auto* remove = named(new QPushButton(QStringLiteral("&Delete"), this), imageids::Delete);
    // Without autoDefault these buttons do not become the default when they get the focus, so
    // Enter stays with OK.
    for (QPushButton* button : {cancel, add, browse, remove})
        button->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CReportImagesDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CReportImagesDlg::reject);
    connect(add, &QPushButton::clicked, this, &CReportImagesDlg::newEntry);
    connect(browse, &QPushButton::clicked, this, &CReportImagesDlg::browse);
    connect(remove, &QPushButton::clicked, this, &CReportImagesDlg::deleteEntry);

    auto* unitsRow = new QHBoxLayout;
    unitsRow->addWidget(new QLabel(QStringLiteral("Units:"), this));
    unitsRow->addWidget(unitsLabel_, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(name_);
    left->addWidget(list_, 1);
    auto* middle = new QVBoxLayout;
    middle->addLayout(unitsRow);
    middle->addWidget(position);
    middle->addWidget(size);
    middle->addStretch(1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {ok, cancel, add, browse, remove})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(middle);
    layout->addLayout(buttons);
}

std::array<float, 4> CReportImagesDlg::EntryRecord(const QListWidgetItem* item)
{
    std::array<float, 4> record{};
    if (item == nullptr)
        return record;
    const QVariantList values = item->data(kRecordRole).toList();
    // Values that are not stored stay zero: a list of two gives x and y with a width and height of
    // 0.
    for (int i = 0; i < 4 && i < values.size(); ++i)
        record[static_cast<std::size_t>(i)] = values[i].toFloat();
    return record;
}

QListWidgetItem* CReportImagesDlg::addEntry(const QString& name, const std::array<float, 4>& record)
{
    auto* item = new QListWidgetItem(name);
    // The record is set before the row joins the list, so a handler run by the list's signals
    // finds the entry complete.
    item->setData(kRecordRole, QVariantList{record[0], record[1], record[2], record[3]});
    // Sorting decides where the row lands, so callers go on with the returned pointer and not with
    // a row number.
    list_->addItem(item);
    return item;
}

bool CReportImagesDlg::OnInitDialog()
{
    ui::CCenteredDialog::OnInitDialog();
    for (int i = 0; i < images_->GetCount(); ++i) {
        const request::CReportImage* image = images_->Item(i);
        addEntry(image->GetFileName(), {image->GetX(), image->GetY(), image->GetWidth(), image->GetHeight()});
    }
    unitsLabel_->setText(units_);
    // With no rows there is nothing to rename, so the first name typed makes an entry.
    pending_ = list_->count() == 0;
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    showSelected();
    return true;
}

void CReportImagesDlg::showSelected()
{
    QListWidgetItem* item = list_->currentItem();
    if (item == nullptr)
        return;
    if (!item->data(kRecordRole).isValid())
        item->setData(kRecordRole, QVariantList{0.0f, 0.0f, 0.0f, 0.0f});
    const std::array<float, 4> record = EntryRecord(item);
    for (int i = 0; i < 4; ++i)
        numbers_[i]->setText(QString::asprintf("%.2f", static_cast<double>(record[static_cast<std::size_t>(i)])));
    showName(item->text());
}

void CReportImagesDlg::showZeros()
{
    for (QLineEdit* edit : numbers_)
        edit->setText(QStringLiteral("0.0"));
}

void CReportImagesDlg::showName(const QString& name)
{
    // The edit takes a typed name up to the limit, and shows a longer browsed path whole.
    name_->setMaxLength(std::max(kNameLength, static_cast<int>(name.size())));
    // The limit has to be raised before this call, since setText cuts the text to the limit in
    // force.
    name_->setText(name);
}

// Renames the selected row, or adds a row when a new entry is pending or the list is empty. With
// rows present, none selected and nothing pending, the typed text has no target and is left alone.
void CReportImagesDlg::commitName()
{
    QListWidgetItem* selected = list_->currentItem();
    if (selected == nullptr && !pending_ && list_->count() > 0)
        return;
    // A name typed is taken up to its limit; a browsed path, longer, is kept as it stands.
    const QString text =
        selected != nullptr && name_->text() == selected->text() ? name_->text() : name_->text().left(kNameLength);
    if (!pending_ && list_->count() > 0) {
        // An emptied name keeps the entry's own.
        if (text.isEmpty() || text == selected->text())
            return;
        // Taking out the current row moves the selection and so runs showSelected, which
        // overwrites the edits; text and record are therefore copied out first. The renamed entry
        // is a new item with the old position and size.
        const std::array<float, 4> record = EntryRecord(selected);
        delete list_->takeItem(list_->row(selected));
        list_->setCurrentItem(addEntry(text, record));
        return;
    }
    // The flag is cleared for an empty name too, so leaving the edit blank after New calls the new
    // entry off.
    pending_ = false;
    if (text.isEmpty())
        return;
    list_->setCurrentItem(addEntry(text, {}));
    showZeros();
}

// Whichever number edit was left, all four are read and the whole record is replaced. The edits
// hold what showSelected printed, so a stored 1.256 is read back from the text 1.26.
void CReportImagesDlg::commitNumbers()
{
    QListWidgetItem* selected = list_->currentItem();
    if (selected == nullptr)
        return;
    std::array<float, 4> record{};
    for (int i = 0; i < 4; ++i)
        ReadMargin(numbers_[i]->text().left(kNumberLength), record[static_cast<std::size_t>(i)]);
    selected->setData(kRecordRole, QVariantList{record[0], record[1], record[2], record[3]});
}

void CReportImagesDlg::newEntry()
{
    // The edit's present name is settled before pending_ is set. Were the flag set first,
    // commitName would add the selected row's unchanged name as a second row.
    commitName();
    showName(QString());
    name_->setFocus();
    pending_ = true;
}

void CReportImagesDlg::browse()
{
    const QString path =
        ui::chooseFilePath(this, QStringLiteral("Browse"), QString(),
                           QStringLiteral("Bitmap Files (*.bmp *.BMP);;Metafiles (*.wmf *.WMF)"), false);
    if (path.isEmpty())
        return;
    QListWidgetItem* item = addEntry(path, {});
    // The flag must be down before the focus moves to the list: the name edit's FocusOut runs
    // commitName, which would otherwise add the path again.
    pending_ = false;
    list_->setCurrentItem(item);
    showName(item->text());
    list_->setFocus();
    showZeros();
}

void CReportImagesDlg::deleteEntry()
{
    QListWidgetItem* selected = list_->currentItem();
    if (selected == nullptr)
        return;
    delete list_->takeItem(list_->row(selected));
    if (list_->count() > 0) {
        // If row 0 is already current, setCurrentRow signals nothing, so the edits are refreshed
        // by an explicit call.
        list_->setCurrentRow(0);
        showSelected();
        return;
    }
    // The pending_ flag can stay as it is, because commitName makes a new entry whenever the list
    // is empty.
    showName(QString());
    for (QLineEdit* edit : numbers_)
        edit->clear();
}

bool CReportImagesDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving an edit is only observed: the event still goes on to the base class and the edit
    // itself.
    if (event->type() == QEvent::FocusOut) {
        if (watched == name_)
            commitName();
        else
            for (QLineEdit* edit : numbers_)
                if (watched == edit)
                    commitNumbers();
    } else if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->modifiers() & Qt::ControlModifier) != 0 && list_->itemAt(mouse->position().toPoint()) != nullptr) {
            // Making the clicked row current fills the name edit, from which the next line takes
            // the file.
            list_->setCurrentItem(list_->itemAt(mouse->position().toPoint()));
            StartImageEditor(name_->text());
            return true;
        }
    }
    return ui::CCenteredDialog::eventFilter(watched, event);
}

void CReportImagesDlg::accept()
{
    // What is typed and not yet taken is kept, as when the edit is left.
    if (name_->hasFocus())
        commitName();
    for (QLineEdit* edit : numbers_)
        if (edit->hasFocus())
            commitNumbers();
    // The pending edits must be in their rows by now, as the caller's list is rebuilt from the
    // rows alone. The images come out in the sorted order of the list box, not in the order they
    // arrived.
    request::DeleteObListContents(images_);
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        const std::array<float, 4> record = EntryRecord(item);
        images_->Append(new request::CReportImage(item->text(), record[0], record[1], record[2], record[3]));
    }
    ui::CCenteredDialog::accept();
}

}  // namespace zolva::painter
