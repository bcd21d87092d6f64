// The segment diagram's three layouts, their element order and connector lines, and the Shift
// clicks on the empty canvas that cycle the zoom and the layout, driven by mouse events.
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

#include "datatools/seg_diagram.h"
#include "datatools/seg_tree.h"
#include "datatools/selection_list.h"

#include "canvas/vis_element.h"
#include "canvas/vis_shapes.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolva::datatools {
namespace {

using zolva::test::settle;

// A node's data: a 40 x 20 box.
struct Box : CSegNodeData {
    explicit Box(std::string n) : name(std::move(n)), shape(QPoint(0, 0), QSize(40, 20), segdiagram::kCopy) {}
    std::string name;
    canvas::CVisBoxElement shape;
};

// The least a concrete diagram needs: it supplies the box shapes and leaves the rest to
// CSegDiagram. The optional flag shows a test from outside when the diagram is destroyed, so it
// must outlive the diagram.
class BoxDiagram : public CSegDiagram {
public:
    BoxDiagram(CSegTree* tree, int mode, bool* deleted = nullptr, QWidget* parent = nullptr)
        : CSegDiagram(parent, QStringLiteral("Boxes"), mode, 30, 10, 30, 30, tree, false, false),
          deleted_(deleted)
    {
        // The first layout runs here because a virtual call made inside the base constructor would
        // not reach the BoxShape below.
        Relayout();
    }
    ~BoxDiagram() override
    {
        if (deleted_ != nullptr)
            *deleted_ = true;
    }

protected:
    canvas::CVisShape* BoxShape(CSegNode* node) const override
    {
        // The cast gives null for a node without data as well as for data of another type, so both
        // mean no box. The returned shape is a member of the data and goes when the data goes.
        auto* box = dynamic_cast<Box*>(GetTree()->GetData(node));
        return box != nullptr ? &box->shape : nullptr;
    }

private:
    bool* deleted_;
};

// A tree from "parent child" pairs; the first name is the root.
CSegTree* makeTree(const std::vector<std::pair<std::string, std::string>>& links, const std::string& root)
{
    // Each pair must follow the one that brings in its parent: an unknown name makes at[parent]
    // null, and AddChild then takes the current node instead. The tests hand the tree to a diagram
    // and do not free it themselves.
    auto* tree = new CSegTree;
    std::map<std::string, CSegNode*> at;
    at[root] = tree->AddChild(new CSegNode(new Box(root)));
    for (const auto& [parent, child] : links)
        at[child] = tree->AddChild(new CSegNode(new Box(child)), at[parent]);
    return tree;
}

// Each element as "name@x,y" for a box, "a>b" for a line.
std::vector<std::string> picture(BoxDiagram& diagram)
{
    std::vector<std::string> out;
    for (int i = 0; i < diagram.Elements().GetSize(); ++i) {
        const CSegRef* ref = diagram.RefAt(i);
        canvas::CVisShape* shape = diagram.Elements().GetAt(i)->GetShape();
        if (ref->other == nullptr) {
            auto* box = dynamic_cast<Box*>(diagram.GetTree()->GetData(ref->node));
            const QRect r = shape->GetRect();
            out.push_back(box->name + "@" + std::to_string(r.x()) + "," + std::to_string(r.y()));
        } else {
            auto* line = dynamic_cast<canvas::CVisLineElement*>(shape);
            // The ends in order, whichever way the line was drawn.
            QPoint a = line->GetPosition();
            QPoint b = line->GetEnd();
            // Ends compare by x and then by y, so a piece drawn from 100,65 to 65,65 reads
            // 65,65>100,65, and a vertical one runs from top to bottom.
            if (std::make_pair(b.x(), b.y()) < std::make_pair(a.x(), a.y()))
                std::swap(a, b);
            out.push_back(std::to_string(a.x()) + "," + std::to_string(a.y()) + ">" + std::to_string(b.x()) + "," +
                          std::to_string(b.y()));
        }
    }
    return out;
}

// The top-down numbers can be checked by hand: each leaf takes 40 + 30 = 70 across, counted from x
// = 10, and a box's left edge lies at the middle of the stretch its leaves take. With two leaves
// C1 is at 10 + 35 = 45, C2 at 10 + 105 = 115 and the root at 10 + 70 = 80. Left to right the same
// holds downwards with 20 + 30 = 50 from y = 30, giving 55, 105 and 80. A lone root stays at
// 10,30.
TEST(SegDiagram, LayoutsPlaceBoxesAndConnectors)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<std::pair<std::string, std::string>> links;
        // The order is part of the check. Top-down, a child's three pieces come after its whole
        // subtree, as M's do after those of M2; in the outline its two pieces follow its own box,
        // ahead of its children.
        std::vector<std::string> elements;
    };
    // In the outline each node has a row of its own, 20 + 30 = 50 below the last, and each level
    // starts 40 + 30 = 70 further right. A1, in the third row and two levels down, is therefore at
    // 10 + 140, 30 + 100.
    const Case cases[] = {
        {"a lone root", segdiagram::TopDown, {}, {"R@10,30"}},
        {"a lone root, outline", segdiagram::Outline, {}, {"R@10,30"}},
        {"two leaves, top-down",
         segdiagram::TopDown,
         {{"R", "C1"}, {"R", "C2"}},
         {"R@80,30", "C1@45,80", "100,50>100,65", "65,65>100,65", "65,65>65,80", "C2@115,80", "100,50>100,65",
          "100,65>135,65", "135,65>135,80"}},
        {"two leaves, left to right",
         segdiagram::LeftToRight,
         {{"R", "C1"}, {"R", "C2"}},
         {"R@10,80", "C1@80,55", "50,90>65,90", "65,65>65,90", "65,65>80,65", "C2@80,105", "50,90>65,90",
          "65,90>65,115", "65,115>80,115"}},
        // L = 4, n = 3, S = 1, M = 2: f = 1/4 + 2/8 = 1/2, W = 280: root x = (140 + 20 + 140) / 2.
        {"a middle child with two leaves",
         segdiagram::TopDown,
         {{"R", "A"}, {"R", "M"}, {"M", "M1"}, {"M", "M2"}, {"R", "B"}},
         {"R@150,30",      "A@45,80",         "170,50>170,65",   "65,65>170,65",    "65,65>65,80",
          "M@150,80",      "M1@115,130",      "170,100>170,115", "135,115>170,115", "135,115>135,130",
          "M2@185,130",    "170,100>170,115", "170,115>205,115", "205,115>205,130", "170,50>170,65",
          "170,65>170,65", "170,65>170,80",   "B@255,80",        "170,50>170,65",   "170,65>275,65",
          "275,65>275,80"}},
        // B's vertical line goes on from A's middle, where A's connector ended.
        {"outline",
         segdiagram::Outline,
         {{"R", "A"}, {"A", "A1"}, {"R", "B"}},
         {"R@10,30", "A@80,80", "30,50>30,90", "30,90>80,90", "A1@150,130", "100,100>100,140", "100,140>150,140",
          "B@80,180", "30,90>30,190", "30,190>80,190"}},
    };
    for (const auto& c : cases) {
        BoxDiagram diagram(makeTree(c.links, "R"), c.mode);
        EXPECT_EQ(picture(diagram), c.elements) << c.name;
    }
}

