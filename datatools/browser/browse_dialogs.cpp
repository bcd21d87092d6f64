// The browser's open dialog on the file description picker.
#include "datatools/browser/browse_dialogs.h"

#include "datatools/browser/browse_layout.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zolva::datatools {
namespace {

const QString& noneItem()
{
    static const QString none = QStringLiteral("<none>");
    return none;
}

}  // namespace

QString MasterNameOf(const QString& chosen)
{
    const QString name = QFileInfo(chosen).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QStringList LayoutsForMaster(const QString& master)
{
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
            const QString canonical = file.canonicalFilePath();
            if (seen.contains(canonical))
                continue;
            seen.append(canonical);
            if (CBrowseLayout::MasterOf(file.filePath()).compare(master, Qt::CaseInsensitive) == 0)
                found.append(file.filePath());
        }
    }
    return found;
}

CBrowseOpenDlg::CBrowseOpenDlg(const QString& applicationFile)
    : CFileDescPickerDlg(applicationFile, QStringLiteral("Browser"), kBrowseOpenTemplate)
{
    auto* box = new QGroupBox(QStringLiteral("Browser Layout"), this);
    auto* column = new QVBoxLayout(box);
    column->addWidget(new QLabel(QStringLiteral("Layout &File:"), box));
    layouts_ = new QListWidget(box);
    layouts_->setObjectName(QString::number(browsectl::Layouts));
    column->addWidget(layouts_);
    auto* kinds = new QHBoxLayout;
    multipleRadio_ = new QRadioButton(QStringLiteral("&Multiple Record"), box);
    multipleRadio_->setObjectName(QString::number(browsectl::Multiple));
    singleRadio_ = new QRadioButton(QStringLiteral("&Single Record"), box);
    singleRadio_->setObjectName(QString::number(browsectl::Single));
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
    singleRadio_->setChecked(layout.multiRecordViewer == 0);
    description_->setText(layout.description);
}

void CBrowseOpenDlg::accept()
{
    const QListWidgetItem* item = layouts_->currentItem();
    layout_ = item == nullptr || item->text() == noneItem() ? QString() : item->text();
    multiple_ = multipleRadio_->isChecked();
    readOnly_ = readOnlyCheck_->isChecked();
    CFileDescPickerDlg::accept();
}

}  // namespace zolva::datatools
