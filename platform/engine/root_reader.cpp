// The engine's word reader: the words of a TABLE request, read from the line
// area of REQSTS, the next request line fetched when one is used up.
#include "platform/qnparse/request_words.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_reader.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"
#include "platform/engine/root_messages.h"
#include "platform/win/names.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace zolva::engine {

namespace {

constexpr std::size_t kAreaLength = REQSTS::kLineAreaLength;
constexpr std::size_t kWordArea = REQSTS::kWordAreaLength;
static_assert(kRequestLineLength == REQSTS::kCardLength);
// An empty text that still points somewhere: the block views copy texts with
// memcpy, which must not be handed a null pointer even for no bytes.
constexpr std::string_view kNoText = "";
// How much of a refused line its message shows.
constexpr std::size_t kRefusedLineShown = 40;

// A request line as the line area takes it: tabs made blanks, trailing blanks
// and a carriage return dropped.
std::string cardText(std::string_view line)
{
    std::string text(line);
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    const auto last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

// One word as the scanner found it.
struct Token {
    std::string text;       // as the word area gets it (a literal without its quotes)
    std::size_t start = 0;  // where it began in the line (its opening quote)
    bool quoted = false;    // begun by a quote of either kind
};

// The line being read and the reader's place in it and in the request. Read
// from REQSTS before each operation and written back after it, so that what
// the parsers change by hand is always taken into account.
struct Cursor {
    std::string line = std::string(kAreaLength, ' ');
    std::size_t position = 0;  // next character to read
    std::size_t end = 0;       // the line ends here
    std::size_t nextLine = 0;  // the request line fetched next
    bool fetched = false;      // line holds a line the reader fetched
};

// What a step of the reader came to.
enum class Step {
    word,         // a word was read
    lineEnd,      // the current line is used up (and fetching was not allowed)
    endOfLines,   // no request line is left
    lineTooLong,  // the next request line is longer than a card
};

bool isSpace(char c)
{
    return c == ' ';
}

// The next word of line[position, end), or nothing when only blanks remain.
// next is where reading goes on: behind the blank that follows the word.
std::optional<Token> scanWord(std::string_view line, std::size_t position, std::size_t end, std::size_t& next)
{
    std::size_t s = position;
    while (s < end && isSpace(line[s]))
        ++s;
    if (s >= end)
        return std::nullopt;

    // The line's last non-blank character + 1: where an unclosed quote stops.
    std::size_t lastUsed = end;
    while (lastUsed > s && isSpace(line[lastUsed - 1]))
        --lastUsed;

    Token token;
    token.start = s;
    std::size_t wordEnd = s;
    if (line[s] == '"' || line[s] == '\'') {
        // The quote rules are the request language's: '' inside '...', "..." heading lines.
        token.quoted = true;
        auto quoted = qnparse::scanQuotedWord(line, s, end, lastUsed);
        wordEnd = quoted.end;
        token.text = std::move(quoted.text);
        if (line[s] == '\'' && token.text.empty())
            token.text = " ";
    } else {
        while (wordEnd < end && !isSpace(line[wordEnd]))
            ++wordEnd;
        // Words outside quotes are the language's and compare in upper case, as the
        // phrase tables and names are written; quoted texts keep their case.
        token.text = win::upperCopy(line.substr(s, wordEnd - s));
    }
    next = (wordEnd < end && isSpace(line[wordEnd])) ? wordEnd + 1 : wordEnd;
    return token;
}

bool isEndWord(const Token& token)
{
    return !token.quoted && (win::equalsNoCase(token.text, "END") || win::equalsNoCase(token.text, "RUN"));
}

// A FILE part or a pass that the reader stopped in front of.
struct FilePart {
    std::string fileName;  // empty for a pass
    Cursor resume;         // where the next part's words begin
    bool pass = false;
    int32_t endState() const { return pass ? REQSTS::kPassFollows : REQSTS::kFilePartFollows; }
};

// What MORE starts: another FILE part (with its file name) or another pass.
struct Boundary {
    std::string fileName;
    bool pass = false;
};

// What rtUnreadWord needs of the last word read.
struct LastWord {
    std::size_t start = 0;
    std::size_t positionAfter = 0;
    std::size_t endAfter = 0;
    std::string delivered;  // what went to the word area
    bool quoted = false;
};

// Everything the reader keeps besides REQSTS.
struct ReaderPlace {
    std::size_t nextLine = 0;
    bool ended = false;
    std::optional<FilePart> part;
    std::optional<LastWord> last;
};

// One kept state of rtReaderSave.
struct SavedState {
    int32_t wordLength = 0;
    std::array<char, kWordArea> word{};
    int32_t endState = 0;
    int32_t unread = 0;
    int32_t position = 0;
    std::string line;
    ReaderPlace place;
};

struct Reader {
    std::vector<std::string> lines;
    ReaderPlace place;
    std::vector<SavedState> saved;
};

Reader& reader()
{
    static Reader r;
    return r;
}

// The cursor that REQSTS describes now.
Cursor cursorFromBlock(const REQSTS& block, const ReaderPlace& place)
{
    Cursor c;
    c.line.assign(block.lineText());
    c.line.resize(kAreaLength, ' ');
    const int64_t read = block.readPosition();
    const int64_t unread = block.unreadCount();
    const auto area = static_cast<int64_t>(kAreaLength);
    const int64_t position = std::clamp<int64_t>(read, 0, area);
    const int64_t end = std::clamp<int64_t>(read + unread, position, area);
    c.position = static_cast<std::size_t>(position);
    c.end = static_cast<std::size_t>(end);
    // Planted text may start at position 1 as well as 0: a non-blank first
    // character with text left to read means nothing was read yet.
    if (c.position == 1 && c.end > 1 && !isSpace(c.line[0]))
        c.position = 0;
    c.nextLine = place.nextLine;
    return c;
}

void writeCursor(REQSTS& block, const Cursor& c)
{
    if (c.fetched)
        block.setLineText(c.line);
    block.setReadPosition(static_cast<int32_t>(c.position));
    block.setUnreadCount(static_cast<int32_t>(c.end - c.position));
}

// Reads the next word at the cursor; fetches request lines when fetch is set.
// On lineTooLong, refused is the index of the line.
Step step(Cursor& c, const std::vector<std::string>& lines, bool fetch, Token& token, std::size_t& refused)
{
    for (;;) {
        std::size_t next = 0;
        if (auto found = scanWord(c.line, c.position, c.end, next)) {
            token = std::move(*found);
            c.position = next;
            return Step::word;
        }
        if (!fetch)
            return Step::lineEnd;
        if (c.nextLine >= lines.size())
            return Step::endOfLines;
        const std::string& candidate = lines[c.nextLine];
        if (candidate.size() > kRequestLineLength) {
            refused = c.nextLine;
            return Step::lineTooLong;
        }
        c.line.assign(candidate);
        c.line.resize(kAreaLength, ' ');
        c.position = 0;
        c.end = kRequestLineLength;
        c.fetched = true;
        ++c.nextLine;
    }
}

// When the word just read is MORE and FILE and a name follow, or MORE and
// PASS, the boundary (and the cursor moved past it); otherwise nothing, the
// cursor unchanged. fetch tells whether the words after MORE may be on the
// following request lines.
std::optional<Boundary> filePartAfter(const Token& word, Cursor& c, const std::vector<std::string>& lines, bool fetch)
{
    if (word.quoted || !win::equalsNoCase(word.text, "MORE"))
        return std::nullopt;
    Cursor ahead = c;
    Token file;
    Token name;
    std::size_t refused = 0;
    if (step(ahead, lines, fetch, file, refused) != Step::word || file.quoted)
        return std::nullopt;
    if (win::equalsNoCase(file.text, "PASS")) {
        c = std::move(ahead);
        return Boundary{{}, true};
    }
    if (!win::equalsNoCase(file.text, "FILE"))
        return std::nullopt;
    if (step(ahead, lines, fetch, name, refused) != Step::word || name.quoted || isEndWord(name))
        return std::nullopt;
    c = std::move(ahead);
    return Boundary{name.text, false};
}

void noWord(REQSTS& block, int32_t endState)
{
    block.setCurrentWord(kNoText);
    block.setEndState(endState);
}

// The driver starts the next FILE part by clearing +156 and +160 after the
// reader stopped at the part boundary: the reader goes on behind its FILE name.
void resumeFilePart(REQSTS& block, ReaderPlace& place, Cursor& c)
{
    if (!place.part || block.readPosition() != 0 || block.unreadCount() != 0)
        return;
    c = place.part->resume;
    c.fetched = true;  // the planted FILE text gives way to the saved line
    place.nextLine = c.nextLine;
    place.part.reset();
    block.setEndState(REQSTS::kMoreText);
}

// Stops at a FILE part or pass boundary, c being just past its words: the
// rest of the line belongs to the next part and is kept for it; until then
// the line counts as read.
void standAtFilePart(REQSTS& block, ReaderPlace& place, Cursor c, Boundary boundary)
{
    place.nextLine = c.nextLine;
    Cursor shown = c;
    shown.position = shown.end;
    writeCursor(block, shown);
    c.fetched = false;
    place.part = FilePart{std::move(boundary.fileName), c, boundary.pass};
    place.last.reset();
    noWord(block, place.part->endState());
}

// rtNextWord and rtPeekWord: fetch tells whether the next line may be taken.
void readWord(bool fetch)
{
    Reader& r = reader();
    REQSTS block = engineBlock<REQSTS>();
    if (!block.valid())
        return;
    ReaderPlace& place = r.place;
    Cursor c = cursorFromBlock(block, place);
    resumeFilePart(block, place, c);

    // Past the end of the request, or at a part boundary, only what is left
    // of the line (planted text) is read; no further line is fetched.
    const bool linesLeft = !place.ended && !place.part;
    const bool mayFetch = fetch && linesLeft;
    Token token;
    std::size_t refused = 0;
    const Step got = step(c, r.lines, mayFetch, token, refused);
    place.nextLine = c.nextLine;

    if (got == Step::lineTooLong) {
        writeCursor(block, c);
        place.ended = true;
        place.last.reset();
        noWord(block, REQSTS::kRequestEnded);
        block.setErrorByte(1);
        const std::string text = r.lines[refused].substr(0, kRefusedLineShown);
        rtMessage(msg::kLineTooLongMessage, text);
        return;
    }
    if (got != Step::word) {
        writeCursor(block, c);
        place.last.reset();
        if (place.part)
            noWord(block, place.part->endState());
        else if (place.ended || got == Step::endOfLines) {
            place.ended = true;
            noWord(block, REQSTS::kRequestEnded);
        } else {
            block.setCurrentWord(kNoText);  // the peek met the line's end
        }
        return;
    }
    if (isEndWord(token)) {
        c.position = c.end;  // what follows END on its line is not the request's
        writeCursor(block, c);
        place.ended = true;
        place.last.reset();
        noWord(block, REQSTS::kRequestEnded);
        return;
    }
    if (auto boundary = filePartAfter(token, c, r.lines, linesLeft)) {
        standAtFilePart(block, place, c, std::move(*boundary));
        return;
    }
    writeCursor(block, c);
    block.setCurrentWord(token.text);
    const auto length = static_cast<std::size_t>(block.wordLength());
    place.last =
        LastWord{token.start, c.position, c.end, std::string(block.currentWord().substr(0, length)), token.quoted};
}

}  // namespace

void setRequestText(std::vector<std::string> lines, std::size_t line, std::size_t column)
{
    Reader& r = reader();
    r.lines.clear();
    r.lines.reserve(lines.size());
    for (const std::string& text : lines)
        r.lines.push_back(cardText(text));
    r.place = ReaderPlace{};
    r.saved.clear();

    REQSTS block = engineBlock<REQSTS>();
    block.setCurrentWord(kNoText);
    block.setEndState(REQSTS::kMoreText);
    block.setLineText(kNoText);
    block.setReadPosition(0);
    block.setUnreadCount(0);

    r.place.nextLine = std::min(line, r.lines.size());
    // The first line goes in the line area at once, read up to the column, so
    // that the reader stands after the file phrase; a line too long stays to
    // be refused when the first word is read.
    if (line < r.lines.size() && r.lines[line].size() <= kRequestLineLength) {
        const std::size_t start = std::min(column, kRequestLineLength);
        block.setLineText(r.lines[line]);
        block.setReadPosition(static_cast<int32_t>(start));
        block.setUnreadCount(static_cast<int32_t>(kRequestLineLength - start));
        r.place.nextLine = line + 1;
    }
}

void rtNextWord()
{
    readWord(true);
}

void rtPeekWord()
{
    readWord(false);
}

bool rtNextLine()
{
    Reader& r = reader();
    REQSTS block = engineBlock<REQSTS>();
    if (!block.valid())
        return false;
    ReaderPlace& place = r.place;
    if (place.part) {
        noWord(block, place.part->endState());
        return false;
    }
    if (place.ended || place.nextLine >= r.lines.size()) {
        // The current line counts as read, as when rtNextWord runs out of lines.
        block.setReadPosition(std::clamp(block.readPosition() + block.unreadCount(), 0, REQSTS::kLineAreaLength));
        block.setUnreadCount(0);
        place.ended = true;
        place.last.reset();
        noWord(block, REQSTS::kRequestEnded);
        return false;
    }
    const std::string& candidate = r.lines[place.nextLine];
    if (candidate.size() > kRequestLineLength) {
        place.ended = true;
        place.last.reset();
        noWord(block, REQSTS::kRequestEnded);
        block.setErrorByte(1);
        rtMessage(msg::kLineTooLongMessage, candidate.substr(0, kRefusedLineShown));
        return false;
    }
    block.setLineText(candidate);
    block.setReadPosition(0);
    block.setUnreadCount(static_cast<int32_t>(kRequestLineLength));
    ++place.nextLine;
    place.last.reset();

    // A line that ends the request is no text line: its end word is read for real.
    std::string line(candidate);
    line.resize(kAreaLength, ' ');
    std::size_t next = 0;
    const auto first = scanWord(line, 0, kRequestLineLength, next);
    if (!first)
        return true;
    bool ends = isEndWord(*first);
    if (!ends) {
        Cursor ahead = cursorFromBlock(block, place);
        ahead.position = next;
        ends = filePartAfter(*first, ahead, r.lines, true).has_value();
    }
    if (ends) {
        readWord(true);
        return false;
    }
    return true;
}

int32_t rtLookAhead(std::span<char> buffer)
{
    std::fill(buffer.begin(), buffer.end(), ' ');
    Reader& r = reader();
    const REQSTS block = engineBlock<REQSTS>();
    if (!block.valid())
        return 0;
    // As readWord does it, on copies.
    const ReaderPlace& place = r.place;
    Cursor c = cursorFromBlock(block, place);
    bool partPending = place.part.has_value();
    if (partPending && block.readPosition() == 0 && block.unreadCount() == 0) {
        c = place.part->resume;
        partPending = false;
    }
    const bool linesLeft = !place.ended && !partPending;
    Token token;
    std::size_t refused = 0;
    if (step(c, r.lines, linesLeft, token, refused) != Step::word || isEndWord(token) ||
        filePartAfter(token, c, r.lines, linesLeft))
        return 0;
    const std::size_t length = std::min({token.text.size(), buffer.size(), kWordArea});
    std::copy_n(token.text.begin(), length, buffer.begin());
    return static_cast<int32_t>(length);
}

void rtUnreadWord()
{
    Reader& r = reader();
    REQSTS block = engineBlock<REQSTS>();
    if (!r.place.last || !block.valid())
        return;
    const LastWord& last = *r.place.last;
    if (block.readPosition() != static_cast<int32_t>(last.positionAfter) ||
        block.unreadCount() != static_cast<int32_t>(last.endAfter - last.positionAfter))
        return;
    block.setReadPosition(static_cast<int32_t>(last.start));
    block.setUnreadCount(static_cast<int32_t>(last.endAfter - last.start));
    r.place.last.reset();
}

void rtEndWord()
{
    Reader& r = reader();
    REQSTS block = engineBlock<REQSTS>();
    if (!block.valid())
        return;
    const auto length = static_cast<std::size_t>(std::clamp<int32_t>(block.wordLength(), 0, REQSTS::kWordAreaLength));
    Token word;
    word.text.assign(block.currentWord().substr(0, length));
    // A literal the reader gave (its quotes already taken off) is no end word.
    const auto& last = r.place.last;
    word.quoted = last && last->quoted && last->delivered == word.text;
    if (word.text.empty())
        return;
    if (isEndWord(word)) {
        Cursor c = cursorFromBlock(block, r.place);
        c.position = c.end;
        writeCursor(block, c);
        r.place.ended = true;
        r.place.last.reset();
        noWord(block, REQSTS::kRequestEnded);
        return;
    }
    if (r.place.ended || r.place.part)
        return;
    Cursor c = cursorFromBlock(block, r.place);
    if (auto boundary = filePartAfter(word, c, r.lines, true))
        standAtFilePart(block, r.place, c, std::move(*boundary));
}

void rtReaderSave()
{
    Reader& r = reader();
    const REQSTS block = engineBlock<REQSTS>();
    SavedState state;
    state.wordLength = block.wordLength();
    const std::string_view word = block.currentWord();
    std::fill(state.word.begin(), state.word.end(), ' ');
    std::copy_n(word.begin(), std::min(word.size(), state.word.size()), state.word.begin());
    state.endState = block.endState();
    state.unread = block.unreadCount();
    state.position = block.readPosition();
    state.line.assign(block.lineText());
    state.place = r.place;
    r.saved.push_back(std::move(state));
}

void rtReaderRestore()
{
    Reader& r = reader();
    if (r.saved.empty())
        return;
    SavedState state = std::move(r.saved.back());
    r.saved.pop_back();
    REQSTS block = engineBlock<REQSTS>();
    block.setCurrentWord(std::string_view(state.word.data(), state.word.size()));
    block.setWordLength(state.wordLength);
    block.setEndState(state.endState);
    block.setUnreadCount(state.unread);
    block.setReadPosition(state.position);
    block.setLineText(state.line);
    r.place = std::move(state.place);
}

void rtSyntaxMsg(int32_t number)
{
    REQSTS block = engineBlock<REQSTS>();
    const auto length = static_cast<std::size_t>(std::clamp<int32_t>(block.wordLength(), 0, REQSTS::kWordAreaLength));
    const std::string word(block.currentWord().substr(0, length));
    rtMessage(number, word);
    block.setErrorByte(1);
}

std::string_view pendingFilePart()
{
    const auto& part = reader().place.part;
    return part && !part->pass ? std::string_view(part->fileName) : std::string_view();
}

bool passPending()
{
    const auto& part = reader().place.part;
    return part && part->pass;
}

}  // namespace zolva::engine
