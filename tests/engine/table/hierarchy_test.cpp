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
#include "sorted_rows.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine::table {
namespace {

using testing::expectRows;
using testing::RequestFixture;
using testing::Row;
using testing::sortedRows;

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
            departments.back().staff.back().pays.push_back(
                {std::stod(line.substr(9, 9)), std::stod(line.substr(18, 9))});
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
        {"the master's DEFINE in the pay segment", {}, {"SUM NET_PAY BY DEPT_CODE"}, always([](auto&, const Pay& p) {
             return p.gross - p.deductions;
         })},
        // MONTH_SALARY is evaluated with each employee, EXTRA_PAY with each of the employee's pay
        // records, after it and from its value.
        {"a DEFINE FILE field over two segments",
         {"DEFINE FILE EMPLOYEE", "MONTH_SALARY/D10.2C = SALARY / 12;", "EXTRA_PAY/D9.2C = GROSS - MONTH_SALARY;",
          "END"},
         {"SUM EXTRA_PAY BY DEPT_CODE"},
         always([](const Employee& e, const Pay& p) { return p.gross - e.salary / 12; })},
        {"a screening test on a DEFINE of the pay segment",
         {},
         {"SUM GROSS BY DEPT_CODE", "WHERE NET_PAY GT 2500;"},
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
    ASSERT_TRUE(
        runDefineFile(std::vector<std::string>{"DEFINE FILE EMPLOYEE", "ONE/I5 = 1;", "TWO/I5 = ONE + 1;", "END"}));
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
         [&] { return byDepartment([](const Department& d) {
                   return Row{{d.code}, {1}, {1}};
               }); }},
        {"employees, one of them without pay records", "SUM CNT.EMP_ID BY DEPT_CODE",
         [&] {
             return byDepartment([](const Department& d) {
                 const auto n = static_cast<int32_t>(d.staff.size());
                 return Row{{d.code}, {double(n)}, {n}};
             });
         }},
        {"the pay segment only", "SUM CNT.GROSS BY DEPT_CODE",
         [&] {
             return byDepartment([&](const Department& d) { return Row{{d.code}, {double(pays(d))}, {pays(d)}}; });
         }},
        {"the cross-referenced segment only", "SUM CNT.JOB_DESC MIN_SALARY BY DEPT_CODE",
         [&] {
             return byDepartment([&](const Department& d) {
                 double lowest = 0;
                 for (const auto& e : d.staff)
                     if (const Job* job = jobOf(e))
                         lowest += job->lowestSalary;
                 return Row{{d.code}, {double(withJob(d)), lowest}, {withJob(d), withJob(d)}};
             });
         }},
        // The two children of an employee lie on parallel paths: each is counted on its own.
        {"pay and job", "SUM CNT.JOB_DESC CNT.GROSS BY DEPT_CODE",
         [&] {
             return byDepartment([&](const Department& d) {
                 return Row{{d.code}, {double(withJob(d)), double(pays(d))}, {withJob(d), pays(d)}};
             });
         }},
        {"jobs without their department", "SUM CNT.JOB_DESC BY JOB_DESC",
         [&] {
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
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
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
