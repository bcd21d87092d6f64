// The procedure chunker: the keyword tables, the cutting of lines into chunks, and the chunk
// list's operations and write-back.
#include "platform/engineif/file_chunks.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <iterator>

namespace zolva::engineif {
namespace {

using Extent = ChunkKey::Extent;

// The first word of a line picks the row, and cut takes the first match. The last column lets RUN
// end the block as well as END, which holds for TABLE and GRAPH only. LET opens a block just when
// it stands alone: "LET" runs to its END, while "LET A=B" is a chunk of one line.
constexpr ChunkKey kInitialKeys[] = {
    {"TABLE", chunkkind::Table, Extent::block, true},      {"GRAPH", chunkkind::Graph, Extent::block, true},
    {"DEFINE", chunkkind::Define, Extent::block, false},   {"USE", chunkkind::Use, Extent::block, false},
    {"LET", chunkkind::Let, Extent::blockWhenBare, false}, {"-WINFORM", chunkkind::WinForm, Extent::line, false},
    {"FILEDEF", chunkkind::Filedef, Extent::line, false},  {"JOIN", chunkkind::Join, Extent::line, false},
    {"SET", chunkkind::Set, Extent::line, false},          {"EX", chunkkind::Ex, Extent::line, false},
    {"-INCLUDE", chunkkind::Include, Extent::line, false}, {"LINK", chunkkind::HostLink, Extent::line, false},
    {"SCRIPT", chunkkind::Script, Extent::line, false},
};

// The flag marks a word that ends only blocks whose key has endsAtRun set, so a RUN line inside
// DEFINE, USE or a bare LET is ordinary content.
constexpr TerminalKey kTerminalKeys[] = {
    {"END", false},
    {"RUN", true},
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The result is a view into line, so the string passed in must outlive it.
QStringView trimmedStart(const QString& line)
{
    qsizetype at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return QStringView(line).mid(at);
}

// Runs of blanks and tabs count as one separator, and a line of nothing else gives an empty list;
// callers must check for that before front().
QStringList wordsOf(const QString& line)
{
    QStringList words;
    qsizetype at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        const qsizetype start = at;
        while (at < line.size() && !isBlank(line[at]))
            ++at;
        if (at > start)
            words << line.mid(start, at - start);
    }
    return words;
}

// Whole words are compared, in any case: "end" matches END, "ENDING" does not.
bool sameWord(const QString& word, const char* key)
{
    return word.compare(QLatin1StringView(key), Qt::CaseInsensitive) == 0;
}

// Comment lines and blank lines lie between chunks.
bool isBetweenChunks(const QString& line)
{
    const QStringView text = trimmedStart(line);
    return text.isEmpty() || text.startsWith(u"-*");
}

// A line keeps the end it was read with. An empty recorded end is honoured only on the last line
// written; once another chunk follows, newLineEnd takes its place, or the two lines would run
// together. Lines without a recorded end, such as inserted ones, get newLineEnd too.
QByteArray endFor(const std::vector<QByteArray>& ends, std::size_t i, const QByteArray& newLineEnd, bool finalLine)
{
    if (i < ends.size() && (!ends[i].isEmpty() || finalLine))
        return ends[i];
    return newLineEnd;
}

}  // namespace

const std::span<const ChunkKey> INITIAL_KEYS(kInitialKeys);
const std::span<const TerminalKey> TERMINAL_KEYS(kTerminalKeys);

CFILECHUNK::CFILECHUNK(int type, QStringList lines, QStringList comments)
    : type_(type),
      lines_(std::move(lines)),
      comments_(std::move(comments))
{
}

CFILECHUNK::~CFILECHUNK() = default;

QStringList* CFILECHUNK::GETCSTRINGCOMMENTARRAYPOINTER()
{
    return &comments_;
}

bool CFILECHUNK::ISCOMMENTCHANGED(const QStringList& lines)
{
    return lines != comments_;
}

// commentEnds_ is left as it was, so ends go by position: with two recorded ends and three new
// comment lines, the third is written with the list's line end.
void CFILECHUNK::SAVECOMMENTCHANGES(const QStringList& lines)
{
    comments_ = lines;
}

// Comments come first because they stood in front of the chunk. The final line is the last of
// lines_, or the last comment when there are no lines. toLatin1 reverses the fromLatin1 of
// reading, one character to a byte.
QByteArray CFILECHUNK::text(const QByteArray& newLineEnd, bool last) const
{
    QByteArray out;
    const std::size_t comments = static_cast<std::size_t>(comments_.size());
    const std::size_t lines = static_cast<std::size_t>(lines_.size());
    for (std::size_t i = 0; i < comments; ++i) {
        out += comments_[static_cast<qsizetype>(i)].toLatin1();
        out += endFor(commentEnds_, i, newLineEnd, last && lines == 0 && i + 1 == comments);
    }
    for (std::size_t i = 0; i < lines; ++i) {
        out += lines_[static_cast<qsizetype>(i)].toLatin1();
        out += endFor(lineEnds_, i, newLineEnd, last && i + 1 == lines);
    }
    return out;
}

CPARSERFILECHUNKLIST::CPARSERFILECHUNKLIST() = default;
CPARSERFILECHUNKLIST::~CPARSERFILECHUNKLIST() = default;

// The list keeps ownership; the pointer is good until the chunk is deleted or replaced.
CFILECHUNK* CPARSERFILECHUNKLIST::GETCHUNKAT(int i) const
{
    if (i < 0 || i >= GETCOUNT())
        return nullptr;
    return chunks_[static_cast<std::size_t>(i)].get();
}

// next_ is a plain index that the insert, merge and delete operations do not adjust, so a walk
// should not be mixed with them.
CFILECHUNK* CPARSERFILECHUNKLIST::GETNEXTCHUNK()
{
    if (next_ >= chunks_.size())
        return nullptr;
    return chunks_[next_++].get();
}

// k is the index the new chunk will have; out of range values are clamped, so GETCOUNT() or more
// appends. The chunk starts with one empty line, which is written as a line end alone.
CFILECHUNK* CPARSERFILECHUNKLIST::insertNew(int k)
{
    k = std::clamp(k, 0, GETCOUNT());
    auto chunk = std::make_unique<CFILECHUNK>(chunkkind::Other, QStringList{QString()});
    CFILECHUNK* made = chunk.get();
    chunks_.insert(chunks_.begin() + k, std::move(chunk));
    dirty_ = true;
    return made;
}

CFILECHUNK* CPARSERFILECHUNKLIST::INSERTNEWBEFORE(int k)
{
    return insertNew(k);
}

CFILECHUNK* CPARSERFILECHUNKLIST::INSERTNEWAFTER(int k)
{
    return insertNew(k);
}

// Replaces chunk k by the chunks first up to but not including end, in their order. With A B C D
// E, first 0, end 2 and k 3, the result is C A B E. A bad range, or a k inside the moved range,
// changes nothing. Moved chunks keep their addresses; chunk k is destroyed.
void CPARSERFILECHUNKLIST::MERGETAIL(int first, int end, int k)
{
    const int count = GETCOUNT();
    if (first < 0 || end > count || first >= end || k < 0 || k >= count || (k >= first && k < end))
        return;
    std::vector<std::unique_ptr<CFILECHUNK>> moved;
    std::move(chunks_.begin() + first, chunks_.begin() + end, std::back_inserter(moved));
    chunks_.erase(chunks_.begin() + first, chunks_.begin() + end);
    // k lies outside the range, so here it is behind it and slides down by the number of chunks
    // removed: 3 becomes 1 in the example above.
    if (k > first)
        k -= end - first;
    chunks_.erase(chunks_.begin() + k);
    chunks_.insert(chunks_.begin() + k, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    dirty_ = true;
}

void CPARSERFILECHUNKLIST::DELETEAT(int k)
{
    if (k < 0 || k >= GETCOUNT())
        return;
    chunks_.erase(chunks_.begin() + k);
    dirty_ = true;
}

// For a list read from a file and not changed, this gives back the file's bytes exactly, since
// each line carries its own end and trailer_ holds the rest from the end-of-file byte on.
QByteArray CPARSERFILECHUNKLIST::text() const
{
    QByteArray out;
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        out += chunks_[i]->text(lineEnd_, i + 1 == chunks_.size());
    return out + trailer_;
}

// QSaveFile writes to a temporary file and puts it in place only at commit, so a failure at any
// step leaves the old file as it was. why is set only on failure.
bool CPARSERFILECHUNKLIST::WRITEFILE(const QString& path, QString& why) const
{
    QSaveFile file(path);
    const QByteArray bytes = text();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

struct CWORDPAIRSPARSER::Line {
    QString text;    // OEM, one Latin-1 character a byte
    QByteArray end;  // "\n", "\r\n", "\r", or empty for a last line without one
};

// On failure list_ stays null and error_ says why; PARSE then does nothing.
CWORDPAIRSPARSER::CWORDPAIRSPARSER(const QString& procedurePath, std::span<const ChunkKey> initialKeys,
                                   std::span<const TerminalKey> terminalKeys)
    : initialKeys_(initialKeys),
      terminalKeys_(terminalKeys)
{
    QFile file(procedurePath);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll can return short data without a sign of it, so the error state is asked before a
    // partial file is taken for the whole.
    if (file.error() != QFileDevice::NoError) {
        error_ = file.errorString();
        return;
    }
    list_ = std::make_unique<CPARSERFILECHUNKLIST>();
    parseBytes(bytes, *list_);
}

CWORDPAIRSPARSER::CWORDPAIRSPARSER(std::span<const ChunkKey> initialKeys, std::span<const TerminalKey> terminalKeys)
    : initialKeys_(initialKeys),
      terminalKeys_(terminalKeys),
      list_(std::make_unique<CPARSERFILECHUNKLIST>())
{
}

CWORDPAIRSPARSER::~CWORDPAIRSPARSER() = default;

// Appends to the list. second continues lines as one text, so a block opened in lines may find its
// END in second; a block left open by an earlier call is not resumed.
void CWORDPAIRSPARSER::PARSE(const QStringList& lines, const QStringList* second)
{
    if (!list_)
        return;
    std::vector<Line> parsed;
    for (const QString& line : lines)
        parsed.push_back({line, list_->lineEnd_});
    if (second != nullptr) {
        for (const QString& line : *second)
            parsed.push_back({line, list_->lineEnd_});
    }
    cut(parsed, *list_);
    list_->dirty_ = true;
}

void CWORDPAIRSPARSER::parseBytes(const QByteArray& bytes, CPARSERFILECHUNKLIST& list) const
{
    // An end-of-file byte ends the text; what follows it is kept to be written back.
    const qsizetype textEnd = bytes.indexOf('\x1A');
    const QByteArray body = textEnd < 0 ? bytes : bytes.left(textEnd);
    if (textEnd >= 0)
        list.trailer_ = bytes.mid(textEnd);
    std::vector<Line> lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < body.size(); ++at) {
        const char c = body[at];
        if (c != '\n' && c != '\r')
            continue;
        // A CR directly before an LF is one line end, not two; a CR alone ends a line as well.
        const bool crlf = c == '\r' && at + 1 < body.size() && body[at + 1] == '\n';
        const QByteArray line = body.mid(start, at - start);
        lines.push_back({QString::fromLatin1(line), crlf ? QByteArray("\r\n") : QByteArray(1, c)});
        if (crlf)
            ++at;
        start = at + 1;
    }
    // The empty end records that the file's last line had none, so that writing does not add one.
    if (start < body.size())
        lines.push_back({QString::fromLatin1(body.mid(start)), {}});
    // The first line sets the style for lines added later: a file starting "TABLE\r\n" gets CRLF
    // on them. A first line without an end leaves the style alone.
    if (list.chunks_.empty() && !lines.empty() && !lines.front().end.isEmpty())
        list.lineEnd_ = lines.front().end;
    cut(lines, list);
}

void CWORDPAIRSPARSER::cut(const std::vector<Line>& lines, CPARSERFILECHUNKLIST& list) const
{
    // Comment and blank lines waiting for the next chunk, held as pointers into lines.
    std::vector<const Line*> between;
    const auto newChunk = [&](int type) {
        auto chunk = std::make_unique<CFILECHUNK>();
        chunk->type_ = type;
        for (const Line* line : between) {
            chunk->comments_ << line->text;
            chunk->commentEnds_.push_back(line->end);
        }
        between.clear();
        CFILECHUNK* made = chunk.get();
        list.chunks_.push_back(std::move(chunk));
        return made;
    };
    // lines_ and lineEnds_ grow together, as endFor matches them by index.
    const auto take = [](CFILECHUNK& chunk, const Line& line) {
        chunk.lines_ << line.text;
        chunk.lineEnds_.push_back(line.end);
    };
    const auto terminal = [&](const QString& word, bool endsAtRun) {
        return std::any_of(terminalKeys_.begin(), terminalKeys_.end(), [&](const TerminalKey& key) {
            return (endsAtRun || !key.requestsOnly) && sameWord(word, key.word);
        });
    };

    std::size_t i = 0;
    while (i < lines.size()) {
        const Line& line = lines[i];
        if (isBetweenChunks(line.text)) {
            between.push_back(&line);
            ++i;
            continue;
        }
        const QStringList words = wordsOf(line.text);
        // words is not empty here: blank lines were already set aside above.
        const auto key = std::find_if(initialKeys_.begin(), initialKeys_.end(),
                                      [&](const ChunkKey& k) { return sameWord(words.front(), k.word); });
        // The reference stays valid while list.chunks_ grows, because the vector holds pointers
        // and not the chunks themselves.
        CFILECHUNK& chunk = *newChunk(key != initialKeys_.end() ? key->kind : chunkkind::Other);
        take(chunk, line);
        ++i;
        if (key == initialKeys_.end())
            continue;
        const bool block = key->extent == Extent::block || (key->extent == Extent::blockWhenBare && words.size() == 1);
        if (!block)
            continue;
        if (key->kind == chunkkind::Define && words.size() > 1 && sameWord(words.back(), "CLEAR")) {
            // DEFINE FILE name CLEAR stands alone, or takes the END written right after it.
            if (i < lines.size()) {
                const QStringList next = wordsOf(lines[i].text);
                if (next.size() == 1 && sameWord(next.front(), "END"))
                    take(chunk, lines[i++]);
            }
            continue;
        }
        // A block without its terminal line runs to the end.
        while (i < lines.size()) {
            // Inside a block every line is taken, comments, blank lines and other key words
            // included, up to and with the terminal line. Only a line's first word can end the
            // block.
            const Line& inside = lines[i++];
            take(chunk, inside);
            const QStringList insideWords = wordsOf(inside.text);
            if (!insideWords.isEmpty() && terminal(insideWords.front(), key->endsAtRun))
                break;
        }
    }
    if (!between.empty()) {
        // Comments after the last chunk are a chunk's lines: there is nothing to go in front of.
        auto chunk = std::make_unique<CFILECHUNK>();
        for (const Line* line : between)
            take(*chunk, *line);
        list.chunks_.push_back(std::move(chunk));
    }
}

}  // namespace zolva::engineif
