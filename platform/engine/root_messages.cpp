// Engine messages by number: the message file read once, texts composed with
// their inserts and written through the terminal output.
#include "platform/engine/root_messages.h"

#include "platform/engine/root_terminal.h"
#include "platform/win/environment.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unordered_map>
#include <utility>

#include <dlfcn.h>

namespace zolva::engine {

namespace {

// Names another message file in place of the one beside the library.
constexpr std::string_view messagesVariable = "ZOLVA_MESSAGES";
constexpr std::string_view messageFileName = "engine.msg";
// The limit keeps a number within five digits, the width fallbackText pads to.
constexpr int32_t largestNumber = 99999;

// An object of this library, whose address tells dladdr which file holds it.
const char libraryAnchor = 0;

// The messages read and the template loaded last. loadedCatalog resets the report and the texts
// but leaves currentTemplate, so a template outlives a reload.
struct Catalog {
    bool loaded = false;
    MessageFileReport report;
    std::unordered_map<int32_t, std::string> texts;
    std::string currentTemplate;
};

Catalog& catalog()
{
    static Catalog instance;
    return instance;
}

std::string trimmedEnd(std::string_view text)
{
    // Only blanks and carriage returns are cut, so a trailing tab stays. A text of nothing else
    // gives npos and so an empty string.
    const auto last = text.find_last_not_of(" \r");
    return std::string(last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1));
}

// Takes one line of the file into the catalog; a problem is added to the
// report when the line cannot be taken.
void readLine(Catalog& c, std::string_view line, int lineNumber)
{
    auto problem = [&](const std::string& what) {
        c.report.problems.push_back("line " + std::to_string(lineNumber) + ": " + what);
    };
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // The mark counts in the first column only. A line of blanks is not empty here and ends up
    // reported as having no number.
    if (line.empty() || line.front() == '#')
        return;
    size_t digits = 0;
    int32_t number = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
        number = number * 10 + (line[digits] - '0');
        // Testing after each digit keeps number at 99999 or less before the next multiplication,
        // so a long run of digits cannot overflow it.
        if (number > largestNumber) {
            problem("the number is larger than " + std::to_string(largestNumber));
            return;
        }
        ++digits;
    }
    // Leading zeros are accepted, "00042" being 42, but a number that comes to 0 is refused.
    if (digits == 0 || number == 0) {
        problem("no message number at the start");
        return;
    }
    if (digits == line.size() || line[digits] != ' ') {
        problem("no blank and text after the number " + std::to_string(number));
        return;
    }
    // Exactly one blank is skipped; "120  TOTAL" gives " TOTAL", which keeps the text's character
    // positions.
    std::string text = trimmedEnd(line.substr(digits + 1));
    if (text.empty()) {
        problem("message " + std::to_string(number) + " has no text");
        return;
    }
    if (!c.texts.emplace(number, std::move(text)).second)
        problem("message " + std::to_string(number) + " is given again; the first text is kept");
}

Catalog& loadedCatalog()
{
    Catalog& c = catalog();
    if (c.loaded)
        return c;
    // Set before the file is tried, so a failed reading is not repeated at every message; only
    // reloadMessages clears it.
    c.loaded = true;
    c.report = {};
    c.texts.clear();
    c.report.path = messageFilePath();
    if (c.report.path.empty()) {
        c.report.error = "the directory of the engine library is not known";
        return c;
    }
    std::ifstream file(c.report.path, std::ios::binary);
    if (!file) {
        c.report.error = "cannot read " + c.report.path;
        return c;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line))
        readLine(c, line, ++lineNumber);
    // The loop also stops at a normal end of file; bad() singles out a read error. Lines taken
    // before the error stay in use.
    if (file.bad())
        c.report.error = "cannot read " + c.report.path + " to its end";
    c.report.messages = static_cast<int32_t>(c.texts.size());
    return c;
}

