// Tests of the WYD editor window: lines in and out, the file commands (New over
// an existing file, Save As that fails), typing limits, status bar, search
// commands, Run and Print.
#include "tests/support/shots.h"
#include "editor/editor_frame.h"

#include "editor/editor_search.h"
#include "editor/text_model.h"
#include "shell/shell_ids.h"
#include "shell/text_file.h"
#include "tests/shell/shell_test_app.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>

using zolva::editor::CEditorFrame;
using zolva::editor::CEditorPane;
using zolva::editor::CEditorRequest;
using zolva::editor::CFindReplaceDialog;
using zolva::editor::editorSearchState;
using zolva::editor::OpenEditorWindow;

using zolva::shell::PrinterSource;
using zolva::shell::setPrinterSource;

namespace ved = zolva::shell::ved;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike here. The file is opened without the Text flag, which keeps CR and LF bytes as they are on
// disk for the exact comparisons below.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An MDI area to open frames in, the file dialogs answered from a queue, and
// the run calls collected.
struct FrameFixture {
    // Installs a file chooser and a run handler through static setters, so they apply to every
    // frame and not to one. Both lambdas capture this and work on paths and runs; the handlers
    // they replace are kept for the destructor.
    FrameFixture()
    {
        window.setCentralWidget(area);
        window.resize(800, 600);
        window.show();
        oldChooser = CEditorFrame::setFileChooser([this](CEditorFrame::FileDialogKind, const QString&) {
            // With the queue empty the answer stays nullopt, which stands for a dialog closed
            // without a path. A test must therefore push one path for each file dialog it expects,
            // in the order the dialogs come up.
            std::optional<QString> next;
            if (!paths.empty()) {
                next = paths.front();
                paths.pop_front();
            }
            return next;
        });
        oldRun = CEditorFrame::setRunHandler(
            [this](const QStringList& lines, const QString& name) { runs.emplace_back(lines, name); });
    }
    // The installed handlers point into this fixture, so they must be swapped out before it goes;
    // otherwise a frame in a later test would call into a destroyed object.
    ~FrameFixture()
    {
        CEditorFrame::setFileChooser(oldChooser);
        CEditorFrame::setRunHandler(oldRun);
    }
    // The frame works on the caller's own list through the pointer, and Save writes into it, so
    // the list must outlive the frame. An empty runName is what the Run test uses to get a frame
    // whose Run item is greyed.
    CEditorFrame* open(QStringList* lines, const QString& title, const QString& runName = {})
    {
        auto* frame = new CEditorFrame(lines, nullptr, title, nullptr, runName, CEditorFrame::Style::Tool, area);
        frame->show();
        return frame;
    }

    // Declared first, so it is built before the window and destroyed after it: frames a test
    // leaves in the area are taken down while the test place still exists.
    ShellTestPlace place;
    QMainWindow window;
    // A plain pointer without a delete, because setCentralWidget hands the area to the window,
    // which destroys it with itself.
    QMdiArea* area = new QMdiArea;
    std::deque<QString> paths;
    std::vector<std::pair<QStringList, QString>> runs;
    CEditorFrame::FileChooser oldChooser;
    CEditorFrame::RunHandler oldRun;
};

// Reads the text model and not the painted pane, so a test sees the stored characters, tabs
// included. Line numbers count from 0 here, unlike the status bar's.
QString documentLine(CEditorFrame* frame, int line)
{
    return QString::fromStdString(frame->GetEditPane()->model().lineText(line));
}

}  // namespace

