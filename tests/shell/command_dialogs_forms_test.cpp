// The Import, Query Subjects and Rebuild dialogs driven by keys and clicks, and the query
// procedure they lead to.
#include "shell/command_dialogs_forms.h"
#include "shell/generated_procedure.h"
#include "shell/shell_ids.h"

#include "tests/shell/shell_test_app.h"
#include "tests/shell/shell_test_place.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace sh = zolva::shell;
namespace ui = zolva::ui;

namespace {

// The dialogs are shown without a modal loop and driven by simulated mouse and key events, with
// the event queue settled after an action so that enabling and visibility are current before they
// are checked. A dialog gets a pointer to its answer when it is built and fills it when OK is
// accepted; a refused or cancelled OK must leave the answer as it was. The answers then go through
// the procedure functions, which turn them into lines for the engine. The working folder and the
// message box handler are shared by the whole process, so tests that change them put them back.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    zolva::test::settle();
}

// A radio button is hit on its indicator and text, not across the width its layout gives it.
void clickRadio(QRadioButton* button)
{
    // The point is 6 pixels from the left edge at half height, so a button 20 pixels high is hit
    // at (6, 10), on its indicator.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    zolva::test::settle();
}

// Replaces the content by selecting it and typing over it. With an empty text no key is sent and
// the old content stays, which is why callers skip empty values or call clear.
void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    zolva::test::settle();
}

// Finds the OK button by its object name, which is its control number as text. The result is null
// if the dialog has no such child, and callers use it unchecked.
QPushButton* okOf(QDialog* dialog)
{
    return dialog->findChild<QPushButton*>(QStringLiteral("1"));
}

// The working folder moved into a scratch folder for the test's life.
class InFolder {
public:
    // The old folder is stored in the initializer list, before the body changes the current one.
    // Declare the guard after its ScratchDir: it is then destroyed first, and the process has left
    // the folder by the time the ScratchDir goes.
    explicit InFolder(const zolva::test::ScratchDir& folder) : old_(QDir::currentPath())
    {
        QDir::setCurrent(QString::fromStdString(folder.str()));
    }
    ~InFolder() { QDir::setCurrent(old_); }
    // A copy would restore the folder a second time when it is destroyed, so copying is ruled out.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    QString old_;
};

// --- Import -------------------------------------------------------------------------------

TEST(ImportDialog, TheInputKindComesFromTheExtension)
{
    struct Case {
        const char* name;
        int kind;
    };
    // The extension is compared without regard to case. One that is not in the list, such as .txt
    // or .wk3, gives 4, and so does a name without an extension. In /a.b/NOEXT the dot belongs to
    // the folder and does not count. An empty name has a value of its own, 5.
    const Case cases[] = {{"a.dbf", 0}, {"A.DBF", 0}, {"b.wks", 1}, {"b.WK1", 1},      {"b.wrk", 1},
                          {"b.wr1", 1}, {"c.xls", 1}, {"d.ibm", 2}, {"e.vax", 3},      {"f.db", 0},
                          {"g.wq1", 1}, {"h.tpt", 0}, {"h.xpt", 0}, {"h.dta", 0},      {"h.sys", 0},
                          {"i.wk3", 4}, {"j.txt", 4}, {"NOEXT", 4}, {"/a.b/NOEXT", 4}, {"", 5}};
    for (const Case& c : cases)
        EXPECT_EQ(sh::ImportInputKind(QString::fromUtf8(c.name)), c.kind) << c.name;
}

// An empty output, range or labels text means that the field is left untouched, not that it is
// cleared.
struct ImportCase {
    const char* name;
    const char* file;
    const char* output;
    std::vector<int> clicks;  // radio buttons clicked
    const char* range;
    const char* labels;
    const char* command;
};

