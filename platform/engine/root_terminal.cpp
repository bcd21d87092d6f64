// The engine's terminal output: line control applied and lines written to the
// current destination (standard output, printer file, viewer file, memory, a
// sink that takes each line as it comes).
#include "platform/engine/root_terminal.h"

#include "platform/win/directories.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include <unistd.h>

namespace zolva::engine {

namespace {

// The name of the viewer's report files in the private directory, before the
// six characters that make each one unique.
constexpr std::string_view viewerFilePrefix = "report-";

// Appends the characters a text destination receives for one line: its line
// control applied (pageBreak is what a new page becomes there), control
// characters of the text as blanks, trailing blanks dropped.
void appendLine(std::string& out, std::string_view line, std::string_view pageBreak)
{
    const char control = line.empty() ? ' ' : line.front();
    const std::string_view text = line.empty() ? line : line.substr(1);
    // The text ends after its last character that is neither a blank nor a
    // control character (those become blanks, and trailing blanks go).
    size_t used = text.size();
    while (used > 0) {
        const auto byte = static_cast<unsigned char>(text[used - 1]);
        if (byte > 0x20 && byte != 0x7f)
            break;
        --used;
    }
    switch (control) {
        case '0':
            out += '\n';
            break;
        case '1':
            out += pageBreak;
            break;
        case '+':
            if (used == 0)
                return;
            break;
        default:
            break;
    }
    const size_t from = out.size();
    out.resize(from + used + 1);
    char* shown = out.data() + from;
    std::memcpy(shown, text.data(), used);
    // Eight characters at a time: only a word holding a control character is looked at again.
    constexpr uint64_t ones = 0x0101010101010101;
    constexpr uint64_t highs = 0x8080808080808080;
    const auto needsBlanks = [](uint64_t w) {
        const uint64_t del = w ^ (ones * 0x7f);
        return (((w - ones * 0x20) & ~w) | ((del - ones) & ~del)) & highs;
    };
    size_t i = 0;
    for (; i + 8 <= used; i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, shown + i, 8);
        if (needsBlanks(w) == 0)
            continue;
        for (size_t k = i; k < i + 8; ++k)
            if (const auto byte = static_cast<unsigned char>(shown[k]); byte < 0x20 || byte == 0x7f)
                shown[k] = ' ';
    }
    for (; i < used; ++i)
        if (const auto byte = static_cast<unsigned char>(shown[i]); byte < 0x20 || byte == 0x7f)
            shown[i] = ' ';
    shown[used] = '\n';
}

class Destination {
public:
    virtual ~Destination() = default;
    virtual TerminalKind kind() const = 0;
    // False, with error set, when the line could not be written.
    virtual bool write(std::string_view line, std::string& error) = 0;
    virtual bool flush(std::string& /*error*/) { return true; }
    // Writes what is held back and releases the destination.
    virtual bool finish(std::string& /*error*/) { return true; }
};

std::string& firstStandardOutputFailure()
{
    static std::string failure;
    return failure;
}

bool& standardOutputInBlocks()
{
    static bool blocks = false;
    return blocks;
}

// Standard output writes each line as it comes, or, once asked to
// (setStandardOutputBlocks) and when it is not a terminal, gathers its lines
// in blocks of kBlockBytes and writes each block in one piece. Either way it
// writes through stdio, so that other writers of standard output stay in
// order once they have flushed it (rtLineEnd). A failed block is dropped and
// reported on the line that filled it.
class StandardOutput final : public Destination {
public:
    static constexpr size_t kBlockBytes = size_t{1} << 17;

    // The block is taken with the first line, not here: standard output is made again when a
    // run closes its report, and a run short of memory must still end cleanly.
    StandardOutput() : lineByLine_(!standardOutputInBlocks() || ::isatty(STDOUT_FILENO) == 1) {}
    // The engine program flushes before it ends; this is for lines written after that.
    ~StandardOutput() override
    {
        if (!buffer_.empty())
            std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    }

    TerminalKind kind() const override { return TerminalKind::standardOutput; }

    bool write(std::string_view line, std::string& error) override
    {
        if (!lineByLine_ && buffer_.capacity() < kBlockBytes)
            buffer_.reserve(kBlockBytes + 4096);
        appendLine(buffer_, line, "\n");
        if (lineByLine_ || buffer_.size() >= kBlockBytes)
            return flush(error);
        return true;
    }

