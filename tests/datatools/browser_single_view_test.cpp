// Tests of the single-record view under the offscreen platform: a record's fields as labelled
// edits typed into with keys, the record written over the one read when the user says yes, Next
// and Previous past the ends, insert and delete, a parent's record filling its children.
#include "datatools/browser/browse_tool.h"

#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include "platform/ui/message_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::datatools;

namespace {

// Drives the single-record view by keys and calls, then checks both the texts it shows and the
// data file on disk. The fixture copies the samples, points ZOLPATH at them and replaces the
// message box with a handler that notes the text in boxes_ and answers at once, so a test does not
// wait for a user. A test opens a tool on a master, types into a field and steps to another
// record, which is when the change is checked, confirmed and written. The lines read from the file
// beforehand are the measure of what may have changed.
std::vector<std::string> lines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The tool is a local of the test and is given pointers to area_ and request_, so both are members
// here and outlive it.
class SingleViewTest : public ::testing::Test {
protected:
    SingleViewTest()
    {
        for (const char* name : {"SALES.MAS", "SALES.FTM", "EMPLOYEE.MAS", "EMPLOYEE.FTM", "JOBS.MAS", "JOBS.FTM",
                                 "LEDGER.MAS", "LEDGER.FTM"})
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, scratch_ / name);
        const char* old = std::getenv("ZOLPATH");
        hadPath_ = old != nullptr;
        // Copied before setenv, after which the pointer from getenv may no longer hold.
        if (old)
            saved_ = old;
        ::setenv("ZOLPATH", scratch_.str().c_str(), 1);
        // The handler holds this fixture's address, so the destructor must put the previous one
        // back before the fixture is gone.
        previous_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            // The mask leaves the bits that name the buttons, so an icon or other style flag does
            // not matter. A Yes/No box gets answer_; other boxes get OK.
            return (request.style & zolva::ui::MB_TYPEMASK) == zolva::ui::MB_YESNO ? answer_ : zolva::ui::IDOK;
        });
        area_.resize(1000, 700);
        area_.show();
    }
    ~SingleViewTest() override
    {
        zolva::ui::setMessageBoxHandler(previous_);
        // The answers set by a test may refer to its locals, which no longer exist at this point.
        setBrowseSelectAnswer({});
        setBrowseRangeAnswer({});
        if (hadPath_)
            ::setenv("ZOLPATH", saved_.c_str(), 1);
        else
            ::unsetenv("ZOLPATH");
    }

    // The browser on the master with a layout asking for single-record views.
    std::unique_ptr<CBrowseTool> open(const std::string& master)
    {
        const fs::path layout = scratch_ / (master + ".BRW");
        // MultiRecordViewer=0 is what asks for single-record views. The unnamed stream closes with
        // this statement, so the layout is complete before the tool reads it.
        std::ofstream(layout) << "[VIEW]\nMasterFile=" << master << "\nMultiRecordViewer=0\n";
        request_ = {QString::fromStdString(master), QString::fromStdString(layout.string())};
        auto tool = std::make_unique<CBrowseTool>(&request_, nullptr, QString(), &area_);
        // A failed Open gives null, and the tests then print the last text in boxes_ as the likely
        // reason.
        if (!tool->Open())
            return nullptr;
        tool->show();
        zolva::test::settle();
        return tool;
    }
    // Finds a field's index by its edit's object name, so REGION is looked for as FieldREGION.
    // Gives -1 when there is none.
    static int field(CSingleRecordView* view, const char* name)
    {
        for (int i = 0; i < view->fieldCount(); ++i)
            if (view->editOf(i)->objectName() == QStringLiteral("Field") + QLatin1String(name))
                return i;
        return -1;
    }
    // Replaces an edit's text with keys.
    static void typeInto(CSingleRecordView* view, int i, const QString& text)
    {
        QLineEdit* edit = view->editOf(i);
        // A failure here returns from this helper alone; the calling test goes on.
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Selects the whole text, so that the first key typed replaces it instead of adding to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // An empty text sends no keys and would leave the selection standing, so Delete clears it.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
        zolva::test::settle();
    }

    zolva::test::ScratchDir scratch_{"zolva-browse-single"};
    QMdiArea area_;
    QStringList request_;
    std::vector<QString> boxes_;
    // Read when a box comes up, so a test can change the answer between two steps.
    int answer_ = zolva::ui::IDYES;
    zolva::ui::MessageBoxHandler previous_;
    std::string saved_;
    bool hadPath_ = false;
};

