// SUBTP1: the stored form of heading, footing and sub-heading lines, with their embedded fields
// made field reference tokens; and the line steps the text collectors share.
#include "platform/engine/common_subtp1.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"

namespace zolva::engine {
namespace {

// Reports a refused line through the message, the message number and the error byte. Position 0 is
// the caller's sign that nothing was stored.
void fail(int32_t number, std::string_view insert, int32_t& position)
{
    rtMessage(number, insert);
    auto reqsts = engineBlock<REQSTS>();
    reqsts.setMessageNumber(number);
    reqsts.setErrorByte(1);
    position = 0;
}

bool nameEnds(char c)
{
    return c == ' ' || c == '>';
}

int32_t lastNonBlank(std::string_view text)
{
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? -1 : static_cast<int32_t>(last);
}

// Copies text to the 0-based offset at. There is no bounds check here, so the caller must already
// have compared the total length with the buffer size.
void put(std::span<std::byte> buffer, std::string_view text, int32_t at)
{
    std::transform(text.begin(), text.end(), buffer.begin() + at, [](char c) { return std::byte(c); });
}

// Message 21 through the syntax message; the collection stops.
void textStoreFull()
{
    auto reqsts = engineBlock<REQSTS>();
    reqsts.setMessageNumber(msg::kTextStoreFullMessage);
    rtSyntaxMsg(msg::kTextStoreFullMessage);
    reqsts.setErrorByte(1);
}

// A position or skip mark at line[i]: its token goes to stored and the answer is the place
// behind the mark; 0 when line[i] starts none.
size_t storeMark(std::string_view line, size_t i, std::string& stored)
{
    if (line[i] != '<')
        return 0;
    size_t j = i + 1;
    char kind = '=';
    if (j < line.size() && (line[j] == '+' || line[j] == '-' || line[j] == '/'))
        kind = line[j++];
    size_t end = j;
    int32_t n = 0;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0) {
        // The value stops at 999 because the token has room for three digits; further digits are
        // still consumed as part of the mark.
        n = std::min(n * 10 + (line[end] - '0'), 999);
        ++end;
    }
    // Without a digit this is no mark, and nothing has been added to stored yet, so the caller can
    // still try the "<" as a field name or plain text.
    if (end == j)
        return 0;
    stored += kMarkTokenMark;
    stored += kind;
    // Adding 1000 and dropping the leading 1 pads with zeros: "<+5>" gives the mark byte, "+" and
    // "005".
    stored.append(std::to_string(1000 + n), 1, 3);
    return end < line.size() && line[end] == '>' ? end + 1 : end;
}

}  // namespace

// Replaces marks and "<NAME" references by fixed-length tokens and copies the rest unchanged. On
// entry position is the 1-based place in store for the text; on success it comes back as the
// stored length, not as the next place. code returns the number of field tokens. After a failure
// position, code and width are all 0 and the error byte is set.
void SUBTP1(std::string_view line, int32_t length, std::span<std::byte> store, int32_t& position, int16_t& code,
            int32_t& width, int32_t kind)
{
    code = 0;
    width = 0;
    line = line.substr(0, static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(line.size()))));

    // The whole stored text is built first, so that a refused line leaves the store as it was.
    std::string stored;
    int16_t fields = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (const size_t after = storeMark(line, i, stored); after != 0) {
            // The loop's own increment then lands on the first character behind the mark.
            i = after - 1;
            continue;
        }
        // A "<" that is followed by neither a mark nor a letter stays in the text as an ordinary
        // character.
        if (c != '<' || i + 1 >= line.size() || !std::isalpha(static_cast<unsigned char>(line[i + 1]))) {
            stored += c;
            continue;
        }
        size_t end = i + 1;
        while (end < line.size() && !nameEnds(line[end]))
            ++end;
        const std::string_view name = line.substr(i + 1, end - i - 1);
        std::string upper(name);
        for (char& u : upper)
            u = static_cast<char>(std::toupper(static_cast<unsigned char>(u)));
        // "<ST.NAME" in a sub-heading or sub-footing: the field's sub-total at the break.
        const bool subtotal = kind == kSubtp1SubheadLine && upper.size() > 3 && upper.starts_with("ST.");
        const std::string lookedUp = subtotal ? upper.substr(3) : upper;
        const int32_t field = rtFieldLookup(lookedUp, 1, 0);
        if (field <= 0) {
            fail(field < 0 ? msg::kFieldAmbiguous : msg::kFieldNotRecognized, upper, position);
            return;
        }
        // Gives a five-digit field number with leading zeros: field 37 becomes 100037 and is
        // stored as "00037".
        const std::string digits = std::to_string(100000 + std::min(field, 99999));
        stored += subtotal ? kSubtotalTokenMark : kFieldTokenMark;
        stored.append(digits, 1, 5);
        ++fields;
        // A closing ">" is swallowed with the name, but a blank that ends the name is kept as
        // text, so the loop must resume on it.
        i = (end < line.size() && line[end] == '>') ? end : end - 1;
    }

    const int64_t from = static_cast<int64_t>(position) - 1;
    if (from < 0 || from + static_cast<int64_t>(stored.size()) > static_cast<int64_t>(store.size())) {
        fail(msg::kTextStoreFullMessage, {}, position);
        return;
    }
    std::transform(stored.begin(), stored.end(), store.begin() + from, [](char c) { return std::byte(c); });
    position = static_cast<int32_t>(stored.size());
    code = fields;
    // The width leaves out trailing blanks and counts each token at its stored length, not at the
    // length of the value it stands for.
    const size_t last = stored.find_last_not_of(' ');
    width = last == std::string::npos ? 0 : static_cast<int32_t>(last + 1);
}

}  // namespace zolva::engine

