// The Format dialog: builds a field's format text (a type letter with length and decimals, a
// date format, edit options) from its controls, and takes an existing text apart to set them.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace zolva::shell {
class CMaskEdit;
class CMicroScroll;
}  // namespace zolva::shell

namespace zolva::request {

class CFormatDlg;

namespace formatids {
inline constexpr unsigned Template = 8448;
inline constexpr int Decimal = 8449;
inline constexpr int Alpha = 8450;
inline constexpr int Integer = 8451;
inline constexpr int Float = 8452;
inline constexpr int Packed = 8453;
inline constexpr int Date = 8454;
inline constexpr int LengthLabel = 8455;
inline constexpr int LengthRange = 8456;
inline constexpr int DecimalsLabel = 8457;
inline constexpr int DecimalsRange = 8458;
inline constexpr int LengthEdit = 8459;
inline constexpr int LengthSpin = 8460;
inline constexpr int DecimalsEdit = 8461;
inline constexpr int DecimalsSpin = 8462;
inline constexpr int Point = 8463;
inline constexpr int TypesGroup = 8464;
inline constexpr int DateCombo = 8465;
inline constexpr int DateLabel = 8466;
inline constexpr int OptionsLabel = 8467;
inline constexpr int OptionsList = 8468;
inline constexpr int NotLegal = 9236;
inline constexpr int AcceptQuestion = 9238;
inline constexpr int FirstDateFormat = 8960;
inline constexpr int DateFormatCount = 19;
inline constexpr int FirstOption = 9303;
inline constexpr int OptionCount = 8;
inline constexpr int DefaultDate = 8536;
}  // namespace formatids

// The help file of the language's formats.
inline constexpr const char* kLanguageHelpFile = "langref.hlp";

// The owner of a modeless Format dialog: told the end code (1 OK, 2 Cancel); it reads the
// format for code 1 and deletes the dialog.
class CFormatDlgOwner {
public:
    virtual ~CFormatDlgOwner();
    virtual void FormatDlgDone(int code, CFormatDlg* dialog) = 0;
};

// The format kinds, in the order of the kind test.
enum class FormatKind { None, Date, Alpha, Integer, Decimal, Float, Packed };

// The kind of a format text (first match: a date format, then a text holding A, I, D or
// nothing, F, P).
FormatKind FormatKindOf(const QString& text);
// The date formats in their order.
QStringList DateFormats();

class CFormatDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    // Both formats become the text. A help context of 0 stands for the template id.
    CFormatDlg(QWidget* parent, const QString& format, bool readOnly, std::uint32_t helpContext);
    ~CFormatDlg() override;

    // Modeless: keeps the owner and shows the dialog under the parent.
    bool CreateModeless(CFormatDlgOwner* owner);
    void SetOwner(CFormatDlgOwner* owner) { owner_ = owner; }
    // The current format; after OK the built one.
    const QString& GetFormat() const { return current_; }
    // Both formats become the text and the controls are set up from it again.
    void SetFormat(const QString& format);
    bool IsChanged() const;
    // Asks whether to keep a change: Yes does OK, No Cancel (both answer true), Cancel answers
    // false. Unchanged: Cancel, true.
    bool QueryClose();
    // Builds the format from the controls: the text, or empty (and the current format empty)
    // when it is not legal.
    QString BuildFormat();
    virtual void OnOK();
    virtual void OnCancel();
    int ShowMessage(unsigned type, int stringId, const QStringList& arguments = {});

    bool IsModal() const { return modal_; }
    QWidget* control(int id) const;
    shell::CMaskEdit* lengthMask() const { return lengthMask_.get(); }
    shell::CMaskEdit* decimalsMask() const { return decimalsMask_.get(); }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    bool OnInitDialog() override;

private:
    void buildControls();
    QString buildFromControls(bool* valid) const;
    // Shows the given format in the controls and remembers the text they then give.
    void setUpFromFormat();
    void showFormat();
    void showKind(FormatKind kind, int length, int decimals);
    void showDate(const QString& format);
    void chooseKind(FormatKind kind);
    void setOptionsEnabled(bool enabled, bool deselect);
    FormatKind checkedKind() const;
    void end(int code);

    QWidget* parent_;
    QString current_;
    QString initial_;
    QString shownAtSetUp_;
    QStringList dateFormats_;
    CFormatDlgOwner* owner_ = nullptr;
    bool modal_ = true;
    bool readOnly_;

    std::unique_ptr<shell::CMaskEdit> lengthMask_;
    std::unique_ptr<shell::CMaskEdit> decimalsMask_;
    QButtonGroup* kinds_ = nullptr;
    QLineEdit* lengthEdit_ = nullptr;
    QLineEdit* decimalsEdit_ = nullptr;
    shell::CMicroScroll* lengthSpin_ = nullptr;
    shell::CMicroScroll* decimalsSpin_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QLabel* lengthRange_ = nullptr;
    QLabel* decimalsLabel_ = nullptr;
    QLabel* decimalsRange_ = nullptr;
    QLabel* point_ = nullptr;
    QLabel* dateLabel_ = nullptr;
    QComboBox* dateCombo_ = nullptr;
    QLabel* optionsLabel_ = nullptr;
    QListWidget* options_ = nullptr;
};

}  // namespace zolva::request
