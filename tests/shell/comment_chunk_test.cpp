// The comment holders over a chunk of a parsed procedure: edited comments saved into the chunk
// reach the procedure's text in front of their request, and nothing else moves.
#include "platform/engineif/file_chunks.h"
#include "shell/comment_view.h"
#include "shell_test_app.h"

#include <gtest/gtest.h>

using zolva::shell::CCommentChunk;
using zolva::shell::CShellObject;
using zolva::shell::CToolComment;
using zolva::shell::CToolDocument;

using zolva::engineif::CWORDPAIRSPARSER;

namespace {
// Stands in as the document that owns the holder. Its one overridden slot lets a closing tool go
// ahead.
class Owner : public CToolDocument {
public:
    bool ToolClosing(CShellObject*) override { return true; }
};

// The slots answer with fixed values; the comment methods the test calls are the inherited ones.
class Holder : public CToolComment {
public:
    using CToolComment::CToolComment;
    bool IsModified() override { return false; }
    void Close() override {}
    void Activate() override {}
    bool CanClose() override { return true; }
    bool Open() override { return true; }
};
}  // namespace

TEST(CommentChunk, HolderEditsReachTheProcedureText)
{
    CWORDPAIRSPARSER parser;
    parser.parseBytes("SET LINES = 60\r\n-* old note\r\nTABLE FILE SALES\r\nPRINT UNITS\r\nEND\r\n",
                      *parser.GETCHUNKLIST());
    // Index 1 is the TABLE request. The SET line before it is another chunk, and the -* line
    // between them counts as a comment of the request that follows it.
    CCommentChunk* request = parser.GETCHUNKLIST()->GETCHUNKAT(1);
    ASSERT_NE(request, nullptr);
    Owner owner;
    Holder holder(&owner, request);
    ASSERT_NE(holder.GetEditComments(), nullptr);
    EXPECT_EQ(*holder.GetEditComments(), QStringList{"-* old note"});
    EXPECT_FALSE(holder.IsCommentChanged());
    *holder.GetEditComments() = QStringList{"-* new note", "-* second"};
    EXPECT_TRUE(holder.IsCommentChanged());
    holder.SaveCommentChanges();
    EXPECT_FALSE(holder.IsCommentChanged());
    // The whole text is compared: one comment line grows to two, both ending in CR LF, while the
    // SET line and the request keep their bytes.
    EXPECT_EQ(parser.GETCHUNKLIST()->text(),
              QByteArray("SET LINES = 60\r\n-* new note\r\n-* second\r\nTABLE FILE SALES\r\nPRINT UNITS\r\nEND\r\n"));
}
