// The Task Viewer's document: opening a procedure, the header comment, the elements that mirror
// the chunks, writing the procedure and its scratch copy, edits of the chunk list, running and
// the protocol with the tools of its chunks and with its own opener.
#include "tests/support/test_place.h"
#include "task_viewer_test_place.h"

#include "appmgr/task_viewer_link.h"
#include "canvas/vis_bitmap.h"
#include "canvas/vis_element.h"
#include "shell/generated_procedure.h"
#include "shell/text_file.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

using zolva::appmgr::CTaskViewer;
using zolva::appmgr::CTaskViewerLink;
using zolva::appmgr::OpenTaskViewer;

namespace toolkind = zolva::shell::toolkind;
using zolva::shell::CShellObject;
using zolva::shell::CShellTool;
using zolva::shell::LaunchedTool;
using zolva::shell::LaunchTaskViewer;
using zolva::shell::PrinterSource;
using zolva::shell::setPrinterSource;

using zolva::canvas::CVisBitmapElement;
using zolva::ui::SRCCOPY;

using tvtest::FakeTool;
using tvtest::Place;
namespace tv = zolva::appmgr::taskviewer;

namespace {

// Three chunks, which makes seven elements: insertion points at 0, 2, 4 and 6, chunks at 1 (SET),
// 3 (TABLE) and 5 (EX). The "-* the report" line is a comment of the TABLE chunk and not part of
// the header, since the SET command stands between them.
constexpr char kThree[] =
    "-* Header one\n-* Header two\n\nSET PAGE=OFF\n-* the report\nTABLE FILE SALES\n"
    "PRINT UNITS\nEND\nEX OTHER\n";

// Takes the index of a chunk in the chunk list, not of an element: chunk 2 is element 5.
int kindOf(CTaskViewer* viewer, int chunk)
{
    return viewer->chunkList()->GETCHUNKAT(chunk)->GETTYPE();
}

// Each case checks the split of the file (header, chunk count, comments of the first chunk) and
// then the elements built from it. The comments of the first chunk are checked so that header
// lines cannot turn up a second time as the comment of that chunk.
TEST(TaskViewerModelTest, OpensWithTheHeaderCommentTakenOutAndTheElementsMirroringTheChunks)
{
    Place p;
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList header;
        int chunks;
        QStringList firstComments;
    };
    // In the second case "* two" lacks the dash, so it ends the header although another "-*" line
    // follows, and it counts as a chunk. In the third, "-* about B" belongs to the second chunk,
    // so the first has no comments.
    const Case cases[] = {
        {"header, blank line, request", "-* one\n-* two\n\nTABLE FILE X\nEND\n", {"-* one", "-* two"}, 1, {}},
        {"the header ends at the first other line", "-* one\n* two\n-* three\nSET A=1\n", {"-* one"}, 2, {}},
        {"no header", "SET A=1\n-* about B\nSET B=2\n", {}, 2, {}},
        {"empty file", "", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("CASE.ZEX"), c.bytes));
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->headerComment(), c.header);
        ASSERT_EQ(viewer->chunkList()->GETCOUNT(), c.chunks);
        // An insertion point stands before, between and after the chunks: no chunks give 1
        // element, one gives 3, two give 5.
        EXPECT_EQ(viewer->elements().GetSize(), 2 * c.chunks + 1);
        for (int i = 0; i < viewer->elements().GetSize(); ++i) {
            // A chunk is told from an insertion point by its shape: only chunks, at the odd
            // indexes, have a CTaskViewerLink. The other tests rely on this to turn chunk i into
            // element 2 * i + 1.
            const bool isChunk = dynamic_cast<CTaskViewerLink*>(viewer->elements()[i]->GetShape()) != nullptr;
            EXPECT_EQ(isChunk, i % 2 == 1) << "element " << i;
        }
        if (c.chunks > 0) {
            EXPECT_EQ(*viewer->chunkList()->GETCHUNKAT(0)->GETCSTRINGCOMMENTARRAYPOINTER(), c.firstComments);
        }
        // The first chunk is selected, or the only insertion point.
        EXPECT_EQ(viewer->SelectedElement(), c.chunks > 0 ? 1 : 0);
        EXPECT_EQ(viewer->frame()->windowTitle(), "Task Viewer - CASE in SHOP");
    }
}

