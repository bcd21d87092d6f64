// The help text file: its parser, its look-ups and its HTML.
#include "platform/ui/help_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <utility>

namespace zolva::ui {

namespace {

// A link as written between the brackets: text is empty when the link gives none, and linkText()
// then chooses what is shown.
struct Link {
    QString target;
    QString text;
};

// The pieces of a text line: plain runs and links, in order. Answers false
// with the reason when a "[[" has no "]]" or a link is empty.
bool splitLinks(const QString& line, std::vector<std::pair<QString, std::optional<Link>>>& pieces, QString* why)
{
    // "See [[a|b]] now" gives three pieces: the plain run "See ", the link to a with the text b,
    // and the plain run " now".
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype open = line.indexOf(QStringLiteral("[["), at);
        if (open < 0) {
            pieces.emplace_back(line.mid(at), std::nullopt);
            break;
        }
        const qsizetype close = line.indexOf(QStringLiteral("]]"), open + 2);
        if (close < 0) {
            *why = QStringLiteral("a link \"[[\" without its closing \"]]\"");
            return false;
        }
        // A link at the very start, or right after another link, adds no empty plain run before
        // it.
        if (open > at)
            pieces.emplace_back(line.mid(at, open - at), std::nullopt);
        const QString inside = line.mid(open + 2, close - open - 2);
        // Only the first bar divides the link: "[[a|b|c]]" has the target a and the text "b|c".
        const qsizetype bar = inside.indexOf(QLatin1Char('|'));
        Link link{(bar < 0 ? inside : inside.left(bar)).trimmed(), bar < 0 ? QString() : inside.mid(bar + 1).trimmed()};
        // Tested after trimming, so "[[ ]]" and "[[|text]]" are refused as well.
        if (link.target.isEmpty()) {
            *why = QStringLiteral("a link without a topic name");
            return false;
        }
        // The optional tells the two kinds of piece apart: a link's string is left empty, and a
        // plain run carries no Link.
        pieces.emplace_back(QString(), std::move(link));
        at = close + 2;
    }
    return true;
}

// These characters leave out blank, "|" and "]", so every topic name can be written in a directive
// and inside a link.
bool isTopicName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(name).hasMatch();
}

std::optional<std::uint32_t> parseNumber(const QString& word)
{
    bool ok = false;
    // The base is always given, so a leading zero does not mean octal: "010" is ten and "0x10" is
    // sixteen.
    const qulonglong value = word.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                                 ? word.mid(2).toULongLong(&ok, 16)
                                 : word.toULongLong(&ok, 10);
    // The value is read in 64 bits so that one too large for 32 is seen here: 0x100000000 is
    // refused and does not wrap to 0.
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The title a link shows when it gives no text of its own.
QString linkText(const Link& link, const std::vector<HelpFile::Topic>& topics)
{
    // An empty text, as in "[[a]]" or "[[a|]]", falls back to the target's title, and to the bare
    // name when no topic has it.
    if (!link.text.isEmpty())
        return link.text;
    for (const HelpFile::Topic& topic : topics) {
        if (topic.name == link.target)
            return topic.title;
    }
    return link.target;
}

}  // namespace

