// The Define dialog: edits a set of computed fields (or WHERE and WHEN expressions) entry by
// entry, with a keypad, the Fields and Functions windows, the Format dialog and the expression
// builder; it hands the set back to its owner and releases itself. The modeless Define editor
// is the same dialog inside the DEFINE tool's window.
#pragma once

#include "platform/ui/help_dialog.h"
#include "request/define_field.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QValidator>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zolva::shell {
class CFileFieldList;
}

namespace zolva::request {

class CExprFieldsDlg;
class CExprFunctionsDlg;
class CFormatDlg;

namespace defineids {
inline constexpr unsigned EditorTemplate = 8192;  // the modeless editor, inside the tool window
inline constexpr unsigned DialogTemplate = 8193;  // the modal dialog
inline constexpr int Fields = 8196;               // editor only: opens the Fields window again
inline constexpr int Functions = 8198;
inline constexpr int New = 8199;
inline constexpr int Delete = 8200;
inline constexpr int Format = 8201;
inline constexpr int Assist = 8202;
inline constexpr int FieldCombo = 8204;
inline constexpr int FormatEdit = 8205;
inline constexpr int AddCheck = 8206;
inline constexpr int ExpressionLabel = 8207;
inline constexpr int ExpressionCombo = 8208;
inline constexpr int ExpressionEdit = 8209;
inline constexpr int Run = 8210;  // editor only
inline constexpr int FieldLabel = 8274;
inline constexpr int FormatLabel = 8275;
inline constexpr int Ok = 1;  // OK, "Exit" in the editor
inline constexpr int Cancel = 2;
// The keypad: 8240 "U" upper-cases the selection, the others insert the text of their own id.
inline constexpr int FirstKey = 8240;
inline constexpr int UpperKey = 8240;
inline constexpr int ParenKey = 8266;
inline constexpr int QuoteKey = 8267;
inline constexpr int LastKey = 8272;
// The tool window's File Run, posted by the editor's Run.
inline constexpr int FileRunCommand = 20893;
// Strings.
inline constexpr int NotLegalName = 9232;
inline constexpr int LineTooLong = 9235;
inline constexpr int UpdateQuestion = 9237;
inline constexpr int AcceptQuestion = 9238;
inline constexpr int FirstCaption = 9296;  // + mode
// The expression builder's templates and its help context.
inline constexpr unsigned BuilderTemplate = 25400;
inline constexpr unsigned ListTemplate = 25450;
inline constexpr std::uint32_t BuilderHelpContext = (0x8001u << 16) | 25400u;
// A sub-window's line may not grow past this.
inline constexpr int MaxLineLength = 78;
}  // namespace defineids

// The end codes of a use, each with its result (client status, WM_TOOLNOTIFY wParam).
namespace defineend {
inline constexpr int Discarded = 0;  // modeless, No
inline constexpr int Updated = 1;    // modeless, Yes
inline constexpr int Accepted = 6;   // modal OK
inline constexpr int Cancelled = 7;
inline constexpr int Unchanged = 8;  // modeless, nothing to ask
}  // namespace defineend

// The format shown for an entry without one.
QString DefaultDefineFormat();

// A field name as the combo takes it: blank | ' " - + * = / & : , removed, a to z upper-cased.
QString CleanDefineName(const QString& text);

// Filters and upper-cases the field combo's text as it is typed; the caret stays where it was.
class CDefineNameValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The expression builder and the expression list of the command tools, which stand above this
// library: the program sets them at start-up. Each answers the dialog's result (above 0:
// accepted, the expression holds the text). Without them the Assist button is disabled.
struct ExpressionAssist {
    std::function<int(QWidget* parent, shell::CFileFieldList* fields, QString* expression, std::uint32_t helpContext)>
        runBuilder;
    std::function<int(QWidget* parent, shell::CFileFieldList* fields, QString* expression)> runList;
};
void setExpressionAssist(ExpressionAssist assist);
const ExpressionAssist& expressionAssist();

// The DEFINE tool window's side of its editor: its own words for the save question (6 yes,
// 7 no, 2 cancel). The editor's owner window implements it.
class CDefineToolConfirm {
public:
    virtual ~CDefineToolConfirm();
    virtual int ConfirmUpdate(unsigned type) = 0;
};

class CDefineDlg : public ui::CCenteredDialog {
    Q_OBJECT
public:
    // Template 8193, modal. (The painters' description of this constructor names the same
    // arguments as owner, set, owner window, options and four dialog words, the help contexts of
    // 8193, 9871, 8704 and 8448.) The set, names and field pane stay the caller's; names and the pane
    // may be null, the client too (the result then goes to the parent as WM_TOOLNOTIFY). Help
    // contexts of 0 stand for the template ids. Create with new: the dialog releases itself
    // after its result.
    CDefineDlg(QWidget* parent, CDefineSet* set, QWidget* fieldPane, const QStringList* names, CExprEditClient* client,
               std::uint32_t helpContext, std::uint32_t fieldsHelp, std::uint32_t functionsHelp,
               std::uint32_t formatHelp);
    CDefineDlg(QWidget* parent, CDefineSet* set, QWidget* fieldPane, CExprEditClient* client, std::uint32_t helpContext,
               std::uint32_t fieldsHelp, std::uint32_t functionsHelp, std::uint32_t formatHelp);
    ~CDefineDlg() override;

