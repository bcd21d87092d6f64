// The Apply Style Sheet dialog: picks the style sheet the report names, the engine's default
// sheet, or none; a picked sheet the engine cannot parse is told and nothing changes.
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"

#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zolva::painter {

namespace applystyleids {
inline constexpr unsigned Template = 25090;
inline constexpr int Name = 101;
inline constexpr int List = 102;
inline constexpr int Default = 103;
inline constexpr int None = 104;
}  // namespace applystyleids

// Why the engine cannot use the style sheet of that name; empty when it parses.
using StyleSheetCheck = std::function<QString(const QString& name)>;
// The engine's own parse of the sheet, for the engine's printer.
QString CheckStyleSheetParses(const QString& name);

class CApplyStyleDlg : public ui::CCenteredDialog {
    Q_OBJECT
public:
    // name: the sheet's name without extension (empty: the default sheet); directory: where the
    // sheets are listed from; styleNone: the painter's style-none flag.
    CApplyStyleDlg(QWidget* parent, QString* name, const QString& directory, std::int16_t* styleNone,
                   StyleSheetCheck check = CheckStyleSheetParses);
    ~CApplyStyleDlg() override;

    QWidget* control(int id) const;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    void buildControls();
    void nameTyped(const QString& text);
    void entryChosen();
    void choiceToggled(QCheckBox* changed);
    void updateControls();

    QString* name_;
    QString directory_;
    std::int16_t* styleNone_;
    StyleSheetCheck check_;
    QLineEdit* edit_ = nullptr;
    QListWidget* list_ = nullptr;
    QCheckBox* default_ = nullptr;
    QCheckBox* none_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace zolva::painter