TEST_F(SingleViewTest, TheLayoutsSingleChoiceShowsOneRecordAsLabelledFields)
{
    const auto file = lines(scratch_ / "SALES.FTM");
    auto tool = open("SALES");
    ASSERT_NE(tool, nullptr) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
    EXPECT_TRUE(tool->views().empty());
    // One segment gives one view, and the list of multi-record views stays empty.
    ASSERT_EQ(tool->singleViews().size(), 1u);
    CSingleRecordView* view = tool->singleViews().front();
    EXPECT_TRUE(view->isLoaded());
    EXPECT_EQ(view->currentRecord(), 0);
    ASSERT_EQ(view->fieldCount(), 9);
    EXPECT_EQ(view->editOf(0)->parentWidget()->findChildren<QLabel*>().size(), 11u);  // two headings
    // The file pads a value to its field's width and the view shows it without the blanks, so the
    // expected text is trimmed.
    EXPECT_EQ(view->textOf(field(view, "REGION")), QString::fromStdString(file[0].substr(0, 5)).trimmed());
    EXPECT_EQ(view->textOf(field(view, "UNITS")), QString::fromStdString(file[0].substr(40, 5)).trimmed());
    EXPECT_TRUE(view->IsAtFirst());
    EXPECT_FALSE(view->IsAtLast());
    zolva::test::saveShot(tool->grab(), QStringLiteral("browser_single_record.png"));
}

TEST_F(SingleViewTest, AnEditedFieldIsWrittenOverTheRecordAsReadOnNext)
{
    // Each kind of field, typed into record 2; the file's other bytes stay as they were.
    struct Case {
        const char* master;
        const char* field;
        const char* typed;
        // The field's first byte within the line.
        std::size_t offset;
        // Written at the field's full width, so replacing that many bytes covers the old value and
        // leaves its neighbours alone.
        const char* stored;
        const char* shown;  // the text the record shows when stepped back to
    };
    // Typed, stored and shown texts can all differ: 3.5 is stored as 3.50 right-aligned in seven
    // columns, the date is stored as digits and shown with slashes, and an emptied RETURNS is
    // stored as three blanks and shown as a point.
    const Case cases[] = {
        {"SALES", "REGION", "NORTH", 0, "NORTH", "NORTH"},                 // alphanumeric, in the accept list
        {"SALES", "UNITS", "42", 40, "   42", "42"},                       // integer
        {"SALES", "SALE_DATE", "19950315", 32, "19950315", "1995/03/15"},  // date
        {"SALES", "UNIT_PRICE", "3.5", 45, "   3.50", "3.50"},             // decimal
        {"SALES", "RETURNS", "", 52, "   ", "."},                          // missing: written blank
        {"LEDGER", "QUANTITY", "12", 20, "   12", "12"},                   // packed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.master) + "." + c.field);
        const fs::path data = scratch_ / (std::string(c.master) + ".FTM");
        const auto before = lines(data);
        auto tool = open(c.master);
        ASSERT_NE(tool, nullptr);
        CSingleRecordView* view = tool->singleViews().front();
        // The view opens on record 0, so two steps reach record 2, which has neighbours on both
        // sides to check.
        view->NextRecord();
        view->NextRecord();
        ASSERT_EQ(view->currentRecord(), 2);
        const int i = field(view, c.field);
        ASSERT_GE(i, 0);
        // Drops what came up earlier, so that the first box is the question asked by the step
        // below.
        boxes_.clear();
        typeInto(view, i, QString::fromLatin1(c.typed));
        EXPECT_TRUE(view->isDirty());
        // Stepping on saves first: the question is asked, Yes writes record 2, and the view then
        // moves to 3 with nothing left to save.
        view->NextRecord();
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_.front(), browseText(browsetext::SaveChanges));
        EXPECT_EQ(view->currentRecord(), 3);
        EXPECT_FALSE(view->isDirty());
        const auto after = lines(data);
        ASSERT_EQ(after.size(), before.size());
        std::string expected = before[2];
        expected.replace(c.offset, std::strlen(c.stored), c.stored);
        EXPECT_EQ(after[2], expected);
        for (std::size_t r = 0; r < after.size(); ++r) {
            if (r != 2) {
                EXPECT_EQ(after[r], before[r]) << "line " << r;
            }
        }
        // Stepping back shows the stored value in its display form, no longer the text as it was
        // typed.
        view->PreviousRecord();
        EXPECT_EQ(view->currentRecord(), 2);
        EXPECT_EQ(view->textOf(i), QString::fromLatin1(c.shown));
        // The tool goes before its file is replaced, and the next case then starts from the
        // untouched sample. Without overwrite_existing the copy would fail, as the file is already
        // there.
        tool.reset();
        fs::copy_file(fs::path(ZOLVA_EXAMPLES) / (std::string(c.master) + ".FTM"), data,
                      fs::copy_options::overwrite_existing);
    }
}

