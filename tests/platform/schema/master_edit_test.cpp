// Tests of the structural edits of a parsed master file: segments added and moved with their
// subtrees, fields inserted, removed and moved between files, defines added and deleted, the key
// flags that follow the segment type and the GROUP flag; each written back and read again.
#include "platform/schema/master_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/platform/schema/master_test_support.h"

namespace zolva::schema {
namespace {

using testing::joined;
using testing::Master;

// DEPT is the root, with the children EMP and PROJECT; SKILL hangs under EMP. Segments stand in
// depth-first order, each subtree directly after its parent. BONUS sits between two fields of EMP,
// so the tests can tell field indexes from member positions.
const char* const kTree =
    "FILENAME=EMPDATA, SUFFIX=FIX, $\n"
    "SEGNAME=DEPT, SEGTYPE=S1, $\n"
    "FIELDNAME=DEPT_CODE, DCODE, A4, A4, $\n"
    "SEGNAME=EMP, SEGTYPE=S2, PARENT=DEPT, $\n"
    "FIELDNAME=EMP_ID, EID, A5, A5, $\n"
    "FIELDNAME=LAST_NAME, LN, A15, A15, $\n"
    "DEFINE BONUS/D8.2 = 100;\n"
    "FIELDNAME=JOB, JB, A3, A3, $\n"
    "SEGNAME=SKILL, SEGTYPE=S1, PARENT=EMP, $\n"
    "FIELDNAME=SKILL_CODE, SC, A4, A4, $\n"
    "SEGNAME=PROJECT, SEGTYPE=S1, PARENT=DEPT, $\n"
    "FIELDNAME=PROJ_ID, PID, A4, A4, $\n";

// Gives each segment as NAME<PARENT in file order, so one comparison checks both place and parent.
// The root has nothing after the sign.
std::vector<std::string> order(const CMASTERFILE& file)
{
    std::vector<std::string> out;
    for (const auto* s : file.segments())
        out.push_back(s->GETSEGNAME() + "<" + s->GETPARENTNAME());
    return out;
}

std::vector<std::string> fieldNames(CMASTERSEGMENT& segment)
{
    std::vector<std::string> out;
    for (auto* f : segment.fields())
        out.push_back(f->GETNAME());
    return out;
}

// The written text read again gives the same file.
void expectRoundTrip(const CMASTERFILE& file, const char* what)
{
    std::vector<std::string> written = file.writeLines();
    CMASTERFILE again(written, 0);
    // A failed ASSERT leaves this helper only; the calling test goes on with its next statement.
    ASSERT_EQ(again.GETERROR(), 0) << what << ": " << again.GETPARSEERRORMSG() << "\n" << joined(written);
    EXPECT_TRUE(again == file) << what << "\n" << joined(written);
}

TEST(MasterEdit, ANewSegmentBecomesTheLastChildAfterItsParentsSubtree)
{
    struct Case {
        const char* parent;
        std::vector<std::string> order;
    };
    // The new segment must follow the whole subtree of the parent's last child, not just that
    // child. Under DEPT it therefore comes after PROJECT, and under EMP after SKILL but still
    // before PROJECT.
    const Case cases[] = {
        {"DEPT", {"DEPT<", "EMP<DEPT", "SKILL<EMP", "PROJECT<DEPT", "NEW<DEPT"}},
        {"EMP", {"DEPT<", "EMP<DEPT", "SKILL<EMP", "NEW<EMP", "PROJECT<DEPT"}},
        {"SKILL", {"DEPT<", "EMP<DEPT", "SKILL<EMP", "NEW<SKILL", "PROJECT<DEPT"}},
        {"PROJECT", {"DEPT<", "EMP<DEPT", "SKILL<EMP", "PROJECT<DEPT", "NEW<PROJECT"}},
    };
    for (const auto& c : cases) {
        Master m(kTree);
        CMASTERSEGMENT* parent = m.file.FINDSEGMENT(c.parent);
        ASSERT_NE(parent, nullptr) << c.parent;
        auto made = std::make_unique<CMASTERSEGMENT>(parent, &m.file);
        // SKILL and PROJECT have no child, so their last child position is the null POSITION and
        // the new segment becomes the first child. The tree takes ownership; the returned pointer
        // is what the test uses from here on.
        CMASTERSEGMENT* added = parent->INSERTAFTERSEGMENT(parent->GETLASTCHILDSEGMENTPOS(), std::move(made));
        ASSERT_NE(added, nullptr) << c.parent;
        added->SETSEGNAME("NEW");
        EXPECT_EQ(added->SETSEGTYPE("S1"), 0);
        EXPECT_EQ(order(m.file), c.order) << c.parent;
        EXPECT_EQ(parent->children().back(), added) << c.parent;
        EXPECT_EQ(m.file.GETMODIFIED(), 1) << c.parent;
        expectRoundTrip(m.file, c.parent);
    }
}

TEST(MasterEdit, ASegmentOfAnotherFileOrAPositionOfNoChildIsRefused)
{
    Master m(kTree);
    Master other(kTree);
    CMASTERSEGMENT* dept = m.file.FINDSEGMENT("DEPT");
    // The parent belongs to this file, but the new segment was built for the other one, and that
    // alone is enough for a refusal.
    EXPECT_EQ(dept->INSERTAFTERSEGMENT(POSITION(), std::make_unique<CMASTERSEGMENT>(dept, &other.file)), nullptr);
    // SKILL's position is no child of DEPT.
    CMASTERSEGMENT* emp = m.file.FINDSEGMENT("EMP");
    EXPECT_EQ(dept->INSERTAFTERSEGMENT(emp->GETLASTCHILDSEGMENTPOS(), std::make_unique<CMASTERSEGMENT>(dept, &m.file)),
              nullptr);
    // A refused insert leaves the tree as it was, with the four segments of kTree.
    EXPECT_EQ(m.file.segments().size(), 4U);
    EXPECT_EQ(m.file.FINDSEGMENT("PROJECT")->GETLASTCHILDSEGMENTPOS(), POSITION());
}

TEST(MasterEdit, ANewParentMovesTheWholeSubtreeAndRefusesItsOwnSubtree)
{
    struct Case {
        const char* segment;
        const char* parent;
        int answer;
        std::vector<std::string> order;
    };
    const std::vector<std::string> unchanged{"DEPT<", "EMP<DEPT", "SKILL<EMP", "PROJECT<DEPT"};
    // A moved segment becomes the last child of its new parent and takes its descendants along:
    // EMP under PROJECT still has SKILL right behind it. Answer 1 refuses a parent that is the
    // segment itself or lies below it, which would close a loop. DEPT, as the root, has every
    // other segment below it.
    const Case cases[] = {
        {"EMP", "PROJECT", 0, {"DEPT<", "PROJECT<DEPT", "EMP<PROJECT", "SKILL<EMP"}},
        {"SKILL", "DEPT", 0, {"DEPT<", "EMP<DEPT", "PROJECT<DEPT", "SKILL<DEPT"}},
        {"PROJECT", "SKILL", 0, {"DEPT<", "EMP<DEPT", "SKILL<EMP", "PROJECT<SKILL"}},
        {"EMP", "SKILL", 1, unchanged},
        {"EMP", "EMP", 1, unchanged},
        {"DEPT", "PROJECT", 1, unchanged},
    };
    for (const auto& c : cases) {
        Master m(kTree);
        CMASTERSEGMENT* segment = m.file.FINDSEGMENT(c.segment);
        EXPECT_EQ(segment->SETPARENT(m.file.FINDSEGMENT(c.parent)), c.answer) << c.segment << " to " << c.parent;
        EXPECT_EQ(order(m.file), c.order) << c.segment << " to " << c.parent;
        // A refused move must not mark the file as modified.
        EXPECT_EQ(m.file.GETMODIFIED(), c.answer == 0 ? 1 : 0) << c.segment << " to " << c.parent;
        expectRoundTrip(m.file, c.segment);
    }
}

TEST(MasterEdit, FieldsAreInsertedRemovedAndMovedWithUntouchedLinesKept)
{
    Master m(kTree);
    CMASTERSEGMENT* emp = m.file.FINDSEGMENT("EMP");
    auto fresh = std::make_unique<CMASTERFIELD>(emp, 0);
    fresh->SETNAME("HIRE_DATE");
    fresh->SETFORMAT("I6YMD");
    fresh->SETACTUAL("A6");
    // Index 1 is LAST_NAME, so the new field lands directly after EMP_ID.
    ASSERT_NE(emp->INSERTBEFOREFIELD(emp->FINDFIELDINDEX(1), std::move(fresh)), nullptr);
    EXPECT_EQ(fieldNames(*emp), (std::vector<std::string>{"EMP_ID", "HIRE_DATE", "LAST_NAME", "JOB"}));
    auto last = std::make_unique<CMASTERFIELD>(emp, 0);
    last->SETNAME("PAY");
    last->SETFORMAT("P9.2");
    last->SETACTUAL("P5");
    // Indexes count fields and pass over defines. After the first insert index 3 is JOB, although
    // BONUS stands before it in the segment.
    ASSERT_NE(emp->INSERTAFTERFIELD(emp->FINDFIELDINDEX(3), std::move(last)), nullptr);
    EXPECT_EQ(emp->GETFIELDATINDEX(4)->GETNAME(), "PAY");
    // The insert shifted LAST_NAME from index 1 to 2. Index 9 names no field, and deleting at the
    // position it gives answers 1 without a change.
    EXPECT_EQ(emp->DELETEFIELD(emp->FINDFIELDINDEX(2)), 0);
    EXPECT_EQ(emp->DELETEFIELD(emp->FINDFIELDINDEX(9)), 1);
    EXPECT_EQ(fieldNames(*emp), (std::vector<std::string>{"EMP_ID", "HIRE_DATE", "JOB", "PAY"}));
    // BONUS stood right behind the deleted LAST_NAME and must survive it.
    EXPECT_EQ(emp->GETNUMDEFINES(), 1);
    const std::string written = joined(m.file.writeLines());
    // The lines nobody touched come back byte for byte.
    for (const char* kept : {"FIELDNAME=EMP_ID, EID, A5, A5, $\n", "DEFINE BONUS/D8.2 = 100;\n",
                             "SEGNAME=EMP, SEGTYPE=S2, PARENT=DEPT, $\n", "FIELDNAME=JOB, JB, A3, A3, $\n"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
    EXPECT_EQ(written.find("LAST_NAME"), std::string::npos) << written;
    expectRoundTrip(m.file, "inserted and deleted");
}

TEST(MasterEdit, FieldsTakenFromAParsedTextKeepTheirOrderInTheirNewSegment)
{
    Master m(kTree);
    Master clip(
        "FILENAME=DUMMY, $\nSEGNAME=ORIGIN, SEGTYPE=S1, $\n"
        "FIELDNAME=A1, , A8, A8, $\nFIELDNAME=CUST_NAME, CN, A20, A20, MISSING=ON, $\n");
    ASSERT_EQ(clip.file.GETERROR(), 0) << clip.file.GETPARSEERRORMSG();
    CMASTERSEGMENT* project = m.file.FINDSEGMENT("PROJECT");
    // Taking from the end and inserting at the front keeps the order: CUST_NAME goes before
    // PROJ_ID, then A1 before CUST_NAME. The position is fetched anew on each pass because the
    // field it named has left the clip file; a null position ends the loop.
    while (POSITION lastPos = clip.file.GETLASTFIELDPOS()) {
        auto field = clip.file.REMOVEFIELD(lastPos);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(project->INSERTBEFOREFIELD(project->FINDFIELDINDEX(0), std::move(field)), nullptr);
    }
    EXPECT_EQ(fieldNames(*project), (std::vector<std::string>{"A1", "CUST_NAME", "PROJ_ID"}));
    // The field must point to its new segment, since later changes reach the file's modified flag
    // by way of its owner.
    EXPECT_EQ(project->GETFIELDATINDEX(1)->segment(), project);
    EXPECT_EQ(project->GETFIELDATINDEX(1)->GETMISSING(), 1);
    // With its fields gone the clip file gives a null last position, and removing at that returns
    // null.
    EXPECT_EQ(clip.file.REMOVEFIELD(clip.file.GETLASTFIELDPOS()), nullptr);
    // A change of a moved field marks its new file, not the one it came from.
    m.file.SETMODIFIED(0);
    clip.file.SETMODIFIED(0);
    project->GETFIELDATINDEX(0)->SETTITLE("Code");
    EXPECT_EQ(m.file.GETMODIFIED(), 1);
    EXPECT_EQ(clip.file.GETMODIFIED(), 0);
    expectRoundTrip(m.file, "pasted");
}

TEST(MasterEdit, DefinesAreAddedAfterTheMembersAndDeletedByPosition)
{
    Master m(kTree);
    CMASTERSEGMENT* emp = m.file.FINDSEGMENT("EMP");
    auto define = std::make_unique<CMASTERDEFINE>(emp);
    // The text is given without the DEFINE keyword and the closing semicolon; the writer adds
    // both, as the check of the written lines shows.
    ASSERT_EQ(define->SETTEXT("NETPAY/D12.2 = 1000 - 20"), 0);
    ASSERT_NE(emp->ADDDEFINE(std::move(define)), nullptr);
    EXPECT_EQ(emp->GETNUMDEFINES(), 2);
    // GETNEXTDEFINE returns the define at the position and moves the position on, so the order of
    // these two calls matters. BONUS comes first, and the added define follows it.
    POSITION pos = emp->GETFIRSTDEFINEPOS();
    EXPECT_EQ(emp->GETNEXTDEFINE(pos)->GETFIELDNAME(), "BONUS");
    EXPECT_EQ(emp->GETNEXTDEFINE(pos)->GETFIELDNAME(), "NETPAY");
    EXPECT_EQ(emp->DELETEDEFINE(emp->GETFIRSTDEFINEPOS()), 0);
    // Fields and defines share the position type, so DELETEDEFINE has to tell them apart and
    // refuse a field's position.
    EXPECT_EQ(emp->DELETEDEFINE(emp->FINDFIELDINDEX(0)), 1) << "a field's position deletes no define";
    EXPECT_EQ(emp->GETNUMDEFINES(), 1);
    EXPECT_EQ(emp->GETNUMFIELDS(), 3);
    const std::string written = joined(m.file.writeLines());
    EXPECT_NE(written.find("DEFINE NETPAY/D12.2 = 1000 - 20;"), std::string::npos) << written;
    EXPECT_EQ(written.find("BONUS"), std::string::npos) << written;
    expectRoundTrip(m.file, "defines");
}

TEST(MasterEdit, KeyFlagsFollowTheSegmentType)
{
    struct Case {
        const char* segtype;
        std::vector<int> keyed;  // of the three fields
        int field;               // toggled
        int on;
        int answer;
        const char* after;
    };
    // Keys are the leading fields, as many as the number in the type. Switching on field n makes
    // the count n + 1, and switching it off makes it n: in S2, field 2 on gives S3 and field 0 off
    // gives S0. S without a number and a missing type both count as one key, and the SH prefix is
    // kept. U, KU, KM and DKU have no keys here and answer 1, even to switching off a flag that is
    // already off.
    const Case cases[] = {
        {"S2", {1, 1, 0}, 2, 1, 0, "S3"},   {"S2", {1, 1, 0}, 1, 0, 0, "S1"},   {"S2", {1, 1, 0}, 0, 0, 0, "S0"},
        {"S1", {1, 0, 0}, 0, 1, 0, "S1"},   {"S", {1, 0, 0}, 1, 1, 0, "S2"},    {"", {1, 0, 0}, 2, 1, 0, "S3"},
        {"SH1", {1, 0, 0}, 2, 1, 0, "SH3"}, {"SH2", {1, 1, 0}, 1, 0, 0, "SH1"}, {"S0", {0, 0, 0}, 0, 1, 0, "S1"},
        {"s2", {1, 1, 0}, 2, 1, 0, "S3"},   {"U", {0, 0, 0}, 0, 1, 1, "U"},     {"KU", {0, 0, 0}, 1, 1, 1, "KU"},
        {"KM", {0, 0, 0}, 0, 0, 1, "KM"},   {"DKU", {0, 0, 0}, 0, 1, 1, "DKU"},
    };
    for (const auto& c : cases) {
        std::string text = "FILENAME=K, SUFFIX=ZOL, $\nSEGNAME=ROOT, $\nSEGNAME=SEG, PARENT=ROOT";
        // The empty case leaves SEGTYPE out altogether, which tests the default type rather than
        // an empty value.
        if (*c.segtype != '\0')
            text += std::string(", SEGTYPE=") + c.segtype;
        text +=
            ", CRFILE=X, $\nFIELDNAME=F1, , A1, A1, $\nFIELDNAME=F2, , I4, I4, $\n"
            "FIELDNAME=F3, , P9.2, P5, $\n";
        Master m(text);
        ASSERT_EQ(m.file.GETERROR(), 0) << c.segtype << ": " << m.file.GETPARSEERRORMSG();
        CMASTERSEGMENT* seg = m.file.FINDSEGMENT("SEG");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(seg->GETFIELDATINDEX(i)->GETKEYED(), c.keyed[static_cast<std::size_t>(i)])
                << c.segtype << " field " << i;
        EXPECT_EQ(seg->GETFIELDATINDEX(c.field)->SETKEYED(c.on), c.answer) << c.segtype;
        EXPECT_EQ(seg->GETSEGTYPE(), c.after) << c.segtype;
        // After a refusal the flag still reads 0, because the refused types have no keyed field to
        // begin with.
        EXPECT_EQ(seg->GETFIELDATINDEX(c.field)->GETKEYED(), c.answer == 0 ? c.on : 0) << c.segtype;
        expectRoundTrip(m.file, c.segtype);
    }
}

TEST(MasterEdit, TheGroupFlagIsReadWrittenAndChecked)
{
    // The three fields cover GROUP set, switched off in lower case, and left out; the last two
    // both read as 0.
    Master m(
        "FILENAME=G, SUFFIX=FIX, $\nSEGNAME=S, $\nFIELDNAME=ADDR, , A30, A30, GROUP=ON, $\n"
        "FIELDNAME=CITY, , A10, A10, GROUP=off, $\nFIELDNAME=ZIP, , A5, A5, $\n");
    ASSERT_EQ(m.file.GETERROR(), 0) << m.file.GETPARSEERRORMSG();
    CMASTERSEGMENT* s = m.file.rootSegment();
    EXPECT_EQ(s->GETFIELDATINDEX(0)->GETGROUP(), 1);
    EXPECT_EQ(s->GETFIELDATINDEX(1)->GETGROUP(), 0);
    EXPECT_EQ(s->GETFIELDATINDEX(2)->GETGROUP(), 0);
    s->GETFIELDATINDEX(2)->SETGROUP(1);
    s->GETFIELDATINDEX(0)->SETGROUP(0);
    const std::string written = joined(m.file.writeLines());
    // A changed field is written anew with the keywords USAGE and ACTUAL, and its empty alias is
    // dropped, instead of keeping the positional form it was read in.
    EXPECT_NE(written.find("FIELDNAME=ZIP, USAGE=A5, ACTUAL=A5, GROUP=ON, $"), std::string::npos) << written;
    EXPECT_EQ(written.find("ADDR, , A30, A30, GROUP=ON"), std::string::npos) << written;
    expectRoundTrip(m.file, "group");

    // The column counts from 1 and points at the value, not the keyword: GROUP= fills columns 29
    // to 34 of the third line, so YES starts at 35.
    Master bad("FILENAME=G, SUFFIX=FIX, $\nSEGNAME=S, $\nFIELDNAME=ADDR, , A30, A30, GROUP=YES, $\n");
    EXPECT_EQ(bad.file.GETERROR(), CMASTERFILE::PARSE_ERROR);
    EXPECT_EQ(bad.file.GETPARSEERRORMSG(), "LINE 3 COLUMN 35: GROUP MUST BE ON OR OFF");
    // GROUP belongs to fields; on a segment line it is a parse error even with a valid value.
    Master onSegment("FILENAME=G, SUFFIX=FIX, $\nSEGNAME=S, GROUP=ON, $\n");
    EXPECT_EQ(onSegment.file.GETERROR(), CMASTERFILE::PARSE_ERROR);
}

}  // namespace
}  // namespace zolva::schema
