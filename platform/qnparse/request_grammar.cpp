// The painter's reading of a TABLE request: words with the language's quote rules, then one
// clause after another into the tree of request_tree.h. The word tables are the engine's.
#include <algorithm>
#include <cctype>

#include "platform/qnparse/request_tree.h"
#include "platform/qnparse/request_words.h"

namespace zolva::qnparse {

// Node 0 is a placeholder that belongs to no request, so index 0 can mean "none" in firstChild,
// nextSibling and lastChild_. Real nodes start at 1.
RequestTree::RequestTree() : nodes_(1), lastChild_(1, 0) {}

// An index out of range, 0 included, gives the placeholder node instead of reading outside the
// vector, so a walk can follow a link of 0 without a check of its own.
const ParseNode& RequestTree::node(int32_t index) const
{
    if (index <= 0 || index >= size())
        return nodes_[0];
    return nodes_[static_cast<size_t>(index)];
}

// Nodes are appended and never moved or removed here, so the index returned stays good for the
// life of the tree, while a reference from node() may dangle after the next add. A parent of 0
// makes a node that hangs from nothing, as the root does.
int32_t RequestTree::add(int32_t parent, int16_t nodeKind, std::string token)
{
    const auto index = static_cast<int32_t>(nodes_.size());
    nodes_.push_back(ParseNode{nodeKind, std::move(token), 0, 0});
    // lastChild_ runs parallel to nodes_ and must grow with it. It lets a child be linked at the
    // end without walking its siblings.
    lastChild_.push_back(0);
    if (parent > 0 && parent < index) {
        // With root 1 and no children, adding node 2 sets firstChild of 1 to 2; adding node 3 to
        // the root then sets nextSibling of 2 to 3. Children thus keep the order of the request.
        auto& last = lastChild_[static_cast<size_t>(parent)];
        if (last == 0)
            nodes_[static_cast<size_t>(parent)].firstChild = index;
        else
            nodes_[static_cast<size_t>(last)].nextSibling = index;
        last = index;
    }
    return index;
}

namespace {

// The quote is kept because a quoted word must never be taken for a keyword: 'END' in quotes is
// text, END without them closes the request.
struct Word {
    std::string text;  // unquoted words in upper case; '...' without quotes; "..." whole
    char quote = 0;    // the opening quote of a quoted word
};

bool isBlank(char c)
{
    // The line feed is missing because readWords has already split the text at it; the carriage
    // return is here so that lines ending in CR LF lose it with their trailing blanks.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string upper(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold for bytes above 127.
    for (auto& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Splits the text line by line, so a quoted text cannot run on to the next line. Line ends leave
// no trace in the result: the grammar sees one flat list of words and a phrase may spread over
// several lines.
std::vector<Word> readWords(std::string_view text)
{
    std::vector<Word> words;
    size_t lineStart = 0;
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        size_t lastUsed = line.size();
        while (lastUsed > 0 && isBlank(line[lastUsed - 1]))
            --lastUsed;
        size_t i = 0;
        while (i < lastUsed && isBlank(line[i]))
            ++i;
        // A line whose first non-blank characters are -* is a comment and gives no words.
        if (line.substr(i, 2) == "-*")
            continue;
        while (i < lastUsed) {
            if (line[i] == '\'' || line[i] == '"') {
                auto quoted = scanQuotedWord(line, i, line.size(), lastUsed);
                words.push_back(Word{std::move(quoted.text), line[i]});
                // The position moves on by at least one character whatever end the scan reports,
                // so the loop cannot stand still on a quote.
                i = std::max(quoted.end, i + 1);
            } else {
                const size_t start = i;
                while (i < lastUsed && !isBlank(line[i])) {
                    // A quote inside a word (X='A B') runs to its closing quote.
                    if (line[i] == '\'' || line[i] == '"') {
                        // Blanks between the quotes do not split the word: X='A B' is one word of
                        // 7 characters. A quote with no partner on the line takes the rest of the
                        // line.
                        const size_t close = line.find(line[i], i + 1);
                        i = close == std::string_view::npos || close >= lastUsed ? lastUsed : close + 1;
                    } else {
                        ++i;
                    }
                }
                words.push_back(Word{upper(line.substr(start, i - start)), 0});
            }
            while (i < lastUsed && isBlank(line[i]))
                ++i;
        }
        if (lineEnd == text.size())
            break;
    }
    return words;
}

template <size_t N>
bool inTable(const std::array<std::string_view, N>& table, std::string_view word)
{
    // The whole word is compared here, unlike in padded8Code and tableWordCode, which look at the
    // first 8 characters.
    return std::find(table.begin(), table.end(), word) != table.end();
}

// The code of a word among the 8-character option words of the table, 0 when it is none.
template <size_t N>
int32_t padded8Code(const std::array<std::string_view, N>& table, std::string_view word)
{
    // An empty word would otherwise be padded to eight blanks and compared as if it were an
    // option.
    if (word.empty())
        return 0;
    // The word is cut or filled to exactly 8 characters: AS becomes AS and six blanks, UNDER-LINE
    // becomes UNDER-LI. Longer words that share their first 8 characters therefore get the same
    // code.
    std::string compared(word.substr(0, std::min<size_t>(word.size(), 8)));
    compared.resize(8, ' ');
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == compared)
            return static_cast<int32_t>(i + 1);
    return 0;
}

// The code of an ON TABLE word (compared on its first 8 characters), 0 when it is none.
int32_t tableWordCode(const Word& w)
{
    if (w.quote != 0 || w.text.empty())
        return 0;
    // The word is cut but not padded, so COLUMN-TOTAL is looked up as COLUMN-T, while a word of
    // fewer than 8 characters has to equal its entry exactly.
    const std::string_view compared = std::string_view(w.text).substr(0, std::min<size_t>(w.text.size(), 8));
    for (size_t k = 0; k < kTableWords.size(); ++k)
        if (kTableWords[k] == compared)
            return static_cast<int32_t>(k + 1);
    return 0;
}

// Sort option codes (the index + 1 of the shared table).
namespace sortOption {
// The numbers depend on the order of kSortOptionWords: an entry inserted or moved there shifts the
// codes behind it, and options() would then take the wrong case. Codes without a case there end in
// its default branch.
constexpr int32_t kFoldLine = 1, kSkipLine = 2, kSubTotalAll = 3, kSummarize = 4, kPageBreak = 5, kRecompute = 6,
                  kCompute = 7, kRecap = 8, kSupPrint = 9, kNoPrint = 10, kUnderLine = 11, kSubhead = 12, kSubfoot = 13,
                  kSubTotal = 14, kAs = 15, kRepage = 16, kInGroupsOf = 19, kRowTotal = 21, kColumnTotal = 22,
                  kWhen = 26;
}

// ON TABLE word codes.
namespace tableOption {
// Tied in the same way to the order of kTableWords. A code that onTable() has no case for, such as
// kRecap, is reported as unmodelled.
constexpr int32_t kRecap = 1, kColumnTotal = 2, kRowTotal = 4, kHold = 5, kSave = 6, kSavb = 7, kSubhead = 8,
                  kSubfoot = 9, kNoTotal = 11, kSet = 12, kPcHold = 13;
}

// A recursive descent reader over the word list. run() checks the opening words and calls clause()
// until END; clause() picks the method for each phrase, and these move i_ forward and hang nodes
// in tree_. A method that returns false has recorded its reason through fail(). An object serves
// for one run(), which moves the tree out.
class Grammar {
public:
    explicit Grammar(std::string_view text) : words_(readWords(text)) {}

