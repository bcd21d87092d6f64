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

namespace zolva::engine {
namespace {

struct PhraseWord {
    std::string_view word;
    int32_t code;
};

// The statement phrases. The verbs' kinds are the dispatcher's: PRINT 2, LIST 1, the others 3.
// MULTI-PASS is the summing verb that makes the request multi-pass: each pass is parsed and
// sorted on its own and its result joined into the internal matrix, and the report is written
// once, after the last pass. The word says what it does and cannot be mistaken for a field
// name of a master file, whose names do not contain a hyphen.
constexpr std::array kStatementPhrases{
    PhraseWord{"FILE", phrase::kFile},
    PhraseWord{"HEADING", phrase::kHeading},
    PhraseWord{"PRINT", phrase::kPrint},
    PhraseWord{"SUM", phrase::kSum},
    PhraseWord{"MULTI-PASS", phrase::kMultiPass},
    PhraseWord{"WRITE", phrase::kWrite},
    PhraseWord{"ADD", phrase::kAdd},
    PhraseWord{"COUNT", phrase::kCount},
    PhraseWord{"BY", phrase::kBy},
    PhraseWord{"ACROSS", phrase::kAcross},
    PhraseWord{"IF", phrase::kIf},
    PhraseWord{"ON", phrase::kOn},
    PhraseWord{"LIST", phrase::kList},
    PhraseWord{"FOOTING", phrase::kFooting},
    PhraseWord{"FOR", phrase::kFor},
    PhraseWord{"RANKED", phrase::kRanked},
    PhraseWord{"WHERE", phrase::kWhere},
};
constexpr size_t kStatementCompare = 12;

// The ON TABLE words, in their 8-character forms. The open codes: RECAP, NOTOTAL and PCHOLD
// are the words the workbench writes for codes 1, 11 and 13; SUMMARIZE (3) gives the
// grand-total line with its computed columns evaluated again from the sums, the table-level
// form of the SUMMARIZE sort option; PAGE-BREAK (10) puts the table sub-heading and sub-footing
// that follow on pages of their own, which is what the negative indexes it asks for mean to
// the output side.
constexpr std::array kTableWords{
    PhraseWord{"RECAP", tableWord::kRecap},        PhraseWord{"COLUMN-T", tableWord::kColumnTotal},
    PhraseWord{"SUMMARIZ", tableWord::kSummarize}, PhraseWord{"ROW-TOTA", tableWord::kRowTotal},
    PhraseWord{"HOLD", tableWord::kHold},          PhraseWord{"SAVE", tableWord::kSave},
    PhraseWord{"SAVB", tableWord::kSavb},          PhraseWord{"SUBHEAD", tableWord::kSubhead},
    PhraseWord{"SUBFOOT", tableWord::kSubfoot},    PhraseWord{"PAGE-BRE", tableWord::kPageBreak},
    PhraseWord{"NOTOTAL", tableWord::kNoTotal},    PhraseWord{"SET", tableWord::kSet},
    PhraseWord{"PCHOLD", tableWord::kPcHold},
};
constexpr size_t kTableCompare = 8;

// The prefix words, with the codes of the display phrase's prefix table. Only the forms with
// a dot stand alone: CNT* is the count of every field's segment, not a prefix word.
constexpr std::array kPrefixWords{
    PhraseWord{"AVE.", 1},  PhraseWord{"MAX.", 2},      PhraseWord{"MIN.", 3},  PhraseWord{"PCT.", 4},
    PhraseWord{"FST.", 5},  PhraseWord{"LST.", 6},      PhraseWord{"ASQ.", 7},  PhraseWord{"TOT.", 8},
    PhraseWord{"CNT.", 9},  PhraseWord{"SUM.", 11},     PhraseWord{"ALL.", 12}, PhraseWord{"RPCT.", 14},
    PhraseWord{"SEG.", 15}, PhraseWord{"PCT.CNT.", 16},
};
constexpr size_t kPrefixCompare = 8;

// The word as written: its first `length` characters, never more than the text holds.
std::string_view wordPart(int32_t length, std::string_view word)
{
    if (length <= 0)
        return {};
    return word.substr(0, std::min(word.size(), static_cast<size_t>(length)));
}

template <size_t N>
int32_t lookUp(const std::array<PhraseWord, N>& table, std::string_view word, size_t compared)
{
    if (word.empty())
        return 0;
    word = word.substr(0, std::min(word.size(), compared));
    for (const auto& entry : table)
        if (entry.word == word)
            return entry.code;
    return 0;
}

}  // namespace

int32_t STAPH()
{
    const auto reqsts = engineBlock<REQSTS>();
    const int32_t length = reqsts.wordLength();
    // A longer word cannot be a phrase word, whatever its first 12 characters are.
    if (length <= 0 || length > static_cast<int32_t>(kStatementCompare))
        return 0;
    return lookUp(kStatementPhrases, wordPart(length, reqsts.currentWord()), kStatementCompare);
}

int32_t statementPhrase(std::string_view word)
{
    if (word.empty() || word.size() > kStatementCompare)
        return 0;
    return lookUp(kStatementPhrases, word, kStatementCompare);
}

int32_t TABPH(int32_t length, std::string_view word)
{
    return lookUp(kTableWords, wordPart(length, word), kTableCompare);
}

int32_t OPTPH(int32_t length, std::string_view word)
{
    const std::string_view written = wordPart(length, word);
    // PCT.CNT.SALES is a prefixed field, not the prefix word PCT.CNT.
    if (written.size() > kPrefixCompare)
        return 0;
    return lookUp(kPrefixWords, written, kPrefixCompare);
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
