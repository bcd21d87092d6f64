// The workbench's file choosers: Qt's file dialog, sized so that its columns show their
// contents (sizes, types and dates in full).
#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace zolva::ui {

// An open (or, with save set, a save) dialog on directory with the filter; the chosen path, or
// an empty string when the user cancels.
QString chooseFilePath(QWidget* parent, const QString& title, const QString& directory, const QString& filter,
                       bool save, QFileDialog::Options options = {});

// A directory chooser starting in directory; the chosen directory, or an empty string when the
// user cancels.
QString chooseDirectoryPath(QWidget* parent, const QString& title, const QString& directory);

// Gives the detail view's columns the width of their contents; the name column takes the rest.
void fitFileDialogColumns(QFileDialog& dialog);

}  // namespace zolva::ui