TEST_F(SingleViewTest, NoKeepsTheEditsAndABadValueKeepsTheRecord)
{
    const auto before = lines(scratch_ / "SALES.FTM");
    auto tool = open("SALES");
    ASSERT_NE(tool, nullptr);
    CSingleRecordView* view = tool->singleViews().front();
    const int units = field(view, "UNITS");
    typeInto(view, units, QStringLiteral("7"));
    answer_ = zolva::ui::IDNO;
    // No counts as success, so the caller may go on, but the edit stays in the view and still
    // counts as unsaved.
    EXPECT_TRUE(view->SaveRecord());
    EXPECT_TRUE(view->isDirty());
    EXPECT_EQ(view->textOf(units), QStringLiteral("7"));
    EXPECT_EQ(lines(scratch_ / "SALES.FTM"), before);

    // A text that is not a number: Next is refused with a message and nothing is written.
    answer_ = zolva::ui::IDYES;
    typeInto(view, units, QStringLiteral("abc"));
    boxes_.clear();
    view->NextRecord();
    EXPECT_EQ(view->currentRecord(), 0);
    // The single box is the refusal itself, so the value is checked before the question about
    // saving is asked.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_.front().contains(QStringLiteral("ABC"))) << "named as shown, upper-cased as typed";
    EXPECT_EQ(lines(scratch_ / "SALES.FTM"), before);

    // A region outside the accept list: refused unless a listed one is chosen.
    typeInto(view, units, QString::fromStdString(before[0].substr(40, 5)).trimmed());
    typeInto(view, field(view, "REGION"), QStringLiteral("MID"));
    // Returning 0 stands for no choice made: the view stays on the record and the file is not
    // written.
    setBrowseSelectAnswer([](const QStringList&, QString&) { return 0; });
    view->NextRecord();
    EXPECT_EQ(view->currentRecord(), 0);
    EXPECT_EQ(lines(scratch_ / "SALES.FTM"), before);
    QStringList offered;
    // Returning 1 takes the text in chosen, which replaces MID before the record is written. The
    // list is kept so that the offered values can be compared.
    setBrowseSelectAnswer([&](const QStringList& values, QString& chosen) {
        offered = values;
        chosen = QStringLiteral("WEST");
        return 1;
    });
    view->NextRecord();
    EXPECT_EQ(offered, (QStringList{"EAST", "WEST", "NORTH", "SOUTH"}));
    EXPECT_EQ(view->currentRecord(), 1);
    // WEST is filled up to the five columns of REGION, and the rest of the line is as before.
    EXPECT_EQ(lines(scratch_ / "SALES.FTM")[0], "WEST " + before[0].substr(5));

    // Find is not offered by this view.
    boxes_.clear();
    // The call returns false and one message tells the user so.
    EXPECT_FALSE(tool->FindInViews(QStringLiteral("REGION"), QStringLiteral("EAST"), true));
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(SingleViewTest, AGradeOutsideItsRangeShowsTheRangeAndKeepsTheRecord)
{
    const auto before = lines(scratch_ / "JOBS.FTM");
    auto tool = open("JOBS");
    ASSERT_NE(tool, nullptr) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
    CSingleRecordView* view = tool->singleViews().front();
    const int grade = field(view, "GRADE");
    ASSERT_GE(grade, 0);
    QStringList shown;
    // Stands in for the box that shows the allowed range, and gathers its texts so that they can
    // be counted.
    setBrowseRangeAnswer([&](const QString& text) { shown.append(text); });
    typeInto(view, grade, QStringLiteral("12"));
    view->NextRecord();
    EXPECT_EQ(shown, QStringList{QStringLiteral("1 to 9")});
    EXPECT_EQ(view->currentRecord(), 0);
    // The refused text stays in the edit, where the user can correct it.
    EXPECT_EQ(view->textOf(grade), QStringLiteral("12"));
    EXPECT_EQ(lines(scratch_ / "JOBS.FTM"), before);
    // The upper end belongs to the range: 9 is accepted, and the range is not shown a second time.
    typeInto(view, grade, QStringLiteral("9"));
    view->NextRecord();
    EXPECT_EQ(view->currentRecord(), 1);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(SingleViewTest, NextOnTheLastRecordShowsNothingAndPreviousShowsItAgain)
{
    const auto file = lines(scratch_ / "LEDGER.FTM");
    auto tool = open("LEDGER");
    ASSERT_NE(tool, nullptr);
    CSingleRecordView* view = tool->singleViews().front();
    // Records count from 0, so the last one is the number of lines less one.
    const auto last = static_cast<std::int32_t>(file.size()) - 1;
    ASSERT_TRUE(view->ShowRecord(last));
    EXPECT_EQ(view->textOf(0), QString::fromStdString(file.back().substr(0, 8)).trimmed());
    // One step past the end leaves the view with no record and its fields empty, and it still
    // counts as being at the last.
    view->NextRecord();
    EXPECT_FALSE(view->isLoaded());
    EXPECT_TRUE(view->IsAtLast());
    for (int i = 0; i < view->fieldCount(); ++i)
        EXPECT_TRUE(view->textOf(i).isEmpty()) << i;
    view->NextRecord();  // ignored while nothing is shown
    EXPECT_FALSE(view->isLoaded());
    // From the empty state Previous returns to the last record itself, not to the one before it.
    view->PreviousRecord();
    EXPECT_TRUE(view->isLoaded());
    EXPECT_EQ(view->currentRecord(), last);
    EXPECT_EQ(view->textOf(0), QString::fromStdString(file.back().substr(0, 8)).trimmed());
}

TEST_F(SingleViewTest, InsertShowsAnEmptyRecordAfterTheCurrentOneAndDeleteTakesItAway)
{
    const auto before = lines(scratch_ / "SALES.FTM");
    auto tool = open("SALES");
    ASSERT_NE(tool, nullptr);
    CSingleRecordView* view = tool->singleViews().front();
    view->NextRecord();
    // The new record goes in after record 1 and becomes the current one, number 2.
    view->InsertRecord();
    EXPECT_EQ(view->currentRecord(), 2);
    EXPECT_TRUE(view->isLoaded());
    EXPECT_TRUE(view->textOf(field(view, "CITY")).isEmpty());
    auto after = lines(scratch_ / "SALES.FTM");
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2].find_first_not_of(' '), std::string::npos) << after[2];
    EXPECT_EQ(after[3], before[2]);

    answer_ = zolva::ui::IDNO;
    // Deleting asks first, and with No the file keeps its extra line.
    view->DeleteRecords();
    EXPECT_EQ(lines(scratch_ / "SALES.FTM").size(), before.size() + 1);
    answer_ = zolva::ui::IDYES;
    boxes_.clear();
    view->DeleteRecords();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.front(), browseText(browsetext::DeleteRecord));
    EXPECT_EQ(lines(scratch_ / "SALES.FTM"), before);
    // The number stays at 2, which is now the record that moved up, so the view has to show its
    // values and not the deleted blanks.
    EXPECT_EQ(view->currentRecord(), 2);
    EXPECT_EQ(view->textOf(field(view, "UNITS")), QString::fromStdString(before[2].substr(40, 5)).trimmed());
}

