// The master-file diagram and the segment chooser: the tree built from a master file, the
// pictures by segment type, the marks set by clicks on boxes and connectors (mouse events on the
// real canvas), rename and add by name, the field-name window and a master that does not parse.
#include "tests/support/qt_app.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include "datatools/master_diagram.h"
#include "datatools/selection_list.h"

#include "canvas/vis_bitmap.h"
#include "canvas/vis_element.h"
#include "canvas/vis_links.h"
#include "platform/schema/master_file.h"
#include "platform/ui/message_box.h"
#include "shell/info_window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

using schema::CMASTERFILE;
using zolva::test::settle;

// ROOT with children C1 (child G1, cross-referenced) and C2; ROOT has 30 fields.
std::string masterText(int rootFields)
{
    // Each record ends with a comma and a dollar sign, and a segment's fields follow its SEGNAME
    // record. The number of ROOT fields varies so that tests can go below, at and above the limit
    // on kept names.
    std::string text = "FILENAME=EMPDATA, SUFFIX=FIX, $\nSEGNAME=ROOT, SEGTYPE=S1, $\n";
    for (int i = 1; i <= rootFields; ++i)
        text += "FIELDNAME=F" + std::to_string(i) + ", , A2, A2, $\n";
    // PARENT names the segment above, and the order of the records sets the order of siblings: C1
    // comes before C2. G1 lists no fields of its own.
    text +=
        "SEGNAME=C1, SEGTYPE=SH1, PARENT=ROOT, $\nFIELDNAME=C1KEY, , A3, A3, $\n"
        "SEGNAME=G1, SEGTYPE=KM, PARENT=C1, CRFILE=JOBS, CRKEY=C1KEY, $\n"
        "SEGNAME=C2, SEGTYPE=U, PARENT=ROOT, $\nFIELDNAME=C2F, , I4, I4, $\n";
    return text;
}

// Records the notifications a diagram sends to its list. The overrides do not touch the list of
// names, so names() and heard can be checked separately.
struct Recorder : CSelectionList {
    std::vector<std::string> heard;
    void OnItemAdded(QString name) override { heard.push_back("added " + name.toStdString()); }
    void OnItemRemoved(QString name) override { heard.push_back("removed " + name.toStdString()); }
    void OnItemsActivated() override { heard.push_back("activated"); }
};

// Members are built in the order declared: master reads lines, and diagram takes the addresses of
// list and master. Moving diagram above them would hand it objects not yet constructed.
struct Fixture {
    std::vector<std::string> lines;
    CMASTERFILE master;
    Recorder list;
    CMasterDiagram* diagram;

    explicit Fixture(int rootFields = 30)
        : lines(CMASTERFILE::splitLines(masterText(rootFields))),
          master(lines, 0),
          diagram(new CMasterDiagram(nullptr, &list, QStringLiteral("EMPDATA"), false, &master, true))
    {
        // The link runs both ways and takes two steps: the diagram receives the list in its
        // constructor, and only then can the list be given the diagram.
        list.SetDiagram(diagram);
        diagram->Canvas()->resize(640, 400);
        settle();
    }

    // The centre of a box in the window.
    QPoint centre(const QString& name) const
    {
        // The name must exist with exactly this case, since the result of FindBox is used without
        // a null check.
        return diagram->FindBox(name, Qt::CaseSensitive)->shape->GetRect().center();
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        // The canvas is a scrolling view, and Qt delivers its mouse events to the viewport, so
        // clicks must go there and not to the canvas itself.
        QTest::mouseClick(diagram->Canvas()->viewport(), Qt::LeftButton, modifiers, at);
    }
    std::vector<std::string> marked() const
    {
        std::vector<std::string> out;
        // The result follows this fixed order, not the order of marking. Segments renamed or added
        // by a test, such as NEWC2 or C3, do not appear here and need IsMarked.
        for (const char* name : {"ROOT", "C1", "G1", "C2"}) {
            if (diagram->IsMarked(QString::fromLatin1(name)))
                out.push_back(name);
        }
        return out;
    }
};

// Walks the tree until Next() returns null, writing each box as name/depth. A parent comes before
// its children and a child's subtree before the next sibling, so G1/2 stands between C1/1 and
// C2/1. The tree must not be null.
std::vector<std::string> walkNames(CMasterDiagram& diagram)
{
    std::vector<std::string> out;
    CSegTreeIterator it(*diagram.GetTree());
    while (CSegNode* node = it.Next())
        out.push_back(diagram.BoxOf(node)->name.toStdString() + "/" +
                      std::to_string(diagram.GetTree()->GetDepth(node)));
    return out;
}

