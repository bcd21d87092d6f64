// Tests of the comment holders over a procedure chunk and of their markers, and
// of the Comment View in the main frame: shown, switched to and from, closed, stored.
#include "shell/comment_view.h"

#include "editor/editor_frame.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"
#include "shell_test_app.h"

#include "editor/text_model.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

using zolva::workbench::CShellFrame;

using zolva::editor::CEditorFrame;
using zolva::editor::CEditorPane;
using zolva::editor::OpenEditorWindow;

namespace toolkind = zolva::shell::toolkind;
using namespace zolva::shell;

namespace {
// A chunk that keeps its comments in a plain list. It hands out a pointer to that list, so the
// tests can tell whether a holder works on a copy or on the chunk's own lines.
class FakeChunk : public CCommentChunk {
public:
    // In the initializer the inner name means the parameter, so the argument is moved into the
    // member of the same name.
    explicit FakeChunk(QStringList comments) : comments(std::move(comments)) {}
    QStringList* GETCSTRINGCOMMENTARRAYPOINTER() override { return &comments; }
    bool ISCOMMENTCHANGED(const QStringList& lines) override { return lines != comments; }
    void SAVECOMMENTCHANGES(const QStringList& lines) override { comments = lines; }
    QStringList comments;
};

// Agrees to every closing, so that no test is held up by its document.
class Owner : public CToolDocument {
public:
    bool ToolClosing(CShellObject*) override { return true; }
};

// A tool comment whose tool slots do nothing.
template <typename Base>
class Holder : public Base {
public:
    using Base::Base;
    bool IsModified() override { return false; }
    void Close() override {}
    void Activate() override {}
    bool CanClose() override { return true; }
    bool Open() override { return true; }
};
}  // namespace

// The holder edits a copy: after the append the chunk still has two lines and the holder reports a
// change. SaveCommentChanges hands the copy to the chunk, which makes three lines and ends the
// difference.
TEST(CommentHolders, CopyOfChunkCommentsAndSaving)
{
    Owner owner;
    FakeChunk chunk({"-* one", "-*"});
    Holder<CToolComment> holder(&owner, &chunk);
    EXPECT_EQ(holder.GetKind(), toolkind::NotSet);
    ASSERT_NE(holder.GetEditComments(), nullptr);
    EXPECT_EQ(*holder.GetEditComments(), chunk.comments);
    EXPECT_FALSE(holder.IsCommentChanged());
    holder.GetEditComments()->append("-*two");
    EXPECT_TRUE(holder.IsCommentChanged());
    holder.SaveCommentChanges();
    EXPECT_EQ(chunk.comments.size(), 3);
    EXPECT_FALSE(holder.IsCommentChanged());

    // Without a chunk a tool comment has no list at all; callers must expect null, and no change
    // is reported.
    Holder<CToolComment> without(&owner, nullptr);
    EXPECT_EQ(without.GetEditComments(), nullptr);
    EXPECT_FALSE(without.IsCommentChanged());
}

// Unlike the plain tool comment, this one has an edit list even without a chunk. It compares that
// list with a source list of its own, and saving brings the source list up to the edited one.
TEST(CommentHolders, TaskCommentKeepsItsOwnWithoutChunk)
{
    Owner owner;
    Holder<CTaskComment> holder(&owner, nullptr);
    ASSERT_NE(holder.GetEditComments(), nullptr);
    EXPECT_FALSE(holder.IsCommentChanged());
    holder.GetEditComments()->append("-* mine");
    EXPECT_TRUE(holder.IsCommentChanged());
    holder.SaveCommentChanges();
    EXPECT_FALSE(holder.IsCommentChanged());
    EXPECT_EQ(*holder.GetSourceComments(), QStringList{"-* mine"});
}

