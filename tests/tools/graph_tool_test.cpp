// The GRAPH tool on the sample application's SALES, driven by clicks and keys: fields to the
// axes, prefixes, the request it runs and writes back, unreadable requests, and Save.
#include "tools/graph_tool.h"
#include "tools/where_assistant.h"

#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"
#include "tests/tools/tool_test_owner.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace zolva::tools;

namespace {

// ZOLPATH along the sample application for the test's life.
// An opener that saves into a file of the test's own.
class SavingOwner : public TestOwner {
public:
    // While this is empty the owner says it cannot give a file name. A test that saves sets it
    // before calling Save().
    QString savePath;
    // The text placed ahead of the request when it is saved. It carries its own line end, and
    // while it is empty GetHeaderLines() reports that there is none.
    QString first;
    bool CanGetToolFileName() override { return !savePath.isEmpty(); }
    bool GetToolFileName(CShellObject*, QString& name) override
    {
        name = savePath;
        return true;
    }
    // One value switches on both the prompt and the rename, since Save As needs the two together.
    // It is also the name the prompt answers with.
    QString newName;
    // Records the name passed to RenameToolFile(), so a test can see what the tool told its owner.
    QString renamed;
    QString path;
    bool CanPromptFileName() override { return !newName.isEmpty(); }
    bool CanRenameToolFile() override { return !newName.isEmpty(); }
    bool PromptFileName(CShellObject*, QString& name) override
    {
        name = newName;
        return true;
    }
    bool RenameToolFile(CShellObject*, const QString& name) override
    {
        renamed = name;
        return true;
    }
    QString GetPath() const override { return path; }
    bool GetHeaderLines(QString& text) override
    {
        text = first;
        return !first.isEmpty();
    }
};

// The owner and the area are members, so they outlive a tool that a test closes and flushes before
// it ends. The constructor swaps the master chooser and the destructor puts it back, because the
// chooser is shared by all tools in the process.
struct GraphToolTest : ::testing::Test {
    ShellTestPlace place;
    SamplePath path;
    ToolArea area;
    SavingOwner owner;
    CGraphToolWnd::MasterChooser previous;

    GraphToolTest()
    {
        // A tool opened on no lines has to ask for a master file. This answers SALES at once,
        // where a dialog would hold up the test.
        previous = CGraphToolWnd::setMasterChooser([](const QString&) { return QStringLiteral("SALES"); });
    }
    ~GraphToolTest() override { CGraphToolWnd::setMasterChooser(previous); }