TEST(MasterDiagram, TheTreeFollowsTheMasterAndKeepsAtMost24FieldNames)
{
    struct Case {
        int rootFields;
        int kept;
        bool cut;
    };
    // Thirty fields exceed the limit, 24 meet it exactly and must not count as cut, and 0 checks a
    // segment with no fields.
    for (const Case& c : {Case{30, 24, true}, Case{24, 24, false}, Case{0, 0, false}}) {
        Fixture f(c.rootFields);
        ASSERT_EQ(f.master.GETERROR(), 0) << f.master.GETPARSEERRORMSG();
        EXPECT_EQ(walkNames(*f.diagram), (std::vector<std::string>{"ROOT/0", "C1/1", "G1/2", "C2/1"}));
        const CSegBox* root = f.diagram->FindBox(QStringLiteral("ROOT"), Qt::CaseSensitive);
        EXPECT_EQ(root->fieldNames.size(), c.kept) << c.rootFields;
        EXPECT_EQ(root->cut, c.cut) << c.rootFields;
        // front() and back() need a list that is not empty, so the case with no fields skips them.
        if (c.kept > 0) {
            EXPECT_EQ(root->fieldNames.front(), QStringLiteral("F1"));
            // The names kept are the first ones in file order: with 30 fields the last kept is
            // F24.
            EXPECT_EQ(root->fieldNames.back(), QStringLiteral("F%1").arg(c.kept));
        }
        const QString text = CMasterDiagram::FieldNamesText(*root);
        // One line break comes before each field name, and one more line is added when names were
        // cut: 25 breaks for 30 fields, 24 for 24, none for 0.
        EXPECT_EQ(text.count(u'\n'), c.kept + (c.cut ? 1 : 0)) << text.toStdString();
    }
    Fixture f;
    EXPECT_EQ(f.diagram->Canvas()->windowTitle(), QStringLiteral("Master: EMPDATA"));
    zolva::test::saveShot(f.diagram->Canvas()->grab(), QStringLiteral("master_diagram.png"));
}

TEST(MasterDiagram, EachSegmentTypeHasItsPicture)
{
    struct Case {
        int code;
        unsigned bitmap;
    };
    // Codes 0 to 11 are covered one by one; -1 lies outside that range and still gets the Single
    // picture.
    const Case cases[] = {
        {0, segbitmap::Multiple},      {1, segbitmap::Multiple},     {2, segbitmap::Single},
        {3, segbitmap::Single},        {4, segbitmap::Single},       {5, segbitmap::CrossSingle},
        {6, segbitmap::CrossMultiple}, {7, segbitmap::CrossSingle},  {8, segbitmap::CrossMultiple},
        {9, segbitmap::CrossSingle},   {10, segbitmap::CrossSingle}, {11, segbitmap::Single},
        {-1, segbitmap::Single},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SegmentBitmapId(c.code), c.bitmap) << c.code;
    // Four different pictures of 32 x 20.
    std::vector<QImage> pictures;
    // The loop needs the four ids to be consecutive, with Single first and CrossMultiple last.
    for (unsigned id = segbitmap::Single; id <= segbitmap::CrossMultiple; ++id) {
        const QImage picture = DrawSegmentBitmap(id);
        EXPECT_EQ(picture.size(), QSize(32, 20)) << id;
        // QImage compares pixel content, so this fails if two ids draw the same picture. Each
        // picture is checked against all those drawn before it.
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << id;
        pictures.push_back(picture);
    }
    Fixture f;
    // A box's shape is a group whose first member is the picture. The cast gives null if that
    // member is of another type, and the assertion below stops the test before it is used.
    const auto* g1 = dynamic_cast<const canvas::CVisBitmapElement*>(
        f.diagram->FindBox(QStringLiteral("G1"), Qt::CaseSensitive)->shape->GetFirstShape());
    ASSERT_NE(g1, nullptr);
    // G1 is the KM segment in the master text, so this ties the parsed segment type to the picture
    // actually placed on the canvas.
    EXPECT_EQ(*g1->GetBitmap(), DrawSegmentBitmap(segbitmap::CrossMultiple));
}

