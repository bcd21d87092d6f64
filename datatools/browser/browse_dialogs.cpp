// The browser's open dialog on the file description picker.
#include "datatools/browser/browse_dialogs.h"

#include "datatools/browser/browse_layout.h"
#include "datatools/browser/browse_tool.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace zolva::datatools {
namespace {

const QString& noneItem()
{
    static const QString none = QStringLiteral("<none>");
    return none;
}

}  // namespace

// The cut is at the first dot, not the last: "data/sales.v2.mas" gives "sales". A name without a
// dot comes back whole.
QString MasterNameOf(const QString& chosen)
{
    const QString name = QFileInfo(chosen).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

namespace {

// The layout files in the working folder and along ZOLPATH, each once, whose master is accepted.
QStringList layoutFiles(const std::function<bool(const QString&)>& wanted)
{
    // The working folder comes first, so its files head the list. With ZOLPATH unset it is the
    // only folder searched.
    QStringList folders{QStringLiteral(".")};
    const QString path = QString::fromLocal8Bit(qgetenv("ZOLPATH"));
    for (const QString& folder : path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(folder);
    QStringList found;
    QStringList seen;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
            if (file.suffix().compare(QStringLiteral("BRW"), Qt::CaseInsensitive) != 0)
                continue;
            // The canonical path is absolute with links resolved, so a folder reached both as "."
            // and by its full name on ZOLPATH lists its files once, under the path met first.
            const QString canonical = file.canonicalFilePath();
            if (seen.contains(canonical))
                continue;
            // Noted before the test, so a file that is refused is not opened and tested again when
            // another folder leads to it.
            seen.append(canonical);
            if (wanted(file.filePath()))
                found.append(file.filePath());
        }
    }
    return found;
}

}  // namespace

QStringList LayoutsForMaster(const QString& master)
{
    // Each candidate is opened to read its MasterFile, so the cost grows with the number of layout
    // files. Holding master by reference is enough because the test runs only while layoutFiles
    // does.
    return layoutFiles(
        [&](const QString& file) { return CBrowseLayout::MasterOf(file).compare(master, Qt::CaseInsensitive) == 0; });
}

QStringList AllLayoutFiles()
{
    return layoutFiles([](const QString&) { return true; });
}

CBrowseOpenDlg::CBrowseOpenDlg(const QString& applicationFile)
    : CFileDescPickerDlg(applicationFile, QStringLiteral("Browser"), kBrowseOpenTemplate)
{
    auto* box = new QGroupBox(QStringLiteral("Browser Layout"), this);
    auto* column = new QVBoxLayout(box);
    auto* layoutLabel = new QLabel(QStringLiteral("Layout &File:"), box);
    column->addWidget(layoutLabel);
    layouts_ = new QListWidget(box);
    layoutLabel->setBuddy(layouts_);
    layouts_->setObjectName(QString::number(browsectl::Layouts));
    column->addWidget(layouts_);
    auto* kinds = new QHBoxLayout;
    multipleRadio_ = new QRadioButton(QStringLiteral("&Multiple Record"), box);
    multipleRadio_->setObjectName(QString::number(browsectl::Multiple));
    singleRadio_ = new QRadioButton(QStringLiteral("&Single Record"), box);
    singleRadio_->setObjectName(QString::number(browsectl::Single));
    // Agrees with CBrowseLayout, which takes multiple record when there is no layout file.
    multipleRadio_->setChecked(true);
    kinds->addWidget(multipleRadio_);
    kinds->addWidget(singleRadio_);
    column->addLayout(kinds);
    readOnlyCheck_ = new QCheckBox(QStringLiteral("&Read Only"), box);
    readOnlyCheck_->setObjectName(QString::number(browsectl::ReadOnly));
    column->addWidget(readOnlyCheck_);
    description_ = new QLineEdit(box);
    description_->setObjectName(QString::number(browsectl::Description));
    description_->setReadOnly(true);
    column->addWidget(description_);
    // Before the OK and Cancel buttons.
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout()))
        outer->insertWidget(outer->count() - 1, box);
    // Connected before the first row is selected below, so that selection already runs
    // layoutChosen. The radio buttons and the description it sets must exist by this point.
    connect(layouts_, &QListWidget::itemSelectionChanged, this, [this] { layoutChosen(); });
    connect(layouts_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    layouts_->addItem(noneItem());
    layouts_->setCurrentRow(0);
}

void CBrowseOpenDlg::OnSelectionChanged()
{
    CFileDescPickerDlg::OnSelectionChanged();
    const QListWidgetItem* item = list()->currentItem();
    const QSignalBlocker block(layouts_);
    layouts_->clear();
    layouts_->addItem(noneItem());
    if (item != nullptr)
        layouts_->addItems(LayoutsForMaster(MasterNameOf(item->text())));
    layouts_->setCurrentRow(0);
    layoutChosen();
}

