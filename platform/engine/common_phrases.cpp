// The phrase tables of the language services: statement phrases, ON TABLE words and prefix
// operators, and the store that appends a display column to the request's column list.
#include "platform/engine/common_phrases.h"

#include <algorithm>
#include <array>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "platform/qnparse/request_words.h"

namespace zolva::engine {
namespace {

// The statement phrases are the request language's shared table: a phrase's number is its
// index + 1, and the verbs' kinds are the dispatcher's (PRINT 2, LIST 1, the others 3).
constexpr size_t kStatementCompare = 12;

// The ON TABLE words are the request language's shared table: a word's code is its index + 1.
constexpr size_t kTableCompare = 8;

// The prefix words are the request language's shared table, with the codes of the display
// phrase's prefix table.
constexpr size_t kPrefixCompare = 8;

// The word as written: its first `length` characters, never more than the text holds.
std::string_view wordPart(int32_t length, std::string_view word)
{
    if (length <= 0)
        return {};
    return word.substr(0, std::min(word.size(), static_cast<size_t>(length)));
}

}  // namespace

int32_t STAPH()
{
    const auto reqsts = engineBlock<REQSTS>();
    const int32_t length = reqsts.wordLength();
    // A longer word cannot be a phrase word, whatever its first 12 characters are.
    if (length <= 0 || length > static_cast<int32_t>(kStatementCompare))
        return 0;
    return statementPhrase(wordPart(length, reqsts.currentWord()));
}

int32_t statementPhrase(std::string_view word)
{
    if (word.empty() || word.size() > kStatementCompare)
        return 0;
    for (size_t i = 0; i < qnparse::kStatementWords.size(); ++i)
        if (qnparse::kStatementWords[i] == word)
            return static_cast<int32_t>(i + 1);
    return 0;
}

int32_t TABPH(int32_t length, std::string_view word)
{
    word = wordPart(length, word);
    if (word.empty())
        return 0;
    word = word.substr(0, std::min(word.size(), kTableCompare));
    for (size_t i = 0; i < qnparse::kTableWords.size(); ++i)
        if (qnparse::kTableWords[i] == word)
            return static_cast<int32_t>(i + 1);
    return 0;
}

int32_t OPTPH(int32_t length, std::string_view word)
{
    const std::string_view written = wordPart(length, word);
    // PCT.CNT.SALES is a prefixed field, not the prefix word PCT.CNT.
    if (written.size() > kPrefixCompare)
        return 0;
    if (written.empty())
        return 0;
    for (const auto& entry : qnparse::kPrefixWords)
        if (entry.word == written)
            return entry.code;
    return 0;
}

int32_t VERBST(int32_t field, int32_t prefixCode)
{
    auto holdblk = engineBlock<HOLDBLK>();
    auto reqsts = engineBlock<REQSTS>();
    const auto refuse = [&reqsts](int32_t message) {
        reqsts.setMessageNumber(message);
        return message;
    };

    if (field < 0 || field > engineBlock<FLDTAB>().fieldCount())
        return refuse(3);
    const int32_t trailing = holdblk.firstExtraColumns() + holdblk.secondExtraColumns();
    if (holdblk.columnListCount() + 1 > HOLDBLK::kMaxColumns ||
        holdblk.dataColumnCount() + 1 > HOLDBLK::kMaxDisplayColumns)
        return refuse(5);

    holdblk.setDataColumnCount(static_cast<int16_t>(holdblk.dataColumnCount() + 1));
    // The new column goes behind the display columns and the ACROSS computations; the trailing
    // entries of both lists move up one place to make room.
    const int32_t position = holdblk.rowTotalColumns() + holdblk.dataColumnCount();
    for (int32_t j = position + trailing - 1; j >= position; --j) {
        holdblk.setColumnField(j + 1, holdblk.columnField(j));
        holdblk.setColumnOperator(j + 1, holdblk.columnOperator(j));
    }
    holdblk.setRunningColumnCount(static_cast<int16_t>(holdblk.runningColumnCount() + 1));
    holdblk.setColumnListCount(static_cast<int16_t>(holdblk.columnListCount() + 1));
    holdblk.setColumnField(position, static_cast<int16_t>(field));
    holdblk.setColumnOperator(position, static_cast<int16_t>(prefixCode));
    if (field > 0)
        engineBlock<RETSTA>().setFieldReferenced(field, true);
    return 0;
}

}  // namespace zolva::engine