// Works in one pass over the lines, each directive or text line going to the topic started last;
// what needs the whole file (link targets, the contents topic) is checked after the loop. A fault
// returns at once, so a caller never gets a half-filled HelpFile.
std::optional<HelpFile> HelpFile::parse(const QByteArray& bytes, QString* error)
{
    auto fail = [error](int lineNumber, const QString& why) -> std::optional<HelpFile> {
        if (error != nullptr)
            *error = lineNumber > 0 ? QStringLiteral("line %1: %2").arg(lineNumber).arg(why) : why;
        return std::nullopt;
    };
    if (bytes.size() > kMaxBytes)
        return fail(0, QStringLiteral("the file is larger than %1 MiB").arg(kMaxBytes / (1024 * 1024)));
    // A zero byte is valid UTF-8, so the decoder below would let it through.
    if (bytes.contains('\0'))
        return fail(0, QStringLiteral("the file is not a text file"));
    // Stateless makes a character cut off at the end of the bytes an error; otherwise the decoder
    // would keep it, waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() has to be asked after it.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fail(0, QStringLiteral("the file is not UTF-8 text"));

    HelpFile file;
    // Links may point forward to topics not read yet, so they are kept with their line numbers
    // until the loop is done.
    std::vector<std::pair<int, QString>> links;  // line number, target
    std::map<QString, int> titleLine;            // topic name: the line of its @title
    std::map<std::uint32_t, int> contextLine;
    // The line of the @topic now open: a missing @title has no line of its own, so the fault is
    // reported here.
    int topicLine = 0;
    auto closeTopic = [&]() -> std::optional<QString> {
        if (!file.topics_.empty() && file.topics_.back().title.isEmpty())
            return QStringLiteral("the topic \"%1\" has no @title").arg(file.topics_.back().name);
        return std::nullopt;
    };

    // Empty parts are kept: they keep index + 1 equal to the line number, and blank lines are what
    // separates paragraphs.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int lineNumber = static_cast<int>(index + 1);
        QString line = lines[index];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Skipped before anything else looks at it, so a comment in the middle of a paragraph does
        // not split it.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('@'))) {
            // Only a blank ends the directive. With a tab after "@title" the tab and what follows
            // it stay in the directive, which is then refused as not known.
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            const QString directive = blank < 0 ? line : line.left(blank);
            const QString argument = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
            const QStringList words = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (directive == QLatin1String("@topic")) {
                // Must run before the new topic is added and topicLine moves on, as it judges the
                // last topic in the list.
                if (auto why = closeTopic())
                    return fail(topicLine, *why);
                if (words.size() != 1 || !isTopicName(words.front()))
                    return fail(lineNumber,
                                QStringLiteral("@topic needs one name of letters, digits, \"-\" and \"_\""));
                // Names are compared with regard to case, here and in links: "Intro" and "intro"
                // are two topics.
                if (file.topic(words.front()) != nullptr)
                    return fail(lineNumber, QStringLiteral("the topic \"%1\" is there twice").arg(words.front()));
                file.topics_.push_back(Topic{words.front(), {}, {}, {}, {}, {}});
                topicLine = lineNumber;
                continue;
            }
            if (file.topics_.empty())
                return fail(lineNumber, QStringLiteral("%1 before the first @topic").arg(directive));
            // Good for this line only: the next @topic may move the vector's elements.
            Topic& topic = file.topics_.back();
            if (directive == QLatin1String("@title")) {
                // An empty title stands for "none yet", here and in closeTopic(), which is why an
                // empty argument is refused below.
                if (!topic.title.isEmpty())
                    return fail(lineNumber, QStringLiteral("a second @title in the topic \"%1\"").arg(topic.name));
                if (argument.isEmpty())
                    return fail(lineNumber, QStringLiteral("@title without a title"));
                topic.title = argument;
            } else if (directive == QLatin1String("@context") || directive == QLatin1String("@dialog")) {
                const bool dialog = directive == QLatin1String("@dialog");
                if (words.isEmpty())
                    return fail(lineNumber, QStringLiteral("%1 without a number").arg(directive));
                for (const QString& word : words) {
                    const std::optional<std::uint32_t> number = parseNumber(word);
                    // A dialog id has to fit 16 bits, which keeps it clear of the top bit added
                    // below.
                    if (!number || (dialog && *number > 0xFFFFu))
                        return fail(lineNumber, QStringLiteral("\"%1\" is not a %2")
                                                    .arg(word, dialog ? QStringLiteral("dialog id (0 to 65535)")
                                                                      : QStringLiteral("help context number")));
                    // "@dialog 130" becomes 0x80000082, the same key as "@context 0x80000082", so
                    // the check below also finds a clash between the two directives.
                    const std::uint32_t context = dialog ? (*number | 0x80000000u) : *number;
                    // Holds over the whole file, so a context leads to one topic at most. Values
                    // are compared, not spellings: "10" and "0xA" clash.
                    if (auto seen = contextLine.find(context); seen != contextLine.end())
                        return fail(
                            lineNumber,
                            QStringLiteral("the context %1 was given on line %2 already").arg(word).arg(seen->second));
                    contextLine.emplace(context, lineNumber);
                    topic.contexts.push_back(context);
                    // An index and not a pointer, since topics_ still grows and the finished
                    // HelpFile may be copied or moved.
                    file.byContext_.emplace(context, file.topics_.size() - 1);
                }
            } else if (directive == QLatin1String("@command")) {
                if (words.isEmpty())
                    return fail(lineNumber, QStringLiteral("@command without a number"));
                for (const QString& word : words) {
                    const QStringList ends = word.split(QLatin1Char('-'));
                    // "100-103" has two ends and "100" has one, which then serves as both. "1-2-3"
                    // gives no first number, and "5-" fails on its empty end; both are refused.
                    const std::optional<std::uint32_t> first =
                        ends.size() <= 2 ? parseNumber(ends.front()) : std::nullopt;
                    const std::optional<std::uint32_t> last = ends.size() == 2 ? parseNumber(ends.back()) : first;
                    if (!first || !last || *first > 0xFFFFu || *last > 0xFFFFu || *last < *first)
                        return fail(
                            lineNumber,
                            QStringLiteral("\"%1\" is not a command id or a range of them (0 to 65535)").arg(word));
                    // Both ends are included. The 32-bit counter can step past 65535, where a
                    // 16-bit one would wrap to 0 and never finish.
                    for (std::uint32_t id = *first; id <= *last; ++id)
                        topic.commands.push_back(static_cast<int>(id));
                }
            } else if (directive == QLatin1String("@keywords")) {
                if (words.isEmpty())
                    return fail(lineNumber, QStringLiteral("@keywords without a word"));
                // Repeated @keywords lines add up, as those of @context, @dialog and @command do.
                topic.keywords += words;
            } else {
                return fail(lineNumber, QStringLiteral("the directive \"%1\" is not known").arg(directive));
            }
            continue;
        }
        if (file.topics_.empty()) {
            if (line.trimmed().isEmpty())
                continue;
            return fail(lineNumber, QStringLiteral("text before the first @topic"));
        }
        std::vector<std::pair<QString, std::optional<Link>>> pieces;
        QString why;
        // Split here only to find faults and collect the targets; the line is stored as written
        // and split again when the topic is rendered.
        if (!splitLinks(line, pieces, &why))
            return fail(lineNumber, why);
        for (const auto& piece : pieces) {
            if (piece.second)
                links.emplace_back(lineNumber, piece.second->target);
        }
        file.topics_.back().lines << line;
    }
    // No further @topic follows the last topic, so it is checked here. A file without topics
    // passes this and fails on the contents topic below.
    if (auto why = closeTopic())
        return fail(topicLine, *why);
    for (const auto& [lineNumber, target] : links) {
        if (file.topic(target) == nullptr)
            return fail(lineNumber, QStringLiteral("a link to the topic \"%1\", which is not in the file").arg(target));
    }
    // contents() dereferences its look-up without a test and relies on this check.
    if (file.topic(QString::fromLatin1(kContentsTopic)) == nullptr)
        return fail(0, QStringLiteral("the file has no \"%1\" topic").arg(QString::fromLatin1(kContentsTopic)));
    return file;
}

