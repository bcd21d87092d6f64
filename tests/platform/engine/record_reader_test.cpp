// Tests of the record reader: the sample files read through a retrieval program, checked
// against an independent reading of the data files, and the handling of malformed records.
#include "platform/engine/message_numbers.h"
#include "platform/engine/record_reader.h"

#include "engine/blocks/forlab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/tstblk.h"
#include "platform/engine/data_files.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/screening.h"

#include "tests/platform/engine/master_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace zolva::engine;
using zolva::engine::testing::trimmed;

namespace {

// Splits at LF alone, so a CR would stay at the end of its line. A last line without an LF still
// counts, and a file that can't be opened gives an empty list instead of an error, which is why
// callers check the number of lines or compare it with the number of records.
std::vector<std::string> fileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Drives the reader in a fixed order: setUp loads a master into the engine's blocks, writeProgram
// builds a retrieval program from the segments and fields found there, and each OUTREC then hands
// over one record. The helpers look a field up in FLDTAB and read its slot in FORVAL, which holds
// the current record only, so a value must be taken before the next OUTREC.
class RecordReaderTest : public zolva::engine::testing::MasterFixture {
protected:
    RecordReaderTest() : MasterFixture("zolva-record-reader") {}

    // Puts the shared engine blocks into a known state, since they outlive a single test. A limit
    // of 0 means no limit: the tests that leave it at 0 read their files to the end.
    void SetUp() override
    {
        MasterFixture::SetUp();
        endRequestFiles();
        engineBlock<RETCNT>().resetForSort();
        engineBlock<RETCNT>().setReadLimit(0);
        engineBlock<RETCNT>().setRecordLimit(0);
        RETSTA retsta = engineBlock<RETSTA>();
        retsta.zeroBytes(0, 128);  // no screening chains
        // The test body loads its master later, so the segment count is not known yet; the numbers
        // 1 to 64 are cleared whether or not they will be used.
        for (int32_t s = 1; s <= 64; ++s)
            engineBlock<SEGTAB>().segment(s).setComputedChain(0);
    }
    void TearDown() override
    {
        // The request's files are ended while the base fixture still stands, in the reverse order
        // of SetUp.
        endRequestFiles();
        MasterFixture::TearDown();
    }

    // Writes a retrieval program as the data-source set-up lays it out: the header, then per
    // segment its start, the elements of all its fields, the retrieved mark where asked, and
    // its end; then the program end and the terminator.
    static void writeProgram(int32_t kind, const std::vector<int32_t>& retrieved)
    {
        // The program area is zeroed first so that no words of a longer, earlier program remain
        // behind the new one. It is built in two places by turns: plain words are collected in w,
        // while SETELM appends straight to the area, so the two are copied to and fro for each
        // segment. The master must be set up before, because the segments and fields come from its
        // tables.
        const auto program = engineBlock<FORLAB>().retrievalProgram();
        std::fill(program.begin(), program.end(), std::byte{0});
        // The header is three words: 1, the kind of file and the program's length, which is known
        // only at the end. The tests pass kind 0 for fixed columns, 2 for comma-delimited values
        // and 4 for a file with more than one segment.
        std::vector<int16_t> w{1, static_cast<int16_t>(kind), 0};
        const SEGTAB segtab = engineBlock<SEGTAB>();
        std::vector<int16_t> tail;
        int32_t counter = 0;
        // SETELM's counter is the number of the next free word, counted from 1, hence the size
        // plus one. With 3 header words and 5 words of segment start, w holds 8 words and the
        // first element goes to word 9.
        auto flush = [&] {
            std::memcpy(program.data(), w.data(), 2 * w.size());
            counter = static_cast<int32_t>(w.size()) + 1;
        };
        for (int32_t s = 1; s <= segtab.segmentCount(); ++s) {
            const SEGTAB::Segment seg = segtab.segment(s);
            for (int16_t v : {int16_t{7}, static_cast<int16_t>(s), int16_t{0}, seg.recordLength(), seg.useEntry()})
                w.push_back(v);
            flush();
            // The test for f > 0 passes over a segment whose first field is 0, one without fields.
            for (int32_t f = seg.firstField(); f > 0 && f <= seg.lastField(); ++f) {
                SETELM(f, program, counter, engineBlock<FLDTAB>().field(f).recordPosition(), 0, 0, 0);
                // SETELM sets the counter to 0 when the program is full. The assertion leaves this
                // helper only; the calling test would run on, though it is already marked as
                // failed.
                ASSERT_GT(counter, 0);
            }
            // Takes the elements SETELM wrote back into w, so that the next flush does not lose
            // them. With two fields the counter has gone from 9 to 15, so w grows to 14 words and
            // the copy fills in words 9 to 14.
            w.resize(static_cast<size_t>(counter - 1));
            std::memcpy(w.data(), program.data(), 2 * w.size());
            if (std::find(retrieved.begin(), retrieved.end(), s) != retrieved.end())
                w.push_back(9);
            w.push_back(6);
            w.push_back(1);
        }
        for (int16_t v : {int16_t{9}, int16_t{6}, int16_t{1}})
            w.push_back(v);
        w.push_back(0);
        // The length counts the terminator too. One retrieved segment with two fields gives 3 + 5
        // + 6 + 3 words, then 3 for the program end and 1 for the terminator: 21.
        w[2] = static_cast<int16_t>(w.size());
        std::memcpy(program.data(), w.data(), 2 * w.size());
    }

