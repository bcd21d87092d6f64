// Record selection: the Where Assistant (a list of WHERE statements), the expression list (one
// statement as comparisons joined by AND and OR), the Expression Builder (one comparison) and its
// pick-list of the values a field really has in the data, fetched through the engine.
// A statement is held without the word WHERE and without its closing semicolon.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace zolva::shell {
class CFileFieldList;
class CFieldListBox;
}  // namespace zolva::shell

namespace zolva::tools {

namespace whereids {
// The dialogs.
inline constexpr unsigned WhereAssistant = 24476;
inline constexpr unsigned SmallBuilder = 24477;
inline constexpr unsigned Retrieving = 24478;
inline constexpr unsigned FullBuilder = 25400;
inline constexpr unsigned ExpressionList = 25450;
// The Where Assistant.
inline constexpr int Statements = 25470;
inline constexpr int Change = 24471;
inline constexpr int New = 24472;
inline constexpr int Delete = 24473;
// The expression list.
inline constexpr int Connectors = 25452;
inline constexpr int AndAnother = 25453;
inline constexpr int OrAnother = 25454;
inline constexpr int ChangeComparison = 25455;
inline constexpr int DeleteComparison = 25456;
inline constexpr int Toggle = 25457;
inline constexpr int Comparisons = 25458;
// The Expression Builder.
inline constexpr int FieldList = 25401;
inline constexpr int Relations = 25402;
inline constexpr int RelationLabel = 25403;
inline constexpr int ValueEdit = 25404;
inline constexpr int ValueLabel = 25405;
inline constexpr int CompareGroup = 25406;
inline constexpr int ValueMode = 25407;
inline constexpr int FieldMode = 25408;
inline constexpr int ValueList = 25409;
inline constexpr int AddValue = 25410;
inline constexpr int DeleteValue = 25411;
inline constexpr int PickBox = 25412;
inline constexpr int ChangeValue = 25413;
inline constexpr int ParameterMode = 25462;
inline constexpr int Values = 25444;
inline constexpr int RetrievingText = 24479;
// Texts.
inline constexpr int NotNumeric = 25441;
inline constexpr int WhereError = 25442;
inline constexpr int CannotParse = 25443;
}  // namespace whereids

// One relation of the builder: its text (string 25414 on), operator, whether it takes a list of
// values joined by OR, and whether it takes something to compare with.
struct Relation {
    int stringId;
    const char* text;
    const char* op;
    bool multi;
    bool value;
};
// The twelve relations in their order; a relation is always found by its text or operator.
const Relation* relationTable(int* count);
const Relation* relationByText(const QString& text);
const Relation* relationByOperator(const QString& op);

// The value pick-list's seven-line request for the field of the data description, saving into
// the extract path.
QStringList PickListRequest(const QString& dataName, const QString& field, const QString& extractPath);

// What the pick-list asks of the engine. Every member left empty goes to CZOLVA; tests replace
// them, and may make timers fail to reach the branches where no timer can be had.
struct PickListEngine {
    std::function<int()> busy;
    std::function<int()> runTool;
    std::function<void(const QStringList&)> run;
    bool timersFail = false;
};
// Answers the hooks set before.
PickListEngine setPickListEngine(PickListEngine engine);

// The modeless "Retrieving data" box shown while the values are fetched. Its Cancel (and Esc)
// only closes its window: the fetch goes on, and the builder deletes the object.
class CRetrievingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRetrievingDlg(QWidget* parent);
    void reject() override;
};

