// The heading and footing text collector of a TABLE request: reads the quoted text lines behind
// HEADING or FOOTING (or the request's first lines), joins a line left open with the next one
// and stores each logical line in the text store of HDTEXT through SUBTP1.
#include <algorithm>
#include <string>
#include <string_view>

#include "engine/blocks/forval.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/common_subtp1.h"
#include "platform/engine/root_reader.h"

namespace zolva::engine::table {
namespace {

constexpr int32_t kFootingKind = 3;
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
    // Reads the next physical line, blank lines included, with nothing of it read yet. False at
    // the end of the request (or of a FILE part).
    bool nextLine() { return rtNextLine(); }
    // The collection ends at a line of the next phrase: its first word becomes the current word.
    void endAtThisLine() { rtNextWord(); }
    // Counts and stores the n characters of the buffer as one line; false when the collection
    // must stop.
    bool store(int32_t n);

    REQSTS reqsts_;
    HDTEXT hdtext_;
    std::span<std::byte> buffer_;
    bool footing_ = false;
    int32_t width_ = kDefaultWidth;
    int32_t open_ = 0;  // 0 start, 1 the previous logical line left its quote open, 2 closed
};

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
        text = collectorLine();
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
        text = collectorLine();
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
        const int32_t n = takeLogicalLine(text, p, width_, open_, buffer_);
        if (n < 0)
            return;
        if (!store(n))
            return;

        if (!nextLine())
            return;
        text = collectorLine();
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
    return storeTextRecord(hdtext_, buffer_, n, footing_ ? kSubtp1FootingLine : kSubtp1HeadingLine);
}

}  // namespace

void collectTextLines()
{
    TextCollector collector;
    collector.run();
}

}  // namespace zolva::engine::table
