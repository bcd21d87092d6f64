// The FOR row painter's window: the entry lines above the grid that edit what the cell just
// entered holds (a RECAP expression, a tag row's values, one DATA number), and the small
// dialogs that edit one row: values, options, bar, text and the pick-up file.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include "platform/ui/help_dialog.h"
#include "request/define_field.h"
#include "request/for_rows.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace zolva::request {

class CForAssistWnd;
class CForGrid;
class CForRowController;

// An entry line: Tab, Up and Down go to the controller (and so to the grid), never into the text.
class CForAssistEdit : public QLineEdit {
    Q_OBJECT
public:
    CForAssistEdit(CForAssistWnd& window, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CForAssistWnd& window_;
};

class CForAssistWnd : public QWidget, public CExprEditClient {
    Q_OBJECT
public:
    enum : int { kRecapEdit = 101, kRecapAssist = 102, kTagEdit = 103, kTagAssist = 104, kDataEdit = 105 };

    CForAssistWnd(CForRowController& controller, QWidget* owner, const QString& fieldName);
    ~CForAssistWnd() override;

    void ShowRecapLine(CDefineField& field);
    void ShowTagLine(CForRowValueList& values);
    void ShowDataLine(double& number);
    // The Define dialog's answer: status 0 takes its first entry's expression into the Recap line.
    void Done(int status, CDefineSet* set) override;

    void SetGrid(CForGrid* grid) { grid_ = grid; }
    CForGrid* grid() const { return grid_; }
    CForRowController& controller() const { return controller_; }
    CForAssistEdit* recapEdit() const { return recapEdit_; }
    CForAssistEdit* tagEdit() const { return tagEdit_; }
    CForAssistEdit* dataEdit() const { return dataEdit_; }
    QPushButton* recapAssist() const { return recapAssist_; }
    QPushButton* tagAssist() const { return tagAssist_; }

    // An entry line lost the keyboard input to the widget (null: to another window).
    void LineLostFocus(CForAssistEdit* edit, QWidget* to);
    // The text the Tag line shows for a value list: values quoted as the request writes them.
    static QString TagLineText(const CForRowValueList& values);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showLine(int which);
    void closeLine(int which);
    void tagAssistClicked();
    void recapAssistClicked();

    bool quiet_ = true;
    bool closing_ = false;
    QPushButton* recapAssist_ = nullptr;
    CForAssistEdit* recapEdit_ = nullptr;
    QLabel* recapLabel_ = nullptr;
    QPushButton* tagAssist_ = nullptr;
    CForAssistEdit* tagEdit_ = nullptr;
    QLabel* tagLabel_ = nullptr;
    CForAssistEdit* dataEdit_ = nullptr;
    QLabel* dataLabel_ = nullptr;
    CForRowController& controller_;
    CForGrid* grid_ = nullptr;
    CDefineField* recapTarget_ = nullptr;
    CForRowValueList* tagTarget_ = nullptr;
    double* dataTarget_ = nullptr;
};

// The values of a tag row (dialog 10996).
class CForTagDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CForTagDlg(QWidget* parent, CForRowValueList& values);
    QListWidget* list() const { return list_; }
    QLineEdit* tagEdit() const { return tagEdit_; }
    QLineEdit* toEdit() const { return toEdit_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addLine();
    void deleteLine();
    void selectionChanged();
    void ok();

    CForRowValueList& values_;
    QListWidget* list_ = nullptr;
    QLineEdit* tagEdit_ = nullptr;
    QLineEdit* toEdit_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// NOPRINT, WHEN EXISTS and POST [TO] of a row (dialog 10997).
class CForOptionsDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CForOptionsDlg(QWidget* parent, CForRow& row);
    QCheckBox* check(int id) const;
    QLineEdit* targetEdit() const { return target_; }

protected:
    bool OnInitDialog() override;

private:
    void ok();

    CForRow& row_;
    QCheckBox* noPrint_ = nullptr;
    QCheckBox* whenExists_ = nullptr;
    QCheckBox* post_ = nullptr;
    QLabel* toLabel_ = nullptr;
    QLineEdit* target_ = nullptr;
};

// The character of a bar row (dialog 10998).
class CForOperatorDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CForOperatorDlg(QWidget* parent, CForRow& row, int typed);
    QComboBox* combo() const { return combo_; }

protected:
    bool OnInitDialog() override;

private:
    CForRow& row_;
    int typed_;
    QComboBox* combo_ = nullptr;
};

// The text of a text row (dialog 10999).
class CForTextDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CForTextDlg(QWidget* parent, CForRow& row, int typed);
    QLineEdit* edit() const { return edit_; }

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CForRow& row_;
    int typed_;
    QLineEdit* edit_ = nullptr;
};

// The pick-up row's source through the Open dialog; the current directory is the same after it.
// True when a file was chosen (its full path is then the row's text).
bool ChooseForPickupFile(QWidget* owner, CForRow& row);

}  // namespace zolva::request
