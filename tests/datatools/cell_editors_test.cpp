// The field grid's cell editors driven by keys: a key that leaves the cell stores the typed value
// by the column's rules, Escape puts the stored value back, a refused value is told and beeped;
// the name cell drops the characters a field name may not hold, the text cells keep their limit,
// the format cell's button opens the Format dialog, and the toggle and options cells act on
// Enter and ignore other keys.
#include "tests/support/qt_app.h"

#include "datatools/filetool/cell_editors.h"
#include "datatools/filetool/field_grid.h"
#include "datatools/filetool/field_options_dlg.h"
#include "datatools/filetool/file_tool_beep.h"

#include "platform/schema/master_field.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "request/format_dlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

using schema::CMASTERFILE;
using zolva::test::settle;

// Drives the grid's cell editors with synthetic clicks and keys, then compares the editor's text,
// the field in the master and the cell that is current afterwards. Place parses this text and
// shows a grid over its root segment; editAt clicks a cell to bring up its editor, and field and
// attribute read the result back. The tests that run a table build a new Place for each case, so
// no case sees another's edits. The four fields fill rows 1 to 4, which makes row 5 the new-field
// row.
const char* const kMaster =
    "FILENAME=CUST, SUFFIX=ZOL, $\nSEGNAME=CUST, SEGTYPE=S1, $\n"
    "FIELDNAME=REGION, ALIAS=RGN, USAGE=A5, ACTUAL=A5, $\n"
    "FIELDNAME=UNITS, ALIAS=UNT, USAGE=I5, ACTUAL=I4, TITLE='Units', $\n"
    "FIELDNAME=PRICE, USAGE=P9.2, ACTUAL=P5, FIELDTYPE=I, $\n"
    "FIELDNAME=SOLD, USAGE=I8YYMD, ACTUAL=I4, MISSING=ON, $\n";

// Members are built top down and destroyed bottom up. lines comes first because master is parsed
// from it; frame owns the grid as its parent and goes before master, so the grid is gone while the
// segment it shows still exists. The grid's callback captures this, so a Place must stay where it
// was built.
struct Place {
    std::vector<std::string> lines;
    CMASTERFILE master;
    QWidget frame;
    CFieldGrid* grid;
    explicit Place(bool zol)
        : lines(CMASTERFILE::splitLines(kMaster)),
          master(lines, 0),
          grid(new CFieldGrid(&frame, zol, [this] { return master.rootSegment(); }))
    {
        EXPECT_EQ(master.GETERROR(), 0) << master.GETPARSEERRORMSG();
        frame.resize(900, 400);
        frame.show();
        grid->CreateEditors(0, 0, 880, 380);
        settle();
        // Comes last, so that a modified flag of 1 in a test can only stem from that test's own
        // input.
        master.SETMODIFIED(0);
    }
    // Rows count from 1 and the segment's fields from 0, so row 2 is index 1, UNITS.
    schema::CMASTERFIELD* field(int row) { return master.rootSegment()->GETFIELDATINDEX(row - 1); }
    // Reads the field and not the editor, so it shows what was stored. Column 3 becomes attribute
    // 2. The row must already have a field.
    QString attribute(int row, int column) { return grid->Get(*field(row), column - 1); }
    // Clicks the cell and answers the editor's line edit.
    QLineEdit* editAt(int row, int column)
    {
        // The click makes the cell current and brings its editor up; after that the editor is
        // asked for by column alone.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(row, column).center());
        return grid->cellEditor(column)->lineEdit();
    }
};

struct KeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