TEST(TaskViewerModelTest, AProcedureTheApplicationCannotFindIsRefusedWithAMessage)
{
    Place p;
    p.place.boxes.clear();
    EXPECT_EQ(p.open(p.place.path(QStringLiteral("elsewhere/NONE.ZEX"))), nullptr);
    ASSERT_EQ(p.place.boxes.size(), 1u);
    EXPECT_EQ(p.place.boxes[0].caption, "ZOLVA");
    // The style is masked so that only the icon is compared and the buttons of the box are left
    // open.
    EXPECT_EQ(p.place.boxes[0].style & zolva::ui::MB_ICONMASK, zolva::ui::MB_ICONHAND);
}

// WriteProcedure follows the SaveZexes setting, SaveProcedure does not. The first leaves the
// procedure untouched and the viewer modified; the second writes the procedure itself although the
// setting is 0, and clears the modified state.
TEST(TaskViewerModelTest, WritesTheScratchCopyWhileSaveZexesIsOffAndTheProcedureOnSave)
{
    Place p;
    const QString path = p.procedure(QStringLiteral("PROC.ZEX"), kThree);
    CTaskViewer* viewer = p.open(path);
    ASSERT_NE(viewer, nullptr);
    // DeleteChunk takes an element index, so 5 is the third chunk.
    viewer->DeleteChunk(5);  // EX OTHER
    viewer->chunkList()->SETDIRTYSTATE(true);
    // Only the line of the deleted chunk is missing. The header, its empty line and the comment of
    // the TABLE chunk have to come back as they were.
    const QByteArray expected =
        "-* Header one\n-* Header two\n\nSET PAGE=OFF\n-* the report\nTABLE FILE SALES\nPRINT UNITS\nEND\n";

    ASSERT_TRUE(viewer->WriteProcedure());
    const QString scratch = p.place.path(QStringLiteral("app/procs/PROC.$$$"));
    EXPECT_EQ(p.place.read(scratch), expected);
    EXPECT_EQ(p.place.read(path), kThree);
    EXPECT_TRUE(viewer->IsModified());

    ASSERT_TRUE(viewer->SaveProcedure());
    EXPECT_EQ(p.place.read(path), expected);
    EXPECT_FALSE(viewer->IsModified());
    EXPECT_EQ(p.settings->GetSaveZexes(), 0) << "the setting is put back";
}

TEST(TaskViewerModelTest, KeepsTheLineEndsOfTheFile)
{
    Place p;
    const QString path = p.procedure(QStringLiteral("DOS.ZEX"), "-* head\r\n\r\nSET A=1\r\nSET B=2\r\n");
    CTaskViewer* viewer = p.open(path);
    ASSERT_NE(viewer, nullptr);
    // Two chunks make five elements, so 4 is the last insertion point and the line goes to the
    // end. It is passed without a line end and must get the CR LF of the rest of the file.
    viewer->InsertLinesAt(4, QPoint(0, 0), {"SET C=3"});
    ASSERT_TRUE(viewer->SaveProcedure());
    EXPECT_EQ(p.place.read(path), "-* head\r\n\r\nSET A=1\r\nSET B=2\r\nSET C=3\r\n");
}

TEST(TaskViewerModelTest, TheScratchNameReplacesTheFilesOwnExtension)
{
    struct Case {
        const char* path;
        const char* scratch;
    };
    // The last case is the fault: the first "." of the whole path stood in a directory name.
    const Case cases[] = {
        {"/a/PROC.ZEX", "/a/PROC.$$$"},
        {"PROC.ZEX", "PROC.$$$"},
        {"/a/PROC", "/a/PROC.$$$"},
        {"/a/my.proc.zex", "/a/my.proc.$$$"},
        {"/home/x/my.dir/PROC.ZEX", "/home/x/my.dir/PROC.$$$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTaskViewer::ScratchName(c.path), c.scratch) << c.path;
}

TEST(TaskViewerModelTest, AWriteThatFailsSaysSoAndKeepsTheModifiedState)
{
    Place p;
    const QString path = p.procedure(QStringLiteral("PROC.ZEX"), kThree);
    CTaskViewer* viewer = p.open(path);
    ASSERT_NE(viewer, nullptr);
    // A directory where the file should go: no file can take its place.
    QDir().mkpath(path + QStringLiteral(".blocked"));
    // SetName points the viewer at the directory, so the write fails there while the real
    // procedure keeps its contents, which the last check compares.
    viewer->SetName(path + QStringLiteral(".blocked"));
    viewer->chunkList()->SETDIRTYSTATE(true);
    p.place.boxes.clear();
    EXPECT_FALSE(viewer->SaveProcedure());
    EXPECT_TRUE(viewer->IsModified());
    ASSERT_EQ(p.place.boxes.size(), 1u);
    EXPECT_TRUE(p.place.boxes[0].text.contains("could not be written")) << p.place.boxes[0].text.toStdString();
    // The failed write must not remove the directory or put a file in its place.
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".blocked")).isDir());
    viewer->SetName(path);
    EXPECT_EQ(p.place.read(path), kThree);
}