    // Copies sizeof(T) bytes without looking at the field's type, so T must be the internal form
    // of the field: int32_t for integers up to I9, double for D fields. Wider integers are packed
    // and go through packed() instead. The copy by memcpy needs no alignment of the slot.
    template <class T>
    static T value(std::string_view field)
    {
        const FLDTAB::Field f = engineBlock<FLDTAB>().field(rtFieldLookup(field, 1, 0));
        T v{};
        const auto slot = engineBlock<FORVAL>().valueAt(f.valueOffset(), sizeof(T));
        std::memcpy(&v, slot.data(), sizeof(T));
        return v;
    }
    // The value of a packed field (an I10 or I11 field among them) as a whole number of its
    // digits; nullopt for the overflow pattern.
    static std::optional<int64_t> packed(std::string_view field)
    {
        const FLDTAB::Field f = engineBlock<FLDTAB>().field(rtFieldLookup(field, 1, 0));
        const auto v = packedToInteger(engineBlock<FORVAL>().valueAt(f.valueOffset(), f.internalLength()));
        return v ? std::optional<int64_t>(static_cast<int64_t>(*v)) : std::nullopt;
    }
    // Blanks that pad the slot are trimmed, so an expected text must be trimmed as well; an
    // all-blank field gives an empty string.
    static std::string text(std::string_view field)
    {
        const FLDTAB::Field f = engineBlock<FLDTAB>().field(rtFieldLookup(field, 1, 0));
        const auto slot = engineBlock<FORVAL>().valueAt(f.valueOffset(), f.internalLength());
        return trimmed(std::string_view(reinterpret_cast<const char*>(slot.data()), slot.size()));
    }
    // A missing value is a certain bit pattern in the slot itself, chosen by data type, not a flag
    // beside it. The whole slot is compared, so the pattern must be at least as long as the
    // field's internal length.
    static bool isMissing(std::string_view field)
    {
        const FLDTAB::Field f = engineBlock<FLDTAB>().field(rtFieldLookup(field, 1, 0));
        const auto slot = engineBlock<FORVAL>().valueAt(f.valueOffset(), f.internalLength());
        const auto pattern = missingValuePattern(f.dataType());
        return std::memcmp(slot.data(), pattern.data(), slot.size()) == 0;
    }
    // The segment of the record just handed over, or 0 when OUTREC found no more; the reading
    // loops end on that 0.
    static int32_t segment() { return engineBlock<TSTBLK>().segment(); }
};

// Reads the sample through the engine and, next to it, by plain column positions: REGION at 0,
// SALE_DATE at 32, UNITS at 40, UNIT_PRICE at 45 and RETURNS at 52, 55 characters in all. Text and
// dates are compared record by record, numbers by their sums.
TEST_F(RecordReaderTest, ReadsEveryFixedRecordOfSales)
{
    setUp("SALES");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    writeProgram(0, {1});
    const auto lines = fileLines(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    ASSERT_EQ(lines.size(), 432u);
    size_t n = 0;
    int64_t units = 0;
    double price = 0, expectedPrice = 0;
    int64_t expectedUnits = 0;
    int32_t missingReturns = 0, expectedMissing = 0;
    for (OUTREC(); segment() != 0; OUTREC(), ++n) {
        // Stops the test before lines[n] is read past its end, should the reader hand over more
        // records than there are lines.
        ASSERT_LT(n, lines.size());
        const std::string& line = lines[n];
        EXPECT_EQ(text("REGION"), trimmed(line.substr(0, 5)));
        EXPECT_EQ(value<int32_t>("SALE_DATE"), std::stoi(line.substr(32, 8)));
        EXPECT_TRUE(engineBlock<TSTBLK>().pathSegment(1));
        units += value<int32_t>("UNITS");
        price += value<double>("UNIT_PRICE");
        expectedUnits += std::stoi(line.substr(40, 5));
        expectedPrice += std::stod(line.substr(45, 7));
        const bool blank = line.substr(52, 3) == "   ";
        expectedMissing += blank;
        missingReturns += isMissing("RETURNS");
    }
    EXPECT_EQ(n, lines.size());
    EXPECT_EQ(units, expectedUnits);
    // Both sums add the same numbers in the same order, so rounding falls the same way on both
    // sides and no wider tolerance is needed.
    EXPECT_DOUBLE_EQ(price, expectedPrice);
    // Without a blank RETURNS in the sample the next comparison would pass as 0 against 0 and
    // prove nothing.
    EXPECT_GT(expectedMissing, 0);
    EXPECT_EQ(missingReturns, expectedMissing);
    EXPECT_EQ(recordsRefused(), 0);
    // The end of data stays the end.
    OUTREC();
    EXPECT_EQ(segment(), 0);
}

// Compares the reader with a small split of the same lines made here. Names are matched by product
// code and costs by their sum, so a record given the wrong name shows by its code.
TEST_F(RecordReaderTest, ReadsQuotedCommaDelimitedProducts)
{
    setUp("PRODUCTS");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    writeProgram(2, {1});
    std::map<std::string, std::string> names;
    double cost = 0;
    int32_t n = 0;
    for (OUTREC(); segment() != 0; OUTREC(), ++n) {
        names[text("PROD_CODE")] = text("PROD_NAME");
        cost += value<double>("UNIT_COST");
    }
    EXPECT_EQ(n, 27);
    EXPECT_EQ(names["A10"], "Copy paper A4 ream");
    // An independent reading: the fifth value of each line (no quoted value holds a comma
    // before it, except the names, which the split below takes whole).
    double expected = 0;
    for (const std::string& line : fileLines(std::string(ZOLVA_EXAMPLES) + "/PRODUCTS.FTM")) {
        // A quote switches the quoted state and is itself dropped; a comma separates values only
        // outside quotes. A line such as 7,"a, b",9 gives the three values 7, then a, b and then
        // 9.
        std::vector<std::string> values;
        std::string current;
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                values.push_back(current), current.clear();
            else
                current += c;
        }
        // The last value has no comma behind it, so it is added after the loop.
        values.push_back(current);
        ASSERT_EQ(values.size(), 7u) << line;
        expected += std::stod(values[4]);
        EXPECT_EQ(names[values[0]], values[1]);
    }
    EXPECT_NEAR(cost, expected, 1e-9);
}

// The first character of a line tells its record type: D for a department, E for an employee, P
// for pay. The reader must hand over the records of the wanted type with their parents' fields
// still filled in, which is checked by walking the same lines alongside.
TEST_F(RecordReaderTest, HierarchicalEmployeeFileByRecordType)
{
    setUp("EMPLOYEE");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    const auto lines = fileLines(std::string(ZOLVA_EXAMPLES) + "/EMPLOYEE.FTM");
    std::map<std::string, std::string> jobs;  // job code -> description
    for (const std::string& line : fileLines(std::string(ZOLVA_EXAMPLES) + "/JOBS.FTM"))
        jobs[line.substr(0, 3)] = trimmed(line.substr(3, 20));

    struct Case {
        const char* name;
        std::vector<int32_t> retrieved;
        char recordType;  // the records handed over
        int32_t segment;
    };
    const Case cases[] = {
        {"pay records", {3}, 'P', 3},
        {"employees with their jobs", {4}, 'E', 4},
        {"departments", {1}, 'D', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous case's reading, so that the file is read from its first record again
        // under the new program.
        endRequestFiles();
        writeProgram(4, c.retrieved);
        // These live outside the record loop because a parent stays in force until the next one of
        // its kind. With the lines D, E, P, P the first P notes both parents on the way, and the
        // second finds no line to walk over and keeps them.
        std::string dept, emp, job;
        size_t at = 0;
        int32_t n = 0;
        double gross = 0, expectedGross = 0;
        for (OUTREC(); segment() != 0; OUTREC(), ++n) {
            EXPECT_EQ(segment(), c.segment);
            // Walk the file to the record handed over, noting its parents.
            for (; at < lines.size() && lines[at][0] != c.recordType; ++at) {
                if (lines[at][0] == 'D')
                    dept = lines[at].substr(1, 4);
                if (lines[at][0] == 'E')
                    emp = lines[at].substr(1, 5), job = lines[at].substr(39, 3);
            }
            ASSERT_LT(at, lines.size());
            const std::string& line = lines[at++];
            // When departments or employees are themselves handed over, the walk above never notes
            // them, so the parents are taken from the record itself.
            if (c.recordType == 'D')
                dept = line.substr(1, 4);
            if (c.recordType == 'E')
                emp = line.substr(1, 5), job = line.substr(39, 3);
            EXPECT_EQ(text("DEPT_CODE"), trimmed(dept));
            EXPECT_TRUE(engineBlock<TSTBLK>().pathSegment(1));
            if (c.recordType != 'D') {
                EXPECT_EQ(text("EMP_ID"), trimmed(emp));
                EXPECT_TRUE(engineBlock<TSTBLK>().pathSegment(2));
            }
            if (c.recordType == 'P') {
                gross += value<double>("GROSS");
                expectedGross += std::stod(line.substr(9, 9));
            }
            // Segment 4 is joined to an employee through the job code and has no lines of its own
            // in EMPLOYEE.FTM, which is why its case walks the E lines. A code that JOBS.FTM lacks
            // gives an empty entry in jobs and so calls for a blank JOB_DESC.
            if (c.segment == 4) {
                EXPECT_EQ(text("JOB_DESC"), jobs[job]) << job;
                EXPECT_TRUE(engineBlock<TSTBLK>().pathSegment(4));
            }
        }
        // The walk can't notice records lost at the end of the file, since the loop just stops
        // there; the count of lines of the type does.
        const int32_t expected = static_cast<int32_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l[0] == c.recordType; }));
        EXPECT_EQ(n, expected) << terminalText();
        EXPECT_NEAR(gross, expectedGross, 1e-6);
        EXPECT_EQ(recordsRefused(), 0) << terminalText();
    }
}