TEST(CellEditors, AKeyThatLeavesTheCellStoresTheTypedValue)
{
    struct Case {
        const char* name;
        bool zol;
        int row, column;
        const char* typed;
        KeyStroke key;
        const char* stored;
        int toRow, toColumn;  // the cell current afterwards
    };
    // The column set decides the rule for the same text: cust-name loses its minus in one set and
    // keeps it in the other.
    const Case cases[] = {
        {"alpha name by Tab, minus dropped", true, 1, 1, "cust-name", {Qt::Key_Tab, {}}, "CUSTNAME", 1, 2},
        {"name of the other set keeps the minus", false, 1, 1, "cust-name", {Qt::Key_Tab, {}}, "CUST-NAME", 1, 2},
        {"alias by Shift+Tab", true, 2, 2, "qty", {Qt::Key_Backtab, Qt::ShiftModifier}, "QTY", 2, 1},
        {"integer format by Down", true, 2, 3, "I9", {Qt::Key_Down, {}}, "I9", 3, 3},
        {"packed format by Up", true, 3, 3, "p11.2", {Qt::Key_Up, {}}, "P11.2", 2, 3},
        {"date format by Ctrl+Right", true, 4, 3, "yymd", {Qt::Key_Right, Qt::ControlModifier}, "YYMD", 4, 4},
        {"usage of the other set by Tab", false, 2, 3, "D12.2", {Qt::Key_Tab, {}}, "D12.2", 2, 4},
        {"actual of the other set by Ctrl+Left", false, 1, 4, "a8", {Qt::Key_Left, Qt::ControlModifier}, "A8", 1, 3},
        {"a value on the new-field row makes the field", true, 5, 1, "netpay", {Qt::Key_Up, {}}, "NETPAY", 4, 1},
    };
    for (const Case& c : cases) {
        Place place(c.zol);
        QLineEdit* edit = place.editAt(c.row, c.column);
        ASSERT_NE(edit, nullptr) << c.name;
        ASSERT_TRUE(edit->isVisible()) << c.name;
        EXPECT_TRUE(edit->hasFocus()) << c.name;
        // The editor opens with the stored text in it; selecting it makes the typed keys replace
        // that text instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        QTest::keyClick(edit, c.key.key, c.key.modifiers);
        // Fatal, because the next line dereferences the field. Row 5 has no field until the key
        // has stored netpay, so this can only be asked after the key.
        ASSERT_NE(place.field(c.row), nullptr) << c.name;
        EXPECT_EQ(place.attribute(c.row, c.column).toUpper(), QString::fromLatin1(c.stored)) << c.name;
        EXPECT_EQ(place.grid->currentRow(), c.toRow) << c.name;
        EXPECT_EQ(place.grid->currentColumn(), c.toColumn) << c.name;
        EXPECT_EQ(place.master.GETMODIFIED(), 1) << c.name;
    }
}

// Escape is checked twice: at once in the editor's text, and again after a Tab, which would store
// whatever the cell holds. Storing the value already there must leave the modified flag at 0.
TEST(CellEditors, EscapePutsTheStoredValueBackAndStoresNothing)
{
    struct Case {
        const char* name;
        bool zol;
        int row, column;
    };
    const Case cases[] = {
        {"name cell", true, 1, 1},       {"alias cell", true, 2, 2},  {"format cell", true, 3, 3},
        {"text name cell", false, 4, 1}, {"usage cell", false, 4, 3}, {"actual cell", false, 2, 4},
    };
    for (const Case& c : cases) {
        Place place(c.zol);
        const QString before = place.attribute(c.row, c.column);
        QLineEdit* edit = place.editAt(c.row, c.column);
        ASSERT_NE(edit, nullptr) << c.name;
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("X9"));
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(edit->text(), before) << c.name;
        EXPECT_TRUE(edit->isVisible()) << c.name;
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(place.attribute(c.row, c.column), before) << c.name;
        EXPECT_EQ(place.master.GETMODIFIED(), 0) << c.name;
    }
}

// Refusing does not roll back. The value goes into the field all the same, and the refusal
// consists of a status text and one beep. With region typed into row 2, rows 1 and 2 both read
// REGION afterwards.
TEST(CellEditors, ARefusedValueIsToldAndBeepedAndTheOtherFieldsStay)
{
    struct Case {
        const char* name;
        bool zol;
        int row, column;
        const char* typed;
        int otherRow;  // the field that already has the name, 0 for none
    };
    const Case cases[] = {
        {"a name another field has", true, 2, 1, "region", 1},
        {"an alias equal to another name", false, 1, 2, "price", 3},
        {"a format the engine does not know", true, 2, 3, "Q9", 0},
        {"an actual the engine does not know", false, 2, 4, "ZZ", 0},
    };
    for (const Case& c : cases) {
        Place place(c.zol);
        const int beeps = fileToolBeepCount();
        QLineEdit* edit = place.editAt(c.row, c.column);
        ASSERT_NE(edit, nullptr) << c.name;
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_FALSE(place.grid->lastStatus().isEmpty()) << c.name;
        EXPECT_EQ(fileToolBeepCount(), beeps + 1) << c.name;
        if (c.otherRow != 0) {
            EXPECT_EQ(place.field(c.otherRow)->GETNAME(), QString::fromLatin1(c.typed).toUpper().toStdString())
                << c.name;
        }
        // The value is kept in the cell, so the save that follows can name it.
        EXPECT_EQ(place.attribute(c.row, c.column), QString::fromLatin1(c.typed).toUpper()) << c.name;
    }
}

