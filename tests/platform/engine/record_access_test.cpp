// Tests of the data browser's record routines on copies of the sample files: reads under parents,
// the record tests, updates, includes and deletes checked against an independent reading of the
// files, and saves that fail or are killed, which must leave the old file as it was.
#include "platform/engine/record_access.h"
#include "platform/records/browse_blocks.h"

#include "tests/platform/engine/scoped_variable.h"
#include "tests/platform/engine/zavize_run.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace bb = browseblock;
using zolva::engine::testing::ScopedVariable;

namespace {

// Reads the file's bytes unchanged, so that CR, LF and an end-of-file byte can be compared
// exactly. A file that cannot be opened gives an empty string, the same as an empty file.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Splits at LF and keeps a CR as the last character of its line. A final LF adds no empty line, so
// a file gives the same list with and without it; tests of the line ends compare readBytes
// instead.
std::vector<std::string> lines(const std::string& bytes)
{
    std::vector<std::string> out;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Sorted, because a directory iterator gives the names in no set order; lists taken before and
// after a save can then be compared to find a temporary file left behind.
std::vector<std::string> folderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One open data file through the library's entry points.
class Browse {
public:
    // Opens the file through a control block of 88 blanks with the name, blank-padded to 8, at two
    // places: SALES is put as SALES and three blanks. The result of QMFOPN stays in rc_ and is not
    // checked here, so a test reads rc() or message() itself. Mode 1 opens for reading only.
    explicit Browse(const std::string& name, int16_t mode = 0)
    {
        std::string padded = name;
        padded.resize(8, ' ');
        std::memset(fcb_.bytes.data(), ' ', 88);
        std::memcpy(fcb_.bytes.data() + BrowseFcb::kName, padded.data(), 8);
        std::memcpy(fcb_.bytes.data() + BrowseFcb::kNameAgain, padded.data(), 8);
        QMFOPN(&rc_, &fcb_, mode);
    }
    ~Browse()
    {
        // The block is closed only if it holds a handle, so a Browse whose open was refused can
        // simply go out of scope. Tests rely on this scope end to release the file for another
        // browser.
        if (fcb_.handle() != 0)
            QMFCLO(&rc_, &fcb_);
    }

    int32_t rc() const { return rc_; }
    int32_t status() const { return fcb_.status(); }
    std::string message() const { return QMFMESSAGE(&fcb_); }
    BrowseFcb& fcb() { return fcb_; }

    // Runs one operation with the request block that the other methods share, and keeps its code
    // in rc_. Segments count from 0 in the tests and from 1 in the request, so segment 0 is sent
    // as 1. The end flag and the delete mark are read from the same block and belong to the latest
    // request.
    int32_t request(int16_t code, int segment, int32_t skip = 0)
    {
        request_.put32(BrowseRequest::kSegment, segment + 1);
        request_.put32(BrowseRequest::kSkip, skip);
        QMFINT(&rc_, code, &request_, &fcb_);
        return rc_;
    }
    bool atEnd() const { return request_.get32(BrowseRequest::kEnd) != 0; }

    // The records of a segment under the current parents, read first to last.
    std::vector<std::string> all(int segment)
    {
        // A nonzero code ends the loop just as the end of the records does, so the list may be
        // short after an error; callers compare its size with an independent count. Afterwards the
        // segment is read to its end, and a test that needs a current record positions again.
        std::vector<std::string> out;
        request(bb::kPositionFirst, segment);
        while (request(bb::kReadNext, segment) == 0 && !atEnd())
            out.push_back(current(segment));
        return out;
    }
    // Positioning stands before the first record, and the read that follows makes it current. The
    // answer is false for a segment with no record under the current parents, which the loop that
    // deletes children uses to stop.
    bool first(int segment)
    {
        return request(bb::kPositionFirst, segment) == 0 && !atEnd() && request(bb::kReadNext, segment) == 0 &&
               !atEnd();
    }
    // n counts from 0 and is sent as the number of records to pass over, so nth(0, 2) makes the
    // third record current. With n equal to the number of records the read comes to the end and
    // the answer is false. Installed tests apply: the count is then of the records that pass.
    bool nth(int segment, int32_t n)
    {
        return request(bb::kPositionFirst, segment) == 0 && !atEnd() && request(bb::kReadNext, segment, n) == 0 &&
               !atEnd();
    }
    // The buffer takes its size from the segment's layout, so a record comes back blank-padded to
    // full length even if its line in the file is shorter. Field offsets from field() index
    // straight into this string.
    std::string current(int segment)
    {
        BrowseSegmentLayout layout{};
        QMFSEGMENT(&fcb_, static_cast<int16_t>(segment), &layout);
        std::string record(static_cast<std::size_t>(layout.length), ' ');
        QMFGETREC(&fcb_, static_cast<int16_t>(segment), record.data(), layout.length);
        return record;
    }
    // Looks the name up over the fields of every segment; the first match wins. An unknown name
    // fails the test and gives a layout of zeros.
    BrowseFieldLayout field(const std::string& name)
    {
        int16_t fields = 0, segments = 0;
        QMFCOUNTS(&fcb_, &fields, &segments);
        for (int16_t f = 0; f < fields; ++f) {
            BrowseFieldLayout layout{};
            QMFFIELD(&fcb_, f, &layout);
            if (name == layout.name)
                return layout;
        }
        ADD_FAILURE() << "no field " << name;
        return {};
    }
    // The number counts from 0 over the fields of all segments, as QMFFIELD does; the update marks
    // and the screen tests need it plus 1. An unknown name gives -1 without failing the test.
    int fieldNumber(const std::string& name)
    {
        int16_t fields = 0, segments = 0;
        QMFCOUNTS(&fcb_, &fields, &segments);
        for (int16_t f = 0; f < fields; ++f) {
            BrowseFieldLayout layout{};
            QMFFIELD(&fcb_, f, &layout);
            if (name == layout.name)
                return f;
        }
        return -1;
    }

    // Puts the new record and writes the changed fields over the current one.
    int32_t update(int segment, const std::string& record, const std::vector<std::string>& changed)
    {
        QMFPUTREC(&fcb_, static_cast<int16_t>(segment), record.data(), static_cast<int32_t>(record.size()));
        // Clears the marks left by an earlier update; without this a field marked then would be
        // written again. request() fills in the segment and skip anew.
        request_.bytes.fill(0);
        request_.put32(BrowseRequest::kSetSize, 96);
        // Only marked fields are saved. The marks count from 1, so field 0 is bit 1; a field
        // changed in record but not named in changed keeps its old value in the file.
        for (const std::string& name : changed)
            request_.setBit(BrowseRequest::kFieldSets, fieldNumber(name) + 1);
        return request(bb::kUpdate, segment);
    }
    int32_t include(int segment, const std::string& record)
    {
        // The record is put first because the request carries no data. It goes in behind the
        // current record of a flat file, or where its key belongs in a database, and is then
        // current.
        QMFPUTREC(&fcb_, static_cast<int16_t>(segment), record.data(), static_cast<int32_t>(record.size()));
        return request(bb::kInclude, segment);
    }
    int32_t remove(int segment) { return request(bb::kDelete, segment); }
    bool removed() const { return request_.get32(BrowseRequest::kTarget) != 0; }

    // Installs one test per entry: field, operator code, values in stored form.
    struct Test {
        std::string field;
        int op;
        // Text as it stands in the record, such as three blanks and 20 for a five-wide integer.
        // screen() pads on the right, so it does not align a shorter number.
        std::vector<std::string> values;
    };
    // Turns the list into the block that QMFSCR takes: one entry per test, a pool with the values
    // one after the other, and a chain per segment. An empty list leaves the heads at 0 and so
    // removes the tests installed before.
    int32_t screen(const std::vector<Test>& tests)
    {
        BrowseScreen screen{};
        std::string pool;
        int previous[bb::kMaxTestSegments];
        std::fill(std::begin(previous), std::end(previous), -1);
        for (std::size_t i = 0; i < tests.size(); ++i) {
            const BrowseFieldLayout layout = field(tests[i].field);
            BrowseTest& test = screen.tests[i];
            bb::put<int16_t>(test.bytes, BrowseTest::kField, static_cast<int16_t>(fieldNumber(tests[i].field) + 1));
            test.bytes[BrowseTest::kOperator] = static_cast<unsigned char>(tests[i].op);
            test.bytes[BrowseTest::kType] = static_cast<unsigned char>(layout.type);
            bb::put<int16_t>(test.bytes, BrowseTest::kValues, static_cast<int16_t>(tests[i].values.size()));
            bb::put<int16_t>(test.bytes, BrowseTest::kOffset, layout.offset);
            // The length is stored less one: a five-wide REGION gives 4.
            test.bytes[BrowseTest::kLength] = static_cast<unsigned char>(layout.length - 1);
            // Taken before the values are added, so it is the byte where this test's first value
            // starts. After REGION with EAST, five bytes long, the values of a second test start
            // at 5.
            test.setValueIndex(static_cast<int32_t>(pool.size()));
            for (std::string value : tests[i].values) {
                // The block holds a count of the values but no length for each, so they are padded
                // to the field's length: BAY for the twelve-wide CITY takes 12 bytes.
                value.resize(static_cast<std::size_t>(layout.length), ' ');
                pool += value;
            }
            // Links go up from 1 in steps of 7, so the tests 0, 1 and 2 have the links 1, 8 and
            // 15, and the 0 of the cleared block stays free for no link. A segment's first test
            // goes into its head, a later one into the entry of the test before it.
            const int link = static_cast<int>(7 * i + 1);
            if (previous[layout.segment] < 0)
                screen.heads[layout.segment] = static_cast<int16_t>(link);
            else
                bb::put<int16_t>(screen.tests[previous[layout.segment]].bytes, BrowseTest::kLink,
                                 static_cast<int16_t>(link));
            previous[layout.segment] = static_cast<int>(i);
        }
        QMFSCR(&rc_, &fcb_, &screen, pool.data(), static_cast<int32_t>(pool.size()));
        return rc_;
    }

private:
    BrowseFcb fcb_{};
    BrowseRequest request_{};
    int32_t rc_ = -1;
};

// Works on copies of three samples, master and data file each, in a folder of the test's own, and
// points ZOLPATH there. Tests may therefore rewrite, truncate or remove the files.
class RecordAccessTest : public ::testing::Test {
protected:
    RecordAccessTest() : zolpath_("ZOLPATH", scratch_.str())
    {
        for (const char* name : {"SALES.MAS", "SALES.FTM", "EMPLOYEE.MAS", "EMPLOYEE.FTM", "JOBS.MAS", "JOBS.FTM"})
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, scratch_ / name);
    }
    fs::path data(const char* name) const { return scratch_ / name; }

    // Must stay declared before zolpath_: members are built in this order, and the constructor
    // takes the folder's name for the variable.
    zolva::test::ScratchDir scratch_{"zolva-record-access"};
    ScopedVariable zolpath_;
};

// Aligns a number as the file stores it: 77 in width 5 becomes three blanks and 77. value must not
// be longer than width, since the difference is unsigned.
std::string right(const std::string& value, std::size_t width)
{
    return std::string(width - value.size(), ' ') + value;
}

// The independent reading is the file split into lines. Record numbers around 256 are asked for
// because the browser keeps a mark for each 256 records, and a jump has to be right just before,
// at and after a mark.
TEST_F(RecordAccessTest, ReadsEveryRecordOfAFlatFileInOrderAndFindsTheNthAgain)
{
    const auto expected = lines(readBytes(data("SALES.FTM")));
    Browse browse("SALES");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    const auto records = browse.all(0);
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].substr(0, expected[i].size()), expected[i]) << "record " << i;
    for (const int32_t n : {0, 1, 255, 256, 257, 300, static_cast<int32_t>(expected.size()) - 1}) {
        ASSERT_TRUE(browse.nth(0, n)) << "record " << n;
        EXPECT_EQ(browse.current(0).substr(0, expected[static_cast<std::size_t>(n)].size()),
                  expected[static_cast<std::size_t>(n)])
            << "record " << n;
    }
    EXPECT_FALSE(browse.nth(0, static_cast<int32_t>(expected.size())));
    int32_t complete = 0;
    EXPECT_EQ(QMFCOUNT(&browse.fcb(), 0, &complete), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(complete, 1);
    // The marks are the record count divided by 256 and rounded up: 432 sales give (432 + 255) /
    // 256 = 2.
    EXPECT_EQ(zolva::engine::browseIndexMarks(browse.fcb().handle()),
              (static_cast<int64_t>(expected.size()) + 255) / 256);
}

