// The segment tree: its links, the counts the layout reads, the depth-first walk from any node,
// and that destroying it frees every node and data object once.
#include "datatools/seg_tree.h"
#include "datatools/selection_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

// Data that counts its destructions by name.
struct Named : CSegNodeData {
    // The map is held by reference, so it must outlive every tree that holds this data.
    Named(std::string n, std::map<std::string, int>& freed) : name(std::move(n)), freedCount(freed) {}
    ~Named() override { ++freedCount[name]; }
    std::string name;
    std::map<std::string, int>& freedCount;
};

// A node whose data is missing or of another type reads as "?", so a wrong node shows up in a
// comparison instead of crashing the test.
std::string nameOf(const CSegTree& tree, CSegNode* node)
{
    auto* data = dynamic_cast<Named*>(tree.GetData(node));
    return data != nullptr ? data->name : std::string("?");
}

// Collects names until Next gives null. A null start means the root.
std::vector<std::string> walk(const CSegTree& tree, CSegNode* start)
{
    std::vector<std::string> out;
    CSegTreeIterator it(tree, start);
    while (CSegNode* node = it.Next())
        out.push_back(nameOf(tree, node));
    return out;
}

// root (A (A1 A2) B)
struct Sample {
    // The map has to stay ahead of the tree: members are destroyed in reverse order, and the
    // tree's destructor makes each Named write its count into the map.
    std::map<std::string, int> freed;
    CSegTree tree;
    std::map<std::string, CSegNode*> at;

    CSegNode* add(const std::string& name, CSegNode* parent)
    {
        return at[name] = tree.AddChild(new CSegNode(new Named(name, freed)), parent);
    }
    Sample()
    {
        // The null parent works for the root because the tree is still empty; later it would mean
        // the current node. Parents come before their children, since at[] would give null for a
        // name not yet added, and siblings keep the order in which they are added.
        add("root", nullptr);
        add("A", at["root"]);
        add("A1", at["A"]);
        add("A2", at["A"]);
        add("B", at["root"]);
    }
};

TEST(SegTree, AnEmptyTreeAndASingleRoot)
{
    CSegTree empty;
    EXPECT_EQ(empty.GetRoot(), nullptr);
    EXPECT_EQ(empty.GetCurrent(), nullptr);
    EXPECT_EQ(CSegTreeIterator(empty).Next(), nullptr);
    // An empty tree has no leaves, while the lone root below counts as one leaf itself.
    EXPECT_EQ(empty.GetLeafCount(), 0);
    EXPECT_EQ(empty.GetChildCount(), 0);

    std::map<std::string, int> freed;
    {
        CSegTree one;
        CSegNode* root = one.AddChild(new CSegNode(new Named("root", freed)));
        EXPECT_EQ(one.GetRoot(), root);
        EXPECT_EQ(one.GetCurrent(), root);
        EXPECT_EQ(one.GetDepth(root), 0);
        EXPECT_EQ(one.GetLeafCount(root), 1);
        EXPECT_EQ(one.GetChildCount(root), 0);
        EXPECT_EQ(walk(one, nullptr), std::vector<std::string>{"root"});
    }
    EXPECT_EQ(freed["root"], 1);
}

// Leaves are counted through the whole subtree, children one level down only. The root has the
// leaves A1, A2 and B, which makes 3, but just the children A and B, which makes 2.
TEST(SegTree, CountsLinksAndDepths)
{
    Sample s;
    struct Case {
        const char* node;
        int depth, leaves, children;
        // A null name stands for a link that leads nowhere.
        const char *parent, *next, *first;
    };
    const Case cases[] = {
        {"root", 0, 3, 2, nullptr, nullptr, "A"}, {"A", 1, 2, 2, "root", "B", "A1"},
        {"A1", 2, 1, 0, "A", "A2", nullptr},      {"A2", 2, 1, 0, "A", nullptr, nullptr},
        {"B", 1, 1, 0, "root", nullptr, nullptr},
    };
    // A missing node reads "-", which keeps it apart from the "?" of a node without fitting data.
    auto name = [&](CSegNode* n) { return n == nullptr ? std::string("-") : nameOf(s.tree, n); };
    for (const auto& c : cases) {
        CSegNode* n = s.at[c.node];
        EXPECT_EQ(s.tree.GetDepth(n), c.depth) << c.node;
        EXPECT_EQ(s.tree.GetLeafCount(n), c.leaves) << c.node;
        EXPECT_EQ(s.tree.GetChildCount(n), c.children) << c.node;
        EXPECT_EQ(name(s.tree.GetParent(n)), c.parent ? c.parent : "-") << c.node;
        EXPECT_EQ(name(s.tree.GetNextSibling(n)), c.next ? c.next : "-") << c.node;
        EXPECT_EQ(name(s.tree.GetFirstChild(n)), c.first ? c.first : "-") << c.node;
    }
    EXPECT_EQ(name(s.tree.GetPreviousSibling(s.at["A2"])), "A1");
    EXPECT_EQ(name(s.tree.GetLastChild(s.at["root"])), "B");
}

