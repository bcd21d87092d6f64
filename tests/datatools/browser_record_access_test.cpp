// Tests of the browser's record access object on copies of the sample files, through the engine
// library loaded as the workbench loads it: reads, the filter lines, locate, a saved change and
// the texts of stored values of every type.
#include "datatools/browser/browse_record_access.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zolva::datatools::CBrowseRecordAccess;
using zolva::datatools::FormatFieldText;
using zolva::datatools::ParseFieldText;

namespace {

// Runs the record access object on copies of the sample files and checks what it reads, filters,
// locates and writes. The fixture copies the files into a scratch directory and points ZOLPATH at
// it before a test opens anything, so a test may change its data. Expected results come mostly
// from the raw lines of the data file, worked out apart from the engine. The object keeps a
// current record for a segment, so the order of calls matters: a parent's record has to be read
// before its children are.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Splits at line feeds. A final line feed adds no empty line, and a line shorter than its record
// stays short, so the tests pad or measure it before comparing.
std::vector<std::string> lines(const fs::path& path)
{
    std::vector<std::string> out;
    std::istringstream in(readBytes(path));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Members are built before the constructor's body runs, so scratch_ is ready for the copies, and
// it is still there when the destructor puts ZOLPATH back.
class BrowseRecordAccessTest : public ::testing::Test {
protected:
    BrowseRecordAccessTest()
    {
        // copy_file throws when a sample is missing, so the test fails here and not later with a
        // puzzling engine status.
        for (const char* name : {"SALES.MAS", "SALES.FTM", "EMPLOYEE.MAS", "EMPLOYEE.FTM", "JOBS.MAS", "JOBS.FTM"})
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, scratch_ / name);
        const char* old = std::getenv("ZOLPATH");
        // The text is copied at once, because the pointer from getenv may no longer hold after the
        // setenv below.
        if (old)
            saved_ = old;
        hadPath_ = old != nullptr;
        ::setenv("ZOLPATH", scratch_.str().c_str(), 1);
    }
    ~BrowseRecordAccessTest() override
    {
        // A variable that was set but empty is put back as empty; one that was not set is removed
        // again.
        if (hadPath_)
            ::setenv("ZOLPATH", saved_.c_str(), 1);
        else
            ::unsetenv("ZOLPATH");
    }
    // The check stands here because ASSERT macros return from the function, which a constructor
    // does not allow. A failure here also skips the test's body.
    void SetUp() override
    {
        ASSERT_TRUE(CBrowseRecordAccess::LibraryError().isEmpty()) << CBrowseRecordAccess::LibraryError().toStdString();
    }

    // Every record of the segment under its parent's current record.
    static std::vector<std::string> all(CBrowseRecordAccess& access, int segment)
    {
        std::vector<std::string> out;
        // One buffer serves all the reads of the loop, and push_back copies it before the next
        // read overwrites it.
        std::string record(static_cast<std::size_t>(access.SEGMENTLENGTH(segment)), ' ');
        auto* buffer = reinterpret_cast<std::byte*>(record.data());
        // Status 0 alone does not mean that a record came: the count in the control block must be
        // 1 as well, or the loop would go on after the last record.
        for (int status = access.ReadFirst(segment, buffer);
             status == 0 && zolva::datatools::kUnexplainedStatus != status &&
             browseblock::get<int32_t>(access.Fcb().bytes, BrowseFcb::kCount) == 1;
             status = access.ReadNext(segment, buffer))
            out.push_back(record);
        return out;
    }
    // Reads row n, counted from 0, and gives an empty string when the read fails or brings no
    // record. It also makes that record the current one, which the tests use to choose a parent.
    static std::string nth(CBrowseRecordAccess& access, int segment, int n)
    {
        std::string record(static_cast<std::size_t>(access.SEGMENTLENGTH(segment)), ' ');
        if (access.ReadNth(segment, n, reinterpret_cast<std::byte*>(record.data())) != 0 ||
            browseblock::get<int32_t>(access.Fcb().bytes, BrowseFcb::kCount) != 1)
            return {};
        return record;
    }

    zolva::test::ScratchDir scratch_{"zolva-browse-access"};
    std::string saved_;
    // Tells an unset ZOLPATH from an empty one, which saved_ alone cannot.
    bool hadPath_ = false;
};

TEST_F(BrowseRecordAccessTest, TheControlBlockCarriesTheNameAndCallsWithoutAFileAreRefused)
{
    struct Case {
        const char* name;
        const char* stored;
    };
    // The name fills exactly eight bytes: SALES gets three blanks, and LONGERNAME loses its last
    // two letters.
    for (const Case& c : {Case{"SALES", "SALES   "}, Case{"LONGERNAME", "LONGERNA"}}) {
        CBrowseRecordAccess access;
        // The result is not checked, since the block is to carry the name whether or not the file
        // opens.
        access.Open(QString::fromLatin1(c.name));
        const auto& bytes = access.Fcb().bytes;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 8), c.stored) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 24), 8), c.stored) << c.name;
    }
    CBrowseRecordAccess closed;
    // The buffer is null, so the refusal has to come before anything is stored in it.
    EXPECT_EQ(closed.ReadFirst(0, nullptr), zolva::datatools::kUnexplainedStatus);
    EXPECT_EQ(closed.StatusText(), QStringLiteral("FCB Status Code: 700"));
    CBrowseRecordAccess missing;
    EXPECT_NE(missing.Open(QStringLiteral("NOSUCH")), 0);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_TRUE(missing.EngineMessage().contains(QStringLiteral("NOSUCH")));
}