TEST(CommentHolders, MarkersStripAndComeBack)
{
    Owner owner;
    Holder<CToolComment> holder(&owner, nullptr);
    // This is the one list shared with the Comment View, not a copy. Both marker methods work on
    // it in place, and it is cleared at the end so that no later test finds these lines.
    QStringList& shared = commentViewLines();
    shared = QStringList{"-* keep blank", "-*", "no marker", ""};
    holder.StripCommentMarks();
    // Only the two marker characters go; the blank after them belongs to the comment. Lines
    // without a marker pass through unchanged.
    EXPECT_EQ(shared, (QStringList{" keep blank", "", "no marker", ""}));
    shared = QStringList{"typed", " indented", ""};
    holder.AddCommentMarks();
    // An empty line gets no marker, so stripping "-*" and adding marks again gives an empty line,
    // not the "-*" it began as. PlaceComments turns such an empty line back into a bare marker.
    EXPECT_EQ(shared, (QStringList{"-*typed", "-* indented", ""}));
    shared.clear();
}

// How edited comments go back into a procedure text.
TEST(CommentHolders, CommentsGoBackInPlaceInTheText)
{
    struct Case {
        const char* name;
        QStringList text;
        QStringList comments;
        // No value means that the text needs no change. Otherwise the given lines replace count
        // lines from first on.
        std::optional<CommentPlacement> placement;
    };
    const QStringList procedure{"-* one", "-* two", "TABLE FILE SALES", "-* three", "END"};
    // Comments are matched by position, not by content. With only "-* one" left, the places of the
    // second and third are dropped and the range shrinks from four lines to two. A marker counts
    // only at the very start of a line, so " -* not one" is ordinary text.
    const std::vector<Case> cases = {
        {"unchanged", procedure, {"-* one", "-* two", "-* three"}, std::nullopt},
        {"each in its place, the lines between kept",
         procedure,
         {"-*1", "-*2", "-*3"},
         CommentPlacement{0, 4, {"-*1", "-*2", "TABLE FILE SALES", "-*3"}}},
        {"one more follows the last",
         procedure,
         {"-* one", "-* two", "-* three", "-*four"},
         CommentPlacement{0, 4, {"-* one", "-* two", "TABLE FILE SALES", "-* three", "-*four"}}},
        {"fewer: the last ones go", procedure, {"-* one"}, CommentPlacement{0, 4, {"-* one", "TABLE FILE SALES"}}},
        {"none left", procedure, {}, CommentPlacement{0, 4, {"TABLE FILE SALES"}}},
        {"an empty comment is a bare marker",
         procedure,
         {"-* one", "", "-* three"},
         CommentPlacement{0, 4, {"-* one", "-*", "TABLE FILE SALES", "-* three"}}},
        {"a text without comments gets them at its top",
         {"TABLE FILE SALES", "END"},
         {"-*new"},
         CommentPlacement{0, 0, {"-*new"}}},
        {"nothing to put in", {"END"}, {}, std::nullopt},
        {"only lines that begin with the marker", {" -* not one", "x-*"}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CommentPlacement> placement = PlaceComments(c.text, c.comments);
        // Once this holds, both sides have a value or neither has, so the expected placement can
        // be read below.
        ASSERT_EQ(placement.has_value(), c.placement.has_value());
        if (placement) {
            EXPECT_EQ(placement->first, c.placement->first);
            EXPECT_EQ(placement->count, c.placement->count);
            EXPECT_EQ(placement->lines, c.placement->lines);
        }
    }
}

// --- The Comment View in the main frame ----------------------------------------------

namespace {

// Sets up a real main frame for each test. The Comment View, its lines and its current holder are
// global to the program, so they are reset before and after each test. The tests make tool windows
// themselves and delete them before their chunks go out of scope, because a window works through
// the chunk pointer it was given.
class CommentViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        // A test may end the view with CloseCommentView, after which no new view is made; the
        // reset lets the next test have one again.
        ResetCommentView();
        frame = std::make_unique<CShellFrame>(&testApp());
        frame->show();
        frame->activateWindow();
        // The tests check which window has the input focus, and Qt gives focus only within an
        // active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    void TearDown() override
    {
        // The frame goes first, while the view's global state is still in place; only then is that
        // state reset.
        frame.reset();
        ResetCommentView();
    }
    // A tool window over the chunk, made the active window.
    CEditorFrame* openTool(FakeChunk* chunk, const QString& title)
    {
        // The window gets pointers to the fixture's lines and owner, which outlive it as long as
        // the test deletes the window before it ends.
        auto* tool = new CEditorFrame(&toolLines, &owner, title, chunk, QString(), CEditorFrame::Style::Tool);
        tool->showNormal();
        tool->Activate();
        // Lets the events that the activation has queued run, so that the view's holder and lines
        // are up to date when the caller looks at them.
        QCoreApplication::processEvents();
        return tool;
    }
    // Command 20709 as the frame's Window menu gives it.
    void viewComment()
    {
        // Looks the action up by its command id in all menus, so neither the menu's place nor its
        // wording matters. A failed ASSERT leaves only this helper, and the test itself goes on.
        QAction* found = nullptr;
        for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                if (zolva::ui::commandIdOf(action) == zolva::shell::cmd::ViewComment)
                    found = action;
        ASSERT_NE(found, nullptr);
        // Triggering a disabled action does nothing, so without this check a disabled command
        // would show up only as a puzzling failure later on.
        ASSERT_TRUE(frame->router()->query(zolva::shell::cmd::ViewComment).enabled);
        found->trigger();
        QCoreApplication::processEvents();
    }
    static QStringList viewText()
    {
        QStringList text;
        // Needs an existing view: the cast result is used without a check, so tests first make
        // sure that a tool with comments was activated.
        CEditorPane* pane = dynamic_cast<CEditorFrame*>(commentViewFrame())->GetEditPane();
        for (int n = 0; n < pane->GetLineCount(); ++n)
            text << QString::fromStdString(pane->model().lineText(n));
        return text;
    }

    // Declared first and so destroyed last: the private directories and the message box handler
    // stay in place until the other members are gone.
    ShellTestPlace place;
    Owner owner;
    QStringList toolLines{"TABLE FILE SALES", "END"};
    std::unique_ptr<CShellFrame> frame;
};

// The focus usually sits in a child such as the edit pane, so a focused descendant counts as well
// as the window itself. With no focused widget the answer is false.
bool hasFocusIn(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == window || window->isAncestorOf(focus));
}

}  // namespace

