// The field grid: the attribute table of both column sets, the commit rules (names in capitals,
// duplicates, formats checked by the engine's format-size routine), the new-field row that makes
// a field only for a value, and the cell editor driven by clicks and keys.
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

#include "datatools/filetool/field_grid.h"

#include "platform/schema/master_file.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

using schema::CMASTERFILE;
using zolva::test::settle;

// Calls the grid's methods directly or sends it clicks and keys, then reads the fields of the
// parsed master to see what changed. Place puts a grid over the root segment of this text; grid
// rows count from 1 and fields from 0. The three fields take rows 1 to 3, row 4 is the new-field
// row, and S1 makes REGION, the first field, the key. The last two tests pass fields through the
// clipboard, so each of their steps depends on what the steps before left there.
const char* const kZol =
    "FILENAME=CUST, SUFFIX=ZOL, $\nSEGNAME=CUST, SEGTYPE=S1, $\n"
    "FIELDNAME=REGION, ALIAS=RGN, USAGE=A5, ACTUAL=A5, $\n"
    "FIELDNAME=UNITS, ALIAS=UNT, USAGE=I5, ACTUAL=I4, TITLE='Units', $\n"
    "FIELDNAME=PRICE, USAGE=P9.2, ACTUAL=P5, FIELDTYPE=I, $\n";

// master is parsed from lines, so lines stands before it. The frame owns the grid as its parent
// and is destroyed before master, whose root segment the grid asks for through the callback.
struct Place {
    std::vector<std::string> lines;
    CMASTERFILE master;
    QWidget frame;
    CFieldGrid* grid;
    explicit Place(bool zol, const char* text = kZol)
        : lines(CMASTERFILE::splitLines(text)),
          master(lines, 0),
          grid(new CFieldGrid(&frame, zol, [this] { return master.rootSegment(); }))
    {
        frame.resize(900, 400);
        frame.show();
        grid->CreateEditors(0, 0, 880, 380);
        settle();
    }
    schema::CMASTERFIELD* field(int index) { return master.rootSegment()->GETFIELDATINDEX(index); }
};

TEST(FieldGrid, BothColumnSetsReadAndWriteTheirAttributes)
{
    for (const bool zol : {true, false}) {
        Place place(zol);
        ASSERT_EQ(place.master.GETERROR(), 0) << place.master.GETPARSEERRORMSG();
        EXPECT_EQ(CFieldGrid::Columns(zol).size(), zol ? 6U : 5U);
        CFieldGrid& grid = *place.grid;
        auto& units = *place.field(1);
        EXPECT_EQ(grid.Get(units, fieldattr::Name), QStringLiteral("UNITS"));
        EXPECT_EQ(grid.Get(units, fieldattr::Alias), QStringLiteral("UNT"));
        EXPECT_EQ(grid.Get(units, fieldattr::Format), QStringLiteral("I5"));
        // One attribute index serves both sets: it is the key flag in the zol set and the actual
        // format in the other.
        EXPECT_EQ(grid.Get(units, fieldattr::KeyedOrActual), zol ? QStringLiteral("0") : QStringLiteral("I4"));
        EXPECT_EQ(grid.Get(*place.field(0), fieldattr::KeyedOrActual),
                  zol ? QStringLiteral("1") : QStringLiteral("A5"));
        // PRICE has FIELDTYPE=I, which reads as 1 in the zol set; the other set answers an empty
        // text for it.
        EXPECT_EQ(grid.Get(*place.field(2), fieldattr::Indexed), zol ? QStringLiteral("1") : QString());
        EXPECT_EQ(grid.Get(units, fieldattr::Title), QStringLiteral("Units"));
        // UNITS is the second field, so flagging it as a key turns S1 into S2. In the other set
        // the same call rewrites the actual format from I4 to I2.
        grid.Set(units, fieldattr::KeyedOrActual, zol ? QStringLiteral("1") : QStringLiteral("I2"));
        grid.Set(units, fieldattr::Group, QStringLiteral("1"));
        grid.Set(units, fieldattr::Missing, QStringLiteral("1"));
        if (zol) {
            EXPECT_EQ(place.master.rootSegment()->GETSEGTYPE(), "S2") << "the key flag sets the segment's keys";
            EXPECT_EQ(units.GETMISSING(), 1);
        } else {
            EXPECT_EQ(units.GETACTUAL(), "I2");
            EXPECT_EQ(units.GETMISSING(), 0) << "the other set has no missing flag";
            EXPECT_EQ(grid.Get(units, fieldattr::Missing), QStringLiteral("0"));
        }
        EXPECT_EQ(units.GETGROUP(), 1);
        zolva::test::saveShot(grid.grab(), QStringLiteral("field_grid_%1.png").arg(zol ? "zol" : "other"));
    }
}

