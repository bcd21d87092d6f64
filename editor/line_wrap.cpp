// Line wrapping of the text pane: the paragraph fold that the painters' text boxes use to keep
// request text within 80 columns.
#include "editor/line_wrap.h"

namespace zolva::editor {

namespace {

// Folds a paragraph greedily. WrapParagraph drives the work: it joins what the last step left over
// to the next input line, WrapOneLine emits the part that fits and hands back the rest, and the
// loop at the end uses up what remains. An input line that fits is not filled up from the line
// after it; just the overflow moves on. A returned rest begins at its cut, normally with the blank
// there, so the callers strip leading white-space.
void dropTrailingSpace(QString& s)
{
    int end = s.size();
    while (end > 0 && isWrapSpace(s[end - 1]))
        --end;
    s.truncate(end);
}

void dropLeadingSpace(QString& s)
{
    int start = 0;
    while (start < s.size() && isWrapSpace(s[start]))
        ++start;
    s.remove(0, start);
}

}  // namespace

bool isWrapSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f';
}

void DeleteBlankRun(QString& s, int p)
{
    if (p < 0 || p >= s.size() || !isWrapSpace(s[p]))
        return;
    int start = p;
    while (start > 0 && isWrapSpace(s[start - 1]))
        --start;
    int end = p + 1;
    while (end < s.size() && isWrapSpace(s[end]))
        ++end;
    s.remove(start, end - start);
}

QString JoinForWrap(const QString& a, const QString& b)
{
    QString head = a;
    QString tail = b;
    dropTrailingSpace(head);
    dropLeadingSpace(tail);
    return head + QLatin1Char(' ') + tail;
}

bool IsInsideQuotes(const QString& text, int p)
{
    // The character at p itself is not looked at: in a"b the answer is false for p = 1 and true
    // for p = 2. Inside an open string the other kind of quote is plain text.
    enum class Quote { none, single, dbl } state = Quote::none;
    const int end = std::min<int>(p, text.size());
    for (int i = 0; i < end; ++i) {
        const QChar c = text[i];
        switch (state) {
            case Quote::none:
                if (c == QLatin1Char('\''))
                    state = Quote::single;
                else if (c == QLatin1Char('"'))
                    state = Quote::dbl;
                break;
            case Quote::single:
                if (c == QLatin1Char('\''))
                    state = Quote::none;
                break;
            case Quote::dbl:
                if (c == QLatin1Char('"'))
                    state = Quote::none;
                break;
        }
    }
    return state != Quote::none;
}

QString WrapOneLine(QString text, int width, int indent, std::vector<QString>& out)
{
    dropTrailingSpace(text);
    const int w = width - indent;
    const QString lead(std::max(indent, 0), QLatin1Char(' '));
    if (text.size() <= w) {
        out.push_back(lead + text);
        return {};
    }

    int cut = -1;
    int quotedCut = -1;
    // Starting at w is right because a blank there leaves exactly w characters before it, and
    // text[w] exists since the text is longer than w. With w = 10, aaaa bbbb cccc is cut at 9.
    for (int p = w; p >= 1 && cut < 0; --p) {
        if (!isWrapSpace(text[p]))
            continue;
        if (!IsInsideQuotes(text, p))
            cut = p;
        else if (quotedCut < 0)
            quotedCut = p;
    }

    if (cut < 0 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        // A quoted string with no usable blank is cut into pieces of exactly w characters, and
        // none of them is indented, so that the string reads back as it was.
        QString rest = text;
        while (w < rest.size()) {
            QString piece = rest.left(w);
            dropTrailingSpace(piece);
            out.push_back(piece);
            rest.remove(0, w);
        }
        dropTrailingSpace(rest);
        out.push_back(rest);
        return {};
    }
    // Second choices: the rightmost blank inside quotes, then a hard cut after w characters.
    if (cut < 0)
        cut = quotedCut >= 0 ? quotedCut : w;

    out.push_back(lead + text.left(cut));
    return text.mid(cut);
}

std::vector<QString> WrapParagraph(std::span<const QString> lines, int width, int indent)
{
    std::vector<QString> out;
    // A width not above the indentation could never shorten the rest.
    if (lines.empty() || width <= indent || indent < 0)
        return out;
    QString rest = WrapOneLine(lines.front(), width, 0, out);
    for (const QString& line : lines.subspan(1)) {
        QString text = JoinForWrap(rest, line);
        // An empty rest still gets JoinForWrap's blank in front of the line, which would otherwise
        // add to the indentation.
        dropLeadingSpace(text);
        rest = WrapOneLine(text, width, indent, out);
    }
    // The cut is at least 1, so the rest shrinks in each round and the loop ends.
    while (!rest.isEmpty()) {
        dropLeadingSpace(rest);
        rest = WrapOneLine(rest, width, indent, out);
    }
    return out;
}

}  // namespace zolva::editor
