// The set-up the style sheet tests share: the engine blocks, a scratch working directory for
// sheet files, captured terminal lines and traces, and a test driver of fixed metrics.
#pragma once

#include <algorithm>
#include <optional>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/driver_table.h"
#include "engine/style/sheet_loading.h"
#include "engine/style/style_tree.h"
#include "engine/library_frame.h"
#include "platform/engine/record_files.h"
#include "platform/engine/root_terminal.h"

namespace zolva::engine::style::testing {

// The test driver: every character is 600/1000 of the size wide; fonts ARIAL 1, COURIER 2,
// TIMES NEW ROMAN 3; colours BLACK 0, RED 1, BLUE 2, GREEN 3.
inline int32_t testDefaults(SSTEXTATTR& a)
{
    // The tests count on these values for a root that no sheet has changed. The return of 0 means
    // success, as in the other driver functions that fill attributes.
    a.size = 12;
    a.font = 1;
    a.style = 0;
    a.textColor = 0;
    return 0;
}
// The width is cut once for the whole text: 2 characters at size 12 are 14.4 points and give 14.
// The return value is the width even when m is null.
inline int32_t testMeasure(const char*, int16_t length, SSTEXTATTR& a, SSMEASURE* m, int16_t what)
{
    const auto width = static_cast<int16_t>(length * a.size * 600 / 1000);
    if (m != nullptr) {
        m->width = width;
        m->height = a.size;
        m->ascent = static_cast<int16_t>(a.size * 8 / 10);
        // Taken as the remainder, so ascent and descent add up to the size: 12 gives 9 and 3.
        m->descent = static_cast<int16_t>(a.size - m->ascent);
        m->leading = 0;
        // The fitting measure: every character is as wide as the others, a "!" too.
        if ((what & 1) != 0 && (what & 8) != 0) {
            // Cut for each character, so it is 7 at size 12, and 40 characters need 280 here
            // against a width of 288. The lower bound of 1 prevents a division by zero at size 1.
            const int32_t each = std::max(a.size * 600 / 1000, 1);
            const int32_t fit = m->available / each;
            // -1 says that the whole text fits. Fit mode 6 keeps at least one character, while
            // other modes may answer 0.
            m->fitCount = static_cast<int16_t>(fit >= length ? -1 : m->fitMode == 6 ? std::max(fit, 1) : fit);
        }
    }
    return width;
}
inline int32_t testColour(const char* name, int16_t length, int32_t& colour)
{
    // The length bounds the name, which need not end in a zero byte.
    const std::string n(name, static_cast<size_t>(length));
    const char* names[] = {"BLACK", "RED", "BLUE", "GREEN"};
    for (int32_t i = 0; i < 4; ++i)
        if (n == names[i]) {
            colour = i;
            return 0;
        }
    // The number behind the invalid value message; colour is left as it was.
    return 3202;
}
inline int32_t testFont(const char* name, int16_t length, SSTEXTATTR& a)
{
    std::string n(name, static_cast<size_t>(length));
    // Trailing blanks are dropped before the comparison. For a name of blanks only, npos + 1 wraps
    // to 0 and the whole string is erased.
    n.erase(n.find_last_not_of(' ') + 1);
    const char* names[] = {"ARIAL", "COURIER", "TIMES NEW ROMAN"};
    for (int16_t i = 0; i < 3; ++i)
        if (n == names[i]) {
            // Font numbers start at 1, colour numbers at 0.
            a.font = static_cast<int16_t>(i + 1);
            return 0;
        }
    return 3202;
}
inline int32_t testSize(int16_t size, SSTEXTATTR& a)
{
    a.size = size;
    return 0;
}
inline int32_t testBits(const char* w, int16_t l)
{
    return ssStyleBits(w, l);
}

inline const SSDRIVER& testDriver()
{
    // Built once and kept for the whole run, so the pointer given to ssRegisterDriver stays valid
    // from test to test.
    static SSDRIVER d = [] {
        SSDRIVER t;
        t.defaultAttributes = testDefaults;
        t.measure = testMeasure;
        t.styleBits = testBits;
        t.colorByName = testColour;
        t.fontByName = testFont;
        t.setSize = testSize;
        return t;
    }();
    return d;
}

// SetUp lays out the blocks, enters a scratch directory, then registers the driver and the sinks;
// TearDown undoes this. A derived fixture calls StyleTest::SetUp first and StyleTest::TearDown
// last, so that its own blocks are released before the count.
class StyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(layOutEngineBlocks(ENGSLOTS));
        clearBlock(ENGSLOTS, SSPAGEBLOCK::kSlot);
        saved_ = std::filesystem::current_path();
        scratch_.emplace("zolva-style");
        root_ = scratch_->path();
        std::filesystem::current_path(root_);
        ssRegisterDriver(kDriverWindows, &testDriver());
        setStyleTraceSink([this](std::string_view t) { traces_.emplace_back(t); });
        setTerminalSink([this](std::string_view t) { lines_.emplace_back(t); });
        setTerminalDestination(TerminalKind::sink);
        // Read last, so that blocks taken during the set-up are not charged to the test.
        liveAtStart_ = ssLiveBlocks();
    }
    void TearDown() override
    {
        rtDropRecordFiles();
        EXPECT_EQ(ssLiveBlocks(), liveAtStart_) << "blocks of the checked heap left live";
        setTerminalDestination(TerminalKind::standardOutput);
        // Both sinks capture this fixture and must be gone before it is destroyed.
        setTerminalSink(nullptr);
        setStyleTraceSink(nullptr);
        ssRegisterDriver(kDriverWindows, nullptr);
        // Leaves the scratch directory before scratch_ is destroyed along with the fixture.
        std::filesystem::current_path(saved_);
    }
    static void write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the line ends as given, and the temporary stream closes at the end of
        // the statement, so the file is complete before a parse opens it.
        std::ofstream(name, std::ios::binary) << text;
    }
    std::optional<zolva::test::ScratchDir> scratch_;
    std::filesystem::path saved_, root_;
    std::vector<std::string> traces_, lines_;
    int32_t liveAtStart_ = 0;
};