// ReplaceChunk takes the element, the comment lines and the command lines, and parses them afresh,
// so one chunk can come back as several or as none. The element count is checked each time because
// insertion points have to come and go with the chunks.
TEST(TaskViewerModelTest, ChunksGivenBackAreParsedAgainOrRemovedWhenEmpty)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kThree));
    ASSERT_NE(viewer, nullptr);
    // Chunk 1 (element 3), the request, given back as a request and a SET command.
    viewer->ReplaceChunk(3, {"-* the report"}, {"TABLE FILE SALES", "SUM UNITS", "END", "SET PAGE=ON"});
    EXPECT_EQ(p.chunkTexts(viewer),
              QStringList({"SET PAGE=OFF", "TABLE FILE SALES|SUM UNITS|END", "SET PAGE=ON", "EX OTHER"}));
    // The request became two chunks, so four chunks make 2 * 4 + 1 = 9 elements, and the new SET
    // command is now chunk 2 at element 5.
    EXPECT_EQ(viewer->elements().GetSize(), 9);
    EXPECT_EQ(kindOf(viewer, 2), zolva::engineif::chunkkind::Set);
    // Chunk 2 given back empty goes with the insertion point after it.
    viewer->ReplaceChunk(5, {}, {""});
    // A list holding one empty string counts as empty, just as a list without strings does in the
    // insertion below.
    EXPECT_EQ(p.chunkTexts(viewer), QStringList({"SET PAGE=OFF", "TABLE FILE SALES|SUM UNITS|END", "EX OTHER"}));
    EXPECT_EQ(viewer->elements().GetSize(), 7);
    // No lines at all make no chunk: nothing is left in the new chunk's place.
    viewer->InsertLinesAt(4, QPoint(0, 0), {});
    EXPECT_EQ(viewer->chunkList()->GETCOUNT(), 3);
    EXPECT_EQ(viewer->elements().GetSize(), 7);
}

// Element 3 is a chunk, not an insertion point, so InsertLinesAt has to choose a side from the
// point it is given: the left half puts the lines before the chunk, the right half after it.
TEST(TaskViewerModelTest, LinesDroppedOnAChunkGoToTheSideOfItsHalfThePointIsIn)
{
    Place p;
    struct Case {
        const char* name;
        bool leftHalf;
        QStringList chunks;
    };
    const Case cases[] = {
        {"right half of chunk 2", false, {"SET PAGE=OFF", "TABLE FILE SALES|PRINT UNITS|END", "SET X=1", "EX OTHER"}},
        {"left half of chunk 2", true, {"SET PAGE=OFF", "SET X=1", "TABLE FILE SALES|PRINT UNITS|END", "EX OTHER"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kThree));
        ASSERT_NE(viewer, nullptr);
        const QRect r = viewer->elements()[3]->GetShape()->GetRect();
        // One pixel inside the left edge, or two back from the right end, so the point lies
        // clearly in one half whatever the width of the chunk.
        const QPoint point(c.leftHalf ? r.x() + 1 : r.x() + r.width() - 2, r.y() + 2);
        viewer->InsertLinesAt(3, point, {"SET X=1"});
        EXPECT_EQ(p.chunkTexts(viewer), c.chunks);
        EXPECT_EQ(viewer->elements().GetSize(), 9);
        // The test neither sets the dirty flag nor calls WriteProcedure: the insertion itself has
        // to mark the procedure changed and write the copy.
        EXPECT_TRUE(viewer->IsModified());
        EXPECT_TRUE(QFile::exists(p.place.path(QStringLiteral("app/procs/PROC.$$$"))));
    }
}

