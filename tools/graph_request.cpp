// The GRAPH request's writer and reader.
#include "tools/graph_request.h"

namespace zolva::tools {

namespace {

// Writes a graph model as the lines of a GRAPH request and reads such lines back into a model. The
// reader splits all lines into tokens first, then walks them once, keeping two pieces of state:
// what a bare field name would mean at this point, and what a following AS would name. The first
// token it cannot place ends the read, and the result carries the text of that line. An open quote
// counts only when the walk reaches it, so an earlier mistake is reported first.
enum class Quote { None, Single, Double };

// Keeps the kind of quote, because a quoted word must not act as a keyword and conditions need
// their quotes put back. The line is an index from 0.
struct Token {
    QString text;
    Quote quote = Quote::None;
    int line = 0;
};

// The request's tokens in order, across line ends; broken is set (with the line) when a quote
// is not closed on its line or the next.
struct Tokens {
    // Holds the tokens before an open quote even when broken is set; the reader still goes through
    // them.
    std::vector<Token> tokens;
    bool broken = false;
    int brokenLine = 0;
};

Tokens tokenize(const QStringList& lines)
{
    Tokens out;
    int line = 0;
    qsizetype at = 0;
    while (line < lines.size()) {
        const QString& text = lines[line];
        // Only blanks separate words. The end of a line does too, except inside a quote.
        while (at < text.size() && text[at] == u' ')
            ++at;
        if (at >= text.size()) {
            ++line;
            at = 0;
            continue;
        }
        Token token;
        token.line = line;
        const QChar c = text[at];
        if (c == u'\'' || c == u'"') {
            token.quote = c == u'\'' ? Quote::Single : Quote::Double;
            // Only the same kind of quote closes, so the other kind may stand inside. The next
            // token starts right behind it without a blank: 'N'; gives N and then a lone
            // semicolon.
            const qsizetype close = text.indexOf(c, at + 1);
            if (close >= 0) {
                token.text = text.mid(at + 1, close - at - 1);
                at = close + 1;
            } else {
                // The rest of the line and the next line up to the quote, joined.
                const qsizetype next = line + 1 < lines.size() ? lines[line + 1].indexOf(c) : -1;
                if (next < 0) {
                    out.broken = true;
                    out.brokenLine = line;
                    return out;
                }
                // Joined without anything between, which restores exactly what writeQuoted cut
                // apart.
                token.text = text.mid(at + 1) + lines[line + 1].left(next);
                ++line;
                at = next + 1;
            }
        } else {
            // A quote inside a word is part of it; only one at the start of a token opens quoted
            // text.
            const qsizetype start = at;
            while (at < text.size() && text[at] != u' ')
                ++at;
            token.text = text.mid(start, at - start);
        }
        // Keeps at most 159 characters of any token, quoted or not.
        token.text.truncate(159);
        out.tokens.push_back(token);
    }
    return out;
}

// A heading or footing in double quotes: one line below 78 characters, else two.
void writeQuoted(QStringList& lines, const QString& text)
{
    // With its two quotes a text of 77 makes a line of 79. One of 78 goes on two lines, the second
    // holding only the closing quote; one of 100 is cut into 79 and 21.
    if (text.size() < 78) {
        lines.append(u'"' + text + u'"');
        return;
    }
    lines.append(u'"' + text.left(79));
    lines.append(text.mid(79) + u'"');
}

// Drops everything from the first dot and raises only the letters a to z, leaving others as they
// are: "blue.tdl" becomes "BLUE".
QString lookWord(const QString& look)
{
    QString word = look.section(u'.', 0, 0);
    for (QChar& c : word) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return word;
}

// A condition's line cut into pieces of at most 80 characters, each ending after the last
// blank among its first 80 (or after 80 without one).
void writeCondition(QStringList& lines, const QString& text)
{
    QString rest = text;
    while (rest.size() > 80) {
        // The blank stays at the end of its piece, so a quoted value cut there gets it back when
        // tokenize joins the lines. With the last blank at index 74 the piece has 75 characters.
        // At least one character is taken each time, so the loop ends.
        const qsizetype blank = rest.left(80).lastIndexOf(u' ');
        const qsizetype cut = blank >= 0 ? blank + 1 : 80;
        lines.append(rest.left(cut));
        rest = rest.mid(cut);
    }
    if (!rest.isEmpty())
        lines.append(rest);
}

// The whole number a text begins with (leading blanks, a sign, digits) as a 16-bit integer.
std::int16_t leadingNumber(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == u' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    int value = 0;
    while (at < text.size() && text[at].isDigit())
        value = value * 10 + (text[at++].unicode() - '0');
    return static_cast<std::int16_t>(negative ? -value : value);
}

}  // namespace

const QStringList& GraphPrefixes()
{
    static const QStringList prefixes = {"SUM",     "AVE", "MAX", "MIN", "ASQ", "PCT",
                                         "PCT.CNT", "FST", "LST", "CNT", "TOT", "RPCT"};
    return prefixes;
}

// Without a dot there is no prefix, so a field called MAXIMUM is not mistaken for one with MAX.
QString PrefixOfEntry(const QString& text)
{
    if (!text.contains(u'.'))
        return {};
    for (const QString& prefix : GraphPrefixes()) {
        if (text.startsWith(prefix, Qt::CaseSensitive))
            return prefix;
    }
    return {};
}

// Emits only what the model holds; empty parts leave no line. Each option has a line of its own,
// which the reader does not require.
QStringList WriteGraphRequest(const GraphModel& model)
{
    QStringList lines = {QStringLiteral("GRAPH FILE ") + model.master};
    if (!model.heading.isEmpty()) {
        lines.append(QStringLiteral("HEADING"));
        writeQuoted(lines, model.heading);
    }
    // The verb stands before the first entry only. The others follow on lines of their own and
    // belong to it, since the reader stays in the same mode until another verb or an axis comes.
    for (std::size_t n = 0; n < model.y.size(); ++n) {
        const GraphYEntry& entry = model.y[n];
        QString line =
            n == 0 ? (model.verb == GraphVerb::Summary ? QStringLiteral("SUM ") : QStringLiteral("PRINT ")) + entry.text
                   : entry.text;
        // A title equal to the entry itself says nothing new and is left out: SALES with the title
        // Revenue gives SUM SALES AS 'Revenue'.
        if (!entry.title.isEmpty() && entry.title != entry.text)
            line += QStringLiteral(" AS '") + entry.title + u'\'';
        lines.append(line);
    }
    if (!model.xField.isEmpty()) {
        QString line =
            (model.orientation == GraphOrientation::Horizontal ? QStringLiteral("BY ") : QStringLiteral("ACROSS ")) +
            model.xField;
        if (!model.xTitle.isEmpty() && model.xTitle != model.xField)
            line += QStringLiteral(" AS '") + model.xTitle + u'\'';
        lines.append(line);
    }
    if (!model.look.isEmpty())
        lines.append(QStringLiteral("ON GRAPH SET GRAPHLOOK ") + lookWord(model.look));
    if (model.pie)
        lines.append(QStringLiteral("ON GRAPH SET PIE ON"));
    switch (model.output) {
        case GraphOutput::Printer:
            lines.append(QStringLiteral("ON GRAPH SET PRINT OFFLINE"));
            break;
        case GraphOutput::WinForm:
            // Both names are needed to form the value with its dot; with one missing no output
            // line is written.
            if (!model.formName.isEmpty() && !model.controlName.isEmpty())
                lines.append(QStringLiteral("ON GRAPH SET GRAPHOUT ") + model.formName + u'.' + model.controlName);
            break;
        case GraphOutput::File:
            lines.append(model.fileName.isEmpty() ? QStringLiteral("ON GRAPH SAVE")
                                                  : QStringLiteral("ON GRAPH SAVE AS ") + model.fileName);
            break;
        case GraphOutput::Screen:
            break;
    }
    if (!model.footing.isEmpty()) {
        lines.append(QStringLiteral("FOOTING"));
        writeQuoted(lines, model.footing);
    }
    // The semicolon is what ends a condition for the reader, so it must be added here; the model's
    // text is kept without it.
    for (const QString& condition : model.conditions) {
        if (!condition.isEmpty())
            writeCondition(lines, QStringLiteral("WHERE ") + condition + u';');
    }
    // One limit gives two lines. Reading either of them back sets the same field.
    if (!model.limit.isEmpty()) {
        lines.append(QStringLiteral("WHERE RECORDLIMIT EQ ") + model.limit);
        lines.append(QStringLiteral("WHERE READLIMIT EQ ") + model.limit);
    }
    lines.append(QStringLiteral("END"));
    return lines;
}

// Calls parse with the master name before any field lookup. If that fails, masterParsed stays
// false and no failed line is given; later failures leave it true and the model empty.
GraphReadResult ReadGraphRequest(const QStringList& lines, const std::function<bool(const QString&)>& parse,
                                 const GraphFieldLookup& lookup, const QStringList& looks, const QString& limit)
{
    GraphReadResult result;
    const Tokens all = tokenize(lines);
    const std::vector<Token>& tokens = all.tokens;
    std::size_t at = 0;
    int stopLine = 0;
    const auto lineText = [&](int line) { return line >= 0 && line < lines.size() ? lines[line] : QString(); };
    // The next token; none at the end, or at a quote left open (the read fails there).
    bool brokenHit = false;
    // Notes the line of each token it hands out, so that a failure reports the line of the last
    // token taken. At the plain end of the request that line stays as it was.
    const auto next = [&]() -> const Token* {
        if (at < tokens.size()) {
            stopLine = tokens[at].line;
            return &tokens[at++];
        }
        if (all.broken) {
            brokenHit = true;
            stopLine = all.brokenLine;
        }
        return nullptr;
    };
    // Clears the model and fills in the line; whatever else was set, such as the field message,
    // goes out with it.
    const auto fail = [&]() {
        result.model.reset();
        result.failedLine = lineText(stopLine);
        return result;
    };

    // Each token is fetched only if the one before it exists. The master's name must have 1 to 8
    // characters.
    const Token* graph = next();
    const Token* file = graph != nullptr ? next() : nullptr;
    const Token* master = file != nullptr ? next() : nullptr;
    if (graph == nullptr || graph->text != u"GRAPH" || file == nullptr || file->text != u"FILE" || master == nullptr ||
        master->text.isEmpty() || master->text.size() > 8) {
        result.failedLine = lineText(stopLine);
        return result;
    }
    if (!parse(master->text))
        return result;
    result.masterParsed = true;
    GraphModel model;
    model.master = master->text;
    // The caller's limit holds unless the request brings one that is not zero.
    model.limit = limit;

    enum class Mode { None, Y, X };
    enum class Target { None, LastY, XTitle, OutputFile };
    // Y takes field after field, X takes one and falls back to None, where a bare word is an
    // error. The target moves with each field or file output, so AS names the latest one.
    Mode mode = Mode::None;
    Target target = Target::None;
    bool sawAxis = false;
    while (const Token* token = next()) {
        const QString& word = token->text;
        // Quoted tokens skip every keyword branch and are treated as field names.
        const bool plain = token->quote == Quote::None;
        if (plain && (word == u"HEADING" || word == u"FOOTING")) {
            // Heading and footing must be in double quotes; longer text is cut to the limit, not
            // refused.
            const Token* text = next();
            if (text == nullptr || text->quote != Quote::Double)
                return fail();
            (word == u"HEADING" ? model.heading : model.footing) = text->text.left(kGraphHeadingLength);
        } else if (plain && (word == u"SUM" || word == u"PRINT")) {
            model.verb = word == u"SUM" ? GraphVerb::Summary : GraphVerb::Detail;
            mode = Mode::Y;
        } else if (plain && (word == u"BY" || word == u"ACROSS")) {
            // A request has one axis: a second BY or ACROSS fails.
            if (sawAxis)
                return fail();
            sawAxis = true;
            model.orientation = word == u"BY" ? GraphOrientation::Horizontal : GraphOrientation::Vertical;
            mode = Mode::X;
        } else if (plain && (word == u"AND" || word == u"END")) {
            continue;
        } else if (plain && word == u"AS") {
            if (target == Target::None)
                return fail();
            const Token* title = next();
            if (title == nullptr)
                return fail();
            if (target == Target::OutputFile) {
                model.fileName = title->text;
            } else {
                // A title written in the request that is too long fails the read, while a title
                // taken from the field is cut instead.
                if (title->text.size() > kGraphTitleLength)
                    return fail();
                (target == Target::LastY ? model.y.back().title : model.xTitle) = title->text;
            }
        } else if (plain && word == u"ON") {
            const Token* what = next();
            if (what == nullptr || (what->text != u"GRAPH" && what->text != u"TABLE"))
                return fail();
            const Token* verb = next();
            if (verb == nullptr)
                return fail();
            // The file name comes only if AS follows, so both forms that WriteGraphRequest
            // produces are read.
            if (verb->text == u"HOLD" || verb->text == u"SAVE") {
                model.output = GraphOutput::File;
                target = Target::OutputFile;
                continue;
            }
            if (verb->text != u"SET")
                return fail();
            const Token* setting = next();
            const Token* value = setting != nullptr ? next() : nullptr;
            if (value == nullptr)
                return fail();
            if (setting->text == u"PIE") {
                model.pie = value->text == u"ON";
            } else if (setting->text == u"PRINT") {
                // Other values of PRINT are accepted and leave the output as it is.
                if (value->text == u"OFFLINE")
                    model.output = GraphOutput::Printer;
            } else if (setting->text.left(8) == u"GRAPHOUT") {
                // Split at the first dot, with the control ending at a blank: MAIN.CHART gives
                // MAIN and CHART. Either part being empty fails.
                const qsizetype point = value->text.indexOf(u'.');
                const QString form = point >= 0 ? value->text.left(point) : QString();
                const QString control = point >= 0 ? value->text.mid(point + 1).section(u' ', 0, 0) : QString();
                if (form.isEmpty() || control.isEmpty())
                    return fail();
                model.output = GraphOutput::WinForm;
                model.formName = form;
                model.controlName = control;
            } else if (setting->text == u"GRAPHLOOK") {
                if (value->text.size() > 8)
                    return fail();
                model.look = value->text;
                // The first known look that begins with the word wins, whatever its case, so the
                // order of looks matters. Without a match the word is kept as written.
                for (const QString& look : looks) {
                    if (look.startsWith(value->text, Qt::CaseInsensitive)) {
                        model.look = look;
                        break;
                    }
                }
            } else {
                return fail();
            }
        } else if (plain && word == u"WHERE") {
            const Token* first = next();
            if (first == nullptr)
                return fail();
            if (first->text == u"RECORDLIMIT" || first->text == u"READLIMIT") {
                const Token* eq = next();
                const Token* number = eq != nullptr ? next() : nullptr;
                if (eq == nullptr || eq->text != u"EQ" || number == nullptr)
                    return fail();
                // A limit of zero is read but not used; the one passed in stays.
                if (leadingNumber(number->text) != 0)
                    model.limit = number->text;
                continue;
            }
            QString condition;
            bool ended = false;
            // Rebuilds the condition up to the word ending in a semicolon, with single blanks
            // between the parts and the single quotes put back: AREA, EQ, 'N' and the semicolon
            // give AREA EQ 'N'. Double quotes inside it fail.
            for (const Token* part = first; part != nullptr; part = ended ? nullptr : next()) {
                if (part->quote == Quote::Double)
                    return fail();
                if (part->quote == Quote::Single) {
                    condition += u'\'' + part->text + QStringLiteral("' ");
                } else if (part->text.endsWith(u';')) {
                    condition += part->text.left(part->text.size() - 1);
                    ended = true;
                } else {
                    condition += part->text + u' ';
                }
            }
            // The tokens ran out, or an open quote was met, before a semicolon.
            if (!ended)
                return fail();
            while (condition.endsWith(u' '))
                condition.chop(1);
            model.conditions.append(condition);
        } else {
            if (mode == Mode::None)
                return fail();
            // The word is tried whole first, so a field whose own name contains a dot wins over a
            // prefix.
            std::optional<GraphField> field = lookup(word);
            QString prefix;
            if (!field && word.contains(u'.')) {
                // Goes on after a prefix whose rest is no field. For PCT.CNT.SALES, PCT leaves
                // CNT.SALES; if that is unknown, PCT.CNT leaves SALES.
                for (const QString& p : GraphPrefixes()) {
                    if (!word.startsWith(p, Qt::CaseSensitive))
                        continue;
                    field = lookup(word.mid(p.size() + 1));
                    if (field) {
                        prefix = p;
                        break;
                    }
                }
            }
            if (!field) {
                result.fieldMessage = QStringLiteral("Fieldname not recognized: ") + word;
                return fail();
            }
            // The model stores the name that the lookup gave, not the word in the request. The
            // single axis field ends the mode.
            if (mode == Mode::X) {
                model.xField = field->name;
                target = Target::XTitle;
                mode = Mode::None;
            } else {
                // The model holds 40 entries: a request with more is not read.
                if (static_cast<int>(model.y.size()) >= kMaxGraphY)
                    return fail();
                GraphYEntry entry;
                entry.text = prefix.isEmpty() ? field->name : prefix + u'.' + field->name;
                entry.field = *field;
                // The field's own title stands until an AS replaces it.
                entry.title = field->title.left(kGraphTitleLength);
                model.y.push_back(entry);
                target = Target::LastY;
            }
        }
    }
    // The loop ends in the same way at the last token and at an open quote; only this flag tells
    // them apart.
    if (brokenHit)
        return fail();
    // Set only at the very end, so a model in the result means that the whole request was read.
    result.model = model;
    return result;
}

}  // namespace zolva::tools
