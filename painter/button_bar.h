// The painter's button bar: one row of owner-drawn buttons for the verb of the selected column,
// the three break inserts and the fonts, shared by every painter and sending its commands to the
// active one.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace zolva::painter {

class CReportItem;

// Painter commands the bar sends.
namespace barcmd {
inline constexpr int kVerb = 3100;       // the verb buttons: the painter reads GetVerbIndex
inline constexpr int kVerbPrint = 3101;  // 3101-3105: PRINT, SUM, BY, ACROSS, FOR
inline constexpr int kInsertSubheading = 301;
inline constexpr int kInsertSubfooting = 302;
inline constexpr int kInsertSubtotal = 303;
inline constexpr int kFonts = 3001;
}  // namespace barcmd

// One button of the bar. Its face is drawn by the style for the state: 2 up, 3 pressed while the
// mouse is held, 4 disabled, 11 latched down. It never takes the keyboard, so the window that had
// it keeps it.
class CPainterButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { kUp = 2, kPressed = 3, kDisabled = 4, kLatched = 11 };

    CPainterButton(QWidget* parent, int controlId, int command, const QString& face);
    // Stores a new state and repaints at once; a state 4 button is disabled as a window.
    void SetState(int state);
    int GetState() const { return state_; }
    int controlId() const { return controlId_; }
    int command() const { return command_; }
    int paintCount() const { return paints_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int controlId_;
    int command_;
    int state_ = kUp;
    int paints_ = 0;
};

// The answers of the selected item the bar follows: GetCommandState of a command (bit 1 grayed,
// 2 disabled, 8 checked) and whether the item has a font.
struct ButtonBarSource {
    std::function<int(int command)> commandState;
    bool hasFont = true;
};

class CPainterButtonBar : public QWidget {
    Q_OBJECT
public:
    // Control ids of the buttons.
    enum : int {
        kPrintButton = 210,
        kSumButton = 211,
        kByButton = 212,
        kAcrossButton = 213,
        kForButton = 214,
        kSubheadButton = 220,
        kSubtotalButton = 221,
        kSubfootButton = 222,
        kFontsButton = 230
    };

    // The FOR button shows only while the FOR-row painter is enabled.
    CPainterButtonBar(QWidget* parent, bool forRowPainter);
    ~CPainterButtonBar() override;

    // The states of the buttons from the selected item (none: every button disabled).
    void UpdateButtons(const ButtonBarSource& item);
    void UpdateButtons(CReportItem* item);
    // The index (0 PRINT ... 4 FOR) of the verb button that is down; the count of verb buttons
    // examined (4, or 5 with FOR) when none is.
    int GetVerbIndex() const;
    CPainterButton* button(int controlId) const;
    const std::vector<CPainterButton*>& buttons() const { return buttons_; }
    bool hasForButton() const { return forRowPainter_; }

signals:
    // A button was clicked: the command for the active painter.
    void commandChosen(int command);

private:
    void OnClicked(CPainterButton* button);

    std::vector<CPainterButton*> buttons_;
    bool forRowPainter_;
};

// Whether an item answers HasFont: the one-line break options (under-line, skip-line,
// page-break) have none.
bool ItemHasFont(const CReportItem* item);

}  // namespace zolva::painter
