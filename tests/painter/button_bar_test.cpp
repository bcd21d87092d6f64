// The painter's button bar offscreen: states from the selected item's answers, the verb buttons
// that latch and the commands the clicks send.
#include "painter/button_bar.h"

#include "tests/support/qt_app.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace zolva::painter {
namespace {

using Bar = CPainterButtonBar;

// A bar without FOR rows still owns the FOR button but keeps it hidden, which is why buttons() has
// 9 entries in both cases. With nothing latched, GetVerbIndex runs past the last verb it looks at:
// 4 without FOR, 5 with it, so a caller must treat that count as no verb.
TEST(PainterButtonBar, TheForButtonShowsOnlyWithTheForRowPainter)
{
    zolva::test::qtApp();
    struct Case {
        bool forRows;
        bool forShown;
        int noneDown;
    } const cases[] = {{false, false, 4}, {true, true, 5}};
    for (const auto& c : cases) {
        Bar bar(nullptr, c.forRows);
        bar.show();
        EXPECT_EQ(bar.button(Bar::kForButton)->isVisible(), c.forShown) << c.forRows;
        EXPECT_EQ(bar.GetVerbIndex(), c.noneDown) << "no verb down looks at every verb button: " << c.forRows;
        EXPECT_EQ(bar.buttons().size(), 9U);
        for (const auto* button : bar.buttons())
            EXPECT_FALSE(button->toolTip().isEmpty())
                << "every button says what it does: " << button->text().toStdString();
    }
}

// Maps the answers to button states: 0 gives 2, 1 and 2 both give 4, and 8 gives 11. The 8
// outranks the 1, as the BY column shows: its answer 8 | 1 still leads to 11 and an enabled
// button.
TEST(PainterButtonBar, ButtonStatesFollowTheSelectedItem)
{
    zolva::test::qtApp();
    Bar bar(nullptr, true);
    bar.show();
    struct Case {
        const char* name;
        std::map<int, int> answers;  // command -> GetCommandState answer
        bool hasFont;
        std::map<int, int> states;  // button -> state
        bool fontsEnabled;
    } const cases[] = {
        {"a SUM column",
         {{3101, 0}, {3102, 8}, {3103, 0}, {3104, 0}, {3105, 1}, {301, 0}, {303, 0}, {302, 0}},
         true,
         {{Bar::kPrintButton, 2}, {Bar::kSumButton, 11}, {Bar::kForButton, 4}, {Bar::kSubheadButton, 2}},
         true},
        {"an under-line",
         {{3101, 1}, {3102, 1}, {3103, 1}, {3104, 1}, {3105, 1}, {301, 2}, {303, 1}, {302, 0}},
         false,
         {{Bar::kPrintButton, 4}, {Bar::kSubheadButton, 4}, {Bar::kSubtotalButton, 4}, {Bar::kSubfootButton, 2}},
         false},
        {"a BY column",
         {{3103, 8 | 1}},
         true,
         {{Bar::kByButton, 11}, {Bar::kAcrossButton, 2}, {Bar::kSubtotalButton, 2}},
         true},
    };
    // One bar serves the three cases in turn, so UpdateButtons has to overwrite what the case
    // before left behind.
    for (const auto& c : cases) {
        ButtonBarSource source;
        // A command missing from the map answers 0; that is how the BY column's ACROSS and
        // subtotal buttons reach state 2.
        source.commandState = [&c](int command) {
            const auto found = c.answers.find(command);
            return found == c.answers.end() ? 0 : found->second;
        };
        source.hasFont = c.hasFont;
        bar.UpdateButtons(source);
        for (const auto& [id, state] : c.states) {
            EXPECT_EQ(bar.button(id)->GetState(), state) << c.name << " button " << id;
            EXPECT_EQ(bar.button(id)->isEnabled(), state != CPainterButton::kDisabled) << c.name << " " << id;
        }
        EXPECT_EQ(bar.button(Bar::kFontsButton)->isEnabled(), c.fontsEnabled) << c.name;
    }
    // The typed null selects the overload that takes an item, where no item means the whole bar is
    // disabled, the Fonts button included.
    bar.UpdateButtons(static_cast<CReportItem*>(nullptr));
    for (CPainterButton* button : bar.buttons())
        EXPECT_FALSE(button->isEnabled()) << "nothing selected: " << button->controlId();
}

TEST(PainterButtonBar, AVerbClickLatchesItsButtonAndSendsTheVerbCommand)
{
    zolva::test::qtApp();
    Bar bar(nullptr, false);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy sent(&bar, &Bar::commandChosen);
    QTest::mouseClick(bar.button(Bar::kByButton), Qt::LeftButton);
    EXPECT_EQ(bar.button(Bar::kByButton)->GetState(), CPainterButton::kLatched);
    EXPECT_EQ(bar.GetVerbIndex(), 2);
    QTest::mouseClick(bar.button(Bar::kSumButton), Qt::LeftButton);
    EXPECT_EQ(bar.button(Bar::kByButton)->GetState(), CPainterButton::kUp) << "one verb is down at a time";
    EXPECT_EQ(bar.GetVerbIndex(), 1);
    QTest::mouseClick(bar.button(Bar::kSubtotalButton), Qt::LeftButton);
    QTest::mouseClick(bar.button(Bar::kFontsButton), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 4);
    // Both verb clicks send the same 3100, so the signal alone does not tell which verb was
    // chosen; GetVerbIndex does, 2 after BY and 1 after SUM. The subtotal and Fonts clicks carry
    // commands of their own.
    const int expected[] = {3100, 3100, 303, 3001};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sent.at(i).at(0).toInt(), expected[i]) << "click " << i;
    EXPECT_EQ(bar.button(Bar::kSubtotalButton)->GetState(), CPainterButton::kUp) << "an insert does not latch";

    // A disabled button sends nothing; the same state twice paints once.
    bar.button(Bar::kFontsButton)->SetState(CPainterButton::kDisabled);
    QTest::mouseClick(bar.button(Bar::kFontsButton), Qt::LeftButton);
    EXPECT_EQ(sent.size(), 4);
    CPainterButton* print = bar.button(Bar::kPrintButton);
    const int paints = print->paintCount();
    print->SetState(CPainterButton::kLatched);
    print->SetState(CPainterButton::kLatched);
    // No events are processed between the two readings, so SetState has to paint on the spot when
    // the state changes; the second call finds the same state and adds nothing.
    EXPECT_EQ(print->paintCount(), paints + 1);
    EXPECT_EQ(print->focusPolicy(), Qt::NoFocus) << "the keyboard stays where it was";
}

}  // namespace
}  // namespace zolva::painter
