// The text lines of a sub-heading or sub-footing (SUBHEAD and SUBFOOT of a sort field, and those
// of the table): the quoted lines behind the option word, stored in the text store of HDTEXT
// through SUBTP1, their start and count in the caller's entry.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "engine/table/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/common_subtp1.h"
#include "platform/engine/root_reader.h"

namespace zolva::engine::table {
namespace {

// "TOO MUCH HEADING AND FOOTING TEXT"
constexpr int32_t kTooMuchText = 21;
constexpr int32_t kDefaultWidth = 80;
constexpr int32_t kTableLevel = 33;

int32_t lastNonBlank(std::string_view text)
{
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? -1 : static_cast<int32_t>(last);
}

bool startsWithMulti(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || text.size() - first < 5)
        return false;
    std::string word(text.substr(first, 5));
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "MULTI";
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
    // The current request line, blank beyond its end.
    std::string line() const
    {
        const int32_t end = std::clamp(reqsts_.readPosition() + reqsts_.unreadCount(), 0, REQSTS::kLineAreaLength);
        std::string text(reqsts_.lineText().substr(0, static_cast<size_t>(end)));
        text.resize(REQSTS::kLineAreaLength, ' ');
        return text;
    }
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
    void put(std::string_view text, int32_t at)
    {
        std::transform(text.begin(), text.end(), buffer_.begin() + at, [](char c) { return std::byte(c); });
    }
    void tooMuch()
    {
        reqsts_.setMessageNumber(kTooMuchText);
        rtSyntaxMsg(kTooMuchText);
        reqsts_.setErrorByte(1);
    }
    bool store(int32_t n);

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
        text = line();
    } else if (reqsts_.wordLength() > 0 && reqsts_.currentWord().front() == '"') {
        // The text stands behind the option: the words before its quote are no part of it.
        text = line();
        const size_t quote = text.find('"', static_cast<size_t>(std::max(before, 0)));
        std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(quote), ' ');
    } else {
        const bool nothing = reqsts_.wordLength() == 0;
        if (reqsts_.endState() != 0 || !rtNextLine())
            return;
        text = line();
        if (nothing && startsWithMulti(text)) {
            markMulti();
            if (!rtNextLine())
                return;
            text = line();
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
        int32_t q = lastNonBlank(text);
        if (q < 0 || text[static_cast<size_t>(q)] != '"')
            q = width_ - 1;  // no closing quote: the text runs to the width and on
        if (q == p && text[static_cast<size_t>(q)] == '"') {
            // An empty quoted text is one blank, as in a heading.
            text[static_cast<size_t>(q)] = ' ';
            text[static_cast<size_t>(q) + 1] = '"';
            ++q;
        }
        int32_t n = std::max(q - p + 1, 0);
        if (q > p && text[static_cast<size_t>(q)] == '"') {
            --n;
            inside_ = 2;
            if (n + 1 > static_cast<int32_t>(buffer_.size())) {
                tooMuch();
                return;
            }
            put(std::string_view(text).substr(static_cast<size_t>(p), static_cast<size_t>(n)), 0);
        } else {
            const std::string taken = text.substr(static_cast<size_t>(p), static_cast<size_t>(n));
            if (!rtNextLine())
                return;
            text = line();
            int32_t q2 = lastNonBlank(text) + 1;
            inside_ = 1;
            if (q2 > 0 && text[static_cast<size_t>(q2) - 1] == '"') {
                inside_ = 2;
                --q2;
            }
            if (n + q2 + 1 > static_cast<int32_t>(buffer_.size())) {
                tooMuch();
                return;
            }
            put(taken, 0);
            put(std::string_view(text).substr(0, static_cast<size_t>(q2)), n);
            n += q2;
        }
        buffer_[static_cast<size_t>(n)] = std::byte{' '};
        if (!store(n))
            return;
        entry_.setCount(static_cast<int16_t>(entry_.count() + 1));

        if (!rtNextLine())
            return;
        text = line();
    }
}

// Stores the n characters of the buffer as one line record; false when the text must stop.
bool SubheadingText::store(int32_t n)
{
    const int32_t free = hdtext_.nextFree();
    if (free < 1 || free + 3 > HDTEXT::kStoreBytes) {
        tooMuch();
        return false;
    }
    const auto area = hdtext_.store();
    std::string lineText(static_cast<size_t>(n), ' ');
    std::transform(buffer_.begin(), buffer_.begin() + n, lineText.begin(), [](std::byte b) { return char(b); });
    int32_t position = free + 4;
    int16_t code = 0;
    int32_t width = 0;
    SUBTP1(lineText, n, area, position, code, width, kSubtp1SubheadLine);
    if (reqsts_.errorByte() != 0)
        return false;
    const auto length = static_cast<int16_t>(position);
    std::memcpy(area.data() + free - 1, &code, 2);
    std::memcpy(area.data() + free + 1, &length, 2);
    hdtext_.setNextFree(free + position + 4);
    if (hdtext_.nextFree() > HDTEXT::kStoreBytes) {
        tooMuch();
        return false;
    }
    return true;
}

}  // namespace

void SUBTXT(BRKBLK::LevelEntry entry)
{
    SubheadingText text(entry);
    text.run();
}

}  // namespace zolva::engine::table
