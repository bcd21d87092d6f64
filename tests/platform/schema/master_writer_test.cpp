// Tests of writing master files back: unchanged text identical, changed declarations in
// canonical form, read-write-read giving equal objects, and the modified flag.
#include "platform/schema/master_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/schema/master_test_support.h"

namespace zolva::schema {
namespace {

using testing::joined;
using testing::Master;

const char* const kSample =
    "$ Sales by region\n"
    "FILENAME=SALES, SUFFIX=FIX,\n"
    "   REMARKS='Store sales, first half', $ file\n"
    "\n"
    "SEGNAME=REGION, SEGTYPE=S1, $\n"
    "FIELDNAME=REGION,   RGN,  A5,  A5,\n"
    "   ACCEPT=EAST OR WEST OR 'NORTH EAST',  $\n"
    "field = UNITS , alias=UNT, format=I5, actual=A5, title='Units,Sold', missing=on $ count\n"
    "DEFINE REVENUE/D12.2 = UNITS\n"
    "       * 2.5; $ money\n"
    "  $ indented comment\n"
    "SEGNAME=STORE, SEGTYPE=S1, PARENT=REGION\n"
    "FIELDNAME=STORE_CODE, ALIAS=STORE, USAGE=A4, ACTUAL=A4, ACCEPT=FIND(STORE_CODE IN STORES AS CODE), $\n"
    "$ end\n"
    "\n";

// Declarations nobody changed must come back with their own spacing, case and comments, not in
// canonical form. Both ways out are checked: writeLines, which returns the lines, and SAVE, which
// puts them into the vector the master was built on.
TEST(MasterWriter, UnchangedTextIsWrittenBackIdentically)
{
    // Each text ends in a line break because joined puts one after every line; without it the
    // comparison would fail on the last line.
    const std::string texts[] = {
        kSample,
        "FILENAME=SALES,SUFFIX=ZOL\nSEGNAME=SALES,SEGTYPE=S1,$\n",
        "FILENAME=CARS,SUFFIX=FIX\n\nSEGNAME=CARS,$\n",
        "  FILENAME = X ,$\n\tSEGNAME=Y,SEGTYPE=s0,$$$\nFIELDNAME=Z,,I5,,$\n",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        Master m(text);
        ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
        EXPECT_EQ(joined(m.file.writeLines()), text);
        // SAVE writes into m.lines itself, so the comparison needs a copy taken beforehand.
        const auto before = m.lines;
        ASSERT_EQ(m.file.SAVE(), 0);
        EXPECT_EQ(m.lines, before);
        EXPECT_EQ(m.file.GETMODIFIED(), 0);
    }
}

TEST(MasterWriter, LinesWithCarriageReturnsAreWrittenBackAsGiven)
{
    std::vector<std::string> lines{"FILENAME=DOS, $\r", "SEGNAME=DOS, $\r", "$ kept with its carriage return\r"};
    // The file works on the vector it was given, so the expected lines are kept apart from it.
    const auto given = lines;
    CMASTERFILE file(lines, 1);
    ASSERT_EQ(file.GETERROR(), 0) << file.GETPARSEERRORMSG();
    EXPECT_EQ(file.trailingComment(), "");  // the carriage return is no part of the comment
    EXPECT_EQ(file.writeLines(), given);
}

// A setter makes its declaration lose its old layout: it is rewritten with keywords in a fixed
// order, while its comment and the untouched declarations around it stay. Each case makes one such
// edit, compares the whole text, then parses the result again.
TEST(MasterWriter, ChangedDeclarationsAreWrittenInCanonicalForm)
{
    using Change = std::function<void(CMASTERFILE&)>;
    // Gives the first field of the root segment, which is the one the field cases edit.
    auto field = [](CMASTERFILE& f) { return f.GETROOTSEG()->GETFIELDATINDEX(0); };
    struct Case {
        const char* name;
        const char* text;
        Change change;
        const char* expected;
    };
    const Case cases[] = {
        {"positional field gets keywords, comment kept",
         "FILENAME=F, $\nSEGNAME=S, $\n$ region\nFIELDNAME=REGION, RGN, A10, A10, $ the region\n",
         [&](CMASTERFILE& f) { field(f)->SETALIAS("REG"); },
         "FILENAME=F, $\nSEGNAME=S, $\n$ region\nFIELDNAME=REGION, ALIAS=REG, USAGE=A10, ACTUAL=A10, $ the region\n"},
        {"continued declaration on one line",
         "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=UNITS,\n   USAGE=I5,\n   ACTUAL=A5, $\n",
         [&](CMASTERFILE& f) { field(f)->SETFORMAT("I6"); },
         "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=UNITS, USAGE=I6, ACTUAL=A5, $\n"},
        {"title line breaks become commas", "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=UNITS, $\n",
         [&](CMASTERFILE& f) { field(f)->SETTITLE("Units\r\nSold\nToday"); },
         "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=UNITS, TITLE='Units,Sold,Today', $\n"},
        {"quotes doubled", "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=CITY, $\n",
         [&](CMASTERFILE& f) { field(f)->SETDESC("Store's town\n(main)"); },
         "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=CITY, DESCRIPTION='Store''s town (main)', $\n"},
        {"cleared value drops the attribute", "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, ALIAS=B, USAGE=A1, $\n",
         [&](CMASTERFILE& f) { field(f)->SETALIAS(""); }, "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, USAGE=A1, $\n"},
        {"flags", "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, MISSING=ON, HELP='Type it', $\n",
         [&](CMASTERFILE& f) {
             // Turning the flag off drops MISSING altogether and does not write MISSING=OFF. The
             // HELP keyword of the input also comes back under its canonical name HELPMESSAGE,
             // because the whole declaration is rewritten.
             field(f)->SETMISSING(0);
             field(f)->SETINDEXED(1);
         },
         "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, HELPMESSAGE='Type it', FIELDTYPE=I, $\n"},
        {"accept list", "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, ACCEPT=1 TO 5, TITLE=T, $\n",
         [&](CMASTERFILE& f) {
             // The list is built completely before SETACCEPTS takes it over; after the move the
             // field owns it and the local pointer is empty.
             auto list = std::make_unique<CACCEPTS>(field(f));
             list->ADD("EAST");
             list->ADD("NORTH EAST");
             list->ADD("A,B");
             // As a bare word this value would read as the separator between two values, so it is
             // written 'or' in quotes. The blank in NORTH EAST and the comma in A,B call for
             // quotes too, while EAST stays bare.
             list->ADD("or");
             field(f)->SETACCEPTS(std::move(list));
         },
         "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, ACCEPT=EAST OR 'NORTH EAST' OR 'A,B' OR 'or', TITLE=T, $\n"},
        {"accept range with empty ends", "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, $\n",
         [&](CMASTERFILE& f) { field(f)->SETACCEPTS(std::make_unique<CACCEPTS>(field(f), "", "")); },
         "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, ACCEPT='' TO '', $\n"},
        {"accept look-up", "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, $\n",
         [&](CMASTERFILE& f) { field(f)->SETACCEPTS(std::make_unique<CACCEPTS>(field(f), "CODE", "STORES", "SC")); },
         "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, ACCEPT=FIND(CODE IN STORES AS SC), $\n"},
        {"accept removed", "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, ACCEPT=X OR Y, $\n",
         [&](CMASTERFILE& f) { field(f)->SETACCEPTS(nullptr); }, "FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, $\n"},
        {"segment renamed, children follow",
         "FILENAME=F, $\nSEGNAME=DEPT, $\nSEGNAME=EMP, PARENT=dept, $\nSEGNAME=SITE, PARENT=EMP, $\n",
         [](CMASTERFILE& f) { f.GETROOTSEG()->SETSEGNAME("DIV"); },
         "FILENAME=F, $\nSEGNAME=DIV, $\nSEGNAME=EMP, PARENT=DIV, $\nSEGNAME=SITE, PARENT=EMP, $\n"},
        {"segment attributes appended in order", "FILENAME=F, $\nSEGNAME=DEPT, $\nSEGNAME=JOBS, PARENT=DEPT, $\n",
         [](CMASTERFILE& f) {
             // The expected break falls where the line would grow too long: up to CRKEY=JOB and
             // its comma it has 65 characters, and the 15 of the next attribute with its blank and
             // comma would make 80, one over the limit of 79.
             CMASTERSEGMENT* s = f.FINDSEGMENT("JOBS");
             EXPECT_EQ(s->SETSEGTYPE("KU"), 0);
             s->SETCRFILE("JOBFILE");
             s->SETCRKEY("JOB");
             s->SETCRSEG("JOBROOT");
             s->SETLOCATION("JOBLOC");
             s->SETENCRYPTED(1);
         },
         "FILENAME=F, $\nSEGNAME=DEPT, $\nSEGNAME=JOBS, PARENT=DEPT, SEGTYPE=KU, CRFILE=JOBFILE, CRKEY=JOB,\n"
         "      CRSEG=JOBROOT, LOCATION=JOBLOC, ENCRYPT=ON, $\n"},
        {"clipboard segment gets its $", "FILENAME=DUMMY\nSEGNAME=ORIGIN,SEGTYPE=S1\nFIELDNAME=A, $\n",
         [](CMASTERFILE& f) { f.GETROOTSEG()->SETSEGTYPE("S2"); },
         "FILENAME=DUMMY\nSEGNAME=ORIGIN, SEGTYPE=S2, $\nFIELDNAME=A, $\n"},
        {"define text", "FILENAME=F, $\nSEGNAME=S, $\nDEFINE NET/D8 = A\n   - B; $ net\n",
         [](CMASTERFILE& f) { EXPECT_EQ(f.GETROOTSEG()->defines()[0]->SETTEXT("NETPAY/D12.2 = GROSS\r\n - TAX"), 0); },
         "FILENAME=F, $\nSEGNAME=S, $\nDEFINE NETPAY/D12.2 = GROSS  - TAX; $ net\n"},
        {"define without format", "FILENAME=F, $\nSEGNAME=S, $\nDEFINE NET/D8 = A;\n",
         [](CMASTERFILE& f) { EXPECT_EQ(f.GETROOTSEG()->defines()[0]->SETTEXT("NET/ = A + 1"), 0); },
         "FILENAME=F, $\nSEGNAME=S, $\nDEFINE NET/ = A + 1;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Master m(c.text);
        // A text that does not parse ends the test here, since the changes reach straight for the
        // root segment and its fields.
        ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
        c.change(m.file);
        EXPECT_EQ(m.file.GETMODIFIED(), 1);
        EXPECT_EQ(joined(m.file.writeLines()), c.expected);
        // What was written reads back as the changed objects.
        auto written = m.file.writeLines();
        CMASTERFILE again(written, 0);
        ASSERT_EQ(again.GETERROR(), 0) << again.GETPARSEERRORMSG();
        // Equality ignores layout, so this shows that the canonical text lost no value, even where
        // quotes or line breaks were added. The comparison with the expected text alone would not
        // show that the parser accepts it.
        EXPECT_TRUE(again == m.file);
    }
}

// First an unchanged master is written and read, then one with a field, a segment and a define
// changed. The second round mixes rewritten declarations with ones kept as they were.
TEST(MasterWriter, ReadWriteReadGivesEqualObjects)
{
    Master m(kSample);
    ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
    auto written = m.file.writeLines();
    CMASTERFILE same(written, 0);
    ASSERT_EQ(same.GETERROR(), 0) << same.GETPARSEERRORMSG();
    EXPECT_TRUE(same == m.file);

    CMASTERFIELD* units = m.file.findField("UNITS");
    units->SETNAME("QTY");
    units->SETTITLE("Quantity");
    m.file.FINDSEGMENT("STORE")->SETLOCATION("STORES");
    // The define's text is set by hand to use the field's new name, QTY.
    m.file.GETROOTSEG()->defines()[0]->SETTEXT("REVENUE/D12.2 = QTY * 2.5");
    // The earlier copy must now differ; otherwise the equality checks in this test would prove
    // nothing.
    EXPECT_FALSE(same == m.file);
    auto changed = m.file.writeLines();
    CMASTERFILE again(changed, 0);
    ASSERT_EQ(again.GETERROR(), 0) << again.GETPARSEERRORMSG();
    EXPECT_TRUE(again == m.file);
    EXPECT_EQ(again.findField("QTY")->GETTITLE(), "Quantity");
    // The comment after the $ survives the rewriting with its leading blank, although equality
    // would not notice its loss.
    EXPECT_EQ(again.findField("QTY")->trailingComment(), " count");
}

// Each value holds something the syntax could take for its own, such as a comma, a $, a quote or
// an outer blank, or is there for contrast. Inside quotes a quote is doubled, so O'Brien has to be
// written 'O''Brien' and read back with one.
TEST(MasterWriter, ValuesThatNeedQuotesReadBackAsSet)
{
    const std::string values[] = {"A,B", "$1", "O'Brien", "''", " lead", "trail ", "plain words", "x=y", "\xE4\x81"};
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        Master m("FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, $\n");
        CMASTERFIELD* a = m.file.findField("A");
        a->SETDESC(value);
        // The same value goes into a second attribute, so the quoting is seen to work for both
        // within one declaration.
        a->SETALIAS(value);
        auto written = m.file.writeLines();
        CMASTERFILE again(written, 0);
        ASSERT_EQ(again.GETERROR(), 0) << again.GETPARSEERRORMSG();
        EXPECT_EQ(again.findField("A")->GETDESC(), value);
        EXPECT_EQ(again.findField("A")->GETALIAS(), value);
    }
}

// Breaks come only between attributes, never inside a value, so a value longer than a line makes
// its line too long and is the one exception to the limit of 79.
TEST(MasterWriter, LongDeclarationsAreBrokenAfterCommas)
{
    Master m("FILENAME=F, $\nSEGNAME=S, $\nFIELDNAME=A, $\n");
    CMASTERFIELD* a = m.file.findField("A");
    a->SETALIAS("ALIAS_OF_A_RATHER_LONG_FIELD");
    a->SETFORMAT("D12.2C");
    a->SETACTUAL("A12");
    a->SETTITLE("A title,of two lines");
    a->SETDESC("A description long enough to need a line of its own");
    a->SETHELP(std::string(90, 'H'));  // longer than a line: stands alone on its line
    auto lines = m.file.writeLines();
    // Two lines belong to the file and the segment, so more than four in all means that the field
    // took at least three and was really broken up.
    ASSERT_GT(lines.size(), 4u);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        if (lines[i].find(std::string(90, 'H')) == std::string::npos) {
            EXPECT_LE(lines[i].size(), 79u);
        }
        if (i > 2) {
            EXPECT_EQ(lines[i].substr(0, 6), "      ");
        }
    }
    CMASTERFILE again(lines, 0);
    ASSERT_EQ(again.GETERROR(), 0) << again.GETPARSEERRORMSG();
    EXPECT_TRUE(again == m.file);
}

// The flag follows real differences, not calls: equal values and refused changes leave it at 0, a
// real change sets it to 1, and SAVE clears it again.
TEST(MasterWriter, ModifiedFlagAndSave)
{
    Master m(kSample);
    const auto original = m.lines;
    CMASTERFIELD* region = m.file.findField("REGION");

    // Setting what is already there changes nothing.
    region->SETALIAS("RGN");
    // REGION's text has neither MISSING nor an index, so 0 is what these two flags already hold.
    region->SETMISSING(0);
    region->SETINDEXED(0);
    m.file.GETROOTSEG()->SETSEGTYPE("S1");
    // A new list object with the same values in the same order counts as no change, so SETACCEPTS
    // must compare contents and not pointers.
    auto same = std::make_unique<CACCEPTS>(region);
    for (const char* v : {"EAST", "WEST", "NORTH EAST"})
        same->ADD(v);
    region->SETACCEPTS(std::move(same));
    EXPECT_EQ(m.file.GETMODIFIED(), 0);
    EXPECT_FALSE(region->isChanged());

    // Refused changes leave everything as it was.
    EXPECT_EQ(m.file.GETROOTSEG()->SETSEGTYPE("XX"), 1);
    // These three texts could not be written as a define and read back: one has no head with a
    // name and a format before an equals sign, one has a semicolon that would end the define
    // early, and one has a quote that is never closed. Each returns 1.
    EXPECT_EQ(m.file.GETROOTSEG()->defines()[0]->SETTEXT("NO HEAD"), 1);
    EXPECT_EQ(m.file.GETROOTSEG()->defines()[0]->SETTEXT("X/I5 = A; B"), 1);
    EXPECT_EQ(m.file.GETROOTSEG()->defines()[0]->SETTEXT("X/I5 = 'open"), 1);
    EXPECT_EQ(m.file.GETMODIFIED(), 0);
    // The lines are compared as well as the flag, because a refused text that was half taken over
    // would show up here.
    EXPECT_EQ(m.file.writeLines(), original);

    region->SETALIAS("REG");
    EXPECT_EQ(m.file.GETMODIFIED(), 1);
    EXPECT_TRUE(region->isChanged());
    EXPECT_EQ(m.lines, original);  // nothing is written before SAVE
    ASSERT_EQ(m.file.SAVE(), 0);
    EXPECT_EQ(m.file.GETMODIFIED(), 0);
    EXPECT_NE(m.lines, original);
    EXPECT_EQ(m.lines, m.file.writeLines());
    // The break comes before ACCEPT because the first line has 49 characters and the accept list,
    // with its blank and comma, would add 37 and make 86, over the limit of 79.
    EXPECT_EQ(m.lines[5], "FIELDNAME=REGION, ALIAS=REG, USAGE=A5, ACTUAL=A5,");
    EXPECT_EQ(m.lines[6], "      ACCEPT=EAST OR WEST OR 'NORTH EAST', $");

    std::vector<std::string> elsewhere;
    // Saving into another vector works even though the flag is already 0, and it fills that vector
    // with the complete text.
    EXPECT_EQ(m.file.SAVE(elsewhere), 0);
    EXPECT_EQ(elsewhere, m.lines);
}

// Lines of single declarations are appended after a small made-up head, and the result must parse
// as a master of its own. The fields are then compared across the two masters, which works because
// equality looks at contents only.
TEST(MasterWriter, FieldLinesForTheClipboardParseAlone)
{
    Master m(kSample);
    // Neither head line ends in a $, so the parser has to see the next keyword as the start of a
    // new declaration.
    std::vector<std::string> clip{"FILENAME=DUMMY", "SEGNAME=ORIGIN,SEGTYPE=S1"};
    CMASTERFIELD* units = m.file.findField("UNITS");
    units->WRITE(clip);
    m.file.findField("REGION")->WRITE(clip);
    // Two head lines, one line for UNITS and two for REGION, whose declaration keeps its continued
    // layout because it was not changed.
    EXPECT_EQ(clip.size(), 5u);
    CMASTERFILE pasted(clip, 0);
    ASSERT_EQ(pasted.GETERROR(), 0) << pasted.GETPARSEERRORMSG();
    auto fields = pasted.GETROOTSEG()->fields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_TRUE(*fields[0] == *units);
    EXPECT_TRUE(*fields[1] == *m.file.findField("REGION"));

    std::vector<std::string> withComments;
    // With 1 as the second argument the comment line above the segment is written too, ahead of
    // it. The segment's fields are not part of what it writes.
    m.file.FINDSEGMENT("STORE")->WRITE(withComments, 1);
    EXPECT_EQ(withComments,
              (std::vector<std::string>{"  $ indented comment", "SEGNAME=STORE, SEGTYPE=S1, PARENT=REGION"}));
}

// Objects made by hand have no source lines to fall back on, so they count as changed from the
// start and are written in canonical form. They are declared after m and so are destroyed before
// it, which matters because they hold pointers to its segment.
TEST(MasterWriter, ObjectsMadeInCodeAreWrittenCanonically)
{
    Master m("FILENAME=F, $\nSEGNAME=ROOT, $\n");
    CMASTERSEGMENT* root = m.file.GETROOTSEG();

    CMASTERFIELD empty(root, 0);
    // The name keyword is written even when it has no value, unlike the other attributes, which
    // are left out when empty.
    EXPECT_EQ(empty.canonicalLines(), (std::vector<std::string>{"FIELDNAME=, $"}));
    EXPECT_TRUE(empty.isChanged());
    empty.SETNAME("NEW");
    empty.SETFORMAT("A5");
    std::vector<std::string> lines;
    empty.WRITE(lines, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"FIELDNAME=NEW, USAGE=A5, $"}));

    CMASTERSEGMENT child(root, &m.file);
    child.SETSEGNAME("KID");
    // PARENT comes from the segment passed to the constructor; no setter was called for it.
    EXPECT_EQ(child.canonicalLines(), (std::vector<std::string>{"SEGNAME=KID, PARENT=ROOT, $"}));
    EXPECT_EQ(child.parent(), root);

    CMASTERDEFINE define(root);
    EXPECT_EQ(define.SETTEXT("TOTAL/D12.2 = A + B"), 0);
    EXPECT_EQ(define.canonicalLines(), (std::vector<std::string>{"DEFINE TOTAL/D12.2 = A + B;"}));
    EXPECT_EQ(define.segment(), root);
}

