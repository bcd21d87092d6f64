// A list of values in a WHERE test, as the record-selection dialogs write it: F EQ 'A' OR 'B'
// selects what the comparisons written out select, for every kind of field.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

// Each case runs two requests that differ only in their WHERE line, the list form and the
// written-out form, and expects the same output from both.
TEST(WhereListsTest, AListOfValuesSelectsAsTheComparisonsWrittenOut)
{
    struct Case {
        const char* name;
        const char* file;
        const char* by;
        const char* list;
        const char* written;  // the same test with each comparison written out
    };
    // How a list expands depends on the relation. EQ and CONTAINS join their values with OR, NE
    // and OMITS with AND: REGION NE 'EAST' OR REGION NE 'WEST' would let every region through,
    // since EAST differs from WEST. In the last case 12 is the left side of its own comparison,
    // not a second list value, so 12 GT UNITS is written out as UNITS LT 12.
    const std::vector<Case> cases = {
        {"alpha EQ", "SALES", "CATEGORY", "CATEGORY EQ 'PAPER' OR 'FILING'",
         "CATEGORY EQ 'PAPER' OR CATEGORY EQ 'FILING'"},
        {"alpha NE: neither", "SALES", "REGION", "REGION NE 'EAST' OR 'WEST'",
         "REGION NE 'EAST' AND REGION NE 'WEST'"},
        {"three values", "SALES", "REGION", "REGION EQ 'EAST' OR 'WEST' OR 'SOUTH'",
         "REGION EQ 'EAST' OR REGION EQ 'WEST' OR REGION EQ 'SOUTH'"},
        {"integer", "SALES", "REGION", "UNITS EQ 10 OR 12", "UNITS EQ 10 OR UNITS EQ 12"},
        {"date", "SALES", "REGION", "SALE_DATE EQ 19950101 OR 19950104",
         "SALE_DATE EQ 19950101 OR SALE_DATE EQ 19950104"},
        {"missing values pass no test", "SALES", "REGION", "RETURNS EQ 1 OR 2", "RETURNS EQ 1 OR RETURNS EQ 2"},
        {"packed", "LEDGER", "BRANCH", "AMOUNT EQ 3000 OR 6000", "AMOUNT EQ 3000 OR AMOUNT EQ 6000"},
        {"CONTAINS: any", "SALES", "CITY", "CITY CONTAINS 'PORT' OR 'BAY'",
         "CITY CONTAINS 'PORT' OR CITY CONTAINS 'BAY'"},
        {"OMITS: all", "SALES", "CITY", "CITY OMITS 'PORT' OR 'BAY'", "CITY OMITS 'PORT' AND CITY OMITS 'BAY'"},
        {"in parentheses with AND", "SALES", "CATEGORY", "(CATEGORY EQ 'PAPER' OR 'FILING') AND UNITS GT 10",
         "(CATEGORY EQ 'PAPER' OR CATEGORY EQ 'FILING') AND UNITS GT 10"},
        {"a value before a relation is a comparison", "SALES", "REGION", "UNITS EQ 10 OR 12 GT UNITS",
         "UNITS EQ 10 OR UNITS LT 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = [&](const char* where) {
            // The summed fields depend on the file; the std::string makes this a comparison of
            // text, not of pointers.
            const std::string sum = std::string(c.file) == "LEDGER" ? "SUM AMOUNT QUANTITY" : "SUM UNITS";
            return std::vector<std::string>{std::string("TABLE FILE ") + c.file, sum, std::string("BY ") + c.by,
                                            std::string("WHERE ") + where, "END"};
        };
        EngineRun listed;
        if (!listed.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        // A second engine run keeps the two requests apart, so neither report can rest on what the
        // other left behind.
        EngineRun written;
        const Outcome a = listed.run(request(c.list));
        const Outcome b = written.run(request(c.written));
        EXPECT_EQ(a.status, 0) << a.output;
        EXPECT_TRUE(a.messages.empty()) << a.output;
        EXPECT_NE(a.output.find("RECORDS="), std::string::npos) << a.output;
        // Two empty reports would also be equal, so a case must select at least one record to
        // prove anything. The spaces are part of the searched text and have to match the printed
        // padding.
        EXPECT_EQ(a.output.find("RECORDS=         0"), std::string::npos) << a.output;
        EXPECT_EQ(a.output, b.output);
    }
}

// A list value of the other kind is refused as any comparison of two kinds is.
TEST(WhereListsTest, AValueOfTheOtherKindIsRefused)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    // The 10 fits UNITS, so only the second value, the quoted 'TEN', can cause the refusal.
    const Outcome o = run.run({"TABLE FILE SALES", "SUM UNITS BY REGION", "WHERE UNITS EQ 10 OR 'TEN'", "END"});
    EXPECT_NE(o.status, 0) << o.output;
    // A failing status alone could have another cause; the message number ties it to this one.
    EXPECT_NE(o.output.find("(ZOL006)"), std::string::npos) << o.output;
}

}  // namespace