// RunSelection writes the header and the selected chunks to a file in the temporary directory and
// sends the engine an EX of that file. Four runs are tried below and only the last two may reach
// the engine.
TEST(TaskViewerModelTest, RunWritesTheHeaderAndTheSelectedChunksAndRunsThem)
{
    Place p;
    launchtest::RecordingEngine engine(p.place);
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kThree));
    ASSERT_NE(viewer, nullptr);
    const QString run = zolva::engineif::CDOSENV().PREPENDTEMPDIRPATH(QStringLiteral("zolshell.zex"));
    // The prompt is replaced so that no dialog opens. Its answer shows up only in the FileRunWith
    // request, while the plain Run goes out without a parameter.
    auto kept = tv::setParameterPrompt([](QWidget*) { return std::optional<QString>(QStringLiteral("STOCK")); });

    // Nothing selected: told; only an insertion point: nothing runs.
    viewer->Select(1, false);
    p.place.boxes.clear();
    viewer->RunSelection(zolva::shell::cmd::Run);
    EXPECT_EQ(p.place.boxes.size(), 1u);
    viewer->Select(2, true);
    viewer->RunSelection(zolva::shell::cmd::Run);
    // Checked after both runs, so it covers the empty selection as well as the lone insertion
    // point.
    EXPECT_FALSE(QFile::exists(run));

    // Chunks 1 and 3 (elements 1 and 5) with the insertion point between them.
    viewer->Select(1, true);
    viewer->Select(5, true);
    viewer->RunSelection(zolva::shell::cmd::Run);
    // The insertion point at element 2 is still selected and adds nothing. Chunk 2 is left out
    // together with its comment line.
    EXPECT_EQ(p.place.read(run), "-* Header one\n-* Header two\n\nSET PAGE=OFF\nEX OTHER\n");
    viewer->RunSelection(tv::FileRunWith);
    tv::setParameterPrompt(kept);
    const QStringList requests = engine.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0], "EX " + run);
    // Only the end is compared: the parameter follows the path of the run file after a space.
    EXPECT_TRUE(requests[1].endsWith(run + " STOCK")) << requests[1].toStdString();
}

TEST(TaskViewerModelTest, ANewProcedureChunkNamesThePickedProcedureAndMakesItInTheProcedureFolder)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), "SET A=1\n"));
    ASSERT_NE(viewer, nullptr);
    std::vector<QString> captions;
    // The chooser captures this by reference, so assigning to it later changes the next answer.
    // Only the base name of the path counts: "/some/dir/proc2.txt" becomes PROC2.ZEX in the
    // procedure folder, and the chunk reads "EX PROC2".
    std::optional<QString> answer = QStringLiteral("/some/dir/proc2.txt");
    auto kept = tv::setNewProcedureChooser([&](const QString&, const QString& caption) {
        captions.push_back(caption);
        return answer;
    });
    // The current directory is no place for it.
    const QString keptDirectory = QDir::currentPath();
    // A file made under a relative name would land here, where the check below looks for it. The
    // directory belongs to the whole process, so it is put back at the end.
    QDir::setCurrent(p.place.path(QString()));

    // With one chunk, insertion point 2 is the last element. The new chunk therefore becomes
    // element 3, which is chunk 1 in the list.
    viewer->OpenChunk(zolva::engineif::chunkkind::Ex, 2, viewer->frame());
    const QString made = p.place.path(QStringLiteral("app/procs/PROC2.ZEX"));
    EXPECT_EQ(p.place.read(made), "-* File PROC2.ZEX\n");
    EXPECT_FALSE(QFile::exists(p.place.path(QStringLiteral("PROC2.ZEX"))));
    EXPECT_EQ(p.chunkTexts(viewer), QStringList({"SET A=1", "EX PROC2"}));
    // The chunk is open in a Task Viewer of its own on the new procedure.
    auto* nested = dynamic_cast<CTaskViewer*>(viewer->ToolAt(3));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->procedurePath(), made);
    EXPECT_TRUE(viewer->chunkList()->GETCHUNKAT(1)->GETBUSYFLAG());

    // A second one of the same name finds the file and leaves it as it is.
    p.place.write(QStringLiteral("app/procs/PROC2.ZEX"), "SET B=2\n");
    answer = QStringLiteral("PROC2");
    viewer->OpenChunk(zolva::engineif::chunkkind::Include, 4, viewer->frame());
    EXPECT_EQ(p.place.read(made), "SET B=2\n");
    EXPECT_EQ(p.chunkTexts(viewer).back(), "-INCLUDE PROC2");

    // Cancelled: no chunk, but the procedure counts as changed.
    viewer->chunkList()->SETDIRTYSTATE(false);
    answer.reset();
    viewer->OpenChunk(zolva::engineif::chunkkind::Ex, 0, viewer->frame());
    EXPECT_EQ(viewer->chunkList()->GETCOUNT(), 3);
    // Three chunks and their four insertion points: the cancelled chunk must not leave an
    // insertion point behind either.
    EXPECT_EQ(viewer->elements().GetSize(), 7);
    EXPECT_TRUE(viewer->IsModified());
    QDir::setCurrent(keptDirectory);
    tv::setNewProcedureChooser(kept);
    // Chunks opened above are still held by viewers of their own, so these are closed before the
    // Place goes.
    viewer->CloseAllTools();
}

