// The request tools' line helpers, the JOIN tool (its reading and writing of a chunk, its page
// driven by clicks) and the Join dialog over real data descriptions read by the engine.
#include "tools/join_dialog.h"
#include "tools/join_tool.h"
#include "tools/request_tool.h"

#include "tests/shell/shell_test_place.h"
#include "tests/support/shots.h"
#include "tests/tools/tool_test_owner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace zolva::tools;

namespace {

// ZOLPATH along the join fixtures and the sample application for the test's life.
class JoinPath {
public:
    // Sets the variable for the whole process and remembers what was there. Objects may be nested,
    // as when a test opens a second dialog fixture: each restores what it found, the inner one
    // first.
    JoinPath()
    {
        const char* old = std::getenv("ZOLPATH");
        had_ = old != nullptr;
        // The value is copied into a string because the pointer from getenv may no longer hold
        // once setenv has changed the variable.
        if (had_)
            old_ = old;
        const std::string path = std::string(ZOLVA_FIXTURES) + "/join;" + ZOLVA_EXAMPLES;
        setenv("ZOLPATH", path.c_str(), 1);
    }
    ~JoinPath()
    {
        if (had_)
            setenv("ZOLPATH", old_.c_str(), 1);
        else
            unsetenv("ZOLPATH");
    }
    // A copy would restore the variable a second time, perhaps while another object still relies
    // on it.
    JoinPath(const JoinPath&) = delete;
    JoinPath& operator=(const JoinPath&) = delete;

private:
    // Tells a variable that was not set from one set to an empty text. The first is removed again
    // at the end, the second set back.
    bool had_ = false;
    std::string old_;
};

// Waits for the events that the click has queued, so that the caller can check the outcome on the
// next line.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    zolva::test::settle();
}

// The text has to match one item exactly. The item is scrolled into view before its rectangle is
// used, and the click goes to the viewport, whose coordinates that rectangle is in.
void clickItem(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    zolva::test::settle();
}

// The texts come in the order of the rows, not the order of selection. Tests of the chosen order
// use the dialog's edit field or its own lists.
QStringList selectedTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected())
            texts.append(list->item(row)->text());
    }
    return texts;
}

QStringList itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// --- Line helpers -------------------------------------------------------------------------

TEST(RequestLines, SplitLinesBreakAfterTheLastBlankOrCommaBeforeTheLimit)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<qsizetype> lengths;
    };
    // The blank is at index 60 and stays at the end of the first piece, so the pieces are 61 and
    // 39 long.
    QString blankAt60 = QString(100, u'x');
    blankAt60[60] = u' ';
    // The comma at 70 lies after the blank at 20 and both are within the limit. The later one
    // wins: 71 characters, then 19.
    QString commaAt70 = QString(90, u'y');
    commaAt70[70] = u',';
    commaAt70[20] = u' ';
    // A break after index 0 would split off a line with nothing but a blank. It is not used, and
    // the text is cut at 78, leaving 12.
    QString blankAt0 = QString(90, u'z');
    blankAt0[0] = u' ';
    const Case cases[] = {
        {"blank at 60 of 100", blankAt60, {61, 39}},
        {"exactly 78 written whole", QString(78, u'a'), {78}},
        {"the last of two break points", commaAt70, {71, 19}},
        {"no break point: cut at the limit", QString(170, u'b'), {78, 78, 14}},
        {"a blank at index 0 is no break point", blankAt0, {78, 12}},
        {"empty text", QString(), {0}},
    };
    for (const Case& c : cases) {
        QStringList lines;
        AppendSplitLine(lines, c.text);
        std::vector<qsizetype> lengths;
        for (const QString& line : lines)
            lengths.push_back(line.size());
        EXPECT_EQ(lengths, c.lengths) << c.name;
        // The pieces joined together give the text again: the blank or comma at a break stays on
        // its line, and nothing is added or dropped.
        EXPECT_EQ(lines.join(QString()), c.text) << c.name;
    }
}

TEST(RequestLines, ContinuedTextPutsThePrefixFirstAndTheSemicolonLast)
{
    QStringList lines;
    // A line end in the text starts a new line, and both of its characters are removed. The prefix
    // is put on the first line alone.
    AppendContinuedText(lines, QStringLiteral("T = "), QStringLiteral("FIRST\r\nSECOND"));
    EXPECT_EQ(lines, (QStringList{"T = FIRST", "SECOND;"}));
    lines.clear();
    // The prefix is 12 long and the text 80. In the first 78 characters the last blank is the
    // prefix's own, so the prefix stands alone. The remaining 80 are still too long and break
    // after the blank behind the dash, at 73.
    AppendContinuedText(lines, QStringLiteral("NET/D12.2 = "), QString(70, u'U') + QStringLiteral(" - RETURNS"));
    EXPECT_EQ(lines, (QStringList{"NET/D12.2 = ", QString(70, u'U') + QStringLiteral(" - "), "RETURNS;"}));
    // Blanks are removed up to the tab, which is not counted as one, and the blank at the end
    // stays.
    EXPECT_EQ(TrimLeadingBlanks(QStringLiteral("  \tA ")), QStringLiteral("\tA "));
}

