// The request language's shared words and quote rules.
#include "platform/qnparse/request_words.h"

namespace zolva::qnparse {

// The word MULTI-PASS says what it does and cannot be mistaken for a field name of a master
// file, whose names do not contain a hyphen.
const std::array<std::string_view, 17> kStatementWords{
    "FILE",   "HEADING", "PRINT", "SUM",  "MULTI-PASS", "WRITE", "ADD",    "COUNT", "BY",
    "ACROSS", "IF",      "ON",    "LIST", "FOOTING",    "FOR",   "RANKED", "WHERE",
};

const std::array<std::string_view, 26> kSortOptionWords{
    "FOLD-LIN", "SKIP-LIN", "SUB-TOTA", "SUMMARIZ", "PAGE-BRE", "RECOMPUT", "COMPUTE ", "RECAP   ", "SUP-PRIN",
    "NOPRINT ", "UNDER-LI", "SUBHEAD ", "SUBFOOT ", "SUBTOTAL", "AS      ", "REPAGE  ", "FROM    ", "TO      ",
    "IN-GROUP", "IN      ", "ROW-TOTA", "COLUMN-T", "COLUMNS ", "ROWS    ", "ROWS    ", "WHEN    ",
};

const std::array<std::string_view, 18> kVerbOptionWords{
    "AND     ", "AS      ", "OVER    ", "COUNT   ", "COLUMN-T", "ROW-TOTA", "HOLD    ", "SAVE    ", "SAVB    ",
    "        ", "COMPUTE ", "SUB-TOTA", "NOPRINT ", "SUP-PRIN", "IN      ", "FOLD-LIN", "SKIP-LIN", "WITHIN  ",
};

const std::array<std::string_view, 15> kVerbPrefixes{
    "AVE", "MAX", "MIN", "PCT", "FST", "LST", "ASQ", "TOT", "CNT", "   ", "SUM", "ALL", "   ", "RPC", "SEG",
};

const std::array<std::string_view, 12> kColumnListPrefixes{
    "AVE.", "MAX.", "MIN.", "PCT.", "FST.", "LST.", "ASQ.", "TOT.", "CNT.", "....", "SUM.", "ALL.",
};

// The open codes: RECAP, NOTOTAL and PCHOLD are the words the workbench writes for codes 1, 11
// and 13; SUMMARIZE (3) gives the grand-total line with its computed columns evaluated again
// from the sums; PAGE-BREAK (10) puts the table sub-heading and sub-footing that follow on
// pages of their own.
const std::array<std::string_view, 13> kTableWords{
    "RECAP",   "COLUMN-T", "SUMMARIZ", "ROW-TOTA", "HOLD", "SAVE",   "SAVB",
    "SUBHEAD", "SUBFOOT",  "PAGE-BRE", "NOTOTAL",  "SET",  "PCHOLD",
};

// Only the forms with a dot stand alone: CNT* is the count of every field's segment, not a
// prefix word.
const std::array<PrefixWord, 14> kPrefixWords{
    PrefixWord{"AVE.", 1},  PrefixWord{"MAX.", 2},      PrefixWord{"MIN.", 3},  PrefixWord{"PCT.", 4},
    PrefixWord{"FST.", 5},  PrefixWord{"LST.", 6},      PrefixWord{"ASQ.", 7},  PrefixWord{"TOT.", 8},
    PrefixWord{"CNT.", 9},  PrefixWord{"SUM.", 11},     PrefixWord{"ALL.", 12}, PrefixWord{"RPCT.", 14},
    PrefixWord{"SEG.", 15}, PrefixWord{"PCT.CNT.", 16},
};

const HoldFormatEntry kHoldFormats[32] = {
    {"DIF", 1, 0, 7},       {"LOTUS", 1, 0, 9},      {"WP", 3, 16, 10},      {"WKS", 1, 16, 20},
    {"WK1", 1, 16, 21},     {"WRK", 1, 16, 22},      {"WR1", 1, 16, 23},     {"DBASE2", 1, 16, 30},
    {"DBASEIV", 1, 16, 31}, {"DBASEIII", 1, 16, 31}, {"DBASEII", 1, 16, 30}, {"DBASE4", 1, 16, 31},
    {"DBASE3", 1, 16, 31},  {"DBASE", 1, 16, 31},    {"COMMA", 1, 0, 9},     {"CALC", 1, 0, 17},
    {"CALCC", 1, 0, 17},    {"CALCB", 1, 0, 17},     {"ZOLVA", 1, 16, 2},    {"EXCEL", 1, 16, 32},
    {"POST", 1, 16, 0},     {"PS", 1, 16, 0},        {"RTF", 3, 16, 600},    {"CLIP", 3, 16, 601},
    {"NOTES", 1, 16, 40},   {"PARADOX", 1, 16, 50},  {"QUATTRO", 1, 16, 51}, {"SAS", 1, 16, 52},
    {"SPSS", 1, 16, 53},    {"STATA", 1, 16, 54},    {"SYSTAT", 1, 16, 55},  {"ALPHA", 0, 0, 0},
};

const std::array<std::string_view, 37> kClauseStopWords{
    ";",          "END",       "HEADING",      "FOOTING",   "SUM",       "WRITE",    "LIST",
    "COUNT",      "PRINT",     "BY",           "RANKED",    "ACROSS",    "FOR",      "ON",
    "IN",         "NOPRINT",   "IN-GROUPS-OF", "COLUMNS",   "ROWS",      "SUBHEAD",  "SUBFOOT",
    "UNDER-LINE", "SKIP-LINE", "SUMMARIZE",    "RECOMPUTE", "SUB-TOTAL", "SUBTOTAL", "PAGE-BREAK",
    "FOLD-LINE",  "REPAGE",    "DATA",         "BAR",       "LABEL",     "POST",     "WHERE",
    "IF",         "WHEN",
};

QuotedWord scanQuotedWord(std::string_view line, std::size_t start, std::size_t end, std::size_t lastUsed)
{
    QuotedWord word;
    if (start >= line.size())
        return word;
    if (line[start] == '"') {
        const std::size_t close = line.substr(0, end).find('"', start + 1);
        word.closed = close != std::string_view::npos;
        word.end = word.closed ? close + 1 : lastUsed;
        word.text.assign(line.substr(start, word.end - start));
        return word;
    }
    std::size_t i = start + 1;
    word.end = lastUsed;
    while (i < lastUsed) {
        if (line[i] == '\'') {
            if (i + 1 < lastUsed && line[i + 1] == '\'') {
                word.text.push_back('\'');
                i += 2;
                continue;
            }
            word.end = i + 1;
            word.closed = true;
            break;
        }
        word.text.push_back(line[i]);
        ++i;
    }
    return word;
}

}  // namespace zolva::qnparse