    RequestParse run();

private:
    bool atEnd() const { return i_ >= words_.size(); }
    const Word& peek(size_t ahead = 0) const
    {
        // Past the end an empty, unquoted word is returned, so callers may look ahead freely.
        // Since that word looks unquoted, a caller that needs a real word must also test the
        // position.
        static const Word none;
        return i_ + ahead < words_.size() ? words_[i_ + ahead] : none;
    }
    bool is(std::string_view w, size_t ahead = 0) const
    {
        const Word& word = peek(ahead);
        // The bounds test keeps the empty word past the end from matching, and the quote test
        // keeps quoted text from acting as a keyword.
        return word.quote == 0 && i_ + ahead < words_.size() && word.text == w;
    }
    // Gives a copy, so the word outlives later steps. At the end it gives an empty word and leaves
    // i_ where it is.
    Word take() { return atEnd() ? Word{} : words_[i_++]; }
    bool fail(std::string why)
    {
        // The first reason is kept, since it comes from the place where the reading broke down.
        // The false returned lets callers write "return fail(...)".
        if (error_.empty())
            error_ = std::move(why);
        return false;
    }

    // Tells whether the word begins the next phrase or ends the request. The loops over objects,
    // options and fields stop in front of such a word and leave it for clause() or run().
    bool phraseWord(size_t ahead = 0) const
    {
        const Word& w = peek(ahead);
        if (w.quote != 0 || i_ + ahead >= words_.size())
            return false;
        return inTable(kStatementWords, w.text) || w.text == "END" || w.text == "RUN" || w.text == "MORE";
    }
    // A word that ends the text of a clause: a stop word, or one that holds the ";" when the
    // table has it.
    bool stopWord(bool semicolonStops) const
    {
        const Word& w = peek();
        if (w.quote != 0)
            return false;
        // Starting at 1 leaves out the first entry of kClauseStopWords, so the semicolon must stay
        // first in that table.
        for (size_t k = semicolonStops ? 0 : 1; k < kClauseStopWords.size(); ++k)
            if (w.text == kClauseStopWords[k])
                return true;
        return false;
    }
    // Passes over a condition without keeping its words. In "WHERE X EQ 5; BY Y" the word "5;"
    // holds the semicolon, so it is taken and the reading goes on at BY. A stop word is left in
    // place, and a semicolon inside a quoted word does not count.
    void skipClause(bool semicolonStops)
    {
        while (!atEnd() && !stopWord(semicolonStops)) {
            const Word w = take();
            if (semicolonStops && w.quote == 0 && w.text.find(';') != std::string::npos)
                return;
        }
        // A semicolon standing as a word of its own stopped the loop as a stop word and still has
        // to be taken, or clause() would meet it as the start of a phrase.
        if (semicolonStops && is(";"))
            take();
    }
    void skipToPhrase()
    {
        while (!atEnd() && !phraseWord())
            take();
    }
    // A clause the painter does not model ends the reading: the painter refuses the request
    // there, so what follows is not read.
    void unmodelled(std::string name, int32_t parent = 0)
    {
        // A parent of 0 stands for the root, which is not yet known when the default argument is
        // written.
        tree_.add(parent != 0 ? parent : top_, kind::kUnmodelled, std::move(name));
        stopped_ = true;
        // Moving to the end makes each enclosing loop finish normally, so the callers return true
        // and the parse succeeds. Whoever uses the tree has to look for the kUnmodelled node.
        i_ = words_.size();
    }

