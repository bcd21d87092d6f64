// Tests of reading master files: each declaration kind, positional and quoted values, line
// continuation, comments, walks and look-ups, malformed files with their line and column.
#include "platform/schema/master_file.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <utility>

#include <unistd.h>

#include "tests/platform/schema/master_test_support.h"

namespace zolva::schema {
namespace {

using testing::joined;
using testing::Master;

constexpr std::string_view kHead = "FILENAME=F, SUFFIX=FIX, $\nSEGNAME=S, $\n";

// A tree of four segments in which file order and depth-first order differ: JOBSEG belongs to EMP
// but is declared after PROJECT. RECTYPE occurs in three segments, so look-ups by a bare name have
// to choose one, and JOBSEG has no fields, which gives the walks an empty segment. BONUS sits
// between two fields of EMP to show that defines are counted apart from fields.
const char* const kHierarchy =
    "FILENAME=EMPDATA, SUFFIX=FIX, $\n"
    "SEGNAME=DEPT, SEGTYPE=S1, $\n"
    "FIELDNAME=RECTYPE, ALIAS=D, USAGE=A1, ACTUAL=A1, $\n"
    "FIELDNAME=DEPT_CODE, DCODE, A4, A4, $\n"
    "SEGNAME=EMP, SEGTYPE=S1, PARENT=DEPT, $\n"
    "FIELDNAME=RECTYPE, ALIAS=E, USAGE=A1, ACTUAL=A1, $\n"
    "FIELDNAME=EMP_ID, EID, A5, A5, $\n"
    "DEFINE BONUS/D8.2 = 100;\n"
    "FIELDNAME=JOB, JB, A3, A3, $\n"
    "SEGNAME=PROJECT, SEGTYPE=S1, PARENT=DEPT, $\n"
    "FIELDNAME=RECTYPE, ALIAS=P, USAGE=A1, ACTUAL=A1, $\n"
    "SEGNAME=JOBSEG, SEGTYPE=KU, PARENT=EMP, CRFILE=JOBS, CRKEY=JOB, $\n";

// Turns segment pointers into their names, in the same order, so that a failed comparison prints
// readable text instead of addresses.
std::vector<std::string> names(const std::vector<CMASTERSEGMENT*>& segments)
{
    std::vector<std::string> out;
    for (auto* s : segments)
        out.push_back(s->GETSEGNAME());
    return out;
}

// Each case puts one field under segment S and checks its attributes through the getters. An
// attribute that is left out reads as an empty string, or as 0 for the two flags, so the cases
// also show that no value slips into a neighbouring attribute.
TEST(MasterFileRead, FieldDeclarations)
{
    struct Case {
        const char* name;
        const char* text;
        const char *field, *alias, *usage, *actual, *title, *desc, *help;
        // 1 for MISSING=ON and for FIELDTYPE=I, in either case of letters; 0 when the attribute is
        // absent or MISSING is OFF.
        int missing, indexed;
    };
    // Values without a keyword fill ALIAS, USAGE and ACTUAL in that order, and an empty one still
    // uses up its place: in "REGION, , A10, A10" the alias is empty and both formats stay put. A
    // line end inside a value, with the indentation after it, counts as one blank, so "Units" and
    // "    sold" give "Units sold". If the next line opens with a keyword and "=", the value ends
    // there even without a comma. Within quotes, commas and "$" are plain text and a doubled quote
    // stands for one.
    const Case cases[] = {
        {"keywords", "FIELDNAME=UNITS, ALIAS=UNT, USAGE=I5, ACTUAL=A5, $", "UNITS", "UNT", "I5", "A5", "", "", "", 0,
         0},
        {"positional", "FIELDNAME=REGION, RGN, A10, A10, $", "REGION", "RGN", "A10", "A10", "", "", "", 0, 0},
        {"positional then keywords", "FIELDNAME=REGION, RGN, USAGE=A10, ACTUAL=A10, $", "REGION", "RGN", "A10", "A10",
         "", "", "", 0, 0},
        {"empty positional keeps its place", "FIELDNAME=REGION, , A10, A10, $", "REGION", "", "A10", "A10", "", "", "",
         0, 0},
        {"synonyms in lower case, values keep case",
         "field=Units, alias=unt, format=i5, actual=a5, desc='Units sold', help='Type a number', $", "Units", "unt",
         "i5", "a5", "", "Units sold", "Type a number", 0, 0},
        {"blanks around = and commas", "  FIELDNAME = UNITS ,ALIAS= UNT,USAGE =I5 , ACTUAL=A5 $", "UNITS", "UNT", "I5",
         "A5", "", "", "", 0, 0},
        {"quoted values", "FIELDNAME=CITY, TITLE='Town,Name', DESCRIPTION='Store''s town, $ too', $", "CITY", "", "",
         "", "Town,Name", "Store's town, $ too", "", 0, 0},
        {"continued after commas", "FIELDNAME=UNITS,\n   ALIAS=UNT, USAGE=I5,\n   ACTUAL=A5, $", "UNITS", "UNT", "I5",
         "A5", "", "", "", 0, 0},
        {"continued before a keyword", "FIELDNAME=UNITS, ALIAS=UNT\n  USAGE=I5, ACTUAL=A5, $", "UNITS", "UNT", "I5",
         "A5", "", "", "", 0, 0},
        {"value over a line end", "FIELDNAME=UNITS, TITLE=Units\n    sold, $", "UNITS", "", "", "", "Units sold", "",
         "", 0, 0},
        {"flags", "FIELDNAME=RETURNS, RET, I3, A3, MISSING=on, FIELDTYPE=I, $", "RETURNS", "RET", "I3", "A3", "", "",
         "", 1, 1},
        {"MISSING=OFF", "FIELDNAME=RETURNS, MISSING=OFF, $", "RETURNS", "", "", "", "", "", "", 0, 0},
        {"no comma before $", "FIELDNAME=UNITS, UNT, I5, A5 $", "UNITS", "UNT", "I5", "A5", "", "", "", 0, 0},
        {"quoted empty value", "FIELDNAME=UNITS, ALIAS='', USAGE=I5, $", "UNITS", "", "I5", "", "", "", "", 0, 0},
        {"$ on a line of its own", "FIELDNAME=UNITS, USAGE=I5,\n$ end of UNITS", "UNITS", "", "I5", "", "", "", "", 0,
         0},
        {"tab as blank", "FIELDNAME=\tUNITS,\tALIAS=UNT,\t$", "UNITS", "UNT", "", "", "", "", "", 0, 0},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.name);
        Master m(std::string(kHead) + c.text + "\n");
        // This has to stop the test on an error: a file that failed to parse has no root segment,
        // and the next line would call through a null pointer.
        ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
        auto fields = m.file.GETROOTSEG()->fields();
        // Guards the index below, and shows that a continued declaration is still read as one
        // field.
        ASSERT_EQ(fields.size(), 1u);
        const CMASTERFIELD& f = *fields[0];
        EXPECT_EQ(f.GETNAME(), c.field);
        EXPECT_EQ(f.GETALIAS(), c.alias);
        EXPECT_EQ(f.GETFORMAT(), c.usage);
        EXPECT_EQ(f.GETACTUAL(), c.actual);
        EXPECT_EQ(f.GETTITLE(), c.title);
        EXPECT_EQ(f.GETDESC(), c.desc);
        EXPECT_EQ(f.GETHELP(), c.help);
        EXPECT_EQ(f.GETMISSING(), c.missing);
        EXPECT_EQ(f.GETINDEXED(), c.indexed);
    }
}

// The getters can't tell whether a value came with its keyword or by position, nor in which order
// the values stood. The attribute list can: REGION, RGN, A10, A10 must appear as FIELDNAME, ALIAS,
// USAGE and ACTUAL, followed by the TITLE that was written with its keyword.
TEST(MasterFileRead, PositionalValuesAreKeptUnderTheirKeywordsInOrder)
{
    Master m(std::string(kHead) + "FIELDNAME=REGION, RGN, A10, A10, TITLE=Region, $\n");
    ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
    std::vector<Keyword> order;
    for (const auto& a : m.file.GETROOTSEG()->fields()[0]->attributes())
        order.push_back(a.keyword);
    EXPECT_EQ(order,
              (std::vector{Keyword::FIELDNAME, Keyword::ALIAS, Keyword::USAGE, Keyword::ACTUAL, Keyword::TITLE}));
}

// The second segment is written in lower case and runs over two lines. Keywords and references
// match whatever their case, while the stored values keep the spelling of the file.
TEST(MasterFileRead, SegmentDeclarations)
{
    Master m(
        "FILENAME=ORD, SUFFIX=FIX, REMARKS='Orders, by customer', $\n"
        "SEGNAME=CUSTOMER, SEGTYPE=S1, $\n"
        "segment=Orders, segtype=ku, parent=customer, crfile=ORDFILE, crkey=CUST_NO, crseg=ORDROOT,\n"
        "   location=ORDLOC, encrypt=on, $\n");
    ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
    EXPECT_EQ(m.file.GETMASTERFILENAME(), "ORD");
    EXPECT_EQ(m.file.GETSUFFIX(), "FIX");
    EXPECT_EQ(m.file.attribute(Keyword::REMARKS), "Orders, by customer");
    EXPECT_EQ(m.file.GETFILETYPE(), 1);
    // Searches in capitals for a segment declared as "Orders"; the name returned below is still
    // the declared spelling.
    CMASTERSEGMENT* orders = m.file.FINDSEGMENT("ORDERS");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->GETSEGNAME(), "Orders");
    EXPECT_EQ(orders->GETSEGTYPE(), "ku");
    // The code comes from the type without regard to case, so "ku" gives the same 5 as "KU", while
    // GETSEGTYPE() returns the text as written.
    EXPECT_EQ(orders->GETSEGTYPECODE(), 5);
    EXPECT_EQ(orders->GETPARENTNAME(), "customer");
    // PARENT=customer has to resolve to the segment CUSTOMER itself. GETPARENTNAME() only repeats
    // the text, so the link is checked separately by pointer.
    EXPECT_EQ(orders->parent(), m.file.GETROOTSEG());
    EXPECT_EQ(orders->GETCRFILE(), "ORDFILE");
    EXPECT_EQ(orders->GETCRKEY(), "CUST_NO");
    EXPECT_EQ(orders->GETCRSEG(), "ORDROOT");
    EXPECT_EQ(orders->GETLOCATION(), "ORDLOC");
    EXPECT_EQ(orders->GETENCRYPTED(), 1);
    // A cross-referenced segment may stand without any fields of its own.
    EXPECT_EQ(orders->GETNUMFIELDS(), 0);
    EXPECT_EQ(m.file.GETROOTSEG()->GETENCRYPTED(), 0);
    EXPECT_EQ(m.file.GETROOTSEG()->GETPARENTNAME(), "");
}