TEST(EditorFrame, ShowsLinesAndSaveWritesThemBack)
{
    testApp();
    FrameFixture f;
    QStringList lines{"TABLE FILE SALES", "PRINT UNITS", "END"};
    // The ZEX ending of the title picks the file kind, and with it the upper-casing and the
    // 80-character limit that the typing below meets.
    CEditorFrame* frame = f.open(&lines, "SALES.ZEX");
    EXPECT_EQ(frame->GetEditPane()->GetLineCount(), 3);
    EXPECT_FALSE(frame->IsModified());
    // Save of an unchanged text leaves the lines alone and still says so.
    lines[0] = "untouched";
    frame->onCommand(ved::Save);
    EXPECT_EQ(lines[0], "untouched");
    EXPECT_EQ(frame->statusPane()->message(), "Data updated...");
    // Typing changes the text; Save copies every line back.
    frame->GetEditPane()->setFocus();
    QTest::keyClick(frame->GetEditPane(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(frame->GetEditPane(), "x");
    EXPECT_TRUE(frame->IsModified());
    frame->onCommand(ved::Save);
    EXPECT_EQ(lines, (QStringList{"TABLE FILE SALES", "PRINT UNITS", "ENDX"}));
    frame->GetEditPane()->setModified(false);
    delete frame;
}

// An empty list loads as a text of 0 lines and not as one empty line, so code that walks the
// pane's lines has to allow for a count of 0.
TEST(EditorFrame, EmptyLinesGiveNoLine)
{
    testApp();
    FrameFixture f;
    QStringList lines;
    CEditorFrame* frame = f.open(&lines, "A.ZEX");
    EXPECT_EQ(frame->GetEditPane()->GetLineCount(), 0);
    delete frame;
}

TEST(EditorFrame, TypingRespectsAllUpperAndMaxLength)
{
    testApp();
    FrameFixture f;
    // One character short of the ZEX limit of 80. The letters are lower case on purpose: they must
    // stay so after loading and typing, since upper-casing applies to the typed character and not
    // to text already there.
    QStringList lines{QString(79, u'a')};
    CEditorFrame* frame = f.open(&lines, "P.ZEX");
    CEditorPane* pane = frame->GetEditPane();
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_End);
    QTest::keyClicks(pane, "b");  // the 80th character, upper-cased in a ZEX file
    EXPECT_EQ(documentLine(frame, 0), QString(79, u'a') + "B");
    EXPECT_TRUE(f.place.boxes.empty());
    // This would be the 81st character. It is refused with one message box, and the line keeps its
    // 80 characters instead of being cut or wrapped.
    QTest::keyClicks(pane, "c");
    ASSERT_EQ(f.place.boxes.size(), 1u);
    EXPECT_EQ(f.place.boxes[0].text, "Line(s) in this file exceeds the Max Line Length for this File Type!!!");
    EXPECT_EQ(documentLine(frame, 0).size(), 80);
    // Backspace and Enter still work.
    QTest::keyClick(pane, Qt::Key_Backspace);
    // The line is down to 79 characters with the caret at its end, so Enter adds an empty second
    // line. A full line must not block keys that add no character to it.
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(pane->GetLineCount(), 2);
    pane->setModified(false);
    delete frame;
}

TEST(EditorFrame, StatusBarShowsCaretLineCountAndInsertMode)
{
    testApp();
    FrameFixture f;
    QStringList lines{"one", "two", "three"};
    CEditorFrame* frame = f.open(&lines, "S.ZEX");
    CEditorPane* pane = frame->GetEditPane();
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Down);
    QTest::keyClick(pane, Qt::Key_Right);
    EXPECT_EQ(frame->statusPane()->message(), "");
    EXPECT_EQ(frame->statusPane()->lineText(), "Line: 2");
    EXPECT_EQ(frame->statusPane()->columnText(), "Col: 2");
    EXPECT_EQ(frame->statusPane()->totalText(), "TotalLines: 3");
    EXPECT_EQ(frame->statusPane()->insertText(), "Insert On");
    // Id 0 stands for no menu item and brings the general prompt, while a command's id brings that
    // command's own help text.
    frame->ShowMenuHelp(0);
    EXPECT_EQ(frame->statusPane()->message(), "Press ALT to choose commands");
    frame->ShowMenuHelp(ved::New);
    EXPECT_EQ(frame->statusPane()->message(), "Creates a new file");
    zolva::test::saveShot(frame->grab(), QStringLiteral("e3-editor-frame.png"));
    delete frame;
}

