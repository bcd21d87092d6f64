// The style sheet reader over small sheets: the nodes and page values a sheet gives, or the
// message with its exact insert.
#include <gtest/gtest.h>

#include <functional>

#include "engine/style/sheet_parser.h"
#include "engine/style/sheet_scanner.h"
#include "platform/engine/message_numbers.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

// The tests put small sheets into the scratch directory of StyleTest, run them through Parsed or
// the check command SSCSTY, and look at the result number, the insert and the node tree; the
// scanner is also driven directly. Parsed frees the tree when it goes out of scope, so nodes may
// be read only while it lives. StyleTest::TearDown then compares the live heap blocks with those
// at the start, which makes a leak in the parser fail the test that caused it.
class SheetReaderTest : public StyleTest {};

// One table, one loop. An insert begins with the record number and two blanks, then the offending
// text where there is some: "1  SCALE=24" for a bad value, a bare "1  " for a repeated keyword.
// Blank records count too, so two empty lines before COLOR= put the error at record 3.
TEST_F(SheetReaderTest, EdgeCasesGiveTheirNodesPageValuesOrMessage)
{
    struct Case {
        const char* name;
        std::string text;
        bool check;  // the check command's parse, else the workbench's
        // 0 for a parse that succeeds, otherwise a number from msg.
        int16_t result;
        // Compared whole, trailing blanks included; a successful parse must leave it empty.
        std::string insert;
        // Left empty where there is no tree to look at, so the loop tests it before the call. An
        // ASSERT inside it leaves only the lambda, and the loop goes on to the next case.
        std::function<void(const SSSHEET&, const SSNODE&)> expect;
    };
    // Measurements become whole points at 72 to the inch, without the fraction: .13 inches is 9.36
    // and gives 9, 1 cm is 28.35 and gives 28. The results must fit 16 signed bits, so 500 inches
    // (36000 points) and a position of -500 (-36000) are refused, as is a SIZE of 40000.
    const Case cases[] = {
        {"a report declaration is the root", "TYPE=REPORT, FONT=ARIAL, SIZE=10, $\n", false, 0, "",
         [](const SSSHEET&, const SSNODE& root) {
             EXPECT_EQ(root.text.size, 10);
             EXPECT_EQ(root.text.font, 1);
             EXPECT_TRUE(children(&root).empty());
         }},
        {"the comma before $ is required", "TYPE=REPORT, FONT=ARIAL, SIZE=10 $\n", false, msg::kBadKeyword, "1  $", {}},
        {"a decimal measurement truncates", "UNITS=INCHES, LEFTMARGIN=.13, $\n", false, 0, "",
         [](const SSSHEET& s, const SSNODE&) { EXPECT_EQ(s.leftMargin, 9); }},
        {"one declaration over three records", "TYPE=DATA,\n COLOR=RED,\n SIZE=9, $ SIZE=12, $\n", false, 0, "",
         [](const SSSHEET&, const SSNODE& root) {
             ASSERT_EQ(children(&root).size(), 1u);
             // The $ closes the declaration, so the SIZE=12 behind it on the same record is not
             // read.
             EXPECT_EQ(children(&root)[0]->text.size, 9);
             // The node carries the number of the record where its declaration ends, not of record
             // 1 where it begins.
             EXPECT_EQ(children(&root)[0]->recordNumber, 3);
         }},
        {"comment records only give the default tree", "$ a comment\n$\n\n", false, 0, "",
         [](const SSSHEET&, const SSNODE& root) {
             EXPECT_TRUE(children(&root).empty());
             // No declaration sets a size here, so this is the 12 from testDefaults.
             EXPECT_EQ(root.text.size, 12);
         }},
        {"a keyword twice", "SIZE=10, SIZE=12, $\n", false, msg::kKeywordTwice, "1  ", {}},
        {"a missing value", "\n\nCOLOR=, $\n", false, msg::kValueMissing, "3  ", {}},
        {"an unknown keyword names itself", "fontx=1, $\n", false, msg::kBadKeyword, "1  fontx", {}},
        {"a keyword over 12 characters", "ACROSSCOLUMNS=1, $\n", false, msg::kBadKeyword, "1  ACROSSCOLUMNS", {}},
        {"the same selector merges", "TYPE=DATA, COLUMN=N1, $\nTYPE=DATA, COLUMN=N1, COLOR=RED, $\n", false, 0, "",
         [](const SSSHEET&, const SSNODE& root) {
             // Both declarations select DATA and column N1, so the second adds its colour to the
             // existing node instead of making a sibling.
             ASSERT_EQ(children(&root).size(), 1u);
             // The unary plus gives EXPECT_EQ a plain value, not a reference bound to the field.
             // RED is 1 in testColour.
             EXPECT_EQ(+children(&root)[0]->text.textColor, 1);
             EXPECT_EQ(children(&root)[0]->selector[kSelColumn], 1000);
         }},
        {"3 and P3 are two column texts", "TYPE=DATA, COLUMN=3, $\nTYPE=DATA, COLUMN=P3, $\n", false, 0, "",
         [](const SSSHEET&, const SSNODE& root) {
             const auto data = children(&root);
             ASSERT_EQ(data.size(), 2u);
             // Column texts are numbered from 1000 in the order they appear and told apart by
             // their spelling, so 3 and P3 get 1000 and 1001 although both are references to a
             // column 3.
             EXPECT_EQ(data[0]->selector[kSelColumn], 1000);
             EXPECT_EQ(data[1]->selector[kSelColumn], 1001);
             EXPECT_EQ(data[0]->column.kind, kRefPhysical);
             EXPECT_EQ(data[1]->column.number, 3);
         }},
        {"a minus in an absolute style",
         "TYPE=DATA, STYLE=BOLD-ITALIC, $\n",
         false,
         msg::kInvalidValue,
         "1  STYLE=BOLD-ITALIC",
         {}},
        {"an unknown style word",
         "TYPE=DATA, STYLE=BOLD+HEAVY, $\n",
         false,
         msg::kInvalidValue,
         "1  STYLE=BOLD+HEAVY",
         {}},
        {"SCALE below 25", "SCALE=24, $\n", false, msg::kInvalidValue, "1  SCALE=24", {}},
        {"SCALE above 400", "SCALE=401, $\n", false, msg::kInvalidValue, "1  SCALE=401", {}},
        {"SCALE bounds", "SCALE=25, $\nSCALE=400, ORIENTATION=landscape, PAGESIZE=a4, $\n", false, 0, "",
         [](const SSSHEET& s, const SSNODE&) {
             // Both bounds are accepted, where 24 and 401 are refused above, and the later
             // declaration replaces the earlier one.
             EXPECT_EQ(s.scale, 400);
             EXPECT_EQ(s.orientation, 1);
             EXPECT_EQ(s.pageSize, 12);
         }},
        {"POSITION of a data line", "TYPE=DATA, POSITION=2, $\n", false, msg::kInvalidValue, "1  POSITION=2", {}},
        {"POSITION of a heading at a column", "TYPE=HEADING, POSITION=N3, $\n", false, 0, "",
         [](const SSSHEET&, const SSNODE& root) {
             ASSERT_EQ(children(&root).size(), 1u);
             const SSNODE& h = *children(&root)[0];
             // A column used as a position is kept apart from a column selector: the selector
             // holds kColumnText, kMarkAtColumn is set, and N3 itself goes into the node's column
             // reference.
             EXPECT_EQ(h.selector[kSelColumn], kColumnText);
             EXPECT_TRUE(h.marks & kMarkAtColumn);
             EXPECT_EQ(h.column.kind, kRefField);
         }},
        {"SEQUENCE on all sort columns",
         "TYPE=REPORT, COLUMN=B*, SEQUENCE=2, $\n",
         false,
         msg::kSpecialColumn,
         "1  2",
         {}},
        {"UNITS of an earlier declaration", "UNITS=CM, $\nTOPMARGIN=1, $\n", false, 0, "",
         [](const SSSHEET& s, const SSNODE&) { EXPECT_EQ(s.topMargin, 28); }},
        {"UNITS before the margins of its declaration", "TOPMARGIN=1, UNITS=CM, $\n", false, 0, "",
         [](const SSSHEET& s, const SSNODE&) {
             // UNITS holds for its whole declaration even when it follows the margin, so 1 is read
             // as a centimetre and not as the 72 points of an inch.
             EXPECT_EQ(s.topMargin, 28);
             EXPECT_EQ(s.units, 2);
         }},
        {"WHEN outside an engine run drops the declaration", "TYPE=DATA, COLUMN=N1, WHEN=N1 GT 5, COLOR=RED, $\n",
         false, 0, "", [](const SSSHEET&, const SSNODE& root) { EXPECT_TRUE(children(&root).empty()); }},
        {"page and element keywords mixed", "TYPE=DATA, UNITS=CM, $\n", false, msg::kBadKeyword, "1  CM", {}},
        {"the sheet ends inside a declaration",
         "TYPE=DATA, COLOR=RED,\nSIZE=9,\n",
         false,
         msg::kEndInDeclaration,
         "2  ",
         {}},
        {"a measurement beyond a word",
         "UNITS=INCHES, LEFTMARGIN=500, $\n",
         false,
         msg::kInvalidValue,
         "1  LEFTMARGIN=500",
         {}},
        {"a size beyond a word", "TYPE=DATA, SIZE=40000, $\n", false, msg::kInvalidValue, "1  SIZE=40000", {}},
        {"a position beyond a word",
         "TYPE=REPORT, POSITION=-500, $\n",
         false,
         msg::kInvalidValue,
         "1  POSITION=-500",
         {}},
        {"an unknown colour", "TYPE=DATA, COLOR=MAUVE, $\n", false, msg::kInvalidValue, "1  COLOR=MAUVE", {}},
        {"an unknown type", "TYPE=DATUM, $\n", false, msg::kInvalidValue, "1  TYPE=DATUM", {}},
        {"a quoted font keeps its comma", "TYPE=TITLE, FONT='times new roman', $\n", false, 0, "",
         [](const SSSHEET&, const SSNODE& root) { EXPECT_EQ(children(&root)[0]->text.font, 3); }},
        {"an unterminated quote", "TYPE=TITLE, FONT='ARIAL, $\n", false, msg::kValueMissing, "1  ", {}},
        {"a suffix on a sort column", "TYPE=DATA, COLUMN=B1(2), $\n", false, msg::kInvalidValue, "1  COLUMN=B1(2)", {}},
        {"a missing parenthesis", "TYPE=DATA, COLUMN=N1(2, $\n", false, msg::kInvalidValue, "1  COLUMN=N1(2", {}},
        {"special columns keep their kind", "TYPE=DATA, COLUMN=ROWTOTAL(*), $\nTYPE=TITLE, COLUMN=N2(*), $\n", false, 0,
         "",
         [](const SSSHEET&, const SSNODE& root) {
             const auto c = children(&root);
             ASSERT_EQ(c.size(), 2u);
             // A column with (*) gets a fixed constant as its selector, not a number from the 1000
             // series.
             EXPECT_EQ(c[0]->selector[kSelColumn], kAllRowTotals);
             EXPECT_EQ(c[1]->selector[kSelColumn], kEveryUse);
         }},
        {"ITEM without OBJECT is an item", "TYPE=HEADING, LINE=2, ITEM=3, $\n", false, 0, "",
         [](const SSSHEET&, const SSNODE& root) {
             const SSNODE& h = *children(&root)[0];
             // The sheet names no object; the parser fills in 4 because ITEM is given.
             EXPECT_EQ(h.selector[kSelObject], 4);
             EXPECT_EQ(h.selector[kSelLine], 2);
             EXPECT_EQ(h.selector[kSelItem], 3);
         }},
        {"grids and background mark the sheet", "TYPE=DATA, GRID=ON, BACKCOLOR=BLUE, $\n", false, 0, "",
         [](const SSSHEET& s, const SSNODE& root) {
             // GRID=ON counts as horizontal and vertical grids at once, hence both marks.
             EXPECT_EQ(s.usageMarks, kUsesHGrids | kUsesVGrids | kUsesBackColors);
             // The sheet gives no gaps, so these four values are filled in by the parser; the next
             // case shows that given gaps are left alone.
             EXPECT_EQ(s.leftGap, 9);
             EXPECT_EQ(s.rightGap, 9);
             EXPECT_EQ(root.topGap, 1);
             EXPECT_EQ(root.bottomGap, 2);
             EXPECT_EQ(+children(&root)[0]->text.backColor, 2);
         }},
        {"report gaps given stay", "LEFTGAP=.5, RIGHTGAP=.25, $\nTYPE=DATA, VGRID=HEAVY, $\n", false, 0, "",
         [](const SSSHEET& s, const SSNODE&) {
             // Without UNITS the numbers are inches: .5 x 72 is 36 and .25 x 72 is 18.
             EXPECT_EQ(s.leftGap, 36);
             EXPECT_EQ(s.rightGap, 18);
         }},
        {"check mode resolves no font and no WHEN",
         "TYPE=DATA, FONT=NOSUCHFONT, COLOR=NOSUCH, COLUMN=NOSUCHFIELD, WHEN=X EQ 1, $\n",
         true,
         0,
         "",
         {}},
        {"a drill-down procedure and its parameters", "TYPE=DATA, COLUMN=B1, ZOLEXEC=Detail(B1 N2), $\n", false, 0, "",
         [](const SSSHEET&, const SSNODE& root) { EXPECT_EQ(children(&root)[0]->drill, 0); }},
        {"a drill-down without parameters",
         "TYPE=DATA, ZOLEXEC=DETAIL, $\n",
         false,
         msg::kInvalidValue,
         "1  ZOLEXEC=DETAIL",
         {}},
    };
    // The file is rewritten under one name for each case. The inner block ends the life of Parsed
    // before the record files are dropped, so nothing of one case is carried into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("CASE.STY", c.text);
        {
            Parsed parsed("case", c.check);
            EXPECT_EQ(parsed.sheet->result, c.result);
            EXPECT_EQ(parsed.insert, c.insert);
            // Only a successful workbench parse has a tree to inspect. A null root ends the whole
            // test here, since the lines below dereference it.
            if (c.result == 0 && !c.check) {
                ASSERT_NE(parsed.root(), nullptr);
                // The root stands for the whole report, so none of its selectors may be narrowed,
                // whatever the sheet declares.
                for (const int16_t w : parsed.root()->selector) {
                    EXPECT_EQ(w, kAny);
                }
                if (c.expect)
                    c.expect(*parsed.sheet, *parsed.root());
            }
            if (c.check) {
                // A check reads the sheet without leaving a tree, so the root link stays 0.
                EXPECT_EQ(+parsed.sheet->root, 0);
            }
        }
        rtDropRecordFiles();
    }
}