TEST(ImportDialog, OkComposesTheCommandFromTheChoices)
{
    ShellTestPlace place;
    zolva::test::ScratchDir folder("import-dialog");
    // OK looks in the working folder for a description with the output's name and asks before
    // overwriting it. An empty folder lets these cases pass without a question.
    InFolder in(folder);
    // The blanks in the expected commands matter. OVERWRITE carries a trailing blank even when
    // nothing follows it, and COLUMNS, VAX and HOLD bring blanks on both sides, which makes the
    // double ones. AS is written when an output name was typed. The line with END is joined by a
    // carriage return and a line feed.
    const ImportCase cases[] = {
        {"a worksheet by columns with a range",
         "/data/SALES.XLS",
         "SALES",
         {sh::importdlg::Columns},
         "A1..D20",
         "1",
         "IMPORT /data/SALES.XLS AS SALES OVERWRITE  COLUMNS  RANGE A1..D20 LABELS 1\r\nEND"},
        {"a database ignores the worksheet settings",
         "/data/parts.dbf",
         "",
         {sh::importdlg::Columns},
         "",
         "",
         "IMPORT /data/parts.dbf OVERWRITE \r\nEND"},
        {"an unknown kind from a VAX",
         "/data/PARTS.DAT",
         "",
         {sh::importdlg::Vax},
         "",
         "",
         "IMPORT /data/PARTS.DAT OVERWRITE  VAX \r\nEND"},
        {"a HOLD file",
         "/data/parts.dta",
         "P",
         {sh::importdlg::Hold},
         "",
         "",
         "IMPORT /data/parts.dta AS P OVERWRITE  HOLD \r\nEND"},
        {"a path with a blank is quoted",
         "/my data/parts.dbf",
         "",
         {},
         "",
         "",
         "IMPORT \"/my data/parts.dbf\" OVERWRITE \r\nEND"},
    };
    for (const ImportCase& c : cases) {
        QString command;
        sh::CommandDialogs dialogs;
        sh::CImportDlg dialog(nullptr, &command, &dialogs);
        dialog.show();
        zolva::test::settle();
        // With no file name OK is disabled. Typing one enables it, as checked again below.
        EXPECT_FALSE(okOf(&dialog)->isEnabled()) << c.name;
        type(dialog.fileEdit(), QString::fromUtf8(c.file));
        EXPECT_TRUE(okOf(&dialog)->isEnabled()) << c.name;
        if (*c.output != 0)
            type(dialog.outputEdit(), QString::fromUtf8(c.output));
        for (int id : c.clicks) {
            // The file name is typed first because its kind decides which buttons are enabled. The
            // parts.dbf row lists Columns, yet its command has no COLUMNS.
            if (dialog.button(id)->isEnabled())
                clickRadio(dialog.button(id));
        }
        if (*c.range != 0)
            type(dialog.rangeEdit(), QString::fromUtf8(c.range));
        if (*c.labels != 0)
            type(dialog.labelsEdit(), QString::fromUtf8(c.labels));
        click(okOf(&dialog));
        EXPECT_EQ(dialog.result(), 1) << c.name;
        EXPECT_EQ(command, QString::fromUtf8(c.command)) << c.name;
    }
}

TEST(ImportDialog, TheControlsFollowTheKindAndAnEmptyNameKeepsTheDialog)
{
    ShellTestPlace place;
    // A recognizable text shows at the end that a refused OK did not write to the command.
    QString command = QStringLiteral("untouched");
    sh::CommandDialogs dialogs;
    sh::CImportDlg dialog(nullptr, &command, &dialogs);
    dialog.show();
    zolva::test::settle();
    zolva::test::saveShot(dialog.grab(), QStringLiteral("import_dialog.png"));
    // One control stands for its group here: the Vax button for the source choices and the range
    // field for the worksheet settings.
    const auto sourceOn = [&] { return dialog.button(sh::importdlg::Vax)->isEnabled(); };
    const auto sheetOn = [&] { return dialog.rangeEdit()->isEnabled(); };
    EXPECT_FALSE(sourceOn());
    EXPECT_FALSE(sheetOn());
    // The defaults are checked even while their groups are disabled, so a choice exists as soon as
    // a file name enables the group.
    EXPECT_TRUE(dialog.button(sh::importdlg::Ibm)->isChecked());
    EXPECT_TRUE(dialog.button(sh::importdlg::Rows)->isChecked());
    EXPECT_TRUE(dialog.button(sh::importdlg::Zolva)->isChecked());
    // The extension .wk3 is not a recognized worksheet: it counts as unknown, so the source
    // choices open and the worksheet settings stay closed.
    type(dialog.fileEdit(), QStringLiteral("x.wk3"));
    EXPECT_TRUE(sourceOn());
    EXPECT_FALSE(sheetOn());
    // This extension names its source, so the matching button is checked without a click.
    type(dialog.fileEdit(), QStringLiteral("x.vax"));
    EXPECT_TRUE(dialog.button(sh::importdlg::Vax)->isChecked());
    type(dialog.fileEdit(), QStringLiteral("x.wk1"));
    EXPECT_FALSE(sourceOn());
    EXPECT_TRUE(sheetOn());
    // The field is cleared directly, since the type helper sends no keys for an empty text.
    dialog.fileEdit()->clear();
    click(okOf(&dialog));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.fileEdit()->hasFocus());
    EXPECT_EQ(command, QStringLiteral("untouched"));
}

