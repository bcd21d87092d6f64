// SETPL1: the field, segment, USE and cross-reference tables filled from the sample masters, and
// masters that cannot be used.
#include "platform/engine/common_setpl1.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/xrftab.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_terminal.h"
#include "platform/win/names.h"

#include "tests/platform/engine/master_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace zolva::engine;
using zolva::engine::testing::trimmed;

namespace {

// These tests call setUp with a file name and then read the shared engine blocks it fills: REQSTS
// for the outcome, FLDTAB and SEGTAB for the description, USETAB and XRFTAB for the files
// involved. Each call replaces the field and segment tables of the call before, so results must be
// checked before the next file is named. The error byte comes first, because a refused master
// leaves empty tables and every later check would then fail for the same reason.
class SetPl1Test : public zolva::engine::testing::MasterFixture {
protected:
    SetPl1Test() : MasterFixture("zolva-setpl1") {}

    static int8_t errorByte() { return engineBlock<REQSTS>().errorByte(); }
    // The field table and segment table are empty, the file name kept.
    static void expectEmptyTables(std::string_view fileName)
    {
        const FLDTAB fldtab = engineBlock<FLDTAB>();
        EXPECT_EQ(fldtab.fieldCount(), 0);
        EXPECT_EQ(fldtab.sourceFieldCount(), 0);
        EXPECT_EQ(fldtab.virtualFieldCount(), 0);
        EXPECT_EQ(trimmed(fldtab.fileName()), fileName);
        EXPECT_EQ(engineBlock<SEGTAB>().segmentCount(), 0);
        // The one caller sets up SALES just before the refused file, so REGION and SALES could be
        // found a moment ago. A result of 0 shows that the lookups forget the earlier file along
        // with the counts.
        EXPECT_EQ(rtFieldLookup("REGION", 1, 3), 0);
        EXPECT_EQ(rtSegmentFind("SALES"), 0);
    }
};

TEST_F(SetPl1Test, CountsFieldsOfEverySampleMaster)
{
    struct Case {
        const char* file;
        int32_t dataFields, defines, segments;
        const char* suffix;
    };
    // The files run one after the other without a reset. EMPLOYEE with 4 segments is followed by
    // JOBS with 1, so anything left over from the larger file would show in the counts. The
    // lower-case row must give the same numbers as the first.
    const Case cases[] = {
        {"SALES", 9, 2, 1, "FIX"}, {"PRODUCTS", 7, 0, 1, "COM"}, {"EMPLOYEE", 21, 1, 4, "FIX"},
        {"JOBS", 5, 0, 1, "FIX"},  {"sales", 9, 2, 1, "FIX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        setUp(c.file);
        EXPECT_EQ(errorByte(), 0) << terminalText();
        const FLDTAB fldtab = engineBlock<FLDTAB>();
        EXPECT_EQ(fldtab.sourceFieldCount(), c.dataFields);
        EXPECT_EQ(fldtab.virtualFieldCount(), c.defines);
        // Virtual fields are numbered after the data fields, so the total is the plain sum:
        // EMPLOYEE has 21 + 1 = 22, and its DEFINE is field 22.
        EXPECT_EQ(fldtab.fieldCount(), c.dataFields + c.defines);
        EXPECT_EQ(fldtab.keptComputedCount(), c.defines);
        EXPECT_EQ(fldtab.baseWord(), 0);
        EXPECT_EQ(engineBlock<SEGTAB>().segmentCount(), c.segments);
        EXPECT_EQ(trimmed(fldtab.accessSuffix()), c.suffix);
        // The tables hold the name in upper case however the request wrote it, so "sales" is
        // expected back as SALES.
        const std::string upper = zolva::win::upperCopy(c.file);
        EXPECT_EQ(trimmed(fldtab.fileName()), upper);
        EXPECT_EQ(trimmed(fldtab.ddname()), upper);
    }
}

TEST_F(SetPl1Test, FieldEntriesFollowTheirUsageAndActual)
{
    struct Case {
        const char* file;
        int32_t field;
        const char* name;
        const char* format;
        // The position counts from 0 within the segment's own record, and the stored type and
        // length describe the value as the data file holds it. In SALES, UNITS lies at 40 with 5
        // bytes, which puts UNIT_PRICE at 45, and its 7 bytes put RETURNS at 52.
        int16_t type, internalLength, displayLength, segment, position, storedType, storedLength;
    };
    const Case cases[] = {
        {"SALES", 1, "REGION", "A5", 6, 5, 5, 1, 0, 6, 5},
        {"SALES", 6, "SALE_DATE", "I8YYMD", 1, 4, 10, 1, 32, 6, 8},
        {"SALES", 7, "UNITS", "I5", 1, 4, 5, 1, 40, 6, 5},
        {"SALES", 8, "UNIT_PRICE", "D7.2", 3, 8, 7, 1, 45, 6, 7},
        {"SALES", 9, "RETURNS", "I3", 1, 4, 3, 1, 52, 6, 3},
        {"SALES", 10, "REVENUE", "D12.2", 3, 8, 12, 1, 0, 0, 0},
        {"PRODUCTS", 4, "LIST_PRICE", "D7.2", 3, 8, 7, 1, 35, 6, 7},
        {"PRODUCTS", 7, "REORDER_QTY", "I5", 1, 4, 5, 1, 67, 6, 5},
        {"EMPLOYEE", 1, "RECTYPE", "A1", 6, 1, 1, 1, 0, 6, 1},
        {"EMPLOYEE", 5, "BUDGET", "I8C", 1, 4, 8, 1, 37, 6, 8},
        {"EMPLOYEE", 12, "SALARY", "D10.2C", 3, 8, 10, 2, 42, 6, 9},
        {"EMPLOYEE", 14, "PAY_DATE", "I8YYMD", 1, 4, 10, 3, 1, 6, 8},
        {"EMPLOYEE", 17, "JOBCODE", "A3", 6, 3, 3, 4, 0, 6, 3},
        {"EMPLOYEE", 19, "GRADE", "I2", 1, 4, 2, 4, 23, 6, 2},
        {"EMPLOYEE", 21, "MAX_SALARY", "D10.2C", 3, 8, 10, 4, 34, 6, 9},
        {"EMPLOYEE", 22, "NET_PAY", "D9.2C", 3, 8, 9, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        setUp(c.file);
        // A failed set-up has to end the test here, since the field numbers below would index an
        // emptied table.
        ASSERT_EQ(errorByte(), 0) << terminalText();
        const FLDTAB::Field f = engineBlock<FLDTAB>().field(c.field);
        EXPECT_EQ(trimmed(f.name()), c.name);
        EXPECT_EQ(trimmed(f.formatText()), c.format);
        EXPECT_EQ(f.dataType(), c.type);
        EXPECT_EQ(f.internalLength(), c.internalLength);
        // Internal lengths are rounded up to whole 4-byte units: A5 gives (5 + 3) / 4 = 2 units,
        // I5 with 4 bytes gives 1 and D7.2 with 8 bytes gives 2.
        EXPECT_EQ(f.internalUnits(), (c.internalLength + 3) / 4);
        EXPECT_EQ(f.displayLength(), c.displayLength);
        EXPECT_EQ(f.segment(), c.segment);
        EXPECT_EQ(f.recordPosition(), c.position);
        EXPECT_EQ(f.storageType(), c.storedType);
        EXPECT_EQ(f.storedLength(), c.storedLength);
        EXPECT_EQ(f.presentBit(), c.field);
        EXPECT_EQ(f.kind(), 0);
        EXPECT_EQ(f.codeLink(), 0);
    }
}

TEST_F(SetPl1Test, DatesMissingValuesAndValueSlots)
{
    setUp("SALES");
    ASSERT_EQ(errorByte(), 0) << terminalText();
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    // Field 6 is SALE_DATE with format I8YYMD: an integer inside, shown as a date, so it carries
    // both flags. Field 7, a plain I5, serves as the counterexample.
    EXPECT_TRUE(fieldFlag(6, kFlagDateDisplay));
    EXPECT_TRUE(fieldFlag(6, kFlagIntegerDate));
    EXPECT_EQ(fldtab.field(6).dateFormatCode(), kDateYYMD);
    EXPECT_FALSE(fieldFlag(7, kFlagDateDisplay));
    EXPECT_TRUE(fldtab.field(9).mayBeMissing());
    EXPECT_FALSE(fldtab.field(7).mayBeMissing());

    // Slots one after the other from the start of the record value area, 4-byte units each.
    int32_t expected = FORVAL::kRecordValueArea;
    for (int32_t f = 1; f <= fldtab.fieldCount(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(fldtab.field(f).valueOffset(), expected);
        // REGION is an A5 and takes 2 units, so field 2 starts 8 bytes after field 1 although only
        // 5 of those bytes hold text.
        expected += 4 * fldtab.field(f).internalUnits();
    }
    // The free offset after the last field must equal the running sum, or values placed there
    // would overlap the last slot or leave a gap.
    EXPECT_EQ(freeValueOffset(fldtab.fieldCount()), expected);

    EXPECT_EQ(fieldDefineExpression(10), "UNITS * UNIT_PRICE");
    EXPECT_EQ(fieldDefineExpression(11), "(UNITS - RETURNS) * UNIT_PRICE");
    // Asking for the expression of a data field is allowed and gives an empty text.
    EXPECT_EQ(fieldDefineExpression(7), "");
}

// The fields that may be missing are described for the sort's missing-value test, with the
// patterns it compares against; the next file's description replaces them.
TEST_F(SetPl1Test, FieldsThatMayBeMissingAreDescribedForTheSort)
{
    // Taken once, before the first set-up, and read after each one: the object is a view of the
    // shared block and shows whatever the latest request left there.
    const TSTBLK tstblk = engineBlock<TSTBLK>();
    setUp("SALES");
    ASSERT_EQ(errorByte(), 0) << terminalText();
    EXPECT_EQ(tstblk.missingValueSwitch(), 1);
    for (int32_t f = 1; f <= engineBlock<FLDTAB>().fieldCount(); ++f)
        EXPECT_EQ(tstblk.describedField(f), f == 9) << f;
    const auto integer = tstblk.missingPattern(1);
    EXPECT_TRUE(std::any_of(integer.begin(), integer.end(), [](std::byte b) { return b != std::byte{0}; }))
        << "a pattern no integer value can hold";

    setUp("EMPLOYEE");
    ASSERT_EQ(errorByte(), 0) << terminalText();
    // EMPLOYEE also has a field 9, but none of its fields may be missing, so both the switch and
    // the bit SALES had set must be gone.
    EXPECT_EQ(tstblk.missingValueSwitch(), 0);
    EXPECT_FALSE(tstblk.describedField(9));

    // SALES turns the switch on again, so that the refused request after it has something to
    // clear.
    setUp("SALES");
    setUp("NOSUCH");
    EXPECT_EQ(errorByte(), 1);
    EXPECT_EQ(tstblk.missingValueSwitch(), 0) << "an empty description has no field that may be missing";
}

TEST_F(SetPl1Test, EmployeeSegmentsAndTheCrossReferencedJobs)
{
    setUp("EMPLOYEE");
    ASSERT_EQ(errorByte(), 0) << terminalText();
    const SEGTAB segtab = engineBlock<SEGTAB>();
    struct Case {
        int32_t segment;
        const char* name;
        int16_t parent, type, recordTypeWord, recordLength, first, last, host, use;
    };
    // The record-type word is the negated number of the segment's RECTYPE field (-1, -6, -13), and
    // 0 for JOBSEG, which has none. JOBSEG hangs on host field 11 and points to the second USE
    // entry. Its length follows from its last field: MAX_SALARY at 34 with 9 bytes ends at 43.
    const Case cases[] = {
        {1, "DEPT", 0, 4, -1, 45, 1, 5, 0, 1},
        {2, "EMPLOYEE", 1, 4, -6, 51, 6, 12, 0, 1},
        {3, "PAYREC", 2, 4, -13, 27, 13, 16, 0, 1},
        {4, "JOBSEG", 2, 5, 0, 43, 17, 21, 11, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SEGTAB::Segment s = segtab.segment(c.segment);
        EXPECT_EQ(rtSegmentFind(c.name), c.segment);
        EXPECT_EQ(s.parent(), c.parent);
        EXPECT_EQ(s.segmentType(), c.type);
        EXPECT_EQ(s.recordTypeWord(), c.recordTypeWord);
        EXPECT_EQ(s.recordLength(), c.recordLength);
        EXPECT_EQ(s.firstField(), c.first);
        EXPECT_EQ(s.lastField(), c.last);
        EXPECT_EQ(s.crossReferenceField(), c.host);
        EXPECT_EQ(s.useEntry(), c.use);
        // Set-up only describes the segments and marks none as used.
        EXPECT_FALSE(segtab.segmentUsed(c.segment));
    }

    // JOBSEG's fields are those of JOBS, in JOBS' order.
    const char* jobs[] = {"JOBCODE", "JOB_DESC", "GRADE", "MIN_SALARY", "MAX_SALARY"};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(trimmed(engineBlock<FLDTAB>().field(17 + i).name()), jobs[i]);
        EXPECT_EQ(engineBlock<FLDTAB>().field(17 + i).segment(), 4);
    }

    // The record-type values wait in the RECTYPE fields' value slots.
    const FORVAL forval = engineBlock<FORVAL>();
    // The field numbers are those behind the record-type words -1, -6 and -13. Each slot is read
    // as one byte, the length of an A1.
    for (const auto& [field, value] : {std::pair{1, 'D'}, std::pair{6, 'E'}, std::pair{13, 'P'}}) {
        const auto slot = forval.valueAt(engineBlock<FLDTAB>().field(field).valueOffset(), 1);
        ASSERT_EQ(slot.size(), 1u);
        EXPECT_EQ(static_cast<char>(slot[0]), value);
    }

    const USETAB usetab = engineBlock<USETAB>();
    EXPECT_EQ(trimmed(usetab.entry(1).key()), "EMPLOYEE");
    EXPECT_EQ(trimmed(usetab.entry(1).fileName()), "EMPLOYEE");
    EXPECT_EQ(usetab.entry(1).accessSuffix(), "FIX");
    EXPECT_EQ(usetab.entry(1).fileMode(), "A");
    EXPECT_NE(usetab.entry(1).usable(), 0);
    EXPECT_EQ(trimmed(usetab.entry(2).key()), "JOBS");
    EXPECT_EQ(usetab.entry(2).accessSuffix(), "FIX");
    EXPECT_EQ(usetab.searchEnd(), 0);  // the USE list itself is left as it was

    const XRFTAB xrftab = engineBlock<XRFTAB>();
    ASSERT_EQ(xrftab.entryCount(), 1);
    EXPECT_EQ(trimmed(xrftab.entry(1).hostField()), "JOBCODE");
    EXPECT_EQ(trimmed(xrftab.entry(1).fileName()), "EMPLOYEE");
    EXPECT_EQ(xrftab.entry(1).resolvedField(), -1);
    // The target is field 17, the JOBCODE of JOBSEG, and not field 11, the host field of the same
    // name in segment 2.
    EXPECT_EQ(xrftab.entry(1).targetField(), 17);
    EXPECT_EQ(xrftab.entry(1).lengthsMustMatch(), 1);
}

TEST_F(SetPl1Test, EntriesOfTheUseListAndOtherFilesStay)
{
    USETAB usetab = engineBlock<USETAB>();
    // Two USE entries share the key SALES but name different files. The request's own entries must
    // go behind them, which puts EMPLOYEE in entry 3 and JOBS in entry 4.
    for (int32_t j = 1; j <= 2; ++j) {
        usetab.entry(j).setUsable(1);
        usetab.entry(j).setKey("SALES");
        usetab.entry(j).setFileName(j == 1 ? "SALES95" : "SALES96");
    }
    usetab.setSearchEnd(2);
    usetab.setPartCount(2);
    XRFTAB xrftab = engineBlock<XRFTAB>();
    // A cross-reference that belongs to another file, so that replacing EMPLOYEE's own entry can
    // be told apart from clearing the whole table.
    xrftab.setEntryCount(1);
    xrftab.entry(1).setHostField("STORE");
    xrftab.entry(1).setFileName("OTHER");

    setUp("EMPLOYEE");
    setUp("EMPLOYEE");  // a second request replaces the file's own cross-reference
    ASSERT_EQ(errorByte(), 0) << terminalText();
    EXPECT_EQ(trimmed(usetab.entry(2).fileName()), "SALES96");
    // The end of the list stays at 2 although entries 3 and 4 are now filled, because those belong
    // to the request and not to the USE list.
    EXPECT_EQ(usetab.searchEnd(), 2);
    EXPECT_EQ(trimmed(usetab.entry(3).key()), "EMPLOYEE");
    EXPECT_EQ(trimmed(usetab.entry(4).key()), "JOBS");
    EXPECT_EQ(engineBlock<SEGTAB>().segment(1).useEntry(), 3);
    EXPECT_EQ(engineBlock<SEGTAB>().segment(4).useEntry(), 4);
    // One foreign entry and one of EMPLOYEE. Adding without replacing would give 3 after the
    // second request.
    ASSERT_EQ(xrftab.entryCount(), 2);
    EXPECT_EQ(trimmed(xrftab.entry(1).fileName()), "OTHER");
    EXPECT_EQ(trimmed(xrftab.entry(2).fileName()), "EMPLOYEE");
}

TEST_F(SetPl1Test, MastersThatCannotBeUsedLeaveEmptyTables)
{
    // The misspelt attribute stands on the third line of the master, which is the line number the
    // message has to give.
    writeMaster("BADATTR",
                "FILENAME=BADATTR, SUFFIX=FIX, $\nSEGNAME=S, SEGTYPE=S1, $\n"
                "FIELDNAME=A, FORMATT=A1, $\n");
    writeMaster("NOACTUAL",
                "FILENAME=NOACTUAL, SUFFIX=FIX, $\nSEGNAME=S, SEGTYPE=S1, $\n"
                "FIELDNAME=A, USAGE=A1, $\n");
    writeMaster("LONGNAME",
                "FILENAME=LONGNAME, SUFFIX=FIX, $\nSEGNAME=S, SEGTYPE=S1, $\n"
                "FIELDNAME=A_VERY_LONG_NAME, USAGE=A1, ACTUAL=A1, $\n");
    // This master is well formed itself. The refusal comes from the file it refers to, so the
    // message must name NOSUCH and not NOCRFILE.
    writeMaster("NOCRFILE",
                "FILENAME=NOCRFILE, SUFFIX=FIX, $\nSEGNAME=S, SEGTYPE=S1, $\n"
                "FIELDNAME=K, USAGE=A3, ACTUAL=A3, $\n"
                "SEGNAME=X, SEGTYPE=KU, PARENT=S, CRFILE=NOSUCH, CRKEY=K, $\n");
    // Each A4095 value takes (4095 + 3) / 4 = 1024 units, or 4096 bytes. One field fits into the
    // 6144 bytes of the value area, but two need 8192.
    writeMaster("BIGVALUE",
                "FILENAME=BIGVALUE, SUFFIX=FIX, $\nSEGNAME=S, SEGTYPE=S1, $\n"
                "FIELDNAME=A, USAGE=A4095, ACTUAL=A4095, $\n"
                "FIELDNAME=B, USAGE=A4095, ACTUAL=A4095, $\n");
    struct Case {
        const char* file;
        const char* number;
        const char* insert;
    };
    const Case cases[] = {
        {"NOSUCH", "(ZOL1040)", "NOSUCH"},
        {"BADATTR", "(ZOL1041)", "BADATTR: LINE 3 COLUMN"},
        {"NOACTUAL", "(ZOL1041)", "NOACTUAL: FIELD A HAS NO ACTUAL"},
        {"LONGNAME", "(ZOL1041)", "NAME LONGER THAN 12 CHARACTERS: A_VERY_LONG_NAME"},
        {"NOCRFILE", "(ZOL1040)", "NOSUCH"},
        {"BIGVALUE", "(ZOL1041)", "BIGVALUE: FIELD VALUES NEED MORE THAN 6144 BYTES"},
        {"", "(ZOL1040)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A good file goes first in every round, so that the refused one has filled tables to
        // empty.
        setUp("SALES");
        ASSERT_EQ(errorByte(), 0) << terminalText();
        setTerminalDestination(TerminalKind::memory);
        setUp(c.file);
        EXPECT_EQ(errorByte(), 1);
        ASSERT_EQ(capturedTerminalLines().size(), 1u);
        EXPECT_NE(terminalText().find(c.number), std::string::npos) << terminalText();
        EXPECT_NE(terminalText().find(c.insert), std::string::npos) << terminalText();
        expectEmptyTables(c.file);
        // Put back by hand, because the next round begins by requiring 0.
        engineBlock<REQSTS>().setErrorByte(0);
    }
}

// A request names a file, never a path: a master beside the working directory's parent is not
// reached by "../NAME".
TEST_F(SetPl1Test, AFileNameIsNeverAPath)
{
    // A complete, usable master, so that only the form of the name can be the reason for the
    // refusal.
    writeMaster("NEAR",
                "FILENAME=NEAR, SUFFIX=FIX, $\nSEGNAME=S, SEGTYPE=S1, $\n"
                "FIELDNAME=A, USAGE=A1, ACTUAL=A1, $\n");
    fs::create_directories(root_ / "sub");
    const fs::path saved = fs::current_path();
    fs::current_path(root_ / "sub");
    ::unsetenv("ZOLPATH");
    setUp("../NEAR");
    // Restored before the checks, so that nothing after the call runs from inside the scratch
    // directory.
    fs::current_path(saved);
    EXPECT_EQ(errorByte(), 1);
    EXPECT_NE(terminalText().find("(ZOL1040)"), std::string::npos) << terminalText();
    EXPECT_EQ(engineBlock<FLDTAB>().fieldCount(), 0);
}

// A database's fields need no ACTUAL: each is kept in its internal form, laid out by its USAGE.
TEST_F(SetPl1Test, DatabaseFieldsAreLaidOutByTheirUsage)
{
    // NOACTUAL above lacks ACTUAL too and is refused under SUFFIX=FIX. Here SUFFIX=ZOL makes the
    // same omission acceptable.
    writeMaster("KINDS",
                "FILENAME=KINDS, SUFFIX=ZOL, $\nSEGNAME=S, SEGTYPE=S1, $\n"
                "FIELDNAME=NAME, USAGE=A10, $\nFIELDNAME=COUNT, USAGE=I5, $\n"
                "FIELDNAME=PRICE, USAGE=P9.2, $\nFIELDNAME=DAY, USAGE=I8YYMD, $\n"
                "FIELDNAME=RATE, USAGE=D8.2, MISSING=ON, $\n");
    setUp("KINDS");
    ASSERT_EQ(errorByte(), 0) << terminalText();
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    ASSERT_EQ(fldtab.sourceFieldCount(), 5);
    for (int32_t f = 1; f <= 5; ++f) {
        const auto field = fldtab.field(f);
        SCOPED_TRACE(std::string(field.name()));
        EXPECT_EQ(field.storageType(), field.dataType());
        // Stored and internal length agree here, whereas in SALES an I5 is stored in 5 bytes and
        // kept in 4.
        EXPECT_EQ(field.storedLength(), field.internalLength());
    }
}

}  // namespace