TEST_F(SheetReaderTest, RecordOverTheLimitIsRefusedWithItsNumber)
{
    // The second record is 270 characters long: 11 for COLOR=RED with its comma and blank, 250
    // blanks, and 9 for the rest. The first is short, so the 2 in the insert shows which record
    // was refused.
    write("LONG.STY", "TYPE=DATA,\nCOLOR=RED, " + std::string(250, ' ') + "SIZE=9, $\n");
    Parsed parsed("LONG");
    EXPECT_EQ(parsed.sheet->result, msg::kBadKeyword);
    EXPECT_EQ(parsed.insert, "2  ");
}

TEST_F(SheetReaderTest, OnOffAndNoNameGiveTheDefaultRootWithoutAFile)
{
    // No sheet file is written in this test; a name that was looked up as a file would fail with
    // kSheetNotFound. The mixed case shows that "on" counts like "ON".
    for (const char* name : {"", "OFF", "on"}) {
        SCOPED_TRACE(name);
        Parsed parsed(name);
        EXPECT_EQ(parsed.sheet->result, 0);
        ASSERT_NE(parsed.root(), nullptr);
        EXPECT_EQ(parsed.root()->text.size, 12);
        // The root has no drill-down and holds -2; 0 is what the drill-down case in the table
        // gets.
        EXPECT_EQ(parsed.root()->drill, -2);
        EXPECT_EQ(+parsed.root()->text.backColor, kNoBackground);
    }
    EXPECT_EQ(rtOpenRecordFiles(), 0);
}