TEST_F(SingleViewTest, ADepartmentShowsItsFirstEmployeeAndThatEmployeesFirstPay)
{
    const auto file = lines(scratch_ / "EMPLOYEE.FTM");
    auto tool = open("EMPLOYEE");
    ASSERT_NE(tool, nullptr) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
    CSingleRecordView* dept = tool->singleView(QStringLiteral("DEPT"));
    CSingleRecordView* emp = tool->singleView(QStringLiteral("EMPLOYEE"));
    CSingleRecordView* pay = tool->singleView(QStringLiteral("PAYREC"));
    // A view that was not found is null, and the test stops here before using it.
    ASSERT_TRUE(dept && emp && pay);
    // The records of a kind in file order, and the one after a record of the parent's kind.
    std::vector<std::size_t> depts;
    // The first letter of a line tells its kind: D for a department, E for an employee.
    for (std::size_t i = 0; i < file.size(); ++i)
        if (file[i][0] == 'D')
            depts.push_back(i);
    ASSERT_GE(depts.size(), 2u);
    // Finds the first line of a kind below a department. The search stops at the next D, so a
    // department without such a line gives an empty string and not its neighbour's record.
    const auto firstAfter = [&](std::size_t from, char kind) {
        for (std::size_t i = from + 1; i < file.size() && file[i][0] != 'D'; ++i)
            if (file[i][0] == kind)
                return file[i];
        return std::string();
    };
    // The first department is shown on opening; the second is reached with Next, which has to
    // refill both views below it.
    for (std::size_t d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        if (d == 1)
            dept->NextRecord();
        EXPECT_EQ(dept->textOf(field(dept, "DEPT_CODE")), QString::fromStdString(file[depts[d]].substr(1, 4)));
        const std::string employee = firstAfter(depts[d], 'E');
        EXPECT_EQ(emp->textOf(field(emp, "EMP_ID")), QString::fromStdString(employee.substr(1, 5)));
        const auto at = std::find(file.begin(), file.end(), employee) - file.begin();
        EXPECT_EQ(pay->textOf(field(pay, "GROSS")).remove(QLatin1Char(',')).toDouble(),
                  std::stod(file[static_cast<std::size_t>(at) + 1].substr(9, 9)));
    }
    // The second employee of the department has its own pay.
    emp->NextRecord();
    EXPECT_EQ(emp->currentRecord(), 1);
    EXPECT_TRUE(pay->isLoaded());
    zolva::test::saveShot(tool->grab(), QStringLiteral("browser_single_employee.png"));
}

}  // namespace
