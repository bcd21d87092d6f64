// "FileTool : Field Options": the attributes the field grid shows only as marks: the title, the
// help message, the description, the values the field accepts (a list, a range or a look-up in
// another file), and the group and missing flags.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

namespace zolva::schema {
class CMASTERFIELD;
}

namespace zolva::datatools {

class CFieldGrid;

inline constexpr unsigned kFieldOptionsTemplate = 12599;

// The list of accepted values: an edit whose Enter adds its text (unless blank) to the list
// below it, and Delete, in the edit or the list, removes the list's selected value.
class CComboCell : public QWidget {
    Q_OBJECT
public:
    explicit CComboCell(QWidget* parent);
    QLineEdit* edit() const { return edit_; }
    QListWidget* list() const { return list_; }
    QStringList values() const;
    void setValues(const QStringList& values);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removeSelected();
    QLineEdit* edit_;
    QListWidget* list_;
};

class CFieldOptionsDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CFieldOptionsDlg(CFieldGrid* grid, schema::CMASTERFIELD* field, QWidget* parent = nullptr);

    QPlainTextEdit* titleEdit() const { return title_; }
    QLineEdit* helpEdit() const { return help_; }
    QLineEdit* descriptionEdit() const { return description_; }
    QRadioButton* noneRadio() const { return none_; }
    QRadioButton* listRadio() const { return list_; }
    QRadioButton* rangeRadio() const { return range_; }
    QRadioButton* findRadio() const { return find_; }
    CComboCell* listCell() const { return values_; }
    QLineEdit* fromEdit() const { return from_; }
    QLineEdit* toEdit() const { return to_; }
    QLineEdit* lookupFieldEdit() const { return lookupField_; }
    QLineEdit* lookupFileEdit() const { return lookupFile_; }
    QLineEdit* asFieldEdit() const { return asField_; }
    QCheckBox* groupCheck() const { return group_; }
    QCheckBox* missingCheck() const { return missing_; }

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    void applyLayout();
    void onGroup(bool checked);

    CFieldGrid* grid_;
    schema::CMASTERFIELD* field_;
    QPlainTextEdit* title_ = nullptr;
    QLineEdit* help_ = nullptr;
    QLineEdit* description_ = nullptr;
    QGroupBox* conditions_ = nullptr;
    QRadioButton* none_ = nullptr;
    QRadioButton* list_ = nullptr;
    QRadioButton* range_ = nullptr;
    QRadioButton* find_ = nullptr;
    CComboCell* values_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* lookupField_ = nullptr;
    QLineEdit* lookupFile_ = nullptr;
    QLineEdit* asField_ = nullptr;
    QCheckBox* group_ = nullptr;
    QCheckBox* missing_ = nullptr;
    bool helpChanged_ = false;
    bool descriptionChanged_ = false;
    bool titleChanged_ = false;
};

}  // namespace zolva::datatools