TEST_F(SheetReaderTest, MissingSheetIsNamedWithItsType)
{
    Parsed parsed("nosuch");
    EXPECT_EQ(parsed.sheet->result, msg::kSheetNotFound);
    // The name is given in lower case and without a type; both are settled before the lookup, and
    // the insert shows the finished file name.
    EXPECT_EQ(parsed.insert, "NOSUCH.STY");
    // Guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_.back(), "(ZOL3204) STYLESHEET NOT FOUND: NOSUCH.STY");
}

TEST_F(SheetReaderTest, CheckCommandReportsOrConfirms)
{
    // testFont does not know ANYFONT, yet the check must confirm this sheet, because it resolves
    // no fonts.
    write("GOOD.STY", "TYPE=DATA, FONT=ANYFONT, $\n");
    write("BAD.STY", "TYPE=DATA,\n  SIZE=ten, $\n");
    // The stem has eight characters. The call with LONGNAMEXY must still find it, which shows that
    // a longer name is cut to eight.
    write("LONGNAME.STY", "TYPE=DATA, $\n");
    const struct {
        std::string name;
        std::string line;
    } cases[] = {
        {"good", "NO ERRORS IN STYLESHEET"},
        {"BAD", "(ZOL3202) STYLESHEET: INVALID VALUE AT RECORD 2  SIZE=TEN"},
        {"missing", "(ZOL3204) STYLESHEET NOT FOUND: MISSING.STY"},
        {"LONGNAMEXY", "NO ERRORS IN STYLESHEET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call must write exactly one line, so the lines of the call before have to go first.
        lines_.clear();
        SSCSTY(static_cast<int16_t>(c.name.size()), c.name.data());
        // The sink shows a line without its carriage control.
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_EQ(lines_[0], c.line);
        // No record file may stay open after the command, whether the sheet was good, bad or
        // missing.
        EXPECT_EQ(rtOpenRecordFiles(), 0);
    }
}

TEST_F(SheetReaderTest, ScannerSplitsQuotesNumbersAndDelimiters)
{
    // Blanks around a word go while those inside it stay, and a doubled quote within quotes gives
    // one. In x'a=b' the quotes protect the = but remain in the text, and =, directly after it
    // gives two delimiters with no token between. A quote never closed returns the rest as
    // unterminated.
    SheetScanner scanner(" Times New Roman ,'it''s',-12, .5,x'a=b'=,'open", "=,$");
    const struct {
        TokenKind kind;
        std::string text;
    } expected[] = {
        {TokenKind::word, "Times New Roman"}, {TokenKind::delimiter, ","}, {TokenKind::word, "it's"},
        {TokenKind::delimiter, ","},          {TokenKind::integer, "-12"}, {TokenKind::delimiter, ","},
        {TokenKind::decimal, ".5"},           {TokenKind::delimiter, ","}, {TokenKind::word, "x'a=b'"},
        {TokenKind::delimiter, "="},          {TokenKind::delimiter, ","}, {TokenKind::unterminated, "open"},
    };
    for (const auto& e : expected) {
        const Token t = scanner.next();
        EXPECT_EQ(t.kind, e.kind) << e.text;
        EXPECT_EQ(t.text, e.text);
    }
    EXPECT_EQ(scanner.next().kind, TokenKind::end);
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

TEST_F(SheetReaderTest, TheSampleSheetParsesForTheWorkbench)
{
    // The parser looks in the working directory, which is the scratch directory here, so the
    // sample is copied in.
    std::filesystem::copy_file(std::filesystem::path(ZOLVA_EXAMPLES) / "SALES.STY", "SALES.STY");
    const int32_t live = ssLiveBlocks();
    {
        Parsed parsed("SALES");
        ASSERT_EQ(parsed.sheet->result, 0) << parsed.insert;
        const SSSHEET& s = *parsed.sheet;
        EXPECT_EQ(s.orientation, 1);
        EXPECT_EQ(s.leftMargin, 36);
        EXPECT_EQ(s.squeeze, 1);
        EXPECT_EQ(s.usageMarks, kUsesHGrids);
        // Parsed sets the driver kind only in its engineRun mode, so this checks what _SSPGO
        // leaves in the page block.
        EXPECT_EQ(blockOf<SSPAGEBLOCK>(ENGSLOTS).driverKind(), kDriverWindows);
        // Builds a query node with default selectors, sets those asked for and lets _FINDNODE2
        // pick the node. Where the sheet has nothing more specific, the root comes back, as for
        // find(1) and for type 9 with by 2.
        const auto find = [&](int16_t type, int16_t line = kAny, int16_t item = kAny, int16_t by = kAny) {
            SSNODE q;
            _SSDEFAULTSELECTORS(&q);
            q.selector[kSelType] = type;
            q.selector[kSelBy] = by;
            q.selector[kSelLine] = line;
            // A query for a line also needs the object set; one without a line leaves it open.
            q.selector[kSelObject] = line == kAny ? kAny : 1;
            q.selector[kSelItem] = item;
            return _FINDNODE2(&q, parsed.sheet);
        };
        EXPECT_EQ(find(5, 1, 1)->text.size, 14);
        EXPECT_EQ(find(5, 1, 1)->text.style, 1);
        EXPECT_EQ(+find(5, 2, 1)->text.textColor, 2);
        EXPECT_EQ(find(2)->text.style, 1);
        EXPECT_EQ(find(2)->hgrid, 1);
        EXPECT_EQ(find(16)->text.style, 5);
        EXPECT_EQ(find(9, kAny, kAny, 1)->text.style, 1);  // +BOLD on NORMAL
        EXPECT_EQ(find(9, kAny, kAny, 2), parsed.root());
        EXPECT_EQ(find(1), parsed.root());
        EXPECT_EQ(parsed.root()->text.font, 1);
        // The sheet's own size, as the driver's default would be 12.
        EXPECT_EQ(parsed.root()->text.size, 9);
    }
    // Taken after the block, when Parsed has freed the sheet and its tree.
    EXPECT_EQ(ssLiveBlocks(), live);
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

TEST_F(SheetReaderTest, ImagesAreFoundWithTheDriversExtensions)
{
    write("logo.wmf", "");
    write("MAP.PIC", "");
    // A null path marks a sheet that must fail. LOGO has no extension and is found as logo.wmf, so
    // the expected path is the name on disk, not the one in the sheet.
    const struct {
        const char* sheet;
        int16_t result;
        const char* path;
    } cases[] = {
        {"TYPE=REPORT, IMAGE=LOGO, POSITION=(1 2), SIZE=(3 .5), $\n", 0, "logo.wmf"},
        {"TYPE=REPORT, IMAGE=MAP.PIC, POSITION=(0 0), $\n", 0, "MAP.PIC"},
        {"TYPE=REPORT, IMAGE=NOLOGO, $\n", msg::kInvalidValue, nullptr},
        {"TYPE=REPORT, IMAGE=../logo.wmf, $\n", msg::kInvalidValue, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        write("IMG.STY", c.sheet);
        {
            Parsed parsed("IMG");
            EXPECT_EQ(parsed.sheet->result, c.result) << parsed.insert;
            if (c.path != nullptr) {
                ASSERT_EQ(parsed.sheet->result, 0);
                // Unlike a plain TYPE=REPORT declaration, which changes the root itself, one with
                // an image makes a child node with object 3.
                const SSNODE* node = children(parsed.root())[0];
                EXPECT_EQ(node->selector[kSelObject], 3);
                const SSIMAGE* image = styleRecord<SSIMAGE>(node->image);
                ASSERT_NE(image, nullptr);
                EXPECT_STREQ(image->path, c.path);
                // Only the logo case gives both measurements, in inches: (1 2) becomes 72 and 144,
                // (3 .5) becomes 216 and 36.
                if (c.path[0] == 'l') {
                    EXPECT_EQ(image->x, 72);
                    EXPECT_EQ(image->y, 144);
                    EXPECT_EQ(image->width, 216);
                    EXPECT_EQ(image->height, 36);
                }
            }
        }
        rtDropRecordFiles();
    }
}

}  // namespace
}  // namespace zolva::engine::style::testing