TEST(ImportDialog, AnExistingDescriptionIsAskedAboutBeforeItIsOverwritten)
{
    ShellTestPlace place;
    zolva::test::ScratchDir folder("import-overwrite");
    // The file is in lower case while the name typed below is SALES, so the search for a
    // description must ignore case.
    folder.write("sales.mas", "FILENAME=SALES, SUFFIX=FIX, $\n");
    InFolder in(folder);
    std::vector<ui::MessageBoxRequest> asked;
    int answer = ui::IDNO;
    // The handler keeps references to the local list and answer. The earlier handler is put back
    // before the test ends, or a later box would reach variables that no longer exist.
    const auto old = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
        asked.push_back(request);
        return answer;
    });
    QString command;
    sh::CommandDialogs dialogs;
    sh::CImportDlg dialog(nullptr, &command, &dialogs);
    dialog.show();
    zolva::test::settle();
    // No output name is typed, so the name for the description comes from the input file:
    // SALES.XLS leads to SALES.MAS.
    type(dialog.fileEdit(), QStringLiteral("/data/SALES.XLS"));
    click(okOf(&dialog));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("SALES.MAS"))) << asked[0].text.toStdString();
    // The low four bits of the style hold the set of buttons. The mask drops the icon and other
    // flags, so these may differ.
    EXPECT_EQ(asked[0].style & 0xf, ui::MB_YESNO);
    // The answer was No, so the dialog stays open and the command is still empty.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(command.isEmpty());
    // Another output name is not asked about; the same name with Yes goes on.
    type(dialog.outputEdit(), QStringLiteral("SALES2"));
    click(okOf(&dialog));
    // The count is still 1: no description is named SALES2, so the second OK went through without
    // a question.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(command, QStringLiteral("IMPORT /data/SALES.XLS AS SALES2 OVERWRITE \r\nEND"));
    ui::setMessageBoxHandler(old);
    // The command is split at its line break, and the trailing blank after OVERWRITE is kept in
    // the first line.
    EXPECT_EQ(sh::importProcedure(command).lines, (QStringList{"IMPORT /data/SALES.XLS AS SALES2 OVERWRITE ", "END"}));
}

// --- Query Subjects -----------------------------------------------------------------------

TEST(QuerySubjectsDialog, TheSubjectsAreListedAlphabetically)
{
    testApp();
    sh::CommandDialogs::QuerySubjects result;
    sh::CommandDialogs dialogs;
    sh::CQuerySubjectsDlg dialog(nullptr, &result, &dialogs);
    dialog.show();
    zolva::test::settle();
    zolva::test::saveShot(dialog.grab(), QStringLiteral("query_subjects_dialog.png"));
    QListWidget* list = dialog.list();
    // The count is asserted because the last item is read by its index, and a shorter list would
    // give a null pointer there.
    ASSERT_EQ(list->count(), 22);
    // The sign && sorts ahead of the letters, so it opens the list.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("&&"));
    EXPECT_EQ(list->item(21)->text(), QStringLiteral("USE"));
    // OK without a subject does nothing.
    click(okOf(&dialog));
    EXPECT_TRUE(dialog.isVisible());
}