TEST_F(CommentViewTest, ShowSwitchAndStoreWithTheKeys)
{
    FakeChunk chunk({"-* first", "-*", "-* third"});
    CEditorFrame* tool = openTool(&chunk, "A.ZEX");
    // The first activation makes the view, hidden, over the comments without markers.
    ASSERT_NE(dynamic_cast<CEditorFrame*>(commentViewFrame()), nullptr);
    EXPECT_FALSE(dynamic_cast<CEditorFrame*>(commentViewFrame())->isVisible());
    EXPECT_EQ(currentCommentHolder(), tool);
    EXPECT_EQ(viewText(), (QStringList{" first", "", " third"}));
    EXPECT_TRUE(dynamic_cast<CEditorFrame*>(commentViewFrame())->windowTitle().startsWith("Comment View "));

    // 20709 from the tool window: the view shows and takes the input.
    ASSERT_TRUE(hasFocusIn(tool));
    viewComment();
    CEditorFrame* view = dynamic_cast<CEditorFrame*>(commentViewFrame());
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(hasFocusIn(view));
    CEditorPane* pane = view->GetEditPane();
    // Goes to the end of the last comment, so that the typing adds two new lines after the three
    // and changes none of them.
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, "Added");  // the view keeps the case
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, " indented");

    // 20709 from the view: back to the tool, the edits stored with their markers.
    viewComment();
    EXPECT_TRUE(hasFocusIn(tool));
    EXPECT_TRUE(view->isVisible()) << "switching between the two keeps the view";
    // The view's lines come back with "-*" in front, so " indented" becomes "-* indented". The
    // second comment was a bare marker and is now empty, because an empty line gets no marker.
    EXPECT_EQ(*tool->GetEditComments(), (QStringList{"-* first", "", "-* third", "-*Added", "-* indented"}));
    EXPECT_TRUE(tool->IsCommentChanged());
    // Until this call the edits are only in the tool's copy; now the chunk goes from three lines
    // to five.
    tool->SaveCommentChanges();
    EXPECT_EQ(chunk.comments.size(), 5);

    // With the input anywhere else 20709 does nothing.
    frame->setFocus();
    viewComment();
    EXPECT_FALSE(hasFocusIn(view));
    // Deleted here because the chunk it points to is a local that ends with the test body.
    delete tool;
}

