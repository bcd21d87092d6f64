// The WYD window as a user meets its files: New in the real file dialog makes a file of a new
// name, an encrypted file is refused unread, a replacement in an All Upper file is put in in
// capitals, the proportional font is one, Print without a printer queue writes the PDF the
// user names, and F1 shows the language topics of the workbench's help.
#include "editor/editor_frame.h"

#include "editor/editor_search.h"
#include "editor/text_model.h"
#include "platform/records/encrypted_text.h"
#include "platform/engineif/print_target.h"
#include "platform/ui/help.h"
#include "shell/shell_ids.h"
#include "tests/shell/shell_test_app.h"
#include "tests/platform/ui/file_dialog_answer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using zolva::editor::CEditorFrame;
using zolva::editor::CEditorPane;
using zolva::editor::CFindReplaceDialog;
using zolva::editor::editorSearchState;
using zolva::editor::OpenEditorWindow;

using zolva::shell::LaunchTextEditor;

namespace ved = zolva::shell::ved;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

QStringList frameText(CEditorFrame* frame)
{
    QStringList text;
    for (int n = 0; n < frame->GetEditPane()->GetLineCount(); ++n)
        text << QString::fromStdString(frame->GetEditPane()->model().lineText(n));
    return text;
}

// An MDI area to open frames in, with the real file dialogs.
struct Fixture {
    Fixture()
    {
        testApp();
        window.setCentralWidget(area);
        window.resize(800, 600);
        window.show();
    }
    CEditorFrame* open(QStringList* lines, const QString& title)
    {
        auto* frame = new CEditorFrame(lines, nullptr, title, nullptr, {}, CEditorFrame::Style::Tool, area);
        frame->show();
        return frame;
    }
    QString temp(const QString& name) const { return QDir(place.tempDir()).filePath(name); }

    ShellTestPlace place;
    QMainWindow window;
    QMdiArea* area = new QMdiArea;
};

TEST(EditorFrameFiles, NewInTheFileDialogMakesAFileOfANewName)
{
    Fixture f;
    const QString first = f.temp("FIRST.ZEX");
    ASSERT_TRUE(writeAll(first, "-* the file the window opened on\n"));
    CEditorFrame* frame = OpenEditorWindow(first, f.area);
    ASSERT_NE(frame, nullptr);
    const QString path = f.temp("NEWONE.ZEX");
    FileDialogAnswers answer({path});
    frame->GetEditPane()->setFocus();
    frame->onCommand(ved::New);
    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_TRUE(answer.seen()[0].saves) << "a dialog that takes a name that does not exist";
    EXPECT_EQ(answer.seen()[0].title, QStringLiteral("New File..."));
    EXPECT_TRUE(f.place.boxes.empty()) << f.place.boxes.front().text.toStdString();
    EXPECT_EQ(frame->windowTitle(), path);
    EXPECT_FALSE(frame->untitled());
    EXPECT_FALSE(QFile::exists(path)) << "made by Save, not by New";

    QTest::keyClicks(frame->GetEditPane(), "table file sales");
    QTest::keyClick(frame->GetEditPane(), Qt::Key_Return);
    QTest::keyClicks(frame->GetEditPane(), "end");
    frame->onCommand(ved::Save);
    EXPECT_EQ(readAll(path), QByteArray("TABLE FILE SALES\nEND\n")) << "a new file: LF, in capitals";
    // Run goes under the new file's name, which titles its reports.
    QStringList runs;
    const CEditorFrame::RunHandler old =
        CEditorFrame::setRunHandler([&](const QStringList&, const QString& name) { runs << name; });
    frame->onCommand(zolva::shell::cmd::RunItem);
    CEditorFrame::setRunHandler(old);
    EXPECT_EQ(runs, QStringList{"NEWONE"});
    frame->close();
}

