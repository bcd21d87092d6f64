// The request's style sheet read through the engine's parse: page settings, heading elements,
// sort and verb columns by their references with their order, the same twice; a sheet the engine
// refuses leaves the model and the file as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "request_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"

namespace {

using namespace zolva::request;
using zolva::request::test::ParsedRequest;
using zolva::request::test::RequestPlace;

// Two heading lines, one SUM and one BY give styles() the objects it reads by fixed index.
const char* kStyled =
    "TABLE FILE SALES\nHEADING\n\"Kestrel Office Supply\"\n\"January to June\"\nSUM UNITS\nBY REGION\n"
    "ON TABLE SET STYLE SALES\nEND";

// Reading a style sheet needs the engine's library, so the tests ask for it in the build's binary
// directory first and are skipped when it is absent.
bool libraryBuilt()
{
    return std::filesystem::exists(std::filesystem::path(ZOLVA_BINDIR) / "libzvtable.so");
}

// The styles the model holds, in one line.
std::string styles(const CTableRequest& r)
{
    std::ostringstream out;
    // The font height is negative, the LogFont form for a character height, and the minus sign
    // turns -9 into 9. Heading elements carry their size in a field of their own and are printed
    // without this helper.
    const auto font = [&](const char* name, const CFontColor& f) {
        out << name << ":" << f.font.weight << (f.font.italic ? "i" : "") << "/" << -f.font.height << " ";
    };
    const CHeadingTextList& heading = r.pageBlocks[CTableRequest::kPageHeading].texts;
    for (int i = 0; i < heading.Item(0)->elements.GetCount(); ++i) {
        const CHeadingElement* e = heading.Item(0)->elements.Item(i);
        out << "h" << e->line << ":" << e->font.weight << (e->font.italic ? "i" : "") << "/" << e->size << " ";
    }
    const CSortField* by = r.verbGroups.Item(0)->sortFields.Item(0);
    const CVerbField* sum = r.verbGroups.Item(0)->verbFields.Item(0);
    font("by-title", by->titleFont);
    font("by-data", by->dataFont);
    font("sum-data", sum->dataFont);
    out << "by-hgrid:" << by->titleBack.hGrid << " seq:" << by->sequence << "," << sum->sequence;
    return out.str();
}

// The second load runs on a model that already has the styles, so anything that added up or moved
// instead of being set again would change the line.
TEST(StyleLoadingTest, TheSheetsStylesLandInTheModelTheSameTwice)
{
    if (!libraryBuilt())
        ZOLVA_SKIP_MISSING() << "libzvtable.so is not built in " << ZOLVA_BINDIR;
    RequestPlace place;
    ParsedRequest parsed(QString::fromLatin1(kStyled));
    ASSERT_EQ(parsed.result, 1) << place.texts().toStdString();
    CTableRequest& r = *parsed.request;
    EXPECT_EQ(r.GetName(), QStringLiteral("SALES"));
    ASSERT_EQ(r.LoadStyleSheet(), 1) << r.GetParseError().toStdString();
    // The getter and the stored field number the units differently: for the same sheet one gives 1
    // and the other 0.
    EXPECT_EQ(r.GetUnits(), 1);
    EXPECT_EQ(r.pageSettings.units, 0);  // inches
    EXPECT_EQ(r.GetOrientation(), 1);    // landscape
    EXPECT_EQ(r.GetTopMargin(), 36);
    EXPECT_FALSE(r.GetDeviceName().isEmpty());
    const std::string first = styles(r);
    // Only the second heading line is italic, and the BY column comes before the SUM column in the
    // sequence.
    EXPECT_EQ(first, "h1:700/14 h2:400i/9 by-title:700/9 by-data:700/9 sum-data:400/9 by-hgrid:1 seq:1,2");
    const CHeadingElement* line2 = r.pageBlocks[CTableRequest::kPageHeading].texts.Item(0)->elements.Item(1);
    // Black is 0 in this colour format, so a value other than 0 shows that the sheet's colour
    // arrived.
    EXPECT_NE(line2->textColor, 0u);  // BLUE
    EXPECT_FALSE(r.verbGroups.Item(0)->verbFields.Item(0)->dataFont.font.faceName.isEmpty());
    ASSERT_EQ(r.LoadStyleSheet(), 1);
    EXPECT_EQ(styles(r), first);
    EXPECT_TRUE(place.boxes.empty()) << place.texts().toStdString();
}

// Without ON TABLE SET STYLE the request has no sheet name. Loading still succeeds and leaves a
// parse behind.
TEST(StyleLoadingTest, NoNameGivesTheEnginesDefaults)
{
    if (!libraryBuilt())
        ZOLVA_SKIP_MISSING() << "libzvtable.so is not built in " << ZOLVA_BINDIR;
    RequestPlace place;
    ParsedRequest parsed(QStringLiteral("TABLE FILE SALES\nSUM UNITS\nBY REGION\nEND"));
    ASSERT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.request->LoadStyleSheet(), 1) << parsed.request->GetParseError().toStdString();
    EXPECT_TRUE(parsed.request->HasParse());
}

// Two ways to be refused: BROKEN is found but holds declarations the engine rejects, and NOSUCH
// has no file. Both must return 0, give an error text and leave the font alone.
TEST(StyleLoadingTest, ARefusedSheetLeavesTheModelAndItsFile)
{
    if (!libraryBuilt())
        ZOLVA_SKIP_MISSING() << "libzvtable.so is not built in " << ZOLVA_BINDIR;
    zolva::test::ScratchDir dir("sheets");
    const std::string broken = "TYPE=REPORT, FONT=ARIAL, SIZZLE=9, $\r\nTYPE=NOSUCHTYPE, $\r\n";
    dir.write("BROKEN.sty", broken);
    RequestPlace place;
    // The scratch directory stands first so that BROKEN is looked for there; the examples follow
    // it on the path.
    const std::string path = dir.str() + ";" + ZOLVA_EXAMPLES;
    setenv("ZOLPATH", path.c_str(), 1);
    for (const char* name : {"BROKEN", "NOSUCH"}) {
        ParsedRequest parsed(QStringLiteral("TABLE FILE SALES\nSUM UNITS\nBY REGION\nON TABLE SET STYLE %1\nEND")
                                 .arg(QLatin1String(name)));
        ASSERT_EQ(parsed.result, 1) << name << ": " << place.texts().toStdString();
        // A copy by value, so the load cannot change it along with the model.
        const CFontColor before = parsed.request->verbGroups.Item(0)->verbFields.Item(0)->dataFont;
        EXPECT_EQ(parsed.request->LoadStyleSheet(), 0) << name;
        EXPECT_FALSE(parsed.request->GetParseError().isEmpty()) << name;
        EXPECT_EQ(parsed.request->verbGroups.Item(0)->verbFields.Item(0)->dataFont, before) << name;
    }
    // Binary mode keeps the CR LF pairs, so the file is compared byte for byte.
    std::ifstream in(dir / "BROKEN.sty", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), broken);
}

}  // namespace