TEST(MasterDiagram, ClicksMarkSegmentsAndTellTheSelectionList)
{
    Fixture f;
    // A plain click leaves only the clicked box marked, notified once.
    f.diagram->MarkSegment(QStringLiteral("C1"));
    f.diagram->MarkSegment(QStringLiteral("C2"));
    EXPECT_EQ(f.marked(), (std::vector<std::string>{"C1", "C2"}));
    f.click(f.centre(QStringLiteral("ROOT")));
    EXPECT_EQ(f.marked(), std::vector<std::string>{"ROOT"});
    EXPECT_EQ(f.list.names(), QStringList{"ROOT"});
    // Neither the two MarkSegment calls nor the unmarking of C1 and C2 by the plain click is
    // reported; only the newly marked ROOT is.
    EXPECT_EQ(f.list.heard, std::vector<std::string>{"added ROOT"});
    // Shift adds, and Shift on a marked box takes it away again.
    f.click(f.centre(QStringLiteral("C2")), Qt::ShiftModifier);
    // After the first Shift click both ROOT and C2 are marked; this one removes ROOT, leaving C2
    // alone.
    f.click(f.centre(QStringLiteral("ROOT")), Qt::ShiftModifier);
    EXPECT_EQ(f.marked(), std::vector<std::string>{"C2"});
    EXPECT_EQ(f.list.heard, (std::vector<std::string>{"added ROOT", "added C2", "removed ROOT"}));
    // The last line of the connector to G1 ends at the top of G1's picture; a click on it marks G1.
    const CSegBox* g1 = f.diagram->FindBox(QStringLiteral("G1"), Qt::CaseSensitive);
    const QRect picture = g1->shape->GetFirstShape()->GetRect();
    // Four pixels above the middle of the picture's top edge falls on the connector's last line,
    // outside the picture itself.
    const QPoint onLine(picture.center().x(), picture.top() - 4);
    const int index = f.diagram->Canvas()->ElementFromPoint(onLine);
    // A negative index means nothing was hit, so it must be ruled out before RefAt looks the
    // element up.
    ASSERT_GE(index, 0);
    // The reference of a connector line has other set. This proves the click below tests the line
    // and not G1's box.
    ASSERT_NE(f.diagram->RefAt(index)->other, nullptr) << "a connector line";
    f.click(onLine);
    EXPECT_EQ(f.marked(), std::vector<std::string>{"G1"});
    // A double click activates.
    f.list.heard.clear();
    QTest::mouseDClick(f.diagram->Canvas()->viewport(), Qt::LeftButton, {}, f.centre(QStringLiteral("C1")));
    // The entry is searched for, not compared with the whole list, because the presses within a
    // double click may also report marks added or removed.
    EXPECT_NE(std::find(f.list.heard.begin(), f.list.heard.end(), "activated"), f.list.heard.end());
}

TEST(MasterDiagram, SelectOnlyRenameAndAddFindBoxesByName)
{
    Fixture f;
    f.diagram->MarkSegment(QStringLiteral("C1"));
    f.list.heard.clear();
    f.diagram->SelectOnly(QStringLiteral("C2"));
    EXPECT_EQ(f.marked(), std::vector<std::string>{"C2"});
    EXPECT_EQ(f.list.names(), QStringList{"C2"});
    // SelectOnly moves the mark from C1 to C2 and updates names() without telling the list, unlike
    // a click.
    EXPECT_TRUE(f.list.heard.empty());
    // Rename ignores case and drops the mark; add matches the parent's case exactly.
    f.diagram->RenameSegment(QStringLiteral("NEWC2"), QStringLiteral("c2"));
    EXPECT_EQ(walkNames(*f.diagram), (std::vector<std::string>{"ROOT/0", "C1/1", "G1/2", "NEWC2/1"}));
    EXPECT_FALSE(f.diagram->IsMarked(QStringLiteral("NEWC2")));
    // Renaming changes only the name and the mark; the segment type code stays as parsed from
    // SEGTYPE=U.
    EXPECT_EQ(f.diagram->FindBox(QStringLiteral("NEWC2"), Qt::CaseSensitive)->typeCode, 2);
    // The parent is given as root in lower case, which does not match ROOT, so LOST is never
    // added.
    f.diagram->AddSegment(QStringLiteral("root"), 0, QStringLiteral("LOST"));
    // The new name comes first and the old one second. No box is called NOSUCH, so nothing
    // changes.
    f.diagram->RenameSegment(QStringLiteral("X"), QStringLiteral("NOSUCH"));
    EXPECT_EQ(walkNames(*f.diagram).size(), 4U);
    f.diagram->AddSegment(QStringLiteral("ROOT"), 5, QStringLiteral("C3"));
    // An added segment becomes the last child of its parent, after NEWC2.
    EXPECT_EQ(walkNames(*f.diagram), (std::vector<std::string>{"ROOT/0", "C1/1", "G1/2", "NEWC2/1", "C3/1"}));
    // Every box except ROOT has one link to its parent, so four links of three lines plus five
    // boxes give 17 elements.
    EXPECT_EQ(f.diagram->Elements().GetSize(), 5 + 4 * 3) << "five boxes and three lines per link";
    // Unmark tells the removal; marks survive a relayout.
    f.diagram->MarkSegment(QStringLiteral("C3"));
    f.diagram->Relayout();
    EXPECT_TRUE(f.diagram->IsMarked(QStringLiteral("C3")));
    f.diagram->UnmarkSegment(QStringLiteral("C3"));
    EXPECT_FALSE(f.diagram->IsMarked(QStringLiteral("C3")));
    // heard was last cleared before SelectOnly, so this also shows that the rename, the dropped
    // mark and MarkSegment send nothing; only UnmarkSegment reports.
    EXPECT_EQ(f.list.heard, std::vector<std::string>{"removed C3"});
}

