// The packager's dialogs.
#include "deploy/packager/packager_dialogs.h"

#include "deploy/packager/package_model.h"
#include "deploy/packager/packager_ids.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolva::deploy {
namespace {

// Builds the packager's dialogs in code and turns what the user does in them into values the
// caller reads. The two modal dialogs write their answers through references or a pointer handed
// in by the caller, and do so only when OK passes its checks. The two progress dialogs show
// themselves on construction, take new text through their setters, and report a cancel only by
// raising the shared packagerCancelFlag. Widgets get their numeric control id as object name, so
// other code can find them by the numbers in packager_ids.h.
template <typename W>
W* named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// The button raises the flag and leaves the dialog open. The flag is not reset here, so a value of
// 1 stays until other code clears it.
QPushButton* cancelButton(QDialog* dialog)
{
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), dialog), 2);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [] { packagerCancelFlag() = 1; });
    return cancel;
}

}  // namespace

// ---- CCopyFilesDlg

CCopyFilesDlg::CCopyFilesDlg(QWidget* parent, QString& destination, bool& compress)
    : CHelpDialog(pkctl::CopyFilesTemplate, parent),
      destination_(destination),
      compressFlag_(compress),
      defaultArchive_(destination)
{
    // defaultArchive_ took its own copy of the path in the initializer list, so emptying the
    // caller's string here loses nothing. If the user cancels, the caller is left with an empty
    // destination.
    destination_.clear();
    setWindowTitle(QStringLiteral("Copy"));
    auto* layout = new QVBoxLayout(this);
    directoryLabel_ = named(new QLabel(QStringLiteral("Directory for copy:"), this), pkctl::DirectoryLabel);
    archiveLabel_ = named(new QLabel(QStringLiteral("Compressed file name (.zip):"), this), pkctl::ArchiveLabel);
    edit_ = named(new QLineEdit(this), pkctl::Destination);
    // The limit counts typed characters only; the home folder, archive name and suffix that accept
    // adds come on top.
    edit_->setMaxLength(128);
    edit_->setMinimumWidth(360);
    directoryLabel_->setBuddy(edit_);
    archiveLabel_->setBuddy(edit_);
    compress_ = named(new QCheckBox(QStringLiteral("Compress files (&ZIP)"), this), pkctl::Compress);
    // The box starts checked whatever the caller's flag holds. That flag is only an output,
    // written in accept.
    compress_->setChecked(true);
    layout->addWidget(directoryLabel_);
    layout->addWidget(archiveLabel_);
    layout->addWidget(edit_);
    layout->addWidget(compress_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), 1);
    named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), 2);
    ok_->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCopyFilesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCopyFilesDlg::reject);
    connect(edit_, &QLineEdit::textChanged, this, &CCopyFilesDlg::updateControls);
    connect(compress_, &QCheckBox::toggled, this, &CCopyFilesDlg::updateControls);
    // The signals connected above fire on changes only, so this first call sets up the starting
    // state: archive label shown and OK disabled while the edit is empty.
    updateControls();
}

void CCopyFilesDlg::updateControls()
{
    // Exactly one label shows: the archive's while compressing.
    archiveLabel_->setVisible(compress_->isChecked());
    directoryLabel_->setVisible(!compress_->isChecked());
    ok_->setEnabled(!edit_->text().isEmpty());
}

void CCopyFilesDlg::accept()
{
    // The name keeps its case; "~" stands for the home folder as in a shell.
    QString typed = edit_->text().trimmed();
    // Only the leading "~" is replaced and the slash is kept, so with home /home/u "~/out" becomes
    // /home/u/out. A bare "~" or "~name" stays as typed.
    if (typed.startsWith(QLatin1String("~/")))
        typed = QDir::homePath() + typed.mid(1);
    const bool compress = compress_->isChecked();
    QString target = typed;
    if (compress) {
        // A folder (or a name ending in "/") gets the application's name as the archive's.
        if (typed.endsWith(QLatin1Char('/')) || QFileInfo(typed).isDir())
            target = QDir(typed).filePath(QFileInfo(defaultArchive_).completeBaseName());
        // With the application /apps/sales.app, typing "/tmp/" gives /tmp/sales and then
        // /tmp/sales.ZIP. A name that already has a suffix, such as backup.zip, is left alone.
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".ZIP");
    }
    // The folder that must exist is the archive's parent when compressing, and the typed path
    // itself when copying plain files. It is not created here; a missing one brings up the message
    // and keeps the dialog open for correction.
    const QString folder = compress ? QFileInfo(target).absolutePath() : QFileInfo(typed).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) {
        ui::messageBox(ui::loadString(pkstr::NoDestination) + QStringLiteral("\n") + folder, ui::MB_OK,
                       ui::loadString(pkstr::Caption));
        edit_->setFocus();
        return;
    }
    // Both outputs are set together and only after the folder check, so a refused or cancelled
    // dialog leaves the flag unchanged and the destination empty.
    compressFlag_ = compress;
    destination_ = compress ? QFileInfo(target).absoluteFilePath() : folder;
    CHelpDialog::accept();
}