// --- Reading and writing a chunk ----------------------------------------------------------

TEST(JoinChunk, StatementsAreReadWholeOrTheToolNamesTheLineItCannotKeep)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList statements;
        QString unreadable;  // empty: read whole
    };
    // The comma before AS is dropped when a block is joined to one statement, but a statement on a
    // single line is kept as written. For a block without END, the line named is the JOIN that
    // opened it.
    const Case cases[] = {
        {"a block becomes one statement",
         {"JOIN", "CAR IN CARFILE TO CAR IN DEALERS, AS J1", "END"},
         {"JOIN CAR IN CARFILE TO CAR IN DEALERS AS J1"},
         {}},
        {"a one-line statement keeps its commas",
         {"JOIN CAR IN CARFILE TO CAR IN DEALERS, AS J1"},
         {"JOIN CAR IN CARFILE TO CAR IN DEALERS, AS J1"},
         {}},
        {"a clear and a join",
         {"JOIN CLEAR J1", "JOIN A IN B TO C IN D"},
         {"JOIN CLEAR J1", "JOIN A IN B TO C IN D"},
         {}},
        {"empty lines and comments hold nothing",
         {"", "-* the joins", "JOIN A IN B TO C IN D"},
         {"JOIN A IN B TO C IN D"},
         {}},
        {"no lines", {}, {}, {}},
        {"a line without JOIN", {"JOIN A IN B TO C IN D", "TABLE FILE B"}, {}, "TABLE FILE B"},
        {"a block without END", {"JOIN", "A IN B TO C IN D"}, {}, "JOIN"},
        {"words after END", {"JOIN", "A IN B TO C IN D", "END AS X"}, {}, "END AS X"},
    };
    for (const Case& c : cases) {
        const JoinSplit split = SplitJoinStatements(c.lines);
        // When a line cannot be read the statements are not looked at; the caller is to refuse the
        // whole chunk, as the tool does.
        if (c.unreadable.isEmpty()) {
            EXPECT_FALSE(split.unreadable.has_value()) << c.name;
            EXPECT_EQ(split.statements, c.statements) << c.name;
        } else {
            ASSERT_TRUE(split.unreadable.has_value()) << c.name;
            EXPECT_EQ(*split.unreadable, c.unreadable) << c.name;
        }
    }
}

// The limit is checked on both sides: 80 characters stay one line, and 81 become JOIN, the pieces
// and END.
TEST(JoinChunk, LongStatementsAreWrittenAsABlockThatReadsBackAsOne)
{
    const QString eighty =
        QStringLiteral("JOIN PRODUCT IN SALES TO ALL PROD_CODE IN PRODUCTS AS J1 ") + QString(23, u'X');
    // Guards the test's own text: if its length were changed by an edit, the two sides of the
    // limit would no longer be tested.
    ASSERT_EQ(eighty.size(), 80);
    EXPECT_EQ(CollectJoinLines({eighty}), QStringList{eighty});
    const QString long81 = eighty + u'Y';
    const QStringList block = CollectJoinLines({long81});
    // The smallest block is JOIN, one piece and END. This is checked before the front and back are
    // taken.
    ASSERT_GE(block.size(), 3);
    EXPECT_EQ(block.front(), QStringLiteral("JOIN"));
    EXPECT_EQ(block.back(), QStringLiteral("END"));
    for (const QString& line : block)
        EXPECT_LE(line.size(), 80) << line.toStdString();
    const JoinSplit again = SplitJoinStatements(block);
    ASSERT_FALSE(again.unreadable.has_value());
    EXPECT_EQ(again.statements, QStringList{long81});
    EXPECT_TRUE(CollectJoinLines({}).isEmpty());
}