TEST(TaskViewerModelTest, ACancelledFormChooserLeavesTheChunksAsTheyWere)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kThree));
    ASSERT_NE(viewer, nullptr);
    // An empty optional stands for Cancel in the chooser. Both the texts and the element count are
    // compared, since a leftover insertion point would not show in the texts.
    auto kept = tv::setFormChooser([](QWidget*, const QString&) { return std::optional<tv::ChosenForm>(); });
    const QStringList before = p.chunkTexts(viewer);
    viewer->OpenChunk(zolva::engineif::chunkkind::WinForm, 2, viewer->frame());
    tv::setFormChooser(kept);
    EXPECT_EQ(p.chunkTexts(viewer), before);
    EXPECT_EQ(viewer->elements().GetSize(), 7);
}

// Follows one tool from launch to return: the chunk is busy and shows the open picture while the
// tool has it, and ToolClosing then takes the lines back, writes the file, parses the lines into
// chunks and frees the chunk.
TEST(TaskViewerModelTest, AToolHoldsItsChunkUntilItGivesItBackAndTheFileIsWrittenBeforeItIsSplit)
{
    Place p;
    const QString path = p.procedure(QStringLiteral("PROC.ZEX"), kThree);
    CTaskViewer* viewer = p.open(path);
    ASSERT_NE(viewer, nullptr);
    // A reference to the list that grows with each launch, so its size tells how many tools were
    // really started.
    std::vector<FakeTool*>& tools = p.fakeTools(LaunchedTool::SetTool, toolkind::Set);
    viewer->OpenChunk(tv::OwnKind, 1, viewer->frame());
    ASSERT_EQ(tools.size(), 1u);
    FakeTool* tool = tools[0];
    EXPECT_EQ(viewer->ToolAt(1), tool);
    EXPECT_TRUE(viewer->chunkList()->GETCHUNKAT(0)->GETBUSYFLAG());
    // The chunk shows the open picture of its kind (the SET tool's, 20507 + 1), and the idle one again
    // once the tool has given it back.
    const auto iconOf = [&](int element) {
        const auto* link = dynamic_cast<CTaskViewerLink*>(viewer->elements()[element]->GetShape());
        const auto* icon = link != nullptr ? dynamic_cast<const CVisBitmapElement*>(link->GetFirstShape()) : nullptr;
        return icon != nullptr && icon->GetBitmap() != nullptr ? *icon->GetBitmap() : QImage();
    };
    const auto pictureOf = [](unsigned id) { return *CVisBitmapElement(id, {}, {}, SRCCOPY).GetBitmap(); };
    // Two null images compare equal, so without this check a picture that could not be loaded
    // would let the next comparison pass.
    EXPECT_FALSE(pictureOf(20508).isNull());
    EXPECT_EQ(iconOf(1), pictureOf(20508));
    // Opening it again brings the tool to the front.
    viewer->OpenChunk(tv::OwnKind, 1, viewer->frame());
    // The busy chunk is not launched a second time: there is still one tool, and it was activated
    // once.
    EXPECT_EQ(tools.size(), 1u);
    EXPECT_EQ(tool->activations, 1);

    // The SET tool gives back text: "\xe9" is é, 0x82 in the file.
    *tool->lines = QStringList({QStringLiteral("SET PAGE=ON"), QString::fromUtf8("SET TITLE=\xc3\xa9")});
    tool->modified = true;
    EXPECT_TRUE(viewer->ToolClosing(tool));
    EXPECT_EQ(viewer->ToolAt(1), nullptr);
    // Written with the tool's lines before they became two chunks.
    const QByteArray scratch = p.place.read(p.place.path(QStringLiteral("app/procs/PROC.$$$")));
    EXPECT_TRUE(scratch.contains("SET PAGE=ON\nSET TITLE=\x82\n")) << scratch.toStdString();
    // Each of the two lines is a SET command and becomes a chunk of its own. Only the first two
    // texts are compared, as the other chunks are not touched.
    EXPECT_EQ(p.chunkTexts(viewer).mid(0, 2), QStringList({"SET PAGE=ON", QString::fromLatin1("SET TITLE=\x82")}));
    EXPECT_FALSE(viewer->chunkList()->GETCHUNKAT(0)->GETBUSYFLAG());
    EXPECT_EQ(iconOf(1), pictureOf(20507));
    // A tool the viewer does not know changes nothing.
    EXPECT_FALSE(viewer->ToolClosing(tool));
}