// Of seven records, 2, 3 and 4 are refused and 1, 5, 6 and 7 are handed over. There are four
// messages for three refusals because a bad number in RETURNS costs record 5 that field alone,
// which then reads as missing.
TEST_F(RecordReaderTest, MalformedRecordsAreReportedByNumber)
{
    const std::string fixtures = std::string(ZOLVA_FIXTURES) + "/engine/records";
    {
        std::ifstream master(fixtures + "/BADREC.MAS");
        writeMaster("BADREC", std::string(std::istreambuf_iterator<char>(master), {}));
    }
    defineFile({.ddname = "BADREC", .path = fixtures + "/BADREC.FTM"});
    setUp("BADREC");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    writeProgram(0, {1});
    std::vector<int32_t> units;
    std::vector<bool> missing;
    for (OUTREC(); segment() != 0; OUTREC()) {
        units.push_back(value<int32_t>("UNITS"));
        missing.push_back(isMissing("RETURNS"));
    }
    releaseFile("BADREC");
    EXPECT_EQ(units, (std::vector<int32_t>{10, 10, 10, 20}));
    // The two missing values are records 5 and 6. Record 5 is reported for its bad RETURNS; record
    // 6 must draw no message, which the search for its number below checks.
    EXPECT_EQ(missing, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(recordsRead(), 7);
    EXPECT_EQ(recordsRefused(), 3);
    struct Case {
        int32_t message;
        const char* insert;
    };
    const Case cases[] = {
        {msg::kRecordTooShort, "2"},
        {msg::kRecordBadNumber, "3, FIELD UNITS"},
        {msg::kRecordBadDate, "4, FIELD SALE_DATE"},
        {msg::kRecordBadNumber, "5, FIELD RETURNS"},
    };
    const std::string all = terminalText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert);
        // The first character of messageLine's result is left out of the search, so the message is
        // looked for from its second character on.
        EXPECT_NE(all.find(messageLine(c.message, c.insert).substr(1)), std::string::npos) << all;
    }
    EXPECT_EQ(all.find("RECORD NUMBER 6"), std::string::npos) << all;
    // Refused records are reported, but they do not fail the request.
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0);
}