// One comparison: a field, a relation and a value, list of values, parameter or another field.
// The full form (25400) has every control; the small form (24477) only the field list, the
// relations and one value edit. The list of other expressions that the define-field dialog's
// form of the constructor passes is always empty; it is taken and not used.
class CExprBuilderDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CExprBuilderDlg(unsigned templateId, QWidget* parent, shell::CFileFieldList* fields, QString* expression,
                    std::uint32_t helpContext, std::int16_t allowMixedCase);
    CExprBuilderDlg(unsigned templateId, QWidget* parent, shell::CFileFieldList* fields, QString* expression,
                    const QStringList& otherExpressions, std::uint32_t helpContext, std::int16_t allowMixedCase);
    ~CExprBuilderDlg() override;

    // Takes an expression apart; with select it also fills the controls. True when the text is
    // empty or could be taken apart.
    bool ParseExpression(const QString& text, bool select);
    // Adds the value box's text to the value list; false when a numeric field's text is not a number.
    bool AddValue();

    void accept() override;
    void reject() override;

    // The controls, for the dialogs built on it and for tests; null where the form has none.
    QListWidget* fieldList() const { return fieldList_; }
    QListWidget* relationList() const { return relations_; }
    QLineEdit* valueEdit() const { return valueEdit_; }
    QListWidget* valueList() const { return valueList_; }
    QComboBox* pickBox() const { return pickBox_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* valuesButton() const { return values_; }
    CRetrievingDlg* progress() const { return progress_; }
    bool pickMode() const { return pickMode_; }
    bool waiting() const { return waiting_; }
    const QString& valuesField() const { return valuesField_; }
    QLabel* valueLabel() const { return valueLabel_; }

protected:
    bool OnInitDialog() override;

private:
    void build();
    bool fullForm() const { return templateId() == whereids::FullBuilder; }
    void OnFieldSelected();
    void OnRelationSelected();
    void OnValueTextChanged();
    void OnPickChanged();
    void OnValueListChanged();
    void OnDeleteValue();
    void OnChangeValue();
    void OnValueMode();
    void OnParameterMode();
    void OnFieldMode();
    void OnValues();
    void OnTimer();
    void SetFieldKind(const QString& format, std::int16_t type);
    bool isSpecialFormat(const QString& format) const;
    void FillCompareFields();
    void LeavePickMode();
    void StopFetch();
    bool startTimer(int milliseconds);
    const Relation* selectedRelation() const;
    QString valueBoxText() const;
    bool relationInList(const QString& text) const;
    bool writeExpression();

    shell::CFileFieldList* fields_;
    QString* expression_;
    std::int16_t allowMixedCase_;

    QListWidget* fieldList_ = nullptr;
    std::unique_ptr<shell::CFieldListBox> fieldBox_;
    QListWidget* relations_ = nullptr;
    QLabel* relationLabel_ = nullptr;
    QLineEdit* valueEdit_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QGroupBox* group_ = nullptr;
    QRadioButton* valueMode_ = nullptr;
    QRadioButton* parameterMode_ = nullptr;
    QRadioButton* fieldMode_ = nullptr;
    QListWidget* valueList_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* change_ = nullptr;
    QComboBox* pickBox_ = nullptr;
    QPushButton* values_ = nullptr;
    QPushButton* ok_ = nullptr;

    bool quoted_ = false;
    bool special_ = false;
    QString currentField_;

    QString valuesField_;
    bool pickMode_ = false;
    bool waiting_ = false;
    int phase_ = 0;
    int ticks_ = 0;
    bool takenUp_ = false;  // the engine was busy with the request right after it was sent
    QTimer* timer_ = nullptr;
    QPointer<CRetrievingDlg> progress_;
};

// One statement as a list of comparisons (without their parentheses) and the connectors between
// them (entry i joins comparison i and i + 1).
class CExprListDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CExprListDlg(unsigned templateId, QWidget* parent, shell::CFileFieldList* fields, QString* expression);
    // The form the define-field dialog calls: its list of parts is always empty and not used.
    CExprListDlg(unsigned templateId, QWidget* parent, shell::CFileFieldList* fields, QString* expression,
                 const QStringList& parts);

    // Takes the statement apart; false when it does not read as parenthesised comparisons joined
    // by AND and OR (the lists then hold what was read before).
    static bool SplitStatement(const QString& statement, QStringList& comparisons, QStringList& connectors);
    static QString JoinStatement(const QStringList& comparisons, const QStringList& connectors);

    void accept() override;

    QListWidget* comparisonList() const { return comparisons_; }
    QListWidget* connectorList() const { return connectors_; }

protected:
    bool OnInitDialog() override;

private:
    void OnAnother(const QString& connector);
    void OnChange();
    void OnDelete();
    void OnToggle();
    void OnComparisonChanged();

    shell::CFileFieldList* fields_;
    QString* expression_;
    QListWidget* comparisons_ = nullptr;
    QListWidget* connectors_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* toggle_ = nullptr;
};

// The list of WHERE statements. Change and New are virtual so that a dialog built on it may edit
// the statements in the Expression Builder alone; such a dialog sets allowMixedCase before it runs.
class CWhereAssistantDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CWhereAssistantDlg(unsigned templateId, QWidget* parent, shell::CFileFieldList* fields, QStringList* lines,
                       std::uint32_t helpContext);

    void accept() override;

    QListWidget* statementList() const { return list_; }
    QPushButton* okButton() const { return ok_; }
    std::int16_t allowMixedCase = 0;

protected:
    bool OnInitDialog() override;
    virtual void OnChange();
    virtual void OnNew();
    // The list's horizontal extent from its longest entry.
    void RefreshExtent();
    void EnableOk();
    shell::CFileFieldList* fields() const { return fields_; }

private:
    void OnDelete();
    void OnSelChange();

    shell::CFileFieldList* fields_;
    QStringList* lines_;
    QListWidget* list_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace zolva::tools