TEST(CellEditors, TextCellsKeepTheirLimitAndTheirOwnKeys)
{
    Place place(true);
    QLineEdit* name = place.editAt(1, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->geometry(), place.grid->CellRect(1, 1).adjusted(-1, -1, 1, -1));
    name->selectAll();
    // 66 characters fill the cell. The 67th is a Z, so it would show up whether it were appended
    // or had replaced an N.
    const QString longest(66, u'N');
    QTest::keyClicks(name, longest + QStringLiteral("Z"));
    EXPECT_EQ(name->text(), longest);
    // Left moves the caret, Ctrl+Left the cell; Delete removes a character; Enter does nothing.
    name->setCursorPosition(10);
    QTest::keyClick(name, Qt::Key_Left);
    EXPECT_EQ(name->cursorPosition(), 9);
    QTest::keyClick(name, Qt::Key_Delete);
    EXPECT_EQ(name->text().size(), 65);
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(place.grid->currentColumn(), 1);
    EXPECT_EQ(place.field(1)->GETNAME(), "REGION");
    QTest::keyClick(name, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(place.field(1)->GETNAME(), std::string(65, 'N'));
    EXPECT_EQ(place.grid->currentColumn(), 2);
    // The name cell drops every character a name may not hold.
    QLineEdit* again = place.editAt(2, 1);
    again->selectAll();
    QTest::keyClicks(again, QStringLiteral("a b|c'd\"e-f+g*h=i/j&k:l_m"));
    EXPECT_EQ(again->text(), QStringLiteral("abcdefghijkl_m"));
    // Insert on a field's row makes an empty field there.
    QTest::keyClick(again, Qt::Key_Escape);
    // The Escape before this puts UNITS back into the cell, so the typed letters cannot end up in
    // the field. Insert then moves UNITS from row 2 to row 3 and the count from 4 to 5.
    QTest::keyClick(again, Qt::Key_Insert);
    EXPECT_EQ(place.master.rootSegment()->GETNUMFIELDS(), 5);
    EXPECT_EQ(place.field(2)->GETNAME(), "");
    EXPECT_EQ(place.field(3)->GETNAME(), "UNITS");
}

TEST(CellEditors, TheFormatCellsButtonOpensTheFormatDialog)
{
    struct Case {
        const char* name;
        bool zol;
        int row, column;
        bool viaDoubleClick;
        bool ok;
        const char* length;  // typed into the dialog's length, or none
        const char* shown;   // the format the dialog opens on
        const char* stored;  // the attribute afterwards
    };
    const Case cases[] = {
        {"integer by the button, unchanged", true, 2, 3, false, true, nullptr, "I5", "I5"},
        {"packed by the button, cancelled", true, 3, 3, false, false, "12", "P9.2", "P9.2"},
        {"integer by a double click, a new length", false, 2, 3, true, true, "7", "I5", "I7"},
        {"alpha actual, a new length", false, 1, 4, false, true, "9", "A5", "A9"},
    };
    for (const Case& c : cases) {
        Place place(c.zol);
        QLineEdit* edit = place.editAt(c.row, c.column);
        ASSERT_NE(edit, nullptr) << c.name;
        QPushButton* button = place.grid->cellEditor(c.column)->button();
        ASSERT_NE(button, nullptr) << c.name;
        const QRect cell = place.grid->CellRect(c.row, c.column);
        // QRect's right() is the last pixel inside, hence the 1 added. With a cell ending at pixel
        // 179 and a button 16 wide, the button starts at 164 and the edit ends at 163, so the two
        // meet without overlap.
        EXPECT_EQ(button->geometry(),
                  QRect(cell.right() + 1 - kCellButtonWidth, cell.top(), kCellButtonWidth, cell.height()))
            << c.name;
        EXPECT_EQ(edit->geometry(), cell.adjusted(-1, -1, -kCellButtonWidth, -1)) << c.name;
        QString shownFormat;
        // Must be queued before the click. The dialog is modal, so the click returns only once it
        // has closed, and the timer fires inside the dialog's event loop. The locals captured by
        // reference outlive that loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<request::CFormatDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            shownFormat = dialog->GetFormat();
            if (c.length != nullptr) {
                // The dialog's controls are found by object name, which is their id written as a
                // number; 1 accepts and 2 cancels.
                auto* length = dialog->findChild<QLineEdit*>(QString::number(request::formatids::LengthEdit));
                if (length == nullptr)
                    return;
                length->selectAll();
                QTest::keyClicks(length, QString::fromLatin1(c.length));
            }
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.ok ? "1" : "2")), Qt::LeftButton);
        });
        if (c.viaDoubleClick)
            QTest::mouseDClick(edit, Qt::LeftButton);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(shownFormat, QString::fromLatin1(c.shown)) << c.name;
        EXPECT_EQ(place.attribute(c.row, c.column), QString::fromLatin1(c.stored)) << c.name;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.stored)) << c.name;
        // An unchanged format is not stored again.
        EXPECT_EQ(place.master.GETMODIFIED(), std::string(c.shown) != c.stored ? 1 : 0) << c.name;
    }
}

