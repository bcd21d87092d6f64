// The Hold dialog: the request's output to an extract file (HOLD, PCHOLD, SAVE or SAVB) with
// its file name, format and APPEND.
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"
#include "request/request_model.h"

#include <QString>

#include <array>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace zolva::painter {

namespace holdids {
inline constexpr unsigned Template = 209;
inline constexpr int FileName = 100;
inline constexpr int Hold = 110;
inline constexpr int PcHold = 111;
inline constexpr int Save = 112;
inline constexpr int Savb = 113;
inline constexpr int Append = 209;
inline constexpr int Delete = 200;
inline constexpr int Help = 201;
}  // namespace holdids

// One format button: its id, the format code and whether the format may APPEND.
struct HoldFormatButton {
    int button;
    std::int16_t code;
    bool append;
};
// The 28 format buttons in their three columns (ALPHA ... Stata, WKS ... SyStat, SQLSYB ...
// BTRIEVE), 11, 11 and 6 rows.
extern const std::array<HoldFormatButton, 28> kHoldFormatButtons;

// A format's row; the first (ALPHA) for a code or button no row has.
const HoldFormatButton& HoldFormatRowOfCode(int code);
const HoldFormatButton& HoldFormatRowOfButton(int button);
// A kind's button (HOLD's for a kind no button has) and a button's kind (HOLD for any other).
int HoldKindButton(int kind);
std::int16_t HoldKindOfButton(int button);
// The file name a kind writes to when none is given: HOLD, PCHOLD, SAVE or SAVB.
QString HoldDefaultName(int kind);

class CHoldDlg : public ui::CCenteredDialog {
    Q_OBJECT
public:
    CHoldDlg(QWidget* parent, request::CHoldSpec* spec);
    ~CHoldDlg() override;

    QWidget* control(int id) const;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    void buildControls();
    void applyKind(std::int16_t kind, bool opening);
    void formatChosen();
    void deleteHold();
    std::int16_t checkedKind() const;

    request::CHoldSpec* spec_;
    QString shownDefault_;  // the default name in the edit; empty while the user's own is there
    std::int16_t lastKind_ = request::CHoldSpec::kHold;
    QLineEdit* name_ = nullptr;
    QButtonGroup* kinds_ = nullptr;
    QButtonGroup* formats_ = nullptr;
    QCheckBox* append_ = nullptr;
};

}  // namespace zolva::painter
