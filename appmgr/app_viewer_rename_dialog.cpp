// The rename of a dropped file: the new name in capitals, at most 8 characters, no file of that
// name yet; the file is copied under it, and a copy that fails leaves nothing behind.
#include "appmgr/app_viewer_rename_dialog.h"
#include "appmgr/appmgr_ids.h"

#include "appmgr/app_viewer.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>

namespace zolva::appmgr {

namespace {

// A file of that name in the directory, compared without regard to case as DOS names are.
bool nameTaken(const QString& directory, const QString& name)
{
    QString found;
    zolva::engineif::FINDFILE(name, found, directory.isEmpty() ? QStringLiteral(".") : directory);
    return !found.isEmpty();
}

}  // namespace

CRenameDropDlg::CRenameDropDlg(const QString& sourcePath)
    : CHelpDialog(kTemplateId, nullptr, 0),
      sourcePath_(sourcePath)
{
    auto* layout = new QGridLayout(this);
    auto* heading = new QLabel(QStringLiteral("To complete this operation you must rename the file"), this);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("From:"), this), 1, 0, 1, 2);
    source_ = new QLabel(this);
    source_->setObjectName(QString::number(SourceText));
    layout->addWidget(source_, 2, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("To:"), this), 3, 0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QString::number(NewNameEdit));
    layout->addWidget(edit_, 3, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRenameDropDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRenameDropDlg::reject);
    layout->addWidget(buttons, 0, 2, 4, 1);
}

CRenameDropDlg::~CRenameDropDlg() = default;

bool CRenameDropDlg::OnInitDialog()
{
    source_->setText(sourcePath_);
    edit_->setText(sourcePath_);
    // The kind comes from the file's own extension; a period in a directory name once left it
    // unset.
    QString extension = QFileInfo(sourcePath_).suffix();
    MakeUpper(extension);
    data_ = extension == QLatin1StringView("MAS");
    setWindowTitle(data_ ? QStringLiteral("Rename dropped Master File") : QStringLiteral("Rename dropped Zolexec"));
    return true;
}

void CRenameDropDlg::accept()
{
    using namespace zolva::ui;
    // The file name is put in capitals; the directories keep their case, as Linux names them.
    const QString typed = edit_->text();
    const qsizetype slash = typed.lastIndexOf(u'/');
    const QString directory = slash < 0 ? QString() : typed.left(slash + 1);
    QString name = slash < 0 ? typed : typed.mid(slash + 1);
    MakeUpper(name);
    if (nameTaken(directory, name)) {
        messageBox(ViewerText(appmgr::viewer::str::FileExists), MB_OK);
        return;
    }
    if (const qsizetype period = name.lastIndexOf(u'.'); period > 0)
        name.truncate(period);
    if (name.size() > 8 || name.isEmpty()) {
        messageBox(ViewerText(appmgr::viewer::str::NameTooLong), MB_OK);
        return;
    }
    const QString extension = data_ ? QStringLiteral(".MAS") : QStringLiteral(".ZEX");
    const QString target = directory + name + extension;
    if (nameTaken(directory, name + extension)) {
        messageBox(ViewerText(appmgr::viewer::str::FileExists), MB_OK);
        return;
    }
    // The copy is written whole or not at all: a source that cannot be read or a target that
    // cannot be made is reported like a failed copy and leaves no file behind.
    QFile source(sourcePath_);
    QSaveFile copy(target);
    bool copied = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly);
    while (copied && !source.atEnd()) {
        const QByteArray block = source.read(2048);
        copied = !block.isEmpty() && copy.write(block) == block.size();
    }
    copied = copied && copy.commit();
    if (!copied) {
        copy.cancelWriting();
        messageBox(ViewerText(appmgr::viewer::str::FileCannotBeCopied), MB_OK);
        return;
    }
    newName_ = name + extension;
    CHelpDialog::accept();
}

}  // namespace zolva::appmgr