TEST(CellEditors, ToggleAndOptionsCellsActOnEnterAndIgnoreOtherKeys)
{
    Place place(true);
    CFieldGrid& grid = *place.grid;
    grid.GoTo(2, 4);
    QPushButton* key = grid.cellEditor(4)->button();
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isVisible());
    EXPECT_TRUE(key->hasFocus());
    EXPECT_FALSE(grid.editor()->isVisible());
    const QRect cell = grid.CellRect(2, 4);
    EXPECT_EQ(key->geometry(), QRect(cell.right() + 1 - kCellButtonWidth, cell.top(), kCellButtonWidth, cell.height()));
    // The flag is 0 or 1, so 1 minus this value is the toggled one, wherever the field starts.
    const int keyedBefore = place.field(2)->GETKEYED();
    // The space bar and letters do nothing; Enter toggles; a click toggles back.
    QTest::keyClick(key, Qt::Key_Space);
    QTest::keyClick(key, Qt::Key_A);
    EXPECT_EQ(place.field(2)->GETKEYED(), keyedBefore);
    QTest::keyClick(key, Qt::Key_Return);
    EXPECT_EQ(place.field(2)->GETKEYED(), 1 - keyedBefore);
    QTest::mouseClick(key, Qt::LeftButton);
    EXPECT_EQ(place.field(2)->GETKEYED(), keyedBefore);
    // Escape stays; Tab goes to the Index cell, Left back; Down a row.
    QTest::keyClick(key, Qt::Key_Escape);
    EXPECT_EQ(grid.currentColumn(), 4);
    QTest::keyClick(key, Qt::Key_Tab);
    EXPECT_EQ(grid.currentColumn(), 5);
    QPushButton* index = grid.cellEditor(5)->button();
    EXPECT_TRUE(index->hasFocus());
    EXPECT_FALSE(key->isVisible());
    // UNITS has no FIELDTYPE=I, so its index flag starts at 0 and one Enter must bring it to 1.
    QTest::keyClick(index, Qt::Key_Return);
    EXPECT_EQ(place.field(2)->GETINDEXED(), 1);
    // Left alone changes the cell here, as a button has no caret to move; the text cells need
    // Ctrl+Left for it.
    QTest::keyClick(index, Qt::Key_Left);
    EXPECT_EQ(grid.currentColumn(), 4);
    QTest::keyClick(grid.cellEditor(4)->button(), Qt::Key_Down);
    EXPECT_EQ(grid.currentRow(), 3);

    // Enter on the options cell opens Field Options for its field.
    grid.GoTo(2, 6);
    QPushButton* options = grid.cellEditor(6)->button();
    ASSERT_NE(options, nullptr);
    QString title;
    // Queued first, as the Enter below does not return until the dialog has closed. The title is
    // copied out before button 2 closes it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CFieldOptionsDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        title = dialog->titleEdit()->toPlainText();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    });
    QTest::keyClick(options, Qt::Key_Return);
    EXPECT_EQ(title, QStringLiteral("Units"));
}

}  // namespace
}  // namespace zolva::datatools