TEST(JoinChunk, JoinClearIsKnownByItsWords)
{
    struct Case {
        const char* text;
        bool clear;
        const char* names;
    };
    // Extra blanks between the words are accepted. CLEAR needs no blank after it, so CLEARED
    // counts as a clear and the D becomes the start of the names. A CLEAR further along, or ahead
    // of JOIN, does not count.
    const Case cases[] = {
        {"JOIN CLEAR CAR1", true, "CAR1"},        {"JOIN CLEAR", true, ""},
        {"JOIN  CLEAR A B", true, "A B"},         {"JOIN CLEARED IN A TO B IN C", true, "D IN A TO B IN C"},
        {"JOIN X IN CLEAR TO B IN C", false, ""}, {"CLEAR JOIN", false, ""},
    };
    for (const Case& c : cases) {
        QString names;
        EXPECT_EQ(IsJoinClear(QString::fromUtf8(c.text), &names), c.clear) << c.text;
        // The names are compared when the statement is a clear; for any other statement nothing is
        // said about what they hold.
        if (c.clear) {
            EXPECT_EQ(names, QString::fromUtf8(c.names)) << c.text;
        }
    }
}

TEST(JoinStatement, TheKeywordsAreWholeWordsSoNamesHoldingThemStayNames)
{
    struct Case {
        const char* text;
        CJoinSpec spec;
    };
    // The arguments follow the order of the words in a statement, so a case can be read side by
    // side with its text.
    const auto spec = [](const char* hostFields, const char* with, const char* hostFile, bool all,
                         const char* crossFields, const char* crossFile, const char* name) {
        CJoinSpec s;
        s.hostFields = QString::fromUtf8(hostFields);
        s.withField = QString::fromUtf8(with);
        s.hostFile = QString::fromUtf8(hostFile);
        s.toAll = all;
        s.crossFields = QString::fromUtf8(crossFields);
        s.crossFile = QString::fromUtf8(crossFile);
        s.joinName = QString::fromUtf8(name);
        return s;
    };
    // Names are chosen to begin with a keyword: ASSET and ASIA with AS, INCOME and INVEST with IN,
    // ANDES with AND, WITHHELD with WITH, ALLOC and ALLJ with ALL. The last four cases stop early,
    // and the parts not reached stay empty.
    const Case cases[] = {
        {"JOIN CAR IN CARFILE TO ALL CAR IN DEALERS AS J1", spec("CAR", "", "CARFILE", true, "CAR", "DEALERS", "J1")},
        {"JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1",
         spec("PRODUCT", "", "SALES", false, "PROD_CODE", "PRODUCTS", "J1")},
        {"JOIN ASSET IN HOLDINGS TO ALL ASSET IN LEDGERZ AS ALLJ",
         spec("ASSET", "", "HOLDINGS", true, "ASSET", "LEDGERZ", "ALLJ")},
        {"JOIN INCOME AND ANDES IN PLAIN TO INCOME AND ASSET IN LEDGERZ",
         spec("INCOME AND ANDES", "", "PLAIN", false, "INCOME AND ASSET", "LEDGERZ", "")},
        {"JOIN NET WITH WITHHELD IN HOLDINGS TO BALANCE IN LEDGERZ",
         spec("NET", "WITHHELD", "HOLDINGS", false, "BALANCE", "LEDGERZ", "")},
        {"JOIN ALLOC IN INVEST TO ALLOC IN ASSETS AS ASIA",
         spec("ALLOC", "", "INVEST", false, "ALLOC", "ASSETS", "ASIA")},
        {"JOIN A IN B", spec("A", "", "B", false, "", "", "")},
        {"JOIN A", spec("A", "", "", false, "", "", "")},
        {"JOIN", spec("", "", "", false, "", "", "")},
        {"", spec("", "", "", false, "", "", "")},
    };
    for (const Case& c : cases) {
        const CJoinSpec got = ParseJoinStatement(QString::fromUtf8(c.text));
        EXPECT_EQ(got.hostFields, c.spec.hostFields) << c.text;
        EXPECT_EQ(got.withField, c.spec.withField) << c.text;
        EXPECT_EQ(got.hostFile, c.spec.hostFile) << c.text;
        EXPECT_EQ(got.toAll, c.spec.toAll) << c.text;
        EXPECT_EQ(got.crossFields, c.spec.crossFields) << c.text;
        EXPECT_EQ(got.crossFile, c.spec.crossFile) << c.text;
        EXPECT_EQ(got.joinName, c.spec.joinName) << c.text;
    }
    // The fields come back in the order written and are not sorted, since that order pairs host
    // fields with cross-referenced ones.
    EXPECT_EQ(JoinFieldNames(QStringLiteral("B AND A")), (QStringList{"B", "A"}));
}

// --- The tool -----------------------------------------------------------------------------