TEST(SegDiagram, AnEmptyDiagramShowsNothingAndLaysOutAGivenTree)
{
    BoxDiagram diagram(nullptr, segdiagram::TopDown);
    EXPECT_EQ(diagram.Elements().GetSize(), 0);
    int step = 0;
    EXPECT_EQ(diagram.GetVertLineStep(&step), 0);
    // SetTree lays the new tree out without a call to Relayout. A child straight below its parent
    // still gets three pieces, the middle one without length: 65,65>65,65.
    diagram.SetTree(makeTree({{"R", "C"}}, "R"));
    EXPECT_EQ(picture(diagram),
              (std::vector<std::string>{"R@45,30", "C@45,80", "65,50>65,65", "65,65>65,65", "65,65>65,80"}));
    // The steps are the height and the width of the 40 x 20 box.
    EXPECT_EQ(diagram.GetVertLineStep(&step), 1);
    EXPECT_EQ(step, 20);
    EXPECT_EQ(diagram.GetHorzLineStep(&step), 1);
    EXPECT_EQ(step, 40);
}

TEST(SegDiagram, ShiftClicksOnTheEmptyCanvasCycleTheZoomAndTheLayout)
{
    BoxDiagram diagram(makeTree({{"R", "C"}}, "R"), segdiagram::TopDown);
    diagram.Show(true, nullptr);
    settle();
    QWidget* viewport = diagram.Canvas()->viewport();
    // The corner depends on the size the viewport has once it is shown. The assertion below guards
    // the test: a click that hit an element would not be one on the empty canvas.
    const QPoint empty(viewport->width() - 5, viewport->height() - 5);
    ASSERT_EQ(diagram.Canvas()->ElementFromPoint(empty), -1);
    EXPECT_EQ(diagram.Canvas()->GetZoom(), 100);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
    EXPECT_EQ(diagram.Canvas()->GetZoom(), 100) << "a plain click changes nothing";
    std::vector<int> zooms;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, empty);
        zooms.push_back(diagram.Canvas()->GetZoom());
    }
    // The starting 100 is not a step of the cycle, which runs 90, 60, 180; the fourth click shows
    // it coming round to 90.
    EXPECT_EQ(zooms, (std::vector<int>{90, 60, 180, 90}));
    QTest::mouseClick(viewport, Qt::RightButton, {}, empty);
    EXPECT_EQ(diagram.GetMode(), segdiagram::TopDown);
    std::vector<int> modes;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(viewport, Qt::RightButton, Qt::ShiftModifier, empty);
        modes.push_back(diagram.GetMode());
        zolva::test::saveShot(diagram.Canvas()->grab(), QStringLiteral("diagram_layout_%1.png").arg(modes.back()));
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 0}));
}

