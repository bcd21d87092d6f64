// The Task Viewer's Save as the user meets it: the file comes back as it was read around the
// header comment, no scratch copy stays beside the procedure, and a chunk's editor says whose
// chunk it edits and what its question keeps.
#include "task_viewer_test_place.h"

#include "appmgr/task_viewer_strings.h"
#include "editor/editor_frame.h"
#include "platform/ui/message_box.h"

#include <QFile>

#include <gtest/gtest.h>

using zolva::appmgr::CTaskViewer;

using zolva::editor::CEditorFrame;

namespace toolkind = zolva::shell::toolkind;
using zolva::shell::ChunkOpener;
using zolva::shell::CShellObject;
using zolva::shell::LauncherForChunkKind;

using tvtest::Place;
namespace tv = zolva::appmgr::taskviewer;

namespace {

// Nothing is edited in these cases. The chunk list is only marked dirty, so any byte that differs
// after FileSave was changed by reading the file and writing it back, not by an edit.
TEST(TaskViewerSaveTest, SaveWritesTheLinesAroundTheHeaderAsTheFileHadThem)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cases differ in what stands between the header and the first chunk: nothing, one or two
    // empty lines, CR LF line ends, or no header at all. In the last one the "-*" line follows a
    // SET command, so it must stay where it is.
    const Case cases[] = {
        {"header straight above the request", "-* Sales by region\n-* second line\nTABLE FILE SALES\nEND\n"},
        {"one empty line under the header", "-* Sales by region\n\nTABLE FILE SALES\nEND\n"},
        {"two empty lines under the header", "-* Sales by region\n\n\nSET PAGE=OFF\nTABLE FILE SALES\nEND\n"},
        {"CR LF line ends", "-* Sales by region\r\nSET PAGE=OFF\r\n"},
        {"no header", "SET PAGE=OFF\n-* about the report\nTABLE FILE SALES\nEND\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place p;
        const QString path = p.procedure(QStringLiteral("PROC.ZEX"), c.bytes);
        CTaskViewer* viewer = p.open(path);
        ASSERT_NE(viewer, nullptr);
        viewer->chunkList()->SETDIRTYSTATE(true);
        viewer->OnCommand(viewer->frame(), tv::FileSave, 0);
        EXPECT_EQ(p.place.read(path), c.bytes);
        EXPECT_FALSE(viewer->IsModified());
    }
}

TEST(TaskViewerSaveTest, NoScratchCopyStaysBesideTheProcedureAfterSaveOrClose)
{
    Place p;
    // With the setting at 0, WriteProcedure writes to the ScratchName file instead of the
    // procedure. Both halves of the test need that copy to exist first.
    p.settings->SetSaveZexes(0);
    const QString path = p.procedure(QStringLiteral("PROC.ZEX"), "-* Head\nSET A=1\n");
    const QString scratch = CTaskViewer::ScratchName(path);
    CTaskViewer* viewer = p.open(path);
    ASSERT_NE(viewer, nullptr);
    // An edit with SaveZexes off goes to the scratch copy; Save writes the procedure and the copy
    // goes; a later edit and a close without saving take it away too.
    ASSERT_TRUE(viewer->WriteProcedure());
    // Without this check, the later expectation that the copy is gone would also pass if it had
    // never been written.
    ASSERT_TRUE(QFile::exists(scratch));
    viewer->OnCommand(viewer->frame(), tv::FileSave, 0);
    EXPECT_FALSE(QFile::exists(scratch));
    EXPECT_EQ(p.place.read(path), "-* Head\nSET A=1\n");

    ASSERT_TRUE(viewer->WriteProcedure());
    ASSERT_TRUE(QFile::exists(scratch));
    // CanClose is called on its own, so the copy has to be gone by the time it returns true.
    p.place.answer = zolva::ui::IDNO;
    ASSERT_TRUE(viewer->CanClose());
    EXPECT_FALSE(QFile::exists(scratch));
}

TEST(TaskViewerSaveTest, AChunksEditorIsTitledAsTheChunkAndItsQuestionSaysWhatYesKeeps)
{
    Place p;
    const QString path = p.procedure(QStringLiteral("PROC.ZEX"), "-* Head\n-TYPE ONE\n");
    CTaskViewer* viewer = p.open(path);
    ASSERT_NE(viewer, nullptr);
    QStringList lines{QStringLiteral("-TYPE ONE")};
    // Launched directly instead of through OpenChunk, so the test deletes the editor itself, while
    // the list it was given a pointer to still exists.
    CShellObject* editor =
        LauncherForChunkKind(4, ChunkOpener::TaskViewer)(&lines, viewer, path, p.application, nullptr);
    ASSERT_NE(editor, nullptr);
    auto* frame = dynamic_cast<CEditorFrame*>(editor);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), tv::viewerText(zolva::shell::str::ChunkTitle).arg(QStringLiteral("PROC.ZEX")));
    // The title is compared with the literal as well, because the check against the string table
    // would still pass if the table's own text were wrong.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Chunk of PROC.ZEX"));
    delete editor;

    struct Case {
        std::int16_t saveZexes;
        int secondLine;
    };
    // SaveZexes picks the closing sentence: 1 gives ChunkSavedAtOnce, 0 gives ChunkSavedLater. The
    // opening sentence is the same for both.
    for (const Case& c : {Case{1, tv::str::ChunkSavedAtOnce}, Case{0, tv::str::ChunkSavedLater}}) {
        SCOPED_TRACE(c.saveZexes);
        p.settings->SetSaveZexes(c.saveZexes);
        p.place.boxes.clear();
        viewer->Confirm(toolkind::TextEditor, nullptr, nullptr, zolva::ui::MB_YESNOCANCEL);
        ASSERT_EQ(p.place.boxes.size(), 1u);
        const QString text = p.place.boxes[0].text;
        EXPECT_TRUE(text.startsWith(tv::viewerText(tv::str::KeepChunkChanges).arg(QStringLiteral("PROC.ZEX"))))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(tv::viewerText(c.secondLine).arg(QStringLiteral("PROC.ZEX")))) << text.toStdString();
    }
}

}  // namespace
