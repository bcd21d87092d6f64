// Template control bars: which controls a template gives, where they go, and
// what the bar's forwarders and the item handler see.
#include "platform/ui/template_bar.h"

#include "platform/ui/docking_frame.h"
#include "platform/ui/message_box.h"
#include "test_app.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolva::ui {
namespace {

// Registers templates under number ids, creates bars from them and checks the controls, their
// geometry and the traffic between bar and handler. The tests that expect controls call
// registerBarTemplate before Create, since Create is given just the id of the template. Clicks,
// typing and choices end up in the handler's event list, while calls that an existing control does
// not support end up in the fixture's list of message boxes. The order within both lists is part
// of what is checked.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

// A handler that records the notifications and gives its own initial texts.
class RecordingHandler : public CBarItemHandler {
public:
    void OnClick(int id) override { events.push_back("click " + std::to_string(id)); }
    void OnTextChange(int id, const QString& text) override
    {
        events.push_back("text " + std::to_string(id) + " " + text.toStdString());
    }
    void OnSelChange(int id, int index) override
    {
        events.push_back("sel " + std::to_string(id) + " " + std::to_string(index));
    }
    // Item 7 gets a text of its own, so a test can tell the handler's answer from the template's
    // text.
    QString GetInitialText(int id, const QString& templateText) override
    {
        return id == 7 ? QStringLiteral("from handler") : templateText;
    }
    // Only id 40 gets entries; the pointer refers to the member below and is valid as long as the
    // handler lives.
    const QStringList* GetList(int id) override { return id == 40 ? &list : nullptr; }
    QStringList list{QStringLiteral("SALES"), QStringLiteral("ORDERS")};
    std::vector<std::string> events;
};

class TemplateBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::testApp();
        parent.resize(800, 400);
        parent.show();
        // Requests are recorded and answered with IDOK at once, so a test can count the boxes and
        // read their texts.
        previous = setMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    // The installed lambda captures the fixture, so it must be replaced before the fixture is
    // destroyed.
    void TearDown() override { setMessageBoxHandler(previous); }

    QWidget parent;
    RecordingHandler handler;
    std::vector<MessageBoxRequest> boxes;
    MessageBoxHandler previous;
};

// A template of every kind of item, with ids the bar must refuse.
BarTemplate mixedTemplate()
{
    // The bar's place and the items' places are in dialog units. An item lists x, y, width,
    // height, id, style, class and text.
    BarTemplate t;
    t.x = 10, t.y = 20, t.cx = 200, t.cy = 16;
    t.items = {
        {2, 2, 40, 12, 5, kChild | BS_PUSHBUTTON, kClassButton, QStringLiteral("Run")},
        {2, 2, 40, 12, 6, kChild | BS_DEFPUSHBUTTON, kClassButton, QStringLiteral("Go")},
        {2, 2, 40, 12, 8, kChild | BS_CHECKBOX, kClassButton, QStringLiteral("Check")},
        {44, 2, 20, 12, 9, kChild | BS_OWNERDRAW, kClassButton, QStringLiteral("ZOOM")},
        {66, 2, 40, 12, 7, kChild, kClassStatic, QStringLiteral("in template")},
        {108, 2, 40, 12, 30, kChild, kClassEdit, QStringLiteral("ignored")},
        {150, 2, 40, 40, 40, kChild | 0x02u, kClassComboBox, QString()},
        {0, 0, 10, 10, 41, kChild, kClassListBox, QString()},
        {0, 0, 10, 10, 100, kChild, kClassStatic, QStringLiteral("id 100")},
        {0, 0, 10, 10, -1, kChild, kClassStatic, QStringLiteral("negative")},
    };
    return t;
}