TEST_F(BrowseRecordAccessTest, FilterLinesOfEveryTypeSelectTheRecordsAndABadLineKeepsTheOldFilter)
{
    const auto file = lines(scratch_ / "SALES.FTM");
    // Counts the raw lines that satisfy a condition, as the answer the engine's filter must match.
    const auto count = [&](auto keep) {
        return static_cast<std::size_t>(std::count_if(file.begin(), file.end(), keep));
    };
    struct Case {
        QStringList filter;
        std::size_t expected;
    };
    // The conditions repeat the filters on raw columns, such as UNITS in the five from 40. Dates
    // are stored as eight digits, year first, so 1995/06/01 compares as the text 19950601. A
    // missing RETURNS is three blanks or a line that ends before column 55. Two filter lines must
    // both hold.
    const std::vector<Case> cases = {
        {{"REGION EQ 'EAST'"}, count([](auto& l) { return l.compare(0, 5, "EAST ") == 0; })},
        {{"UNITS GT 20"}, count([](auto& l) { return std::stoi(l.substr(40, 5)) > 20; })},
        {{"UNIT_PRICE LE 3.10"}, count([](auto& l) { return std::stod(l.substr(45, 7)) <= 3.10; })},
        {{"SALE_DATE GE 1995/06/01"}, count([](auto& l) { return l.substr(32, 8) >= "19950601"; })},
        {{"RETURNS EQ ."}, count([](auto& l) { return l.size() < 55 || l.substr(52, 3) == "   "; })},
        {{"CITY CONTAINS 'BAY'", "REGION NE 'WEST'"}, count([](auto& l) {
             return l.substr(9, 12).find("BAY") != std::string::npos && l.compare(0, 5, "WEST ") != 0;
         })},
    };
    CBrowseRecordAccess access;
    ASSERT_EQ(access.Open(QStringLiteral("SALES")), 0) << access.EngineMessage().toStdString();
    for (const auto& c : cases) {
        QString error;
        // The same object takes one list after another, so a new list has to replace the old one
        // and not add to it.
        ASSERT_TRUE(access.SetFilters(c.filter, &error)) << c.filter.join(" ").toStdString() << error.toStdString();
        EXPECT_EQ(all(access, 0).size(), c.expected) << c.filter.join(" ").toStdString();
    }
    // The last filter stays when a line names no field or holds a value its field cannot.
    const std::size_t kept = cases.back().expected;
    // In the first list the good line comes before the bad one, so no line may take effect until
    // the whole list has been accepted.
    for (const QStringList& bad : {QStringList{"REGION EQ 'EAST'", "REGON EQ 'EAST'"}, QStringList{"UNITS GT many"},
                                   QStringList{"SALE_DATE EQ 1995/13/45"}}) {
        QString error;
        EXPECT_FALSE(access.SetFilters(bad, &error)) << bad.join(" ").toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("line"))) << error.toStdString();
        EXPECT_EQ(all(access, 0).size(), kept) << bad.join(" ").toStdString();
    }
    // An alphanumeric value without apostrophes is empty: no region is blank.
    ASSERT_TRUE(access.SetFilters({QStringLiteral("REGION EQ EAST")}));
    EXPECT_TRUE(all(access, 0).empty());
    // An operator that is not known has the code 0.
    EXPECT_EQ(zolva::datatools::CBrowseFilterTests::OperatorCode(QStringLiteral("LIKE")), 0);
    // An empty list takes the filter away, and the whole file is read again.
    ASSERT_TRUE(access.SetFilters({}));
    EXPECT_EQ(all(access, 0).size(), file.size());
}

