// The style sheet's file and numbers: where SaveStyleSheet writes (temp.sty, the name, the engine's
// first search directory for zolshell with the directory as fallback), CR LF line ends, no file
// when it cannot write; the writer's number formats; the engine printer's names.
#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engineif/czolva.h"
#include "platform/win/profile.h"
#include "request/style_sheet.h"
#include "request_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace zolva::request;

// Binary mode keeps CR LF visible to the comparison. A file that cannot be opened gives an empty
// string, which then fails against the expected text.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ZOLPATH set to the value for the object's life.
class SearchPath {
public:
    explicit SearchPath(const std::string& value)
    {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned. had_ keeps an unset variable apart from an empty one.
        const char* old = std::getenv("ZOLPATH");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("ZOLPATH", value.c_str(), 1);
    }
    ~SearchPath()
    {
        // A variable that was not set before is removed again; setting it to an empty text would
        // leave a different environment.
        if (had_)
            setenv("ZOLPATH", old_.c_str(), 1);
        else
            unsetenv("ZOLPATH");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(StyleSheetTest, SaveWritesWhereTheNameSays)
{
    zolva::test::ScratchDir dir("sty");
    zolva::test::ScratchDir first("first");
    SearchPath path(first.str() + ";/nowhere");
    // The first line ends in a bare LF and the second in CR LF. Both must come out as CR LF, so an
    // existing CR is not doubled.
    const QString text = QStringLiteral("UNITS=INCHES, $\nTYPE=REPORT, $\r\n");
    const std::string written = "UNITS=INCHES, $\r\nTYPE=REPORT, $\r\n";
    struct Case {
        const char* name;
        const char* sheet;
        bool inFirst;  // else in the directory
        const char* file;
    };
    // The name zolshell is recognised in any of these spellings, while the file keeps the spelling
    // it was given. No name at all gives temp.sty in the directory passed in.
    const Case cases[] = {
        {"no name", "", false, "temp.sty"},
        {"a name", "SALES", false, "SALES.sty"},
        {"zolshell in capitals", "ZOLSHELL", true, "ZOLSHELL.sty"},
        {"zolshell with a capital first letter", "Zolshell", true, "Zolshell.sty"},
    };
    for (const auto& c : cases) {
        CReportStyleSheet sheet;
        sheet.SetName(QString::fromLatin1(c.sheet));
        // The directory without its separator: one is put in.
        ASSERT_EQ(sheet.SaveStyleSheet(text, QString::fromStdString(dir.str())), 1) << c.name;
        const auto target = (c.inFirst ? first : dir) / c.file;
        EXPECT_EQ(readAll(target), written) << c.name;
        // Removed so that the next case starts with both directories empty.
        std::filesystem::remove(target);
    }
}

TEST(StyleSheetTest, ZolshellFallsBackToTheDirectoryAndFailuresWriteNothing)
{
    zolva::test::ScratchDir dir("sty");
    {
        // The block limits the bad search path to the zolshell case. The first search directory
        // does not exist, so the sheet has to land in the directory passed in, this time given
        // with its separator.
        SearchPath path("/nonexistent/zolva/dir");
        CReportStyleSheet sheet;
        sheet.SetName(QStringLiteral("zolshell"));
        ASSERT_EQ(sheet.SaveStyleSheet(QStringLiteral("X, $\r\n"), QString::fromStdString(dir.str()) + '/'), 1);
        EXPECT_EQ(readAll(dir / "zolshell.sty"), "X, $\r\n");
    }
    CReportStyleSheet sheet;
    sheet.SetName(QStringLiteral("SALES"));
    // An ordinary name has no second place to go: a directory that does not exist gives 0.
    EXPECT_EQ(sheet.SaveStyleSheet(QStringLiteral("X"), QStringLiteral("/nonexistent/zolva/dir")), 0);
    // An existing sheet is replaced whole.
    dir.write("SALES.sty", "OLD TEXT THAT IS LONGER\r\n");
    ASSERT_EQ(sheet.SaveStyleSheet(QStringLiteral("NEW\n"), QString::fromStdString(dir.str())), 1);
    EXPECT_EQ(readAll(dir / "SALES.sty"), "NEW\r\n");
    // The two files expected are zolshell.sty from the block above and SALES.sty.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 2u);  // no temporary file is left
}

TEST(StyleSheetTest, NumberFormats)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // -1.255 with one decimal must round to -1.3, where cutting off would give -1.2. Whole numbers
    // keep their zeros, and 0 decimals leaves out the point.
    const Case cases[] = {{0.5, 2, "0.50"}, {2.0, 2, "2.00"}, {-1.255, 1, "-1.3"}, {36.0, 0, "36"}, {5.08, 2, "5.08"}};
    for (const auto& c : cases) {
        // The text starts with "X=" to show that the number is appended and does not replace what
        // is there.
        QString text = QStringLiteral("X=");
        CReportStyleSheet::AppendFixed(text, c.value, c.decimals);
        EXPECT_EQ(text, QStringLiteral("X=") + QLatin1String(c.text)) << c.text;
    }
    // Zero, a negative number and the upper end of the 16-bit range.
    const std::pair<std::int16_t, const char*> integers[] = {{0, "0"}, {36, "36"}, {-1, "-1"}, {32767, "32767"}};
    for (const auto& [value, expected] : integers) {
        QString text;
        CReportStyleSheet::AppendInteger(text, value);
        EXPECT_EQ(text, QLatin1String(expected));
    }
}

TEST(StyleSheetTest, TheEnginePrinterAndTheFirstSearchDirectory)
{
    zolva::engineif::CZOLVA engine;
    QString driver, device, port;
    engine.GETZOLVAPRINTERDRIVERNAME(driver);
    engine.GETZOLVAPRINTERDEVICENAME(device);
    engine.GETZOLVAPRINTERPORTNAME(port);
    EXPECT_EQ(driver, QStringLiteral("PSCRIPT"));
    EXPECT_EQ(device, QStringLiteral("ZOLVA virtual printer"));
    EXPECT_EQ(port, QStringLiteral("FILE:"));
    // A port in the profile takes the place of the default FILE:. The key is deleted afterwards so
    // that it does not stay behind for other tests.
    ASSERT_TRUE(zolva::win::writeProfileString("ZAVIZE.INI", "Printer", "Port", "LPT2:"));
    engine.GETZOLVAPRINTERPORTNAME(port);
    EXPECT_EQ(port, QStringLiteral("LPT2:"));
    zolva::win::deleteProfileKey("ZAVIZE.INI", "Printer", "Port");

    QString first;
    {
        // Blanks around an entry are dropped and a missing separator is added, so " /a/b " becomes
        // "/a/b/"; the second entry is ignored.
        SearchPath path(" /a/b ;/c/");
        EXPECT_EQ(engine.GETFIRSTSEARCHPATH(QStringLiteral("*.*"), first), 1);
        EXPECT_EQ(first, QStringLiteral("/a/b/"));
    }
    // The path holds only empty entries. The call returns 0 and must also clear the result, which
    // still has "/a/b/" from the block above.
    SearchPath none(";");
    EXPECT_EQ(engine.GETFIRSTSEARCHPATH(QStringLiteral("*.*"), first), 0);
    EXPECT_TRUE(first.isEmpty());
}

}  // namespace
