// The two small windows beside the Define dialog that feed its expression edit: the Fields window
// (the fields of a data description or the owner's names, then the computed fields defined
// before the current entry) and the Functions window (the language's function templates).
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/posted.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QListWidget;

namespace zolva::shell {
class CFieldListBox;
class CFileFieldList;
class CZolFieldList;
}  // namespace zolva::shell

namespace zolva::request {

class CDefineDlg;

namespace exprids {
inline constexpr unsigned FieldsTemplate = 9216;
inline constexpr int FieldsList = 9217;
inline constexpr unsigned FunctionsTemplate = 8704;
inline constexpr int FunctionsList = 8705;
// The function templates, strings 8720 to 8779.
inline constexpr int FirstFunction = 8720;
inline constexpr int FunctionCount = 60;
// wParam of WM_TOOLTEXT and WM_TOOLNOTIFY from the two windows.
inline constexpr int FromFields = 4;
inline constexpr int FromFunctions = 5;
inline constexpr int FunctionText = 0;
// The messages of a data description that cannot be parsed: 9239 + the parse result - 1.
inline constexpr int CannotFindMaster = 9239;
inline constexpr int ErrorOnMaster = 9240;
inline constexpr int EngineBusy = 9241;
inline constexpr int WrongPassword = 9242;
inline constexpr int ErrorOnDefine = 9243;
}  // namespace exprids

// Sends (WM_TOOLTEXT) and posts (WM_TOOLNOTIFY) between the two windows and the Define dialog.
inline constexpr unsigned WM_TOOLTEXT = ui::WM_USER + 0x66;

// The field pane of a report painter may answer the data description its list shows, so that
// the Define dialog's Assist can offer the builder on it; a pane that does not leaves Assist
// with the Fields window's own parse only.
class CFieldPaneSource {
public:
    virtual ~CFieldPaneSource();
    virtual shell::CFileFieldList* GetFileFieldList() = 0;
};

// The Fields window. It belongs to the Define dialog, which deletes it.
class CExprFieldsDlg : public ui::CModelessHelpDialog {
    Q_OBJECT
public:
    // Creates the window under the owner (shown) and sets its caption to the file name. names
    // and fieldPane stay the caller's; either may be null.
    CExprFieldsDlg(CDefineDlg* owner, std::int16_t mode, std::int16_t addFlag, const QString& fileName,
                   const QStringList* names, QWidget* fieldPane, std::uint32_t helpContext);
    ~CExprFieldsDlg() override;

    // Appends the name to the list; RemoveName deletes the item at the base count + i.
    void AddName(const QString& name);
    void RemoveName(int i);
    // Parses the data description (parse mode 0 with the add flag, else 2) and shows its fields;
    // false after a failure, which told the user and closed the window.
    bool LoadFromMaster(std::int16_t addFlag);
    // Fills the list again from the field list (the owner's painter calls it when its fields
    // changed). The painters pass a change code; the list is filled again whatever it is.
    void RefreshList(int changeCode = 0);

    void SetClosable(bool closable);
    bool IsClosable() const { return closable_; }
    // The fields shown (the window's own parse, or the field pane's); null with names.
    shell::CZolFieldList* GetFieldList() const { return fields_; }
    // The data description behind them, for the expression builder; null when unknown.
    shell::CFileFieldList* GetFileFieldList() const;
    int GetBaseCount() const { return baseCount_; }
    QListWidget* list() const { return list_; }
    // The texts of the list in order.
    QStringList items() const;

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();

    bool closable_ = true;
    CDefineDlg* owner_;
    std::int16_t mode_;
    QString fileName_;
    std::unique_ptr<shell::CFileFieldList> ownList_;
    shell::CZolFieldList* fields_ = nullptr;
    std::unique_ptr<shell::CFieldListBox> fieldListBox_;
    std::int16_t addFlag_;
    int baseCount_ = 0;
    const QStringList* names_;
    QWidget* fieldPane_;
    QFont listFont_;
    QListWidget* list_ = nullptr;
    bool closing_ = false;
};

// The Functions window: the 60 templates, sorted. It belongs to the Define dialog.
class CExprFunctionsDlg : public ui::CModelessHelpDialog {
    Q_OBJECT
public:
    CExprFunctionsDlg(CDefineDlg* owner, std::int16_t mode, std::uint32_t helpContext);
    ~CExprFunctionsDlg() override;

    QListWidget* list() const { return list_; }

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    CDefineDlg* owner_;
    std::int16_t mode_;
    QListWidget* list_ = nullptr;
    bool closing_ = false;
};

// The function templates in string-table order (strings 8720 to 8779).
QStringList FunctionTemplates();
// Registers the texts of the Define dialog, its windows and the Format dialog (once is enough).
void RegisterDefineStrings();

}  // namespace zolva::request