    bool flush(std::string& error) override
    {
        int failure = 0;
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size())
            failure = errno != 0 ? errno : EIO;
        buffer_.clear();
        if (std::fflush(stdout) != 0 && failure == 0)
            failure = errno != 0 ? errno : EIO;
        if (failure != 0) {
            error = std::string("cannot write to standard output: ") + std::strerror(failure);
            std::clearerr(stdout);
            if (firstStandardOutputFailure().empty())
                firstStandardOutputFailure() = error;
            return false;
        }
        return true;
    }

    bool finish(std::string& error) override { return flush(error); }

private:
    bool lineByLine_;
    std::string buffer_;
};

// The printer file is written to a temporary file as lines come, a large block at a time, and
// put in place when it is finished, so that a report cut short never replaces the file. A
// failed write is reported when the file is finished.
class PrinterFile final : public Destination {
public:
    explicit PrinterFile(const std::string& path) : file_(win::FileReplacement::begin(path)) {}

    TerminalKind kind() const override { return TerminalKind::printerFile; }

    bool write(std::string_view line, std::string&) override
    {
        appendLine(buffer_, line, "\f");
        if (buffer_.size() >= blockSize) {
            file_.write(buffer_);
            buffer_.clear();
        }
        return true;
    }

    bool finish(std::string& error) override
    {
        file_.write(buffer_);
        buffer_.clear();
        const win::PathResult written = file_.commit();
        if (!written) {
            error = written.error;
            return false;
        }
        return true;
    }

private:
    static constexpr std::size_t blockSize = 1 << 20;
    win::FileReplacement file_;
    std::string buffer_;
};

// The viewer's report file is a new file of our own, filled as lines come so
// that the viewer can show a report under way. A file that missed a line is
// removed when it is finished rather than left looking complete.
class ViewerFile final : public Destination {
public:
    explicit ViewerFile(win::PrivateFile file) : file_(std::move(file)) {}

    TerminalKind kind() const override { return TerminalKind::viewer; }
    const std::string& path() const { return file_.path(); }

    bool write(std::string_view line, std::string& error) override
    {
        if (failed_) {
            error = failure_;
            return false;
        }
        out_.clear();
        appendLine(out_, line, "\f");
        if (out_.empty() || file_.write(out_))
            return true;
        failed_ = true;
        failure_ = file_.error();
        error = failure_;
        return false;
    }

    bool finish(std::string& error) override
    {
        if (!file_.close() && !failed_) {
            failed_ = true;
            failure_ = file_.error();
        }
        if (failed_) {
            ::unlink(file_.path().c_str());
            error = failure_ + "; the report file was removed";
            return false;
        }
        return true;
    }

private:
    win::PrivateFile file_;
    std::string out_;
    bool failed_ = false;
    std::string failure_;
};

class Memory final : public Destination {
public:
    Memory(std::vector<std::string>& lines, std::string& text) : lines_(lines), text_(text) {}

    TerminalKind kind() const override { return TerminalKind::memory; }

    bool write(std::string_view line, std::string&) override
    {
        lines_.emplace_back(line);
        appendLine(text_, line, "\f");
        return true;
    }

private:
    std::vector<std::string>& lines_;
    std::string& text_;
};

// Hands each line to the sink as standard output shows it, one call a shown
// line. A line that the sink writes while it runs is refused, so that a sink
// that writes back cannot go round without end.
class Sink final : public Destination {
public:
    explicit Sink(const TerminalSink& sink) : sink_(sink) {}

    TerminalKind kind() const override { return TerminalKind::sink; }