// Calls the static conversion directly, so types that a whole file would be rejected for can be
// tried as well; they give -1.
TEST(MasterFileRead, SegmentTypeCodes)
{
    struct Case {
        const char* type;
        int code;
    };
    // Digits after S matter only in being zero or not: "S1" and "s12" give 0, but "S0" and "S00"
    // give 4. SH also takes a number, and both "SH" and "SH2" give 1. An empty or blank type has a
    // code of its own, 3, and is not an error. Other trailing characters spoil the type, so "S1A"
    // and "SHX" give -1, and so does a lone "K".
    const Case cases[] = {
        {"S", 0},   {"S1", 0},  {"s12", 0}, {"S0", 4},   {"S00", 4},  {"SH", 1},  {"SH2", 1},
        {"U", 2},   {"", 3},    {" ", 3},   {"KU", 5},   {"KM", 6},   {"DKU", 7}, {"DKM", 8},
        {"KLU", 9}, {"kl", 10}, {"X", -1},  {"S1A", -1}, {"SHX", -1}, {"K", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(CMASTERSEGMENT::segmentTypeCode(c.type), c.code);
    }
}

// The file type follows from the suffix: ZOL gives 0 in either case of letters, and the other
// suffixes here, as well as none at all, give 1. The last case shows that comments and blank lines
// may come before FILENAME.
TEST(MasterFileRead, FileDeclarations)
{
    struct Case {
        const char* text;
        const char* name;
        const char* suffix;
        int fileType;
    };
    const Case cases[] = {
        {"FILENAME=SALES, SUFFIX=ZOL, $", "SALES", "ZOL", 0},
        {"FILE=sales, SUFFIX=zol, $", "sales", "zol", 0},
        {"FILENAME=SALES, SUFFIX=COM, $", "SALES", "COM", 1},
        {"FILENAME=SALES, $", "SALES", "", 1},
        {"$ a comment first\n\nFILENAME=SALES, SUFFIX=OFIX, $", "SALES", "OFIX", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A file without a segment is an error, so each case needs this minimal one before its
        // file attributes can be read.
        Master m(std::string(c.text) + "\nSEGNAME=S, $\n");
        ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
        EXPECT_EQ(m.file.GETMASTERFILENAME(), c.name);
        EXPECT_EQ(m.file.GETSUFFIX(), c.suffix);
        EXPECT_EQ(m.file.GETFILETYPE(), c.fileType);
    }
}

// A define ends at the first ";" outside quotes and not at "$", and what follows on that line is
// kept unchanged as its trailing comment. Names used in the expression are not looked up: UNITS
// and PRICE are not declared here, yet the file reads without error.
TEST(MasterFileRead, Defines)
{
    struct Case {
        const char* text;
        const char *name, *format, *expression, *trailing;
    };
    // The expression loses the blanks around it but keeps those inside, so "UNITS * PRICE" and
    // "UNITS*PRICE" stay different texts. A line break with its indentation becomes one blank, as
    // in a field value. The ";" in 'A;B' does not end the define. The "/" is required but the
    // format after it may be empty, and two blanks after the last ";" come back as a trailing
    // comment of two blanks.
    const Case cases[] = {
        {"DEFINE REVENUE/D12.2 = UNITS * PRICE; $ money in", "REVENUE", "D12.2", "UNITS * PRICE", " $ money in"},
        {"DEFINE REVENUE/D12.2=UNITS*PRICE;", "REVENUE", "D12.2", "UNITS*PRICE", ""},
        {"DEFINE NET/D12.2 = (UNITS - RETURNS)\n     * PRICE;", "NET", "D12.2", "(UNITS - RETURNS) * PRICE", ""},
        {"DEFINE FLAG/A3 = IF CITY EQ 'A;B' THEN 'YES' ELSE 'NO';", "FLAG", "A3",
         "IF CITY EQ 'A;B' THEN 'YES' ELSE 'NO'", ""},
        {"DEFINE X/ = A + B;", "X", "", "A + B", ""},
        {"define Total / I8 = A + B ;  ", "Total", "I8", "A + B", "  "},
        {"DEFINE\n  LATE/I5 = 1;", "LATE", "I5", "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The define follows a field in the same segment, so the count checked below also shows
        // that the field is not counted as a define.
        Master m(std::string(kHead) + "FIELDNAME=A, USAGE=I5, $\n" + c.text + "\n");
        ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
        CMASTERSEGMENT* s = m.file.GETROOTSEG();
        ASSERT_EQ(s->GETNUMDEFINES(), 1);
        POSITION pos = s->GETFIRSTDEFINEPOS();
        CMASTERDEFINE* d = s->GETNEXTDEFINE(pos);
        ASSERT_NE(d, nullptr);
        // GETNEXTDEFINE() returns the current define and moves the position on; after the only one
        // the position must test false, which is what ends the walking loops.
        EXPECT_FALSE(pos);
        EXPECT_EQ(d->GETFIELDNAME(), c.name);
        EXPECT_EQ(d->GETFORMAT(), c.format);
        EXPECT_EQ(d->GETEXPRESSION(), c.expression);
        EXPECT_EQ(d->trailingComment(), c.trailing);
        EXPECT_EQ(d->segment(), s);
    }
}

// The ACCEPT value takes one of three forms, and the parts that belong to the other forms stay
// empty. Each case therefore checks all the parts, so that a range can't leave values in the list,
// nor a FIND in the range.
TEST(MasterFileRead, AcceptConditions)
{
    struct Case {
        const char* accept;
        int format;
        std::vector<std::string> items;
        const char *from, *to, *field, *file, *asField;
    };
    // A single value counts as a list of one. OR, TO, FIND and IN are recognised in either case,
    // quotes are taken off the values, and a comma inside quotes does not end the attribute:
    // "'A,B' or C" gives the items "A,B" and "C". AS may be left out of FIND, which leaves
    // GETASFIELD() empty.
    const Case cases[] = {
        {"EAST OR WEST OR 'NORTH EAST'", CACCEPTS::LIST, {"EAST", "WEST", "NORTH EAST"}, "", "", "", "", ""},
        {"'A,B' or C", CACCEPTS::LIST, {"A,B", "C"}, "", "", "", "", ""},
        {"EAST", CACCEPTS::LIST, {"EAST"}, "", "", "", "", ""},
        {"'EAST'", CACCEPTS::LIST, {"EAST"}, "", "", "", "", ""},
        {"1 TO 100", CACCEPTS::RANGE, {}, "1", "100", "", "", ""},
        {"'A' to 'M'", CACCEPTS::RANGE, {}, "A", "M", "", "", ""},
        {"FIND(STORE_CODE IN STORES AS CODE)", CACCEPTS::FIND, {}, "", "", "STORE_CODE", "STORES", "CODE"},
        {"find ( JOBCODE in JOBS )", CACCEPTS::FIND, {}, "", "", "JOBCODE", "JOBS", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept);
        Master m(std::string(kHead) + "FIELDNAME=A, USAGE=A10, ACCEPT=" + c.accept + ", $\n");
        ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
        const CACCEPTS* a = m.file.GETROOTSEG()->fields()[0]->GETACCEPTS();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GETFORMAT(), c.format);
        EXPECT_EQ(a->items(), c.items);
        // One past the last item gives null. For a range or a FIND the list is empty, so this asks
        // for index 0.
        EXPECT_EQ(a->GETAT(c.items.size()), nullptr);
        EXPECT_EQ(a->GETFROM(), c.from);
        EXPECT_EQ(a->GETTO(), c.to);
        EXPECT_EQ(a->GETFIELD(), c.field);
        EXPECT_EQ(a->GETFILE(), c.file);
        EXPECT_EQ(a->GETASFIELD(), c.asField);
    }
}

// A FILENAME or SEGNAME declaration may lack its "$" when the next line starts another
// declaration. The text must also be written back exactly as it came, with no "$" added where
// there was none.
TEST(MasterFileRead, StubsAndClipboardTextsWithoutTheirDollar)
{
    struct Case {
        const char* text;
        const char* segment;
        const char* type;
        int fields;
    };
    const Case cases[] = {
        {"FILENAME=SALES,SUFFIX=ZOL\nSEGNAME=SALES,SEGTYPE=S1,$\n", "SALES", "S1", 0},
        {"FILENAME=CARS,SUFFIX=FIX\nSEGNAME=CARS,$\n", "CARS", "", 0},
        {"FILENAME=DUMMY\nSEGNAME=ORIGIN,SEGTYPE=S1\nFIELDNAME=A, ALIAS=B, USAGE=A5, $\n", "ORIGIN", "S1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Master m(c.text);
        ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
        EXPECT_EQ(m.file.GETROOTSEG()->GETSEGNAME(), c.segment);
        EXPECT_EQ(m.file.GETROOTSEG()->GETSEGTYPE(), c.type);
        EXPECT_EQ(m.file.GETROOTSEG()->GETNUMFIELDS(), c.fields);
        // Compares the whole text, line ends included, so a changed blank or comma in an untouched
        // declaration would show up.
        EXPECT_EQ(joined(m.file.writeLines()), c.text);
    }
}

// Checks the same tree in three ways: in file order, by the links between parent, child and
// sibling, and depth first over children().
TEST(MasterFileWalk, SegmentTree)
{
    Master m(kHierarchy);
    ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();

    std::vector<std::string> inFileOrder;
    POSITION pos = m.file.GETFIRSTSEGMENTPOS();
    // GETNEXTSEGMENT() moves pos on as it returns the segment, so this loop has no step of its
    // own; it ends when pos tests false.
    while (pos)
        inFileOrder.push_back(m.file.GETNEXTSEGMENT(pos)->GETSEGNAME());
    EXPECT_EQ(inFileOrder, (std::vector<std::string>{"DEPT", "EMP", "PROJECT", "JOBSEG"}));
    EXPECT_EQ(names(m.file.segments()), inFileOrder);

    CMASTERSEGMENT* dept = m.file.GETROOTSEG();
    EXPECT_EQ(dept->GETSEGNAME(), "DEPT");
    EXPECT_EQ(dept->parent(), nullptr);
    // The root has neither parent nor sibling, and the null pointers are what stops a walk that
    // follows the links.
    EXPECT_EQ(dept->GETNEXTSIBLING(), nullptr);
    EXPECT_EQ(names(dept->children()), (std::vector<std::string>{"EMP", "PROJECT"}));
    CMASTERSEGMENT* emp = dept->GETFIRSTCHILDSEGMENT();
    EXPECT_EQ(emp->GETNEXTSIBLING()->GETSEGNAME(), "PROJECT");
    EXPECT_EQ(emp->GETNEXTSIBLING()->GETNEXTSIBLING(), nullptr);
    EXPECT_EQ(emp->GETFIRSTCHILDSEGMENT()->GETSEGNAME(), "JOBSEG");
    EXPECT_EQ(emp->GETFIRSTCHILDSEGMENT()->GETFIRSTCHILDSEGMENT(), nullptr);

    // Depth first as the segment diagram builds its tree: child, else sibling, else back up.
    std::vector<std::string> depthFirst;
    // A stack in place of recursion, holding segments that are found but not yet visited.
    std::vector<CMASTERSEGMENT*> pending{dept};
    while (!pending.empty()) {
        CMASTERSEGMENT* s = pending.back();
        pending.pop_back();
        depthFirst.push_back(s->GETSEGNAME());
        auto children = s->children();
        // Pushed in reverse so that the first child is on top and is visited next. After DEPT the
        // stack holds PROJECT, EMP; EMP comes off and JOBSEG goes on above PROJECT, which gives
        // DEPT, EMP, JOBSEG, PROJECT. Pushed in forward order, PROJECT would come before EMP.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    EXPECT_EQ(depthFirst, (std::vector<std::string>{"DEPT", "EMP", "JOBSEG", "PROJECT"}));

    CMASTERSEGMENT* jobs = m.file.FINDSEGMENT("jobseg");
    EXPECT_EQ(jobs->GETSEGTYPECODE(), 5);
    EXPECT_EQ(jobs->GETCRFILE(), "JOBS");
    EXPECT_EQ(jobs->GETCRKEY(), "JOB");
    EXPECT_EQ(jobs->GETCRSEG(), "");
    EXPECT_EQ(jobs->GETNUMFIELDS(), 0);
}

// Fields can be walked across the whole file or within one segment, by position or by index. The
// out-of-range ends of each way are checked too, because callers have to rely on a null or false
// result there.
TEST(MasterFileWalk, FieldsAndDefines)
{
    Master m(kHierarchy);
    ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();

    std::vector<std::string> all;
    for (POSITION pos = m.file.GETFIRSTFIELDPOS(); pos;) {
        CMASTERFIELD* f = m.file.GETNEXTFIELD(pos);
        all.push_back(f->segment()->GETSEGNAME() + "." + f->GETNAME());
    }
    // The file-wide walk crosses from one segment to the next without a break and skips the define
    // BONUS, although it stands between EMP_ID and JOB.
    EXPECT_EQ(all, (std::vector<std::string>{"DEPT.RECTYPE", "DEPT.DEPT_CODE", "EMP.RECTYPE", "EMP.EMP_ID", "EMP.JOB",
                                             "PROJECT.RECTYPE"}));
    CMASTERFIELD* last = m.file.GETFIELDAT(m.file.GETLASTFIELDPOS());
    ASSERT_NE(last, nullptr);
    // JOBSEG is the last segment but has no fields, so the last field of the file is found in
    // PROJECT.
    EXPECT_EQ(last->segment()->GETSEGNAME(), "PROJECT");

    CMASTERSEGMENT* emp = m.file.FINDSEGMENT("EMP");
    EXPECT_EQ(emp->GETNUMFIELDS(), 3);
    EXPECT_EQ(emp->GETNUMDEFINES(), 1);
    std::vector<std::string> inSegment;
    for (POSITION pos = emp->GETFIRSTFIELDPOS(); pos;)
        inSegment.push_back(emp->GETNEXTFIELD(pos)->GETNAME());
    EXPECT_EQ(inSegment, (std::vector<std::string>{"RECTYPE", "EMP_ID", "JOB"}));
    // Indexes count fields only, from 0: JOB is number 2 even though BONUS is declared before it.
    // FINDFIELDINDEX() gives a position, which GETFIELDAT() turns into the field, while
    // GETFIELDATINDEX() does both in one step.
    EXPECT_EQ(emp->GETFIELDAT(emp->FINDFIELDINDEX(2))->GETNAME(), "JOB");
    EXPECT_EQ(emp->GETFIELDATINDEX(1)->GETNAME(), "EMP_ID");
    // With three fields, 3 is the first index out of range; it and -1 give null rather than a
    // neighbouring field.
    EXPECT_EQ(emp->GETFIELDATINDEX(3), nullptr);
    EXPECT_EQ(emp->GETFIELDATINDEX(-1), nullptr);
    EXPECT_FALSE(emp->FINDFIELDINDEX(3));
    EXPECT_EQ(emp->defines()[0]->GETFIELDNAME(), "BONUS");

    CMASTERSEGMENT* jobs = m.file.FINDSEGMENT("JOBSEG");
    EXPECT_FALSE(jobs->GETFIRSTFIELDPOS());
    POSITION none = jobs->GETFIRSTFIELDPOS();
    // Stepping from the false position of an empty segment gives null, so a caller that fails to
    // test the position first gets no field.
    EXPECT_EQ(jobs->GETNEXTFIELD(none), nullptr);
}

// The search ignores case and tries names in the whole file before aliases. Among equal names the
// first in file order wins, and a prefix such as "EMP." limits the search to that segment.
TEST(MasterFileLookup, SegmentsAndFieldsByNameOrAlias)
{
    // Adds a segment whose field is named EID, the alias that EMP_ID already has further up.
    // Without it no case could tell whether a name goes before an alias.
    Master m(std::string(kHierarchy) + "SEGNAME=LATE, PARENT=PROJECT, $\nFIELDNAME=EID, USAGE=A5, $\n");
    ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
    struct Case {
        const char* name;
        const char* segment;  // "" when nothing is found
        const char* field;
    };
    const Case cases[] = {
        {"DEPT_CODE", "DEPT", "DEPT_CODE"},
        {"dept_code", "DEPT", "DEPT_CODE"},
        {"DCODE", "DEPT", "DEPT_CODE"},       // by alias
        {"RECTYPE", "DEPT", "RECTYPE"},       // the first in file order
        {"EMP.RECTYPE", "EMP", "RECTYPE"},    // qualified by the segment
        {"project.p", "PROJECT", "RECTYPE"},  // qualified, by alias
        {"EID", "LATE", "EID"},               // a name wins over an earlier alias
        {"JB", "EMP", "JOB"},
        {"NOPE", "", ""},
        {"", "", ""},
        {"NOSEG.RECTYPE", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The const view makes the call use the const form of the look-up.
        const CMASTERFIELD* f = std::as_const(m.file).findField(c.name);
        // An empty expected segment marks a name that must not be found; the checks after this
        // block would use a null pointer.
        if (*c.segment == '\0') {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->segment()->GETSEGNAME(), c.segment);
        EXPECT_EQ(f->GETNAME(), c.field);
    }
    EXPECT_EQ(m.file.FINDSEGMENT("Project")->GETSEGNAME(), "PROJECT");
    // Only the full name matches; PROJ is a beginning of PROJECT and finds nothing.
    EXPECT_EQ(m.file.FINDSEGMENT("PROJ"), nullptr);
    EXPECT_EQ(m.file.FINDSEGMENT("EMP")->findField("eid")->GETNAME(), "EMP_ID");
    // A search that starts at a segment stays in it: DCODE is an alias in DEPT, the parent of EMP,
    // and is not found from EMP.
    EXPECT_EQ(m.file.FINDSEGMENT("EMP")->findField("DCODE"), nullptr);
}

// Whole comment lines and blank lines belong to the declaration that follows them, or to the
// file's trailing lines when none does. Text after the "$" belongs to the declaration it ends.
TEST(MasterFileRead, CommentsAndBlankLinesAreKept)
{
    Master m(
        "$ Sales master\n"
        "FILENAME=SALES, SUFFIX=FIX, $ the file\n"
        "\n"
        "   $ the one segment\n"
        "SEGNAME=SALES, $\n"
        "FIELDNAME=UNITS, USAGE=I5, $$ doubled\n"
        "$ the end\n"
        "\n");
    ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
    // The lines before FILENAME are held by the file itself, apart from those before the first
    // segment.
    EXPECT_EQ(m.file.leadingLines(), (std::vector<std::string>{"$ Sales master"}));
    EXPECT_EQ(m.file.trailingComment(), " the file");
    CMASTERSEGMENT* s = m.file.GETROOTSEG();
    EXPECT_EQ(s->leadingLines(), (std::vector<std::string>{"", "   $ the one segment"}));
    EXPECT_EQ(s->sourcePos(), (SourcePos{5, 1}));
    // The first "$" ends the declaration, and the second is already part of the comment.
    EXPECT_EQ(s->fields()[0]->trailingComment(), "$ doubled");
    EXPECT_EQ(m.file.trailingLines(), (std::vector<std::string>{"$ the end", ""}));
}

TEST(MasterFileRead, FilesFromDiskKeepTheirBytes)
{
    // CR LF line ends, an OEM letter in a title and a Ctrl+Z after the text, as DOS editors leave them.
    const std::string path = std::string(ZOLVA_FIXTURES) + "/schema/DOSTEXT.MAS";
    // The braces matter: with parentheses this line would declare a function that takes a path and
    // returns a CMASTERFILE.
    CMASTERFILE file{std::filesystem::path(path)};
    ASSERT_EQ(file.GETERROR(), 0) << file.GETPARSEERRORMSG();
    EXPECT_EQ(file.GETMASTERFILENAME(), "DOSTEXT");
    CMASTERFIELD* city = file.findField("CITY");
    ASSERT_NE(city, nullptr);
    // The byte X'81' must come through as it is, without conversion to another character set. In
    // the literal the escape ends before "n" because that is not a hexadecimal digit.
    EXPECT_EQ(city->GETTITLE(), "Stadt,M\x81nster");
    // The last line written is the comment, so neither the CR nor the Ctrl+Z after the text
    // remains in the lines.
    EXPECT_EQ(file.writeLines().back(), "$ end");

    // A path that names the master without its extension must read as well.
    CMASTERFILE withoutExtension{std::filesystem::path(std::string(ZOLVA_FIXTURES) + "/schema/DOSTEXT")};
    EXPECT_EQ(withoutExtension.GETERROR(), 0) << withoutExtension.GETPARSEERRORMSG();

    CMASTERFILE missing{std::filesystem::path(std::string(ZOLVA_FIXTURES) + "/schema/NO_SUCH.MAS")};
    EXPECT_EQ(missing.GETERROR(), CMASTERFILE::READ_ERROR);
    EXPECT_EQ(missing.error().line, 0);
    EXPECT_NE(missing.GETPARSEERRORMSG().find("CANNOT READ MASTER FILE"), std::string::npos);
    EXPECT_EQ(missing.GETROOTSEG(), nullptr);
    // SAVE() returns 1 for failure: a file that was never read must not be written.
    EXPECT_EQ(missing.SAVE(), 1);
}

// What a master file read from disk holds: every field with its segment, USAGE and title, every
// define with its expression, and the comment lines before the segments and after the last.
std::vector<std::string> contentsOf(CMASTERFILE& file)
{
    // The parts are added in a set order, first the file's leading lines, then all fields, then
    // comments and defines by segment, and last the trailing lines. Two files with the same
    // contents therefore give equal vectors.
    std::vector<std::string> out = file.leadingLines();
    for (POSITION pos = file.GETFIRSTFIELDPOS(); pos;) {
        CMASTERFIELD* f = file.GETNEXTFIELD(pos);
        out.push_back(f->segment()->GETSEGNAME() + "." + f->GETNAME() + " " + f->GETFORMAT() + " " + f->GETTITLE());
    }
    for (POSITION pos = file.GETFIRSTSEGMENTPOS(); pos;) {
        CMASTERSEGMENT* s = file.GETNEXTSEGMENT(pos);
        out.insert(out.end(), s->leadingLines().begin(), s->leadingLines().end());
        for (const auto* d : s->defines())
            out.push_back(d->GETFIELDNAME() + " = " + d->GETEXPRESSION());
    }
    out.insert(out.end(), file.trailingLines().begin(), file.trailingLines().end());
    return out;
}

// Rewrites one sample with LF, CR LF and CR line ends and compares the results with the LF
// reading, for the good text and for one that ends in an error.
TEST(MasterFileRead, EveryLineEndReadsTheSameFile)
{
    // The sample SALES master: continued declarations, a define over two lines, comments.
    std::ifstream in(std::filesystem::path(ZOLVA_EXAMPLES) / "SALES.MAS", std::ios::binary);
    const std::string lf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The sample must hold no CR at the start: withEnds() replaces only LF, so a CR already there
    // would give mixed line ends and the comparison would prove nothing.
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    // The bad format stands in an added last declaration, so all the lines before it have to be
    // counted correctly for the error to name the right line.
    const std::string broken = lf + "FIELDNAME=EXTRA, USAGE=Q5, $\n";
    const auto withEnds = [](std::string text, const std::string& end) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? end : std::string(1, c);
        return out;
    };
    const zolva::test::ScratchDir scratch("zolva-line-ends");
    const std::filesystem::path dir = scratch.path();
    const auto readAs = [&](const std::string& text) {
        const auto path = dir / "SALES.MAS";
        // The stream is a temporary, so it is closed and its text written out at the end of this
        // statement, before the file is opened for reading. The same path is overwritten each
        // time, which means a CMASTERFILE must not depend on the disk file after it is built.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return std::make_unique<CMASTERFILE>(path);
    };
    const auto expected = readAs(lf);
    ASSERT_EQ(expected->GETERROR(), 0) << expected->GETPARSEERRORMSG();
    const auto expectedBroken = readAs(broken);
    // Makes sure the added declaration really fails; otherwise the messages compared in the loop
    // could both be empty.
    ASSERT_EQ(expectedBroken->GETERROR(), CMASTERFILE::PARSE_ERROR);

    // LF is included as a control: it leaves the text unchanged and must agree with the expected
    // reading.
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF");
        const auto file = readAs(withEnds(lf, end));
        ASSERT_EQ(file->GETERROR(), 0) << file->GETPARSEERRORMSG();
        EXPECT_EQ(contentsOf(*file), contentsOf(*expected));
        EXPECT_EQ(file->writeLines(), expected->writeLines());
        // An error names the same line and column whatever ends the lines.
        const auto bad = readAs(withEnds(broken, end));
        EXPECT_EQ(bad->GETPARSEERRORMSG(), expectedBroken->GETPARSEERRORMSG());
    }
}

// Each case has one expected line, column and text. Lines and columns count from 1, and the column
// points at the offending part and not at the start of the declaration.
TEST(MasterFileRead, MalformedFilesNameLineAndColumn)
{
    const std::string head(kHead);
    // Long enough to show that neither a name nor a column is cut off: "FIELDNAME=" takes 10
    // columns, the name 100000 and ", USAGE=" another 8, so the bad format starts at column
    // 100019.
    const std::string longName(100000, 'A');
    struct Case {
        // A std::string and not a character pointer, because one case holds a NUL byte that would
        // otherwise end the text.
        std::string text;
        int line;
        int column;
        std::string error;
    };
    const Case cases[] = {
        {head + "FIELDNAME=UNITS, FORMATT=I5, $", 3, 18, "UNKNOWN ATTRIBUTE FORMATT"},
        {"SEGNAME=S, $\n", 1, 1, "FILENAME MUST COME FIRST"},
        {"FILENAME=F, $\nSEGNAME=S, SEGTYPE S1, $", 2, 19, "MISSING = AFTER SEGTYPE"},
        {"FILENAME=F, $\nSEGNAME=S, SEGTYPE, $", 2, 19, "MISSING = AFTER SEGTYPE"},
        {"FILENAME=F, $\nSEGNAME=S, foo, $", 2, 12, "MISSING KEYWORD BEFORE foo"},
        {head + "FIELDNAME=A, ALIAS RGN, $", 3, 19, "MISSING = AFTER ALIAS"},
        {head + "FIELDNAME=A, TITLE='Units, $", 3, 20, "MISSING CLOSING QUOTE"},
        {head + "FIELDNAME=A, TITLE=O'Brien, $", 3, 21, "MISSING CLOSING QUOTE"},
        {head + "FIELDNAME=A, TITLE='Un", 3, 20, "MISSING CLOSING QUOTE"},
        {head + "FIELDNAME=A, TITLE='Units' sold, $", 3, 27, "TEXT AFTER CLOSING QUOTE"},
        {"FILENAME=F, $\nFIELDNAME=A, $", 2, 1, "FIELD BEFORE ANY SEGMENT"},
        {"FILENAME=F, $\nDEFINE X/I5 = 1;", 2, 1, "DEFINE BEFORE ANY SEGMENT"},
        {head + "SEGNAME=T, PARENT=U, $", 3, 19, "PARENT U IS NOT AN EARLIER SEGMENT"},
        {"FILENAME=F, $\nSEGNAME=S, PARENT=S, $", 2, 19, "PARENT S IS NOT AN EARLIER SEGMENT"},
        {head + "SEGNAME=T, $", 3, 1, "SECOND ROOT SEGMENT T: PARENT MISSING"},
        {head + "SEGNAME=s, PARENT=S, $", 3, 9, "DUPLICATE SEGMENT NAME s"},
        {head + "FIELDNAME=A, $\nFIELDNAME=a, $", 4, 11, "DUPLICATE FIELD NAME a IN SEGMENT S"},
        {head + "FIELDNAME=A, $\nDEFINE A/I5 = 1;", 4, 8, "DUPLICATE FIELD NAME A IN SEGMENT S"},
        {head + "FIELDNAME=A, USAGE=A5,", 3, 23, "MISSING $ AT END OF DECLARATION"},
        {head + "FIELDNAME=A, USAGE=A5\n\n", 3, 22, "MISSING $ AT END OF DECLARATION"},
        {head + "DEFINE X/I5 = A + B", 3, 20, "MISSING ; AT END OF DEFINE"},
        {head + "DEFINE X/I5 = A\nFIELDNAME=B, $", 3, 16, "MISSING ; AT END OF DEFINE"},
        {head + "FIELDNAME=A, USAGE=D12.X, $", 3, 24, "INVALID USAGE D12.X: DECIMALS MISSING AFTER POINT"},
        {head + "FIELDNAME=A, USAGE='Q5', $", 3, 21, "INVALID USAGE Q5: UNKNOWN TYPE Q"},
        {head + "FIELDNAME=A, A, A5, I3, $", 3, 22, "INVALID ACTUAL I3: ACTUAL I MUST HAVE LENGTH 1, 2, 4 OR 8"},
        {head + "DEFINE X = A;", 3, 9, "MISSING / AFTER DEFINE NAME"},
        {head + "DEFINE X/Q5 = A;", 3, 10, "INVALID FORMAT Q5 IN DEFINE: UNKNOWN TYPE Q"},
        {head + "DEFINE /I5 = A;", 3, 8, "DEFINE WITHOUT A NAME"},
        {head + "DEFINE X/I5 A;", 3, 14, "MISSING = IN DEFINE"},
        {head + "DEFINE X/I5 = ;", 3, 14, "DEFINE X HAS NO EXPRESSION"},
        {head + "DEFINE X/I5 = A; B", 3, 18, "UNEXPECTED TEXT AFTER ;"},
        {head + "FIELDNAME=A, B, ALIAS=C, $", 3, 17, "DUPLICATE ATTRIBUTE ALIAS"},
        {head + "FIELDNAME=A, B, A5, A5, X, $", 3, 25, "TOO MANY VALUES WITHOUT A KEYWORD"},
        {head + "FIELDNAME=A, SUFFIX=FIX, $", 3, 14, "SUFFIX IS NOT AN ATTRIBUTE OF A FIELD"},
        {head + "FIELDNAME=A, FIELD=B, $", 3, 14, "DUPLICATE ATTRIBUTE FIELDNAME"},
        {"FILENAME=F, $\nFILENAME=G, $", 2, 1, "SECOND FILENAME DECLARATION"},
        {head + std::string("FIELDNAME=A\0B, $", 16), 3, 12, "INVALID CHARACTER X'00'"},
        {head + "FIELDNAME=A, TITLE='A\x01', $", 3, 22, "INVALID CHARACTER X'01'"},
        {"$ one\n$ two\n", 1, 1, "NO FILENAME DECLARATION"},
        {"", 1, 1, "NO FILENAME DECLARATION"},
        {"FILENAME=F, SUFFIX=FIX, $\n$ nothing more\n", 1, 26, "NO SEGMENT DECLARATION"},
        {"FILENAME=F, $\nSEGNAME=S, ENCRYPT=YES, $", 2, 20, "ENCRYPT MUST BE ON OR OFF"},
        {head + "FIELDNAME=A, MISSING=1, $", 3, 22, "MISSING MUST BE ON OR OFF"},
        {head + "FIELDNAME=A, FIELDTYPE=K, $", 3, 24, "FIELDTYPE MUST BE I"},
        {"FILENAME=F, $\nSEGNAME=S, SEGTYPE=Q1, $", 2, 20, "INVALID SEGTYPE Q1"},
        {head + "FIELDNAME=A, ACCEPT=EAST WEST, $", 3, 26, "INVALID ACCEPT: OR EXPECTED BETWEEN VALUES"},
        {head + "FIELDNAME=A, ACCEPT=1 TO, $", 3, 23, "INVALID ACCEPT: RANGE NEEDS VALUE TO VALUE"},
        {head + "FIELDNAME=A, ACCEPT=EAST OR, $", 3, 26, "INVALID ACCEPT: VALUE EXPECTED AFTER OR"},
        {head + "FIELDNAME=A, ACCEPT=FIND(X OF Y), $", 3, 28, "INVALID ACCEPT: FIND NEEDS FIELD IN FILE [AS FIELD]"},
        {head + "FIELDNAME=A, ACCEPT=FIND(X IN Y, $", 3, 32, "INVALID ACCEPT: MISSING ) AFTER FIND"},
        {head + "FIELDNAME=A,\n  ACCEPT=A OR\n  OR B, $", 5, 3, "INVALID ACCEPT: VALUE EXPECTED BEFORE OR"},
        {"FILENAME=F, $\nA10, $", 2, 1, "DECLARATION MUST START WITH A KEYWORD"},
        {"FILENAME=F, $\n, $", 2, 1, "DECLARATION MUST START WITH A KEYWORD"},
        {head + "ALIAS=X, $", 3, 1, "ALIAS CANNOT START A DECLARATION"},
        {head + "END", 3, 4, "MISSING $ AT END OF DECLARATION"},
        {head + "FIELDNAME=" + longName + ", USAGE=Q, $", 3, 100019, "INVALID USAGE Q: UNKNOWN TYPE Q"},
        // A semantic error before a lexical one is the one reported.
        {head + "FIELDNAME=A, FORMATT=I5, $\nFIELDNAME=B, TITLE='x", 3, 14, "UNKNOWN ATTRIBUTE FORMATT"},
    };
    for (const auto& c : cases) {
        // Cuts the text so that the case with the very long name doesn't flood the failure output.
        SCOPED_TRACE(c.text.substr(0, 120));
        // Kept in a named vector so that it can be compared after parsing and SAVE(), to show that
        // the caller's lines are unchanged.
        auto lines = CMASTERFILE::splitLines(c.text);
        CMASTERFILE file(lines, 0);
        EXPECT_EQ(file.GETERROR(), CMASTERFILE::PARSE_ERROR);
        EXPECT_EQ(file.error().line, c.line);
        EXPECT_EQ(file.error().column, c.column);
        EXPECT_EQ(file.error().text, c.error);
        EXPECT_EQ(file.GETPARSEERRORMSG(),
                  "LINE " + std::to_string(c.line) + " COLUMN " + std::to_string(c.column) + ": " + c.error);
        // Nothing half-read is kept, and nothing is written over the lines.
        EXPECT_EQ(file.GETROOTSEG(), nullptr);
        EXPECT_TRUE(file.writeLines().empty());
        // SAVE() has to refuse here, because with no declarations kept it would replace the text
        // with nothing.
        EXPECT_EQ(file.SAVE(), 1);
        EXPECT_EQ(lines, CMASTERFILE::splitLines(c.text));
    }
}

// Mutations of a good file (truncations, stray quotes, "$", ",", ";", NUL bytes, line breaks)
// either read or give an error inside the text; what reads writes back and reads again the same.
TEST(MasterFileRead, MutatedFilesNeverCrash)
{
    // The added field brings quoted values, a comma within quotes, an ACCEPT list and a trailing
    // comment into the text, so that the edits can break those too.
    const std::string good = std::string(kHierarchy) + "FIELDNAME=T, TITLE='A,B', ACCEPT='X Y' OR Z, $ c\n";
    // The NUL is built by count, because a literal with only a NUL in it would convert to an empty
    // string and insert nothing.
    const std::string inserts[] = {"$",  ",", "'",       "''", ";",    "=",     std::string(1, '\0'),
                                   "\n", " ", "DEFINE ", "\r", "\x1A", "FIELD="};
    // The seed is set and this generator gives the same numbers everywhere, so a failing round can
    // be repeated. Taking remainders keeps that true, whereas the results of the standard
    // distributions may differ between libraries.
    std::mt19937 random(20240601);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        int edits = 1 + static_cast<int>(random() % 4);
        // One to four edits each round; a cut at position 0 empties the text and ends the edits
        // early.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            // The added 1 allows the position just past the last character, which is valid for
            // each of the edits below and lets text be appended.
            std::size_t at = random() % (text.size() + 1);
            switch (random() % 4) {
                case 0:
                    text.resize(at);
                    break;
                case 1:
                    text.erase(at, 1 + random() % 5);
                    break;
                case 2:
                    text.insert(at, inserts[random() % std::size(inserts)]);
                    break;
                default:
                    // Any byte value may go in, including control characters and those above 127.
                    text.insert(at, 1, static_cast<char>(random() % 256));
                    break;
            }
        }
        SCOPED_TRACE(text);
        auto lines = CMASTERFILE::splitLines(text);
        CMASTERFILE file(lines, 0);
        if (file.GETERROR() != 0) {
            ASSERT_GE(file.error().line, 1);
            // Leaves room for an error reported one line past the last.
            ASSERT_LE(file.error().line, static_cast<int>(lines.size()) + 1);
            ASSERT_GE(file.error().column, 1);
            ASSERT_FALSE(file.error().text.empty());
            // A rejected text has nothing to write back; that it was rejected with a usable
            // position is enough.
            continue;
        }
        ++read;
        ASSERT_NE(file.GETROOTSEG(), nullptr);
        auto written = file.writeLines();
        // An unedited file must write back the very lines it was read from, however oddly the
        // edits have spaced or broken them.
        ASSERT_EQ(written, lines);
        CMASTERFILE again(written, 0);
        ASSERT_EQ(again.GETERROR(), 0) << again.GETPARSEERRORMSG();
        // Equal lines are not enough: the declarations read from them must compare equal as well.
        ASSERT_TRUE(again == file);
    }
    // Without this the test would pass even if every mutated text were rejected, and the checks on
    // writing back would never have run.
    EXPECT_GT(read, 0);
}

// Takes whatever masters lie in the examples directory, so a new one is covered without a change
// here. Subdirectories are not searched.
TEST(MasterFileRead, EveryExampleMasterReads)
{
    std::vector<std::filesystem::path> masters;
    for (const auto& entry : std::filesystem::directory_iterator(ZOLVA_EXAMPLES)) {
        std::string extension = entry.path().extension().string();
        // Only the two spellings .MAS and .mas are taken; a mixed one such as .Mas is passed over.
        if (entry.is_regular_file() && (extension == ".MAS" || extension == ".mas"))
            masters.push_back(entry.path());
    }
    // An empty list would let the loop below pass without checking a single file.
    ASSERT_FALSE(masters.empty());
    for (const auto& path : masters) {
        SCOPED_TRACE(path.string());
        CMASTERFILE file(path);
        EXPECT_EQ(file.GETERROR(), 0) << file.GETPARSEERRORMSG();
        // The failure is already recorded, so the loop goes on and the remaining files are still
        // checked.
        if (file.GETERROR() != 0)
            continue;
        auto written = file.writeLines();
        CMASTERFILE again(written, 0);
        // Reading the written lines must give an equal file.
        EXPECT_TRUE(again == file);
    }
}

}  // namespace
}  // namespace zolva::schema