TEST_F(TemplateBarTest, EachItemBecomesTheControlOfItsClass)
{
    registerBarTemplate(9001, mixedTemplate());
    CTemplateBar bar(&handler);
    ASSERT_TRUE(bar.Create(9001, &parent, DOCK_NONE));
    struct Case {
        int id;
        std::int16_t type;  // 0: no control
    };
    // Item 41 is refused for its class, a list box. Items 100 and -1 are statics like item 7, so
    // it is their ids that are refused. Id 0 is not in the template.
    const Case cases[] = {
        {5, kBarButton},
        {6, kBarButton},
        {8, kBarButton},
        {9, kBarBitmapButton},
        {7, kBarStatic},
        {30, kBarEdit},
        {40, kBarComboBox},
        {41, 0},
        {100, 0},
        {-1, 0},
        {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CBarControl* control = bar.control(c.id);
        if (c.type == 0) {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->typeCode(), c.type);
        EXPECT_EQ(control->GetId(), c.id);
    }
    // Initial texts: the handler's, else the template's; an edit starts from "".
    EXPECT_EQ(bar.GetText(7), QStringLiteral("from handler"));
    EXPECT_EQ(bar.GetText(5), QStringLiteral("Run"));
    EXPECT_EQ(bar.GetText(30), QString());
    // Create filled the combo box from the handler's GetList; indexes start at 0, so 1 is the
    // second entry.
    EXPECT_EQ(bar.GetListText(40, 1), QStringLiteral("ORDERS"));
    auto* bitmap = dynamic_cast<CBarBitmapButton*>(bar.control(9));
    ASSERT_NE(bitmap, nullptr);
    // For an owner-drawn button the template's text is the name of the bitmap.
    EXPECT_EQ(bitmap->bitmapName(), QStringLiteral("ZOOM"));
    // The forwarders ignore ids without a control.
    bar.SetText(100, QStringLiteral("x"));
    bar.SetText(41, QStringLiteral("x"));
    EXPECT_EQ(bar.GetText(-1), QString());
    EXPECT_EQ(bar.GetCurSel(100), -1);
    // An id without a control raises no message box, unlike a control that lacks the operation.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TemplateBarTest, OperationsAControlDoesNotOfferShowTheToolbarError)
{
    registerBarTemplate(9001, mixedTemplate());
    CTemplateBar bar(&handler);
    bar.Create(9001, &parent, DOCK_NONE);
    // Each of these four calls reaches an existing control that lacks the operation: the bitmap
    // button takes no text, the push button and the static have no list, and the edit has no
    // selection. One box per call follows, in the order of the calls.
    bar.SetText(9, QStringLiteral("x"));
    bar.SetList(5, {});
    bar.AddList(7, {});
    EXPECT_EQ(bar.GetCurSel(30), -1);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Toolbar Error"));
    // The mask leaves the icon bits alone, so the rest of the style is not checked.
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONHAND);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Called #9 with nonderived function SetText"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Called #5 with nonderived function SetList"));
    // AddList is reported under the name AddListString, not under the name of the forwarder that
    // was called.
    EXPECT_EQ(boxes[2].text, QStringLiteral("Called #7 with nonderived function AddListString"));
    EXPECT_EQ(boxes[3].text, QStringLiteral("Called #30 with nonderived function GetCurSel"));
    // SetBitmap is the bitmap button's own.
    bar.SetBitmap(9, QStringLiteral("PRINT"));
    EXPECT_EQ(dynamic_cast<CBarBitmapButton*>(bar.control(9))->bitmapName(), QStringLiteral("PRINT"));
    EXPECT_EQ(boxes.size(), 4u);
}

TEST_F(TemplateBarTest, TheHandlerHearsClicksTypingAndChoices)
{
    registerBarTemplate(9001, mixedTemplate());
    CTemplateBar bar(&handler);
    bar.Create(9001, &parent, DOCK_NONE);
    QTest::mouseClick(bar.control(5)->GetWindowHandle(), Qt::LeftButton);
    QTest::keyClicks(bar.control(30)->GetWindowHandle(), QStringLiteral("ab"));
    auto* combo = dynamic_cast<CBarComboBox*>(bar.control(40));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    EXPECT_EQ(bar.GetCurSel(40), -1) << "filling selects nothing";
    // With nothing selected, the first Down picks entry 0 and the second entry 1. The edit line
    // then holds ORDERS, and the typed Z is added at its end.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Z"));
    // A text event carries the whole text after each key, so typing "ab" gives "a" and then "ab".
    // Choosing with the arrow keys gives sel events without text events, and filling the controls
    // in Create gives no events.
    const std::vector<std::string> expected{"click 5",  "text 30 a", "text 30 ab",
                                            "sel 40 0", "sel 40 1",  "text 40 ORDERSZ"};
    EXPECT_EQ(handler.events, expected);
}

TEST_F(TemplateBarTest, TextsAreCutToTheSharedBuffer)
{
    registerBarTemplate(9001, mixedTemplate());
    CTemplateBar bar(&handler);
    bar.Create(9001, &parent, DOCK_NONE);
    const QString long120(120, QLatin1Char('x'));
    bar.SetText(5, long120);
    bar.SetText(7, long120);
    bar.AddListString(40, long120);
    // Of the 120 characters a button keeps 98, one fewer than a static or a list entry.
    EXPECT_EQ(bar.GetText(5).size(), 98);
    EXPECT_EQ(bar.GetText(7).size(), 99);
    // The handler's two entries hold indexes 0 and 1, so the added one is at 2.
    EXPECT_EQ(bar.GetListText(40, 2).size(), 99);
}

TEST_F(TemplateBarTest, TheBarIsPlacedForItsSide)
{
    BarTemplate wide;
    wide.x = 6, wide.y = 134, wide.cx = 400, wide.cy = 16;
    wide.items = {{8, 4, 40, 8, 1, kChild, kClassStatic, QStringLiteral("a")}};
    registerBarTemplate(9002, wide);
    // The expected rectangles go through the same conversion with the current base units, so no
    // pixel sizes are fixed here.
    const QSize u = dialogBaseUnits();
    const QRect own = dialogUnitsToPixels(6, 134, 400, 16, u);
    const QRect item = dialogUnitsToPixels(8, 4, 40, 8, u);
    struct Case {
        const char* what;
        std::int16_t side;
        QRect bar;
        bool rotated;
    };
    const int w = parent.width();
    const int h = parent.height();
    // A docked bar's thickness is the template's y plus its height, because the gap above it is
    // kept. QRect::bottom() is y + height - 1, hence the added 1. If a dialog unit were one pixel,
    // the thickness would be 134 + 16 = 150, and in a parent 400 high the bottom bar would start
    // at 250.
    const Case cases[] = {
        {"no side keeps the template's place", DOCK_NONE, own, false},
        {"top spans the width", DOCK_TOP, QRect(0, 0, w, own.bottom() + 1), false},
        {"bottom sits on the bottom edge", DOCK_BOTTOM, QRect(0, h - (own.bottom() + 1), w, own.bottom() + 1), false},
        // A wide template on a vertical side is turned.
        {"left is turned", DOCK_LEFT, QRect(0, 0, own.y() + own.height(), h), true},
        {"right is turned", DOCK_RIGHT, QRect(w - (own.y() + own.height()), 0, own.y() + own.height(), h), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The template stays registered, so each case builds a fresh bar from the same id.
        CTemplateBar bar(&handler);
        ASSERT_TRUE(bar.Create(9002, &parent, c.side));
        EXPECT_EQ(bar.geometry(), c.bar);
        EXPECT_EQ(bar.rotated(), c.rotated);
        const QRect placed = bar.control(1)->GetWindowHandle()->geometry();
        // Turning swaps an item's x and y but keeps its width and height: one at pixel (16, 8)
        // would move to (8, 16).
        EXPECT_EQ(placed, c.rotated ? QRect(item.y(), item.x(), item.width(), item.height()) : item);
    }
}

TEST_F(TemplateBarTest, AMissingTemplateLeavesABarWithoutControls)
{
    CTemplateBar bar(&handler);
    // No test here registers 4242. Create reports the failure by its result, and control() can
    // still be asked afterwards.
    EXPECT_FALSE(bar.Create(4242, &parent, DOCK_NONE));
    EXPECT_EQ(bar.control(1), nullptr);
}

TEST_F(TemplateBarTest, AStatusBarTemplateDockedInAFrameHasItsPanes)
{
    BarTemplate status;
    status.x = 6, status.y = 134, status.cx = 635, status.cy = 16;
    // Item 2 is wider than the bar itself, 2000 units against 635, and both text panes lie within
    // its area.
    status.items = {
        {0, 0, 2000, 16, 2, kChild | SS_GRAYRECT, kClassStatic, QString()},
        {8, 4, 40, 8, 6, kChild | SS_LEFT, kClassStatic, QStringLiteral("state")},
        {50, 4, 530, 8, 1, kChild | SS_LEFT, kClassStatic, QStringLiteral("message")},
    };
    registerBarTemplate(9003, status);
    CDockFrame frame;
    frame.resize(900, 500);
    frame.CreateMDIClient();
    frame.show();
    // The base handler leaves the template's texts as they are, which is why pane 6 reads "state"
    // below.
    CBarItemHandler plain;
    auto bar = std::make_unique<CTemplateBar>(&plain);
    // The bar is created without a side; its place at the bottom comes from DockBar.
    ASSERT_TRUE(bar->Create(9003, frame.dockArea(), DOCK_NONE));
    ASSERT_TRUE(frame.DockBar(DOCK_BOTTOM, bar.get()));
    for (int id : {1, 2, 6}) {
        SCOPED_TRACE(id);
        ASSERT_NE(bar->control(id), nullptr);
        EXPECT_EQ(bar->control(id)->typeCode(), kBarStatic);
    }
    EXPECT_EQ(bar->GetText(6), QStringLiteral("state"));
    bar->SetText(1, QStringLiteral("Ready"));
    EXPECT_EQ(bar->GetText(1), QStringLiteral("Ready"));
    const QRect area = frame.dockArea()->rect();
    EXPECT_EQ(bar->geometry().bottom(), area.bottom());
    EXPECT_EQ(bar->width(), area.width());
    // The row just below the client's last one is the bar's first: the two meet without gap or
    // overlap.
    EXPECT_EQ(frame.mdiClient()->geometry().bottom() + 1, bar->y());
    // The bar is undocked before it is destroyed, so the frame is not left with a bar that no
    // longer exists.
    frame.UndockBar(bar.get());
    bar.reset();
}

}  // namespace
}  // namespace zolva::ui