TEST_F(RecordAccessTest, OpeningReadsNoMoreThanTheRecordsAsked)
{
    Browse browse("SALES");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    EXPECT_EQ(zolva::engine::browseRecordsScanned(browse.fcb().handle()), 0);
    ASSERT_TRUE(browse.nth(0, 9));
    // Reading number 9 passes over nine records and reads the tenth, so ten are scanned; opening
    // and positioning add none.
    EXPECT_EQ(zolva::engine::browseRecordsScanned(browse.fcb().handle()), 10);
}

// Segment 0 is the department, 1 the employee, 2 the pay and 3 the job from the other file.
// Children are read under whichever parent is current, so the test moves down: nth on the
// department, nth on the employee, and then all() on the segments below.
TEST_F(RecordAccessTest, ReadsChildSegmentsUnderTheirParentAndTheCrossReferenceFromItsFile)
{
    // The independent reading: EMPLOYEE.FTM by its first character, JOBS.FTM by its code.
    const auto file = lines(readBytes(data("EMPLOYEE.FTM")));
    const auto jobs = lines(readBytes(data("JOBS.FTM")));
    Browse browse("EMPLOYEE");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    BrowseSegmentLayout job{};
    ASSERT_EQ(QMFSEGMENT(&browse.fcb(), 3, &job), 1);
    EXPECT_STREQ(job.name, "JOBSEG");
    EXPECT_EQ(job.readOnly, 1);
    EXPECT_EQ(job.parent, 1);

    std::vector<std::string> departments;
    for (const auto& line : file)
        if (line[0] == 'D')
            departments.push_back(line);
    ASSERT_EQ(browse.all(0).size(), departments.size());

    // The second department's employees, and the pay and job of its second employee.
    ASSERT_TRUE(browse.nth(0, 1));
    std::vector<std::string> employees, pay;
    bool inDepartment = false;
    int employee = -1;
    // d starts at -1 so that the first D line makes it 0 and the second makes it 1, which turns
    // inDepartment on; the next D line turns it off again. employee counts in the same way but
    // inside that department alone, so 1 is its second employee.
    int d = -1;
    for (const auto& line : file) {
        if (line[0] == 'D')
            inDepartment = ++d == 1;
        else if (inDepartment && line[0] == 'E') {
            employees.push_back(line);
            ++employee;
        } else if (inDepartment && line[0] == 'P' && employee == 1)
            pay.push_back(line);
    }
    const auto readEmployees = browse.all(1);
    ASSERT_EQ(readEmployees.size(), employees.size());
    for (std::size_t i = 0; i < employees.size(); ++i)
        EXPECT_EQ(readEmployees[i], employees[i].substr(0, readEmployees[i].size())) << "employee " << i;
    ASSERT_TRUE(browse.nth(1, 1));
    const auto readPay = browse.all(2);
    ASSERT_EQ(readPay.size(), pay.size());
    for (std::size_t i = 0; i < pay.size(); ++i)
        EXPECT_EQ(readPay[i], pay[i].substr(0, readPay[i].size())) << "pay " << i;
    const std::string code = employees[1].substr(39, 3);
    const auto readJob = browse.all(3);
    ASSERT_EQ(readJob.size(), 1u) << code;
    for (const auto& line : jobs) {
        if (line.compare(0, 3, code) == 0) {
            EXPECT_EQ(readJob[0], line.substr(0, readJob[0].size()));
        }
    }
    // A job is not changed through the browser.
    ASSERT_TRUE(browse.first(3));
    // The file was opened for writing; it is the cross-referenced segment that is refused, as its
    // readOnly mark says.
    EXPECT_EQ(browse.update(3, browse.current(3), {"JOB_DESC"}), bb::kReadOnly);
}

TEST_F(RecordAccessTest, TestsOfEveryOperatorAndTypePassTheRecordsAnIndependentReadingFinds)
{
    const auto file = lines(readBytes(data("SALES.FTM")));
    // Cuts columns from a line and pads with blanks, so a line that ends early reads like the
    // browser's padded record. REGION is five wide, so EAST is compared with a blank behind it.
    const auto column = [](const std::string& line, std::size_t at, std::size_t n) {
        std::string value = line.size() > at ? line.substr(at, n) : std::string();
        value.resize(n, ' ');
        return value;
    };
    // Columns of SALES.MAS: REGION 0/5, CITY 9/12, SALE_DATE 32/8, UNITS 40/5, UNIT_PRICE 45/7,
    // RETURNS 52/3.
    struct Case {
        const char* name;
        std::vector<Browse::Test> tests;
        std::function<bool(const std::string&)> expected;
    };
    // Each condition is written twice, as an installed test and as a lambda over the file's lines.
    // Several values of an EQ test are alternatives, while two tests on a segment must both hold.
    // BAY is padded to the width of CITY, yet CONTAINS has to find it anywhere in the name, so the
    // padding does not count.
    const std::vector<Case> cases = {
        {"alpha EQ", {{"REGION", bb::kEq, {"EAST"}}}, [&](auto& l) { return column(l, 0, 5) == "EAST "; }},
        {"alpha EQ of two values",
         {{"REGION", bb::kEq, {"EAST", "WEST"}}},
         [&](auto& l) { return column(l, 0, 5) == "EAST " || column(l, 0, 5) == "WEST "; }},
        {"alpha NE", {{"REGION", bb::kNe, {"EAST"}}}, [&](auto& l) { return column(l, 0, 5) != "EAST "; }},
        {"CONTAINS",
         {{"CITY", bb::kContains, {"BAY"}}},
         [&](auto& l) { return column(l, 9, 12).find("BAY") != std::string::npos; }},
        {"OMITS",
         {{"CITY", bb::kOmits, {"BAY"}}},
         [&](auto& l) { return column(l, 9, 12).find("BAY") == std::string::npos; }},
        {"integer GT", {{"UNITS", bb::kGt, {"   20"}}}, [&](auto& l) { return std::stoi(column(l, 40, 5)) > 20; }},
        {"integer LE", {{"UNITS", bb::kLe, {"   12"}}}, [&](auto& l) { return std::stoi(column(l, 40, 5)) <= 12; }},
        {"decimal LT",
         {{"UNIT_PRICE", bb::kLt, {"   3.10"}}},
         [&](auto& l) { return std::stod(column(l, 45, 7)) < 3.10; }},
        {"date GE", {{"SALE_DATE", bb::kGe, {"19950601"}}}, [&](auto& l) { return column(l, 32, 8) >= "19950601"; }},
        {"missing EQ blank", {{"RETURNS", bb::kEq, {"   "}}}, [&](auto& l) { return column(l, 52, 3) == "   "; }},
        {"two tests on one segment",
         {{"REGION", bb::kEq, {"EAST"}}, {"UNITS", bb::kGe, {"   20"}}},
         [&](auto& l) { return column(l, 0, 5) == "EAST " && std::stoi(column(l, 40, 5)) >= 20; }},
    };
    Browse browse("SALES");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    for (const auto& c : cases) {
        ASSERT_EQ(browse.screen(c.tests), 0) << c.name;
        std::vector<std::string> expected;
        for (const auto& line : file)
            if (c.expected(line))
                expected.push_back(line);
        const auto records = browse.all(0);
        ASSERT_EQ(records.size(), expected.size()) << c.name;
        // Keeps a case from passing on two empty lists.
        ASSERT_FALSE(expected.empty()) << c.name;
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].substr(0, expected[i].size()), expected[i]) << c.name << " record " << i;
        // The last passing record is found by its number alone.
        ASSERT_TRUE(browse.nth(0, static_cast<int32_t>(expected.size()) - 1)) << c.name;
        EXPECT_EQ(browse.current(0).substr(0, expected.back().size()), expected.back()) << c.name;
    }
    ASSERT_EQ(browse.screen({}), 0);
    EXPECT_EQ(browse.all(0).size(), file.size());
}