TEST_F(BrowseRecordAccessTest, LocateFindsARecordsRowUnderTheFilterAndUnderItsParent)
{
    const auto file = lines(scratch_ / "SALES.FTM");
    std::vector<std::string> east;
    for (const auto& line : file)
        if (line.compare(0, 5, "EAST ") == 0)
            east.push_back(line);
    ASSERT_GT(east.size(), 5u);
    CBrowseRecordAccess access;
    ASSERT_EQ(access.Open(QStringLiteral("SALES")), 0);
    ASSERT_TRUE(access.SetFilters({QStringLiteral("REGION EQ 'EAST'")}));
    std::string wanted = east[5];
    // Locate is given a whole record of 55 bytes, so the blanks a short line lacks are added.
    wanted.resize(55, ' ');
    // Starts at -2 because -1 is an answer of its own: found, but without a row.
    std::int32_t row = -2;
    EXPECT_EQ(access.Locate(0, reinterpret_cast<const std::byte*>(wanted.data()), &row), 0);
    // Rows count from 0 among the records the filter lets through, so the sixth EAST record is row
    // 5 wherever it stands in the file.
    EXPECT_EQ(row, 5);
    // The reads go on behind it, under the filter.
    std::string next(55, ' ');
    ASSERT_EQ(access.ReadNext(0, reinterpret_cast<std::byte*>(next.data())), 0);
    // Compared over the line's own length, since the record read is filled up to 55 bytes.
    EXPECT_EQ(next.substr(0, east[6].size()), east[6]);
    // A record the filter passes over has no row; one that is not there is not found.
    std::string west;
    for (const auto& line : file)
        if (line.compare(0, 5, "WEST ") == 0 && west.empty())
            west = line;
    west.resize(55, ' ');
    EXPECT_EQ(access.Locate(0, reinterpret_cast<const std::byte*>(west.data()), &row), 0);
    EXPECT_EQ(row, -1);
    std::string none(55, 'Z');
    EXPECT_EQ(access.Locate(0, reinterpret_cast<const std::byte*>(none.data()), &row), 0);
    // A record that is not there also returns status 0; the count of 0 is what tells it apart.
    EXPECT_EQ(browseblock::get<int32_t>(access.Fcb().bytes, BrowseFcb::kCount), 0);

    // An employee of the second department.
    CBrowseRecordAccess employees;
    ASSERT_EQ(employees.Open(QStringLiteral("EMPLOYEE")), 0);
    // Reading the second department makes it the parent for the employee reads and the Locate
    // below.
    ASSERT_FALSE(nth(employees, 0, 1).empty());
    const std::string third = nth(employees, 1, 2);
    ASSERT_FALSE(third.empty());
    // Moves back to the first employee, so that Locate has to find the third and cannot just
    // report where it stands. The row it gives is counted within the department.
    ASSERT_FALSE(nth(employees, 1, 0).empty());
    EXPECT_EQ(employees.Locate(1, reinterpret_cast<const std::byte*>(third.data()), &row), 0);
    EXPECT_EQ(row, 2);
}