// Commit answers 1 for accepted and 0 for refused, but a refused value is stored all the same:
// region in row 2 gives 0, a status text and a field named REGION. An empty name is the reverse, 1
// with nothing stored.
TEST(FieldGrid, CommitsStoreByTheColumnsRules)
{
    struct Case {
        const char* name;
        // row and column count from 1 as the grid does, field from 0 as the segment does, so row 2
        // goes with field 1.
        int row, column;
        const char* text;
        int result;
        int field;
        int attribute;
        const char* stored;
        bool told;
    };
    const Case cases[] = {
        {"a name in capitals", 1, 1, "cust_name", 1, 0, fieldattr::Name, "CUST_NAME", false},
        {"a duplicate name is kept and told", 2, 1, "region", 0, 1, fieldattr::Name, "REGION", true},
        {"an empty name stores nothing", 1, 1, "", 1, 0, fieldattr::Name, "REGION", false},
        {"an alias equal to another name", 1, 2, "units", 0, 0, fieldattr::Alias, "UNITS", true},
        {"an empty alias is stored", 1, 2, "", 1, 0, fieldattr::Alias, "", false},
        {"a format in small letters", 1, 3, "a8", 1, 0, fieldattr::Format, "A8", false},
        {"a packed format", 2, 3, "P11.2C", 1, 1, fieldattr::Format, "P11.2C", false},
        {"no format", 3, 3, "Q9", 0, 2, fieldattr::Format, "Q9", true},
        {"a date format", 2, 3, "i8yymd", 1, 1, fieldattr::Format, "I8YYMD", false},
    };
    for (const Case& c : cases) {
        Place place(true);
        CFieldGrid& grid = *place.grid;
        EXPECT_EQ(grid.Commit(c.row, c.column, QString::fromLatin1(c.text)), c.result) << c.name;
        EXPECT_EQ(grid.Get(*place.field(c.field), c.attribute).toUpper(), QString::fromLatin1(c.stored)) << c.name;
        EXPECT_EQ(!grid.lastStatus().isEmpty(), c.told) << c.name;
    }
    EXPECT_TRUE(CFieldGrid::ValidFormat(QStringLiteral("D12.2")));
    EXPECT_FALSE(CFieldGrid::ValidFormat(QStringLiteral("A0")));
}

TEST(FieldGrid, TheNewFieldRowMakesAFieldOnlyForAValue)
{
    Place place(true);
    CFieldGrid& grid = *place.grid;
    // Commit answers 1 here and for row 5 without making anything, so it is the field count, not
    // the answer, that shows whether a field came about.
    EXPECT_EQ(grid.Commit(4, 1, QString()), 1);
    EXPECT_EQ(place.master.rootSegment()->GETNUMFIELDS(), 3);
    EXPECT_EQ(grid.Commit(5, 1, QStringLiteral("FAR")), 1) << "beyond the new-field row";
    EXPECT_EQ(place.master.rootSegment()->GETNUMFIELDS(), 3);
    EXPECT_EQ(grid.Commit(4, 1, QStringLiteral("netpay")), 1);
    ASSERT_EQ(place.master.rootSegment()->GETNUMFIELDS(), 4);
    EXPECT_EQ(place.field(3)->GETNAME(), "NETPAY");
    EXPECT_EQ(place.master.GETMODIFIED(), 1);
}

TEST(FieldGrid, TheEditorFollowsClicksAndKeysUpToTheNewFieldRow)
{
    Place place(true);
    CFieldGrid& grid = *place.grid;
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(2, 1).center());
    ASSERT_TRUE(grid.editor()->isVisible());
    EXPECT_EQ(grid.editor()->text(), QStringLiteral("UNITS"));
    // The edit covers the cell's frame lines left, above and right.
    EXPECT_EQ(grid.editor()->geometry(), grid.CellRect(2, 1).adjusted(-1, -1, 1, -1));
    grid.editor()->selectAll();
    QTest::keyClicks(grid.editor(), QStringLiteral("qty"));
    QTest::keyClick(grid.editor(), Qt::Key_Tab);
    EXPECT_EQ(place.field(1)->GETNAME(), "QTY");
    EXPECT_EQ(grid.currentColumn(), 2);
    EXPECT_EQ(grid.editor()->text(), QStringLiteral("UNT"));
    // Down reaches the new-field row and no further; a value there makes the field.
    QTest::keyClick(grid.editor(), Qt::Key_Down);
    QTest::keyClick(grid.editor(), Qt::Key_Down);
    EXPECT_EQ(grid.currentRow(), 4);
    // This Down has nowhere to go: three fields and the new-field row make four rows.
    QTest::keyClick(grid.editor(), Qt::Key_Down);
    EXPECT_EQ(grid.currentRow(), 4);
    QTest::keyClick(grid.editor(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(grid.currentColumn(), 1);
    QTest::keyClicks(grid.editor(), QStringLiteral("new_one"));
    // No key leaves the cell this time, so EndEditing has to store the text and make the field.
    grid.EndEditing();
    ASSERT_EQ(place.master.rootSegment()->GETNUMFIELDS(), 4);
    EXPECT_EQ(place.field(3)->GETNAME(), "NEW_ONE");
    // A toggle cell flips its flag when activated.
    grid.GoTo(3, 4);
    EXPECT_FALSE(grid.editor()->isVisible());
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, grid.CellRect(3, 4).center());
    // Two flips would end at 0, so this also shows that a double click counts once. PRICE is the
    // third field, and flagging it gives S3 although the second field was never toggled.
    EXPECT_EQ(place.field(2)->GETKEYED(), 1);
    EXPECT_EQ(place.master.rootSegment()->GETSEGTYPE(), "S3");
}