// The new record differs from the file in UNITS and REGION, but UNITS alone is marked. The save
// may change bytes in that field and nowhere else, and neither the length nor the permissions of
// the file.
TEST_F(RecordAccessTest, UpdateRewritesOnlyTheChangedFieldsOfTheCurrentRecord)
{
    const std::string before = readBytes(data("SALES.FTM"));
    // Set before the save because the save puts a new copy in place of the file, and the copy has
    // to take over this mode.
    fs::permissions(data("SALES.FTM"), fs::perms(0640));
    Browse browse("SALES");
    ASSERT_TRUE(browse.nth(0, 2));
    std::string record = browse.current(0);
    record.replace(40, 5, right("77", 5));  // UNITS, changed
    record.replace(0, 5, "MID  ");          // REGION, edited but not marked: stays
    ASSERT_EQ(browse.update(0, record, {"UNITS"}), 0) << browse.message();
    const std::string after = readBytes(data("SALES.FTM"));
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            differing.push_back(i);
    // Two lines of 55 bytes with their LFs come first, so the third record starts at byte 112 and
    // its UNITS lie at 152 to 156.
    const std::size_t third = lines(before)[0].size() * 2 + 2;  // records of 55 bytes with LF
    ASSERT_FALSE(differing.empty());
    for (const std::size_t at : differing)
        EXPECT_TRUE(at >= third + 40 && at < third + 45) << "byte " << at;
    EXPECT_EQ(lines(after)[2].substr(40, 5), "   77");
    EXPECT_EQ(fs::status(data("SALES.FTM")).permissions() & fs::perms::all, fs::perms(0640));
    // cmp, the independent reader, sees the same bytes changed.
    const std::string old = (scratch_ / "OLD.FTM").string();
    std::ofstream(old, std::ios::binary) << before;
    const std::string command =
        "cmp -l '" + old + "' '" + data("SALES.FTM").string() + "' | wc -l > '" + (scratch_ / "count").string() + "'";
    // cmp prints a line per differing byte and exits nonzero when there are some, but a pipeline
    // answers with the status of its last command, so the 0 expected here is that of wc.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(std::stoul(readBytes(scratch_ / "count")), differing.size());
    // The browser reads on at once from the new copy.
    ASSERT_TRUE(browse.nth(0, 2));
    EXPECT_EQ(browse.current(0).substr(40, 5), "   77");
    EXPECT_EQ(folderNames(scratch_.path()).size(), 8u);  // 6 sample files, OLD.FTM, count
}

TEST_F(RecordAccessTest, IncludeGoesAfterTheCurrentRecordAndItsChildrenAndDeleteKeepsParents)
{
    const auto before = lines(readBytes(data("EMPLOYEE.FTM")));
    Browse browse("EMPLOYEE");
    ASSERT_TRUE(browse.first(0));
    ASSERT_TRUE(browse.first(1));  // the first department's first employee
    // The employee's record and its pay records come first; the new one after them.
    std::size_t after = 2;
    while (after < before.size() && before[after][0] == 'P')
        ++after;
    std::string record = browse.current(1);
    record.replace(0, 1, "X");  // RECTYPE comes from the segment, not from the record
    record.replace(1, 5, "99999");
    ASSERT_EQ(browse.include(1, record), 0) << browse.message();
    auto now = lines(readBytes(data("EMPLOYEE.FTM")));
    ASSERT_EQ(now.size(), before.size() + 1);
    EXPECT_EQ(now[after].substr(0, 6), "E99999");
    // Lines ahead of the new one keep their index and the rest move down by one, so a change to an
    // old line would show here.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(now[i < after ? i : i + 1], before[i]) << "line " << i;

    // A record with children stays; the new, childless one goes.
    ASSERT_TRUE(browse.first(1));
    EXPECT_EQ(browse.remove(1), bb::kHasChildren);
    EXPECT_FALSE(browse.message().empty());
    ASSERT_TRUE(browse.nth(1, 1));
    ASSERT_EQ(browse.current(1).substr(0, 6), "E99999");
    ASSERT_EQ(browse.remove(1), 0) << browse.message();
    EXPECT_TRUE(browse.removed());
    EXPECT_EQ(lines(readBytes(data("EMPLOYEE.FTM"))), before);
    // The reads go on behind the deleted record.
    ASSERT_EQ(browse.request(bb::kReadNext, 1), 0);
    EXPECT_EQ(browse.current(1).substr(0, 6), before[after].substr(0, 6));
}

// Each case rewrites SALES.FTM with two records, then updates the last one, includes a record
// behind it and deletes that again. The delete has to restore the bytes that stood after the
// update exactly, the lacking last line end too.
TEST_F(RecordAccessTest, LineEndsAndALastRecordWithoutOneAreKept)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string a = "EAST E102DUNMORE BAY F32FILING  19950104   11  12.80   ";
    const std::string b = "WEST W202PORT ALDER  F31FILING  19950102   19   2.65  0";
    const std::vector<Case> cases = {
        {"CR LF", a + "\r\n" + b + "\r\n"},
        {"no end on the last", a + "\n" + b},
        {"end-of-file byte", a + "\r\n" + b + "\r\n\x1A"},
    };
    for (const auto& c : cases) {
        std::ofstream(data("SALES.FTM"), std::ios::binary | std::ios::trunc) << c.bytes;
        Browse browse("SALES");
        // Two records in the third case as well: the byte 1A after the last line end is not read
        // as a record.
        ASSERT_EQ(browse.all(0).size(), 2u) << c.name;
        ASSERT_TRUE(browse.nth(0, 1)) << c.name;
        std::string record = browse.current(0);
        record.replace(40, 5, "   20");
        ASSERT_EQ(browse.update(0, record, {"UNITS"}), 0) << c.name;
        std::string expected = c.bytes;
        expected.replace(expected.find(b) + 40, 5, "   20");
        EXPECT_EQ(readBytes(data("SALES.FTM")), expected) << c.name;
        // A record included behind the last one ends as the first does.
        ASSERT_EQ(browse.include(0, a), 0) << c.name;
        const std::string end = c.bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const std::string bytes = readBytes(data("SALES.FTM"));
        // The first record also equals a but has no line end before it, so end + a can match the
        // included record alone. In the case without a last line end, this shows that b was given
        // one before a followed.
        EXPECT_NE(bytes.find(end + a), std::string::npos) << c.name;
        ASSERT_EQ(browse.remove(0), 0) << c.name;
        EXPECT_EQ(readBytes(data("SALES.FTM")), expected) << c.name;
    }
}

TEST_F(RecordAccessTest, ASymbolicLinkKeepsPointingAtItsReplacedTarget)
{
    fs::create_directory(scratch_ / "store");
    fs::rename(data("SALES.FTM"), scratch_ / "store" / "SALES.FTM");
    fs::create_symlink(scratch_ / "store" / "SALES.FTM", data("SALES.FTM"));
    Browse browse("SALES");
    ASSERT_TRUE(browse.first(0));
    std::string record = browse.current(0);
    record.replace(40, 5, "   42");
    ASSERT_EQ(browse.update(0, record, {"UNITS"}), 0) << browse.message();
    // A save that renamed its copy over the link would leave a plain file here and the old data in
    // store; the target has to be replaced instead.
    EXPECT_TRUE(fs::is_symlink(data("SALES.FTM")));
    EXPECT_EQ(lines(readBytes(scratch_ / "store" / "SALES.FTM"))[0].substr(40, 5), "   42");
}

// A save needs the file to itself. While two is open, one may read but not write, and closing two
// at the end of the block is enough for the same record to be saved.
TEST_F(RecordAccessTest, ASecondBrowserOfTheFileIsRefusedItsSave)
{
    const std::string before = readBytes(data("SALES.FTM"));
    Browse one("SALES");
    ASSERT_TRUE(one.first(0));
    std::string record = one.current(0);
    record.replace(40, 5, "   33");
    {
        Browse two("SALES");
        ASSERT_EQ(two.rc(), 0);
        EXPECT_EQ(one.update(0, record, {"UNITS"}), bb::kLocked);
        EXPECT_NE(one.message().find("another"), std::string::npos) << one.message();
        EXPECT_EQ(readBytes(data("SALES.FTM")), before);
    }
    EXPECT_EQ(one.update(0, record, {"UNITS"}), 0) << one.message();
    // The lock is held on the new copy too.
    Browse three("SALES");
    ASSERT_TRUE(three.first(0));
    EXPECT_EQ(three.update(0, three.current(0), {"UNITS"}), bb::kLocked);
}

// Runs body in a child process and answers its exit status.
template <typename Body>
int inChild(Body body)
{
    // The child leaves by _exit, so it runs neither the test framework's end nor the destructors
    // of objects copied from the parent, such as the scratch folder that the parent still needs.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit status carries 8 bits, so body has to answer within 0 to 255. A child ended by a
    // signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RecordAccessTest, AFailedOrKilledSaveLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string before = readBytes(data("SALES.FTM"));
    const auto names = folderNames(scratch_.path());
    const auto update = [] {
        Browse browse("SALES");
        if (!browse.first(0))
            return 100;
        std::string record = browse.current(0);
        record.replace(40, 5, "   55");
        return browse.update(0, record, {"UNITS"});
    };
    // The file size limit stops the copy.
    EXPECT_EQ(inChild([&] {
                  ::signal(SIGXFSZ, SIG_IGN);
                  // Half the file's size makes the copy fail part way. SIGXFSZ is ignored so that
                  // write answers with an error instead of the signal ending the process. The
                  // limit is set in the child because a lowered hard limit cannot be raised again
                  // without privilege.
                  const rlimit limit{static_cast<rlim_t>(before.size() / 2), static_cast<rlim_t>(before.size() / 2)};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  return update();
              }),
              bb::kWriteFailed);
    EXPECT_EQ(readBytes(data("SALES.FTM")), before);
    EXPECT_EQ(folderNames(scratch_.path()), names);

    // Killed while the copy waits to be renamed.
    int ready[2];
    // The pipe tells the parent that the child has reached the hook, so the kill falls between the
    // written copy and its rename and needs no sleep.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Static, so that the hook, a lambda without captures, can reach the descriptor.
        static int signalFd = ready[1];
        zolva::engine::setBrowseSaveHook([] {
            const char c = 'x';
            (void)!::write(signalFd, &c, 1);
            ::pause();
        });
        ::_exit(update());
    }
    ::close(ready[1]);
    char c = 0;
    // The parent has closed its own write end, so if the child ends before the hook, read answers
    // 0 and the test fails instead of waiting forever.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readBytes(data("SALES.FTM")), before);
    // SIGKILL gives the child no chance to clean up, so the folder must have been free of a named
    // copy while the save was waiting.
    EXPECT_EQ(folderNames(scratch_.path()), names);

    // A folder that takes no new file.
    ASSERT_EQ(std::system(("chattr +i '" + scratch_.str() + "' 2>/dev/null").c_str()), 0)
        << "the folder cannot be made read-only";
    const int32_t refused = update();
    // Undone before the results are checked: the folder has to take changes again for the scratch
    // files to be removed.
    std::system(("chattr -i '" + scratch_.str() + "'").c_str());
    EXPECT_EQ(refused, bb::kWriteFailed);
    EXPECT_EQ(readBytes(data("SALES.FTM")), before);
    EXPECT_EQ(folderNames(scratch_.path()), names);
}