// The match is exact, so FILE does not find a longer subject that contains it. A missing subject
// gives null.
QListWidgetItem* subject(QListWidget* list, const char* text)
{
    const QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

TEST(QuerySubjectsDialog, ASubjectBecomesItsQueryAndAFileSubjectRunsInTheFilesFolder)
{
    testApp();
    zolva::test::ScratchDir folder("query-subjects");
    // The file is empty because the dialog result depends on its name and folder, not on its
    // content.
    folder.write("cars/CAR.ZOL", "");
    {
        sh::CommandDialogs::QuerySubjects result;
        sh::CommandDialogs dialogs;
        sh::CQuerySubjectsDlg dialog(nullptr, &result, &dialogs);
        dialog.show();
        zolva::test::settle();
        QListWidgetItem* hold = subject(dialog.list(), "HOLD");
        ASSERT_NE(hold, nullptr);
        // The rectangle of an item is in viewport coordinates, so the mouse events are sent to the
        // viewport and not to the list itself.
        const QPoint at = dialog.list()->visualItemRect(hold).center();
        QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
        // The single click selects the subject first. The double click then accepts the dialog,
        // with no need for OK.
        QTest::mouseDClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
        zolva::test::settle();
        EXPECT_EQ(dialog.result(), 1);
        EXPECT_EQ(result.query, QStringLiteral("? HOLD"));
        // HOLD is not about a file, so no folders are set, and the procedure has no CD lines
        // around its query.
        EXPECT_TRUE(result.directory.isEmpty());
        EXPECT_TRUE(result.folder.isEmpty());
        EXPECT_EQ(sh::queryProcedure(result.query, result.directory, result.drive, result.folder).lines,
                  (QStringList{"ZOLSHELL OUTPUT SHOW", "? HOLD"}));
    }
    // These two subjects need a file, so OK leads to the file chooser before the dialog closes.
    for (const char* word : {"FDT", "FILE"}) {
        sh::CommandDialogs::QuerySubjects result;
        const QString car = QString::fromStdString((folder / "cars/CAR.ZOL").string());
        ChooseOneFile dialogs(car);
        sh::CQuerySubjectsDlg dialog(nullptr, &result, &dialogs);
        dialog.show();
        zolva::test::settle();
        dialog.list()->setCurrentItem(subject(dialog.list(), word));
        click(okOf(&dialog));
        EXPECT_EQ(dialog.result(), 1) << word;
        // The query takes the file's name without folder and extension: cars/CAR.ZOL with FDT
        // becomes ? FDT CAR.
        EXPECT_EQ(result.query, QStringLiteral("? ") + QString::fromUtf8(word) + QStringLiteral(" CAR"));
        EXPECT_EQ(result.folder, QFileInfo(car).absolutePath()) << word;
        EXPECT_EQ(result.directory, QDir::currentPath()) << word;
        // The query runs in the file's folder; the engine goes back to its own afterwards.
        const sh::ProcedureLines procedure =
            sh::queryProcedure(result.query, result.directory, result.drive, result.folder);
        // The result is tested as a condition first, because a folder that cannot be passed gives
        // a refused procedure without lines.
        ASSERT_TRUE(procedure) << word;
        ASSERT_EQ(procedure.lines.size(), 4) << word;
        EXPECT_EQ(procedure.lines[0], QStringLiteral("ZOLSHELL OUTPUT SHOW"));
        // The expected argument is built with engineArgument, since the scratch folder's path is
        // not known beforehand and may need quoting.
        EXPECT_EQ(procedure.lines[1], QStringLiteral("CD ") + *sh::engineArgument(result.folder));
        EXPECT_EQ(procedure.lines[2], result.query);
        EXPECT_EQ(procedure.lines[3], QStringLiteral("CD ") + *sh::engineArgument(result.directory));
    }
    {
        // Cancel in the file dialog keeps the dialog open.
        sh::CommandDialogs::QuerySubjects result;
        // The query is preset so that a cancelled choice can be seen to leave it alone.
        result.query = QStringLiteral("before");

        class Cancelling : public sh::CommandDialogs {
        public:
            // Returning no value is how the chooser reports Cancel.
            std::optional<QString> chooseFile(QWidget*, const QString&, const QString&, const QString&) override
            {
                return std::nullopt;
            }
        } dialogs;
        sh::CQuerySubjectsDlg dialog(nullptr, &result, &dialogs);
        dialog.show();
        zolva::test::settle();
        dialog.list()->setCurrentItem(subject(dialog.list(), "FDT"));
        click(okOf(&dialog));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(result.query, QStringLiteral("before"));
    }
}

TEST(QueryProcedure, AFolderWithABlankIsQuotedAndOneThatCannotBePassedWritesNothing)
{
    // The folder /my cars contains a blank and is quoted, while /work needs no quotes. The empty
    // third argument is the drive, which adds no line here.
    const sh::ProcedureLines quoted =
        sh::queryProcedure(QStringLiteral("? FDT CAR"), QStringLiteral("/work"), {}, QStringLiteral("/my cars"));
    EXPECT_EQ(quoted.lines, (QStringList{"ZOLSHELL OUTPUT SHOW", "CD \"/my cars\"", "? FDT CAR", "CD /work"}));
    // The folder contains a double quote itself. The procedure is refused as a whole, so the query
    // cannot run in the wrong folder.
    const sh::ProcedureLines refused =
        sh::queryProcedure(QStringLiteral("? FDT CAR"), QStringLiteral("/work"), {}, QStringLiteral("/a\"b"));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.lines.isEmpty());
}