struct JoinToolFixture {
    ShellTestPlace place;
    ToolArea area;
    TestOwner owner;
    // The chunk itself. The tool gets a pointer to it and replaces its lines when the changes are
    // kept.
    QStringList lines;
    CJoinToolWnd* tool = nullptr;
    std::vector<QStringList> runs;
    CJoinListPage::Composer oldComposer;
    CJoinListPage::NamePrompt oldPrompt;
    CCommandToolWnd::RunHandler oldRun;
    // Answers waiting for the Join dialog, taken from the front. An empty optional stands for
    // Cancel, and so does a queue that has run out.
    std::deque<std::optional<QString>> composed;
    // The text each dialog was opened with: empty for New, the selected statement for Modify.
    std::vector<QString> composerGot;
    std::deque<std::optional<QString>> prompted;
    std::vector<QString> promptGot;

    // The three handlers are shared by all tools, so the earlier ones are kept for the destructor.
    // The lambdas hold this, which means the fixture must stay where it was built.
    explicit JoinToolFixture(QStringList chunk) : lines(std::move(chunk))
    {
        oldComposer = CJoinListPage::setComposer([this](QWidget*, const QString& text, const QString&) {
            composerGot.push_back(text);
            std::optional<QString> next = composed.empty() ? std::nullopt : composed.front();
            if (!composed.empty())
                composed.pop_front();
            return next;
        });
        oldPrompt = CJoinListPage::setNamePrompt([this](QWidget*, const QString& initial) {
            promptGot.push_back(initial);
            std::optional<QString> next = prompted.empty() ? std::nullopt : prompted.front();
            if (!prompted.empty())
                prompted.pop_front();
            return next;
        });
        oldRun =
            CCommandToolWnd::setRunHandler([this](const QStringList& run, const QString&) { runs.push_back(run); });
    }
    ~JoinToolFixture()
    {
        CJoinListPage::setComposer(oldComposer);
        CJoinListPage::setNamePrompt(oldPrompt);
        CCommandToolWnd::setRunHandler(oldRun);
        // No closing means that the tool is still there. An opened one is closed through
        // CloseTool(), while one that refused its chunk was never open and is deleted directly.
        if (tool != nullptr && owner.closings == 0) {
            if (tool->Open())
                tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
            else
                delete tool;
        }
        // Pending deletions are run here, while the lines, the owner and the area that the tool
        // points to still exist.
        flushDeletes();
    }
    bool open()
    {
        tool = new CJoinToolWnd(&lines, &owner, QStringLiteral("/apps/PROC.ZEX"), QStringLiteral("/apps/SALES.QSN"),
                                nullptr, area.area);
        zolva::test::settle();
        return tool->Open();
    }
    // Buttons are looked up on the page by object name, the id in decimal. The tool must be open.
    QPushButton* button(int id) const { return tool->joinPage()->findChild<QPushButton*>(QString::number(id)); }
};

TEST(JoinTool, OpensOnTheChunksStatementsAndKeepsTheChangesOnYes)
{
    JoinToolFixture f({"JOIN", "CAR IN CARFILE TO CAR IN DEALERS, AS J1", "END", "JOIN CLEAR J0"});
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.tool->windowTitle(), QStringLiteral("JOIN  ZolExec PROC Application SALES"));
    EXPECT_EQ(f.tool->pos(), QPoint(0, 0));
    // The block has become one entry and has lost the comma before AS. This alone does not mark
    // the tool as modified in the chunk's sense; the lines are rewritten when changes are kept.
    EXPECT_EQ(itemTexts(f.tool->joinPage()->list()),
              (QStringList{"JOIN CAR IN CARFILE TO CAR IN DEALERS AS J1", "JOIN CLEAR J0"}));
    EXPECT_EQ(f.tool->joinPage()->list()->currentRow(), 0);
    zolva::test::saveShot(f.tool->grab(), QStringLiteral("join_tool.png"));

    f.composed.push_back(QStringLiteral("JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1"));
    click(f.button(joinpage::New));
    ASSERT_EQ(f.composerGot.size(), 1u);
    EXPECT_TRUE(f.composerGot[0].isEmpty());
    EXPECT_EQ(f.tool->joinPage()->list()->count(), 3);

    // Run hands a copy: the chunk changes only when the changes are kept.
    click(f.button(joinpage::Run));
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(f.runs[0], (QStringList{"JOIN CAR IN CARFILE TO CAR IN DEALERS AS J1", "JOIN CLEAR J0",
                                      "JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1"}));
    // The chunk still has its four lines after Run, although the list now holds three statements.
    EXPECT_EQ(f.lines.size(), 4);
    EXPECT_TRUE(f.tool->IsModified());

    f.owner.answer = zolva::ui::IDYES;
    click(f.button(joinpage::Exit));
    EXPECT_EQ(f.owner.asked, 1);
    EXPECT_EQ(f.owner.lastBox, zolva::ui::MB_YESNOCANCEL);
    EXPECT_EQ(f.owner.closings, 1);
    // Yes writes the list in the same form that Run was given, so the former block now takes a
    // single line.
    EXPECT_EQ(f.lines, f.runs[0]);
}