// Holds a save in a child process just before the rename, runs a report, and lets the save finish.
// ready carries the child's signal to the parent and resume the parent's to the child, so the
// order of the two does not depend on timing.
TEST_F(RecordAccessTest, AReportRunDuringASaveReadsTheWholeOldCopyAndOneAfterItTheNew)
{
    const std::string procedure = "TABLE FILE SALES\nSUM UNITS\nEND\n";
    const auto before = zolva::test::runZavize(scratch_.path(), procedure);
    ASSERT_EQ(before.status, 0) << before.output;
    int ready[2], resume[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(resume), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        static int fds[2] = {ready[1], resume[0]};
        zolva::engine::setBrowseSaveHook([] {
            char c = 'x';
            (void)!::write(fds[0], &c, 1);
            (void)!::read(fds[1], &c, 1);
        });
        Browse browse("SALES");
        if (!browse.first(0))
            ::_exit(100);
        std::string record = browse.current(0);
        // The first sale has 19 units, so 1019 raises the report's total by 1000, which the last
        // check of the test measures.
        record.replace(40, 5, " 1019");  // 1000 units more
        ::_exit(browse.update(0, record, {"UNITS"}));
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // The child stands in the hook until the write below, so this run is sure to fall inside the
    // save.
    const auto during = zolva::test::runZavize(scratch_.path(), procedure);
    ASSERT_EQ(::write(resume[1], &c, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (const int fd : {ready[0], ready[1], resume[0], resume[1]})
        ::close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(during.output, before.output);
    const auto after = zolva::test::runZavize(scratch_.path(), procedure);
    EXPECT_NE(after.output, before.output);
    // The total grew by the 1000 units.
    const auto total = [](const std::string& output) {
        std::istringstream in(output);
        long last = -1;
        for (std::string word; in >> word;)
            if (!word.empty() &&
                std::all_of(word.begin(), word.end(), [](char ch) { return std::isdigit(ch) || ch == ','; })) {
                word.erase(std::remove(word.begin(), word.end(), ','), word.end());
                last = std::stol(word);
            }
        return last;
    };
    EXPECT_EQ(total(after.output) - total(before.output), 1000) << before.output << after.output;
}

TEST_F(RecordAccessTest, BadRequestsAreRefusedWithAMessage)
{
    {
        Browse browse("NOSUCH");
        EXPECT_EQ(browse.rc(), bb::kNoFile);
        EXPECT_NE(browse.message().find("NOSUCH"), std::string::npos);
    }
    {
        Browse browse("SALES", 1);
        ASSERT_TRUE(browse.first(0));
        EXPECT_EQ(browse.update(0, browse.current(0), {"UNITS"}), bb::kReadOnly);
        EXPECT_EQ(browse.request(bb::kReadNext, 7), bb::kBadRequest);
        EXPECT_EQ(browse.request(99, 0), bb::kBadRequest);
    }
    {
        // A data file removed while open: reads go on from the open file, a save is refused.
        const std::string before = readBytes(data("SALES.FTM"));
        Browse browse("SALES");
        ASSERT_TRUE(browse.first(0));
        fs::remove(data("SALES.FTM"));
        // The open file can still be read, but a save has to find the file by its name; it is not
        // made anew from the open one, as the check below shows.
        EXPECT_EQ(browse.update(0, browse.current(0), {"UNITS"}), bb::kFileChanged);
        EXPECT_NE(browse.message().find("removed"), std::string::npos);
        EXPECT_FALSE(fs::exists(data("SALES.FTM")));
        std::ofstream(data("SALES.FTM"), std::ios::binary) << before;
    }
    {
        // A short record reads blank-padded to its segment's length and keeps its bytes on update.
        std::ofstream(data("SALES.FTM"), std::ios::binary | std::ios::trunc) << "EAST E102DUNMORE\n";
        Browse browse("SALES");
        ASSERT_TRUE(browse.first(0));
        EXPECT_EQ(browse.current(0), "EAST E102DUNMORE" + std::string(55 - 16, ' '));
        std::string record = browse.current(0);
        record.replace(40, 5, "    1");
        ASSERT_EQ(browse.update(0, record, {"UNITS"}), 0);
        // The save writes the record in full: 16 characters, 24 blanks up to column 40, the five
        // of UNITS and 10 blanks make 55, followed by the LF.
        EXPECT_EQ(readBytes(data("SALES.FTM")),
                  "EAST E102DUNMORE" + std::string(24, ' ') + "    1" + std::string(10, ' ') + "\n");
    }
}

TEST_F(RecordAccessTest, CreateMakesANewEmptyFileOnlyWhereThereIsNone)
{
    std::ofstream(scratch_ / "NEWS.MAS") << "FILENAME=NEWS, SUFFIX=FIX, $\nSEGNAME=NEWS, SEGTYPE=S0, $\n"
                                            "FIELDNAME=CODE, ALIAS=C, USAGE=A3, ACTUAL=A3, $\n";
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process, so it must be put back for the tests that
    // follow. Until then the checks are EXPECTs, because an ASSERT that fails would leave the test
    // with the folder changed.
    fs::current_path(scratch_.path());
    BrowseFcb fcb{};
    std::memset(fcb.bytes.data(), ' ', 88);
    std::memcpy(fcb.bytes.data(), "NEWS    ", 8);
    int32_t rc = -1;
    QMFCRT(&rc, &fcb);
    EXPECT_EQ(rc, 0) << QMFMESSAGE(&fcb);
    // The second call finds the file of the first, must refuse, and must leave it at its size of
    // 0.
    QMFCRT(&rc, &fcb);
    EXPECT_EQ(rc, bb::kExists);
    fs::current_path(previous);
    EXPECT_EQ(fs::file_size(scratch_ / "NEWS.FTM"), 0u);
    Browse browse("NEWS");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    EXPECT_TRUE(browse.all(0).empty());
    // There is no current record to go behind and no line end to copy, so the record becomes the
    // first one and ends in LF.
    ASSERT_EQ(browse.include(0, "ABC"), 0) << browse.message();
    EXPECT_EQ(readBytes(scratch_ / "NEWS.FTM"), "ABC\n");
}

// Checks both directions: PFCV turns the stored text into the shown one and PCHARC turns that
// back, which must give the stored text byte for byte. For D10.2C, a blank and 56200.00 show as
// 56,200.00, and the typed comma is dropped again on the way back.
TEST(RecordValueText, StoredValuesShowAndTypedTextsStoreByTheirFormat)
{
    struct Case {
        const char* format;
        int length;
        int missing;
        const char* stored;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"A5", 5, 0, "EAST ", "EAST"},
        {"I5", 5, 0, "   19", "19"},
        {"I8C", 8, 0, "  293000", "293,000"},
        {"D7.2", 7, 0, "   9.90", "9.90"},
        {"D10.2C", 9, 0, " 56200.00", "56,200.00"},
        {"P7.2", 7, 0, "  12.80", "12.80"},
        {"I8YYMD", 8, 0, "19950104", "1995/01/04"},
        {"I3", 3, 1, "   ", "."},
    };
    for (const auto& c : cases) {
        char shown[64];
        const int32_t n =
            PFCV(c.stored, c.length, (std::string("(") + c.format + ")").c_str(), c.missing, shown, sizeof shown);
        EXPECT_EQ(std::string(shown, static_cast<std::size_t>(n)), c.shown) << c.format;
        // Filled with # so that a byte PCHARC did not write would show up in the comparison.
        std::string stored(static_cast<std::size_t>(c.length), '#');
        EXPECT_EQ(PCHARC(c.shown, stored.data(), 3, c.length, c.format, c.missing), 0) << c.format;
        EXPECT_EQ(stored, c.stored) << c.format;
    }
    struct Refused {
        const char* format;
        int length;
        const char* typed;
    };
    // Reasons to refuse: too wide for the field (12345.67 has 8 characters for 7), not a number,
    // decimals in an integer, a month 13 and a date of six digits.
    const std::vector<Refused> refused = {
        {"A5", 5, "NORTHERN"},
        {"I5", 5, "123456"},
        {"I5", 5, "12x"},
        {"I5", 5, "1.5"},
        {"D7.2", 7, "12345.67"},
        {"P7.2", 7, "abc"},
        {"I8YYMD", 8, "1995/13/01"},
        {"I8YYMD", 8, "199501"},
    };
    for (const auto& r : refused) {
        std::string stored(static_cast<std::size_t>(r.length), '#');
        EXPECT_NE(PCHARC(r.typed, stored.data(), 3, r.length, r.format, 0), 0) << r.format << " " << r.typed;
        // A refusal must not touch the buffer, so the caller's old value survives a wrong entry.
        EXPECT_EQ(stored, std::string(static_cast<std::size_t>(r.length), '#')) << r.format << " " << r.typed;
    }
    // A missing value, and an emptied one, are written blank.
    std::string stored = "###";
    EXPECT_EQ(PCHARC(".", stored.data(), 1, 3, "I3", 1), 0);
    EXPECT_EQ(stored, "   ");
}

}  // namespace

namespace {

// Three kinds of limit are tried: REGION takes listed values, GRADE a range with 9 inside and 10
// outside, and JOBCODE the codes found in JOBS. CITY has none of these and accepts ANYWHERE.
TEST_F(RecordAccessTest, ValuesAreCheckedAgainstTheFieldsAcceptListRangeAndLookUp)
{
    Browse sales("SALES");
    Browse employees("EMPLOYEE");
    Browse jobs("JOBS");
    const std::string known = lines(readBytes(data("JOBS.FTM")))[0].substr(0, 3);
    struct Case {
        Browse* browse;
        const char* field;
        std::string stored;
        int valid;
    };
    const std::vector<Case> cases = {
        {&sales, "REGION", "EAST ", 1},    {&sales, "REGION", "MID  ", 0}, {&sales, "CITY", "ANYWHERE    ", 1},
        {&jobs, "GRADE", " 9", 1},         {&jobs, "GRADE", "10", 0},      {&employees, "JOBCODE", known, 1},
        {&employees, "JOBCODE", "ZZZ", 0},
    };
    for (const auto& c : cases) {
        const int field = c.browse->fieldNumber(c.field);
        ASSERT_GE(field, 0) << c.field;
        EXPECT_EQ(ZOLFIELDVALIDATION(&c.browse->fcb(), static_cast<int16_t>(field), c.stored.data(),
                                     static_cast<int32_t>(c.stored.size())),
                  c.valid)
            << c.field << " '" << c.stored << "'";
    }
    std::vector<std::string> regions;
    char value[64];
    int32_t kind = -1;
    // Entries are asked for by index from 0 until the answer is not positive; they come in the
    // order of the list, and kind is 0 for them.
    for (int32_t i = 0; ZOLACCEPTNEXT(&sales.fcb(), static_cast<int16_t>(sales.fieldNumber("REGION")), i, value,
                                      sizeof value, &kind) > 0;
         ++i)
        regions.emplace_back(value);
    EXPECT_EQ(regions, (std::vector<std::string>{"EAST", "WEST", "NORTH", "SOUTH"}));
    EXPECT_EQ(kind, 0);
    ASSERT_GT(
        ZOLACCEPTNEXT(&jobs.fcb(), static_cast<int16_t>(jobs.fieldNumber("GRADE")), 1, value, sizeof value, &kind), 0);
    // Entry 1 of GRADE is 9, the value accepted above while 10 was refused. Its kind differs from
    // that of the listed regions, so a caller can tell the two sorts of entry apart.
    EXPECT_STREQ(value, "9");
    EXPECT_EQ(kind, 14);
}

}  // namespace

TEST_F(RecordAccessTest, KeyFieldsAreTheFirstOnesOfTheSegmentType)
{
    for (const char* name : {"STOCK.MAS", "STOCK.FTM"})
        fs::copy_file(fs::path(ZOLVA_FIXTURES) / "datatools" / name, scratch_ / name);
    struct Case {
        const char* master;
        const char* field;
        int key;
    };
    const Case cases[] = {
        {"STOCK", "ITEM", 1},   {"STOCK", "BIN", 1},        {"STOCK", "COUNTED", 1}, {"STOCK", "COST", 1},
        {"STOCK", "NAME", 0},   {"STOCK", "QTY", 0},        {"STOCK", "SEEN", 0},    {"STOCK", "PRICE", 0},
        {"SALES", "REGION", 0}, {"EMPLOYEE", "RECTYPE", 0},
    };
    for (const Case& c : cases) {
        Browse browse(c.master);
        ASSERT_EQ(browse.rc(), 0) << c.master << ": " << browse.message();
        // field() gives a layout of zeros for an unknown name, but it also fails the test, so an
        // expected key of 0 cannot pass by a misspelt name.
        EXPECT_EQ(browse.field(c.field).key, c.key) << c.master << " " << c.field;
    }
}

// The comma-delimited STOCK fixture in the test's folder.
void copyCommaStock(const fs::path& folder)
{
    for (const char* name : {"CSTOCK.MAS", "CSTOCK.FTM"})
        fs::copy_file(fs::path(ZOLVA_FIXTURES) / "datatools" / name, folder / name,
                      fs::copy_options::overwrite_existing);
}

TEST_F(RecordAccessTest, CommaDelimitedValuesReadAtTheirFieldsPlaces)
{
    copyCommaStock(scratch_.path());
    Browse browse("CSTOCK");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    struct Case {
        const char* field;
        std::vector<std::string> values;  // per record, as laid out (blank-padded)
    };
    // The browser lays the separated values out at fixed offsets, left-aligned and blank-padded,
    // with the quotes removed: QTY 10 takes four bytes as 10 and two blanks. Commas inside quotes
    // stay in the value, a doubled quote becomes one, and values that a short line does not have
    // are blank.
    const Case cases[] = {
        {"ITEM", {"AB01", "AB02", "CD10", "EF20"}},
        {"NAME", {"Widget      ", "Nut, hex    ", "5\" bolt     ", "Washer      "}},
        {"QTY", {"10  ", "20  ", "5   ", "    "}},
        {"COUNTED", {"19960201", "19960202", "19960203", "        "}},
        {"PRICE", {"3.25   ", "1.50   ", "       ", "       "}},
    };
    const auto records = browse.all(0);
    ASSERT_EQ(records.size(), 4u);
    for (const Case& c : cases) {
        const BrowseFieldLayout f = browse.field(c.field);
        for (std::size_t r = 0; r < records.size(); ++r)
            EXPECT_EQ(records[r].substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length)),
                      c.values[r])
                << c.field << " of record " << r;
    }
    // The texts shown: a missing price is shown as missing, the short record's fields blank.
    const BrowseFieldLayout price = browse.field("PRICE");
    char out[64];
    // Record 2 ends in an empty price. Its seven blanks show as a point because the field may be
    // missing, which the 1 passed to PFCV says.
    const std::string missing = records[2].substr(static_cast<std::size_t>(price.offset), 7);
    ASSERT_GT(PFCV(missing.data(), 7, "(P7.2)", 1, out, sizeof out), 0);
    EXPECT_STREQ(out, ".");
}

