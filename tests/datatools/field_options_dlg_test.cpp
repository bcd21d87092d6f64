// The Field Options dialog: the title on lines, the list of accepted values built with Enter,
// ranges and look-ups, Group that clears the other options, and None that removes a condition;
// driven by keys and clicks, opened from the grid's options cell.
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

#include "datatools/filetool/field_grid.h"
#include "datatools/filetool/field_options_dlg.h"

#include "platform/schema/master_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

using schema::CACCEPTS;
using schema::CMASTERFILE;

// Opens the Field Options dialog on a field of this master, works its controls from a timer while
// it is modal, and checks the field once it has closed. Place::run does this for a field given by
// index; the last test goes through the grid's options cell instead. NAME brings a title of two
// lines and no condition, REGION an accept list and a description, so a test picks its field by
// the state the dialog should start in.
const char* const kMaster =
    "FILENAME=CUST, SUFFIX=ZOL, $\nSEGNAME=CUST, SEGTYPE=S1, $\n"
    "FIELDNAME=NAME, USAGE=A20, ACTUAL=A20, TITLE='LAST,NAME', HELPMESSAGE='Who', $\n"
    "FIELDNAME=REGION, USAGE=A5, ACTUAL=A5, ACCEPT=EAST OR WEST, DESCRIPTION='Area', $\n";

struct Place {
    std::vector<std::string> lines;
    CMASTERFILE master;
    QWidget frame;
    CFieldGrid* grid;
    Place() : lines(CMASTERFILE::splitLines(kMaster)), master(lines, 0)
    {
        grid = new CFieldGrid(&frame, true, [this] { return master.rootSegment(); });
        frame.resize(900, 300);
        frame.show();
        grid->CreateEditors(0, 0, 880, 280);
    }
    schema::CMASTERFIELD& field(int i) { return *master.rootSegment()->GETFIELDATINDEX(i); }
    // The action is queued first and runs inside DoModal's event loop. It must close the dialog,
    // by OK or Escape, or run does not return. The references it captures hold because DoModal
    // ends before this function does.
    int run(int index, const std::function<void(CFieldOptionsDlg&)>& act)
    {
        CFieldOptionsDlg dialog(grid, &field(index));
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        return dialog.DoModal();
    }
};

void pressOk(CFieldOptionsDlg& dialog)
{
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
}