// --- Rebuild ------------------------------------------------------------------------------

TEST(RebuildDialog, EachFunctionGivesItsAnswerLines)
{
    ShellTestPlace place;
    struct Case {
        const char* name;
        int function;
        int phase;  // 0: not clicked
        const char* file;
        const char* field;
        const char* criteria;
        QStringList lines;
    };
    // The answers follow the order of the engine's questions: the function, the phase if there is
    // one, the file, then the rest. Without criteria the rest is NO; with them it is YES and the
    // text closed by ,$ as in COUNTRY EQ ITALY,$. An index without a field is answered by an
    // asterisk. Check asks nothing after the file.
    const Case cases[] = {
        {"rebuild without criteria", sh::rebuilddlg::Rebuild, 0, "CAR", "", "", {"REBUILD", "REBUILD", "CAR", "NO"}},
        {"rebuild with criteria",
         sh::rebuilddlg::Rebuild,
         0,
         "CAR",
         "",
         "COUNTRY EQ ITALY",
         {"REBUILD", "REBUILD", "CAR", "YES", "COUNTRY EQ ITALY,$"}},
        {"reorganize, load",
         sh::rebuilddlg::Reorganize,
         sh::rebuilddlg::Load,
         "CAR",
         "",
         "COUNTRY EQ ENGLAND",
         {"REBUILD", "REORG", "LOAD", "CAR", "YES", "COUNTRY EQ ENGLAND,$"}},
        {"reorganize, dump",
         sh::rebuilddlg::Reorganize,
         sh::rebuilddlg::Dump,
         "CAR",
         "",
         "",
         {"REBUILD", "REORG", "DUMP", "CAR", "NO"}},
        {"index without a field", sh::rebuilddlg::Index, 0, "CAR", "", "", {"REBUILD", "INDEX", "CAR", "*"}},
        {"index a field", sh::rebuilddlg::Index, 0, "CAR", "MODEL", "", {"REBUILD", "INDEX", "CAR", "MODEL"}},
        {"check", sh::rebuilddlg::Check, 0, "ZSALES", "", "", {"REBUILD", "CHECK", "ZSALES"}},
    };
    for (const Case& c : cases) {
        QStringList lines;
        sh::CommandDialogs dialogs;
        sh::CRebuildDlg dialog(nullptr, &lines, &dialogs);
        dialog.show();
        zolva::test::settle();
        // The function is chosen first, because it decides which of the other controls are
        // visible, among them the phase buttons clicked next.
        clickRadio(dialog.button(c.function));
        if (c.phase != 0)
            clickRadio(dialog.button(c.phase));
        // Visibility is checked for the function of each row, in both directions: the phase group
        // must be hidden for the functions that do not use it.
        EXPECT_EQ(dialog.phaseGroup()->isVisible(), c.function == sh::rebuilddlg::Reorganize) << c.name;
        EXPECT_EQ(dialog.fieldEdit()->isVisible(), c.function == sh::rebuilddlg::Index) << c.name;
        EXPECT_EQ(dialog.selectionEdit()->isVisible(),
                  c.function == sh::rebuilddlg::Rebuild || c.function == sh::rebuilddlg::Reorganize)
            << c.name;
        type(dialog.fileEdit(), QString::fromUtf8(c.file));
        // The field and criteria texts are typed where the row has them, and those rows use a
        // function that shows the control.
        if (*c.field != 0)
            type(dialog.fieldEdit(), QString::fromUtf8(c.field));
        if (*c.criteria != 0)
            type(dialog.selectionEdit(), QString::fromUtf8(c.criteria));
        if (c.function == sh::rebuilddlg::Reorganize)
            zolva::test::saveShot(dialog.grab(), QStringLiteral("rebuild_dialog.png"));
        click(okOf(&dialog));
        EXPECT_EQ(dialog.result(), 1) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        // The procedure is the dialog's answer lines unchanged, with the line that shows the
        // output put in front.
        EXPECT_EQ(sh::rebuildProcedure(lines).lines, QStringList{"ZOLSHELL OUTPUT SHOW"} + c.lines) << c.name;
    }
}

