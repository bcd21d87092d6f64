// The stored form of position and skip marks and of sub-total references in heading texts:
// whole requests run through the library's REQCTL, the stored lines read back from HDTEXT.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/blocks/hdtext.h"
#include "platform/engine/common_subtp1.h"
#include "request_fixture.h"

// Requests are parsed one by one and the text record at position 1 is compared with a string built
// from the token constants of the engine headers. Field tokens can be built only once a parse has
// found the fields, so parsing comes before the expected text. One table covers marks in a page
// heading, the other the phrases that take ST. references.
extern "C" void REQCTL();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;
using testing::storedFieldToken;
using testing::textRecordAt;

class HeadingMarksTest : public RequestFixture {
protected:
    void parse(std::vector<std::string> lines)
    {
        prepare(std::move(lines));
        REQCTL();
    }
};

// The digits must come already padded to three places and capped, as nothing is converted here:
// <-3 is expected as '-' with "003".
std::string mark(char kind, const char* digits)
{
    return std::string(1, kMarkTokenMark) + kind + digits;
}

std::string subtotal(const char* name)
{
    std::string token = storedFieldToken(name);
    // A sub-total token differs from the plain field token in its first byte alone.
    token[0] = kSubtotalTokenMark;
    return token;
}

TEST_F(HeadingMarksTest, MarksAreStoredAsTokens)
{
    struct Case {
        const char* line;
        std::function<std::string()> stored;  // made after the parse, which finds the fields
        int16_t fields;
    };
    // An unsigned number gets kind '=', and 1234 is stored as 999. The closing > is optional and
    // is not kept. Marks do not add to the field count, so <UNITS><+4<REGION> gives 2. Without a
    // digit directly behind it, < or <+ stays text.
    const std::vector<Case> cases = {
        {"A<30B", [] { return "A" + mark('=', "030") + "B"; }, 0},
        {"A<+0>B", [] { return "A" + mark('+', "000") + "B"; }, 0},
        {"<-3X", [] { return mark('-', "003") + "X"; }, 0},
        {"A</2", [] { return "A" + mark('/', "002"); }, 0},
        {"<0<1234>", [] { return mark('=', "000") + mark('=', "999"); }, 0},
        {"<UNITS><+4<REGION>", [] { return storedFieldToken("UNITS") + mark('+', "004") + storedFieldToken("REGION"); },
         2},
        {"A < 5 <+ <- </ <", [] { return std::string("A < 5 <+ <- </ <"); }, 0},
    };
    for (const Case& c : cases) {
        parse({"TABLE FILE SALES", "HEADING", std::string("\"") + c.line + "\"", "PRINT UNITS", "END"});
        EXPECT_EQ(error(), 0) << c.line << terminalText();
        EXPECT_EQ(textRecordAt(1).text, c.stored()) << c.line;
        EXPECT_EQ(textRecordAt(1).code, c.fields) << c.line;
    }
}

TEST_F(HeadingMarksTest, SubtotalReferencesBelongToSubheadingsAndSubfootings)
{
    struct Case {
        const char* phrase;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"ON REGION SUBFOOT", true}, {"ON REGION SUBHEAD", true}, {"HEADING", false}, {"FOOTING", false}};
    for (const Case& c : cases) {
        parse({"TABLE FILE SALES", "SUM UNITS RETURNS REVENUE BY REGION", c.phrase,
               "\"<ST.UNITS <ST.RETURNS <ST.REVENUE\"", "END"});
        if (c.stored) {
            EXPECT_EQ(error(), 0) << c.phrase << terminalText();
            // The blank that ends each reference stays in the text between the tokens.
            EXPECT_EQ(textRecordAt(1).text, subtotal("UNITS") + " " + subtotal("RETURNS") + " " + subtotal("REVENUE"))
                << c.phrase;
        } else {
            EXPECT_EQ(error(), 1) << c.phrase;
            // The message names the first of the three references.
            EXPECT_TRUE(printed({"(ZOL003)", "ST.UNITS"})) << c.phrase << terminalText();
        }
    }
}

}  // namespace
}  // namespace zolva::engine::table
