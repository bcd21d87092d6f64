// Tests of the browser's layout file and settings: written, read back by python3's configparser
// and by the layout itself, with the defaults for what is missing or malformed.
#include "datatools/browser/browse_layout.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using zolva::datatools::BrowseGridLine;
using zolva::datatools::BrowsePlacement;
using zolva::datatools::BrowserSettings;
using zolva::datatools::CBrowseFile;
using zolva::datatools::CBrowseLayout;

namespace {

// Checks that layouts and settings survive being written to disk and read again, and what comes
// back when a file is absent or malformed. The tests keep their files in scratch directories. What
// was saved is also read without the class that wrote it: configparser reads the layout and
// readBytes gives the raw settings text, because a writer and a reader that share one mistake
// would still agree with each other.
std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(BrowseLayout, ASavedLayoutReadsBackHereAndInConfigparser)
{
    zolva::test::ScratchDir scratch("zolva-browse-layout");
    const QString file = QString::fromStdString((scratch / "SALES.BRW").string());
    CBrowseLayout layout;
    layout.SetFiles(QStringLiteral("SALES"), file);
    // No file exists yet, so these are the defaults. The viewer is set to 0 below so that a
    // default read back could not pass for the saved value.
    EXPECT_EQ(layout.multiRecordViewer, 1);
    EXPECT_TRUE(layout.filters.isEmpty());
    layout.multiRecordViewer = 0;
    layout.readOnly = 1;
    layout.autoLoad = 2;
    layout.description = QStringLiteral("East only");
    layout.filters = {QStringLiteral("REGION EQ 'EAST'"), QStringLiteral("UNITS GT 10")};
    // The last member is saved as the tenth number of the grid's line, after the nine of the
    // placement.
    BrowseGridLine shown{QStringLiteral(" SALES"), {}, false, 3};
    shown.placement.read(QStringLiteral("1,0,0,-1,-1,10,20,410,220"));
    // The third member makes the saved line start with 0 instead of 1, while the rectangle's
    // numbers stay as they were.
    BrowseGridLine hidden{QStringLiteral(" OTHER"), shown.placement, true, 0};
    ASSERT_TRUE(layout.Save({shown, hidden}));

    // With optionxform=str configparser does not lower-case the keys, so the lookups also check
    // their case. A missing key raises an error and the script's exit status is then not 0.
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "v=c['VIEW']\n"
        "print(v['MasterFile'],v['MultiRecordViewer'],v['ReadOnly'],v['AutoLoad'],v['Description'],sep='|')\n"
        "print(c['FILTERS']['count'],c['FILTERS']['_Filter_0'],c['FILTERS']['_Filter_1'],sep='|')\n"
        "print(c['GRIDS']['SALES'])\n"  // configparser drops the blank before the segment name
        "print(c['GRIDS']['OTHER'])\n";
    // The unnamed stream closes at the end of this statement, so the script is on disk before
    // python3 starts.
    std::ofstream(scratch / "read.py") << script;
    const std::string command = "python3 '" + (scratch / "read.py").string() + "' '" + file.toStdString() + "' > '" +
                                (scratch / "out.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readBytes(scratch / "out.txt"),
              "SALES|0|1|2|East only\n2|REGION EQ 'EAST'|UNITS GT 10\n1,0,0,-1,-1,10,20,410,220,3\n"
              "0,0,0,-1,-1,10,20,410,220,0\n");

    // A second object, so that the values can come from the file alone and not from the first
    // one's memory.
    CBrowseLayout again;
    again.SetFiles(QStringLiteral("SALES"), file);
    EXPECT_EQ(again.multiRecordViewer, 0);
    EXPECT_EQ(again.readOnly, 1);
    EXPECT_EQ(again.autoLoad, 2);
    EXPECT_EQ(again.description, QStringLiteral("East only"));
    EXPECT_EQ(again.filters, layout.filters);
    EXPECT_EQ(CBrowseLayout::MasterOf(file), QStringLiteral("SALES"));
    BrowsePlacement placement;
    int value = -1;
    ASSERT_TRUE(again.ReadGridPlacement(QStringLiteral(" SALES"), placement, value));
    // The saved corners 10,20 and 410,220 give a width of 410 - 10 = 400 and a height of 220 - 20
    // = 200.
    EXPECT_EQ(placement.normal(), QRect(10, 20, 400, 200));
    EXPECT_EQ(value, 3);
    ASSERT_TRUE(again.ReadGridPlacement(QStringLiteral(" OTHER"), placement, value));
    EXPECT_EQ(placement.show, 0u);

    // A shorter filter list saved over a longer one reads back as the shorter.
    again.filters = {QStringLiteral("REGION EQ 'WEST'")};
    // The file still holds two filters here. If the old count of 2 survived the save, UNITS GT 10
    // could come back as well.
    ASSERT_TRUE(again.Save({}));
    CBrowseLayout third;
    third.SetFiles(QStringLiteral("SALES"), file);
    EXPECT_EQ(third.filters, QStringList{QStringLiteral("REGION EQ 'WEST'")});
}

TEST(BrowseLayout, MissingAndMalformedValuesReadAsTheDefaults)
{
    zolva::test::ScratchDir scratch("zolva-browse-layout");
    const auto path = scratch.write("BAD.BRW",
                                    "[VIEW]\nMultiRecordViewer=yes\nAutoLoad=7\nReadOnly=\n"
                                    "[FILTERS]\ncount=3\n_Filter_0=REGION EQ 'EAST'\n_Filter_1=\n"
                                    "_Filter_2=UNITS GT 5\n"
                                    "[GRIDS]\n SALES=1,2,3\n DEPT=1,0,0,0,0,0,0,0,0,4\n"
                                    " EMPLOYEE=1,0,0,-1,-1,5,5,105,55\n");
    CBrowseLayout layout;
    layout.SetFiles(QStringLiteral("SALES"), QString::fromStdString(path.string()));
    EXPECT_EQ(layout.multiRecordViewer, 0);  // a value that is not a number reads as 0
    // A number can be refused too: 7 reads as 0, though 2 was kept in the test above.
    EXPECT_EQ(layout.autoLoad, 0);
    EXPECT_EQ(layout.readOnly, 0);
    // The empty line is skipped: the later one moves up.
    EXPECT_EQ(layout.filters, (QStringList{QStringLiteral("REGION EQ 'EAST'"), QStringLiteral("UNITS GT 5")}));
    struct Case {
        const char* title;
        bool applies;
        int layoutValue;
    };
    // Three numbers are too few for a placement. DEPT has all ten, but its empty rectangle does
    // not apply, and its tenth number 4 is still handed out. EMPLOYEE has nine, so it applies and
    // the value is 0.
    for (const Case& c :
         {Case{" SALES", false, 0}, Case{" DEPT", false, 4}, Case{" EMPLOYEE", true, 0}, Case{" NONE", false, 0}}) {
        BrowsePlacement placement;
        // Starts at -1 so that a 0 shows the call set it, even where it returns false.
        int value = -1;
        EXPECT_EQ(layout.ReadGridPlacement(QString::fromLatin1(c.title), placement, value), c.applies) << c.title;
        EXPECT_EQ(value, c.layoutValue) << c.title;
    }
    // No file, or the "<none>" layout's empty name: every default.
    CBrowseLayout none;
    none.SetFiles(QStringLiteral("SALES"), QString());
    // An absent value gives 1, unlike the malformed one above, which gives 0.
    EXPECT_EQ(none.multiRecordViewer, 1);
    EXPECT_TRUE(none.IsOpen());
    EXPECT_FALSE(none.Save({}));
}

TEST(BrowserSettings, TheBrowserSectionRoundTripsAndANeverShownChooserPlacesNothing)
{
    zolva::test::ScratchDir scratch("zolva-browse-settings");
    CBrowseFile ini((scratch / "ZAVIZE.INI").string());
    BrowserSettings settings;
    settings.Read(ini);
    EXPECT_EQ(settings.textColour, QColor(0, 0, 255));
    EXPECT_EQ(settings.fontStyleName, QStringLiteral("Regular"));
    settings.editKeyFields = 1;
    settings.fontSize = 12;
    settings.textColour = QColor(0x12, 0xAB, 0x05);
    settings.Write(ini);
    const std::string text = readBytes(scratch / "ZAVIZE.INI");
    // Red, green and blue are written as two hexadecimal digits apiece, so 0x05 keeps its leading
    // zero.
    EXPECT_NE(text.find("fontcolor=12AB05"), std::string::npos) << text;
    EXPECT_NE(text.find("chooser=0,0,0,0,0,0,0,0,0"), std::string::npos) << text;
    BrowserSettings back;
    back.Read(ini);
    EXPECT_EQ(back.editKeyFields, 1);
    EXPECT_EQ(back.fontSize, 12);
    EXPECT_EQ(back.textColour, settings.textColour);
    // Nine zeros read as nine numbers but give no rectangle to apply.
    EXPECT_TRUE(back.chooser.valid);
    EXPECT_FALSE(back.chooser.applies());
}

}  // namespace
