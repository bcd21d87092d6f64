// Whole requests over the hierarchical EMPLOYEE file (departments, their employees, each
// employee's pay records, and the job of each employee looked up in JOBS) run through REQCTL,
// SETSRT and GOSORT; the sorted rows are checked against the test's own reading of the files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/wrkare.h"
#include "platform/engine/define_files.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/work_file.h"
#include "request_fixture.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

struct Pay {
    double gross = 0, deductions = 0;
};

struct Employee {
    std::string id, lastName, jobCode;
    double salary = 0;
    std::vector<Pay> pays;
};

struct Department {
    std::string code;
    std::vector<Employee> staff;
};

std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// EMPLOYEE.FTM: the first character tells a department (D), an employee (E) of the department
// before it, or a pay record (P) of the employee before it.
std::vector<Department> readEmployees()
{
    std::vector<Department> departments;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/EMPLOYEE.FTM");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("D")) {
            departments.push_back({line.substr(1, 4), {}});
        } else if (line.starts_with("E")) {
            line.resize(51, ' ');
            departments.back().staff.push_back(
                {line.substr(1, 5), line.substr(6, 15), line.substr(39, 3), std::stod(line.substr(42, 9)), {}});
        } else if (line.starts_with("P")) {
            line.resize(27, ' ');
            departments.back().staff.back().pays.push_back({std::stod(line.substr(9, 9)), std::stod(line.substr(18, 9))});
        }
    }
    return departments;
}

struct Job {
    std::string description;
    double lowestSalary = 0;
};

// JOBS.FTM: job code to job description and lowest salary.
std::map<std::string, Job> readJobs()
{
    std::map<std::string, Job> jobs;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/JOBS.FTM");
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= 34)
            jobs[line.substr(0, 3)] = {line.substr(3, 20), std::stod(line.substr(25, 9))};
    return jobs;
}

// One row of the sorted output: its key values as text (the sequence level left out) and, per
// display descriptor, its value and its count word.
struct Row {
    std::vector<std::string> keys;
    std::vector<double> values;
    std::vector<int32_t> counts;
};

bool operator==(const Row& a, const Row& b)
{
    if (a.keys != b.keys || a.counts != b.counts || a.values.size() != b.values.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (std::fabs(a.values[i] - b.values[i]) > 0.005)
            return false;
    return true;
}

void PrintTo(const Row& r, std::ostream* os)
{
    for (const auto& k : r.keys)
        *os << '[' << k << ']';
    for (size_t i = 0; i < r.values.size(); ++i)
        *os << ' ' << r.values[i] << '/' << r.counts[i];
}

// The row of a full sort-record image.
Row rowOf(const std::vector<std::byte>& image)
{
    const auto srt = engineBlock<SRTBLK>();
    Row row;
    for (int32_t lv = 1; lv <= srt.sortLevels(); ++lv) {
        if (lv == srt.sequenceLevel())
            continue;
        const SRTKEY k = srt.key(lv);
        const std::byte* key = image.data() + 4 * (k.recordPosition() - 1);
        if (k.dataType() == 1) {
            int32_t x;
            std::memcpy(&x, key, 4);
            row.keys.push_back(std::to_string(x));
        } else {
            row.keys.emplace_back(reinterpret_cast<const char*>(key), static_cast<size_t>(k.internalLength()));
        }
    }
    for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
        const SRTKEY d = srt.descriptor(i);
        const std::byte* value = image.data() + 4 * (d.recordPosition() - 1);
        double v = 0;
        if (d.dataType() == 1) {
            int32_t x;
            std::memcpy(&x, value, 4);
            v = x;
        } else if (d.dataType() == 3) {
            std::memcpy(&v, value, 8);
        }
        int32_t count;
        std::memcpy(&count, image.data() + 4 * (d.lastVerbOrCount() - 1), 4);
        row.values.push_back(v);
        row.counts.push_back(count);
    }
    return row;
}

