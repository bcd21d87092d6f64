// The parameters of EX and the replacement of &-variables in a procedure line.
#include "platform/engine/procedure_variables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// Names come back in upper case, values as typed, in the order written: region=EAST gives REGION
// and EAST. Blanks or commas part the entries, a doubled quote inside quotes stands for one, and a
// repeated name keeps one entry with the last value. A refusal reports the text from the failing
// entry on, so A=1 B names B.
TEST(ProcedureParameters, ReadsTheFormsThatRunDialogsAndDrillDownsWrite)
{
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> parameters;  // empty with problem: refused
        const char* problem;                                          // null: understood
    };
    const std::vector<Case> cases = {
        {"", {}, nullptr},
        {"A=1", {{"A", "1"}}, nullptr},
        {"region=EAST, b='text with blanks'", {{"REGION", "EAST"}, {"B", "text with blanks"}}, nullptr},
        {"  A = 1   B=-2.5,C=x", {{"A", "1"}, {"B", "-2.5"}, {"C", "x"}}, nullptr},
        {"NAME='O''Brien',N=''", {{"NAME", "O'Brien"}, {"N", ""}}, nullptr},
        {"CITY='A ''B'', C=D'", {{"CITY", "A 'B', C=D"}}, nullptr},
        {"A=1 A=2", {{"A", "2"}}, nullptr},
        {"A_1=&B", {{"A_1", "&B"}}, nullptr},
        {"=1", {}, "=1"},
        {"A", {}, "A"},
        {"A=1 B", {}, "B"},
        {"1A=2", {}, "1A=2"},
        {"A='open", {}, "A='open"},
        {"A='x'y", {}, "A='x'y"},
        {"A=O'Brien", {}, "A=O'Brien"},
        {"A;B=1", {}, "A;B=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        const auto parameters = parseParameters(c.text, problem);
        if (c.problem != nullptr) {
            // A refusal is an empty result with the problem filled in; an empty text is no
            // refusal, it gives a list of size 0.
            EXPECT_FALSE(parameters);
            EXPECT_EQ(problem, c.problem);
            continue;
        }
        ASSERT_TRUE(parameters) << problem;
        ASSERT_EQ(parameters->size(), c.parameters.size());
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            EXPECT_EQ((*parameters)[i].name, c.parameters[i].first);
            EXPECT_EQ((*parameters)[i].value, c.parameters[i].second);
        }
    }
}

// The answer is the index of the blank before the first parameter: /tmp/zolshell.zex is 17
// characters, so the blank before A=1 is at 17. Blanks inside the path do not end it, and an =
// inside a file name counts as path when the whole text names a procedure.
TEST(ProcedureParameters, ASessionsPathEndsWhereItsParametersBegin)
{
    struct Case {
        const char* text;
        bool isProcedure;   // the whole text names a procedure file
        std::size_t start;  // npos: no parameters
    };
    const std::vector<Case> cases = {
        {"/tmp/zolshell.zex", false, std::string_view::npos},    {"/tmp/zolshell.zex A=1", false, 17},
        {"/home/a b/My Proc.zex REGION='EAST', B=2", false, 21}, {"/home/a b/x=1.zex", true, std::string_view::npos},
        {"/home/a b/x =1.zex", false, std::string_view::npos},   {"/home/a b/p.zex x =1", false, 15},
        {"/tmp/p.zex =1", false, std::string_view::npos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The lambda gives the case's one answer whatever text it is asked about, so no file need
        // exist.
        EXPECT_EQ(parameterStart(c.text, [&](std::string_view) { return c.isProcedure; }), c.start);
    }
}

TEST(ProcedureVariables, ReplacesEveryNameUpToTheFirstCharacterThatCannotBeInOne)
{
    // B holds &A to show that a replaced value is not scanned again, and A_B is absent while A_B1
    // is there, to show that the longest possible name is looked up.
    const std::map<std::string, std::string> values = {
        {"A", "1"}, {"REGION", "EAST"}, {"A_B1", "ab"}, {"B", "&A"}, {"EMPTY", ""}};
    // valueOf writes down the names it is asked for, so a case can check order, upper case and
    // repeats: &a.&A asks for A twice. After an unknown name nothing more is asked.
    std::vector<std::string> asked;
    const VariableValue valueOf = [&](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        const auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
    struct Case {
        const char* line;
        const char* read;  // null: the substitution stops
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"WHERE REGION EQ '&REGION'", "WHERE REGION EQ 'EAST'", {"REGION"}},
        {"&a.&A,&region;", "1.1,EAST;", {"A", "A", "REGION"}},
        {"&A_B1-&A_B", nullptr, {"A_B1", "A_B"}},
        {"\"R&&D for &REGION\"", "\"R&D for EAST\"", {"REGION"}},
        {"AT & T &1 &", "AT & T &1 &", {}},
        {"&B is not read again", "&A is not read again", {"B"}},
        {"[&EMPTY]", "[]", {"EMPTY"}},
        {"no variables", "no variables", {}},
        {"&NOSUCH then &A", nullptr, {"NOSUCH"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        asked.clear();
        const auto read = substituteVariables(c.line, valueOf);
        if (c.read == nullptr)
            EXPECT_FALSE(read);
        else
            EXPECT_EQ(read.value_or("<stopped>"), c.read);
        EXPECT_EQ(asked, c.asked);
    }
}

// One CR or LF anywhere in the value is enough, at its end too; a tab or a blank is not a line
// end.
TEST(ProcedureVariables, AValueHoldingALineEndIsKnown)
{
    for (const char* value : {"a\nb", "a\rb", "\n", "end\r"})
        EXPECT_TRUE(holdsLineEnd(value)) << value;
    for (const char* value : {"", "a b", "a\tb", "'x'"})
        EXPECT_FALSE(holdsLineEnd(value)) << value;
}

}  // namespace