std::optional<HelpFile> HelpFile::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr)
            *error = file.errorString();
        return std::nullopt;
    }
    // Checked before reading, so a huge file is not brought into memory; parse() tests the size
    // again on the bytes it gets.
    if (file.size() > kMaxBytes) {
        if (error != nullptr)
            *error = QStringLiteral("the file is larger than %1 MiB").arg(kMaxBytes / (1024 * 1024));
        return std::nullopt;
    }
    return parse(file.readAll(), error);
}

// The pointer leads into topics_, so it is good only while this HelpFile lives and is not assigned
// to.
const HelpFile::Topic* HelpFile::topic(const QString& name) const
{
    for (const Topic& topic : topics_) {
        if (topic.name == name)
            return &topic;
    }
    return nullptr;
}

// A dialog's context must come with its top bit set: plain 130 finds "@context 130", not "@dialog
// 130".
const HelpFile::Topic* HelpFile::topicForContext(std::uint32_t context) const
{
    const auto found = byContext_.find(context);
    return found == byContext_.end() ? nullptr : &topics_[found->second];
}

// Several topics may list the same command; the one that stands first in the file wins.
const HelpFile::Topic* HelpFile::topicForCommand(int command) const
{
    for (const Topic& topic : topics_) {
        for (const int id : topic.commands) {
            if (id == command)
                return &topic;
        }
    }
    return nullptr;
}

