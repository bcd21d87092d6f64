// The procedure chunker: cuts a procedure into chunks (a request, a command, a dialogue line),
// each with the "-*" comment lines in front of it, and gives the file back byte for byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

namespace zolva::engineif {

// Chunk kinds (CFILECHUNK::GETTYPE). For the kinds of a tool's request the number is the
// workbench's tool id of that tool; numbers the chunker never gives (2, 4, 6, 7, 18-21) still
// mean what the tool launchers make of them.
namespace chunkkind {
inline constexpr int Table = 1;    // TABLE ... END or RUN
inline constexpr int Define = 3;   // DEFINE ... END; DEFINE FILE name CLEAR
inline constexpr int Graph = 5;    // GRAPH ... END or RUN
inline constexpr int WinForm = 8;  // -WINFORM form IN file
inline constexpr int Filedef = 9;
inline constexpr int Join = 10;
inline constexpr int Set = 11;
inline constexpr int Use = 12;       // USE ... END
inline constexpr int Let = 13;       // LET ... END, or one LET line with its words
inline constexpr int Ex = 14;        // EX of another procedure
inline constexpr int Include = 15;   // -INCLUDE of another procedure
inline constexpr int HostLink = 16;  // LINK profile
inline constexpr int Other = 17;     // any other line
inline constexpr int Script = 22;    // SCRIPT name
}  // namespace chunkkind

// A word that begins a chunk and how far the chunk runs.
struct ChunkKey {
    enum class Extent {
        line,           // the one line
        block,          // to the first line whose first word is a terminal key
        blockWhenBare,  // a block when the word stands alone on its line, else the line
    };
    const char* word;  // matched without regard to case against the line's first word
    int kind;
    Extent extent;
    bool endsAtRun;  // the block also ends at a terminal key that only ends requests
};

// A word that ends a block.
struct TerminalKey {
    const char* word;
    bool requestsOnly;  // ends only the blocks whose key has endsAtRun (TABLE, GRAPH)
};

extern const std::span<const ChunkKey> INITIAL_KEYS;
extern const std::span<const TerminalKey> TERMINAL_KEYS;

// One chunk: its text lines and the comment lines in front of it (with their "-*", and the
// blank lines among them), both in the file's OEM bytes, one Latin-1 character a byte. The
// comment holders of the tool windows use a chunk through the three comment operations, which
// a window that edits a whole text overrides (comment_view.h).
class CFILECHUNK {
public:
    CFILECHUNK() = default;
    CFILECHUNK(int type, QStringList lines, QStringList comments = {});
    virtual ~CFILECHUNK();

    int GETTYPE() const { return type_; }
    QStringList* GETCSTRINGARRAYPOINTER() { return &lines_; }
    virtual QStringList* GETCSTRINGCOMMENTARRAYPOINTER();
    // True when lines differ from the chunk's comments.
    virtual bool ISCOMMENTCHANGED(const QStringList& lines);
    // The comments become lines.
    virtual void SAVECOMMENTCHANGES(const QStringList& lines);
    // Set while a tool has the chunk open.
    bool GETBUSYFLAG() const { return busy_; }
    void SETBUSYFLAG(bool busy) { busy_ = busy; }

    // The comments and then the lines, each with its line end: the end it had in the file, or
    // newLineEnd for a line that came later. Only the file's last line may lack an end, and
    // only when it is the last line written (last: this chunk ends the file).
    QByteArray text(const QByteArray& newLineEnd, bool last) const;

private:
    friend class CWORDPAIRSPARSER;
    int type_ = chunkkind::Other;
    QStringList lines_;
    QStringList comments_;
    // The line ends of the lines as read, by position; a line beyond gets the list's end.
    std::vector<QByteArray> lineEnds_;
    std::vector<QByteArray> commentEnds_;
    bool busy_ = false;
};

// The chunks of one procedure, in file order.
class CPARSERFILECHUNKLIST {
public:
    CPARSERFILECHUNKLIST();
    ~CPARSERFILECHUNKLIST();
    CPARSERFILECHUNKLIST(const CPARSERFILECHUNKLIST&) = delete;
    CPARSERFILECHUNKLIST& operator=(const CPARSERFILECHUNKLIST&) = delete;