// A walk goes on to the later siblings of its start but no higher. From A it takes A1 and A2,
// returns to A's level and goes on to B; from A1 it ends after A2, because B lies a level above
// the start.
TEST(SegTree, TheWalkIsDepthFirstAndStartedBelowTheRootNeverClimbs)
{
    Sample s;
    struct Case {
        const char* start;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {nullptr, {"root", "A", "A1", "A2", "B"}},
        {"A", {"A", "A1", "A2", "B"}},
        {"A1", {"A1", "A2"}},
        {"A2", {"A2"}},
        {"B", {"B"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk(s.tree, c.start ? s.at[c.start] : nullptr), c.order) << (c.start ? c.start : "root");
    CSegTreeIterator it(s.tree, s.at["B"]);
    it.Next();
    EXPECT_EQ(it.Next(), nullptr);
    // Reset brings a finished iterator back into use, at the given node or, without one, at the
    // root.
    it.Reset(s.at["A"]);
    EXPECT_EQ(nameOf(s.tree, it.Next()), "A");
    it.Reset();
    EXPECT_EQ(nameOf(s.tree, it.Next()), "root");
}

TEST(SegTree, AddingWithoutAParentGoesBelowTheCurrentNodeAndKeepsTheCursor)
{
    Sample s;
    // SetCurrent returns the node that was current before. That is still the root, so the five
    // adds in Sample did not move the cursor.
    EXPECT_EQ(s.tree.SetCurrent(s.at["B"]), s.at["root"]);
    CSegNode* b1 = s.tree.AddChild(new CSegNode(new Named("B1", s.freed)));
    EXPECT_EQ(s.tree.GetParent(b1), s.at["B"]);
    EXPECT_EQ(s.tree.GetCurrent(), s.at["B"]);
    // The count stays at 3 because B stops being a leaf when B1 goes below it: the leaves are now
    // A1, A2 and B1.
    EXPECT_EQ(s.tree.GetLeafCount(s.at["root"]), 3);
    EXPECT_EQ(walk(s.tree, nullptr), (std::vector<std::string>{"root", "A", "A1", "A2", "B", "B1"}));
    // The null node stands for the current one in the queries too.
    EXPECT_EQ(s.tree.GetChildCount(), 1);
    EXPECT_EQ(s.tree.GetDepth(), 1);
}

TEST(SegTree, DestroyingTheTreeFreesEveryNodeAndDataOnce)
{
    std::map<std::string, int> freed;
    auto* tree = new CSegTree;
    auto add = [&](const char* name, CSegNode* parent) {
        return tree->AddChild(new CSegNode(new Named(name, freed)), parent);
    };
    CSegNode* root = add("root", nullptr);
    CSegNode* a = add("A", root);
    // The inner call runs first and returns A1's node, which becomes the parent of A11.
    add("A11", add("A1", a));
    CSegNode* a2 = add("A2", a);
    CSegNode* b = add("B", root);
    // The leaves share one name, so the map adds them up under a single key, which must reach
    // 2000.
    for (int i = 0; i < 2000; ++i)
        add("leaf", b);
    // Replaced data is the caller's to delete: the tree frees only what it holds.
    CSegNodeData* old = tree->GetData(a2);
    // SetData must leave the old object alone, or the delete below would free it twice. The map
    // then holds A2 alone, with a count of 1.
    tree->SetData(a2, new Named("A2new", freed));
    delete old;
    EXPECT_EQ(freed, (std::map<std::string, int>{{"A2", 1}}));
    delete tree;
    const std::map<std::string, int> expected{{"root", 1}, {"A", 1},     {"A1", 1}, {"A11", 1},
                                              {"A2", 1},   {"A2new", 1}, {"B", 1},  {"leaf", 2000}};
    // A2 staying at 1 shows that the tree did not touch the data it had given up, and A2new at 1
    // that it freed the replacement.
    EXPECT_EQ(freed, expected);
}

// The notifications a tool sees.
struct Recorder : CSelectionList {
    // The callbacks are written down in the order they arrive, so a case checks both which ones
    // came and when.
    std::vector<std::string> heard;
    void OnItemAdded(QString name) override { heard.push_back("added " + name.toStdString()); }
    void OnItemRemoved(QString name) override { heard.push_back("removed " + name.toStdString()); }
    void OnItemsActivated() override { heard.push_back("activated"); }
};

// Names may occur twice and keep their order. Removing takes one entry: from A, B, A it leaves B,
// A. Clearing, adding silently and removing an absent name are not heard at all.
TEST(SelectionList, AddRemoveAndClearNotifyAsTheyShould)
{
    struct Case {
        const char* name;
        std::vector<std::pair<char, const char*>> steps;  // a add, s silently, r remove, c clear
        QStringList names;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"add add remove", {{'a', "A"}, {'a', "B"}, {'r', "A"}}, {"B"}, {"added A", "added B", "removed A"}},
        {"remove is case-sensitive", {{'a', "A"}, {'r', "a"}}, {"A"}, {"added A"}},
        {"clear notifies nothing", {{'a', "A"}, {'c', ""}}, {}, {"added A"}},
        {"silently", {{'s', "A"}, {'s', "A"}}, {"A", "A"}, {}},
        {"remove takes the first of twins",
         {{'s', "A"}, {'s', "B"}, {'s', "A"}, {'r', "A"}},
         {"B", "A"},
         {"removed A"}},
        {"absent name", {{'r', "X"}}, {}, {}},
    };
    for (const auto& c : cases) {
        // A fresh list for each case keeps names and callbacks of one case out of the next.
        Recorder list;
        for (const auto& [op, name] : c.steps) {
            const QString n = QString::fromLatin1(name);
            if (op == 'a')
                list.Add(n);
            else if (op == 's')
                list.AddSilently(n);
            else if (op == 'r')
                list.Remove(n);
            else
                list.Clear();
        }
        EXPECT_EQ(list.names(), c.names) << c.name;
        EXPECT_EQ(list.heard, c.heard) << c.name;
    }
}

}  // namespace
}  // namespace zolva::datatools