// A viewer with changes asks one question and its opener hears of the close only if the answer is
// not Cancel. Yes writes the procedure, and No leaves it as it was on disk.
TEST(TaskViewerModelTest, ClosingAsksOnlyAfterAChangeAndNoDropsTheScratchCopy)
{
    Place p;
    const QString path = p.procedure(QStringLiteral("PROC.ZEX"), kThree);
    const QString scratch = p.place.path(QStringLiteral("app/procs/PROC.$$$"));
    struct Case {
        const char* name;
        bool change;
        int answer;
        bool closes;
        QByteArray file;
    };
    // The sample without its first chunk, SET PAGE=OFF. The empty line under the header stays, as
    // it does not belong to the deleted chunk.
    const QByteArray changed =
        "-* Header one\n-* Header two\n\n-* the report\nTABLE FILE SALES\nPRINT UNITS\nEND\nEX OTHER\n";
    const Case cases[] = {
        {"unchanged", false, zolva::ui::IDYES, true, kThree},
        {"changed, No", true, zolva::ui::IDNO, true, kThree},
        {"changed, Cancel", true, zolva::ui::IDCANCEL, false, kThree},
        {"changed, Yes", true, zolva::ui::IDYES, true, changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The procedure is written anew for each case, since a Yes changes it on disk.
        p.place.write(QStringLiteral("app/procs/PROC.ZEX"), kThree);
        CTaskViewer* viewer = p.open(path);
        ASSERT_NE(viewer, nullptr);
        if (c.change) {
            viewer->DeleteChunk(1);
            viewer->chunkList()->SETDIRTYSTATE(true);
            // Makes the scratch copy, so that its removal after Yes and No can be seen.
            viewer->WriteProcedure();
        }
        p.place.boxes.clear();
        p.opener.closed.clear();
        p.place.answer = c.answer;
        viewer->OnClose(viewer->frame());
        // The unchanged case has Yes as its answer too, but no box may come up to use it.
        EXPECT_EQ(p.place.boxes.size(), c.change ? 1u : 0u);
        EXPECT_EQ(p.opener.closed.size(), c.closes ? 1u : 0u);
        if (c.closes)
            p.forget(viewer);
        EXPECT_EQ(p.place.read(path), c.file);
        // Only Cancel leaves the copy: the viewer is still open with its changes. It is removed
        // below so that it cannot be taken for the copy of another case.
        EXPECT_EQ(QFile::exists(scratch), c.change && !c.closes);
        QFile::remove(scratch);
    }
}

// OnClose asks the tools first, and a refusal ends it there: the opener is not told, the tool
// keeps its chunk and the user gets no question about saving.
TEST(TaskViewerModelTest, AToolThatRefusesToCloseKeepsTheViewerAndItsTools)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kThree));
    ASSERT_NE(viewer, nullptr);
    std::vector<FakeTool*>& tools = p.fakeTools(LaunchedTool::SetTool, toolkind::Set);
    viewer->OpenChunk(tv::OwnKind, 1, viewer->frame());
    ASSERT_EQ(tools.size(), 1u);
    tools[0]->canClose = false;
    p.place.boxes.clear();
    viewer->OnClose(viewer->frame());
    EXPECT_TRUE(p.opener.closed.empty());
    EXPECT_EQ(viewer->ToolAt(1), tools[0]);
    EXPECT_TRUE(p.place.boxes.empty());
    // Closed by its opener without a question, the tools go first.
    viewer->Close();
    p.forget(viewer);
    ASSERT_EQ(p.opener.closed.size(), 1u);
}