TEST_F(CommentViewTest, AnotherToolHidesTheViewAndBringsItsComments)
{
    // Two comments against one, so that the view's text shows clearly whose lines it holds.
    FakeChunk first({"-* one"});
    FakeChunk second({"-* two", "-* lines"});
    CEditorFrame* a = openTool(&first, "A.ZEX");
    viewComment();
    ASSERT_TRUE(dynamic_cast<CEditorFrame*>(commentViewFrame())->isVisible());
    CEditorFrame* b = openTool(&second, "B.ZEX");
    EXPECT_FALSE(dynamic_cast<CEditorFrame*>(commentViewFrame())->isVisible());
    EXPECT_EQ(currentCommentHolder(), b);
    EXPECT_EQ(viewText(), (QStringList{" two", " lines"}));

    // A window without comments leaves the view with the last tool's.
    auto* plain = new CEditorFrame(&toolLines, &owner, "C.TXT", nullptr, QString(), CEditorFrame::Style::Tool);
    plain->Activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(currentCommentHolder(), b);

    // The tool whose comments are shown goes: the view is emptied and hidden.
    b->Activate();
    // Shows the view again over the second tool, so that the deletion has a visible view to hide
    // and lines to empty.
    viewComment();
    delete b;
    // The holder must be null now, since it would otherwise point to the deleted window.
    EXPECT_EQ(currentCommentHolder(), nullptr);
    EXPECT_TRUE(commentViewLines().isEmpty());
    EXPECT_FALSE(dynamic_cast<CEditorFrame*>(commentViewFrame())->isVisible());
    delete plain;
    delete a;
}

TEST_F(CommentViewTest, ClosingTheViewHidesItAndCloseCommentViewEndsIt)
{
    FakeChunk chunk({"-* keep"});
    CEditorFrame* tool = openTool(&chunk, "A.ZEX");
    viewComment();
    // A QPointer turns null when its object is deleted, which lets the test tell a hidden view
    // from a deleted one.
    QPointer<CEditorFrame> view(dynamic_cast<CEditorFrame*>(commentViewFrame()));
    // The single comment shows as " keep", so the typed mark lands at its end and comes back as
    // "-* keep!".
    QTest::keyClick(view->GetEditPane(), Qt::Key_End);
    QTest::keyClicks(view->GetEditPane(), "!");
    // Exit of the view's own menu: hidden, not gone, the edits kept, no question.
    view->onCommand(zolva::shell::ved::Exit);
    QCoreApplication::processEvents();
    ASSERT_FALSE(view.isNull());
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(place.boxes.empty());
    EXPECT_EQ(*tool->GetEditComments(), QStringList{"-* keep!"});

    // CloseCommentView deletes it, and no view is made afterwards.
    CloseCommentView();
    EXPECT_TRUE(view.isNull());
    FakeChunk other({"-* other"});
    CEditorFrame* second = openTool(&other, "B.ZEX");
    // Activating a tool with comments would normally make the view, so a null here shows that the
    // closing lasts.
    EXPECT_EQ(dynamic_cast<CEditorFrame*>(commentViewFrame()), nullptr);
    delete second;
    delete tool;
}