void clickRadio(QRadioButton* radio)
{
    // Qt takes a click on a radio button only on its mark and label. The widget's centre may lie
    // beyond both, so the click goes to the mark at the left.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

TEST(FieldOptionsDlg, TheTitleShowsOnLinesAndComesBackAsItsLines)
{
    Place place;
    ASSERT_EQ(place.master.GETERROR(), 0) << place.master.GETPARSEERRORMSG();
    place.run(0, [](CFieldOptionsDlg& d) {
        EXPECT_EQ(d.titleEdit()->toPlainText(), QStringLiteral("LAST\nNAME"));
        EXPECT_EQ(d.helpEdit()->text(), QStringLiteral("Who"));
        // NAME has no ACCEPT, so None is set and the range edits are off.
        EXPECT_TRUE(d.noneRadio()->isChecked());
        EXPECT_FALSE(d.fromEdit()->isEnabled());
        zolva::test::saveShot(d.grab(), QStringLiteral("field_options.png"));
        // The caret goes to the end first, so that Enter starts a third line; the three lines come
        // back joined by commas.
        d.titleEdit()->moveCursor(QTextCursor::End);
        QTest::keyClick(d.titleEdit(), Qt::Key_Return);
        QTest::keyClicks(d.titleEdit(), QStringLiteral("FIRST"));
        pressOk(d);
    });
    EXPECT_EQ(place.field(0).GETTITLE(), "LAST,NAME,FIRST");
    EXPECT_EQ(place.field(0).GETHELP(), "Who");
}

TEST(FieldOptionsDlg, ConditionsAreAListARangeALookUpOrNone)
{
    struct Case {
        const char* name;
        std::function<void(CFieldOptionsDlg&)> act;
        int format;  // -1: none
        std::string text;
    };
    const Case cases[] = {
        {"values added with Enter, blanks not",
         [](CFieldOptionsDlg& d) {
             // REGION opens with the list filled from ACCEPT=EAST OR WEST. Adding NORTH and
             // deleting row 0, EAST, leaves WEST OR NORTH.
             EXPECT_TRUE(d.listRadio()->isChecked());
             EXPECT_EQ(d.listCell()->values(), (QStringList{"EAST", "WEST"}));
             QTest::keyClicks(d.listCell()->edit(), QStringLiteral("NORTH"));
             QTest::keyClick(d.listCell()->edit(), Qt::Key_Return);
             QTest::keyClicks(d.listCell()->edit(), QStringLiteral("   "));
             QTest::keyClick(d.listCell()->edit(), Qt::Key_Return);
             EXPECT_TRUE(d.isVisible()) << "Enter adds and does not end the dialog";
             d.listCell()->list()->setCurrentRow(0);
             QTest::keyClick(d.listCell()->list(), Qt::Key_Delete);
             pressOk(d);
         },
         CACCEPTS::LIST, "WEST OR NORTH"},
        {"an empty range",
         [](CFieldOptionsDlg& d) {
             // The chosen radio button decides which inputs take keys: the range edits come on and
             // the list goes off.
             clickRadio(d.rangeRadio());
             EXPECT_TRUE(d.fromEdit()->isEnabled());
             EXPECT_FALSE(d.listCell()->isEnabled());
             pressOk(d);
         },
         CACCEPTS::RANGE, ""},
        {"a range",
         [](CFieldOptionsDlg& d) {
             clickRadio(d.rangeRadio());
             QTest::keyClicks(d.fromEdit(), QStringLiteral("A"));
             QTest::keyClicks(d.toEdit(), QStringLiteral("M"));
             pressOk(d);
         },
         CACCEPTS::RANGE, "A TO M"},
        {"a look-up",
         [](CFieldOptionsDlg& d) {
             clickRadio(d.findRadio());
             QTest::keyClicks(d.lookupFieldEdit(), QStringLiteral("REGION"));
             QTest::keyClicks(d.lookupFileEdit(), QStringLiteral("AREAS"));
             QTest::keyClicks(d.asFieldEdit(), QStringLiteral("CODE"));
             pressOk(d);
         },
         CACCEPTS::FIND, "FIND(REGION IN AREAS AS CODE)"},
        {"none removes the condition",
         [](CFieldOptionsDlg& d) {
             clickRadio(d.noneRadio());
             pressOk(d);
         },
         -1, ""},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since OK writes into the field and the next case needs
        // REGION's list again.
        Place place;
        place.run(1, c.act);
        const CACCEPTS* accepts = place.field(1).GETACCEPTS();
        if (c.format < 0) {
            EXPECT_EQ(accepts, nullptr) << c.name;
            continue;
        }
        // Two outcomes pass for the empty range, no condition at all or one of the range kind, so
        // the text is not compared.
        if (c.text.empty() && c.format == CACCEPTS::RANGE) {
            // A range of two empty ends writes no condition text.
            if (accepts != nullptr) {
                EXPECT_EQ(accepts->GETFORMAT(), CACCEPTS::RANGE) << c.name;
            }
            continue;
        }
        ASSERT_NE(accepts, nullptr) << c.name;
        EXPECT_EQ(accepts->GETFORMAT(), c.format) << c.name;
        EXPECT_EQ(accepts->text(), c.text) << c.name;
    }
}

TEST(FieldOptionsDlg, GroupClearsTheOtherOptionsAndCancelKeepsEverything)
{
    Place place;
    place.run(1, [](CFieldOptionsDlg& d) {
        QTest::mouseClick(d.groupCheck(), Qt::LeftButton, {}, QPoint(6, d.groupCheck()->height() / 2));
        EXPECT_FALSE(d.helpEdit()->isEnabled());
        EXPECT_FALSE(d.listRadio()->isChecked());
        EXPECT_TRUE(d.listCell()->values().isEmpty());
        // Set after Group, which clears the description and the condition; Missing may stand
        // beside it, as both flags are 1 at the end.
        d.missingCheck()->setChecked(true);
        pressOk(d);
    });
    EXPECT_EQ(place.field(1).GETGROUP(), 1);
    EXPECT_EQ(place.field(1).GETDESC(), "");
    EXPECT_EQ(place.field(1).GETACCEPTS(), nullptr);
    EXPECT_EQ(place.field(1).GETMISSING(), 1);
    // Clears what the first dialog has left in the flag, so that the 0 checked at the end speaks
    // for Escape alone.
    place.master.SETMODIFIED(0);
    place.run(0, [](CFieldOptionsDlg& d) {
        d.helpEdit()->clear();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(place.field(0).GETHELP(), "Who");
    EXPECT_EQ(place.master.GETMODIFIED(), 0);
}

TEST(FieldOptionsDlg, TheGridsOptionsCellOpensIt)
{
    Place place;
    bool opened = false;
    // Queued ahead of the double click, which returns only when the dialog has closed; the Escape
    // sent here closes it.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<CFieldOptionsDlg*>(QApplication::activeModalWidget());
        opened = d != nullptr;
        if (d != nullptr)
            QTest::keyClick(d, Qt::Key_Escape);
    });
    place.grid->GoTo(1, 6);
    QTest::mouseDClick(place.grid, Qt::LeftButton, {}, place.grid->CellRect(1, 6).center());
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace zolva::datatools