const HelpFile::Topic* HelpFile::topicForKeyword(const QString& word, bool partial) const
{
    const QString wanted = word.trimmed();
    // Every key word begins with the empty string, so a partial search would otherwise answer the
    // first topic that has a key word.
    if (wanted.isEmpty())
        return nullptr;
    // Whole words are tried in all topics before any beginning: "print" finds a later topic's
    // "print" ahead of an earlier topic's "printer".
    for (const Topic& topic : topics_) {
        for (const QString& keyword : topic.keywords) {
            if (keyword.compare(wanted, Qt::CaseInsensitive) == 0)
                return &topic;
        }
    }
    if (!partial)
        return nullptr;
    for (const Topic& topic : topics_) {
        for (const QString& keyword : topic.keywords) {
            if (keyword.startsWith(wanted, Qt::CaseInsensitive))
                return &topic;
        }
    }
    return nullptr;
}

const HelpFile::Topic& HelpFile::contents() const
{
    // parse() refuses a file without it.
    return *topic(QString::fromLatin1(kContentsTopic));
}

namespace {

// The topic's text as blocks: paragraphs (joined lines) and list items.
struct Block {
    bool item = false;
    QString text;
};

std::vector<Block> blocksOf(const HelpFile::Topic& topic)
{
    std::vector<Block> blocks;
    // True while the last block still takes continuation lines; a blank line ends that.
    bool open = false;
    for (const QString& line : topic.lines) {
        if (line.trimmed().isEmpty()) {
            open = false;
            continue;
        }
        // Starts an item even right below a paragraph line. With blanks before the "-" the line is
        // no item and is joined to the open block, if there is one.
        if (line.startsWith(QStringLiteral("- "))) {
            blocks.push_back({true, line.mid(2).trimmed()});
            open = true;
            continue;
        }
        if (open && !blocks.empty()) {
            // A continuation line: of the list item or paragraph above.
            blocks.back().text += QLatin1Char(' ') + line.trimmed();
            continue;
        }
        blocks.push_back({false, line.trimmed()});
        open = true;
    }
    return blocks;
}

}  // namespace

QString HelpFile::toHtml(const Topic& topic) const
{
    // The fallback to plain text is for a Topic that did not come from parse(), which has split
    // every line already. Lines are joined with a blank, so no new "[[" can arise between them.
    auto render = [this](const QString& text) {
        std::vector<std::pair<QString, std::optional<Link>>> pieces;
        QString why;
        if (!splitLinks(text, pieces, &why))
            return text.toHtmlEscaped();
        QString html;
        for (const auto& [plain, link] : pieces) {
            // Both values go in with one arg() call, so a "%2" in a link's text is not filled in
            // by mistake.
            if (link)
                html += QStringLiteral("<a href=\"topic:%1\">%2</a>")
                            .arg(link->target.toHtmlEscaped(), linkText(*link, topics_).toHtmlEscaped());
            else
                html += plain.toHtmlEscaped();
        }
        return html;
    };
    QString html = QStringLiteral("<h2>%1</h2>\n").arg(topic.title.toHtmlEscaped());
    // The list opens at the first item of a run and closes at the next paragraph, so items with
    // blank lines between them share one <ul>.
    bool inList = false;
    for (const Block& block : blocksOf(topic)) {
        if (block.item && !inList)
            html += QStringLiteral("<ul>\n");
        if (!block.item && inList)
            html += QStringLiteral("</ul>\n");
        inList = block.item;
        html += block.item ? QStringLiteral("<li>%1</li>\n").arg(render(block.text))
                           : QStringLiteral("<p>%1</p>\n").arg(render(block.text));
    }
    // A topic that ends with an item has no paragraph after it to close the list.
    if (inList)
        html += QStringLiteral("</ul>\n");
    return html;
}

// Uses the same blocks and link texts as toHtml(), without escaping, as the result is not HTML.
QString HelpFile::toPlainText(const Topic& topic) const
{
    QString text = topic.title + QLatin1Char('\n');
    for (const Block& block : blocksOf(topic)) {
        std::vector<std::pair<QString, std::optional<Link>>> pieces;
        QString why;
        QString line;
        if (splitLinks(block.text, pieces, &why)) {
            for (const auto& [plain, link] : pieces)
                line += link ? linkText(*link, topics_) : plain;
        } else {
            line = block.text;
        }
        // The newline in front leaves an empty line before each block: the title "T" with the
        // paragraph "p" gives "T", an empty line, then "p".
        text += QLatin1Char('\n') + (block.item ? QStringLiteral("- ") : QString()) + line + QLatin1Char('\n');
    }
    return text;
}

}  // namespace zolva::ui