TEST(JoinTool, ClosingUnchangedAsksNothingAndNoLeavesTheChunkAlone)
{
    {
        JoinToolFixture f({"JOIN A IN B TO C IN D"});
        ASSERT_TRUE(f.open());
        EXPECT_FALSE(f.tool->IsModified());
        click(f.button(joinpage::Exit));
        EXPECT_EQ(f.owner.asked, 0);
        EXPECT_EQ(f.owner.closings, 1);
        EXPECT_EQ(f.lines, QStringList{"JOIN A IN B TO C IN D"});
    }
    {
        JoinToolFixture f({"JOIN A IN B TO C IN D"});
        ASSERT_TRUE(f.open());
        click(f.button(joinpage::Delete));
        // The one statement is gone, and with an empty list there is nothing for Modify or Delete
        // to act on.
        EXPECT_FALSE(f.tool->joinPage()->modifyButton()->isEnabled());
        EXPECT_FALSE(f.tool->joinPage()->deleteButton()->isEnabled());
        // Cancel is tried first, on the same tool: it has to stay open and report no closing, so
        // that it can be closed again with No.
        f.owner.answer = zolva::ui::IDCANCEL;
        f.tool->close();
        zolva::test::settle();
        EXPECT_EQ(f.owner.asked, 1);
        EXPECT_EQ(f.owner.closings, 0);
        f.owner.answer = zolva::ui::IDNO;
        f.tool->close();
        flushDeletes();
        EXPECT_EQ(f.owner.closings, 1);
        EXPECT_EQ(f.lines, QStringList{"JOIN A IN B TO C IN D"});
        // The tool has been deleted by now, so the pointer is cleared to keep the fixture's
        // destructor from using it.
        f.tool = nullptr;
    }
    {
        // Keeping an empty list leaves the chunk without lines.
        JoinToolFixture f({"JOIN A IN B TO C IN D"});
        ASSERT_TRUE(f.open());
        click(f.button(joinpage::Delete));
        f.owner.answer = zolva::ui::IDYES;
        click(f.button(joinpage::Exit));
        EXPECT_TRUE(f.lines.isEmpty());
    }
}

// Modify looks at the selected statement to choose its way: a JOIN CLEAR goes to the name prompt
// with its names filled in, any other to the Join dialog with its whole text.
TEST(JoinTool, ModifyEditsAClearThroughThePromptAndAJoinThroughTheDialog)
{
    JoinToolFixture f({"JOIN CLEAR CAR1", "JOIN CLEAR", "JOIN A IN B TO C IN D"});
    ASSERT_TRUE(f.open());
    QListWidget* list = f.tool->joinPage()->list();

    f.prompted.push_back(QStringLiteral("CAR2"));
    click(f.button(joinpage::Modify));
    ASSERT_EQ(f.promptGot.size(), 1u);
    EXPECT_EQ(f.promptGot[0], QStringLiteral("CAR1"));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("JOIN CLEAR CAR2"));

    clickItem(list, QStringLiteral("JOIN CLEAR"));
    // The answer begins with a blank, and the new statement still has a single one between CLEAR
    // and the name.
    f.prompted.push_back(QStringLiteral(" J9"));
    click(f.button(joinpage::Modify));
    ASSERT_EQ(f.promptGot.size(), 2u);
    EXPECT_TRUE(f.promptGot[1].isEmpty());
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("JOIN CLEAR J9"));
    EXPECT_EQ(list->currentRow(), 1);

    // Cancel in the dialog changes nothing.
    clickItem(list, QStringLiteral("JOIN A IN B TO C IN D"));
    f.composed.push_back(std::nullopt);
    click(f.button(joinpage::Modify));
    ASSERT_EQ(f.composerGot.size(), 1u);
    EXPECT_EQ(f.composerGot[0], QStringLiteral("JOIN A IN B TO C IN D"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("JOIN A IN B TO C IN D"));

    // Clear asks for a name in the same prompt and adds its statement at the end of the list, here
    // as the fourth.
    f.prompted.push_back(QStringLiteral("J1"));
    click(f.button(joinpage::Clear));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("JOIN CLEAR J1"));

    // Without a selection Modify and Delete say so and change nothing.
    list->clearSelection();
    // Clearing the selection leaves a current row behind, so that is taken away as well.
    list->setCurrentRow(-1);
    // Both buttons are pressed before the boxes are looked at, so the list must start empty for
    // the indexes below to fit.
    f.place.boxes.clear();
    click(f.button(joinpage::Modify));
    click(f.button(joinpage::Delete));
    ASSERT_EQ(f.place.boxes.size(), 2u);
    EXPECT_EQ(f.place.boxes[0].text, QStringLiteral("Select one JOIN to modify"));
    EXPECT_EQ(f.place.boxes[1].text, QStringLiteral("Select one JOIN to remove"));
    EXPECT_EQ(f.place.boxes[0].caption, QStringLiteral("Join Editor"));
    EXPECT_EQ(list->count(), 4);
}