// Two texts are equal when they declare the same things in the same order. Spacing, keywords
// against positions, quotes and comments do not count.
TEST(MasterWriter, EqualityComparesMeaningNotLayout)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Case is ignored in words of the syntax such as ON and OR but kept in values, so alias b
    // differs from B. MISSING=OFF equals leaving it out. A range from 1 to 2 is not the list of 1
    // and 2, even with the same two values.
    const Case cases[] = {
        {"FIELDNAME=A, B, I5, A5, $", "FIELDNAME = A ,ALIAS=B,\n USAGE=I5, ACTUAL=A5 $ other layout", true},
        {"FIELDNAME=A, MISSING=OFF, $", "FIELDNAME=A, $", true},
        {"FIELDNAME=A, MISSING=on, $", "FIELDNAME=A, MISSING=ON, $", true},
        {"FIELDNAME=A, ACCEPT='EAST' OR WEST, $", "FIELDNAME=A, ACCEPT=EAST or 'WEST', $", true},
        {"FIELDNAME=A, B, $", "FIELDNAME=A, C, $", false},
        {"FIELDNAME=A, b, $", "FIELDNAME=A, B, $", false},
        {"FIELDNAME=A, MISSING=ON, $", "FIELDNAME=A, $", false},
        {"FIELDNAME=A, ACCEPT=1 TO 2, $", "FIELDNAME=A, ACCEPT=1 OR 2, $", false},
        {"FIELDNAME=A, $\nFIELDNAME=B, $", "FIELDNAME=B, $\nFIELDNAME=A, $", false},
        {"FIELDNAME=A, $\nDEFINE X/I5 = A;", "DEFINE X/I5 = A;\nFIELDNAME=A, $", false},
        {"DEFINE X/I5 = A;", "DEFINE X/I5 = A ;", true},
        {"DEFINE X/I5 = A;", "DEFINE X/I6 = A;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        // Both fragments get the same file and segment head, so a difference can come only from
        // the declarations under test.
        Master a(std::string("FILENAME=F, $\nSEGNAME=S, $\n") + c.a + "\n");
        Master b(std::string("FILENAME=F, $\nSEGNAME=S, $\n") + c.b + "\n");
        ASSERT_EQ(a.file.GETERROR(), 0) << a.file.GETPARSEERRORMSG();
        ASSERT_EQ(b.file.GETERROR(), 0) << b.file.GETPARSEERRORMSG();
        EXPECT_EQ(a.file == b.file, c.equal);
    }
}

}  // namespace
}  // namespace zolva::schema