TEST_F(RecordAccessTest, CommaDelimitedSavesRewriteOnlyTheChangedValuesAndTheReaderReadsThem)
{
    copyCommaStock(scratch_.path());
    const auto before = lines(readBytes(data("CSTOCK.FTM")));
    struct Case {
        const char* name;
        int record;
        const char* field;
        std::string value;  // laid out, blank-padded to the field
        std::string line;   // the record's line after the save
    };
    // The cases build on each other: the name set by the second is still there in the last. An
    // unmarked value keeps its spelling, such as the blanks around "Nut, hex", while a written one
    // is quoted when it has a comma, a quote or a leading blank. EF20 had two values, so a price
    // needs two empty places before it.
    const Case cases[] = {
        {"integer", 1, "QTY", "25  ", R"(AB02, "Nut, hex" ,25,19960202,1.50)"},
        {"alpha with a comma and quotes", 0, "NAME", "Say \"hi\", ok", R"(AB01,"Say ""hi"", ok",10,19960201,3.25)"},
        {"date", 2, "COUNTED", "19970105", R"(CD10,"5"" bolt",5,19970105,)"},
        {"packed into a short record", 3, "PRICE", "7.50   ", "EF20,Washer,,,7.50"},
        {"alpha with a leading blank", 3, "NAME", "  pad       ", R"(EF20,"  pad",,,7.50)"},
        {"missing", 0, "PRICE", "       ", R"(AB01,"Say ""hi"", ok",10,19960201,)"},
    };
    std::vector<std::string> expected = before;
    for (const Case& c : cases) {
        {
            // Each case has its own browser, closed before the file is compared and before the
            // next opens; two open at once would have the save refused.
            Browse browse("CSTOCK");
            ASSERT_EQ(browse.rc(), 0) << c.name << ": " << browse.message();
            ASSERT_TRUE(browse.nth(0, c.record)) << c.name;
            std::string record = browse.current(0);
            const BrowseFieldLayout f = browse.field(c.field);
            record.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length), c.value);
            ASSERT_EQ(browse.update(0, record, {c.field}), 0) << c.name << ": " << browse.message();
        }
        expected[static_cast<std::size_t>(c.record)] = c.line;
        EXPECT_EQ(lines(readBytes(data("CSTOCK.FTM"))), expected) << c.name;
    }
    // The engine's own reader reads the saved file.
    const auto run = zolva::test::runZavize(scratch_.path(), "TABLE FILE CSTOCK\nPRINT ITEM NAME QTY PRICE\nEND\n");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* word : {"Say \"hi\", ok", "25", "pad", "7.50", "5\" bolt"})
        EXPECT_NE(run.output.find(word), std::string::npos) << word << " in\n" << run.output;
}