// ---- CPickFilesDlg

CPickFilesDlg::CPickFilesDlg(unsigned templateId, QWidget* parent, const QString& caption, const QStringList& offered,
                             QStringList* result)
    : CHelpDialog(templateId, parent),
      result_(result)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    list_ = named(new QListWidget(this), pkctl::PickList);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting is switched on before the names go in, so row order is sorted order, which accept
    // relies on for its result.
    list_->setSortingEnabled(true);
    list_->addItems(offered);
    list_->setMinimumWidth(420);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), 1);
    named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), 2);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPickFilesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPickFilesDlg::reject);
    // Nothing is selected at the start and no selection signal has fired yet, so OK has to be
    // disabled by hand.
    ok_->setEnabled(false);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { ok_->setEnabled(!list_->selectedItems().isEmpty()); });
}

void CPickFilesDlg::accept()
{
    // A null result pointer is allowed and simply drops the choice. Otherwise the old contents are
    // replaced, and walking the rows returns the names in the list's sorted order rather than the
    // order they were clicked.
    if (result_ != nullptr) {
        result_->clear();
        for (int i = 0; i < list_->count(); ++i) {
            if (list_->item(i)->isSelected())
                *result_ << list_->item(i)->text();
        }
    }
    CHelpDialog::accept();
}

// ---- progress dialogs

void CCopyProgressDlg::reject()
{
    packagerCancelFlag() = 1;
}

void CScanProgressDlg::reject()
{
    packagerCancelFlag() = 1;
}

CCopyProgressDlg::CCopyProgressDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QString::number(pkctl::CopyProgressTemplate));
    setWindowTitle(QStringLiteral("Copying..."));
    auto* layout = new QVBoxLayout(this);
    source_ = named(new QLabel(this), pkctl::Source);
    target_ = named(new QLabel(this), pkctl::Target);
    source_->setMinimumWidth(360);
    layout->addWidget(source_);
    layout->addWidget(new QLabel(QStringLiteral("To"), this));
    layout->addWidget(target_);
    layout->addWidget(cancelButton(this), 0, Qt::AlignHCenter);
    // Unlike exec, show returns at once, so the owner can go on working while the dialog is up.
    show();
}

void CCopyProgressDlg::SetSource(const QString& text)
{
    // Setting the text only schedules a repaint, so a long-running caller has to let events be
    // processed before the new line can be seen.
    source_->setText(text);
}

void CCopyProgressDlg::SetTarget(const QString& text)
{
    target_->setText(text);
}

CScanProgressDlg::CScanProgressDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QString::number(pkctl::ScanProgressTemplate));
    setWindowTitle(QStringLiteral("Packager"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(named(new QLabel(QStringLiteral("Scanning Files..."), this), pkctl::ScanTitle));
    file_ = named(new QLabel(this), pkctl::ScanFile);
    detail_ = named(new QLabel(this), pkctl::ScanDetail);
    file_->setMinimumWidth(360);
    layout->addWidget(file_);
    layout->addWidget(detail_);
    layout->addWidget(cancelButton(this), 0, Qt::AlignHCenter);
    show();
}

void CScanProgressDlg::SetFile(const QString& text)
{
    file_->setText(text);
}

void CScanProgressDlg::SetDetail(const QString& text)
{
    detail_->setText(text);
}

}  // namespace zolva::deploy