TEST(EditorFrame, NewOverAnExistingFileKeepsIt)
{
    testApp();
    FrameFixture f;
    const QString path = f.place.tempDir() + "/KEEP.ZEX";
    {
        // The inner block closes the file before the frame looks at it, so the bytes are on disk
        // and no handle is left open.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("-* precious\r\n");
    }
    QStringList lines{"x"};
    CEditorFrame* frame = f.open(&lines, "UNTITLED.ZEX");
    f.paths.push_back(path);
    // Takes the place of the handler in use so that the question gets a Yes. It still records each
    // request in boxes, where the checks below look for it.
    auto old = zolva::ui::setMessageBoxHandler([&](const zolva::ui::MessageBoxRequest& r) {
        f.place.boxes.push_back(r);
        return zolva::ui::IDYES;  // overwrite: yes
    });
    frame->onCommand(ved::New);
    // Put back before the assertions: a failing ASSERT leaves the test at once, and the lambda
    // refers to locals that would then be gone.
    zolva::ui::setMessageBoxHandler(old);
    ASSERT_FALSE(f.place.boxes.empty());
    EXPECT_EQ(f.place.boxes[0].text, "The File KEEP.ZEX exists.  OverWrite Existing one?");
    // The style is a bit field holding buttons, icon and default button together; the mask keeps
    // the icon bits for the comparison.
    EXPECT_EQ(f.place.boxes[0].style & zolva::ui::MB_ICONMASK, zolva::ui::MB_ICONQUESTION);
    // After Yes the window takes over the full path as its title and in its request, but New by
    // itself writes nothing to that path.
    EXPECT_EQ(frame->windowTitle(), path);
    EXPECT_EQ(frame->request()->path, path);
    // QPointer turns null when the frame is destroyed. The frame is not deleted by hand here
    // because close() leads to that, and the wait gives the event loop time to do it.
    QPointer<CEditorFrame> watch(frame);
    frame->close();  // no Save As: the file must stay
    ASSERT_TRUE(waitFor([&] { return watch.isNull(); }));
    EXPECT_TRUE(QFile::exists(path));
    // Comparing the bytes, and not just that the file exists, also catches a file that was emptied
    // when Yes was answered.
    EXPECT_EQ(readAll(path), "-* precious\r\n");
}

TEST(EditorFrame, SaveAsThatCannotWriteKeepsFlagAndTitle)
{
    testApp();
    FrameFixture f;
    QStringList lines{"a"};
    CEditorFrame* frame = f.open(&lines, "UNTITLED.ZEX");
    // Raises the flag without an edit, so there is something that a failed save could wrongly
    // clear.
    frame->GetEditPane()->setModified(true);
    // The directories in this path do not exist, so the file cannot be created and the write
    // fails.
    f.paths.push_back(f.place.tempDir() + "/no/such/dir/X.ZEX");
    frame->onCommand(ved::SaveAs);
    // Flag, untitled state and title may change only once the write has succeeded; otherwise the
    // user would take an unsaved text for a saved one.
    EXPECT_TRUE(frame->IsModified());
    EXPECT_TRUE(frame->untitled());
    EXPECT_EQ(frame->windowTitle(), "UNTITLED.ZEX");
    ASSERT_FALSE(f.place.boxes.empty());
    EXPECT_TRUE(f.place.boxes.back().text.startsWith("Could not write the file"));
    // A writable path: written, flag cleared, titled.
    const QString good = f.place.tempDir() + "/GOOD.ZEX";
    f.paths.push_back(good);
    frame->onCommand(ved::SaveAs);
    EXPECT_FALSE(frame->IsModified());
    EXPECT_FALSE(frame->untitled());
    EXPECT_EQ(frame->windowTitle(), good);
    EXPECT_EQ(readAll(good), QByteArray("a\n"));  // a new file: LF, no end mark
    delete frame;
}

