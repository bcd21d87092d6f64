// Tests of the comment holders over a procedure chunk and of their markers.
#include "shell/comment_view.h"

#include "shell_test_app.h"

#include <gtest/gtest.h>

namespace {
// Keeps the comments in a plain public list: a change is any difference between the two lists, in
// content or order, and saving replaces the whole list. The tests can therefore read the chunk's
// side directly.
class FakeChunk : public CCommentChunk {
public:
    explicit FakeChunk(QStringList comments) : comments(std::move(comments)) {}
    QStringList* GETCSTRINGCOMMENTARRAYPOINTER() override { return &comments; }
    bool ISCOMMENTCHANGED(const QStringList& lines) override { return lines != comments; }
    void SAVECOMMENTCHANGES(const QStringList& lines) override { comments = lines; }
    QStringList comments;
};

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

TEST(CommentHolders, CopyOfChunkCommentsAndSaving)
{
    Owner owner;
    // The owner and the chunk are declared before the holder, so they are destroyed after it and
    // its pointers to them stay valid.
    FakeChunk chunk({"-* one", "-*"});
    Holder<CToolComment> holder(&owner, &chunk);
    EXPECT_EQ(holder.GetKind(), toolkind::NotSet);
    ASSERT_NE(holder.GetEditComments(), nullptr);
    EXPECT_EQ(*holder.GetEditComments(), chunk.comments);
    EXPECT_FALSE(holder.IsCommentChanged());
    // The appended line must land in a copy. Had the holder handed out the chunk's own list, both
    // sides would be equal and no change could be seen.
    holder.GetEditComments()->append("-*two");
    EXPECT_TRUE(holder.IsCommentChanged());
    holder.SaveCommentChanges();
    EXPECT_EQ(chunk.comments.size(), 3);
    EXPECT_FALSE(holder.IsCommentChanged());

    // Without a chunk a tool comment has no lines to edit: it gives a null pointer, which callers
    // must check, and reports no change.
    Holder<CToolComment> without(&owner, nullptr);
    EXPECT_EQ(without.GetEditComments(), nullptr);
    EXPECT_FALSE(without.IsCommentChanged());
}

TEST(CommentHolders, TaskCommentKeepsItsOwnWithoutChunk)
{
    Owner owner;
    // Unlike CToolComment, this holder has an edit list even with a null chunk. Saving puts the
    // lines into its own source comments, so the two compare equal again.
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
    // The marker methods work on this shared list and not on a holder's own lines, which is why a
    // holder without a chunk will do here.
    QStringList& shared = commentViewLines();
    shared = QStringList{"-* keep blank", "-*", "no marker", ""};
    // Just the two marker characters go. "-* keep blank" keeps its leading blank, a bare "-*"
    // becomes an empty line, and a line without a marker stays as it is.
    holder.StripCommentMarks();
    EXPECT_EQ(shared, (QStringList{" keep blank", "", "no marker", ""}));
    shared = QStringList{"typed", " indented", ""};
    // The marker is put in front without adding a blank, so "typed" becomes "-*typed". An empty
    // line gets no marker.
    holder.AddCommentMarks();
    EXPECT_EQ(shared, (QStringList{"-*typed", "-* indented", ""}));
    // The list outlives this test, so it is left empty for whatever uses it next.
    shared.clear();
}
