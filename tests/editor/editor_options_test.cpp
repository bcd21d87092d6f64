// Tests of the WYD editor's file kinds, its "zvved" settings and the Tab size
// and File Characteristic dialogs.
#include "editor/editor_options.h"

#include "shell/shell_ids.h"
#include "tests/shell/shell_test_app.h"

#include "platform/win/profile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using zolva::editor::CEditorOptions;
using zolva::editor::CFileCharDlg;
using zolva::editor::CFileKindTable;
using zolva::editor::CTabSizeDlg;

namespace ved = zolva::shell::ved;

namespace {
// ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper and not the
// calling test.
void writeIni(const ShellTestPlace& place, const QByteArray& text)
{
    QFile file(place.iniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that cannot be opened gives an empty string, so a check for a stored value then fails
// instead of stopping the program.
QString iniText(const ShellTestPlace& place)
{
    QFile file(place.iniPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}
}  // namespace

TEST(FileKindTable, KindOfName)
{
    testApp();
    // The rules behind the cases: no extension, or a name that is nothing but a dot and a word,
    // counts as ZEX; case matters, so "a.zex" is Other; "A.ZEXX" still counts as ZEX; the last dot
    // decides, so "X.Y.MAS" is MAS; and a dot in a directory name has no say.
    struct Case {
        const char* name;
        int kind;
    } cases[] = {
        {"PROC", ved::KindZex},    {".profile", ved::KindZex}, {"A.MAS", ved::KindMas},
        {"A.DAT", ved::KindDat},   {"A.FTM", ved::KindFtm},    {"A.ZEX", ved::KindZex},
        {"a.zex", ved::KindOther}, {"A.ZEXX", ved::KindZex},   {"dir.v1/A.TXT", ved::KindOther},
        {"X.Y.MAS", ved::KindMas},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileKindTable::KindIdOfName(QString::fromLatin1(c.name)), c.kind) << c.name;
}

TEST(FileKindTable, BuiltInKindsAndSelection)
{
    testApp();
    CFileKindTable kinds;
    // The order is fixed as ZEX, MAS, DAT, FTM, OTHER. Tests here pick kinds by index, so a new
    // built-in kind put in the middle would shift them.
    ASSERT_EQ(kinds.Working().size(), 5u);
    EXPECT_EQ(kinds.Working()[0].extension, "ZEX");
    EXPECT_EQ(kinds.Working()[0].maxLineLength, 80);
    EXPECT_EQ(kinds.Working()[0].allUpper, 1);
    EXPECT_EQ(kinds.Working()[2].description, "ZOLVA or External Data Files.");
    EXPECT_EQ(kinds.Working()[4].maxLineLength, 2000);
    EXPECT_EQ(kinds.SelectKindOfName("x.DAT").extension, "DAT");
    // An extension without an entry of its own falls back to OTHER, so a selection still gives a
    // usable kind.
    EXPECT_EQ(kinds.SelectKindOfName("x.txt").extension, "OTHER");
}

// The sample application opens in WYD without the long-line warning: every line of every file in
// examples/ fits the line limit of its file kind.
TEST(FileKindTable, SampleFilesFitTheirKindsLineLimit)
{
    testApp();
    CFileKindTable kinds;
    const QDir examples(QStringLiteral(ZOLVA_EXAMPLES));
    for (const QString& name : examples.entryList(QDir::Files)) {
        const int limit = kinds.SelectKindOfName(name).maxLineLength;
        QFile file(examples.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        int number = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            ++number;
            // A CR belongs to the line end and not to the length, so it is taken out first. The
            // copy is needed because replace changes the array it is called on, and line is const.
            EXPECT_LE(QByteArray(line).replace("\r", "").size(), limit) << name.toStdString() << " line " << number;
        }
    }
}

TEST(EditorOptions, FreshFileGivesDefaultsAndFirstCloseWritesAllKinds)
{
    testApp();
    ShellTestPlace place;
    CFileKindTable kinds;
    {
        // The block ends the life of the options object, and that is when the settings are
        // written; the ini file is read after it.
        CEditorOptions options(&kinds, "T.ZEX");
        EXPECT_EQ(options.fontName, "Swiss Monospaced");
        EXPECT_EQ(options.tabSize, 8);
        EXPECT_EQ(options.showStatus, 1);
        EXPECT_EQ(options.fixedPitch, 1);
        // Built from two corner points, this QRect has a right edge of 500 and not a width of 500,
        // which matches the "Win Right" value read back below.
        EXPECT_EQ(options.windowRect, QRect(QPoint(25, 25), QPoint(500, 500)));
    }
    const zolva::win::Profile profile(iniText(place).toStdString());
    EXPECT_EQ(profile.value("zvved", "Extentions").value_or(""), "ZEX MAS DAT FTM OTHER");
    EXPECT_EQ(profile.value("zvved", "ZEX").value_or(""), "80,1");
    EXPECT_EQ(profile.value("zvved", "Win Right").value_or(""), "500");
}

TEST(EditorOptions, ReadsFontDefaultsAndLowerCaseExtensions)
{
    testApp();
    ShellTestPlace place;
    writeIni(place, "[FONT]\nNAME=Courier\nSIZE=12\n[zvved]\nExtentions=zex txt sql \nZEX=120,0\nTXT=300,1\n");
    CFileKindTable kinds;
    // Creating the options reads the ini file into the kinds table as well, so the table must be
    // checked after this line. The names in the list are lower case while their keys are upper
    // case.
    CEditorOptions options(&kinds, "T");
    EXPECT_EQ(options.fontName, "Courier");
    EXPECT_EQ(options.fontSize, 12);
    EXPECT_EQ(kinds.Working()[0].maxLineLength, 120);
    EXPECT_EQ(kinds.Working()[0].allUpper, 0);
    // TXT is new (the ZEX description); SQL has no key, so reading stops there.
    ASSERT_EQ(kinds.Working().size(), 6u);
    EXPECT_EQ(kinds.Working()[5].extension, "TXT");
    EXPECT_EQ(kinds.Working()[5].maxLineLength, 300);
    EXPECT_EQ(kinds.Working()[5].description, kinds.Working()[0].description);
}

TEST(TabSizeDialog, LegalSizesAndDefault)
{
    testApp();
    ShellTestPlace place;
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {{"1", false}, {"0", false}, {"101", false}, {"-5", false}, {"x", false}, {"2", true}, {"100", true}};
    for (const Case& c : cases) {
        // -1 marks a callback that was not called, as no accepted size can be negative.
        int set = -1;
        CTabSizeDlg dialog(nullptr, 4, [&](int size) { set = size; });
        dialog.open();
        dialog.edit()->clear();
        QTest::keyClicks(dialog.edit(), c.text);
        // Emptied just before OK, so the count that follows belongs to this click alone.
        place.boxes.clear();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // Both ends of the range are included: 2 and 100 pass, while 1 and 101 are refused, and a
        // refused value leaves the dialog open.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.text;
        EXPECT_EQ(place.boxes.size(), c.accepted ? 0u : 1u) << c.text;
        if (c.accepted)
            EXPECT_EQ(set, QString(c.text).toInt()) << c.text;
        else
            EXPECT_EQ(place.boxes.front().text, "Not a legal tab size") << c.text;
    }
    // Default sets 8 at once; Cancel does not undo it.
    int set = -1;
    CTabSizeDlg dialog(nullptr, 4, [&](int size) { set = size; });
    dialog.open();
    QTest::mouseClick(dialog.defaultButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.edit()->text(), "8");
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(set, 8);
}

TEST(FileCharDialog, LineLengthLimitsAndDefault)
{
    testApp();
    ShellTestPlace place;
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {{"79", false}, {"2001", false}, {"80", true}, {"2000", true}};
    for (const Case& c : cases) {
        // A new table for each case, so that a refused length can be compared with the built-in 80
        // and not with what the case before stored.
        CFileKindTable kinds;
        CFileCharDlg dialog(nullptr, &kinds);
        dialog.open();
        dialog.lengthEdit()->clear();
        QTest::keyClicks(dialog.lengthEdit(), c.text);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.text;
        EXPECT_EQ(kinds.Working()[0].maxLineLength, c.accepted ? QString(c.text).toInt() : 80) << c.text;
    }
    // Default then Cancel leaves the kind; Default then OK stores the built-in values.
    CFileKindTable kinds;
    // Moves the second kind away from its built-in 80 and 1, so that a return to those values can
    // be seen.
    kinds.Working()[1].maxLineLength = 500;
    kinds.Working()[1].allUpper = 0;
    {
        CFileCharDlg dialog(nullptr, &kinds);
        dialog.open();
        dialog.list()->setCurrentRow(1);
        EXPECT_EQ(dialog.lengthEdit()->text(), "500");
        QTest::mouseClick(dialog.defaultButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.lengthEdit()->text(), "80");
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        // Default changed just the dialog's fields. The table is written on OK, unlike the tab
        // size dialog, where Default takes effect at once.
        EXPECT_EQ(kinds.Working()[1].maxLineLength, 500);
    }
    CFileCharDlg dialog(nullptr, &kinds);
    dialog.open();
    dialog.list()->setCurrentRow(1);
    QTest::mouseClick(dialog.defaultButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(kinds.Working()[1].maxLineLength, 80);
    EXPECT_EQ(kinds.Working()[1].allUpper, 1);
}
