// The Page Number dialog: whether the report numbers its pages, does not, or follows the
// engine's current setting.
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"

#include <cstdint>

class QRadioButton;

namespace zolva::painter {

namespace pagenumberids {
inline constexpr unsigned Template = 1030;
inline constexpr int On = 1031;
inline constexpr int Off = 1032;
inline constexpr int Current = 1033;
}  // namespace pagenumberids

// The page-number choices.
inline constexpr std::int16_t kPageNumbersOn = 1;
inline constexpr std::int16_t kPageNumbersOff = 2;
inline constexpr std::int16_t kPageNumbersCurrent = 3;

class CPageNumberDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    // choice: 1 ON, 2 OFF, 3 the engine's current setting (any other value shows as 3).
    CPageNumberDlg(QWidget* parent, std::int16_t* choice);
    ~CPageNumberDlg() override;

    QWidget* control(int id) const;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    std::int16_t* choice_;
    QRadioButton* buttons_[3] = {};  // ON, OFF, current
};

}  // namespace zolva::painter