    bool write(std::string_view line, std::string& error) override
    {
        if (busy_) {
            error = "the terminal sink wrote a terminal line of its own";
            return false;
        }
        busy_ = true;
        // A copy, so that the sink may be replaced while it runs.
        const TerminalSink sink = sink_;
        std::string out;
        appendLine(out, line, "\n");
        std::string_view rest(out);
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            sink(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        busy_ = false;
        return true;
    }

private:
    const TerminalSink& sink_;
    bool busy_ = false;
};

// The one terminal of the engine program. The engine is single-threaded.
struct Terminal {
    std::unique_ptr<Destination> current = std::make_unique<StandardOutput>();
    std::string lastError;
    std::vector<std::string> capturedLines;
    std::string capturedText;
    TerminalSink sink;
};

Terminal& terminal()
{
    static Terminal instance;
    return instance;
}

// Why a printer file could not be written at path, found before the report
// rather than after it: empty when nothing stands in the way that can be seen
// now.
std::string printerFileProblem(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::path file(path);
    const fs::file_status status = fs::status(file, ignored);
    if (fs::is_directory(status))
        return "the printer file " + path + " is a directory";
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A pipe or a device is written into where it stands.
        if (::access(path.c_str(), W_OK) != 0)
            return "cannot write the printer file " + path + ": " + std::strerror(errno);
        return {};
    }
    // A link's target file is written, in the target's directory.
    if (fs::is_symlink(fs::symlink_status(file, ignored)))
        if (fs::path real = fs::weakly_canonical(file, ignored); !real.empty())
            file = std::move(real);
    const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(directory, ignored))
        return "cannot write the printer file " + path + ": no directory " + directory.string();
    if (::access(directory.c_str(), W_OK) != 0)
        return "cannot write the printer file " + path + ": " + std::strerror(errno);
    return {};
}

int32_t writeLine(std::string_view raw)
{
    Terminal& t = terminal();
    t.lastError.clear();
    return t.current->write(raw, t.lastError) ? 0 : 1;
}

}  // namespace

int32_t rtPutText(std::string_view text)
{
    return writeLine(text);
}

int32_t rtBlankLine()
{
    return writeLine(" ");
}

int32_t rtLineEnd()
{
    Terminal& t = terminal();
    t.lastError.clear();
    return t.current->flush(t.lastError) ? 0 : 1;
}

TerminalResult setTerminalDestination(TerminalKind kind, std::string_view path)
{
    Terminal& t = terminal();
    TerminalResult result;
    std::string finishError;
    if (!t.current->finish(finishError))
        result.error = finishError;
    t.current = std::make_unique<StandardOutput>();

    auto addError = [&result](const std::string& error) {
        result.error = result.error.empty() ? error : result.error + "; " + error;
    };
    switch (kind) {
        case TerminalKind::standardOutput:
            break;
        case TerminalKind::printerFile:
            if (path.empty()) {
                addError("no printer file was named");
                break;
            }
            result.path.assign(path);
            if (const std::string problem = printerFileProblem(result.path); !problem.empty()) {
                addError(problem);
                result.path.clear();
                break;
            }
            t.current = std::make_unique<PrinterFile>(result.path);
            break;
        case TerminalKind::viewer: {
            win::PrivateFile file = win::createUniquePrivateFile(viewerFilePrefix);
            if (!file) {
                addError(file.error());
                break;
            }
            auto viewer = std::make_unique<ViewerFile>(std::move(file));
            result.path = viewer->path();
            t.current = std::move(viewer);
            break;
        }
        case TerminalKind::memory:
            t.capturedLines.clear();
            t.capturedText.clear();
            t.current = std::make_unique<Memory>(t.capturedLines, t.capturedText);
            break;
        case TerminalKind::sink:
            if (!t.sink) {
                addError("no terminal sink was set");
                break;
            }
            t.current = std::make_unique<Sink>(t.sink);
            break;
    }
    return result;
}

void setStandardOutputBlocks(bool blocks)
{
    Terminal& t = terminal();
    if (t.current->kind() == TerminalKind::standardOutput) {
        std::string ignored;
        t.current->flush(ignored);
        standardOutputInBlocks() = blocks;
        t.current = std::make_unique<StandardOutput>();
        return;
    }
    standardOutputInBlocks() = blocks;
}

void setTerminalSink(TerminalSink sink)
{
    Terminal& t = terminal();
    if (!sink && t.current->kind() == TerminalKind::sink)
        closeTerminalDestination();
    t.sink = std::move(sink);
}

TerminalResult closeTerminalDestination()
{
    return setTerminalDestination(TerminalKind::standardOutput);
}

TerminalKind terminalDestination()
{
    return terminal().current->kind();
}

const std::string& terminalError()
{
    return terminal().lastError;
}

const std::string& standardOutputFailure()
{
    return firstStandardOutputFailure();
}

const std::vector<std::string>& capturedTerminalLines()
{
    return terminal().capturedLines;
}

const std::string& capturedTerminalText()
{
    return terminal().capturedText;
}

}  // namespace zolva::engine