// A sample procedure (LF line ends) opened in a window of its own: its lines are lines, no
// Max Line Length box on open or save, and an unedited save writes the same bytes.
TEST(EditorFrame, OpensAndSavesAnLfSampleAsItIs)
{
    testApp();
    FrameFixture f;
    const QString sample = QStringLiteral(ZOLVA_EXAMPLES "/REGIONS.ZEX");
    const QByteArray original = readAll(sample);
    ASSERT_FALSE(original.isEmpty());
    // Guards the premise of the test: with a CR in the sample, the comparisons below would say
    // nothing about keeping plain LF line ends.
    ASSERT_FALSE(original.contains('\r'));
    const QString path = f.place.tempDir() + "/REGIONS.ZEX";
    // Works on a copy, because the Save commands below write to the opened path and must not touch
    // the sample itself.
    ASSERT_TRUE(QFile::copy(sample, path));
    CEditorFrame* frame = OpenEditorWindow(path, f.area);
    ASSERT_NE(frame, nullptr);
    // The number of LFs equals the number of lines only when the last line ends in LF as well; the
    // end of the file must not count as a further empty line.
    EXPECT_EQ(frame->GetEditPane()->GetLineCount(), original.count('\n'));
    EXPECT_EQ(documentLine(frame, 0).toUtf8(), original.left(original.indexOf('\n')));
    frame->onCommand(ved::Save);
    EXPECT_EQ(readAll(path), original);
    // An edit is written with the file's LF, with no end mark added.
    frame->GetEditPane()->setFocus();
    QTest::keyClick(frame->GetEditPane(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(frame->GetEditPane(), "-* ");
    frame->onCommand(ved::Save);
    // Three characters went in at the very start, so the file must be those three followed by the
    // original bytes, with every later line end unchanged.
    EXPECT_EQ(readAll(path), "-* " + original);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty collection.
    EXPECT_TRUE(f.place.boxes.empty()) << f.place.boxes.front().text.toStdString();
    delete frame;
}

TEST(EditorFrame, RunHandsTheLinesAndGreysWithoutRunName)
{
    testApp();
    FrameFixture f;
    QStringList lines{"TABLE FILE SALES", "END"};
    CEditorFrame* frame = f.open(&lines, "R.ZEX", "SALESAPP");
    // The update carries the command's id; the frame fills in enabled, just as it does when a menu
    // is about to be shown.
    zolva::ui::CommandUpdate update{zolva::shell::cmd::RunItem};
    frame->onUpdateCommand(update);
    EXPECT_TRUE(update.enabled);
    frame->onCommand(zolva::shell::cmd::RunItem);
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(f.runs[0].first, lines);
    EXPECT_EQ(f.runs[0].second, "SALESAPP");
    delete frame;

    CEditorFrame* unnamed = f.open(&lines, "R.ZEX");
    zolva::ui::CommandUpdate greyed{zolva::shell::cmd::RunItem};
    unnamed->onUpdateCommand(greyed);
    EXPECT_FALSE(greyed.enabled);
    // Sends the command directly, past the greyed item. The count stays at 1, so the command
    // itself refuses to run without a name and does not rely on the menu.
    unnamed->onCommand(zolva::shell::cmd::RunItem);
    EXPECT_EQ(f.runs.size(), 1u);
    delete unnamed;
}

TEST(EditorFrame, RunWithoutEngineGoesToTheEngineInterface)
{
    testApp();
    FrameFixture f;
    // An empty handler replaces the fixture's collecting one, so Run takes the path it has without
    // a handler. The fixture's destructor still restores the handler from before the test.
    CEditorFrame::setRunHandler({});
    QStringList lines{"END"};
    CEditorFrame* frame = f.open(&lines, "R.ZEX", "APP");
    frame->onCommand(zolva::shell::cmd::RunItem);
    ASSERT_EQ(f.place.boxes.size(), 1u);
    EXPECT_TRUE(f.place.boxes[0].text.contains("LINES APP"));
    delete frame;
}

TEST(EditorFrame, RunCheckByKind)
{
    testApp();
    FrameFixture f;
    QStringList lines{"END"};
    CEditorFrame* other = f.open(&lines, "A.TXT");
    // The title's ending decides: A.TXT gets a message box and its frame stays open, so it is
    // deleted by hand, while A.ZEX sets a result code and closes itself.
    other->onCommand(ved::RunCheck);
    ASSERT_EQ(f.place.boxes.size(), 1u);
    EXPECT_EQ(f.place.boxes[0].text, "You cannot run non-ZOLEXEC files!");
    delete other;
    CEditorFrame* zex = f.open(&lines, "A.ZEX");
    QPointer<CEditorFrame> watch(zex);
    // Fetched before the command and read before the wait, because the frame may be gone once
    // events have been processed.
    CEditorRequest* request = zex->request();
    zex->onCommand(ved::RunCheck);
    EXPECT_EQ(request->resultCode, 5);
    EXPECT_TRUE(waitFor([&] { return watch.isNull(); }));
}

TEST(EditorFrame, FindAndReplaceThroughTheDialogs)
{
    testApp();
    FrameFixture f;
    QStringList lines{"abc one", "ABC two", "three abc"};
    CEditorFrame* frame = f.open(&lines, "F.TXT");
    frame->onCommand(ved::Replace);
    // The open dialog is found through the search state shared by the editor windows, not through
    // the frame. While it is there, the Replace command is greyed, which the next lines check.
    CFindReplaceDialog* dialog = editorSearchState().replaceDialog;
    ASSERT_NE(dialog, nullptr);
    zolva::ui::CommandUpdate update{ved::Replace};
    frame->onUpdateCommand(update);
    EXPECT_FALSE(update.enabled);
    // Cleared first, so that the typed keys do not add to a text the dialog may already hold.
    dialog->findEdit()->clear();
    QTest::keyClicks(dialog->findEdit(), "abc");
    dialog->replaceEdit()->clear();
    QTest::keyClicks(dialog->replaceEdit(), "xy");
    QTest::mouseClick(dialog->replaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(documentLine(frame, 0), "xy one");
    EXPECT_EQ(documentLine(frame, 1), "xy two");
    EXPECT_EQ(documentLine(frame, 2), "three xy");
    EXPECT_TRUE(frame->IsModified());
    QTest::mouseClick(dialog->findNextButton(), Qt::LeftButton);
    ASSERT_FALSE(f.place.boxes.empty());
    EXPECT_EQ(f.place.boxes.back().text, "Not able to find 'abc'");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Waits until the shared state no longer points to the dialog, so that a later test which
    // opens one gets a new dialog and not this one.
    EXPECT_TRUE(waitFor([] { return editorSearchState().replaceDialog.isNull(); }));
    frame->GetEditPane()->setModified(false);
    delete frame;
}

TEST(EditorFrame, PrintsToPdf)
{
    testApp();
    FrameFixture f;
    const QString pdf = f.place.tempDir() + "/frame.pdf";
    // A printer that writes to a file makes the print command run without a dialog or a device.
    // The path is captured by value, so the source does not depend on the local variable.
    const PrinterSource old = setPrinterSource([pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    QStringList lines{"line one", "line\ttwo"};
    CEditorFrame* frame = f.open(&lines, "/x/y/P.ZEX");
    frame->onCommand(ved::PrintMain);
    setPrinterSource(old);
    // PDF files begin with these four characters. If nothing was printed, readAll gives an empty
    // array and the check fails.
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));
    // The frame must accept input again once printing is done.
    EXPECT_TRUE(frame->isEnabled());
    delete frame;
}

TEST(EditorFrame, OptionsKeptInZvved)
{
    testApp();
    FrameFixture f;
    QStringList lines{"a"};
    CEditorFrame* frame = f.open(&lines, "O.ZEX");
    frame->onCommand(ved::StatusBar);
    EXPECT_FALSE(frame->statusVisible());
    QPointer<CEditorFrame> watch(frame);
    frame->close();
    ASSERT_TRUE(waitFor([&] { return watch.isNull(); }));
    // Read after the frame is gone, because closing is what stores the settings. "ZEX=80,1" holds
    // the kind's line limit and its upper-case flag.
    const QString ini = QString::fromLatin1(readAll(f.place.iniPath()));
    EXPECT_TRUE(ini.contains("[zvved]"));
    EXPECT_TRUE(ini.contains("Show Status=0"));
    EXPECT_TRUE(ini.contains("ZEX=80,1"));
}

namespace {
// Edit > Undo's state as the menu shows it.
bool undoEnabled(CEditorFrame* frame)
{
    zolva::ui::CommandUpdate update{ved::Undo};
    frame->onUpdateCommand(update);
    return update.enabled;
}

// Collects the whole text for one comparison, so that a missing or extra line shows up as well as
// a changed one. A text of 0 lines gives an empty list.
QStringList frameText(CEditorFrame* frame)
{
    QStringList text;
    for (int n = 0; n < frame->GetEditPane()->GetLineCount(); ++n)
        text << documentLine(frame, n);
    return text;
}
}  // namespace

// Undo with the keys, after typing and after Replace All: each is one step, and the text and
// the caret come back; a second Undo redoes it.
TEST(EditorFrame, UndoTakesBackTypingAndReplaceAll)
{
    testApp();
    FrameFixture f;
    f.window.activateWindow();
    // Keyboard focus reaches a widget only in the active window, so the test stops here if the
    // window cannot be activated.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    const QStringList original{"abc one", "ABC two", "three abc"};
    // A copy goes to the frame, which may write to its list; original stays as the text to compare
    // with.
    QStringList lines = original;
    CEditorFrame* frame = f.open(&lines, "U.TXT");
    CEditorPane* pane = frame->GetEditPane();
    frame->Activate();
    pane->setFocus();
    EXPECT_FALSE(undoEnabled(frame)) << "nothing typed yet";

    QTest::keyClick(pane, Qt::Key_End);
    QTest::keyClicks(pane, " four");
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, "fiv");
    QTest::keyClick(pane, Qt::Key_Backspace);
    EXPECT_EQ(frameText(frame), (QStringList{"abc one four", "fi", "ABC two", "three abc"}));
    EXPECT_TRUE(undoEnabled(frame));
    // One Undo takes back the words, the line break and the Backspace together, because typing
    // without another command in between forms a single step.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(frameText(frame), original);
    EXPECT_EQ(pane->caretLine(), 0);
    // The caret returns to where typing began: after the End key, at column 7 behind "abc one".
    EXPECT_EQ(pane->caretColumn(), 7);
    QTest::keyClick(pane, Qt::Key_Backspace, Qt::AltModifier);  // the other Undo key: redo
    EXPECT_EQ(frameText(frame), (QStringList{"abc one four", "fi", "ABC two", "three abc"}));
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(frameText(frame), original);

    // Replace All, then Undo in the text: every line back at once.
    frame->onCommand(ved::Replace);
    CFindReplaceDialog* dialog = editorSearchState().replaceDialog;
    ASSERT_NE(dialog, nullptr);
    dialog->findEdit()->setText("abc");
    dialog->replaceEdit()->setText("xy");
    QTest::mouseClick(dialog->replaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(frameText(frame), (QStringList{"xy one", "xy two", "three xy"}));
    EXPECT_EQ(pane->caretLine(), 2);
    // The caret stands behind the last replacement: "three " takes 6 columns and "xy" 2, which
    // makes 8.
    EXPECT_EQ(pane->caretColumn(), 8);
    EXPECT_TRUE(undoEnabled(frame));
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(frameText(frame), original);

    // With "Replace with" empty, Replace All asks first: No changes nothing, Yes deletes them all.
    std::vector<zolva::ui::MessageBoxRequest> asked;
    int answer = zolva::ui::IDNO;
    // The lambda holds answer by reference, so changing the variable further down changes the
    // reply without installing a new handler.
    const zolva::ui::MessageBoxHandler old = zolva::ui::setMessageBoxHandler([&](const auto& request) {
        asked.push_back(request);
        return answer;
    });
    dialog->replaceEdit()->clear();
    QTest::mouseClick(dialog->replaceAllButton(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains("\"abc\"")) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains("3 found")) << asked[0].text.toStdString();
    EXPECT_EQ(asked[0].style & zolva::ui::MB_TYPEMASK, zolva::ui::MB_YESNO);
    // The second button of a Yes/No box is No, so pressing Enter by habit deletes nothing.
    EXPECT_EQ(asked[0].style & zolva::ui::MB_DEFMASK, zolva::ui::MB_DEFBUTTON2);
    EXPECT_EQ(frameText(frame), original);
    answer = zolva::ui::IDYES;
    QTest::mouseClick(dialog->replaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(asked.size(), 2u);
    // Only the matched letters go; the blanks next to them stay, and no line is removed.
    EXPECT_EQ(frameText(frame), (QStringList{" one", " two", "three "}));
    zolva::ui::setMessageBoxHandler(old);
    // Undo comes through the command this time and not through a key, and must bring back the same
    // text.
    frame->onCommand(ved::Undo);
    EXPECT_EQ(frameText(frame), original);

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return editorSearchState().replaceDialog.isNull(); }));
    pane->setModified(false);
    delete frame;
}

// A newly loaded text has nothing to undo, and Undo cannot put the old text in it.
TEST(EditorFrame, LoadingATextForgetsTheUndo)
{
    testApp();
    FrameFixture f;
    const QString path = f.place.tempDir() + "/OTHER.TXT";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("other\r\n");
    }
    QStringList lines{"first"};
    CEditorFrame* frame = f.open(&lines, "L.TXT");
    QTest::keyClicks(frame->GetEditPane(), "typed ");
    EXPECT_TRUE(undoEnabled(frame));
    // With the flag down, the Open command below meets a text that counts as unmodified, although
    // its undo step is still there.
    frame->GetEditPane()->setModified(false);
    f.paths.push_back(path);
    frame->onCommand(ved::Open);
    EXPECT_EQ(frameText(frame), QStringList{"other"});
    EXPECT_FALSE(undoEnabled(frame));
    // Loads again from the list given at opening. "typed " was never saved into it, so the list
    // still holds just "first".
    frame->LoadLines();
    EXPECT_EQ(frameText(frame), QStringList{"first"});
    QTest::keyClicks(frame->GetEditPane(), "x");
    frame->LoadLines();
    // Reloading the same lines drops the undo step too; otherwise Undo would bring back text from
    // before the load.
    EXPECT_FALSE(undoEnabled(frame));
    delete frame;
}