TEST_F(BrowseRecordAccessTest, AChangedFieldIsSavedAndAValueThatDoesNotFitIsRefused)
{
    const auto before = lines(scratch_ / "SALES.FTM");
    CBrowseRecordAccess access;
    ASSERT_EQ(access.Open(QStringLiteral("SALES")), 0);
    std::string record = nth(access, 0, 2);
    ASSERT_FALSE(record.empty());
    const int units = access.FindField(QStringLiteral("UNITS"));
    const BrowseFieldLayout field = access.Field(units);
    auto* value = reinterpret_cast<std::byte*>(record.data() + field.offset);
    // Six digits do not fit the five columns of UNITS.
    EXPECT_FALSE(ParseFieldText(field, value, QStringLiteral("123456")));
    ASSERT_TRUE(ParseFieldText(field, value, QStringLiteral("64")));
    access.ClearChanged(0);
    // Field numbers run through the whole file, while MarkChanged counts from the segment's first
    // field, hence the subtraction. ClearChanged comes first so that UNITS is the one field
    // marked.
    access.MarkChanged(0, units - access.Segment(0).firstField);
    ASSERT_EQ(access.Update(0, reinterpret_cast<const std::byte*>(record.data())), 0)
        << access.EngineMessage().toStdString();
    const auto after = lines(scratch_ / "SALES.FTM");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i != 2) {
            EXPECT_EQ(after[i], before[i]) << "line " << i;
        }
    // The number is stored right-aligned in columns 40 to 44, so 64 becomes three blanks and two
    // digits, and the bytes on both sides stay.
    EXPECT_EQ(after[2], before[2].substr(0, 40) + "   64" + before[2].substr(45));
}

TEST_F(BrowseRecordAccessTest, StoredValuesOfEveryTypeShowAsTheirUsage)
{
    CBrowseRecordAccess access;
    ASSERT_EQ(access.Open(QStringLiteral("EMPLOYEE")), 0);
    const std::string department = nth(access, 0, 0);
    const std::string employee = nth(access, 1, 0);
    ASSERT_FALSE(employee.empty());
    struct Case {
        const char* field;
        // A reference, so the records must outlive the table; both are locals declared before it.
        const std::string& record;
        const char* shown;
    };
    // A field's offset counts from the start of its own segment's record, so a name must be paired
    // with the record of its segment.
    const auto text = [&](const char* name, const std::string& record) {
        const BrowseFieldLayout f = access.Field(access.FindField(QString::fromLatin1(name)));
        return FormatFieldText(f, reinterpret_cast<const std::byte*>(record.data() + f.offset)).toStdString();
    };
    const std::vector<Case> cases = {
        {"DEPT_NAME", department, "Accounts"},
        {"BUDGET", department, "293,000"},
        {"HIRE_DATE", employee, "1977/06/22"},
        {"SALARY", employee, "56,200.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.field, c.record), c.shown) << c.field;
    EXPECT_FALSE(access.IsEncrypted());
}

TEST_F(BrowseRecordAccessTest, AnEncryptedSegmentIsNotRead)
{
    std::ofstream(scratch_ / "SECRET.MAS") << "FILENAME=SECRET, SUFFIX=FIX, $\n"
                                              "SEGNAME=SECRET, SEGTYPE=S0, ENCRYPT=ON, $\n"
                                              "FIELDNAME=CODE, ALIAS=C, USAGE=A3, ACTUAL=A3, $\n";
    std::ofstream(scratch_ / "SECRET.FTM") << "ABC\n";
    CBrowseRecordAccess access;
    // Opening an encrypted file succeeds. The refusal comes at the read, with a status of its own
    // and before the null buffer is used.
    ASSERT_EQ(access.Open(QStringLiteral("SECRET")), 0) << access.EngineMessage().toStdString();
    EXPECT_TRUE(access.IsEncrypted());
    EXPECT_EQ(access.ReadFirst(0, nullptr), browseblock::kEncrypted);
}

}  // namespace