// The same viewer is reached in three ways: directly for an opener, from an EX chunk of another
// viewer, and through the launcher. In the second, the outer viewer is the owner and the nested
// one counts as the tool of the chunk.
TEST(TaskViewerModelTest, OpensForAnOpenerAndForTheProcedureOfAnExChunk)
{
    Place p;
    const QString other = p.procedure(QStringLiteral("OTHER.ZEX"), "SET O=1\n");
    // As the Application Viewer opens it.
    CShellObject* tool = OpenTaskViewer(p.procedure(QStringLiteral("PROC.ZEX"), kThree), &p.opener);
    ASSERT_NE(tool, nullptr);
    // Opened without the help of p.open, so it is added by hand to the viewers that the Place
    // keeps.
    p.viewers.push_back(tool);
    EXPECT_EQ(tool->GetKind(), toolkind::TaskViewer);
    auto* viewer = dynamic_cast<CTaskViewer*>(tool);
    ASSERT_NE(viewer, nullptr);
    // GetPath gives the application, not the procedure; the file being edited comes from
    // procedurePath.
    EXPECT_EQ(viewer->GetPath(), p.application);

    // Chunk 2, "EX OTHER", through its launcher: a viewer of OTHER.ZEX owned by the first.
    viewer->OpenChunk(tv::OwnKind, 5, viewer->frame());
    auto* nested = dynamic_cast<CTaskViewer*>(viewer->ToolAt(5));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->procedurePath(), other);
    EXPECT_EQ(nested->owner(), viewer);
    EXPECT_EQ(p.chunkTexts(nested), QStringList({"SET O=1"}));
    // Closed without a change, it gives the chunk back as it was.
    nested->OnClose(nested->frame());
    EXPECT_EQ(viewer->ToolAt(5), nullptr);
    EXPECT_EQ(p.chunkTexts(viewer).back(), "EX OTHER");

    // Through the launcher without lines, as the Application Viewer opens a procedure.
    CShellObject* launched = LaunchTaskViewer(CShellTool::sharedEmptyLines(), &p.opener, other, p.application, nullptr);
    ASSERT_NE(launched, nullptr);
    p.viewers.push_back(launched);
    EXPECT_EQ(dynamic_cast<CTaskViewer*>(launched)->procedurePath(), other);

    // A chunk naming a procedure that is nowhere: no viewer, and the user is told.
    QStringList lines{QStringLiteral("EX NOWHERE")};
    p.place.boxes.clear();
    EXPECT_EQ(LaunchTaskViewer(&lines, viewer, viewer->GetName(), p.application, nullptr), nullptr);
    EXPECT_EQ(p.place.boxes.size(), 1u);
}

// Confirm puts the question for a kind of tool and returns the answer of the box; ToolClosing
// converts the returned lines according to that kind. Two chunks are opened so that each kind has
// a tool to give back.
TEST(TaskViewerModelTest, ToolsAreAskedTheirQuestionAndTheirLinesTakenBackByTheirKind)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), "SET A=1\nSET B=2\n"));
    ASSERT_NE(viewer, nullptr);
    std::vector<FakeTool*>& tools = p.fakeTools(LaunchedTool::SetTool, toolkind::Set);
    viewer->OpenChunk(tv::OwnKind, 1, viewer->frame());
    viewer->OpenChunk(tv::OwnKind, 3, viewer->frame());
    ASSERT_EQ(tools.size(), 2u);

    p.place.boxes.clear();
    p.place.answer = zolva::ui::IDNO;
    EXPECT_EQ(viewer->Confirm(toolkind::Set, nullptr, tools[0], zolva::ui::MB_YESNOCANCEL), zolva::ui::IDNO);
    ASSERT_EQ(p.place.boxes.size(), 1u);
    // The caller passes only the buttons; the question icon is added by Confirm.
    EXPECT_EQ(p.place.boxes[0].style, zolva::ui::MB_YESNOCANCEL | zolva::ui::MB_ICONQUESTION);
    EXPECT_EQ(p.place.boxes[0].caption, "Set Tool");

    struct Case {
        const char* name;
        std::int16_t kind;
        int element;
        QString expected;
        bool told;
    };
    // "\xe9" (text) is 0x82 in the file. A text editor's lines are the file's already.
    const Case cases[] = {
        {"a command tool's text goes back to the file's form", toolkind::Set, 1, QString::fromLatin1("SET T=\x82"),
         false},
        {"an unknown kind keeps the lines and says so", 19, 3, QString::fromUtf8("SET T=\xc3\xa9"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTool* tool = tools[c.element == 1 ? 0 : 1];
        // Both tools were launched as SET tools. Changing the kind afterwards shows that the
        // conversion goes by what the tool reports when it closes.
        tool->SetKind(c.kind);
        *tool->lines = QStringList({QString::fromUtf8("SET T=\xc3\xa9")});
        p.place.boxes.clear();
        EXPECT_TRUE(viewer->ToolClosing(tool));
        // Half the element index, rounded down, is the chunk: element 1 gives chunk 0, element 3
        // gives chunk 1.
        EXPECT_EQ(*viewer->chunkList()->GETCHUNKAT(c.element / 2)->GETCSTRINGARRAYPOINTER(), QStringList({c.expected}));
        EXPECT_EQ(p.place.boxes.size(), c.told ? 1u : 0u);
    }
}

TEST(TaskViewerModelTest, PrintPrintsTheHeaderAndTheSelectedChunksOnly)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kThree));
    ASSERT_NE(viewer, nullptr);
    const QString pdf = p.place.path(QStringLiteral("printed.pdf"));
    // Printing goes to a PDF inside the test's own folder, so no printer is needed and the file's
    // existence tells whether anything was printed.
    const PrinterSource kept = setPrinterSource([pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    viewer->Select(1, false);
    p.place.boxes.clear();
    viewer->PrintSelection();
    EXPECT_EQ(p.place.boxes.size(), 1u) << "nothing selected is told";
    viewer->Select(0, true);
    viewer->PrintSelection();
    EXPECT_FALSE(QFile::exists(pdf)) << "an insertion point prints nothing";
    viewer->Select(3, true);
    viewer->PrintSelection();
    // Put back before the checks that can end the test early, so that later tests do not print
    // into this file.
    setPrinterSource(kept);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Only the checks of the text need pdftotext. The rules on what may be printed at all have
    // been tested by now, even where the program is missing and the rest is skipped.
    if (!text.waitForFinished(10000) || text.exitCode() != 0)
        ZOLVA_SKIP_MISSING() << "pdftotext is not installed";
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("PROC.ZEX"));
    EXPECT_TRUE(printed.contains("-* Header two"));
    EXPECT_TRUE(printed.contains("TABLE FILE SALES"));
    // The first chunk was not selected. Its absence shows that the header is printed without
    // bringing along the chunk that follows it.
    EXPECT_FALSE(printed.contains("SET PAGE=OFF"));
}

