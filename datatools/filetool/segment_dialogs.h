// The file tool's two small dialogs: how far a master whose data file exists may be changed, and
// Add a Segment, which hands each new segment (name, type, parent) to its owner.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <string_view>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zolva::datatools {

// The segment types in the order the type lists show them; the index is the type code.
inline constexpr std::array<std::string_view, 11> kSegmentTypeTexts{"S",  "SH",  "U",   " ",   "S0", "KU",
                                                                    "KM", "DKU", "DKM", "KLU", "KL"};

inline constexpr unsigned kExistingDataTemplate = 16967;
inline constexpr unsigned kAddSegmentTemplate = 6761;

// Which changes a master whose data file exists may get.
namespace changemode {
inline constexpr int AllChanges = 0;
inline constexpr int RebuildChanges = 1;
inline constexpr int MinimalChanges = 3;
}  // namespace changemode

// "An existing data file has been found.": OK (1) or Exit (2); the choice 3, 1 or 0.
class CExistingDataDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    explicit CExistingDataDlg(QWidget* parent = nullptr);
    int DoModal() override;
    int GetChoice() const { return choice_; }
    QRadioButton* choiceRadio(int id) const;

private:
    std::int16_t choice_ = changemode::MinimalChanges;
    std::array<QRadioButton*, 3> radios_{};
};

// What Add a Segment needs of the file tool.
class CSegmentOwner {
public:
    virtual ~CSegmentOwner();
    // The names of the master's segments, in file order.
    virtual QStringList SegmentNames() const = 0;
    // Adds the segment below the parent.
    virtual void AddSegment(const QString& name, const QString& typeText, const QString& parentName) = 0;
};

// "Add a Segment": a name (8 characters), a type and a parent; Add hands the segment to the owner
// at once (it stays added when the user then cancels), Done adds it (unless just added) and
// closes. A name equal to a segment's (case aside) is refused with a beep, and Done stays open.
class CAddSegmentDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CAddSegmentDlg(CSegmentOwner* owner, const QString& parentName, QWidget* parent = nullptr);
    // 1 Done, 2 Cancel.
    int DoModal() override;

    QLineEdit* nameEdit() const { return name_; }
    QComboBox* typeCombo() const { return types_; }
    QComboBox* parentCombo() const { return parents_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* doneButton() const { return done_; }

protected:
    bool OnInitDialog() override;

private:
    void Ready();
    // Adds the segment unless a segment of that name exists; false (with a beep) when refused.
    bool AddNamed();
    void OnDone();

    CSegmentOwner* owner_;
    QString name_text_;
    QString parent_;
    QString added_;  // the name Add gave the owner last
    int type_ = -1;
    QLineEdit* name_ = nullptr;
    QComboBox* types_ = nullptr;
    QComboBox* parents_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* done_ = nullptr;
};

}  // namespace zolva::datatools