// A sheet record of the checked heap parsed the workbench's way (_SSPGO) or checked.
struct Parsed {
    StyleLink link = 0;
    SSSHEET* sheet = nullptr;
    std::string insert;
    enum Mode { workbench, check, engineRun };
    explicit Parsed(std::string_view name, bool checkOnly = false) : Parsed(name, checkOnly ? check : workbench) {}
    Parsed(std::string_view name, Mode mode)
    {
        sheet = ssNew<SSSHEET>(link);
        StyleLink nameLink = ssGetMemory(static_cast<int32_t>(name.size() + 1));
        std::memcpy(ssBytes(nameLink, 1), name.data(), name.size());
        // Check and engine runs call ssLoadSheet with the name; the workbench passes it in the
        // sheet record through _SSPGO.
        if (mode != workbench) {
            sheet->mode = mode == check ? kModeCheckEntry : kModeEngineRun;
            if (mode == engineRun) {
                // As the activation does: the driver table of the request's kind.
                blockOf<SSPAGEBLOCK>(ENGSLOTS).setDriverKind(kDriverWindows);
                ssdrv();
            }
            ssSheetSettingsFromPage(*sheet);
            ssLoadSheet(*sheet, name, nullptr);
        } else {
            sheet->name = nameLink;
            _SSPGO(sheet);
        }
        insert = sheet->result != 0 ? ssErrorInsert(*sheet) : std::string();
        ssFreeMemory(nameLink);
        // The name block is freed above, so its link must not remain in the record that _FREEPARSE
        // gets later.
        sheet->name = 0;
    }
    ~Parsed()
    {
        // The tree hangs on the sheet record, so it goes first and the record's own block after
        // it.
        _FREEPARSE(sheet);
        ssFreeMemory(link);
    }
    SSNODE* root() const { return styleRecord<SSNODE>(sheet->root); }
};

// The children of a node in sibling order.
inline std::vector<SSNODE*> children(const SSNODE* node)
{
    std::vector<SSNODE*> result;
    // A link of 0 ends the chain; a node without children gives an empty vector.
    for (StyleLink c = node->firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling)
        result.push_back(styleRecord<SSNODE>(c));
    return result;
}

}  // namespace zolva::engine::style::testing
