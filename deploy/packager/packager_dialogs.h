// The packager's small dialogs: Copy Files, Add Data Files, UnRemove Files, and the two modeless
// progress dialogs of the scan and of the copy (the latter also serves the install disk set).
#pragma once

#include "platform/ui/help_dialog.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zolva::deploy {

// "Copy": the destination folder, or with "Compress files (ZIP)" the archive's name.
class CCopyFilesDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    // destination holds the default archive name (the application's path) and is emptied.
    CCopyFilesDlg(QWidget* parent, QString& destination, bool& compress);

    QLineEdit* destinationEdit() const { return edit_; }
    QCheckBox* compressBox() const { return compress_; }
    QPushButton* okButton() const { return ok_; }

    void accept() override;

private:
    void updateControls();

    QString& destination_;
    bool& compressFlag_;
    QString defaultArchive_;
    QLineEdit* edit_ = nullptr;
    QCheckBox* compress_ = nullptr;
    QLabel* directoryLabel_ = nullptr;
    QLabel* archiveLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// "Add Data Files" and "UnRemove Files": a sorted list of names to pick several of.
class CPickFilesDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CPickFilesDlg(unsigned templateId, QWidget* parent, const QString& caption, const QStringList& offered,
                  QStringList* result);

    QListWidget* list() const { return list_; }
    QPushButton* okButton() const { return ok_; }
    void accept() override;

private:
    QStringList* result_;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The modeless "Copying..." dialog: source line, "To", destination line, Cancel.
class CCopyProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCopyProgressDlg(QWidget* owner);
    void SetSource(const QString& text);
    void SetTarget(const QString& text);
    // Escape and the close box cancel as the Cancel button does; the owner deletes the dialog.
    void reject() override;

private:
    QLabel* source_ = nullptr;
    QLabel* target_ = nullptr;
};

// The modeless "Packager" scan dialog: "Scanning Files...", the file, the detail, Cancel.
class CScanProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CScanProgressDlg(QWidget* owner);
    void SetFile(const QString& text);
    void SetDetail(const QString& text);
    void reject() override;

private:
    QLabel* file_ = nullptr;
    QLabel* detail_ = nullptr;
};

}  // namespace zolva::deploy