// Numbers in fixed columns are read wherever they stand in their column: behind any number of
// blanks (the reader skips them several at a time), before trailing blanks, behind a tab, and in
// columns shorter and longer than the steps it skips by. Each value is checked against the text.
TEST_F(RecordReaderTest, NumbersAreReadWhereverTheyStandInTheirColumns)
{
    writeMaster("PADS",
                "FILENAME=PADS, SUFFIX=FIX, $\n"
                "SEGNAME=PADS, SEGTYPE=S0, $\n"
                "FIELDNAME=WIDE, ALIAS=W, USAGE=I11, ACTUAL=A13, $\n"
                "FIELDNAME=AMOUNT, ALIAS=A, USAGE=D12.2, ACTUAL=A12, $\n"
                "FIELDNAME=SHORT, ALIAS=S, USAGE=I3, ACTUAL=A3, $\n");
    // Sets a value behind the given number of blanks and fills up to the width. The resize would
    // also cut a value that runs over, so callers keep blanks plus length within the width.
    const auto column = [](const std::string& value, size_t width, size_t blanks) {
        std::string c(blanks, ' ');
        c += value;
        c.resize(width, ' ');
        return c;
    };
    // An all-blank column gives an empty string, which the caller must handle itself, as std::stoi
    // throws on one.
    const auto stripped = [](const std::string& c) {
        const size_t b = c.find_first_not_of(" \t"), e = c.find_last_not_of(" \t");
        return b == std::string::npos ? std::string() : c.substr(b, e - b + 1);
    };
    // WIDE is an I11: values beyond the int32 are read as they stand.
    const std::vector<std::string> wide = {"7", "-42", "+5", "123456789", "-2147483648", "3000000000", "99999999999"};
    const std::vector<std::string> amounts = {"12.5", "-0.25", "1234567.89", "3"};
    const std::vector<std::string> shorts = {"9", "12", "", "\t7"};
    std::vector<std::string> lines;
    for (size_t i = 0; i < 60; ++i) {
        const std::string& w = wide[i % wide.size()];
        const std::string& a = amounts[i % amounts.size()];
        const std::string& s = shorts[i % shorts.size()];
        // The modulus keeps each value inside its column: "7" in 13 columns gets 0 to 12 blanks,
        // "-2147483648" with its 11 characters 0 to 2. The padding of AMOUNT moves on once in
        // three records, so that it does not keep step with that of WIDE.
        lines.push_back(column(w, 13, i % (14 - w.size())) + column(a, 12, (i / 3) % (13 - a.size())) +
                        column(s, 3, s.size() < 3 ? i % (4 - s.size()) : 0));
    }
    {
        // The inner block closes the stream, and so flushes it, before the reader opens the file.
        std::ofstream data(root_ / "PADS.FTM");
        for (const auto& l : lines)
            data << l << '\n';
    }
    setUp("PADS");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    writeProgram(0, {1});
    size_t n = 0;
    for (OUTREC(); segment() != 0; OUTREC(), ++n) {
        ASSERT_LT(n, lines.size());
        const std::string& line = lines[n];
        SCOPED_TRACE("record \"" + line + "\"");
        EXPECT_EQ(packed("WIDE"), std::stoll(stripped(line.substr(0, 13))));
        EXPECT_DOUBLE_EQ(value<double>("AMOUNT"), std::stod(stripped(line.substr(13, 12))));
        const std::string s = stripped(line.substr(25, 3));
        // A blank column of SHORT reads as 0, and the record is not refused.
        EXPECT_EQ(value<int32_t>("SHORT"), s.empty() ? 0 : std::stoi(s));
    }
    EXPECT_EQ(n, lines.size());
    EXPECT_EQ(recordsRefused(), 0);
}