void CBrowseOpenDlg::layoutChosen()
{
    const QListWidgetItem* item = layouts_->currentItem();
    CBrowseLayout layout;
    layout.SetFiles(QString(), item == nullptr || item->text() == noneItem() ? QString() : item->text());
    multipleRadio_->setChecked(layout.multiRecordViewer != 0);
    // Both buttons are set because Qt does not let the checked button of an exclusive group be
    // switched off directly. For a single record layout the call above changes nothing, and
    // checking this one moves the mark.
    singleRadio_->setChecked(layout.multiRecordViewer == 0);
    description_->setText(layout.description);
}

// The answers are copied before the base class closes the dialog. The viewer kind comes from the
// radio buttons, so a user's change there wins over the layout's own value.
void CBrowseOpenDlg::accept()
{
    const QListWidgetItem* item = layouts_->currentItem();
    layout_ = item == nullptr || item->text() == noneItem() ? QString() : item->text();
    multiple_ = multipleRadio_->isChecked();
    readOnly_ = readOnlyCheck_->isChecked();
    CFileDescPickerDlg::accept();
}

CBrowseLocateDlg::CBrowseLocateDlg(CBrowseTool& browser, QWidget* parent) : QDialog(parent), browser_(browser)
{
    setObjectName(QString::number(kBrowseLocateTemplate));
    setWindowTitle(QStringLiteral("Locate"));
    auto* column = new QVBoxLayout(this);
    auto* fieldLabel = new QLabel(QStringLiteral("&Field:"), this);
    column->addWidget(fieldLabel);
    fields_ = new QComboBox(this);
    fieldLabel->setBuddy(fields_);
    fields_->setObjectName(QString::number(browsectl::LocateField));
    // Every field of the views, in the views' order.
    CBrowseRecordAccess& access = browser_.access();
    // lastField is inclusive, hence the <=: a view that starts at field 5 in a segment ending at
    // field 8 adds fields 5, 6, 7 and 8.
    for (const CMultiRecordView* view : browser_.views())
        for (int f = view->firstField(); f <= access.Segment(view->segment()).lastField; ++f)
            fields_->addItem(QString::fromLatin1(access.Field(f).name));
    fields_->setCurrentIndex(0);
    column->addWidget(fields_);
    auto* valueLabel = new QLabel(QStringLiteral("&Value:"), this);
    column->addWidget(valueLabel);
    value_ = new QLineEdit(this);
    valueLabel->setBuddy(value_);
    value_->setObjectName(QString::number(browsectl::LocateValue));
    column->addWidget(value_);
    auto* buttons = new QDialogButtonBox(this);
    find_ = buttons->addButton(QStringLiteral("&Find"), QDialogButtonBox::ActionRole);
    find_->setObjectName(QString::number(browsectl::LocateFind));
    find_->setDefault(true);
    // Stays off until the handler below sees some text.
    find_->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QString::number(ui::IDCANCEL));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(find_, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(value_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typed text: upper case unless the browser keeps mixed case; a new search.
        if (browser_.settings().allowMixedCase == 0 && text != text.toUpper()) {
            // setText moves the cursor to the end, so its place is kept for typing in the middle
            // of the value. It also runs this handler again with the upper-case text, and that
            // inner run resets the search, so the outer one just returns.
            const int at = value_->cursorPosition();
            value_->setText(text.toUpper());
            value_->setCursorPosition(at);
            return;
        }
        if (!text.isEmpty()) {
            find_->setEnabled(true);
            // A count of 0 makes the next press a first search instead of one that goes on from
            // the last match.
            found_ = 0;
            wrapped_ = false;
            find_->setText(QStringLiteral("&Find"));
        }
    });
}

// One press of Find. found_ counts the matches since the search began and wrapped_ tells that the
// end was already reported. With two matching records, presses one and two find them, the third
// says there are no more, and the fourth asks whether to start again; after Yes the same press
// goes on to find the first one.
void CBrowseLocateDlg::OnFind()
{
    const QString field = fields_->currentText();
    const QString text = value_->text();
    for (;;) {
        if (browser_.FindInViews(field, text, found_ == 0)) {
            find_->setText(QStringLiteral("Find &Next"));
            ++found_;
            return;
        }
        // A miss on a first search ends the press, which also keeps the loop from going round for
        // ever after a restart.
        if (found_ == 0) {
            browseBox(QStringLiteral("No record holds that value."), ui::MB_OK);
            return;
        }
        // The first miss after a match is only reported; the question waits for the next press.
        if (!wrapped_) {
            browseBox(QStringLiteral("There are no further records with that value."), ui::MB_OK);
            wrapped_ = true;
            return;
        }
        if (browseBox(QStringLiteral("Search again from the first record?"), ui::MB_ICONQUESTION | ui::MB_YESNO) !=
            ui::IDYES)
            return;
        // The state must be cleared along with the restart, so that the next round passes true for
        // a first search and the end is reported afresh.
        browser_.RestartFind(field);
        wrapped_ = false;
        found_ = 0;
    }
}