    int GETCOUNT() const { return static_cast<int>(chunks_.size()); }
    // The chunk at position i, or null.
    CFILECHUNK* GETCHUNKAT(int i) const;
    // Iteration in file order; a fresh list starts at its head; null after the last.
    void RESETITERATOR() { next_ = 0; }
    CFILECHUNK* GETNEXTCHUNK();
    // A new chunk of one empty line (kind 17) stands at position k afterwards (k is kept
    // within 0 to the count). BEFORE is called for k below the count, AFTER for k at it;
    // both place it at k.
    CFILECHUNK* INSERTNEWBEFORE(int k);
    CFILECHUNK* INSERTNEWAFTER(int k);
    // The chunks first to end - 1 take the place of the chunk at k (they move; k goes).
    // Nothing happens when a position is out of range or k lies among them.
    void MERGETAIL(int first, int end, int k);
    void DELETEAT(int k);
    bool GETDIRTYSTATE() const { return dirty_; }
    void SETDIRTYSTATE(bool dirty) { dirty_ = dirty; }

    // The procedure's bytes: every chunk's text in order, then what followed an end-of-file
    // byte (0x1A) of the file read, from that byte on.
    QByteArray text() const;
    // Writes text() to path by a temporary file renamed over it: false, with why, when it
    // cannot, and the file is then as it was.
    bool WRITEFILE(const QString& path, QString& why) const;

private:
    friend class CWORDPAIRSPARSER;
    CFILECHUNK* insertNew(int k);

    std::vector<std::unique_ptr<CFILECHUNK>> chunks_;
    std::size_t next_ = 0;
    bool dirty_ = false;
    QByteArray lineEnd_ = "\n";  // the end of the file's first line: the end of new lines
    QByteArray trailer_;         // from an end-of-file byte on
};

// Reads a procedure and cuts it into chunks:
// - a chunk begins at a line whose first word is an initial key, and at every other line that
//   is neither blank nor a "-*" comment (kind 17, one line);
// - a block runs to its terminal line, both included; a block without one runs to the end;
// - "-*" lines and blank lines between chunks go in front of the next chunk as its comments;
//   those after the last chunk are lines of their own chunk of kind 17;
// - a DEFINE whose header ends in CLEAR is the one line, with an END right after it.
class CWORDPAIRSPARSER {
public:
    CWORDPAIRSPARSER(const QString& procedurePath, std::span<const ChunkKey> initialKeys = INITIAL_KEYS,
                     std::span<const TerminalKey> terminalKeys = TERMINAL_KEYS);
    // Lines to parse with PARSE only.
    explicit CWORDPAIRSPARSER(std::span<const ChunkKey> initialKeys = INITIAL_KEYS,
                              std::span<const TerminalKey> terminalKeys = TERMINAL_KEYS);
    ~CWORDPAIRSPARSER();

    // The list, or null when the file could not be read (error() says why).
    CPARSERFILECHUNKLIST* GETCHUNKLIST() { return list_.get(); }
    // Parses lines (then second, when given, as if it followed them) and appends the chunks
    // at the end of the list. The lines are OEM, one Latin-1 character a byte.
    void PARSE(const QStringList& lines, const QStringList* second = nullptr);
    const QString& error() const { return error_; }

    // The chunks of a procedure's bytes appended to list.
    void parseBytes(const QByteArray& bytes, CPARSERFILECHUNKLIST& list) const;

private:
    struct Line;
    void cut(const std::vector<Line>& lines, CPARSERFILECHUNKLIST& list) const;

    std::span<const ChunkKey> initialKeys_;
    std::span<const TerminalKey> terminalKeys_;
    std::unique_ptr<CPARSERFILECHUNKLIST> list_;
    QString error_;
};

}  // namespace zolva::engineif