TEST_F(RecordAccessTest, CommaDelimitedIncludeDeleteAndBadRecords)
{
    copyCommaStock(scratch_.path());
    const auto before = lines(readBytes(data("CSTOCK.FTM")));
    {
        Browse browse("CSTOCK");
        ASSERT_TRUE(browse.first(0));
        std::string record = browse.current(0);
        // Pads the value to the field's length so that a shorter one clears what the copied record
        // held; an empty PRICE becomes blanks and is saved as nothing after the last comma.
        const auto put = [&](const char* field, const std::string& value) {
            const BrowseFieldLayout f = browse.field(field);
            std::string padded = value;
            padded.resize(static_cast<std::size_t>(f.length), ' ');
            record.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length), padded);
        };
        put("ITEM", "GH30");
        put("NAME", "Hinge, 2\"");
        put("QTY", "3");
        put("COUNTED", "19960301");
        put("PRICE", "");
        ASSERT_EQ(browse.include(0, record), 0) << browse.message();
    }
    auto expected = before;
    expected.insert(expected.begin() + 1, R"(GH30,"Hinge, 2""",3,19960301,)");
    EXPECT_EQ(lines(readBytes(data("CSTOCK.FTM"))), expected);
    {
        Browse browse("CSTOCK");
        ASSERT_TRUE(browse.nth(0, 2));
        EXPECT_EQ(browse.current(0).substr(0, 4), "AB02");
        ASSERT_EQ(browse.remove(0), 0) << browse.message();
    }
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(lines(readBytes(data("CSTOCK.FTM"))), expected);

    // A quote that is not closed: the record reads, but is not changed.
    std::ofstream(data("CSTOCK.FTM"), std::ios::binary | std::ios::trunc) << "AB01,\"Widget,10\nAB02,Nut,20\n";
    {
        Browse browse("CSTOCK");
        ASSERT_TRUE(browse.first(0));
        // With the quote open, the comma before 10 may be part of the name, so there is no sure
        // place for a new QTY.
        EXPECT_EQ(browse.update(0, browse.current(0), {"QTY"}), bb::kBadRequest);
        EXPECT_NE(browse.message().find("quote"), std::string::npos) << browse.message();
        ASSERT_TRUE(browse.nth(0, 1));
        // The open quote ends with its line and does not take in the next record.
        EXPECT_EQ(browse.current(0).substr(0, 4), "AB02");
    }
    EXPECT_EQ(readBytes(data("CSTOCK.FTM")), "AB01,\"Widget,10\nAB02,Nut,20\n");

    // A comma-delimited file of several segments is refused with a message.
    std::ofstream(data("CTWO.MAS"), std::ios::binary)
        << "FILENAME=CTWO, SUFFIX=COM, $\nSEGNAME=A, SEGTYPE=S0, $\nFIELDNAME=K, ALIAS=K, USAGE=A2, ACTUAL=A2, $\n"
           "SEGNAME=B, SEGTYPE=S0, PARENT=A, $\nFIELDNAME=V, ALIAS=V, USAGE=A2, ACTUAL=A2, $\n";
    std::ofstream(data("CTWO.FTM"), std::ios::binary) << "A,K1\nB,V1\n";
    Browse two("CTWO");
    EXPECT_EQ(two.rc(), bb::kNotSupported);
    EXPECT_NE(two.message().find("more than one segment"), std::string::npos) << two.message();
}

namespace {

// What sqlite3's own program prints for a statement on a database (its lines, LF-ended).
std::string sqliteSays(const fs::path& db, const std::string& sql)
{
    // The statement stands inside double quotes for the shell, so a caller writes a quoted SQL
    // name with a backslash before the quote. -readonly keeps the check from changing the
    // database, and 2>&1 puts an error of sqlite3 into the answer, where the comparison will show
    // it.
    const std::string command = "sqlite3 -readonly '" + db.string() + "' \"" + sql + "\" 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// A field of the current record of a segment as the browser shows it.
std::string shown(Browse& browse, int segment, const std::string& name)
{
    // The field is cut from the record by its layout, so segment must be the one the field belongs
    // to.
    const BrowseFieldLayout layout = browse.field(name);
    const std::string record = browse.current(segment);
    const std::string stored =
        record.substr(static_cast<std::size_t>(layout.offset), static_cast<std::size_t>(layout.length));
    char out[128];
    PFCV(stored.data(), layout.length, layout.format, layout.missing, out, sizeof out);
    return out;
}

// The text put for a new or changed record: the current record with fields set to typed texts
// stored by their format.
std::string withValues(Browse& browse, std::string record,
                       const std::vector<std::pair<std::string, std::string>>& typed)
{
    // record is a copy, so the caller's string does not change. Fields not named keep the values
    // of the record passed in, which is how a new record is made from the current one.
    for (const auto& [name, text] : typed) {
        const BrowseFieldLayout layout = browse.field(name);
        std::string stored(static_cast<std::size_t>(layout.length), ' ');
        EXPECT_EQ(PCHARC(text.c_str(), stored.data(), 0, layout.length, layout.format, layout.missing), 0)
            << name << " " << text;
        record.replace(static_cast<std::size_t>(layout.offset), static_cast<std::size_t>(layout.length), stored);
    }
    return record;
}

// The order matters: tests sort by the first entry and read others by index, 2 for CITY, 5 for
// SALE_DATE, 7 for UNIT_PRICE and 8 for RETURNS.
const std::vector<std::string> kSalesFields = {"REGION",    "STORE_CODE", "CITY",       "PRODUCT", "CATEGORY",
                                               "SALE_DATE", "UNITS",      "UNIT_PRICE", "RETURNS"};

// Adds to the flat samples a database that zavize makes from SALES, and reads it through sqlite3
// as well, so that the browser's view and its saves are checked by another program. Tests call
// hold() before they open SALESDB.
class RecordAccessDatabaseTest : public RecordAccessTest {
protected:
    void SetUp() override
    {
        if (!fs::exists(zolva::test::zavizeProgram()))
            GTEST_SKIP() << "zavize is not built";
    }
    // A HOLD FORMAT ZOLVA of the request's lines, made by zavize as SALESDB.ZOL.
    void hold(const std::string& request)
    {
        const auto run = zolva::test::runZavize(
            scratch_.path(), "TABLE FILE SALES\n" + request + "\nON TABLE HOLD AS SALESDB FORMAT ZOLVA\nEND\n");
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_TRUE(fs::exists(data("SALESDB.ZOL"))) << run.output;
    }
    fs::path db() const { return data("SALESDB.ZOL"); }
    // Every record of SALESDB's one segment through sqlite3, in instance order.
    std::string dump() { return sqliteSays(db(), ".dump"); }
};

}  // namespace

TEST_F(RecordAccessDatabaseTest, ADatabaseOfEverySaleShowsTheFlatFilesValues)
{
    hold("PRINT STORE_CODE CITY PRODUCT CATEGORY SALE_DATE UNITS UNIT_PRICE RETURNS\nBY REGION");
    // The flat file's records as the browser shows them, in the database's order: by region,
    // entry order within.
    Browse flat("SALES");
    ASSERT_EQ(flat.rc(), 0) << flat.message();
    std::vector<std::vector<std::string>> expected;
    flat.request(bb::kPositionFirst, 0);
    while (flat.request(bb::kReadNext, 0) == 0 && !flat.atEnd()) {
        std::vector<std::string> values;
        for (const std::string& name : kSalesFields)
            values.push_back(shown(flat, 0, name));
        expected.push_back(std::move(values));
    }
    // A plain sort could swap sales of one region, and the row by row comparison would fail.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.front() < b.front(); });

    Browse browse("SALESDB");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    int16_t fields = 0, segments = 0;
    QMFCOUNTS(&browse.fcb(), &fields, &segments);
    ASSERT_EQ(segments, 1);
    std::vector<std::vector<std::string>> got;
    browse.request(bb::kPositionFirst, 0);
    while (browse.request(bb::kReadNext, 0) == 0 && !browse.atEnd()) {
        std::vector<std::string> values;
        for (const std::string& name : kSalesFields)
            values.push_back(shown(browse, 0, name));
        got.push_back(std::move(values));
    }
    EXPECT_EQ(sqliteSays(db(), "SELECT count(*) FROM \\\"S\\\""), std::to_string(expected.size()) + "\n");
    ASSERT_EQ(got.size(), expected.size());
    // The held master keeps RETURNS's MISSING=ON: a missing count is missing there too.
    EXPECT_NE(std::find_if(expected.begin(), expected.end(), [](const auto& values) { return values[8] == "."; }),
              expected.end());
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t f = 0; f < kSalesFields.size(); ++f)
            EXPECT_EQ(got[i][f], expected[i][f]) << "record " << i << " field " << kSalesFields[f];
    // A date shows as a date, a price with its decimals.
    EXPECT_EQ(got[0][5].size(), 10u) << got[0][5];
    EXPECT_NE(got[0][7].find('.'), std::string::npos) << got[0][7];
    // The nth record again, the count, and the ordinal of the current one.
    ASSERT_TRUE(browse.nth(0, 300));
    EXPECT_EQ(shown(browse, 0, "CITY"), expected[300][2]);
    // The ordinal counts from 0, as nth does.
    EXPECT_EQ(QMFORDINAL(&browse.fcb(), 0), 300);
    int32_t complete = 0;
    EXPECT_EQ(QMFCOUNT(&browse.fcb(), 0, &complete), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(complete, 1);
    EXPECT_FALSE(browse.nth(0, static_cast<int32_t>(expected.size())));
}

TEST_F(RecordAccessDatabaseTest, ChildInstancesAreReadUnderTheirParentAndScreenedByTests)
{
    hold("SUM UNITS BY REGION BY PRODUCT");
    // The sums by region and product, worked out here from the sample's lines, are the measure for
    // what the browser reads.
    std::map<std::string, std::map<std::string, int64_t>> sums;
    for (const auto& line : zolva::engine::testing::salesLines())
        sums[line.region][line.product] += line.units;
    Browse browse("SALESDB");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    int16_t fields = 0, segments = 0;
    QMFCOUNTS(&browse.fcb(), &fields, &segments);
    ASSERT_EQ(segments, 2);
    BrowseSegmentLayout child{};
    QMFSEGMENT(&browse.fcb(), 1, &child);
    EXPECT_EQ(child.parent, 0);
    std::map<std::string, std::map<std::string, int64_t>> read;
    browse.request(bb::kPositionFirst, 0);
    while (browse.request(bb::kReadNext, 0) == 0 && !browse.atEnd()) {
        const std::string region = shown(browse, 0, "REGION");
        // Both loops use the same request block. The inner one leaves its end flag set, but the
        // outer read replaces the flag before atEnd() looks at it.
        browse.request(bb::kPositionFirst, 1);
        while (browse.request(bb::kReadNext, 1) == 0 && !browse.atEnd())
            read[region][shown(browse, 1, "PRODUCT")] = std::stoll(shown(browse, 1, "UNITS"));
    }
    EXPECT_EQ(read, sums);

    // Tests on the child segment: a product's instance under each region, units over a bound.
    struct Case {
        const char* name;
        std::vector<Browse::Test> tests;
        std::function<bool(const std::string&, int64_t)> wanted;
    };
    const BrowseFieldLayout units = browse.field("UNITS");
    // Stored integers are right-aligned, and screen() pads on the other side, so the bound is
    // brought to the field's full length here.
    const auto number = [&](int64_t n) {
        const std::string text = std::to_string(n);
        return std::string(static_cast<std::size_t>(units.length) - text.size(), ' ') + text;
    };
    const std::vector<Case> cases = {
        {"alpha EQ", {{"PRODUCT", bb::kEq, {"B10"}}}, [](const std::string& p, int64_t) { return p == "B10"; }},
        {"integer GT", {{"UNITS", bb::kGt, {number(200)}}}, [](const std::string&, int64_t u) { return u > 200; }},
        {"integer LE and alpha NE",
         {{"UNITS", bb::kLe, {number(100)}}, {"PRODUCT", bb::kNe, {"B10"}}},
         [](const std::string& p, int64_t u) { return u <= 100 && p != "B10"; }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(browse.screen(c.tests), 0) << c.name;
        std::map<std::string, std::map<std::string, int64_t>> expected, got;
        // A region without a wanted product gets no entry, and got makes one only when a child is
        // read. The comparison is therefore the same whether the browser passes over such a region
        // or shows it without children.
        for (const auto& [region, products] : sums)
            for (const auto& [product, total] : products)
                if (c.wanted(product, total))
                    expected[region][product] = total;
        browse.request(bb::kPositionFirst, 0);
        while (browse.request(bb::kReadNext, 0) == 0 && !browse.atEnd()) {
            const std::string region = shown(browse, 0, "REGION");
            browse.request(bb::kPositionFirst, 1);
            while (browse.request(bb::kReadNext, 1) == 0 && !browse.atEnd())
                got[region][shown(browse, 1, "PRODUCT")] = std::stoll(shown(browse, 1, "UNITS"));
        }
        EXPECT_EQ(got, expected) << c.name;
    }
}

namespace {

// The lines of a that b lacks and those of b that a lacks, each list sorted.
std::pair<std::vector<std::string>, std::vector<std::string>> lineChanges(const std::string& a, const std::string& b)
{
    // set_difference needs sorted ranges. A changed line appears once in each list, an inserted
    // one only in added, a deleted one only in gone; the position of a line in the dump does not
    // count.
    auto x = lines(a), y = lines(b);
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    std::vector<std::string> gone, added;
    std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(gone));
    std::set_difference(y.begin(), y.end(), x.begin(), x.end(), std::back_inserter(added));
    return {gone, added};
}

}  // namespace

TEST_F(RecordAccessDatabaseTest, UpdateIncludeAndDeleteChangeOnlyTheirInstance)
{
    hold("PRINT STORE_CODE CITY PRODUCT CATEGORY SALE_DATE UNITS UNIT_PRICE RETURNS\nBY REGION");
    Browse browse("SALESDB");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    const std::string count = "SELECT count(*) FROM \\\"S\\\"";
    // The dump is the whole database as SQL text with an INSERT line per instance, so comparing
    // dumps also finds a change in another row or in the structure.
    const std::string before = dump();
    ASSERT_FALSE(before.empty());

    // Update: the third record's UNITS and RETURNS (blank: missing); nothing else changes.
    ASSERT_TRUE(browse.nth(0, 2));
    const std::string city = shown(browse, 0, "CITY");
    const int64_t oldUnits = std::stoll(shown(browse, 0, "UNITS"));
    // The empty RETURNS is stored blank and has to reach the database as NULL, not as 0 or an
    // empty text.
    const std::string record = withValues(browse, browse.current(0), {{"UNITS", "4321"}, {"RETURNS", ""}});
    ASSERT_EQ(browse.update(0, record, {"UNITS", "RETURNS"}), 0) << browse.message();
    EXPECT_EQ(shown(browse, 0, "UNITS"), "4321");
    EXPECT_EQ(sqliteSays(db(), "PRAGMA integrity_check"), "ok\n");
    const std::string updated = dump();
    const auto [gone, added] = lineChanges(before, updated);
    ASSERT_EQ(gone.size(), 1u) << updated;
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NE(added[0].find(",4321,"), std::string::npos) << added[0];
    EXPECT_NE(added[0].find(city), std::string::npos) << added[0];
    EXPECT_EQ(added[0].substr(added[0].size() - 7), ",NULL);") << added[0];
    EXPECT_EQ(sqliteSays(db(), "SELECT count(*) FROM \\\"S\\\" WHERE \\\"UNITS\\\" = 4321"), "1\n");

    // A value of the wrong kind is refused, and nothing is written.
    std::string bad = browse.current(0);
    const BrowseFieldLayout units = browse.field("UNITS");
    // abc is right-aligned in a field of blanks and put straight into the record, past the check
    // that PCHARC makes of typed text, so that the save itself has to refuse it.
    bad.replace(static_cast<std::size_t>(units.offset), static_cast<std::size_t>(units.length),
                std::string(static_cast<std::size_t>(units.length) - 3, ' ') + "abc");
    EXPECT_EQ(browse.update(0, bad, {"UNITS"}), bb::kBadRequest);
    EXPECT_NE(browse.message().find("UNITS"), std::string::npos) << browse.message();
    EXPECT_EQ(dump(), updated);

    // Include: a sale of a new region goes where its key puts it and is current; one of a region
    // there is already is refused (the segment is keyed by REGION).
    const std::string fresh = withValues(browse, browse.current(0),
                                         {{"REGION", "MID"},
                                          {"STORE_CODE", "W999"},
                                          {"CITY", "Newtown"},
                                          {"SALE_DATE", "19950630"},
                                          {"UNITS", "7"},
                                          {"UNIT_PRICE", "1.25"},
                                          {"RETURNS", "1"}});
    // The record is the same as the one accepted next except for its region, so the key alone is
    // the reason for the refusal.
    EXPECT_EQ(browse.include(0, withValues(browse, fresh, {{"REGION", "WEST"}})), bb::kExists);
    EXPECT_EQ(dump(), updated);
    ASSERT_EQ(browse.include(0, fresh), 0) << browse.message();
    EXPECT_EQ(shown(browse, 0, "STORE_CODE"), "W999");
    // The new record is current, so its ordinal is the place its key gave it; MID has to lie
    // between the last EAST and the first NORTH.
    const int32_t at = QMFORDINAL(&browse.fcb(), 0);
    ASSERT_TRUE(browse.nth(0, at - 1));
    EXPECT_EQ(shown(browse, 0, "REGION"), "EAST");
    ASSERT_TRUE(browse.nth(0, at + 1));
    EXPECT_EQ(shown(browse, 0, "REGION"), "NORTH");
    EXPECT_EQ(sqliteSays(db(), count), "433\n");
    EXPECT_EQ(sqliteSays(db(),
                         "SELECT \\\"SALE_DATE\\\", \\\"UNITS\\\", \\\"UNIT_PRICE\\\", \\\"RETURNS\\\" FROM "
                         "\\\"S\\\" WHERE \\\"STORE_CODE\\\" = 'W999'"),
              "19950630|7|1.25|1\n");
    const auto [none, one] = lineChanges(updated, dump());
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(one.size(), 1u);

    // Delete the new one: the database is as after the update.
    ASSERT_TRUE(browse.nth(0, at));
    // The look at the neighbours moved the current record, so the new one was made current again
    // by its ordinal; otherwise a NORTH sale would be deleted.
    ASSERT_EQ(browse.remove(0), 0) << browse.message();
    EXPECT_TRUE(browse.removed());
    EXPECT_EQ(sqliteSays(db(), count), "432\n");
    EXPECT_EQ(dump(), updated);
    EXPECT_EQ(sqliteSays(db(), "PRAGMA integrity_check"), "ok\n");
    // A report through zavize reads the change.
    int64_t total = 4321 - oldUnits;
    // total starts at the change made by the update and adds the units of the sample. With 20 as
    // the old units it starts at 4321 - 20 = 4301.
    for (const auto& line : zolva::engine::testing::salesLines())
        total += line.units;
    const auto report = zolva::test::runZavize(scratch_.path(), "TABLE FILE SALESDB\nSUM UNITS\nEND\n");
    EXPECT_EQ(report.status, 0) << report.output;
    // The blank before and the line end after keep the number from matching inside a longer one.
    EXPECT_NE(report.output.find(" " + std::to_string(total) + "\n"), std::string::npos) << total << report.output;
}

TEST_F(RecordAccessDatabaseTest, ParentsWithChildrenAndDuplicateKeysAreRefused)
{
    hold("SUM UNITS BY REGION BY PRODUCT");
    const std::string before = dump();
    Browse browse("SALESDB");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    ASSERT_TRUE(browse.first(0));
    EXPECT_EQ(browse.remove(0), bb::kHasChildren);
    EXPECT_NE(browse.message().find("below"), std::string::npos) << browse.message();
    // A second EAST, and a second product of a region, are refused.
    const std::string region = shown(browse, 0, "REGION");
    // An unchanged copy of the current record has the same key and so is a duplicate, for the
    // region as for the product below.
    EXPECT_EQ(browse.include(0, browse.current(0)), bb::kExists) << browse.message();
    ASSERT_TRUE(browse.first(1));
    EXPECT_EQ(browse.include(1, browse.current(1)), bb::kExists) << browse.message();
    EXPECT_EQ(dump(), before);
    // A child deleted, then its parent once it has none.
    int children = 0;
    // Deletes the first child until first() finds none. The ASSERT also ends the loop if a delete
    // fails, since first() would otherwise go on finding the same record.
    while (browse.first(1)) {
        ASSERT_EQ(browse.remove(1), 0) << browse.message();
        ++children;
    }
    EXPECT_GT(children, 0);
    ASSERT_EQ(browse.remove(0), 0) << browse.message();
    EXPECT_EQ(sqliteSays(db(), "SELECT count(*) FROM \\\"S1\\\" WHERE \\\"REGION\\\" = '" + region + "'"), "0\n");
    EXPECT_EQ(sqliteSays(db(), "PRAGMA integrity_check"), "ok\n");
}

TEST_F(RecordAccessDatabaseTest, ASecondBrowserOrAnotherWriterMakesASaveRefusedAndChangesNothing)
{
    hold("PRINT STORE_CODE UNITS\nBY REGION");
    const std::string before = dump();
    Browse one("SALESDB");
    ASSERT_TRUE(one.first(0));
    const std::string record = withValues(one, one.current(0), {{"UNITS", "55"}});
    {
        Browse two("SALESDB");
        ASSERT_EQ(two.rc(), 0) << two.message();
        EXPECT_EQ(one.update(0, record, {"UNITS"}), bb::kLocked);
        EXPECT_NE(one.message().find("another"), std::string::npos) << one.message();
        EXPECT_EQ(dump(), before);
    }
    // Another program in the middle of a write transaction: the save answers busy at once
    // (within the busy timeout), and the file keeps the other program's change only.
    const fs::path said = data("writer.out");
    // The commands go in through the pipe and the output goes to a file, because popen connects
    // one direction; the test reads the file to follow the writer.
    const std::string command = "sqlite3 '" + db().string() + "' > '" + said.string() + "' 2>&1";
    FILE* writer = ::popen(command.c_str(), "w");
    ASSERT_NE(writer, nullptr);
    // BEGIN IMMEDIATE takes the write lock at once. The word ready is printed after it, so once
    // the word is in the file the lock is held.
    std::fputs("BEGIN IMMEDIATE;\nUPDATE \"S1\" SET \"UNITS\" = 1 WHERE \"#instance\" = 2;\n.print ready\n", writer);
    std::fflush(writer);
    // Waits in steps of 20 ms, 200 at most, which is 4 seconds; the check after the loop tells a
    // slow start from success.
    for (int i = 0; i < 200 && readBytes(said).find("ready") == std::string::npos; ++i)
        ::usleep(20000);
    ASSERT_NE(readBytes(said).find("ready"), std::string::npos) << readBytes(said);
    EXPECT_EQ(one.update(0, record, {"UNITS"}), bb::kLocked);
    EXPECT_NE(one.message().find("another program"), std::string::npos) << one.message();
    // The rollback gives up the lock and the writer's change, so the dump must equal the one from
    // before.
    std::fputs("ROLLBACK;\n", writer);
    ::pclose(writer);
    fs::remove(said);
    EXPECT_EQ(dump(), before);
    // Alone again, the save goes through.
    EXPECT_EQ(one.update(0, record, {"UNITS"}), 0) << one.message();
    EXPECT_EQ(lineChanges(before, dump()).second.size(), 1u);
    // A browser open for reading only is refused every change.
    Browse reader("SALESDB", 1);
    ASSERT_TRUE(reader.first(0));
    // one is still open here, yet the answer is kReadOnly and not kLocked: the mode of the open
    // counts first.
    EXPECT_EQ(reader.update(0, reader.current(0), {"UNITS"}), bb::kReadOnly);
}

TEST_F(RecordAccessDatabaseTest, AChangeThatFailsInItsTransactionLeavesTheFileAsItWas)
{
    hold("PRINT STORE_CODE UNITS\nBY REGION");
    // Triggers planted by sqlite3 make every change fail inside its transaction.
    const std::string plant =
        "sqlite3 '" + db().string() +
        "' \"CREATE TRIGGER a BEFORE UPDATE ON \\\"S\\\" BEGIN SELECT RAISE(ABORT, 'no changes'); "
        "END; CREATE TRIGGER b BEFORE INSERT ON \\\"S\\\" BEGIN SELECT RAISE(ABORT, 'no "
        "changes'); END; CREATE TRIGGER c BEFORE DELETE ON \\\"S\\\" BEGIN SELECT RAISE(ABORT, "
        "'no changes'); END;\"";
    ASSERT_EQ(std::system(plant.c_str()), 0);
    // Taken after the triggers are planted, because they are part of the dump.
    const std::string before = dump();
    Browse browse("SALESDB");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    ASSERT_TRUE(browse.nth(0, 5));
    const std::string units = shown(browse, 0, "UNITS");
    struct Case {
        const char* name;
        std::function<int32_t()> change;
    };
    const std::vector<Case> cases = {
        {"update",
         [&] {
             return browse.update(0, withValues(browse, browse.current(0), {{"UNITS", "9"}}), {"UNITS"});
         }},
        {"include",
         [&] {
             // The new region avoids a key that exists already; with that the include would be
             // refused before it reached the trigger.
             return browse.include(0, withValues(browse, browse.current(0), {{"REGION", "MID"}}));
         }},
        {"delete", [&] { return browse.remove(0); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.change(), bb::kWriteFailed) << c.name;
        EXPECT_NE(browse.message().find("no changes"), std::string::npos) << c.name << ": " << browse.message();
        EXPECT_EQ(dump(), before) << c.name;
        // A failed change must leave the browser in step with the file: the same record current,
        // with its old units and not the ones put for the update.
        EXPECT_EQ(QMFORDINAL(&browse.fcb(), 0), 5) << c.name;
        EXPECT_EQ(shown(browse, 0, "UNITS"), units) << c.name;
    }
    EXPECT_FALSE(fs::exists(data("SALESDB.ZOL-journal")));
    EXPECT_EQ(sqliteSays(db(), "PRAGMA integrity_check"), "ok\n");
}

TEST_F(RecordAccessDatabaseTest, EveryKindOfFieldIsShownAndStoredAsSqliteKeepsIt)
{
    hold("PRINT CITY SALE_DATE UNITS UNIT_PRICE AND COMPUTE NETP/P9.2 = UNITS * UNIT_PRICE;\nBY REGION");
    // Finds the instance number of the second record in the browser's order, by region and then by
    // instance, to match nth(0, 1). The cases do not change REGION, so it names the same row
    // throughout.
    const std::string second =
        "(SELECT \\\"#instance\\\" FROM \\\"S\\\" ORDER BY \\\"REGION\\\", \\\"#instance\\\" "
        "LIMIT 1 OFFSET 1)";
    const auto stored = [&](const std::string& field) {
        // Joins the storage class and the value, such as integer|12, because the value alone would
        // not tell the text 12 from the number.
        return sqliteSays(db(), "SELECT typeof(\\\"" + field + "\\\") || '|' || \\\"" + field +
                                    "\\\" FROM \\\"S\\\" WHERE \\\"#instance\\\" = " + second);
    };
    Browse browse("SALESDB");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    ASSERT_TRUE(browse.nth(0, 1));
    // As read: the decimal's exact text, the real with its decimals.
    const std::string netp = stored("NETP");
    ASSERT_EQ(netp.rfind("text|", 0), 0u) << netp;
    EXPECT_EQ(shown(browse, 0, "NETP") + "\n", netp.substr(5));
    struct Case {
        const char* field;
        const char* typed;
        const char* kept;  // typeof|value as sqlite3 prints it
        const char* shown;
    };
    // typed is what a user enters and kept what sqlite3 must then hold: the date as the integer
    // 19960229, the price as a real, the packed NETP as its exact digits in text.
    const std::vector<Case> cases = {
        {"CITY", "New Town", "text|New Town", "New Town"},
        {"SALE_DATE", "19960229", "integer|19960229", "1996/02/29"},
        {"UNITS", "12", "integer|12", "12"},
        {"UNIT_PRICE", "3.75", "real|3.75", "3.75"},
        {"NETP", "1234.56", "text|1234.56", "1234.56"},
    };
    for (const auto& c : cases) {
        const std::string before = dump();
        const std::string record = withValues(browse, browse.current(0), {{c.field, c.typed}});
        ASSERT_EQ(browse.update(0, record, {c.field}), 0) << c.field << ": " << browse.message();
        EXPECT_EQ(stored(c.field), std::string(c.kept) + "\n") << c.field;
        EXPECT_EQ(shown(browse, 0, c.field), c.shown) << c.field;
        const auto [gone, added] = lineChanges(before, dump());
        EXPECT_EQ(gone.size(), 1u) << c.field;
        EXPECT_EQ(added.size(), 1u) << c.field;
    }
    EXPECT_EQ(sqliteSays(db(), "PRAGMA integrity_check"), "ok\n");
}

TEST_F(RecordAccessDatabaseTest, ADatabaseThatCannotBeUsedIsRefusedWithAMessageAndKept)
{
    hold("PRINT UNITS\nBY REGION");
    const std::string master = readBytes(data("SALESDB.MAS"));
    const std::string database = readBytes(db());
    struct Case {
        const char* name;
        std::function<void()> spoil;
        int32_t status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a field added to the master",
         [&] { std::ofstream(data("SALESDB.MAS"), std::ios::app) << "FIELDNAME=EXTRA, ALIAS=EX, USAGE=A4, $\n"; },
         bb::kBadDescription, "REBUILD"},
        {"not a database", [&] { std::ofstream(db(), std::ios::binary) << "REGION,UNITS\nEAST,3\n"; }, bb::kNoFile,
         "cannot be opened"},
        {"no database", [&] { fs::remove(db()); }, bb::kNoFile, "no database"},
    };
    for (const auto& c : cases) {
        // Writes both files back first, since the case before may have changed or removed either
        // one.
        std::ofstream(data("SALESDB.MAS"), std::ios::binary) << master;
        std::ofstream(db(), std::ios::binary) << database;
        c.spoil();
        // Taken after the spoiling: opening must neither repair nor replace the database, so this
        // content is what has to be found afterwards.
        const std::string spoiled = fs::exists(db()) ? readBytes(db()) : std::string();
        {
            Browse browse("SALESDB");
            EXPECT_EQ(browse.rc(), c.status) << c.name << ": " << browse.message();
            EXPECT_NE(browse.message().find(c.says), std::string::npos) << c.name << ": " << browse.message();
        }
        EXPECT_EQ(fs::exists(db()) ? readBytes(db()) : std::string(), spoiled) << c.name;
        EXPECT_FALSE(fs::exists(data("SALESDB.ZOL-journal"))) << c.name;
    }
}

TEST_F(RecordAccessDatabaseTest, CreateMakesAnEmptyDatabaseOnlyWhereThereIsNone)
{
    std::ofstream(data("NEWDB.MAS")) << "FILENAME=NEWDB, SUFFIX=ZOL, $\nSEGNAME=ITEM, SEGTYPE=S1, $\n"
                                        "FIELDNAME=CODE, ALIAS=C, USAGE=A3, $\nFIELDNAME=QTY, ALIAS=Q, USAGE=I4, $\n";
    BrowseFcb fcb{};
    std::memset(fcb.bytes.data(), ' ', 88);
    std::memcpy(fcb.bytes.data(), "NEWDB   ", 8);
    int32_t rc = -1;
    QMFCRT(&rc, &fcb);
    ASSERT_EQ(rc, 0) << QMFMESSAGE(&fcb);
    const fs::path made = data("NEWDB.ZOL");
    // The bytes of the new database, to show that the second create leaves the file alone and does
    // not empty it.
    const std::string empty = readBytes(made);
    QMFCRT(&rc, &fcb);
    EXPECT_EQ(rc, bb::kExists);
    EXPECT_EQ(readBytes(made), empty);
    EXPECT_EQ(sqliteSays(made, "PRAGMA integrity_check"), "ok\n");
    Browse browse("NEWDB");
    ASSERT_EQ(browse.rc(), 0) << browse.message();
    EXPECT_TRUE(browse.all(0).empty());
    // No record is current in the empty database; current(0) supplies a string of the segment's
    // length, and both fields are then filled in.
    ASSERT_EQ(browse.include(0, withValues(browse, browse.current(0), {{"CODE", "AB1"}, {"QTY", "5"}})), 0)
        << browse.message();
    EXPECT_EQ(sqliteSays(made, "SELECT \\\"CODE\\\", \\\"QTY\\\" FROM \\\"ITEM\\\""), "AB1|5\n");
}