// Unlike the test with the recording engine, this one starts the real program and judges a run by
// the status it reports: 0 when the commands were accepted, 1 when one was refused.
TEST(TaskViewerModelTest, RunOfChunksOneAndThreeRunsThroughTheEngineProgram)
{
    const QString program = zolva::engineif::EngineProcess::defaultProgram();
    const QString library = QFileInfo(program).dir().filePath(QStringLiteral("libzvtable.so"));
    if (!QFileInfo(program).isExecutable() || !QFileInfo::exists(library))
        ZOLVA_SKIP_MISSING() << "the engine program and its report library are not built beside the tests";
    Place p;
    // The engine finds the sample's data descriptions along its search path.
    const QByteArray keptPath = qgetenv("ZOLPATH");
    qputenv("ZOLPATH", QByteArray(ZOLVA_EXAMPLES));
    zolva::engineif::EngineProcess engine;
    QStringList answers;
    QObject::connect(&engine, &zolva::engineif::EngineProcess::shellCommandLine,
                     [&](const QString& line) { answers << line; });
    ASSERT_TRUE(engine.start()) << engine.lastError().toStdString();
    qputenv("ZOLPATH", keptPath);
    CTaskViewer* viewer = p.open(p.procedure(
        QStringLiteral("REGIONS.ZEX"),
        "-* Units by region\n\nSET PAGE-NUM = OFF\nSET NOSUCHWORD = 1\nTABLE FILE SALES\nSUM UNITS BY REGION\nEND\n"));
    ASSERT_NE(viewer, nullptr);
    // Chunk 2 is a command the engine refuses: run with the others, the run fails.
    struct Case {
        const char* name;
        std::vector<int> chunks;
        int status;
    };
    const Case cases[] = {{"chunks 1 and 3", {1, 5}, 0}, {"all three", {1, 3, 5}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets every element one way or the other, so that neither the first chunk selected on
        // opening nor the selection of the previous case stays in.
        for (int i = 0; i < viewer->elements().GetSize(); ++i)
            viewer->Select(i, std::find(c.chunks.begin(), c.chunks.end(), i) != c.chunks.end());
        answers.clear();
        // No status yet. Both expected values, 0 and 1, end the wait below, so a failed run is
        // reported as a wrong status and not as a timeout.
        int done = -1;
        const auto connection =
            QObject::connect(&engine, &zolva::engineif::EngineProcess::engineDone, [&](int status) { done = status; });
        viewer->RunSelection(zolva::shell::cmd::Run);
        ASSERT_TRUE(launchtest::waitFor([&] { return done >= 0; }));
        // The slot writes to a variable that lives only for this round of the loop, so it must not
        // be called in the next one.
        QObject::disconnect(connection);
        EXPECT_EQ(done, c.status) << answers.join(u'\n').toStdString();
    }
}

}  // namespace