TEST(SegDiagram, ClosingTheWindowOnlyHidesItAndTheSelectionListDeletesItOnce)
{
    bool deleted = false;
    {
        // The inner scope ends the list's life before the flag is read for the last time, so the
        // flag then shows what the list's destructor did.
        CSelectionList list;
        auto* diagram = new BoxDiagram(makeTree({}, "R"), segdiagram::TopDown, &deleted);
        list.SetDiagram(diagram);
        diagram->Show(true, nullptr);
        settle();
        diagram->Canvas()->close();
        settle();
        EXPECT_FALSE(diagram->Canvas()->isVisible());
        EXPECT_FALSE(deleted);
        diagram->Show(true, nullptr);
        diagram->Show(false, diagram->Canvas());
        EXPECT_TRUE(diagram->Canvas()->isVisible()) << "the excepted window stays";
        diagram->Show(false, nullptr);
        EXPECT_FALSE(diagram->Canvas()->isVisible());
    }
    EXPECT_TRUE(deleted);
    bool kept = false;
    // The flag is declared before the diagram because the diagram's destructor still writes to it
    // at the end of the test.
    auto owned = std::make_unique<BoxDiagram>(makeTree({}, "R"), segdiagram::TopDown, &kept);
    {
        CSelectionList list(owned.get());
        // Setting null takes the diagram away without deleting it. The unique_ptr still holds it
        // and would otherwise delete it a second time.
        list.SetDiagram(nullptr);
    }
    EXPECT_FALSE(kept);
}

TEST(SegDiagram, TheWindowIsOwnedByTheParentAndMayGoFirst)
{
    auto* frame = new QWidget;
    auto diagram = std::make_unique<BoxDiagram>(makeTree({{"R", "C"}}, "R"), segdiagram::TopDown, nullptr, frame);
    EXPECT_EQ(diagram->Canvas()->parentWidget(), frame);
    EXPECT_TRUE(diagram->Canvas()->isWindow()) << "a tool window of its own";
    // Qt deletes child widgets with their parent, so the canvas goes while the diagram lives on.
    // From here Relayout, Show and the destructor have to do without a window, and the five
    // elements (two boxes, three pieces) are laid out all the same.
    delete frame;
    EXPECT_EQ(diagram->Canvas(), nullptr);
    diagram->Relayout();
    diagram->Show(true, nullptr);
    EXPECT_EQ(diagram->Elements().GetSize(), 5);
    diagram.reset();
}

}  // namespace
}  // namespace zolva::datatools
