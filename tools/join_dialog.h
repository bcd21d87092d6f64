// The Join dialog: composes one JOIN statement, or edits one, from the application's data files
// and the fields the engine reads from their descriptions: the host file and its fields (a WITH
// field when a host field is a computed one), the cross-referenced file and its fields, TO or TO
// ALL, and the join's name.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace zolva::tools {

namespace joindlg {
inline constexpr unsigned Id = 9984;
inline constexpr int HostFile = 9986;
inline constexpr int CrossFile = 9988;
inline constexpr int HostFieldEdit = 9990;
inline constexpr int HostFieldList = 9991;
inline constexpr int DropButton = 9992;
inline constexpr int WithLabel = 9993;
inline constexpr int WithCombo = 9994;
inline constexpr int CrossFieldList = 9996;
inline constexpr int JoinName = 9998;
inline constexpr int ToAll = 9999;
inline constexpr int CrossFieldEdit = 10000;
}  // namespace joindlg

// A JOIN statement taken apart. The words IN, TO, ALL, AS, WITH and AND are recognised only as
// whole words, so names that hold them (PLAIN, ASSET, INCOME) stay names.
struct CJoinSpec {
    QString hostFile;
    QString hostFields;  // the names joined by " AND "
    QString crossFile;
    QString crossFields;
    QString withField;
    QString joinName;
    bool toAll = false;
};
// Reads as much of the statement as it holds: a part that is missing ends the reading and keeps
// what was found before it.
CJoinSpec ParseJoinStatement(const QString& text);
// The names of a field text: the pieces between " AND ", each piece's first word.
QStringList JoinFieldNames(const QString& text);

class CJoinDialog : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    // result: the statement to edit (or empty); receives the composed statement on OK.
    CJoinDialog(QWidget* parent, QString* result, const QString& applicationPath);
    ~CJoinDialog() override;

    // -1: no legal host field text; 0: every host field is a field of the host file; 1: one is
    // not (a computed field, which needs a WITH field).
    int CheckHostFields() const;

    // Where the data file names come from (the application's data mask along its data search
    // path); tests replace it. Answers the lister set before.
    using FileLister = std::function<QStringList(const QString& applicationPath)>;
    static FileLister setFileLister(FileLister lister);

    QListWidget* hostFiles() const { return hostFiles_; }
    QListWidget* crossFiles() const { return crossFiles_; }
    QListWidget* hostFieldList() const { return hostFieldList_; }
    QListWidget* crossFieldList() const { return crossFieldList_; }
    QLineEdit* hostFieldEdit() const { return hostFieldEdit_; }
    QLineEdit* crossFieldEdit() const { return crossFieldEdit_; }
    QLineEdit* joinNameEdit() const { return joinName_; }
    QComboBox* withCombo() const { return withCombo_; }
    QCheckBox* toAllBox() const { return toAll_; }
    QToolButton* dropButton() const { return drop_; }
    const QStringList& chosenHostFields() const { return hostFields_; }
    const QStringList& chosenCrossFields() const { return crossFields_; }

protected:
    bool OnInitDialog() override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadHostFields();
    void loadCrossFields();
    // Fills the list (and the WITH combo when given) with the fields of the file; false when the
    // engine could not read its description (said in a box).
    bool loadFields(const QString& file, QListWidget* list, QComboBox* with, bool indexedOnlyForZol);
    void fieldsChosen(QListWidget* list, QStringList& chosen, QLineEdit* edit);
    void selectNames(QListWidget* list, const QString& text, QStringList& chosen);
    void showWith(bool show);
    void dropClicked();
    void hostEditLeft();

    QString* result_;
    QString application_;
    QStringList hostFields_;
    QStringList crossFields_;
    bool loading_ = false;
    QString search_;
    QElapsedTimer searchTime_;
    QListWidget* hostFiles_ = nullptr;
    QListWidget* crossFiles_ = nullptr;
    QLineEdit* hostFieldEdit_ = nullptr;
    QToolButton* drop_ = nullptr;
    QListWidget* hostFieldList_ = nullptr;
    QLabel* withLabel_ = nullptr;
    QComboBox* withCombo_ = nullptr;
    QListWidget* crossFieldList_ = nullptr;
    QLineEdit* crossFieldEdit_ = nullptr;
    QLineEdit* joinName_ = nullptr;
    QCheckBox* toAll_ = nullptr;
};

}  // namespace zolva::tools
