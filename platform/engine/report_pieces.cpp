// The report module's small text services: numbered FORMAT pieces, the first set bit of a bit
// string and the terminal answer of the engine's prompts.
#include "platform/engine/report_pieces.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace zolva::engine {
namespace {

// Writes piece at the 1-based position when it fits wholly; answers the position after it, or
// the position unchanged when it does not fit.
int32_t writeAt(std::span<char> text, int32_t position, std::string_view piece)
{
    if (position < 1 || static_cast<size_t>(position - 1) + piece.size() > text.size())
        return position;
    std::copy(piece.begin(), piece.end(), text.begin() + (position - 1));
    return position + static_cast<int32_t>(piece.size());
}

AnswerSource& answerSource()
{
    static AnswerSource source;
    return source;
}

}  // namespace

int32_t PPADD(std::span<char> text, int32_t position, int32_t count, std::string_view piece)
{
    std::string out = std::to_string(count);
    for (const char c : piece)
        if (c != ' ')
            out += c;
    return writeAt(text, position, out);
}

int32_t PQPADD(std::span<char> text, int32_t position, int32_t column, std::string_view piece, int32_t& currentColumn)
{
    currentColumn = column;
    const size_t q = piece.find('Q');
    if (q == std::string_view::npos)
        return writeAt(text, position, piece);
    const size_t places = std::min<size_t>(q, 3);
    const std::string digits = std::to_string(column);
    std::string out(piece.substr(0, q - places));
    if (digits.size() <= places) {
        // The places before the number keep the piece's own characters ("0" or blank).
        out += piece.substr(q - places, places - digits.size());
        out += digits;
    } else {
        out += digits;
    }
    out += piece.substr(q);
    return writeAt(text, position, out);
}

bool QPADD(std::span<char> field, int32_t number, char fill)
{
    const std::string digits = std::to_string(number);
    if (digits.size() > field.size()) {
        std::fill(field.begin(), field.end(), '*');
        return false;
    }
    const size_t lead = field.size() - digits.size();
    std::fill(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(lead), fill);
    std::copy(digits.begin(), digits.end(), field.begin() + static_cast<std::ptrdiff_t>(lead));
    return true;
}

int32_t FIRSTB(int32_t count, std::span<const std::byte> bits)
{
    const int32_t limit = std::min<int64_t>(count, static_cast<int64_t>(bits.size()) * 8);
    for (int32_t n = 1; n <= limit; ++n) {
        const auto mask = static_cast<std::byte>(0x80 >> ((n - 1) % 8));
        if ((bits[static_cast<size_t>((n - 1) / 8)] & mask) != std::byte{0})
            return n;
    }
    return 0;
}

void setAnswerSource(AnswerSource source)
{
    answerSource() = std::move(source);
}

std::optional<std::string> rtReadAnswer()
{
    std::optional<std::string> answer;
    if (answerSource()) {
        answer = answerSource()();
    } else {
        std::string line;
        if (std::getline(std::cin, line))
            answer = std::move(line);
    }
    if (answer) {
        while (!answer->empty() && (answer->back() == ' ' || answer->back() == '\r'))
            answer->pop_back();
    }
    return answer;
}

}  // namespace zolva::engine
