// The file tool's list of computed fields: numbered lines, Delete keeping a line selected, the
// define dialog's result replacing the segment's defines, a cancelled dialog changing nothing.
#include "tests/support/qt_app.h"

#include "datatools/filetool/file_tool_defines_dlg.h"

#include "platform/schema/master_define.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "request/define_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

using schema::CMASTERFILE;

// Exercises the list dialog on a small master held in memory. Place parses the text and shows the
// dialog on segment PAY, which has two defines; segment NONE has none and takes the first new one.
// The tests press buttons by control number and compare the list's lines with the segment behind
// them. The define dialog runs modally, so a timer queued before the click answers it.
const char* const kMaster =
    "FILENAME=PAY, SUFFIX=FIX, $\nSEGNAME=PAY, SEGTYPE=S0, $\n"
    "FIELDNAME=GROSS, USAGE=D12.2, ACTUAL=A12, $\nFIELDNAME=TAX, USAGE=D12.2, ACTUAL=A12, $\n"
    "DEFINE NET/D12.2 = GROSS - TAX; $\nDEFINE HALF/D12.2 = GROSS / 2; $\n"
    "SEGNAME=NONE, SEGTYPE=S0, PARENT=PAY, $\nFIELDNAME=CODE, USAGE=A4, ACTUAL=A4, $\n";

// The order of the members matters: master is parsed from lines, and the dialog is built from
// owner and master, so each has to be declared after what it uses.
struct Place {
    std::vector<std::string> lines = CMASTERFILE::splitLines(kMaster);
    CMASTERFILE master{lines, 0};
    QWidget owner;
    CFileToolDefinesDlg* dialog;
    Place() : dialog(new CFileToolDefinesDlg(&owner, master.FINDSEGMENT("PAY")))
    {
        owner.show();
        dialog->show();
        zolva::test::settle();
    }
    QStringList lineTexts() const
    {
        QStringList out;
        for (int i = 0; i < dialog->list()->count(); ++i)
            out << dialog->list()->item(i)->text();
        return out;
    }
};

TEST(FileToolDefinesDlg, LinesAreNumberedAndDeleteKeepsALineSelected)
{
    // The number is padded to three characters, so 1 gives two leading blanks and 12 gives one,
    // and the full stops line up.
    EXPECT_EQ(CFileToolDefinesDlg::LineText(1, QStringLiteral("NETPAY"), QStringLiteral("D12.2"),
                                            QStringLiteral("GROSS - TAX")),
              QStringLiteral("  1. NETPAY / D12.2 = GROSS - TAX"));
    // A define without a format keeps both separators.
    EXPECT_EQ(CFileToolDefinesDlg::LineText(12, QStringLiteral("X"), QString(), QStringLiteral("1")),
              QStringLiteral(" 12. X /  = 1"));
    Place place;
    ASSERT_EQ(place.master.GETERROR(), 0) << place.master.GETPARSEERRORMSG();
    EXPECT_EQ(place.lineTexts(), (QStringList{QStringLiteral("  1. NET / D12.2 = GROSS - TAX"),
                                              QStringLiteral("  2. HALF / D12.2 = GROSS / 2")}));
    EXPECT_EQ(place.dialog->list()->currentRow(), 0);
    // In these tests 102 opens the define dialog for a new define and 103 for the existing ones,
    // 104 deletes the selected line and 105 closes the window.
    EXPECT_TRUE(place.dialog->button(104)->isEnabled());
    // Deleting the last of two lines leaves no row 1, so the selection has to fall back to row 0.
    // That lets the next click delete again without a new selection.
    place.dialog->list()->setCurrentRow(1);
    QTest::mouseClick(place.dialog->button(104), Qt::LeftButton);
    EXPECT_EQ(place.lineTexts(), QStringList{QStringLiteral("  1. NET / D12.2 = GROSS - TAX")});
    EXPECT_EQ(place.dialog->list()->currentRow(), 0);
    QTest::mouseClick(place.dialog->button(104), Qt::LeftButton);
    EXPECT_TRUE(place.lineTexts().isEmpty());
    // The segment itself has lost its defines, not just the list. With no line left, 103 and 104
    // have nothing to work on and are disabled.
    EXPECT_EQ(place.master.FINDSEGMENT("PAY")->GETNUMDEFINES(), 0);
    EXPECT_FALSE(place.dialog->button(103)->isEnabled());
    EXPECT_FALSE(place.dialog->button(104)->isEnabled());
    // Close hides the window; it stays for the tool.
    QTest::mouseClick(place.dialog->button(105), Qt::LeftButton);
    EXPECT_FALSE(place.dialog->isVisible());
}

TEST(FileToolDefinesDlg, TheDefineDialogsListReplacesTheDefinesUnlessCancelled)
{
    Place place;
    // Cancel: the segment's defines stay as they were.
    const std::vector<std::string> before = place.master.writeLines();
    // Queued ahead of the click, which does not return until the define dialog has closed.
    QTimer::singleShot(0, [] {
        if (auto* define = qobject_cast<request::CDefineDlg*>(QApplication::activeModalWidget()))
            QTest::keyClick(define, Qt::Key_Escape);
    });
    QTest::mouseClick(place.dialog->button(103), Qt::LeftButton);
    EXPECT_EQ(place.master.writeLines(), before);

    // A new define on a segment without any.
    place.dialog->SetSegment(place.master.FINDSEGMENT("NONE"));
    EXPECT_TRUE(place.lineTexts().isEmpty());
    // Set at the very end of the shot, so the check after the click fails if the dialog never came
    // and nothing was typed.
    bool typed = false;
    QTimer::singleShot(0, [&] {
        auto* define = qobject_cast<request::CDefineDlg*>(QApplication::activeModalWidget());
        if (define == nullptr)
            return;
        EXPECT_EQ(define->windowTitle(), QStringLiteral("Master File Define in Segment NONE"));
        QLineEdit* name = define->fieldCombo()->lineEdit();
        name->setFocus();
        // Typed in lower case on purpose: the segment and the list must show NETPAY.
        QTest::keyClicks(name, QStringLiteral("netpay"));
        define->expressionEdit()->setFocus();
        QTest::keyClicks(define->expressionEdit(), QStringLiteral("CODE"));
        QWidget* ok = define->control(request::defineids::Ok);
        QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(4, ok->height() / 2));
        typed = true;
    });
    QTest::mouseClick(place.dialog->button(102), Qt::LeftButton);
    ASSERT_TRUE(typed);
    const schema::CMASTERSEGMENT* none = place.master.FINDSEGMENT("NONE");
    ASSERT_EQ(none->GETNUMDEFINES(), 1);
    EXPECT_EQ(none->defines().front()->GETFIELDNAME(), "NETPAY");
    EXPECT_EQ(none->defines().front()->GETEXPRESSION(), "CODE");
    ASSERT_EQ(place.dialog->list()->count(), 1);
    EXPECT_TRUE(place.dialog->list()->item(0)->text().startsWith(QStringLiteral("  1. NETPAY / ")));
    // The master with its new define reads back.
    std::vector<std::string> written = place.master.writeLines();
    // Parsing the written lines again proves that the new define is stored in a form the reader
    // accepts.
    CMASTERFILE again(written, 0);
    ASSERT_EQ(again.GETERROR(), 0) << again.GETPARSEERRORMSG();
    EXPECT_EQ(again.FINDSEGMENT("NONE")->GETNUMDEFINES(), 1);
}

}  // namespace
}  // namespace zolva::datatools