    bool clause();
    bool verb(int16_t verbKind);
    bool compute(int32_t parent, bool wrapped);
    bool sortPhrase(bool across);
    bool options(int32_t parent);
    bool subtotal(int32_t parent, int16_t nodeKind);
    bool headingLines(int32_t parent);
    bool heading(bool footing);
    bool onPhrase();
    bool onTable();
    void asOption(int32_t parent);

    std::vector<Word> words_;
    // The next word to read. It only moves forward; words_ itself does not change after
    // construction, so references from peek() stay valid across take().
    size_t i_ = 0;
    RequestTree tree_;
    int32_t top_ = 0;  // the root
    std::string error_;
    // Set by unmodelled() so that run() does not ask for an END that was skipped.
    bool stopped_ = false;
};

RequestParse Grammar::run()
{
    RequestParse result;
    top_ = tree_.add(0, kind::kRoot);
    // The position test is needed beside the quote test, because peek(2) past the end gives an
    // unquoted empty word: "TABLE FILE" alone must fail.
    if (!is("TABLE") || !is("FILE", 1) || peek(2).quote != 0 || i_ + 2 >= words_.size()) {
        result.error = "the request does not begin with TABLE FILE and a file name";
        return result;
    }
    i_ += 2;
    tree_.add(top_, kind::kTableFile, take().text);
    // Reading stops at the first END or RUN that begins a phrase; words behind it are ignored.
    while (!atEnd() && !is("END") && !is("RUN")) {
        if (!clause()) {
            result.error = error_.empty() ? "the request cannot be read" : error_;
            return result;
        }
    }
    // Words that run out without END are an error, except when unmodelled() used them up. On each
    // failure the result carries the error and not the partly built tree.
    if (atEnd() && !stopped_)
        return result.error = "the request has no END", result;
    result.ok = true;
    result.tree = std::move(tree_);
    return result;
}

// Takes the word that begins a phrase and hands the rest to the method for it. The phrases that
// are modelled are tested first, so what reaches the table test at the end is a known statement
// word without a reading here.
bool Grammar::clause()
{
    const Word w = peek();
    if (w.quote != 0)
        return fail("a quoted text where a phrase should begin: " + w.text);
    const std::string word = w.text;
    take();
    bool ok = true;
    if (word == "SUM" || word == "WRITE" || word == "ADD")
        ok = verb(word == "SUM" ? kind::kSum : word == "WRITE" ? kind::kWrite : kind::kAdd);
    else if (word == "COUNT")
        ok = verb(kind::kCount);
    else if (word == "PRINT")
        ok = verb(kind::kPrint);
    else if (word == "LIST")
        ok = verb(kind::kList);
    else if (word == "BY" || word == "ACROSS")
        ok = sortPhrase(word == "ACROSS");
    else if (word == "HEADING" || word == "FOOTING")
        ok = heading(word == "FOOTING");
    else if (word == "ON")
        ok = onPhrase();
    else if (word == "WHERE") {
        // The tree records that there is a condition, and whether IF followed, but not its text.
        const int32_t node = tree_.add(top_, kind::kWhere);
        if (is("IF")) {
            take();
            tree_.add(node, kind::kWhereIf);
        }
        // A WHERE runs to its semicolon, whereas the IF phrase below has none and ends at the next
        // stop word.
        skipClause(true);
    } else if (word == "IF") {
        tree_.add(top_, kind::kIf);
        skipClause(false);
    } else if (word == "FOR") {
        // The first word after FOR is kept as the field; the rest, up to the next phrase, is
        // passed over.
        const int32_t node = tree_.add(top_, kind::kFor);
        if (!atEnd() && !phraseWord())
            tree_.add(node, kind::kField, take().text);
        skipToPhrase();
    } else if (inTable(kStatementWords, word) || word == "MORE") {
        // RANKED, MULTI-PASS, MORE and the FILE of a later file part.
        unmodelled(word);
    } else {
        return fail("'" + word + "' does not begin a phrase");
    }
    return ok;
}

// The object list of a verb: fields with their formats and options, COMPUTE, PRINT *, OVER.
bool Grammar::verb(int16_t verbKind)
{
    const int32_t node = tree_.add(top_, verbKind);
    const int32_t objects = tree_.add(node, kind::kObjects);
    // The object that a following AS or NOPRINT belongs to, 0 while there is none. Before the
    // first object AS is an error, while NOPRINT is taken without adding a node.
    int32_t last = 0;
    while (!atEnd() && !phraseWord()) {
        const Word w = peek();
        if (w.quote != 0)
            return fail("a quoted text where a field should stand: " + w.text);
        if (w.text == "AND") {
            take();
        } else if (w.text == "*") {
            take();
            last = tree_.add(objects, kind::kPrintStar, "*");
        } else if (w.text == "OVER") {
            take();
            last = tree_.add(objects, kind::kOver, "OVER");
        } else if (w.text == "COMPUTE") {
            take();
            last = tree_.add(objects, kind::kCompute);
            if (!compute(last, false))
                return false;
        } else if (w.text == "AS") {
            take();
            if (last == 0)
                return fail("AS before any field");
            asOption(last);
        } else if (w.text == "NOPRINT" || w.text == "SUP-PRINT") {
            take();
            if (last != 0)
                tree_.add(last, kind::kNoPrint, w.text);
        } else if (padded8Code(kVerbOptionWords, w.text) != 0) {
            // COLUMN-TOTAL, ROW-TOTAL, HOLD, IN, FOLD-LINE ... written among the objects.
            take();
            // This also ends the loop, since no words are left, and the verb still returns true.
            unmodelled(w.text);
        } else {
            take();
            last = tree_.add(objects, kind::kFieldList);
            // SALES/D12.2 gives the name SALES and the format D12.2. Without a slash, find gives
            // npos and substr(0, npos) is the whole word.
            const size_t slash = w.text.find('/');
            tree_.add(last, kind::kFieldName, w.text.substr(0, slash));
            if (slash != std::string::npos)
                tree_.add(last, kind::kFormat, w.text.substr(slash + 1));
        }
    }
    return true;
}

// A computed field: name/format = expression; (the expression is read from the text later).
// In a verb list the name and format are children of the node itself, at a break they are
// wrapped in a node of their own.
bool Grammar::compute(int32_t parent, bool wrapped)
{
    // A phrase word is refused as a name, so that a COMPUTE left empty does not swallow the next
    // phrase.
    if (atEnd() || phraseWord() || peek().quote != 0)
        return fail("COMPUTE without a field name");
    std::string head = take().text;
    // The equals sign may be part of the first word or begin the next one. X/D8=A*2; is a single
    // word: equals is 4, head becomes X/D8 and rest A*2; whose semicolon ends the field at once.
    // For X/D8 = A*2; head is the whole first word and the sign is looked for in the next.
    const size_t equals = head.find('=');
    const std::string rest = equals == std::string::npos ? std::string{} : head.substr(equals + 1);
    head = head.substr(0, equals);
    const int32_t holder = wrapped ? tree_.add(parent, kind::kComputedName) : parent;
    const size_t slash = head.find('/');
    tree_.add(holder, kind::kFieldName, head.substr(0, slash));
    if (slash != std::string::npos)
        tree_.add(holder, kind::kFormat, head.substr(slash + 1));
    if (rest.find(';') != std::string::npos)
        return true;
    if (equals == std::string::npos) {
        if (atEnd() || peek().quote != 0 || peek().text.empty() || peek().text[0] != '=')
            return fail("COMPUTE " + head + " without '='");
        const std::string after = take().text;
        if (after.find(';') != std::string::npos)
            return true;
    }
    // Words that begin phrases elsewhere may stand in the expression, so END is the one word that
    // stops the search for the semicolon. Quoted words are passed over even when they hold one.
    while (!atEnd() && !is("END")) {
        const Word w = take();
        if (w.quote == 0 && w.text.find(';') != std::string::npos)
            return true;
    }
    return fail("COMPUTE " + head + " without ';'");
}

// The word after AS is taken as it comes, even if it could begin a phrase. With no word left
// nothing is added.
void Grammar::asOption(int32_t parent)
{
    if (atEnd())
        return;
    const Word title = take();
    // readWords dropped the single quotes; they are put back here, and the node kind also tells a
    // quoted title from a plain word.
    if (title.quote == '\'')
        tree_.add(parent, kind::kAsQuoted, "'" + title.text + "'");
    else
        tree_.add(parent, kind::kAs, title.text);
}

bool Grammar::sortPhrase(bool across)
{
    const int32_t phrase = tree_.add(top_, across ? kind::kAcross : kind::kBy);
    if (is("HIGHEST") || is("LOWEST")) {
        const int16_t orderKind = is("HIGHEST") ? kind::kHighest : kind::kLowest;
        const int32_t order = tree_.add(phrase, orderKind, take().text);
        // BY HIGHEST 5 SALES gives a kHighest node with the limit 5 below it, and SALES is then
        // read as the field. A word that is not all digits is left to be the field itself.
        const Word& n = peek();
        if (n.quote == 0 && !n.text.empty() && std::all_of(n.text.begin(), n.text.end(), ::isdigit))
            tree_.add(order, kind::kLimit, take().text);
    }
    if (atEnd() || phraseWord() || peek().quote != 0)
        return fail(std::string(across ? "ACROSS" : "BY") + " without a field");
    // The field's name and its options become children of this node, side by side, with the name
    // first.
    const int32_t field = tree_.add(phrase, across ? kind::kAcrossField : kind::kByField);
    tree_.add(field, kind::kField, take().text);
    if (!options(field))
        return false;
    return true;
}

// The options that follow a sort field or the field of an ON phrase, as children of parent.
bool Grammar::options(int32_t parent)
{
    // Reads options until a phrase word or the end. Each case takes the words that belong to its
    // option, so the next turn starts at an option word again; a leftover word fails the request.
    while (!atEnd() && !phraseWord()) {
        const Word w = peek();
        const int32_t code = w.quote == 0 ? padded8Code(kSortOptionWords, w.text) : 0;
        if (code == 0) {
            // A word that is no option: a sort field's second field, a stray word.
            return fail("'" + w.text + "' is not an option of the sort field");
        }
        take();
        switch (code) {
            case sortOption::kSkipLine:
                tree_.add(parent, kind::kSkipLine, w.text);
                break;
            case sortOption::kUnderLine:
                tree_.add(parent, kind::kUnderLine, w.text);
                break;
            case sortOption::kPageBreak:
                // PAGE-BREAK and a REPAGE right behind it make one node. A REPAGE anywhere else
                // goes to the default branch.
                if (is("REPAGE")) {
                    take();
                    tree_.add(parent, kind::kPageBreakRepage, w.text);
                } else {
                    tree_.add(parent, kind::kPageBreak, w.text);
                }
                break;
            case sortOption::kNoPrint:
            case sortOption::kSupPrint:
                // Both spellings get the same kind; the token keeps the word that was written.
                tree_.add(parent, kind::kNoPrint, w.text);
                break;
            case sortOption::kAs:
                asOption(parent);
                break;
            case sortOption::kInGroupsOf:
                if (!atEnd() && peek().quote == 0 && !phraseWord())
                    tree_.add(parent, kind::kInGroupsOf, take().text);
                else
                    return fail("IN-GROUPS-OF without a number");
                break;
            case sortOption::kSubhead:
            case sortOption::kSubfoot:
                if (!headingLines(tree_.add(parent, code == sortOption::kSubhead ? kind::kSubhead : kind::kSubfoot)))
                    return false;
                break;
            case sortOption::kSubTotal:
                if (!subtotal(parent, kind::kSubTotal))
                    return false;
                break;
            case sortOption::kSubTotalAll:
                if (!subtotal(parent, kind::kSubTotalAll))
                    return false;
                break;
            case sortOption::kRecompute:
                if (!subtotal(parent, kind::kRecompute))
                    return false;
                break;
            case sortOption::kSummarize:
                if (!subtotal(parent, kind::kSummarize))
                    return false;
                break;
            case sortOption::kCompute:
            case sortOption::kRecap:
                // The last argument asks compute() for a wrapping node, so the name and format
                // stand one level below the break's node.
                if (!compute(tree_.add(parent, code == sortOption::kCompute ? kind::kBreakCompute : kind::kRecap),
                             true))
                    return false;
                break;
            case sortOption::kWhen:
                tree_.add(parent, kind::kWhen, w.text);
                skipClause(true);
                break;
            case sortOption::kRowTotal:
            case sortOption::kColumnTotal: {
                // The total asked for on a sort phrase is the table's.
                const int32_t table = tree_.add(top_, kind::kOnTable, "TABLE");
                tree_.add(table, code == sortOption::kRowTotal ? kind::kRowTotal : kind::kColumnTotal, w.text);
                break;
            }
            default:
                // FOLD-LINE, REPAGE, FROM, TO, IN, COLUMNS, ROWS.
                unmodelled(w.text);
                break;
        }
    }
    return true;
}

// SUBTOTAL, SUB-TOTAL, RECOMPUTE, SUMMARIZE: the fields that follow and the caption.
bool Grammar::subtotal(int32_t parent, int16_t nodeKind)
{
    const int32_t node = tree_.add(parent, nodeKind);
    while (!atEnd() && !phraseWord()) {
        const Word& w = peek();
        // AS has to be tested before the table lookup below, because it is itself a sort option
        // word and would end the list.
        if (w.quote == 0 && w.text == "AS") {
            take();
            if (atEnd())
                break;
            const Word caption = take();
            if (caption.quote == '\'')
                tree_.add(node, kind::kQuotedCaption, "'" + caption.text + "'");
            else
                tree_.add(node, kind::kCaption, caption.text);
        } else if (w.quote == 0 && w.text == "MULTILINES") {
            tree_.add(node, kind::kMultiLines, take().text);
        } else if (w.quote == 0 && padded8Code(kSortOptionWords, w.text) == 0 && w.text != "AND") {
            tree_.add(node, kind::kField, take().text);
        } else if (w.quote == 0 && w.text == "AND") {
            take();
        } else {
            // An option word or a quoted text is not taken here: the first is read by options(),
            // the second makes it fail.
            break;
        }
    }
    return true;
}

// Takes the double-quoted words that follow, one node for each, with their quotes. The first other
// word ends the text, and no lines at all is accepted, leaving an empty kHeadingText node.
bool Grammar::headingLines(int32_t parent)
{
    const int32_t text = tree_.add(parent, kind::kHeadingText);
    while (!atEnd() && peek().quote == '"')
        tree_.add(text, kind::kHeadingLine, take().text);
    return true;
}

bool Grammar::heading(bool footing)
{
    const int32_t node = tree_.add(top_, footing ? kind::kFooting : kind::kHeading);
    // CENTER is looked for before BOTTOM, so a footing with both has them in that order.
    if (is("CENTER"))
        tree_.add(node, footing ? kind::kFootingCenter : kind::kHeadingCenter, take().text);
    if (footing && is("BOTTOM"))
        tree_.add(node, kind::kFootingBottom, take().text);
    return headingLines(node);
}

bool Grammar::onPhrase()
{
    // TABLE after ON is a keyword and not a field name. Any other word is a field, whose options
    // are read by the same method as those of a BY field but hang from a node of their own at the
    // root.
    if (is("TABLE")) {
        take();
        return onTable();
    }
    if (atEnd() || phraseWord() || peek().quote != 0)
        return fail("ON without a field");
    const int32_t node = tree_.add(top_, kind::kOnField);
    tree_.add(node, kind::kField, take().text);
    return options(node);
}

// One ON TABLE may carry several options in a row; each gets its own kOnTable node at the root, as
// if it had been written in a phrase of its own.
bool Grammar::onTable()
{
    bool first = true;
    while (!atEnd() && !phraseWord()) {
        const Word w = peek();
        const int32_t tableCode = tableWordCode(w);
        if (tableCode == 0)
            return fail("'" + w.text + "' is no ON TABLE word");
        first = false;
        take();
        const int32_t table = tree_.add(top_, kind::kOnTable, "TABLE");
        switch (tableCode) {
            case tableOption::kColumnTotal: {
                tree_.add(table, kind::kColumnTotal, w.text);
                // In "COLUMN-TOTAL SALES AND ROW-TOTAL", SALES becomes a field, AND is dropped,
                // and ROW-TOTAL ends this loop because it has a table code; the outer loop then
                // gives it a node of its own.
                while (!atEnd() && !phraseWord() && peek().quote == 0 && tableWordCode(peek()) == 0) {
                    if (is("AND"))
                        take();
                    else
                        tree_.add(table, kind::kField, take().text);
                }
                break;
            }
            case tableOption::kNoTotal:
                tree_.add(table, kind::kNoTotal, w.text);
                break;
            case tableOption::kRowTotal:
                tree_.add(table, kind::kRowTotal, w.text);
                break;
            case tableOption::kHold:
            case tableOption::kPcHold:
            case tableOption::kSave:
            case tableOption::kSavb: {
                // PCHOLD shares the kind of HOLD. They are told apart by the token and by the
                // kHoldWord child, which HOLD alone receives.
                const int16_t nodeKind = tableCode == tableOption::kSave   ? kind::kSave
                                         : tableCode == tableOption::kSavb ? kind::kSavb
                                                                           : kind::kHold;
                const int32_t out = tree_.add(table, nodeKind, w.text);
                if (tableCode == tableOption::kHold)
                    tree_.add(out, kind::kHoldWord, w.text);
                // AS, FORMAT and APPEND may come in any order. APPEND stands alone; the other two
                // need a word, which must not be one that begins a phrase.
                while (is("AS") || is("FORMAT") || is("APPEND")) {
                    const std::string option = take().text;
                    if (option == "APPEND") {
                        tree_.add(out, kind::kAppend, option);
                        continue;
                    }
                    if (atEnd() || phraseWord())
                        return fail(option + " without its word");
                    tree_.add(out, option == "AS" ? kind::kHoldName : kind::kHoldFormat, take().text);
                }
                break;
            }
            case tableOption::kSet: {
                for (;;) {
                    // A parameter may be a phrase word: SET PRINT ONLINE.
                    if (atEnd() || is("END") || is("RUN"))
                        return fail("SET without a parameter");
                    std::string parameter = take().text;
                    std::string value;
                    // "A=1" is split here into A and 1. For "A = 1" the value is still empty, so
                    // the sign is taken as a word and then the 1; "A 1" skips the sign step.
                    const size_t equals = parameter.find('=');
                    if (equals != std::string::npos) {
                        value = parameter.substr(equals + 1);
                        parameter = parameter.substr(0, equals);
                    }
                    if (value.empty() && is("="))
                        take();
                    if (value.empty()) {
                        // A value may be a phrase word: SET PAGE-NUM ON.
                        if (atEnd() || is("END") || is("RUN"))
                            return fail("SET " + parameter + " without a value");
                        value = take().text;
                    }
                    // Both children are of kind kField, so their order carries the meaning: first
                    // the parameter, then the value.
                    const int32_t set = tree_.add(table, kind::kSet, "SET");
                    tree_.add(set, kind::kField, parameter);
                    tree_.add(set, kind::kField, value);
                    // AND joins a further parameter, which is added under the same ON TABLE node;
                    // without it control returns to the outer loop.
                    if (!is("AND"))
                        break;
                    take();
                }
                break;
            }
            case tableOption::kSubhead:
            case tableOption::kSubfoot:
                if (!headingLines(
                        tree_.add(table, tableCode == tableOption::kSubhead ? kind::kSubhead : kind::kSubfoot, w.text)))
                    return false;
                break;
            default:
                // RECAP, SUMMARIZE, PAGE-BREAK.
                unmodelled("ON TABLE " + w.text, table);
                break;
        }
    }
    // Still true when the loop never ran, that is when END, a phrase word or the end of the text
    // came straight after TABLE.
    if (first)
        return fail("ON TABLE without a word");
    return true;
}

}  // namespace

// The words are copies, so the text needs to live only during the call. Each call has its own
// Grammar and shares no state that changes with other calls.
RequestParse parseTableRequest(std::string_view text)
{
    return Grammar(text).run();
}

}  // namespace zolva::qnparse
