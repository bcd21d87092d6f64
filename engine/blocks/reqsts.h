// REQSTS (slot 13), the request status block: the word reader's state, the
// current word and line, the error byte and the number of the next message.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it REQSTS too; what it names the "message area"
// (text length, then the text) is the word length +0 and the current word +8,
// and its "text area" is the request line from +164.
class REQSTS : public BlockView<588> {
public:
    static constexpr int kSlot = 13;
    using BlockView::BlockView;

    // End states of the word reader (+148).
    static constexpr int32_t kMoreText = 0;
    static constexpr int32_t kRequestEnded = 1;
    static constexpr int32_t kFilePartFollows = 2;
    static constexpr int32_t kEndAfterParse = 3;
    static constexpr int32_t kPassFollows = 4;  // MORE PASS: a further pass of the request

    static constexpr int32_t kWordAreaLength = 80;
    static constexpr int32_t kLineAreaLength = 416;
    // An ordinary request line (card image) takes 130 characters.
    static constexpr int32_t kCardLength = 130;

    // +0, int32: length of the current word, 0 = no further word; also the
    // length of a message insert put in the word area (4 a number, 8 a name).
    int32_t wordLength() const { return get<int32_t, 0>(); }
    void setWordLength(int32_t v) { set<int32_t, 0>(v); }
    // +4 to the end: the bytes the generic read interface is linked to.
    std::span<std::byte> readLinkBytes() const { return bytes(4, kSize - 4); }

    // +8, 80 characters: the current word (compared on 1 to 12 characters) or
    // the insert of the next message, blank-padded.
    std::string_view currentWord() const { return text<8, kWordAreaLength>(); }
    // The current word as read: its first wordLength() characters.
    std::string_view word() const
    {
        const int32_t length = std::clamp(wordLength(), 0, kWordAreaLength);
        return currentWord().substr(0, static_cast<size_t>(length));
    }
    // Puts a word or insert in the area, blank-padded, and its length in +0.
    void setCurrentWord(std::string_view word)
    {
        setText<8, kWordAreaLength>(word);
        setWordLength(static_cast<int32_t>(std::min<size_t>(word.size(), kWordAreaLength)));
    }

    // +4 ... +139, bit string: while a FOR report is set up for output, one
    // NOPRINT bit per matrix column (the parse is over; the word area is free).
    bool forNoPrintColumn(int32_t column) const { return bit<4, 136>(column); }
    void setForNoPrintColumn(int32_t column, bool on) { setBit<4, 136>(column, on); }

    // +144, byte: 1 = the request fails. Every phase sets it on failure and
    // stops when it finds it set.
    int8_t errorByte() const { return get<int8_t, 144>(); }
    void setErrorByte(int8_t v) { set<int8_t, 144>(v); }

    // +148, int32: end state set by the word reader (kMoreText ... kPassFollows);
    // the output side reads any positive value as "ended or gave up".
    int32_t endState() const { return get<int32_t, 148>(); }
    void setEndState(int32_t v) { set<int32_t, 148>(v); }

    // +152, int32: number of the message that the next failing step issues;
    // the phrase dispatcher also passes the text kind (2 heading, 3 footing).
    int32_t messageNumber() const { return get<int32_t, 152>(); }
    void setMessageNumber(int32_t v) { set<int32_t, 152>(v); }

    // +156, int32: characters of the current line not yet read. A word is given
    // back by adding its length + 1 here and subtracting it from +160; a command
    // is planted by setting this to its length and +160 to 0.
    int32_t unreadCount() const { return get<int32_t, 156>(); }
    void setUnreadCount(int32_t v) { set<int32_t, 156>(v); }

    // +160, int32: read position in the current line (1-based).
    int32_t readPosition() const { return get<int32_t, 160>(); }
    void setReadPosition(int32_t v) { set<int32_t, 160>(v); }

    // +164 ... +579: the current request line. Generated phrases take up to 416
    // bytes; the driver's count messages and the next FILE text use the first
    // 130; the output side keeps its 164-character page-number line, its
    // 392-character heading line and the 70-character command it plants here.
    std::span<std::byte> lineArea() const { return area<164, kLineAreaLength>(); }
    std::string_view lineText() const { return text<164, kLineAreaLength>(); }
    // Writes a line, blank-padded over the whole area.
    void setLineText(std::string_view line) { setText<164, kLineAreaLength>(line); }
    // +177 to the end of the card: where the graph's counts are formatted.
    std::span<std::byte> graphCountsLine() const { return area<177, kCardLength - (177 - 164)>(); }
    // +184: the file name of the FILE phrase that starts the next request part,
    // counted from the start of the line.
    static constexpr size_t kNextFileNameAt = 184 - 164;

    // +296, 48 characters: generated TOTAL test text (parse time, inside the line).
    std::span<std::byte> totalTestText() const { return area<296, 48>(); }
    // +364, 204 characters: generated COMPUTE text (parse time, inside the line).
    std::span<std::byte> computeText() const { return area<364, 204>(); }

    // +556, 20 characters: work text kept while heading lines are written.
    std::span<std::byte> headingWorkText() const { return area<556, 20>(); }

    // +580 and +584, int32: the two answer work words of the output side
    // (which = 1 or 2).
    int32_t answerWord(int32_t which) const { return getIndexed<int32_t>(576, 4, which, 1, 2); }
    void setAnswerWord(int32_t which, int32_t v) { setIndexed<int32_t>(576, 4, which, 1, 2, v); }
};

}  // namespace zolva::engine
