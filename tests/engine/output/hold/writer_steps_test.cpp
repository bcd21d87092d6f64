// The writer skeleton calls a writer's steps in the order of the HOLD pass's protocol: start at
// the first call only, nothing once inactive, finish at the end, and a counted row otherwise.
#include "engine/output/hold/extract_writers.h"

#include <gtest/gtest.h>

#include <string>

using namespace zolva::engine::output;

namespace {

// What the steps were asked to do, and what they answer.
struct Script {
    std::string calls;
    bool startOk = true;
    bool active = true;
    bool rowOk = true;
};
Script script;

constexpr WriterSteps kSteps{
    .start =
        [](int32_t&, int32_t& status) {
            script.calls += "start ";
            if (!script.startOk)
                status = 350;
            return script.startOk;
        },
    .active = [] { return script.active; },
    .row =
        [](int32_t&, int32_t& status) {
            script.calls += "row ";
            if (!script.rowOk)
                status = 350;
            return script.rowOk;
        },
    .finish = [](int32_t&, int32_t&) { script.calls += "finish "; },
};

TEST(WriterSteps, CallsTheStepsInTheOrderOfTheProtocol)
{
    struct Case {
        const char* name;
        int32_t context;
        int32_t phase;
        Script given;
        std::string calls;
        int32_t contextAfter;
        int32_t status;
    };
    const Case cases[] = {
        {"the first row opens the file", 0, 0, {}, "start row ", 1, 0},
        {"a later row only writes", 4, 0, {}, "row ", 5, 0},
        {"the end closes", 4, -1, {}, "finish ", 4, 0},
        {"an end without rows opens and closes", 0, -1, {}, "start finish ", 0, 0},
        {"a failed start writes nothing", 0, 0, {"", false, true, true}, "start ", 0, 350},
        {"an inactive writer takes no row", 4, 0, {"", true, false, true}, "", 4, 0},
        {"an inactive writer takes no end", 4, -1, {"", true, false, true}, "", 4, 0},
        {"a failed row is not counted", 4, 0, {"", true, true, false}, "row ", 4, 350},
    };
    for (const Case& c : cases) {
        script = c.given;
        int32_t context = c.context;
        int32_t status = 7;  // cleared by the skeleton
        runWriter(kSteps, context, status, c.phase);
        EXPECT_EQ(script.calls, c.calls) << c.name;
        EXPECT_EQ(context, c.contextAfter) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
}

}  // namespace
