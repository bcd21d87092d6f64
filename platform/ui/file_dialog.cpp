// The workbench's file choosers over Qt's file dialog, with columns wide enough to read.
#include "platform/ui/file_dialog.h"

#include <QHeaderView>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

namespace zolva::ui {

// Runs modal choosers for files and directories on Qt's own dialog and returns the first selected
// path, or an empty string on cancel. Both choosers set the options and the detail view first and
// then fit the columns, because the fitting works on the tree view inside the dialog. Without such
// a view it does nothing.
void fitFileDialogColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>();
    if (view == nullptr || view->header() == nullptr)
        return;
    QHeaderView* header = view->header();
    const auto fit = [header] {
        // Section 0 takes the spare width, so the last section must not stretch as well.
        for (int section = 1; section < header->count(); ++section)
            header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setStretchLastSection(false);
    };
    fit();
    // The directory is read in the background: the columns fit again once its entries stand.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, header, [fit] { QTimer::singleShot(0, fit); });
}

QString chooseFilePath(QWidget* parent, const QString& title, const QString& directory, const QString& filter,
                       bool save, QFileDialog::Options options)
{
    QFileDialog dialog(parent, title, directory, filter);
    // The native dialog has no Qt tree view to adjust, so it is ruled out whatever options the
    // caller passes.
    dialog.setOptions(options | QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets the user name a file that does not exist yet, as saving needs; opening accepts
    // existing files only.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(760, 460);
    fitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

QString chooseDirectoryPath(QWidget* parent, const QString& title, const QString& directory)
{
    QFileDialog dialog(parent, title, directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(760, 460);
    fitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace zolva::ui