// The reader's quick reading of the usual integers and decimals gives what the general
// conversion of the text gives, and a text that only the general conversion reads (or that it
// refuses) is left to it: the same value, or the record refused as before.
TEST_F(RecordReaderTest, QuickNumbersAgreeWithTheGeneralConversion)
{
    writeMaster("NUMS",
                "FILENAME=NUMS, SUFFIX=FIX, $\n"
                "SEGNAME=NUMS, SEGTYPE=S0, $\n"
                "FIELDNAME=COUNT, ALIAS=C, USAGE=I9, ACTUAL=A20, $\n"
                "FIELDNAME=AMOUNT, ALIAS=A, USAGE=D15.2, ACTUAL=A20, $\n"
                "FIELDNAME=WIDE, ALIAS=W, USAGE=I11, ACTUAL=A20, $\n"
                "FIELDNAME=PRICE, ALIAS=P, USAGE=P9.2, ACTUAL=A20, $\n"
                "FIELDNAME=BIG, ALIAS=B, USAGE=P31.3, ACTUAL=A20, $\n");
    // Each field with its scale, as the general conversion is given it.
    const std::vector<std::pair<std::string, int32_t>> fields = {
        {"COUNT", 0}, {"AMOUNT", 0}, {"WIDE", 0}, {"PRICE", 2}, {"BIG", 3}};
    // Many of these texts stand on either side of a limit: 2147483647 and 2147483648 for 32 bits,
    // 15 and 16 digits for a double, 9999999.99 and 10000000.00 for the nine digits of PRICE,
    // 1.500 and 1.505 for its two decimals. None is marked as good or bad here; the general
    // conversion decides that further down.
    const std::vector<std::string> texts = {"0",
                                            "7",
                                            "-7",
                                            "+7",
                                            "007",
                                            "-0",
                                            "2147483647",
                                            "-2147483647",
                                            "2147483648",
                                            "99999999999",
                                            "1 2",
                                            "12-",
                                            "--1",
                                            "+",
                                            "-",
                                            "1.5",
                                            "1,000",
                                            "\t42",
                                            "42\t",
                                            " 42 ",
                                            "1e3",
                                            ".5",
                                            "5.",
                                            "-.25",
                                            "0.1",
                                            "123456789012345",
                                            "1234567890123456",
                                            "12345678.901234",
                                            "1.2.3",
                                            "0.000000000000001",
                                            "1E2",
                                            "  -  3",
                                            "9.99999999999999",
                                            "12.",
                                            "1.500",
                                            "1.505",
                                            "0.005",
                                            "-0.00",
                                            "9999999.99",
                                            "10000000.00",
                                            "999999999999999",
                                            "-9999999999999999",
                                            "0000000000000000001",
                                            "-.",
                                            "1.000000000000"};
    // Three blanks go in front, so 17 characters are left for the value and a longer one loses its
    // end. The expected value is made from the same cut column, so both sides still read the same
    // text.
    const auto column = [](const std::string& value) {
        std::string c = "   " + value;
        c.resize(20, ' ');
        return c;
    };
    std::vector<std::string> lines;
    for (const auto& t : texts) {
        // Each text is tried in each field on a line of its own, with 1 in the other fields, so
        // that a refused record can be put down to that one column.
        for (size_t k = 0; k < fields.size(); ++k) {
            std::string line;
            for (size_t j = 0; j < fields.size(); ++j)
                line += column(j == k ? t : "1");
            lines.push_back(line);
        }
    }
    {
        std::ofstream data(root_ / "NUMS.FTM");
        for (const auto& l : lines)
            data << l << '\n';
    }
    setUp("NUMS");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    // What the general conversion makes of a column of a field, or nothing when it refuses it.
    const auto general = [](std::string_view field, int32_t decimals,
                            const std::string& text) -> std::optional<std::vector<std::byte>> {
        const FLDTAB::Field f = engineBlock<FLDTAB>().field(rtFieldLookup(field, 1, 0));
        // The length goes into the upper 16 bits and the flag word into the lower ones: length 4
        // with flag word 0x21 gives 0x00040021. Going through uint16_t keeps a negative flag word
        // from spreading its sign over the length.
        const int32_t flags =
            static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(f.internalLength())) << 16) |
                                 static_cast<uint16_t>(f.flagWord()));
        // Sixteen bytes are room for the longest field, BIG, whose 31 digits and sign take half a
        // byte each. The result is cut to the field's own length afterwards, so that it can be
        // compared with the slot.
        std::vector<std::byte> v(16);
        if (rtToValue(text, f.dataType(), flags, v, decimals) != kValueValid)
            return std::nullopt;
        v.resize(static_cast<size_t>(f.internalLength()));
        return v;
    };
    struct Expected {
        std::string line;
        std::vector<std::vector<std::byte>> slots;
    };
    std::vector<Expected> expected;
    for (const auto& l : lines) {
        Expected e{l, {}};
        for (size_t j = 0; j < fields.size(); ++j)
            if (const auto v = general(fields[j].first, fields[j].second, l.substr(20 * j, 20)))
                e.slots.push_back(*v);
        // One column that the general conversion refuses leaves the list of slots short, and the
        // line is then expected to be refused as a whole. The lines kept stay in file order, which
        // the loop below relies on when it pairs them with the records.
        if (e.slots.size() == fields.size())
            expected.push_back(e);
    }
    // Guards against an empty comparison: more than a fifth of the lines must be readable, and at
    // least one must be refused.
    ASSERT_GT(expected.size(), texts.size());
    ASSERT_LT(expected.size(), lines.size());
    writeProgram(0, {1});
    // Returns the raw bytes, so that differences an ordinary comparison would pass over still
    // show, such as -0.0 against 0.0 in a double.
    const auto slot = [](std::string_view field) {
        const FLDTAB::Field f = engineBlock<FLDTAB>().field(rtFieldLookup(field, 1, 0));
        const auto s = engineBlock<FORVAL>().valueAt(f.valueOffset(), f.internalLength());
        return std::vector<std::byte>(s.begin(), s.end());
    };
    size_t n = 0;
    for (OUTREC(); segment() != 0; OUTREC(), ++n) {
        ASSERT_LT(n, expected.size());
        SCOPED_TRACE("record \"" + expected[n].line + "\"");
        for (size_t j = 0; j < fields.size(); ++j)
            EXPECT_EQ(slot(fields[j].first), expected[n].slots[j]) << fields[j].first;
    }
    EXPECT_EQ(n, expected.size());
    // Together with the count above this accounts for every line: it was either handed over or
    // refused.
    EXPECT_EQ(recordsRefused(), static_cast<int64_t>(lines.size() - expected.size()));
}

