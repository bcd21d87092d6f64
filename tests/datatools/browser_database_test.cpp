// The data browser's window on a ZOLVA database under the offscreen platform, driven by keys:
// SALESDB, held by zavize from SALES, shows every instance, and a value typed into the third
// record is saved into the database when the record is left, as sqlite3 reads it.
#include "datatools/browser/browse_tool.h"

#include "tests/platform/engine/zavize_run.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

#include "platform/ui/message_box.h"

#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::datatools;

namespace {

// What sqlite3's own program prints for a statement on a database.
std::string sqliteSays(const fs::path& db, const std::string& sql)
{
    // The statement goes through the shell inside double quotes, so a caller writes a quote as
    // backslash-quote, which is three backslashes and a quote in C++ source. Read-only keeps the
    // check from changing the database, and sending errors to the same pipe makes a failed
    // statement show up in the compared text.
    const std::string command = "sqlite3 -readonly '" + db.string() + "' \"" + sql + "\" 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    // Empty when the pipe could not be opened. Otherwise each row ends with a newline, which
    // callers have to add or cut off.
    return out;
}

// Sorted because std::set_difference, which compares the two dumps, needs both ranges in order.
std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

// Works on a scratch copy of SALES found through ZOLPATH. Each Yes/No question is answered Yes,
// which is what lets a changed record be saved when it is left.
class BrowseDatabaseTest : public ::testing::Test {
protected:
    BrowseDatabaseTest()
    {
        for (const char* name : {"SALES.MAS", "SALES.FTM"})
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, scratch_ / name);
        const char* old = std::getenv("ZOLPATH");
        hadPath_ = old != nullptr;
        if (old)
            saved_ = old;
        ::setenv("ZOLPATH", scratch_.str().c_str(), 1);
        previous_ = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            return (request.style & zolva::ui::MB_TYPEMASK) == zolva::ui::MB_YESNO ? zolva::ui::IDYES : zolva::ui::IDOK;
        });
        area_.resize(1000, 700);
        area_.show();
    }
    ~BrowseDatabaseTest() override
    {
        zolva::ui::setMessageBoxHandler(previous_);
        if (hadPath_)
            ::setenv("ZOLPATH", saved_.c_str(), 1);
        else
            ::unsetenv("ZOLPATH");
    }
    // Finds a column by its title as the view shows it, or gives -1. The match is exact, so a
    // title with a key mark in front is not found by the bare field name.
    static int column(CMultiRecordView* view, const char* name)
    {
        for (int c = 0; c < static_cast<int>(view->definition().columnCount); ++c)
            if (std::string(view->definition().columns[c].title) == name)
                return c;
        return -1;
    }

    zolva::test::ScratchDir scratch_{"zolva-browse-database"};
    QMdiArea area_;
    QStringList request_;
    std::vector<QString> boxes_;
    zolva::ui::MessageBoxHandler previous_;
    std::string saved_;
    bool hadPath_ = false;
};

TEST_F(BrowseDatabaseTest, KeysChangeTheThirdInstanceAndLeavingItSavesItInTheDatabase)
{
    if (!fs::exists(zolva::test::zavizeProgram()))
        GTEST_SKIP() << "zavize is not built";
    // Runs in the scratch folder, so the held SALESDB.ZOL lands where ZOLPATH points and the
    // browser can find it by name.
    const auto held = zolva::test::runZavize(scratch_.path(),
                                             "TABLE FILE SALES\nPRINT STORE_CODE CITY UNITS UNIT_PRICE SALE_DATE\n"
                                             "BY REGION\nON TABLE HOLD AS SALESDB FORMAT ZOLVA\nEND\n");
    ASSERT_EQ(held.status, 0) << held.output;
    const fs::path db = scratch_ / "SALESDB.ZOL";
    // Taken before the browser opens the database, as the state the final dump is compared with.
    const std::string before = sqliteSays(db, ".dump");
    // The number of the instance that the view shows as record 2: ordered by REGION and then by
    // instance, with two rows skipped. The text keeps its newline, which does no harm at the end
    // of the later WHERE clause but is cut off for the dump.
    const std::string third =
        sqliteSays(db,
                   "SELECT \\\"#instance\\\" FROM \\\"S\\\" ORDER BY \\\"REGION\\\", \\\"#instance\\\" LIMIT 1 "
                   "OFFSET 2");
    ASSERT_FALSE(third.empty());

    request_ = {QStringLiteral("SALESDB"), QString()};
    auto tool = std::make_unique<CBrowseTool>(&request_, nullptr, QString(), &area_);
    // On failure the last recorded box is printed, as it is likely to hold the reason.
    ASSERT_TRUE(tool->Open()) << (boxes_.empty() ? std::string() : boxes_.back().toStdString());
    tool->show();
    zolva::test::settle();
    ASSERT_EQ(tool->views().size(), 1u);
    CMultiRecordView* view = tool->views().front();
    // The newline is added because sqlite3 prints one after the count.
    EXPECT_EQ(std::to_string(view->GetRecordCount()) + "\n", sqliteSays(db, "SELECT count(*) FROM \\\"S\\\""));
    const int units = column(view, "UNITS");
    ASSERT_GE(units, 0);
    view->MoveTo(2, units);
    QWidget* grid = view->gridWindow();
    grid->setFocus();
    // The first 7 goes to the grid and begins the edit; the second goes to the editor, so the cell
    // holds 77.
    QTest::keyClicks(grid, QStringLiteral("7"));
    // Asked for after the first key, since that key is what opens the editor.
    QWidget* editor = view->GetPartWindow(units);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("7"));
    QTest::keyClick(editor, Qt::Key_Return);
    zolva::test::settle();
    // Return ends the cell's edit but does not write the record, so it is still marked as changed.
    // Moving down leaves the record, and that saves it.
    EXPECT_TRUE(view->isDirty());
    QTest::keyClick(view->gridWindow(), Qt::Key_Down);
    zolva::test::settle();
    EXPECT_FALSE(view->isDirty());
    zolva::test::saveShot(tool->grab(), QStringLiteral("browser_salesdb.png"));

    // Read by sqlite3 and not by the browser, so the value is known to be in the file and not just
    // on the screen.
    EXPECT_EQ(sqliteSays(db, "SELECT \\\"UNITS\\\" FROM \\\"S\\\" WHERE \\\"#instance\\\" = " + third), "77\n");
    EXPECT_EQ(sqliteSays(db, "PRAGMA integrity_check"), "ok\n");
    // Only that instance's line of the dump differs.
    const auto a = sortedLines(before), b = sortedLines(sqliteSays(db, ".dump"));
    std::vector<std::string> gone, added;
    // A changed row appears as one line that went and one that came. More lines on either side
    // would mean that the save touched other rows or the schema.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
    ASSERT_EQ(gone.size(), 1u);
    ASSERT_EQ(added.size(), 1u);
    // A match at position 0 means that the line starts with this text. With instance 12 it would
    // be "INSERT INTO S VALUES(12,", so the changed row is the one the keys were typed into.
    EXPECT_EQ(added[0].rfind("INSERT INTO S VALUES(" + third.substr(0, third.size() - 1) + ",", 0), 0u) << added[0];
    for (const auto& box : boxes_)
        EXPECT_EQ(box.indexOf(QStringLiteral("cannot")), -1) << box.toStdString();
}

}  // namespace
