// Word search, clause texts and heading lines over the request lines.
#include "request/request_text.h"

#include <array>

#include "platform/qnparse/request_tree.h"
#include "platform/qnparse/request_words.h"

namespace zolva::request {
namespace {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

// Only ASCII letters and digits count; an underscore or an accented letter does not. wordAt asks
// this of a word's first character to decide whether the boundary rule applies.
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Whether word stands at line[pos] with the boundary rule.
bool wordAt(const QString& line, int pos, const QString& word)
{
    // The length test comes first so that the reads below stay inside the line.
    if (word.isEmpty() || pos + word.size() > line.size())
        return false;
    if (QStringView(line).mid(pos, word.size()) != word)
        return false;
    // A word that begins with a sign, such as ";", needs no blanks around it: it is found at
    // column 1 of "A;B".
    if (!isWordChar(word[0]))
        return true;
    // Only blanks and the line's edges are boundaries, not punctuation, so BY is found in "BY X"
    // but not in "STANDBY" or "BY;".
    const bool before = pos == 0 || isBlank(line[pos - 1]);
    const int after = pos + static_cast<int>(word.size());
    return before && (after >= line.size() || isBlank(line[after]));
}

// The quote state walk: the quote character that is open (0 none) after the character.
void stepQuote(QChar c, char16_t& open)
{
    const char16_t u = c.unicode();
    if (u != '\'' && u != '"')
        return;
    // While one kind of quote is open the other kind is plain text, so the double quotes in 'a "b"
    // c' change nothing. A doubled quote closes and reopens at once, which leaves the state as it
    // was.
    if (open == 0)
        open = u;
    else if (open == u)
        open = 0;
}

const std::vector<QString>& stopWords(ClauseStops stops)
{
    // Copies the table's words from index from up to, but not including, to. The three lists are
    // built once, so the references handed out stay valid.
    static const auto make = [](size_t from, size_t to) {
        std::vector<QString> words;
        for (size_t i = from; i < to; ++i)
            words.push_back(QString::fromLatin1(qnparse::kClauseStopWords[i].data(),
                                                static_cast<qsizetype>(qnparse::kClauseStopWords[i].size())));
        return words;
    };
    static const std::vector<QString> all = make(0, qnparse::kClauseStopWords.size());
    // Leaving out index 0 drops the semicolon only while it is the first entry of
    // kClauseStopWords; the list below relies on the same order.
    static const std::vector<QString> withoutSemicolon = make(1, qnparse::kClauseStopWords.size());
    static const std::vector<QString> semicolon = make(0, 1);
    switch (stops) {
        case ClauseStops::all:
            return all;
        case ClauseStops::withoutSemicolon:
            return withoutSemicolon;
        case ClauseStops::semicolonOnly:
            break;
    }
    return semicolon;
}

}  // namespace

// The quote state runs on across line ends, so a quote left open on one line covers the next. The
// character at column is not counted itself: an opening quote's own place is outside, a closing
// quote's is inside.
bool IsInsideQuotes(const QStringList& lines, int line, int column)
{
    char16_t open = 0;
    for (int l = 0; l < lines.size() && l <= line; ++l) {
        const QString& text = lines[l];
        const int end =
            l == line ? std::min<int>(column, static_cast<int>(text.size())) : static_cast<int>(text.size());
        for (int c = 0; c < end; ++c)
            stepQuote(text[c], open);
    }
    return open != 0;
}

bool FindRequestWord(const QStringList& lines, TextCursor& cursor, const QString& word, bool advance)
{
    if (word.isEmpty())
        return false;
    for (int l = std::max(cursor.line, 0); l < lines.size(); ++l) {
        const QString& text = lines[l];
        // The cursor's column applies to its own line only; later lines are searched from their
        // start.
        qsizetype from = l == cursor.line ? std::max(cursor.column, 0) : 0;
        for (;;) {
            const qsizetype hit = text.indexOf(word, from);
            if (hit < 0)
                break;
            const int pos = static_cast<int>(hit);
            // The word test comes first because the quote test walks all the text from the first
            // line again.
            if (wordAt(text, pos, word) && !IsInsideQuotes(lines, l, pos)) {
                cursor = {l, pos};
                if (advance) {
                    cursor.column = pos + static_cast<int>(word.size());
                    // After a word at the end of the last line the cursor stands one line past the
                    // end, where a further search simply finds nothing.
                    if (cursor.column >= text.size())
                        cursor = {l + 1, 0};
                }
                return true;
            }
            // Goes on one character after the refused hit, not after the whole word, so that an
            // overlapping hit is not missed.
            from = hit + 1;
        }
    }
    return false;
}

// Works in three steps: skip blanks, walk to the stop word while tracking quotes, then join the
// lines between. With semicolonOnly, "A = B ;" from column 0 gives "A = B" and leaves the cursor
// at column 6.
QString GetClauseText(const QStringList& lines, TextCursor& cursor, ClauseStops stops)
{
    TextCursor start = cursor;
    // Blanks first; a line that holds nothing more leaves the start for the next line.
    while (start.line < lines.size()) {
        const QString& text = lines[start.line];
        while (start.column < text.size() && isBlank(text[start.column]))
            ++start.column;
        if (start.column < text.size())
            break;
        start = {start.line + 1, 0};
    }
    // Nothing but blanks was left. This return also covers an empty list, for which lines.back()
    // below would be invalid.
    if (start.line >= lines.size()) {
        cursor = start;
        return {};
    }

    // The earliest stop word outside quotes.
    const auto& words = stopWords(stops);
    // The 1 only says that some quote is open. stepQuote needs the actual character to recognise
    // the closing one, so the walk below replaces it.
    char16_t open = IsInsideQuotes(lines, start.line, start.column) ? 1 : 0;
    // The walk needs the real opening quote: take the state again character by character.
    if (open != 0) {
        open = 0;
        for (int l = 0; l <= start.line; ++l) {
            const QString& text = lines[l];
            const int end = l == start.line ? start.column : static_cast<int>(text.size());
            for (int c = 0; c < end; ++c)
                stepQuote(text[c], open);
        }
    }
    // Without a stop word the clause runs to the end of the last line.
    TextCursor end{static_cast<int>(lines.size()) - 1, static_cast<int>(lines.back().size())};
    bool found = false;
    for (int l = start.line; l < lines.size() && !found; ++l) {
        const QString& text = lines[l];
        for (int c = l == start.line ? start.column : 0; c < text.size() && !found; ++c) {
            // The test comes before stepQuote, so it uses the state in front of the character;
            // stop words inside quotes are passed over as text.
            if (open == 0) {
                for (const QString& w : words) {
                    if (wordAt(text, c, w)) {
                        end = {l, c};
                        found = true;
                        break;
                    }
                }
            }
            stepQuote(text[c], open);
        }
    }
    // The cursor stands on the stop word, not past it. A caller that does not step over it gets an
    // empty text from the next call with the same stops.
    cursor = end;

    QString result;
    for (int l = start.line; l <= end.line; ++l) {
        const QString& text = lines[l];
        const int from = l == start.line ? start.column : 0;
        const int to = l == end.line ? end.column : static_cast<int>(text.size());
        if (l != start.line)
            result += QStringLiteral("\r\n");
        // The lower bound of 0 matters because mid takes a negative length as everything up to the
        // line's end.
        result += text.mid(from, std::max(0, to - from));
    }
    // isBlank covers CR and LF, so the line breaks of blank lines at the end go as well.
    int keep = static_cast<int>(result.size());
    while (keep > 0 && isBlank(result[keep - 1]))
        --keep;
    result.truncate(keep);
    return result;
}

int SplitHeadingLine(const QString& text, int line, CHeadingElementList& elements)
{
    // An empty line still gets one empty element, so that it keeps its place among the numbered
    // lines.
    if (text.isEmpty()) {
        elements.Append(new CHeadingElement(static_cast<std::int16_t>(line), 1, {}, {}, false));
        return line + 1;
    }
    // Text and fields are counted apart, each from 1: "Total <SALES> now" gives text 1, field 1,
    // text 2.
    int textItem = 1;
    int fieldItem = 1;
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype less = rest.indexOf(QLatin1Char('<'));
        if (less < 0) {
            elements.Append(new CHeadingElement(static_cast<std::int16_t>(line), static_cast<std::int16_t>(textItem),
                                                {}, rest, false));
            break;
        }
        if (less > 0) {
            elements.Append(new CHeadingElement(static_cast<std::int16_t>(line), static_cast<std::int16_t>(textItem),
                                                {}, rest.left(less), false));
            ++textItem;
            rest = rest.mid(less);
        }
        // A token ends with the first ">" or just before the first space, whichever comes earlier,
        // else with the line. "<SALES> x" gives "<SALES>", and "<SALES x" gives "<SALES" with " x"
        // left as text. It holds at least the "<", so the loop always moves on.
        const qsizetype greater = rest.indexOf(QLatin1Char('>'));
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        qsizetype length = rest.size();
        if (greater >= 0 && (space < 0 || greater < space))
            length = greater + 1;
        else if (space >= 0)
            length = space;
        const QString token = rest.left(length);
        rest = rest.mid(length);

        QString body = token.mid(1);
        const bool signs =
            body.contains(QLatin1Char('+')) || body.contains(QLatin1Char('-')) || body.contains(QLatin1Char('/'));
        QString number = body;
        if (number.endsWith(QLatin1Char('>')))
            number.chop(1);
        bool isNumber = false;
        const int value = number.toInt(&isNumber);
        isNumber = isNumber && !number.isEmpty() && value >= 0 && !number.startsWith(QLatin1Char('+'));
        // A token without "+", "-" or "/" that is not a plain number is a field, so "<SALES>" is
        // one while "<12>" and "<+3" are marks.
        if (!signs && !isNumber) {
            elements.Append(new CHeadingElement(static_cast<std::int16_t>(line), static_cast<std::int16_t>(fieldItem),
                                                {}, token, true));
            ++fieldItem;
        } else if (!body.contains(QLatin1Char('/'))) {
            // The mark takes the current text number without using it up, so the text after it
            // gets the same item number.
            elements.Append(new CHeadingElement(static_cast<std::int16_t>(line), static_cast<std::int16_t>(textItem),
                                                token, {}, false));
        } else {
            // Cuts the count out of a skip mark: "</2>" has the body "/2>", which leaves "2". A
            // missing or unreadable count becomes 0.
            QString count = body.mid(1);
            const qsizetype close = count.indexOf(QLatin1Char('>'));
            if (close >= 0)
                count.truncate(close);
            const int n = count.trimmed().toInt();
            if (n >= 1) {
                for (int k = 1; k <= n; ++k)
                    elements.Append(new CHeadingElement(static_cast<std::int16_t>(line + k), 1, {}, {}, false));
            } else {
                // With a count of 0 the empty element falls on the current line itself.
                elements.Append(new CHeadingElement(static_cast<std::int16_t>(line + n), 1, {}, {}, false));
            }
            line += rest.isEmpty() ? n : n + 1;
            textItem = 1;
            fieldItem = 1;
        }
    }
    return line + 1;
}

// Appends to elements without clearing them first. The text keeps the marks as written, so after a
// skip mark the element line numbers run ahead of the lines in the text.
void ReadHeadingStatement(const qnparse::RequestTree& tree, int contentNode, QString& text,
                          CHeadingElementList& elements)
{
    QStringList texts;
    int line = 1;
    for (int32_t child = tree.node(contentNode).firstChild; child != 0; child = tree.node(child).nextSibling) {
        const QString token = QString::fromStdString(tree.node(child).token);
        // Drops the token's first character, the opening quote, and cuts at the next double quote;
        // without a closing one the rest of the token is kept.
        QString lineText = token.mid(1);
        const qsizetype quote = lineText.indexOf(QLatin1Char('"'));
        if (quote >= 0)
            lineText.truncate(quote);
        texts << lineText;
        // The answer is carried into the next call, so lines added by a skip mark push the
        // following quoted lines down.
        line = SplitHeadingLine(lineText, line, elements);
    }
    text = texts.join(QStringLiteral("\r\n"));
}

}  // namespace zolva::request