// An I11 field stored as a binary integer of 4 or 8 bytes, or as packed digits, keeps its value
// in its packed internal form; an 8-byte integer with more digits than packed holds overflows.
TEST_F(RecordReaderTest, BinaryIntegersAreReadIntoWideIntegerFields)
{
    writeMaster("BINS",
                "FILENAME=BINS, SUFFIX=FIX, $\n"
                "SEGNAME=BINS, SEGTYPE=S0, $\n"
                "FIELDNAME=FOUR, ALIAS=F, USAGE=I11, ACTUAL=I4, $\n"
                "FIELDNAME=EIGHT, ALIAS=E, USAGE=I11, ACTUAL=I8, $\n"
                "FIELDNAME=PACK, ALIAS=P, USAGE=I10, ACTUAL=P6, $\n");
    struct Case {
        int32_t four;
        int64_t eight;
        std::vector<unsigned> pack;  // 6 packed bytes
        std::optional<int64_t> eightRead, packRead;
    };
    // In packed form each half byte is a digit and the last one the sign, D for minus and C for
    // plus. So 12 3D is -123, and 03 00 00 00 00 0C is the eleven digits 03000000000, or
    // 3000000000. The least int32_t is written as -2147483647 - 1 because 2147483648 does not fit
    // an int literal.
    const Case cases[] = {
        {-7, 3000000000, {0, 0, 0, 0, 0x12, 0x3D}, 3000000000, -123},
        {2147483647, -99999999999, {0x03, 0, 0, 0, 0, 0x0C}, -99999999999, 3000000000},
        {-2147483647 - 1, INT64_MIN, {0, 0, 0, 0, 0, 0x0C}, std::nullopt, 0},  // 19 digits: overflow
    };
    {
        std::ofstream data(root_ / "BINS.FTM", std::ios::binary);
        // Each record is 4 + 8 + 6 bytes and a line feed. The file is not defined as fixed, so a
        // data byte 0x0A or 0x0D would end the record early; the values above contain neither, and
        // new cases must keep to that. A packed -0, ending in 0x0D, would already break it.
        for (const Case& c : cases) {
            data.write(reinterpret_cast<const char*>(&c.four), 4);
            data.write(reinterpret_cast<const char*>(&c.eight), 8);
            for (unsigned b : c.pack)
                data.put(static_cast<char>(b));
            data.put('\n');
        }
    }
    setUp("BINS");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    writeProgram(0, {1});
    size_t n = 0;
    for (OUTREC(); segment() != 0; OUTREC(), ++n) {
        ASSERT_LT(n, std::size(cases));
        SCOPED_TRACE("record " + std::to_string(n + 1));
        EXPECT_EQ(packed("FOUR"), cases[n].four);
        EXPECT_EQ(packed("EIGHT"), cases[n].eightRead);
        EXPECT_EQ(packed("PACK"), cases[n].packRead);
    }
    EXPECT_EQ(n, std::size(cases));
    EXPECT_EQ(recordsRefused(), 0) << terminalText();
}

