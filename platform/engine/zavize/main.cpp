// zavize, the engine program: runs procedures (from a file, from standard
// input, or for zolshell with NOMENU) and lists what a master file describes.
#include "platform/engine/engine_commands.h"
#include "platform/engine/master_listing.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/procedure.h"
#include "platform/engine/procedure_library.h"
#include "platform/engine/procedure_session.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/wlib.h"
#include "platform/schema/master_file.h"
#include "platform/win/names.h"
#include "platform/win/run_files.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <new>
#include <array>
#include <cerrno>
#include <streambuf>
#include <string>

#include <unistd.h>

namespace {

using namespace zolva;

int usage()
{
    std::fputs(
        "usage: zavize PROC.ZEX     runs the procedure (a path, or a name looked up\n"
        "                           as NAME.ZEX here and along ZOLPATH)\n"
        "       zavize [-]          runs the procedure read from standard input\n"
        "       zavize NOMENU ...   serves zolshell over standard input and output\n"
        "       zavize --fields MASTER\n"
        "  lists the segments, fields and defines of the master file MASTER\n"
        "  (a path, or a name looked up as NAME.MAS here and along ZOLPATH)\n",
        stderr);
    return 2;
}

int listFields(const char* name)
{
    const auto path = engine::findMasterFile(name, engine::masterSearchPath());
    if (!path) {
        std::fprintf(stderr, "zavize: MASTER FILE NOT FOUND: %s\n", name);
        return 1;
    }
    const schema::CMASTERFILE master(*path, 0);
    if (master.GETERROR() != 0) {
        std::fprintf(stderr, "zavize: %s: %s\n", path->c_str(), master.GETPARSEERRORMSG().c_str());
        return 1;
    }
    std::fputs(engine::listMasterFields(master).c_str(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}

// The terminal of a run from the command line: lines to standard output,
// messages to standard error, in the order they come (the report lines that
// the engine's terminal holds go out first).
class StdioTerminal final : public engine::EngineTerminal {
public:
    void putLine(std::string_view text) override
    {
        engine::rtLineEnd();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
    void message(std::string_view text) override
    {
        engine::rtLineEnd();
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    // On a terminal the user is asked, "NAME=" on standard error and the value typed on
    // standard input; the end of the input cancels. Input that is no terminal is not asked.
    engine::ValueAnswer askValue(std::string_view name) override
    {
        if (::isatty(STDIN_FILENO) == 0)
            return {};
        engine::rtLineEnd();
        std::fprintf(stderr, "%.*s=", static_cast<int>(name.size()), name.data());
        std::fflush(stderr);
        std::string value;
        if (!std::getline(std::cin, value))
            return {engine::ValueAnswer::Outcome::cancelled, {}};
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        return {engine::ValueAnswer::Outcome::given, std::move(value)};
    }
};

// The run's status, counting a terminal destination that could not be
// finished (a printer file not written) and an output that failed.
int exitStatus(int runStatus)
{
    const engine::TerminalResult finished = engine::closeTerminalDestination();
    if (!finished)
        std::fprintf(stderr, "zavize: %s\n", finished.error.c_str());
    bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (const std::string& failure = engine::standardOutputFailure(); !failure.empty()) {
        std::fprintf(stderr, "zavize: %s\n", failure.c_str());
        written = false;
    }
    return runStatus == engine::kRunSucceeded && finished && written ? 0 : 1;
}

// Run from the command line, the engine's terminal lines go to standard output
// and there is no shell to talk to.
int runProcedure(const char* name)
{
    // Nobody reads the lines as they come but a terminal: they go out in large blocks.
    engine::setStandardOutputBlocks(true);
    StdioTerminal terminal;
    engine::DiscardingShellChannel shell;
    engine::LibraryRequestRunner requests(terminal);
    engine::EngineCommandRunner commands(terminal);
    engine::ProcedureRunner runner(requests, commands, terminal, shell);
    if (name == nullptr) {
        const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        const auto lines = engine::splitProcedureText(text);
        return exitStatus(runner.runLines(lines, "STANDARD INPUT"));
    }
    return exitStatus(runner.runFile(name));
}

// Standard input read straight from its descriptor, a whole pipe's worth at a
// time, so that the session can see how much has arrived (in_avail).
class DescriptorInput final : public std::streambuf {
public:
    explicit DescriptorInput(int descriptor) : descriptor_(descriptor) {}

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        ssize_t got = 0;
        do
            got = ::read(descriptor_, buffer_.data(), buffer_.size());
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    int descriptor_;
    std::array<char, 65536> buffer_{};
};

// The words after NOMENU are zolshell's own command line, passed on as it
// was; the engine program takes nothing from them. Standard output carries
// the answers, so the engine's terminal lines go to the session as OUTPUT
// WRITE lines as they are written, and the run time's shell lines go to it.
int serveShell()
{
    engine::ShellSession session(std::cout);
    engine::setShellChannel(&session.channel());
    engine::setTerminalForwarding(&session.terminal());
    engine::LibraryRequestRunner requests(session.terminal());
    engine::EngineCommandRunner commands(session.terminal());
    engine::ProcedureRunner runner(requests, commands, session.terminal(), session.channel());
    DescriptorInput input(STDIN_FILENO);
    std::istream requestStream(&input);
    const int status = session.run(requestStream, runner);
    // Every line went out as it was written, before its request's DONE line;
    // ending the forwarding gives the terminal output back to standard output.
    engine::setTerminalForwarding(nullptr);
    engine::setShellChannel(nullptr);
    engine::clearEnginePassword();
    return status;
}

int dispatch(int argc, char* argv[])
{
    // A reader that goes away (a FIFO at the printer file's path, a closed standard output, a
    // workbench that has ended) fails the write with its message instead of killing the run.
    std::signal(SIGPIPE, SIG_IGN);
    // A run ended by SIGTERM, SIGINT or SIGHUP leaves no temporary or work file behind.
    win::removeRunFilesOnSignals();
    if (argc == 3 && std::strcmp(argv[1], "--fields") == 0)
        return listFields(argv[2]);
    if (argc >= 2 && win::equalsNoCase(argv[1], "NOMENU"))
        return serveShell();
    if (argc == 2 && std::strcmp(argv[1], "-") == 0)
        return runProcedure(nullptr);
    if (argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0')
        return runProcedure(argv[1]);
    if (argc == 1 && ::isatty(STDIN_FILENO) == 0)
        return runProcedure(nullptr);
    return usage();
}

}  // namespace

int main(int argc, char* argv[])
{
    // A run that cannot get the memory it needs stops with a message; the files it was
    // writing are removed by their owners on the way out.
    try {
        return dispatch(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("zavize: not enough memory for this run; it was stopped\n", stderr);
        return 1;
    }
}