std::string fallbackText(int32_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "MESSAGE %05d", static_cast<int>(number));
    return text;
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string messageFilePath()
{
    // A variable that is set but empty counts as not set.
    if (const auto named = win::environmentVariable(messagesVariable); named && !named->empty())
        return *named;
    Dl_info info{};
    if (::dladdr(&libraryAnchor, &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string library(info.dli_fname);
    const auto slash = library.rfind('/');
    // A library path without a slash means the working directory. For a library directly under the
    // root the directory is empty, and the slash added below still gives a right path.
    const std::string directory = slash == std::string::npos ? "." : library.substr(0, slash);
    return directory + "/" + std::string(messageFileName);
}

void reloadMessages()
{
    // Only the flag falls here; the old texts and report stay until the next loadedCatalog call
    // replaces them in place.
    catalog().loaded = false;
}

const MessageFileReport& messageFileReport()
{
    return loadedCatalog().report;
}

bool hasMessage(int32_t number)
{
    return loadedCatalog().texts.contains(number);
}

std::string messageText(int32_t number)
{
    const Catalog& c = loadedCatalog();
    if (const auto found = c.texts.find(number); found != c.texts.end())
        return found->second;
    return fallbackText(number);
}

std::string messageLine(int32_t number, std::string_view insert)
{
    std::string text = messageText(number);
    const std::string word = trimmed(insert);
    // Only the first "%1" is replaced, and the inserted word is not searched again.
    if (const auto mark = text.find("%1"); mark != std::string::npos) {
        if (!word.empty()) {
            text.replace(mark, 2, word);
        } else {
            // No insert: the mark goes, and so does the separator before it.
            size_t from = mark;
            size_t to = mark + 2;
            // At most one separator goes: "CANNOT OPEN: %1" has its mark at 13, so 11 to 15 is
            // erased and "CANNOT OPEN" is left. "FIELD %1 MISSING" becomes "FIELD MISSING", and a
            // leading "%1 " goes with its following blank.
            if (from >= 2 && text.compare(from - 2, 2, ": ") == 0)
                from -= 2;
            else if (from >= 1 && text[from - 1] == ' ')
                from -= 1;
            else if (to < text.size() && text[to] == ' ')
                to += 1;
            text.erase(from, to - from);
        }
    } else if (!word.empty()) {
        text += ": " + word;
    }
    char prefix[32];
    // Three digits are a minimum: 7 gives " (ZOL007) " and 12345 gives " (ZOL12345) ".
    std::snprintf(prefix, sizeof prefix, " (ZOL%03d) ", static_cast<int>(number));
    return prefix + text;
}

void rtMessage(int32_t number, std::string_view insert)
{
    rtPutText(messageLine(number, insert));
}

namespace {
// One mark for all requests: several failures before rtTakeFailureAtEnd count as one.
bool failureAtEnd = false;
}  // namespace

void rtMessageFailingAtEnd(int32_t number, std::string_view insert)
{
    rtMessage(number, insert);
    failureAtEnd = true;
}

bool rtTakeFailureAtEnd()
{
    return std::exchange(failureAtEnd, false);
}

void rtWarning(int32_t number, std::string_view insert)
{
    rtPutText(messageLine(number, insert));
}

void rtInform(int32_t number, std::string_view insert)
{
    rtPutText(messageLine(number, insert));
}

int32_t rtMessageText(int32_t number, std::span<char> buffer, int32_t /*mode*/)
{
    Catalog& c = loadedCatalog();
    // The template keeps the whole text even when the buffer cuts it: ten characters into a buffer
    // of eight answer 8, while currentMessageTemplate still gives all ten.
    c.currentTemplate = messageText(number);
    const size_t length = std::min(c.currentTemplate.size(), buffer.size());
    std::fill(buffer.begin(), buffer.end(), ' ');
    std::copy_n(c.currentTemplate.begin(), length, buffer.begin());
    return static_cast<int32_t>(length);
}

const std::string& currentMessageTemplate()
{
    // Uses catalog(), not loadedCatalog(), so asking never reads the file. The reference shows the
    // new text after the next rtMessageText.
    return catalog().currentTemplate;
}

}  // namespace zolva::engine