// The rows as the output pass reads them: the final string when GOSORT left one, else the
// entries of the in-memory matrix.
std::vector<Row> sortedRows()
{
    const auto srt = engineBlock<SRTBLK>();
    const int32_t n = srt.sortLevels();
    const int32_t recordBytes = 4 * srt.recordLength();
    std::vector<int32_t> offset(static_cast<size_t>(n) + 2);
    for (int32_t lv = 1; lv <= n; ++lv)
        offset[static_cast<size_t>(lv)] = 4 * (srt.key(lv).recordPosition() - 1);
    offset[static_cast<size_t>(n) + 1] = recordBytes;
    std::vector<std::byte> image(static_cast<size_t>(recordBytes));
    std::vector<Row> rows;
    std::byte* wrk = engineBlock<WRKARE>().origin();
    if (srt.finalStringBlock() != 0) {
        std::vector<std::byte> block(static_cast<size_t>(engineBlock<LVLBLK>().blockSize()));
        for (int32_t b = srt.finalStringBlock(); b != 0;) {
            EXPECT_EQ(rtBlockRead(1, b, block), kWorkFileOk);
            int16_t header[3];
            std::memcpy(header, block.data(), sizeof header);
            for (int32_t at = header[1]; at < header[2];) {
                int16_t f;
                std::memcpy(&f, block.data() + at, 2);
                const int32_t from = offset[static_cast<size_t>(f)];
                std::memcpy(image.data() + from, block.data() + at + 4, static_cast<size_t>(recordBytes - from));
                rows.push_back(rowOf(image));
                at += 4 + recordBytes - from;
            }
            b = header[0];
        }
        return rows;
    }
    std::byte* arena = engineArena().base();
    const int32_t entries = n < 1 ? 0 : (srt.levelTableStart() - srt.matrixEnd()) / n + 1;
    for (int32_t j = 0; j < entries; ++j) {
        const std::byte* entry = wrk + 4 * (int64_t{srt.levelTableStart()} - 1) - 4 * int64_t{n} * j;
        for (int32_t lv = 1; lv <= n; ++lv) {
            ArenaOffset a;
            std::memcpy(&a, entry + 4 * (lv - 1), 4);
            if (a == 0)
                break;
            ArenaOffset next = 0;
            if (lv < n)
                std::memcpy(&next, entry + 4 * lv, 4);
            const int32_t to = next == 0 ? recordBytes : offset[static_cast<size_t>(lv) + 1];
            const int32_t from = offset[static_cast<size_t>(lv)];
            std::memcpy(image.data() + from, arena + a, static_cast<size_t>(to - from));
        }
        rows.push_back(rowOf(image));
    }
    return rows;
}

void expectRows(const std::vector<Row>& got, const std::vector<Row>& want)
{
    EXPECT_EQ(got.size(), want.size());
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (!(got[i] == want[i])) {
            ADD_FAILURE() << "row " << i << " is " << ::testing::PrintToString(got[i]) << ", expected "
                          << ::testing::PrintToString(want[i]);
            return;
        }
}

// A request and the rows it must give, in key order.
struct RowsCase {
    std::string name;
    std::string request;
    std::function<std::vector<Row>()> rows;
};

class HierarchyTest : public RequestFixture {
protected:
    HierarchyTest() { clearDefineFileFields("EMPLOYEE"); }
    ~HierarchyTest() override { clearDefineFileFields("EMPLOYEE"); }

    void run(std::vector<std::string> lines)
    {
        again();
        endRequestWorkFile();
        lines.insert(lines.begin(), "TABLE FILE EMPLOYEE");
        lines.emplace_back("END");
        prepare(std::move(lines));
        REQCTL();
        if (error() == 0)
            SETSRT();
        if (error() == 0)
            GOSORT();
    }

    // One row per department in code order: a value summed over its pay records (with
    // the employee each belongs to) and the count of the pay records that gave one.
    std::vector<Row> perDepartment(const std::function<std::optional<double>(const Employee&, const Pay&)>& value)
    {
        std::map<std::string, std::pair<double, int32_t>> sums;
        for (const auto& d : departments_)
            for (const auto& e : d.staff)
                for (const auto& p : e.pays)
                    if (const auto v = value(e, p)) {
                        sums[d.code].first += *v;
                        ++sums[d.code].second;
                    }
        std::vector<Row> rows;
        for (const auto& [code, sum] : sums)
            rows.push_back({{code}, {sum.first}, {sum.second}});
        return rows;
    }