    // Whether the controls hold changes (a pending change sets the flag).
    bool IsModified();
    // OK or Exit: ends the dialog when it can.
    virtual void OnOK();
    virtual void OnCancel();
    // Stores the controls into the current entry.
    void StoreCurrentField();
    // Replaces the interface the result goes to.
    void SetOwner(CExprEditClient* client) { client_ = client; }
    // A task-modal box of the string with its arguments ("%s", "%d" in order), captioned with
    // the mode's caption; answers the button.
    virtual int ShowMessage(unsigned type, std::int16_t mode, int stringId, const QStringList& arguments = {});

    CDefineSet* GetSet() const { return set_; }
    std::int16_t GetMode() const { return set_ != nullptr ? set_->GetMode() : 0; }
    int GetCurrentIndex() const { return currentIndex_; }
    bool IsModal() const { return modal_; }
    CExprFieldsDlg* GetFieldsDlg() const { return fieldsDlg_; }
    CExprFunctionsDlg* GetFunctionsDlg() const { return functionsDlg_; }
    CFormatDlg* GetFormatDlg() const { return formatDlg_; }

    // The controls, by their ids; null when the template has none.
    QWidget* control(int id) const;
    QComboBox* fieldCombo() const { return fieldCombo_; }
    QComboBox* expressionCombo() const { return expressionCombo_; }
    QLineEdit* formatEdit() const { return formatEdit_; }
    QPlainTextEdit* expressionEdit() const { return expressionEdit_; }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    CDefineDlg(unsigned templateId, QWidget* parent, CDefineSet* set, QWidget* fieldPane, const QStringList* names,
               CExprEditClient* client, std::uint32_t helpContext, std::uint32_t fieldsHelp,
               std::uint32_t functionsHelp, std::uint32_t formatHelp);

    bool OnInitDialog() override;
    // The keypad and the buttons (before the framework's routing).
    virtual void OnCommand(int id);
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void EndWithCode(int code);
    void setModalFlag(bool modal) { modal_ = modal; }
    QWidget* parentWindow() const { return parent_; }

private:
    void buildControls(unsigned templateId);
    // The name is the combo's text, or the typed one where the combo already shows another.
    CDefineField readControls(const QString* typedName = nullptr) const;
    void showEntry(const QString& format, const QString& expression);
    bool hasPendingChange(const QString* typedName = nullptr);
    void replaceEntry(int index, const CDefineField& reading);
    QComboBox* modeCombo() const;
    QString comboText(const CDefineField& field) const;
    void setNameText(const QString& text);
    void updateAssist();
    void openFieldsWindow(bool withNames);
    void addNamesBefore(int from, int to);

    void OnNew();
    void OnDelete();
    void OnChoose(QComboBox* combo, int index);
    void OnDropDown();
    void OnAddCheck();
    void OnKey(int id);
    void OnFunctions();
    void OnFieldsButton();
    void OnFormat();
    void OnAssist();
    void OnToolText(int kind, const QString& text);
    void OnSubWindowClosed(int kind);

    QWidget* parent_;
    CDefineSet* set_;
    CDefineFieldList* entries_ = nullptr;
    QWidget* fieldPane_;
    const QStringList* names_;
    CExprEditClient* client_;
    std::uint32_t fieldsHelp_, functionsHelp_, formatHelp_;
    int currentIndex_ = 0;
    bool modified_ = false;
    bool modal_ = true;
    int initialIndex_ = 0;
    bool ended_ = false;

    // The name as the user typed it (the combo's edit part shows the chosen entry's name before
    // its choice is handled).
    QString nameText_;

    QComboBox* fieldCombo_ = nullptr;
    QComboBox* expressionCombo_ = nullptr;
    QLineEdit* formatEdit_ = nullptr;
    QPlainTextEdit* expressionEdit_ = nullptr;
    QLabel* fieldLabel_ = nullptr;
    QLabel* expressionLabel_ = nullptr;
    QLabel* formatLabel_ = nullptr;
    QPushButton* formatButton_ = nullptr;
    QCheckBox* addCheck_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* assistButton_ = nullptr;
    QPushButton* newButton_ = nullptr;

    CFormatDlg* formatDlg_ = nullptr;
    CExprFunctionsDlg* functionsDlg_ = nullptr;
    CExprFieldsDlg* fieldsDlg_ = nullptr;
};

// The modeless Define editor inside the DEFINE tool's window (template 8192: Exit, Run and
// Fields..., no Cancel). The owner window is also the parent; it answers the save question
// when it implements CDefineToolConfirm.
class CDefineEditorDlg : public CDefineDlg {
    Q_OBJECT
public:
    CDefineEditorDlg(QWidget* owner, CDefineSet* set, QWidget* fieldPane, const QStringList* names,
                     CExprEditClient* client);
    CDefineEditorDlg(QWidget* owner, CDefineSet* set, QWidget* fieldPane, CExprEditClient* client);
    ~CDefineEditorDlg() override;

    // Clears the modal flag and shows the editor as a child of the owner, at its (0, 0).
    bool CreateModeless();
    int ShowMessage(unsigned type, std::int16_t mode, int stringId, const QStringList& arguments = {}) override;

private:
    QWidget* owner_;
};

}  // namespace zolva::request