    // The tool keeps a pointer to the caller's lines and writes them when its changes are kept, so
    // lines must live until the tool is deleted. The QPointer becomes null on deletion, which is
    // how tests see that a tool has closed or never opened.
    QPointer<CGraphToolWnd> open(QStringList& lines)
    {
        auto* tool = new CGraphToolWnd(&lines, &owner, QStringLiteral("/apps/SALES.ZEX"),
                                       QStringLiteral("/apps/DEMO.APP"), nullptr, area.area);
        QPointer<CGraphToolWnd> kept(tool);
        if (tool->Open())
            tool->show();
        zolva::test::settle();
        return kept;
    }
    template <typename W>
    static W* control(CGraphToolWnd* tool, int id)
    {
        // The page's controls are found by object name, which is their id in decimal. A wrong id
        // or widget type gives null.
        return tool->findChild<W*>(QString::number(id));
    }
    // The helper returns void because ASSERT_EQ needs that. A failed check leaves this helper but
    // not the test that called it.
    static void doubleClickField(CGraphToolWnd* tool, const QString& name)
    {
        QListWidget* fields = control<QListWidget>(tool, graphpage::Fields);
        const auto found = fields->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        // The item is scrolled into view first, since its rectangle may otherwise lie outside the
        // viewport and the click would miss it.
        fields->scrollToItem(found[0]);
        const QPoint at = fields->visualItemRect(found[0]).center();
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, at);
    }
    static void clickRadio(CGraphToolWnd* tool, int id)
    {
        auto* radio = control<QRadioButton>(tool, id);
        // The click lands near the left edge, on the round indicator. A radio button reacts on its
        // indicator and label, and the middle of a wide one may lie past both.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }
};

TEST_F(GraphToolTest, ANewGraphOfUnitsAndRevenueByRegion)
{
    QStringList lines;
    QPointer<CGraphToolWnd> tool = open(lines);
    ASSERT_TRUE(tool != nullptr && tool->Open());
    EXPECT_EQ(tool->masterFile(), QStringLiteral("SALES"));
    EXPECT_EQ(control<QLabel>(tool, graphpage::FieldsLabel)->text(), QStringLiteral("SALES:"));
    doubleClickField(tool, QStringLiteral("UNITS"));
    doubleClickField(tool, QStringLiteral("REVENUE"));
    // Double clicks go to the Y axis until the X axis is chosen here. REGION therefore lands in
    // the X field and not in the Y list.
    clickRadio(tool, graphpage::XAxis);
    doubleClickField(tool, QStringLiteral("REGION"));
    EXPECT_EQ(control<QLineEdit>(tool, graphpage::XField)->text(), QStringLiteral("REGION"));
    // Choosing AVE for REVENUE makes it AVE.REVENUE; SUM again makes it REVENUE.
    QListWidget* y = control<QListWidget>(tool, graphpage::YList);
    ASSERT_EQ(y->count(), 2);
    y->setCurrentRow(1);
    QComboBox* prefix = control<QComboBox>(tool, graphpage::Prefix);
    ASSERT_TRUE(prefix->isEnabled());
    prefix->setFocus();
    // No prefix is shown for REVENUE: the first Down picks SUM, the second AVE.
    QTest::keyClick(prefix, Qt::Key_Down);
    // SUM is the plain form of a field under the SUM verb, so picking it leaves the entry without
    // a prefix.
    EXPECT_EQ(y->item(1)->text(), QStringLiteral("REVENUE"));
    QTest::keyClick(prefix, Qt::Key_Down);
    EXPECT_EQ(y->item(1)->text(), QStringLiteral("AVE.REVENUE"));
    QTest::keyClick(prefix, Qt::Key_Up);
    EXPECT_EQ(y->item(1)->text(), QStringLiteral("REVENUE"));
    zolva::test::saveShot(tool->grab(), QStringLiteral("graph_tool.png"));

    QStringList ran;
    // The run handler is shared by the command tools, so the earlier one is kept and put back
    // right after the click. The lambda refers to a local of this test.
    const auto run = CCommandToolWnd::setRunHandler([&](const QStringList& l, const QString&) { ran = l; });
    QTest::mouseClick(control<QPushButton>(tool, graphpage::Run), Qt::LeftButton);
    CCommandToolWnd::setRunHandler(run);
    // SUM stands before the first entry and not before the second. UNITS gets the title of its
    // field, with the comma in it, and REGION is written with ACROSS.
    const QStringList expected = {"GRAPH FILE SALES", "SUM UNITS AS 'Units,Sold'", "REVENUE", "ACROSS REGION", "END"};
    EXPECT_EQ(ran, expected);

    owner.answer = zolva::ui::IDYES;
    QTest::mouseClick(control<QPushButton>(tool, graphpage::Exit), Qt::LeftButton);
    // Closing leaves the deletion to the event loop. It has to be run before the pointer can be
    // seen to be null.
    flushDeletes();
    EXPECT_TRUE(tool.isNull());
    // Run left the chunk alone; answering Yes on Exit is what writes the request into the caller's
    // lines.
    EXPECT_EQ(lines, expected);
}

TEST_F(GraphToolTest, DetailAlphanumericAndTheFortyFirstField)
{
    QStringList lines;
    QPointer<CGraphToolWnd> tool = open(lines);
    ASSERT_TRUE(tool != nullptr);
    CGraphToolPage* page = tool->graphPage();
    // Summary: an alphanumeric field counts; Detail: it is not added.
    EXPECT_TRUE(page->AddField(QStringLiteral("CITY")));
    EXPECT_EQ(page->yList()->item(0)->text(), QStringLiteral("CNT.CITY"));
    clickRadio(tool, graphpage::Detail);
    EXPECT_FALSE(page->AddField(QStringLiteral("CITY")));
    EXPECT_FALSE(control<QComboBox>(tool, graphpage::Prefix)->isEnabled());
    clickRadio(tool, graphpage::Summary);
    // The list already holds CNT.CITY, so the loop adds one fewer than kMaxGraphY. Adding the same
    // field again is allowed, and the next one is refused by the count.
    while (page->yList()->count() < kMaxGraphY)
        page->AddField(QStringLiteral("UNITS"));
    EXPECT_FALSE(page->AddField(QStringLiteral("UNITS")));
    EXPECT_EQ(page->yList()->count(), kMaxGraphY);
    // Moving the top entry up changes nothing.
    page->yList()->setCurrentRow(0);
    // The flag is cleared first, because the fields added above have set it and would hide what
    // MoveY() does.
    page->changed = false;
    page->MoveY(-1);
    EXPECT_FALSE(page->changed);
    while (page->yList()->count() > 0) {
        // DeleteY() acts on the current row, so a row is made current before each call. Going from
        // the last row up empties the list.
        page->yList()->setCurrentRow(page->yList()->count() - 1);
        page->DeleteY();
    }
    EXPECT_TRUE(control<QLineEdit>(tool, graphpage::YTitle)->text().isEmpty());
    // The tool still points to lines, a local of this test, so it is closed and deleted before the
    // test returns.
    tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
    flushDeletes();
}

TEST_F(GraphToolTest, AnExistingRequestReadsAndAnUnreadableOneCloses)
{
    QStringList lines = {"GRAPH FILE SALES",    "HEADING", "\"Units by region\"", "SUM UNITS AS 'Units'", "BY REGION",
                         "ON GRAPH SET PIE ON", "END"};
    QPointer<CGraphToolWnd> tool = open(lines);
    ASSERT_TRUE(tool != nullptr);
    // BY stands for a horizontal graph and ACROSS for a vertical one, so the orientation is read
    // from the sort word.
    EXPECT_TRUE(control<QRadioButton>(tool, graphpage::Horizontal)->isChecked());
    EXPECT_EQ(tool->graphPage()->Model().heading, QStringLiteral("Units by region"));
    EXPECT_EQ(WriteGraphRequest(tool->graphPage()->Model()), lines);
    tool->CloseTool(CCommandToolWnd::CloseMode::Exit);
    flushDeletes();
    // Reading a request does not count as a change. Exit therefore closes without a question and
    // the owner's counter stays at 0.
    EXPECT_EQ(owner.asked, 0);

    struct Case {
        const char* name;
        QStringList lines;
        QStringList captions;
    };
    // The captions are given in the order in which the boxes appear. An unknown field gives a
    // message of its own and then the syntax message; the second sort level gives just the latter.
    const Case cases[] = {
        {"unknown field", {"GRAPH FILE SALES", "SUM NOSUCH", "END"}, {"Graph", "Error or Non-Supported GRAPH syntax"}},
        {"two sort levels",
         {"GRAPH FILE SALES", "SUM UNITS", "BY REGION", "BY CITY", "END"},
         {"Error or Non-Supported GRAPH syntax"}},
        {"no such master", {"GRAPH FILE NOSUCH", "SUM UNITS", "END"}, {"Graph"}},
    };
    for (const Case& c : cases) {
        place.boxes.clear();
        // The tool takes lines it may change, so it gets a copy. Comparing the copy with the case
        // afterwards shows that a request it cannot read is left as it was.
        QStringList bad = c.lines;
        QPointer<CGraphToolWnd> closing = open(bad);
        flushDeletes();
        EXPECT_TRUE(closing.isNull()) << c.name;
        EXPECT_EQ(bad, c.lines) << c.name;
        QStringList captions;
        // Just the end of the recorded captions is compared with the expected ones: with three
        // recorded and two expected, the first is passed over.
        for (const auto& box : place.boxes)
            captions.append(box.caption);
        // The engine's own parse message may come first for a master it cannot find.
        EXPECT_TRUE(captions.size() >= c.captions.size() &&
                    captions.mid(captions.size() - c.captions.size()) == c.captions)
            << c.name << ": " << captions.join(u'|').toStdString();
    }
}

TEST_F(GraphToolTest, SaveWritesTheFirstLineAndTheRequest)
{
    zolva::test::ScratchDir scratch("graph-save");
    owner.savePath = QString::fromStdString((scratch / "UNITS.ZEX").string());
    owner.first = QStringLiteral("-* Ünits\n");
    QStringList lines = {"GRAPH FILE SALES", "SUM UNITS", "ACROSS REGION", "END"};
    QPointer<CGraphToolWnd> tool = open(lines);
    ASSERT_TRUE(tool != nullptr);
    EXPECT_TRUE(tool->Save());
    std::ifstream in(owner.savePath.toStdString(), std::ios::binary);
    // The parentheses around the first iterator matter: without them the line would declare a
    // function and not a string.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text is written in the engine's character set: U with diaeresis is 0x9A there. A
    // field read without a title takes the field's own.
    EXPECT_EQ(bytes, std::string("-* \x9Anits\nGRAPH FILE SALES\nSUM UNITS AS 'Units,Sold'\nACROSS REGION\nEND\n"));
    // A folder that cannot be written gives a message and leaves nothing behind.
    owner.savePath = QString::fromStdString((scratch / "nofolder" / "X.ZEX").string());
    place.boxes.clear();
    EXPECT_FALSE(tool->Save());
    // One box is expected, so a failed Save() tells the user once and returns false.
    EXPECT_EQ(place.boxes.size(), 1u);
    tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
    flushDeletes();
}

// The prompt gives a bare name, and the tool has to derive the file from it, write the request,
// tell the owner the new name and enter the procedure in the application's file.
TEST_F(GraphToolTest, SaveAsAddsTheProcedureToTheApplication)
{
    zolva::test::ScratchDir scratch("graph-save-as");
    const std::string folder = scratch.str();
    // ZOLEX names the scratch folder, and that is where the new procedure is expected. The file
    // has no TASK entry yet, so one found later was added by SaveAs().
    scratch.write("DEMO.QSN", "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"" + folder +
                                  "\"\nZOLDATA \"\"\nTASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nEND\n");
    // The application to be changed is the one the owner's GetPath() gives, not the /apps/DEMO.APP
    // that open() passes to the tool.
    owner.path = QString::fromStdString((scratch / "DEMO.QSN").string());
    owner.newName = QStringLiteral("UNITS");
    QStringList lines = {"GRAPH FILE SALES", "SUM UNITS AS 'Units'", "ACROSS REGION", "END"};
    QPointer<CGraphToolWnd> tool = open(lines);
    ASSERT_TRUE(tool != nullptr);
    ASSERT_TRUE(tool->SaveAs());
    const std::string written = (scratch / "UNITS.zex").string();
    std::ifstream in(written, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("GRAPH FILE SALES\nSUM UNITS AS 'Units'\nACROSS REGION\nEND\n"));
    // The owner is told the file name with its extension but without the folder, while the window
    // title shows the full path.
    EXPECT_EQ(owner.renamed, QStringLiteral("UNITS.zex"));
    EXPECT_EQ(tool->windowTitle(), QString::fromStdString(written));
    std::ifstream application((scratch / "DEMO.QSN").string());
    const std::string qsn((std::istreambuf_iterator<char>(application)), std::istreambuf_iterator<char>());
    EXPECT_NE(qsn.find("TASK \"UNITS.zex\""), std::string::npos) << qsn;
    // A second Save As under that name asks first; any answer but Yes keeps the file.
    place.boxes.clear();
    // The owner still answers UNITS, so the second call meets the file written by the first.
    EXPECT_FALSE(tool->SaveAs());
    EXPECT_EQ(place.boxes.size(), 1u);
    tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
    flushDeletes();
}

}  // namespace