// A chunk with a foreign line is refused as a whole, even though its first line is a good JOIN.
// Keeping a part would lose the rest when the chunk was written back.
TEST(JoinTool, AChunkItCannotReadWholeOpensNoToolAndKeepsItsLines)
{
    const QStringList chunk = {"JOIN A IN B TO C IN D", "TABLE FILE B", "END"};
    JoinToolFixture f(chunk);
    EXPECT_FALSE(f.open());
    ASSERT_EQ(f.place.boxes.size(), 1u);
    EXPECT_TRUE(f.place.boxes[0].text.contains(QStringLiteral("TABLE FILE B")));
    EXPECT_EQ(f.place.boxes[0].caption, QStringLiteral("Join Editor"));
    EXPECT_EQ(f.lines, chunk);
    // The owner hears of no closing, since the tool never opened. The fixture's destructor relies
    // on this to delete it.
    EXPECT_EQ(f.owner.closings, 0);
}

// --- The Join dialog ----------------------------------------------------------------------

struct JoinDialogFixture {
    ShellTestPlace place;
    JoinPath path;
    CJoinDialog::FileLister oldLister;
    // Used in both directions: the dialog opens on this text and puts the new statement here on
    // OK.
    QString result;
    std::unique_ptr<CJoinDialog> dialog;

    explicit JoinDialogFixture(const QString& text) : result(text)
    {
        testApp();
        // The files are a fixed list in no sorted order and with their extension, so the tests can
        // see that the dialog sorts them and shows the bare names.
        oldLister = CJoinDialog::setFileLister([](const QString&) {
            return QStringList{"SALES.MAS", "PRODUCTS.MAS", "HOLDINGS.MAS", "LEDGERZ.MAS"};
        });
        dialog = std::make_unique<CJoinDialog>(nullptr, &result, QString());
        dialog->show();
        zolva::test::settle();
    }
    ~JoinDialogFixture()
    {
        // The dialog goes first, because it points to result and may use the lister that is put
        // back next.
        dialog.reset();
        CJoinDialog::setFileLister(oldLister);
    }
    QPushButton* ok() const { return dialog->findChild<QPushButton*>(QStringLiteral("1")); }
};

TEST(JoinDialog, OpensOnTheStatementWithItsFilesAndFieldsSelected)
{
    JoinDialogFixture f(QStringLiteral("JOIN PRODUCT IN SALES TO ALL PROD_CODE IN PRODUCTS AS J1"));
    CJoinDialog& d = *f.dialog;
    EXPECT_EQ(itemTexts(d.hostFiles()), (QStringList{"HOLDINGS", "LEDGERZ", "PRODUCTS", "SALES"}));
    EXPECT_EQ(selectedTexts(d.hostFiles()), QStringList{"SALES"});
    EXPECT_EQ(selectedTexts(d.crossFiles()), QStringList{"PRODUCTS"});
    EXPECT_EQ(d.hostFieldEdit()->text(), QStringLiteral("PRODUCT"));
    // The field is selected in the list even though the list is hidden, as checked below.
    EXPECT_EQ(selectedTexts(d.hostFieldList()), QStringList{"PRODUCT"});
    EXPECT_EQ(selectedTexts(d.crossFieldList()), QStringList{"PROD_CODE"});
    EXPECT_EQ(d.crossFieldEdit()->text(), QStringLiteral("PROD_CODE"));
    EXPECT_TRUE(d.toAllBox()->isChecked());
    EXPECT_EQ(d.joinNameEdit()->text(), QStringLiteral("J1"));
    EXPECT_FALSE(d.hostFieldList()->isVisible());
    // WITH is not offered because PRODUCT is a real field of SALES; it is for a computed host
    // field.
    EXPECT_FALSE(d.withCombo()->isVisible());
    EXPECT_TRUE(f.place.boxes.empty());
    zolva::test::saveShot(d.grab(), QStringLiteral("join_dialog.png"));

    click(f.ok());
    EXPECT_EQ(d.result(), 1);
    // OK without a change gives back the statement it was opened with.
    EXPECT_EQ(f.result, QStringLiteral("JOIN PRODUCT IN SALES TO ALL PROD_CODE IN PRODUCTS AS J1"));
}

