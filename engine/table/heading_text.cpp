// The heading and footing text collector of a TABLE request: reads the quoted text lines behind
// HEADING or FOOTING (or the request's first lines), joins a line left open with the next one
// and stores each logical line in the text store of HDTEXT through SUBTP1.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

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

constexpr int32_t kFootingKind = 3;
// "TOO MUCH HEADING AND FOOTING TEXT"
constexpr int32_t kTooMuchText = 21;
constexpr int32_t kDefaultWidth = 80;

class TextCollector {
public:
    TextCollector()
        : reqsts_(blockOf<REQSTS>(ENGSLOTS)),
          hdtext_(blockOf<HDTEXT>(ENGSLOTS)),
          buffer_(blockOf<FORVAL>(ENGSLOTS).collectorLine())
    {
    }

    void run();

private:
    // The current physical line, blank beyond the line's end.
    std::string line() const
    {
        const int32_t end = std::clamp(reqsts_.readPosition() + reqsts_.unreadCount(), 0, REQSTS::kLineAreaLength);
        std::string text(reqsts_.lineText().substr(0, static_cast<size_t>(end)));
        text.resize(REQSTS::kLineAreaLength, ' ');
        return text;
    }
    // Reads the next physical line, blank lines included, with nothing of it read yet. False at
    // the end of the request (or of a FILE part).
    bool nextLine() { return rtNextLine(); }
    // The collection ends at a line of the next phrase: its first word becomes the current word.
    void endAtThisLine() { rtNextWord(); }
    void put(std::string_view text, int32_t at)
    {
        std::transform(text.begin(), text.end(), buffer_.begin() + at, [](char c) { return std::byte(c); });
    }
    void tooMuch()
    {
        rtSyntaxMsg(kTooMuchText);
        reqsts_.setErrorByte(1);
    }
    // Stores the n characters of the buffer as one line; false when the collection must stop.
    bool store(int32_t n);

    REQSTS reqsts_;
    HDTEXT hdtext_;
    std::span<std::byte> buffer_;
    bool footing_ = false;
    int32_t width_ = kDefaultWidth;
    int32_t open_ = 0;  // 0 start, 1 the previous logical line left its quote open, 2 closed
};

int32_t lastNonBlank(std::string_view text)
{
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? -1 : static_cast<int32_t>(last);
}

void TextCollector::run()
{
    std::fill(buffer_.begin(), buffer_.end(), std::byte{' '});
    footing_ = reqsts_.messageNumber() == kFootingKind;
    reqsts_.setMessageNumber(0);
    auto setpar = blockOf<SETPAR>(ENGSLOTS);
    width_ = setpar.textWidth80() != 0 ? kDefaultWidth : setpar.headingTextWidth();
    width_ = std::clamp(width_, 1, REQSTS::kLineAreaLength);

    std::string text;
    // Where the text of the current physical line starts; the first heading line may stand
    // behind HEADING on its line, so its text starts at its opening quote.
    int32_t p = 0;
    if (!footing_) {
        reqsts_.setWordLength(0);
        open_ = 0;
        // Taken before the free position is set, so an empty store records 0.
        hdtext_.setFirstHeading(static_cast<int16_t>(hdtext_.nextFree()));
        reqsts_.setErrorByte(0);
        if (hdtext_.headingLines() == 0 && hdtext_.nextFree() == 0 && hdtext_.footingLines() == 0) {
            const auto area = hdtext_.store();
            std::fill(area.begin(), area.end(), std::byte{' '});
            hdtext_.setNextFree(1);
        }
        text = line();
        p = static_cast<int32_t>(std::min(text.find('"'), text.size() - 1));
    } else {
        if (hdtext_.nextFree() == 0)
            hdtext_.setNextFree(1);
        if (hdtext_.firstFooting() == 0)
            hdtext_.setFirstFooting(static_cast<int16_t>(hdtext_.nextFree()));
        open_ = 0;
        reqsts_.setErrorByte(0);
        if (!nextLine())
            return;
        text = line();
        p = static_cast<int32_t>(std::min(text.find_first_not_of(' '), text.size()));
        if (p >= static_cast<int32_t>(text.size()) || text[static_cast<size_t>(p)] != '"') {
            endAtThisLine();
            return;
        }
    }

    for (;;) {
        // The text starts behind an opening quote.
        if (text[static_cast<size_t>(p)] == '"')
            ++p;
        int32_t q = lastNonBlank(text);
        if (q < 0 || text[static_cast<size_t>(q)] != '"')
            q = width_ - 1;  // the quote is open: the text runs to column W
        if (q == p && text[static_cast<size_t>(q)] == '"') {
            // An empty quoted text becomes one blank.
            text[static_cast<size_t>(q)] = ' ';
            text[static_cast<size_t>(q) + 1] = '"';
            ++q;
        }
        int32_t n = std::max(q - p + 1, 0);
        if (q > p && text[static_cast<size_t>(q)] == '"') {
            --n;
            open_ = 2;
            if (n + 1 > static_cast<int32_t>(buffer_.size())) {
                tooMuch();
                return;
            }
            put(std::string_view(text).substr(static_cast<size_t>(p), static_cast<size_t>(n)), 0);
        } else {
            const std::string first = text.substr(static_cast<size_t>(p), static_cast<size_t>(n));
            if (!nextLine())
                return;
            text = line();
            int32_t q2 = lastNonBlank(text) + 1;
            open_ = 1;
            if (q2 > 0 && text[static_cast<size_t>(q2) - 1] == '"') {
                open_ = 2;
                --q2;
            }
            if (n + q2 + 1 > static_cast<int32_t>(buffer_.size())) {
                tooMuch();
                return;
            }
            put(first, 0);
            put(std::string_view(text).substr(0, static_cast<size_t>(q2)), n);
            n += q2;
        }
        buffer_[static_cast<size_t>(n)] = std::byte{' '};
        if (!store(n))
            return;

        if (!nextLine())
            return;
        text = line();
        const size_t first = text.find_first_not_of(' ');
        // After an open line a new logical line needs no opening quote, and a blank line is an
        // open line of blanks; otherwise a blank line ends the text, and a line that does not
        // begin with a quote belongs to the next phrase, its first word now current.
        if (open_ != 1 && (first == std::string::npos || text[first] != '"')) {
            endAtThisLine();
            return;
        }
        p = first == std::string::npos ? 0 : static_cast<int32_t>(first);
    }
}

bool TextCollector::store(int32_t n)
{
    if (footing_)
        hdtext_.setFootingLines(hdtext_.footingLines() + 1);
    else
        hdtext_.setHeadingLines(hdtext_.headingLines() + 1);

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
    SUBTP1(lineText, n, area, position, code, width, footing_ ? kSubtp1FootingLine : kSubtp1HeadingLine);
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

void collectTextLines()
{
    TextCollector collector;
    collector.run();
}

}  // namespace zolva::engine::table