CBrowseSaveDlg::CBrowseSaveDlg(CBrowseTool&, const QString& applicationFile, QWidget* parent)
    : QDialog(parent),
      application_(applicationFile)
{
    setObjectName(QString::number(browsectl::kBrowseSaveTemplate));
    setWindowTitle(QStringLiteral("Browser"));
    auto* column = new QVBoxLayout(this);
    // Each label's letter takes the keyboard to the field below it.
    auto* nameLabel = new QLabel(QStringLiteral("Layout File &Name:"), this);
    column->addWidget(nameLabel);
    name_ = new QLineEdit(this);
    name_->setObjectName(QString::number(browsectl::SaveName));
    nameLabel->setBuddy(name_);
    column->addWidget(name_);
    auto* descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
    column->addWidget(descriptionLabel);
    descriptionEdit_ = new QLineEdit(this);
    descriptionEdit_->setObjectName(QString::number(browsectl::SaveDescription));
    descriptionLabel->setBuddy(descriptionEdit_);
    column->addWidget(descriptionEdit_);
    auto* listLabel = new QLabel(QStringLiteral("Browser &Layout File Names:"), this);
    column->addWidget(listLabel);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(browsectl::SaveList));
    listLabel->setBuddy(list_);
    // Not limited to the current master, so the list can offer layouts made for other data
    // descriptions.
    list_->addItems(AllLayoutFiles());
    column->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setEnabled(false);
    column->addWidget(buttons);
    // accept is virtual, so this connection and the double-click one below reach this class's
    // accept, which completes the name.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textEdited comes from the user's typing and not from setText, so filling the name from the
    // list does not clear the list's selection.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        ok_->setEnabled(!text.trimmed().isEmpty());
        list_->clearSelection();
    });
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item == nullptr)
            return;
        name_->setText(item->text());
        CBrowseLayout layout;
        layout.SetFiles(QString(), item->text());
        descriptionEdit_->setText(layout.description);
        // Set here because the setText above does not raise textEdited, the only other place that
        // enables OK.
        ok_->setEnabled(true);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void CBrowseSaveDlg::accept()
{
    // A double-click in the list comes here without the OK button, so its enabled state is not
    // enough and a blank name is tested again. The dialog then stays open.
    QString name = name_->text().trimmed();
    if (name.isEmpty())
        return;
    // A bare name goes in the application's data write folder; the extension is the browser's.
    if (QFileInfo(name).isRelative() && !name.contains(QLatin1Char('/'))) {
        // Stays empty when there is no application or no write folder is given back; the name is
        // then left relative to the working folder. A name such as "layouts/east" has a folder of
        // its own and does not come through here.
        QString folder;
        if (!application_.isEmpty())
            zolva::engineif::CZOLAPP(application_, 1).GETDATAWRITEPATH(folder);
        if (!folder.isEmpty())
            name = QDir(folder).filePath(name);
    }
    const QFileInfo info(name);
    // "east" becomes "east.BRW" and "east.txt" also becomes "east.BRW", while "east.brw" is kept
    // as typed. Only the part after the last dot is replaced, so "a.b.txt" gives "a.b.BRW".
    if (info.suffix().compare(QStringLiteral("BRW"), Qt::CaseInsensitive) != 0)
        name = QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".BRW"));
    fileName_ = name;
    description_ = descriptionEdit_->text();
    QDialog::accept();
}

CBrowseFilterDlg::CBrowseFilterDlg(CBrowseTool& browser, QWidget* parent) : QDialog(parent), browser_(browser)
{
    setObjectName(QString::number(browsectl::kBrowseFilterTemplate));
    setWindowTitle(browseText(browsetext::FilterCaption));
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Records where (one test a line, for example REGION EQ 'EAST'):"), this);
    column->addWidget(label);
    lines_ = new QPlainTextEdit(this);
    lines_->setObjectName(QString::number(browsectl::FilterLines));
    label->setBuddy(lines_);
    // Starts from the filter in force, one test a line, the same form that accept splits again.
    lines_->setPlainText(browser.layout().filters.join(QLatin1Char('\n')));
    column->addWidget(lines_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* assistant = buttons->addButton(QStringLiteral("&Assistant..."), QDialogButtonBox::ActionRole);
    assistant->setObjectName(QString::number(browsectl::FilterAssistant));
    assistant->setEnabled(false);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CBrowseFilterDlg::accept()
{
    QStringList lines;
    // Blank lines are dropped and the rest trimmed, so an emptied box hands SetFilterLines an
    // empty list.
    for (const QString& line : lines_->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    // A line that is not good is named in a message; the old filter and the typed lines stay.
    if (browser_.SetFilterLines(lines))
        QDialog::accept();
}

}  // namespace zolva::datatools