TEST(JoinDialog, ComposesANewStatementWithTheFieldsInTheOrderChosen)
{
    JoinDialogFixture f{QString()};
    CJoinDialog& d = *f.dialog;
    clickItem(d.hostFiles(), QStringLiteral("HOLDINGS"));
    EXPECT_TRUE(d.hostFieldList()->isVisible());
    EXPECT_EQ(itemTexts(d.hostFieldList()), (QStringList{"ALLOC", "ANDES", "ASSET", "INCOME", "OPENED", "WITHHELD"}));
    clickItem(d.hostFieldList(), QStringLiteral("INCOME"));
    clickItem(d.hostFieldList(), QStringLiteral("ASSET"));
    // INCOME was chosen before ASSET and comes first, although the list shows them the other way
    // round.
    EXPECT_EQ(d.hostFieldEdit()->text(), QStringLiteral("INCOME AND ASSET"));

    // A ZOL database offers only its indexed fields.
    clickItem(d.crossFiles(), QStringLiteral("LEDGERZ"));
    EXPECT_EQ(itemTexts(d.crossFieldList()), (QStringList{"ASSET", "INCOME"}));
    clickItem(d.crossFieldList(), QStringLiteral("INCOME"));
    clickItem(d.crossFieldList(), QStringLiteral("ASSET"));
    EXPECT_EQ(d.crossFieldEdit()->text(), QStringLiteral("INCOME AND ASSET"));
    QTest::keyClicks(d.joinNameEdit(), QStringLiteral("ASSETJOIN9"));
    // The join name takes eight characters, so the last two of ASSETJOIN9 are not accepted.
    EXPECT_EQ(d.joinNameEdit()->text(), QStringLiteral("ASSETJOI"));
    click(f.ok());
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(f.result, QStringLiteral("JOIN INCOME AND ASSET IN HOLDINGS TO INCOME AND ASSET IN LEDGERZ AS ASSETJOI"));

    // Reading it again selects the same fields.
    JoinDialogFixture again(f.result);
    // The order of choice is read from the statement: the rows of the list would give ASSET before
    // INCOME.
    EXPECT_EQ(again.dialog->chosenHostFields(), (QStringList{"INCOME", "ASSET"}));
    EXPECT_EQ(again.dialog->chosenCrossFields(), (QStringList{"INCOME", "ASSET"}));
    EXPECT_EQ(selectedTexts(again.dialog->hostFiles()), QStringList{"HOLDINGS"});
}