TEST(RebuildDialog, APresetFileStartsOnReorganizeAndAnEmptyFileAsksRetryOrCancel)
{
    ShellTestPlace place;
    {
        QStringList lines;
        sh::CommandDialogs dialogs;
        // The preset file name opens the dialog on Reorganize with its phase group visible,
        // without a click.
        sh::CRebuildDlg dialog(nullptr, &lines, &dialogs, QStringLiteral("ZSALES"));
        dialog.show();
        zolva::test::settle();
        EXPECT_TRUE(dialog.button(sh::rebuilddlg::Reorganize)->isChecked());
        EXPECT_TRUE(dialog.phaseGroup()->isVisible());
        EXPECT_EQ(dialog.fileEdit()->text(), QStringLiteral("ZSALES"));
    }
    std::vector<ui::MessageBoxRequest> asked;
    int answer = ui::IDRETRY;
    // The handler reads the answer through a reference, so changing the variable later changes the
    // reply to the next box.
    const auto old = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
        asked.push_back(request);
        return answer;
    });
    QStringList lines = {"kept"};
    sh::CommandDialogs dialogs;
    sh::CRebuildDlg dialog(nullptr, &lines, &dialogs);
    dialog.show();
    zolva::test::settle();
    // Unlike in the Import dialog, OK can be pressed here with no file name, and the dialog
    // reports the missing field in a box.
    click(okOf(&dialog));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("A required field has not been completed"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("REBUILD"));
    EXPECT_EQ(asked[0].style & 0xf, ui::MB_RETRYCANCEL);
    EXPECT_TRUE(dialog.isVisible());
    // Retry returns to the dialog with the focus in the empty field, ready for typing.
    EXPECT_TRUE(dialog.fileEdit()->hasFocus());
    answer = ui::IDCANCEL;
    click(okOf(&dialog));
    // Cancel in the box closes the whole dialog as cancelled, and the caller's lines keep their
    // old content.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(lines, QStringList{"kept"});
    ui::setMessageBoxHandler(old);
}

TEST(CommandDialogs, QueryImportAndRebuildAreThere)
{
    // The base class itself must report these dialogs. The object is const, so asking about a
    // dialog cannot change it.
    const sh::CommandDialogs dialogs;
    EXPECT_TRUE(dialogs.hasDialog(sh::cmd::Query));
    EXPECT_TRUE(dialogs.hasDialog(sh::cmd::Import));
    EXPECT_TRUE(dialogs.hasDialog(sh::cmd::Rebuild));
}

}  // namespace