namespace {
// The lines of a sample procedure of examples/, and a copy of it with CR LF line ends.
QStringList sampleLines(const QString& name)
{
    QFile file(QDir(QStringLiteral(ZOLVA_EXAMPLES)).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    // Splitting "a\nb\n" gives a third, empty piece after the last line end; it is no line of the
    // file and would upset the line counts.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

// Gives every line a CR LF end, whatever the sample had, and answers the path, or an empty text if
// the file cannot be written. Latin-1 in both directions keeps each byte as it was.
QString writeCrLfCopy(const QString& directory, const QString& name, const QStringList& lines)
{
    const QString path = QDir(directory).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (const QString& line : lines)
        file.write(line.toLatin1() + "\r\n");
    return path;
}

// Picks out the comment lines and cuts the marker, keeping the blank after it: "-* x" gives " x".
// Unlike StripCommentMarks it drops the lines that have no marker.
QStringList withoutMarks(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        if (line.startsWith("-*"))
            out << line.mid(2);
    }
    return out;
}
}  // namespace

// A sample procedure opened in WYD: the Comment View shows its "-*" lines, its edits come back
// into the procedure's text with their markers, and Undo in the text takes them out again.
TEST_F(CommentViewTest, ProcedureWindowShowsItsOwnCommentLines)
{
    const QStringList sample = sampleLines("REGIONS.ZEX");
    ASSERT_GE(sample.size(), 3);
    const QStringList comments = withoutMarks(sample);
    ASSERT_EQ(comments.size(), 2) << "the sample opens with two comment lines";
    const QString path = writeCrLfCopy(place.tempDir(), "REGIONS.ZEX", sample);
    frame->resize(1280, 900);  // room for the view beside the tool window
    QCoreApplication::processEvents();
    CEditorFrame* tool = OpenEditorWindow(path, frame->mdiArea());
    ASSERT_NE(tool, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(tool->GetEditPane()->GetLineCount(), sample.size());

    ASSERT_NE(dynamic_cast<CEditorFrame*>(commentViewFrame()), nullptr);
    EXPECT_EQ(currentCommentHolder(), tool);
    EXPECT_EQ(viewText(), comments);
    EXPECT_TRUE(dynamic_cast<CEditorFrame*>(commentViewFrame())->windowTitle().endsWith("REGIONS"))
        << dynamic_cast<CEditorFrame*>(commentViewFrame())->windowTitle().toStdString();
    viewComment();
    CEditorFrame* view = dynamic_cast<CEditorFrame*>(commentViewFrame());
    ASSERT_TRUE(view->isVisible());
    ASSERT_TRUE(hasFocusIn(view));
    EXPECT_FALSE(view->geometry().intersects(tool->geometry())) << "without a saved place it opens beside the tool";

    // A comment added in the view lands after the last comment line of the procedure.
    CEditorPane* pane = view->GetEditPane();
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, " Checked by hand.");
    viewComment();
    ASSERT_TRUE(hasFocusIn(tool));
    CEditorPane* text = tool->GetEditPane();
    ASSERT_EQ(text->GetLineCount(), sample.size() + 1);
    EXPECT_EQ(text->lineText(2), "-* Checked by hand.");
    // The first line after the comments has moved down by one, from 2 to 3, and was not
    // overwritten.
    EXPECT_EQ(text->lineText(3), sample[2]);
    // The edit went straight into the procedure's text, so the text counts as modified while no
    // comment change is left waiting to be saved.
    EXPECT_TRUE(tool->IsModified());
    EXPECT_FALSE(tool->IsCommentChanged());

    // A comment line typed into the procedure shows in the view the next time it is switched to.
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(text->GetLineCount(), sample.size());
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "-* last");
    viewComment();
    ASSERT_TRUE(hasFocusIn(view));
    // The view is filled anew from the text on switching: the undone comment is gone, and the new
    // line shows although it stands at the end, far from the other two.
    EXPECT_EQ(viewText(), comments + QStringList{" LAST"}) << "a ZEX file is typed in upper case";

    text->setModified(false);
    delete tool;
}
