// The Page Setup dialog: the paper, orientation, squeeze and the four margins of a page set-up,
// in inches or centimetres; Cancel puts the page set-up back as it was.
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"
#include "request/request_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace zolva::painter {

using request::CPageSettings;

namespace pagesetupids {
inline constexpr unsigned Template = 8714;
inline constexpr int Squeeze = 1007;
inline constexpr int Portrait = 1011;
inline constexpr int Landscape = 1012;
inline constexpr int TopMargin = 1013;
inline constexpr int LeftMargin = 1014;
inline constexpr int BottomMargin = 1015;
inline constexpr int RightMargin = 1016;
inline constexpr int Inches = 1017;
inline constexpr int Centimeters = 1018;
inline constexpr int Paper = 1019;
inline constexpr int Defaults = 3;
}  // namespace pagesetupids

// The margin in inches: from centimetres divided by 2.54, from points by 72, else as it is.
double MarginInInches(double value, const CPageSettings& settings);

// The leading number of a margin's text (blanks first allowed), as "%f" reads it; false when the
// text does not start with a number.
bool ReadMargin(const QString& text, float& value);

class CPageSetupDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CPageSetupDlg(QWidget* parent, CPageSettings* settings);
    ~CPageSetupDlg() override;

    QWidget* control(int id) const;

protected:
    bool OnInitDialog() override;
    void accept() override;
    void reject() override;

private:
    void buildControls();
    void showMargins();
    void unitChosen(int unit);
    void defaults();
    int checkedUnit() const;

    CPageSettings* settings_;
    CPageSettings saved_;
    QComboBox* paper_ = nullptr;
    QRadioButton* portrait_ = nullptr;
    QRadioButton* landscape_ = nullptr;
    QCheckBox* squeeze_ = nullptr;
    QRadioButton* inches_ = nullptr;
    QRadioButton* centimeters_ = nullptr;
    QLineEdit* margins_[4] = {};  // top, left, bottom, right
};

}  // namespace zolva::painter
