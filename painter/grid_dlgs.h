// The grid dialogs: Grid Options edits a horizontal and vertical grid pair (the report's, or the
// selected columns'), Grid Settings one item's own grid lines and whether it follows the
// report's. A grid value is 0 none, 1 a thin line, 2 a heavy line.
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"

#include <QColor>
#include <QWidget>

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;

namespace zolva::painter {

namespace gridids {
inline constexpr unsigned OptionsTemplate = 16;
inline constexpr int Direction = 1000;
inline constexpr int OptionNone = 1001;  // + the grid value
inline constexpr unsigned SettingsTemplate = 17;
inline constexpr int HorizontalNone = 101;  // + the grid value
inline constexpr int VerticalNone = 111;    // + the grid value
inline constexpr int FollowHorizontal = 121;
inline constexpr int FollowVertical = 122;
// The direction texts of Grid Options.
inline constexpr int BothText = 3048;
inline constexpr int HorizontalText = 3049;
inline constexpr int VerticalText = 3050;
}  // namespace gridids

// The grid of one item as Grid Settings edits it. Flag 2 of the item's flag word: the horizontal
// grid follows the report's; flag 1: the vertical grid does.
class GridItem {
public:
    enum : std::uint16_t { kFollowVGrid = 1, kFollowHGrid = 2 };
    virtual ~GridItem();
    virtual int GetHGrid() const = 0;  // the grid drawn: the report's when followed, else its own
    virtual int GetVGrid() const = 0;
    virtual int GetOwnHGrid() const = 0;
    virtual int GetOwnVGrid() const = 0;
    virtual void SetOwnHGrid(int grid) = 0;
    virtual void SetOwnVGrid(int grid) = 0;
    virtual std::uint16_t flags() const = 0;
    virtual void SetFlags(std::uint16_t flags) = 0;
};

// An item class with those members, seen as a GridItem.
template <typename Item>
class GridItemOf : public GridItem {
public:
    explicit GridItemOf(Item& item) : item_(item) {}
    int GetHGrid() const override { return item_.GetHGrid(); }
    int GetVGrid() const override { return item_.GetVGrid(); }
    int GetOwnHGrid() const override { return item_.GetOwnHGrid(); }
    int GetOwnVGrid() const override { return item_.GetOwnVGrid(); }
    void SetOwnHGrid(int grid) override { item_.SetOwnHGrid(grid); }
    void SetOwnVGrid(int grid) override { item_.SetOwnVGrid(grid); }
    std::uint16_t flags() const override { return item_.flags(); }
    void SetFlags(std::uint16_t flags) override { item_.SetFlags(flags); }

private:
    Item& item_;
};

// The drawn label of a grid value: "None", a one-pixel or a three-pixel line of 40 pixels, in
// the colour given. A click on it clicks its radio button.
class GridSample : public QWidget {
    Q_OBJECT
public:
    GridSample(int grid, QRadioButton* radio, QWidget* parent);
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    int grid() const { return grid_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int grid_;
    QRadioButton* radio_;
    QColor color_ = Qt::black;
};

class CGridOptionsDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CGridOptionsDlg(QWidget* parent, std::int16_t* horizontal, std::int16_t* vertical);
    ~CGridOptionsDlg() override;

    QWidget* control(int id) const;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    void valueChosen(int value);
    void directionChosen(int entry);

    std::int16_t* horizontal_;
    std::int16_t* vertical_;
    int workingH_ = 0;
    int workingV_ = 0;
    QComboBox* direction_ = nullptr;
    QButtonGroup* values_ = nullptr;
};

class CGridSettingsDlg : public ui::CHelpDialog {
    Q_OBJECT
public:
    CGridSettingsDlg(QWidget* parent, GridItem* item);
    ~CGridSettingsDlg() override;

    QWidget* control(int id) const;
    // The drawn samples of a row (0 horizontal, 1 vertical), None first.
    GridSample* sample(int row, int grid) const { return samples_[row][grid]; }

protected:
    bool OnInitDialog() override;
    void reject() override;

private:
    void updateControls();

    GridItem* item_;
    int savedH_ = 0;
    int savedV_ = 0;
    std::uint16_t savedFlags_ = 0;
    QButtonGroup* rows_[2] = {};
    QCheckBox* follow_[2] = {};
    GridSample* samples_[2][3] = {};
};

}  // namespace zolva::painter
