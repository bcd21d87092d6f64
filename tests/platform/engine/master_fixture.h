// Test support: a fixture for the tests that describe a master file (SETPL1, DEFINE FILE): the
// sample masters and a directory of the test's own along ZOLPATH, messages kept in memory.
#pragma once

#include "engine/blocks/engslots.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/xrftab.h"
#include "platform/engine/common_setpl1.h"
#include "platform/engine/root_terminal.h"

#include "tests/platform/engine/scoped_variable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace zolva::engine::testing {

// A fixed-length text without its trailing blanks.
inline std::string trimmed(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

class MasterFixture : public ::testing::Test {
protected:
    explicit MasterFixture(std::string_view directory)
        : scratch_(directory),
          root_(scratch_.path()),
          zolpath_("ZOLPATH", std::string(ZOLVA_EXAMPLES) + ":" + root_.string())
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
        engineBlock<USETAB>().clear();
        engineBlock<XRFTAB>().clear();
        engineBlock<REQSTS>().setErrorByte(0);
    }
    void TearDown() override { closeTerminalDestination(); }

    // A master file NAME.MAS in the test's own directory.
    void writeMaster(const std::string& name, const std::string& text) const
    {
        std::ofstream(root_ / (name + ".MAS")) << text;
    }

    // Runs SETPL1 as the request driver does: the name in FLDTAB +44 first.
    static void setUp(std::string_view name)
    {
        engineBlock<FLDTAB>().setFileName(name);
        SETPL1(engineBlock<FLDTAB>().fileName());
    }

    // The lines the terminal took, each followed by a line feed.
    static std::string terminalText()
    {
        std::string all;
        for (const std::string& line : capturedTerminalLines())
            all += line + "\n";
        return all;
    }

    zolva::test::ScratchDir scratch_;
    std::filesystem::path root_;
    // Masters are found among the samples and in this test's own directory.
    ScopedVariable zolpath_;
};

}  // namespace zolva::engine::testing