TEST(EditorFrameFiles, AnEncryptedFileIsRefusedUnreadAndKeptAsItIs)
{
    Fixture f;
    const QString path = f.temp("SECRET.ZEX");
    const std::string encrypted = zolva::engine::encryptText("TABLE FILE SALES\nPRINT *\nEND\n", false);
    const QByteArray bytes(encrypted.data(), static_cast<qsizetype>(encrypted.size()));
    ASSERT_TRUE(writeAll(path, bytes));
    QStringList opener{"x"};
    QStringList viewerLines{"ZOLVA ENCRYPTED"};
    CEditorFrame* holder = nullptr;
    struct Case {
        const char* what;
        std::function<bool()> open;  // true when a window shows the file
    };
    const Case cases[] = {
        {"Command > WYD", [&] { return OpenEditorWindow(path, f.area) != nullptr; }},
        {"File > Open in a WYD window",
         [&] {
             holder = f.open(&opener, QStringLiteral("UNTITLED.ZEX"));
             // The refused file sends the user back to the dialog: Cancel there.
             FileDialogAnswers answers({path, QString()});
             holder->onCommand(ved::Open);
             EXPECT_EQ(answers.seen().size(), 2u);
             return holder->windowTitle() == path;
         }},
        {"the viewer's Edit as text",
         [&] { return LaunchTextEditor(viewerLines, nullptr, path, QStringLiteral("SALES.QSN")) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.place.boxes.clear();
        EXPECT_FALSE(c.open());
        ASSERT_EQ(f.place.boxes.size(), 1u);
        EXPECT_EQ(f.place.boxes[0].text,
                  QStringLiteral("SECRET.ZEX is encrypted: decrypt it in the Application Viewer first."));
        EXPECT_EQ(readAll(path), bytes) << "nothing written";
    }
    EXPECT_EQ(frameText(holder), QStringList{"x"}) << "the window's own text stays";
    delete holder;
}

TEST(EditorFrameFiles, AReplacementInAnAllUpperFileIsPutInInCapitals)
{
    Fixture f;
    struct Case {
        const char* what;
        QString title;
        bool all;  // Replace All, else Replace > Next
        QStringList text;
    };
    const Case cases[] = {
        {"a procedure, Replace All", "P.ZEX", true, {"TABLE FILE NEWS", "BY NEWS"}},
        {"a procedure, Replace Next", "P.ZEX", false, {"TABLE FILE NEWS", "BY SALES"}},
        {"a data file is mixed case", "P.DAT", true, {"TABLE FILE news", "BY news"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList lines{"TABLE FILE SALES", "BY SALES"};
        CEditorFrame* frame = f.open(&lines, c.title);
        frame->onCommand(ved::Replace);
        CFindReplaceDialog* dialog = editorSearchState().replaceDialog;
        ASSERT_NE(dialog, nullptr);
        dialog->findEdit()->clear();
        QTest::keyClicks(dialog->findEdit(), "SALES");
        dialog->replaceEdit()->clear();
        QTest::keyClicks(dialog->replaceEdit(), "news");
        if (c.all) {
            QTest::mouseClick(dialog->replaceAllButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            frame->onCommand(ved::ReplaceNext);
        }
        EXPECT_EQ(frameText(frame), c.text);
        if (editorSearchState().replaceDialog)
            QTest::mouseClick(editorSearchState().replaceDialog->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([] { return editorSearchState().replaceDialog.isNull(); }));
        frame->GetEditPane()->setModified(false);
        delete frame;
    }
}

TEST(EditorFrameFiles, TheFontCommandsGiveAFixedAndAProportionalFont)
{
    Fixture f;
    QStringList lines{"TABLE FILE SALES"};
    CEditorFrame* frame = f.open(&lines, QStringLiteral("P.ZEX"));
    CEditorPane* pane = frame->GetEditPane();
    struct Case {
        int command;
        bool fixed;
    };
    for (const Case& c :
         {Case{ved::ProportionalFont, false}, Case{ved::FixedFont, true}, Case{ved::ProportionalFont, false}}) {
        SCOPED_TRACE(c.command);
        frame->onCommand(c.command);
        EXPECT_EQ(pane->fontFixed(), c.fixed);
        EXPECT_EQ(QFontInfo(pane->paneFont()).fixedPitch(), c.fixed) << pane->paneFont().family().toStdString();
        zolva::ui::CommandUpdate update{c.command};
        ASSERT_TRUE(frame->onUpdateCommand(update));
        EXPECT_TRUE(update.checked) << "the menu checks the font shown";
    }
    delete frame;
}

TEST(EditorFrameFiles, PrintWithoutAPrinterQueueWritesThePdfTheUserNames)
{
    if (zolva::engineif::hasPrinterQueue())
        GTEST_SKIP() << "this machine has a printer queue: Print goes to its default printer";
    Fixture f;
    const QString oldDirectory = QDir::currentPath();
    QDir::setCurrent(f.place.tempDir());
    QStringList lines{"TABLE FILE SALES", "SUM UNITS", "END"};
    CEditorFrame* frame = f.open(&lines, QStringLiteral("/x/y/REGIONS.ZEX"));
    const QString pdf = f.temp("printed.pdf");
    FileDialogAnswers answer({pdf});
    frame->onCommand(ved::Print);
    QDir::setCurrent(oldDirectory);
    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.seen()[0].proposed, f.temp("REGIONS.pdf")) << "the file's name, in the working directory";
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts"))) << "Letter: " << info.toStdString();
    const QString text = run("pdftotext", {pdf, "-"});
    for (const QString& line : lines)
        EXPECT_TRUE(text.contains(line)) << text.toStdString();
    EXPECT_EQ(frame->statusPane()->message(), "Printed to " + pdf);
    EXPECT_TRUE(f.place.boxes.empty()) << f.place.boxes.front().text.toStdString();
    delete frame;
}

TEST(EditorFrameFiles, WordHelpShowsTheLanguageTopicsOfTheWorkbenchsHelp)
{
    Fixture f;
    qunsetenv("ZOLHELP");
    struct Case {
        const char* line;
        const char* topic;
    };
    const Case cases[] = {
        {"TABLE FILE SALES", "lang-table"},
        {"BY REGION", "lang-sort"},
        {"DEFINE FILE SALES", "lang-compute"},
        {"SUM UNITS", "lang-verbs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QStringList lines{QString::fromLatin1(c.line)};
        CEditorFrame* frame = f.open(&lines, QStringLiteral("P.ZEX"));
        frame->GetEditPane()->setFocus();
        frame->onCommand(ved::WordHelp);
        zolva::ui::HelpWindow* help = zolva::ui::helpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->topicName(), QString::fromLatin1(c.topic));
        EXPECT_TRUE(help->statusText().isEmpty()) << help->statusText().toStdString();
        zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete frame;
    }
}

}  // namespace