// The limit of 10 ends the data just as the end of the file would, with segment 0 and no error to
// tell them apart here. A file that can't be opened also gives segment 0, but it sets the error
// byte and names the path on the terminal.
TEST_F(RecordReaderTest, ReadLimitEndsTheDataAndAMissingFileFailsTheRequest)
{
    setUp("SALES");
    writeProgram(0, {1});
    engineBlock<RETCNT>().setReadLimit(10);
    int32_t n = 0;
    for (OUTREC(); segment() != 0; OUTREC())
        ++n;
    EXPECT_EQ(n, 10);

    // The limit must go back to 0 for the second half. The program written above is still in place
    // and is used again.
    endRequestFiles();
    engineBlock<RETCNT>().setReadLimit(0);
    defineFile({.ddname = "SALES", .path = root_.string() + "/NOSUCH.FTM"});
    OUTREC();
    releaseFile("SALES");
    EXPECT_EQ(segment(), 0);
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
    EXPECT_NE(terminalText().find(messageLine(msg::kDataFileNotOpened, root_.string() + "/NOSUCH.FTM").substr(1)),
              std::string::npos);
}

// Records end at LF, CR LF or a lone CR, also where a CR LF falls across two reads of the file;
// SALES written each way reads as its 432 records.
TEST_F(RecordReaderTest, EveryLineEndEndsARecord)
{
    const auto lines = fileLines(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    ASSERT_EQ(lines.size(), 432u);
    int64_t expectedUnits = 0;
    for (const std::string& line : lines)
        expectedUnits += std::stoi(line.substr(40, 5));
    // Line i gets the end at i modulo the number of ends, so three ends take turns through the
    // file; the whole is repeated copies times.
    const auto joined = [&](const std::vector<std::string>& ends, size_t copies) {
        std::string text;
        for (size_t c = 0; c < copies; ++c)
            for (size_t i = 0; i < lines.size(); ++i)
                text += lines[i] + ends[i % ends.size()];
        return text;
    };
    // CR LF lines whose CR is the last byte of the reader's first 1 MiB read: a first line of
    // 60 characters, then lines of 57 bytes.
    std::string split = joined({"\r\n"}, 2500);
    // The five blanks go behind the 55 data characters of the first line, so no field moves but
    // everything after it shifts by 5. The first line then ends at 62, and 18394 lines of 57 bytes
    // and 55 more characters later comes a CR at offset 1048575, with its LF as the first byte of
    // the next read. Taking that LF for a line end of its own would add an empty record.
    split.insert(55, 5, ' ');
    ASSERT_EQ((1u << 20) - 1 - 62 - 55, 18394u * 57u) << "the first line's CR LF ends at 62";
    ASSERT_EQ(split[(1u << 20) - 1], '\r');
    struct Case {
        const char* name;
        std::string data;
        size_t records;
    };
    const Case cases[] = {
        {"LF", joined({"\n"}, 1), 432},
        {"CR LF", joined({"\r\n"}, 1), 432},
        {"lone CR", joined({"\r"}, 1), 432},
        {"mixed, no end on the last",
         [&] {
             std::string text = joined({"\n", "\r", "\r\n"}, 1);
             text.resize(text.size() - 2);
             return text;
         }(),
         432},
        {"CR LF across a read", split, 432 * 2500},
    };
    setUp("SALES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream(root_ / "LINES.FTM", std::ios::binary) << c.data;
        }
        endRequestFiles();
        defineFile({.ddname = "SALES", .path = (root_ / "LINES.FTM").string()});
        writeProgram(0, {1});
        size_t n = 0;
        int64_t units = 0;
        for (OUTREC(); segment() != 0; OUTREC(), ++n)
            units += value<int32_t>("UNITS");
        releaseFile("SALES");
        EXPECT_EQ(n, c.records);
        // Dividing by 432 gives the number of copies, and each copy adds the same units.
        EXPECT_EQ(units, expectedUnits * static_cast<int64_t>(c.records / 432));
        EXPECT_EQ(recordsRefused(), 0) << terminalText();
    }
}