TEST(MasterDiagram, ARightClickShowsTheSegmentsFieldNames)
{
    Fixture f;
    QString shown;
    // The timer is set before the press because nothing processes events afterwards: the lambda
    // can run only while the mouse events are being handled. If it finds no visible window, shown
    // stays empty and the last check fails.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* info = qobject_cast<shell::CInfoWin*>(w); info != nullptr && info->isVisible()) {
                // The text is copied before the release is sent to the window, so it does not
                // matter whether the window survives that.
                shown = info->text();
                QTest::mouseRelease(info, Qt::RightButton);
            }
        }
    });
    QTest::mousePress(f.diagram->Canvas()->viewport(), Qt::RightButton, {}, f.centre(QStringLiteral("C2")));
    QTest::mouseRelease(f.diagram->Canvas()->viewport(), Qt::RightButton, {}, f.centre(QStringLiteral("C2")));
    EXPECT_EQ(shown, QStringLiteral("Fields of C2:\nC2F"));
}

TEST(MasterDiagram, TheChooserReportsTheClickedSegmentWithoutMarking)
{
    zolva::test::ScratchDir dir("chooser");
    // The chooser takes a file path instead of a parsed master, so the text has to exist on disk
    // first.
    const auto file = dir.write("EMPDATA.MAS", masterText(2));
    Recorder list;
    auto* chooser = new CSegmentChooser(nullptr, &list, QString::fromStdString(file.string()));
    list.SetDiagram(chooser);
    EXPECT_FALSE(chooser->Canvas()->isVisible());
    // The chooser is built hidden, so it must be shown and sized before a click can be aimed at a
    // box.
    chooser->Show(true, nullptr);
    chooser->Canvas()->resize(640, 400);
    settle();
    const QPoint at = chooser->FindBox(QStringLiteral("C1"), Qt::CaseSensitive)->shape->GetRect().center();
    QTest::mouseClick(chooser->Canvas()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(list.heard, std::vector<std::string>{"added C1"});
    // The click arrives as an added notification, yet nothing enters names() and no mark is set,
    // which is how the chooser differs from the diagram.
    EXPECT_TRUE(list.names().isEmpty());
    EXPECT_FALSE(chooser->IsMarked(QStringLiteral("C1")));
}

TEST(MasterDiagram, AMasterThatDoesNotParseIsToldAndLeavesTheDiagramEmpty)
{
    zolva::test::ScratchDir dir("badmaster");
    // Q1 is not an accepted segment type, which makes the parse fail at the second record.
    const auto file = dir.write("BAD.MAS", "FILENAME=BAD, SUFFIX=FIX, $\nSEGNAME=S, SEGTYPE=Q1, $\n");
    std::vector<ui::MessageBoxRequest> boxes;
    // The handler must be in place before the chooser is created, since the message comes from its
    // constructor. Returning IDOK answers the box at once, so the test does not wait for a user.
    const auto previous = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
        boxes.push_back(r);
        return ui::IDOK;
    });
    Recorder list;
    auto* chooser = new CSegmentChooser(nullptr, &list, QString::fromStdString(file.string()));
    list.SetDiagram(chooser);
    // Restored before the first ASSERT, which leaves the test at once on failure. The handler
    // refers to the local boxes and must not outlive it.
    ui::setMessageBoxHandler(previous);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Master Parse Status"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("INVALID SEGTYPE"))) << boxes[0].text.toStdString();
    EXPECT_EQ(chooser->Elements().GetSize(), 0);
    // After a failed parse the tree is null, not an empty tree, so code that walks it has to check
    // first.
    EXPECT_EQ(chooser->GetTree(), nullptr);
}

}  // namespace
}  // namespace zolva::datatools