// Each Alt key moves the focus, and the typing goes to whichever widget has it. A key leading to
// the wrong control would therefore show up as a missing selection or a wrong statement.
TEST(JoinDialog, FilesAndFieldsAreChosenByKeys)
{
    JoinDialogFixture f{QString()};
    CJoinDialog& d = *f.dialog;
    // Focus belongs to the active window, so the dialog is activated before focusWidget() is used.
    d.activateWindow();
    QTest::keyClick(&d, Qt::Key_H, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SALES"));
    zolva::test::settle();
    EXPECT_EQ(selectedTexts(d.hostFiles()), QStringList{"SALES"});
    QTest::keyClick(&d, Qt::Key_F, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("PRODUCT"));
    QTest::keyClick(&d, Qt::Key_C, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("PRODUCTS"));
    zolva::test::settle();
    EXPECT_EQ(selectedTexts(d.crossFiles()), QStringList{"PRODUCTS"});
    QTest::keyClick(&d, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.crossFieldList());
    // Typing in a field list searches and moves the current row. It must not choose the field,
    // since several fields can be chosen one after another; Space does that.
    QTest::keyClicks(d.crossFieldList(), QStringLiteral("PROD_CODE"));
    zolva::test::settle();
    EXPECT_EQ(d.crossFieldList()->currentItem()->text(), QStringLiteral("PROD_CODE"));
    EXPECT_EQ(selectedTexts(d.crossFieldList()), QStringList{}) << "searching chooses nothing";
    QTest::keyClick(d.crossFieldList(), Qt::Key_Space);
    zolva::test::settle();
    EXPECT_EQ(selectedTexts(d.crossFieldList()), QStringList{"PROD_CODE"});
    QTest::keyClick(&d, Qt::Key_J, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("J1"));
    // Return is sent to the name field and has the effect of OK, so the whole statement is made
    // without the mouse.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    zolva::test::settle();
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(f.result, QStringLiteral("JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1"));
}

TEST(JoinDialog, AFifthFieldIsRefusedAndTheTextStays)
{
    JoinDialogFixture f{QString()};
    CJoinDialog& d = *f.dialog;
    clickItem(d.hostFiles(), QStringLiteral("HOLDINGS"));
    for (const char* name : {"ALLOC", "ANDES", "ASSET", "INCOME"})
        clickItem(d.hostFieldList(), QString::fromUtf8(name));
    const QString four = d.hostFieldEdit()->text();
    EXPECT_EQ(four, QStringLiteral("ALLOC AND ANDES AND ASSET AND INCOME"));
    // The fifth click is undone in both places: the edit field keeps its four names and the list
    // its four selected rows.
    clickItem(d.hostFieldList(), QStringLiteral("OPENED"));
    ASSERT_EQ(f.place.boxes.size(), 1u);
    EXPECT_EQ(f.place.boxes[0].text, QStringLiteral("Can't select more than four fields"));
    EXPECT_EQ(f.place.boxes[0].caption, QStringLiteral("Join"));
    EXPECT_EQ(d.hostFieldEdit()->text(), four);
    EXPECT_EQ(selectedTexts(d.hostFieldList()).size(), 4);
}

TEST(JoinDialog, IncompleteChoicesAreNamedOnOkAndTheDialogStays)
{
    JoinDialogFixture f{QString()};
    CJoinDialog& d = *f.dialog;
    struct Step {
        std::function<void()> act;
        const char* message;
    };
    // The steps build on one another, each supplying what the last message asked for. OK reports
    // one missing part at a time, in the order host field, WITH field, cross-referenced field.
    const Step steps[] = {
        {[] {}, "Not a legal host field name"},
        {[&] {
             clickItem(d.hostFiles(), QStringLiteral("HOLDINGS"));
             // A typed field that no field of the host begins with is a computed one: it needs WITH.
             d.hostFieldEdit()->setFocus();
             QTest::keyClicks(d.hostFieldEdit(), QStringLiteral("NET"));
             // The focus leaves the field, as it does when a user goes on, and the dialog then
             // shows the WITH list that the next step uses.
             d.joinNameEdit()->setFocus();
             zolva::test::settle();
         },
         "Select a WITH field name"},
        {[&] {
             EXPECT_TRUE(d.withCombo()->isVisible());
             d.withCombo()->setCurrentIndex(d.withCombo()->findText(QStringLiteral("WITHHELD")));
         },
         "Select a  cross-referenced field name"},
    };
    for (const Step& step : steps) {
        step.act();
        // Cleared after the step and before OK, so that the one box counted comes from OK.
        f.place.boxes.clear();
        click(f.ok());
        ASSERT_EQ(f.place.boxes.size(), 1u) << step.message;
        EXPECT_EQ(f.place.boxes[0].text, QString::fromUtf8(step.message));
        EXPECT_TRUE(d.isVisible()) << step.message;
    }
    clickItem(d.crossFiles(), QStringLiteral("PRODUCTS"));
    clickItem(d.crossFieldList(), QStringLiteral("PROD_CODE"));
    f.place.boxes.clear();
    click(f.ok());
    EXPECT_TRUE(f.place.boxes.empty());
    // The computed field is followed by WITH and its real field, ahead of the host file. No name
    // was typed, so there is no AS.
    EXPECT_EQ(f.result, QStringLiteral("JOIN NET WITH WITHHELD IN HOLDINGS TO PROD_CODE IN PRODUCTS"));
}

// This test builds its dialog itself, because the lister has to offer a file that has no
// description along the path. Choosing it must give a message and leave the field list empty.
TEST(JoinDialog, AFileWithoutADescriptionSaysSoAndListsNoFields)
{
    ShellTestPlace place;
    JoinPath path;
    const auto old = CJoinDialog::setFileLister([](const QString&) { return QStringList{"NOSUCH.MAS"}; });
    QString result;
    {
        CJoinDialog dialog(nullptr, &result, QString());
        dialog.show();
        zolva::test::settle();
        clickItem(dialog.hostFiles(), QStringLiteral("NOSUCH"));
        EXPECT_EQ(dialog.hostFieldList()->count(), 0);
        bool named = false;
        // Other boxes may appear as well, so it is enough that one of them has this text.
        for (const auto& box : place.boxes)
            named = named || box.text == QStringLiteral("Can not find master file");
        EXPECT_TRUE(named);
    }
    CJoinDialog::setFileLister(old);
}

}  // namespace