    // One row per department in code order, each with the values and counts the department gives.
    std::vector<Row> byDepartment(const std::function<Row(const Department&)>& row) const
    {
        std::map<std::string, Row> byCode;
        for (const auto& d : departments_)
            byCode[d.code] = row(d);
        std::vector<Row> rows;
        for (const auto& [code, r] : byCode)
            rows.push_back(r);
        return rows;
    }

    const Job* jobOf(const Employee& e) const
    {
        const auto job = jobs_.find(e.jobCode);
        return job == jobs_.end() ? nullptr : &job->second;
    }

    const std::vector<Department> departments_ = readEmployees();
    const std::map<std::string, Job> jobs_ = readJobs();
};

TEST_F(HierarchyTest, PayRecordsAndTheirDefinesSumUnderTheirDepartment)
{
    ASSERT_EQ(departments_.size(), 6u);
    auto always = [](auto value) {
        return [value](const Employee& e, const Pay& p) -> std::optional<double> { return value(e, p); };
    };
    struct Case {
        std::string name;
        std::vector<std::string> defines;  // a DEFINE FILE block, or none
        std::vector<std::string> request;
        std::function<std::optional<double>(const Employee&, const Pay&)> value;
    };
    const std::vector<Case> cases = {
        {"a pay field", {}, {"SUM GROSS BY DEPT_CODE"}, always([](auto&, const Pay& p) { return p.gross; })},
        {"the master's DEFINE in the pay segment", {}, {"SUM NET_PAY BY DEPT_CODE"},
         always([](auto&, const Pay& p) { return p.gross - p.deductions; })},
        // MONTH_SALARY is evaluated with each employee, EXTRA_PAY with each of the employee's pay
        // records, after it and from its value.
        {"a DEFINE FILE field over two segments",
         {"DEFINE FILE EMPLOYEE", "MONTH_SALARY/D10.2C = SALARY / 12;", "EXTRA_PAY/D9.2C = GROSS - MONTH_SALARY;",
          "END"},
         {"SUM EXTRA_PAY BY DEPT_CODE"},
         always([](const Employee& e, const Pay& p) { return p.gross - e.salary / 12; })},
        {"a screening test on a DEFINE of the pay segment", {}, {"SUM GROSS BY DEPT_CODE", "WHERE NET_PAY GT 2500;"},
         [](const Employee&, const Pay& p) -> std::optional<double> {
             if (p.gross - p.deductions > 2500)
                 return p.gross;
             return std::nullopt;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearDefineFileFields("EMPLOYEE");
        if (!c.defines.empty()) {
            ASSERT_TRUE(runDefineFile(c.defines));
        }
        run(c.request);
        ASSERT_EQ(error(), 0) << terminalText();
        expectRows(sortedRows(), perDepartment(c.value));
    }
}

TEST_F(HierarchyTest, AValueThatReadsNoRecordIsEvaluatedOncePerRequest)
{
    ASSERT_TRUE(runDefineFile(std::vector<std::string>{"DEFINE FILE EMPLOYEE", "ONE/I5 = 1;", "TWO/I5 = ONE + 1;",
                                                       "END"}));
    again();
    prepare({"TABLE FILE EMPLOYEE", "SUM TWO BY DEPT_CODE", "END"});
    REQCTL();
    ASSERT_EQ(error(), 0) << terminalText();
    SETSRT();
    ASSERT_EQ(error(), 0) << terminalText();
    // Both are in the request's chain, in their order, and have their values before any record.
    const auto fldtab = engineBlock<FLDTAB>();
    const int32_t one = rtFieldLookup("ONE", 1, 3);
    const int32_t two = rtFieldLookup("TWO", 1, 3);
    ASSERT_GT(one, 0);
    ASSERT_GT(two, one);
    EXPECT_EQ(engineBlock<LVLBLK>().oncePerRequestChain(), fldtab.field(one).codeLink());
    for (int32_t s = 1; s <= engineBlock<SEGTAB>().segmentCount(); ++s)
        EXPECT_EQ(engineBlock<SEGTAB>().segment(s).computedChain(), 0) << s;
    for (const auto& [field, value] : {std::pair{one, 1}, std::pair{two, 2}}) {
        int32_t held = 0;
        std::memcpy(&held, engineBlock<FORVAL>().valueAt(fldtab.field(field).valueOffset(), 4).data(), 4);
        EXPECT_EQ(held, value) << field;
    }
}

// The records a request counts are those of the lowest segments its own fields need: a parent
// counts once whether it has children or not, and the segments off the request's path (an
// employee's pay records, or its job) add nothing, though their records are read.
TEST_F(HierarchyTest, EachSegmentCountsItsOwnRecords)
{
    bool employeeWithoutPay = false;
    for (const auto& d : departments_)
        for (const auto& e : d.staff)
            employeeWithoutPay = employeeWithoutPay || e.pays.empty();
    ASSERT_TRUE(employeeWithoutPay);

    auto pays = [](const Department& d) {
        int32_t n = 0;
        for (const auto& e : d.staff)
            n += static_cast<int32_t>(e.pays.size());
        return n;
    };
    auto withJob = [this](const Department& d) {
        int32_t n = 0;
        for (const auto& e : d.staff)
            n += jobOf(e) != nullptr ? 1 : 0;
        return n;
    };
    const std::vector<RowsCase> cases = {
        {"departments", "SUM CNT.DEPT_CODE BY DEPT_CODE",
         [&] { return byDepartment([](const Department& d) { return Row{{d.code}, {1}, {1}}; }); }},
        {"employees, one of them without pay records", "SUM CNT.EMP_ID BY DEPT_CODE", [&] {
             return byDepartment([](const Department& d) {
                 const auto n = static_cast<int32_t>(d.staff.size());
                 return Row{{d.code}, {double(n)}, {n}};
             });
         }},
        {"the pay segment only", "SUM CNT.GROSS BY DEPT_CODE", [&] {
             return byDepartment([&](const Department& d) { return Row{{d.code}, {double(pays(d))}, {pays(d)}}; });
         }},
        {"the cross-referenced segment only", "SUM CNT.JOB_DESC MIN_SALARY BY DEPT_CODE", [&] {
             return byDepartment([&](const Department& d) {
                 double lowest = 0;
                 for (const auto& e : d.staff)
                     if (const Job* job = jobOf(e))
                         lowest += job->lowestSalary;
                 return Row{{d.code}, {double(withJob(d)), lowest}, {withJob(d), withJob(d)}};
             });
         }},
        // The two children of an employee lie on parallel paths: each is counted on its own.
        {"pay and job", "SUM CNT.JOB_DESC CNT.GROSS BY DEPT_CODE", [&] {
             return byDepartment([&](const Department& d) {
                 return Row{{d.code}, {double(withJob(d)), double(pays(d))}, {withJob(d), pays(d)}};
             });
         }},
        {"jobs without their department", "SUM CNT.JOB_DESC BY JOB_DESC", [&] {
             std::map<std::string, int32_t> count;
             for (const auto& d : departments_)
                 for (const auto& e : d.staff)
                     if (const Job* job = jobOf(e))
                         ++count[job->description];
             std::vector<Row> rows;
             for (const auto& [description, n] : count)
                 rows.push_back({{description}, {double(n)}, {n}});
             return rows;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run({c.request});
        ASSERT_EQ(error(), 0) << terminalText();
        expectRows(sortedRows(), c.rows());
    }
}

TEST_F(HierarchyTest, EmployeesPrintByDepartmentAndTheirCrossReferencedJob)
{
    run({"PRINT EMP_ID BY DEPT_CODE BY JOB_DESC"});
    ASSERT_EQ(error(), 0) << terminalText();
    // Within equal keys the employees keep their order in the file.
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> expected;
    for (const auto& d : departments_)
        for (const auto& e : d.staff) {
            const Job* job = jobOf(e);
            expected.push_back({{d.code, job == nullptr ? std::string(20, ' ') : job->description}, e.id});
        }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto rows = sortedRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].keys.size(), 2u);
        EXPECT_EQ(rows[i].keys[0], expected[i].first.first);
        EXPECT_EQ(trimmed(rows[i].keys[1]), trimmed(expected[i].first.second));
    }
}

}  // namespace
}  // namespace zolva::engine::table
