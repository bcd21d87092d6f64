// The small dialogs the workbench and the viewers share: the Save Session question,
// the one-line prompt and the pick-one list.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zolva::shell {

// Template and control ids, kept because help contexts and tests use them.
namespace dlg {
inline constexpr unsigned SaveSessionTemplate = 100;
inline constexpr int SaveSessionText = 102;
inline constexpr int SaveToFileButton = 101;
inline constexpr unsigned PromptTemplate = 20544;
inline constexpr unsigned ListPickTemplate = 20548;
inline constexpr int PromptMessage = 20545;  // the message static of both
inline constexpr int PromptEdit = 20546;
inline constexpr int PickList = 20549;
// The index a cancelled pick list gives.
inline constexpr int PickCancelled = 65520;
}  // namespace dlg

// "Save Session": asks whether to save the current changes. The buttons end it
// with their ids: "Save To File..." 101, "Yes" 6 (IDYES), "No" 7 (IDNO), "Cancel" 2.
class CSaveSessionDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CSaveSessionDlg(unsigned templateId, QWidget* parent, const QString& caption);
    ~CSaveSessionDlg() override;

    QPushButton* button(int id) const;

protected:
    // Sets the caption and centres the dialog on the main window's client area.
    bool OnInitDialog() override;
    // Escape and closing the window answer Cancel (2).
    void reject() override;

private:
    QString caption_;
};

// The one-line prompt. The result holder is read when the dialog starts and
// written on OK. OK with an empty answer keeps the dialog open.
class CPromptDialog : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    // limit: the most characters the edit takes and OK reads, 0 for no limit.
    // edit: an edit control of the caller's kind (for example a CFileNameEdit);
    // the dialog makes a plain one when none is given. Either way the dialog
    // owns it.
    CPromptDialog(unsigned templateId, QWidget* parent, std::uint32_t helpContext, QString* result,
                  const QString& caption, const QString& message, int limit = 0,
                  std::unique_ptr<QLineEdit> edit = nullptr);
    ~CPromptDialog() override;

    QLineEdit* edit() const { return edit_; }
    QLabel* messageLabel() const { return message_; }

protected:
    bool OnInitDialog() override;
    void accept() override;
    // Cancel, Escape and closing the window end with 2.
    void reject() override;

private:
    QString* result_;
    QString caption_;
    QString messageText_;
    int limit_;
    QLineEdit* edit_;
    QLabel* message_;
};

// The pick-one list. The index is read when the dialog starts (an index past
// the end starts on the first entry) and written when it ends: the chosen
// entry on OK or a double click (result 1), 65520 on Cancel (result 2).
class CListPickDialog : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CListPickDialog(unsigned templateId, QWidget* parent, const QStringList* list, int* index, const QString& message,
                    const QString& caption);
    ~CListPickDialog() override;

    QListWidget* listBox() const { return list_; }

protected:
    bool OnInitDialog() override;
    void accept() override;
    void reject() override;

private:
    const QStringList* strings_;
    int* index_;
    QString messageText_;
    QString caption_;
    QListWidget* list_;
    QLabel* message_;
};

}  // namespace zolva::shell