// A file without line ends is read as records of the segment's length (or LRECL), each cut one
// reported, so that memory stays bounded; RECFM F with an LRECL is that format and says nothing.
// With an LRECL a longer line is cut there and its rest passed over.
TEST_F(RecordReaderTest, RecordsWithoutLineEndsAreCutAtTheirLength)
{
    const auto lines = fileLines(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    std::string unbroken, padded;
    for (const std::string& line : lines) {
        unbroken += line;
        padded += line + "EXTRA\n";
    }
    // Fixed records hold any byte: a binary value may be the byte of a line end.
    std::string withLineEndBytes = unbroken;
    // Puts a line end into the third byte of every seventh record, LF in the even ones and CR in
    // the odd ones. That byte lies in REGION, so CITY, which is compared below, keeps its text.
    for (size_t record = 0; record < lines.size(); record += 7)
        withLineEndBytes[record * 55 + 2] = record % 2 == 0 ? '\n' : '\r';
    struct Case {
        const char* name;
        const std::string* data;
        bool fixed;
        int32_t lrecl;
        const char* cut;  // the count of records cut, or nullptr when none is reported
    };
    // Unbroken data has 432 records of 55 bytes: 431 are cut from what follows and the last one
    // simply ends with the file. In the padded file each of the 432 lines has EXTRA left over, so
    // all of them count as cut.
    const Case cases[] = {
        {"segment length", &unbroken, false, 0, "431"},  // the last record is all that is left
        {"RECFM F LRECL 55", &unbroken, true, 55, nullptr},
        {"RECFM F LRECL 55, line-end bytes inside records", &withLineEndBytes, true, 55, nullptr},
        {"longer lines, LRECL 55", &padded, false, 55, "432"},
    };
    setUp("SALES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream(root_ / "CUT.FTM", std::ios::binary) << *c.data;
        }
        endRequestFiles();
        // Starts the terminal text afresh for each case. Otherwise the cut messages of the first
        // case would still be found by the second, which must have none.
        ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
        defineFile(
            {.ddname = "SALES", .path = (root_ / "CUT.FTM").string(), .fixed = c.fixed, .recordLength = c.lrecl});
        writeProgram(0, {1});
        size_t n = 0;
        for (OUTREC(); segment() != 0; OUTREC(), ++n) {
            ASSERT_LT(n, lines.size());
            // CITY stands in the middle of the record, so a cut at the wrong length shows at once
            // as shifted text.
            EXPECT_EQ(text("CITY"), trimmed(lines[n].substr(9, 12)));
        }
        releaseFile("SALES");
        EXPECT_EQ(n, lines.size());
        EXPECT_EQ(recordsRefused(), 0);
        const std::string all = terminalText();
        // A cut is reported in two messages that are looked for separately: one for record 1 with
        // the length, and one with the total.
        const bool first = all.find(messageLine(msg::kRecordCut, "1, LENGTH 55").substr(1)) != std::string::npos;
        EXPECT_EQ(first, c.cut != nullptr) << all;
        if (c.cut != nullptr)
            EXPECT_NE(all.find(messageLine(msg::kRecordsCut, c.cut).substr(1)), std::string::npos) << all;
        else
            EXPECT_EQ(all.find("CUT"), std::string::npos) << all;
    }

    // An endless file without line ends: records of the segment's length up to the read limit.
    endRequestFiles();
    // The device supplies zero bytes without end, so the read limit is what brings OUTREC back.
    // None of these records is handed over, and a single call therefore goes through all 5000 and
    // returns with segment 0.
    defineFile({.ddname = "SALES", .path = "/dev/zero"});
    writeProgram(0, {1});
    engineBlock<RETCNT>().setReadLimit(5000);
    OUTREC();
    releaseFile("SALES");
    EXPECT_EQ(segment(), 0);
    EXPECT_EQ(recordsRead(), 5000);
    EXPECT_NE(terminalText().find(messageLine(msg::kRecordCut, "1, LENGTH 55").substr(1)), std::string::npos);
}

// A file of one segment with a cross-referenced one: every record is of that segment (there is
// no record type to tell), and a job code without a match gives blanks, not a fault.
TEST_F(RecordReaderTest, OneSegmentWithACrossReferencedSegment)
{
    const std::string fixtures = std::string(ZOLVA_FIXTURES) + "/engine/records";
    {
        std::ifstream master(fixtures + "/STAFF.MAS");
        writeMaster("STAFF", std::string(std::istreambuf_iterator<char>(master), {}));
    }
    defineFile({.ddname = "STAFF", .path = fixtures + "/STAFF.FTM"});
    setUp("STAFF");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    // Segment 2, the cross-referenced one, is marked as retrieved, so records are handed over
    // under its number, even where the job code has no match.
    writeProgram(4, {2});
    std::vector<std::string> jobs;
    for (OUTREC(); segment() != 0; OUTREC()) {
        EXPECT_EQ(segment(), 2);
        jobs.push_back(text("EMP_ID") + " " + text("JOB_DESC"));
    }
    releaseFile("STAFF");
    // The second entry ends in the joining blank because its JOB_DESC is empty: employee 10002
    // stays in the result without a job.
    EXPECT_EQ(jobs, (std::vector<std::string>{"10001 Bookkeeper", "10002 ", "10003 Programmer", "10004 Clerk"}))
        << terminalText();
    EXPECT_EQ(recordsRefused(), 0);
}

// The counter is a word number from 1, so 4 means byte offset 2 * (4 - 1) = 6, where the three
// words are read back. The second call would need words 7 to 9 of 8 and sets the counter to 0, the
// sign of a full program that writeProgram asserts on.
TEST(SetElmTest, AppendsThreeWordsAndReportsAFullProgram)
{
    std::vector<std::byte> program(2 * 8);
    int32_t counter = 4;
    SETELM(12, program, counter, 37, 0, 0, 0);
    EXPECT_EQ(counter, 7);
    int16_t words[3];
    std::memcpy(words, program.data() + 6, 6);
    EXPECT_EQ(words[0], kOpField);
    EXPECT_EQ(words[1], 12);
    EXPECT_EQ(words[2], 37);
    SETELM(13, program, counter, 40, 0, 0, 0);  // words 7-9 do not fit in 8
    EXPECT_EQ(counter, 0);
}

}  // namespace
