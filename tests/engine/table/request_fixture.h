// The test fixture of the TABLE request tests: every test starts from the blocks as the library's
// registration left them, with the terminal and the shell's lines captured, and hands the word
// reader a request over the sample masters.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/work_pool.h"
#include "platform/engine/common_subtp1.h"
#include "platform/engine/procedure.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/wlib.h"

namespace zolva::engine::testing {

class CapturingShell final : public ShellChannel {
public:
    void sendShellCommand(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// One stored line record of the text store of HDTEXT: code, text, and the position of the
// record behind it.
struct TextRecord {
    int16_t code = 0;
    std::string text;
    int32_t next = 0;
};

inline TextRecord textRecordAt(int32_t position)
{
    const auto store = engineBlock<HDTEXT>().store();
    TextRecord r;
    int16_t length = 0;
    std::memcpy(&r.code, store.data() + position - 1, 2);
    std::memcpy(&length, store.data() + position + 1, 2);
    r.text.assign(reinterpret_cast<const char*>(store.data()) + position + 3, static_cast<size_t>(length));
    r.next = position + length + 4;
    return r;
}

// The stored form of a reference to the named field: the token mark and the five digits of
// 100000 + its number.
inline std::string storedFieldToken(std::string_view name)
{
    const std::string digits = std::to_string(100000 + rtFieldLookup(name, 1, 0));
    return std::string(1, kFieldTokenMark) + digits.substr(1);
}

class RequestFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The sample masters are found along ZOLPATH.
        setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
        if (pristine().empty())
            pristine() = snapshot();
    }

    void SetUp() override
    {
        restore(pristine());
        rtPoolReset();
        setTerminalDestination(TerminalKind::memory);
        shell_.lines.clear();
        setShellChannel(&shell_);
    }

    void TearDown() override
    {
        setShellChannel(nullptr);
        closeTerminalDestination();
    }

    // The request lines from TABLE FILE to END; the reader starts after the file name, which goes
    // to FLDTAB +44, and the output kind is the screen's unless said otherwise.
    void prepare(std::vector<std::string> lines, int16_t outputKind = OUTKND::kScreen)
    {
        const std::string& first = lines.front();
        const size_t name = first.find_first_not_of(' ', first.find("FILE") + 4);
        const size_t end = first.find(' ', name);
        engineBlock<FLDTAB>().setFileName(first.substr(name, end == std::string::npos ? end : end - name));
        engineBlock<OUTKND>().setOutputKind(outputKind);
        setRequestText(std::move(lines), 0, end == std::string::npos ? first.size() : end);
    }

    // A fresh start inside one test, for a table of cases.
    void again()
    {
        TearDown();
        SetUp();
    }

    static int32_t error() { return engineBlock<REQSTS>().errorByte(); }

    // True when a terminal line holds every one of the texts.
    static bool printed(std::initializer_list<std::string_view> texts)
    {
        for (const std::string& line : capturedTerminalLines()) {
            bool all = true;
            for (std::string_view text : texts)
                all = all && line.find(text) != std::string::npos;
            if (all)
                return true;
        }
        return false;
    }

    static std::string terminalText()
    {
        std::string text;
        for (const std::string& line : capturedTerminalLines())
            text += line + "\n";
        return text;
    }

    CapturingShell shell_;

private:
    using Snapshot = std::vector<std::pair<int, std::vector<std::byte>>>;

    static Snapshot& pristine()
    {
        static Snapshot blocks;
        return blocks;
    }

    static Snapshot snapshot()
    {
        Snapshot blocks;
        for (const SlotMapEntry& entry : engineSlotMap()) {
            const std::byte* block = slotBlock(engineSlots(), entry.slot);
            if (block && entry.slot != kWorkPoolSlot)
                blocks.emplace_back(entry.slot, std::vector<std::byte>(block, block + entry.size));
        }
        return blocks;
    }

    static void restore(const Snapshot& blocks)
    {
        for (const auto& [slot, bytes] : blocks)
            std::copy(bytes.begin(), bytes.end(), slotBlock(engineSlots(), slot));
    }
};

}  // namespace zolva::engine::testing