// Gives the names in segment order, so one comparison covers order, count and content.
std::vector<std::string> names(CMASTERFILE& master)
{
    std::vector<std::string> out;
    for (auto* f : master.rootSegment()->fields())
        out.push_back(f->GETNAME());
    return out;
}

TEST(FieldGrid, CopyPutsAFieldOnTheClipboardAsPlainLinesAndPasteReadsItFirst)
{
    Place place(true);
    CFieldGrid& grid = *place.grid;
    EXPECT_FALSE(grid.Copy()) << "no selected row";
    grid.SelectRow(2);
    // The copied text puts a file line and a segment line before the field, which lets Paste read
    // it as a master of its own.
    ASSERT_TRUE(grid.Copy());
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, QStringLiteral("FILENAME=DUMMY\nSEGNAME=ORIGIN,SEGTYPE=S1\n"
                                     "FIELDNAME=UNITS, ALIAS=UNT, USAGE=I5, ACTUAL=I4, TITLE='Units', $\n"));
    EXPECT_FALSE(copied.contains(u'\r'));
    // Pasted with no selection and the current cell on row 1: before REGION.
    grid.SelectRow(2);
    grid.GoTo(1, 1);
    ASSERT_TRUE(grid.Paste());
    EXPECT_EQ(names(place.master), (std::vector<std::string>{"UNITS", "REGION", "UNITS", "PRICE"}));
    // A text that is no master changes nothing, and the selected field stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("FIELDNAME=X, USAGE=Q9, $"));
    // Row 4 is PRICE by now, as the first paste put UNITS in front. It stays selected through the
    // refused paste, and the next one replaces it with two fields: four names less PRICE, plus A1
    // and CUST_NAME, make five.
    grid.SelectRow(4);
    EXPECT_FALSE(grid.Paste());
    EXPECT_EQ(names(place.master).size(), 4U);
    EXPECT_EQ(grid.selectedRow(), 4);
    // Two fields pasted over the selected one keep their order; CR LF lines read as well.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("FILENAME=DUMMY\r\nSEGNAME=ORIGIN,SEGTYPE=S1\r\n\r\n"
                       "FIELDNAME=A1, USAGE=A8, ACTUAL=A8, $\r\n"
                       "FIELDNAME=CUST_NAME, USAGE=A20, ACTUAL=A20, $\r\n"));
    ASSERT_TRUE(grid.Paste());
    EXPECT_EQ(names(place.master), (std::vector<std::string>{"UNITS", "REGION", "UNITS", "A1", "CUST_NAME"}));
}

TEST(FieldGrid, CutDeleteAndInsertWorkOnTheSelectedRow)
{
    Place place(true);
    CFieldGrid& grid = *place.grid;
    // PRICE is the last of three rows, so after the cut row 3 has no field and the selection goes
    // to row 2.
    grid.SelectRow(3);
    ASSERT_TRUE(grid.Cut());
    EXPECT_EQ(names(place.master), (std::vector<std::string>{"REGION", "UNITS"}));
    EXPECT_EQ(grid.selectedRow(), 2) << "the selection moves up past the end";
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("FIELDNAME=PRICE")));
    // Insert before a row, and after the last field on its row; the new-field row takes none.
    grid.SelectRow(1);
    ASSERT_TRUE(grid.Insert());
    EXPECT_EQ(names(place.master), (std::vector<std::string>{"", "REGION", "UNITS"}));
    EXPECT_EQ(grid.selectedRow(), 0);
    // Row 3 is UNITS, the last of now three fields, and the empty field lands behind it, not
    // before it. That makes four fields, so row 5 is the new-field row.
    grid.GoTo(3, 1);
    ASSERT_TRUE(grid.Insert());
    EXPECT_EQ(names(place.master), (std::vector<std::string>{"", "REGION", "UNITS", ""}));
    grid.GoTo(5, 1);
    EXPECT_FALSE(grid.Insert());
    // The keys: Delete on the selected row, Shift+Insert pastes, Ctrl+Insert copies.
    grid.SelectRow(1);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(names(place.master), (std::vector<std::string>{"REGION", "UNITS", ""}));
    grid.SelectRow(2);
    QTest::keyClick(&grid, Qt::Key_Insert, Qt::ControlModifier);
    // The clipboard held PRICE from the cut, so finding UNITS proves that the key copied.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("UNITS")));
    // Pasting over a selected row replaces it: REGION goes, and UNITS stands twice.
    grid.SelectRow(1);
    QTest::keyClick(&grid, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(names(place.master), (std::vector<std::string>{"UNITS", "UNITS", ""}));
}

}  // namespace
}  // namespace zolva::datatools
