// The text lines of a sub-heading or sub-footing (SUBHEAD and SUBFOOT of a sort field, and those
// of the table): the quoted lines behind the option word, stored in the text store of HDTEXT
// through SUBTP1, their start and count in the caller's entry.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/common_subtp1.h"
#include "platform/engine/root_reader.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

constexpr int32_t kDefaultWidth = 80;
constexpr int32_t kTableLevel = 33;

bool startsWithMulti(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || text.size() - first < 5)
        return false;
    return win::equalsNoCase(text.substr(first, 5), "MULTI");
}

class SubheadingText {
public:
    explicit SubheadingText(BRKBLK::LevelEntry entry)
        : entry_(entry),
          reqsts_(blockOf<REQSTS>(ENGSLOTS)),
          hdtext_(blockOf<HDTEXT>(ENGSLOTS)),
          brkblk_(blockOf<BRKBLK>(ENGSLOTS)),
          buffer_(blockOf<FORVAL>(ENGSLOTS).collectorLine())
    {
    }

    void run();

private:
    // The line that ends the text gives the current word: its first word (a blank line: the
    // first word after it).
    void endText() { rtNextWord(); }
    void markMulti()
    {
        const int32_t level = std::abs(entry_.level());
        if (level == kTableLevel)
            brkblk_.setLevel33Multi(1);
        else
            brkblk_.setMultiLine(level, true);
        brkblk_.setComputeLevel(std::max(brkblk_.computeLevel(), level));
    }

    BRKBLK::LevelEntry entry_;
    REQSTS reqsts_;
    HDTEXT hdtext_;
    BRKBLK brkblk_;
    std::span<std::byte> buffer_;
    int32_t width_ = kDefaultWidth;
    int32_t inside_ = 0;  // 0 before a text, 1 while a quoted text runs on, 2 after its quote
};

void SubheadingText::run()
{
    std::fill(buffer_.begin(), buffer_.end(), std::byte{' '});
    const auto setpar = blockOf<SETPAR>(ENGSLOTS);
    width_ = setpar.textWidth80() != 0 ? kDefaultWidth : setpar.headingTextWidth();
    width_ = std::clamp(width_, 1, REQSTS::kLineAreaLength);
    reqsts_.setMessageNumber(0);
    if (hdtext_.nextFree() == 0)
        hdtext_.setNextFree(1);
    entry_.setFirst(static_cast<int16_t>(hdtext_.nextFree()));
    entry_.setCount(0);
    inside_ = 0;

    // What follows the option word on its line.
    const int32_t before = reqsts_.readPosition();
    rtPeekWord();
    std::string text;
    if (reqsts_.wordLength() > 0 && reqsts_.currentWord().substr(0, 5) == "MULTI") {
        markMulti();
        if (!rtNextLine())
            return;
        text = collectorLine();
    } else if (reqsts_.wordLength() > 0 && reqsts_.currentWord().front() == '"') {
        // The text stands behind the option: the words before its quote are no part of it.
        text = collectorLine();
        const size_t quote = text.find('"', static_cast<size_t>(std::max(before, 0)));
        std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(quote), ' ');
    } else {
        const bool nothing = reqsts_.wordLength() == 0;
        if (reqsts_.endState() != 0 || !rtNextLine())
            return;
        text = collectorLine();
        if (nothing && startsWithMulti(text)) {
            markMulti();
            if (!rtNextLine())
                return;
            text = collectorLine();
        }
    }

    for (;;) {
        const size_t firstChar = text.find_first_not_of(' ');
        int32_t p = 0;
        if (firstChar == std::string::npos) {
            // A blank line ends the text, unless a quoted text runs on: then it is an empty part.
            if (inside_ != 1) {
                endText();
                return;
            }
        } else {
            p = static_cast<int32_t>(firstChar);
            if (inside_ != 1 && text[firstChar] != '"') {
                endText();
                return;
            }
            if (text[firstChar] == '"')
                ++p;
        }
        const int32_t n = takeLogicalLine(text, p, width_, inside_, buffer_);
        if (n < 0)
            return;
        if (!storeTextRecord(hdtext_, buffer_, n, kSubtp1SubheadLine))
            return;
        entry_.setCount(static_cast<int16_t>(entry_.count() + 1));

        if (!rtNextLine())
            return;
        text = collectorLine();
    }
}

}  // namespace

void SUBTXT(BRKBLK::LevelEntry entry)
{
    SubheadingText text(entry);
    text.run();
}

}  // namespace zolva::engine::table
