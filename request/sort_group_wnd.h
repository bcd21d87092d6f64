// The "Sort/Group Field List" window: the sort/group list of the active painter in two lists,
// the upper section under "A&ggregates" and the lower under "Deta&il" or "Matr&ix", each row
// drawn in the columns Group, Type, Field and Visible, with a live row editor over the
// selected row, and the Up, Down, To and Delete buttons.
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWidget>

#include "platform/ui/help_dialog.h"
#include "request/sort_group_list.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zolva::request {

class CSortGroupWnd;
class CSortListBox;

// The window's template and control ids.
namespace sgw {
inline constexpr unsigned kTemplate = 12349;
inline constexpr unsigned kRowTemplate = 12347;
inline constexpr int kGroupEdit = 101;
inline constexpr int kVerbCombo = 102;
inline constexpr int kFieldEdit = 103;
inline constexpr int kVisibleCheck = 104;
inline constexpr int kRowFrame = 105;
inline constexpr int kLowerLabel = 108;
inline constexpr int kUpperLabel = 109;
inline constexpr int kColumnsLabel = 110;
inline constexpr int kUpperList = 201;
inline constexpr int kLowerList = 202;
inline constexpr int kUp = 203;
inline constexpr int kDown = 204;
inline constexpr int kTo = 205;
inline constexpr int kDelete = 206;
}  // namespace sgw

// The row editor of template 12347: group, verb combo, field name, Visible check box and frame,
// on a light grey ground. It loads, stores and paints one entry's row.
class CSortRowEditor : public QWidget {
    Q_OBJECT
public:
    CSortRowEditor(CSortGroupWnd* window, CSortListBox* owner);

    void LoadRow(POSITION pos);
    void SaveRow(POSITION pos);
    void PaintRow(POSITION pos, QPainter& painter, const QRect& item) const;

    QComboBox* verbCombo() const { return combo_; }
    QCheckBox* visibleCheck() const { return check_; }
    QLineEdit* groupEdit() const { return group_; }
    QLineEdit* fieldEdit() const { return field_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString groupText(POSITION pos) const;

    CSortGroupWnd* window_;
    CSortListBox* owner_;
    QLineEdit* group_;
    QComboBox* combo_;
    QLineEdit* field_;
    QCheckBox* check_;
    QFrame* frame_;
};

// An owner-drawn list whose selected row carries the row editor; each item's data is the
// entry's position.
class CSortListBox : public QListWidget {
    Q_OBJECT
public:
    CSortListBox(CSortGroupWnd* window, int id);

    void AddItem(POSITION pos);
    POSITION PositionAt(int row) const;
    int RowOf(POSITION pos) const;
    POSITION SelectedPosition() const;
    CSortRowEditor* editor() const { return editor_; }
    int itemHeight() const { return itemHeight_; }
    // Shows the editor over the selected row (storing the row it showed before), or hides it.
    void PlaceEditor();
    void ForgetCurrent() { current_ = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CSortGroupWnd* window_;
    CSortRowEditor* editor_;
    POSITION current_ = nullptr;
    int itemHeight_;
};

class CSortGroupWnd : public ui::CModelessHelpDialog, public CSortGroupList {
    Q_OBJECT
public:
    CSortGroupWnd();
    ~CSortGroupWnd() override;

    // Creates the window, hidden, under the parent.
    bool Create(QWidget* parent);

    void SetCurrent(POSITION pos) override;
    std::shared_ptr<CSortGroupStore> Attach(CSortGroupList* peer) override;
    POSITION AddEntry(CSortGroupEntry* entry) override;
    POSITION InsertEntryAfter(POSITION pos, CSortGroupEntry* entry) override;
    void RemoveEntry(POSITION pos) override;
    void ChangeVerb(POSITION& pos, std::int16_t code) override;
    void SetFieldName(POSITION pos, const QString& name) override;
    void SetVisible(POSITION pos, bool visible) override;
    void Renumber() override;

    void SetRedraw(bool redraw);
    bool IsRedrawOn() const { return redraw_; }
    bool IsToAggr() const;
    void NotifyListChanged();
    void ForVerbFieldNames(QStringList& names) const;

    CSortListBox* upperList() const { return upper_; }
    CSortListBox* lowerList() const { return lower_; }
    QPushButton* button(int id) const;
    QLabel* lowerLabel() const { return lowerLabel_; }

    // The user's commands.
    void OnTo();
    void OnDelete();
    void OnUp();
    void OnDown();
    void OnSelectionChanged(CSortListBox* list);
    void OnVisibleChanged(CSortListBox* owner);
    void OnVerbChanged(CSortListBox* owner);

    void Refill(POSITION select);
    void UpdateButtons();
    void Layout();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Widens the window and its lists so that the title shows beside the title bar's buttons.
    void fitTitle();
    CSortListBox* listOf(POSITION pos) const;
    bool isDivider(POSITION pos) const { return pos != nullptr && pos == GetDivider(); }

    CSortListBox* upper_;
    CSortListBox* lower_;
    QPushButton* to_;
    QPushButton* delete_;
    QPushButton* up_;
    QPushButton* down_;
    QLabel* upperLabel_;
    QLabel* columnsLabel_;
    QLabel* lowerLabel_;
    bool redraw_ = true;
    bool filling_ = false;
    bool placed_ = false;
};

}  // namespace zolva::request