namespace {

// Each modal dialog blocks the click that opened it. A timer is therefore queued before every such
// click and fires inside the new dialog's event loop, where it finds the dialog as the active
// modal widget. The calls unwind from the innermost: expression list, builder, assistant, and then
// the click on Selection returns.
TEST_F(GraphToolTest, SelectionEditsTheConditionsInTheWhereAssistant)
{
    QStringList lines;
    QPointer<CGraphToolWnd> tool = open(lines);
    ASSERT_TRUE(tool != nullptr);
    doubleClickField(tool, QStringLiteral("UNITS"));
    CGraphToolPage* page = tool->graphPage();
    // Adding UNITS counts as a change, so the flag is cleared to make sure that what is seen later
    // comes from the assistant.
    page->changed = false;
    auto* selection = control<QPushButton>(tool, graphpage::Selection);
    ASSERT_TRUE(selection->isEnabled());
    // The assistant, its builder and the expression list, each answered as a user would.
    QTimer::singleShot(0, [] {
        auto* where = qobject_cast<CWhereAssistantDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(where, nullptr);
        QTimer::singleShot(0, [] {
            auto* builder = qobject_cast<CExprBuilderDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(builder, nullptr);
            // The texts must match exactly and once, so that a renamed or doubled list entry fails
            // here and not later in the finished condition.
            const auto pick = [](QListWidget* list, const char* text) {
                const auto found = list->findItems(QString::fromLatin1(text), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << text;
                list->scrollToItem(found[0]);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
            };
            pick(builder->fieldList(), "CATEGORY");
            pick(builder->relationList(), "Is EQUAL to");
            QTest::keyClicks(builder->valueEdit(), QStringLiteral("PAPER"));
            // This has to be queued before the click on OK below, since that click does not return
            // until the expression list is closed.
            QTimer::singleShot(0, [] {
                QWidget* list = QApplication::activeModalWidget();
                ASSERT_NE(qobject_cast<CExprListDlg*>(list), nullptr);
                QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            });
            QTest::mouseClick(builder->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(where->findChild<QPushButton*>(QString::number(whereids::New)), Qt::LeftButton);
        // This runs after the builder has closed, because the click on New above returns no
        // earlier. The assistant then holds the new condition.
        QTest::mouseClick(where->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(selection, Qt::LeftButton);
    EXPECT_TRUE(page->changed);
    QStringList ran;
    const auto run = CCommandToolWnd::setRunHandler([&](const QStringList& l, const QString&) { ran = l; });
    QTest::mouseClick(control<QPushButton>(tool, graphpage::Run), Qt::LeftButton);
    CCommandToolWnd::setRunHandler(run);
    // The value was typed without quotes and comes out in quotes, and the relation picked by its
    // wording is written as EQ.
    EXPECT_TRUE(ran.join(u'\n').contains(QStringLiteral("WHERE CATEGORY EQ 'PAPER'"))) << ran.join(u'|').toStdString();
    tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
    flushDeletes();
}

}  // namespace
