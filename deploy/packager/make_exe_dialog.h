// The Make EXE dialog "ICONEX": the output name, the starting procedure and the icon chosen from
// the .ico files of a folder, drawn with their names; OK makes the runtime program.
#pragma once

#include "deploy/packager/icon_file.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zolva::deploy {

// One listed icon: its file's name, its image and the picture drawn from it.
struct IconRecord {
    QString fileName;
    IconImageLayout layout;
    QImage picture;
};

// The usable icons of a folder's .ico files in name order: each file's first image, when its
// kind is supported (a 48-pixel, 32-bit or PNG first image is skipped).
std::vector<IconRecord> LoadIconRecords(const QString& folder);
// The picture of an icon image: colour bits through the colour table, the mask made transparent.
QImage IconPicture(std::span<const std::uint8_t> image, const IconImageLayout& layout);

class CMakeExeDialog : public QDialog {
    Q_OBJECT
public:
    // The stub folder is where vud.bin lies (the workbench's folder).
    CMakeExeDialog(const QString& applicationPath, const QString& stubFolder, QWidget* parent = nullptr);

    // Runs the dialog: the program's full path when one was made, else empty.
    QString Run();

    QLineEdit* outputEdit() const { return output_; }
    QComboBox* procedureList() const { return procedures_; }
    QListWidget* directoryList() const { return directories_; }
    QListWidget* iconList() const { return icons_; }
    QLabel* chosenLabel() const { return chosen_; }
    QPushButton* okButton() const { return ok_; }
    const QString& iconFolder() const { return iconFolder_; }
    const QString& startingProcedure() const { return startingProcedure_; }
    const std::vector<IconRecord>& records() const { return records_; }

    // Lists the folder's subfolders and loads its icons (the choice is cleared).
    void ShowFolder(const QString& folder);

private:
    void MakeRuntimeProgram();
    void ChooseIcon();
    void EnterDirectory();

    QString applicationPath_;
    QString stubFolder_;
    QString result_;
    QString startingProcedure_;
    QString chosenIcon_;
    QString iconFolder_;
    std::vector<IconRecord> records_;
    QLineEdit* output_ = nullptr;
    QComboBox* procedures_ = nullptr;
    QListWidget* directories_ = nullptr;
    QLabel* path_ = nullptr;
    QListWidget* icons_ = nullptr;
    QLabel* chosen_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace zolva::deploy