namespace zolva::engine {

// Text behind the unread part of the line area is replaced by blanks, so leftovers there cannot be
// taken for a closing quote.
std::string collectorLine()
{
    const auto reqsts = engineBlock<REQSTS>();
    const int32_t end = std::clamp(reqsts.readPosition() + reqsts.unreadCount(), 0, REQSTS::kLineAreaLength);
    std::string text(reqsts.lineText().substr(0, static_cast<size_t>(end)));
    text.resize(REQSTS::kLineAreaLength, ' ');
    return text;
}

// Collects quoted text from offset p into buffer, joining at most one further input line per call.
// Returns the length, or -1 on failure. open becomes 2 when the closing quote was found and 1 when
// the text still runs on; text is replaced when a further line is read.
int32_t takeLogicalLine(std::string& text, int32_t p, int32_t width, int32_t& open, std::span<std::byte> buffer)
{
    int32_t q = lastNonBlank(text);
    if (q < 0 || text[static_cast<size_t>(q)] != '"')
        q = width - 1;  // the quote is open: the text runs to the width and on
    if (q == p && text[static_cast<size_t>(q)] == '"') {
        // An empty quoted text becomes one blank.
        text[static_cast<size_t>(q)] = ' ';
        text[static_cast<size_t>(q) + 1] = '"';
        ++q;
    }
    // When the last quote lies before p, as with an opening quote alone on the line, the length is
    // 0 and the text starts on the next line.
    int32_t n = std::max(q - p + 1, 0);
    if (q > p && text[static_cast<size_t>(q)] == '"') {
        --n;
        open = 2;
        if (n + 1 > static_cast<int32_t>(buffer.size())) {
            textStoreFull();
            return -1;
        }
        put(buffer, std::string_view(text).substr(static_cast<size_t>(p), static_cast<size_t>(n)), 0);
    } else {
        // The first part is copied out because text is about to be overwritten by the next line.
        const std::string first = text.substr(static_cast<size_t>(p), static_cast<size_t>(n));
        if (!rtNextLine())
            return -1;
        text = collectorLine();
        int32_t q2 = lastNonBlank(text) + 1;
        open = 1;
        if (q2 > 0 && text[static_cast<size_t>(q2) - 1] == '"') {
            open = 2;
            --q2;
        }
        if (n + q2 + 1 > static_cast<int32_t>(buffer.size())) {
            textStoreFull();
            return -1;
        }
        put(buffer, first, 0);
        put(buffer, std::string_view(text).substr(0, static_cast<size_t>(q2)), n);
        n += q2;
    }
    // This blank is not counted in n; the size checks above reserve its byte with their + 1.
    buffer[static_cast<size_t>(n)] = std::byte{' '};
    return n;
}

// Appends one record at the 1-based nextFree: two bytes of code, two bytes of length, then the
// text. The error byte must be clear on entry, since it is how a failure in SUBTP1 is recognised.
bool storeTextRecord(HDTEXT hdtext, std::span<const std::byte> buffer, int32_t n, int32_t kind)
{
    const int32_t free = hdtext.nextFree();
    if (free < 1 || free + 3 > HDTEXT::kStoreBytes) {
        textStoreFull();
        return false;
    }
    const auto area = hdtext.store();
    std::string lineText(static_cast<size_t>(n), ' ');
    std::transform(buffer.begin(), buffer.begin() + n, lineText.begin(), [](std::byte b) { return char(b); });
    int32_t position = free + 4;
    int16_t code = 0;
    int32_t width = 0;
    SUBTP1(lineText, n, area, position, code, width, kind);
    if (engineBlock<REQSTS>().errorByte() != 0)
        return false;
    const auto length = static_cast<int16_t>(position);
    // The header is written only after SUBTP1 succeeds, so a refused line leaves nextFree unmoved.
    // memcpy is used because a record may start at an odd byte.
    std::memcpy(area.data() + free - 1, &code, 2);
    std::memcpy(area.data() + free + 1, &length, 2);
    // With free 1 and 10 stored bytes, the header takes bytes 1 to 4, the text 5 to 14, and the
    // next record starts at 15.
    hdtext.setNextFree(free + position + 4);
    if (hdtext.nextFree() > HDTEXT::kStoreBytes) {
        textStoreFull();
        return false;
    }
    return true;
}

}  // namespace zolva::engine
