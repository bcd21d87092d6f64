// HELPCT, the engine's HELP command: shows a help text file line by line on the
// terminal or the table screen, or, for HELP n, engine message n.
#include "engine/entry_points.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/blocks/brksts.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/report_output.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/text_records.h"
#include "platform/win/names.h"

namespace zolva::engine::output {
namespace {

// "HELP FILE NOT FOUND OR EMPTY: %1", the insert naming the file.
constexpr std::string_view kDefaultHelpFile = "HELP";
constexpr std::string_view kHelpFileType = "HLP";
constexpr int32_t kHelpLineWidth = 80;
// A line: the blank control character, then the record's text.
constexpr size_t kLineBuffer = 4096;

// The word as a message number, when it is one whole.
bool messageNumber(std::string_view word, int32_t& number)
{
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, number);
    return error == std::errc{} && stop == end;
}

// A help name is a ddname: it names no directory, as FILEDEF or the default
// name place the file.
bool namesAPlace(std::string_view word)
{
    return word.find('/') != std::string_view::npos || word.find('\\') != std::string_view::npos ||
           word.find("..") != std::string_view::npos;
}

// The error byte tells the engine program that the command failed.
void fileNotFound(REQSTS& reqsts, std::string_view name)
{
    reqsts.setMessageNumber(msg::kHelpFileNotFound);
    reqsts.setCurrentWord(name);
    rtMessage(msg::kHelpFileNotFound, win::trimBlanks(name));
    reqsts.setErrorByte(1);
}

// Shows the file from record 1 to its end; an interrupt stops it before the
// next record.
void showFile(const std::string& name)
{
    auto pagset = blockOf<SETPAR>(ENGSLOTS);
    const auto brksts = blockOf<BRKSTS>(ENGSLOTS);
    const int32_t savedWidth = pagset.headingTextWidth();
    pagset.setHeadingTextWidth(kHelpLineWidth);
    const bool screen = pagset.screenOutput() != 0;
    std::array<char, kLineBuffer> line{};
    for (int32_t record = 1;; ++record) {
        line.fill(' ');
        if (brksts.interrupted() != 0)
            break;
        const int32_t length = rtReadRec(record, name, kHelpFileType, std::span(line).subspan(1));
        // An empty line of the text shows as an empty line: only the end of
        // the file ends the display (an empty record used to end it).
        if (length < 0)
            break;
        const std::string_view text(line.data(), static_cast<size_t>(length) + 1);
        if (screen)
            TABSCR(length + 1, text, 1);
        else
            rtPutText(text);
    }
    if (screen)
        TABSCR(0, {}, 0);
    pagset.setHeadingTextWidth(savedWidth);
}

}  // namespace
}  // namespace zolva::engine::output

extern "C" void HELPCT()
{
    using namespace zolva;
    using namespace zolva::engine;
    using namespace zolva::engine::output;
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    rtNextWord();
    std::string name = win::blankPadded(kDefaultHelpFile, 8);
    if (reqsts.wordLength() != 0) {
        const std::string word(reqsts.word());
        int32_t number = 0;
        if (messageNumber(word, number)) {
            reqsts.setMessageNumber(number);
            rtMessage(number);
            reqsts.setMessageNumber(0);
            rtReleaseFile(name);
            return;
        }
        if (namesAPlace(word)) {
            fileNotFound(reqsts, word);
            return;
        }
        name = win::blankPadded(std::string_view(word).substr(0, 8), 8);
    }
    std::array<char, kLineBuffer> first{};
    const int32_t status = rtReadRec(1, name, kHelpFileType, first);
    if (status < 0)
        fileNotFound(reqsts, name);
    else
        showFile(name);
    rtReleaseFile(name);
}
